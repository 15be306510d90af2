// Record edits on a data file: placeholders, renames, deletes, duplication; edits that
// fail half way taken back whole; one save per edit, whole on disk; failed saves.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "storage/RecordEdits.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// The table's index fields as they stand once the navigator has been set. Edits may switch the
// order while they walk the records, but have to put exactly this string back.
const QString kOrder = QStringLiteral("TestID;TestSubject;TestType;");
// No disk is filled: the tests throw this text as a DorvoError, and the edit has to hand it back
// unchanged in its result.
const QString kDiskFull = QStringLiteral("Cannot write file \"walls.dorvo\". No space left on device");

// A record from "project/wall/test": each part that is given brings the project's
// description, the wall's name and northing, a test subject.
Fields record(const QString &identity)
{
    // The identity needs both slashes, since all three parts are read without a check. Empty parts
    // are kept: "04-1A234//" splits into the project and two empty strings, which makes a project
    // placeholder.
    const QStringList p = identity.split(u'/');
    Fields f = {{"ProjectShortName", p[0]}, {"ProjectID", "0412345678"}, {"ProjectDescription", "About " + p[0]}};
    if (!p[1].isEmpty())
        f.insert(f.end(), {{"WallID", p[1]}, {"WallName", "Wall " + p[1]}, {"WallBegNorthing", "2110000.25"}});
    if (!p[2].isEmpty())
        f.insert(f.end(), {{"TestID", p[2]}, {"TestSubject", "Soil Nail"}});
    return f;
}

// What the checks compare of a record: identity|description|wall name|northing|subject.
QString summary(const Table &t, const Record &r)
{
    // An ordinary record comes out as 04-1A234/01E-0001/A_001|About 04-1A234|Wall
    // 01E-0001|2110000.25|Soil Nail. Empty fields keep their separators, so a value that is
    // missing cannot be taken for its neighbour.
    QStringList parts;
    for (const char *f : {"ProjectShortName", "WallID", "TestID"})
        parts << r.asString(t.fieldIndex(QLatin1String(f)));
    QString s = parts.join(u'/');
    for (const char *f : {"ProjectDescription", "WallName", "WallBegNorthing", "TestSubject"})
        s += u'|' + r.asString(t.fieldIndex(QLatin1String(f)));
    return s;
}

// The summary of an untouched record made by record().
QString S(const QString &identity)
{
    // Builds the text without a table, from the same constants as record(), so the two have to be
    // changed together. A project placeholder gives 04-1A234//|About 04-1A234|||.
    const QStringList p = identity.split(u'/');
    return identity + "|About " + p[0] + u'|' + (p[1].isEmpty() ? QString() : "Wall " + p[1]) + u'|' +
           (p[1].isEmpty() ? QString() : QStringLiteral("2110000.25")) + u'|' +
           (p[2].isEmpty() ? QString() : QStringLiteral("Soil Nail"));
}

// The records in file order.
QStringList summaries(const Table &t)
{
    QStringList out;
    // The empty list of sort fields asks for file order, and the rows hidden by the navigator's
    // filter are included. That is how the tests see changes outside the wall shown.
    for (const Row *r : t.rowsInOrder(std::vector<int>()))
        out << summary(t, t.recordOf(r));
    return out;
}

// Takes the list by value, so the caller's own list keeps its order.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// A data file read back as it stands on disk.
struct ReadBack {
    // Uses a data module of its own, so nothing still in the memory of the table under test can
    // pass for something on disk.
    explicit ReadBack(const QString &path)
    {
        data.setEvaluation(false);
        table.createDataSet();
        DataPacket::readFile(table, path);
    }
    TDataModuleDorvo data;
    // Refers into data, so it has to be declared after it and is valid only as long as this
    // object.
    Table &table = data.ClientDataSetDorvo;
};

// Reads the current record, where summary() reads any record it is given; the tests use it to
// check that the navigator has not moved.
QString identityOf(const Table &t)
{
    return t.asString("ProjectShortName") + u'/' + t.asString("WallID") + u'/' + t.asString("TestID");
}

