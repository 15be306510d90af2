// dorvo-cli gives the same bytes as before on the same input: the evaluation, the written
// files and the plot frames of the fixtures and of a generated file, against digests taken
// from the program as it was before the reads that keep only the tests drawn and the faster
// calculation pass; and a wall's or a test's report reads as the report of the whole file
// loaded at once.
#include "support/TestSupport.h"
#include "Generator.h"

#include "drawing/ReportFile.h"
#include "model/TestRecord.h"
#include "session/Session.h"
#include "storage/CsvExport.h"
#include "storage/DataPacket.h"
#include "storage/ExchangeOpen.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFileInfo>
#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// The macro must expand to a string literal from the build, because the compiler joins it to the
// file name written next to it.
const QString kDemo = QStringLiteral(DORVO_SAMPLES "/demo.dorvo");
const QString kThree = QStringLiteral(DORVO_FIXTURES "/evaluation/three-records.dorvo");
const QString kJson = QStringLiteral(DORVO_FIXTURES "/exchange/two-tests.json");
// The generated file the digests were taken from: 300 records of the default seed.
const QByteArray kGeneratedDigest = "d6befd6feaa45a1a3b4ff175387d03c0370af8168192e5e84f00762c33d306e2";

// Gives 64 lowercase hex digits. The comparison is of bytes, so a digest in the table below must
// be in lower case too.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

// The test functions share the generated file, which initTestCase makes once, and one scratch
// folder. They only read the input files. What they write goes to that folder under fixed names,
// so a later data row can meet a file left by an earlier one.
class TestSameOutputsCli : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the other slots, and a failed check here keeps them from running.
    void initTestCase();
    void sameBytes_data();
    void sameBytes();
    void reportOfPartReadsAsBefore_data();
    void reportOfPartReadsAsBefore();
    void reportAsksBeforeEvaluating();
    void csvLineBytesAsTheExportWrites_data();
    void csvLineBytesAsTheExportWrites();

private:
    QString file(const QString &tag) const;
    // Holds the generated input and the outputs of the data rows.
    UserDir dir_;
    // Empty until initTestCase has set it, so file() may not be asked for the generated file
    // earlier, for instance from a constructor.
    QString generated_;
};

void TestSameOutputsCli::initTestCase()
{
    generated_ = dir_.file(QStringLiteral("generated.dorvo"));
    // The count is part of what the digests stand for: with another number of records the
    // comparison below fails, and the rows for the generated file and the 31 tests expected of one
    // wall would need new values.
    Bench::writeRealisticFile(generated_, 300);
    // The generator must still make the file the digests were taken from.
    QCOMPARE(sha256(readAll(generated_)), kGeneratedDigest);
}

// Turns the tag of a data row into a path. The tag "generated" is not compared: whatever is not
// one of the three names falls through to the generated file, so a new input needs its own branch
// here.
QString TestSameOutputsCli::file(const QString &tag) const
{
    return tag == QLatin1String("demo")    ? kDemo
           : tag == QLatin1String("three") ? kThree
           : tag == QLatin1String("json")  ? kJson
                                           : generated_;
}

