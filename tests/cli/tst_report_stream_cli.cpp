// A whole file's report and field sheet read each test back from the file when it is laid
// out: the PDF is the one the loaded table gives, byte for byte, whatever the file's order,
// placeholders or repeated keys; a file bad half way gives the reader's message and no PDF.
// Underneath, records read back by where they stand are the records the file holds.
#include "support/TestSupport.h"
#include "Generator.h"

#include "drawing/FieldSheet.h"
#include "drawing/Report.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "session/Session.h"
#include "storage/DataPacket.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashSeed>
#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

const QString kDemo = QStringLiteral(DORVO_SAMPLES "/demo.dorvo");
const QString kThree = QStringLiteral(DORVO_FIXTURES "/evaluation/three-records.dorvo");

// The PDF writer stamps the time of writing; everything else must match.
QByteArray withoutCreationTime(QByteArray pdf)
{
    static const QByteArray key = "/CreationDate (";
    const qsizetype at = pdf.indexOf(key);
    if (at >= 0) {
        const qsizetype end = pdf.indexOf(')', at);
        pdf.replace(at, end - at, key);
    }
    return pdf;
}

std::unique_ptr<Row> copyOf(const Table &table, const Row &row, const std::function<void(Record &)> &change = {})
{
    std::unique_ptr<Row> copy = table.newRow();
    copy->writable() = row.stored();
    Record rec(table.schema(), &copy->writable(), nullptr);
    if (change)
        change(rec);
    return copy;
}

// The demo's records in an order that is not the report's: backwards, with a second
// project that sorts first, a project without walls, and a test whose project, wall and
// test repeat another's (the file's order puts the copy before the original).
void writeMixedFile(const QString &path)
{
    TDataModuleDorvo data;
    Table &table = data.ClientDataSetDorvo;
    DataPacket::readFile(table, kDemo);
    const TestFields &f = testFields();
    const std::vector<const Row *> demo = table.rowsInOrder(std::vector<int>{});
    std::vector<std::unique_ptr<Row>> rows;
    for (auto it = demo.rbegin(); it != demo.rend(); ++it) {
        const Record rec(table.schema(), const_cast<RowData *>(&(*it)->stored()), nullptr);
        if (rec.asString(f.TestID) == QLatin1String("A_002") && rec.asString(f.WallID) == QLatin1String("01E-0022"))
            rows.push_back(copyOf(table, **it, [&](Record &r) {
                r.setString(f.TestComments, QStringLiteral("The copy, read first."));
            }));
        rows.push_back(copyOf(table, **it));
    }
    rows.push_back(copyOf(table, *demo.front(), [&](Record &r) {
        for (int field : table.schema().storedFields())
            if (field != f.ProjectShortName && field != f.ProjectID && field != f.ProjectDescription)
                r.clear(field);
        r.setString(f.ProjectShortName, QStringLiteral("01-0A001"));
    }));
    for (size_t i = 0; i < 3 && i < demo.size(); ++i)
        rows.push_back(copyOf(table, *demo[i], [&](Record &r) {
            r.setString(f.ProjectShortName, QStringLiteral("01-0A000"));
            r.setString(f.ProjectDescription, QStringLiteral("A second project"));
        }));
    table.loadRows(std::move(rows));
    DataPacket::writeFile(table, path);
}

} // namespace

class TestReportStreamCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameAsLoaded_data();
    void sameAsLoaded();
    void badHalfWay_data();
    void badHalfWay();
    void onlyPlaceholders();
    void rowsReadBackAsTheFileHolds_data();
    void rowsReadBackAsTheFileHolds();
    void rowsReadBackAfterTheFileIsReplaced();
    void readAtAWrongPlaceRefused_data();
    void readAtAWrongPlaceRefused();

private:
    QString file(const QString &tag) const;
    UserDir dir_;
    QString mixed_, generated_;
};

void TestReportStreamCli::initTestCase()
{
    // Fonts are embedded in the order of a hash: the same seed here and in dorvo-cli.
    QHashSeed::setDeterministicGlobalSeed();
    qputenv("QT_HASH_SEED", "0");
    mixed_ = dir_.file(QStringLiteral("mixed.dorvo"));
    writeMixedFile(mixed_);
    generated_ = dir_.file(QStringLiteral("generated.dorvo"));
    Bench::writeRealisticFile(generated_, 90);
}

QString TestReportStreamCli::file(const QString &tag) const
{
    return tag == QLatin1String("demo")    ? kDemo
           : tag == QLatin1String("three") ? kThree
           : tag == QLatin1String("mixed") ? mixed_
                                           : generated_;
}

