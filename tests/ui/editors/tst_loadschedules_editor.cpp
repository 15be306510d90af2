// The load schedule editor: help bar and menus, the list and its order, the schedule
// table with its unit texts, the procedure, and the New Load Schedule dialog.
#include "libraries/DataLoads.h"
#include "model/Common.h"
#include "model/Paths.h"
#include "storage/DataPacket.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/navigation/NavigatorDialogs.h"
#include "ui/panels/Measurements.h"
#include "ui/editors/LoadSchedules.h"
#include "ui/editors/LoadSchedulesID.h"
#include "ui/editors/ScheduleList.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/Program.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace Dorvo;
using namespace Dorvo::Test;


namespace {

// The empty-library test compares the help bar with this text character by character, so a change
// of wording in the editor has to be repeated here.
const QString kHelp = QStringLiteral(
    "There are no Load Schedules stored on this computer. Select Import Load Schedules on the File menu, or select "
    "New on the Load Schedule menu. The current Belmarch Standard Specification Load Schedules are available on the "
    "Dorvo website.");

// Turns two plain lists into numbered field and value pairs. List positions count from 0 but steps
// from 1, so loads[6] becomes LoadIncrement07 and holds[1] becomes HoldTime02. The lists are
// walked separately and need not be equally long.
Fields steps(const QStringList &loads, const QStringList &holds)
{
    Fields f;
    for (int i = 0; i < loads.size(); ++i)
        f.push_back({familyName(QStringLiteral("LoadIncrement"), i + 1), loads[i]});
    for (int i = 0; i < holds.size(); ++i)
        f.push_back({familyName(QStringLiteral("HoldTime"), i + 1), holds[i]});
    return f;
}

// Builds the fields of one schedule: the four that identify it, then creep times and acceptance
// limits common to all fixtures, then whatever the caller adds in more, such as load steps and
// notes. The limits reach the procedure text; AlignmentLoad 0.05, for example, appears in the line
// expected for the ground anchor performance test.
Fields schedule(const QString &source, const QString &subject, const QString &type, const QString &name,
                const Fields &more = {})
{
    Fields f{{"Source", source}, {"Subject", subject}, {"Type", type}, {"Name", name}};
    const Fields holds = {{"Creep1Time01", "1"},  {"Creep1Time02", "2"},  {"Creep1Time03", "3"},
                          {"Creep1Time04", "5"},  {"Creep1Time05", "6"},  {"Creep2Time01", "15"},
                          {"Creep2Time02", "20"}, {"AcceptCreep1TimeBeg", "1"}, {"AcceptCreep1TimeEnd", "10"},
                          {"AcceptCreep1", "0.04"}, {"AcceptCreep2TimeBeg", "6"}, {"AcceptCreep2TimeEnd", "60"},
                          {"AcceptCreep2", "0.08"}, {"AcceptElongation", "80"}, {"AlignmentLoad", "0.05"}};
    f.insert(f.end(), holds.begin(), holds.end());
    f.insert(f.end(), more.begin(), more.end());
    return f;
}

// Five schedules whose order differs by every column.
std::vector<Fields> library()
{
    // Eight steps that begin and end at AL. Loads and hold times are stored as text, which is why
    // AL and Until Stable can stand beside numbers.
    const Fields nail = steps({"AL", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "AL"},
                              {"1", "Until Stable", "Until Stable", "Until Stable", "Until Stable", "Until Stable",
                               "10", "1"});
    Fields verification = nail;
    // A note's value is the step it is attached to, and its letter is shown after that step's
    // unit. Here notes A and B sit on step 6 and C on step 7, so the table shows "T ab" and "T c".
    // Changing these numbers changes the unit texts expected further down.
    verification.insert(verification.end(), {{"NoteA", "6"}, {"NoteB", "6"}, {"NoteC", "7"}});
    Fields proof = nail;
    // All three notes fall on step 7, giving "T abc" there and a bare "T " on step 6. That
    // difference from the verification schedule is what unitTextsKeptWithoutProcedure() relies on.
    proof.insert(proof.end(), {{"NoteA", "7"}, {"NoteB", "7"}, {"NoteC", "7"}});
    Fields anchor = steps({"AL", "0.25", "0.50", "0.75", "1.00", "1.20", "1.33", "AL"},
                          {"1", "1", "1", "1", "1", "1", "10", "1"});
    anchor.push_back({"NoteA", "7"});
    // The last entry pairs Soil Nail with Performance, a type the New dialog does not offer for
    // that subject and for which the editor has no procedure. It can only come from a stored or
    // imported file, and it is the fixture for the case with an empty procedure memo.
    return {schedule("Std Specs", "Soil Nail", "Verification", "SN Verification 2.00 T", verification),
            schedule("Std Specs", "Soil Nail", "Proof", "SN Proof 1.50 T", proof),
            schedule("District 4", "Ground Anchor", "Proof", "GA Proof 1.33 FTL", anchor),
            schedule("Std Specs", "Ground Anchor", "Performance", "GA Performance", anchor),
            schedule("Imported", "Soil Nail", "Performance", "Odd SN Performance", proof)};
}

// Fills a table in memory and writes it out with the program's own packet format. An empty vector
// still writes a file, one with the schema and no records, which is how the tests get an empty
// library.
void writeLibrary(const QString &path, const std::vector<Fields> &schedules)
{
    Table t(loadScheduleSchema());
    t.createDataSet();
    for (const Fields &f : schedules)
        addRecord(t, f);
    DataPacket::writeFile(t, path);
}

// Every stored field of each schedule in the library file, in file order ("Field=value|...").
QStringList onDisk(const QString &path)
{
    // Reads through a table of its own, so a check sees what was really saved and not what the
    // editor holds in memory. Fields come out in schema order and null ones are left out; a
    // schedule just made in the dialog therefore dumps as Subject, Type, Name and Source and
    // nothing more.
    Table t(loadScheduleSchema());
    t.createDataSet();
    DataPacket::readFile(t, path);
    QStringList out;
    const Schema &s = t.schema();
    for (const Row *row : t.rowsInOrder()) {
        const Record rec = t.recordOf(row);
        QStringList fields;
        for (int f : s.storedFields())
            if (!rec.isNull(f))
                fields << s.field(f).name + u'=' + rec.asString(f);
        out << fields.join(u'|');
    }
    return out;
}

// Lets a copy be compared with its template, which should differ in the name alone. The prefix is
// tested at the start of each field, so a value that merely contains "Name=" stays in.
QStringList withoutName(const QString &dump)
{
    QStringList fields = dump.split(u'|');
    fields.removeIf([](const QString &f) { return f.startsWith(QLatin1String("Name=")); });
    return fields;
}

// A library file in a fresh user data folder, opened, and the editor on it.
struct Editor {
    // The file has to be written before open(), which loads it, and the form comes last because it
    // works on the opened library. The form is not prepared or shown here; a test that needs the
    // list filled calls prepare() itself.
    explicit Editor(const std::vector<Fields> &schedules = {})
    {
        writeLibrary(file(), schedules);
        loads.open();
        form = std::make_unique<TFormLoadSchedules>(loads, prompter);
    }
    QString file() const { return dir.file(kLoadSchedulesFile); }
    Table &table() { return loads.ClientDataSetLoads; }
    // Reads the table's current record and not the grid's selection, so comparing it after pick()
    // shows that the selection moved the library with it.
    QString current() { return table().asString(QStringLiteral("Name")); }
    // Picks a row of the list as the user does.
    void pick(const QString &name)
    {
        // indexOf() gives -1 for a name that is not listed; the check stops here with that name as
        // its message, before such a row reaches the grid.
        const int row = int(form->DBGridLoadSchedules->names().indexOf(name));
        QVERIFY2(row >= 0, qPrintable(name));
        form->DBGridLoadSchedules->setCurrentCell(row, 0);
    }
    // Gives the dialog without opening it modally. Tests call prepare() and ButtonOKClick() on it
    // directly, so no event loop has to be driven.
    TFormLoadSchedulesID &id() { return *form->identityDialog(); }
    QStringList procedureLines() const { return form->MemoProcedure->toPlainText().split(u'\n'); }

