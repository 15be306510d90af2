// Undo and redo of user actions on a connected data file: every action is one step, the
// file on disk after an undo is the file before the action, byte for byte, and the step
// keeps only what changed.
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "libraries/LibraryCopies.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "model/UndoStack.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "storage/DurableSave.h"
#include "storage/RecordEdits.h"
#include "support/TestSupport.h"
#include "WallsFixture.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

const QString &P = kWallsProject;

struct Fixture : WallsFile {
    using WallsFile::WallsFile;

    // Wall and test of the current record, as in 01E-0001/A_001. A wall record without a test
    // gives 03E-0003/, and when both are empty a lone slash remains.
    QString current() const { return table.asString("WallID") + u'/' + table.asString("TestID"); }
};

// Runs one user action by name, as the windows run it.
EditResult act(Fixture &f, const QString &op)
{
    RecordEdits edits(f.table, *f.file);
    if (op == "typed value") {
        f.table.edit();
        // The caption set here becomes the name of the undo step. The edit is left open on
        // purpose, and postPending() posts and saves it.
        f.table.setEditCaption("Reading DM05");
        f.table.setString("MeasurementLoad05", "0.125");
        return f.data.postPending();
    }
    if (op == "value without a name")
        return f.data.commit([&] {
            // No caption is set, so the step is named after the changed field: Entry TestComments.
            f.table.edit();
            f.table.setString("TestComments", "Dial gauge reset");
            f.table.post();
        });
    if (op == "rename project")
        return edits.changeProject(P, {"11-1A234", "Renamed", "1112345678"});
    if (op == "delete project")
        return edits.deleteProject(P);
    if (op == "new wall")
        return edits.createWall({"ALA- 012.30", "03E-0003", "North", 1, 2, 3, 4});
    if (op == "rename wall")
        return edits.changeWall("01E-0001", {"ALA- 012.30", "01E-0009", "South", 1, 2, 3, 4});
    if (op == "delete wall")
        return edits.deleteWall();
    if (op == "delete the only test of a wall") {
        // deleteTest() works on the current record, so the cursor has to be on the wall's single
        // test first. The wall itself must survive as a record with an empty TestID.
        f.select("02E-0002", "B_001");
        return edits.deleteTest();
    }
    if (op == "new test")
        return edits.createTest("Z_001");
    if (op == "rename test")
        return edits.renameTest("A_100");
    if (op == "delete test")
        return edits.deleteTest();
    // Several copies from one action must still be one step. A_002 is already a test of this wall,
    // and the record expected to be current afterwards is C_001, the first new name.
    if (op == "duplicate test")
        return edits.duplicateTest({"A_002", "C_001", "C_002"});
    if (op == "clean") {
        // A record without a test: Clean takes it away.
        f.data.commit([&] { addRecord(f.table, {{"ProjectShortName", P}, {"WallID", "09E-0009"}}); });
        // Adding the record is a step of its own. It is dropped so that Clean is the single step
        // and nothing remains to undo after it.
        f.file->undoStack().clear();
        f.prompter.answers = {true, true};
        // clean() gives no result to pass on, so a plain EditResult is returned. A failure would
        // show in the prompter's errors, which the calling test compares with an empty list.
        f.file->clean();
        return {};
    }
    if (op == "load schedule copy") {
        // The library is opened from a copy in the test's own folder, so the sample stays as it is
        // for other tests.
        QFile::copy(DORVO_SAMPLES "/loadschedules-sample.xml", f.dir.file("loads.xml"));
        TDataModuleLoads loads;
        loads.open(f.dir.file("loads.xml"));
        loads.ClientDataSetLoads.first();
        return copyLoadScheduleIntoTest(f.data, loads.ClientDataSetLoads.currentRecord());
    }
    if (op == "calibration copy") {
        QFile::copy(DORVO_SAMPLES "/calibrations-sample.xml", f.dir.file("cal.xml"));
        TDataModuleCalibrations cal;
        cal.open(f.dir.file("cal.xml"));
        cal.ClientDataSetCalibrations.first();
        return copyCalibrationIntoTest(f.data, cal);
    }
    // A misspelt action name stops the run here, so it cannot pass as an action that did nothing.
    qFatal("unknown action %s", qPrintable(op));
}

} // namespace

