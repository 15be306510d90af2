/*
 * Holds the common run of the dialogs that create, change or delete an item, with the input fields
 * and helpers they are built from. execute() lets prepare() judge the caption, centres the dialog
 * and runs it; ButtonOKClick() then calls the create, change or remove step for mode_ and closes
 * the dialog when that step succeeds. A failed check goes through fail(), which frames the control
 * in red, and the outcome of an edit through applied(). After a change, reselect() rebuilds the
 * navigator's lists before the hooks tell the other windows.
 */
#include "ui/navigation/NavigatorDialogs.h"
#include "ui/commands/Keyboard.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/NavigatorLists.h"
#include "model/TestRecord.h"
#include "storage/DataFile.h"
#include "storage/Prompter.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace Dorvo {

// ---- TDialogEdit ----

TDialogEdit::TDialogEdit(Keys keys, int maxLength, const QString &hint, QWidget *parent)
    : QLineEdit(parent), keys_(keys)
{
    setMaxLength(maxLength);
    setToolTip(hint);
}

// Places before the point give the least number of whole digits, places after it the decimals.
// With "00000.00", 12.5 becomes "12.50" and then gets 5 - 2 = 3 zeros in front: "00012.50". With
// "0000", 12 becomes "0012". A longer number is not cut: 12345 stays "12345".
QString TDialogEdit::formatPattern(double value, const QString &pattern)
{
    const int point = static_cast<int>(pattern.indexOf(u'.'));
    if (point < 0) {
        const long long whole = roundHalfUp(value);
        return QStringLiteral("%1").arg(whole, static_cast<int>(pattern.size()), 10, QChar(u'0'));
    }
    QString s = formatFloat(value, QStringLiteral("0.") + QString(pattern.size() - point - 1, u'0'));
    const int digits = static_cast<int>(s.indexOf(u'.'));
    if (digits < point)
        s.prepend(QString(point - digits, u'0'));
    return s;
}

// Decimal takes "12", "12.", "12.5" and ".5", but not a lone point, a sign or an exponent. In the
// modes that are not numeric, text other than blanks is enough.
bool TDialogEdit::holdsNumber() const
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression decimal(QStringLiteral("^([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const QString t = text().trimmed();
    switch (keys_) {
    case Keys::Digits:
        return digits.match(t).hasMatch();
    case Keys::Decimal:
        return decimal.match(t).hasMatch();
    default:
        return !t.isEmpty();
    }
}

// The C locale reads a point as the decimal sign whatever the desktop's language. Text that is no
// number gives 0, so ask holdsNumber() first to tell it from a real zero.
double TDialogEdit::number() const
{
    return QLocale::c().toDouble(text().trimmed());
}

// Pasted text does not pass the key filter, so capitals are enforced here as well. Text that is no
// number stays as typed. setText() clears the undo history and moves the caret, so it is called
// only for a real difference.
void TDialogEdit::rewrite()
{
    if (keys_ == Keys::UpperAlphaNumeric && text() != text().toUpper())
        setText(text().toUpper());
    if (pattern_.isEmpty() || text().trimmed().isEmpty() || !holdsNumber())
        return;
    const QString s = formatPattern(number(), pattern_);
    if (s != text())
        setText(s);
}

void TDialogEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // The text Escape goes back to. It is taken at each focus-in, so what was typed before the
    // field was left can no longer be undone this way.
    remembered_ = text().trimmed();
    // A mouse click places the caret after focus-in; select once it has.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            selectAll();
    });
}

// Rewriting comes first because the base class reports the end of editing, and listeners should
// then find the final text.
void TDialogEdit::focusOutEvent(QFocusEvent *e)
{
    rewrite();
    QLineEdit::focusOutEvent(e);
}

