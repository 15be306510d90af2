/*
 * Checks the calibration library from its field list to its import and export. The store cases
 * make a UserDir first, because open() without a path uses calibrations.xml in that folder, then
 * open a TDataModuleCalibrations and fill it with addRecord. Each post or delete must reach the
 * file, so dump of the live table is compared with dumpFile of what was written. Calculated fields
 * and scroll notifications are switches of the store that start off, so a case that needs them
 * turns them on. Dialogs are played by a ScriptedPrompter, which is given files and answers
 * beforehand and keeps the questions, errors and dialogs it was shown.
 */
#include "libraries/DataCalibrations.h"
#include "model/Common.h"
#include "model/TestRecord.h"
#include "LibraryTestUtil.h"

#include <QRegularExpression>
#include <QtTest>
#include <cmath>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// Returns the field names as the file declares them, in file order and with repeats kept, by
// collecting each attrname value from the raw text. It does not go through the packet reader,
// which could hide a wrong order.
QStringList fileFieldNames(const QString &path)
{
    QStringList names;
    const QString text = QString::fromUtf8(readAll(path));
    auto it = QRegularExpression(QStringLiteral("attrname=\"([^\"]+)\"")).globalMatch(text);
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

// The import test compares this text exactly, so the unusual order of \n and \r counts as part of
// it.
const QString kQuestion = QStringLiteral(
    "The new Calibration will be added to the existing list of Calibrations.\n\r\n\r"
    "If a new and existing Calibration have the same name, the existing Calibration will be replaced by the new one.\n\r");

} // namespace

// Each case builds its own store, so the cases do not depend on their order.
class TestCalibrations : public QObject {
    Q_OBJECT
private slots:
    void storedFieldOrder();
    void fieldsMatchTestRecordCopies();
    void averages_data();
    void averages();
    void pressureLine_data();
    void pressureLine();
    void forcePressureRoundTrip_data();
    void forcePressureRoundTrip();
    void switchesStartOff();
    void formatsFollowTestMethod_data();
    void formatsFollowTestMethod();
    void lockedOnlyFilter();
    void sortAndFind();
    void changeNotifications();
    void everyPostAndDeleteRewritesFile();
    void bulkRenameAndDelete();
    void importIntoEmptyLibraryAsksNothing();
    void importReplacesSameIdIncludingLock();
    void importCancelKeepsStoreWorking();
    void importDuplicateIdsLaterWins();
    void exportIsValidLibraryAndImportFile();
    void exportPostsPendingEdit();
    void exportCancelledOrUnwritable();
};

// Pins the layout that the library file follows. Moving a field in the schema changes the order in
// which files list their fields, and everyPostAndDeleteRewritesFile compares the two.
void TestCalibrations::storedFieldOrder()
{
    const Schema &s = calibrationSchema();
    QStringList stored;
    for (int f : s.storedFields())
        stored << s.field(f).name;
    QCOMPARE(stored.mid(0, 13), (QStringList{"CalibrationID", "CalibrationDate", "NameOfTester", "LoadCell", "Gauge",
                                              "Ram", "JackingLength", "TestMethod", "InterceptForce", "SlopeForce",
                                              "TestingCompany", "Locked", "Pump"}));
    // 13 general fields, 12 X values and 3 runs of 12 readings make 61. X01 is therefore at 13,
    // Y101 at 13 + 12 = 25, Y201 at 37, Y301 at 49, and the last, Y312, at 60.
    QCOMPARE(stored.size(), 13 + 12 + 36);
    QCOMPARE(stored.at(13), QStringLiteral("X01"));
    QCOMPARE(stored.at(24), QStringLiteral("X12"));
    QCOMPARE(stored.at(25), QStringLiteral("Y101"));
    QCOMPARE(stored.at(37), QStringLiteral("Y201"));
    QCOMPARE(stored.at(49), QStringLiteral("Y301"));
    QCOMPARE(stored.at(60), QStringLiteral("Y312"));

    QStringList calculated;
    for (int f : s.calculatedFields())
        calculated << s.field(f).name;
    // The two values of the pressure line and one average for each of the 12 points.
    QCOMPARE(calculated.size(), 14);
    QCOMPARE(calculated.mid(0, 3), (QStringList{"Calculated-SlopePressure", "Calculated-InterceptPressure",
                                                "Calculated-Yaverage01"}));
    QCOMPARE(calculated.last(), QStringLiteral("Calculated-Yaverage12"));

    QCOMPARE(s.field(s.require("CalibrationID")).size, 40);
    QCOMPARE(s.field(s.require("Pump")).size, 55);
    QCOMPARE(s.field(s.require("Locked")).type, FieldType::Boolean);
    QCOMPARE(s.field(s.require("CalibrationDate")).type, FieldType::Date);
    QCOMPARE(s.field(s.require("SlopeForce")).format, QStringLiteral("0.000000"));
    QCOMPARE(s.field(s.require("Calculated-InterceptPressure")).format, QStringLiteral("0.00"));
}

