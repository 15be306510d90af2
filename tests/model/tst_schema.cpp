/*
 * Checks the record schema from three sides: the XML that DataPacket writes, the in-memory field
 * list, and the text shown for a value. Most tests build a fresh TDataModuleDorvo, post one record
 * through its ClientDataSetDorvo, then read the value back with asString for the stored form or
 * displayText for the shown form. Expectations are literal strings, so a change of field order,
 * width or number format fails here. The calculation tests install their pass before they add a
 * record, because the values they read come from that pass.
 */
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "storage/DataPacket.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Dorvo;

// Qt Test runs each private slot as a test, except that a slot ending in _data only fills the rows
// on which its namesake then runs once per row. The class has no members, so no test depends on
// another having run before it.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void storedOrderInWrittenFile();
    void fieldTypes_data();
    void fieldTypes();
    void calculatedFieldsNotWritten();
    void familyIndexes_data();
    void familyIndexes();
    void labels_data();
    void labels();
    void displayRules_data();
    void displayRules();
    void movementEntry_data();
    void movementEntry();
    void equipmentFormats_data();
    void equipmentFormats();
    void truncation_data();
    void truncation();
    void emptyDistinctFromZero();
    void evaluationSwitchOffEmptiesCalculated();
    void calculatedTextsCutToSize();
    void creepRateDisplay_data();
    void creepRateDisplay();
};

