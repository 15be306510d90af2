/*
 * Drives the load schedule library through its data module, from the field layout up to import,
 * export and undo. Most tests open a module on a file in a temporary user directory, change its
 * table, and compare the table with the file read back, since each post or delete has to reach the
 * disk. Dialogs and questions are answered by a scripted prompter, which also records what was
 * asked. The UserDir must exist before the module is opened, because the library's file is placed
 * in it.
 */
#include "libraries/DataLoads.h"
#include "model/Common.h"
#include "model/TestRecord.h"
#include "model/UndoStack.h"
#include "LibraryTestUtil.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// The exact text shown before an import into a library that has records. It is compared as a list
// of one, so asking twice fails as well.
const QString kQuestion = QStringLiteral(
    "The new Load Schedules will be added to the existing list of Load Schedules.\n\r\n\r"
    "If a new and existing Load Schedule have the same name, the existing Load Schedule will be replaced by the new "
    "one.\n\r");

} // namespace

class TestLoadSchedules : public QObject {
    Q_OBJECT
private slots:
    void storedFieldOrder();
    void fieldsMatchTestRecordCopies();
    void sortFindAndColumns();
    void refreshNotifications();
    void everyPostAndDeleteRewritesFile();
    void importIntoEmptyLibraryAsksNothing();
    void importReplacesEveryFieldOfSameName();
    void importCancelKeepsLibraryAndRefresh();
    void exportAndReimportLeavesLibrary();
    void exportPostsPendingEditAndCancels();
    void undoAndRedoOfPostsAndDeletes();
};

// Fixes the layout by position, because the file is written in this order: a field that is moved
// or inserted changes the files users have.
void TestLoadSchedules::storedFieldOrder()
{
    const Schema &s = loadScheduleSchema();
    QStringList names;
    for (const FieldDef &f : s.fields())
        names << f.name;
    QVERIFY(s.calculatedFields().empty());
    // The eight leading fields, 21 load increments, 21 hold times, 2 x 16 creep times and seven
    // acceptance fields: 89 in all.
    QCOMPARE(names.size(), 8 + 21 + 21 + 32 + 7);
    QCOMPARE(names.mid(0, 8),
             (QStringList{"Subject", "Type", "Name", "Source", "NoteA", "NoteB", "NoteC", "AlignmentLoad"}));
    QCOMPARE(names.mid(8, 21),
             (QStringList{"LoadIncrement01", "LoadIncrement02", "LoadIncrement03", "LoadIncrement04", "LoadIncrement05",
                          "LoadIncrement06", "LoadIncrement07", "LoadIncrement08", "LoadIncrement12",
                          "LoadIncrement09", "LoadIncrement10", "LoadIncrement11", "LoadIncrement13",
                          "LoadIncrement14", "LoadIncrement15", "LoadIncrement16", "LoadIncrement17",
                          "LoadIncrement18", "LoadIncrement19", "LoadIncrement20", "LoadIncrement21"}));
    // The positions follow from the group sizes: 8 + 21 = 29 for the first hold time, 29 + 21 = 50
    // for the first creep time, 50 + 16 = 66 for the second creep group and 66 + 16 = 82 for the
    // acceptance fields.
    QCOMPARE(names.at(29), QStringLiteral("HoldTime01"));
    QCOMPARE(names.at(49), QStringLiteral("HoldTime21"));
    QCOMPARE(names.at(50), QStringLiteral("Creep1Time01"));
    QCOMPARE(names.at(66), QStringLiteral("Creep2Time01"));
    QCOMPARE(names.mid(82), (QStringList{"AcceptCreep1TimeBeg", "AcceptCreep1TimeEnd", "AcceptCreep1",
                                          "AcceptCreep2TimeBeg", "AcceptCreep2TimeEnd", "AcceptCreep2",
                                          "AcceptElongation"}));
    QCOMPARE(s.field(s.require("Name")).size, 60);
    QCOMPARE(s.field(s.require("LoadIncrement12")).size, 8);
    QCOMPARE(s.field(s.require("HoldTime07")).size, 12);
    QCOMPARE(s.field(s.require("Creep2Time16")).size, 2);
    QCOMPARE(s.field(s.require("NoteB")).type, FieldType::Integer);
    QCOMPARE(s.field(s.require("AcceptCreep2")).type, FieldType::Float);
}