void TestCalibrations::fieldsMatchTestRecordCopies()
{
    // The settings panel copies a sheet into the Equipment fields of a test record.
    const Schema &cal = calibrationSchema();
    const Schema &test = testRecordSchema();
    for (const FieldDef &f : cal.fields()) {
        // The lock belongs to the library sheet and is the one field not looked for in the test
        // record.
        if (f.name == QLatin1String("Locked"))
            continue;
        QString target = QStringLiteral("Equipment") + f.name;
        // The averages go first, since their target has a capital A: Calculated-Yaverage01 becomes
        // EquipmentYAverage01. The general rule below would only strip the prefix and leave the
        // small a.
        target.replace(QStringLiteral("EquipmentCalculated-Yaverage"), QStringLiteral("EquipmentYAverage"));
        target.replace(QStringLiteral("EquipmentCalculated-"), QStringLiteral("Equipment"));
        const int t = test.indexOf(target);
        QVERIFY2(t >= 0, qPrintable(target));
        QCOMPARE(test.field(t).type, f.type);
        // A sheet's calculated values are plain stored fields in the test record, so they can be
        // copied in as values.
        QVERIFY(!test.field(t).calculated);
        // The target must be at least as wide as the source, so a full-length text fits.
        if (f.type == FieldType::Text)
            QVERIFY2(test.field(t).size >= f.size, qPrintable(target));
    }
}

// The average divides by the number of runs that have a reading: 100 and 104 with an empty middle
// run give 204 / 2 = 102, while 0, 0 and 3 give 3 / 3 = 1.
void TestCalibrations::averages_data()
{
    QTest::addColumn<QString>("run1");
    QTest::addColumn<QString>("run2");
    QTest::addColumn<QString>("run3");
    QTest::addColumn<QString>("average"); // empty: no average
    QTest::newRow("middle run empty") << "100" << "" << "104" << "102";
    QTest::newRow("all runs empty") << "" << "" << "" << "";
    QTest::newRow("zero is a reading") << "0" << "0" << "3" << "1";
    QTest::newRow("all zero") << "0" << "0" << "0" << "0";
    QTest::newRow("only run 3") << "" << "" << "2500" << "2500";
    QTest::newRow("no rounding") << "1" << "1" << "2" << "1.3333333333333333";
}

// Puts the three runs on point 5, plus one reading on point 1 to show that the points do not mix.
void TestCalibrations::averages()
{
    QFETCH(QString, run1);
    QFETCH(QString, run2);
    QFETCH(QString, run3);
    QFETCH(QString, average);
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    m.setCalculation(true);
    addRecord(m.ClientDataSetCalibrations,
              {{"CalibrationID", "S"}, {"Y105", run1}, {"Y205", run2}, {"Y305", run3}, {"Y101", "7"}});
    const Table &t = m.ClientDataSetCalibrations;
    // The field arrays count from 1 like the names, so index 5 is Calculated-Yaverage05.
    const int avg = calibrationFields().CalcYaverage[5];
    // Tested for null first, because no average and an average of 0 are different results.
    QCOMPARE(t.isNull(avg), average.isEmpty());
    if (!average.isEmpty())
        QCOMPARE(t.asFloat(avg), average.toDouble());
    // Neighbouring points are independent.
    QCOMPARE(t.asFloat(calibrationFields().CalcYaverage[1]), 7.0);
    QVERIFY(t.isNull(calibrationFields().CalcYaverage[6]));
}

