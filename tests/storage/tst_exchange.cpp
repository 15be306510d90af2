/*
 * Checks how records leave and enter a table through CSV, JSON and BIM files, and how a JSON or
 * CSV file opens as a read-only working copy. Some cases call the splitter, decoder and readers
 * directly on bare tables; the others run whole commands through Program, whose prompter must be
 * given the file name before the command asks for one. Records are compared as the text of their
 * stored fields in file order. A failed CSV or JSON read must leave the table as it was, while a
 * failed BIM import keeps the lines before the bad one.
 */
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/BimImport.h"
#include "storage/CsvExport.h"
#include "storage/CsvSplit.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "storage/ExchangeOpen.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// DORVO_FIXTURES is a string literal set by the build and joined to the rest at compile time. The
// file holds an array of two tests.
const QString kJson = QStringLiteral(DORVO_FIXTURES "/exchange/two-tests.json");

// The program's core objects on a fresh user data folder, with the JSON/CSV open hooked in.
struct Program {
    // The order of the members matters: file is built from data, prompter and the folder's path,
    // and t refers into data, so those come first and are destroyed last.
    UserDir dir;
    TDataModuleDorvo data;
    ScriptedPrompter prompter;
    DataFile file{data, prompter, dir.path()};
    Table &t = data.ClientDataSetDorvo;

    Program()
    {
        // The lambda holds this and uses file and data when a file is opened, so a Program has to
        // stay where it was built.
        file.setWorkingCopyOpener(
            [this](const QString &path, bool messages) { return openWorkingCopy(file, data, path, messages); });
    }
    void open(const QString &path)
    {
        // fileOpen asks the prompter for a path, so the answer is queued first.
        prompter.files.push_back(path);
        file.fileOpen();
    }
    // A connected data file holding the records the builder adds.
    QString connectedFile(const std::function<void(Table &)> &build)
    {
        // The records are built in a separate module and written out, so the program gets them by
        // opening a file. The name is fixed: a second call on the same Program would overwrite the
        // first file.
        TDataModuleDorvo other;
        build(other.ClientDataSetDorvo);
        const QString path = dir.file(QStringLiteral("data.dorvo"));
        DataPacket::writeFile(other.ClientDataSetDorvo, path);
        open(path);
        return path;
    }
};

// Every stored field of every record, in file order, as text.
QList<QStringList> storedValues(const Table &table)
{
    QList<QStringList> out;
    // An empty key list gives file order, whatever index or filter the table has at the moment.
    for (const Row *row : table.rowsInOrder(std::vector<int>())) {
        // Record wants a pointer to changeable data; the cast is acceptable because the record is
        // only read here.
        const Record rec(table.schema(), const_cast<RowData *>(&row->stored()), nullptr);
        QStringList values;
        // Calculated fields are left out, so a difference found by a comparison lies in the data
        // itself.
        for (int f : table.schema().storedFields())
            values << rec.asString(f);
        out << values;
    }
    return out;
}

// The names stand in the order of the exported columns, so the position of a name here is also the
// index of its cell in a line.
QStringList storedNames(const Table &table)
{
    QStringList names;
    for (int f : table.schema().storedFields())
        names << table.schema().field(f).name;
    return names;
}

QJsonArray fixtureArray()
{
    return QJsonDocument::fromJson(readAll(kJson)).array();
}

// Sets (or, with an undefined value, removes) a dot-separated path in a JSON object.
QJsonObject withPath(QJsonObject o, QStringList path, const QJsonValue &v)
{
    // For "Testtable.TestID" the first call takes "Testtable" and calls itself on that inner
    // object with "TestID" left. A key not found on the way gives an empty object, so the path is
    // created.
    const QString head = path.takeFirst();
    if (path.isEmpty()) {
        if (v.isUndefined())
            o.remove(head);
        else
            o[head] = v;
    } else {
        // toObject returns a copy, so the changed inner object has to be stored back.
        o[head] = withPath(o[head].toObject(), path, v);
    }
    return o;
}

QByteArray jsonWith(const QString &path, const QJsonValue &v)
{
    QJsonArray a = fixtureArray();
    // The second test is the one changed. A reader thus meets a sound element first, and a failure
    // comes after it has something it could wrongly keep.
    a[1] = withPath(a[1].toObject(), path.split(u'.'), v);
    return QJsonDocument(a).toJson();
}

} // namespace

class TestExchange : public QObject {
    Q_OBJECT
private slots:
    void splitCsv_data();
    void splitCsv();
    void unclosedQuoteThrows();
    void decode_data();
    void decode();
    void exportWritesEveryRecordAndKeepsView();
    void roundTrip_data();
    void roundTrip();
    void numbersAndDatesInTheirOwnForm();
    void formulaCells_data();
    void formulaCells();
    void textsKeptWhole_data();
    void textsKeptWhole();
    void csvOpenFailures_data();
    void csvOpenFailures();
    void csvColumnsInAnyOrder();
    void exportFailureKeepsFile();
    void jsonOpenOfTwoTests();
    void jsonFailures_data();
    void jsonFailures();
    void jsonDates_data();
    void jsonDates();
    void openAsWorkingCopy_data();
    void openAsWorkingCopy();
    void secondOpenShowsOnlyItsRecords();
    void failedOpen_data();
    void failedOpen();
    void saveAsLeavesReadOnly();
    void bimImport_data();
    void bimImport();
    void bimMissingFile();
    void bimFailureNamesLineFieldAndValue_data();
    void bimFailureNamesLineFieldAndValue();
    void bimFailedSaveKeepsImportMarksFile();
    void benchmark();
};

void TestExchange::splitCsv_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("lines");
    using L = QList<QStringList>;
    QTest::newRow("plain, CR LF, trailing break") << "a,b\r\nc,d\r\n" << L{{"a", "b"}, {"c", "d"}};
    // A comma at the end of a line opens one more cell, so both lines have three.
    QTest::newRow("empty cells") << "a,,\n,b," << L{{"a", "", ""}, {"", "b", ""}};
    // Inside quotes a comma is plain text and a doubled quote stands for one.
    QTest::newRow("quoted comma and quote") << "\"x,y\",\"say \"\"hi\"\"\"" << L{{"x,y", "say \"hi\""}};
    // A break inside quotes belongs to the cell and keeps its CR LF; the bare LF after c ends the
    // line.
    QTest::newRow("quoted line breaks") << "\"a\r\nb\",c\nd" << L{{"a\r\nb", "c"}, {"d"}};
    // Lines that are empty or hold blanks alone are dropped, and a CR without LF ends a line too.
    QTest::newRow("blank lines and lone CR") << "a\n\n  \nb\rc" << L{{"a"}, {"b"}, {"c"}};
    QTest::newRow("blanks kept in cells") << " a , b " << L{{" a ", " b "}};
    // No text gives no lines, not one line with an empty cell.
    QTest::newRow("empty text") << "" << L{};
}

