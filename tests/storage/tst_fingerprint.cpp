// The fingerprint of a test: its stored fields only, whatever the order of the records,
// the other tests or the form the file travelled in; any stored change gives another.
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "storage/DataPacket.h"
#include "storage/Fingerprint.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// DORVO_SAMPLES has to be a macro for a string literal, since it is joined to the file name at
// compile time.
const QString kDemo = QStringLiteral(DORVO_SAMPLES "/demo.dorvo");

// "wall/test" -> fingerprint of every test of a file, from dorvo-cli.
QMap<QString, QString> cliPrints(const QStringList &args)
{
    // The subcommand goes first, so args holds only its options and the file, in the order a user
    // would type them.
    const CliRun run = runCli(QStringList{"fingerprint"} + args);
    QMap<QString, QString> out;
    // A failed run gives an empty map and not an error, so the caller sees it only as missing
    // entries.
    if (run.exitCode != 0)
        return out;
    for (const QByteArray &line : run.out.split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        // A line counts only with exactly three tab-separated parts: wall, test, fingerprint. This
        // drops the empty piece that split leaves after a final newline. A repeated wall and test
        // would overwrite the earlier entry.
        if (parts.size() == 3)
            out.insert(QString::fromUtf8(parts[0] + '/' + parts[1]), QString::fromUtf8(parts[2]));
    }
    return out;
}

QString printOfCurrent(const Table &t)
{
    // Works in this process, without the command line: the rows are searched for the one whose id
    // is the table's bookmark, so the result follows the current record. Without such a row the
    // string is null.
    for (const Row *row : t.rowsInOrder(std::vector<int>()))
        if (row->id == t.bookmark())
            return testFingerprint(t.schema(), row->stored());
    return {};
}

} // namespace

class TestFingerprint : public QObject {
    Q_OBJECT
private slots:
    void sameWhateverTheOrderAndTheOtherTests();
    void sameAfterACsvRoundTrip();
    void everyStoredFieldChangesIt();
    void commandLine_data();
    void commandLine();
    void printedInTheReport();
};

// Reversed records and another test changed: every other test keeps its fingerprint.
void TestFingerprint::sameWhateverTheOrderAndTheOtherTests()
{
    UserDir dir;
    const QMap<QString, QString> before = cliPrints({kDemo});
    // Keys are wall and test together, so nine entries also mean nine distinct pairs; a pair found
    // twice would lower the count.
    QCOMPARE(before.size(), 9);
    for (const QString &p : before)
        QVERIFY2(QRegularExpression("^[0-9a-f]{16}$").match(p).hasMatch(), qPrintable(p));

    TDataModuleDorvo data;
    data.setEvaluation(false);
    Table &t = data.ClientDataSetDorvo;
    t.createDataSet();
    DataPacket::readFile(t, kDemo);
    // The same records in the reverse file order.
    TDataModuleDorvo reversed;
    reversed.setEvaluation(false);
    Table &r = reversed.ClientDataSetDorvo;
    r.createDataSet();
    // The pointers belong to t, which therefore has to stay unchanged until the copying loop is
    // done.
    std::vector<const Row *> rows = t.rowsInOrder(std::vector<int>());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        // Each record is appended and posted before the next, so walking the rows from the last to
        // the first leaves r with the opposite file order.
        r.append();
        const Record from = t.recordOf(*it);
        // Values travel as text, and only the stored fields are copied, as those are what the
        // fingerprint is made of.
        for (int f : t.schema().storedFields())
            r.setString(f, from.asString(f));
        r.post();
    }
    r.first();
    QVERIFY(r.locate({"WallID", "TestID"}, {"01E-0022", "A_001"}));
    r.edit();
    r.setString("TestComments", "Another test changed");
    r.post();
    const QString path = dir.file("reversed.dorvo");
    DataPacket::writeFile(r, path);
    // Makes sure the two files really differ in bytes; otherwise equal fingerprints would prove
    // nothing.
    QVERIFY(readAll(path) != readAll(kDemo));
    QMap<QString, QString> after = cliPrints({path});
    QVERIFY(after.value("01E-0022/A_001") != before.value("01E-0022/A_001"));
    // The edited test is taken out of both maps, so the comparison below covers the other eight.
    after.remove("01E-0022/A_001");
    QMap<QString, QString> others = before;
    others.remove("01E-0022/A_001");
    QCOMPARE(after, others);
}

// The export's CSV, opened as File > Open opens it, holds the same stored fields.
void TestFingerprint::sameAfterACsvRoundTrip()
{
    UserDir dir;
    const QString csv = dir.file("demo.csv");
    QCOMPARE(runCli({"convert", kDemo, csv}).exitCode, 0);
    // Read from the CSV directly first, then from a data file converted back from it, so a loss in
    // either direction shows up on its own line.
    QCOMPARE(cliPrints({csv}), cliPrints({kDemo}));
    const QString back = dir.file("back.dorvo");
    QCOMPARE(runCli({"convert", csv, back}).exitCode, 0);
    QCOMPARE(cliPrints({back}), cliPrints({kDemo}));
}