// Each row is one run of dorvo-cli. A deliberate change of output needs a new digest in each row
// it touches. The label only names the row in the test log; the arguments are what is run.
void TestSameOutputsCli::sameBytes_data()
{
    QTest::addColumn<QString>("input");    // demo, three, json or generated
    QTest::addColumn<QStringList>("args"); // FILE the input; OUT.ext a file written, whose bytes count
    // Compared before the digest, so a run that ends wrongly is reported by its code and not as a
    // difference of bytes.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("digest"); // SHA-256 of stdout, or of the file written
    QTest::newRow("demo: evaluate") << QString("demo") << QStringList{"evaluate", "FILE"} << 0 << QByteArray("36b5b6a9b4f9a512c11149b83d8d5cea5ea62a3295d2ad39d3be8c62cf083a45");
    QTest::newRow("demo: evaluate --unit thou") << QString("demo") << QStringList{"evaluate", "--unit", "thou", "FILE"} << 0 << QByteArray("f0eb2aeaf75e0133fefda30b543688f7fce4cae304d08172e652855b4993e1ab");
    QTest::newRow("demo: summary") << QString("demo") << QStringList{"summary", "FILE"} << 0 << QByteArray("e5e22414415e8e775a78f65790a7192b40567e36d4d04ffb5971a121ef4e96c5");
    QTest::newRow("demo: check") << QString("demo") << QStringList{"check", "FILE"} << 0 << QByteArray("71939c0f4ffaf738adfe8a7dd0f506b3c0f287a7425d810f8fba455c46062bd3");
    // For a convert row the digest is of the written file; what the run prints on standard output
    // is not compared.
    QTest::newRow("demo: convert dorvo") << QString("demo") << QStringList{"convert", "FILE", "OUT.dorvo"} << 0 << QByteArray("0b4f5bd03cd879a75d3ba633238700a9c9728297d7f96abf477ff5a8ac88ef36");
    QTest::newRow("demo: convert csv") << QString("demo") << QStringList{"convert", "FILE", "OUT.csv"} << 0 << QByteArray("b416c1ef287cc1729ade97cfdca227a1109ecf608fabda1979779f7053b8076f");
    QTest::newRow("demo: plot --frame") << QString("demo") << QStringList{"plot", "--frame", "FILE"} << 0 << QByteArray("c09e1b1a9d4e0cc9f9f172190f3e2d7ab5a3a2f03a939c0a5f85dd212656842b");
    QTest::newRow("three: evaluate") << QString("three") << QStringList{"evaluate", "FILE"} << 0 << QByteArray("e2c7df258f844d7c9abc9d2794aca65d0f3c97ecd153aec43655da162d089309");
    QTest::newRow("three: evaluate --unit thou") << QString("three") << QStringList{"evaluate", "--unit", "thou", "FILE"} << 0 << QByteArray("55491d5d00a1224ce7b8286ad0bc212cbf5fb4d52e51daeeb44b9d01e70c2706");
    QTest::newRow("three: summary") << QString("three") << QStringList{"summary", "FILE"} << 0 << QByteArray("805956ef8bf6de7de3c3b9b460ab4bf48c1e6b6e05f211e4c994f65b9463ade7");
    QTest::newRow("three: check") << QString("three") << QStringList{"check", "FILE"} << 0 << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("three: convert dorvo") << QString("three") << QStringList{"convert", "FILE", "OUT.dorvo"} << 0 << QByteArray("c6f673fe4294631a49a576b2be96f6b59f5b1e5b0dece5343e5bfe32f2b1b630");
    QTest::newRow("three: convert csv") << QString("three") << QStringList{"convert", "FILE", "OUT.csv"} << 0 << QByteArray("7f3c926d402515e3e0e0dd16e8099a51e43577f81c346defce0a3b9e1388afc1");
    QTest::newRow("three: plot --frame") << QString("three") << QStringList{"plot", "--frame", "FILE"} << 0 << QByteArray("4ddd001c9669e735513a83e59b69b7953d21831c690b2981424a482e8691a961");
    QTest::newRow("json: evaluate") << QString("json") << QStringList{"evaluate", "FILE"} << 0 << QByteArray("1ea60bcb00b55c029a1338ebad06fa8cf20ddb0477fd6c0261f3b10030d23a25");
    QTest::newRow("json: evaluate --unit thou") << QString("json") << QStringList{"evaluate", "--unit", "thou", "FILE"} << 0 << QByteArray("65fb5bc61fa72e5b7b06b9008b8bb18f952f190db4fe4cc4acbc518ddfa17a8f");
    QTest::newRow("json: summary") << QString("json") << QStringList{"summary", "FILE"} << 0 << QByteArray("944fdeddba9c4171aa2fdd65783a1acb144d2c3e04fdc66ac9d0f031278d04da");
    QTest::newRow("json: check") << QString("json") << QStringList{"check", "FILE"} << 0 << QByteArray("8b82d16c3e84601bfa53065adfe8e5532775a952aa03642e85a6cf1668b0b7f6");
    QTest::newRow("json: convert dorvo") << QString("json") << QStringList{"convert", "FILE", "OUT.dorvo"} << 0 << QByteArray("17b3c7032460e33908095cbb9e949a0d39b4201d48c0a307656e9e6b9f2fbe66");
    QTest::newRow("json: convert csv") << QString("json") << QStringList{"convert", "FILE", "OUT.csv"} << 0 << QByteArray("f958ba529cdc1c69154b135faad80d031298ae6935098baa99a75cd551b38266");
    QTest::newRow("json: plot --frame") << QString("json") << QStringList{"plot", "--frame", "FILE"} << 0 << QByteArray("bb0b875db48918ae75c21728341aac3fb54c755916e4947fd863a13cb0ab3c2d");
    QTest::newRow("generated: evaluate") << QString("generated") << QStringList{"evaluate", "FILE"} << 0 << QByteArray("20035462130c032c09e01f074853ac370f22456e7bfd26d6cdac43d7d0ae039f");
    QTest::newRow("generated: evaluate --unit thou") << QString("generated") << QStringList{"evaluate", "--unit", "thou", "FILE"} << 0 << QByteArray("d82603c48ef53bd8d3dd4596444fa1bd25572e0cb09071e3ac33409cd835751a");
    QTest::newRow("generated: summary") << QString("generated") << QStringList{"summary", "FILE"} << 0 << QByteArray("eb5fc23381fdef032aa8304f825671824995818072faf9deedc1047720ee2d3c");
    QTest::newRow("generated: check") << QString("generated") << QStringList{"check", "FILE"} << 0 << QByteArray("07792975ad9b67329cce44ee59857238699de5b3a128fd01a52173add880a3f8");
    // This is the same digest as kGeneratedDigest: converting the generated file to its own format
    // must give it back byte for byte. If the generator or the writer changes, both values change
    // together.
    QTest::newRow("generated: convert dorvo") << QString("generated") << QStringList{"convert", "FILE", "OUT.dorvo"} << 0 << QByteArray("d6befd6feaa45a1a3b4ff175387d03c0370af8168192e5e84f00762c33d306e2");
    QTest::newRow("generated: convert csv") << QString("generated") << QStringList{"convert", "FILE", "OUT.csv"} << 0 << QByteArray("69304af07faf09bd345f6cade708c7ef7c963c84d14b0f4420c1c18d63ba7635");
    QTest::newRow("generated: plot --frame") << QString("generated") << QStringList{"plot", "--frame", "FILE"} << 0 << QByteArray("d26eecb888ff0cceab924c019faf71d1e7fb59b98fd406be067d1f7d5c2a6731");
    // From here on the rows choose one test by wall and test name, so they cover the reads that
    // keep only part of a file as well as the choice of plot and unit.
    QTest::newRow("demo: plot --frame --kind both --wall 01E-0021 --test A_003") << QString("demo") << QStringList{"plot", "--frame", "--kind", "both", "--wall", "01E-0021", "--test", "A_003", "FILE"} << 0 << QByteArray("b4e43914ef7095319afa5941e8fa9cccb78c533072e3debb404f01af63132111");
    QTest::newRow("generated: plot --frame --kind both --wall 12E-0010 --test A_007") << QString("generated") << QStringList{"plot", "--frame", "--kind", "both", "--wall", "12E-0010", "--test", "A_007", "FILE"} << 0 << QByteArray("82239d770cb1e231ecc4f07dfdef89047e4b388cc9f902836eb7e05ad99223de");
    QTest::newRow("generated: plot --frame --kind rate --unit thou --wall 41E-0005 --test A_040") << QString("generated") << QStringList{"plot", "--frame", "--kind", "rate", "--unit", "thou", "--wall", "41E-0005", "--test", "A_040", "FILE"} << 0 << QByteArray("d6f9d2e9555c75e44273f36db86a132cfde6a96b69286c6e1eab6a78428a7455");
    // A test that is not in the file: the run must end with code 1. The digest equals that of
    // "three: check", so standard output must hold the same bytes in both runs.
    QTest::newRow("generated: plot --frame --wall 12E-0010 --test Z_001") << QString("generated") << QStringList{"plot", "--frame", "--wall", "12E-0010", "--test", "Z_001", "FILE"} << 1 << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("generated: check --unit thou") << QString("generated") << QStringList{"check", "--unit", "thou", "FILE"} << 0 << QByteArray("c88b696e18e392f2e8678323f3a2ad00d25ea357ccf7cf0b7c04633732ff6eba");
}