WallValues southWall(const QString &wallID)
{
    // The whole northing shows as 2110000, while record() writes 2110000.25, so the expected lists
    // tell a wall that was created or changed from an untouched one.
    return {QStringLiteral("ALA-880- 012.30"), wallID, QStringLiteral("South wall"), 2110000, 6100000, 2110050.5,
            6100050.25};
}

// Runs an edit by name on the current record, the way the dialogs call them.
EditResult apply(RecordEdits &e, const QString &op, const QString &arg)
{
    // The names of the project and wall to act on are read from the current record, so the caller
    // has to place the table first. Only the new name comes from arg, and the deletes ignore it.
    const Table &t = e.table();
    if (op == "createProject")
        return e.createProject({arg, "Seawall", "0700000042"});
    if (op == "changeProject")
        return e.changeProject(t.asString("ProjectShortName"), {arg, "Renamed", "1112345678"});
    if (op == "deleteProject")
        return e.deleteProject(t.asString("ProjectShortName"));
    if (op == "createWall")
        return e.createWall(southWall(arg));
    if (op == "changeWall")
        return e.changeWall(t.asString("WallID"), southWall(arg));
    if (op == "deleteWall")
        return e.deleteWall();
    if (op == "createTest")
        return e.createTest(arg);
    if (op == "renameTest")
        return e.renameTest(arg);
    if (op == "deleteTest")
        return e.deleteTest();
    // The only edit with several targets: arg is a list of test IDs parted by commas, taken in
    // that order.
    if (op == "duplicateTest")
        return e.duplicateTest(arg.split(u','));
    // Ends the program on a misspelled name in a data row. It does not come back, so no result is
    // needed here.
    qFatal("unknown edit %s", qPrintable(op));
}

// A data file opened as the program opens it, the navigator on one record.
struct Fixture {
    // Members are destroyed from the last to the first: the subscription ends before the table it
    // listens to goes, and the data file goes before the data module and prompter it was built
    // with. The lambdas hold this, so a fixture has to stay where it was made.
    UserDir dir;
    TDataModuleDorvo data;
    ScriptedPrompter prompter;
    std::unique_ptr<DataFile> file;
    QString path = dir.file(QStringLiteral("walls.dorvo"));
    Table &table = data.ClientDataSetDorvo;
    // Zero switches the failure off. Both counters are compared for equality, so a chosen step
    // fails once and the steps after it go through.
    int failPostAt = 0, posts = 0; // the n-th change of records (a post, or a walk's end) throws
    int failSaveAt = 0, saves = 0; // the n-th save of the edit itself throws
    Subscription failingPosts;

    Fixture(const QStringList &records, const QString &current)
    {
        failingPosts = table.subscribe([this](const TableChange &c) {
            // While controls are disabled, a DataChanged is a step inside a walk and is not
            // counted; with controls enabled it marks the walk's end.
            const bool changed = c.event == TableEvent::AfterPost ||
                                 (c.event == TableEvent::DataChanged && !table.controlsDisabled());
            // The order of the conditions matters: posts is raised only while a failure is set, so
            // clearing failPostAt also stops the count.
            if (changed && failPostAt > 0 && ++posts == failPostAt)
                throw DorvoError(kDiskFull);
        });
        file = std::make_unique<DataFile>(data, prompter, dir.path());
        {
            // The records are written from a separate module that is gone before the data file
            // opens the path, so the table under test gets them only by reading the file.
            TDataModuleDorvo source;
            source.setEvaluation(false);
            for (const QString &r : records)
                addRecord(source.ClientDataSetDorvo, record(r));
            DataPacket::writeFile(source.ClientDataSetDorvo, path);
        }
        if (!file->openDataFile(path, true))
            qFatal("fixture file does not open");
        // With an empty identity, the navigator stays where opening the file left it.
        if (!current.isEmpty()) {
            const QStringList p = current.split(u'/');
            NavigatorLists &lists = file->navigator();
            // Selecting a name and telling the navigator of the change are two calls, made for the
            // project before the wall.
            lists.selectProject(p[0]);
            lists.projectChange();
            if (!p[1].isEmpty() && lists.selectWall(p[1]))
                lists.wallChange();
            // The search is by test ID alone and relies on the wall having been chosen just
            // before: with A_001 on two walls, it is the filter that decides which one is meant.
            if (!p[2].isEmpty())
                table.locate({"TestID"}, {p[2]});
        }
        // The file as the data file writes it, for byte comparisons.
        file->save();
        posts = 0;
    }

