/*
 * Builds the dialog in which the scales and line widths of the plots are chosen, and keeps its
 * boxes in step with the options object it is given. The constructor makes the groups from tables
 * of rows, then fills the lists and places everything by hand, in that order, since the sizes
 * depend on the texts. A user's choice goes from a box into the options and then to the callback,
 * which learns which plot is concerned. The other way, the options' indexes are copied into the
 * boxes with signals blocked.
 */
#include "ui/plots/PlotOptions.h"
#include "ui/commands/Keyboard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace Dorvo {

namespace {

constexpr int kGap = 14;

// Finds the plot a choice affects, for the change callback. The creep-test options have no case of
// their own and take the default, so a new option counts as creep test until it gets one.
PlotKind plotOf(PlotOption o)
{
    switch (o) {
    case PlotOption::LoadMovementMaximum:
    case PlotOption::LoadMovementStep:
    case PlotOption::LoadLineThickness: return PlotKind::LoadTest;
    case PlotOption::CreepRateLineThickness: return PlotKind::CreepRate;
    default: return PlotKind::CreepTest;
    }
}

} // namespace

TFormPlotOptions::TFormPlotOptions(PlotOptions &options, std::function<void(PlotKind)> changed, QWidget *parent)
    : QDialog(parent), options_(options), changed_(std::move(changed))
{
    setObjectName(QStringLiteral("FormPlotOptions"));
    setWindowTitle(QStringLiteral("Plot Options"));
    setModal(false);

    struct Row {
        PlotOption option;
        const char *name;
        QString label;
        QLabel **units; // null: "pixels"
    };
    // Turns a table of rows into one group box: caption, box and unit label in three columns. All
    // it makes is parented to the dialog or the group, so Qt deletes it with the window.
    const auto group = [this](const char *name, const QString &caption, const std::vector<Row> &rows) {
        auto *g = new QGroupBox(caption, this);
        g->setObjectName(QLatin1String(name));
        auto *grid = new QGridLayout(g);
        int r = 0;
        for (const Row &row : rows) {
            auto *combo = new QComboBox(g);
            combo->setObjectName(QLatin1String(row.name));
            combo->setEditable(false);
            // Lets eventFilter() see the box's key presses before the box does.
            combo->installEventFilter(this);
            auto *units = new QLabel(QStringLiteral("pixels"), g);
            // The label is also stored in the member the row points to, so fill() can rewrite it
            // when the unit changes. A row with null keeps "pixels" for good.
            if (row.units) {
                *row.units = units;
                // The number comes from the member's address: a row with &LabelUnits4 names its
                // label LabelUnits4, and an address that is none of the first four counts as the
                // fifth.
                units->setObjectName(QStringLiteral("LabelUnits%1").arg(row.units == &LabelUnits1   ? 1
                                                                        : row.units == &LabelUnits2 ? 2
                                                                        : row.units == &LabelUnits3 ? 3
                                                                        : row.units == &LabelUnits4 ? 4
                                                                                                    : 5));
            }
            auto *label = new QLabel(row.label, g);
            // Collected for arrange(), which gives the captions of all groups one width.
            captions_.push_back(label);
            grid->addWidget(label, r, 0);
            grid->addWidget(combo, r, 1);
            grid->addWidget(units, r, 2);
            // Copied, because the connection outlives row, which refers to a list that is gone
            // after the constructor.
            const PlotOption option = row.option;
            // Qt emits activated for a user's choice, not for setCurrentIndex(), so refresh()
            // cannot come back through here. The option is stored before the callback runs, so a
            // redraw started there reads the new value.
            connect(combo, &QComboBox::activated, this, [this, option](int index) {
                options_.setIndex(option, index);
                if (changed_)
                    changed_(plotOf(option));
            });
            ++r;
        }
        return g;
    };
    const QString maxLabel = QStringLiteral("Movement Maximum Value:");
    const QString stepLabel = QStringLiteral("Movement Value Step:");
    const QString lineLabel = QStringLiteral("Line Thickness:");
    GroupBoxLoadTest = group("GroupBoxLoadTest", QStringLiteral("Load Test "),
                             {{PlotOption::LoadMovementMaximum, "ComboBoxLoadMovementMaximum", maxLabel, &LabelUnits1},
                              {PlotOption::LoadMovementStep, "ComboBoxLoadMovementStep", stepLabel, &LabelUnits2},
                              {PlotOption::LoadLineThickness, "ComboBoxLoadLineThickness", lineLabel, nullptr}});
    GroupBoxCreepTest =
        group("GroupBoxCreepTest", QStringLiteral(" Creep Test "),
              {{PlotOption::CreepMovementMinimum, "ComboBoxCreepMovementMinimum",
                QStringLiteral("Movement Minimum Value:"), &LabelUnits3},
               {PlotOption::CreepMovementMaximum, "ComboBoxCreepMovementMaximum", maxLabel, &LabelUnits4},
               {PlotOption::CreepMovementStep, "ComboBoxCreepMovementStep", stepLabel, &LabelUnits5},
               {PlotOption::CreepLineThickness, "ComboBoxCreepLineThickness", lineLabel, nullptr}});
    GroupBoxCreepRate = group("GroupBoxCreepRate", QStringLiteral(" Creep Rate "),
                              {{PlotOption::CreepRateLineThickness, "ComboBoxCreepRateLineThickness", lineLabel,
                                nullptr}});
    // group() keeps no pointer to the boxes, so they are looked up by object name. Each name must
    // match its row above: a mismatch leaves a null member, which fill() would dereference.
    ComboBoxLoadMovementMaximum = findChild<QComboBox *>(QStringLiteral("ComboBoxLoadMovementMaximum"));
    ComboBoxLoadMovementStep = findChild<QComboBox *>(QStringLiteral("ComboBoxLoadMovementStep"));
    ComboBoxLoadLineThickness = findChild<QComboBox *>(QStringLiteral("ComboBoxLoadLineThickness"));
    ComboBoxCreepMovementMinimum = findChild<QComboBox *>(QStringLiteral("ComboBoxCreepMovementMinimum"));
    ComboBoxCreepMovementMaximum = findChild<QComboBox *>(QStringLiteral("ComboBoxCreepMovementMaximum"));
    ComboBoxCreepMovementStep = findChild<QComboBox *>(QStringLiteral("ComboBoxCreepMovementStep"));
    ComboBoxCreepLineThickness = findChild<QComboBox *>(QStringLiteral("ComboBoxCreepLineThickness"));
    ComboBoxCreepRateLineThickness = findChild<QComboBox *>(QStringLiteral("ComboBoxCreepRateLineThickness"));

    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Push buttons in a QDialog are auto-default otherwise, which lets Enter press them while the
    // focus is elsewhere.
    ButtonCancel->setAutoDefault(false);
    // Closing undoes nothing, as each choice is already in the options.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::close);
    enterPressesButtons(this);

    // Needs the box and label members set above. It comes before arrange(), which measures the
    // filled groups.
    fill();
    arrange(View::LoadTest);
}

