/*
 * Checks the XML form in which a table is stored: its exact bytes, which texts a read takes or
 * refuses, and what a save leaves on disk when it fails or meets another program. header() and
 * packet() build texts around the writer's own field list, readInto() reads them, and written()
 * gives the bytes of a full write, the yardstick for the rest. The read tests hold the row-by-row
 * and sliced readers against the whole-tree reader. The save tests keep one SavedFile across
 * several saves, since it remembers the file whose unchanged rows it may copy. Failures are staged
 * through a failing device, a file size limit or the save seam, and those must be undone before
 * the next test runs.
 */
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/DataPacket.h"
#include "storage/DurableSave.h"
#include "storage/MappedFile.h"
#include "support/TestSupport.h"

#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Dorvo;
using Dorvo::Test::addTest;

// Qt Test calls a slot named X_data first and then runs X once for each row it made; a slot
// without such a partner runs once. The class has no members, so no test depends on what another
// left behind or on their order.
class TestDataPacket : public QObject {
    Q_OBJECT
private slots:
    void roundTripEveryType_data();
    void roundTripEveryType();
    void fileForm();
    void emptyFieldsHaveNoAttribute();
    void readsStandardEscapes();
    void extraFieldsIgnored();
    void refused_data();
    void refused();
    void refusalReasons_data();
    void refusalReasons();
    void hugeAttributeIsReadWhole();
    void deeplyNestedDoesNotCrash();
    void externalEntityNeverResolved();
    void saveFailureKeepsPreviousFile();
    void deviceFailureKeepsPreviousFile_data();
    void deviceFailureKeepsPreviousFile();
    void deviceGetsTheFileBytes();
    void booleanFields_data();
    void booleanFields();
    void bothReadersAgree_data();
    void bothReadersAgree();
    // Borrows the rows of refused(), so a text added there is also tried from a file on disk and
    // must give the same reason.
    void refusedFromFileWithTheSameReason_data() { refused_data(); }
    void refusedFromFileWithTheSameReason();
    void controlCharactersReadAsWritten_data();
    void controlCharactersReadAsWritten();
    void rowByRowHandsEveryRecord();
    void bigFileReadAsWritten();
    void changedRowSaveIsAFullWrite_data();
    void changedRowSaveIsAFullWrite();
    void changedRowSaveFailureKeepsFile();
    void anotherWriterAtEveryPointOfTheSave_data();
    void anotherWriterAtEveryPointOfTheSave();
    void rowBytesChangedInPlaceAreNotCopied_data();
    void rowBytesChangedInPlaceAreNotCopied();
    void repeatedTextsStayApart();
    void bigFileRowsKeepTheirPlaces_data();
    void bigFileRowsKeepTheirPlaces();
    void readRowsCopiedOnlyOnceChecked_data();
    void readRowsCopiedOnlyOnceChecked();
    void mappedCopiesOfAFileThatShrinks_data();
    void mappedCopiesOfAFileThatShrinks();
};

// The field list comes from the writer itself, by writing a table without records, so these texts
// follow the schema when it changes. What is returned ends right after the opening row data tag,
// ready for rows.
static QByteArray header(const QByteArray &extraFields = {})
{
    // A packet declaring every stored field of the test record, optionally with more.
    TDataModuleDorvo data;
    QByteArray xml = QByteArray::fromStdString(DataPacket::write(data.ClientDataSetDorvo));
    // Extra declarations go to the end of the list, behind the fields the table knows.
    xml.replace("</FIELDS>", extraFields + "</FIELDS>");
    // The 9 is the length of "<ROWDATA>", so the tag stays and whatever the writer put behind it
    // is dropped.
    return xml.left(xml.indexOf("<ROWDATA>") + 9);
}

static QByteArray packet(const QByteArray &rows, const QByteArray &extraFields = {})
{
    // The two closing tags stand directly together on purpose: the row-by-row reader declines a
    // text with anything between them, and tests that expect it to read would then fail for the
    // wrong reason.
    return header(extraFields) + rows + "</ROWDATA></DATAPACKET>";
}

// Reads bytes into a fresh table; the reason on failure.
static QString readInto(TDataModuleDorvo &data, QByteArray bytes)
{
    // readBuffer() wants writable bytes, so they are taken by value and the caller's text stays as
    // it was. An empty result means the read went through, which is why the tests compare it with
    // QString().
    try {
        DataPacket::readBuffer(data.ClientDataSetDorvo, bytes.data(), static_cast<size_t>(bytes.size()));
    } catch (const DorvoError &e) {
        return e.message();
    }
    return {};
}

void TestDataPacket::roundTripEveryType_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Each row names one field and a text for it. The value is set and read back as text, so it
    // must be in the form asString() gives, such as 02/29/2024 for a date, not the eight digits
    // that stand in the file.
    QTest::newRow("text with markup") << "ProjectDescription" << "a<b>&c'd\"e\\f";
    // Raw line breaks and tabs in an attribute are turned into blanks by XML's own rules, so this
    // value comes back only because the writer stores them as character references.
    QTest::newRow("text with CR LF TAB") << "WallName" << "one\r\ntwo\tthree";
    QTest::newRow("memo") << "TestComments" << "Line 1\r\nLine 2 & <3> \"quoted\" 'single' \\path\\";
    // The last character takes four bytes in UTF-8 and two units in a QString, so both ways of the
    // conversion meet a surrogate pair.
    QTest::newRow("non-ASCII") << "WallName" << QString::fromUtf8("Caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x98\x80");
    QTest::newRow("float") << "WallBegNorthing" << "2187504.0930884667";
    QTest::newRow("float tiny") << "MeasurementCreep101" << "1e-300";
    // One third has no exact binary or decimal form. The expected text comes from floatToText(),
    // and the value must have kept enough digits in the file to give that same text again.
    QTest::newRow("float third") << "EquipmentSlopeForce" << floatToText(1.0 / 3.0);
    QTest::newRow("float negative") << "TestLongitude" << "-121.123456789012";
    QTest::newRow("float zero") << "MeasurementLoad01" << "0";
    QTest::newRow("integer") << "TestInclination" << "-15";
    // The largest value of a signed 32-bit integer; refused() holds the other side with a number
    // beyond it.
    QTest::newRow("integer large") << "SoilNailGroutPressure" << "2147483647";
    QTest::newRow("date") << "TestDate" << "02/29/2024";
    QTest::newRow("leading blanks kept") << "WallPostMile" << "  12.34 ";
}

// The value goes from one table through the bytes into a second, separate table, so nothing left
// in the first can stand in for what the file failed to hold.
void TestDataPacket::roundTripEveryType()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    TDataModuleDorvo a;
    a.ClientDataSetDorvo.append();
    a.ClientDataSetDorvo.setString(field, value);
    a.ClientDataSetDorvo.post();
    QByteArray bytes = QByteArray::fromStdString(DataPacket::write(a.ClientDataSetDorvo));
    TDataModuleDorvo b;
    QCOMPARE(readInto(b, bytes), QString());
    QCOMPARE(b.ClientDataSetDorvo.recordCount(), 1);
    b.ClientDataSetDorvo.first();
    QCOMPARE(b.ClientDataSetDorvo.asString(field), value);
}

// Fixes the written form byte for byte where other readers and the tests below rely on it: the
// declaration, the order of the head, the row form and the escapes.
void TestDataPacket::fileForm()
{
    TDataModuleDorvo data;
    addTest(data.ClientDataSetDorvo, "04-12345", "53E-0012", "A_001");
    const QByteArray xml = QByteArray::fromStdString(DataPacket::write(data.ClientDataSetDorvo));
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    QVERIFY(xml.contains("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"ProjectShortName\""));
    QVERIFY(xml.contains("</FIELDS><PARAMS/></METADATA><ROWDATA>"));
    // Attributes come in field order, and the row closes right behind its last field that has a
    // value.
    QVERIFY(xml.contains("<ROW ProjectShortName=\"04-12345\" WallID=\"53E-0012\" TestID=\"A_001\" "
                         "TestSubject=\"Soil Nail\" TestType=\"Verification\"/>"));
    QVERIFY(!xml.contains("RowState"));
    QVERIFY(xml.trimmed().endsWith("</ROWDATA></DATAPACKET>"));
    // Escapes as written by the program.
    data.ClientDataSetDorvo.edit();
    // One value with all the characters that need an escape, so the expected text below shows the
    // whole table of them. Control characters and the backslash become decimal references of three
    // digits, such as &#013; for a carriage return.
    data.ClientDataSetDorvo.setString("WallName", "<>&'\"\r\n\t\\");
    data.ClientDataSetDorvo.post();
    const QByteArray xml2 = QByteArray::fromStdString(DataPacket::write(data.ClientDataSetDorvo));
    QVERIFY(xml2.contains("WallName=\"&lt;&gt;&amp;&apos;&quot;&#013;&#010;&#009;&#092;\""));
}

void TestDataPacket::emptyFieldsHaveNoAttribute()
{
    // Zero and empty are different values. One load is set to 0 and must be written and read as 0;
    // its neighbour is left unset, must leave no attribute, and must be null after the read.
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    t.append();
    t.setString("TestID", "A_001");
    t.setFloat(t.fieldIndex("MeasurementLoad01"), 0);
    t.post();
    QByteArray xml = QByteArray::fromStdString(DataPacket::write(t));
    QVERIFY(xml.contains("MeasurementLoad01=\"0\""));
    QVERIFY(!xml.contains("MeasurementLoad02="));
    TDataModuleDorvo b;
    QCOMPARE(readInto(b, xml), QString());
    b.ClientDataSetDorvo.first();
    // The index is looked up in the first table and used on the second; that works because both
    // modules have the same schema.
    QVERIFY(!b.ClientDataSetDorvo.isNull(t.fieldIndex("MeasurementLoad01")));
    QVERIFY(b.ClientDataSetDorvo.isNull(t.fieldIndex("MeasurementLoad02")));
}