    // The order of these members matters. The folder must exist before file() is used, and the
    // form is built on loads and prompter. Destruction runs in reverse, so the form goes first,
    // while both objects it was given are still alive.
    UserDir dir;
    ScriptedPrompter prompter;
    TDataModuleLoads loads;
    std::unique_ptr<TFormLoadSchedules> form;
};

} // namespace

// Qt Test runs the private slots in the order declared here and feeds each test from the slot of
// the same name ending in _data. Each test sets up its own user folder and its own editor or
// program, so none depends on what an earlier one left behind.
class TestLoadSchedulesEditor : public QObject {
    Q_OBJECT
private slots:
    void emptyLibraryShowsHelpBar();
    void importIntoEmptyLibrary();
    void listOrder_data();
    void listOrder();
    void scheduleTableAndProcedure_data();
    void scheduleTableAndProcedure();
    void unitTextsKeptWithoutProcedure();
    void newChecks_data();
    void newChecks();
    void framesClearedOnNextOK();
    void typeListFollowsSubject_data();
    void typeListFollowsSubject();
    void newFromTemplate();
    void templateIgnoredOnEmptyLibrary();
    void cancelReturnsToRememberedSchedule();
    void newCommandHidesListWhileOpen();
    void comfortableAt1280x800();
    void openedFromToolsAndMeasurements();
    void newTypedByKeyboardReachesFile();
    void accessKeysUniqueInEveryMenu();
};

void TestLoadSchedulesEditor::emptyLibraryShowsHelpBar()
{
    Editor e;
    TFormLoadSchedules &f = *e.form;
    QVERIFY(e.loads.refreshEnabled()); // the editor's creation turns the refresh on
    f.prepare();
    QCOMPARE(f.windowTitle(), QStringLiteral("Load Schedules Editor"));
    // The form has not been shown yet, so isVisible() would be false for all its children.
    // isVisibleTo() tells whether a panel would appear once the form does.
    QVERIFY(f.PanelHelpBar->isVisibleTo(&f));
    QCOMPARE(f.LabelHelpBar->text(), kHelp);
    QVERIFY(f.LabelHelpBar->wordWrap());
    QVERIFY(!f.PanelList->isVisibleTo(&f));
    QVERIFY(!f.PanelSchedule->isVisibleTo(&f));
    QVERIFY(!f.PanelProcedure->isVisibleTo(&f));
    QVERIFY(f.MenuItemImport->isVisible());
    QVERIFY(!f.MenuItemExport->isVisible());
    QVERIFY(f.MenuLoadSchedule->menuAction()->isVisible());
    QCOMPARE(f.MenuLoadSchedule->title(), QStringLiteral("&Load Schedule"));
    QCOMPARE(f.MenuItemNew->text(), QStringLiteral("&New"));
    QVERIFY(f.MenuItemNew->isVisible());
    // Dragging a heading of the hidden list changes nothing.
    f.DBGridLoadSchedules->horizontalHeader()->moveSection(3, 0);
    // Section 3 is the Name heading. On a filled list the same drag reorders the library, as
    // listOrder() checks; here the index must still be the plain one by name.
    QCOMPARE(e.table().indexFieldNames(), QStringLiteral("Name;"));
    f.resize(1180, 740);
    f.show();
    screenshot(&f, QStringLiteral("load-schedules-editor-empty"));
}

