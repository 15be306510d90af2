/*
 * Drives the convert, evaluate and summary commands through runCli on a JSON file of two tests,
 * and checks exit codes, printed output and written files. The round trips turn those tests into a
 * .dorvo file and a CSV, convert the CSV back and compare the two .dorvo files byte for byte, so a
 * value lost or altered on the way through the CSV shows up. Test functions write into a UserDir
 * of their own, and a function with a _data partner runs once for each row that partner adds. Bad
 * input must end with exit code 2, a two-line message and no output file.
 */
#include "model/DataDorvo.h"
#include "storage/CsvSplit.h"
#include "storage/DataPacket.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {
const QString kJson = QStringLiteral(DORVO_FIXTURES "/exchange/two-tests.json");
}

class TestExchangeCli : public QObject {
    Q_OBJECT
private slots:
    void readsJsonAndCsv_data();
    void readsJsonAndCsv();
    void convertToCsvAndBack();
    void formulaCellsBothWays_data();
    void formulaCellsBothWays();
    void badFiles_data();
    void badFiles();
};

void TestExchangeCli::readsJsonAndCsv_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("JSON") << "json";
    QTest::newRow("CSV") << "csv";
}

void TestExchangeCli::readsJsonAndCsv()
{
    QFETCH(QString, kind);
    UserDir dir;
    QString in = kJson;
    // The CSV row has convert make its input from the same JSON, so both rows are held to the same
    // expected values below.
    if (kind == "csv") {
        in = dir.file("tests.csv");
        QCOMPARE(runCli({"convert", kJson, in}).exitCode, 0);
    }
    const CliRun e = runCli({"evaluate", in});
    QCOMPARE(e.exitCode, 0);
    // Output that is not valid JSON parses to an empty array, so the size check fails and returns
    // before a[0] is read.
    const QJsonArray a = QJsonDocument::fromJson(e.out).array();
    QCOMPARE(a.size(), 2);
    QCOMPARE(a[0].toObject()["TestID"].toString(), QString("A_001"));
    QCOMPARE(a[1].toObject()["TestID"].toString(), QString("A_002"));
    QCOMPARE(a[0].toObject()["ProjectShortName"].toString(), QString("04-0A123"));
    const CliRun s = runCli({"summary", in});
    QCOMPARE(s.exitCode, 0);
    QVERIFY(s.out.contains("A_002"));
    QVERIFY(s.out.contains("Ground Anchor"));
}

void TestExchangeCli::convertToCsvAndBack()
{
    UserDir dir;
    // The path is JSON to direct, direct to csv, csv to back; direct is the reference that back is
    // compared with.
    const QString direct = dir.file("direct.dorvo"), csv = dir.file("tests.csv"), back = dir.file("back.dorvo");
    QCOMPARE(runCli({"convert", kJson, direct}).exitCode, 0);
    QCOMPARE(runCli({"convert", direct, csv}).exitCode, 0);
    QVERIFY(readAll(csv).startsWith("ProjectShortName,"));
    // A field holding commas or quotes is wrapped in quotes with its inner quotes doubled: Route
    // 1, "north" becomes "Route 1, ""north"" and so on. The escaped bytes are the dash and the
    // accented e in UTF-8.
    QVERIFY(readAll(csv).contains("\"Route 1, \"\"north\"\" \xE2\x80\x94 Caf\xC3\xA9\""));
    QCOMPARE(runCli({"convert", csv, back}).exitCode, 0);
    QCOMPARE(readAll(back), readAll(direct));
}

void TestExchangeCli::formulaCellsBothWays_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("cell");
    QTest::newRow("equals") << "=1+2" << "'=1+2";
    QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
    // This starts like a number but is text, so it gets the apostrophe; the plain number -12.5 set
    // in the test body must not.
    QTest::newRow("minus") << "-5 ft" << "'-5 ft";
    // The text's own apostrophe needs a second one in front: reading takes one away, so '+x
    // written unchanged would come back as +x.
    QTest::newRow("own apostrophe before a trigger") << "'+x" << "''+x";
    // No trigger follows the apostrophe here, so the cell is written as it is and must keep its
    // apostrophe when read.
    QTest::newRow("own apostrophe, plain") << "'plain" << "'plain";
}