void TestReportStreamCli::sameAsLoaded_data()
{
    QTest::addColumn<QString>("command"); // report or fieldsheet
    QTest::addColumn<QString>("input");   // demo, three, mixed or generated
    QTest::addColumn<bool>("thou");
    QTest::newRow("report: demo") << "report" << "demo" << false;
    QTest::newRow("report: three records, thou") << "report" << "three" << true;
    QTest::newRow("report: mixed order, placeholders, repeated keys") << "report" << "mixed" << false;
    QTest::newRow("report: mixed, thou") << "report" << "mixed" << true;
    QTest::newRow("report: generated") << "report" << "generated" << false;
    QTest::newRow("field sheet: mixed") << "fieldsheet" << "mixed" << false;
    QTest::newRow("field sheet: generated, thou") << "fieldsheet" << "generated" << true;
}

// dorvo-cli's PDF of a whole data file against the one written from the loaded table.
void TestReportStreamCli::sameAsLoaded()
{
    QFETCH(QString, command);
    QFETCH(QString, input);
    QFETCH(bool, thou);
    const QString path = file(input);
    const QString streamed = dir_.file(QStringLiteral("streamed.pdf"));
    QFile::remove(streamed);
    const CliRun r = runCli({command, QStringLiteral("--unit"), thou ? QStringLiteral("thou") : QStringLiteral("inches"),
                             path, streamed});
    QVERIFY2(r.exitCode == 0, r.err.constData());

    TDataModuleDorvo data;
    Session session(data);
    data.setThou(thou);
    DataPacket::readFile(data.ClientDataSetDorvo, path);
    const Table &table = data.ClientDataSetDorvo;
    const std::vector<const Row *> rows =
        reportRows(table, table.parseFieldList(QStringLiteral("ProjectShortName;WallID;TestID")));
    QVERIFY(!rows.empty());
    QBuffer loaded;
    loaded.open(QIODevice::WriteOnly);
    if (command == QLatin1String("report")) {
        ReportSettings settings;
        settings.dataFileName = QFileInfo(path).fileName();
        settings.printDate = QDate::currentDate();
        settings.counties = &session.counties();
        writeReport(loaded, data, rows, settings);
    } else {
        writeFieldSheet(loaded, data, rows);
    }
    const QByteArray got = withoutCreationTime(readAll(streamed)), want = withoutCreationTime(loaded.data());
    QVERIFY(want.startsWith("%PDF"));
    QCOMPARE(got.size(), want.size());
    QVERIFY(got == want);
}

void TestReportStreamCli::badHalfWay_data()
{
    QTest::addColumn<QString>("damage"); // what is done to the generated file at its 40th row
    QTest::addColumn<QString>("reason"); // the second line of the message
    QTest::newRow("a value that is no number") << "value"
                                               << "Value \"x1\" of field 'MeasurementLoad01' is not a number.";
    QTest::newRow("cut in the middle of a row") << "cut" << "The file is not well-formed XML:";
    QTest::newRow("an attribute twice") << "twice" << "has the attribute 'ProjectShortName' twice.";
}

// Refused by the pass that finds the tests, before a page is written.
void TestReportStreamCli::badHalfWay()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    QByteArray bytes = readAll(generated_);
    qsizetype row = -1;
    for (int i = 0; i < 40; ++i)
        row = bytes.indexOf("<ROW ", row + 1);
    QVERIFY(row > 0);
    const qsizetype end = bytes.indexOf("/>", row);
    if (damage == QLatin1String("value")) {
        // The first reading at or after that row becomes "x1".
        const QByteArray name = "MeasurementLoad01=\"";
        const qsizetype start = bytes.indexOf(name, row) + name.size();
        QVERIFY(start > row + name.size());
        bytes.replace(start, bytes.indexOf('"', start) - start, "x1");
    } else if (damage == QLatin1String("cut")) {
        bytes.truncate((row + end) / 2);
    } else {
        bytes.insert(end, " ProjectShortName=\"01-0A000\"");
    }
    const QString folder = dir_.file(QStringLiteral("bad-") + damage);
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/bad.dorvo"), out = folder + QStringLiteral("/out.pdf");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    for (const QString &command : {QStringLiteral("report"), QStringLiteral("fieldsheet")}) {
        const CliRun r = runCli({command, path, out});
        QCOMPARE(r.exitCode, 2);
        QStringList lines = QString::fromUtf8(r.err).split(u'\n', Qt::SkipEmptyParts);
        // Qt's own warnings about the environment are no part of the message.
        lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("QStandardPaths:")); });
        QCOMPARE(lines.value(0), QStringLiteral("Could not open ") + path + u'.');
        QVERIFY2(lines.value(1).contains(reason), qPrintable(lines.value(1)));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bad.dorvo")});
    }
}