void TestLoadSchedulesEditor::importIntoEmptyLibrary()
{
    Editor e;
    TFormLoadSchedules &f = *e.form;
    f.prepare();
    const QString from = e.dir.file(QStringLiteral("import.xml"));
    writeLibrary(from, library());
    // The path is queued before the click because the import asks the prompter for its file during
    // that call.
    e.prompter.files.push_back(from);
    f.MenuItemImportClick();
    QVERIFY(e.prompter.questions.isEmpty()); // nothing to ask on an empty library
    QVERIFY(e.prompter.errors.isEmpty());
    QVERIFY(!f.PanelHelpBar->isVisibleTo(&f));
    QVERIFY(f.PanelList->isVisibleTo(&f));
    // The menus swap over compared with the empty library: Load Schedule was visible there and
    // Export hidden.
    QVERIFY(!f.MenuLoadSchedule->menuAction()->isVisible());
    QVERIFY(f.MenuItemExport->isVisible());
    QStringList names = f.DBGridLoadSchedules->names();
    // Sorted so that this test depends only on which schedules arrived; their order in the list is
    // the subject of listOrder().
    names.sort();
    QCOMPARE(names, (QStringList{"GA Performance", "GA Proof 1.33 FTL", "Odd SN Performance", "SN Proof 1.50 T",
                                 "SN Verification 2.00 T"}));
    // The import must also reach the library file, not just the list on screen.
    QCOMPARE(onDisk(e.file()).size(), 5);
}

void TestLoadSchedulesEditor::listOrder_data()
{
    QTest::addColumn<int>("from"); // heading dragged from this place to the first (-1: none)
    QTest::addColumn<QStringList>("names");

    // Source decides first: District 4, Imported, Std Specs. The three from Std Specs are then
    // split by subject, Ground Anchor before Soil Nail, and the two soil nails by type, Proof
    // before Verification.
    QTest::newRow("Source, Subject, Type, Name") << -1
                                                 << QStringList{"GA Proof 1.33 FTL", "Odd SN Performance",
                                                                "GA Performance", "SN Proof 1.50 T",
                                                                "SN Verification 2.00 T"};
    // The names are all different, so once Name leads, the other columns no longer matter.
    QTest::newRow("Name first") << 3
                                << QStringList{"GA Performance", "GA Proof 1.33 FTL", "Odd SN Performance",
                                               "SN Proof 1.50 T", "SN Verification 2.00 T"};
    // The dragged column leads and the rest keep their order: Type, Source, Subject, Name. Both
    // Performance schedules come first, and Imported puts the odd one ahead of the one from Std
    // Specs.
    QTest::newRow("Type first") << 2
                                << QStringList{"Odd SN Performance", "GA Performance", "GA Proof 1.33 FTL",
                                               "SN Proof 1.50 T", "SN Verification 2.00 T"};
    // Source still ranks above Type here. Among the ground anchors, District 4 puts the Proof
    // first although Performance sorts before Proof.
    QTest::newRow("Subject first") << 1
                                   << QStringList{"GA Proof 1.33 FTL", "GA Performance", "Odd SN Performance",
                                                  "SN Proof 1.50 T", "SN Verification 2.00 T"};
}

void TestLoadSchedulesEditor::listOrder()
{
    QFETCH(int, from);
    QFETCH(QStringList, names);
    Editor e(library());
    TFormLoadSchedules &f = *e.form;
    f.prepare();
    // Moving the heading in code stands for the user's drag. With -1 the columns stay as prepare()
    // left them, which tests the default order.
    if (from >= 0)
        f.DBGridLoadSchedules->horizontalHeader()->moveSection(from, 0);
    QCOMPARE(f.DBGridLoadSchedules->names(), names);
    // The library itself is in that order, on its first schedule, which the table shows.
    QStringList library;
    // This walk uses the table's own cursor and leaves it at the end, hence the first() after the
    // comparison. The grid has to follow that back to row 0.
    for (e.table().first(); !e.table().eof(); e.table().next())
        library << e.current();
    QCOMPARE(library, names);
    e.table().first();
    QCOMPARE(f.DBGridLoadSchedules->currentRow(), 0);
    // Column 3 is Name even after a drag: moving a section changes where a column is displayed,
    // not its index in item().
    QCOMPARE(f.DBGridLoadSchedules->item(0, 3)->text(), names.first());
}

