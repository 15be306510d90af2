// The field sheet: its numbers are the calculation pass's, shown as the Measurements
// panel shows them; one page per test; the creep holds' times; a test without a schedule.
#include "support/TestSupport.h"

#include "drawing/FieldSheet.h"
#include "drawing/Report.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "session/Session.h"
#include "session/SummaryText.h"
#include "storage/DataPacket.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Dorvo;

namespace {

// DORVO_SAMPLES has to expand to a string literal, since it is joined to the file name at compile
// time.
const QString kDemo = QStringLiteral(DORVO_SAMPLES "/demo.dorvo");

// The text of one page (all when 0), blanks squeezed, as pdftotext reads it.
QString pdfText(const QString &path, int page = 0)
{
    // The page number goes in as both the first and the last page, so 0 asks for the whole
    // document and 2 for page 2 alone.
    return Test::squeezed(Test::pdfText(path, page, page));
}

using Test::pdfPages;

// Gives each step as one line in the order increment, hold, ram, gauge, with single blanks
// between. The squeezed PDF text has the same form, so a line such as "0.25 10 6.00 263" can be
// searched for there as it stands.
QStringList stepTexts(const FieldSheetPage &page)
{
    QStringList rows;
    for (const FieldSheetStep &s : page.steps)
        rows << QStringList{s.increment, s.hold, s.ram, s.gauge}.join(u' ');
    return rows;
}

} // namespace

// Qt Test runs the slots in the order declared, on one object, so the loaded table, the movement
// unit and the folder are shared by all of them. A test that edits or adds a record has to put the
// table back, because later ones look up demo records by key and count rows. A slot ending in
// _data supplies the rows that its namesake reads with QFETCH.
class TestFieldSheet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stepsAreThePassNumbers_data();
    void stepsAreThePassNumbers();
    void knownSteps_data();
    void knownSteps();
    void creepHolds();
    void calibrationAge_data();
    void calibrationAge();
    void withoutSchedule();
    void longScheduleKeepsRowsWritable();
    void onePagePerTest();
    void failedSaveLeavesNoFile();

private:
    // Null unless exactly one record matches, so check the result before using it.
    const Row *row(const QString &wall, const QString &test);
    std::vector<const Row *> rows(const QString &wall = {}, const QString &test = {}) const;

    Test::UserDir user;
    QTemporaryDir dir;
    TDataModuleDorvo data;
    // Built from data, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    Session session{data};
};

void TestFieldSheet::initTestCase()
{
    // A failure here stops the run before the first test, with one clear message instead of a
    // failure in each test that reads a PDF.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) is needed to read the sheets");
    // Loaded once for the whole run.
    DataPacket::readFile(data.ClientDataSetDorvo, kDemo);
}

// With both arguments left empty the tests use this as the list of all demo records; a wall and a
// test narrow it to one.
std::vector<const Row *> TestFieldSheet::rows(const QString &wall, const QString &test) const
{
    const Table &table = data.ClientDataSetDorvo;
    return reportRows(table, table.parseFieldList(QStringLiteral("ProjectShortName;WallID;TestID")), wall, test);
}

const Row *TestFieldSheet::row(const QString &wall, const QString &test)
{
    const auto found = rows(wall, test);
    // Two matches give null just as none does, so a stray duplicate can't be taken for the wanted
    // record. withoutSchedule also relies on the null to show that its record is gone.
    return found.size() == 1 ? found.front() : nullptr;
}

// Every step of every demo test, in both movement units: what the panel shows of the
// calculated ram force and gauge pressure, and the schedule's factor and hold time.
void TestFieldSheet::stepsAreThePassNumbers_data()
{
    QTest::addColumn<bool>("thou");
    QTest::newRow("inches") << false;
    QTest::newRow("thou") << true;
}

