/*
 * Exercises the record table through its cursor: sorting, filtering, locating, editing,
 * notifications, clones and the order in which rows are written. Each test builds a fresh data
 * module and works on its ClientDataSetDorvo, so no state passes from one test to the next. Many
 * begin with fill, whose five records are scattered so that file order and sorted order give
 * different results. Edits, posts and deletions act on the current record, so the cursor moves
 * before them are part of the setup and cannot be reordered freely.
 */
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace Dorvo;
using Dorvo::Test::addRecord;
using Dorvo::Test::addTest;
using Dorvo::Test::identities;

class TestTable : public QObject {
    Q_OBJECT
private slots:
    void sortByFieldList_data();
    void sortByFieldList();
    void columnMoveResorts();
    void fileOrderInsertAndAppend();
    void postRepositionsInSortOrder();
    void filterSelectsWall();
    void filterValueWithQuote();
    void filterRejectsOtherForms_data();
    void filterRejectsOtherForms();
    void locate_data();
    void locate();
    void bookmarks();
    void cursorEnds();
    void cancelRestores();
    void deleteMovesToNext();
    void readOnlyRefusesEdits();
    void events();
    void suspendNotifications();
    void postTellsWhatChanged_data();
    void postTellsWhatChanged();
    void subscriptionsEndAndPause();
    void cloneKeepsOwnCursor();
    void setStringRejectsNonNumbers_data();
    void setStringRejectsNonNumbers();
    void writerOrderIsAStableSortOfTheFileOrder_data();
    void writerOrderIsAStableSortOfTheFileOrder();
};

// Records of three walls of two projects, deliberately out of order.
static void fill(Table &t)
{
    // The file order is B_002, A_002, A_001, C_001, A_003. The expected lists below, including
    // those that break ties by file order, depend on this sequence.
    addTest(t, "04-BBBBB", "53E-0002", "B_002", "Soil Nail", "Proof");
    addTest(t, "04-AAAAA", "53E-0001", "A_002", "Ground Anchor", "Performance");
    addTest(t, "04-AAAAA", "53E-0001", "A_001", "Soil Nail", "Verification");
    addTest(t, "04-AAAAA", "53E-0001", "C_001", "Ground Anchor", "Proof");
    addTest(t, "04-BBBBB", "53E-0002", "A_003", "Soil Nail", "Verification");
    // A number to sort by: two tests without one, two with the same.
    const QMap<QString, QString> diameters{{"B_002", "12"}, {"A_001", "8.5"}, {"C_001", "12"}};
    // Callers choose their sort order after fill. With an order on TestHoleDiameter already set,
    // each post could move the record under the cursor, and the walk could skip or repeat records.
    for (t.first(); !t.eof(); t.next()) {
        if (!diameters.contains(t.asString("TestID")))
            continue;
        t.edit();
        // The values differ in order as text and as numbers: "12" comes before "8.5" as text but
        // after it as a number, so a sort that compares text fails the number rows.
        t.setString("TestHoleDiameter", diameters.value(t.asString("TestID")));
        t.post();
    }
}

void TestTable::sortByFieldList_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("tests");
    QTest::newRow("test id") << "TestID;" << QStringList{"A_001", "A_002", "A_003", "B_002", "C_001"};
    QTest::newRow("working order") << "TestID;TestSubject;TestType;"
                                   << QStringList{"A_001", "A_002", "A_003", "B_002", "C_001"};
    // Performance (A_002) comes before Proof (B_002, C_001) and Verification (A_001, A_003);
    // within one type the test ID decides.
    QTest::newRow("type first") << "TestType;TestID;TestSubject;"
                                << QStringList{"A_002", "B_002", "C_001", "A_001", "A_003"};
    QTest::newRow("no trailing semicolon") << "TestSubject;TestID"
                                           << QStringList{"A_002", "C_001", "A_001", "A_003", "B_002"};
    QTest::newRow("file order") << "" << QStringList{"B_002", "A_002", "A_001", "C_001", "A_003"};
    // A_002 and A_003 have no diameter and come before 8.5 (A_001) and the two records with 12.
    QTest::newRow("a number, the empty first") << "TestHoleDiameter;TestID"
                                              << QStringList{"A_002", "A_003", "A_001", "B_002", "C_001"};
    // With no second field, B_002 comes before C_001 because it was added first; the two empty
    // records keep their file order in the same way.
    QTest::newRow("a number, ties in file order") << "TestHoleDiameter"
                                                  << QStringList{"A_002", "A_003", "A_001", "B_002", "C_001"};
    // The number is compared only within one subject: A_002 (empty) and C_001 (12) for Ground
    // Anchor, then A_003 (empty), A_001 (8.5) and B_002 (12) for Soil Nail.
    QTest::newRow("a number after a text") << "TestSubject;TestHoleDiameter"
                                           << QStringList{"A_002", "C_001", "A_003", "A_001", "B_002"};
}