void TestLoadSchedulesEditor::scheduleTableAndProcedure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("units"); // steps 1..8
    QTest::addColumn<QString>("line");      // a line of the procedure, empty when none is shown

    // The units follow from the notes in library(): A and B on step 6 give "T ab", C on step 7
    // gives "T c". Steps 1 and 8 hold AL and have no unit. The procedure line takes its loads from
    // steps 5 and 6, 1.00 and 1.25.
    QTest::newRow("soil nail verification")
        << "SN Verification 2.00 T" << "Soil Nail" << "Verification Test Loading Schedule"
        << QStringList{"", "T ", "T ", "T ", "T ", "T ab", "T c", ""}
        << "4.2. Start the observation period for the load hold when the pump starts to apply the load increment "
           "from 1.00T to 1.25T";
    QTest::newRow("soil nail proof") << "SN Proof 1.50 T" << "Soil Nail" << "Proof Test Loading Schedule"
                                     << QStringList{"", "T ", "T ", "T ", "T ", "T ", "T abc", ""}
                                     << "5.1. Hold the load constant for an additional 50 minutes";
    QTest::newRow("ground anchor proof") << "GA Proof 1.33 FTL" << "Ground Anchor" << "Proof Test Loading Schedule"
                                         << QStringList{"", "PTL ", "PTL ", "PTL ", "PTL ", "PTL ", "PTL a", ""}
                                         << "Conduct the proof test as follows:";
    // The two blanks after the second equals sign are part of the expected text, because the line
    // is compared whole. The 0.05 is the AlignmentLoad set in schedule().
    QTest::newRow("ground anchor performance")
        << "GA Performance" << "Ground Anchor" << "Performance Test Loading Schedule"
        << QStringList{"", "PTL ", "PTL ", "PTL ", "PTL ", "PTL ", "PTL a", ""}
        << "AL = Alignment load =  0.05 FTL";
}

void TestLoadSchedulesEditor::scheduleTableAndProcedure()
{
    QFETCH(QString, name);
    QFETCH(QString, subject);
    QFETCH(QString, type);
    QFETCH(QStringList, units);
    QFETCH(QString, line);
    Editor e(library());
    TFormLoadSchedules &f = *e.form;
    f.prepare();
    e.pick(name);
    QCOMPARE(e.current(), name);
    QCOMPARE(f.DBTextSubject->text(), subject);
    QCOMPARE(f.LabelType->text(), type);
    QStringList shownUnits;
    // The label arrays are indexed by step number, so the loop runs from 1 to 8. Units without a
    // note keep their trailing blank, as in "T ".
    for (int i = 1; i <= 8; ++i)
        shownUnits << f.LabelUnit[size_t(i)]->text();
    QCOMPARE(shownUnits, units);
    QCOMPARE(f.DBTextLoadIncrement[7]->text(), e.table().asString(QStringLiteral("LoadIncrement07")));
    // Without this check the comparison above would also pass if label and field were both empty.
    QVERIFY(!f.DBTextLoadIncrement[7]->text().isEmpty());
    QCOMPARE(f.DBTextHoldTime[2]->text(), e.table().asString(QStringLiteral("HoldTime02")));
    // The fixtures have eight steps, so the row for step 9 must stay blank.
    QCOMPARE(f.DBTextLoadIncrement[9]->text(), QString());
    const QStringList lines = e.procedureLines();
    QCOMPARE(lines.first(), QStringLiteral("Acceptance Criteria"));
    // contains() on a list matches a complete line, not a part of one. When it fails, the whole
    // procedure is printed to show what was generated.
    QVERIFY2(lines.contains(line), qPrintable(lines.join(u'\n')));
}

void TestLoadSchedulesEditor::unitTextsKeptWithoutProcedure()
{
    Editor e(library());
    TFormLoadSchedules &f = *e.form;
    f.prepare();
    // The starting schedule matters: its notes give step 6 "T ab", which can be told apart from
    // the units of the two schedules picked next.
    e.pick(QStringLiteral("SN Verification 2.00 T"));
    QCOMPARE(f.LabelUnit[6]->text(), QStringLiteral("T ab"));
    e.pick(QStringLiteral("Odd SN Performance"));
    QCOMPARE(f.procedureShown(), ProcedureKind::None);
    QCOMPARE(f.MemoProcedure->toPlainText(), QString());
    QCOMPARE(f.DBTextSubject->text(), QStringLiteral("Soil Nail"));
    QCOMPARE(f.LabelType->text(), QStringLiteral("Performance Test Loading Schedule"));
    // No procedure: the units stay as the last procedure left them.
    QCOMPARE(f.LabelUnit[6]->text(), QStringLiteral("T ab"));
    // This schedule has the proof's notes, all on step 7, so units worked out afresh would read "T
    // " and "T abc". Still seeing "T ab" and "T c" shows that they were left alone.
    QCOMPARE(f.LabelUnit[7]->text(), QStringLiteral("T c"));
    // The same notes again, but on a schedule that has a procedure, so now the units are
    // rewritten.
    e.pick(QStringLiteral("SN Proof 1.50 T"));
    QCOMPARE(f.LabelUnit[6]->text(), QStringLiteral("T "));
    QCOMPARE(f.LabelUnit[7]->text(), QStringLiteral("T abc"));
}

