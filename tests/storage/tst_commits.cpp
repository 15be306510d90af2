// User actions on a connected data file: one save per action, whole on disk at every
// failure point and after a kill, and a failed save that leaves the views in step.
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "libraries/LibraryCopies.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "storage/DurableSave.h"
#include "storage/RecordEdits.h"
#include "support/TestSupport.h"
#include "WallsFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

const QString &P = kWallsProject;

// Counts the saves that complete.
struct Fixture : WallsFile {
    int saves = 0;

    explicit Fixture(int tests) : WallsFile(tests)
    {
        setSaveSeam([this](SavePoint at, const QString &) { saves += at == SavePoint::Done; });
    }
    ~Fixture() { setSaveSeam({}); }
};

// Runs one user action by name.
EditResult act(Fixture &f, const QString &op)
{
    RecordEdits edits(f.table, *f.file);
    if (op == "rename project")
        return edits.changeProject(P, {"11-1A234", "Renamed", "1112345678"});
    if (op == "rename wall")
        return edits.changeWall("01E-0001", {"ALA- 012.30", "01E-0009", "South", 1, 2, 3, 4});
    if (op == "delete wall")
        return edits.deleteWall();
    if (op == "duplicate test")
        return edits.duplicateTest({"C_001", "C_002", "C_003"});
    if (op == "new test")
        return edits.createTest("Z_001");
    if (op == "typed value")
        return f.data.commit([&] {
            f.table.edit();
            f.table.setString("TestComments", "Dial gauge reset");
            f.table.post();
        });
    if (op == "value typed again")
        return f.data.commit([&] {
            f.table.edit();
            f.table.setString("TestID", f.table.asString("TestID"));
            f.table.post();
        });
    if (op == "nothing pending")
        return f.data.postPending();
    qFatal("unknown action %s", qPrintable(op));
}

} // namespace

class TestCommits : public QObject {
    Q_OBJECT
private slots:
    void oneSavePerAction_data();
    void oneSavePerAction();
    void failedSaveAtEveryWritePosition();
    void failedSaveLeavesViewsInStep();
    void librariesCopiedAsOneAction_data();
    void librariesCopiedAsOneAction();
    void killedRenamesLeaveWholeFiles();
    void backgroundSaves_data();
    void backgroundSaves();
    void backgroundSaveWritesTheRecordsOfItsAction();
};

void TestCommits::oneSavePerAction_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("saves");
    QTest::newRow("rename a project of 40 tests") << "rename project" << 1;
    QTest::newRow("rename a wall of 40 tests") << "rename wall" << 1;
    QTest::newRow("delete a wall of 40 tests") << "delete wall" << 1;
    QTest::newRow("duplicate into three tests") << "duplicate test" << 1;
    QTest::newRow("new test") << "new test" << 1;
    QTest::newRow("typed value") << "typed value" << 1;
    QTest::newRow("the same value typed again") << "value typed again" << 0;
    QTest::newRow("nothing pending") << "nothing pending" << 0;
}

void TestCommits::oneSavePerAction()
{
    QFETCH(QString, op);
    QFETCH(int, saves);
    Fixture f(40);
    const EditResult r = act(f, op);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(f.saves, saves);
    QVERIFY(!f.file->unsavedChanges());
    QVERIFY(!f.file->caption().contains("not saved"));
}

