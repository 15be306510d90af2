#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/DataPacket.h"
#include "storage/DurableSave.h"
#include "support/TestSupport.h"

#include <QtTest>
#include <csignal>
#include <sys/resource.h>

using namespace Dorvo;
using Dorvo::Test::addTest;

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
    void hugeAttributeIsCut();
    void deeplyNestedDoesNotCrash();
    void externalEntityNeverResolved();
    void saveFailureKeepsPreviousFile();
    void deviceFailureKeepsPreviousFile_data();
    void deviceFailureKeepsPreviousFile();
    void deviceGetsTheFileBytes();
    void booleanFields_data();
    void booleanFields();
};

static QByteArray header(const QByteArray &extraFields = {})
{
    // A packet declaring every stored field of the test record, optionally with more.
    TDataModuleDorvo data;
    QByteArray xml = QByteArray::fromStdString(DataPacket::write(data.ClientDataSetDorvo));
    xml.replace("</FIELDS>", extraFields + "</FIELDS>");
    return xml.left(xml.indexOf("<ROWDATA>") + 9);
}

static QByteArray packet(const QByteArray &rows, const QByteArray &extraFields = {})
{
    return header(extraFields) + rows + "</ROWDATA></DATAPACKET>";
}

// Reads bytes into a fresh table; the reason on failure.
static QString readInto(TDataModuleDorvo &data, QByteArray bytes)
{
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
    QTest::newRow("text with markup") << "ProjectDescription" << "a<b>&c'd\"e\\f";
    QTest::newRow("text with CR LF TAB") << "WallName" << "one\r\ntwo\tthree";
    QTest::newRow("memo") << "TestComments" << "Line 1\r\nLine 2 & <3> \"quoted\" 'single' \\path\\";
    QTest::newRow("non-ASCII") << "WallName" << QString::fromUtf8("Caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x98\x80");
    QTest::newRow("float") << "WallBegNorthing" << "2187504.0930884667";
    QTest::newRow("float tiny") << "MeasurementCreep101" << "1e-300";
    QTest::newRow("float third") << "EquipmentSlopeForce" << floatToText(1.0 / 3.0);
    QTest::newRow("float negative") << "TestLongitude" << "-121.123456789012";
    QTest::newRow("float zero") << "MeasurementLoad01" << "0";
    QTest::newRow("integer") << "TestInclination" << "-15";
    QTest::newRow("integer large") << "SoilNailGroutPressure" << "2147483647";
    QTest::newRow("date") << "TestDate" << "02/29/2024";
    QTest::newRow("leading blanks kept") << "WallPostMile" << "  12.34 ";
}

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

void TestDataPacket::fileForm()
{
    TDataModuleDorvo data;
    addTest(data.ClientDataSetDorvo, "04-12345", "53E-0012", "A_001");
    const QByteArray xml = QByteArray::fromStdString(DataPacket::write(data.ClientDataSetDorvo));
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    QVERIFY(xml.contains("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"ProjectShortName\""));
    QVERIFY(xml.contains("</FIELDS><PARAMS/></METADATA><ROWDATA>"));
    QVERIFY(xml.contains("<ROW ProjectShortName=\"04-12345\" WallID=\"53E-0012\" TestID=\"A_001\" "
                         "TestSubject=\"Soil Nail\" TestType=\"Verification\"/>"));
    QVERIFY(!xml.contains("RowState"));
    QVERIFY(xml.trimmed().endsWith("</ROWDATA></DATAPACKET>"));
    // Escapes as written by the program.
    data.ClientDataSetDorvo.edit();
    data.ClientDataSetDorvo.setString("WallName", "<>&'\"\r\n\t\\");
    data.ClientDataSetDorvo.post();
    const QByteArray xml2 = QByteArray::fromStdString(DataPacket::write(data.ClientDataSetDorvo));
    QVERIFY(xml2.contains("WallName=\"&lt;&gt;&amp;&apos;&quot;&#013;&#010;&#009;&#092;\""));
}

void TestDataPacket::emptyFieldsHaveNoAttribute()
{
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
    QVERIFY(!b.ClientDataSetDorvo.isNull(t.fieldIndex("MeasurementLoad01")));
    QVERIFY(b.ClientDataSetDorvo.isNull(t.fieldIndex("MeasurementLoad02")));
}

void TestDataPacket::readsStandardEscapes()
{
    TDataModuleDorvo data;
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
    const QByteArray rows = "<ROW ProjectShortName=\"P\" FutureField=\"x\" RowState=\"4\"/>";
    QCOMPARE(readInto(data, packet(rows, "<FIELD attrname=\"FutureField\" fieldtype=\"string\" WIDTH=\"5\"/>")),
             QString());
    QCOMPARE(data.ClientDataSetDorvo.recordCount(), 1);
}

