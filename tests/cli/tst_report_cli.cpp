// dorvo-cli report: exit codes, messages, and which tests a report holds.
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Dorvo::Test::runCli;

const QString kDemo = QStringLiteral(DORVO_SAMPLES "/demo.dorvo");

// The tests in the order their reports start.
QStringList testOrder(const QString &pdf)
{
    // The PDF is turned into text first and the order of tests is read from that, so this depends
    // on the tool initTestCase() looks for.
    return Dorvo::Test::pdfTestOrder(Dorvo::Test::pdfText(pdf));
}

} // namespace

class TestReportCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tests_data();
    void tests();
    void errors_data();
    void errors();

private:
    Dorvo::Test::UserDir user;
    // Keeps its files from row to row, so tests() has to delete the old report itself.
    QTemporaryDir dir;
};

// Runs once before the other tests; when it fails, Qt Test skips them, and the missing tool is
// reported once.
void TestReportCli::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) is needed to read the reports");
}

void TestReportCli::tests_data()
{
    // The order column holds wall/test pairs; the options are placed between the command name and
    // the two file names.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("one test") << QStringList{"--wall", "01E-0105", "--test", "A_002"}
                              << QStringList{"01E-0105/A_002"};
    // The unit may change the figures but not which tests are selected or their order.
    QTest::newRow("one wall, thou") << QStringList{"--unit", "thou", "--wall", "01E-0022"}
                                    << QStringList{"01E-0022/A_001", "01E-0022/A_002"};
    // A wall without tests (01E-0106) has no report.
    QTest::newRow("whole file") << QStringList{}
                                << QStringList{"01E-0021/A_001", "01E-0021/A_002", "01E-0021/A_003",
                                               "01E-0021/B_001", "01E-0022/A_001", "01E-0022/A_002",
                                               "01E-0105/A_001", "01E-0105/A_002", "01E-0105/A_003"};
}

void TestReportCli::tests()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, order);
    const QString out = dir.filePath(QStringLiteral("report.pdf"));
    // A report from the row before would otherwise hide a run that wrote nothing.
    QFile::remove(out);
    const auto r = runCli(QStringList{"report"} + options + QStringList{kDemo, out});
    QCOMPARE(r.exitCode, 0);
    // Looks for the two kinds of failure text only; other output on the error stream does not fail
    // the test.
    QVERIFY2(!r.err.contains("usage") && !r.err.contains("Could not"), r.err.constData());
    // One comparison covers missing tests, extra tests and their order.
    QCOMPARE(testOrder(out), order);
}

void TestReportCli::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // @ is a placeholder for the temporary folder and is replaced in errors().
    const QString out = QStringLiteral("@/out.pdf");
    // A wrong command line gives 1 and the usage text; the two file failures at the end of the
    // table give 2.
    QTest::newRow("no arguments") << QStringList{} << 1 << "usage: dorvo-cli report";
    QTest::newRow("one file only") << QStringList{kDemo} << 1 << "usage: dorvo-cli report";
    QTest::newRow("not a pdf") << QStringList{kDemo, "@/out.png"} << 1 << "usage: dorvo-cli report";
    QTest::newRow("bad unit") << QStringList{"--unit", "mm", kDemo, out} << 1 << "usage: dorvo-cli report";
    // Test names repeat from wall to wall, A_001 being on three of them, so --test needs --wall.
    QTest::newRow("test without wall") << QStringList{"--test", "A_001", kDemo, out} << 1 << "usage: dorvo-cli report";
    QTest::newRow("unknown option") << QStringList{"--kind", "load", kDemo, out} << 1 << "usage: dorvo-cli report";
    // The command line itself is well formed here, so the message names the test and wall instead
    // of showing the usage.
    QTest::newRow("unknown test") << QStringList{"--wall", "01E-0021", "--test", "Z_999", kDemo, out} << 1
                                  << "Test Z_999 of wall 01E-0021 is not in";
    // In a whole-file report this wall is simply left out; selected by name, it leaves nothing to
    // report and is an error.
    QTest::newRow("wall without tests") << QStringList{"--wall", "01E-0106", kDemo, out} << 1
                                        << "Wall 01E-0106 has no test in";
    QTest::newRow("missing input") << QStringList{"@/none.dorvo", out} << 2 << "Could not open @/none.dorvo.";
    // The input can be read, but the output folder does not exist; the message must quote the
    // output path.
    QTest::newRow("folder missing") << QStringList{kDemo, "@/no/such/folder/out.pdf"} << 2
                                    << "\"@/no/such/folder/out.pdf\"";
}

void TestReportCli::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Both the arguments and the expected message are filled in from the same folder, so a path
    // quoted by the command matches exactly.
    for (QString &a : args)
        a.replace(u'@', dir.path());
    message.replace(u'@', dir.path());
    const auto r = runCli(QStringList{"report"} + args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    // Messages belong on the error stream; standard output stays empty even when the command
    // fails.
    QVERIFY(r.out.isEmpty());
    // Nothing is left where the report would have gone.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));
    // Covers the row that asks for a .png, whose file would not have the name checked above.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.png"))));
}

QTEST_GUILESS_MAIN(TestReportCli)
#include "tst_report_cli.moc"