void TDialogEdit::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        // Put the remembered text back; an unchanged edit lets Escape close the dialog.
        if (text() != remembered_) {
            setText(remembered_);
            selectAll();
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Accepting the key keeps it from the dialog, where it would press the default button. Moving
    // on takes the focus away, which also rewrites the text.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        focusNextChild();
        e->accept();
        return;
    }
    const QString t = e->text();
    // Arrows, Backspace and shortcuts such as Ctrl+V are not single printable characters without a
    // modifier, so they skip the filter.
    const bool typed = t.size() == 1 && t[0].isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!typed || keys_ == Keys::Any) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QChar c = t[0];
    // A refused key is told, never dropped unnoticed: "1.5" must not become 15.
    auto refuse = [&](const QString &rule) {
        e->accept();
        refuseKey(this, rule);
    };
    switch (keys_) {
    case Keys::Digits:
        if (!numericKeyAllowed(c, false, false))
            return refuse(QStringLiteral("    This field takes the digits 0-9 only."));
        break;
    case Keys::Decimal:
        // The key is judged by itself, without the text around it: "1.2.3" can be typed, and
        // holdsNumber() is what turns it down.
        if (!numericKeyAllowed(c, true, false))
            return refuse(QStringLiteral("    This field takes positive numbers: the digits 0-9 and a decimal point."));
        break;
    case Keys::UpperAlphaNumeric:
        if (c >= u'a' && c <= u'z') {
            // Inserted directly because the event still carries the small letter. insert()
            // replaces the selection and keeps to the maximum length, as typing does.
            insert(QString(c.toUpper()));
            e->accept();
            return;
        }
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return refuse(QStringLiteral("    This field takes the letters A-Z and the digits 0-9 only."));
        break;
    case Keys::Any:
        break;
    }
    QLineEdit::keyPressEvent(e);
}

namespace {
// On a work area of 1920 x 1040 at the origin, a 400 x 300 dialog goes to 760, 370.
void moveToScreenCentre(QWidget *dialog)
{
    // Before it is shown, the dialog's own screen says little, so the parent's counts, or the
    // primary one without a parent.
    QScreen *screen = dialog->isVisible() ? dialog->screen()
                      : dialog->parentWidget() ? dialog->parentWidget()->screen()
                                               : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame's size where the window has one already; the client size before the first show.
    const QSize size = dialog->isVisible() ? dialog->frameGeometry().size() : dialog->size();
    const QRect work = screen->availableGeometry();
    // One wider or taller than the screen keeps its title bar and left edge in view.
    dialog->move(work.x() + qMax(0, (work.width() - size.width()) / 2),
                 work.y() + qMax(0, (work.height() - size.height()) / 2));
}

// A dialog that grows or shrinks while it is open (a long name in a label) stays in the middle.
class KeepCentred : public QObject {
public:
    // The class has no Q_OBJECT, so findChild() cannot tell it from other child objects by type;
    // the name does that. The dialog owns the filter.
    explicit KeepCentred(QWidget *dialog) : QObject(dialog) { setObjectName(QStringLiteral("KeepCentred")); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Only dialogs sized by their contents: one the user resizes stays where it is put.
        // Showing counts too: the layout may settle the size only then.
        auto *w = static_cast<QWidget *>(o);
        // Equal minimum and maximum sizes are the mark of a layout with SetFixedSize, as
        // layOutDialog() sets it.
        if ((e->type() == QEvent::Show || (e->type() == QEvent::Resize && w->isVisible())) &&
            w->minimumSize() == w->maximumSize())
            moveToScreenCentre(w);
        return false;
    }
};
} // namespace

// The size is settled first, since the position is worked out from it. The same dialog can come
// here on each run, so the filter is added just once.
void centreOnScreen(QWidget *dialog)
{
    dialog->adjustSize();
    moveToScreenCentre(dialog);
    if (!dialog->findChild<KeepCentred *>(QStringLiteral("KeepCentred"), Qt::FindDirectChildrenOnly))
        dialog->installEventFilter(new KeepCentred(dialog));
}