// A save failing at any byte of the rename leaves the whole old file; the records keep
// the rename, and the next action writes all of it.
void TestCommits::failedSaveAtEveryWritePosition()
{
    Fixture f(12);
    const QByteArray before = readAll(f.path);
    const qint64 size = before.size();
    QStringList oldNames = f.onDisk("ProjectShortName");
    int tries = 0;
    // Names of one length keep the file's size: every limit below it fails the save.
    for (qint64 limit = 0; limit < size; limit += std::max<qint64>(1, size / 97)) {
        const QString to = tries % 2 ? P : QStringLiteral("11-1A234");
        const QString from = tries % 2 ? QStringLiteral("11-1A234") : P;
        ++tries;
        EditResult r;
        {
            FailingSaves failing(limit);
            RecordEdits edits(f.table, *f.file);
            r = edits.changeProject(from, {to, QString(), QString()});
        }
        QVERIFY2(!r.ok && r.notSaved, qPrintable(QString::number(limit)));
        QVERIFY(r.error.contains(f.path));
        QCOMPARE(readAll(f.path), before);
        QVERIFY(f.file->notSaved());
        QVERIFY(f.file->caption().endsWith(" (not saved)"));
        // Every record in memory holds the rename.
        for (const Row *row : f.table.rowsInOrder(std::vector<int>()))
            QCOMPARE(f.table.recordOf(row).asString(f.table.fieldIndex("ProjectShortName")), to);
        QCOMPARE(f.onDisk("ProjectShortName"), oldNames);
    }
    QVERIFY(tries > 90);
    // The disk takes writes again: the next action writes everything and clears the mark.
    const QString last = tries % 2 ? QStringLiteral("11-1A234") : P;
    RecordEdits edits(f.table, *f.file);
    QVERIFY(edits.changeProject(last, {"11-1A234", "Renamed", "1112345678"}).ok);
    QVERIFY(!f.file->notSaved());
    QCOMPARE(f.file->caption(), QString("Dorvo - walls.dorvo"));
    QStringList renamed(oldNames.size(), QStringLiteral("11-1A234"));
    QCOMPARE(f.onDisk("ProjectShortName"), renamed);
}

// Everyone who follows the table hears a post whose save fails, and shows its value.
void TestCommits::failedSaveLeavesViewsInStep()
{
    Fixture f(3);
    f.table.first();
    const QByteArray before = readAll(f.path);
    QSignalSpy captions(f.file.get(), &DataFile::captionChanged);
    QList<TableChange> heard;
    const int comments = f.table.fieldIndex("TestComments");
    const Subscription view = f.table.subscribe([&](const TableChange &c) {
        if (c.event == TableEvent::AfterPost)
            heard << c;
    });
    EditResult r;
    {
        FailingSaves failing(100);
        r = act(f, "typed value");
    }
    QVERIFY(!r.ok);
    QVERIFY(r.notSaved);
    QVERIFY(r.applied());
    // The message names the path and the platform's reason.
    QCOMPARE(r.error, QString("Cannot write file \"%1\". No space left on device").arg(f.path));
    QVERIFY(r.message().contains("does not hold it yet"));
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard[0].field, comments);
    QCOMPARE(f.table.asString(comments), QString("Dial gauge reset"));
    QCOMPARE(f.table.state(), Table::State::Browse);
    QCOMPARE(readAll(f.path), before);
    QCOMPARE(captions.size(), 1);
    QCOMPARE(captions.last().at(0).toString(), QString("Dorvo - walls.dorvo (not saved)"));
    QVERIFY(f.file->unsavedChanges());

    // Closing offers the changes to another file rather than dropping them.
    f.prompter.answers = {false};
    {
        FailingSaves failing(0);
        f.file->closeFile();
    }
    QCOMPARE(f.prompter.questions.size(), 1);
    QVERIFY(f.prompter.questions[0].contains("could not be saved"));
    QCOMPARE(f.file->caption(), QString("Dorvo"));
}

void TestCommits::librariesCopiedAsOneAction_data()
{
    QTest::addColumn<bool>("calibration");
    QTest::addColumn<bool>("fails");
    QTest::newRow("calibration") << true << false;
    QTest::newRow("load schedule") << false << false;
    QTest::newRow("calibration, save fails") << true << true;
    QTest::newRow("load schedule, save fails") << false << true;
}