void TestCalibrations::pressureLine_data()
{
    QTest::addColumn<QString>("slopeForce");
    QTest::addColumn<QString>("interceptForce");
    QTest::addColumn<QString>("slopePressure"); // empty: no pressure line
    QTest::addColumn<QString>("interceptPressure");
    QTest::newRow("slope empty") << "" << "2" << "" << "";
    QTest::newRow("slope zero") << "0" << "2" << "" << "";
    QTest::newRow("intercept empty") << "0.01" << "" << "100" << "0";
    QTest::newRow("both set") << "0.01" << "2" << "100" << "-200";
    QTest::newRow("negative slope") << "-0.02" << "1" << "-50" << "50";
}

void TestCalibrations::pressureLine()
{
    QFETCH(QString, slopeForce);
    QFETCH(QString, interceptForce);
    QFETCH(QString, slopePressure);
    QFETCH(QString, interceptPressure);
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    m.setCalculation(true);
    addRecord(m.ClientDataSetCalibrations,
              {{"CalibrationID", "S"}, {"SlopeForce", slopeForce}, {"InterceptForce", interceptForce}});
    const Table &t = m.ClientDataSetCalibrations;
    const CalibrationFields &c = calibrationFields();
    QCOMPARE(t.isNull(c.CalcSlopePressure), slopePressure.isEmpty());
    QCOMPARE(t.isNull(c.CalcInterceptPressure), interceptPressure.isEmpty());
    // Without a pressure line both fields are null and show as empty text, so there are no numbers
    // left to compare.
    if (slopePressure.isEmpty()) {
        QCOMPARE(t.asString(c.CalcSlopePressure), QString());
        return;
    }
    QVERIFY(std::isfinite(t.asFloat(c.CalcSlopePressure)));
    QCOMPARE(t.asFloat(c.CalcSlopePressure), slopePressure.toDouble());
    QCOMPARE(t.asFloat(c.CalcInterceptPressure), interceptPressure.toDouble());
}

void TestCalibrations::forcePressureRoundTrip_data()
{
    QTest::addColumn<double>("slopeForce");
    QTest::addColumn<double>("interceptForce");
    QTest::newRow("example sheet") << 0.01 << 2.0;
    QTest::newRow("fitted sheet") << 0.0123456 << -0.37;
    QTest::newRow("no intercept") << 0.05 << 0.0;
    QTest::newRow("large ram") << 0.0206 << 0.5;
}

// Sends forces through the pressure line and back through the force line. The two must undo each
// other within 1e-9, for fitted slopes that are not round numbers too.
void TestCalibrations::forcePressureRoundTrip()
{
    QFETCH(double, slopeForce);
    QFETCH(double, interceptForce);
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    m.setCalculation(true);
    Table &t = m.ClientDataSetCalibrations;
    // Filled with setFloat rather than addRecord, so the doubles reach the record without passing
    // through text.
    t.append();
    t.setString("CalibrationID", "S");
    t.setFloat(calibrationFields().SlopeForce, slopeForce);
    t.setFloat(calibrationFields().InterceptForce, interceptForce);
    t.post();
    const double sp = t.asFloat(calibrationFields().CalcSlopePressure);
    const double ip = t.asFloat(calibrationFields().CalcInterceptPressure);
    for (double force : {0.0, 5.0, 12.0, 100.0, 250.0}) {
        const double pressure = sp * force + ip;
        const double back = slopeForce * pressure + interceptForce;
        QVERIFY2(std::abs(back - force) < 1e-9, qPrintable(QStringLiteral("%1 -> %2").arg(force).arg(back)));
    }
    // Picks out the example row by its exact literals: 0.01 * 1000 + 2 = 12, and 100 * 12 - 200 =
    // 1000.
    if (slopeForce == 0.01 && interceptForce == 2.0) {
        // 1000 psi gives 12 kips, and 12 kips gives back 1000 psi.
        QCOMPARE(slopeForce * 1000 + interceptForce, 12.0);
        QCOMPARE(sp * 12 + ip, 1000.0);
    }
}

// A new store neither calculates nor reports scrolling until told to.
void TestCalibrations::switchesStartOff()
{
    UserDir dir;
    TDataModuleCalibrations m;
    QVERIFY(!m.calculation());
    QVERIFY(!m.scrollRefresh());
    m.open();
    addRecord(m.ClientDataSetCalibrations, {{"CalibrationID", "S"}, {"Y101", "4"}, {"SlopeForce", "0.01"}});
    QVERIFY(m.ClientDataSetCalibrations.isNull(calibrationFields().CalcYaverage[1]));
    QVERIFY(m.ClientDataSetCalibrations.isNull(calibrationFields().CalcSlopePressure));
    // Turning the switch on fills the calculated fields of the record already current, with no
    // edit or post needed.
    m.setCalculation(true);
    QCOMPARE(m.ClientDataSetCalibrations.asFloat(calibrationFields().CalcYaverage[1]), 4.0);
    QCOMPARE(m.ClientDataSetCalibrations.asFloat(calibrationFields().CalcSlopePressure), 100.0);
}