void TestFieldSheet::stepsAreThePassNumbers()
{
    QFETCH(bool, thou);
    data.setThou(thou);
    const TestFields &f = testFields();
    const Table &table = data.ClientDataSetDorvo;
    int withSteps = 0;
    for (const Row *r : rows()) {
        const Record rec = table.recordOf(r);
        const FieldSheetPage page = fieldSheetPage(data, rec);
        const QString name = rec.asString(f.WallID) + u'/' + rec.asString(f.TestID);
        QCOMPARE(int(page.steps.size()), rec.asInteger(f.LoadScheduleLoadCount));
        // The record's field arrays count from 1 and the page's steps from 0, so steps[0] belongs
        // to CalcLoadRam[1].
        for (size_t n = 1; n <= page.steps.size(); ++n) {
            const FieldSheetStep &s = page.steps[n - 1];
            // Checked first because two empty texts would compare equal below and hide a force or
            // pressure that was never calculated.
            QVERIFY2(!s.ram.isEmpty() && !s.gauge.isEmpty(), qPrintable(name));
            QCOMPARE(s.ram, data.displayText(rec, f.CalcLoadRam[n]));
            QCOMPARE(s.gauge, data.displayText(rec, f.CalcLoadGauge[n]));
            QCOMPARE(s.increment, data.displayText(rec, f.LoadScheduleLoadIncrement[n]));
            QCOMPARE(s.hold, data.displayText(rec, f.LoadScheduleHoldTime[n]));
        }
        withSteps += page.steps.empty() ? 0 : 1;
        QCOMPARE(page.movementUnit, thou ? QStringLiteral("thou") : QStringLiteral("inches"));
    }
    // Without this the test would pass having compared nothing, if no demo test had a load step.
    QVERIFY(withSteps > 0);
    // Back to inches, as the tests that follow share the same data.
    data.setThou(false);
}

// Rows read off the pressure line by hand: force = slope x pressure + intercept.
void TestFieldSheet::knownSteps_data()
{
    QTest::addColumn<QString>("wall");
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("loadUnit");
    QTest::addColumn<QStringList>("steps");
    // Ram force is the increment times 24.00 T, so 0.25 gives 6.00 and the AL row's 2.40 is a
    // tenth. Each 6.00 T adds 290 or 291 to the gauge, which makes the slope about 0.0206 and the
    // intercept about 0.58: 263 x 0.0206 + 0.58 = 6.00.
    QTest::newRow("soil nail verification")
        << "01E-0021" << "A_001" << "T"
        << QStringList{"AL 1 2.40 88",   "0.25 10 6.00 263",  "0.50 10 12.00 554",  "0.75 10 18.00 845",
                       "1.00 10 24.00 1135", "1.25 10 30.00 1426", "1.50 60 36.00 1717", "1.75 10 42.00 2008",
                       "2.00 10 48.00 2299", "AL 1 2.40 88"};
    // An empty list means no numbers to compare by hand; the unit, the heading and the match
    // between page and PDF are still checked.
    QTest::newRow("ground anchor") << "01E-0105" << "A_001" << "PTL" << QStringList{};
}

void TestFieldSheet::knownSteps()
{
    QFETCH(QString, wall);
    QFETCH(QString, test);
    QFETCH(QString, loadUnit);
    QFETCH(QStringList, steps);
    const Row *r = row(wall, test);
    QVERIFY(r);
    const FieldSheetPage page = fieldSheetPage(data, data.ClientDataSetDorvo.recordOf(r));
    QCOMPARE(page.loadUnit, loadUnit);
    // The heading has four blanks between wall and test. In squeezed PDF text they become one,
    // which is why onePagePerTest searches with a single blank.
    QCOMPARE(page.heading, QStringLiteral("Wall %1    Test %2").arg(wall, test));
    QVERIFY(!page.steps.empty());
    if (!steps.isEmpty())
        QCOMPARE(stepTexts(page), steps);
    // The same numbers stand in the PDF as text.
    const QString path = dir.filePath(QStringLiteral("known.pdf"));
    // A fixed print date makes the "Printed:" line predictable, and 5 March shows that the month
    // comes first.
    saveFieldSheet(path, data, {r}, QDate(2026, 3, 5));
    const QString text = pdfText(path);
    for (const QString &s : stepTexts(page))
        QVERIFY2(text.contains(s), qPrintable(s));
    QVERIFY(text.contains(QStringLiteral("Printed: 03/05/2026")));
    QVERIFY(text.contains(QStringLiteral("Calibration ID:")));
}