void TestLoadSchedulesEditor::newChecks_data()
{
    QTest::addColumn<bool>("filled");   // the library holds the five schedules
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message"); // empty: created
    QTest::addColumn<QString>("framed");  // the control marked and focused

    // Each refused row breaks one rule and fills in what is checked before it, so the message can
    // be traced to a single check. The checks run in the order name, source, subject, type.
    QTest::newRow("no name") << false << "" << "Std" << "Soil Nail" << "Proof" << "Enter Load Schedule Name."
                             << "EditName";
    // A name made only of blanks counts as no name.
    QTest::newRow("blank name") << false << "   " << "Std" << "Soil Nail" << "Proof"
                                << "Enter Load Schedule Name." << "EditName";
    // A name already in use gives a message but no frame, so the last column is empty. The focus
    // for this case is checked separately in newChecks().
    QTest::newRow("name taken") << true << "SN Proof 1.50 T" << "Std" << "Soil Nail" << "Proof"
                                << "SN Proof 1.50 T is already in the database." << "";
    // Differs from a stored name in case alone and is accepted as a new schedule.
    QTest::newRow("names compared exactly") << true << "sn proof 1.50 t" << "Std" << "Soil Nail" << "Proof" << ""
                                            << "";
    QTest::newRow("no source") << false << "Mine" << "" << "Soil Nail" << "Proof" << "Enter Load Schedule Source."
                               << "EditSource";
    // With no subject there are no types to choose from, so both are empty; the subject is the one
    // reported.
    QTest::newRow("no subject") << false << "Mine" << "Std" << "" << "" << "Select Test Subject."
                                << "ComboBoxSubject";
    QTest::newRow("soil nail without type") << false << "Mine" << "Std" << "Soil Nail" << ""
                                            << "Select Test Type." << "ComboBoxType";
    QTest::newRow("ground anchor without type") << false << "Mine" << "Std" << "Ground Anchor" << ""
                                                << "Select Test Type." << "ComboBoxType";
    QTest::newRow("ground anchor performance") << false << "Mine" << "Std" << "Ground Anchor" << "Performance" << ""
                                               << "";
    QTest::newRow("soil nail verification") << false << "Mine" << "District 4" << "Soil Nail" << "Verification"
                                            << "" << "";
}

void TestLoadSchedulesEditor::newChecks()
{
    QFETCH(bool, filled);
    QFETCH(QString, name);
    QFETCH(QString, source);
    QFETCH(QString, subject);
    QFETCH(QString, type);
    QFETCH(QString, message);
    QFETCH(QString, framed);
    Editor e(filled ? library() : std::vector<Fields>{});
    e.form->prepare();
    // Taken before the dialog is touched, so a refused OK can be shown to have left the file as it
    // was.
    const QStringList before = onDisk(e.file());
    TFormLoadSchedulesID &d = e.id();
    d.prepare();
    QCOMPARE(d.windowTitle(), QStringLiteral("New Load Schedule"));
    // focusWidget() on the dialog gives the child that would get the keyboard, so it can be
    // checked although the dialog is not shown.
    QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.EditName));
    QVERIFY(!d.CheckBoxTemplate->isChecked());
    d.EditName->setText(name);
    d.EditSource->setText(source);
    // findText() gives -1 for the empty subject, which leaves the box without a selection. The
    // subject has to be set before the type, since changing it refills the type list and drops the
    // choice made there.
    d.ComboBoxSubject->setCurrentIndex(d.ComboBoxSubject->findText(subject));
    d.ComboBoxType->setCurrentIndex(d.ComboBoxType->findText(type));
    const bool created = d.ButtonOKClick();
    // An empty message in the data stands for success, so the same column decides both the result
    // and whether the prompter was used.
    QCOMPARE(created, message.isEmpty());
    QCOMPARE(e.prompter.infos, message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(e.prompter.errors.isEmpty());
    // All four controls are checked, not just the expected one, so a frame in the wrong place
    // fails too. With framed empty, none may be marked.
    for (QWidget *w : std::initializer_list<QWidget *>{d.EditName, d.EditSource, d.ComboBoxSubject, d.ComboBoxType})
        QCOMPARE(d.PaintBoxID->marked(w), w->objectName() == framed);
    if (!framed.isEmpty())
        QCOMPARE(d.focusWidget()->objectName(), framed);
    if (!created) {
        if (message.endsWith(QLatin1String("in the database.")))
            QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.EditName));
        QCOMPARE(onDisk(e.file()), before);
        return;
    }
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // Has to follow the order in which onDisk() writes the fields. As null fields are left out
    // there, a match also shows that no load steps or limits were stored with the new schedule.
    const QString made = QStringLiteral("Subject=") + subject + QStringLiteral("|Type=") + type +
                         QStringLiteral("|Name=") + name + QStringLiteral("|Source=") + source;
    const QStringList after = onDisk(e.file());
    QCOMPARE(after.size(), before.size() + 1);
    QVERIFY2(after.contains(made), qPrintable(after.join(u'\n')));
    // The editor follows: the new schedule is listed and current, the help bar gone.
    QCOMPARE(e.current(), name);
    QVERIFY(!e.form->PanelHelpBar->isVisibleTo(e.form.get()));
    QVERIFY(e.form->DBGridLoadSchedules->names().contains(name));
    QVERIFY(e.form->MenuItemExport->isVisible());
}

void TestLoadSchedulesEditor::framesClearedOnNextOK()
{
    Editor e;
    TFormLoadSchedulesID &d = e.id();
    d.prepare();
    // Everything is empty, yet only the name is reported: an OK stops at the first check that
    // fails. The second OK gets past the name and stops at the source, and the frame must move
    // with it.
    QVERIFY(!d.ButtonOKClick());
    QVERIFY(d.PaintBoxID->marked(d.EditName));
    d.EditName->setText(QStringLiteral("Mine"));
    QVERIFY(!d.ButtonOKClick());
    QVERIFY(!d.PaintBoxID->marked(d.EditName));
    QVERIFY(d.PaintBoxID->marked(d.EditSource));
    // The prompter collects messages over the whole test, so both refusals appear here in order.
    QCOMPARE(e.prompter.infos, (QStringList{"Enter Load Schedule Name.", "Enter Load Schedule Source."}));
    // Opening the dialog again starts clean.
    d.prepare();
    QVERIFY(!d.PaintBoxID->anyMarked());
    QCOMPARE(d.EditName->text(), QString());
    QCOMPARE(d.ComboBoxSubject->currentIndex(), -1);
}