void TestCalibrations::formatsFollowTestMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::newRow("ram force of gauge pressure") << kRamForceOfGaugePressure << "0" << "0.00";
    QTest::newRow("gauge pressure of ram force") << kGaugePressureOfRamForce << "0.00" << "0";
    QTest::newRow("none") << QString() << "" << "";
    // The method text is matched with regard to case, so the lower-case form counts as no method
    // and gives empty formats.
    QTest::newRow("other case") << kRamForceOfGaugePressure.toLower() << "" << "";
}

// Needs no open library, as the formats belong to the store and not to a record.
void TestCalibrations::formatsFollowTestMethod()
{
    QFETCH(QString, method);
    QFETCH(QString, x);
    QFETCH(QString, y);
    TDataModuleCalibrations m;
    // Set to a known method first, so that the rows without a valid method prove that old formats
    // are cleared and not just left unset.
    m.setPointFormats(kGaugePressureOfRamForce);
    m.setPointFormats(method);
    const CalibrationFields &c = calibrationFields();
    QCOMPARE(m.displayFormat(c.X[1]), x);
    QCOMPARE(m.displayFormat(c.X[12]), x);
    QCOMPARE(m.displayFormat(c.Y[2][5]), y);
    QCOMPARE(m.displayFormat(c.Y[3][12]), y);
    QCOMPARE(m.displayFormat(c.CalcYaverage[3]), y);
    // The fixed formats do not depend on the method.
    QCOMPARE(m.displayFormat(c.SlopeForce), QStringLiteral("0.000000"));
    QCOMPARE(m.displayFormat(c.CalcSlopePressure), QStringLiteral("0.000000"));
    QCOMPARE(m.displayFormat(c.JackingLength), QStringLiteral("0.000"));
    QCOMPARE(lockedText(true), QStringLiteral("Locked"));
    QCOMPARE(lockedText(false), QStringLiteral("Not Locked"));
}

// A sheet whose flag was never set counts as not locked and is hidden like one set to False.
void TestCalibrations::lockedOnlyFilter()
{
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    Table &t = m.ClientDataSetCalibrations;
    addRecord(t, {{"CalibrationID", "C"}, {"Locked", "True"}});
    addRecord(t, {{"CalibrationID", "B"}, {"Locked", "False"}});
    addRecord(t, {{"CalibrationID", "A"}, {"Locked", "True"}});
    addRecord(t, {{"CalibrationID", "D"}}); // never locked: empty flag
    m.setLockedOnly(true);
    QVERIFY(m.lockedOnly());
    QCOMPARE(column(t, "CalibrationID"), (QStringList{"A", "C"}));
    // The search sees only what the filter shows: B exists but cannot be found until the filter is
    // off.
    QVERIFY(!m.findCalibrationID("B"));
    QVERIFY(m.findCalibrationID("C"));
    m.setLockedOnly(false);
    QCOMPARE(column(t, "CalibrationID"), (QStringList{"A", "B", "C", "D"}));
    QVERIFY(m.findCalibrationID("B"));
    // The picker may set the filter text itself, as the library states it.
    t.setFilter("Locked = 'true'");
    t.setFiltered(true);
    QCOMPARE(column(t, "CalibrationID"), (QStringList{"A", "C"}));
}

// The order and the search both tell capitals from small letters.
void TestCalibrations::sortAndFind()
{
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    Table &t = m.ClientDataSetCalibrations;
    QCOMPARE(t.indexFieldNames(), QStringLiteral("CalibrationID;"));
    addRecord(t, {{"CalibrationID", "b-2"}});
    addRecord(t, {{"CalibrationID", "a-1"}});
    addRecord(t, {{"CalibrationID", "A-1"}});
    // Capitals sort before small letters, so A-1 comes ahead of a-1 although it was added last.
    QCOMPARE(column(t, "CalibrationID"), (QStringList{"A-1", "a-1", "b-2"}));
    QVERIFY(m.findCalibrationID("a-1"));
    QCOMPARE(t.asString("CalibrationID"), QStringLiteral("a-1"));
    // A different case or a trailing blank is another name. After both failed searches the current
    // record must still be a-1.
    QVERIFY(!m.findCalibrationID("B-2"));
    QVERIFY(!m.findCalibrationID("a-1 "));
    QCOMPARE(t.asString("CalibrationID"), QStringLiteral("a-1"));
}