// The FIELD names of a freshly written empty packet, in order.
static QStringList writtenFieldNames()
{
    // No record is added: the packet lists its fields even when it has no rows, so the names come
    // from the field declarations alone.
    TDataModuleDorvo data;
    const std::string xml = DataPacket::write(data.ClientDataSetDorvo);
    QStringList names;
    // Static, so the pattern is compiled once for all callers. It expects attrname to be the first
    // attribute of FIELD and captures everything up to the closing quote.
    static const QRegularExpression re(QStringLiteral("<FIELD attrname=\"([^\"]+)\""));
    auto it = re.globalMatch(QString::fromStdString(xml));
    // Matches arrive from left to right, so the list keeps the order of the written text, which
    // the order test depends on.
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

void TestSchema::storedOrderInWrittenFile()
{
    const QStringList names = writtenFieldNames();
    // Landmarks of the order a reader of the file relies on.
    const QStringList head = {"ProjectShortName", "ProjectID", "ProjectDescription", "WallID", "WallName",
                              "WallPostMile", "WallBegNorthing", "WallBegEasting", "WallEndNorthing",
                              "WallEndEasting", "WallBegLatitude", "WallBegLongitude", "WallEndLatitude",
                              "WallEndLongitude", "TestID", "TestSubject", "TestType", "TestDate"};
    QCOMPARE(names.mid(0, head.size()), head);
    // indexOf gives -1 for a missing name, so this check must come before i08 is used as a start
    // position.
    const int i08 = names.indexOf("LoadScheduleLoadIncrement08");
    QVERIFY(i08 > 0);
    // Increment 12 is stored between 08 and 09, out of numeric order. Sorting the family by number
    // would change the layout of written files.
    QCOMPARE(names.mid(i08, 5), (QStringList{"LoadScheduleLoadIncrement08", "LoadScheduleLoadIncrement12",
                                             "LoadScheduleLoadIncrement09", "LoadScheduleLoadIncrement10",
                                             "LoadScheduleLoadIncrement11"}));
    // Because 12 has already appeared, 11 is followed directly by 13. If the searched name were
    // missing, -1 + 1 would select the first field and the comparison would fail instead of
    // reading out of range.
    QCOMPARE(names.at(names.indexOf("LoadScheduleLoadIncrement11") + 1), QString("LoadScheduleLoadIncrement13"));
    // The next checks sit on the seams between families: run 1 of EquipmentY ends with 12 before
    // run 2 starts with 01, and creep hold 1 ends with 16 before hold 2 starts.
    QCOMPARE(names.at(names.indexOf("EquipmentY112") + 1), QString("EquipmentY201"));
    QCOMPARE(names.at(names.indexOf("LoadScheduleCreep1Time16") + 1), QString("LoadScheduleCreep2Time01"));
    QCOMPARE(names.at(names.indexOf("LoadScheduleAcceptElongation") + 1), QString("MeasurementLoadFailurePressure"));
    QCOMPARE(names.at(names.indexOf("MeasurementLoad21") + 1), QString("MeasurementCreep101"));
    QCOMPARE(names.last(), QString("MeasurementCreep216"));
    // The landmarks cover only some positions; the count catches a field added or lost anywhere
    // between them.
    QCOMPARE(names.size(), static_cast<int>(testRecordSchema().storedFields().size()));
}

void TestSchema::fieldTypes_data()
{
    QTest::addColumn<QString>("field");
    // The exact attribute text expected after the name, including the order of the attributes.
    QTest::addColumn<QString>("declaration");
    QTest::newRow("text") << "ProjectShortName" << "fieldtype=\"string\" WIDTH=\"8\"";
    QTest::newRow("post mile") << "WallPostMile" << "fieldtype=\"string\" WIDTH=\"15\"";
    QTest::newRow("memo") << "TestComments" << "fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"1000\"";
    QTest::newRow("float") << "WallBegNorthing" << "fieldtype=\"r8\"";
    QTest::newRow("integer") << "TestInclination" << "fieldtype=\"i4\"";
    QTest::newRow("date") << "TestDate" << "fieldtype=\"date\"";
    QTest::newRow("equipment text") << "EquipmentRam" << "fieldtype=\"string\" WIDTH=\"55\"";
    QTest::newRow("creep time") << "LoadScheduleCreep2Time16" << "fieldtype=\"string\" WIDTH=\"2\"";
    QTest::newRow("increment") << "LoadScheduleLoadIncrement12" << "fieldtype=\"string\" WIDTH=\"12\"";
    QTest::newRow("schedule name") << "LoadScheduleName" << "fieldtype=\"string\" WIDTH=\"60\"";
    QTest::newRow("elongation limit") << "LoadScheduleAcceptElongation" << "fieldtype=\"i4\"";
    QTest::newRow("measurement") << "MeasurementCreep116" << "fieldtype=\"r8\"";
}

void TestSchema::fieldTypes()
{
    QFETCH(QString, field);
    QFETCH(QString, declaration);
    TDataModuleDorvo data;
    const QString xml = QString::fromStdString(DataPacket::write(data.ClientDataSetDorvo));
    // The closing "/>" directly after the declaration makes the match exact, so an additional
    // attribute such as a WIDTH on an r8 field fails. The field name is the failure message.
    QVERIFY2(xml.contains("<FIELD attrname=\"" + field + "\" " + declaration + "/>"), qPrintable(field));
}

void TestSchema::calculatedFieldsNotWritten()
{
    const QStringList names = writtenFieldNames();
    for (const QString &n : names)
        QVERIFY2(!n.startsWith("Calculated-"), qPrintable(n));
    const Schema &s = testRecordSchema();
    // Leaving a calculated field out of the packet must not take it out of the schema: it still
    // has an index there and is marked as calculated.
    QVERIFY(s.indexOf(QString("Calculated-SummaryConclusion")) > 0);
    QVERIFY(s.field(s.indexOf(QString("Calculated-SummaryConclusion"))).calculated);
}

void TestSchema::familyIndexes_data()
{
    // The indexes the code uses name the fields they stand for, the stored and calculated ones alike.
    const TestFields &t = testFields();
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("calculated");
    QTest::newRow("first") << t.ProjectShortName << "ProjectShortName" << false;
    // The array subscript is the number in the field's name, not its place in the stored order, so
    // [12] must give increment 12 although that field is stored before 09.
    QTest::newRow("increment 12 out of order") << t.LoadScheduleLoadIncrement[12] << "LoadScheduleLoadIncrement12"
                                               << false;
    QTest::newRow("increment 09") << t.LoadScheduleLoadIncrement[9] << "LoadScheduleLoadIncrement09" << false;
    // With two subscripts the first is the run and the second the two-digit step: [3][12] becomes
    // 312.
    QTest::newRow("equipment run 3") << t.EquipmentY[3][12] << "EquipmentY312" << false;
    QTest::newRow("creep time hold 2") << t.LoadScheduleCreepTime[2][16] << "LoadScheduleCreep2Time16" << false;
    QTest::newRow("last stored") << t.MeasurementCreep[2][16] << "MeasurementCreep216" << false;
    QTest::newRow("first calculated") << t.CalcRow << "Calculated-Row" << true;
    // The start reading of a hold has an array of its own, with only the hold as subscript; its
    // name ends in 00, so hold 2 gives 200.
    QTest::newRow("creep start hold 2") << t.CalcCreepMovement00[2] << "Calculated-CreepMovement200" << true;
    QTest::newRow("creep rate") << t.CalcCreepRate[2][1] << "Calculated-CreepRate201" << true;
    QTest::newRow("creep result 3") << t.CalcSummaryCreepResultN[3] << "Calculated-SummaryCreepResult3" << true;
    QTest::newRow("elongation equation 5") << t.CalcSummaryElongationEquation[5]
                                           << "Calculated-SummaryElongationEquation5" << true;
    QTest::newRow("last") << t.CalcSummaryConclusion << "Calculated-SummaryConclusion" << true;
}

void TestSchema::familyIndexes()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(bool, calculated);
    const Schema &s = testRecordSchema();
    QCOMPARE(s.field(index).name, name);
    QCOMPARE(s.field(index).calculated, calculated);
}