void TestLoadSchedulesEditor::typeListFollowsSubject_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QStringList>("types");
    // An empty subject is not in the box, so findText() gives -1 and the row tests the state with
    // nothing selected.
    QTest::newRow("none") << "" << QStringList{};
    QTest::newRow("ground anchor") << "Ground Anchor" << QStringList{"Performance", "Proof", "Verification"};
    QTest::newRow("soil nail") << "Soil Nail" << QStringList{"Proof", "Verification"};
}

void TestLoadSchedulesEditor::typeListFollowsSubject()
{
    QFETCH(QString, subject);
    QFETCH(QStringList, types);
    Editor e;
    TFormLoadSchedulesID &d = e.id();
    d.prepare();
    QStringList subjects;
    for (int i = 0; i < d.ComboBoxSubject->count(); ++i)
        subjects << d.ComboBoxSubject->itemText(i);
    QCOMPARE(subjects, (QStringList{"Ground Anchor", "Soil Nail"}));
    // A type chosen for another subject does not survive a change of subject.
    d.ComboBoxSubject->setCurrentIndex(subject == QStringLiteral("Ground Anchor") ? 1 : 0);
    d.ComboBoxType->setCurrentIndex(1);
    d.ComboBoxSubject->setCurrentIndex(d.ComboBoxSubject->findText(subject));
    QStringList shown;
    for (int i = 0; i < d.ComboBoxType->count(); ++i)
        shown << d.ComboBoxType->itemText(i);
    QCOMPARE(shown, types);
    // A combo box that is filled while empty selects its first item by itself, so the refill has
    // to clear the selection for this to hold. Otherwise a type would be set that the user did not
    // choose.
    QCOMPARE(d.ComboBoxType->currentIndex(), -1);
    QCOMPARE(d.LabelType->isVisibleTo(&d), !subject.isEmpty());
    QCOMPARE(d.ComboBoxType->isVisibleTo(&d), !subject.isEmpty());
}

void TestLoadSchedulesEditor::newFromTemplate()
{
    Editor e(library());
    e.form->prepare();
    TFormLoadSchedulesID &d = e.id();
    d.prepare();
    QVERIFY(d.CheckBoxTemplate->isEnabled());
    QVERIFY(!d.PanelTemplate->isVisibleTo(&d));
    d.CheckBoxTemplate->setChecked(true);
    QVERIFY(d.PanelTemplate->isVisibleTo(&d));
    QVERIFY(!d.PanelNew->isVisibleTo(&d));
    // The template is looked up by name, so the test does not depend on how the template grid is
    // sorted.
    const int row = int(d.DBGridTemplates->names().indexOf(QStringLiteral("GA Proof 1.33 FTL")));
    QVERIFY(row >= 0);
    d.DBGridTemplates->setCurrentCell(row, 0);
    // The name is the only thing entered; source, subject and type come from the template, and so
    // do the steps.
    d.EditName->setText(QStringLiteral("GA Proof copy"));
    QVERIFY(d.ButtonOKClick());
    QVERIFY(e.prompter.infos.isEmpty());
    const QStringList after = onDisk(e.file());
    QCOMPARE(after.size(), 6);
    QString copy, original;
    for (const QString &s : after) {
        // The bars on both sides tie the match to the whole name. They work because Subject and
        // Type come before the name in the dump and Source follows it.
        if (s.contains(QLatin1String("|Name=GA Proof copy|")))
            copy = s;
        if (s.contains(QLatin1String("|Name=GA Proof 1.33 FTL|")))
            original = s;
    }
    // Two empty strings would compare as equal below, so both schedules must have been found
    // first.
    QVERIFY(!copy.isEmpty());
    QVERIFY(!original.isEmpty());
    QCOMPARE(withoutName(copy), withoutName(original));
    // Checks one load against the fixed value from library(), step 7 of the anchor list, and so
    // shows that the steps were copied along with the identity.
    QVERIFY(copy.contains(QLatin1String("LoadIncrement07=1.33")));
}

void TestLoadSchedulesEditor::templateIgnoredOnEmptyLibrary()
{
    Editor e;
    e.form->prepare();
    TFormLoadSchedulesID &d = e.id();
    d.prepare();
    // A disabled box can still be ticked from code, which is what the next step uses.
    QVERIFY(!d.CheckBoxTemplate->isEnabled());
    // Even ticked, an empty library has no template: the other checks run.
    d.CheckBoxTemplate->setChecked(true);
    QVERIFY(d.PanelNew->isVisibleTo(&d));
    QVERIFY(!d.PanelTemplate->isVisibleTo(&d));
    // With the name given, the next message must be about the source. A dialog working in template
    // mode would not ask for one.
    d.EditName->setText(QStringLiteral("Mine"));
    QVERIFY(!d.ButtonOKClick());
    QCOMPARE(e.prompter.infos, QStringList{"Enter Load Schedule Source."});
    d.EditSource->setText(QStringLiteral("Std"));
    d.ComboBoxSubject->setCurrentIndex(d.ComboBoxSubject->findText(QStringLiteral("Soil Nail")));
    d.ComboBoxType->setCurrentIndex(d.ComboBoxType->findText(QStringLiteral("Proof")));
    QVERIFY(d.ButtonOKClick());
    QCOMPARE(onDisk(e.file()), QStringList{"Subject=Soil Nail|Type=Proof|Name=Mine|Source=Std"});
}