void TestTable::sortByFieldList()
{
    QFETCH(QString, order);
    QFETCH(QStringList, tests);
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fill(t);
    t.setIndexFieldNames(order);
    QStringList got;
    // The walk uses the cursor, so it checks that next() follows the sort order and that eof()
    // ends the loop after the last record.
    for (t.first(); !t.eof(); t.next())
        got << t.asString("TestID");
    QCOMPARE(got, tests);
}

void TestTable::columnMoveResorts()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fill(t);
    // Type dragged before ID; calculated result columns are skipped.
    t.sortByColumns({"TestType", "TestID", "TestSubject", "Calculated-SummaryPulloutResult",
                     "Calculated-SummaryConclusion"});
    QCOMPARE(t.indexFieldNames(), QString("TestType;TestID;TestSubject;"));
    // Sorting by columns leaves the cursor on the first record of the new order, counted from 1.
    // That is A_002, the only Performance test.
    QCOMPARE(t.recNo(), 1);
    QCOMPARE(t.asString("TestID"), QString("A_002"));
    // The Summary column in front of ID changes nothing.
    t.sortByColumns({"Calculated-SummaryConclusion", "TestID", "TestSubject", "TestType"});
    QCOMPARE(t.indexFieldNames(), QString("TestID;TestSubject;TestType;"));
}

void TestTable::fileOrderInsertAndAppend()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    addTest(t, "P", "W", "T1");
    addTest(t, "P", "W", "T3");
    t.first();
    t.next(); // on T3
    // insert() puts the new record before the current one, so from T3 it lands between T1 and T3.
    // An append would have put it after T3.
    t.insert();
    t.setString("ProjectShortName", "P");
    t.setString("WallID", "W");
    t.setString("TestID", "T2");
    t.post();
    // After the post the cursor stays on the new record.
    QCOMPARE(t.asString("TestID"), QString("T2"));
    QCOMPARE(identities(t), (QStringList{"P/W/T1", "P/W/T2", "P/W/T3"}));
}

void TestTable::postRepositionsInSortOrder()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fill(t);
    t.setIndexFieldNames("TestID;");
    t.first(); // A_001
    t.edit();
    t.setString("TestID", "Z_001");
    // The new key sends the record from position 1 to position 5, and the cursor goes with it. A
    // caller stepping on with next() after such a post is therefore at the end, not at the old
    // neighbour.
    t.post();
    QCOMPARE(t.asString("TestID"), QString("Z_001"));
    QCOMPARE(t.recNo(), 5);
    t.first();
    QCOMPARE(t.asString("TestID"), QString("A_002"));
}

void TestTable::filterSelectsWall()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fill(t);
    t.setIndexFieldNames("TestID;");
    t.setFilter("ProjectShortName = '04-AAAAA' and WallID = '53E-0001'");
    QCOMPARE(t.recordCount(), 5); // not yet on
    // Setting the text and switching the filter on are separate steps; only now does the count
    // fall from five to the three tests of the wall.
    t.setFiltered(true);
    QCOMPARE(t.recordCount(), 3);
    QCOMPARE(identities(t), (QStringList{"04-AAAAA/53E-0001/A_001", "04-AAAAA/53E-0001/A_002",
                                         "04-AAAAA/53E-0001/C_001"}));
    // A posted record that leaves the filter leaves the view.
    t.first();
    t.edit();
    t.setString("WallID", "53E-0009");
    // WallID is not part of the sort order here, so only the filter can take this record out of
    // the view. It still exists, as the count of 5 with the filter off shows.
    t.post();
    QCOMPARE(t.recordCount(), 2);
    t.setFiltered(false);
    QCOMPARE(t.recordCount(), 5);
}