// Follows one running count through each kind of event, so a notification too many or too few
// shows at the step that caused it.
void TestCalibrations::changeNotifications()
{
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    Table &t = m.ClientDataSetCalibrations;
    addRecord(t, {{"CalibrationID", "A"}});
    addRecord(t, {{"CalibrationID", "B"}});
    int changes = 0, calculated = 0;
    // Not const, unlike the one below, because it is reset further down to end the listening.
    Subscription a = m.addChangeListener([&] { ++changes; });
    const Subscription b = m.addCalculatedListener([&] { ++calculated; });

    t.first();
    t.next();
    QCOMPARE(changes, 0); // scroll refresh is off
    m.setScrollRefresh(true);
    t.first();
    QCOMPARE(changes, 1);
    t.edit();
    QCOMPARE(changes, 2);
    t.setString("Gauge", "G");
    t.post();
    QCOMPARE(changes, 3);
    t.edit();
    t.cancel();
    // The edit and the cancel report once each, which takes the count from 3 to 5.
    QCOMPARE(changes, 5);
    t.deleteRecord();
    QCOMPARE(changes, 6);

    // Between these calls nothing is reported, and turning the controls on again does not send a
    // late notification for what happened meanwhile.
    t.disableControls();
    t.edit();
    t.post();
    t.enableControls();
    QCOMPARE(changes, 6);

    QCOMPARE(calculated, 0);
    m.setCalculation(true);
    t.asFloat(calibrationFields().CalcSlopePressure);
    // Only a lower bound, as how often a record is recalculated is not fixed.
    QVERIFY(calculated >= 1);

    // Once the subscription is reset, scrolling, editing and posting no longer reach the listener.
    a.reset();
    t.first();
    t.edit();
    t.post();
    QCOMPARE(changes, 6);
}

// After each change the file is read back into a fresh table and must equal the live one, so there
// is no separate save step to forget.
void TestCalibrations::everyPostAndDeleteRewritesFile()
{
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    const QString file = dir.file("calibrations.xml");
    QCOMPARE(m.fileName(), file);
    // dumpFile throws when it cannot read, so this also shows that open() has already written an
    // empty library.
    QCOMPARE(dumpFile(calibrationSchema(), file), QStringList());
    Table &t = m.ClientDataSetCalibrations;

    addRecord(t, {{"CalibrationID", "B"}, {"CalibrationDate", "05/17/2024"}, {"Locked", "True"}, {"X01", "1000"}});
    // The markup characters and the long fraction check that neither escaping nor number
    // formatting loses anything on the way through the file.
    addRecord(t, {{"CalibrationID", "A"}, {"Gauge", "G <1> & \"2\""}, {"SlopeForce", "0.0123456789012345"}});
    QCOMPARE(dumpFile(calibrationSchema(), file), dump(t));
    // Guards the comparison above, which two empty lists would also pass.
    QCOMPARE(dump(t).size(), 2);

    QVERIFY(m.findCalibrationID("B"));
    t.edit();
    t.setString("Pump", "P-9");
    t.post();
    QCOMPARE(dumpFile(calibrationSchema(), file), dump(t));
    QVERIFY(dumpFile(calibrationSchema(), file).join(u'\n').contains("Pump=P-9"));

    // The file lists the fields in the library's order and carries no change log.
    QStringList stored;
    for (int f : calibrationSchema().storedFields())
        stored << calibrationSchema().field(f).name;
    QCOMPARE(fileFieldNames(file), stored);
    // The packet holds just the current records, with no row states from earlier edits.
    QVERIFY(!readAll(file).contains("RowState"));

    t.deleteRecord();
    t.first();
    t.deleteRecord();
    QVERIFY(t.isEmpty());
    QCOMPARE(dumpFile(calibrationSchema(), file), QStringList());
    // Only the library file: the temporary of the save is gone.
    QCOMPARE(filesIn(dir.path()), QStringList{"calibrations.xml"});
}