    RecordEdits edits()
    {
        // The edit gets a save function in place of the data file, so its own saves can be counted
        // and made to fail. The file stays open meanwhile and goes on listening to the table.
        return RecordEdits(
            table,
            [this] {
                // Counted before the comparison, so the first save is number 1 and a failSaveAt of
                // 0 never matches.
                if (++saves == failSaveAt)
                    throw DorvoError(kDiskFull);
                file->save();
            });
    }

    // The records on disk, sorted: the writer follows the order the table had at the save.
    QStringList onDisk() const
    {
        // The temporary ReadBack lives until the whole expression is done, so its table can be
        // read here without a variable to hold it.
        return sorted(summaries(ReadBack(path).table));
    }
};

const QString P = QStringLiteral("04-1A234");
const QString Q = QStringLiteral("07-2B345");

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for each row of the
// slot named like it with _data.
class TestRecordEdits : public QObject {
    Q_OBJECT

private slots:
    void queries_data();
    void queries();
    void edits_data();
    void edits();
    void dataFileEdits();
    void duplicateCopiesTheDescription_data();
    void duplicateCopiesTheDescription();
    void failedEdit_data();
    void failedEdit();
    void savingOnce_data();
    void savingOnce();
};

void TestRecordEdits::queries_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // inFile is the answer over all records, visible the answer within the wall the navigator
    // shows. A value can be in the file without being visible, which the second and third rows
    // cover.
    QTest::addColumn<bool>("inFile");
    QTest::addColumn<bool>("visible");
    QTest::newRow("test of the wall shown") << "TestID" << "A_001" << true << true;
    QTest::newRow("test of another wall") << "TestID" << "B_001" << true << false;
    QTest::newRow("wall of another project") << "WallID" << "03E-0003" << true << false;
    QTest::newRow("nowhere") << "TestID" << "Z_999" << false << false;
    // IDs are compared with regard to case, so a_001 is not found although A_001 is there.
    QTest::newRow("case differs") << "TestID" << "a_001" << false << false;
}

void TestRecordEdits::queries()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, inFile);
    QFETCH(bool, visible);
    // Two records are on the wall shown, one is on another wall of the same project and one in
    // another project. That gives the visible count of 2 checked at the end.
    Fixture f({P + "/01E-0001/A_001", P + "/01E-0001/A_002", P + "/02E-0002/B_001", Q + "/03E-0003/C_001"},
              P + "/01E-0001/A_002");
    const QString filter = f.table.filter();
    const int i = f.table.fieldIndex(field);
    QCOMPARE(existsInFile(f.table, i, value), inFile);
    QCOMPARE(existsVisible(f.table, i, value), visible);
    // With a single field and value, this has to agree with existsInFile.
    QCOMPARE(anyRecordWith(f.table, {{i, value}}), inFile);
    // The searches leave the navigator where it was.
    QCOMPARE(identityOf(f.table), P + "/01E-0001/A_002");
    QVERIFY(f.table.filtered());
    QCOMPARE(f.table.filter(), filter);
    QCOMPARE(f.table.recordCount(), 2);
    QVERIFY(!f.table.controlsDisabled());
}