void TestExchange::splitCsv()
{
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, lines);
    // The qualified name is needed: inside the class, splitCsv means the test slot.
    QCOMPARE(Dorvo::splitCsv(text), lines);
}

void TestExchange::unclosedQuoteThrows()
{
    // The quote before b takes in everything up to the end of the text, the line break and the
    // comma included.
    QVERIFY_THROWS_EXCEPTION(DorvoError, Dorvo::splitCsv(QStringLiteral("a,\"b\nc,d")));
}

void TestExchange::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9") << QString::fromUtf8("café");
    // The literal is split in two because "a" is a hex digit and would be read as part of the
    // escape before it.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "a,b") << QString("a,b");
    // In Windows-1252, 93 and 94 are curly quotes, E9 is é and 80 is the euro sign. The bytes are
    // not valid UTF-8, which leaves the older encoding as the reading.
    QTest::newRow("Windows-1252") << QByteArray("\x93" "caf\xE9\x94 \x80") << QString::fromUtf8("“café” €");
}

void TestExchange::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeCsvBytes(bytes), text);
}

void TestExchange::exportWritesEveryRecordAndKeepsView()
{
    Program p;
    // The records are added out of order and over two projects, so the export shows both its
    // sorting and its disregard of the filter.
    p.connectedFile([](Table &t) {
        addRecord(t, {{"ProjectShortName", "P2"}, {"ProjectID", "0200000002"}, {"WallID", "W1"}, {"TestID", "T1"}});
        addRecord(t, {{"ProjectShortName", "P1"}, {"ProjectID", "0100000001"}, {"WallID", "W2"}, {"TestID", "T2"}});
        addRecord(t, {{"ProjectShortName", "P1"}, {"ProjectID", "0100000001"}, {"WallID", "W2"}, {"TestID", "T1"}});
        addRecord(t, {{"ProjectShortName", "P1"}, {"ProjectID", "0100000001"}, {"WallID", "W1"}, {"TestID", "T9"}});
    });
    // The navigator shows one wall; the current record is its second test.
    p.file.navigator().selectProject("P1");
    p.file.navigator().projectChange();
    p.file.navigator().selectWall("W2");
    p.file.navigator().wallChange();
    p.t.last();
    // What the user sees is noted before the export: the visible records, the current one and the
    // sort order. The same three are compared afterwards, along with the filter.
    const QStringList before = identities(p.t);
    const QString current = p.t.asString("TestID");
    const QString order = p.t.indexFieldNames();
    QVERIFY(p.t.filtered());

    const QString out = p.dir.file("out.csv");
    p.prompter.files.push_back(out);
    exportCsvCommand(p.t, p.prompter);
    QVERIFY(p.prompter.errors.isEmpty());
    QCOMPARE(p.prompter.dialogs.back().title, QString("Export File"));
    QCOMPARE(p.prompter.dialogs.back().filters, QStringList{"CSV Files (*.csv)"});
    QVERIFY(p.prompter.dialogs.back().confirmOverwrite);

    const QByteArray bytes = readAll(out);
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // Splitting at LF leaves the CR at the end of each line, which the header check below expects.
    // It works here because no cell holds a line break.
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 6); // header, four records, empty remainder
    QCOMPARE(lines[0], storedNames(p.t).join(u',').toUtf8() + '\r');
    QVERIFY(!lines[0].contains("Calculated-"));
    QStringList ids;
    for (int i = 1; i <= 4; ++i) {
        // The split takes the trailing CR as a line end, so it does not stick to the last cell.
        const QStringList cells = Dorvo::splitCsv(QString::fromUtf8(lines[i])).first();
        ids << cells[storedNames(p.t).indexOf("ProjectID")] + "/" + cells[storedNames(p.t).indexOf("WallID")] + "/" +
                   cells[storedNames(p.t).indexOf("TestID")];
    }
    // Sorted by project ID, wall ID and test ID. P2 and wall W1 are there although the view showed
    // wall W2 alone.
    QCOMPARE(ids, QStringList({"0100000001/W1/T9", "0100000001/W2/T1", "0100000001/W2/T2", "0200000002/W1/T1"}));
    QCOMPARE(identities(p.t), before);
    QCOMPARE(p.t.asString("TestID"), current);
    QCOMPARE(p.t.indexFieldNames(), order);
    QVERIFY(p.t.filtered());
}

void TestExchange::roundTrip_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("comma") << "ProjectDescription" << "Route 1, north";
    QTest::newRow("quotes") << "WallName" << "\"Big\" wall \"\"";
    // Both orders of the break characters, CR LF and LF CR, must come back unchanged.
    QTest::newRow("CR LF in memo") << "TestComments" << "first\r\nsecond\n\rthird";
    QTest::newRow("non-ASCII") << "TestLastName" << QString::fromUtf8("Øvergård 日本 €");
    // ProjectID is text; handled as a number it would lose its zeros.
    QTest::newRow("leading zeros") << "ProjectID" << "0012345678";
    QTest::newRow("blanks around") << "WallName" << "  spaced  ";
    // This is the double next to 0.3 that 0.1 + 0.2 gives. With 16 digits or fewer the two could
    // not be told apart.
    QTest::newRow("17 digits") << "TestElevation" << "0.30000000000000004";
    // The smallest positive double, and below it the largest finite one: the edges where a
    // conversion would round to zero or overflow.
    QTest::newRow("tiny") << "SoilNailLength" << "4.9406564584124654e-324";
    QTest::newRow("large") << "TestNorthing" << "1.7976931348623157e+308";
    QTest::newRow("negative") << "WallBegEasting" << "-6000000.123456789";
    QTest::newRow("date") << "TestDate" << "02/29/2024";
    QTest::newRow("integer") << "LoadScheduleLoadCount" << "21";
}

void TestExchange::roundTrip()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    TDataModuleDorvo a, b;
    Table &t = a.ClientDataSetDorvo;
    // The records are added in the order the export sorts them, so the two tables can be compared
    // row by row.
    addTest(t, "P", "W", "T1");
    addRecord(t, {{"ProjectShortName", "P"}, {"WallID", "W"}, {"TestID", "T2"}, {field, value}});
    // The third record puts the value on a line with a cell that itself needs quoting.
    addRecord(t, {{"ProjectShortName", "P"}, {"WallID", "W"}, {"TestID", "T3"}, {field, value}, {"WallName", "x,\"y\""}});
    readCsvRecords(b.ClientDataSetDorvo, csvExportBytes(t));
    // Same records, every stored field equal (the export is in ProjectID/WallID/TestID order).
    QCOMPARE(storedValues(b.ClientDataSetDorvo), storedValues(t));
    b.ClientDataSetDorvo.locate({"TestID"}, {"T2"});
    t.locate({"TestID"}, {"T2"});
    // Without this check a value lost on both sides would still compare equal.
    QVERIFY(!t.asString(field).isEmpty());
    QCOMPARE(b.ClientDataSetDorvo.asString(field), t.asString(field));
}

