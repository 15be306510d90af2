// The PDF test report: its text as a PDF text tool reads it, its pages, its failures.
#include "support/TestSupport.h"

#include "drawing/Report.h"
#include "drawing/ReportFile.h"
#include "libraries/Counties.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "session/Session.h"
#include "storage/DataPacket.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Dorvo;

namespace {

// Saves PDF reports and field sheets from one sample data file and checks what a text tool reads
// back from them. The sample is loaded once before the tests and shared by them, so each test sets
// the unit it needs, and the command tests also set the index and the current record. Direct tests
// go through write(), which picks the rows and saves the report; command tests answer the scope
// question with a lambda and the save dialog with a scripted prompter. The PDF is then turned into
// text and searched for phrases, page numbers or axis labels.
const QString kDemo = QStringLiteral(DORVO_SAMPLES "/demo.dorvo");

using Test::pdfPages;
using Test::pdfText;
using Test::squeezed;

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oneTest_data();
    void oneTest();
    void wallStartsEachTestOnANewPage();
    void failedSaveLeavesNoFile_data();
    void failedSaveLeavesNoFile();
    void menuCommand_data();
    void menuCommand();
    void fieldSheetCommandAsksAndSaves_data();
    void fieldSheetCommandAsksAndSaves();
    void plotsHoldEveryReading_data();
    void plotsHoldEveryReading();

private:
    // An empty test asks for the whole wall; a named one asks for that test alone. The result
    // holds the page count and the page on which each test starts.
    ReportPages write(const QString &path, const QString &wall, const QString &test, bool thou,
                      const PlotOptions &options = {});

    Test::UserDir user;
    QTemporaryDir dir;
    TDataModuleDorvo data;
    // Members are built in the order they are declared and destroyed in reverse. The session
    // refers to data, so it must stay declared after it.
    Session session{data};
};

// Qt Test runs this once before the other tests and runs none of them if a check here fails. A
// missing PDF text tool therefore gives one clear message instead of a failure in each test.
void TestReport::initTestCase()
{
    // findExecutable returns an empty string when the program is not on the search path.
    QVERIFY2(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).size() > 0,
             "pdftotext (poppler-utils) is needed to read the reports");
    DataPacket::readFile(data.ClientDataSetDorvo, kDemo);
}

// Saves a report for one test or a whole wall with fixed settings, so that the text depends on the
// arguments and the sample data alone. A failed save leaves through the exception that
// failedSaveLeavesNoFile catches.
ReportPages TestReport::write(const QString &path, const QString &wall, const QString &test, bool thou,
                              const PlotOptions &options)
{
    // The unit stays set in the shared data after the call, so it is set here each time and not
    // inherited from an earlier test.
    data.setThou(thou);
    ReportSettings settings;
    settings.plotOptions = options;
    settings.dataFileName = QStringLiteral("demo.dorvo");
    // A fixed date keeps the footer predictable: this one must print as 03/05/2026, month first.
    // The clock would change the text from day to day.
    settings.printDate = QDate(2026, 3, 5);
    // The settings hold a pointer to the session's counties, so the session has to outlive the
    // save.
    settings.counties = &session.counties();
    const Table &table = data.ClientDataSetDorvo;
    // The sort fields are passed in explicitly: project, then wall, then test. That gives the
    // order A_001, A_002, A_003, B_001 expected for the wall.
    const auto rows = reportRows(table, table.parseFieldList(QStringLiteral("ProjectShortName;WallID;TestID")), wall,
                                 test);
    return saveReport(path, data, rows, settings);
}