void TestRecordEdits::edits_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QStringList>("expected"); // file order

    // Both hold the slashes around the wall: P + w1 + "A_001" is a test, P + w2 alone is a wall
    // placeholder, and P + "//" is a project placeholder.
    const QString w1 = "/01E-0001/", w2 = "/02E-0002/";
    QTest::newRow("first project of a new file")
        << QStringList() << "" << "createProject" << "01-00001" << QStringList{"01-00001//|Seawall|||"};
    QTest::newRow("new project goes in before the current record")
        << QStringList{P + w1 + "A_001", Q + w2 + "A_001"} << Q + w2 + "A_001" << "createProject" << "09-9Z999"
        << QStringList{S(P + w1 + "A_001"), "09-9Z999//|Seawall|||", S(Q + w2 + "A_001")};
    // The navigator shows only wall 02E-0002, yet the two tests of 01E-0001 are renamed as well.
    // The record of the other project lies between them, so the walk has to step over it and go
    // on.
    QTest::newRow("project rename walks walls the filter hides")
        << QStringList{P + w1 + "A_001", Q + "/03E-0003/A_001", P + w2 + "B_001", P + w1 + "A_002"} << P + w2 + "B_001"
        << "changeProject" << "11-1A234"
        << QStringList{"11-1A234/01E-0001/A_001|Renamed|Wall 01E-0001|2110000.25|Soil Nail",
                       S(Q + "/03E-0003/A_001"),
                       "11-1A234/02E-0002/B_001|Renamed|Wall 02E-0002|2110000.25|Soil Nail",
                       "11-1A234/01E-0001/A_002|Renamed|Wall 01E-0001|2110000.25|Soil Nail"};
    QTest::newRow("project delete takes every wall")
        << QStringList{P + w1 + "A_001", Q + "/03E-0003/A_001", P + w2 + "B_001"} << P + w1 + "A_001"
        << "deleteProject" << "" << QStringList{S(Q + "/03E-0003/A_001")};
    // The placeholder itself becomes the wall: the count stays at two and the project's
    // description is kept.
    QTest::newRow("first wall fills the project placeholder")
        << QStringList{P + "//", Q + "//"} << P + "//" << "createWall" << "01E-0012"
        << QStringList{P + "/01E-0012/|About " + P + "|South wall|2110000|", S(Q + "//")};
    // The current record already has a wall, so a new record goes in before it and takes over the
    // project's fields, but no test subject.
    QTest::newRow("second wall is a record of its own")
        << QStringList{P + w1 + "A_001"} << P + w1 + "A_001" << "createWall" << "01E-0012"
        << QStringList{P + "/01E-0012/|About " + P + "|South wall|2110000|", S(P + w1 + "A_001")};
    // The tests of the wall get its new name and northing but keep their subject. A_001 of the
    // other wall has the same test ID and stays as it was.
    QTest::newRow("wall rename walks every test")
        << QStringList{P + w1 + "A_001", P + w2 + "A_001", P + w1 + "A_002"} << P + w1 + "A_001" << "changeWall"
        << "01E-0009"
        << QStringList{P + "/01E-0009/A_001|About " + P + "|South wall|2110000|Soil Nail", S(P + w2 + "A_001"),
                       P + "/01E-0009/A_002|About " + P + "|South wall|2110000|Soil Nail"};
    // Two tests are deleted but one record remains in their place, so that the project and its
    // description are not lost with its last wall.
    QTest::newRow("last wall leaves the project placeholder")
        << QStringList{P + w1 + "A_001", P + w1 + "A_002", Q + "/05E-0005/A_001"} << P + w1 + "A_001"
        << "deleteWall" << "" << QStringList{S(P + "//"), S(Q + "/05E-0005/A_001")};
    // Another wall still carries the project, so no placeholder is left behind.
    QTest::newRow("one of two walls")
        << QStringList{P + w1 + "A_001", P + w2 + "A_001", P + w2 + "A_002"} << P + w2 + "A_001" << "deleteWall" << ""
        << QStringList{S(P + w1 + "A_001")};
    // chopped(9) cuts the nine characters of "Soil Nail" off the expected text, because a new test
    // starts without a subject. What is left ends in 2110000.25 and a separator.
    QTest::newRow("first test fills the wall placeholder")
        << QStringList{P + w1 + "A_001", P + w2} << P + w2 << "createTest" << "B_007"
        << QStringList{S(P + w1 + "A_001"), S(P + w2 + "B_007").chopped(9)};
    QTest::newRow("new test takes project and wall only")
        << QStringList{P + w1 + "A_001"} << P + w1 + "A_001" << "createTest" << "A_002"
        << QStringList{S(P + w1 + "A_002").chopped(9), S(P + w1 + "A_001")};
    QTest::newRow("test rename")
        << QStringList{P + w1 + "A_001", P + w1 + "A_002"} << P + w1 + "A_001" << "renameTest" << "Z_003"
        << QStringList{S(P + w1 + "Z_003"), S(P + w1 + "A_002")};
    // The wall's name and northing survive the last test, as the project's description does for
    // the last wall.
    QTest::newRow("last test leaves the wall placeholder")
        << QStringList{P + w1 + "A_001", P + w2 + "B_001"} << P + w2 + "B_001" << "deleteTest" << ""
        << QStringList{S(P + w1 + "A_001"), S(P + w2)};
    QTest::newRow("one of two tests")
        << QStringList{P + w1 + "A_001", P + w1 + "A_002"} << P + w1 + "A_001" << "deleteTest" << ""
        << QStringList{S(P + w1 + "A_002")};
    // Each copy goes in ahead of the one before: A_003 before A_001, then A_002 before A_003.
    // A_002 exists on the other wall, but counts as new on this one, and the record there is
    // untouched.
    QTest::newRow("duplicate into new IDs, same ID on another wall apart")
        << QStringList{P + w1 + "A_001", P + w2 + "A_002"} << P + w1 + "A_001" << "duplicateTest" << "A_003,A_002"
        << QStringList{S(P + w1 + "A_002"), S(P + w1 + "A_003"), S(P + w1 + "A_001"), S(P + w2 + "A_002")};
}