void TestDataPacket::readsStandardEscapes()
{
    TDataModuleDorvo data;
    // Forms that XML allows but the writer does not use: hexadecimal and short decimal references,
    // single quotes around a value, double quotes inside it, and a number with an exponent. For
    // example &#x41;&#66; must read as AB and 1.5E3 as 1500.
    const QByteArray rows =
        "<ROW ProjectShortName=\"&#x41;&#66;&lt;&gt;\" WallName='single &quot;quoted&quot;' "
        "TestComments=\"a&#10;b&#xD;&#x9;c\" TestDate=\"20240307\" WallBegNorthing=\"1.5E3\"/>";
    QCOMPARE(readInto(data, packet(rows)), QString());
    Table &t = data.ClientDataSetDorvo;
    t.first();
    QCOMPARE(t.asString("ProjectShortName"), QString("AB<>"));
    QCOMPARE(t.asString("WallName"), QString("single \"quoted\""));
    QCOMPARE(t.asString("TestComments"), QString("a\nb\r\tc"));
    QCOMPARE(t.asDate(t.fieldIndex("TestDate")), QDate(2024, 3, 7));
    QCOMPARE(t.asFloat(t.fieldIndex("WallBegNorthing")), 1500.0);
}

void TestDataPacket::extraFieldsIgnored()
{
    TDataModuleDorvo data;
    // Two kinds of unknown attribute: FutureField is declared in the field list though the table
    // lacks it, RowState is not declared at all. Neither may stop the read or add a record.
    const QByteArray rows = "<ROW ProjectShortName=\"P\" FutureField=\"x\" RowState=\"4\"/>";
    QCOMPARE(readInto(data, packet(rows, "<FIELD attrname=\"FutureField\" fieldtype=\"string\" WIDTH=\"5\"/>")),
             QString());
    QCOMPARE(data.ClientDataSetDorvo.recordCount(), 1);
}

// A text here has one thing wrong with it where it is made from a good packet, so a refusal can be
// traced to that one change. The rows serve two tests: refused() reads them from memory, the other
// from a file.
void TestDataPacket::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = packet("<ROW ProjectShortName=\"P\"/>");
    QTest::newRow("not XML") << QByteArray("ProjectShortName,WallID\nP,W\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << good.left(good.size() / 2);
    // The 12 keeps "<ROW " with its 5 characters and 7 more, so the text ends with "<ROW Project",
    // in the middle of an attribute's name.
    QTest::newRow("truncated in a row") << good.left(good.indexOf("<ROW ") + 12);
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><TABLE/>");
    QTest::newRow("no field list") << QByteArray("<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>");
    QByteArray missing = good;
    // The text to remove must match the writer's declaration to the letter. Should that
    // declaration change, nothing is removed, the packet stays good, and the test fails by being
    // read.
    missing.replace("<FIELD attrname=\"TestID\" fieldtype=\"string\" WIDTH=\"5\"/>", "");
    QTest::newRow("missing field") << missing;
    QByteArray mistyped = good;
    mistyped.replace("<FIELD attrname=\"TestDate\" fieldtype=\"date\"/>",
                     "<FIELD attrname=\"TestDate\" fieldtype=\"string\" WIDTH=\"8\"/>");
    QTest::newRow("mistyped field") << mistyped;
    QTest::newRow("float abc") << packet("<ROW WallBegNorthing=\"abc\"/>");
    QTest::newRow("float with tail") << packet("<ROW WallBegNorthing=\"1.5x\"/>");
    // Common number conversions of the C library take "inf" and "nan" as numbers, so the reader
    // has to turn them away itself.
    QTest::newRow("float inf") << packet("<ROW WallBegNorthing=\"inf\"/>");
    QTest::newRow("float nan") << packet("<ROW WallBegNorthing=\"nan\"/>");
    // Eight digits, so the length is right; month 13 and day 45 are what must be noticed. The next
    // row has a digit too few.
    QTest::newRow("date 20241345") << packet("<ROW TestDate=\"20241345\"/>");
    QTest::newRow("date short") << packet("<ROW TestDate=\"2024031\"/>");
    QTest::newRow("integer 1.5") << packet("<ROW TestInclination=\"1.5\"/>");
    QTest::newRow("integer overflow") << packet("<ROW TestInclination=\"99999999999\"/>");
    // The byte C3 opens a sequence of two, but 28 is a plain bracket and cannot continue it.
    QTest::newRow("invalid UTF-8") << packet("<ROW WallName=\"caf\xc3\x28\"/>");
    // C0 AF is a slash spelled in two bytes where one is enough, a form that UTF-8 forbids
    // although its bits could be decoded.
    QTest::newRow("overlong UTF-8") << packet("<ROW WallName=\"\xc0\xaf\"/>");
    // The repeated names are kept apart by another attribute, so comparing neighbours would not be
    // enough. The next row asks the same for a name the table does not know.
    QTest::newRow("a field twice in a row") << packet("<ROW TestID=\"A_001\" WallID=\"W\" TestID=\"A_002\"/>");
    QTest::newRow("an unknown name twice in a row") << packet("<ROW Extra=\"1\" TestID=\"A_001\" Extra=\"2\"/>");
    QTest::newRow("an attribute twice in the field list")
        << QByteArray(good).replace("<FIELD attrname=\"TestDate\" fieldtype=\"date\"/>",
                                    "<FIELD attrname=\"TestDate\" fieldtype=\"date\" fieldtype=\"string\"/>");
    // Taking both tags away leaves the row directly under the root, still well-formed XML, so the
    // refusal must come from the missing element and not from the parser.
    QTest::newRow("no row data") << QByteArray(good).replace("<ROWDATA>", "").replace("</ROWDATA>", "");
    QTest::newRow("two row data elements") << QByteArray(good).replace("</ROWDATA>", "</ROWDATA><ROWDATA>"
                                                                                     "<ROW ProjectShortName=\"Q\"/>"
                                                                                     "</ROWDATA>");
}

void TestDataPacket::refused()
{
    QFETCH(QByteArray, bytes);
    TDataModuleDorvo data;
    // The table holds a record before the read, so a reader that clears or fills it before the
    // whole text is accepted is found out.
    Test::addTest(data.ClientDataSetDorvo, "KEEP", "W", "T");
    QVERIFY(!readInto(data, bytes).isEmpty());
    // A refused file leaves the table as it was.
    QCOMPARE(data.ClientDataSetDorvo.recordCount(), 1);
    // Asked without moving first: the current record, too, must be the one it was.
    QCOMPARE(data.ClientDataSetDorvo.asString("ProjectShortName"), QString("KEEP"));
}

// The reasons are compared as whole texts, so a change of wording in the reader has to be made
// here as well.
void TestDataPacket::refusalReasons_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray good = packet("<ROW ProjectShortName=\"P\"/>");
    QByteArray missing = good;
    missing.replace("<FIELD attrname=\"TestID\" fieldtype=\"string\" WIDTH=\"5\"/>", "");
    QTest::newRow("missing field") << missing << "Field 'TestID' is missing.";
    QByteArray mistyped = good;
    mistyped.replace("<FIELD attrname=\"TestDate\" fieldtype=\"date\"/>",
                     "<FIELD attrname=\"TestDate\" fieldtype=\"string\" WIDTH=\"8\"/>");
    QTest::newRow("mistyped field") << mistyped << "Field 'TestDate' has type 'string', not 'date'.";
    QTest::newRow("float") << packet("<ROW WallBegNorthing=\"abc\"/>")
                           << "Value \"abc\" of field 'WallBegNorthing' is not a number.";
    QTest::newRow("date") << packet("<ROW TestDate=\"20241345\"/>")
                          << "Value \"20241345\" of field 'TestDate' is not a date.";
    QTest::newRow("integer") << packet("<ROW TestInclination=\"1.5\"/>")
                             << "Value \"1.5\" of field 'TestInclination' is not a whole number.";
    // A bad value is quoted up to 60 characters with three dots behind them, so one of 100
    // characters cannot flood the message.
    QTest::newRow("long value cut") << packet("<ROW WallBegNorthing=\"" + QByteArray(100, 'x') + "\"/>")
                                    << "Value \"" + QString(60, u'x') + "...\" of field 'WallBegNorthing' is not a number.";
    QTest::newRow("invalid UTF-8") << packet("<ROW WallName=\"caf\xc3\x28\"/>") << "The file is not valid UTF-8.";
    // Rows are counted from 1 and line breaks between them do not count, so the second row is
    // named as row 2.
    QTest::newRow("a field twice") << packet("<ROW ProjectShortName=\"P\"/>\n<ROW TestID=\"A_001\" TestID=\"A_002\"/>")
                                   << "Row 2 has the attribute 'TestID' twice.";
    QTest::newRow("an unknown name twice") << packet("<ROW Extra=\"1\" TestID=\"A_001\" Extra=\"2\"/>")
                                           << "Row 1 has the attribute 'Extra' twice.";
    // The name itself is the attribute given twice here. Taking either one silently would declare
    // a different field.
    QTest::newRow("twice in the field list")
        << QByteArray(good).replace("<FIELD attrname=\"TestDate\" fieldtype=\"date\"/>",
                                    "<FIELD attrname=\"TestDate\" attrname=\"TestID\" fieldtype=\"date\"/>")
        << "Element FIELD has the attribute 'attrname' twice.";
    QTest::newRow("twice in the root") << QByteArray(good).replace("Version=\"2.0\"", "Version=\"2.0\" Version=\"3\"")
                                       << "Element DATAPACKET has the attribute 'Version' twice.";
    QTest::newRow("no row data") << QByteArray(good).replace("<ROWDATA>", "").replace("</ROWDATA>", "")
                                 << "The data packet has no row data.";
    // With its opening tag removed the packet has neither rows nor an element for them. That
    // differs from an empty row data element, which is a good file without records.
    QTest::newRow("empty row data missing") << header().replace("<ROWDATA>", "") + "</DATAPACKET>"
                                            << "The data packet has no row data.";
    QTest::newRow("two row data elements")
        << QByteArray(good).replace("</ROWDATA>", "</ROWDATA><ROWDATA><ROW ProjectShortName=\"Q\"/></ROWDATA>")
        << "The data packet has more than one row data element.";
    const QByteArray broken = good.left(good.indexOf("<ROW ") + 12);
    // The text breaks off in the middle of an attribute's name, so the parser fails at its very
    // end and the byte named in the message equals the text's length.
    QTest::newRow("XML breaks") << broken
                                << "The file is not well-formed XML: Error parsing element attribute at byte "
                                       + QString::number(broken.size()) + ".";
}