// A file of projects and walls without tests has nothing to print.
void TestReportStreamCli::onlyPlaceholders()
{
    TDataModuleDorvo data;
    Table &table = data.ClientDataSetDorvo;
    DataPacket::readFile(table, mixed_);
    const TestFields &f = testFields();
    std::vector<std::unique_ptr<Row>> rows;
    for (const Row *row : table.rowsInOrder(std::vector<int>{}))
        if (Record(table.schema(), const_cast<RowData *>(&row->stored()), nullptr).asString(f.TestID).isEmpty())
            rows.push_back(copyOf(table, *row));
    QCOMPARE(rows.size(), size_t(2)); // the demo's wall without tests and the project without walls
    table.loadRows(std::move(rows));
    const QString folder = dir_.file(QStringLiteral("placeholders"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/empty.dorvo"), out = folder + QStringLiteral("/out.pdf");
    DataPacket::writeFile(table, path);
    for (const QString &command : {QStringLiteral("report"), QStringLiteral("fieldsheet")}) {
        const CliRun r = runCli({command, path, out});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("There is no test in %1.").arg(path).toUtf8()), r.err.constData());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("empty.dorvo")});
    }
}

void TestReportStreamCli::rowsReadBackAsTheFileHolds_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("demo") << "demo";
    QTest::newRow("mixed") << "mixed";
    QTest::newRow("generated") << "generated";
}

// Each record read back where the scan found it holds what reading the whole file gives.
void TestReportStreamCli::rowsReadBackAsTheFileHolds()
{
    QFETCH(QString, input);
    TDataModuleDorvo data;
    Table &table = data.ClientDataSetDorvo;
    DataPacket::readFile(table, file(input));
    std::vector<std::string> whole;
    for (const Row *row : table.rowsInOrder(std::vector<int>{}))
        whole.push_back(DataPacket::canonicalFields(table.schema(), row->stored()));

    DataPacket::RowsAt at(table, file(input));
    std::vector<std::pair<qint64, qint64>> spans;
    std::vector<std::string> scanned;
    QVERIFY(at.scan([&](const Row &row, qint64 offset, qint64 length) {
        spans.emplace_back(offset, length);
        scanned.push_back(DataPacket::canonicalFields(table.schema(), row.stored()));
    }));
    QVERIFY(scanned == whole);
    // Backwards, so that nothing of one record is left over for the next.
    for (size_t i = spans.size(); i-- > 0;)
        QCOMPARE(DataPacket::canonicalFields(table.schema(), at.read(spans[i].first, spans[i].second).stored()),
                 whole[i]);
}

// A save renames a new file over the old one: the reads go on in the file scanned.
void TestReportStreamCli::rowsReadBackAfterTheFileIsReplaced()
{
    const QString path = dir_.file(QStringLiteral("replaced.dorvo"));
    QFile::remove(path);
    QVERIFY(QFile::copy(kDemo, path));
    TDataModuleDorvo data;
    Table &table = data.ClientDataSetDorvo;
    DataPacket::RowsAt at(table, path);
    std::vector<std::pair<qint64, qint64>> spans;
    std::vector<std::string> before;
    QVERIFY(at.scan([&](const Row &row, qint64 offset, qint64 length) {
        spans.emplace_back(offset, length);
        before.push_back(DataPacket::canonicalFields(table.schema(), row.stored()));
    }));
    DataPacket::readFile(table, kThree);
    DataPacket::writeFile(table, path);
    for (size_t i = 0; i < spans.size(); ++i)
        QCOMPARE(DataPacket::canonicalFields(table.schema(), at.read(spans[i].first, spans[i].second).stored()),
                 before[i]);
}

void TestReportStreamCli::readAtAWrongPlaceRefused_data()
{
    QTest::addColumn<QString>("place"); // where, against the second record's tag
    QTest::newRow("one byte late") << "late";
    QTest::newRow("one byte short") << "short";
    QTest::newRow("past the end of the file") << "past";
    QTest::newRow("before the start of the file") << "before";
    QTest::newRow("in the field list") << "head";
}

void TestReportStreamCli::readAtAWrongPlaceRefused()
{
    QFETCH(QString, place);
    TDataModuleDorvo data;
    DataPacket::RowsAt at(data.ClientDataSetDorvo, kDemo);
    std::vector<std::pair<qint64, qint64>> spans;
    QVERIFY(at.scan([&](const Row &, qint64 offset, qint64 length) { spans.emplace_back(offset, length); }));
    QVERIFY(spans.size() > 1);
    auto [offset, length] = spans[1];
    if (place == QLatin1String("late"))
        ++offset;
    else if (place == QLatin1String("short"))
        --length;
    else if (place == QLatin1String("past"))
        offset = QFileInfo(kDemo).size() - length + 1;
    else if (place == QLatin1String("before"))
        offset = -1;
    else
        offset = 0;
    // The place it was found still reads.
    QVERIFY(!DataPacket::canonicalFields(data.ClientDataSetDorvo.schema(),
                                         at.read(spans[1].first, spans[1].second).stored())
                 .empty());
    try {
        at.read(offset, length);
        QFAIL("a read at a wrong place gave a record");
    } catch (const DorvoError &e) {
        QCOMPARE(e.message(), QStringLiteral("The file changed while it was read."));
    }
}

QTEST_MAIN(TestReportStreamCli)
#include "tst_report_stream_cli.moc"