void TestTable::filterValueWithQuote()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    addTest(t, "O'B", "W1", "A_001");
    addTest(t, "a' or 'b", "W1", "A_002");
    addTest(t, "X", "W1", "A_003");
    // filterText has to write the quote in O'B so that it does not end the quoted value early.
    t.setFilter(Table::filterText({{"ProjectShortName", "O'B"}}));
    t.setFiltered(true);
    QCOMPARE(identities(t), QStringList{"O'B/W1/A_001"});
    // The filter is already on, so the new text takes effect at once and the cursor lands on the
    // one record that matches.
    t.setFilter(Table::filterText({{"ProjectShortName", "a' or 'b"}}));
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(t.asString("TestID"), QString("A_002"));
    // An injected condition in a value selects nothing beyond its own equality.
    t.setFilter(Table::filterText({{"ProjectShortName", "X' and WallID = 'W1"}}));
    // The record X does lie on wall W1. If the quotes in the value were taken as syntax, the text
    // would read as two true conditions and select it; taken as one project name, it matches
    // nothing.
    QCOMPARE(t.recordCount(), 0);
}

void TestTable::filterRejectsOtherForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unterminated") << "ProjectShortName = 'abc";
    QTest::newRow("unknown field") << "Nope = 'a'";
    // Conditions joined with "and" are accepted elsewhere in these tests; "or" is refused with an
    // error rather than read in part.
    QTest::newRow("or") << "WallID = 'a' or WallID = 'b'";
    QTest::newRow("no quotes") << "WallID = a";
    QTest::newRow("dangling and") << "WallID = 'a' and";
}

void TestTable::filterRejectsOtherForms()
{
    QFETCH(QString, text);
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fill(t);
    // A valid filter is set first, so the test can show that a refused text leaves the earlier one
    // in place.
    t.setFilter("WallID = '53E-0001'");
    QVERIFY_THROWS_EXCEPTION(DorvoError, t.setFilter(text));
    QCOMPARE(t.filter(), QString("WallID = '53E-0001'"));
}

// The last column is where the cursor ends. A search that finds nothing leaves it on B_002, where
// each row starts.
void TestTable::locate_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("test");
    const QStringList key3 = {"ProjectShortName", "WallID", "TestID"};
    QTest::newRow("three keys") << key3 << QStringList{"04-AAAAA", "53E-0001", "C_001"} << true << "C_001";
    // Matching is by exact case: c_001 does not find C_001.
    QTest::newRow("case differs") << key3 << QStringList{"04-AAAAA", "53E-0001", "c_001"} << false << "B_002";
    // Wall 53E-0002 has both A_003 and B_002. The cursor already stands on B_002, yet A_003 is
    // found, so the search runs from the top of the sort order and not from the current record.
    QTest::newRow("one key, first in order") << QStringList{"WallID"} << QStringList{"53E-0002"} << true << "A_003";
    // A_00 begins three of the test IDs but equals none, and only whole values count.
    QTest::newRow("partial text") << QStringList{"TestID"} << QStringList{"A_00"} << false << "B_002";
    QTest::newRow("four keys") << QStringList{"ProjectShortName", "WallID", "TestSubject", "TestType"}
                               << QStringList{"04-AAAAA", "53E-0001", "Ground Anchor", "Proof"} << true << "C_001";
}

void TestTable::locate()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, values);
    QFETCH(bool, found);
    QFETCH(QString, test);
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fill(t);
    t.setIndexFieldNames("TestID;");
    t.first();
    t.next();
    t.next();
    t.next(); // B_002
    // Keys gather in the data module with each addKey, so old ones are cleared before a new
    // search. Fields and values are paired by index and need lists of equal length.
    data.clearKeys();
    for (int i = 0; i < fields.size(); ++i)
        data.addKey(fields[i], values[i]);
    QCOMPARE(data.locateKeys(), found);
    QCOMPARE(t.asString("TestID"), test);
}

void TestTable::bookmarks()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fill(t);
    t.setIndexFieldNames("TestID;");
    t.last();
    // A bookmark marks the record, not its position. C_001 is fifth by test ID but third by type,
    // where it shares Proof with B_002, and the bookmark still leads to it.
    const auto bm = t.bookmark();
    t.first();
    t.setIndexFieldNames("TestType;");
    QVERIFY(t.gotoBookmark(bm));
    QCOMPARE(t.asString("TestID"), QString("C_001"));
    t.deleteRecord();
    // Once its record is deleted a bookmark leads nowhere, and the false result is the only sign
    // of it, so callers need to check it.
    QVERIFY(!t.gotoBookmark(bm));
}