void TestDataPacket::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = packet("<ROW ProjectShortName=\"P\"/>");
    QTest::newRow("not XML") << QByteArray("ProjectShortName,WallID\nP,W\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << good.left(good.size() / 2);
    QTest::newRow("truncated in a row") << good.left(good.indexOf("<ROW ") + 12);
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><TABLE/>");
    QTest::newRow("no field list") << QByteArray("<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>");
    QByteArray missing = good;
    missing.replace("<FIELD attrname=\"TestID\" fieldtype=\"string\" WIDTH=\"5\"/>", "");
    QTest::newRow("missing field") << missing;
    QByteArray mistyped = good;
    mistyped.replace("<FIELD attrname=\"TestDate\" fieldtype=\"date\"/>",
                     "<FIELD attrname=\"TestDate\" fieldtype=\"string\" WIDTH=\"8\"/>");
    QTest::newRow("mistyped field") << mistyped;
    QTest::newRow("float abc") << packet("<ROW WallBegNorthing=\"abc\"/>");
    QTest::newRow("float with tail") << packet("<ROW WallBegNorthing=\"1.5x\"/>");
    QTest::newRow("float inf") << packet("<ROW WallBegNorthing=\"inf\"/>");
    QTest::newRow("float nan") << packet("<ROW WallBegNorthing=\"nan\"/>");
    QTest::newRow("date 20241345") << packet("<ROW TestDate=\"20241345\"/>");
    QTest::newRow("date short") << packet("<ROW TestDate=\"2024031\"/>");
    QTest::newRow("integer 1.5") << packet("<ROW TestInclination=\"1.5\"/>");
    QTest::newRow("integer overflow") << packet("<ROW TestInclination=\"99999999999\"/>");
    QTest::newRow("invalid UTF-8") << packet("<ROW WallName=\"caf\xc3\x28\"/>");
    QTest::newRow("overlong UTF-8") << packet("<ROW WallName=\"\xc0\xaf\"/>");
}

void TestDataPacket::refused()
{
    QFETCH(QByteArray, bytes);
    TDataModuleDorvo data;
    Test::addTest(data.ClientDataSetDorvo, "KEEP", "W", "T");
    QVERIFY(!readInto(data, bytes).isEmpty());
    // A refused file leaves the table as it was.
    QCOMPARE(data.ClientDataSetDorvo.recordCount(), 1);
    QCOMPARE(data.ClientDataSetDorvo.asString("ProjectShortName"), QString("KEEP"));
}

void TestDataPacket::hugeAttributeIsCut()
{
    TDataModuleDorvo data;
    QByteArray rows = "<ROW ProjectShortName=\"";
    rows += QByteArray(100 * 1024 * 1024, 'x');
    rows += "\" TestComments=\"short\"/>";
    QCOMPARE(readInto(data, packet(rows)), QString());
    data.ClientDataSetDorvo.first();
    QCOMPARE(data.ClientDataSetDorvo.asString("ProjectShortName"), QString(8, u'x'));
}

void TestDataPacket::deeplyNestedDoesNotCrash()
{
    TDataModuleDorvo data;
    QByteArray nest;
    const int depth = 200000;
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
    Test::writeAll(dir.file("secret.txt"), "TOPSECRET");
    TDataModuleDorvo data;
    QByteArray bytes = packet("<ROW ProjectShortName=\"&xxe;\" WallName=\"&ent;\"/>");
    const QByteArray doctype = "<!DOCTYPE DATAPACKET [<!ENTITY xxe SYSTEM \"file://" + dir.file("secret.txt").toUtf8() +
                               "\"><!ENTITY ent \"expanded\">]>";
    bytes.insert(bytes.indexOf("<DATAPACKET"), doctype);
    // The DTD is skipped: the entity references stay as they were written.
    QCOMPARE(readInto(data, bytes), QString());
    QCOMPARE(data.ClientDataSetDorvo.recordCount(), 1);
    data.ClientDataSetDorvo.first();
    QCOMPARE(data.ClientDataSetDorvo.asString("ProjectShortName"), QString("&xxe;"));
    QCOMPARE(data.ClientDataSetDorvo.asString("WallName"), QString("&ent;"));
}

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
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(before.size() + 100);
    setrlimit(RLIMIT_FSIZE, &small);
    bool threw = false;
    try {
        DataPacket::writeFile(data.ClientDataSetDorvo, path);
    } catch (const DorvoError &) {
        threw = true;
    }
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
    QTest::newRow("first byte") << qint64(0);
    QTest::newRow("in the header") << qint64(1);
    QTest::newRow("in the rows") << qint64(5000);
    QTest::newRow("end of first chunk") << qint64((1 << 20) - 1);
    QTest::newRow("first chunk whole") << qint64(1 << 20);
    QTest::newRow("into the second chunk") << qint64((1 << 20) + 1);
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
    const qint64 size = static_cast<qint64>(DataPacket::write(t).size());
    QVERIFY(size > (1 << 20) + 1);
    if (limit < 0)
        limit = size - 1;
    QString error;
    {
        Test::FailingSaves full(limit);
        try {
            DataPacket::writeFile(t, path);
        } catch (const DorvoError &e) {
            error = e.message();
        }
    }
    QCOMPARE(error, QStringLiteral("Cannot write file \"%1\". No space left on device").arg(path));
    QCOMPARE(Test::readAll(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.dorvo"});
    // With room again the same save goes through.
    DataPacket::writeFile(t, path);
    QCOMPARE(Test::readAll(path).size(), size);
}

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
    Test::FailingDevice full(target, 10);
    QString reason;
    try {
        DataPacket::write(data.ClientDataSetDorvo, full);
    } catch (const WriteFailed &e) {
        reason = e.reason;
    }
    QCOMPARE(reason, QString("No space left on device"));
    QCOMPARE(target.data().size(), 10);
}

// Library tables carry booleans; the test record has none.
static const Schema &flagSchema()
{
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
    QTest::addColumn<QString>("read"); // text form, or "refused"
    QTest::newRow("TRUE") << QByteArray("TRUE") << "True";
    QTest::newRow("FALSE") << QByteArray("FALSE") << "False";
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
    bytes.replace("<ROWDATA>\n", "<ROWDATA><ROW Name=\"n\" Locked=\"" + value + "\"/>");
    try {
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

QTEST_GUILESS_MAIN(TestDataPacket)
#include "tst_datapacket.moc"
