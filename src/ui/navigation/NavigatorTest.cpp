/*
 * Runs the dialog that creates, renames or deletes a test on the wall of the current record.
 * prepare picks the mode and loads the controls, and the inherited ButtonOKClick leads to
 * createItem, changeItem or removeItem. A test ID is a letter, an underscore and three digits,
 * which validate puts together and prepare takes apart. IDs have to be unique within a wall, so
 * duplicates are looked for with existsVisible, and the project and wall have to be selected
 * before a test is located by its ID.
 */
#include "ui/navigation/NavigatorTest.h"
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
#include <QVBoxLayout>

namespace Dorvo {

// Builds one-letter texts in alphabetical order, so index 0 is "A" and index 25 is "Z". The
// duplicate dialog fills its prefix list from here too.
QStringList testIdPrefixes()
{
    QStringList out;
    for (char c = 'A'; c <= 'Z'; ++c)
        out << QString(QChar(c));
    return out;
}

TFormNavigatorTest::TFormNavigatorTest(TDataModuleDorvo &data, DataFile &file, Prompter &prompter,
                                       NavigatorDialogHooks hooks, QWidget *parent)
    : TNavigatorModeDialog(data, file, prompter, std::move(hooks), parent)
{
    setObjectName(QStringLiteral("FormNavigatorTest"));

    ComboBoxIdentificationPrefix = new QComboBox;
    ComboBoxIdentificationPrefix->setObjectName(QStringLiteral("ComboBoxIdentificationPrefix"));
    ComboBoxIdentificationPrefix->setToolTip(QStringLiteral("Prefix"));
    ComboBoxIdentificationPrefix->addItems(testIdPrefixes());
    enterMovesOn(ComboBoxIdentificationPrefix);
    EditIdentificationNumber = new TDialogEdit(TDialogEdit::Keys::Digits, 3, QStringLiteral("3 digit number"));
    EditIdentificationNumber->setObjectName(QStringLiteral("EditIdentificationNumber"));
    // Pads to three digits on leaving, so 7 becomes 007 and the finished ID keeps a fixed length.
    EditIdentificationNumber->setPattern(QStringLiteral("000"));
    EditIdentificationNumber->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);

    auto *g = new QGridLayout(PanelNewEdit);
    g->setContentsMargins(14, 14, 14, 14);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(6);
    g->addWidget(new QLabel(QStringLiteral("Identification Number:")), 0, 0, 1, 4);
    g->addWidget(ComboBoxIdentificationPrefix, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("_")), 1, 1);
    g->addWidget(EditIdentificationNumber, 1, 2);
    g->setColumnStretch(3, 1);

    LabelDeleteID = namedLabel("LabelDeleteID");
    PanelDelete = deletePanel({LabelDeleteID});
    // Sets ButtonOK, so it has to run before the connection below.
    layOutDialog(this, PanelNewEdit, PanelDelete, ButtonOK, ButtonCancel);

    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
}

// Returns false before touching the controls when the table cannot be changed or the record lacks
// what the mode needs.
bool TFormNavigatorTest::prepare(const QString &caption)
{
    const TestFields &t = testFields();
    mode_ = modeOf(caption, QStringLiteral("Test"));
    if (mode_ == Mode::None || !table_.active() || table_.readOnly())
        return false;
    if (!applied(edits_.run([this] { table_.checkBrowseMode(); })))
        return false;
    // Every mode needs a wall, because even a new test is added to the wall of the current record.
    if (table_.asString(t.WallID).isEmpty())
        return false;
    // A wall may be current without a test; that is enough for a new test but not for renaming or
    // deleting one.
    if (mode_ != Mode::New && table_.asString(t.TestID).isEmpty())
        return false;
    setWindowTitle(caption);
    PaintBoxNewEdit->eraseAll();
    PanelNewEdit->setVisible(mode_ != Mode::Delete);
    PanelDelete->setVisible(mode_ == Mode::Delete);
    if (mode_ == Mode::New) {
        ComboBoxIdentificationPrefix->setCurrentIndex(-1);
        EditIdentificationNumber->clear();
        ComboBoxIdentificationPrefix->setFocus();
    } else if (mode_ == Mode::Edit) {
        oldID_ = table_.asString(t.TestID);
        // "B_007" is split into the prefix "B" and, from position 2, the number "007". A letter
        // that is not in the list selects nothing, and validate then asks for a prefix.
        ComboBoxIdentificationPrefix->setCurrentIndex(ComboBoxIdentificationPrefix->findText(oldID_.left(1)));
        EditIdentificationNumber->setText(oldID_.mid(2, 3));
        ComboBoxIdentificationPrefix->setFocus();
    } else {
        LabelDeleteID->setText(table_.asString(t.TestID));
        ButtonCancel->setFocus();
    }
    adjustSize();
    return true;
}