class TestUndo : public QObject {
    Q_OBJECT
private slots:
    void undoAndRedoEveryAction_data();
    void undoAndRedoEveryAction();
    void severalStepsBackAndForth();
    void undoAfterAFailedSave();
    void failedUndoSaveKeepsTheStep();
    void stepsBelongToTheOpenFile();
    void nothingToUndoWhenReadOnly();
    void stepsKeepOnlyWhatChanged();
    void randomStepsComeBackExactly();
};

void TestUndo::undoAndRedoEveryAction_data()
{
    // op picks the branch in act(), and caption is the step name expected on both the undo and the
    // redo side.
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("caption");
    // The record the windows show after the undo, and after the redo.
    QTest::addColumn<QString>("afterUndo");
    QTest::addColumn<QString>("afterRedo");
    QTest::newRow("typed value") << "typed value" << "Reading DM05" << "01E-0001/A_001" << "01E-0001/A_001";
    QTest::newRow("value without a name")
        << "value without a name" << "Entry TestComments" << "01E-0001/A_001" << "01E-0001/A_001";
    // A change is captioned with the name from before it, here 04-1A234 and not 11-1A234; a new
    // wall or test is captioned with its new name.
    QTest::newRow("rename project") << "rename project" << "Change Project 04-1A234" << "01E-0001/A_001"
                                    << "01E-0001/A_001";
    QTest::newRow("delete project") << "delete project" << "Delete Project 04-1A234" << "01E-0001/A_001" << "/";
    QTest::newRow("new wall") << "new wall" << "New Wall 03E-0003" << "01E-0001/A_001" << "03E-0003/";
    QTest::newRow("rename wall") << "rename wall" << "Change Wall 01E-0001" << "01E-0001/A_001" << "01E-0009/A_001";
    // With the wall gone the cursor lands on the next one, 02E-0002. The undo must bring back the
    // cursor as well as the records.
    QTest::newRow("delete wall") << "delete wall" << "Delete Wall 01E-0001" << "01E-0001/A_001" << "02E-0002/B_001";
    QTest::newRow("delete the only test of a wall")
        << "delete the only test of a wall" << "Delete Test B_001" << "02E-0002/B_001" << "02E-0002/";
    QTest::newRow("new test") << "new test" << "New Test Z_001" << "01E-0001/A_001" << "01E-0001/Z_001";
    QTest::newRow("rename test") << "rename test" << "Rename Test A_001" << "01E-0001/A_001" << "01E-0001/A_100";
    QTest::newRow("delete test") << "delete test" << "Delete Test A_001" << "01E-0001/A_001" << "01E-0001/A_002";
    QTest::newRow("duplicate test") << "duplicate test" << "Duplicate Test A_001" << "01E-0001/A_001"
                                    << "01E-0001/C_001";
    // The cursor stood on the record without a test when Clean ran, so the undo returns there;
    // after the redo that record no longer exists.
    QTest::newRow("clean") << "clean" << "Clean" << "09E-0009/" << "01E-0001/A_001";
    QTest::newRow("load schedule copy") << "load schedule copy" << "Copy Load Schedule" << "01E-0001/A_001"
                                        << "01E-0001/A_001";
    QTest::newRow("calibration copy") << "calibration copy" << "Copy Calibration" << "01E-0001/A_001"
                                      << "01E-0001/A_001";
}