// The phrases follow from each other. In the first row 0.50 T is 18.00 kips, so 1.50 T is 54.00,
// and the gauge shows 48.492424 x 18 - 28.33 = 844.53, printed as 845. Movement is the reading
// less the first one, 0.250 - 0.150 = 0.100. Creep is the reading less the one at the held load,
// 0.622 - 0.501 = 0.121.
void TestReport::oneTest_data()
{
    QTest::addColumn<QString>("wall");
    QTest::addColumn<QString>("test");
    QTest::addColumn<bool>("thou");
    // These phrases are searched for in squeezed text, so neighbouring table cells are written
    // here with one space between them.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // Identity, equipment, a readings row (increment, hold, ram force, gauge pressure, movements),
    // the creep hold, the checks with their words and the footer.
    QTest::newRow("creep failure, inches")
        << "01E-0021" << "A_003" << false
        << QStringList{"Soil Nail Proof Test", "Project: 04-2A115", "Project ID: 04 0002 1150",
                       "Wall ID: 01E-0021", "Test ID: A_003", "Date: 07/11/2024", "Tester: Maria Okafor",
                       "Elevation: 402.75 feet", "Latitude: +37.592117 degs", "County: ALA, no. 01",
                       "Bar Diameter: 1.000 inches - #8", "Data Sheet: Ram 100T HR-10010 / Gauge",
                       "Gauge Pressure = 48.492424 psi/kips + -28.33 psi", "Name: Soil Nail Proof 1.50 T",
                       "0.50 T Until Stable 18.00 845 0.250 0.100", "1.50 T abc 10 54.00 2590 0.501 0.351",
                       "Creep Test 1 at 1.50 T", "10 0.622 0.472 0.121 6.750E-3", "inches per",
                       "Measured creep from 1 minutes to 10 minutes <= 0.080 inches.",
                       "(0.121 - 0.001) = 0.120 in NG", "Pullout Resistance OK", "Creep NG",
                       "Reinforcement Elastic Elongation OK", "Conclusion NG", "Failure Gauge Presssure not recorded",
                       "File: demo.dorvo", "Printed: 03/05/2026", "Page 1 of ", "Tester", "Reviewer",
                       "Load Test Plot", "CREEP RATE"}
        << QStringList{"thou", "Checks"};
    // Lengths and creep rates are multiplied by 1000, so 0.622 becomes 622 and 6.750E-3 becomes
    // 6.750E+0. Loads and gauge pressures keep their values.
    QTest::newRow("same test in thou")
        << "01E-0021" << "A_003" << true
        << QStringList{"0.50 T Until Stable 18.00 845 250 100", "10 622 472 121 6.750E+0", "thou per",
                       "(121 - 1) = 120 thou NG"}
        << QStringList{"inches per"};
    // A check that cannot be decided prints a dash in place of a word, and the conclusion then
    // prints a dash too.
    QTest::newRow("missing movement data")
        << "01E-0021" << "B_001" << false
        << QStringList{"Missing Load Test Movement data.", "Pullout Resistance \u2014", "Conclusion \u2014",
                       "Checks", "Load step 05 (1.00 T) has no reading although the steps before"}
        << QStringList{"Pullout Resistance OK"};
    // A pullout failure ends the evaluation, so the texts of the later checks must be missing from
    // the page and not merely empty of a result.
    QTest::newRow("pullout failure: no creep or elongation check")
        << "01E-0022" << "A_001" << false << QStringList{"Pullout Resistance NG", "Conclusion NG"}
        << QStringList{"Reinforcement Elastic Elongation", "Measured creep from"};
    // A warning is neither OK nor NG, so the conclusion stays open and prints as a dash.
    QTest::newRow("elongation warning")
        << "01E-0022" << "A_002" << false
        << QStringList{"Reinforcement Elastic Elongation WARNING", "Conclusion \u2014"} << QStringList{};
    QTest::newRow("ground anchor")
        << "01E-0105" << "A_001" << false
        << QStringList{"Ground Anchor Performance Test", "Construction and Ground Anchor", "PTL = Test load shown",
                       "Conclusion OK"}
        << QStringList{"Soil Nail"};
}

// Rows share one file name, so each save replaces the PDF of the row before it.
void TestReport::oneTest()
{
    QFETCH(QString, wall);
    QFETCH(QString, test);
    QFETCH(bool, thou);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const QString path = dir.filePath(QStringLiteral("one.pdf"));
    const ReportPages pages = write(path, wall, test, thou);
    // A report of a single test has one start, and it is page 1.
    QCOMPARE(pages.testStarts, std::vector<int>{1});
    // The page count is read from the finished file and compared with the one the save returned,
    // so the two cannot drift apart.
    QCOMPARE(pdfPages(path), pages.pages);
    const QString text = squeezed(pdfText(path));
    for (const QString &s : present)
        QVERIFY2(text.contains(s), qPrintable(s));
    for (const QString &s : absent)
        QVERIFY2(!text.contains(s), qPrintable(s));
    // Both places take the same number, so a three-page report must contain "Page 3 of 3". This
    // shows that the last page exists and that the total was known when it was drawn.
    QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(pages.pages)));
}