void TestCommits::librariesCopiedAsOneAction()
{
    QFETCH(bool, calibration);
    QFETCH(bool, fails);
    Fixture f(2);
    f.table.first();
    QFile::copy(DORVO_SAMPLES "/calibrations-sample.xml", f.dir.file("cal.xml"));
    QFile::copy(DORVO_SAMPLES "/loadschedules-sample.xml", f.dir.file("loads.xml"));
    TDataModuleCalibrations cal;
    QVERIFY(!cal.open(f.dir.file("cal.xml")).keptAside);
    TDataModuleLoads loads;
    QVERIFY(!loads.open(f.dir.file("loads.xml")).keptAside);
    cal.ClientDataSetCalibrations.first();
    loads.ClientDataSetLoads.first();
    const bool calculation = cal.calculation();
    EditResult r;
    {
        std::unique_ptr<FailingSaves> failing(fails ? new FailingSaves(0) : nullptr);
        r = calibration ? copyCalibrationIntoTest(f.data, cal)
                        : copyLoadScheduleIntoTest(f.data, loads.ClientDataSetLoads.currentRecord());
    }
    QCOMPARE(r.ok, !fails);
    QVERIFY(r.applied());
    QCOMPARE(f.saves, fails ? 0 : 1);
    // The library's calculation switch is as it was.
    QCOMPARE(cal.calculation(), calculation);
    const QString field = calibration ? "EquipmentSlopePressure" : "LoadScheduleName";
    QVERIFY(!f.table.asString(field).isEmpty());
    QCOMPARE(f.onDisk(field).contains(f.table.asString(field)), !fails);
}

// A program killed at any moment of renames leaves the file with every record renamed or
// none.
void TestCommits::killedRenamesLeaveWholeFiles()
{
    UserDir dir;
    const QString path = dir.file("walls.dorvo");
    {
        TDataModuleDorvo source;
        source.setEvaluation(false);
        for (int i = 1; i <= 300; ++i)
            addTest(source.ClientDataSetDorvo, "P-0", QStringLiteral("W%1").arg(i % 9), QString::number(i));
        DataPacket::writeFile(source.ClientDataSetDorvo, path);
    }
    QRandomGenerator random(20261216);
    int renamed = 0;
    for (int round = 0; round < 12; ++round) {
        QProcess renamer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DORVO_USER_DATA_DIR", dir.path());
        renamer.setProcessEnvironment(env);
        renamer.start(DORVO_RENAMER, {path});
        QVERIFY(renamer.waitForStarted());
        QVERIFY(renamer.waitForReadyRead(10000)); // the file is open
        QTest::qWait(static_cast<int>(random.bounded(30, 400)));
        renamer.kill();
        renamer.waitForFinished();
        TDataModuleDorvo back;
        back.setEvaluation(false);
        Table &t = back.ClientDataSetDorvo;
        t.createDataSet();
        DataPacket::readFile(t, path);
        QCOMPARE(t.recordCount(), 300);
        QSet<QString> names;
        for (t.first(); !t.eof(); t.next())
            names.insert(t.asString("ProjectShortName"));
        QCOMPARE(names.size(), 1);
        renamed += *names.begin() != QLatin1String("P-0");
    }
    // The renames did reach the file between the kills.
    QVERIFY(renamed > 0);
}

// Saves on the worker thread: the action returns with the save in flight, actions that
// follow are saved together after it, a failure is shown when it is known, and Close
// waits for the file to hold everything.
void TestCommits::backgroundSaves_data()
{
    QTest::addColumn<int>("actions");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("closeAtOnce");
    QTest::newRow("one typed value") << 1 << false << false;
    QTest::newRow("five values in a row: two saves") << 5 << false << false;
    QTest::newRow("closed with the save in flight") << 3 << false << true;
    QTest::newRow("the save fails") << 1 << true << false;
    QTest::newRow("saves of several values fail") << 4 << true << false;
}