void TestExchange::numbersAndDatesInTheirOwnForm()
{
    TDataModuleDorvo a;
    addRecord(a.ClientDataSetDorvo,
              {{"TestElevation", "2.5"}, {"TestNorthing", "1234567.125"}, {"TestDate", "3/5/2024"},
               {"WallBegEasting", "6000000"}, {"WallBegNorthing", "0.30000000000000004"}, {"WallEndNorthing", "1e-7"}});
    const QString text = QString::fromUtf8(csvExportBytes(a.ClientDataSetDorvo));
    const QStringList names = storedNames(a.ClientDataSetDorvo);
    // Index 1 is the line after the header.
    const QStringList cells = Dorvo::splitCsv(text)[1];
    QCOMPARE(cells[names.indexOf("TestElevation")], QString("2.5"));
    QCOMPARE(cells[names.indexOf("TestNorthing")], QString("1234567.125"));
    // Month and day are filled up to two digits, whatever form was typed in.
    QCOMPARE(cells[names.indexOf("TestDate")], QString("03/05/2024"));
    // A number that was not set gives an empty cell, not 0.
    QCOMPARE(cells[names.indexOf("TestEasting")], QString());
    // Six zeros are written out, with no exponent and no decimal point.
    QCOMPARE(cells[names.indexOf("WallBegEasting")], QString("6000000"));
    QCOMPARE(cells[names.indexOf("WallBegNorthing")], QString("0.30000000000000004"));
    // The exponent has at least two digits, so "1e-7" comes out as "1e-07".
    QCOMPARE(cells[names.indexOf("WallEndNorthing")], QString("1e-07"));
}

void TestExchange::formulaCells_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("cell"); // as the spreadsheet reads it from the file
    // The triggers are =, +, -, @, tab and carriage return as the first character of a text field.
    QTest::newRow("equals") << "WallName" << "=1+2" << "'=1+2";
    QTest::newRow("plus") << "WallName" << "+1" << "'+1";
    // A station is text although it looks like a sum, so it is marked like the others.
    QTest::newRow("minus") << "TestStation" << "-12+00" << "'-12+00";
    QTest::newRow("at") << "ProjectDescription" << "@SUM(A1:A9)" << "'@SUM(A1:A9)";
    QTest::newRow("tab") << "WallName" << "\t=1" << "'\t=1";
    QTest::newRow("carriage return") << "TestComments" << "\r=1" << "'\r=1";
    QTest::newRow("with comma and quotes") << "TestComments" << "=HYPERLINK(\"http://x\",\"y\")"
                                           << "'=HYPERLINK(\"http://x\",\"y\")";
    QTest::newRow("memo command") << "TestComments" << "=cmd|' /C calc'!A0" << "'=cmd|' /C calc'!A0";
    // A text that already has apostrophes before a trigger gets one more. Otherwise the open would
    // take off the user's own: "'=x" would come back as "=x".
    QTest::newRow("own apostrophe before a trigger") << "WallName" << "'=x" << "''=x";
    QTest::newRow("own apostrophes before a trigger") << "WallName" << "''-1" << "'''-1";
    // No trigger follows the apostrophe, so nothing is added, and the open must not remove it
    // either.
    QTest::newRow("own apostrophe, plain") << "WallName" << "'quoted'" << "'quoted'";
    QTest::newRow("apostrophe alone") << "WallName" << "'" << "'";
    QTest::newRow("trigger inside") << "WallName" << "a=b-c" << "a=b-c";
    // Only the very first character counts; a blank before the sign leaves the text alone.
    QTest::newRow("blank first") << "WallName" << " =1" << " =1";
    // In number fields the minus belongs to the value, and an apostrophe would turn the number
    // into text.
    QTest::newRow("negative number") << "WallBegEasting" << "-6000000.5" << "-6000000.5";
    QTest::newRow("negative reading") << "MeasurementLoad01" << "-0.0125" << "-0.0125";
    QTest::newRow("negative integer") << "TestInclination" << "-5" << "-5";
}

// A text a spreadsheet would run is written behind an apostrophe; the open takes
// exactly that apostrophe off again, so the records come back as they were.
void TestExchange::formulaCells()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, cell);
    TDataModuleDorvo a, b;
    Table &t = a.ClientDataSetDorvo;
    addRecord(t, {{"ProjectShortName", "P"}, {"WallID", "W"}, {"TestID", "T1"}, {field, value}});
    // The table must hold the value as given, or the later comparisons would test something else.
    QCOMPARE(t.asString(field), value);
    const QByteArray bytes = csvExportBytes(t);
    // The split undoes the CSV quoting but not the apostrophe, so the cell is seen as a
    // spreadsheet would get it.
    const QList<QStringList> lines = Dorvo::splitCsv(QString::fromUtf8(bytes));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1][storedNames(t).indexOf(field)], cell);
    // The reader, unlike the plain split, removes the added apostrophe.
    readCsvRecords(b.ClientDataSetDorvo, bytes);
    QCOMPARE(storedValues(b.ClientDataSetDorvo), storedValues(t));
}

void TestExchange::textsKeptWhole_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("data file") << "dorvo";
    QTest::newRow("CSV") << "csv";
    QTest::newRow("JSON") << "json";
}

