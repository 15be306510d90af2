// The measurements panel's creep-hold clock: Start Hold, the elapsed time and countdown of
// each hold of the current test, the reading that falls due, how late a reading was typed.
#include "ui/panels/Measurements.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "session/CreepHold.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace Dorvo {

// A null clock hides both start buttons and leaves the panel with no subscription; a non-null one
// has every posted reading checked for a match with the creep fields.
void TFormMeasurements::setCreepHolds(CreepHoldTimers *holds)
{
    holds_ = holds;
    for (int h = 1; h <= 2; ++h)
        ButtonStartHold[static_cast<size_t>(h)]->setVisible(holds != nullptr);
    // The old subscription goes first, so a second call never handles one typed reading twice.
    typedReadings_.reset();
    if (holds) {
        typedReadings_ = table_.subscribe([this](const TableChange &c) {
            // Only the post of a single known field in the current row counts as a typed reading.
            if (c.event != TableEvent::AfterPost || c.field < 0 || c.row != table_.bookmark())
                return;
            const TestFields &f = testFields();
            for (int h = 1; h <= 2; ++h)
                for (int i = 1; i <= 16; ++i)
                    if (f.MeasurementCreep[static_cast<size_t>(h)][static_cast<size_t>(i)] == c.field)
                        readingTyped(h, i);
        });
    }
    refreshHolds();
}

bool TFormMeasurements::startHold(int hold)
{
    // The bounds also protect the arrays below, whose slot 0 is unused: valid holds are 1 and 2.
    if (!holds_ || hold < 1 || hold > 2 || !table_.active() || !table_.hasCurrent())
        return false;
    const Record rec = table_.currentRecord();
    std::vector<ScheduledReading> schedule = creepHoldSchedule(rec, hold);
    // Returning before start leaves a clock that already runs for this hold as it was.
    if (schedule.empty()) {
        QApplication::beep();
        return false;
    }
    // The schedule is moved away here. The late note and the due marks belong to the previous run
    // of the hold, so they are cleared before the labels are drawn again.
    holds_->start(TestKey::of(rec), hold, std::move(schedule));
    lateText_[static_cast<size_t>(hold)].clear();
    for (int i = 1; i <= 16; ++i)
        markDue(CM[static_cast<size_t>(hold)][static_cast<size_t>(i)], false);
    refreshHolds();
    return true;
}

void TFormMeasurements::refreshHolds()
{
    const bool any = holds_ && table_.active() && table_.hasCurrent();
    const TestKey key = any ? TestKey::of(table_.currentRecord()) : TestKey();
    for (int h = 1; h <= 2; ++h) {
        const auto hh = static_cast<size_t>(h);
        const CreepHoldClock *clock = any ? holds_->running(key, h) : nullptr;
        // The late note is shown only behind a running clock; without one the text is empty and
        // the label is hidden.
        const QString text = clock ? holdStatusText(h, *clock, holds_->now()) + lateText_[hh] : QString();
        setTextIfChanged(LabelHoldClock[hh], text);
        LabelHoldClock[hh]->setVisible(!text.isEmpty());
    }
}

void TFormMeasurements::readingDue(int hold, int index, const QString &project, const QString &wall,
                                   const QString &test)
{
    if (hold < 1 || hold > 2 || index < 1 || index > 16 || !table_.active() || !table_.hasCurrent())
        return;
    const TestKey key = TestKey::of(table_.currentRecord());
    // A reading due for another test than the current one neither marks an edit nor moves the
    // focus.
    if (!(key == TestKey{project, wall, test}))
        return;
    TDBEdit *edit = CM[static_cast<size_t>(hold)][static_cast<size_t>(index)];
    markDue(edit, true);
    // A text being typed elsewhere keeps the focus.
    const auto *typing = qobject_cast<const QLineEdit *>(QApplication::focusWidget());
    // The mark is already set by now, so these conditions hold back only the focus.
    if ((typing && typing != edit && typing->isModified()) || edit->isHidden() || !PanelMeasurements->isVisible())
        return;
    // In the compact view the edit's tab must be in front before the edit can take the focus.
    if (compact())
        PageControlMeasurements->setCurrentIndex(1);
    edit->setFocus(Qt::OtherFocusReason);
}

bool TFormMeasurements::markedDue(const QWidget *edit)
{
    return editMarked(edit, EditMark::Due);
}

void TFormMeasurements::markDue(QWidget *edit, bool on)
{
    setEditMark(edit, EditMark::Due, on);
}

// The due mark goes even when no clock runs; the lateness needs one.
void TFormMeasurements::readingTyped(int hold, int index)
{
    const auto hh = static_cast<size_t>(hold);
    markDue(CM[hh][static_cast<size_t>(index)], false);
    if (!holds_)
        return;
    CreepHoldClock *clock = holds_->running(TestKey::of(table_.currentRecord()), hold);
    if (!clock)
        return;
    clock->typed(index, holds_->now());
    const qint64 late = clock->lateByMs(index);
    // A reading typed on time (late of 0 or less) clears the note of an earlier late one.
    lateText_[hh] = late > 0 ? QStringLiteral("; reading %1 typed %2 late").arg(index).arg(clockText(late)) : QString();
    refreshHolds();
}

} // namespace Dorvo
