// dorvo-cli evaluate and summary, run as the real program on a small data file.
#include "libraries/Counties.h"
#include "model/Common.h"
#include "model/TestRecord.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Dorvo;

namespace {

// The records stand in the order B_002, A_001 and one without a TestID, so output sorted by test
// would be noticed.
const QString kFixture = QStringLiteral(DORVO_FIXTURES "/evaluation/three-records.dorvo");

// Returns an empty array when the text is not JSON or not an array, and notes no failure itself.
// The callers compare the size with 3 before they use an element, which is where a parse error
// shows.
QJsonArray parse(const QByteArray &out)
{
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &e);
    if (e.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    return doc.array();
}

} // namespace

class TEvaluateCli : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and each data row, so each starts with a new
    // UserDir. The new one is built before the assignment destroys the old one.
    void init() { dir_ = std::make_unique<Test::UserDir>(); }
    void evaluateInFileOrder();
    void evaluateValues();
    void evaluateInThou();
    void summaryTable();
    void errors_data();
    void errors();

private:
    std::unique_ptr<Test::UserDir> dir_;
};

void TEvaluateCli::evaluateInFileOrder()
{
    const Test::CliRun r = Test::runCli({"evaluate", kFixture});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.err.isEmpty());
    const QJsonArray a = parse(r.out);
    QCOMPARE(a.size(), 3);
    // The records as they stand in the file, not sorted by test.
    QCOMPARE(a[0].toObject()["TestID"].toString(), QString("B_002"));
    QCOMPARE(a[1].toObject()["TestID"].toString(), QString("A_001"));
    // A missing key would read as null here as well, because the object is not const. The
    // comparison of the keys below proves that it is present.
    QVERIFY(a[2].toObject()["TestID"].isNull());
    QCOMPARE(a[2].toObject()["WallID"].toString(), QString("19E-0001"));

    // Exactly the identity, every calculated field and the six positions.
    const Schema &s = testRecordSchema();
    // The calculated fields are taken from the schema, so a field added there is expected in the
    // output without a change here.
    QStringList expected{"ProjectShortName", "WallID", "TestID"};
    for (int f : s.calculatedFields())
        expected << s.field(f).name;
    expected << "WallBegLatitude" << "WallBegLongitude" << "WallEndLatitude" << "WallEndLongitude" << "TestLatitude"
             << "TestLongitude";
    for (const QJsonValue &v : a) {
        QStringList keys = v.toObject().keys();
        // A sorted copy is compared, as expected itself must keep its order for the search in the
        // text below.
        QStringList want = expected;
        keys.sort();
        want.sort();
        QCOMPARE(keys, want);
    }
    // Keys come in that order in the text.
    const QByteArray first = r.out.left(r.out.indexOf('}'));
    qsizetype at = 0;
    for (const QString &k : expected) {
        // The quotes and the colon make the match a whole key. Each search starts at the previous
        // key, so a key that comes too early is not found, and the -1 fails the check.
        const qsizetype i = first.indexOf('"' + k.toUtf8() + "\":", at);
        QVERIFY2(i >= at, qPrintable(k));
        at = i;
    }
}

void TEvaluateCli::evaluateValues()
{
    const Test::CliRun r = Test::runCli({"evaluate", "--unit", "inches", kFixture});
    QCOMPARE(r.exitCode, 0);
    const QJsonArray a = parse(r.out);
    QCOMPARE(a.size(), 3);
    const QJsonObject nail = a[0].toObject();
    QCOMPARE(nail["Calculated-SummaryConclusion"].toString(), QString("OK"));
    // The unit is named in the command here, and lengths in the equations have three decimals and
    // end in "in". evaluateInThou expects the same line in the other unit.
    QCOMPARE(nail["Calculated-SummaryElongationEquation1"].toString(), QString("(0.700 - 0.100) = 0.600 in"));
    QCOMPARE(nail["Calculated-SummaryElongationEquation3"].toString(),
             QStringLiteral("(29000 ksi)(1/4)(pi)(1.000 in)\u00B2"));
    QCOMPARE(nail["Calculated-CreepTitle1"].toString(), QString("1.20 T"));
    QCOMPARE(nail["Calculated-Row"].toDouble(), 2.0);
    QCOMPARE(nail["Calculated-LoadRam06"].toDouble(), 60.0);
    // Compared as a JSON value because toBool would also give false for null or a missing key.
    QCOMPARE(nail["Calculated-CreepWarning"], QJsonValue(false));
    // nail is const, so a missing key would read as undefined and not as null. The key must be
    // written with an explicit null.
    QVERIFY(nail["Calculated-LoadFailureForce"].isNull());
    QVERIFY(nail["Calculated-LoadRam08"].isNull());
    QCOMPARE(nail["WallBegLongitude"].toDouble(), -122.0);

    // Numbers keep every digit: the shortest text that reads back as the same double.
    double lat = 0, lon = 0;
    // The expected position is computed here with the same conversion, so it can be compared to
    // the last digit. The program writes the longitude with the opposite sign, negative as in
    // WallBegLongitude above.
    QVERIFY(TCounties::builtIn().gridToGeographic(53, 2188000.5, 6560000.25, lat, lon));
    // The comma, and the brace after the last key below, end the number. Without them a longer
    // number that starts with the same digits would pass.
    QVERIFY(r.out.contains("\"TestLatitude\":" + QByteArray::fromStdString(floatToChars(lat)) + ','));
    QVERIFY(r.out.contains("\"TestLongitude\":" + QByteArray::fromStdString(floatToChars(-lon)) + '}'));
    // Multiplied here and not typed as 23.23, since the product of two doubles may differ from
    // that in its last digits, and those must appear too.
    QVERIFY(r.out.contains("\"Calculated-LoadSoilNailT\":" + QByteArray::fromStdString(floatToChars(10.1 * 2.3))));

    // A failed pullout makes the whole conclusion NG. The failure force is text with two decimals,
    // unlike the ram loads, which are numbers. 110.00 kips at 1.10 T means that T is 100 kips for
    // this anchor.
    const QJsonObject anchor = a[1].toObject();
    QCOMPARE(anchor["Calculated-SummaryPulloutResult"].toString(), QString("NG"));
    QCOMPARE(anchor["Calculated-LoadFailureForce"].toString(), QString("110.00"));
    QCOMPARE(anchor["Calculated-SummaryPulloutEquation"].toString(),
             QString("Failure Load = 110.00 kips (1.10 T) at 5500 psi gauge pressure."));
    QCOMPARE(anchor["Calculated-SummaryConclusion"].toString(), QString("NG"));
    QVERIFY(anchor["Calculated-SummaryElongationResult"].isNull());
    QVERIFY(anchor["WallBegLatitude"].isNull()); // no coordinates for this wall in the record

    const QJsonObject wall = a[2].toObject();
    // The text ends in a line feed followed by a carriage return, in that order. Without movement
    // data there is an error text, and the conclusion stays null and is not NG.
    QCOMPARE(wall["Calculated-SummaryPulloutError"].toString(), QString("Missing Load Test Movement data.\n\r"));
    QCOMPARE(wall["Calculated-LoadLastDataIndex"].toDouble(), 0.0);
    QVERIFY(wall["Calculated-SummaryConclusion"].isNull());
    QVERIFY(wall["TestLatitude"].isNull());
}