void TestLoadSchedulesEditor::cancelReturnsToRememberedSchedule()
{
    Editor e(library());
    e.form->prepare();
    e.pick(QStringLiteral("SN Proof 1.50 T"));
    TFormLoadSchedulesID &d = e.id();
    d.prepare();
    d.CheckBoxTemplate->setChecked(true);
    d.DBGridTemplates->setCurrentCell(0, 0);
    // The dialog's grid moves the same table the editor shows. The current schedule must have
    // changed here, or finding the old one after Cancel would prove nothing.
    QVERIFY(e.current() != QStringLiteral("SN Proof 1.50 T"));
    d.EditName->setText(QStringLiteral("Never"));
    d.ButtonCancel->click();
    QCOMPARE(e.current(), QStringLiteral("SN Proof 1.50 T"));
    QCOMPARE(onDisk(e.file()).size(), 5);
    // The editor's own labels must follow the table back, not just its cursor.
    QCOMPARE(e.form->DBTextSubject->text(), QStringLiteral("Soil Nail"));
    QCOMPARE(e.form->LabelType->text(), QStringLiteral("Proof Test Loading Schedule"));
}

void TestLoadSchedulesEditor::newCommandHidesListWhileOpen()
{
    Editor e;
    TFormLoadSchedules &f = *e.form;
    f.prepare();
    // Starts as true so that the test fails if the timer does not come across the dialog.
    bool listShownDuringNew = true;
    QTimer poll;
    poll.setInterval(20);
    // Triggering the command blocks until the modal dialog closes, so the dialog is filled in from
    // a timer that runs inside its event loop. Ticks without that dialog on screen do nothing.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *d = qobject_cast<TFormLoadSchedulesID *>(QApplication::activeModalWidget());
        if (!d)
            return;
        listShownDuringNew = f.PanelList->isVisibleTo(&f);
        d->EditName->setText(QStringLiteral("Mine"));
        d->EditSource->setText(QStringLiteral("Std"));
        d->ComboBoxSubject->setCurrentIndex(d->ComboBoxSubject->findText(QStringLiteral("Ground Anchor")));
        d->ComboBoxType->setCurrentIndex(d->ComboBoxType->findText(QStringLiteral("Proof")));
        // Accepting the dialog ends its loop, and only then does trigger() return below.
        d->ButtonOK->click();
    });
    poll.start();
    f.MenuItemNew->trigger();
    poll.stop();
    QVERIFY(!listShownDuringNew);
    QVERIFY(f.PanelList->isVisibleTo(&f));
    QCOMPARE(f.DBGridLoadSchedules->names(), QStringList{"Mine"});
    QCOMPARE(f.LabelType->text(), QStringLiteral("Proof Test Loading Schedule"));
    QVERIFY(f.procedureShown() == ProcedureKind::GroundAnchor);
    QCOMPARE(onDisk(e.file()), QStringList{"Subject=Ground Anchor|Type=Proof|Name=Mine|Source=Std"});
}

void TestLoadSchedulesEditor::comfortableAt1280x800()
{
    Editor e(library());
    TFormLoadSchedules &f = *e.form;
    f.prepare();
    // The size the window takes on a 1280 x 800 screen.
    f.resize(1180, 740);
    f.show();
    // Positions and sizes are final only once the window is on screen and laid out. The events
    // processed after pick() let the changed texts settle before anything is measured.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    e.pick(QStringLiteral("SN Verification 2.00 T"));
    QApplication::processEvents();
    // Every row of the schedule table lies inside the window.
    const QRect inside = f.rect();
    for (int i = 1; i <= 21; ++i) {
        QLabel *l = f.DBTextHoldTime[size_t(i)];
        // A label's position is relative to its parent, so it is mapped into the form before being
        // compared with the form's rectangle.
        const QRect r(l->mapTo(&f, QPoint(0, 0)), l->size());
        QVERIFY2(inside.contains(r), qPrintable(QString::number(i)));
        // A row squeezed below the height of its font would cut off the text even while lying
        // inside the window.
        QVERIFY(l->height() >= l->fontMetrics().height());
    }
    // The procedure wraps to its width and scrolls.
    QCOMPARE(f.MemoProcedure->horizontalScrollBar()->maximum(), 0);
    QVERIFY(f.MemoProcedure->verticalScrollBar()->maximum() > 0);
    const QRect memo(f.MemoProcedure->mapTo(&f, QPoint(0, 0)), f.MemoProcedure->size());
    QVERIFY(inside.contains(memo));
    QVERIFY(memo.height() >= 200);
    screenshot(&f, QStringLiteral("load-schedules-editor"));
    f.MemoProcedure->verticalScrollBar()->setValue(f.MemoProcedure->verticalScrollBar()->maximum());
    screenshot(&f, QStringLiteral("load-schedules-editor-scrolled"));
    e.pick(QStringLiteral("GA Performance"));
    screenshot(&f, QStringLiteral("load-schedules-editor-anchor"));
    TFormLoadSchedulesID &d = e.id();
    d.prepare();
    // show() returns at once, unlike running the dialog modally, so the screenshots can be taken
    // straight from the test.
    d.show();
    screenshot(&d, QStringLiteral("load-schedules-new"));
    d.CheckBoxTemplate->setChecked(true);
    screenshot(&d, QStringLiteral("load-schedules-new-template"));
    d.hide();
    f.hide();
}