void TestUndo::undoAndRedoEveryAction()
{
    QFETCH(QString, op);
    QFETCH(QString, caption);
    QFETCH(QString, afterUndo);
    QFETCH(QString, afterRedo);
    Fixture f(5);
    QVERIFY(!f.file->canUndo());
    const EditResult a = act(f, op);
    QVERIFY2(a.ok, qPrintable(a.error));
    QVERIFY(f.file->canUndo());
    QCOMPARE(f.file->undoStack().undoCaption(), caption);
    const QByteArray done = readAll(f.path);

    const EditResult u = f.file->undo();
    QVERIFY2(u.ok, qPrintable(u.error));
    // One undo must empty the stack. An action recorded as two steps would still have something to
    // undo here.
    QVERIFY(!f.file->canUndo());
    QVERIFY(f.file->canRedo());
    QCOMPARE(f.file->undoStack().redoCaption(), caption);
    const QByteArray undone = readAll(f.path);
    // Guards the comparisons below: if the action or its undo had not reached the disk, both
    // contents would be equal and the rest would prove nothing.
    QVERIFY(undone != done);
    QCOMPARE(f.current(), afterUndo);

    const EditResult r = f.file->redo();
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(readAll(f.path), done);
    QCOMPARE(f.current(), afterRedo);
    QVERIFY(!f.file->canRedo());
    QCOMPARE(f.file->undoStack().undoCaption(), caption);

    // And back once more: the file is the one before the action again.
    QVERIFY(f.file->undo().ok);
    // The same step is undone a second time, so neither the undo nor the redo may have used up or
    // altered what it holds.
    QCOMPARE(readAll(f.path), undone);
    QCOMPARE(f.prompter.errors, QStringList());
}

// Many steps taken back to the start give the file as it was opened, byte for byte;
// done again they give the last file; a new action drops the steps ahead.
void TestUndo::severalStepsBackAndForth()
{
    Fixture f(4);
    const QStringList ops = {"typed value", "rename test", "new test", "duplicate test", "delete wall", "new wall"};
    // files[i] is the file before ops[i] and files[i + 1] the file after it, so 6 actions give 7
    // contents.
    std::vector<QByteArray> files{readAll(f.path)};
    for (const QString &op : ops) {
        QVERIFY2(act(f, op).ok, qPrintable(op));
        files.push_back(readAll(f.path));
    }
    // Undoing ops[5] must give files[5], and so on down to files[0], the file as opened. The index
    // is signed because an unsigned one would not drop below 0 and end the loop.
    for (int i = int(ops.size()) - 1; i >= 0; --i) {
        QVERIFY2(f.file->canUndo(), qPrintable(ops[i]));
        QCOMPARE(f.file->undoStack().undoCaption().isEmpty(), false);
        QVERIFY(f.file->undo().ok);
        QVERIFY2(readAll(f.path) == files[size_t(i)], qPrintable(ops[i]));
    }
    QVERIFY(!f.file->canUndo());
    // Three of the six steps are done again, up to the new test. The other three stay ahead, so
    // that the next action has something to drop.
    for (size_t i = 1; i <= 3; ++i) {
        QVERIFY(f.file->redo().ok);
        QVERIFY(readAll(f.path) == files[i]);
    }
    QVERIFY(f.file->canRedo());
    QVERIFY(act(f, "value without a name").ok);
    QVERIFY(!f.file->canRedo());
    QCOMPARE(f.file->undoStack().undoCaption(), QString("Entry TestComments"));
    QVERIFY(f.file->undo().ok);
    // The undo of the new action leads to the state it started from, files[3], and not to one of
    // the dropped steps.
    QVERIFY(readAll(f.path) == files[3]);
}

// An action whose save failed is still a step: its undo writes the file as it was before.
void TestUndo::undoAfterAFailedSave()
{
    Fixture f(3);
    const QByteArray before = readAll(f.path);
    EditResult r;
    {
        // Saves stop after 10 bytes while this object lives. The inner block ends it before the
        // undo, whose save therefore reaches the disk.
        FailingSaves failing(10);
        r = act(f, "delete wall");
    }
    // The result reports a failed save, not a refused action: the wall is gone from memory while
    // the file still has it.
    QVERIFY(!r.ok && r.notSaved);
    QVERIFY(f.file->notSaved());
    // The bytes written before the failure must not have touched the real file.
    QCOMPARE(readAll(f.path), before);
    QCOMPARE(f.file->undoStack().undoCaption(), QString("Delete Wall 01E-0001"));
    QVERIFY(f.file->undo().ok);
    QVERIFY(!f.file->notSaved());
    QCOMPARE(readAll(f.path), before);
    QCOMPARE(f.current(), QString("01E-0001/A_001"));
}

