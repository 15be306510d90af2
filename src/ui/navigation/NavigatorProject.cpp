/*
 * Runs the dialog that creates, edits or deletes a project, whose short name, description and ID
 * are kept in the records of the test table. prepare turns the caption into a mode and fills the
 * matching panel, so it has to run before OK is pressed. OK then goes through the inherited
 * ButtonOKClick to createItem, changeItem or removeItem. The first two call validate, which joins
 * the entries into the new values, then look for duplicates and hand the change to edits_. A
 * change that succeeds ends in reselect, so the navigator follows; a false result means nothing
 * was done.
 */
#include "ui/navigation/NavigatorProject.h"
#include "model/DataDorvo.h"
#include "model/NavigatorLists.h"
#include "model/TestRecord.h"
#include "storage/DataFile.h"
#include "storage/Prompter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace Dorvo {

// Builds the controls once; prepare refills them whenever a mode is chosen. The widgets are
// created without a parent: adding them to a layout that sits on a panel hands them to that panel,
// which then owns and deletes them.
TFormNavigatorProject::TFormNavigatorProject(TDataModuleDorvo &data, DataFile &file, Prompter &prompter,
                                             NavigatorDialogHooks hooks, QWidget *parent)
    : TNavigatorModeDialog(data, file, prompter, std::move(hooks), parent)
{
    setObjectName(QStringLiteral("FormNavigatorProject"));


    ComboBoxDistrict = new QComboBox;
    ComboBoxDistrict->setObjectName(QStringLiteral("ComboBoxDistrict"));
    ComboBoxDistrict->setToolTip(QStringLiteral("District"));
    // Two-digit texts with a leading zero, so 4 gives "04". This text starts both the short name
    // and the project ID, and prepare finds the entry again by it.
    for (int d = 1; d <= 12; ++d)
        ComboBoxDistrict->addItem(QStringLiteral("%1").arg(d, 2, 10, QChar(u'0')));
    enterMovesOn(ComboBoxDistrict);
    EditShortName = new TDialogEdit(TDialogEdit::Keys::UpperAlphaNumeric, 5,
                                    QStringLiteral("The first 5 characters of the EA."));
    EditShortName->setObjectName(QStringLiteral("EditShortName"));
    EditDescription = new TDialogEdit(TDialogEdit::Keys::Any, 40, QStringLiteral("40 characters maximum"));
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    LabelProjectIDDistrict = new QLabel;
    LabelProjectIDDistrict->setTextFormat(Qt::PlainText);
    LabelProjectIDDistrict->setObjectName(QStringLiteral("LabelProjectIDDistrict"));
    LabelProjectIDDistrict->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000")));
    EditProjectID = new TDialogEdit(TDialogEdit::Keys::Digits, 8, QStringLiteral("8 digit number"));
    EditProjectID->setObjectName(QStringLiteral("EditProjectID"));
    // Leaving the edit with 1234 gives 00001234, which meets the eight-digit check in validate.
    EditProjectID->setPattern(QStringLiteral("00000000"));

    const int w5 = fontMetrics().horizontalAdvance(QStringLiteral("WWWWW")) + 16;
    ComboBoxDistrict->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000")) + 40);
    EditShortName->setFixedWidth(w5);
    EditProjectID->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 16);
    sizeToField(EditDescription, 40);

    auto *g = new QGridLayout(PanelNewEdit);
    g->setContentsMargins(14, 14, 14, 14);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    g->addWidget(new QLabel(QStringLiteral("Expenditure Authorization (EA):")), 0, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("District:")), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Short Name:")), 1, 2);
    g->addWidget(ComboBoxDistrict, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("-")), 2, 1);
    g->addWidget(EditShortName, 2, 2, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("Description:")), 3, 0, 1, 4);
    g->addWidget(EditDescription, 4, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Project ID:")), 5, 0, 1, 4);
    auto *idRow = new QHBoxLayout;
    idRow->setSpacing(6);
    idRow->addWidget(LabelProjectIDDistrict);
    idRow->addWidget(EditProjectID);
    idRow->addStretch();
    g->addLayout(idRow, 6, 0, 1, 4);
    g->setColumnStretch(3, 1);

    LabelDeleteShortName = namedLabel("LabelDeleteShortName");
    LabelDeleteDescription = namedLabel("LabelDeleteDescription");
    LabelDeleteProjectID = namedLabel("LabelDeleteProjectID");
    PanelDelete = deletePanel({LabelDeleteShortName, LabelDeleteDescription, LabelDeleteProjectID});
    // ButtonOK and ButtonCancel are passed by reference and set here, so the connection to
    // ButtonOK has to come after this call.
    layOutDialog(this, PanelNewEdit, PanelDelete, ButtonOK, ButtonCancel);

    connect(ComboBoxDistrict, &QComboBox::currentIndexChanged, this, [this] { ComboBoxDistrictChange(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
}

// Returns false, leaving the controls as they were, when the caption names no project mode, the
// table is closed or read-only, or there is no project to edit or delete. mode_ is set before
// those checks.
bool TFormNavigatorProject::prepare(const QString &caption)
{
    const TestFields &t = testFields();
    mode_ = modeOf(caption, QStringLiteral("Project"));
    if (mode_ == Mode::None || !table_.active() || table_.readOnly())
        return false;
    // Wrapped in edits_.run so that a failure comes back as a result whose message applied can
    // show.
    if (!applied(edits_.run([this] { table_.checkBrowseMode(); })))
        return false;
    // Editing and deleting act on the project of the current record, so an empty short name leaves
    // nothing to act on. A new project needs no current one.
    if (mode_ != Mode::New && table_.asString(t.ProjectShortName).isEmpty())
        return false;
    setWindowTitle(caption);
    PaintBoxNewEdit->eraseAll();
    PanelNewEdit->setVisible(mode_ != Mode::Delete);
    PanelDelete->setVisible(mode_ == Mode::Delete);
    if (mode_ == Mode::New) {
        ComboBoxDistrict->setCurrentIndex(-1);
        EditShortName->clear();
        EditDescription->clear();
        EditProjectID->clear();
        // Called directly because QComboBox sends no signal when the index was already -1.
        ComboBoxDistrictChange();
        ComboBoxDistrict->setFocus();
    } else if (mode_ == Mode::Edit) {
        // Kept for changeItem, which compares the new values with these and names the project to
        // change by its old short name.
        oldShortName_ = table_.asString(t.ProjectShortName);
        oldDescription_ = table_.asString(t.ProjectDescription);
        oldProjectID_ = table_.asString(t.ProjectID);
        // Takes "04-1A234" apart: left(2) gives the district "04", and mid(3, 5) below gives
        // "1A234", skipping the hyphen. A district missing from the list gives index -1, and
        // validate then asks for one.
        ComboBoxDistrict->setCurrentIndex(ComboBoxDistrict->findText(oldShortName_.left(2)));
        ComboBoxDistrictChange();
        EditShortName->setText(oldShortName_.mid(3, 5));
        EditDescription->setText(oldDescription_);
        // Drops the two district digits, so "0412345678" leaves 12345678 in the edit.
        EditProjectID->setText(oldProjectID_.mid(2, 8));
        ComboBoxDistrict->setFocus();
    } else {
        LabelDeleteShortName->setText(table_.asString(t.ProjectShortName));
        LabelDeleteDescription->setText(table_.asString(t.ProjectDescription));
        LabelDeleteProjectID->setText(table_.asString(t.ProjectID));
        // Deleting starts with the focus on Cancel, away from the button that removes data.
        ButtonCancel->setFocus();
    }
    // The panels differ in height and one of them is hidden, so the size is worked out again after
    // the switch.
    adjustSize();
    return true;
}

// Repeats the district in front of the ID edit, because it forms the first two digits of the
// project ID. With no selection the label is empty.
void TFormNavigatorProject::ComboBoxDistrictChange()
{
    LabelProjectIDDistrict->setText(ComboBoxDistrict->currentIndex() >= 0 ? ComboBoxDistrict->currentText()
                                                                           : QString());
}

// Checks the controls from top to bottom and stops at the first bad one, so one control is framed
// at a time. The new values are set after the last check; a failed run leaves them unchanged.
bool TFormNavigatorProject::validate()
{
    static const QRegularExpression contract(QStringLiteral("^[A-Z0-9]{5}$"));
    PaintBoxNewEdit->eraseAll();
    // Keys pressed straight on OK's access key never left the edits: apply their patterns now.
    for (TDialogEdit *e : {EditShortName, EditDescription, EditProjectID})
        e->rewrite();
    if (ComboBoxDistrict->currentIndex() < 0)
        return fail(ComboBoxDistrict, QStringLiteral("Select a District."));
    // Pasted text is held to the same form as typed text.
    if (!contract.match(EditShortName->text()).hasMatch())
        return fail(EditShortName, QStringLiteral("Contract No. must be 5 digits/letters."));
    if (EditDescription->text().isEmpty())
        return fail(EditDescription, QStringLiteral("Enter Description."));
    // A short number was padded by rewrite and passes, but an empty or non-numeric text stays as
    // it was and is refused here.
    if (EditProjectID->text().isEmpty() || !EditProjectID->holdsNumber() || EditProjectID->text().size() != 8)
        return fail(EditProjectID, QStringLiteral("Project ID must be 8 digits."));
    // District "04", short name 1A234 and ID 12345678 give "04-1A234" and "0412345678". prepare
    // splits them at these same positions, so both places have to change together.
    const QString district = ComboBoxDistrict->currentText();
    shortName_ = district + u'-' + EditShortName->text();
    projectID_ = district + EditProjectID->text();
    description_ = EditDescription->text();
    return true;
}

// Needs both the short name and the ID to be unused, and reports the first clash it finds. The
// entries stay in the controls for correction.
bool TFormNavigatorProject::createItem()
{
    const TestFields &t = testFields();
    if (!validate())
        return false;
    if (existsInFile(table_, t.ProjectShortName, shortName_)) {
        prompter_->information(QStringLiteral("Project EA ") + shortName_ + QStringLiteral(" is already in the database."));
        return false;
    }
    if (existsInFile(table_, t.ProjectID, projectID_)) {
        prompter_->information(QStringLiteral("Project ID ") + projectID_ + QStringLiteral(" is already in the database."));
        return false;
    }
    if (!applied(edits_.createProject({shortName_, description_, projectID_})))
        return false;
    // No wall is named, so the navigator settles on the project's first one.
    reselect(shortName_, QString());
    return true;
}

bool TFormNavigatorProject::changeItem()
{
    const TestFields &t = testFields();
    if (!validate())
        return false;
    if (shortName_ == oldShortName_ && description_ == oldDescription_ && projectID_ == oldProjectID_) {
        prompter_->information(QStringLiteral("Data has not changed."));
        return false;
    }
    // A key that stayed the same is not looked up, because the project's own records would match
    // it. Changing just the description of "04-1A234" skips both lookups.
    if (shortName_ != oldShortName_ && existsInFile(table_, t.ProjectShortName, shortName_)) {
        prompter_->information(QStringLiteral("Project EA ") + shortName_ + QStringLiteral(" is already in the database."));
        return false;
    }
    if (projectID_ != oldProjectID_ && existsInFile(table_, t.ProjectID, projectID_)) {
        prompter_->information(QStringLiteral("Project ID ") + projectID_ + QStringLiteral(" is already in the database."));
        return false;
    }
    // The records still carry the old short name at this point, so it goes along with the new
    // values to find them.
    if (!applied(edits_.changeProject(oldShortName_, {shortName_, description_, projectID_})))
        return false;
    reselect(shortName_, QString());
    return true;
}

// Works from the current record and skips validate, since the entry controls are hidden in this
// mode.
bool TFormNavigatorProject::removeItem()
{
    const TestFields &t = testFields();
    // Copied before the deletion, so the question and the change name the same project.
    const QString shortName = table_.asString(t.ProjectShortName);
    if (!prompter_->askOkCancel(QStringLiteral("Delete Project ") + shortName + u'?'))
        return false;
    if (!applied(edits_.deleteProject(shortName)))
        return false;
    hooks_.plots();
    hooks_.shell();
    // The deleted name cannot be selected again; the empty one makes the navigator fall back to
    // the first project.
    reselect(QString(), QString());
    return true;
}

} // namespace Dorvo