// Texts longer than their field are read whole by every reader: two six-character
// test IDs that share their first five stay two tests.
void TestExchange::textsKeptWhole()
{
    QFETCH(QString, kind);
    // 46 characters. The "!" stands last so that a cut of even one character shows.
    const QString longName = QString(45, u'w') + "!";
    QByteArray bytes;
    if (kind == "json") {
        QJsonArray a = fixtureArray();
        for (int i = 0; i < 2; ++i) {
            // i + 2 gives A_0012 and A_0013. Cut to five characters, both would become A_001.
            const QJsonObject e = withPath(a[i].toObject(), {"Testtable", "TestID"}, QStringLiteral("A_001%1").arg(i + 2));
            a[i] = withPath(e, {"Testtable", "Structure", "StructureName"}, longName);
        }
        bytes = QJsonDocument(a).toJson();
    } else {
        // Written as the program writes them, then the texts made longer in the file.
        TDataModuleDorvo a;
        addTest(a.ClientDataSetDorvo, "P", "W", "A_00X");
        addTest(a.ClientDataSetDorvo, "P", "W", "A_00Y");
        if (kind == "csv") {
            bytes = csvExportBytes(a.ClientDataSetDorvo);
            // The wall ID W is followed by an empty wall name; the long name goes between those
            // two commas.
            bytes.replace(",W,,", ",W," + longName.toUtf8() + ",");
        } else {
            bytes = QByteArray::fromStdString(DataPacket::write(a.ClientDataSetDorvo));
            // The packet has no attribute for the empty wall name, so one is added beside the wall
            // ID.
            bytes.replace("WallID=\"W\"", "WallID=\"W\" WallName=\"" + longName.toUtf8() + "\"");
        }
        bytes.replace("A_00X", "A_0012").replace("A_00Y", "A_0013");
    }
    TDataModuleDorvo d;
    Table &t = d.ClientDataSetDorvo;
    if (kind == "dorvo")
        DataPacket::readBuffer(t, bytes.data(), static_cast<size_t>(bytes.size()));
    else if (kind == "csv")
        readCsvRecords(t, bytes);
    else
        readJsonRecords(t, bytes);
    // Sorting by TestID fixes which record comes first, whatever order the reader added them in.
    t.setIndexFieldNames("TestID");
    QCOMPARE(t.recordCount(), 2);
    t.first();
    QCOMPARE(t.asString("TestID"), QString("A_0012"));
    QCOMPARE(t.asString("WallName"), longName);
    t.next();
    QCOMPARE(t.asString("TestID"), QString("A_0013"));
    QCOMPARE(t.asString("WallName"), longName);
    // The data file written from them reads back the same.
    TDataModuleDorvo again;
    QByteArray packet = QByteArray::fromStdString(DataPacket::write(t));
    DataPacket::readBuffer(again.ClientDataSetDorvo, packet.data(), static_cast<size_t>(packet.size()));
    QCOMPARE(storedValues(again.ClientDataSetDorvo), storedValues(t));
}

void TestExchange::csvOpenFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    TDataModuleDorvo a;
    addTest(a.ClientDataSetDorvo, "P", "W", "T1");
    // The rows are cut from one good export and changed in one place, so what fails is known.
    const QByteArray good = csvExportBytes(a.ClientDataSetDorvo);
    const QByteArray header = good.left(good.indexOf('\n') + 1);
    const QByteArray line = good.mid(header.size());
    QByteArray shortLine = line;
    // CR, LF and one more character go. The row below adds the break again, leaving one cell fewer
    // than the header names.
    shortLine.chop(3); // the last value and its comma
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("only a header") << header;
    QTest::newRow("short line") << header + shortLine + "\r\n";
    // replace works in place, so each row changes its own copy of the header.
    QTest::newRow("unknown name") << QByteArray(header).replace("TestID", "TestIX") + line;
    QTest::newRow("a field missing") << QByteArray(header).replace(",TestID", "") + line;
    // WallID is named twice and TestID not at all, while the number of columns still fits the
    // line.
    QTest::newRow("a field twice") << QByteArray(header).replace("TestID", "WallID") + line;
    QTest::newRow("unclosed quote") << header + "\"" + line;
    QTest::newRow("number holds text") << header + QByteArray(line).replace("Soil Nail", "\"abc") + "\"";
    QTest::newRow("a calculated field") << QByteArray(header).replace("TestID", "Calculated-LoadRam01") + line;
}

void TestExchange::csvOpenFailures()
{
    QFETCH(QByteArray, bytes);
    TDataModuleDorvo b;
    Table &t = b.ClientDataSetDorvo;
    addTest(t, "Kept", "W", "T");
    // A record is there beforehand, so a reader that cleared the table before checking the whole
    // input would be noticed.
    const auto before = storedValues(t);
    QVERIFY_THROWS_EXCEPTION(DorvoError, readCsvRecords(t, bytes));
    QCOMPARE(storedValues(t), before);
}

void TestExchange::csvColumnsInAnyOrder()
{
    TDataModuleDorvo a, b;
    addRecord(a.ClientDataSetDorvo, {{"ProjectShortName", "P"}, {"TestID", "T1"}, {"TestElevation", "12.75"}});
    const QList<QStringList> lines = Dorvo::splitCsv(QString::fromUtf8(csvExportBytes(a.ClientDataSetDorvo)));
    QString text;
    for (const QStringList &l : lines) {
        // The header and the line are turned round alike, so each name still stands over its own
        // value.
        QStringList reversed(l.rbegin(), l.rend());
        // The split took the quotes off, so each cell has to be made ready for CSV again.
        for (QString &c : reversed)
            c = csvCell(c);
        text += reversed.join(u',') + "\n";
    }
    readCsvRecords(b.ClientDataSetDorvo, text.toUtf8());
    QCOMPARE(storedValues(b.ClientDataSetDorvo), storedValues(a.ClientDataSetDorvo));
    // A Windows-1252 export of an older installation.
    TDataModuleDorvo c;
    // ProjectShortName is the last column after the reversal, which is why ",P" and a line end
    // find it. E9 before a line break is not valid UTF-8, so the bytes are read as Windows-1252.
    readCsvRecords(c.ClientDataSetDorvo, text.toUtf8().replace(",P\n", ",Caf\xE9\n"));
    c.ClientDataSetDorvo.first();
    QCOMPARE(c.ClientDataSetDorvo.asString("ProjectShortName"), QString::fromUtf8("Café"));
}

void TestExchange::exportFailureKeepsFile()
{
    Program p;
    p.connectedFile([](Table &t) { addTest(t, "P", "W", "T1"); });
    const QString out = p.dir.file("old.csv");
    writeAll(out, "old contents");
    {
        // Saves fail only while this object lives; the braces end that before the cancelled
        // export.
        FailingSaves failing(10);
        p.prompter.files.push_back(out);
        exportCsvCommand(p.t, p.prompter);
    }
    QCOMPARE(p.prompter.errors, QStringList{"Error exporting data to csv file, the file may in use by another program."});
    QCOMPARE(readAll(out), QByteArray("old contents"));
    // Cancelled: nothing written, nothing said.
    p.prompter.files.push_back(QString());
    exportCsvCommand(p.t, p.prompter);
    QCOMPARE(p.prompter.errors.size(), 1);
}