// Each stored field, changed to another value of its type, changes the fingerprint;
// put back, it gives the old one again.
void TestFingerprint::everyStoredFieldChangesIt()
{
    TDataModuleDorvo data;
    data.setEvaluation(false);
    Table &t = data.ClientDataSetDorvo;
    t.createDataSet();
    DataPacket::readFile(t, kDemo);
    QVERIFY(t.locate({"WallID", "TestID"}, {"01E-0021", "A_001"}));
    const QString original = printOfCurrent(t);
    const Schema &schema = t.schema();
    // One field at a time is changed, checked and put back. Without putting it back, the change of
    // an earlier field would still be there and hide a later field that has no effect.
    for (int f : schema.storedFields()) {
        const FieldDef &def = schema.field(f);
        const QString was = t.asString(f);
        QString other;
        // Each case names two candidates and takes the one that differs from the present value, so
        // the new value can never be the old one by chance.
        switch (def.type) {
        case FieldType::Text:
        // The text is cut to size - 1 before '~' is added, so it still fits the field: with size
        // 10, "Soil Nail" becomes "Soil Nail~", and a full ten characters lose their last one.
        // With size 0, left(-1) returns the whole text and '~' is simply added.
        case FieldType::Memo: other = was.isEmpty() ? QStringLiteral("x") : was.left(def.size - 1) + u'~'; break;
        case FieldType::Float: other = was == "7.25" ? "7.5" : "7.25"; break;
        case FieldType::Integer: other = was == "7" ? "8" : "7"; break;
        case FieldType::Date: other = was == "01/02/2020" ? "01/03/2020" : "01/02/2020"; break;
        case FieldType::Boolean: other = t.asBoolean(f) ? "False" : "True"; break;
        }
        // In a one-character field the cut leaves nothing and the result is "~" whatever was
        // there, so a field already holding "~" needs another letter.
        if (def.type == FieldType::Text && def.size == 1 && was == "~")
            other = QStringLiteral("x");
        t.edit();
        t.setString(f, other);
        t.post();
        QVERIFY2(printOfCurrent(t) != original, qPrintable(def.name));
        t.edit();
        t.setString(f, was);
        t.post();
        // Also shows that a value written back from its own text form is the same value to the
        // fingerprint.
        QVERIFY2(printOfCurrent(t) == original, qPrintable(def.name));
    }
}

void TestFingerprint::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lines"); // "wall/test" of each line, in order
    QTest::addColumn<QString>("err");
    // The order is checked on the raw output lines, because the map of cliPrints would sort them
    // by key.
    QTest::newRow("every test, file order")
        << QStringList{kDemo} << 0
        << QStringList{"01E-0021/A_001", "01E-0021/A_002", "01E-0021/A_003", "01E-0021/B_001", "01E-0022/A_001",
                       "01E-0022/A_002", "01E-0105/A_001", "01E-0105/A_002", "01E-0105/A_003"}
        << QString();
    QTest::newRow("a wall") << QStringList{"--wall", "01E-0022", kDemo} << 0
                            << QStringList{"01E-0022/A_001", "01E-0022/A_002"} << QString();
    QTest::newRow("a test") << QStringList{"--wall", "01E-0105", "--test", "A_002", kDemo} << 0
                            << QStringList{"01E-0105/A_002"} << QString();
    // Exit code 1 covers both a search that finds nothing and a wrong command line; 2 is for a
    // file that cannot be opened. The error text is a fragment, looked for anywhere in the error
    // output.
    QTest::newRow("no such wall") << QStringList{"--wall", "99E", kDemo} << 1 << QStringList()
                                  << "Wall 99E has no test in";
    QTest::newRow("no such test") << QStringList{"--wall", "01E-0022", "--test", "Z", kDemo} << 1 << QStringList()
                                  << "Test Z of wall 01E-0022 is not in";
    QTest::newRow("test without wall") << QStringList{"--test", "A_001", kDemo} << 1 << QStringList()
                                       << "usage: dorvo-cli fingerprint";
    QTest::newRow("unknown option") << QStringList{"--unit", "thou", kDemo} << 1 << QStringList()
                                    << "usage: dorvo-cli fingerprint";
    QTest::newRow("no file") << QStringList{} << 1 << QStringList() << "usage: dorvo-cli fingerprint";
    QTest::newRow("missing file") << QStringList{"/nonexistent/x.dorvo"} << 2 << QStringList()
                                  << "Could not open /nonexistent/x.dorvo.";
}

void TestFingerprint::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);
    QFETCH(QString, err);
    const CliRun run = runCli(QStringList{"fingerprint"} + args);
    QCOMPARE(run.exitCode, exitCode);
    QStringList got;
    // Sections 0 to 1 are the wall and the test, so the fingerprint falls away and the remaining
    // tab becomes the slash used in the expected lists.
    for (const QByteArray &line : run.out.split('\n'))
        if (!line.isEmpty())
            got << QString::fromUtf8(line).section(u'\t', 0, 1).replace(u'\t', u'/');
    QCOMPARE(got, lines);
    if (!err.isEmpty())
        QVERIFY2(QString::fromUtf8(run.err).contains(err), run.err.constData());
}

// Every page of a test carries its fingerprint beside the file's name.
void TestFingerprint::printedInTheReport()
{
    UserDir dir;
    const QString pdf = dir.file("wall.pdf");
    QCOMPARE(runCli({"report", "--wall", "01E-0021", kDemo, pdf}).exitCode, 0);
    const QMap<QString, QString> prints = cliPrints({"--wall", "01E-0021", kDemo});
    // The four tests of this wall in the sample: A_001, A_002, A_003 and B_001. An empty map would
    // let the loop below pass without a check.
    QCOMPARE(prints.size(), 4);
    const QString text = squeezed(pdfText(pdf));
    const int pages = pdfPages(pdf);
    // The number of labels has to equal the number of pages, so a test running over several pages
    // repeats its fingerprint.
    QCOMPARE(int(text.count("Fingerprint: ")), pages);
    for (const QString &p : prints)
        QVERIFY2(text.contains("File: demo.dorvo Fingerprint: " + p), qPrintable(p));
}

QTEST_GUILESS_MAIN(TestFingerprint)
#include "tst_fingerprint.moc"