void TestSchema::labels_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::newRow("short name") << "ProjectShortName" << "Project Short Name";
    QTest::newRow("elevation") << "TestElevation" << "Elevation";
    QTest::newRow("row") << "Calculated-Row" << "Row";
    QTest::newRow("pullout") << "Calculated-SummaryPulloutResult" << "Pullout";
    QTest::newRow("creep") << "Calculated-SummaryCreepResult" << "Creep";
    QTest::newRow("elongation") << "Calculated-SummaryElongationResult" << "Elongation";
    QTest::newRow("skew") << "GroundAnchorTestSkew" << "Skew";
    // A field without a label of its own falls back to its name, so a label is not empty here.
    QTest::newRow("no label: the name") << "TestDrillingMethod" << "TestDrillingMethod";
}

void TestSchema::labels()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    const Schema &s = testRecordSchema();
    QCOMPARE(s.field(s.require(field)).label, label);
}

void TestSchema::displayRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("thou");
    QTest::addColumn<QString>("shown");
    // In thou the value is multiplied by 1000 and rounded to a whole number: 0.0126 becomes 12.6
    // and shows as 13. In inches the same value is rounded to three decimals.
    QTest::newRow("movement thou") << "MeasurementLoad05" << "0.0126" << true << "13";
    QTest::newRow("movement inches") << "MeasurementLoad05" << "0.0126" << false << "0.013";
    // Zero is shown with its decimals while an empty field shows nothing, so a reading of zero can
    // be told from a reading not taken.
    QTest::newRow("movement zero is a reading") << "MeasurementLoad05" << "0" << false << "0.000";
    QTest::newRow("movement empty") << "MeasurementLoad05" << "" << true << "";
    QTest::newRow("creep reading thou") << "MeasurementCreep203" << "0.25" << true << "250";
    QTest::newRow("project id") << "ProjectID" << "0412345678" << false << "04 1234 5678";
    // Grouping is 2, 4 and 4 characters. A short ID keeps the space after its unfinished second
    // group, hence the trailing blank in the expected text.
    QTest::newRow("short project id") << "ProjectID" << "0412" << false << "04 12 ";
    // Both the leading blank and the one before the R are dropped for display.
    QTest::newRow("post mile") << "WallPostMile" << " 012.34 R" << false << "012.34R";
    QTest::newRow("coordinates") << "WallBegNorthing" << "2187504.0930884667" << false << "2187504.09";
    // Latitude and longitude carry an explicit sign, plus included, and six decimals.
    QTest::newRow("latitude") << "TestLatitude" << "38.5" << false << "+38.500000";
    QTest::newRow("longitude") << "TestLongitude" << "-121.4" << false << "-121.400000";
    QTest::newRow("failure pressure") << "MeasurementLoadFailurePressure" << "5230.6" << false << "5231";
    QTest::newRow("date") << "TestDate" << "03/07/2024" << false << "03/07/2024";
    QTest::newRow("strands") << "GroundAnchorNumberOfStrands" << "4" << false << "4";
    QTest::newRow("slope") << "EquipmentSlopeForce" << "0.0123456789" << false << "0.012346";
}

