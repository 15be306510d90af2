// dorvo-cli fieldsheet: exit codes, messages, and one page per selected test with its text extractable.
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Dorvo::Test::runCli;

const QString kDemo = QStringLiteral(DORVO_SAMPLES "/demo.dorvo");

// The full qualification matters: a bare pdfText here would name this function and call itself
// without end.
QString pdfText(const QString &pdf)
{
    return Dorvo::Test::squeezed(Dorvo::Test::pdfText(pdf));
}

// The page objects of a PDF as written (not the page tree's "/Type /Pages").
int pageObjects(const QString &pdf)
{
    QFile f(pdf);
    // No row expects -1 pages, so a sheet that was not written fails the page count instead of
    // passing as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int n = 0;
    // Latin-1 maps each byte to one character, so binary data in the PDF cannot upset the search.
    // The lookahead refuses an s or a word character after /Page: "/Type /Page" followed by a line
    // break counts, "/Type /Pages" does not. Page objects are found this way as long as they are
    // stored uncompressed.
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])")).globalMatch(QString::fromLatin1(f.readAll()));
    for (; it.hasNext(); it.next())
        ++n;
    return n;
}

using Dorvo::Test::pdfTestOrder;

} // namespace

class TestFieldSheetCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tests_data();
    void tests();
    void errors_data();
    void errors();

private:
    Dorvo::Test::UserDir user;
    // Shared by all rows of both tests, so a file written for one row is still there for the next.
    QTemporaryDir dir;
};

// Qt Test runs this once before the test functions and skips them if it fails, so a machine
// without pdftotext gives one clear message rather than a failure for each row.
void TestFieldSheetCli::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext (poppler-utils) is needed to read the sheets");
}

void TestFieldSheetCli::tests_data()
{
    // The options go before the file names on the command line; order lists the expected wall/test
    // pairs in page order, and present holds texts that must occur in the sheet.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("present");
    QTest::newRow("one test")
        << QStringList{"--wall", "01E-0021", "--test", "A_001"} << QStringList{"01E-0021/A_001"}
        << QStringList{"1.50 60 36.00 1717", "Creep Test 2 at 2.00 T", "Movement\n", "inches", "Page 1 of 1"};
    // The line of numbers is the same as in the row above: the unit option must leave it alone.
    QTest::newRow("one test, thou")
        << QStringList{"--unit", "thou", "--wall", "01E-0021", "--test", "A_001"} << QStringList{"01E-0021/A_001"}
        << QStringList{"1.50 60 36.00 1717", "thou"};
    // The total counts the pages of the selection, not the tests in the file: 2 here, 9 for the
    // whole file.
    QTest::newRow("one wall") << QStringList{"--wall", "01E-0022"}
                              << QStringList{"01E-0022/A_001", "01E-0022/A_002"} << QStringList{"Page 2 of 2"};
    // A wall without tests (01E-0106) has no page.
    QTest::newRow("whole file") << QStringList{}
                                << QStringList{"01E-0021/A_001", "01E-0021/A_002", "01E-0021/A_003",
                                               "01E-0021/B_001", "01E-0022/A_001", "01E-0022/A_002",
                                               "01E-0105/A_001", "01E-0105/A_002", "01E-0105/A_003"}
                                << QStringList{"Page 9 of 9"};
}

void TestFieldSheetCli::tests()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, order);
    QFETCH(QStringList, present);
    const QString out = dir.filePath(QStringLiteral("sheet.pdf"));
    // Without this, a run that wrote nothing could pass on the sheet left by the row before.
    QFile::remove(out);
    const auto r = runCli(QStringList{"fieldsheet"} + options + QStringList{kDemo, out});
    QCOMPARE(r.exitCode, 0);
    // Other text on the error stream is tolerated; a usage line or a failure to open or write is
    // not.
    QVERIFY2(!r.err.contains("usage") && !r.err.contains("Could not"), r.err.constData());
    QVERIFY(r.out.isEmpty());
    // One page for each selected test: 1, 2 or 9 depending on the row.
    QCOMPARE(pageObjects(out), int(order.size()));
    const QString text = pdfText(out);
    // Comparing the whole list catches a missing test, an extra one and a wrong order alike.
    QCOMPARE(pdfTestOrder(text), order);
    for (const QString &s : present)
        QVERIFY2(text.contains(s), qPrintable(s));
}

void TestFieldSheetCli::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // The @ stands for the temporary folder; errors() puts the real path in before the command
    // runs.
    const QString out = QStringLiteral("@/out.pdf");
    const QString usage = QStringLiteral("usage: dorvo-cli fieldsheet");
    // Exit code 1 goes with a wrong command line or a selection that finds nothing, 2 with a file
    // that cannot be read or written.
    QTest::newRow("no arguments") << QStringList{} << 1 << usage;
    QTest::newRow("one file only") << QStringList{kDemo} << 1 << usage;
    QTest::newRow("not a pdf") << QStringList{kDemo, "@/out.png"} << 1 << usage;
    QTest::newRow("bad unit") << QStringList{"--unit", "mm", kDemo, out} << 1 << usage;
    // A_001 occurs on several walls of the demo file, so a test name alone does not pick one test.
    QTest::newRow("test without wall") << QStringList{"--test", "A_001", kDemo, out} << 1 << usage;
    QTest::newRow("unknown option") << QStringList{"--kind", "load", kDemo, out} << 1 << usage;
    QTest::newRow("unknown test") << QStringList{"--wall", "01E-0021", "--test", "Z_999", kDemo, out} << 1
                                  << "Test Z_999 of wall 01E-0021 is not in";
    // The whole-file run passes over this wall silently, but asking for it by name is an error.
    QTest::newRow("wall without tests") << QStringList{"--wall", "01E-0106", kDemo, out} << 1
                                        << "Wall 01E-0106 has no test in";
    QTest::newRow("missing input") << QStringList{"@/none.dorvo", out} << 2 << "Could not open @/none.dorvo.";
    QTest::newRow("folder missing") << QStringList{kDemo, "@/no/such/folder/out.pdf"} << 2
                                    << "\"@/no/such/folder/out.pdf\"";
}

void TestFieldSheetCli::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // QFETCH gives a local copy, so filling in the path leaves the stored row as it was. The
    // message gets the same replacement, because it quotes the path the command was given.
    for (QString &a : args)
        a.replace(u'@', dir.path());
    message.replace(u'@', dir.path());
    const auto r = runCli(QStringList{"fieldsheet"} + args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    QVERIFY(r.out.isEmpty());
    // Nothing is left where the sheet would have gone.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));
    // The row that asks for a .png would leave its file under this name.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.png"))));
}

QTEST_GUILESS_MAIN(TestFieldSheetCli)
#include "tst_fieldsheet_cli.moc"