// Maps an option to its box. fill() and refresh() use the result unchecked for every index below
// kPlotOptionCount, so a new option needs a case here as well as a row in the constructor.
QComboBox *TFormPlotOptions::box(PlotOption option) const
{
    switch (option) {
    case PlotOption::LoadMovementMaximum: return ComboBoxLoadMovementMaximum;
    case PlotOption::LoadMovementStep: return ComboBoxLoadMovementStep;
    case PlotOption::LoadLineThickness: return ComboBoxLoadLineThickness;
    case PlotOption::CreepMovementMinimum: return ComboBoxCreepMovementMinimum;
    case PlotOption::CreepMovementMaximum: return ComboBoxCreepMovementMaximum;
    case PlotOption::CreepMovementStep: return ComboBoxCreepMovementStep;
    case PlotOption::CreepLineThickness: return ComboBoxCreepLineThickness;
    case PlotOption::CreepRateLineThickness: return ComboBoxCreepRateLineThickness;
    }
    return nullptr;
}

// Rebuilds the lists and unit labels for the present unit. Clearing a box loses its selection, so
// refresh() has to follow.
void TFormPlotOptions::fill()
{
    for (int i = 0; i < kPlotOptionCount; ++i) {
        const auto option = static_cast<PlotOption>(i);
        QComboBox *b = box(option);
        // Clearing and refilling moves the current index, and the blocker keeps those changes from
        // being signalled.
        const QSignalBlocker block(b);
        b->clear();
        b->addItems(PlotOptions::items(option, thou_));
    }
    const QString units = thou_ ? QStringLiteral("thou") : QStringLiteral("inches");
    for (QLabel *l : {LabelUnits1, LabelUnits2, LabelUnits3, LabelUnits4, LabelUnits5})
        l->setText(units);
    refresh();
}