void TestRecordEdits::edits()
{
    QFETCH(QStringList, records);
    QFETCH(QString, current);
    QFETCH(QString, op);
    QFETCH(QString, arg);
    QFETCH(QStringList, expected);
    Fixture f(records, current);
    RecordEdits edits = f.edits();
    const EditResult r = apply(edits, op, arg);
    // The error text is the failure message, so a refused edit says why it was refused.
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(summaries(f.table), expected);
    // The table is compared in file order but the disk only as a sorted list, since the
    // navigator's order decides how the records are written.
    QCOMPARE(f.onDisk(), sorted(expected));
    // The working order survives the walks in file order.
    QCOMPARE(f.table.indexFieldNames(), kOrder);
    QVERIFY(!f.table.controlsDisabled());
    // A record still being edited or inserted would show here as another state.
    QCOMPARE(f.table.state(), Table::State::Browse);
}

void TestRecordEdits::dataFileEdits()
{
    // The data file's form: posts write through the file's own listener, deletes by the edit.
    Fixture f({P + "/01E-0001/A_001", P + "/01E-0001/A_002", P + "/02E-0002/B_001"}, P + "/01E-0001/A_001");
    // Built with the data file itself and no save function, as opposed to f.edits().
    RecordEdits edits(f.table, *f.file);
    QVERIFY(edits.deleteTest().ok);
    QCOMPARE(f.onDisk(), (QStringList{S(P + "/01E-0001/A_002"), S(P + "/02E-0002/B_001")}));
    // Nothing moves the navigator between these calls: each edit has to leave it on a record the
    // next can work on. This one takes A_002, the last of its wall, and no placeholder remains
    // because 02E-0002 is still there.
    QVERIFY(edits.deleteWall().ok);
    QCOMPARE(f.onDisk(), QStringList{S(P + "/02E-0002/B_001")});
    // Now 02E-0002 is the project's last wall, so its placeholder takes over, and the next call
    // deletes that as well.
    QVERIFY(edits.deleteWall().ok);
    QCOMPARE(f.onDisk(), QStringList{S(P + "//")});
    QVERIFY(edits.deleteProject(P).ok);
    QCOMPARE(f.onDisk(), QStringList());
}