// The reason a refused file gives names what is wrong and where.
void TestDataPacket::refusalReasons()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    TDataModuleDorvo data;
    QCOMPARE(readInto(data, bytes), reason);
}

void TestDataPacket::hugeAttributeIsReadWhole()
{
    // A text beyond its field's size is kept as it stands, never cut without a word.
    TDataModuleDorvo data;
    // The long value is 104,857,600 characters. A short one follows it in the same row, so the
    // reader must also find the right place to go on behind the long one.
    QByteArray rows = "<ROW ProjectShortName=\"";
    rows += QByteArray(100 * 1024 * 1024, 'x');
    rows += "\" TestComments=\"short\"/>";
    QCOMPARE(readInto(data, packet(rows)), QString());
    data.ClientDataSetDorvo.first();
    QCOMPARE(data.ClientDataSetDorvo.asString("ProjectShortName").size(), 100 * 1024 * 1024);
    QCOMPARE(data.ClientDataSetDorvo.asString("TestComments"), QString("short"));
}

// Takes 200,000 open levels, enough to exhaust the stack of a reader that calls itself for each
// one. The second text is the first half of the nest: 700,000 bytes, of which 600,000 are opening
// tags and the rest 25,000 closing ones, so 175,000 levels are still open when the row data ends.
void TestDataPacket::deeplyNestedDoesNotCrash()
{
    TDataModuleDorvo data;
    QByteArray nest;
    const int depth = 200000;
    // Seven bytes a level: three for the opening tag and four for the closing one.
    nest.reserve(depth * 7);
    for (int i = 0; i < depth; ++i)
        nest += "<a>";
    for (int i = 0; i < depth; ++i)
        nest += "</a>";
    // Nested inside a row: parsed without recursion, ignored.
    QCOMPARE(readInto(data, packet("<ROW ProjectShortName=\"P\">" + nest + "</ROW>")), QString());
    QCOMPARE(data.ClientDataSetDorvo.recordCount(), 1);
    // Unbalanced nesting is refused.
    QVERIFY(!readInto(data, packet(nest.left(nest.size() / 2))).isEmpty());
}

void TestDataPacket::externalEntityNeverResolved()
{
    Test::UserDir dir;
    // The file must exist and have content: a reader that followed the reference would then show
    // it in the field, while a missing file could make the test pass without proving anything.
    Test::writeAll(dir.file("secret.txt"), "TOPSECRET");
    TDataModuleDorvo data;
    // One reference points to an outside file, the other to a text given in the document type
    // itself; neither may be replaced.
    QByteArray bytes = packet("<ROW ProjectShortName=\"&xxe;\" WallName=\"&ent;\"/>");
    const QByteArray doctype = "<!DOCTYPE DATAPACKET [<!ENTITY xxe SYSTEM \"file://" + dir.file("secret.txt").toUtf8() +
                               "\"><!ENTITY ent \"expanded\">]>";
    // A document type has to stand after the XML declaration and before the root element.
    bytes.insert(bytes.indexOf("<DATAPACKET"), doctype);
    // The DTD is skipped: the entity references stay as they were written.
    QCOMPARE(readInto(data, bytes), QString());
    QCOMPARE(data.ClientDataSetDorvo.recordCount(), 1);
    data.ClientDataSetDorvo.first();
    QCOMPARE(data.ClientDataSetDorvo.asString("ProjectShortName"), QString("&xxe;"));
    QCOMPARE(data.ClientDataSetDorvo.asString("WallName"), QString("&ent;"));
}

// Uses the system's own limit on file size, so a real write on a real file fails part way, unlike
// the tests below, which put a failing device in between.
void TestDataPacket::saveFailureKeepsPreviousFile()
{
    Test::UserDir dir;
    const QString path = dir.file("data.dorvo");
    TDataModuleDorvo data;
    Test::addTest(data.ClientDataSetDorvo, "P", "W", "T1");
    DataPacket::writeFile(data.ClientDataSetDorvo, path);
    const QByteArray before = Test::readAll(path);
    for (int i = 2; i < 200; ++i)
        Test::addTest(data.ClientDataSetDorvo, "P", "W", QString::number(i));
    // The disk "fills up" part way through the next save.
    signal(SIGXFSZ, SIG_IGN);
    // Ignoring the signal comes first: its default action ends the process, while an ignored one
    // lets the write return an error that the save can report.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Room for the old file and 100 bytes more. The new content has 199 records instead of one and
    // cannot fit. Only the soft limit is lowered, because an ordinary process may raise that again
    // up to the hard one.
    small.rlim_cur = static_cast<rlim_t>(before.size() + 100);
    setrlimit(RLIMIT_FSIZE, &small);
    bool threw = false;
    try {
        DataPacket::writeFile(data.ClientDataSetDorvo, path);
    } catch (const DorvoError &) {
        threw = true;
    }
    // Put back before the first check: a failing check returns from the function at once, and the
    // low limit would then hit the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(threw);
    QCOMPARE(Test::readAll(path), before);
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.dorvo"});
}

void TestDataPacket::deviceFailureKeepsPreviousFile_data()
{
    // The writer hands its buffer over a megabyte at a time: fail within, at and around that.
    QTest::addColumn<qint64>("limit");
    // Limits are counts of bytes the device takes before it refuses. With chunks of 1,048,576
    // bytes, the rows below stop one byte before the end of the first chunk, exactly at it, and
    // one byte behind it.
    QTest::newRow("first byte") << qint64(0);
    QTest::newRow("in the header") << qint64(1);
    QTest::newRow("in the rows") << qint64(5000);
    QTest::newRow("end of first chunk") << qint64((1 << 20) - 1);
    QTest::newRow("first chunk whole") << qint64(1 << 20);
    QTest::newRow("into the second chunk") << qint64((1 << 20) + 1);
    // A mark, not a limit: the file's size is not known here, so the test replaces it with the
    // size less one.
    QTest::newRow("one byte short") << qint64(-1);
}

