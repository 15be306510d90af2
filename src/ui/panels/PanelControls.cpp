/*
 * Binds widgets to single fields of the current record and carries typed text back into the table.
 * A refresh copies the field into the widget and remembers it as shown text; a commit writes only
 * text that was modified and differs from it. Writing puts the record into edit state, and posting
 * is a separate step, run through the panel context when an edit or memo is left. Edits take their
 * behaviour from a set of callbacks, which TDBEdit fills in for the test record. Marks,
 * plausibility findings and window placement are shared helpers.
 */
#include "ui/panels/PanelControls.h"
#include "ui/commands/Keyboard.h"
#include "model/Common.h"
#include "evaluation/Plausibility.h"
#include "model/DataDorvo.h"
#include "session/SummaryText.h"
#include "storage/Prompter.h"
#include "ui/navigation/NavigatorDialogs.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

namespace Dorvo {

Table &PanelContext::table() const
{
    return data.ClientDataSetDorvo;
}

void PanelContext::error(const QString &text) const
{
    // Without a prompter the message is dropped.
    if (prompter)
        prompter->error(text);
}

void PanelContext::information(const QString &text) const
{
    if (prompter)
        prompter->information(text);
}

void PanelContext::postIfEditing() const
{
    // Returning quietly when nothing is being edited lets each edit call this whenever it is left.
    if (!table().editing())
        return;
    if (const EditResult r = data.postPending(); !r)
        error(r.message());
}

bool PanelContext::commit(const std::function<void(Table &)> &change) const
{
    Table &t = table();
    if (!t.active() || !t.hasCurrent())
        return false;
    const EditResult r = data.commit([&] {
        // An edit already open is joined rather than restarted, so values written earlier but not
        // yet posted go out with this change.
        if (!t.editing())
            t.edit();
        change(t);
        t.post();
    });
    if (!r)
        error(r.message());
    return r.applied();
}

namespace {
// Each mark has its own dynamic property, so an edit can carry both and lose one without the
// other.
const char *markProperty(EditMark mark)
{
    return mark == EditMark::Due ? "dorvoReadingDue" : "dorvoFinding";
}
} // namespace

// The order matters: the tool tip is handled before the early return, because a finding's sentence
// can change while its mark stays on.
void setEditMark(QWidget *edit, EditMark mark, bool on, const QString &why)
{
    if (!edit)
        return;
    // The former state is read first; it decides whether the present tool tip is the edit's own or
    // that of a finding.
    const bool was = editMarked(edit, mark);
    if (mark == EditMark::Finding) {
        // The edit's own tool tip comes back when the finding goes.
        if (on && !was)
            edit->setProperty("dorvoOwnToolTip", edit->toolTip());
        if (on)
            edit->setToolTip(why);
        else if (was)
            edit->setToolTip(edit->property("dorvoOwnToolTip").toString());
    }
    if (was == on)
        return;
    // The property is changed before both marks are read back for the style. With both set, Due
    // wins; when Due is then cleared, the plain frame of the finding remains.
    edit->setProperty(markProperty(mark), on);
    const bool due = editMarked(edit, EditMark::Due), finding = editMarked(edit, EditMark::Finding);
    // Amber: look here. The reading to take now is filled as well.
    edit->setStyleSheet(due       ? QStringLiteral("QLineEdit { border: 2px solid #e69500; background: #fff3d6; }")
                        : finding ? QStringLiteral("QLineEdit { border: 2px solid #e69500; }")
                                  : QString());
}

bool editMarked(const QWidget *edit, EditMark mark)
{
    return edit && edit->property(markProperty(mark)).toBool();
}

void showFindings(const std::vector<TDBEdit *> &edits, const PanelContext &ctx)
{
    const Table &t = ctx.table();
    std::vector<PlausibilityFinding> findings;
    // Without a current record the list stays empty, and the loop below then clears the finding
    // mark of each edit.
    if (t.active() && t.hasCurrent())
        findings = checkPlausibility(t.currentRecord(), ctx.data.thou(), QDate::currentDate());
    for (TDBEdit *e : edits) {
        QStringList why;
        // A field can have several findings; their sentences become the lines of one tool tip.
        for (const PlausibilityFinding &f : findings)
            if (f.field == e->field())
                why << f.message;
        setEditMark(e, EditMark::Finding, !why.isEmpty(), why.join(u'\n'));
    }
}

Subscription followTable(Table &table, std::function<void()> refresh)
{
    return table.subscribe([refresh = std::move(refresh)](const TableChange &c) {
        // The start of an edit changes no value, so refreshing on it would be wasted work.
        if (c.event != TableEvent::AfterEdit)
            refresh();
    });
}

void setTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// ---- field binding ----

QString FieldBinding::storedText() const
{
    const Table &t = ctx_.table();
    return t.active() && t.hasCurrent() ? t.asString(field_) : QString();
}

QString FieldBinding::displayedText() const
{
    const Table &t = ctx_.table();
    return t.active() && t.hasCurrent() ? ctx_.data.displayText(field_) : QString();
}

// ---- bound edits ----

TBoundEdit::TBoundEdit(Table &table, int field, BoundEditRules rules, QWidget *parent)
    : QLineEdit(parent), table_(table), field_(field), rules_(std::move(rules))
{
}

bool TBoundEdit::accepts(QChar c) const
{
    return !rules_.accepts || rules_.accepts(c);
}

// The shown text is updated even when the typed one is kept, so that a later commit compares the
// typing with the field's present value.
void TBoundEdit::refresh()
{
    const Table &t = table_;
    shown_ = t.active() && t.hasCurrent() && rules_.format ? rules_.format(t, field_) : QString();
    // A text the user is typing is not overwritten by a refresh from elsewhere.
    if (hasFocus() && isModified())
        return;
    if (text() != shown_)
        setText(shown_);
}

// True means that no text was refused, which includes having nothing to write or no record to
// write to. A successful write leaves the record in edit state; posting it is up to the left and
// enter rules.
bool TBoundEdit::commit()
{
    // Only a text the user changed is written: leaving an edit must not store the rounded display.
    if (committing_ || isReadOnly() || !isModified())
        return true;
    const QString typed = rules_.trim ? text().trimmed() : text();
    // With trimming on, " 12 " typed over a shown "12" counts as unchanged and writes nothing.
    if (typed == shown_ || !rules_.write)
        return true;
    Table &t = table_;
    if (!t.active() || !t.hasCurrent())
        return true;
    // Guards against a second commit entering while the write is under way.
    committing_ = true;
    // Remembers whether this commit opened the edit. On failure only such an edit is cancelled;
    // one that was already open keeps its other pending values.
    const bool started = !t.editing();
    try {
        if (started)
            t.edit();
        rules_.write(t, field_, typed);
        if (!actionCaption_.isEmpty())
            t.setEditCaption(actionCaption_);
    } catch (const DorvoError &e) {
        if (started && t.editing())
            t.cancel();
        // setText also clears the modified flag, so a focus change caused by the refusal message
        // finds nothing to commit. The guard is released before that callback runs.
        setText(shown_);
        committing_ = false;
        if (rules_.refused)
            rules_.refused(typed, e);
        return false;
    }
    // Once written, the text no longer counts as being typed, so the next refresh may replace it
    // with the field's display format.
    setModified(false);
    committing_ = false;
    if (rules_.written)
        rules_.written();
    return true;
}

void TBoundEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    remembered_ = text().trimmed();
    selectAll();
    // A mouse click places the caret after focus-in: select again once it has, but not
    // over keys typed meanwhile.
    QTimer::singleShot(0, this, [this, entered = text()] {
        if (hasFocus() && text() == entered)
            selectAll();
    });
}

void TBoundEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // A pop-up (context menu) taking the focus is not leaving the edit.
    if (e->reason() == Qt::PopupFocusReason)
        return;
    // After a refused text the left rule is not run, so leaving posts nothing.
    if (commit() && rules_.left)
        rules_.left();
}

void TBoundEdit::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        // setText clears the modified flag, so leaving the edit after Escape writes nothing.
        setText(remembered_);
        selectAll();
        e->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        e->accept();
        // An enter rule replaces the default completely and must itself commit and move the focus.
        if (rules_.enter) {
            rules_.enter();
        } else {
            commit();
            focusNextChild();
        }
        return;
    }
    const QString typed = e->text();
    // Combinations with Ctrl or Alt bypass the filter, so shortcuts keep working.
    if (rules_.accepts && !typed.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        for (QChar c : typed) {
            // Control characters such as backspace are not printable and pass. One refused
            // character drops the whole key event.
            if (c.isPrint() && !rules_.accepts(c)) {
                e->accept();
                if (rules_.keyRefused)
                    rules_.keyRefused();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(e);
}

// ---- the test record's edits ----

namespace {
// Whether the field stores fractions: dropping a typed "." there would store a value
// ten or a hundred times too large.
bool holdsFractions(const PanelContext &ctx, int field)
{
    return ctx.table().schema().field(field).type == FieldType::Float;
}
} // namespace

// The base class starts with empty rules because the callbacks capture this object. The context is
// held by reference and must outlive the edit.
TDBEdit::TDBEdit(const PanelContext &ctx, int field, Kind kind, const QString &fieldLabel, QWidget *parent)
    : TBoundEdit(ctx.table(), field, {}, parent), ctx_(ctx), label_(fieldLabel)
{
    if (!fieldLabel.isEmpty())
        setActionCaption(QStringLiteral("Entry ") + fieldLabel);
    if (kind != Kind::Text)
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rules_.format = [this](const Table &, int f) { return ctx_.data.displayText(f); };
    // The entry rule of the field (movements typed in thou are stored in inches).
    rules_.write = [this](Table &, int f, const QString &typed) { ctx_.data.setEntryText(f, typed); };
    if (kind != Kind::Text) {
        // Whether a decimal point passes is decided at each key from the field's type in the
        // schema.
        rules_.accepts = [this](QChar c) { return numericKeyAllowed(c, holdsFractions(ctx_, field_), false); };
        rules_.keyRefused = [this] { refuseKey(this, keyRule()); };
    }
    rules_.refused = [this](const QString &typed, const DorvoError &e) {
        // On a read-only table the typed value is not to blame, so the table's own message is
        // shown instead of "not a valid value".
        if (ctx_.table().readOnly())
            ctx_.error(e.message());
        else
            ctx_.error(QStringLiteral("'%1' is not a valid value for %2.").arg(typed.trimmed(), label_));
    };
    // Runs also when nothing was written, so values that other code left pending in the record are
    // posted too.
    rules_.left = [this] { ctx_.postIfEditing(); };
    rules_.enter = [this] {
        // Without the post-on-Enter setting nothing is written here: moving the focus triggers
        // focusOutEvent, which commits and posts. With it, the record is posted before the focus
        // moves, and not at all when the text is refused.
        if (postOnEnter_ && commit())
            ctx_.postIfEditing();
        focusNextChild();
    };
}

QString TDBEdit::keyRule() const
{
    QString name = label_;
    // An empty label has no first character to raise.
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    if (holdsFractions(ctx_, field_))
        return QStringLiteral("    %1 takes positive numbers: the digits 0-9 and a decimal point.").arg(name);
    return QStringLiteral("    %1 takes whole numbers: the digits 0-9 only.").arg(name);
}

// ---- texts ----

TDBText::TDBText(const PanelContext &ctx, int field, Qt::Alignment align, QWidget *parent)
    : QLabel(parent), FieldBinding(ctx, field)
{
    // Keeps Qt from interpreting a field value that looks like markup; it appears as stored.
    setTextFormat(Qt::PlainText);
    setAlignment(align | Qt::AlignVCenter);
}

void TDBText::refresh()
{
    setTextIfChanged(this, displayedText());
}

// ---- drop-down lists ----

TDBComboBox::TDBComboBox(const PanelContext &ctx, int field, const QStringList &items, QWidget *parent)
    : QComboBox(parent), FieldBinding(ctx, field)
{
    addItems(items);
    // Adding items to an empty combo box selects the first one; this undoes it, so no value is
    // shown that the record does not hold.
    setCurrentIndex(-1);
    // Unlike the default policy of a combo box, this one does not let the mouse wheel give it the
    // focus.
    setFocusPolicy(Qt::StrongFocus);
    enterMovesOn(this);
}

void TDBComboBox::refresh()
{
    const QString v = storedText();
    // An empty field or a value outside the list gives -1, which shows no entry. Case counts:
    // "abc" does not select "ABC".
    const int i = v.isEmpty() ? -1 : findText(v, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (currentIndex() != i)
        setCurrentIndex(i);
}

// ---- memo ----

TDBMemo::TDBMemo(const PanelContext &ctx, int field, QWidget *parent) : QPlainTextEdit(parent), FieldBinding(ctx, field)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TDBMemo::refresh()
{
    // As in the bound edits, the stored text is remembered even when the user's typing stays on
    // screen.
    shown_ = storedText();
    if (hasFocus() && document()->isModified())
        return;
    if (toPlainText() != shown_) {
        setPlainText(shown_);
        document()->setModified(false);
    }
}

bool TDBMemo::commit()
{
    // Text changed and then typed back to the stored value is not written.
    if (!document()->isModified() || toPlainText() == shown_)
        return true;
    Table &t = ctx_.table();
    if (!t.active() || !t.hasCurrent())
        return true;
    // Only an edit opened here is cancelled on failure; one already open keeps its pending values.
    const bool started = !t.editing();
    try {
        if (started)
            t.edit();
        t.setString(field_, toPlainText());
    } catch (const DorvoError &e) {
        if (started && t.editing())
            t.cancel();
        setPlainText(shown_);
        ctx_.error(e.message());
        return false;
    }
    document()->setModified(false);
    return true;
}

void TDBMemo::focusInEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusInEvent(e);
    remembered_ = toPlainText().trimmed();
    selectAll();
}

void TDBMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    if (e->reason() == Qt::PopupFocusReason)
        return;
    // A refused text is not followed by a post.
    if (commit())
        ctx_.postIfEditing();
}

void TDBMemo::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        setPlainText(remembered_);
        // The remembered text can differ from the stored one, since it was trimmed on entry or a
        // refresh came while typing. It then counts as modified and is written on leaving: a
        // stored "ok " becomes "ok" after Escape.
        document()->setModified(remembered_ != shown_);
        e->accept();
        return;
    }
    // Enter is consumed here, so it never adds a line break.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        e->accept();
        focusNextChild();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// ---- shared ----