// Guards the two schemas against drifting apart: a field added to the schedules needs its
// counterpart in the test record.
void TestLoadSchedules::fieldsMatchTestRecordCopies()
{
    // The schedule chooser copies every field but Subject and Type into "LoadSchedule" + name.
    const Schema &test = testRecordSchema();
    for (const FieldDef &f : loadScheduleSchema().fields()) {
        if (f.name == QLatin1String("Subject") || f.name == QLatin1String("Type"))
            continue;
        const QString target = QStringLiteral("LoadSchedule") + f.name;
        const int t = test.indexOf(target);
        QVERIFY2(t >= 0, qPrintable(target));
        QCOMPARE(test.field(t).type, f.type);
        // The copy may be wider but not narrower, or a long text would not fit. Name has 60
        // characters, so LoadScheduleName needs at least 60.
        if (f.type == FieldType::Text)
            QVERIFY2(test.field(t).size >= f.size, qPrintable(target));
    }
}

void TestLoadSchedules::sortFindAndColumns()
{
    UserDir dir;
    TDataModuleLoads m;
    m.open();
    Table &t = m.ClientDataSetLoads;
    QCOMPARE(t.indexFieldNames(), QStringLiteral("Name;"));
    addRecord(t, {{"Name", "b"}, {"Source", "S1"}, {"Subject", "Soil Nail"}, {"Type", "Proof"}});
    addRecord(t, {{"Name", "a"}, {"Source", "S2"}, {"Subject", "Ground Anchor"}, {"Type", "Proof"}});
    addRecord(t, {{"Name", "c"}, {"Source", "S1"}, {"Subject", "Ground Anchor"}, {"Type", "Performance"}});
    QCOMPARE(column(t, "Name"), (QStringList{"a", "b", "c"}));
    m.sortByColumns({"Source", "Subject", "Type", "Name"});
    // b and c share source S1, so the subject decides: "Ground Anchor" puts c before b, and a with
    // S2 comes last.
    QCOMPARE(column(t, "Name"), (QStringList{"c", "b", "a"}));
    QCOMPARE(t.asString("Name"), QStringLiteral("c"));
    m.sortByColumns({"Type", "Name", "Source", "Subject"});
    // c comes first as "Performance" sorts before "Proof"; a and b have the same type and fall
    // back to the name.
    QCOMPARE(column(t, "Name"), (QStringList{"c", "a", "b"}));
    QVERIFY(m.findName("b"));
    QCOMPARE(t.asString("Source"), QStringLiteral("S1"));
    // The search is case-sensitive, and one that finds nothing leaves the cursor on the record
    // found before.
    QVERIFY(!m.findName("B"));
    QCOMPARE(t.asString("Name"), QStringLiteral("b"));
}

// Counts refreshes step by step. Posts and deletes always report, while moving the cursor reports
// only once the switch is on.
void TestLoadSchedules::refreshNotifications()
{
    UserDir dir;
    TDataModuleLoads m;
    QVERIFY(!m.refreshEnabled());
    m.open();
    Table &t = m.ClientDataSetLoads;
    int refreshes = 0;
    Subscription listening = m.addRefreshListener([&] { ++refreshes; });
    addRecord(t, {{"Name", "A"}});
    addRecord(t, {{"Name", "B"}});
    QCOMPARE(refreshes, 2);
    t.first();
    // The cursor did move, from B to A, but the switch is still off.
    QCOMPARE(refreshes, 2);
    m.setRefreshEnabled(true);
    t.next();
    QCOMPARE(refreshes, 3);
    t.deleteRecord();
    // The delete also moves the cursor off B, yet it must count as one refresh and not two.
    QCOMPARE(refreshes, 4);
    t.disableControls();
    addRecord(t, {{"Name", "C"}});
    t.enableControls();
    // A post made while the controls are disabled is not reported, and enabling them again does
    // not make up for it.
    QCOMPARE(refreshes, 4);
    listening.reset();
    addRecord(t, {{"Name", "D"}});
    QCOMPARE(refreshes, 4);
}

