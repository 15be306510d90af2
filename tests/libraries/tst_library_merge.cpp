// Two programs with the same library open: a save merges what the other program
// saved in the meantime, by calibration ID or schedule name; nothing is lost silently.
#include "LibraryTestUtil.h"
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "model/Common.h"
#include "model/Paths.h"

#include <memory>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// One program's library, calibrations or load schedules.
struct Library {
    // Exactly one of c and l is set, and the other members test c to pick the library. The file is
    // read here, so the moment of construction decides what this program has seen.
    explicit Library(bool calibrations)
    {
        if (calibrations) {
            c = std::make_unique<TDataModuleCalibrations>();
            c->open();
        } else {
            l = std::make_unique<TDataModuleLoads>();
            l->open();
        }
    }
    Table &t() { return c ? c->ClientDataSetCalibrations : l->ClientDataSetLoads; }
    QString key() const { return c ? QStringLiteral("CalibrationID") : QStringLiteral("Name"); }
    QString other() const { return c ? QStringLiteral("NameOfTester") : QStringLiteral("Source"); }
    QString path() const { return c ? c->fileName() : l->fileName(); }
    void add(const QString &k, const QString &v = QStringLiteral("x")) { addRecord(t(), {{key(), k}, {other(), v}}); }
    // Every post saves and merges, so a conflict with the other program comes out of this call as
    // an exception.
    void set(const QString &k, const QString &v)
    {
        // A filter still on could keep the record from being found.
        t().setFiltered(false);
        // QVERIFY returns from this helper only: the test is marked as failed but the caller runs
        // on.
        QVERIFY(t().locate({key()}, {k}));
        t().edit();
        t().setString(other(), v);
        t().post();
    }
    void remove(const QString &k)
    {
        QVERIFY(t().locate({key()}, {k}));
        t().deleteRecord();
    }
    // key=value of every record, sorted.
    static QStringList contents(Table &table, const QString &key, const QString &other)
    {
        QStringList out;
        for (const Row *row : table.rowsInOrder()) {
            const Record r = table.recordOf(row);
            out << r.asString(table.schema().require(key)) + u'=' + r.asString(table.schema().require(other));
        }
        // The two programs may hold their records in different orders; sorting lets the lists be
        // compared by content alone.
        out.sort();
        return out;
    }
    QStringList contents() { return contents(t(), key(), other()); }
    QStringList fileContents()
    {
        // Reads into a table of its own, so looking at the file changes neither program's records
        // nor what it knows of the file.
        Table file(t().schema());
        file.createDataSet();
        DataPacket::readFile(file, path());
        return contents(file, key(), other());
    }
    std::unique_ptr<TDataModuleCalibrations> c;
    std::unique_ptr<TDataModuleLoads> l;
};

} // namespace

class TestLibraryMerge : public QObject {
    Q_OBJECT
private slots:
    void bothAddRecords_data();
    void bothAddRecords();
    void changesOfOneAreKeptByTheOther_data() { bothAddRecords_data(); }
    void changesOfOneAreKeptByTheOther();
    void bothChangeOneRecord_data() { bothAddRecords_data(); }
    void bothChangeOneRecord();
};

// The rows for all three tests; true picks the calibrations.
void TestLibraryMerge::bothAddRecords_data()
{
    QTest::addColumn<bool>("calibrations");
    QTest::newRow("calibration library") << true;
    QTest::newRow("load schedule library") << false;
}

void TestLibraryMerge::bothAddRecords()
{
    QFETCH(bool, calibrations);
    UserDir dir;
    // Both open before anything is saved, so neither has seen the other's record when it adds its
    // own.
    Library a(calibrations), b(calibrations);
    a.add("from A");
    b.add("from B");
    // B's save found A's record in the file and kept it.
    QCOMPARE(a.fileContents(), (QStringList{"from A=x", "from B=x"}));
    QCOMPARE(b.contents(), (QStringList{"from A=x", "from B=x"}));
    // A's next save brings B's record into A.
    a.set("from A", "y");
    QCOMPARE(a.contents(), (QStringList{"from A=y", "from B=x"}));
    QCOMPARE(a.fileContents(), (QStringList{"from A=y", "from B=x"}));
}

void TestLibraryMerge::changesOfOneAreKeptByTheOther()
{
    QFETCH(bool, calibrations);
    UserDir dir;
    {
        // The block closes this library before the two programs open, so both start from the same
        // three saved records.
        Library first(calibrations);
        for (const char *k : {"one", "two", "three"})
            first.add(k);
    }
    Library a(calibrations), b(calibrations);
    // A deletes one and changes two; B, which saw neither, changes three and adds four.
    a.remove("one");
    a.set("two", "changed by A");
    b.set("three", "changed by B");
    // B still held "one" and the old "two" in memory. As it had changed neither, its save takes
    // over A's delete and A's new value instead of writing its own copies back.
    QCOMPARE(b.fileContents(), (QStringList{"three=changed by B", "two=changed by A"}));
    b.add("four");
    QCOMPARE(b.contents(), (QStringList{"four=x", "three=changed by B", "two=changed by A"}));
    // No conflict arises, since B took over "two" without changing it. The save also brings B's
    // "three" and "four" to A.
    a.set("two", "changed again by A");
    QCOMPARE(a.fileContents(), (QStringList{"four=x", "three=changed by B", "two=changed again by A"}));
}

// Both programs change the same record from the same starting value, the one case where a merge
// can't keep both.
void TestLibraryMerge::bothChangeOneRecord()
{
    QFETCH(bool, calibrations);
    UserDir dir;
    {
        Library first(calibrations);
        first.add("shared");
        first.add("other");
    }
    Library a(calibrations), b(calibrations);
    a.set("shared", "A's");
    a.add("new in A");
    // B's save keeps its own version of the record both changed and says so.
    try {
        // The exception is the expected outcome; without it the next line fails the test.
        b.set("shared", "B's");
        QFAIL("no message about the record both programs changed");
    } catch (const DorvoError &e) {
        // The user has to learn which record and which file are concerned, so the message must
        // hold both.
        QVERIFY2(e.message().contains("shared") && e.message().contains(b.path()), qPrintable(e.message()));
    }
    // The message does not mean that the save failed: B's version is in the file, together with
    // the record A added.
    QCOMPARE(b.fileContents(), (QStringList{"new in A=x", "other=x", "shared=B's"}));
}

QTEST_GUILESS_MAIN(TestLibraryMerge)
#include "tst_library_merge.moc"