// The bulk calls return the number of sheets they changed, save the file themselves and leave the
// switches, the filter and the order as they found them.
void TestCalibrations::bulkRenameAndDelete()
{
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    m.setCalculation(true);
    Table &t = m.ClientDataSetCalibrations;
    addRecord(t, {{"CalibrationID", "B"}, {"Gauge", "1"}});
    addRecord(t, {{"CalibrationID", "A"}, {"Gauge", "2"}, {"Locked", "True"}});
    addRecord(t, {{"CalibrationID", "C"}, {"Gauge", "3"}});
    int changes = 0;
    const Subscription listening = m.addChangeListener([&] { ++changes; });

    // Renaming moves the sheet to its new place in the order; the lock stays.
    QCOMPARE(m.renameCalibrationID("A", "D"), 1);
    // The listener hears of the whole rename once, not of each step inside it.
    QCOMPARE(changes, 1);
    QCOMPARE(column(t, "CalibrationID"), (QStringList{"B", "C", "D"}));
    // The renamed sheet stays the current one although it moved from the first place to the last.
    QCOMPARE(t.asString("CalibrationID"), QStringLiteral("D"));
    QVERIFY(t.asBoolean(calibrationFields().Locked));
    QCOMPARE(t.indexFieldNames(), QStringLiteral("CalibrationID;"));
    QCOMPARE(dumpFile(calibrationSchema(), m.fileName()), dump(t));
    QVERIFY(m.calculation());
    QVERIFY(!t.controlsDisabled());

    // The locked-only filter of the picker does not hide sheets from a delete, and comes back.
    m.setLockedOnly(true);
    // B is not locked and so is hidden by the filter just set, yet it must be found and deleted.
    QCOMPARE(m.deleteCalibrationID("B"), 1);
    QVERIFY(m.lockedOnly());
    m.setLockedOnly(false);
    QCOMPARE(column(t, "CalibrationID"), (QStringList{"C", "D"}));
    // An unknown name is no error; the count is simply 0.
    QCOMPARE(m.deleteCalibrationID("nothing"), 0);

    QCOMPARE(m.deleteAllSheets(), 2);
    QVERIFY(t.isEmpty());
    QCOMPARE(dumpFile(calibrationSchema(), m.fileName()), QStringList());

    // After a restart the library is still empty.
    TDataModuleCalibrations again;
    QVERIFY(again.open().message.isEmpty());
    QVERIFY(again.ClientDataSetCalibrations.isEmpty());
}

// With no sheet that could be replaced, the import goes ahead without the question, so the
// prompter is given no answer.
void TestCalibrations::importIntoEmptyLibraryAsksNothing()
{
    UserDir dir;
    const QString in = dir.file("in.xml");
    writePacket(calibrationSchema(), in,
                {{{"CalibrationID", "S2"}, {"Locked", "True"}, {"SlopeForce", "0.0125"}, {"Y112", "99.5"}},
                 {{"CalibrationID", "S1"}, {"Locked", "False"}, {"CalibrationDate", "01/31/2024"}}});
    TDataModuleCalibrations m;
    m.open();
    ScriptedPrompter p;
    p.files = {in};
    QCOMPARE(m.importDataSheets(p), ImportResult::Imported);
    QVERIFY(p.questions.isEmpty());
    QVERIFY(p.errors.isEmpty());
    Table &t = m.ClientDataSetCalibrations;
    // The file lists S2 first; the library shows the sheets in its own order.
    QCOMPARE(column(t, "CalibrationID"), (QStringList{"S1", "S2"}));
    QVERIFY(m.findCalibrationID("S2"));
    QVERIFY(t.asBoolean(calibrationFields().Locked));
    // The first index is the run and the second the point, so this is Y112.
    QCOMPARE(t.asFloat(calibrationFields().Y[1][12]), 99.5);
    QCOMPARE(dumpFile(calibrationSchema(), m.fileName()), dump(t));
}