void TestExchange::jsonOpenOfTwoTests()
{
    TDataModuleDorvo d;
    Table &t = d.ClientDataSetDorvo;
    readJsonRecords(t, readAll(kJson));
    QCOMPARE(t.recordCount(), 2);
    t.first();
    QCOMPARE(t.asString("TestID"), QString("A_001"));
    // The names of persons and the equipment name come out as asterisks.
    for (const char *name : {"TestFirstName", "TestLastName", "EquipmentNameOfTester"})
        QCOMPARE(t.asString(name), QString("***"));
    QCOMPARE(t.asString("ProjectDescription"), QString::fromUtf8("Route 1, \"north\" — Café"));
    QCOMPARE(t.asString("WallBegNorthing"), QString("2000000.125"));
    QCOMPARE(t.asFloat(t.fieldIndex("WallBegEasting")), 6000000.0);
    QCOMPARE(t.asString("SoilNailLength"), QString("20"));
    QCOMPARE(t.asString("SoilNailBondedLengthLb"), QString("0.1"));
    QCOMPARE(t.asString("MeasurementLoad01"), QString("0.0125"));
    QCOMPARE(t.asString("LoadScheduleLoadIncrement01"), QString("AL"));
    QCOMPARE(t.asString("LoadScheduleLoadCount"), QString("8"));
    QCOMPARE(t.asString("TestComments"), QString("two\nlines"));
    QCOMPARE(t.asString("TestDate"), QString("03/05/2024"));
    QCOMPARE(t.asString("EquipmentCalibrationDate"), QString("12/31/2023"));
    QVERIFY(t.isNull(t.fieldIndex("TestNorthing"))); // null
    // Left empty by the mapping.
    QVERIFY(t.isNull(t.fieldIndex("TestInclination")));
    QVERIFY(t.isNull(t.fieldIndex("LoadScheduleCreep1Count")));
    t.next();
    QCOMPARE(t.asString("TestID"), QString("A_002"));
    // The number keeps its 17 digits on the way through JSON.
    QCOMPARE(t.asString("MeasurementLoad01"), QString("0.30000000000000004"));
    QVERIFY(t.isNull(t.fieldIndex("GroundAnchorFTL"))); // empty text
}

void TestExchange::jsonFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("object, not array") << QByteArray("{\"a\": 1}");
    QTest::newRow("parse error") << QByteArray("[{]");
    QTest::newRow("element not an object") << QByteArray("[1]");
    // A path that is absent is an error, although null at a path is accepted and leaves the field
    // empty.
    QTest::newRow("missing path") << jsonWith("Testtable.TestStation", QJsonValue::Undefined);
    QTest::newRow("missing object") << jsonWith("Calibration", QJsonValue::Undefined);
    QTest::newRow("number field holds text") << jsonWith("Testtable.TestElevation", "abc");
    QTest::newRow("boolean") << jsonWith("Testtable.TestID", true);
    QTest::newRow("object as value") << jsonWith("Testtable.TestID", QJsonObject{{"a", 1}});
    QTest::newRow("array as value") << jsonWith("Testtable.TestID", QJsonArray{1});
    // A date with slashes is refused: JSON dates are expected as year-month-day, even though the
    // table shows them with slashes.
    QTest::newRow("date not a date") << jsonWith("Testtable.TestDate", "05/03/2024");
    // The two bytes of é become the single E9. JSON has no fallback to Windows-1252 as CSV does.
    QTest::newRow("invalid UTF-8") << QByteArray(readAll(kJson)).replace("Caf\xC3\xA9", "Caf\xE9");
    // 100,000 arrays inside one another must end in an ordinary error, not in an exhausted stack.
    QTest::newRow("deep nesting") << QByteArray(100000, '[') + QByteArray(100000, ']');
    QTest::newRow("empty file") << QByteArray();
}

void TestExchange::jsonFailures()
{
    QFETCH(QByteArray, bytes);
    TDataModuleDorvo d;
    Table &t = d.ClientDataSetDorvo;
    addTest(t, "Kept", "W", "T");
    const auto before = storedValues(t);
    // In the rows made with jsonWith the first test is sound and the second fails; nothing of the
    // first may show in the table.
    QVERIFY_THROWS_EXCEPTION(DorvoError, readJsonRecords(t, bytes));
    QCOMPARE(storedValues(t), before);
}

void TestExchange::jsonDates_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("date");
    QTest::newRow("date") << QJsonValue("2024-01-31") << "01/31/2024";
    // The day counts as written. In UTC this moment is already 1 February, 07:59:59, so converting
    // zones would change the date.
    QTest::newRow("late time, west zone") << QJsonValue("2024-01-31T23:59:59-08:00") << "01/31/2024";
    // The opposite case: in UTC it is still 31 January, 15:30.
    QTest::newRow("early time, east zone") << QJsonValue("2024-02-01T00:30:00+09:00") << "02/01/2024";
    QTest::newRow("UTC") << QJsonValue("2024-12-31T12:00:00Z") << "12/31/2024";
    QTest::newRow("empty") << QJsonValue("") << "";
    // A default QJsonValue is null. It differs from Undefined, which would take the path out and
    // make the read fail.
    QTest::newRow("null") << QJsonValue() << "";
}

void TestExchange::jsonDates()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, date);
    TDataModuleDorvo d;
    readJsonRecords(d.ClientDataSetDorvo, jsonWith("Testtable.TestDate", value));
    // jsonWith changes the second test, so the record to look at is the last.
    d.ClientDataSetDorvo.last();
    QCOMPARE(d.ClientDataSetDorvo.asString("TestDate"), date);
}

void TestExchange::openAsWorkingCopy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("JSON") << "json";
    QTest::newRow("CSV") << "csv";
}

void TestExchange::openAsWorkingCopy()
{
    QFETCH(QString, kind);
    Program p;
    QString path = kJson;
    if (kind == "csv") {
        TDataModuleDorvo d;
        readJsonRecords(d.ClientDataSetDorvo, readAll(kJson));
        // The blank and the upper-case ending are part of the case: the kind of file must be
        // recognised all the same.
        path = p.dir.file("Two Tests.CSV");
        writeAll(path, csvExportBytes(d.ClientDataSetDorvo));
    }
    const QByteArray original = readAll(path);
    QStringList readOnly;
    // Connected before the open so that no change is missed. The last entry is what counts, as the
    // state may switch more than once on the way.
    QObject::connect(&p.file, &DataFile::readOnlyChanged, [&](bool on) { readOnly << (on ? "on" : "off"); });
    p.open(path);
    QVERIFY(p.prompter.errors.isEmpty());
    QCOMPARE(p.file.connection(), DataFile::Connection::WorkingCopy);
    QVERIFY(p.file.readOnly());
    QVERIFY(p.t.readOnly());
    QCOMPARE(readOnly.last(), QString("on"));
    QCOMPARE(p.file.caption(), "Dorvo - " + QFileInfo(path).fileName());
    QCOMPARE(p.file.navigator().projects(), QStringList{"04-0A123"});
    QCOMPARE(p.file.navigator().wall(), QString("01E-0001"));
    QVERIFY(p.t.calculationEnabled());
    QCOMPARE(identities(p.t).size(), 2);
    // temporary.xml holds the records; the opened file is untouched.
    TDataModuleDorvo copy;
    DataPacket::readFile(copy.ClientDataSetDorvo, p.file.temporaryPath());
    QCOMPARE(storedValues(copy.ClientDataSetDorvo), storedValues(p.t));
    QCOMPARE(readAll(path), original);
    // Read-only means that even starting an edit is refused, not just saving it.
    QVERIFY_THROWS_EXCEPTION(DorvoError, p.t.edit());
}