void TestFieldSheet::creepHolds()
{
    const Row *r = row(QStringLiteral("01E-0021"), QStringLiteral("A_001"));
    QVERIFY(r);
    const FieldSheetPage page = fieldSheetPage(data, data.ClientDataSetDorvo.recordOf(r));
    QCOMPARE(int(page.holds.size()), 2);
    QCOMPARE(page.holds[0].title, QStringLiteral("Creep Test 1 at 1.50 T"));
    // The times end with the step's own hold time: the 1.50 step is held for 60 and its list stops
    // at 60, while the 2.00 step is held for 10 and its list stops at 10.
    QCOMPARE(page.holds[0].times, (QStringList{"1", "2", "3", "5", "6", "10", "20", "30", "50", "60"}));
    QCOMPARE(page.holds[1].title, QStringLiteral("Creep Test 2 at 2.00 T"));
    QCOMPARE(page.holds[1].times, (QStringList{"1", "2", "3", "5", "6", "10"}));
    const QString path = dir.filePath(QStringLiteral("creep.pdf"));
    saveFieldSheet(path, data, {r});
    const QString text = pdfText(path);
    QVERIFY(text.contains(QStringLiteral("Creep Test 1 at 1.50 T")));
    QVERIFY(text.contains(QStringLiteral("Creep Test 2 at 2.00 T")));
}

// The line the Settings panel and the report show, on the sheet as well.
void TestFieldSheet::calibrationAge_data()
{
    QTest::addColumn<QDate>("testDate");
    QTest::addColumn<QString>("line");
    // The expected lines depend on the demo record's calibration date, which the 400 days put at 4
    // June 2024. A test on 9 July 2024 is then 35 days later and gets no line, and one on 1 June
    // 2024 comes before the calibration.
    QTest::newRow("current") << QDate(2024, 7, 9) << QString();
    QTest::newRow("old") << QDate(2025, 7, 9) << "Calibration is 400 days older than the test.";
    QTest::newRow("after the test") << QDate(2024, 6, 1) << "Calibration date is after the test date.";
}

void TestFieldSheet::calibrationAge()
{
    QFETCH(QDate, testDate);
    QFETCH(QString, line);
    const TestFields &f = testFields();
    Table &table = data.ClientDataSetDorvo;
    // edit() works on the table's current record, so the right one must be made current first.
    QVERIFY(table.locate({QStringLiteral("WallID"), QStringLiteral("TestID")},
                         {QStringLiteral("01E-0021"), QStringLiteral("A_001")}));
    const QDate before = table.asDate(f.TestDate);
    table.edit();
    table.setDate(f.TestDate, testDate);
    table.post();
    const Row *r = row(QStringLiteral("01E-0021"), QStringLiteral("A_001"));
    const FieldSheetPage page = fieldSheetPage(data, table.recordOf(r));
    const QString path = dir.filePath(QStringLiteral("age.pdf"));
    // Both the page and the PDF are made while the changed date is in the table.
    saveFieldSheet(path, data, {r});
    // The old date goes back before the checks, because a failing QCOMPARE returns at once and
    // would leave the changed date for later tests.
    table.edit();
    table.setDate(f.TestDate, before);
    table.post();
    QCOMPARE(page.calibrationAge, line);
    // The "current" row expects no line, so there is no text to look for in its PDF.
    if (!line.isEmpty())
        QVERIFY(pdfText(path).contains(line));
}