// An imported sheet replaces the whole sheet of the same name instead of being merged into it, and
// takes its lock state from the file.
void TestCalibrations::importReplacesSameIdIncludingLock()
{
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    Table &t = m.ClientDataSetCalibrations;
    addRecord(t, {{"CalibrationID", "S1"}, {"Gauge", "G-old"}, {"Pump", "P-old"}, {"Locked", "False"}});
    addRecord(t, {{"CalibrationID", "S2"}, {"Gauge", "keep"}});
    const QString in = dir.file("in.xml");
    writePacket(calibrationSchema(), in,
                {{{"CalibrationID", "S1"}, {"Gauge", "G-new"}, {"Locked", "True"}},
                 {{"CalibrationID", "s1"}, {"Gauge", "other case"}}});
    ScriptedPrompter p;
    p.files = {in};
    p.answers = {true};
    QCOMPARE(m.importDataSheets(p), ImportResult::Imported);
    QCOMPARE(p.questions, QStringList{kQuestion});
    QCOMPARE(column(t, "CalibrationID"), (QStringList{"S1", "S2", "s1"}));
    QVERIFY(m.findCalibrationID("S1"));
    QCOMPARE(t.asString("Gauge"), QStringLiteral("G-new"));
    QCOMPARE(t.asString("Pump"), QString()); // empty in the file, so emptied
    QVERIFY(t.asBoolean(calibrationFields().Locked));
    QVERIFY(m.findCalibrationID("S2"));
    QCOMPARE(t.asString("Gauge"), QStringLiteral("keep"));
    QCOMPARE(dumpFile(calibrationSchema(), m.fileName()), dump(t));
}

// Saying no must leave the records, the file and the switches as they were, and the store must
// still react to edits afterwards.
void TestCalibrations::importCancelKeepsStoreWorking()
{
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    m.setCalculation(true); // as the editor leaves them
    m.setScrollRefresh(true);
    Table &t = m.ClientDataSetCalibrations;
    addRecord(t, {{"CalibrationID", "S1"}});
    const QStringList before = dump(t);
    const QString in = dir.file("in.xml");
    writePacket(calibrationSchema(), in, {{{"CalibrationID", "S1"}, {"Gauge", "new"}}});
    int changes = 0;
    const Subscription listening = m.addChangeListener([&] { ++changes; });

    ScriptedPrompter p;
    p.files = {in};
    p.answers = {false};
    QCOMPARE(m.importDataSheets(p), ImportResult::Cancelled);
    QCOMPARE(p.questions.size(), 1);
    QVERIFY(p.errors.isEmpty());
    QCOMPARE(dump(t), before);
    // Checked on disk as well, since an import that saved before asking would show only here.
    QCOMPARE(dumpFile(calibrationSchema(), m.fileName()), before);
    QVERIFY(m.calculation());
    QVERIFY(m.scrollRefresh());
    QVERIFY(!t.controlsDisabled());

    // Later edits still refresh the editor and recompute the averages.
    changes = 0;
    t.first();
    t.edit();
    t.setString("Y101", "4");
    t.setString("Y201", "6");
    t.post();
    // A lower bound: the edit and the post must each report, and the move to the first record may
    // add one.
    QVERIFY(changes >= 2);
    // (4 + 6) / 2 = 5, so calculation still works after the cancelled import.
    QCOMPARE(t.asFloat(calibrationFields().CalcYaverage[1]), 5.0);
}

// When a file names one sheet twice, the records are taken in file order and the later one
// replaces the earlier, leaving a single sheet.
void TestCalibrations::importDuplicateIdsLaterWins()
{
    UserDir dir;
    const QString in = dir.file("in.xml");
    writePacket(calibrationSchema(), in,
                {{{"CalibrationID", "S1"}, {"Gauge", "first"}}, {{"CalibrationID", "S1"}, {"Gauge", "second"}}});
    TDataModuleCalibrations m;
    m.open();
    ScriptedPrompter p;
    p.files = {in};
    QCOMPARE(m.importDataSheets(p), ImportResult::Imported);
    QCOMPARE(column(m.ClientDataSetCalibrations, "Gauge"), QStringList{"second"});
}