void TestLoadSchedulesEditor::openedFromToolsAndMeasurements()
{
    // Declared before the program so that the program starts in the fresh user folder, and
    // outlives it.
    UserDir dir;
    ScriptedPrompter prompter;
    DorvoProgram program({}, &prompter);
    program.main().show();
    // Stopped so that the startup timer cannot fire while the loops below are polling for windows.
    program.main().TimerStartup->stop();
    program.loads().open();
    auto *editor = program.main().findChild<TFormLoadSchedules *>();
    QVERIFY(editor);
    QVERIFY(program.loads().refreshEnabled());

    QStringList seen;
    QTimer poll;
    poll.setInterval(20);
    // Both ways of opening the editor run it modally, so this timer notes the window and rejects
    // it to let the call return. Adding the help bar's state to the title shows in one string that
    // the editor came up in its empty state.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            seen << w->windowTitle() + (editor->PanelHelpBar->isVisibleTo(editor) ? " (help)" : "");
            w->reject();
        }
    });
    poll.start();
    QAction *tools = program.main().findChild<QAction *>(QStringLiteral("MenuItemToolsLoadSchedules"));
    QVERIFY(tools);
    tools->trigger();
    QTRY_COMPARE(seen, QStringList{"Load Schedules Editor (help)"});
    // The measurements panel's schedule button opens the editor while the library is empty.
    program.main().measurementsPanel()->ButtonLoadScheduleNameClick();
    // The list keeps growing, so two equal entries mean that the panel's button opened the editor
    // a second time.
    QTRY_COMPARE(seen, (QStringList{"Load Schedules Editor (help)", "Load Schedules Editor (help)"}));
    QVERIFY(prompter.infos.isEmpty());
}

namespace {

// Keys as the window system delivers them: to the window, which hands them to its focus.
void keys(QWidget *window, const QString &text)
{
    // windowHandle() is null until the window has been created on screen, so the window must be
    // shown first. The text is limited to Latin-1 characters by the conversion.
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
    QApplication::processEvents();
}
// For keys without a character, such as Return. Events are processed before returning, so the
// caller can check focus and visibility right away.
void key(QWidget *window, Qt::Key k)
{
    QTest::keyClick(window->windowHandle(), k);
    QApplication::processEvents();
}

// Gives the letter after the ampersand in upper case, so "E&xit" yields X and keys differing only
// in case count as equal. Without an ampersand, or with one at the very end, the result is a null
// QChar.
QChar accessKey(const QString &caption)
{
    const qsizetype i = caption.indexOf(u'&');
    return i >= 0 && i + 1 < caption.size() ? caption[i + 1].toUpper() : QChar();
}

} // namespace

void TestLoadSchedulesEditor::newTypedByKeyboardReachesFile()
{
    Editor e;
    TFormLoadSchedules &f = *e.form;
    f.prepare();
    f.show();
    // Key events go to the focus of the active window, so activation has to be waited for here and
    // again for the dialog.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    bool ran = false;
    // trigger() further down blocks in the dialog's event loop, and this zero timer fires inside
    // it. It must therefore be set up before the command is triggered.
    QTimer::singleShot(0, [&] {
        TFormLoadSchedulesID &d = e.id();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Set once the dialog is active; checked after trigger() returns, so the test cannot pass
        // with these steps skipped.
        ran = true;
        // OK pressed by Enter with nothing typed: refused, the dialog stays.
        d.ButtonOK->setFocus();
        QApplication::processEvents();
        key(&d, Qt::Key_Return);
        QCOMPARE(e.prompter.infos, QStringList{"Enter Load Schedule Name."});
        QVERIFY(d.isVisible());
        // The refusal puts the focus on the name, which is why the next keys can be typed without
        // clicking anywhere.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d.EditName));
        keys(&d, QStringLiteral("GA 7"));
        // Return in the edit field presses OK as well. The name now passes, the source is missing,
        // and the focus moves on to it.
        key(&d, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d.EditSource));
        keys(&d, QStringLiteral("District 4"));
        d.ComboBoxSubject->setCurrentIndex(d.ComboBoxSubject->findText(QStringLiteral("Ground Anchor")));
        d.ComboBoxType->setCurrentIndex(d.ComboBoxType->findText(QStringLiteral("Performance")));
        // Focus is put on OK so that the final Return presses the button itself, as in the first
        // attempt.
        d.ButtonOK->setFocus();
        QApplication::processEvents();
        key(&d, Qt::Key_Return);
        QVERIFY(!d.isVisible());
    });
    f.MenuItemNew->trigger();
    QVERIFY(ran);
    QCOMPARE(onDisk(e.file()),
             QStringList{"Subject=Ground Anchor|Type=Performance|Name=GA 7|Source=District 4"});
    // The editor has the keyboard again.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QVERIFY(f.PanelList->isVisible());
}

void TestLoadSchedulesEditor::accessKeysUniqueInEveryMenu()
{
    Editor e;
    for (QMenu *menu : {e.form->MenuFile, e.form->MenuLoadSchedule}) {
        // A new set for each menu, because an access key only has to be unique among the entries
        // that are open together.
        QSet<QChar> seen;
        for (QAction *a : menu->actions()) {
            const QChar k = accessKey(a->text());
            // Entries without an access key, such as separators, cannot clash and are skipped.
            if (k.isNull())
                continue;
            QVERIFY2(!seen.contains(k), qPrintable(a->text()));
            seen.insert(k);
        }
    }
    QCOMPARE(e.form->MenuItemExport->text(), QStringLiteral("&Export Load Schedules"));
    QCOMPARE(e.form->MenuItemExit->text(), QStringLiteral("E&xit"));
}

// Supplies main() with the application object that the widgets need. The moc include after it is
// required because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestLoadSchedulesEditor)
#include "tst_loadschedules_editor.moc"