// An undo whose save fails is shown and marked like any action, and still taken back in
// memory; the next save writes it.
void TestUndo::failedUndoSaveKeepsTheStep()
{
    Fixture f(3);
    const QByteArray before = readAll(f.path);
    QVERIFY(act(f, "rename project").ok);
    const QByteArray renamed = readAll(f.path);
    EditResult u;
    {
        FailingSaves failing(10);
        u = f.file->undo();
    }
    // The undo fails on disk alone. From here memory has the old project name and the file the new
    // one, and the checks below pin down both sides.
    QVERIFY(!u.ok && u.notSaved);
    QCOMPARE(f.prompter.errors.size(), 1);
    QVERIFY(f.prompter.errors.front().contains(f.path));
    QCOMPARE(readAll(f.path), renamed);
    QVERIFY(f.file->caption().endsWith(" (not saved)"));
    QCOMPARE(f.table.asString("ProjectShortName"), P);
    // The step has moved to the redo side although its save failed, as memory has already gone
    // back.
    QVERIFY(f.file->canRedo());
    // Redo and undo again with the disk back.
    QVERIFY(f.file->redo().ok);
    // The redo brings memory level with the file again, so the undo after it starts from a
    // matching pair and can write the original bytes.
    QCOMPARE(readAll(f.path), renamed);
    QVERIFY(f.file->undo().ok);
    QCOMPARE(readAll(f.path), before);
    QVERIFY(!f.file->notSaved());
}

void TestUndo::stepsBelongToTheOpenFile()
{
    Fixture f(3);
    QVERIFY(act(f, "rename test").ok);
    QVERIFY(f.file->canUndo());
    // Another open replaces the records: the steps go.
    QVERIFY(f.file->openDataFile(f.path, true));
    QVERIFY(!f.file->canUndo());
    QCOMPARE(f.file->undoStack().size(), size_t(0));
    f.select("01E-0001", "A_002");
    QVERIFY(act(f, "rename test").ok);
    // A post made around the actions: the step no longer fits the records.
    f.table.edit();
    f.table.setString("TestComments", "posted directly");
    f.table.post();
    QVERIFY(!f.file->canUndo());
    QVERIFY(act(f, "value without a name").ok);
    // One and not two: the step that no longer fits is discarded when the next action is recorded.
    QCOMPARE(f.file->undoStack().size(), size_t(1));
    f.file->closeFile();
    QVERIFY(!f.file->canUndo());
    QCOMPARE(f.file->undoStack().size(), size_t(0));
}

void TestUndo::nothingToUndoWhenReadOnly()
{
    Fixture f(2);
    QVERIFY(act(f, "rename test").ok);
    const QByteArray done = readAll(f.path);
    f.table.setReadOnly(true);
    f.file->connectWorkingCopy();
    QVERIFY(f.file->readOnly());
    // The rename is still a recorded step, yet it is not offered, since undoing it would change
    // read-only records.
    QVERIFY(!f.file->canUndo());
    // With nothing to undo the call counts as a success and does nothing, which the unchanged file
    // confirms.
    QVERIFY(f.file->undo().ok);
    QCOMPARE(readAll(f.path), done);
}