void TestRecordEdits::duplicateCopiesTheDescription_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new ID") << false;
    QTest::newRow("existing ID") << true;
}

void TestRecordEdits::duplicateCopiesTheDescription()
{
    QFETCH(bool, existing);
    // Fields of the copy test (a described, measured soil nail verification test) and of
    // another test of its wall, and whether a copy takes the copy test's value.
    struct Value {
        const char *field, *copy, *other;
        bool taken;
    };
    // The values are compared as exact text after a save and a read, so they have to be written
    // the way the table shows them, such as "1.50" with its zero. The two values of a row differ,
    // which makes it clear whose value a copy holds.
    const Value values[] = {{"TestSubject", "Soil Nail", "Ground Anchor", true},
                            {"TestType", "Verification", "Proof", true},
                            {"TestInclination", "15", "20", true},
                            {"SoilNailLength", "20.5", "12", true},
                            {"EquipmentCalibrationID", "RAM-7", "RAM-2", true},
                            {"EquipmentCalibrationDate", "01/02/2021", "02/03/2020", true},
                            {"EquipmentX03", "1500", "900", true},
                            {"LoadScheduleName", "SN verification", "GA proof", true},
                            {"LoadScheduleLoadIncrement05", "1.50", "1.20", true},
                            {"TestDate", "03/05/2021", "04/06/2022", false},
                            {"TestFirstName", "Ana", "Lee", false},
                            {"TestLastName", "Ruiz", "Park", false},
                            {"TestComments", "Dry hole", "Wet", false},
                            {"TestStation", "12+50", "14+00", false},
                            {"TestElevation", "101.5", "99", false},
                            {"TestNorthing", "2110010", "2110500", false},
                            {"TestEasting", "6100010", "6100500", false},
                            {"TestLatitude", "37.5", "37.6", false},
                            {"TestLongitude", "-122.1", "-122.2", false},
                            {"MeasurementLoad05", "0.125", "0.3", false},
                            {"MeasurementCreep101", "0.2", "0.4", false},
                            {"MeasurementLoadFailurePressure", "3000", "2500", false}};
    Fields copy = record(P + "/01E-0001/A_001"), other = record(P + "/01E-0001/B_002");
    // Gives an existing target another wall name than the copy test, so the later check shows that
    // the wall's fields are overwritten too.
    other.push_back({"WallName", "Old name"});
    for (const Value &v : values) {
        copy.push_back({v.field, v.copy});
        other.push_back({v.field, v.other});
    }
    Fixture f({}, QString());
    addRecord(f.table, copy);
    if (existing)
        addRecord(f.table, other);
    // The records were added after the file was opened, so the project list is filled again before
    // the project is applied and the test searched for.
    f.file->navigator().fillProjects(P);
    f.file->navigator().projectChange();
    QVERIFY(f.table.locate({"TestID"}, {"A_001"}));

    RecordEdits edits = f.edits();
    const EditResult r = edits.duplicateTest({"B_002"});
    QVERIFY2(r.ok, qPrintable(r.error));
    // Duplicating leaves the navigator on the test that was copied, not on the copy.
    QCOMPARE(identityOf(f.table), P + "/01E-0001/A_001");

    ReadBack back(f.path);
    Table &t = back.table;
    // Two in both cases: a new ID adds one record to one, an existing ID is overwritten in place.
    QCOMPARE(t.recordCount(), 2);
    auto field = [&](const QString &test, const QString &name) {
        const bool found = t.locate({"TestID"}, {test});
        // A missing record has to look different from an empty field, or the checks that expect an
        // empty value would pass without the record.
        return found ? t.asString(name) : QStringLiteral("<missing>");
    };
    // The project and wall come from the copy test as well.
    QCOMPARE(field("B_002", "WallName"), QString("Wall 01E-0001"));
    QCOMPARE(field("B_002", "ProjectDescription"), "About " + P);
    // Readings, date, inspector, comments and location are the test's own: empty for a
    // new test, kept for an existing one.
    for (const Value &v : values) {
        const QString own = existing ? QString(v.other) : QString();
        QCOMPARE(field("B_002", v.field), v.taken ? QString(v.copy) : own);
        // The copy test itself has to come through unchanged, including the fields that are not
        // taken.
        QCOMPARE(field("A_001", v.field), QString(v.copy));
    }
}