void TestExchange::secondOpenShowsOnlyItsRecords()
{
    Program p;
    p.open(kJson);
    const QString second = p.dir.file("second.json");
    QJsonArray a = fixtureArray();
    a.removeAt(0);
    // With the first test removed, index 0 is the former second one. Its new ID tells it from the
    // records opened before.
    a[0] = withPath(a[0].toObject(), {"Testtable", "TestID"}, "Z_999");
    writeAll(second, QJsonDocument(a).toJson());
    p.open(second);
    // Three records would mean that the second open added to the first; the temporary file is
    // checked for the same below.
    QCOMPARE(p.t.rowCountAll(), 1);
    p.t.first();
    QCOMPARE(p.t.asString("TestID"), QString("Z_999"));
    TDataModuleDorvo copy;
    DataPacket::readFile(copy.ClientDataSetDorvo, p.file.temporaryPath());
    QCOMPARE(copy.ClientDataSetDorvo.rowCountAll(), 1);
}

void TestExchange::failedOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // Where this is false, nothing is written to disk and the bytes are not used.
    QTest::addColumn<bool>("exists");
    QTest::newRow("JSON missing path") << "bad.json" << jsonWith("Testtable.TestStation", QJsonValue::Undefined) << true;
    QTest::newRow("CSV header only") << "bad.csv" << QByteArray("ProjectShortName\r\n") << true;
    QTest::newRow("missing JSON") << "none.json" << QByteArray() << false;
    QTest::newRow("missing CSV") << "none.csv" << QByteArray() << false;
}

void TestExchange::failedOpen()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    Program p;
    // Three states follow one another: a connected data file, a working copy, then the open that
    // fails. The first file must come through unchanged.
    const QString data = p.connectedFile([](Table &t) { addTest(t, "P", "W", "T1"); });
    const QByteArray dataBytes = readAll(data);
    p.open(kJson); // a working copy before: the failed open must end read-only mode
    const QString path = p.dir.file(name);
    if (exists)
        writeAll(path, bytes);
    p.open(path);
    // A file that is not there and one that cannot be read give different messages. The breaks are
    // LF CR, in that order.
    QCOMPARE(p.prompter.errors,
             QStringList{exists ? "Could not open " + path + "." : "Could not open \n\r" + path + "\n\rFile does not exist."});
    QCOMPARE(p.file.connection(), DataFile::Connection::NotConnected);
    QVERIFY(!p.file.readOnly());
    // After the failure no records stay open, not even those of the working copy before it.
    QVERIFY(!p.t.active());
    QCOMPARE(readAll(data), dataBytes);
}

void TestExchange::saveAsLeavesReadOnly()
{
    Program p;
    p.open(kJson);
    const QString out = p.dir.file("saved.dorvo");
    // saveAs asks for its target, so the name is queued first.
    p.prompter.files.push_back(out);
    p.file.saveAs();
    QCOMPARE(p.file.connection(), DataFile::Connection::Connected);
    QVERIFY(!p.t.readOnly());
    TDataModuleDorvo copy;
    DataPacket::readFile(copy.ClientDataSetDorvo, out);
    QCOMPARE(storedValues(copy.ClientDataSetDorvo), storedValues(p.t));
    // The program is now connected to the new file: a committed edit must reach saved.dorvo by
    // itself.
    QVERIFY(p.data.commit([&] {
        p.t.edit();
        p.t.setString("WallName", "edited");
        p.t.post();
    }).ok);
    QVERIFY(readAll(out).contains("edited"));
}

// Records: "project/wall/test" identities. The current record is on wall W1 of P1.
void TestExchange::bimImport_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QByteArray>("bim");
    QTest::addColumn<QStringList>("after");      // identity and TestStation of every record, file order
    QTest::addColumn<bool>("fails");
    const QStringList withTests{"P1/W1/A_001", "P1/W1/A_002", "P1/W2/B_001"};
    // The wall has a record whose TestID is empty, written here as a path that ends in a slash.
    const QStringList placeholder{"P1/W1/", "P1/W2/B_001"};
    // A_001 takes over the empty record and keeps its place at the front; A_002 finds none left
    // and is added at the end.
    QTest::newRow("placeholder then new")
        << placeholder << QByteArray("TestID,TestStation,SoilNailLength\nA_001,1+00,20\nA_002,2+00,25\n")
        << QStringList{"P1/W1/A_001 1+00", "P1/W2/B_001 ", "P1/W1/A_002 2+00"} << false;
    // Columns are found by name, so TestID may come last. TestComments is not imported, and its
    // old value must remain.
    QTest::newRow("updates, other columns ignored")
        << withTests << QByteArray("TestComments,TestStation,TestID\r\nnew comment,5+00,A_002\r\n")
        << QStringList{"P1/W1/A_001 ", "P1/W1/A_002 5+00", "P1/W2/B_001 "} << false;
    QTest::newRow("BOM, quotes, blank lines")
        << withTests << QByteArray("\xEF\xBB\xBFTestID,TestStation\n\n\"A_001\",\"1,5\"\n   \n")
        << QStringList{"P1/W1/A_001 1,5", "P1/W1/A_002 ", "P1/W2/B_001 "} << false;
    // Nothing to import is not a failure.
    QTest::newRow("header alone") << withTests << QByteArray("TestID,TestStation\n")
                                  << QStringList{"P1/W1/A_001 ", "P1/W1/A_002 ", "P1/W2/B_001 "} << false;
    // The line "2+00" has no second cell and so no TestID. The line before it stays imported, and
    // the sound line after it is not reached.
    QTest::newRow("short line keeps lines before")
        << withTests << QByteArray("TestStation,TestID\n1+00,A_001\n2+00\n3+00,A_002\n")
        << QStringList{"P1/W1/A_001 1+00", "P1/W1/A_002 ", "P1/W2/B_001 "} << true;
    // A line without an ID is refused; it does not create an empty record.
    QTest::newRow("empty TestID is no placeholder")
        << withTests << QByteArray("TestID,TestStation\n,9+00\n")
        << QStringList{"P1/W1/A_001 ", "P1/W1/A_002 ", "P1/W2/B_001 "} << true;
    QTest::newRow("too long TestID")
        << withTests << QByteArray("TestID,TestStation\nA_0011111111111111111111,9+00\n")
        << QStringList{"P1/W1/A_001 ", "P1/W1/A_002 ", "P1/W2/B_001 "} << true;
    // The bad line is dropped as a whole: A_002 does not get its station 2+00 either.
    QTest::newRow("value that does not convert")
        << withTests << QByteArray("TestID,TestElevation,TestStation\nA_001,1,1+00\nA_002,abc,2+00\n")
        << QStringList{"P1/W1/A_001 1+00", "P1/W1/A_002 ", "P1/W2/B_001 "} << true;
    QTest::newRow("no TestID column") << withTests << QByteArray("TestStation\n1+00\n")
                                      << QStringList{"P1/W1/A_001 ", "P1/W1/A_002 ", "P1/W2/B_001 "} << true;
    // The first line adds A_003 and the second finds it, so there is one record with the later
    // station.
    QTest::newRow("a new test named twice")
        << withTests << QByteArray("TestID,TestStation\nA_003,1+00\nA_003,2+00\n")
        << QStringList{"P1/W1/A_001 ", "P1/W1/A_002 ", "P1/W2/B_001 ", "P1/W1/A_003 2+00"} << false;
    QTest::newRow("placeholder named twice")
        << placeholder << QByteArray("TestID,TestStation\nA_001,1+00\nA_001,2+00\n")
        << QStringList{"P1/W1/A_001 2+00", "P1/W2/B_001 "} << false;
    // The record of P2 with wall W1 and test A_002 is updated and moved to P1, instead of a third
    // record being added.
    QTest::newRow("same wall in another project")
        << QStringList{"P1/W1/A_001", "P2/W1/A_002"} << QByteArray("TestID,TestStation\nA_002,7+00\n")
        << QStringList{"P1/W1/A_001 ", "P1/W1/A_002 7+00"} << false;
}

