/*
 * Collects the name and details of a new load schedule and adds it to the library table. prepare()
 * resets the fields and remembers the table's cursor, ButtonOKClick() checks the input and
 * create() writes the row; a failed check leaves the dialog open. The cursor doubles as the
 * template choice: picking a row in the template list moves it, and create() copies the record it
 * stands on. That is why reject() puts the cursor back, while accepting does not.
 */
#include "ui/editors/LoadSchedulesID.h"
#include "libraries/DataLoads.h"
#include "libraries/Libraries.h"
#include "model/Common.h"
#include "storage/Prompter.h"
#include "ui/navigation/NavigatorDialogs.h"
#include "ui/commands/Keyboard.h"
#include "ui/editors/ScheduleList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Dorvo {

namespace {
// These texts are the combo items, the keys that pick the type list and the values stored in the
// Subject field, so a change here affects all three.
const QString kGroundAnchor = QStringLiteral("Ground Anchor");
const QString kSoilNail = QStringLiteral("Soil Nail");

QLabel *named(const QString &name, const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    return l;
}
} // namespace

TFormLoadSchedulesID::TFormLoadSchedulesID(TDataModuleLoads &loads, Prompter &prompter, QWidget *parent)
    : QDialog(parent), loads_(loads), prompter_(prompter)
{
    setObjectName(QStringLiteral("FormLoadSchedulesID"));
    setWindowTitle(QStringLiteral("New Load Schedule"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    PanelID = new QWidget;
    PanelID->setObjectName(QStringLiteral("PanelID"));
    auto *v = new QVBoxLayout(PanelID);
    v->setContentsMargins(14, 14, 14, 8);
    v->setSpacing(10);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(named(QStringLiteral("LabelName"), QStringLiteral("Name:")));
    EditName = new TDialogEdit(TDialogEdit::Keys::Any, 60, QString());
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMinimumWidth(EditName->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 28);
    nameRow->addWidget(EditName, 1);
    v->addLayout(nameRow);

    CheckBoxTemplate = new QCheckBox(QStringLiteral("Use existing Load Schedule as template."));
    CheckBoxTemplate->setObjectName(QStringLiteral("CheckBoxTemplate"));
    v->addWidget(CheckBoxTemplate);

    PanelNew = new QWidget;
    PanelNew->setObjectName(QStringLiteral("PanelNew"));
    auto *g = new QGridLayout(PanelNew);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(10);
    EditSource = new TDialogEdit(TDialogEdit::Keys::Any, 20, QString());
    EditSource->setObjectName(QStringLiteral("EditSource"));
    ComboBoxSubject = new QComboBox;
    ComboBoxSubject->setObjectName(QStringLiteral("ComboBoxSubject"));
    ComboBoxSubject->addItems({kGroundAnchor, kSoilNail});
    ComboBoxType = new QComboBox;
    ComboBoxType->setObjectName(QStringLiteral("ComboBoxType"));
    ComboBoxType->setMinimumContentsLength(12);
    enterMovesOn(ComboBoxSubject);
    enterMovesOn(ComboBoxType);
    LabelType = named(QStringLiteral("LabelType"), QStringLiteral("Type:"));
    g->addWidget(named(QStringLiteral("LabelSource"), QStringLiteral("Source:")), 0, 0);
    g->addWidget(EditSource, 0, 1);
    g->addWidget(named(QStringLiteral("LabelSubject"), QStringLiteral("Subject:")), 1, 0);
    g->addWidget(ComboBoxSubject, 1, 1);
    g->addWidget(LabelType, 2, 0);
    g->addWidget(ComboBoxType, 2, 1);
    g->setColumnStretch(2, 1);
    v->addWidget(PanelNew);

    PanelTemplate = new QWidget;
    PanelTemplate->setObjectName(QStringLiteral("PanelTemplate"));
    auto *t = new QVBoxLayout(PanelTemplate);
    t->setContentsMargins(0, 0, 0, 0);
    t->addWidget(named(QStringLiteral("LabelExisting"), QStringLiteral("Existing Load Schedules")));
    t->addWidget(named(QStringLiteral("LabelDrag"), QStringLiteral("Drag column headings to sort")));
    DBGridTemplates = new TScheduleList(loads_, QStringLiteral("DBGridTemplates"));
    DBGridTemplates->setFixedHeight(200);
    DBGridTemplates->setMinimumWidth(640);
    t->addWidget(DBGridTemplates);
    v->addWidget(PanelTemplate);
    PaintBoxID = new TErrorFramePaintBox(PanelID);

    ButtonOK = new QPushButton(QStringLiteral("&OK"));
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    // Buttons in a QDialog are auto-default, so Enter typed in an edit could press OK; this turns
    // that off.
    ButtonOK->setAutoDefault(false);
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(14, 0, 14, 14);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(PanelID);
    outer->addLayout(buttons);
    // Ties the dialog to its size hint, so it grows and shrinks as PanelNew and PanelTemplate
    // swap, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckBoxTemplate, &QCheckBox::toggled, this, [this] { CheckBoxTemplateClick(); });
    // Connected only now: filling the empty subject combo above selected its first entry, and the
    // handler needs controls that did not exist then.
    connect(ComboBoxSubject, &QComboBox::currentIndexChanged, this, [this] { ComboBoxSubjectChange(); });
    connect(DBGridTemplates, &TScheduleList::picked, this, [this](int row) {
        if (row < loads_.ClientDataSetLoads.recordCount())
            loads_.ClientDataSetLoads.moveTo(row);
    });
    enterPressesButtons(this);
    regainFocusAfterModal(this);
}

bool TFormLoadSchedulesID::templateUsable() const
{
    // New is offered on an empty library: there is then nothing to copy, and the tick is ignored.
    return !loads_.ClientDataSetLoads.isEmpty();
}

void TFormLoadSchedulesID::prepare()
{
    Table &lib = loads_.ClientDataSetLoads;
    hadCurrent_ = lib.hasCurrent();
    remembered_ = hadCurrent_ ? lib.bookmark() : 0;
    PaintBoxID->eraseAll();
    EditName->clear();
    EditSource->clear();
    {
        // The handler is called by hand below, after the box's enabled state and the subject are
        // set. The signal alone would not do, as none is sent when the tick is already off.
        const QSignalBlocker block(CheckBoxTemplate);
        CheckBoxTemplate->setChecked(false);
    }
    CheckBoxTemplate->setEnabled(templateUsable());
    ComboBoxSubject->setCurrentIndex(-1);
    ComboBoxSubjectChange();
    CheckBoxTemplateClick();
    DBGridTemplates->follow();
    EditName->setFocus();
}

bool TFormLoadSchedulesID::execute()
{
    prepare();
    centreOnScreen(this);
    EditName->setFocus();
    return exec() == QDialog::Accepted;
}

// Shows one of the two panels. Sorting reorders the library itself, not just this list, so it is
// done only when the list is wanted.
void TFormLoadSchedulesID::CheckBoxTemplateClick()
{
    const bool ticked = CheckBoxTemplate->isChecked() && templateUsable();
    PanelNew->setVisible(!ticked);
    PanelTemplate->setVisible(ticked);
    if (ticked)
        DBGridTemplates->sortLibrary();
}

// Refills the types to suit the subject: three for Ground Anchor, two for Soil Nail and none
// without a subject, when the label and combo are hidden too. A type chosen earlier is dropped.
void TFormLoadSchedulesID::ComboBoxSubjectChange()
{
    const QString subject = ComboBoxSubject->currentText();
    const QSignalBlocker block(ComboBoxType);
    ComboBoxType->clear();
    if (subject == kGroundAnchor)
        ComboBoxType->addItems({QStringLiteral("Performance"), QStringLiteral("Proof"), QStringLiteral("Verification")});
    else if (subject == kSoilNail)
        ComboBoxType->addItems({QStringLiteral("Proof"), QStringLiteral("Verification")});
    // Adding items to an empty combo selects the first; -1 undoes this so that the type must be
    // chosen, which ButtonOKClick() checks.
    ComboBoxType->setCurrentIndex(-1);
    const bool chosen = ComboBoxSubject->currentIndex() >= 0;
    LabelType->setVisible(chosen);
    ComboBoxType->setVisible(chosen);
}

// Returns false so that a check can return its result directly. The focus is set last, once the
// message no longer holds the keyboard.
bool TFormLoadSchedulesID::fail(QWidget *control, const QString &message)
{
    PaintBoxID->mark(control);
    prompter_.information(message);
    control->setFocus();
    return false;
}

// Checks stop at the first failure, so at most one field is marked. The trimmed name is both
// tested and stored: "  Proof A " becomes "Proof A".
bool TFormLoadSchedulesID::ButtonOKClick()
{
    PaintBoxID->eraseAll();
    const QString name = EditName->text().trimmed();
    if (name.isEmpty())
        return fail(EditName, QStringLiteral("Enter Load Schedule Name."));

    // Searched without moving the library's cursor: the remembered schedule stays current.
    bool exists = false;
    try {
        const Table &lib = loads_.ClientDataSetLoads;
        const int nameField = loadScheduleFields().Name;
        // The match is exact, so names that differ only in case count as different.
        for (const Row *row : lib.rowsInOrder())
            if (lib.recordOf(row).asString(nameField) == name) {
                exists = true;
                break;
            }
    } catch (const std::exception &) {
        prompter_.error(QStringLiteral("Error searching database."));
        return false;
    }
    if (exists) {
        prompter_.information(name + QStringLiteral(" is already in the database."));
        EditName->setFocus();
        return false;
    }

    // A template brings its own source, subject and type, so those fields are not checked.
    if (CheckBoxTemplate->isChecked() && templateUsable())
        return create(true, name);

    if (EditSource->text().trimmed().isEmpty())
        return fail(EditSource, QStringLiteral("Enter Load Schedule Source."));
    if (ComboBoxSubject->currentIndex() < 0)
        return fail(ComboBoxSubject, QStringLiteral("Select Test Subject."));
    if (ComboBoxType->currentIndex() < 0)
        return fail(ComboBoxType, QStringLiteral("Select Test Type."));
    return create(false, name);
}

bool TFormLoadSchedulesID::create(bool fromTemplate, const QString &name)
{
    Table &lib = loads_.ClientDataSetLoads;
    const LoadScheduleFields &s = loadScheduleFields();
    try {
        if (fromTemplate) {
            // The template's row outlives the insert: its values are read from it directly.
            const Record from = lib.currentRecord();
            // The new row becomes the current one here, so the template has to be taken first.
            lib.insert();
            LibraryFile::copyStoredFields(from, lib);
        } else {
            lib.insert();
            lib.setString(s.Source, EditSource->text().trimmed());
            lib.setString(s.Subject, ComboBoxSubject->currentText());
            lib.setString(s.Type, ComboBoxType->currentText());
        }
        // Set after the copy, so that the new name replaces one that came from the template.
        lib.setString(s.Name, name);
        lib.post(); // writes the library file and refreshes the editor
    } catch (const DorvoError &e) {
        // Still editing means the row was not posted: it is cancelled and the dialog stays open
        // with its entries. If editing has ended, the row counts as added, so after the error
        // message the dialog closes as accepted.
        const bool added = !lib.editing();
        if (!added)
            lib.cancel();
        prompter_.error(e.message());
        // A schedule already in the library (its file write failed) is not offered twice.
        if (!added)
            return false;
    }
    accept();
    return true;
}

// Cancel, Esc and the close button come through here. Picking and sorting may have moved the
// cursor, so it returns to where prepare() found it; a bookmark is used because sorting can change
// a row's number. If no row was current then, nothing is restored.
void TFormLoadSchedulesID::reject()
{
    Table &lib = loads_.ClientDataSetLoads;
    if (hadCurrent_)
        lib.gotoBookmark(remembered_);
    QDialog::reject();
}

} // namespace Dorvo
