/*
 * Runs one modal dialog that creates, renames, deletes or locks a sheet in the shared calibration
 * table. execute() first calls prepare(), which picks the mode, fills and shows the matching
 * controls and clears the last result, then waits in exec(). ButtonOKClick() branches on that
 * mode, checks the input, changes the table and closes, leaving its outcome in changed_ and
 * selectID_. Input it turns down leaves the dialog open for another try.
 */
#include "ui/editors/CalibrationsID.h"

#include "libraries/CalibrationFit.h"
#include "libraries/DataCalibrations.h"
#include "model/Common.h"
#include "storage/Prompter.h"
#include "ui/commands/Keyboard.h"
#include "ui/navigation/NavigatorDialogs.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace Dorvo {

TFormCalibrationsID::TFormCalibrationsID(TDataModuleCalibrations &calibrations, Prompter &prompter, QWidget *parent)
    : QDialog(parent), calibrations_(calibrations), prompter_(prompter)
{
    setObjectName(QStringLiteral("FormCalibrationsID"));
    setModal(true);

    PanelNewEdit = new QWidget(this);
    PanelNewEdit->setObjectName(QStringLiteral("PanelNewEdit"));
    PaintBoxNewEdit = new TErrorFramePaintBox(PanelNewEdit);
    LabelDataSheet = new QLabel(PanelNewEdit);
    LabelDataSheet->setObjectName(QStringLiteral("LabelDataSheet"));
    EditID = new QLineEdit(PanelNewEdit);
    EditID->setObjectName(QStringLiteral("EditID"));
    EditID->setMaxLength(40);
    EditID->setToolTip(QStringLiteral("40 characters maximum"));
    // Room for 30 wide letters; longer IDs, up to the 40 allowed, scroll inside the edit.
    EditID->setMinimumWidth(EditID->fontMetrics().horizontalAdvance(QString(30, u'W')));
    EditID->installEventFilter(this);
    LabelID = new QLabel(PanelNewEdit);
    LabelID->setObjectName(QStringLiteral("LabelID"));
    LabelID->setTextFormat(Qt::PlainText);
    auto *row = new QHBoxLayout(PanelNewEdit);
    row->setContentsMargins(14, 14, 14, 14);
    row->addWidget(LabelDataSheet);
    row->addWidget(EditID, 1);
    row->addWidget(LabelID, 1);

    ButtonOK = new QPushButton(QStringLiteral("&OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Qt makes buttons in a dialog auto-default, which would let Enter press one while another
    // control has the focus.
    for (QPushButton *b : {ButtonOK, ButtonCancel})
        b->setAutoDefault(false);
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(PanelNewEdit);
    outer->addLayout(buttons);
    // The window follows the layout's size hint, so it refits when EditID and LabelID swap, and
    // the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    enterPressesButtons(this);
    regainFocusAfterModal(this);
}

// Returns false before touching any state if the caption is not one of the four modes, or if a
// mode other than kNew finds no current sheet to work on.
bool TFormCalibrationsID::prepare(const QString &caption)
{
    const Table &t = calibrations_.ClientDataSetCalibrations;
    const bool newOrEdit = caption == kNew || caption == kEdit;
    if (!newOrEdit && caption != kDelete && caption != kLock)
        return false;
    if (caption != kNew && (!t.active() || !t.hasCurrent()))
        return false;
    mode_ = caption;
    changed_ = false;
    selectID_.clear();
    setWindowTitle(caption);
    PaintBoxNewEdit->eraseAll();
    const QString current = caption == kNew ? QString() : t.asString(calibrationFields().CalibrationID);
    LabelDataSheet->setText(caption == kDelete ? QStringLiteral("Data Sheet ")
                            : caption == kLock ? QStringLiteral("Lock Data Sheet:")
                                               : QStringLiteral("Data Sheet:"));
    EditID->setVisible(newOrEdit);
    LabelID->setVisible(!newOrEdit);
    EditID->setText(current);
    LabelID->setText(current);
    remembered_ = current;
    if (newOrEdit) {
        EditID->setFocus();
        EditID->selectAll();
    } else {
        // With the focus on Cancel, a stray key press does not start a deletion or a lock.
        ButtonCancel->setFocus();
    }
    return true;
}

bool TFormCalibrationsID::execute(const QString &caption)
{
    if (!prepare(caption))
        return false;
    // The size must be settled before centring, which uses width() and height(). On a 1920 x 1080
    // screen at the origin, a 400 x 120 dialog goes to (759, 479), as QRect::center() rounds down
    // to (959, 539).
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    exec();
    // Still false after Cancel, because prepare() cleared it and only ButtonOKClick() sets it.
    return changed_;
}

bool TFormCalibrationsID::exists(const QString &id) const
{
    // A lookup moves the shared cursor: the current sheet is put back.
    auto &t = const_cast<Table &>(calibrations_.ClientDataSetCalibrations);
    // Taken before the search moves the cursor. Callers rely on the old position: createSheet()
    // looks at the current row next.
    const Table::Bookmark bm = t.bookmark();
    const bool found = calibrations_.findCalibrationID(id);
    t.gotoBookmark(bm);
    return found;
}

bool TFormCalibrationsID::validate()
{
    PaintBoxNewEdit->eraseAll();
    if (EditID->text().trimmed().isEmpty()) {
        PaintBoxNewEdit->mark(EditID);
        prompter_.information(QStringLiteral("Enter Calibration ID."));
        EditID->setFocus();
        return false;
    }
    return true;
}

// Fills the current row if its ID is blank, otherwise appends one. Expects an ID already trimmed,
// not empty and not in use, which ButtonOKClick() checks first.
void TFormCalibrationsID::createSheet(const QString &id)
{
    Table &t = calibrations_.ClientDataSetCalibrations;
    const CalibrationFields &c = calibrationFields();
    // An empty library has no row to reuse: the sheet is inserted.
    if (t.rowCountAll() > 0 && t.hasCurrent() && t.asString(c.CalibrationID).isEmpty())
        t.edit();
    else
        t.append();
    try {
        t.setString(c.CalibrationID, id);
        t.setBoolean(c.Locked, false);
        t.post();
    } catch (...) {
        // A failed setter leaves the row open, so the half-filled edit is dropped; the test skips
        // this if editing has already ended.
        if (t.editing())
            t.cancel();
        throw;
    }
}

void TFormCalibrationsID::ButtonOKClick()
{
    Table &t = calibrations_.ClientDataSetCalibrations;
    const CalibrationFields &c = calibrationFields();
    try {
        if (mode_ == kNew) {
            if (!validate())
                return;
            const QString id = EditID->text().trimmed();
            if (exists(id)) {
                prompter_.information(id + QStringLiteral(" is already in the database."));
                EditID->setFocus();
                return;
            }
            createSheet(id);
            selectID_ = id;
        } else if (mode_ == kEdit) {
            if (!validate())
                return;
            const QString id = EditID->text().trimmed();
            const QString old = t.asString(c.CalibrationID);
            // Must come before exists(), which would find the sheet's own ID and report it as a
            // duplicate. Typing " C1 " for sheet C1 is trimmed and counts as unchanged.
            if (id == old) {
                prompter_.information(QStringLiteral("Data has not changed."));
                EditID->setFocus();
                return;
            }
            if (exists(id)) {
                prompter_.information(QStringLiteral("Calibration ID ") + id +
                                      QStringLiteral(" is already in the database."));
                EditID->setFocus();
                return;
            }
            calibrations_.renameCalibrationID(old, id);
            selectID_ = id;
        } else if (mode_ == kDelete) {
            const QString id = t.asString(c.CalibrationID);
            // Declining keeps this dialog open, whereas declining the lock question below closes
            // it.
            if (!prompter_.askOkCancel(QStringLiteral("Delete Data Sheet ") + id + u'?'))
                return;
            // selectID_ stays empty as prepare() left it, since the sheet is gone.
            calibrations_.deleteCalibrationID(id);
        } else if (mode_ == kLock) {
            // Locking is for good: a sheet with gaps is locked only when the user says so.
            const QStringList gaps = calibrationLockGaps(t.currentRecord());
            if (!gaps.isEmpty()) {
                const QString nl = QStringLiteral("\n\r");
                const QString text = QStringLiteral("Data Sheet ") + t.asString(c.CalibrationID) +
                                     QStringLiteral(" lacks") + nl + QStringLiteral("    ") +
                                     gaps.join(nl + QStringLiteral("    ")) + u'.' + nl + nl +
                                     QStringLiteral("A locked Data Sheet cannot be changed. Lock it anyway?");
                if (!prompter_.askOkCancel(text)) {
                    // Closes with changed_ still false, so execute() reports no change.
                    reject();
                    return;
                }
            }
            t.edit();
            t.setBoolean(c.Locked, true);
            t.post();
            selectID_ = t.asString(c.CalibrationID);
        } else {
            return;
        }
    } catch (const DorvoError &e) {
        // The change that was posted is on disk or reported here; the dialog closes.
        changed_ = true;
        prompter_.error(e.message());
        accept();
        return;
    }
    changed_ = true;
    accept();
}

bool TFormCalibrationsID::eventFilter(QObject *watched, QEvent *event)
{
    // Escape goes back to the text at the latest focus, not to the stored ID. Change A1 to A2,
    // leave the edit and return, and Escape restores A2.
    if (watched == EditID && event->type() == QEvent::FocusIn)
        remembered_ = EditID->text().trimmed();
    if (watched == EditID && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            EditID->setText(remembered_);
            EditID->selectAll();
            // Consumed here, or QDialog would close on Escape. With the focus elsewhere, this
            // filter does not stop that.
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter only moves the focus on; the ID is not submitted from the edit.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Dorvo