// Runs one row: puts real paths in place of the placeholders, starts dorvo-cli, then compares the
// exit code and one digest. The text on standard error is not compared.
void TestSameOutputsCli::sameBytes()
{
    QFETCH(QString, input);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, digest);
    QString out;
    // By reference, so that the paths replace the placeholders in args itself. QFETCH made args a
    // copy, and the data table keeps its placeholders.
    for (QString &a : args) {
        if (a == QLatin1String("FILE")) {
            a = file(input);
        } else if (a.startsWith(QLatin1String("OUT."))) {
            // mid(3) drops "OUT" and keeps the dot and what follows: "OUT.csv" becomes "out.csv"
            // in the scratch folder. The ending has to survive, since nothing else in the
            // arguments tells the two convert rows of an input apart.
            out = dir_.file(QStringLiteral("out") + a.mid(3));
            // Rows with the same ending share one name. Without this, a run that wrote nothing
            // could pass on the file of an earlier row.
            QFile::remove(out);
            a = out;
        }
    }
    const CliRun r = runCli(args);
    QCOMPARE(r.exitCode, exitCode);
    // out stays empty unless an argument began with "OUT.", so it also tells which bytes the
    // digest is of.
    QCOMPARE(sha256(out.isEmpty() ? r.out : readAll(out)), digest);
}