void TestDataPacket::deviceFailureKeepsPreviousFile()
{
    QFETCH(qint64, limit);
    Test::UserDir dir;
    const QString path = dir.file("data.dorvo");
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    Test::addTest(t, "P", "W", "T1");
    DataPacket::writeFile(t, path);
    const QByteArray before = Test::readAll(path);
    // Enough for more than one chunk of the writer.
    for (int i = 2; i < 1200; ++i)
        Test::addRecord(t, {{"ProjectShortName", "P"}, {"WallID", "W"}, {"TestID", QString::number(i)},
                            {"TestComments", QString(1000, u'c')}});
    // The size comes from a write to memory, so it is known before the first write to disk is
    // tried.
    const qint64 size = static_cast<qint64>(DataPacket::write(t).size());
    // Guards the test itself. The highest fixed limit is 1,048,577 bytes, and a smaller file would
    // fit under it and be saved. The 1,198 added comments of 1,000 characters each keep the size
    // above that.
    QVERIFY(size > (1 << 20) + 1);
    if (limit < 0)
        limit = size - 1;
    QString error;
    {
        // Lives only in this block: once it is gone the disk takes writes again, which the last
        // save of the test needs.
        Test::FailingSaves full(limit);
        try {
            DataPacket::writeFile(t, path);
        } catch (const DorvoError &e) {
            error = e.message();
        }
    }
    // The user's message joins the path with the system's reason, and both parts must be there.
    QCOMPARE(error, QStringLiteral("Cannot write file \"%1\". No space left on device").arg(path));
    QCOMPARE(Test::readAll(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.dorvo"});
    // With room again the same save goes through.
    DataPacket::writeFile(t, path);
    QCOMPARE(Test::readAll(path).size(), size);
}

// The same packet goes to a string and to a device and must come out alike, so tests may use the
// string as the picture of the file.
void TestDataPacket::deviceGetsTheFileBytes()
{
    TDataModuleDorvo data;
    Test::addRecord(data.ClientDataSetDorvo, {{"ProjectShortName", "P"}, {"WallName", "Caf\u00e9 <1>"}});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    DataPacket::write(data.ClientDataSetDorvo, buffer);
    QCOMPARE(buffer.data(), QByteArray::fromStdString(DataPacket::write(data.ClientDataSetDorvo)));
    // A device that refuses reports its own reason.
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    // Takes ten bytes and refuses the rest. At this level the exception holds the bare reason, for
    // a device has no path to name.
    Test::FailingDevice full(target, 10);
    QString reason;
    try {
        DataPacket::write(data.ClientDataSetDorvo, full);
    } catch (const WriteFailed &e) {
        reason = e.reason;
    }
    QCOMPARE(reason, QString("No space left on device"));
    // Exactly the ten allowed bytes arrived: the writer did not go on after the refusal.
    QCOMPARE(target.data().size(), 10);
}

// Library tables carry booleans; the test record has none.
static const Schema &flagSchema()
{
    // Built on the first call and kept until the program ends, so a table made from the returned
    // reference cannot outlive its schema.
    static const Schema s = [] {
        Schema x;
        x.add("Name", FieldType::Text, 20);
        x.add("Locked", FieldType::Boolean);
        x.finish();
        return x;
    }();
    return s;
}

void TestDataPacket::booleanFields_data()
{
    QTest::addColumn<QByteArray>("value");
    // The text form differs from the stored one: the file holds TRUE, asString() gives True.
    QTest::addColumn<QString>("read"); // text form, or "refused"
    QTest::newRow("TRUE") << QByteArray("TRUE") << "True";
    QTest::newRow("FALSE") << QByteArray("FALSE") << "False";
    // A word that is neither of the two stored forms must be refused, not read as false. The same
    // goes for 1, though other programs write booleans that way.
    QTest::newRow("maybe") << QByteArray("maybe") << "refused";
    QTest::newRow("1") << QByteArray("1") << "refused";
}

void TestDataPacket::booleanFields()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, read);
    Table t(flagSchema());
    t.createDataSet();
    QByteArray bytes = QByteArray::fromStdString(DataPacket::write(t));
    QVERIFY(bytes.contains("<FIELD attrname=\"Locked\" fieldtype=\"boolean\"/>"));
    // Puts one row into a packet written from an empty table. The replaced text includes the line
    // break the writer sets behind the opening tag; without a match no row would go in.
    bytes.replace("<ROWDATA>\n", "<ROWDATA><ROW Name=\"n\" Locked=\"" + value + "\"/>");
    try {
        // Both outcomes are checked: a refusal passes only where the row expects it, and a value
        // read where "refused" is expected fails the comparison further down.
        DataPacket::readBuffer(t, bytes.data(), static_cast<size_t>(bytes.size()));
    } catch (const DorvoError &) {
        QCOMPARE(read, QString("refused"));
        return;
    }
    t.first();
    QCOMPARE(t.asString(1), read);
    // And written back as it was read.
    QVERIFY(QByteArray::fromStdString(DataPacket::write(t)).contains("Locked=\"" + value + "\""));
}

// Thirty records with varied values, sorted in the navigator's working order.
static void fillVaried(Table &t)
{
    // Test names run backwards, from A_029 to A_000, so the sort really has to move rows. After it
    // position p holds test A_p, made at i = 29 - p. Tests rely on this: A_015 stands at position
    // 15, comes from i = 14, and so has inclination 4 and the wall name with <14>. Every fifth
    // record has no wall name, which gives rows with a missing attribute, and names and comments
    // contain the characters that need escapes.
    for (int i = 0; i < 30; ++i) {
        Test::addRecord(t, {{"ProjectShortName", QStringLiteral("04-%1").arg(i % 3)},
                            {"WallID", QStringLiteral("53E-%1").arg(i % 4, 4, 10, QChar(u'0'))},
                            {"TestID", QStringLiteral("A_%1").arg(29 - i, 3, 10, QChar(u'0'))},
                            {"WallName", i % 5 ? QStringLiteral("Wall <%1> & \"more\"").arg(i) : QString()},
                            {"TestComments", QStringLiteral("line %1\r\nnext\tline \\ end").arg(i)},
                            {"WallBegNorthing", QString::number(2187504.093 + i / 7.0, 'g', 17)},
                            {"TestInclination", QString::number(i - 10)},
                            {"TestDate", QStringLiteral("03/%1/2024").arg(i % 28 + 1, 2, 10, QChar(u'0'))}});
    }
    // The names are unique, so the first column alone decides the order as long as no test changes
    // it.
    t.sortByColumns({"TestID", "TestSubject", "TestType"});
}

// A full write of every record, whatever a save may have copied: a partial save is right exactly
// when the file equals this.
static QByteArray written(const Table &t)
{
    return QByteArray::fromStdString(DataPacket::write(t));
}

// Replaces text in the row of test A_015 of a written packet; false when the row lacks it.
static bool alterRowOfA015(QByteArray &bytes, const QByteArray &from, const QByteArray &to)
{
    // The row reaches from the last "<ROW" before the name to the first "/>" behind it. That holds
    // because the writer escapes both angle brackets inside values. The end mark itself is not
    // part of the row and cannot be altered here.
    const qsizetype id = bytes.indexOf("TestID=\"A_015\"");
    const qsizetype start = bytes.lastIndexOf("<ROW", id), end = bytes.indexOf("/>", id);
    QByteArray row = bytes.mid(start, end - start);
    // Nothing has been changed up to here, so a false result leaves the text as it was. Callers
    // check it, for an alteration that did not happen would test an unaltered file.
    if (id < 0 || !row.contains(from))
        return false;
    // Replaces each occurrence within the row, so the text to find must be exact enough to mean
    // one place.
    row.replace(from, to);
    bytes = bytes.left(start) + row + bytes.mid(end);
    return true;
}

// Gives every record a comment of length(i) characters, so rows span big parts of a file.
template <typename Length>
static void longComments(Table &t, Length length)
{
    // Comments are no part of the sort, so the positions stay while the loop walks over them. The
    // letter changes from row to row, which makes a row copied from the wrong place visible.
    for (int i = 0; i < t.recordCount(); ++i) {
        t.moveTo(i);
        t.edit();
        t.setString("TestComments", QString(length(i), QChar(u'a' + i % 26)));
        t.post();
    }
}

// Another program changes the file: same size and name, other bytes, a later time.
static void changeOutside(const QString &path)
{
    QByteArray other = Test::readAll(path);
    // The ampersand begins the escaped line break, so only the comment of record 1 matches and not
    // those of 10 to 19. Should the text be missing, the check stops a change that would change
    // nothing.
    QVERIFY(other.contains("line 1&"));
    other.replace("line 1&", "LINE 1&");
    // Read before the file is written again, as the new time must be later than the one the saves
    // know.
    const QDateTime was = QFileInfo(path).lastModified();
    Test::writeAll(path, other);
    // File times may be coarser than two quick writes apart.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(was.addSecs(2), QFileDevice::FileModificationTime));
}