// Builds newID_ once the prefix and the number have both passed; until then it keeps its former
// value.
bool TFormNavigatorTest::validate()
{
    PaintBoxNewEdit->eraseAll();
    // Pads the number even when the edit never lost the focus, as when OK is pressed by its access
    // key.
    EditIdentificationNumber->rewrite();
    if (ComboBoxIdentificationPrefix->currentIndex() < 0)
        return fail(ComboBoxIdentificationPrefix, QStringLiteral("Select prefix."));
    // Pasted text that is not a number gets the same answer as an empty edit.
    if (!EditIdentificationNumber->holdsNumber())
        return fail(EditIdentificationNumber, QStringLiteral("Enter a one to three digit number."));
    // Prefix "B" and a typed 7, by now "007", give "B_007".
    newID_ = ComboBoxIdentificationPrefix->currentText() + u'_' + EditIdentificationNumber->text();
    return true;
}

bool TFormNavigatorTest::createItem()
{
    const TestFields &t = testFields();
    if (!validate())
        return false;
    if (existsVisible(table_, t.TestID, newID_)) {
        prompter_->information(QStringLiteral("TestID Number ") + newID_ + QStringLiteral(" is already in use for this wall."));
        return false;
    }
    // The project and wall are noted before the table changes, so the navigator can be brought
    // back to them afterwards.
    const QString shortName = table_.asString(t.ProjectShortName);
    const QString wallID = table_.asString(t.WallID);
    if (!applied(edits_.createTest(newID_)))
        return false;
    reselectNavigator(table_, lists_, hooks_, shortName, wallID);
    // Another wall may hold the same test ID, so this search has to follow the reselection of the
    // project and wall. The hooks come last, when the new test is already the current record.
    table_.locate({QStringLiteral("TestID")}, {newID_});
    hooks_.shell();
    hooks_.allRecords();
    return true;
}

bool TFormNavigatorTest::changeItem()
{
    const TestFields &t = testFields();
    if (!validate())
        return false;
    // Has to come before the duplicate check, which would find the test itself and call its ID in
    // use. Because of the padding, typing 7 for "B_007" also counts as unchanged.
    if (newID_ == oldID_) {
        prompter_->information(QStringLiteral("Data has not changed."));
        return false;
    }
    if (existsVisible(table_, t.TestID, newID_)) {
        prompter_->information(QStringLiteral("TestID Number ") + newID_ + QStringLiteral(" is already in use for this wall."));
        return false;
    }
    if (!applied(edits_.renameTest(newID_)))
        return false;
    // A rename leaves the project and wall as they were, so the navigator lists need no
    // rebuilding.
    hooks_.shell();
    hooks_.allRecords();
    return true;
}

// Asks first; on Cancel it returns false with the table untouched.
bool TFormNavigatorTest::removeItem()
{
    const TestFields &t = testFields();
    const QString id = table_.asString(t.TestID);
    if (!prompter_->askOkCancel(QStringLiteral("Delete Test ") + id + u'?'))
        return false;
    // Read while the deleted test is still the current record, for the reselection at the end.
    const QString shortName = table_.asString(t.ProjectShortName);
    const QString wallID = table_.asString(t.WallID);
    if (!applied(edits_.deleteTest()))
        return false;
    hooks_.plots();
    hooks_.shell();
    // Brings the navigator back to the same project and wall, now without the test.
    reselect(shortName, wallID);
    return true;
}

} // namespace Dorvo