// The rows cover a whole wall and a single test, both units, and both readers: the one for data
// files and the one for JSON.
void TestSameOutputsCli::reportOfPartReadsAsBefore_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("wall");
    QTest::addColumn<QString>("test"); // empty: the whole wall
    QTest::addColumn<bool>("thou");
    QTest::newRow("demo wall") << "demo" << "01E-0021" << "" << false;
    QTest::newRow("demo test") << "demo" << "01E-0105" << "A_002" << false;
    QTest::newRow("JSON test") << "json" << "01E-0001" << "A_002" << false;
    QTest::newRow("generated wall") << "generated" << "12E-0010" << "" << false;
    QTest::newRow("generated wall in thou") << "generated" << "55E-0019" << "" << true;
    QTest::newRow("generated test") << "generated" << "41E-0005" << "A_040" << false;
}

// The report written from the tests kept while reading reads, page by page, as the
// report of the same tests chosen from the whole file loaded at once.
void TestSameOutputsCli::reportOfPartReadsAsBefore()
{
    QFETCH(QString, input);
    QFETCH(QString, wall);
    QFETCH(QString, test);
    QFETCH(bool, thou);
    const QString path = file(input);
    const QString streamed = dir_.file(QStringLiteral("streamed.pdf")), whole = dir_.file(QStringLiteral("whole.pdf"));
    // The unit is always passed, also for inches, so that the run does not lean on a default and
    // matches setThou below.
    QStringList args{QStringLiteral("report"), QStringLiteral("--unit"), thou ? QStringLiteral("thou") : QStringLiteral("inches"),
                     QStringLiteral("--wall"), wall};
    // Left out for a whole wall: an empty name after --test would be an argument of its own.
    if (!test.isEmpty())
        args << QStringLiteral("--test") << test;
    // The input comes before the output, and both after the options.
    const CliRun r = runCli(args << path << streamed);
    QCOMPARE(r.exitCode, 0);

    TDataModuleDorvo data;
    // settings.counties below points into this session, so it must live until saveReport has
    // returned.
    Session session(data);
    // Must agree with the --unit given to dorvo-cli, or the two reports show different figures.
    data.setThou(thou);
    // The JSON input is an exchange file and needs its own reader; the other tags name data files.
    if (input == QLatin1String("json"))
        readExchangeFile(data.ClientDataSetDorvo, path);
    else
        DataPacket::readFile(data.ClientDataSetDorvo, path);
    const Table &table = data.ClientDataSetDorvo;
    // The sort fields give the order of the tests in the report. The wall and test names narrow
    // the rows here, after the whole file is loaded, where dorvo-cli narrows them while it reads.
    const std::vector<const Row *> rows =
        reportRows(table, table.parseFieldList(QStringLiteral("ProjectShortName;WallID;TestID")), wall, test);
    // Stops a misspelt wall or test in the data from comparing two reports without tests.
    QVERIFY(!rows.empty());
    ReportSettings settings;
    // Only the name without its folder goes into the settings.
    settings.dataFileName = QFileInfo(path).fileName();
    settings.printDate = QDate::currentDate();
    settings.counties = &session.counties();
    saveReport(whole, data, rows, settings);

    // Pages and text are compared instead of bytes, since the time of writing stamped into a PDF
    // differs between the two files. Lines and curves that differ without changing the text are
    // not noticed here.
    QCOMPARE(pdfPages(streamed), pdfPages(whole));
    QCOMPARE(pdfText(streamed), pdfText(whole));
}