// One exported file has to serve two purposes: to be opened as a library, and to be imported into
// one.
void TestCalibrations::exportIsValidLibraryAndImportFile()
{
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    Table &t = m.ClientDataSetCalibrations;
    // Quotes, markup characters, a negative number, a zero reading and the line break in the next
    // sheet are values that a careless writer would change or drop.
    addRecord(t, {{"CalibrationID", "Ram 60T 'A' & <B>"}, {"CalibrationDate", "05/17/2024"}, {"Locked", "True"},
                  {"TestMethod", kRamForceOfGaugePressure}, {"SlopeForce", "0.012345678901234"},
                  {"InterceptForce", "-0.3"}, {"X01", "1000"}, {"Y101", "12.1"}, {"Y201", "0"}});
    addRecord(t, {{"CalibrationID", "Ram 100T"}, {"Locked", "False"}, {"Gauge", "line 1\nline 2"}});
    const QStringList library = dump(t);

    // The date is passed in here, so the form of the name can be checked against a fixed day.
    QCOMPARE(TDataModuleCalibrations::exportFileName(QDate(2024, 5, 17)),
             QStringLiteral("Dorvo Calibration Data Sheets 2024-05-17"));
    const QString out = dir.file("export.xml");
    ScriptedPrompter p;
    p.files = {out};
    QCOMPARE(m.exportDataSheets(p), ExportResult::Exported);
    QVERIFY(p.errors.isEmpty());
    QCOMPARE(p.dialogs.size(), size_t(1));
    const FileDialogSpec &spec = p.dialogs[0];
    QCOMPARE(spec.title, QStringLiteral("Export Data Sheets"));
    QCOMPARE(spec.okButton, QStringLiteral("Export Data Sheets"));
    QCOMPARE(spec.filters, QStringList{"XML Files (*.xml)"});
    QVERIFY(spec.confirmOverwrite);
    QCOMPARE(spec.fileName,
             QStringLiteral("Dorvo Calibration Data Sheets ") + QDate::currentDate().toString("yyyy-MM-dd"));
    // The export holds the same records in the same order as the library.
    QCOMPARE(dumpFile(calibrationSchema(), out), library);

    // A valid library file ...
    TDataModuleCalibrations asLibrary;
    QVERIFY(asLibrary.open(out).message.isEmpty());
    QCOMPARE(dump(asLibrary.ClientDataSetCalibrations), library);

    // ... and a valid import file, which over the same library changes nothing.
    p.files = {out};
    // The library is not empty this time, so the import asks and needs a yes.
    p.answers = {true};
    QCOMPARE(m.importDataSheets(p), ImportResult::Imported);
    QCOMPARE(dump(t), library);
    // A second user folder gives the next store an empty library of its own to import into.
    UserDir other;
    TDataModuleCalibrations fresh;
    fresh.open();
    p.files = {out};
    QCOMPARE(fresh.importDataSheets(p), ImportResult::Imported);
    QCOMPARE(dump(fresh.ClientDataSetCalibrations), library);
}

// An edit still open when the export starts is posted first, so the typed text is not left out of
// the file.
void TestCalibrations::exportPostsPendingEdit()
{
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    Table &t = m.ClientDataSetCalibrations;
    addRecord(t, {{"CalibrationID", "S1"}});
    t.edit();
    t.setString("Gauge", "typed");
    ScriptedPrompter p;
    p.files = {dir.file("out.xml")};
    QCOMPARE(m.exportDataSheets(p), ExportResult::Exported);
    QVERIFY(!t.editing());
    QVERIFY(dumpFile(calibrationSchema(), dir.file("out.xml")).join("").contains("Gauge=typed"));
    // Posting also rewrites the library file, so the typed value is in both places.
    QVERIFY(dumpFile(calibrationSchema(), m.fileName()).join("").contains("Gauge=typed"));
}

// Neither a cancelled dialog nor a failed write may harm the library.
void TestCalibrations::exportCancelledOrUnwritable()
{
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    addRecord(m.ClientDataSetCalibrations, {{"CalibrationID", "S1"}});
    ScriptedPrompter p;
    // An empty file name stands for a dialog closed without a choice.
    p.files = {QString()};
    QCOMPARE(m.exportDataSheets(p), ExportResult::Cancelled);
    QCOMPARE(filesIn(dir.path()), QStringList{"calibrations.xml"});

    // The folder does not exist, so the file cannot be created there.
    p.files = {dir.file("no such folder/out.xml")};
    QCOMPARE(m.exportDataSheets(p), ExportResult::Failed);
    // The same prompter served the cancelled export, so exactly one error also shows that
    // cancelling reported none.
    QCOMPARE(p.errors.size(), 1);
    QVERIFY(p.errors[0].contains("no such folder"));
    QCOMPARE(column(m.ClientDataSetCalibrations, "CalibrationID"), QStringList{"S1"});
}

QTEST_GUILESS_MAIN(TestCalibrations)
#include "tst_calibrations.moc"
