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

QTEST_MAIN(TestCommits)
#include "tst_commits.moc"
