// dorvo-cli check, run as the real program: one JSON object a line per finding.
#include "model/DataDorvo.h"
#include "storage/DataPacket.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// The macro is a string literal that the compiler joins to the path. The demo file is passed to
// the program as it stands and is also the source from which demoWithSlips builds its copy, so a
// change to the sample shows in both finding tests.
const QString kDemo = QStringLiteral(DORVO_SAMPLES "/demo.dorvo");
const QString kJson = QStringLiteral(DORVO_FIXTURES "/exchange/two-tests.json");

// Each line of the output as a JSON object holding exactly the keys of a finding; an
// empty list with a failure noted when a line is not one.
QList<QJsonObject> findings(const QByteArray &out)
{
    // The size test below and the search for each name work together: seven keys that include all
    // seven of these leave no room for an extra one.
    const QStringList keys{"ProjectShortName", "WallID", "TestID", "field", "check", "value", "message"};
    QList<QJsonObject> list;
    // No output is a valid result, meaning no findings, and notes no failure here. The size
    // comparison in the calling test decides whether that was expected.
    if (out.isEmpty())
        return list;
    // Checked before chopped(1), which would otherwise cut the closing brace off the last object.
    if (!out.endsWith('\n')) {
        // QFAIL holds a plain return and cannot stand in a function that returns a value. qFail
        // only records the failure, so the function must leave by itself with an empty list.
        QTest::qFail("the output does not end with a line break", __FILE__, __LINE__);
        return {};
    }
    // Taking off the final line break keeps split from adding an empty last piece: "a\nb\n" gives
    // two lines. An empty line in the middle still reaches the parser and fails.
    for (const QByteArray &line : out.chopped(1).split('\n')) {
        QJsonParseError e{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &e);
        if (e.error != QJsonParseError::NoError || !doc.isObject() || doc.object().keys().size() != keys.size()) {
            QTest::qFail(("not a finding: " + line).constData(), __FILE__, __LINE__);
            return {};
        }
        for (const QString &k : keys)
            if (!doc.object().contains(k)) {
                QTest::qFail(("no " + k.toUtf8() + " in " + line).constData(), __FILE__, __LINE__);
                return {};
            }
        list << doc.object();
    }
    return list;
}

// Joins the fields of a finding except the message with single spaces, so that a test can compare
// them in one string. A null value becomes the word null. A value written as a JSON number would
// come out empty, so comparing with "3280" also proves that it is a string.
QString brief(const QJsonObject &o)
{
    QStringList parts;
    for (const char *k : {"ProjectShortName", "WallID", "TestID", "field", "check"})
        parts << o[k].toString();
    parts << (o["value"].isNull() ? QStringLiteral("null") : o["value"].toString());
    return parts.join(u' ');
}

// The demo file with two slips in test A_002 of wall 01E-0021: a reading typed ten times
// too large and a bar text with quotes in it whose diameter reads as zero.
QString demoWithSlips(const UserDir &dir)
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    DataPacket::readFile(t, kDemo);
    // locate makes the row found the current one, which edit then changes. When the row is not
    // there an empty path is returned, and the caller must check for it before running the
    // program.
    if (!t.locate({"WallID", "TestID"}, {"01E-0021", "A_002"}))
        return {};
    t.edit();
    // Entered with two decimals, though the tests expect the program to report it as 3.280, or as
    // 3280 in thou.
    t.setString("MeasurementLoad04", "3.28");
    // The quotes have to survive the data file, the JSON line and the wording of the message.
    t.setString("SoilNailBarDiameter", "0.000 \"bar\"");
    t.post();
    const QString path = dir.file("slips.dorvo");
    DataPacket::writeFile(t, path);
    return path;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once for each row.
class TestCheckCli : public QObject {
    Q_OBJECT
private slots:
    void demoFile();
    void findingsInFileOrder_data();
    void findingsInFileOrder();
    void exchangeFile();
    void errors_data();
    void errors();
};

void TestCheckCli::demoFile()
{
    UserDir dir;
    const CliRun r = runCli({"check", kDemo});
    // Findings do not make the run fail: the exit code is 0 with a finding in the output. Codes 1
    // and 2 are kept for the cases in errors_data.
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    // The one deliberate fault of the demo: the 1.00 T reading of B_001 was not written down.
    const QList<QJsonObject> found = findings(r.out);
    // QCOMPARE leaves the test on a mismatch, so found[0] is not reached with an empty list.
    QCOMPARE(found.size(), 1);
    QCOMPARE(brief(found[0]), QString("04-2A115 01E-0021 B_001 MeasurementLoad05 reading-missing null"));
    QCOMPARE(found[0]["message"].toString(),
             QString("Load step 05 (1.00 T) has no reading although the steps before and after it have one, so the "
                     "readings after it are left out of the evaluation."));
}