// The choice is held as an index, not as a value, so a change of unit swaps the texts and leaves
// the same entry selected.
void TFormPlotOptions::setUnit(bool thou)
{
    thou_ = thou;
    fill();
}

void TFormPlotOptions::refresh()
{
    for (int i = 0; i < kPlotOptionCount; ++i) {
        const auto option = static_cast<PlotOption>(i);
        const QSignalBlocker block(box(option));
        box(option)->setCurrentIndex(options_.index(option));
    }
}

// Places the groups without a layout. The hidden groups are measured too, so the width does not
// depend on which view is shown.
void TFormPlotOptions::arrange(View view)
{
    std::vector<QGroupBox *> shown;
    QComboBox *focus = nullptr;
    switch (view) {
    case View::LoadTest:
        shown = {GroupBoxLoadTest};
        focus = ComboBoxLoadMovementMaximum;
        break;
    case View::CreepTest:
        shown = {GroupBoxCreepTest};
        focus = ComboBoxCreepMovementMaximum;
        break;
    case View::CreepRate:
        shown = {GroupBoxCreepRate};
        focus = ComboBoxCreepRateLineThickness;
        break;
    case View::Both:
        shown = {GroupBoxCreepTest, GroupBoxCreepRate};
        focus = ComboBoxCreepMovementMinimum;
        break;
    }
    for (QGroupBox *g : {GroupBoxLoadTest, GroupBoxCreepTest, GroupBoxCreepRate})
        g->setVisible(std::find(shown.begin(), shown.end(), g) != shown.end());
    // The boxes line up in one column and every group is as wide as the widest.
    ensurePolished();
    // The widest caption sets the width for all: hints of 90, 120 and 60 give 120, so the boxes
    // start at the same place in each group.
    int labelWidth = 0;
    for (QLabel *l : captions_) {
        l->ensurePolished();
        labelWidth = std::max(labelWidth, l->sizeHint().width());
    }
    for (QLabel *l : captions_)
        l->setMinimumWidth(labelWidth);
    // Measured only now, because the caption widths just set can widen a group.
    int width = 0;
    for (QGroupBox *g : {GroupBoxLoadTest, GroupBoxCreepTest, GroupBoxCreepRate}) {
        g->ensurePolished();
        width = std::max(width, g->sizeHint().width());
    }
    for (QGroupBox *g : {GroupBoxLoadTest, GroupBoxCreepTest, GroupBoxCreepRate})
        g->resize(width, g->sizeHint().height());
    // Stacks the shown groups with a gap before each. Heights of 150 and 60 put them at 14 and 178
    // and leave top at 252 for the button.
    int top = kGap;
    for (QGroupBox *g : shown) {
        g->move(kGap, top);
        top += g->height() + kGap;
    }
    ButtonCancel->adjustSize();
    // Aligns the button with the groups' right edge: with groups 300 wide and a button of 80, x is
    // 14 + 300 - 80 = 234.
    ButtonCancel->move(kGap + GroupBoxLoadTest->width() - ButtonCancel->width(), top);
    setFixedSize(GroupBoxLoadTest->width() + 2 * kGap, top + ButtonCancel->height() + kGap);
    focus->setFocus();
}

bool TFormPlotOptions::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in a box moves on to the next control.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QComboBox *>(watched)) {
            focusNextChild();
            // Swallowed, so that the dialog does not also act on the same Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Dorvo