QString calibrationAgeText(const QDate &calibration, const QDate &test)
{
    return calibrationAgeLine(calibration, test);
}

QString calibrationAgeText(const Table &table)
{
    // The dates are read only when there is a current record; otherwise the line is empty.
    if (!table.active() || !table.hasCurrent())
        return QString();
    const TestFields &f = testFields();
    return calibrationAgeText(table.asDate(f.EquipmentCalibrationDate), table.asDate(f.TestDate));
}

QColor warningColour()
{
    return QColor(128, 0, 0);
}

PanelViewMenu addViewMenu(QMainWindow *window, const std::function<void()> &normal,
                          const std::function<void()> &compact)
{
    PanelViewMenu m;
    m.MenuItemView = window->menuBar()->addMenu(QStringLiteral("&View"));
    m.MenuItemView->setObjectName(QStringLiteral("MenuItemView"));
    m.MenuItemViewNormal = m.MenuItemView->addAction(QStringLiteral("&Normal"));
    m.MenuItemViewNormal->setObjectName(QStringLiteral("MenuItemViewNormal"));
    m.MenuItemViewCompact = m.MenuItemView->addAction(QStringLiteral("&Compact"));
    m.MenuItemViewCompact->setObjectName(QStringLiteral("MenuItemViewCompact"));
    // A Qt action group is exclusive by default, so checking one view unchecks the other.
    auto *group = new QActionGroup(window);
    for (QAction *a : {m.MenuItemViewNormal, m.MenuItemViewCompact}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    // setChecked does not emit triggered, so the initial check never runs the normal callback.
    m.MenuItemViewNormal->setChecked(true);
    QObject::connect(m.MenuItemViewNormal, &QAction::triggered, window, [normal] { normal(); });
    QObject::connect(m.MenuItemViewCompact, &QAction::triggered, window, [compact] { compact(); });
    return m;
}

void fitPanelWindow(QMainWindow *window, QWidget *content)
{
    // Docked into the main window, the page owns the size and place.
    if (content->parentWidget() != window)
        return;
    content->adjustSize();
    const QSize need = content->sizeHint() + QSize(4, 4);
    // The content's size hint leaves out the menu bar, so its height is added to the window's.
    const int menu = window->menuBar() ? window->menuBar()->sizeHint().height() : 0;
    // The resize comes before the move, because the vertical place is worked out from the frame's
    // height.
    window->resize(need.width(), need.height() + menu);
    if (const QScreen *s = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        // On a screen 1920 wide the window starts 192 from the left of the work area. In a work
        // area 1040 high, a frame of 800 gets (1040 - 800) / 2 = 120 above it; one of 1200 would
        // get -80, which is raised to 0 to keep the title bar reachable.
        window->move(area.left() + s->geometry().width() / 10,
                     area.top() + std::max(0, (area.height() - window->frameGeometry().height()) / 2));
    }
}

QString emptyCalibrationLibraryMessage()
{
    return QStringLiteral("The calibration library holds no calibration data sheets.") + kLineBreak +
           QStringLiteral("Import data sheets into it with Tools > Calibration Data Sheets Editor, "
                          "File > Import Data Sheets, then lock the sheet to use.");
}

QString emptyLoadScheduleLibraryMessage()
{
    return QStringLiteral("The load schedule library holds no load schedules.") + kLineBreak +
           QStringLiteral("Import load schedules into it with Tools > Load Schedules Editor, "
                          "File > Import Load Schedules.");
}

} // namespace Dorvo