void TestTable::cursorEnds()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    t.first();
    // An empty table is at both ends at once, so a loop that runs until eof() does not enter its
    // body.
    QVERIFY(t.eof() && t.bof());
    QCOMPARE(t.recordCount(), 0);
    QCOMPARE(t.asString("TestID"), QString()); // an empty table reads empty
    addTest(t, "P", "W", "T1");
    addTest(t, "P", "W", "T2");
    t.first();
    QVERIFY(!t.eof());
    // eof() turns true only when a step past the last record is tried. With two records the first
    // next() reaches T2 and is not yet at the end; the second sets eof() and leaves the cursor on
    // T2. Loops would miss the last record if eof() were true on reaching it.
    t.next();
    QVERIFY(!t.eof());
    t.next();
    QVERIFY(t.eof());
    QCOMPARE(t.asString("TestID"), QString("T2"));
}

void TestTable::cancelRestores()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    addTest(t, "P", "W", "T1");
    t.edit();
    t.setString("TestID", "T9");
    // A value set during an edit can be read back before it is posted.
    QCOMPARE(t.asString("TestID"), QString("T9"));
    t.cancel();
    QCOMPARE(t.asString("TestID"), QString("T1"));
    // Cancelling an insert drops the new record altogether, so the count stays 1 and no blank
    // record is left.
    t.insert();
    t.cancel();
    QCOMPARE(t.recordCount(), 1);
}

void TestTable::deleteMovesToNext()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fill(t);
    t.setIndexFieldNames("TestID;");
    t.first();
    t.next(); // A_002
    // The cursor moves to the record that followed the deleted one, so a loop that deletes must
    // not call next() as well or it would skip a record.
    t.deleteRecord();
    QCOMPARE(t.asString("TestID"), QString("A_003"));
    t.last();
    // C_001 is last and has no follower, so the cursor falls back to the record before it, B_002.
    // Left over are A_001, A_003 and B_002.
    t.deleteRecord();
    QCOMPARE(t.asString("TestID"), QString("B_002"));
    QCOMPARE(t.recordCount(), 3);
}

void TestTable::readOnlyRefusesEdits()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    addTest(t, "P", "W", "T1");
    // Editing, appending, deleting and setting a value each have to throw by themselves, and the
    // old value must survive all four attempts.
    t.setReadOnly(true);
    QVERIFY_THROWS_EXCEPTION(DorvoError, t.edit());
    QVERIFY_THROWS_EXCEPTION(DorvoError, t.append());
    QVERIFY_THROWS_EXCEPTION(DorvoError, t.deleteRecord());
    QVERIFY_THROWS_EXCEPTION(DorvoError, t.setString("TestID", "X"));
    QCOMPARE(t.asString("TestID"), QString("T1"));
    t.setReadOnly(false);
    t.edit();
    t.setString("TestID", "T2");
    t.post();
    QCOMPARE(t.asString("TestID"), QString("T2"));
}

void TestTable::events()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    // The list is declared before the subscription, so it is destroyed after it and the handler
    // has a live list for as long as it can be called.
    QList<TableEvent> seen;
    const Subscription sub = t.subscribe([&](const TableChange &c) { seen << c.event; });
    addTest(t, "P", "W", "T1");
    addTest(t, "P", "W", "T2");
    seen.clear();
    t.first();
    QCOMPARE(seen, QList<TableEvent>{TableEvent::AfterScroll});
    seen.clear();
    t.edit();
    t.setString("TestType", "Proof");
    t.post();
    // setString raises no event of its own among these: one edit followed by one post gives
    // exactly two events.
    QCOMPARE(seen, (QList<TableEvent>{TableEvent::AfterEdit, TableEvent::AfterPost}));
    seen.clear();
    t.edit();
    t.cancel();
    t.deleteRecord();
    // A deletion reports AfterDelete alone, with no AfterScroll, although the cursor then stands
    // on another record. A listener that follows the current record has to handle both events.
    QCOMPARE(seen, (QList<TableEvent>{TableEvent::AfterEdit, TableEvent::AfterCancel, TableEvent::AfterDelete}));
}

// A post names its record and, when it changed one stored field, that field; the stored
// generation moves only when stored values changed.
void TestTable::postTellsWhatChanged_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("field"); // "" none, "*" several
    QTest::newRow("one text") << QStringList{"TestType"} << QStringList{"Performance"} << "TestType";
    QTest::newRow("one number") << QStringList{"SoilNailLength"} << QStringList{"30"} << "SoilNailLength";
    // Going from 25 to no value counts as a change of that field.
    QTest::newRow("number emptied") << QStringList{"SoilNailLength"} << QStringList{""} << "SoilNailLength";
    QTest::newRow("same value again") << QStringList{"TestType"} << QStringList{"Proof"} << "";
    QTest::newRow("two fields") << QStringList{"TestType", "SoilNailLength"} << QStringList{"Performance", "30"} << "*";
    // The post compares the record with its state before the edit, not each setString call, so a
    // value that is changed and put back counts as no change.
    QTest::newRow("changed and changed back") << QStringList{"TestType", "TestType"}
                                              << QStringList{"Performance", "Proof"} << "";
}