// Compares the file with the table after a post and again after the last record is gone.
void TestLoadSchedules::everyPostAndDeleteRewritesFile()
{
    UserDir dir;
    TDataModuleLoads m;
    m.open();
    const QString file = dir.file("loadschedules.xml");
    QCOMPARE(m.fileName(), file);
    Table &t = m.ClientDataSetLoads;
    addRecord(t, {{"Name", "N1"}, {"LoadIncrement12", "1.75"}, {"HoldTime01", "Until Stable"}, {"NoteA", "7"},
                  {"AcceptCreep1", "0.04"}});
    QCOMPARE(dumpFile(loadScheduleSchema(), file), dump(t));
    QVERIFY(dump(t).join("").contains("LoadIncrement12=1.75"));
    // Field order in the file is the library's order, increment 12 before 09.
    const QString text = QString::fromUtf8(readAll(file));
    QVERIFY(text.indexOf("attrname=\"LoadIncrement08\"") < text.indexOf("attrname=\"LoadIncrement12\""));
    QVERIFY(text.indexOf("attrname=\"LoadIncrement12\"") < text.indexOf("attrname=\"LoadIncrement09\""));
    t.deleteRecord();
    // Deleting the only record is saved too; otherwise it would be back at the next start.
    QCOMPARE(dumpFile(loadScheduleSchema(), file), QStringList());
}

// Each post and delete of the library is a step of the editor's Edit menu; undo and redo
// rewrite the file, and an import (records replaced) forgets the steps.
void TestLoadSchedules::undoAndRedoOfPostsAndDeletes()
{
    UserDir dir;
    TDataModuleLoads m;
    m.open();
    Table &t = m.ClientDataSetLoads;
    // A reference to the module's own stack, so every later check sees its current state.
    const UndoStack &steps = m.undoStack();
    QVERIFY(!steps.canUndo());
    addRecord(t, {{"Name", "N1"}, {"NoteA", "7"}});
    addRecord(t, {{"Name", "N2"}, {"NoteA", "8"}});
    // The file's content at this point and the one taken after the edit are what undo and redo
    // must reproduce exactly.
    const QStringList two = dumpFile(loadScheduleSchema(), m.fileName());
    QVERIFY(t.locate({"Name"}, {"N1"}));
    t.edit();
    // Set between edit and post, the caption names the step in place of the default one.
    t.setEditCaption("Entry Note A");
    t.setString("NoteA", "9");
    t.post();
    const QStringList edited = dumpFile(loadScheduleSchema(), m.fileName());
    QCOMPARE(steps.undoCaption(), QString("Entry Note A"));
    t.deleteRecord();
    QCOMPARE(steps.undoCaption(), QString("Delete Record"));
    QCOMPARE(column(t, "Name"), QStringList{"N2"});

    QVERIFY(m.undo().ok);
    // Undoing the delete brings N1 back with its edited note, so the file equals the second
    // snapshot.
    QCOMPARE(column(t, "Name"), (QStringList{"N1", "N2"}));
    QCOMPARE(t.asString("Name"), QString("N1")); // the record the step touched
    QCOMPARE(dumpFile(loadScheduleSchema(), m.fileName()), edited);
    QVERIFY(m.undo().ok);
    QCOMPARE(dumpFile(loadScheduleSchema(), m.fileName()), two);
    // The second undo takes back the edit, from 9 to 7, and the cursor is still on N1.
    QCOMPARE(t.asString("NoteA"), QString("7"));
    QVERIFY(m.redo().ok);
    QCOMPARE(dumpFile(loadScheduleSchema(), m.fileName()), edited);
    // One step was redone, so the delete is still ahead and can be redone next.
    QCOMPARE(steps.redoCaption(), QString("Delete Record"));
    // A new post drops the step ahead.
    addRecord(t, {{"Name", "N3"}});
    QVERIFY(!steps.canRedo());
    QCOMPARE(steps.undoCaption(), QString("New Record"));

    // Records replaced wholesale: nothing to take back.
    const QString in = dir.file("in.xml");
    writePacket(loadScheduleSchema(), in, {{{"Name", "Z"}, {"Subject", "Soil Nail"}}});
    ScriptedPrompter p;
    p.files = {in};
    p.answers = {true};
    QCOMPARE(m.importLoadSchedules(p), ImportResult::Imported);
    QVERIFY(!steps.canUndo());
    addRecord(t, {{"Name", "N4"}});
    // The stack starts afresh after an import: undoing N4 works, but nothing from before can be
    // reached.
    QVERIFY(m.undo().ok);
    // N1 is in the list because its delete was undone and never redone.
    QCOMPARE(column(t, "Name"), (QStringList{"N1", "N2", "N3", "Z"}));
    QVERIFY(!steps.canUndo());
}