void TestRecordEdits::failedEdit_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("arg");
    // Counts the changes of the edit from 1, in the way the fixture's failPostAt does.
    QTest::addColumn<int>("failPost");

    // The project's records stand on both sides of one from another project, and one of its walls
    // is hidden by the filter, so taking an edit back has to restore records that are not shown.
    const QStringList three = {P + "/01E-0001/A_001", Q + "/03E-0003/A_001", P + "/02E-0002/B_001",
                               P + "/01E-0001/A_002"};
    const QString cur = P + "/01E-0001/A_002";
    QTest::newRow("project rename") << three << cur << "changeProject" << "11-1A234" << 1;
    QTest::newRow("new project") << three << cur << "createProject" << "09-9Z999" << 1;
    QTest::newRow("new wall") << three << cur << "createWall" << "01E-0012" << 1;
    QTest::newRow("wall rename") << three << cur << "changeWall" << "01E-0009" << 1;
    // The deletes are not posts. As this is the project's only wall, the edit still has a
    // placeholder to write after them, and that is where it fails.
    QTest::newRow("last wall, after the deletes")
        << QStringList{P + "/01E-0001/A_001", P + "/01E-0001/A_002"} << cur << "deleteWall" << "" << 1;
    QTest::newRow("new test") << three << cur << "createTest" << "C_003" << 1;
    QTest::newRow("test rename") << three << cur << "renameTest" << "C_003" << 1;
    // B_001 is the only test of its wall, so the delete is followed by a wall placeholder.
    QTest::newRow("last test, after the delete") << three << P + "/02E-0002/B_001" << "deleteTest" << "" << 1;
    // D_001 and D_002 are in when the third change fails. That one is A_001, an ID that exists
    // already, so the rollback has to remove new records while the old one keeps its values. D_003
    // is never reached.
    QTest::newRow("duplicate, third copy") << three << cur << "duplicateTest" << "D_001,D_002,A_001,D_003" << 3;
}

// A step that throws half way: every record comes back, nothing is written.
void TestRecordEdits::failedEdit()
{
    QFETCH(QStringList, records);
    QFETCH(QString, current);
    QFETCH(QString, op);
    QFETCH(QString, arg);
    QFETCH(int, failPost);
    Fixture f(records, current);
    // The state to come back to is noted before the failure is switched on.
    const QStringList memory = summaries(f.table);
    const QByteArray bytes = readAll(f.path);
    const QString filter = f.table.filter();
    const QString at = identityOf(f.table);
    const int visible = f.table.recordCount();
    f.failPostAt = failPost;

    RecordEdits edits = f.edits();
    const EditResult r = apply(edits, op, arg);
    QVERIFY(!r.ok);
    QVERIFY(!r.applied());
    QCOMPARE(r.error, kDiskFull);
    QCOMPARE(r.message(), kDiskFull + "\n\r" + QString("Nothing was changed."));
    // Counts only the saves asked for by the edit. The data file also listens to the table, and
    // the comparison of the bytes further down covers what it might write.
    QCOMPARE(f.saves, 0);
    // The records, the navigator's filter and order and the current record are as before.
    QCOMPARE(summaries(f.table), memory);
    QCOMPARE(f.table.indexFieldNames(), kOrder);
    QVERIFY(f.table.filtered());
    QCOMPARE(f.table.filter(), filter);
    QCOMPARE(f.table.recordCount(), visible);
    QCOMPARE(identityOf(f.table), at);
    QVERIFY(!f.table.controlsDisabled());
    QCOMPARE(f.table.state(), Table::State::Browse);
    QCOMPARE(readAll(f.path), bytes);
    // After the rollback, memory and disk agree again, so the data file must not think it has
    // something left to save.
    QVERIFY(!f.file->unsavedChanges());

    // The same edit goes through once the step does.
    f.failPostAt = 0;
    // Uses the same RecordEdits object, which therefore may not carry anything over from the
    // failed run.
    QVERIFY(apply(edits, op, arg).ok);
    QCOMPARE(f.onDisk(), sorted(summaries(f.table)));
}