void TestCommits::backgroundSaves()
{
    QFETCH(int, actions);
    QFETCH(bool, fails);
    QFETCH(bool, closeAtOnce);
    Fixture f(20);
    f.file->setBackgroundSaves(true);
    const QByteArray before = readAll(f.path);
    QByteArray expected;
    {
        std::unique_ptr<FailingSaves> failing;
        if (fails)
            failing = std::make_unique<FailingSaves>(100);
        for (int i = 0; i < actions; ++i) {
            const EditResult r = f.data.commit([&] {
                f.table.edit();
                f.table.setString("TestComments", QStringLiteral("Reading %1").arg(i));
                f.table.post();
            });
            // Whatever the disk does, the action itself is done.
            QVERIFY(r.ok);
            QVERIFY(f.file->saving());
            QVERIFY(f.file->caption().endsWith(" (saving...)"));
        }
        expected = QByteArray::fromStdString(DataPacket::write(f.table));
        if (closeAtOnce) {
            f.file->closeFile();
            QVERIFY(f.prompter.questions.isEmpty());
            QCOMPARE(readAll(f.path), expected);
            QCOMPARE(f.saves, 2);
            return;
        }
        QTRY_VERIFY(!f.file->saving());
    }
    if (!fails) {
        QCOMPARE(readAll(f.path), expected);
        // The first action's save, then one for all that came while it was written.
        QCOMPARE(f.saves, actions == 1 ? 1 : 2);
        QCOMPARE(f.file->caption(), QString("Dorvo - walls.dorvo"));
        QVERIFY(!f.file->unsavedChanges());
        QVERIFY(f.prompter.errors.isEmpty());
        return;
    }
    QCOMPARE(readAll(f.path), before);
    QCOMPARE(f.saves, 0);
    QCOMPARE(f.prompter.errors.size(), actions == 1 ? 1 : 2);
    QCOMPARE(f.prompter.errors[0], QString("Cannot write file \"%1\". No space left on device").arg(f.path));
    QVERIFY(f.file->notSaved());
    QCOMPARE(f.file->caption(), QString("Dorvo - walls.dorvo (not saved)"));
    // The disk takes writes again: the next action writes everything and clears the mark.
    QVERIFY(f.data.commit([&] {
                 f.table.edit();
                 f.table.setString("TestComments", QStringLiteral("again"));
                 f.table.post();
             }).ok);
    QTRY_VERIFY(!f.file->saving());
    QCOMPARE(readAll(f.path), QByteArray::fromStdString(DataPacket::write(f.table)));
    QCOMPARE(f.file->caption(), QString("Dorvo - walls.dorvo"));
}

// The save in flight writes the records as its action left them, whatever the actions
// after it change, delete or add meanwhile.
void TestCommits::backgroundSaveWritesTheRecordsOfItsAction()
{
    Fixture f(20);
    f.file->setBackgroundSaves(true);
    QSemaphore started, go;
    // A failing check must not leave the worker held while the file waits for it.
    struct LetGo {
        QSemaphore &go;
        ~LetGo() { go.release(); }
    } letGo{go};
    QByteArray firstWritten;
    int opened = 0;
    setSaveSeam([&](SavePoint at, const QString &target) {
        if (at == SavePoint::TemporaryOpened && ++opened == 1) {
            started.release();
            go.acquire();
        }
        if (at == SavePoint::Done) {
            ++f.saves;
            if (firstWritten.isEmpty())
                firstWritten = readAll(target);
        }
    });
    QVERIFY(act(f, "typed value").ok);
    const QByteArray afterFirst = QByteArray::fromStdString(DataPacket::write(f.table));
    QVERIFY(started.tryAcquire(1, 10000));
    // The same record changed again, another wall renamed, this wall deleted, a test added.
    QVERIFY(f.data.commit([&] {
                 f.table.edit();
                 f.table.setString("TestComments", QStringLiteral("changed while written"));
                 f.table.post();
             }).ok);
    QVERIFY(act(f, "rename wall").ok);
    QVERIFY(act(f, "delete wall").ok);
    QVERIFY(act(f, "new test").ok);
    go.release();
    QTRY_VERIFY(!f.file->saving());
    QCOMPARE(firstWritten, afterFirst);
    QCOMPARE(readAll(f.path), QByteArray::fromStdString(DataPacket::write(f.table)));
    QCOMPARE(f.saves, 2);
}

QTEST_MAIN(TestCommits)
#include "tst_commits.moc"