void TestFieldSheet::withoutSchedule()
{
    Table &table = data.ClientDataSetDorvo;
    // Only the three identifying fields are filled in, so the record has no load count, steps or
    // creep times.
    table.append();
    table.setString(QStringLiteral("ProjectShortName"), QStringLiteral("04-2A115"));
    table.setString(QStringLiteral("WallID"), QStringLiteral("01E-0021"));
    table.setString(QStringLiteral("TestID"), QStringLiteral("Z_001"));
    table.post();
    const Row *r = row(QStringLiteral("01E-0021"), QStringLiteral("Z_001"));
    QVERIFY(r);
    const FieldSheetPage page = fieldSheetPage(data, table.recordOf(r));
    QVERIFY(page.steps.empty());
    QVERIFY(page.holds.empty());
    const QString path = dir.filePath(QStringLiteral("none.pdf"));
    saveFieldSheet(path, data, {r});
    // A test without steps still gets its page, with a sentence in place of the table.
    QCOMPARE(pdfPages(path), 1);
    const QString text = pdfText(path);
    QVERIFY(text.contains(QStringLiteral("The test has no load schedule.")));
    QVERIFY(text.contains(QStringLiteral("Test ID: Z_001")));
    // Makes the added record current, so that deleteRecord removes this one and not a demo test.
    QVERIFY(table.locate({QStringLiteral("WallID"), QStringLiteral("TestID")},
                         {QStringLiteral("01E-0021"), QStringLiteral("Z_001")}));
    table.deleteRecord();
    QVERIFY(!row(QStringLiteral("01E-0021"), QStringLiteral("Z_001")));
}

// The longest schedule the record holds: the load steps fill the first page, the creep
// holds go on a second one rather than into rows too small to write in.
void TestFieldSheet::longScheduleKeepsRowsWritable()
{
    const TestFields &f = testFields();
    Table &table = data.ClientDataSetDorvo;
    // The identity and equipment of a demo test, so the header is as tall as in the field.
    const QStringList copied{"ProjectShortName", "WallID", "WallName", "TestSubject", "TestType", "TestDate",
                             "TestFirstName", "TestLastName", "TestStation", "EquipmentCalibrationID",
                             "EquipmentCalibrationDate", "EquipmentPump", "EquipmentGauge", "EquipmentRam",
                             "EquipmentLoadCell", "EquipmentJackingLength", "EquipmentTestMethod", "LoadScheduleName",
                             "EquipmentSlopeForce", "EquipmentInterceptForce", "EquipmentSlopePressure",
                             "EquipmentInterceptPressure"};
    const Record demo = table.recordOf(row(QStringLiteral("01E-0021"), QStringLiteral("A_001")));
    QStringList values;
    // The values are read out as text before append starts the new record, so the demo record is
    // not needed while the new one is filled in.
    for (const QString &name : copied)
        values << demo.asString(table.fieldIndex(name));
    table.append();
    for (qsizetype i = 0; i < copied.size(); ++i)
        table.setString(copied[i], values[i]);
    // A TestID of its own keeps A_001 unique on this wall; with a second A_001, row() would return
    // null for both.
    table.setString(QStringLiteral("TestID"), QStringLiteral("Z_002"));
    table.setInteger(f.LoadScheduleLoadCount, 21);
    for (size_t n = 1; n <= 21; ++n) {
        // Increments run from 0.25 to 21 x 0.25 = 5.25, so "5.25 10" in the PDF marks the last
        // step with its hold time.
        table.setString(f.LoadScheduleLoadIncrement[n], QString::number(0.25 * double(n), 'f', 2));
        table.setString(f.LoadScheduleHoldTime[n], QStringLiteral("10"));
    }
    table.setInteger(f.LoadScheduleCreep1Count, 16);
    table.setInteger(f.LoadScheduleCreep2Count, 16);
    // Both holds get the times 5, 10 and so on up to 5 x 16 = 80.
    for (size_t h = 1; h <= 2; ++h)
        for (size_t n = 1; n <= 16; ++n)
            table.setString(f.LoadScheduleCreepTime[h][n], QString::number(5 * n));
    table.post();
    const Row *r = row(QStringLiteral("01E-0021"), QStringLiteral("Z_002"));
    QVERIFY(r);
    const FieldSheetPage page = fieldSheetPage(data, table.recordOf(r));
    QCOMPARE(int(page.steps.size()), 21);
    QCOMPARE(page.holds.size(), size_t(2));
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    // The long test takes two pages and A_001 one, which makes the 3 expected below. A_001 comes
    // second to show that it doesn't start in the space left on page 2.
    const int pages = saveFieldSheet(path, data, {r, row(QStringLiteral("01E-0021"), QStringLiteral("A_001"))});
    QVERIFY(table.locate({QStringLiteral("WallID"), QStringLiteral("TestID")},
                         {QStringLiteral("01E-0021"), QStringLiteral("Z_002")}));
    // Deleted as soon as the PDF is written, so a failing page check below can't leave the record
    // in the table.
    table.deleteRecord();
    QCOMPARE(pages, 3);
    QCOMPARE(pdfPages(path), 3);
    const QString first = pdfText(path, 1), second = pdfText(path, 2), third = pdfText(path, 3);
    QVERIFY(first.contains(QStringLiteral("5.25 10")));
    QVERIFY(!first.contains(QStringLiteral("Creep Test 1")));
    QVERIFY(second.contains(QStringLiteral("Creep Test 1")));
    QVERIFY(second.contains(QStringLiteral("Page 2 of 3")));
    // 80 is the last creep time, so the list is complete. The leading blank keeps it from matching
    // the end of a longer number such as 180.
    QVERIFY(second.contains(QStringLiteral(" 80")));
    // The next test starts on a page of its own, all of it on one.
    QVERIFY(third.contains(QStringLiteral("Test ID: A_001")));
    QVERIFY(third.contains(QStringLiteral("Creep Test 2 at 2.00 T")));
    QVERIFY(third.contains(QStringLiteral("Page 3 of 3")));
}