// The second column says whether the row-by-row reader takes the text itself. False does not mean
// a bad file: that reader declines, and the whole-tree reader decides whether the text is read or
// refused.
void TestDataPacket::bothReadersAgree_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("plain"); // read row by row, not whole
    TDataModuleDorvo data;
    fillVaried(data.ClientDataSetDorvo);
    const QByteArray good = written(data.ClientDataSetDorvo);
    QTest::newRow("as written") << good << true;
    // The value contains what looks like the start of a row. Both readers take it as text, but a
    // search for places to cut the file into slices can be misled by it.
    QTest::newRow("a row tag inside a value")
        << packet("<ROW TestID=\"A\" TestComments=\"x <ROW y\"/><ROW TestID=\"B\"/>") << true;
    QTest::newRow("a row after the packet") << good + "<ROW TestID=\"B\"/>" << false;
    QTest::newRow("rows after the closing tags, refused")
        << packet("<ROW TestID=\"A\"/></ROWDATA></DATAPACKET><ROW TestID=\"B\"/>") << false;
    QTest::newRow("no rows") << packet("") << true;
    // White space around rows, and a blank before the end mark, do not send the text to the other
    // reader.
    QTest::newRow("blanks between rows") << packet("\r\n  <ROW TestID=\"A\"/>\n\t<ROW TestID=\"B\" />  \n") << true;
    QTest::newRow("single quotes, '>' and '/>' in values")
        << packet("<ROW TestID='a>b' WallName=\"x/>y\" ProjectDescription='\"q\"'/>") << true;
    QTest::newRow("fields in another order") << packet("<ROW TestID=\"T\" ProjectShortName=\"P\"/>") << true;
    // The expected values are not spelled out; what counts is that both readers treat raw line
    // breaks and tabs in the same way.
    QTest::newRow("raw line breaks in a value") << packet("<ROW WallName=\"a\r\nb\rc\nd\te\"/>") << true;
    QTest::newRow("unknown entity kept") << packet("<ROW WallName=\"&nbsp;&amp;\"/>") << true;
    // A single line break between the closing tags is enough to make the row-by-row reader
    // decline.
    QTest::newRow("closing tags apart")
        << QByteArray(good).replace("</ROWDATA></DATAPACKET>", "</ROWDATA>\n</DATAPACKET>") << false;
    QTest::newRow("comment between rows") << packet("<ROW TestID=\"A\"/><!-- x --><ROW TestID=\"B\"/>") << false;
    QTest::newRow("row with content") << packet("<ROW TestID=\"A\"><X/></ROW>") << false;
    QTest::newRow("element after the packet") << good + "<DATAPACKET/>" << false;
    // A plain search for the opening tag would stop inside the comment and take the rest of the
    // head for rows.
    QTest::newRow("ROWDATA inside a comment of the head")
        << QByteArray(good).replace("<METADATA>", "<METADATA><!-- <ROWDATA> -->") << false;
    // The name begins like a row's, so a match on the first four characters is not enough.
    QTest::newRow("other element named like a row") << packet("<ROWS TestID=\"A\"/>") << false;
    // Rows as the writer writes them are taken from their bytes, the others parsed: the
    // forms at the border of the two.
    QTest::newRow("a name that begins the next field's")
        << packet("<ROW ProjectShortName=\"P\" Project=\"x\" ProjectID=\"1\" TestID=\"T\"/>") << true;
    // From here to the blanks around the equals sign the text is good XML in a form the writer
    // does not use; the rows must still be read one by one.
    QTest::newRow("two blanks between values") << packet("<ROW TestID=\"T\"  WallID=\"W\"/>") << true;
    QTest::newRow("blanks around the equals sign") << packet("<ROW TestID = \"T\" WallID=\"W\"/>") << true;
    // An empty value in a number field makes the reader decline, while the next row shows that
    // empty text fields alone do not.
    QTest::newRow("empty values") << packet("<ROW TestID=\"\" WallName=\"\" TestHoleDiameter=\"\"/>") << false;
    QTest::newRow("empty texts") << packet("<ROW TestID=\"\" WallName=\"\"/><ROW TestID=\"B\"/>") << true;
    // The last literal is split before the d: a hexadecimal escape takes all hexadecimal digits
    // that follow, and the d would become part of the byte.
    QTest::newRow("text beyond ASCII")
        << packet("<ROW WallName=\"Caf\xC3\xA9 \xE2\x80\x93 S\xC3\xBC" "d\"/>") << true;
    QTest::newRow("bytes that are not UTF-8") << packet("<ROW WallName=\"a\xC3(b\"/>") << false;
    QTest::newRow("a row with no fields") << packet("<ROW/><ROW TestID=\"B\"/>") << true;
    // Where a row repeats a name, the row-by-row reader declines rather than reporting it, so the
    // reason comes from one place, the whole-tree reader.
    QTest::newRow("a field twice") << packet("<ROW TestID=\"A\" WallID=\"W\" TestID=\"B\"/>") << false;
    QTest::newRow("a field twice, not next to each other")
        << packet("<ROW TestID=\"A\"/><ROW WallID=\"W\" TestID=\"B\" WallID=\"V\"/>") << false;
    QTest::newRow("a number that is not one") << packet("<ROW TestID=\"A\" TestHoleDiameter=\"1,5\"/>") << false;
    // All three converted types in the forms they may take, among them a negative number with an
    // exponent: -0.25e1 is -2.5.
    QTest::newRow("numbers, whole numbers and dates")
        << packet("<ROW TestID=\"A\" TestHoleDiameter=\"12.5\" TestInclination=\"15\" TestDate=\"20260314\"/>"
                  "<ROW TestID=\"B\" TestHoleDiameter=\"-0.25e1\" TestInclination=\"-3\"/>")
        << true;
    QTest::newRow("a whole number that is not one") << packet("<ROW TestID=\"A\" TestInclination=\"1.5\"/>") << false;
    QTest::newRow("a date that is not one") << packet("<ROW TestID=\"A\" TestDate=\"2026-03-14\"/>") << false;
    QTest::newRow("an unknown field twice") << packet("<ROW TestID=\"A\" Other=\"1\" Other=\"2\"/>") << false;
    QTest::newRow("a value ending at the row's end") << packet("<ROW TestID=\"A\" WallName=\"x\" />") << true;
}

// The whole-tree reader gives the reference. The row-by-row reader must accept or decline as the
// row says, and then the public read, where it has to step in, must give the same records.
// Comparing the written bytes covers every stored field at once.
void TestDataPacket::bothReadersAgree()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, plain);
    TDataModuleDorvo tree, rows;
    // The tree reader takes a writable buffer, so it gets a copy and the other readers see the
    // bytes as given.
    QByteArray copy = bytes;
    bool refused = false;
    try {
        DataPacket::readTreeBuffer(tree.ClientDataSetDorvo, copy.data(), static_cast<size_t>(copy.size()));
    } catch (const DorvoError &) {
        refused = true;
    }
    QCOMPARE(DataPacket::readPlainBuffer(rows.ClientDataSetDorvo, bytes.constData(), static_cast<size_t>(bytes.size())),
             plain);
    // Skipped when the tree reader refused, for this call is not expected to succeed then and
    // nothing here would catch its exception. The comparisons below still demand that both tables
    // are alike.
    if (!plain && !refused)
        DataPacket::readBuffer(rows.ClientDataSetDorvo, bytes.data(), static_cast<size_t>(bytes.size()));
    QCOMPARE(rows.ClientDataSetDorvo.recordCount(), tree.ClientDataSetDorvo.recordCount());
    QCOMPARE(written(rows.ClientDataSetDorvo), written(tree.ClientDataSetDorvo));
    // A big file's open cuts the rows into slices for several threads: every cut, from a
    // row a slice to slices of many rows, reads what the whole tree reads, or nothing. A
    // slice cut inside a value does not parse, which sends the open to the whole tree.
    const bool cutInValue = bytes.contains("x <ROW y");
    for (const size_t slice : {size_t(1), size_t(90), size_t(700), size_t(5000), size_t(1) << 20}) {
        // One worker and three must agree: the order of the records may not depend on which thread
        // ends first.
        for (const int workers : {1, 3}) {
            TDataModuleDorvo sliced;
            const bool read = DataPacket::readSlicedBuffer(sliced.ClientDataSetDorvo, bytes.constData(),
                                                           static_cast<size_t>(bytes.size()), slice, workers);
            if (!cutInValue || slice >= size_t(1) << 20)
                QCOMPARE(read, plain);
            // Whichever way it ends, there is no half result: all records as the tree reader has
            // them, or none at all.
            if (read)
                QCOMPARE(written(sliced.ClientDataSetDorvo), written(tree.ClientDataSetDorvo));
            else
                QCOMPARE(sliced.ClientDataSetDorvo.recordCount(), 0);
        }
    }
}

// Gets the expected reason from the whole-tree reader and compares it with the one the public file
// read gives. Users thus see one reason for a bad file, whichever reader met it first.
void TestDataPacket::refusedFromFileWithTheSameReason()
{
    QFETCH(QByteArray, bytes);
    TDataModuleDorvo tree, file;
    QByteArray copy = bytes;
    QString expected;
    try {
        DataPacket::readTreeBuffer(tree.ClientDataSetDorvo, copy.data(), static_cast<size_t>(copy.size()));
    } catch (const DorvoError &e) {
        expected = e.message();
    }
    // Were the reference read to succeed, two empty reasons would compare equal and prove nothing.
    QVERIFY(!expected.isEmpty());
    // The row-by-row reader never takes a text the whole-tree reader refuses.
    QVERIFY(!DataPacket::readPlainBuffer(tree.ClientDataSetDorvo, bytes.constData(), static_cast<size_t>(bytes.size())));
    Test::UserDir dir;
    const QString path = dir.file("bad.dorvo");
    Test::writeAll(path, bytes);
    QString got;
    try {
        DataPacket::readFile(file.ClientDataSetDorvo, path);
    } catch (const DorvoError &e) {
        got = e.message();
    }
    QCOMPARE(got, expected);
}

void TestDataPacket::controlCharactersReadAsWritten_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("value"); // as it stands in the file
    QTest::addColumn<QString>("read");
    // Control characters other than tab and the line breaks have no place in XML 1.0, not even as
    // references. Each becomes one blank, so the length stays: the three references in the memo
    // row leave three blanks.
    QTest::newRow("raw in a text") << "WallName" << QByteArray("a\x01z\x1f") << "a z ";
    QTest::newRow("reference in a text") << "WallName" << QByteArray("a&#1;b&#x1F;c") << "a b c";
    QTest::newRow("in a memo") << "TestComments" << QByteArray("x&#8;&#11;&#12;y") << "x   y";
    QTest::newRow("in a key") << "TestID" << QByteArray("A&#2;1") << "A 1";
    QTest::newRow("tab and line breaks stay") << "TestComments" << QByteArray("a&#9;b&#10;c&#13;") << "a\tb\nc\r";
    // The value has six units in a QString, two letters and two pairs, while the field is declared
    // with 5. A cut at 5 would split the second pair; the text must come back whole.
    QTest::newRow("pairs beyond the field size")
        << "TestID" << QByteArray("ab\xf0\x9f\x98\x80\xf0\x9f\x98\x80") << QString::fromUtf8("ab\xf0\x9f\x98\x80\xf0\x9f\x98\x80");
}