// A typed value keeps its one field, not a copy of the record or the table; a deleted
// wall keeps its records.
void TestUndo::stepsKeepOnlyWhatChanged()
{
    Fixture f(400);
    QVERIFY(act(f, "typed value").ok);
    const size_t typed = f.file->undoStack().bytes();
    QVERIFY2(typed < 1024, qPrintable(QString::number(typed)));
    QVERIFY(act(f, "delete wall").ok);
    // bytes() covers the whole stack, so the size of the typed value is taken off to leave the
    // deleted wall alone.
    const size_t wall = f.file->undoStack().bytes() - typed;
    // 400 records of a few fields each, not the 401 of the whole table twice.
    size_t oneRecord = 0;
    {
        // Measured on a row that is left, since the wall's own rows are gone. Strings count as
        // their handles without the characters, which makes this a lower bound for a record.
        const Row *row = f.table.rowsInOrder().front();
        oneRecord = row->stored().num.size() * sizeof(double) + row->stored().text.size() * sizeof(QString);
    }
    // Each record must be kept, with at most 512 bytes on top. If a record came to 200 bytes, the
    // step would have to lie between 80,000 and 284,800.
    QVERIFY2(wall > 400 * oneRecord && wall < 400 * (oneRecord + 512),
             qPrintable(QString("%1 bytes for 400 records of %2").arg(wall).arg(oneRecord)));
}

// Random edits, inserts and deletes in one journal: undo gives the records, their ids
// and their file order as before; redo as after.
void TestUndo::randomStepsComeBackExactly()
{
    // The row id is part of each line, so a record put back under a new id or at another place
    // makes the lists differ, even if its fields are right.
    const auto snapshot = [](const Table &t) {
        QStringList out;
        for (const Row *row : t.rowsInOrder(std::vector<int>())) {
            const Record rec = t.recordOf(row);
            out << QString::number(row->id) + u':' + rec.asString(t.fieldIndex("TestID")) + u':' +
                       rec.asString(t.fieldIndex("TestComments")) + u':' +
                       rec.asString(t.fieldIndex("MeasurementLoad01"));
        }
        return out;
    };
    // The seeds are fixed, so a failure can be repeated; the message names the seed that showed
    // it.
    for (quint32 seed = 1; seed <= 40; ++seed) {
        QRandomGenerator rng(seed);
        TDataModuleDorvo data;
        data.setEvaluation(false);
        Table &t = data.ClientDataSetDorvo;
        t.createDataSet();
        for (int i = 0; i < 12; ++i)
            addTest(t, P, "01E-0001", QStringLiteral("T%1").arg(i));
        const QStringList before = snapshot(t);
        // The journal starts after the 12 records are in and the first snapshot is taken, so
        // undoing it leads back to them and not to an empty table.
        t.beginJournal();
        for (int k = 0; k < 20; ++k) {
            // bounded(n) picks from 0 to n - 1 and needs a record to pick, so an emptied table is
            // given a new one first.
            if (t.isEmpty())
                t.append();
            t.moveTo(rng.bounded(t.recordCount()));
            // Of the four values, 0 deletes, 1 inserts and the other two edit, so about half of
            // the rounds are edits.
            switch (rng.bounded(4)) {
            case 0:
                t.deleteRecord();
                break;
            case 1:
                t.insert();
                t.setString("TestID", QStringLiteral("N%1").arg(k));
                t.post();
                break;
            default:
                t.edit();
                t.setString(rng.bounded(2) ? "TestComments" : "MeasurementLoad01",
                            QString::number(rng.bounded(100)));
                t.post();
            }
        }
        const QStringList after = snapshot(t);
        // All 20 rounds come out as one step. Its parts depend on each other, such as an edit of a
        // record that is deleted later, so the undo has to give the result of taking them back in
        // reverse.
        const TableStep step = t.takeJournal();
        t.undoStep(step);
        QVERIFY2(snapshot(t) == before, qPrintable(QString("seed %1").arg(seed)));
        t.redoStep(step);
        QVERIFY2(snapshot(t) == after, qPrintable(QString("seed %1").arg(seed)));
        // The step is used a third time: undoing and redoing must leave it intact.
        t.undoStep(step);
        QVERIFY2(snapshot(t) == before, qPrintable(QString("seed %1").arg(seed)));
    }
}

QTEST_GUILESS_MAIN(TestUndo)
#include "tst_undo.moc"