void TestExchange::bimImport()
{
    QFETCH(QStringList, records);
    QFETCH(QByteArray, bim);
    QFETCH(QStringList, after);
    QFETCH(bool, fails);
    Program p;
    const QString data = p.connectedFile([&](Table &t) {
        for (const QString &r : records) {
            const QStringList id = r.split(u'/');
            // The description is derived from the project name, so the check further down can tell
            // whether a record that was added or moved took the description of its new project.
            addRecord(t, {{"ProjectShortName", id[0]},
                          {"ProjectDescription", "About " + id[0]},
                          {"WallID", id[1]},
                          {"WallName", "Wall " + id[1]},
                          {"TestID", id[2]},
                          {"TestComments", "kept"}});
        }
    });
    // The current record decides which project and wall the imported tests belong to.
    p.t.locate({"ProjectShortName", "WallID"}, {"P1", "W1"});
    const QString path = p.dir.file("in.dorvobim");
    writeAll(path, bim);
    // After a failure one pass is enough; otherwise the second pass meets tests that all exist by
    // now.
    for (int pass = 0; pass < (fails ? 1 : 2); ++pass) { // importing again changes nothing
        p.prompter.files.push_back(path);
        importBimCommand(p.file, p.data);
        QCOMPARE(p.prompter.errors, fails ? QStringList{"Error importing data from csv file. "} : QStringList{});
        QCOMPARE(p.prompter.dialogs.back().title, QString("Import Data From A Dorvo BIM FIle"));
        QCOMPARE(p.prompter.dialogs.back().okButton, QString("Import Data"));
        QStringList got;
        int kept = 0;
        for (const Row *row : p.t.rowsInOrder(std::vector<int>())) {
            const Record rec(p.t.schema(), const_cast<RowData *>(&row->stored()), nullptr);
            got << rec.asString(p.t.fieldIndex("ProjectShortName")) + "/" + rec.asString(p.t.fieldIndex("WallID")) +
                       "/" + rec.asString(p.t.fieldIndex("TestID")) + " " +
                       rec.asString(p.t.fieldIndex("TestStation"));
            // Only the importable and wall fields change.
            kept += rec.asString(p.t.fieldIndex("TestComments")) == "kept";
            QCOMPARE(rec.asString(p.t.fieldIndex("ProjectDescription")),
                     "About " + rec.asString(p.t.fieldIndex("ProjectShortName")));
        }
        QCOMPARE(got, after);
        QCOMPARE(kept, records.size());
        // The file holds what the table holds, written once.
        TDataModuleDorvo copy;
        DataPacket::readFile(copy.ClientDataSetDorvo, data);
        // The import writes the data file itself; no save is called here.
        QCOMPARE(storedValues(copy.ClientDataSetDorvo), storedValues(p.t));
        QVERIFY(p.t.calculationEnabled());
        QCOMPARE(p.file.navigator().project(), QString("P1"));
    }
}

void TestExchange::bimMissingFile()
{
    Program p;
    p.connectedFile([](Table &t) { addTest(t, "P", "W", "T1"); });
    const QString path = p.dir.file("none.dorvobim");
    p.prompter.files.push_back(path);
    importBimCommand(p.file, p.data);
    // This message names the file without its folder.
    QCOMPARE(p.prompter.errors, QStringList{"Could not open \n\r\n\rnone.dorvobim\n\r\n\rFile does not exist."});
}

// The message stays as it is; its detail says where the file went wrong and what that
// means for the lines after it. Line numbers are those of the file as an editor shows it.
void TestExchange::bimFailureNamesLineFieldAndValue_data()
{
    QTest::addColumn<QByteArray>("bim");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("stations"); // TestStation of A_001, A_002, A_003 after the import
    // A_001 counts as imported, A_002 fails and A_003 is the one line after it. The station 2+00
    // is lost with its line although it is valid.
    QTest::newRow("value that is not a number")
        << QByteArray("TestID,TestElevation,TestStation\nA_001,1,1+00\nA_002,abc,2+00\nA_003,3,3+00\n")
        << "Line 3: the value \"abc\" of the field TestElevation is not a number.\n\r"
           "Line 3 and the 1 line after it were not imported. The line before it was imported."
        << QStringList{"1+00", "", ""};
    // 12.5 is a number, but the field takes whole numbers and the value is not rounded.
    QTest::newRow("whole number with a fraction, last line")
        << QByteArray("TestID,TestInclination,TestStation\r\nA_001,12.5,1+00\r\n")
        << "Line 2: the value \"12.5\" of the field TestInclination is not a whole number.\n\r"
           "Line 2 was not imported; it is the last line."
        << QStringList{"", "", ""};
    QTest::newRow("blank line and short line")
        << QByteArray("TestStation,TestID\n\n1+00,A_001\n2+00\n3+00,A_002\n4+00,A_003\n")
        << "Line 4: the field TestID has no value: the line holds 1 of the 2 values it needs.\n\r"
           "Line 4 and the 2 lines after it were not imported. The line before it was imported."
        << QStringList{"1+00", "", ""};
    QTest::newRow("quoted value over two lines before")
        << QByteArray("TestID,TestStation,TestElevation\nA_001,\"1+00\nnorth\",1\nA_002,2+00,1,5\nA_003,3+00,x\n")
        << "Line 5: the value \"x\" of the field TestElevation is not a number.\n\r"
           "Line 5 was not imported; it is the last line. The 2 lines before it were imported."
        << QStringList{"1+00\nnorth", "2+00", ""};
    // The import refuses an ID of six characters, while the readers of whole files keep such an
    // ID.
    QTest::newRow("TestID too long")
        << QByteArray("TestID,TestStation\nA_0011,1+00\n")
        << "Line 2: the value \"A_0011\" of the field TestID is longer than 5 characters.\n\r"
           "Line 2 was not imported; it is the last line."
        << QStringList{"", "", ""};
    QTest::newRow("no TestID column") << QByteArray("TestStation\n1+00\n")
                                      << "Line 1 names no column \"TestID\".\n\rNo lines were imported."
                                      << QStringList{"", "", ""};
    // Without the closing quote the text cannot be divided into lines at all, so no line number is
    // given and nothing is imported.
    QTest::newRow("quote not closed") << QByteArray("TestID,TestStation\nA_001,\"1+00\n")
                                      << "A quoted value is not closed.\n\rNo lines were imported."
                                      << QStringList{"", "", ""};
}