void TestSchema::displayRules()
{
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(bool, thou);
    QFETCH(QString, shown);
    TDataModuleDorvo data;
    // The unit affects only how the value is shown; the text passed to setString below is stored
    // as it stands in either mode.
    data.setThou(thou);
    Table &t = data.ClientDataSetDorvo;
    t.append();
    t.setString(field, stored);
    t.post();
    QCOMPARE(data.displayText(t.fieldIndex(field)), shown);
}

void TestSchema::movementEntry_data()
{
    // The stored column is always in inches. 13 typed in thou is divided by 1000 and stored as
    // 0.013, the same value as 0.013 typed in inches.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("thou");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("inchesShown");
    QTest::newRow("thou") << "13" << true << "0.013" << "0.013";
    QTest::newRow("inches") << "0.013" << false << "0.013" << "0.013";
    QTest::newRow("empty clears") << "" << true << "" << "";
    QTest::newRow("negative thou") << "-5" << true << "-0.005" << "-0.005";
}

void TestSchema::movementEntry()
{
    QFETCH(QString, typed);
    QFETCH(bool, thou);
    QFETCH(QString, stored);
    QFETCH(QString, inchesShown);
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    const int f = t.fieldIndex("MeasurementLoad05");
    t.append();
    t.setFloat(f, 0.5); // something to clear
    data.setThou(thou);
    // setEntryText reads the typed text in the unit in force at that moment, so setThou has to
    // come first.
    data.setEntryText(f, typed);
    t.post();
    QCOMPARE(t.asString(f), stored);
    // Going back to inches shows that the unit used for typing left no trace in the stored value.
    data.setThou(false);
    QCOMPARE(data.displayText(f), inchesShown);
}

void TestSchema::equipmentFormats_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    // The method decides which axis is pressure and which is force: pressure is shown whole and
    // force with two decimals. Swapping the method therefore turns X from 1000 into 1000.00 and Y
    // from 25.50 into 26.
    QTest::newRow("ram force of pressure") << kRamForceOfGaugePressure << "1000" << "25.50";
    QTest::newRow("pressure of ram force") << kGaugePressureOfRamForce << "1000.00" << "26";
    // A method that is neither of the two leaves the numbers without a fixed count of decimals.
    QTest::newRow("other") << "Something else" << "1000" << "25.5";
}

void TestSchema::equipmentFormats()
{
    QFETCH(QString, method);
    QFETCH(QString, x);
    QFETCH(QString, y);
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    t.append();
    t.setString("EquipmentX03", "1000");
    t.setString("EquipmentY203", "25.5");
    t.setString("EquipmentYAverage03", "25.5");
    t.post();
    // Formats are set after the post and still apply, since they act when the text is shown and
    // not when it is stored.
    data.setEquipmentFormats(method);
    QCOMPARE(data.displayText(t.fieldIndex("EquipmentX03")), x);
    QCOMPARE(data.displayText(t.fieldIndex("EquipmentY203")), y);
    QCOMPARE(data.displayText(t.fieldIndex("EquipmentYAverage03")), y);
}

void TestSchema::truncation_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("kept");
    // Text longer than the field is cut without an error: ten characters become the eight that
    // ProjectShortName holds.
    QTest::newRow("short name") << "ProjectShortName" << "04-ABCDEFG" << "04-ABCDE";
    // The cut works on characters, not on the number they spell, so a time of 100 is kept as 10 in
    // this two-character field.
    QTest::newRow("creep time") << "LoadScheduleCreep1Time01" << "100" << "10";
    QTest::newRow("fits") << "TestID" << "A_001" << "A_001";
}