// File > Report... asks its question before any test of another wall is evaluated.
void TestSameOutputsCli::reportAsksBeforeEvaluating()
{
    TDataModuleDorvo data;
    Session session(data);
    DataPacket::readFile(data.ClientDataSetDorvo, generated_);
    Table &table = data.ClientDataSetDorvo;
    // Places the table on a record of the wall whose 31 tests are expected below.
    QVERIFY(table.locate({QStringLiteral("WallID")}, {QStringLiteral("12E-0010")}));
    // Clears what was calculated so far, in the table and row by row. A calc found later can then
    // only come from reportCommand, not from reading or locating.
    table.invalidateCalculations();
    for (const Row *row : table.rowsInOrder())
        row->calc.reset();
    ScriptedPrompter prompter;
    // The count starts at -1 so that a question never asked fails the check for 31. The zero alone
    // would not show it, as it also holds when the callback does not run.
    int wallTests = -1, evaluatedElsewhere = 0;
    // The callback stands in for the dialog. It counts while the question is open, because a count
    // after the return could not tell whether a test was evaluated before or after asking.
    reportCommand(data, prompter, ReportSettings{}, generated_,
                  [&](const QString &wall, const QString &, int tests) -> std::optional<ReportScope> {
                      wallTests = tests;
                      for (const Row *row : table.rowsInOrder(std::vector<int>{}))
                          if (row->calc && Record(table.schema(), const_cast<RowData *>(&row->stored()), nullptr)
                                                   .asString(testFields().WallID) != wall)
                              ++evaluatedElsewhere;
                      // Answers without a scope, so no report is asked for.
                      return std::nullopt;
                  });
    QCOMPARE(wallTests, 31);
    QCOMPARE(evaluatedElsewhere, 0);
}

// Each comment is a case where the two CSV writers could part: characters that need quoting, text
// a spreadsheet would take for a formula, and characters of more than one byte.
void TestSameOutputsCli::csvLineBytesAsTheExportWrites_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("comment"); // set in every record's TestComments; null: as read
    // QString() is null and leaves the comments as the file has them. An empty literal would not
    // do: it would be set in each record.
    QTest::newRow("generated") << QString("generated") << QString();
    QTest::newRow("demo") << QString("demo") << QString();
    QTest::newRow("quotes and commas") << QString("demo") << QStringLiteral("a,\"b\",c");
    // Holds the three line ends, CR LF, LF alone and CR alone, so that each is met inside a field.
    QTest::newRow("line breaks") << QString("demo") << QStringLiteral("a\r\nb\nc\rd");
    QTest::newRow("formula") << QString("demo") << QStringLiteral("=SUM(A1:A9)");
    QTest::newRow("apostrophes before a sign") << QString("demo") << QStringLiteral("''-5");
    QTest::newRow("apostrophe alone") << QString("demo") << QStringLiteral("'");
    QTest::newRow("tab first") << QString("demo") << QStringLiteral("\tx");
    // Has characters of two, three and four bytes in UTF-8. The last one is a surrogate pair in a
    // QString, which the direct writer must join into one character.
    QTest::newRow("non-ASCII") << QString("demo") << QStringLiteral("Ünïcødé – 東京 😀");
    // Half of a surrogate pair has no UTF-8 form, and toUtf8 puts a substitute in its place; the
    // direct writer must put the same one. It is added as a QChar because a string literal may not
    // name it by a universal character name.
    QTest::newRow("lone surrogate") << QString("demo") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"));
}

// The UTF-8 line the repository keeps is the export's line, byte for byte.
void TestSameOutputsCli::csvLineBytesAsTheExportWrites()
{
    QFETCH(QString, input);
    QFETCH(QString, comment);
    TDataModuleDorvo data;
    Table &table = data.ClientDataSetDorvo;
    DataPacket::readFile(table, file(input));
    const Schema &schema = table.schema();
    int lines = 0;
    for (const Row *row : table.rowsInOrder(std::vector<int>{})) {
        // A copy, so that the comment set below does not change the table.
        RowData stored = row->stored();
        if (!comment.isNull())
            Record(schema, &stored, nullptr).setString(testFields().TestComments, comment);
        // Both functions append to what they are given, so each record starts with an empty text
        // and empty bytes.
        QString text;
        appendCsvLine(schema, stored, text);
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        // The export's line ends in CR LF and the UTF-8 line has no line end, so the two
        // characters go before comparing. They are checked first, as chop would cut any two.
        text.chop(2);
        QByteArray bytes;
        appendCsvLineUtf8(schema, stored, bytes);
        QCOMPARE(bytes, text.toUtf8());
        ++lines;
    }
    // With no records the loop would compare nothing and the test would pass.
    QVERIFY(lines > 0);
}

QTEST_MAIN(TestSameOutputsCli)
#include "tst_same_outputs_cli.moc"