// Reads, writes and reads again. The second read must give the same text, which shows that the
// blanks are in the table and not made up anew with each display.
void TestDataPacket::controlCharactersReadAsWritten()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, value);
    QFETCH(QString, read);
    TDataModuleDorvo first, second;
    QCOMPARE(readInto(first, packet("<ROW " + field.toUtf8() + "=\"" + value + "\"/>")), QString());
    first.ClientDataSetDorvo.first();
    QCOMPARE(first.ClientDataSetDorvo.asString(field), read);
    // What was read is what the next save writes and the next open reads.
    QCOMPARE(readInto(second, written(first.ClientDataSetDorvo)), QString());
    second.ClientDataSetDorvo.first();
    QCOMPARE(second.ClientDataSetDorvo.asString(field), read);
}

void TestDataPacket::rowByRowHandsEveryRecord()
{
    Test::UserDir dir;
    TDataModuleDorvo data;
    fillVaried(data.ClientDataSetDorvo);
    const QString path = dir.file("rows.dorvo");
    DataPacket::writeFile(data.ClientDataSetDorvo, path);
    TDataModuleDorvo sink;
    Table &t = sink.ClientDataSetDorvo;
    t.createDataSet();
    QStringList seen;
    // The table gives the reader its fields, and the callback adds to that same table, so handing
    // out rows must not depend on the table's records staying as they were.
    DataPacket::forEachRow(t, path, [&](const Row &row) {
        Test::addRecord(t, {});
        t.edit();
        // Record wants a writable row, while the callback gets a constant one. The cast holds
        // because the record is constant and is just read from.
        const Record from(t.schema(), const_cast<RowData *>(&row.stored()), nullptr);
        for (int f : t.schema().storedFields())
            t.setString(f, from.asString(f));
        t.post();
        seen << from.asString(t.fieldIndex("TestID"));
    });
    QCOMPARE(seen.size(), 30);
    QCOMPARE(seen.first(), QString("A_000")); // file order: the table's sort order when written
    // The records were added in the order they were handed over, so equal bytes prove both the
    // values and the order.
    QCOMPARE(written(t), Test::readAll(path));
    // A file refused late gives no record at all.
    QByteArray bad = Test::readAll(path);
    // The name with its equals sign and quote is 17 characters long, so this hits the first
    // character of the last row's value: -10 becomes x10. The error thus sits as late in the file
    // as it can.
    bad.replace(bad.lastIndexOf("TestInclination=\"") + 17, 1, "x");
    Test::writeAll(path, bad);
    int handed = 0;
    QVERIFY_THROWS_EXCEPTION(DorvoError, DataPacket::forEachRow(t, path, [&](const Row &) { ++handed; }));
    // The 29 good rows before the bad one were not handed out either, so a caller may act on each
    // row without having to undo anything.
    QCOMPARE(handed, 0);
}

// Rows larger than the reader's window and rows across its edges.
void TestDataPacket::bigFileReadAsWritten()
{
    Test::UserDir dir;
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fillVaried(t);
    // Lengths grow by 7,777 a row so that rows end at ever different places in the reader's
    // window, and one row of three million characters is far larger than the others. Together the
    // comments make about 9.2 million characters.
    longComments(t, [](int i) { return i == 7 ? 3000000 : 100000 + i * 7777; });
    const QString path = dir.file("big.dorvo");
    DataPacket::writeFile(t, path);
    TDataModuleDorvo back;
    qint64 last = 0;
    // Progress must rise with each report and not pass the total; a report that repeats or falls
    // back would make a progress bar jump.
    DataPacket::readFile(back.ClientDataSetDorvo, path, [&](qint64 done, qint64 total) {
        QVERIFY(done > last && done <= total);
        last = done;
    });
    QVERIFY(last > 0);
    QCOMPARE(written(back.ClientDataSetDorvo), Test::readAll(path));
}

void TestDataPacket::changedRowSaveIsAFullWrite_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("partial"); // rows were taken from the file
    // All of these end in a partial save, even a new sort order: an unchanged row can be copied to
    // another place in the new file.
    for (const char *c : {"edit first", "edit middle", "edit last", "edit to move first to last", "edit twice",
                          "insert at start", "insert in middle", "append", "delete first", "delete middle",
                          "delete last", "new sort order", "nothing"})
        QTest::newRow(c) << QString(c) << true;
    // A file that is not the one last saved must not be used as a source, so these two fall back
    // to writing every row.
    QTest::newRow("file changed by another program") << "outside" << false;
    QTest::newRow("file removed") << "removed" << false;
    // Rows of 200 kB: the writer hands its buffer on several times before and between copies.
    for (const char *c : {"big edit middle", "big edit last", "big delete first"})
        QTest::newRow(c) << QString(c) << true;
}

// Saves once in full, makes one change, saves again, and then asks three things: was the file used
// as a source, is it byte for byte a full write, and is the table's order still the right one.
void TestDataPacket::changedRowSaveIsAFullWrite()
{
    QFETCH(QString, change);
    QFETCH(bool, partial);
    Test::UserDir dir;
    const QString path = dir.file("data.dorvo");
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fillVaried(t);
    // The prefix only asks for large rows; once its four characters are cut off, the change is one
    // of those below. Thirty comments of 200,000 characters make a file of about 6 MB.
    if (change.startsWith("big ")) {
        change = change.mid(4);
        longComments(t, [](int) { return 200000; });
    }
    DataPacket::SavedFile saved;
    saved.save(t, path);
    // A new SavedFile knows no file yet, so its first save has nothing to copy from.
    QVERIFY(!saved.lastSaveWasPartial());
    QCOMPARE(Test::readAll(path), written(t));
    auto editAt = [&](int i, const QString &field, const QString &value) {
        t.moveTo(i);
        t.edit();
        t.setString(field, value);
        t.post();
    };
    const int n = t.recordCount();
    if (change == "edit first")
        editAt(0, "WallName", "changed");
    else if (change == "edit middle")
        editAt(n / 2, "TestComments", "changed\r\n");
    else if (change == "edit last")
        editAt(n - 1, "WallBegNorthing", "1.5");
    else if (change == "edit to move first to last")
        editAt(0, "TestID", "Z_999");
    else if (change == "edit twice") {
        // The save in between makes the last one stand on a file that was itself put together from
        // copied rows. The rename then moves a row to the front, so position 3 now holds A_002,
        // one further than before, and another record is changed the second time.
        editAt(3, "WallName", "one");
        saved.save(t, path);
        editAt(20, "TestID", "A_000");
        editAt(3, "WallName", "two");
    } else if (change.startsWith("insert")) {
        t.setIndexFieldNames(QString()); // file order: the new record stands where it is inserted
        t.moveTo(change == "insert at start" ? 0 : n / 2);
        t.insert();
        t.setString("TestID", "NEW");
        t.post();
    } else if (change == "append")
        Test::addTest(t, "04-9", "53E-9999", "B_001");
    else if (change.startsWith("delete")) {
        // The record count was taken before the change, so n - 1 is still the last position.
        t.moveTo(change == "delete first" ? 0 : change == "delete middle" ? n / 2 : n - 1);
        t.deleteRecord();
    } else if (change == "new sort order")
        t.setIndexFieldNames("WallID;TestDate;");
    else if (change == "outside")
        changeOutside(path); else if (change == "removed")
        QFile::remove(path);
    // With the file changed outside, this save writes the table over the other program's content;
    // it does not merge the two.
    saved.save(t, path);
    QCOMPARE(saved.lastSaveWasPartial(), partial);
    QCOMPARE(Test::readAll(path), written(t));
    // The kept order is the one a fresh sort gives.
    TDataModuleDorvo fresh;
    // Reads the file in its own order and sorts it anew. A table that moved a changed row to a
    // wrong place would have written that order to the file too, and the comparison with
    // written(t) alone would not notice.
    QByteArray bytes = Test::readAll(path);
    DataPacket::readBuffer(fresh.ClientDataSetDorvo, bytes.data(), static_cast<size_t>(bytes.size()));
    fresh.ClientDataSetDorvo.setIndexFieldNames(t.indexFieldNames());
    QCOMPARE(written(fresh.ClientDataSetDorvo), written(t));
}

// A failed save must harm neither the file nor what SavedFile knows about it; otherwise the next
// save would have to write everything, or would copy from wrong places.
void TestDataPacket::changedRowSaveFailureKeepsFile()
{
    Test::UserDir dir;
    const QString path = dir.file("data.dorvo");
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fillVaried(t);
    DataPacket::SavedFile saved;
    saved.save(t, path);
    const QByteArray before = Test::readAll(path);
    t.moveTo(5);
    t.edit();
    t.setString("WallName", "lost");
    t.post();
    {
        // The disk fills part way through the rows taken from the old file.
        Test::FailingSaves full(before.size() / 2);
        QVERIFY_THROWS_EXCEPTION(DorvoError, saved.save(t, path));
    }
    QCOMPARE(Test::readAll(path), before);
    // Hidden files are counted as well, so a temporary file with a leading dot would be found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The next save still knows the file it stands on.
    saved.save(t, path);
    // Partial means that the knowledge from before the failure was kept and still fits the file.
    QVERIFY(saved.lastSaveWasPartial());
    QCOMPARE(Test::readAll(path), written(t));
}

void TestDataPacket::anotherWriterAtEveryPointOfTheSave_data()
{
    QTest::addColumn<int>("point");
    QTest::addColumn<bool>("oursLast"); // the other writer's rename came before ours
    // Up to the sync our rename is still to come and replaces the other program's file. From the
    // rename on, the other file comes last and stays. The points are stored as int, a type that
    // test columns know already.
    QTest::newRow("temporary file opened") << int(SavePoint::TemporaryOpened) << true;
    QTest::newRow("bytes written") << int(SavePoint::Written) << true;
    QTest::newRow("bytes synced") << int(SavePoint::Synced) << true;
    QTest::newRow("renamed") << int(SavePoint::Renamed) << false;
    QTest::newRow("folder synced") << int(SavePoint::Done) << false;
}