void TestRecordEdits::savingOnce_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("expected");
    // Expected with and without a failing save, since a failed save does not take the edit back.
    const QStringList renamed = {P + "/01E-0009/A_001|About " + P + "|South wall|2110000|Soil Nail",
                                 S(P + "/02E-0002/B_001"),
                                 P + "/01E-0009/A_002|About " + P + "|South wall|2110000|Soil Nail"};
    QTest::newRow("rename") << "changeWall" << false << renamed;
    QTest::newRow("delete") << "deleteProject" << false << QStringList();
    QTest::newRow("rename, save fails") << "changeWall" << true << renamed;
    QTest::newRow("delete, save fails") << "deleteProject" << true << QStringList();
}

void TestRecordEdits::savingOnce()
{
    // A table that no data file writes: the edit saves once, at its end.
    QFETCH(QString, op);
    QFETCH(bool, fails);
    QFETCH(QStringList, expected);
    UserDir dir;
    const QString path = dir.file(QStringLiteral("out.dorvo"));
    TDataModuleDorvo data;
    data.setEvaluation(false);
    Table &t = data.ClientDataSetDorvo;
    for (const QString &r : {P + "/01E-0001/A_001", P + "/02E-0002/B_001", P + "/01E-0001/A_002"})
        addRecord(t, record(r));
    DataPacket::writeFile(t, path);
    const QByteArray bytes = readAll(path);
    // Puts the table on A_001 of 01E-0001, from which apply() reads the wall to change or the
    // project to delete.
    t.first();
    int saves = 0;
    RecordEdits edits(t, [&] {
        // Counted before the throw, so a save that fails counts as one attempt and a second try
        // would be noticed.
        ++saves;
        if (fails)
            throw DorvoError(kDiskFull);
        DataPacket::writeFile(t, path);
    });
    const EditResult r = apply(edits, op, "01E-0009");
    // One save even though the rename changes two records and the delete removes three.
    QCOMPARE(saves, 1);
    // An edit can end in three ways: applied and saved, applied but not saved, or taken back whole
    // as in failedEdit(). Here ok is false for the second, although applied() stays true.
    QCOMPARE(r.ok, !fails);
    // A failed save keeps the change in memory: the file is as it was.
    QVERIFY(r.applied());
    QCOMPARE(r.notSaved, fails);
    QCOMPARE(summaries(t), expected);
    if (fails) {
        QCOMPARE(r.error, kDiskFull);
        QVERIFY(r.message().startsWith(kDiskFull + "\n\rThe change is shown, but the file does not hold it yet."));
        QCOMPARE(readAll(path), bytes);
        return;
    }
    // Compared without sorting: no navigator has reordered this table, so the file has to hold the
    // records in the order expected in memory.
    QCOMPARE(summaries(ReadBack(path).table), expected);
}

// The application object made here depends on the Qt modules linked in, where the guiless form
// always makes a core application. The moc file is included below because the class with Q_OBJECT
// is declared in this source and not in a header.
QTEST_MAIN(TestRecordEdits)
#include "tst_recordedits.moc"