void TestTable::postTellsWhatChanged()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, values);
    QFETCH(QString, field);
    TDataModuleDorvo data;
    data.setEvaluation(false);
    Table &t = data.ClientDataSetDorvo;
    addTest(t, "P", "W", "T1", "Soil Nail", "Proof");
    t.edit();
    // The record starts with type Proof and length 25. Whether a row of the test data is a change
    // is measured against these values.
    t.setString("SoilNailLength", "25");
    t.post();
    QList<TableChange> seen;
    const Subscription sub = t.subscribe([&](const TableChange &c) {
        if (c.event == TableEvent::AfterPost)
            seen << c;
    });
    // The generation is taken after the setup post, which itself changed a stored value.
    const quint64 generation = t.storedGeneration();
    t.edit();
    for (int i = 0; i < fields.size(); ++i)
        t.setString(fields[i], values[i]);
    t.post();
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen[0].row != 0);
    // The text from the test data becomes the number a listener sees: empty for kNoField, a star
    // for kManyFields, otherwise the index of the named field.
    const int expected = field.isEmpty() ? TableChange::kNoField
                         : field == "*"  ? TableChange::kManyFields
                                         : t.fieldIndex(field);
    QCOMPARE(seen[0].field, expected);
    QCOMPARE(t.storedGeneration() != generation, !field.isEmpty());
}

void TestTable::subscriptionsEndAndPause()
{
    TDataModuleDorvo data;
    data.setEvaluation(false);
    Table &t = data.ClientDataSetDorvo;
    addTest(t, "P", "W", "T1");
    addTest(t, "P", "W", "T2");
    int a = 0, b = 0;
    Subscription first = t.subscribe([&](const TableChange &) { ++a; });
    // Declared outside the block because the handler of third refers to it and is set up before
    // second gets its subscription.
    Subscription second;
    {
        // A handler ending another subscription during a walk stops its calls at once.
        Subscription third = t.subscribe([&](const TableChange &) { second.reset(); });
        // second subscribes after third, so its handler comes later in the walk. By then third has
        // reset it, and b stays 0.
        second = t.subscribe([&](const TableChange &) { ++b; });
        t.first();
        QCOMPARE(a, 1);
        QCOMPARE(b, 0);
    }
    // Changes made during a pause are not delivered later: a stays 1 through next(), and after
    // resuming, prior() brings it to 2, not 3.
    first.setPaused(true);
    t.next();
    QCOMPARE(a, 1);
    first.setPaused(false);
    t.prior();
    QCOMPARE(a, 2);
    // A subscription outliving its table is harmless.
    auto other = std::make_unique<TDataModuleDorvo>();
    Subscription late = other->ClientDataSetDorvo.subscribe([](const TableChange &) {});
    other.reset();
    // The table is already gone when the subscription is ended, so ending it must not reach back
    // into the table.
    late.reset();
    QVERIFY(!late.connected());
}

void TestTable::suspendNotifications()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    int changed = 0;
    const Subscription sub = t.subscribe([&](const TableChange &c) {
        if (c.event == TableEvent::DataChanged)
            ++changed;
    });
    // Calls to disableControls are counted. Two of them need two calls to enableControls, and
    // DataChanged is sent once, when the last one is undone.
    t.disableControls();
    t.disableControls();
    QVERIFY(t.controlsDisabled());
    t.enableControls();
    QVERIFY(t.controlsDisabled());
    QCOMPARE(changed, 0);
    t.enableControls();
    QVERIFY(!t.controlsDisabled());
    QCOMPARE(changed, 1);
}