void TestReport::wallStartsEachTestOnANewPage()
{
    const QString path = dir.filePath(QStringLiteral("wall.pdf"));
    const ReportPages pages = write(path, QStringLiteral("01E-0021"), QString(), false);
    const QStringList tests{"A_001", "A_002", "A_003", "B_001"};
    // This check comes before the loop because the loop reads testStarts by the index of tests. A
    // shorter list ends the test here and not in an access past its end.
    QCOMPARE(int(pages.testStarts.size()), int(tests.size()));
    QCOMPARE(pdfPages(path), pages.pages);
    QCOMPARE(pages.testStarts.front(), 1);
    for (qsizetype i = 0; i < tests.size(); ++i) {
        const int start = pages.testStarts[size_t(i)];
        // A test runs up to the page before the next one starts, and the last test runs to the end
        // of the document. With starts at 1 and 4, the first test covers pages 1 to 3.
        const int end = i + 1 < tests.size() ? pages.testStarts[size_t(i + 1)] - 1 : pages.pages;
        // Two tests starting on the same page would give an end one below the start, so this is
        // the check that tests do not share a page.
        QVERIFY(end >= start);
        // Every page of the test names it in its running header and counts the whole document.
        for (int page = start; page <= end; ++page) {
            // Giving the same page as first and last limits the text to that page, so a header on
            // a neighbouring page cannot satisfy the check.
            const QString text = squeezed(pdfText(path, page, page));
            QVERIFY2(text.contains(QStringLiteral("Wall 01E-0021 Test ") + tests[i]), qPrintable(text.left(200)));
            QVERIFY(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages.pages)));
        }
        // The title block opens the test's first page; the evaluation closes its last.
        QVERIFY(squeezed(pdfText(path, start, start)).contains(QStringLiteral("Test ID: ") + tests[i]));
        QVERIFY(pdfText(path, end, end).contains(QStringLiteral("Conclusion")));
    }
}

void TestReport::failedSaveLeavesNoFile_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("folder not writable") << false;
    QTest::newRow("disk full") << true;
}

// A save can fail at opening or partway through writing. Both must end in a DorvoError that names
// the file, and neither may leave anything behind.
void TestReport::failedSaveLeavesNoFile()
{
    QFETCH(bool, diskFull);
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("report.pdf"));
    // Held by pointer because just one of the two rows needs it. It is declared outside the if so
    // that it still exists while write() runs.
    std::unique_ptr<Test::FailingSaves> failing;
    if (diskFull)
        failing = std::make_unique<Test::FailingSaves>(20000);
    else
        path = folder.filePath(QStringLiteral("missing/report.pdf"));
    // QFAIL records a failure and returns, so a save that succeeds by mistake does not reach the
    // checks below. An exception of another type is not caught here.
    try {
        write(path, QStringLiteral("01E-0021"), QString(), false);
        QFAIL("the save did not fail");
    } catch (const DorvoError &e) {
        // The message may show the path with the platform's separators or with forward slashes,
        // and either form is accepted.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)) || e.message().contains(path),
                 qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(path));
    // Listing the folder also finds a partial file left under a different name, which the check on
    // path would miss.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

// File > Field Sheet... asks the scope and the file as the report does: one page per test
// (a long schedule may need two), nothing written when cancelled.
void TestReport::fieldSheetCommandAsksAndSaves_data()
{
    QTest::addColumn<int>("scope"); // -1: the question is cancelled
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QStringList>("tests");
    QTest::newRow("current test") << 0 << "01E-0021-A_003 field sheet.pdf" << QStringList{"A_003"};
    QTest::newRow("whole wall") << 1 << "01E-0021 field sheet.pdf" << QStringList{"A_001", "A_002", "A_003", "B_001"};
    // An empty proposed name stands for no save dialog at all, since the cancelled question comes
    // first.
    QTest::newRow("question cancelled") << -1 << "" << QStringList{};
}

// The command takes wall and test from the current record, so the record is located before the
// call. The two answers, scope and file name, are supplied by the lambda and the prompter.
void TestReport::fieldSheetCommandAsksAndSaves()
{
    QFETCH(int, scope);
    QFETCH(QString, proposed);
    QFETCH(QStringList, tests);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("sheet.pdf"));
    Table &table = data.ClientDataSetDorvo;
    table.setIndexFieldNames(QStringLiteral("ProjectShortName;WallID;TestID"));
    QVERIFY(table.locate({"WallID", "TestID"}, {"01E-0021", "A_003"}));
    data.setThou(false);
    Test::ScriptedPrompter prompter;
    prompter.files.push_back(file);
    fieldSheetCommand(data, prompter, [&](const QString &, const QString &, int) -> std::optional<ReportScope> {
        if (scope < 0)
            return std::nullopt;
        return scope == 0 ? ReportScope::CurrentTest : ReportScope::Wall;
    });
    QCOMPARE(prompter.errors, QStringList());
    // The dialog must appear exactly when a name is proposed. This also makes the later front()
    // valid, because rows that list tests propose a name.
    QCOMPARE(prompter.dialogs.empty(), proposed.isEmpty());
    if (tests.isEmpty()) {
        QVERIFY(!QFile::exists(file));
        return;
    }
    QCOMPARE(prompter.dialogs.front().fileName, proposed);
    const QString text = squeezed(pdfText(file));
    // Presence and absence are both compared. With the current test as scope, A_003 must be found
    // and the other three must not.
    for (const QString &t : {"A_001", "A_002", "A_003", "B_001"})
        QCOMPARE(text.contains(QStringLiteral("Test ") + t), tests.contains(t));
    QVERIFY(pdfPages(file) >= int(tests.size()));
}