// With no records there is nothing to replace, so the question would be pointless. No answer is
// scripted for it.
void TestLoadSchedules::importIntoEmptyLibraryAsksNothing()
{
    UserDir dir;
    const QString in = dir.file("in.xml");
    writePacket(loadScheduleSchema(), in,
                {{{"Name", "Z"}, {"Subject", "Soil Nail"}, {"LoadIncrement01", "AL"}},
                 {{"Name", "A"}, {"Subject", "Ground Anchor"}, {"AcceptElongation", "80"}}});
    TDataModuleLoads m;
    m.open();
    int refreshes = 0;
    const Subscription listening = m.addRefreshListener([&] { ++refreshes; });
    ScriptedPrompter p;
    p.files = {in};
    QCOMPARE(m.importLoadSchedules(p), ImportResult::Imported);
    QVERIFY(p.questions.isEmpty());
    QVERIFY(p.errors.isEmpty());
    // The file lists Z before A; the table shows them by name.
    QCOMPARE(column(m.ClientDataSetLoads, "Name"), (QStringList{"A", "Z"}));
    QCOMPARE(refreshes, 1); // once at the end, not per schedule
    QCOMPARE(dumpFile(loadScheduleSchema(), m.fileName()), dump(m.ClientDataSetLoads));
}

// A schedule of the same name is replaced as a whole and not merged field by field.
void TestLoadSchedules::importReplacesEveryFieldOfSameName()
{
    UserDir dir;
    TDataModuleLoads m;
    m.open();
    Table &t = m.ClientDataSetLoads;
    addRecord(t, {{"Name", "X"}, {"Source", "old"}, {"HoldTime05", "10"}, {"NoteC", "9"}, {"AcceptCreep2", "0.08"}});
    addRecord(t, {{"Name", "Y"}, {"Source", "kept"}});
    const QString in = dir.file("in.xml");
    writePacket(loadScheduleSchema(), in,
                {{{"Name", "X"}, {"Source", "new"}, {"HoldTime06", "60"}}, {{"Name", "W"}, {"Source", "added"}}});
    ScriptedPrompter p;
    p.files = {in};
    p.answers = {true};
    QCOMPARE(m.importLoadSchedules(p), ImportResult::Imported);
    QCOMPARE(p.questions, QStringList{kQuestion});
    QCOMPARE(column(t, "Name"), (QStringList{"W", "X", "Y"}));
    QVERIFY(m.findName("X"));
    // HoldTime05, NoteC and AcceptCreep2 are absent from the new X, so their old values must be
    // gone and not survive beside the new ones.
    QCOMPARE(dump(t).at(1), QStringLiteral("Name=X|Source=new|HoldTime06=60"));
    // Y has no namesake in the file and stays as it was.
    QCOMPARE(dump(t).at(2), QStringLiteral("Name=Y|Source=kept"));
    QCOMPARE(dumpFile(loadScheduleSchema(), m.fileName()), dump(t));
}

// Here the user picks a file but says no to the question, a later way out than cancelling the
// dialog, so more has to be put back.
void TestLoadSchedules::importCancelKeepsLibraryAndRefresh()
{
    UserDir dir;
    TDataModuleLoads m;
    m.open();
    m.setRefreshEnabled(true); // as the editor leaves it
    Table &t = m.ClientDataSetLoads;
    addRecord(t, {{"Name", "A"}});
    addRecord(t, {{"Name", "B"}});
    const QStringList before = dump(t);
    const QString in = dir.file("in.xml");
    writePacket(loadScheduleSchema(), in, {{{"Name", "A"}, {"Source", "changed"}}});
    ScriptedPrompter p;
    p.files = {in};
    p.answers = {false};
    QCOMPARE(m.importLoadSchedules(p), ImportResult::Cancelled);
    QCOMPARE(p.questions.size(), 1);
    QCOMPARE(dump(t), before);
    // The file must not have been rewritten with the changed source either.
    QCOMPARE(dumpFile(loadScheduleSchema(), m.fileName()), before);
    QVERIFY(m.refreshEnabled());
    QVERIFY(!t.controlsDisabled());
    // Goes to A before the listener is added, so the single move to B is the only thing counted.
    t.first();
    int refreshes = 0;
    const Subscription listening = m.addRefreshListener([&] { ++refreshes; });
    t.next();
    QCOMPARE(refreshes, 1); // still refreshing on selection changes
}