void TestDataPacket::anotherWriterAtEveryPointOfTheSave()
{
    // Another program saves the same file (its rows shifted by one more in front) at
    // one point of this program's save; the next save must still give a whole file.
    QFETCH(int, point);
    QFETCH(bool, oursLast);
    Test::UserDir dir;
    const QString path = dir.file("data.dorvo");
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fillVaried(t);
    TDataModuleDorvo otherData;
    // One more row in front shifts all the others, so copying at the places remembered from our
    // own file would give torn rows. Without a sort order that record stays first.
    Test::addTest(otherData.ClientDataSetDorvo, "01-1", "01E-0001", "A_001");
    fillVaried(otherData.ClientDataSetDorvo);
    otherData.ClientDataSetDorvo.setIndexFieldNames(QString());
    const QByteArray theirs = written(otherData.ClientDataSetDorvo);

    DataPacket::SavedFile saved;
    saved.save(t, path);
    t.moveTo(4);
    t.edit();
    t.setString("WallName", "first change");
    t.post();
    bool renamed = false;
    setSaveSeam([&](SavePoint at, const QString &target) {
        // The flag lets the other writer strike just once, even if the point comes up again.
        if (int(at) != point || target != path || renamed)
            return;
        // The temporary file is in the same folder because a rename replaces a file in one step
        // only within one file system. It also gives the path a different file, as another
        // program's save would.
        const QString tmp = dir.file("other-writer.tmp");
        Test::writeAll(tmp, theirs);
        renamed = ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) == 0;
    });
    saved.save(t, path);
    // The callback holds references to locals of this function, so it must be gone before they
    // are.
    setSaveSeam({});
    QVERIFY(renamed);
    // After the first save the file is whole in each case, ours or theirs, never a mixture.
    QCOMPARE(Test::readAll(path), oursLast ? written(t) : theirs);
    t.moveTo(7);
    t.edit();
    t.setString("WallName", "second change");
    t.post();
    // If the other file stands there, this save writes every row; if ours does, it copies. Both
    // ways the file must end up as the table.
    saved.save(t, path);
    // Rows are taken only from this program's own file.
    QCOMPARE(saved.lastSaveWasPartial(), oursLast);
    QCOMPARE(Test::readAll(path), written(t));
}

void TestDataPacket::rowBytesChangedInPlaceAreNotCopied_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    // Same size, same file, same time: only the bytes tell.
    QTest::newRow("start of a row") << QByteArray("<ROW ") << QByteArray("<RXW ");
    QTest::newRow("end of a row") << QByteArray("\"/>\n") << QByteArray("\" >\n");
}

// Size, file and time are made to look untouched after the bytes are changed. What is left to
// protect the save is a look at the bytes of the rows it copies, and finding them wrong must turn
// the save into a full write.
void TestDataPacket::rowBytesChangedInPlaceAreNotCopied()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    Test::UserDir dir;
    const QString path = dir.file("data.dorvo");
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    fillVaried(t);
    DataPacket::SavedFile saved;
    saved.save(t, path);
    const QByteArray encoded = QFile::encodeName(path);
    struct stat before {};
    QCOMPARE(::stat(encoded.constData(), &before), 0);
    // Written in place where the tenth row begins or ends, the time put back.
    QByteArray bytes = Test::readAll(path);
    qsizetype at = -1;
    // Steps to the tenth match, starting before the text. The blank in the pattern keeps the row
    // data tag from counting as a row.
    for (int i = 0; i < 10; ++i)
        at = bytes.indexOf(from, at + 1);
    QVERIFY(at > 0);
    // Opened without truncation and written in place, so it remains the same file with the same
    // size.
    const int fd = ::open(encoded.constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::pwrite(fd, to.constData(), static_cast<size_t>(to.size()), at), ssize_t(to.size()));
    // Access and modification time are both put back to what they were before the write.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::futimens(fd, times), 0);
    ::close(fd);
    // Confirms the setting: by its identity the file is still the one last saved, so the identity
    // check alone would allow the copy.
    QCOMPARE(fileIdentity(path), saved.known());
    // The changed record is a different one, so the damaged row counts as unchanged and would be
    // copied.
    t.moveTo(20);
    t.edit();
    t.setString("WallName", "changed");
    t.post();
    saved.save(t, path);
    QVERIFY(!saved.lastSaveWasPartial());
    QCOMPARE(Test::readAll(path), written(t));
}

// A big file is read in slices by several threads; where each row stands must still be
// where the file holds it, for the saves copy unchanged rows from there.
void TestDataPacket::bigFileRowsKeepTheirPlaces_data()
{
    // A row of the file altered: its bytes are not the writer's, so no save may copy them.
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::newRow("as written") << QByteArray() << QByteArray();
    // Both forms read as the same value, but a full write gives 4 and &amp;. A copy of these bytes
    // would therefore differ from a full write.
    QTest::newRow("a number written otherwise") << QByteArray(" TestInclination=\"4\"") << QByteArray(" TestInclination=\"04\"");
    QTest::newRow("escaped otherwise") << QByteArray("&amp;") << QByteArray("&#38;");
}

// Reads and checks a large file, then changes a row near the front, the middle and the end with a
// save after each, so each save copies from the file the last one made.
void TestDataPacket::bigFileRowsKeepTheirPlaces()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    Test::UserDir dir;
    const QString path = dir.file("big.dorvo");
    TDataModuleDorvo source;
    Table &s = source.ClientDataSetDorvo;
    fillVaried(s);
    // The comments add up to about 5.8 million characters, above the 4,194,304 bytes the check
    // below asks for, and their different lengths keep the rows from lying at even distances.
    longComments(s, [](int i) { return 150000 + i * 3001; });
    QByteArray bytes = written(s);
    if (!from.isEmpty())
        QVERIFY(alterRowOfA015(bytes, from, to));
    Test::writeAll(path, bytes);
    QVERIFY(bytes.size() > 4 << 20);
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    DataPacket::SavedFile saved;
    saved.read(t, path);
    // The altered file reads well but does not come back as the same bytes, which proves that the
    // alteration matters for copying.
    QCOMPARE(written(t) == bytes, from.isEmpty());
    std::atomic<bool> stop{false};
    // The flag is there to end the check early; it stays false here, so the check runs through all
    // rows.
    saved.checkAll(stop);
    for (const int i : {0, 17, 29}) {
        t.moveTo(i);
        t.edit();
        t.setString("WallName", QStringLiteral("changed %1").arg(i));
        t.post();
        saved.save(t, path);
        QVERIFY(saved.lastSaveWasPartial());
        QCOMPARE(Test::readAll(path), written(t));
    }
    // A Cancel heard while the slices are read stops the read: the throw reaches the caller
    // and the threads end. The next read goes on as before.
    struct Stop {};
    int heard = 0;
    QVERIFY_THROWS_EXCEPTION(Stop, DataPacket::readRows(t, path, [&](qint64, qint64) {
                                 // Throws a type of its own from the second progress report, so no
                                 // other error can be mistaken for it.
                                 if (++heard == 2)
                                     throw Stop{};
                             }));
    // No report came after the throw.
    QCOMPARE(heard, 2);
    // The rows are returned, not put into the table, so their number can be held against the
    // records already there.
    QCOMPARE(DataPacket::readRows(t, path).rows.size(), size_t(t.recordCount()));
}

void TestDataPacket::repeatedTextsStayApart()
{
    // Rows that repeat the text of the row before hold one string between them until one changes.
    QByteArray bytes = packet("<ROW TestID=\"A\" WallName=\"same &amp; long\"/>\n"
                              "<ROW TestID=\"B\" WallName=\"same &amp; long\"/>\n"
                              "<ROW TestID=\"C\" WallName=\"same &amp; long\"/>\n");
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    QCOMPARE(readInto(data, bytes), QString());
    // Changes the middle one of three equal texts. The rows before and after it must keep theirs,
    // so a change has to give the row its own string first.
    t.moveTo(1);
    t.edit();
    t.setString("WallName", "other");
    t.post();
    QStringList names;
    for (t.first(); !t.eof(); t.next())
        names << t.asString("WallName");
    QCOMPARE(names, QStringList({"same & long", "other", "same & long"}));
}