void TEvaluateCli::evaluateInThou()
{
    const Test::CliRun r = Test::runCli({"evaluate", "--unit", "thou", kFixture});
    QCOMPARE(r.exitCode, 0);
    const QJsonArray a = parse(r.out);
    QCOMPARE(a.size(), 3);
    const QJsonObject nail = a[0].toObject();
    // The readings of 0.700 and 0.100 in appear times 1000 and without decimals.
    QCOMPARE(nail["Calculated-SummaryElongationEquation1"].toString(), QString("(700 - 100) = 600 thou"));
    QCOMPARE(nail["Calculated-SummaryCreepSpec1"].toString(),
             QString("Measured creep from 6 minutes to 60 minutes < 80 thou."));
    // Stored values do not change unit.
    QCOMPARE(nail["Calculated-SummaryElongationDeltaM"].toDouble(), 0.6);
}

void TEvaluateCli::summaryTable()
{
    const Test::CliRun r = Test::runCli({"summary", kFixture});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    // One heading and a line for each of the three records.
    QCOMPARE(lines.size(), 4);
    // Columns are split at two or more spaces, because names such as Soil Nail contain a single
    // one.
    const auto words = [](const QString &line) { return line.split(QRegularExpression("\\s{2,}")); };
    QCOMPARE(words(lines[0]), (QStringList{"Project", "Wall", "Test", "Subject", "Type", "Pullout", "Creep",
                                           "Elongation", "Conclusion"}));
    QCOMPARE(words(lines[1]),
             (QStringList{"04-1A234", "53E-0012", "B_002", "Soil Nail", "Verification", "OK", "OK", "OK", "OK"}));
    // Creep and Elongation are blank for this test and vanish in the split, so the second NG looks
    // like the Creep column. The position check at the end shows that it belongs to Conclusion.
    QCOMPARE(words(lines[2]), (QStringList{"04-1A234", "53E-0012", "A_001", "Ground Anchor", "Proof", "NG", "NG"}));
    // Columns line up under their headings.
    QCOMPARE(lines[1].indexOf("Soil Nail"), lines[0].indexOf("Subject"));
    QCOMPARE(lines[2].lastIndexOf("NG"), lines[0].indexOf("Conclusion"));
}

void TEvaluateCli::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString missing = QDir::tempPath() + "/no-such-file.dorvo";
    QTest::newRow("no arguments") << QStringList{} << 1 << "usage: dorvo-cli evaluate";
    QTest::newRow("no file") << QStringList{"evaluate"} << 1 << "usage:";
    QTest::newRow("unknown unit") << QStringList{"evaluate", "--unit", "mm", kFixture} << 1 << "usage:";
    // The option comes last, so there is no word left to be its value.
    QTest::newRow("unit without value") << QStringList{"evaluate", kFixture, "--unit"} << 1 << "usage:";
    QTest::newRow("two files") << QStringList{"evaluate", kFixture, kFixture} << 1 << "usage:";
    QTest::newRow("summary without file") << QStringList{"summary"} << 1 << "usage:";
    QTest::newRow("missing file") << QStringList{"evaluate", missing} << 2 << "Could not open " + missing + ".";
    QTest::newRow("summary of a missing file") << QStringList{"summary", missing} << 2
                                               << "Could not open " + missing + ".";
    // An existing file with the wrong content gives the same code and opening words as a missing
    // one.
    QTest::newRow("not a data packet") << QStringList{"evaluate", QStringLiteral(DORVO_FIXTURES "/evaluation/not-a-packet.dorvo")}
                                       << 2 << "Could not open " DORVO_FIXTURES "/evaluation/not-a-packet.dorvo.";
}

void TEvaluateCli::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const Test::CliRun r = Test::runCli(args);
    QCOMPARE(r.exitCode, exitCode);
    // Neither JSON nor a table may be printed when the run fails, and the message goes to standard
    // error.
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
}

QTEST_GUILESS_MAIN(TEvaluateCli)
#include "tst_evaluate_cli.moc"