void TestCheckCli::findingsInFileOrder_data()
{
    // unit goes into the command line, value is the text in the finding's value key, and shown is
    // the same reading as the message words it. One inch is 1000 thou, so 3.280 in becomes 3280
    // thou, without decimals.
    QTest::addColumn<QStringList>("unit");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("inches by default") << QStringList{} << "3.280" << "3.280 in";
    QTest::newRow("inches") << QStringList{"--unit", "inches"} << "3.280" << "3.280 in";
    QTest::newRow("thou") << QStringList{"--unit", "thou"} << "3280" << "3280 thou";
}

void TestCheckCli::findingsInFileOrder()
{
    QFETCH(QStringList, unit);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    UserDir dir;
    const QString file = demoWithSlips(dir);
    QVERIFY(!file.isEmpty());
    const CliRun r = runCli(QStringList{"check"} + unit + QStringList{file});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    const QList<QJsonObject> found = findings(r.out);
    // The two slips and the missing reading that the demo already has.
    QCOMPARE(found.size(), 3);
    // The diameter comes before the reading although demoWithSlips sets the reading first, so the
    // order is not that of the edits. Its text is the same in every row of the table: the unit
    // option leaves it alone.
    QCOMPARE(brief(found[0]), QString("04-2A115 01E-0021 A_002 SoilNailBarDiameter non-positive-value 0.000 \"bar\""));
    // The message puts its own quotes around the value, which gives a doubled quote at the end.
    QVERIFY(found[0]["message"].toString().contains("\"0.000 \"bar\"\""));
    QCOMPARE(brief(found[1]), "04-2A115 01E-0021 A_002 MeasurementLoad04 reading-off-trend " + value);
    QVERIFY2(found[1]["message"].toString().startsWith("The reading of load step 04 (0.75 T), " + shown + ", is about 10 times"),
             qPrintable(found[1]["message"].toString()));
    QCOMPARE(brief(found[2]), QString("04-2A115 01E-0021 B_001 MeasurementLoad05 reading-missing null"));
}

void TestCheckCli::exchangeFile()
{
    UserDir dir;
    const CliRun r = runCli({"check", kJson});
    QCOMPARE(r.exitCode, 0);
    // The second test holds a reading but no load schedule.
    const QList<QJsonObject> found = findings(r.out);
    QCOMPARE(found.size(), 1);
    // The same command takes the JSON exchange file. With no schedule there is no last step to
    // reach, so a reading at step 01 already counts as lying after it.
    QCOMPARE(brief(found[0]), QString("04-0A123 01E-0001 A_002 MeasurementLoad01 reading-after-last-step 0.300"));
}

void TestCheckCli::errors_data()
{
    QTest::addColumn<QStringList>("args"); // BAD stands for an unreadable data file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    // Code 2 goes with a file that cannot be read, code 1 with a wrong command line. The rows for
    // code 1 that name a file use the good demo file, so only the arguments can be the cause.
    QTest::newRow("no such file") << QStringList{"check", "/nonexistent/x.dorvo"} << 2
                                  << "Could not open /nonexistent/x.dorvo.";
    QTest::newRow("not a data packet") << QStringList{"check", "BAD"} << 2 << "Could not open BAD.";
    QTest::newRow("unknown unit") << QStringList{"check", "--unit", "mm", kDemo} << 1 << "usage: dorvo-cli check";
    QTest::newRow("no file") << QStringList{"check"} << 1 << "usage: dorvo-cli check";
    QTest::newRow("two files") << QStringList{"check", kDemo, kDemo} << 1 << "usage: dorvo-cli check";
    QTest::newRow("unknown option") << QStringList{"check", "--wall", "01E-0021", kDemo} << 1
                                    << "usage: dorvo-cli check";
}

void TestCheckCli::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    UserDir dir;
    const QString bad = dir.file("bad.dorvo");
    // The text breaks off inside a ROW tag, so it is not well-formed XML.
    writeAll(bad, "<?xml version=\"1.0\"?><DATAPACKET><ROWDATA><ROW ");
    // The path is known only now, so the placeholder is replaced in the arguments and in the
    // expected text alike. Rows without it pass through unchanged.
    args.replaceInStrings("BAD", bad);
    err.replace("BAD", bad);
    const CliRun r = runCli(args);
    QCOMPARE(r.exitCode, exitCode);
    // A failed run must leave standard output empty, so that nothing there can be taken for a
    // finding.
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).startsWith(err), r.err.constData());
}

// Runs the tests with a QCoreApplication and no display. The moc file is included below because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCheckCli)
#include "tst_check_cli.moc"