void TestTable::cloneKeepsOwnCursor()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    addRecord(t, {{"ProjectShortName", "P2"}, {"ProjectID", "0400000002"}, {"WallID", "W1"}, {"TestID", "A_001"}});
    addRecord(t, {{"ProjectShortName", "P1"}, {"ProjectID", "0400000001"}, {"WallID", "W2"}, {"TestID", "A_001"}});
    addRecord(t, {{"ProjectShortName", "P1"}, {"ProjectID", "0400000001"}, {"WallID", "W1"}, {"TestID", "B_001"}});
    // The filter leaves only the P2 record in view, which makes it the current record that is
    // bookmarked and later deleted.
    t.setFilter("ProjectShortName = 'P2'");
    t.setFiltered(true);
    const auto bm = t.bookmark();
    // By project ID, wall and test the clone holds 0400000001/W1/B_001, then 0400000001/W2/A_001,
    // then 0400000002/W1/A_001. Its positions count from 0, so W2 is found at 1.
    TableClone clone(t, "ProjectID;WallID;TestID");
    QCOMPARE(clone.recordCount(), 3); // the clone ignores the filter
    QCOMPARE(clone.record(0).asString(testFields().WallID), QString("W1"));
    QCOMPARE(clone.record(0).asString(testFields().TestID), QString("B_001"));
    QVERIFY(clone.locate({"WallID"}, {"W2"}));
    QCOMPARE(clone.position(), 1);
    // Locating in the clone moved only the clone's cursor; the table still stands on the same
    // record.
    QCOMPARE(t.bookmark(), bm);
    // Deleting through the table refreshes the clone on its next read.
    t.deleteRecord();
    QCOMPARE(clone.recordCount(), 2);
}

void TestTable::setStringRejectsNonNumbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("float") << "WallBegNorthing" << "abc";
    // The whole text has to be a number; 12x is not cut down to 12.
    QTest::newRow("float with garbage") << "WallBegNorthing" << "12x";
    // 1.5 is a number, but this field takes whole numbers, and the text is refused rather than
    // rounded.
    QTest::newRow("integer") << "TestInclination" << "1.5";
    QTest::newRow("date") << "TestDate" << "13/45/2024";
}

void TestTable::setStringRejectsNonNumbers()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    t.append();
    // An empty text is accepted for each of these types and clears the field. That gives the later
    // check a known starting point: a refused text must leave the field null, not zero.
    t.setString(field, "");
    QVERIFY_THROWS_EXCEPTION(DorvoError, t.setString(field, text));
    QVERIFY(t.isNull(t.fieldIndex(field)));
    t.cancel();
}


// The writer's order (rowsInOrder) is the sort order with ties in file order, whether it
// was taken from the sorted view or sorted on its own, and after posts that move records.
void TestTable::writerOrderIsAStableSortOfTheFileOrder_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("posts");
    QTest::newRow("every record in the view") << QString() << 0;
    QTest::newRow("a filtered view") << "WallID = 'W2'" << 0;
    QTest::newRow("posts that move records") << QString() << 5;
}

void TestTable::writerOrderIsAStableSortOfTheFileOrder()
{
    QFETCH(QString, filter);
    QFETCH(int, posts);
    TDataModuleDorvo data;
    data.setEvaluation(false);
    Table &t = data.ClientDataSetDorvo;
    t.createDataSet();
    // Many ties, in a scattered file order.
    for (int i = 0; i < 40; ++i)
        addTest(t, "P", QStringLiteral("W%1").arg((i * 7) % 4), QStringLiteral("T%1").arg(i, 2, 10, QChar(u'0')));
    // The walls (i * 7) % 4 run 0, 3, 2, 1 and repeat, so each wall has 10 of the 40 records. The
    // filtered view shows 10 of them, while the writer's order must still cover all 40.
    if (!filter.isEmpty()) {
        t.setFilter(filter);
        t.setFiltered(true);
    }
    t.setIndexFieldNames("WallID");
    for (int i = 0; i < posts; ++i) {
        // Not each post moves its record. The first writes W0 to a record of W0 and leaves it in
        // place; the second takes position 11, a record of W1, and sends it to W3. Both cases have
        // to keep ties in file order.
        t.moveTo((i * 11) % t.recordCount());
        t.edit();
        t.setString("WallID", QStringLiteral("W%1").arg((i * 3) % 4));
        t.post();
    }
    const int wall = t.fieldIndex("WallID");
    // An empty list of sort fields gives the rows in file order, the base from which the expected
    // order is sorted.
    std::vector<const Row *> expected = t.rowsInOrder(std::vector<int>());
    // The sort has to be stable: the comparison looks at the wall alone, and std::sort would be
    // free to shuffle the many records that share one.
    std::stable_sort(expected.begin(), expected.end(), [&](const Row *a, const Row *b) {
        return t.recordOf(a).asString(wall) < t.recordOf(b).asString(wall);
    });
    // The vectors hold pointers, so this compares the very rows and their places, not just equal
    // contents.
    QVERIFY(t.rowsInOrder() == expected);
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated meta-object code is
// included at the end, after the class is complete.
QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