// Exports, imports the result into the same library and opens it as a library of its own; the
// records must be equal each time.
void TestLoadSchedules::exportAndReimportLeavesLibrary()
{
    UserDir dir;
    TDataModuleLoads m;
    m.open();
    Table &t = m.ClientDataSetLoads;
    addRecord(t, {{"Name", "SN Proof"}, {"Subject", "Soil Nail"}, {"Type", "Proof"}, {"LoadIncrement01", "AL"},
                  {"LoadIncrement12", "1.50"}, {"HoldTime01", "Until Stable"}, {"Creep1Time01", "1"},
                  {"AcceptCreep1", "0.04"}, {"AcceptElongation", "80"}, {"NoteA", "7"}});
    // Quotes, an ampersand and angle brackets have a meaning in XML, so this name survives only if
    // the writer escapes them and the reader turns them back.
    addRecord(t, {{"Name", "GA \"Perf\" & <1>"}, {"Subject", "Ground Anchor"}});
    const QStringList library = dump(t);

    QCOMPARE(TDataModuleLoads::exportFileName(QDate(2024, 1, 31)), QStringLiteral("Dorvo Load Schedules 2024-01-31"));
    const QString out = dir.file("export.xml");
    ScriptedPrompter p;
    p.files = {out};
    QCOMPARE(m.exportLoadSchedules(p), ExportResult::Exported);
    const FileDialogSpec &spec = p.dialogs.at(0);
    QCOMPARE(spec.title, QStringLiteral("Export Load Schedules"));
    QCOMPARE(spec.okButton, QStringLiteral("Export Load Schedules"));
    QCOMPARE(spec.filters, QStringList{"XML Files (*.xml)"});
    QCOMPARE(spec.defaultSuffix, QStringLiteral("xml"));
    // The dialog has to ask before an existing file is replaced.
    QVERIFY(spec.confirmOverwrite);
    QCOMPARE(spec.fileName, QStringLiteral("Dorvo Load Schedules ") + QDate::currentDate().toString("yyyy-MM-dd"));
    QCOMPARE(dumpFile(loadScheduleSchema(), out), library);

    p.files = {out};
    p.answers = {true};
    QCOMPARE(m.importLoadSchedules(p), ImportResult::Imported);
    // Every name in the file exists already, so each record replaces its equal and no duplicates
    // appear.
    QCOMPARE(dump(t), library);

    // The export is a valid loadschedules.xml as well.
    TDataModuleLoads asLibrary;
    // An empty message means that the exported file was opened without complaint.
    QVERIFY(asLibrary.open(out).message.isEmpty());
    QCOMPARE(dump(asLibrary.ClientDataSetLoads), library);
}

// An export writes what the user sees, including a record still being edited, so it posts the edit
// first, but only once a file has been chosen.
void TestLoadSchedules::exportPostsPendingEditAndCancels()
{
    UserDir dir;
    TDataModuleLoads m;
    m.open();
    Table &t = m.ClientDataSetLoads;
    addRecord(t, {{"Name", "A"}});
    t.edit();
    t.setString("Source", "typed");
    ScriptedPrompter p;
    // The empty path cancels the dialog, and that has to happen before the edit is posted.
    p.files = {QString()};
    QCOMPARE(m.exportLoadSchedules(p), ExportResult::Cancelled);
    QVERIFY(t.editing()); // a cancelled export leaves the edit alone
    p.files = {dir.file("out.xml")};
    QCOMPARE(m.exportLoadSchedules(p), ExportResult::Exported);
    QVERIFY(!t.editing());
    QCOMPARE(dumpFile(loadScheduleSchema(), dir.file("out.xml")), QStringList{"Name=A|Source=typed"});
    // Posting the edit saved the library as well, so the typed text is in its own file and not
    // just in the export.
    QCOMPARE(dumpFile(loadScheduleSchema(), m.fileName()), QStringList{"Name=A|Source=typed"});
}

QTEST_GUILESS_MAIN(TestLoadSchedules)
#include "tst_loadschedules.moc"