// With "x" 7 wide, "N" 9 wide and a hint of 130, the overhead is 130 - 119 = 11, and ten
// characters need 90 + 11 = 101.
void sizeToField(QLineEdit *edit, int characters)
{
    // QLineEdit's own size hint is 17 "x" wide plus its frame and margins: keep that
    // overhead and make room for a whole field of capitals instead.
    const QFontMetrics fm(edit->font());
    const int overhead = edit->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
    edit->setMinimumWidth(fm.horizontalAdvance(QString(characters, u'N')) + overhead);
}

QLabel *namedLabel(const char *objectName)
{
    auto *l = new QLabel;
    l->setObjectName(QLatin1String(objectName));
    l->setTextFormat(Qt::PlainText); // they show names from the file
    return l;
}

// The stretch keeps the labels together at the top. The panel has no parent until a layout takes
// it.
QWidget *deletePanel(const std::vector<QLabel *> &labels)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelDelete"));
    auto *d = new QVBoxLayout(panel);
    d->setContentsMargins(14, 14, 14, 14);
    for (QLabel *l : labels)
        d->addWidget(l);
    d->addStretch();
    return panel;
}

// Both panels share one column, and a hidden one takes no room, so the fixed-size layout shrinks
// the dialog to the panel in use. Cancel is connected here; the caller connects OK through the
// pointer it gets back.
void layOutDialog(QDialog *dialog, QWidget *panelNewEdit, QWidget *panelDelete, QPushButton *&ok,
                  QPushButton *&cancel)
{
    ok = new QPushButton(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("ButtonOK"));
    cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *v = new QVBoxLayout(dialog);
    v->setSizeConstraint(QLayout::SetFixedSize);
    v->addWidget(panelNewEdit);
    v->addWidget(panelDelete);
    v->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    enterPressesButtons(dialog);
}

// edits_ is built from table_, so table_ has to be declared before it in the class. The prompter
// is kept as a pointer and must outlive the dialog.
TNavigatorModeDialog::TNavigatorModeDialog(TDataModuleDorvo &data, DataFile &file, Prompter &prompter,
                                           NavigatorDialogHooks hooks, QWidget *parent)
    : QDialog(parent), data_(data), file_(file), table_(data.ClientDataSetDorvo), lists_(file.navigator()),
      prompter_(&prompter), hooks_(std::move(hooks)), edits_(table_, file)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    PanelNewEdit = new QWidget;
    PanelNewEdit->setObjectName(QStringLiteral("PanelNewEdit"));
    PaintBoxNewEdit = new TErrorFramePaintBox(PanelNewEdit);
    PaintBoxNewEdit->setObjectName(QStringLiteral("PaintBoxNewEdit"));
}

// The table and lists come first, so that the other windows read the new selection when their
// hooks run.
void TNavigatorModeDialog::reselect(const QString &project, const QString &wall)
{
    reselectNavigator(table_, lists_, hooks_, project, wall);
    hooks_.shell();
    hooks_.allRecords();
}

// The match is exact and respects case: "Edit Wall" gives Edit for the noun "Wall" and None for
// "Test".
TNavigatorModeDialog::Mode TNavigatorModeDialog::modeOf(const QString &caption, const QString &noun)
{
    if (caption == QStringLiteral("New ") + noun)
        return Mode::New;
    if (caption == QStringLiteral("Edit ") + noun)
        return Mode::Edit;
    if (caption == QStringLiteral("Delete ") + noun)
        return Mode::Delete;
    return Mode::None;
}

// False means either that the caption was turned down and nothing was shown, or that the user
// cancelled.
bool TNavigatorModeDialog::execute(const QString &caption)
{
    if (!prepare(caption))
        return false;
    centreOnScreen(this);
    return exec() == QDialog::Accepted;
}

// A step that returns false leaves the dialog open with its entries, so the user can correct them.
void TNavigatorModeDialog::ButtonOKClick()
{
    bool done = false;
    switch (mode_) {
    case Mode::New:
        done = createItem();
        break;
    case Mode::Edit:
        done = changeItem();
        break;
    case Mode::Delete:
        done = removeItem();
        break;
    case Mode::None:
        break;
    }
    if (done)
        accept();
}