void TestReport::menuCommand_data()
{
    QTest::addColumn<int>("scope"); // -1: the question is cancelled
    QTest::addColumn<QString>("file"); // chosen in the save dialog; empty cancels, "@" is a new folder
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QStringList>("tests");
    QTest::addColumn<bool>("failed");
    QTest::newRow("current test") << 0 << "@/a.pdf" << "01E-0021-A_003.pdf" << QStringList{"A_003"} << false;
    QTest::newRow("whole wall in working order")
        << 1 << "@/w.pdf" << "01E-0021.pdf" << QStringList{"A_001", "A_002", "A_003", "B_001"} << false;
    QTest::newRow("question cancelled") << -1 << "@/x.pdf" << "" << QStringList{} << false;
    // Here the dialog does open with its proposed name, and the empty answer cancels it. In the
    // row above the dialog is not reached.
    QTest::newRow("save dialog cancelled") << 0 << "" << "01E-0021-A_003.pdf" << QStringList{} << false;
    QTest::newRow("folder missing") << 0 << "@/missing/r.pdf" << "01E-0021-A_003.pdf" << QStringList{} << true;
}

// Checks the whole exchange of the report command: the question and its arguments, the proposed
// name and filter, any error shown, and the file or its absence.
void TestReport::menuCommand()
{
    QFETCH(int, scope);
    QFETCH(QString, file);
    QFETCH(QString, proposed);
    QFETCH(QStringList, tests);
    QFETCH(bool, failed);
    QTemporaryDir folder;
    // An empty name has no "@" to replace and stays empty, which keeps its meaning of a cancelled
    // dialog.
    file.replace(u'@', folder.path());
    Table &table = data.ClientDataSetDorvo;
    table.setIndexFieldNames(QStringLiteral("ProjectShortName;WallID;TestID"));
    QVERIFY(table.locate({"WallID", "TestID"}, {"01E-0021", "A_003"}));
    data.setThou(false);

    Test::ScriptedPrompter prompter;
    prompter.files.push_back(file);
    int asked = 0;
    reportCommand(data, prompter, ReportSettings(), QStringLiteral("/somewhere/demo.dorvo"),
                  [&](const QString &wall, const QString &test, int wallTests) -> std::optional<ReportScope> {
                      ++asked;
                      // The question is given the current wall and test and the number of tests on
                      // the wall, 4 here. Wrong values count as a cancel, so rows that expect a
                      // dialog fail on the checks below.
                      if (wall != "01E-0021" || test != "A_003" || wallTests != 4)
                          return std::nullopt;
                      if (scope < 0)
                          return std::nullopt;
                      return scope == 0 ? ReportScope::CurrentTest : ReportScope::Wall;
                  });
    QCOMPARE(asked, 1);
    QCOMPARE(prompter.dialogs.empty(), proposed.isEmpty());
    if (!proposed.isEmpty()) {
        QCOMPARE(prompter.dialogs.front().fileName, proposed);
        QCOMPARE(prompter.dialogs.front().filters, QStringList{"PDF Files (*.pdf)"});
    }
    if (failed) {
        // The error reaches the user through the prompter and names the chosen file; the command
        // does not let the exception out.
        QCOMPARE(prompter.errors.size(), 1);
        QVERIFY2(prompter.errors.front().contains(file), qPrintable(prompter.errors.front()));
    } else {
        QCOMPARE(prompter.errors, QStringList());
    }
    // Cancelled and failed rows end here, after making sure that the folder is still empty.
    if (tests.isEmpty()) {
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
        return;
    }
    const QString text = squeezed(pdfText(file));
    // Tests are gathered in the order of this list and then sorted by position in the text, so the
    // comparison covers order as well as presence.
    QStringList found;
    for (const QString &t : {"A_001", "A_002", "A_003", "B_001"})
        if (text.contains(QStringLiteral("Test ID: ") + t))
            found << t;
    // In the order the document holds them.
    std::sort(found.begin(), found.end(), [&](const QString &a, const QString &b) {
        return text.indexOf(QStringLiteral("Test ID: ") + a) < text.indexOf(QStringLiteral("Test ID: ") + b);
    });
    QCOMPARE(found, tests);
    // The command was given a path with a folder, and the footer shows just the file name.
    QVERIFY(text.contains(QStringLiteral("File: demo.dorvo")));
}