// convert writes a text a spreadsheet would run behind an apostrophe, by either of its
// ways to a CSV, and reads it back without it; numbers stay numbers.
void TestExchangeCli::formulaCellsBothWays()
{
    QFETCH(QString, value);
    QFETCH(QString, cell);
    UserDir dir;
    QJsonArray a = QJsonDocument::fromJson(readAll(kJson)).array();
    // Qt's JSON objects are values, so e, tt and st are copies. They have to be put back from the
    // inside out, st into tt, tt into e and e into a[0], or the changes never reach the file.
    QJsonObject e = a[0].toObject();
    QJsonObject tt = e["Testtable"].toObject();
    QJsonObject st = tt["Structure"].toObject();
    st["StructureName"] = value;
    tt["Structure"] = st;
    tt["Comments"] = value;
    tt["TestElevation"] = -12.5;
    e["Testtable"] = tt;
    a[0] = e;
    const QString json = dir.file("in.json"), direct = dir.file("direct.dorvo"), fromJson = dir.file("json.csv"),
                  fromPacket = dir.file("packet.csv"), back = dir.file("back.dorvo");
    writeAll(json, QJsonDocument(a).toJson());
    QCOMPARE(runCli({"convert", json, direct}).exitCode, 0);
    QCOMPARE(runCli({"convert", json, fromJson}).exitCode, 0);
    QCOMPARE(runCli({"convert", direct, fromPacket}).exitCode, 0);
    // Both ways to a CSV must give the same bytes, so checking the cells of one file below covers
    // the other too.
    QCOMPARE(readAll(fromPacket), readAll(fromJson));
    const QList<QStringList> lines = splitCsv(QString::fromUtf8(readAll(fromPacket)));
    // The header line and one line for each of the two tests.
    QCOMPARE(lines.size(), 3);
    const QStringList &header = lines[0];
    // The export's order puts the changed test where its project number puts it.
    const QStringList &row = lines[1][header.indexOf("TestID")] == "A_001" ? lines[1] : lines[2];
    // Cells are found by header name, not by position. StructureName in the JSON is the WallName
    // column, and Comments is TestComments.
    QCOMPARE(row[header.indexOf("WallName")], cell);
    QCOMPARE(row[header.indexOf("TestComments")], cell);
    QCOMPARE(row[header.indexOf("TestElevation")], QString("-12.5"));
    QCOMPARE(runCli({"convert", fromPacket, back}).exitCode, 0);
    // The apostrophes must be gone again: one left in either text would make the two files differ.
    QCOMPARE(readAll(back), readAll(direct));
}

void TestExchangeCli::badFiles_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // One entry loses its TestStation and the other stays complete, so a single incomplete test
    // must be enough to refuse the file.
    QJsonArray a = QJsonDocument::fromJson(readAll(kJson)).array();
    QJsonObject e = a[0].toObject();
    QJsonObject tt = e["Testtable"].toObject();
    tt.remove("TestStation");
    e["Testtable"] = tt;
    a[0] = e;
    QTest::newRow("JSON missing path") << "evaluate" << "bad.json" << QJsonDocument(a).toJson();
    QTest::newRow("JSON object") << "summary" << "bad.json" << QByteArray("{}");
    QTest::newRow("CSV header only") << "convert" << "bad.csv" << QByteArray("ProjectShortName,WallID\r\n");
    // Empty bytes tell badFiles() to write no file at all, so this row is about a path that does
    // not exist.
    QTest::newRow("missing CSV") << "evaluate" << "none.csv" << QByteArray();
}

void TestExchangeCli::badFiles()
{
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    UserDir dir;
    const QString path = dir.file(name);
    if (!bytes.isEmpty())
        writeAll(path, bytes);
    QStringList args{command, path};
    // Of the commands used here, convert alone takes an output path.
    if (command == "convert")
        args << dir.file("out.dorvo");
    const CliRun r = runCli(args);
    QCOMPARE(r.exitCode, 2);
    // The message, then the reason on a line of its own.
    const QStringList lines = QString::fromUtf8(r.err).trimmed().split(u'\n');
    QCOMPARE(lines.value(0), "Could not open " + path + ".");
    // This has to come before lines[1] is read: a failed QCOMPARE returns, so a message without a
    // reason cannot index past the end.
    QCOMPARE(lines.size(), 2);
    QVERIFY(!lines[1].trimmed().isEmpty());
    QVERIFY(!QFile::exists(dir.file("out.dorvo")));
}

QTEST_GUILESS_MAIN(TestExchangeCli)
#include "tst_exchange_cli.moc"