void TestDataPacket::readRowsCopiedOnlyOnceChecked_data()
{
    // The file is the writer's, altered in the row of test A_015; it is read, its rows
    // checked, a record changed, and saved. Only rows whose bytes are the writer's may be
    // taken from the file.
    QTest::addColumn<QString>("alter");
    QTest::addColumn<QString>("checks"); // all, none, part (a few rows, then the change)
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("partial");
    QTest::newRow("as written") << "" << "all" << "edit another" << true;
    QTest::newRow("as written, nothing changed") << "" << "all" << "none" << true;
    // Without a check it is not known that the bytes are the writer's, so nothing is copied
    // although the file is perfect.
    QTest::newRow("as written, not checked") << "" << "none" << "edit another" << false;
    QTest::newRow("part checked, an unchecked row edited") << "" << "part" << "edit late" << true;
    QTest::newRow("part checked, rows deleted and inserted") << "" << "part" << "delete and insert" << true;
    // One odd row does not spoil the rest: it is written anew while the others are copied, and the
    // save still counts as partial. The same holds for the alterations that follow, up to the rows
    // on one line.
    QTest::newRow("a number written otherwise") << "number" << "all" << "edit another" << true;
    QTest::newRow("the altered row edited") << "number" << "all" << "edit altered" << true;
    QTest::newRow("fields in another order") << "order" << "all" << "edit another" << true;
    QTest::newRow("escaped otherwise") << "escape" << "all" << "edit another" << true;
    QTest::newRow("a raw tab") << "tab" << "all" << "edit another" << true;
    QTest::newRow("a field the table does not know") << "unknown" << "all" << "edit another" << true;
    QTest::newRow("text longer than its field") << "long" << "all" << "edit another" << true;
    QTest::newRow("blank lines between rows") << "blank lines" << "all" << "edit another" << true;
    QTest::newRow("rows on one line") << "one line" << "all" << "edit another" << true;
    // Here each row ends differently from the writer's form, so no row is left to copy.
    QTest::newRow("CR LF line ends") << "crlf" << "all" << "edit another" << false;
    QTest::newRow("read whole (a comment among the rows)") << "comment" << "all" << "edit another" << false;
    QTest::newRow("changed outside before the checks") << "" << "outside, all" << "edit another" << false;
    QTest::newRow("changed outside after the checks") << "" << "all, outside" << "edit another" << false;
}

// Runs in five steps: alter the written file, read it, check its rows, change a record, save. The
// saved file must equal a full write whichever rows were copied, and a second save must be able to
// copy.
void TestDataPacket::readRowsCopiedOnlyOnceChecked()
{
    QFETCH(QString, alter);
    QFETCH(QString, checks);
    QFETCH(QString, change);
    QFETCH(bool, partial);
    Test::UserDir dir;
    const QString path = dir.file("data.dorvo");
    QByteArray bytes;
    {
        TDataModuleDorvo source;
        fillVaried(source.ClientDataSetDorvo);
        bytes = written(source.ClientDataSetDorvo);
    }
    auto inRow = [&bytes](const QByteArray &from, const QByteArray &to) { return alterRowOfA015(bytes, from, to); };
    // Test A_015 was made at i = 14, so its inclination is 14 - 10 = 4.
    if (alter == "number")
        QVERIFY(inRow(" TestInclination=\"4\"", " TestInclination=\"04\""));
    else if (alter == "order")
        QVERIFY(inRow(" TestInclination=\"4\"", "") && inRow("<ROW ", "<ROW TestInclination=\"4\" "));
    else if (alter == "escape")
        QVERIFY(inRow("&amp;", "&#38;"));
    else if (alter == "tab")
        QVERIFY(inRow("&#009;", "\t"));
    else if (alter == "unknown")
        QVERIFY(inRow("<ROW ", "<ROW Unknown=\"x\" "));
    else if (alter == "long")
        QVERIFY(inRow("Wall &lt;14&gt;", QByteArray(300, 'w')));
    else if (alter == "blank lines")
        bytes.replace("/>\n<ROW", "/>\n\n<ROW");
    else if (alter == "one line")
        bytes.replace("/>\n<ROW", "/><ROW");
    else if (alter == "crlf")
        bytes.replace("/>\n", "/>\r\n");
    else if (alter == "comment")
        QVERIFY(inRow("<ROW ", "<!-- x --><ROW "));
    // Written directly and not through SavedFile, so the file's bytes are known to it just from
    // the read that follows.
    Test::writeAll(path, bytes);

    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    DataPacket::SavedFile saved;
    saved.read(t, path);
    QCOMPARE(t.recordCount(), 30);
    if (checks.startsWith("outside"))
        changeOutside(path);
    if (checks.contains("all")) {
        int slices = 0;
        // check() returns true as long as it had work to do. With 30 rows of about 500 bytes and
        // 1,000 bytes a call, some fifteen calls are to be expected, well above the five asked
        // for.
        while (saved.check(t, 1000))
            ++slices;
        // Rows of about 500 bytes, a slice of 1000 bytes: checked a few at a time. A file
        // read whole, or changed since, has nothing to check.
        const bool nothing = alter == "comment" || checks.startsWith("outside");
        QVERIFY(nothing ? slices == 0 : slices > 5);
    } else if (checks == "part") {
        // With a budget of one byte a call still has to make progress. Five calls get a few rows
        // into the file, so rows 20 and 25, changed below, have not been checked yet.
        for (int i = 0; i < 5; ++i)
            QVERIFY(saved.check(t, 1));
    }
    if (checks.endsWith("outside"))
        changeOutside(path);

    auto editAt = [&](int i, const QString &field, const QString &value) {
        t.moveTo(i);
        t.edit();
        t.setString(field, value);
        t.post();
    };
    if (change == "edit another")
        editAt(3, "WallName", "changed");
    else if (change == "edit altered")
        editAt(15, "WallName", "changed");
    else if (change == "edit late")
        editAt(25, "TestComments", "changed");
    else if (change == "delete and insert") {
        // Deletes a row that is still waiting for its check and inserts one before rows already
        // passed, so positions shift on both sides of the place the check had reached.
        t.moveTo(20);
        t.deleteRecord();
        t.moveTo(2);
        t.insert();
        t.setString("TestID", "NEW");
        t.post();
    }
    if (checks == "part") {
        // Checking goes on after the change, with the rows that are still there.
        for (int i = 0; i < 5; ++i)
            QVERIFY(saved.check(t, 1));
    }
    saved.save(t, path);
    QCOMPARE(saved.lastSaveWasPartial(), partial);
    QCOMPARE(Test::readAll(path), written(t));
    // After a save nothing waits for a check: each row was either copied from checked bytes or
    // written by the writer.
    QVERIFY(!saved.check(t, 1 << 20));
    // What the save copied and wrote is known: the next save copies.
    editAt(0, "WallName", "again");
    saved.save(t, path);
    QVERIFY(saved.lastSaveWasPartial());
    QCOMPARE(Test::readAll(path), written(t));
}

// The save copies rows that moved through a mapping of the old file. A file cut short
// under the mapping (by a program outside ours) must fail the copy, which sends the save
// to write every row, instead of killing the program with a bus error.
void TestDataPacket::mappedCopiesOfAFileThatShrinks_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<int>("length");
    QTest::addColumn<qint64>("cutTo"); // -1: the file stays whole
    QTest::addColumn<bool>("copied");
    // The lengths are in pages because the system decides page by page what can still be read. The
    // test file has 8 of them; with pages of 4,096 bytes that is 32,768, and a copy from 32,758
    // may take 10 bytes but not 11.
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    QTest::newRow("inside") << qint64(100) << 5000 << qint64(-1) << true;
    QTest::newRow("up to the end") << 8 * page - 10 << 10 << qint64(-1) << true;
    QTest::newRow("past the end") << 8 * page - 10 << 11 << qint64(-1) << false;
    QTest::newRow("before the start") << qint64(-1) << 10 << qint64(-1) << false;
    // The file is cut to two pages after it was mapped. This range lies in front of the cut, the
    // next one behind it, and the one after that begins 50 bytes before it and runs across.
    QTest::newRow("what is left of a cut file") << qint64(10) << 100 << 2 * page << true;
    QTest::newRow("the part cut off") << 5 * page << 100 << 2 * page << false;
    QTest::newRow("across the cut") << 2 * page - 50 << 8000 << 2 * page << false;
    QTest::newRow("a file cut to nothing") << qint64(0) << 10 << qint64(0) << false;
}

// Maps a file, cuts it short behind the mapping's back, and copies. A copy that cannot be made
// whole must return false, and the process must live on.
void TestDataPacket::mappedCopiesOfAFileThatShrinks()
{
    QFETCH(qint64, from);
    QFETCH(int, length);
    QFETCH(qint64, cutTo);
    QFETCH(bool, copied);
    Test::UserDir dir;
    const QString path = dir.file("mapped.bin");
    const qint64 size = 8 * ::sysconf(_SC_PAGESIZE);
    QByteArray bytes(size, Qt::Uninitialized);
    // Repeats after 26 bytes, which divides no page size, so bytes from the wrong page would not
    // match.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    Test::writeAll(path, bytes);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    {
        // The block ends the mapping before the file is closed.
        const MappedFile mapped(fd, size);
        QVERIFY(mapped.mapped());
        // The cut has to come after the mapping, for the mapping must still cover pages that the
        // file no longer has. It falls on a page border: the rest of a page that is partly left
        // would read as zeros without any fault.
        if (cutTo >= 0)
            QVERIFY(::truncate(QFile::encodeName(path).constData(), cutTo) == 0);
        std::vector<char> out(static_cast<size_t>(length));
        QCOMPARE(mapped.copy(out.data(), from, out.size()), copied);
        if (copied)
            QCOMPARE(QByteArray(out.data(), length), bytes.mid(from, length));
        // After a failed copy the next ones work as before.
        std::vector<char> first(16);
        // Copies once more from the start, which shows that a fault caught before leaves nothing
        // behind. This fails only for the file cut to nothing, where not even the first page is
        // left.
        QCOMPARE(mapped.copy(first.data(), 0, first.size()), cutTo != 0);
    }
    ::close(fd);
}

// Starts the tests with a core application only, so they need no display.
QTEST_GUILESS_MAIN(TestDataPacket)
#include "tst_datapacket.moc"