void TestReport::plotsHoldEveryReading_data()
{
    QTest::addColumn<QString>("wall");
    QTest::addColumn<QString>("test");
    // The two user values are item indexes passed to setIndex, not lengths. The two expected
    // maxima are in inches.
    QTest::addColumn<int>("userLoadMaximum");
    QTest::addColumn<int>("userCreepMaximum");
    QTest::addColumn<double>("loadMaximum");  // inches
    QTest::addColumn<double>("creepMaximum"); // inches
    // Largest movements: 0.324 in on the load test, 0.008 in on creep.
    QTest::newRow("the user's scales hold: the smallest that does")
        << "01E-0021" << "A_001" << 7 << 5 << 1.0 << 0.1;
    // 1.998 in on the load test: the user's 1.000 would cut it off.
    QTest::newRow("the user's load scale cuts off") << "01E-0105" << "A_001" << 0 << 0 << 2.0 << 0.1;
    // Creep test 2 reaches 0.214 in, past every item: the largest, with the readings held at its edge.
    QTest::newRow("past every creep scale") << "01E-0021" << "A_003" << 7 << 0 << 1.0 << 0.2;
}

// The vertical labels of the load-test plot (steps of 0.250 in) and of the creep-test plot (steps
// of 0.020 in) are the lines of the plot page that hold nothing but a number; each axis labels one
// tick past its end.
void TestReport::plotsHoldEveryReading()
{
    QFETCH(QString, wall);
    QFETCH(QString, test);
    QFETCH(int, userLoadMaximum);
    QFETCH(int, userCreepMaximum);
    QFETCH(double, loadMaximum);
    QFETCH(double, creepMaximum);
    PlotOptions user;
    user.setIndex(PlotOption::LoadMovementMaximum, userLoadMaximum);
    user.setIndex(PlotOption::LoadMovementStep, 0);
    user.setIndex(PlotOption::CreepMovementMaximum, userCreepMaximum);
    const QString path = dir.filePath(QStringLiteral("scales.pdf"));
    // The report is made in inches because the label pattern below looks for three decimals.
    write(path, wall, test, false, user);
    // The text is used as read, not squeezed, because a label is recognised by standing alone on
    // its line.
    const QString text = pdfText(path);
    const qsizetype from = text.indexOf(QStringLiteral("Load Test Plot"));
    const qsizetype to = text.indexOf(QStringLiteral("Creep Rate Plot"));
    // Both headings must be found in this order, otherwise the length passed to mid() below would
    // be meaningless.
    QVERIFY(from >= 0 && to > from);
    QList<double> loadLabels, creepLabels;
    // With the multiline option the anchors match at each line, so "0.250" on its own matches
    // while a line with two numbers does not.
    const QRegularExpression label(QStringLiteral("^\\s*(-?\\d+\\.\\d{3})\\s*$"), QRegularExpression::MultilineOption);
    for (auto it = label.globalMatch(text.mid(from, to - from)); it.hasNext();) {
        const double v = it.next().captured(1).toDouble();
        // Labels are told apart by their step. A load label is a multiple of a quarter inch, 0.750
        // x 4 = 3, while 0.020 x 4 = 0.08 marks a creep label. A zero counts as a load label.
        if (std::abs(v * 4 - std::round(v * 4)) < 1e-9)
            loadLabels << v;
        else
            creepLabels << std::round(v * 1000) / 1000;
    }
    // The chosen maximum is labelled, and nothing lies beyond it but the one tick past the end.
    QVERIFY2(loadLabels.contains(loadMaximum), qPrintable(QString::number(loadMaximum)));
    // The contains check above guarantees a non-empty list, so max_element can be dereferenced.
    // For a maximum of 1.0 the highest label allowed is 1.25.
    QVERIFY(*std::max_element(loadLabels.begin(), loadLabels.end()) <= loadMaximum + 0.25);
    QVERIFY2(creepLabels.contains(creepMaximum), qPrintable(QString::number(creepMaximum)));
    // The extra 1e-9 is needed because 0.1 + 0.02 has no exact binary value; the quarter-inch sums
    // of the load axis do.
    QVERIFY(*std::max_element(creepLabels.begin(), creepLabels.end()) <= creepMaximum + 0.02 + 1e-9);
}

// Written out so that a QGuiApplication exists before the test object and its members are built.
// Drawing text with Qt needs one.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestReport t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_report.moc"