void TestSchema::truncation()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, kept);
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    t.append();
    t.setString(field, value);
    t.post();
    QCOMPARE(t.asString(field), kept);
}

void TestSchema::emptyDistinctFromZero()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    const int f = t.fieldIndex("MeasurementLoad05");
    t.append();
    t.setFloat(f, 0);
    t.post();
    QVERIFY(!t.isNull(f));
    QCOMPARE(t.asString(f), QString("0"));
    t.edit();
    t.clear(f);
    t.post();
    QVERIFY(t.isNull(f));
    QCOMPARE(t.asString(f), QString());
    // An empty number reads as 0.0 through asFloat, so code that must tell empty from zero has to
    // ask isNull or compare the text.
    QCOMPARE(t.asFloat(f), 0.0);
    // Writing the empty text to a number empties it.
    t.edit();
    // Gives the field a value first, within the same edit, so that the empty text has something to
    // remove.
    t.setFloat(f, 3);
    t.setString(f, QString());
    t.post();
    QVERIFY(t.isNull(f));
}

void TestSchema::evaluationSwitchOffEmptiesCalculated()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    int calls = 0;
    // Stands in for the real calculation: it counts its runs and writes one calculated field,
    // enough to see when the pass is called and whether its result is visible.
    data.setCalculationPass([&](Record &rec, bool) {
        ++calls;
        rec.setString(testFields().CalcSummaryConclusion, "OK");
    });
    Test::addTest(t, "04-12345", "53E-0012", "A_001");
    const int f = testFields().CalcSummaryConclusion;
    QCOMPARE(t.asString(f), QString("OK"));
    // Switching evaluation off hides the calculated text at once, with no edit or post, and
    // switching it on brings the text back.
    data.setEvaluation(false);
    QCOMPARE(t.asString(f), QString());
    data.setEvaluation(true);
    QCOMPARE(t.asString(f), QString("OK"));
    // Cached until the record changes.
    const int before = calls;
    // The read just above has already filled the calculated values, so this one must be answered
    // without another run of the pass.
    t.asString(f);
    QCOMPARE(calls, before);
}

void TestSchema::calculatedTextsCutToSize()
{
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    data.setCalculationPass([](Record &rec, bool) {
        // Twelve characters for a field that keeps ten: the size limit holds for calculated fields
        // written by the pass as well as for stored ones.
        rec.setString(testFields().CalcCreepTitle[1], "123456789012");
        rec.setFloat(testFields().CalcCreepRate[1][1], 0.0004);
    });
    Test::addTest(t, "P", "W", "A_001");
    QCOMPARE(t.asString(testFields().CalcCreepTitle[1]), QString("1234567890"));
    QCOMPARE(data.displayText(testFields().CalcCreepRate[1][1]), QString("4.000E-4"));
    // Only the display changes. The rate stays 0.0004 in the record and is multiplied by 1000 when
    // shown, giving 0.4 or 4.000E-1.
    data.setThou(true);
    QCOMPARE(data.displayText(testFields().CalcCreepRate[1][1]), QString("4.000E-1"));
}

void TestSchema::creepRateDisplay_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("thou");
    QTest::addColumn<QString>("shown");
    // The mantissa has three decimals and the exponent is written without leading zeros, unlike
    // the E-04 that printf formatting gives.
    QTest::newRow("inches") << 0.0004 << false << "4.000E-4";
    QTest::newRow("thou") << 0.0004 << true << "4.000E-1";
    QTest::newRow("zero") << 0.0 << false << "0.000E+0";
    // The sign survives the scaling: -0.00002 times 1000 is -0.02.
    QTest::newRow("negative thou") << -0.00002 << true << "-2.000E-2";
}

void TestSchema::creepRateDisplay()
{
    QFETCH(double, rate);
    QFETCH(bool, thou);
    QFETCH(QString, shown);
    QCOMPARE(creepRateText(rate, thou), shown);
}

// Supplies a main that needs no display. The moc output is included below it because the Q_OBJECT
// class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