void TestFieldSheet::onePagePerTest()
{
    const auto all = rows();
    const QString path = dir.filePath(QStringLiteral("all.pdf"));
    // saveFieldSheet returns the number of pages, which equals the number of tests only while each
    // demo test fits on one page.
    QCOMPARE(saveFieldSheet(path, data, all), int(all.size()));
    QCOMPARE(pdfPages(path), int(all.size()));
    const TestFields &f = testFields();
    for (size_t i = 0; i < all.size(); ++i) {
        const Record rec = data.ClientDataSetDorvo.recordOf(all[i]);
        // Pages count from 1 and the rows from 0; page i + 1 must hold row i, so this checks the
        // order of the tests as well as their number.
        const QString text = pdfText(path, int(i) + 1);
        QVERIFY2(text.contains(QStringLiteral("Wall %1 Test %2").arg(rec.asString(f.WallID), rec.asString(f.TestID))),
                 qPrintable(text.left(300)));
        QVERIFY(text.contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(all.size())));
    }
}

void TestFieldSheet::failedSaveLeavesNoFile()
{
    // The folders are never created, so the file can't be opened for writing.
    const QString path = dir.filePath(QStringLiteral("no/such/folder/sheet.pdf"));
    QVERIFY_THROWS_EXCEPTION(DorvoError, saveFieldSheet(path, data, rows()));
    QVERIFY(!QFile::exists(path));
}

int main(int argc, char **argv)
{
    // Drawing text needs Qt's fonts, which a QGuiApplication provides and a QCoreApplication does
    // not. It is created before the test object, so it outlives the object's members.
    QGuiApplication app(argc, argv);
    TestFieldSheet t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_field_sheet.moc"