void TestExchange::bimFailureNamesLineFieldAndValue()
{
    QFETCH(QByteArray, bim);
    QFETCH(QString, detail);
    QFETCH(QStringList, stations);
    Program p;
    const QString data = p.connectedFile([](Table &t) {
        for (const char *id : {"A_001", "A_002", "A_003"})
            addTest(t, "P1", "W1", id);
    });
    const QString path = p.dir.file("in.dorvobim");
    writeAll(path, bim);
    p.prompter.files.push_back(path);
    importBimCommand(p.file, p.data);
    QCOMPARE(p.prompter.errors, QStringList{"Error importing data from csv file. "});
    // Exactly one detail is expected, belonging to the one error above.
    QCOMPARE(p.prompter.details, QStringList{detail});
    // The lines before the failure are in the file; the failed line and those after it are not.
    TDataModuleDorvo copy;
    DataPacket::readFile(copy.ClientDataSetDorvo, data);
    QStringList got;
    for (const char *id : {"A_001", "A_002", "A_003"}) {
        // locate moves to the record, and asString then reads from it, so the search must succeed
        // first.
        QVERIFY(copy.ClientDataSetDorvo.locate({"TestID"}, {id}));
        got << copy.ClientDataSetDorvo.asString("TestStation");
    }
    QCOMPARE(got, stations);
}

void TestExchange::bimFailedSaveKeepsImportMarksFile()
{
    Program p;
    const QString data = p.connectedFile([](Table &t) { addTest(t, "P", "W", "A_001"); });
    const QByteArray before = readAll(data);
    // Memory and file are both noted, because after the failed save they must differ: the file as
    // before, the table changed.
    const auto records = storedValues(p.t);
    const QString path = p.dir.file("in.dorvobim");
    writeAll(path, "TestID,TestStation\nA_001,1+00\nA_002,2+00\n");
    {
        FailingSaves failing(10);
        p.prompter.files.push_back(path);
        importBimCommand(p.file, p.data);
    }
    // The import holds in memory, the file as it was, and the caption says so.
    QCOMPARE(p.prompter.errors.size(), 1);
    // The text is checked in parts, the start with its reason and one later phrase, so other
    // wording around them may change.
    QVERIFY(p.prompter.errors[0].startsWith("Cannot write file \"" + data + "\". No space left on device"));
    QVERIFY(p.prompter.errors[0].contains("does not hold it yet"));
    QCOMPARE(readAll(data), before);
    QVERIFY(storedValues(p.t) != records);
    // This also makes A_002 the current record, which the edit below then changes.
    QVERIFY(p.t.locate({"TestID"}, {"A_002"}));
    QVERIFY(p.file.caption().endsWith(" (not saved)"));
    // The next save writes it all.
    QVERIFY(p.data.commit([&] {
        p.t.edit();
        p.t.setString("WallName", "North");
        p.t.post();
    }).ok);
    QVERIFY(readAll(data).contains("A_002"));
    QVERIFY(!p.file.caption().endsWith(" (not saved)"));
}

// Times against one plain save of a 10,000-test file; run with DORVO_BENCHMARK=1.
void TestExchange::benchmark()
{
    if (qEnvironmentVariableIsEmpty("DORVO_BENCHMARK"))
        QSKIP("set DORVO_BENCHMARK=1 to run");
    Program p;
    // Ten projects with ten walls each and a hundred tests on a wall. Record 2345 becomes project
    // 04-00002, wall 04E-0001, test A_045.
    p.connectedFile([](Table &t) {
        for (int i = 0; i < 10000; ++i)
            addRecord(t, {{"ProjectShortName", QString("04-%1").arg(i / 1000, 5, 10, QChar('0'))},
                          {"ProjectID", QString("04%1").arg(i / 1000, 8, 10, QChar('0'))},
                          {"WallID", QString("%1E-0001").arg(i / 100 % 10 + 1, 2, 10, QChar('0'))},
                          {"TestID", QString("A_%1").arg(i % 100, 3, 10, QChar('0'))},
                          {"TestComments", "a comment, with \"quotes\""},
                          {"TestElevation", QString::number(i * 0.1, 'g', 17)},
                          {"MeasurementLoad01", "0.0125"},
                          {"TestDate", "03/05/2024"}});
    });
    QElapsedTimer timer;
    timer.start();
    p.file.save();
    // restart returns the time so far and begins anew, so one timer serves the steps in turn.
    const qint64 save = timer.restart();
    const QString csv = p.dir.file("big.csv");
    writeCsvExport(p.t, csv);
    const qint64 exportMs = timer.restart();
    // The IDs B_000 to B_999 do not occur among the A_ tests, so each line adds a record: 10,000
    // become 11,000.
    QByteArray bim = "TestID,TestStation,TestElevation\n";
    for (int i = 0; i < 1000; ++i)
        bim += QString("B_%1,%2+00,%3\n").arg(i, 3, 10, QChar('0')).arg(i).arg(i * 0.5).toUtf8();
    writeAll(p.dir.file("big.dorvobim"), bim);
    // The import needs a current record to take its wall from.
    p.t.first();
    p.prompter.files.push_back(p.dir.file("big.dorvobim"));
    // Building and writing the BIM text is left out of the measured time.
    timer.restart();
    importBimCommand(p.file, p.data);
    const qint64 import = timer.restart();
    QVERIFY(p.prompter.errors.isEmpty());
    QCOMPARE(p.t.rowCountAll(), 11000);
    p.open(csv);
    const qint64 open = timer.elapsed();
    // The CSV was written before the import, so it holds the 10,000 records and not the added
    // ones.
    QCOMPARE(p.t.rowCountAll(), 10000);
    qInfo("plain save %lld ms, export %lld ms, CSV open %lld ms, BIM import of 1,000 lines %lld ms", save, exportMs,
          open, import);
}

QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