// Returns false so that a check can end with this call. The focus is set after the message,
// because the message box takes it while open. Frames add up until eraseAll().
bool TNavigatorModeDialog::fail(QWidget *control, const QString &message)
{
    PaintBoxNewEdit->mark(control);
    prompter_->information(message);
    control->setFocus();
    return false;
}

// Whether a message appears and what is returned are two separate answers of the result; callers
// go by the return value.
bool TNavigatorModeDialog::applied(const EditResult &result)
{
    if (!result)
        prompter_->error(result.message());
    return result.applied();
}

// ---- lists ----

namespace {
class EnterMovesOn : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                if (auto *w = qobject_cast<QWidget *>(o)) {
                    if (QWidget *next = w->nextInFocusChain()) {
                        // Skip widgets that cannot take the focus (labels, panels).
                        QWidget *n = next;
                        // The focus chain is a ring, so the search ends at the starting widget
                        // when no other can take the focus.
                        while (n != w && (!(n->focusPolicy() & Qt::TabFocus) || !n->isVisibleTo(w->window()) ||
                                          !n->isEnabled()))
                            n = n->nextInFocusChain();
                        n->setFocus(Qt::TabFocusReason);
                    }
                }
                // Enter is swallowed even if the focus did not move; otherwise it would reach the
                // dialog and press its default button.
                return true;
            }
        }
        return false;
    }
};
} // namespace

void enterMovesOn(QComboBox *combo)
{
    combo->installEventFilter(new EnterMovesOn(combo));
}

// ---- error frames ----

TErrorFramePaintBox::TErrorFramePaintBox(QWidget *panel) : QWidget(panel)
{
    // The box covers the whole panel but lies beneath its controls, so a frame shows around a
    // control and never over it. Clicks pass through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(panel->rect());
    lower();
    panel->installEventFilter(this);
}

bool TErrorFramePaintBox::eventFilter(QObject *o, QEvent *e)
{
    if (o == parent() && e->type() == QEvent::Resize) {
        // Follows the panel's size, as the box is in no layout and frames near a new edge would be
        // cut off.
        setGeometry(parentWidget()->rect());
        lower();
    }
    return false;
}

void TErrorFramePaintBox::mark(QWidget *control)
{
    if (!marked(control))
        marked_.append(control);
    update();
}

void TErrorFramePaintBox::eraseAll()
{
    marked_.clear();
    update();
}

bool TErrorFramePaintBox::marked(QWidget *control) const
{
    for (const auto &p : marked_)
        if (p == control)
            return true;
    return false;
}

void TErrorFramePaintBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.setBrush(Qt::NoBrush);
    for (const auto &w : marked_) {
        // A hidden control gets no frame but stays in the list, so its frame is back once it shows
        // again.
        if (!w || !w->isVisible())
            continue;
        // The box starts at the panel's origin, so panel coordinates are its own too, even for a
        // control nested deeper.
        const QPoint at = w->mapTo(parentWidget(), QPoint(0, 0));
        // The pen is centred on the path: 1 pixel out covers the 2 pixels outside the control.
        const double out = qobject_cast<QPushButton *>(w) ? 0.0 : 1.0;
        // A control at 10, 20 sized 100 x 24 gets a rectangle at 9, 19 sized 102 x 26. A push
        // button's path runs on its edge, so the button hides the inner half of the line.
        p.drawRect(QRectF(at.x() - out, at.y() - out, w->width() + 2 * out, w->height() + 2 * out));
    }
}

// ---- after a change ----

void reselectNavigator(Table &table, NavigatorLists &lists, const NavigatorDialogHooks &hooks,
                       const QString &project, const QString &wall)
{
    // The filter belongs to the former selection and goes before the lists are filled. The order
    // then runs downwards: the projects, the change of project, and the wall within it.
    table.setFiltered(false);
    lists.fillProjects(project);
    lists.projectChange();
    // An empty or unknown wall leaves the choice made by projectChange().
    if (!wall.isEmpty() && lists.selectWall(wall))
        lists.wallChange();
    hooks.reselected();
}

} // namespace Dorvo
