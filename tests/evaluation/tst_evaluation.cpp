// The calculation pass, driven through the test table: record fields in, calculated fields out.
#include "evaluation/CalculationPass.h"
#include "evaluation/ResultWords.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "support/DataWithPass.h"

#include <QtTest>

#include <cmath>
#include <random>

using namespace Dorvo;

// Runs the calculation pass over test records and compares the calculated fields with worked
// values. A record is a list of "Name=value" entries built from a complete soil nail or ground
// anchor test, where appended entries replace earlier ones, so a row states just what differs.
// Most tests go through run(), which fills a fresh table, reads the record back, compares the
// named fields in check() and looks for bad numbers and overlong texts in checkSane(). Others call
// a rule directly, switch the evaluation or the unit on a filled table, or hand the session a
// record with its own buffers. The declaration below lets colours be used as test data columns.
Q_DECLARE_METATYPE(Dorvo::Rgb)

namespace {

using Fields = QStringList; // "Name=value"; a later entry of the same name wins, "Name=" empties it

// Seventeen significant digits are enough for a double to survive the trip through text and back,
// so the record holds exactly the value a test gives.
QString num(double v)
{
    return QString::number(v, 'g', 17);
}

// A creep hold: count, times and readings; the rest of the hold is emptied.
Fields hold(int h, const QList<int> &times, const QList<double> &readings, int count = -1)
{
    const QString hs = QString::number(h);
    // The count follows the number of times unless it is given. A given count can exceed the
    // readings, as in the row where reading 07 is missing and the count is 10.
    Fields f{QStringLiteral("LoadScheduleCreep%1Count=%2").arg(hs).arg(count < 0 ? times.size() : count)};
    // All 16 places are written, empty ones included. A short hold appended to a complete test
    // would otherwise leave the longer hold's last entries in place.
    for (int i = 1; i <= 16; ++i) {
        // INT_MIN marks a time left out in the middle of the list, which a shorter list could not
        // express. NaN does the same for a reading on the next line.
        const QString t = i <= times.size() && times[i - 1] != INT_MIN ? QString::number(times[i - 1]) : QString();
        const QString r = i <= readings.size() && !std::isnan(readings[i - 1]) ? num(readings[i - 1]) : QString();
        f << familyName("LoadScheduleCreep" + hs + "Time", i) + u'=' + t;
        f << familyName("MeasurementCreep" + hs, i) + u'=' + r;
    }
    return f;
}

// Load steps: increments and readings (NaN: no reading).
Fields steps(const QStringList &increments, const QList<double> &readings)
{
    // The count comes from the increments and not from the readings, so a test can have steps
    // without readings or readings beyond its last step.
    Fields f{QStringLiteral("LoadScheduleLoadCount=%1").arg(increments.size())};
    for (int i = 1; i <= 21; ++i) {
        // value() gives an empty string past the end of the list, so the remaining places up to 21
        // are emptied.
        f << familyName("LoadScheduleLoadIncrement", i) + u'=' + increments.value(i - 1);
        const QString r = i <= readings.size() && !std::isnan(readings[i - 1]) ? num(readings[i - 1]) : QString();
        f << familyName("MeasurementLoad", i) + u'=' + r;
    }
    return f;
}

// Marks a missing reading in the lists passed to hold() and steps(). NaN does not equal itself, so
// it is recognised with std::isnan.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr int kNoTime = INT_MIN;

// A soil nail verification test that passes every check (the elongation is the worked example:
// T = 50 kips, Pmax 60 kips at 0.700 in, Pend 5 kips at 0.100 in).
Fields soilNailVerification()
{
    // T is 15 ft x 3.3333 = 50 kips. The two calibration lines are inverses: force = 0.01 p + 2
    // and pressure = 100 F - 200. Note A points to step 06 with reading 0.7, where hold 1 starts,
    // so its creep is 0.008 at 6 minutes and 0.022 at 60. Note B points to step 05 with reading
    // 0.5, where hold 2 starts.
    return Fields{"ProjectShortName=04-1A234", "WallID=53E-0012", "TestID=A_001", "TestSubject=Soil Nail",
                  "TestType=Verification", "SoilNailLength=30", "SoilNailBondedLengthLb=15",
                  "SoilNailPulloutResistanceQb=3.3333333333333335", "SoilNailBarDiameter=1.000 inches - #8",
                  "EquipmentJackingLength=24", "TestShotcreteThickness=4",
                  "EquipmentTestMethod=Ram Force As a Function of Gauge Pressure", "EquipmentSlopeForce=0.01",
                  "EquipmentInterceptForce=2", "EquipmentSlopePressure=100", "EquipmentInterceptPressure=-200",
                  "LoadScheduleNoteA=6", "LoadScheduleNoteB=5"}
           + steps({"AL", "0.25", "0.50", "0.75", "1.00", "1.20", "AL"}, {0, 0.1, 0.2, 0.35, 0.5, 0.7, 0.1})
           + hold(1, {1, 2, 3, 5, 6, 10, 20, 30, 45, 60},
                  {0.702, 0.704, 0.705, 0.707, 0.708, 0.710, 0.714, 0.717, 0.720, 0.722})
           + hold(2, {1, 2, 3, 5, 10}, {0.501, 0.502, 0.502, 0.503, 0.503});
}

// The same nail as a proof test: hold 2 continues hold 1 up to 60 minutes.
Fields soilNailProof()
{
    // Later entries win, so the type, note B and both holds replace those of the verification test
    // while the load steps stay. Note B no longer matters, because both holds of a proof test
    // start from note A.
    return soilNailVerification() + Fields{"TestType=Proof", "LoadScheduleNoteB=7"}
           + hold(1, {1, 2, 3, 4, 5, 6, 10}, {0.702, 0.704, 0.705, 0.706, 0.707, 0.708, 0.710})
           + hold(2, {20, 30, 40, 50, 60}, {0.714, 0.716, 0.718, 0.719, 0.720});
}

// A ground anchor whose theoretical elongation is exactly 1 inch: PTL 100 kips, loads AL, 1.00, AL
// (dP = 90 kips), free length 24 ft x 12 + 2 in = 290 in, one strand of 0.9 in2.
Fields groundAnchor(double maxReading = 0.9)
{
    // The theoretical elongation is 90 x 290 / (29000 x 0.9) = 1 inch and the last reading is 0,
    // so maxReading x 100 is the measured percentage: 0.795 gives 79.5. Hold 1 starts at
    // maxReading, which makes the added amounts the creep values themselves.
    return Fields{"ProjectShortName=04-1A234", "WallID=53E-0012", "TestID=B_001", "TestSubject=Ground Anchor",
                  "TestType=Performance", "GroundAnchorFTL=100", "GroundAnchorNumberOfStrands=1",
                  "GroundAnchorAreaOfOneStrand=0.9", "GroundAnchorUnbondedLength=24", "EquipmentJackingLength=2",
                  "TestShotcreteThickness=0", "EquipmentTestMethod=Gauge Pressure As a Function of Ram Force",
                  "EquipmentSlopePressure=50", "EquipmentInterceptPressure=0", "LoadScheduleNoteA=2"}
           + steps({"AL", "1.00", "AL"}, {0, maxReading, 0})
           + hold(1, {1, 2, 3, 4, 5, 6, 10},
                  {maxReading, maxReading + 0.005, maxReading + 0.008, maxReading + 0.010, maxReading + 0.012,
                   maxReading + 0.013, maxReading + 0.015})
           + hold(2, {15, 20, 25, 30, 45, 60},
                  {maxReading + 0.016, maxReading + 0.017, maxReading + 0.018, maxReading + 0.019,
                   maxReading + 0.020, maxReading + 0.021});
}

// Creep checks read raw readings as creep when no note gives the hold a start.
Fields noStart()
{
    return {"LoadScheduleNoteA=0", "LoadScheduleNoteB=0"};
}

// Follows each message in the pullout and elongation error fields, the last one included. The
// order is line feed, then carriage return, and it has to match exactly.
const QString kBreak = QStringLiteral("\n\r");

struct Evaluated {
    Test::DataWithPass data;
    Record record() const { return data.ClientDataSetDorvo.currentRecord(); }
};

// Adds one record and leaves it as the current one, which the tests then read. Fields are set in
// list order, and that is what lets a later entry of the same name replace an earlier one.
void fill(TDataModuleDorvo &data, const Fields &fields)
{
    Table &table = data.ClientDataSetDorvo;
    table.append();
    for (const QString &f : fields) {
        // The entry is split at its first equals sign, so a value may contain another one.
        const qsizetype eq = f.indexOf(u'=');
        table.setString(f.left(eq), f.mid(eq + 1));
    }
    table.post();
}

// Checks "Name=value" (empty value: the field is empty), "Name>0" and "Name<0".
void check(const Record &rec, const QStringList &expected)
{
    const Schema &schema = rec.schema();
    for (const QString &e : expected) {
        // The first of the three signs is the operator. An expected text may therefore contain "<"
        // itself, as the creep specifications do after their "=".
        const qsizetype op = e.indexOf(QRegularExpression(QStringLiteral("[=<>]")));
        const QString name = e.left(op);
        const QChar how = e[op];
        const QString want = e.mid(op + 1);
        const int f = schema.require(name);
        const FieldDef &d = schema.field(f);
        // For "<" and ">" just the sign of the number is tested; the 0 written after the operator
        // is not read.
        if (how != u'=') {
            QVERIFY2(!rec.isNull(f), qPrintable(name + " is empty"));
            const double v = rec.asFloat(f);
            QVERIFY2(how == u'>' ? v > 0 : v < 0, qPrintable(name + " is " + num(v)));
            continue;
        }
        // An empty expectation means that the field holds nothing. A calculated zero does not
        // satisfy it.
        if (want.isEmpty()) {
            QVERIFY2(rec.isNull(f), qPrintable(name + " holds '" + rec.asString(f) + "'"));
            continue;
        }
        if (d.type == FieldType::Float || d.type == FieldType::Integer) {
            // Tested before the value is read, so that an empty field cannot pass for an expected
            // 0.
            QVERIFY2(!rec.isNull(f), qPrintable(name + " is empty, expected " + want));
            const double v = rec.asFloat(f);
            const double w = want.toDouble();
            QVERIFY2(std::isfinite(v), qPrintable(name + " is not finite"));
            // The allowed error is relative for ordinary values, 2.5e-8 at 25, with a fixed 1e-12
            // that takes over near zero. A slope of 4e-7 is thus held to about 1e-12.
            QVERIFY2(std::fabs(v - w) <= 1e-12 + 1e-9 * std::fabs(w),
                     qPrintable(name + " is " + num(v) + ", expected " + want));
        } else if (d.type == FieldType::Boolean) {
            QCOMPARE(rec.asBoolean(f), want == QLatin1String("true"));
        } else {
            // Texts must agree in each character, trailing blanks and line breaks included.
            QVERIFY2(rec.asString(f) == want,
                     qPrintable(name + " is '" + rec.asString(f) + "', expected '" + want + "'"));
        }
    }
}

// Every calculated number is finite and every text fits its field.
void checkSane(const Record &rec)
{
    // Applied to each record whatever the test expects, so that a row about one field also guards
    // the rest.
    const Schema &schema = rec.schema();
    for (int f : schema.calculatedFields()) {
        const FieldDef &d = schema.field(f);
        if (isTextType(d.type)) {
            // A text longer than the declared size of its field would not fit, so rounding and
            // unit changes must not stretch a sentence past it.
            QVERIFY2(rec.asString(f).size() <= d.size, qPrintable(d.name));
            // Finds numbers that were printed while not finite. The search is for bare letters, so
            // a calculated text with a word such as "Reinforcement", which contains "inf", would
            // fail here.
            QVERIFY2(!rec.asString(f).contains(QLatin1String("nan"), Qt::CaseInsensitive)
                         && !rec.asString(f).contains(QLatin1String("inf"), Qt::CaseInsensitive),
                     qPrintable(d.name + ": " + rec.asString(f)));
        } else if (!rec.isNull(f)) {
            QVERIFY2(std::isfinite(rec.asFloat(f)), qPrintable(d.name));
        }
    }
}

} // namespace

// Tests that share the columns fields, thou and expected call run() and differ just in their data.
// The others declare their own columns and body. Qt Test pairs each slot with the data slot of the
// same name.
class TEvaluation : public QObject {
    Q_OBJECT

private:
    // Has to be called before the first row. The order of the columns is the order of the values
    // after each newRow, and the names are those that run() fetches.
    void addColumns()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<bool>("thou");
        QTest::addColumn<QStringList>("expected");
    }
    void run()
    {
        QFETCH(Fields, fields);
        QFETCH(bool, thou);
        QFETCH(QStringList, expected);
        // A new table for each row, so neither records nor the unit carry over from the row
        // before.
        Test::DataWithPass data;
        data.setThou(thou);
        fill(data, fields);
        const Record rec = data.ClientDataSetDorvo.currentRecord();
        // A failed check returns from check() but not from here, so checkSane still runs and can
        // add its own findings.
        check(rec, expected);
        checkSane(rec);
    }

private slots:
    void loads_data();
    void loads() { run(); }
    void movements_data();
    void movements() { run(); }
    void pullout_data();
    void pullout() { run(); }
    void elongation_data();
    void elongation() { run(); }
    void elongationRounding_data();
    void elongationRounding();
    void creep_data();
    void creep() { run(); }
    void conclusion_data();
    void conclusion() { run(); }
    void conclusionRule_data();
    void conclusionRule();
    void coordinates_data();
    void coordinates() { run(); }
    void switchOffEmptiesEverything();
    void unitChangeRewritesTexts();
    void passIsRepeatable();
    void resultColours_data();
    void resultColours();
    void oddInputsComplete_data();
    void oddInputsComplete() { run(); }
    void randomRecordsStaySane();
};

void TEvaluation::loads_data()
{
    addColumns();
    // T is the bonded length times the pullout resistance, 10 x 2.5 = 25 kips. The rows below
    // append entries to this record.
    const Fields example = Fields{"TestSubject=Soil Nail", "TestType=Proof", "SoilNailBondedLengthLb=10",
                                  "SoilNailPulloutResistanceQb=2.5", "EquipmentSlopePressure=100",
                                  "EquipmentInterceptPressure=-200"}
                           + steps({"AL", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50"}, {});
    // AL is a tenth of T, 2.5 kips, and the other steps multiply T: 0.25 gives 6.25. The gauge
    // follows from the pressure line, 100 x 2.5 - 200 = 50 and 100 x 37.5 - 200 = 3550. Step 08
    // lies past the schedule and stays empty.
    QTest::newRow("worked example") << example << false
                                    << QStringList{"Calculated-LoadSoilNailT=25",
                                                   "Calculated-LoadRam01=2.5",   "Calculated-LoadRam02=6.25",
                                                   "Calculated-LoadRam03=12.5",  "Calculated-LoadRam04=18.75",
                                                   "Calculated-LoadRam05=25",    "Calculated-LoadRam06=31.25",
                                                   "Calculated-LoadRam07=37.5",  "Calculated-LoadRam08=",
                                                   "Calculated-LoadGauge01=50",  "Calculated-LoadGauge02=425",
                                                   "Calculated-LoadGauge03=1050", "Calculated-LoadGauge04=1675",
                                                   "Calculated-LoadGauge05=2300", "Calculated-LoadGauge06=2925",
                                                   "Calculated-LoadGauge07=3550"};
    // The alignment load is a tenth of the test load here too, 0.1 x 120 = 12. Without nail values
    // T is empty.
    QTest::newRow("ground anchor alignment load")
        << Fields{"TestSubject=Ground Anchor", "GroundAnchorFTL=120"} + steps({"AL"}, {}) << false
        << QStringList{"Calculated-LoadRam01=12", "Calculated-LoadSoilNailT="};
    // The comparison respects case. "al" is then tried as a number, fails, and leaves load and
    // gauge empty without affecting step 02.
    QTest::newRow("al is not the alignment load")
        << Fields{"TestSubject=Ground Anchor", "GroundAnchorFTL=120"} + steps({"al", "1.00"}, {}) << false
        << QStringList{"Calculated-LoadRam01=", "Calculated-LoadGauge01=", "Calculated-LoadRam02=120"};
    // The step without an increment stays empty in both columns and the steps after it are still
    // calculated. Step 06 is empty because the shorter schedule replaces the longer one.
    QTest::newRow("empty increment skips its step")
        << example + steps({"AL", "0.25", "", "0.75", "1.00"}, {}) << false
        << QStringList{"Calculated-LoadRam02=6.25", "Calculated-LoadRam03=", "Calculated-LoadGauge03=",
                       "Calculated-LoadRam04=18.75", "Calculated-LoadRam05=25", "Calculated-LoadRam06="};
    // The factor is read from the first four characters, "10.0", which is still 10, and 10 x 25 =
    // 250.
    QTest::newRow("ten times the test load from four characters")
        << example + steps({"10.00"}, {}) << false << QStringList{"Calculated-LoadRam01=250"};
    // A step that cannot be read gives no load and no gauge value, and the next step is
    // unaffected.
    QTest::newRow("non-numeric increment gives no load")
        << example + steps({"AL", "x.50", "0.50"}, {}) << false
        << QStringList{"Calculated-LoadRam01=2.5", "Calculated-LoadRam02=", "Calculated-LoadGauge02=",
                       "Calculated-LoadRam03=12.5"};
    // An empty slope counts as 0, so each step shows the intercept alone, -200. The gauge is not
    // left empty.
    QTest::newRow("empty slope: gauge is the intercept")
        << example + Fields{"EquipmentSlopePressure="} << false
        << QStringList{"Calculated-LoadGauge01=-200", "Calculated-LoadGauge07=-200"};
    QTest::newRow("empty slope and intercept")
        << example + Fields{"EquipmentSlopePressure=", "EquipmentInterceptPressure="} << false
        << QStringList{"Calculated-LoadGauge05=0"};
    // Here T is empty, but the loads are 0 and not empty, and the gauge shows the intercept for a
    // load of 0.
    QTest::newRow("soil nail without bonded length")
        << example + Fields{"SoilNailBondedLengthLb="} << false
        << QStringList{"Calculated-LoadSoilNailT=", "Calculated-LoadRam05=0", "Calculated-LoadGauge05=-200"};
    // T depends on the nail's length and resistance alone and is filled for an anchor as well. The
    // loads use the anchor's own test load, which is empty and counts as 0.
    QTest::newRow("T whatever the subject")
        << example + Fields{"TestSubject=Ground Anchor", "GroundAnchorFTL="} << false
        << QStringList{"Calculated-LoadSoilNailT=25", "Calculated-LoadRam05=0"};
    // The row number is the place of the test's letter in the alphabet, so C gives 3.
    QTest::newRow("row from the test letter") << Fields{"TestID=C_001"} << false << QStringList{"Calculated-Row=3"};
    QTest::newRow("no test id, no row") << Fields{"TestSubject=Soil Nail"} << false << QStringList{"Calculated-Row="};
    // A note holds the number of a load step. Note A is 6, where the increment is 1.25, and note B
    // is 7, where it is 1.50. The title adds the unit T.
    QTest::newRow("verification titles from notes a and b")
        << example + Fields{"TestType=Verification", "LoadScheduleNoteA=6", "LoadScheduleNoteB=7"} << false
        << QStringList{"Calculated-CreepTitle1=1.25 T", "Calculated-CreepTitle2=1.50 T"};
    // A proof test has one held load that both holds share, so note B is ignored even when it is
    // filled.
    QTest::newRow("proof titles both from note a")
        << example + Fields{"LoadScheduleNoteA=6", "LoadScheduleNoteB=7"} << false
        << QStringList{"Calculated-CreepTitle1=1.25 T", "Calculated-CreepTitle2=1.25 T"};
    // An anchor takes both titles from note A although the type says verification, and its loads
    // are given in PTL.
    QTest::newRow("ground anchor titles")
        << Fields{"TestSubject=Ground Anchor", "TestType=Verification", "LoadScheduleNoteA=2"}
               + steps({"AL", "1.20"}, {})
        << false << QStringList{"Calculated-CreepTitle1=1.20 PTL", "Calculated-CreepTitle2=1.20 PTL"};
    // The title keeps ten characters while the load reads four: "1234" x 25 kips = 30850.
    QTest::newRow("title cut to ten characters")
        << example + Fields{"LoadScheduleNoteA=1", "LoadScheduleLoadIncrement01=123456789.50"} << false
        << QStringList{"Calculated-CreepTitle1=123456789.", "Calculated-LoadRam01=30850"};
    // There are 21 load steps, so a note of 22 selects nothing and both titles stay empty instead
    // of reading past the family.
    QTest::newRow("note above 21 points nowhere")
        << example + Fields{"LoadScheduleNoteA=22"} << false
        << QStringList{"Calculated-CreepTitle1=", "Calculated-CreepTitle2="};
    // Shows which fields start at 0 and which start empty. Counters, creep starts, rate extremes
    // and the fitted line are 0, while single movements and the conclusion are empty.
    QTest::newRow("reset starts") << Fields{"TestID=A_001"} << false
                                  << QStringList{"Calculated-LoadLastDataIndex=0", "Calculated-CreepLastIndex1=0",
                                                 "Calculated-CreepLastIndex2=0", "Calculated-CreepMovement100=0",
                                                 "Calculated-CreepMovement200=0", "Calculated-CreepMeasurement100=0",
                                                 "Calculated-CreepMeasurement200=0", "Calculated-CreepRateMax=0",
                                                 "Calculated-CreepRateMin=0", "Calculated-CreepRateLRSlope=0",
                                                 "Calculated-CreepRateLRYIntercept=0", "Calculated-CreepRateLRr=0",
                                                 "Calculated-CreepWarning=false", "Calculated-LoadMovement01=",
                                                 "Calculated-SummaryConclusion="};
}

void TEvaluation::movements_data()
{
    addColumns();
    const Fields base = Fields{"TestSubject=Soil Nail", "TestType=Verification", "LoadScheduleNoteA=5"};
    // Movement is measured from the first reading: 0.35 - 0.1 = 0.25 at step 05, where hold 1
    // starts. Creep is measured from that step: 0.352 - 0.35 = 0.002. A rate is the change since
    // the reading before, divided by the minutes between, so 0.0005 over 1 minute for the third.
    // The lowest rate stays at 0 because it starts there and no rate is negative.
    QTest::newRow("worked example")
        << base + steps({"AL", "0.25", "0.50", "0.75", "1.00"}, {0.1, 0.15, 0.2, 0.3, 0.35})
               + hold(1, {1, 2, 3}, {0.352, 0.353, 0.3535})
        << false
        << QStringList{"Calculated-LoadLastDataIndex=5", "Calculated-LoadMovement01=0",
                       "Calculated-LoadMovement05=0.25", "Calculated-CreepMovement100=0.25",
                       "Calculated-CreepMeasurement100=0.35", "Calculated-CreepLastIndex1=3",
                       "Calculated-CreepMovement101=0.252", "Calculated-CreepMovement102=0.253",
                       "Calculated-CreepMovement103=0.2535", "Calculated-CreepDelta101=0.002",
                       "Calculated-CreepDelta102=0.003", "Calculated-CreepDelta103=0.0035",
                       "Calculated-CreepRate101=0.002", "Calculated-CreepRate102=0.001",
                       "Calculated-CreepRate103=0.0005", "Calculated-CreepRateMax=0.002", "Calculated-CreepRateMin=0",
                       "Calculated-CreepDelta104="};
    QTest::newRow("no readings") << base + steps({"AL", "0.25"}, {}) << false
                                 << QStringList{"Calculated-LoadLastDataIndex=0", "Calculated-LoadMovement01=",
                                                "Calculated-CreepRateMax=0", "Calculated-CreepRateMin=0"};
    // The first reading is its own reference, so its movement is 0 and counts as data.
    QTest::newRow("only the first reading") << base + steps({"AL", "0.25"}, {0.2}) << false
                                            << QStringList{"Calculated-LoadLastDataIndex=1",
                                                           "Calculated-LoadMovement01=0",
                                                           "Calculated-LoadMovement02="};
    // A reading of 0 is a value and not a missing one, so it gives a movement of 0 - 0.2 = -0.2.
    QTest::newRow("reading 0 counts") << base + steps({"AL", "0.25"}, {0.2, 0}) << false
                                      << QStringList{"Calculated-LoadLastDataIndex=2", "Calculated-LoadMovement02=-0.2"};
    // The last data index stops at the step before the first gap. Step 04 has a reading, but it
    // gets no movement.
    QTest::newRow("gap at step 03")
        << base + steps({"AL", "0.25", "0.50", "0.75"}, {0.1, 0.2, kNone, 0.4}) << false
        << QStringList{"Calculated-LoadLastDataIndex=2", "Calculated-LoadMovement02=0.1",
                       "Calculated-LoadMovement04="};
    // Holds follow the same rule as load steps: reading 07 is missing, so the hold ends at 06
    // although the count is 10 and reading 08 exists.
    QTest::newRow("creep reading after a gap is ignored")
        << base + noStart()
               + hold(1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, kNone, 0.8}, 10)
        << false
        << QStringList{"Calculated-CreepLastIndex1=6", "Calculated-CreepDelta106=0.6", "Calculated-CreepDelta108=",
                       "Calculated-CreepRate108="};
    // Note A selects step 02 with reading 0.5 and movement 0.5 - 0.1 = 0.4. Hold 2 has the same
    // reading at 20 minutes, so its creep is 0. Using note B would give a start of 0.1.
    QTest::newRow("proof: hold 2 starts where hold 1 starts")
        << Fields{"TestSubject=Soil Nail", "TestType=Proof", "LoadScheduleNoteA=2", "LoadScheduleNoteB=1"}
               + steps({"AL", "1.00"}, {0.1, 0.5}) + hold(2, {20}, {0.5})
        << false
        << QStringList{"Calculated-CreepMovement200=0.4", "Calculated-CreepMeasurement200=0.5",
                       "Calculated-CreepDelta201=0", "Calculated-CreepMovement201=0.4"};
    // The same notes in a verification test: hold 2 starts at step 01 with reading 0.1 and
    // movement 0, so its creep is 0.11 - 0.1 = 0.01 after one minute.
    QTest::newRow("verification: hold 2 starts at note b")
        << Fields{"TestSubject=Soil Nail", "TestType=Verification", "LoadScheduleNoteA=2", "LoadScheduleNoteB=1"}
               + steps({"AL", "1.00"}, {0.1, 0.5}) + hold(2, {1}, {0.11})
        << false
        << QStringList{"Calculated-CreepMovement200=0", "Calculated-CreepMeasurement200=0.1",
                       "Calculated-CreepDelta201=0.01", "Calculated-CreepRate201=0.01"};
    // Falling readings give negative rates, -0.002 and -0.004. The highest rate is the first, 0.01
    // from minute 0 to minute 1.
    QTest::newRow("decreasing readings")
        << base + noStart() + hold(1, {1, 2, 3}, {0.01, 0.008, 0.004}) << false
        << QStringList{"Calculated-CreepRate102=-0.002", "Calculated-CreepRate103=-0.004",
                       "Calculated-CreepRateMin=-0.004", "Calculated-CreepRateMax=0.01"};
    // The first rate is taken from minute 0, so a first time of 0 leaves nothing to divide by and
    // the rate stays empty. The creep itself is still filled, and the next rate is 0.004 / 2 =
    // 0.002.
    QTest::newRow("time 0 at reading 01")
        << base + noStart() + hold(1, {0, 2, 4}, {0.01, 0.014, 0.016}) << false
        << QStringList{"Calculated-CreepDelta101=0.01", "Calculated-CreepRate101=",
                       "Calculated-CreepRate102=0.002", "Calculated-CreepRate103=0.001"};
    // Note A points to step 05, which has no reading. The start is then 0 and the reading itself
    // becomes the creep, 0.36.
    QTest::newRow("note a at a step without reading")
        << base + steps({"AL", "0.25", "0.50", "0.75", "1.00"}, {0.1, 0.2}) + hold(1, {1}, {0.36}) << false
        << QStringList{"Calculated-CreepMovement100=0", "Calculated-CreepMeasurement100=0",
                       "Calculated-CreepDelta101=0.36"};
    // Step 05 has a reading but lies after the gap at step 03, so it has no movement. The hold
    // takes 0.35 as its starting reading and 0 as its starting movement, which makes creep and
    // movement both 0.36 - 0.35 = 0.01.
    QTest::newRow("note a after a gap")
        << base + steps({"AL", "0.25", "0.50", "0.75", "1.00"}, {0.1, 0.2, kNone, 0.3, 0.35})
               + hold(1, {1}, {0.36})
        << false
        << QStringList{"Calculated-CreepMovement100=0", "Calculated-CreepMeasurement100=0.35",
                       "Calculated-CreepMovement101=0.01", "Calculated-CreepDelta101=0.01"};
    // Times a load schedule editor never writes but an imported record can hold.
    QTest::newRow("empty time: no rate there or next")
        << base + noStart() + hold(1, {1, kNoTime, 3, 4}, {0.01, 0.02, 0.03, 0.035}) << false
        << QStringList{"Calculated-CreepDelta102=0.02", "Calculated-CreepRate102=", "Calculated-CreepRate103=",
                       "Calculated-CreepRate104=0.005", "Calculated-CreepRateMax=0.01"};
    // Text that is not a number is treated as an empty time: no rate at that reading, nor at the
    // next one, which would need it as its start. The creep does not depend on time and is kept.
    QTest::newRow("non-numeric time")
        << base + noStart() + hold(1, {1, 2, 3}, {0.01, 0.02, 0.03})
               + Fields{"LoadScheduleCreep1Time02=x"}
        << false << QStringList{"Calculated-CreepRate102=", "Calculated-CreepRate103=", "Calculated-CreepDelta103=0.03"};
    // Two readings at minute 2 are 0 minutes apart, so the second gets no rate. The next one is
    // measured from it as usual: 0.005 over 1 minute.
    QTest::newRow("repeated time: no rate, no division by zero")
        << base + noStart() + hold(1, {1, 2, 2, 3}, {0.01, 0.02, 0.025, 0.03}) << false
        << QStringList{"Calculated-CreepRate102=0.01", "Calculated-CreepRate103=", "Calculated-CreepRate104=0.005"};
    // From minute 5 to minute 3 the difference is negative, and no rate is given. The rate before
    // it is 0.01 / 4 = 0.0025.
    QTest::newRow("time going back: no rate")
        << base + noStart() + hold(1, {1, 5, 3}, {0.01, 0.02, 0.03}) << false
        << QStringList{"Calculated-CreepRate102=0.0025", "Calculated-CreepRate103="};
    // A continued hold: the first rate of hold 2 runs from hold 1's last reading, not from minute 0.
    QTest::newRow("hold 2 continues hold 1's rates")
        << Fields{"TestSubject=Soil Nail", "TestType=Proof"} + noStart()
               + hold(1, {1, 5, 10}, {0.01, 0.02, 0.03}) + hold(2, {20, 30}, {0.032, 0.033})
        << false << QStringList{"Calculated-CreepRate201=0.0002", "Calculated-CreepRate202=0.0001"};
    // Hold 1 has a time of 10 minutes but no reading there, so its last usable one is 0.02 at
    // minute 5. The rate is (0.025 - 0.02) / (15 - 5) = 0.0005.
    QTest::newRow("hold 2 continues from hold 1's last reading with a delta")
        << Fields{"TestSubject=Ground Anchor"} + noStart() + hold(1, {1, 5, 10}, {0.01, 0.02, kNone})
               + hold(2, {15}, {0.025})
        << false << QStringList{"Calculated-CreepLastIndex1=2", "Calculated-CreepRate201=0.0005"};
    // Without a reading in hold 1 there is nothing to continue, so the rate is 0.03 / 15 = 0.002
    // from minute 0.
    QTest::newRow("hold 2 after an empty hold 1 starts at minute 0")
        << Fields{"TestSubject=Ground Anchor"} + noStart() + hold(1, {1}, {kNone}) + hold(2, {15}, {0.03})
        << false << QStringList{"Calculated-CreepRate201=0.002"};
}

void TEvaluation::pullout_data()
{
    addColumns();
    const Fields nail = soilNailVerification();
    const QString missing = QStringLiteral("Missing Load Test Movement data.") + kBreak;
    // Without load steps there is nothing to judge. The recorded failure pressure is not evaluated
    // either, so force and result stay empty.
    QTest::newRow("no load schedule")
        << nail + Fields{"LoadScheduleLoadCount=0", "MeasurementLoadFailurePressure=5000"} << false
        << QStringList{"Calculated-SummaryPulloutError=" + missing, "Calculated-SummaryPulloutResult=",
                       "Calculated-SummaryPulloutEquation=", "Calculated-LoadFailureForce="};
    // The count is 5 and reading 05 is empty, so the result stays open. The reading at step 06
    // lies past the count and does not make up for it.
    QTest::newRow("reading missing within the count")
        << nail + steps({"AL", "0.25", "0.50", "0.75", "1.00"}, {0.0, 0.1, 0.2, 0.3, kNone, 0.5}) << false
        << QStringList{"Calculated-SummaryPulloutError=" + missing, "Calculated-SummaryPulloutResult="};
    // Steps 06 and later are empty, but the schedule ends at 05, so the data counts as complete.
    QTest::newRow("reading missing beyond the count")
        << nail + steps({"AL", "0.25", "0.50", "0.75", "1.00"}, {0.0, 0.1, 0.2, 0.3, 0.4}) << false
        << QStringList{"Calculated-SummaryPulloutError=", "Calculated-SummaryPulloutResult=OK"};
    QTest::newRow("no failure recorded")
        << nail << false
        << QStringList{"Calculated-SummaryPulloutError=",
                       "Calculated-SummaryPulloutEquation=Failure Gauge Presssure not recorded",
                       "Calculated-SummaryPulloutResult=OK", "Calculated-LoadFailureForce="};
    // T = 40 kips.
    const Fields failed = nail + Fields{"SoilNailPulloutResistanceQb=4", "SoilNailBondedLengthLb=10",
                                        "MeasurementLoadFailurePressure=5000"};
    // The force is 0.01 x 5000 + 2 = 52 kips, and 52 / 40 = 1.30 T. A recorded failure gives NG
    // even though the load is above T.
    QTest::newRow("example")
        << failed << false
        << QStringList{"Calculated-LoadFailureForce=52.00",
                       "Calculated-SummaryPulloutEquation=Failure Load = 52.00 kips (1.30 T) at 5000 psi gauge "
                       "pressure.",
                       "Calculated-SummaryPulloutResult=NG"};
    // The force is worked out from the pressure as stored, 4999.6 + 2 = 5001.60, while the
    // sentence rounds the pressure to 5000. Using the rounded pressure would give 5002.00.
    QTest::newRow("pressure rounded in the text only")
        << failed + Fields{"MeasurementLoadFailurePressure=4999.6", "EquipmentSlopeForce=1"} << false
        << QStringList{"Calculated-LoadFailureForce=5001.60",
                       "Calculated-SummaryPulloutEquation=Failure Load = 5001.60 kips (125.04 T) at 5000 psi gauge "
                       "pressure."};
    // This method gives pressure as a function of force, so the line is inverted: 3000 / 50 = 60
    // kips, and 60 / 50 = 1.20 T.
    QTest::newRow("ground anchor through the pressure line")
        << groundAnchor() + Fields{"GroundAnchorFTL=50", "MeasurementLoadFailurePressure=3000"} << false
        << QStringList{"Calculated-SummaryPulloutEquation=Failure Load = 60.00 kips (1.20 T) at 3000 psi gauge "
                       "pressure.",
                       "Calculated-SummaryPulloutResult=NG"};
    // A pressure of 0 differs from an empty field. It counts as a failure and gives the intercept,
    // 2.00 kips.
    QTest::newRow("failure pressure 0 is recorded")
        << failed + Fields{"MeasurementLoadFailurePressure=0"} << false
        << QStringList{"Calculated-LoadFailureForce=2.00", "Calculated-SummaryPulloutResult=NG"};
    // An unknown method gives no force, and the sentence says so. The result is still NG, because
    // it rests on the failure being recorded and not on its size.
    QTest::newRow("no conversion for the failure force")
        << failed + Fields{"EquipmentTestMethod=Other"} << false
        << QStringList{"Calculated-LoadFailureForce=",
                       "Calculated-SummaryPulloutEquation=Failure Load unknown (no calibration conversion) at 5000 "
                       "psi gauge pressure.",
                       "Calculated-SummaryPulloutResult=NG", "Calculated-SummaryConclusion=NG"};
    // The inverted line would divide by 0, so the force stays empty. The slope of the other line
    // is filled, but it is not used as a substitute.
    QTest::newRow("slope the method needs is 0")
        << groundAnchor() + Fields{"EquipmentSlopePressure=0", "EquipmentSlopeForce=0.02",
                                   "MeasurementLoadFailurePressure=3000"}
        << false
        << QStringList{"Calculated-LoadFailureForce=", "Calculated-SummaryPulloutResult=NG"};
    // Another subject has no test load to divide by. The force in kips is still given, and the
    // sentence marks T as unknown.
    QTest::newRow("no design load")
        << failed + Fields{"TestSubject=Rock Bolt"} << false
        << QStringList{"Calculated-LoadFailureForce=52.00",
                       "Calculated-SummaryPulloutEquation=Failure Load = 52.00 kips (T unknown) at 5000 psi gauge "
                       "pressure.",
                       "Calculated-SummaryPulloutResult=NG"};
}

void TEvaluation::elongation_data()
{
    addColumns();
    const Fields nail = soilNailVerification();
    // The free length is (30 - 15) x 12 + 24 + 4 = 208 in, and the elongation is 55 x 208 / (29000
    // x 0.7853975) = 0.502 in. The measured 0.6 is 119 percent of that. The area uses pi as
    // 3.14159; full precision would differ by about 8e-7, which is more than the tolerance of
    // check(). A percentage without a remark ends in two blanks.
    QTest::newRow("soil nail example, inches")
        << nail << false
        << QStringList{"Calculated-SummaryElongationError=",
                       "Calculated-SummaryElongationEquation1=(0.700 - 0.100) = 0.600 in",
                       "Calculated-SummaryElongationEquation2=(60.00 kips - 5.00 kips)[(30.00 ft - 15.00 ft)(12 "
                       "in/ft) + 24.000 in + 4.000 in]",
                       QStringLiteral("Calculated-SummaryElongationEquation3=(29000 ksi)(1/4)(pi)(1.000 in)\u00B2"),
                       "Calculated-SummaryElongationEquation4=0.502 in",
                       "Calculated-SummaryElongationEquation5=119%  ", "Calculated-SummaryElongationResult=OK",
                       "Calculated-SummaryElongationDeltaM=0.6",
                       "Calculated-SummaryElongationDeltaT=" + num(55.0 * 208 / (29000 * 0.7853975))};
    // Just the sentences change with the unit. The measured and theoretical values in their own
    // fields stay in inches.
    QTest::newRow("soil nail example, thou")
        << nail << true
        << QStringList{"Calculated-SummaryElongationEquation1=(700 - 100) = 600 thou",
                       "Calculated-SummaryElongationEquation4=502 thou",
                       "Calculated-SummaryElongationDeltaM=0.6", "Calculated-SummaryElongationResult=OK"};
    QTest::newRow("ground anchor, inches")
        << groundAnchor() << false
        << QStringList{"Calculated-SummaryElongationEquation1=(0.900 - 0.000) = 0.900 in",
                       "Calculated-SummaryElongationEquation2=(100.00 kips - 10.00 kips)[(24.00 ft)(12 in/ft) + "
                       "2.000 in + 0.000 in]",
                       QStringLiteral("Calculated-SummaryElongationEquation3=(29000 ksi)(0.900 inches\u00B2)(1)"),
                       "Calculated-SummaryElongationEquation4=1.000 in", "Calculated-SummaryElongationDeltaT=1",
                       "Calculated-SummaryElongationEquation5=90%  ", "Calculated-SummaryElongationResult=OK"};
    QTest::newRow("ground anchor, thou")
        << groundAnchor() << true
        << QStringList{"Calculated-SummaryElongationEquation1=(900 - 0) = 900 thou",
                       "Calculated-SummaryElongationEquation4=1000 thou"};
    // 120.51 rounds to 121, which is above the 120 allowed. The result is a warning, and the
    // conclusion is left empty instead of NG.
    QTest::newRow("warning")
        << groundAnchor(1.2051) << false
        << QStringList{"Calculated-SummaryElongationEquation5=121%  exceeds 120%",
                       "Calculated-SummaryElongationResult=WARNING", "Calculated-SummaryConclusion="};
    // The limits are applied to the rounded percentage: 79.5 becomes 80 and just passes.
    QTest::newRow("79.5 percent rounds up to OK")
        << groundAnchor(0.795) << false
        << QStringList{"Calculated-SummaryElongationEquation5=80%  ", "Calculated-SummaryElongationResult=OK"};
    QTest::newRow("79.49 percent is NG")
        << groundAnchor(0.7949) << false
        << QStringList{"Calculated-SummaryElongationEquation5=79%  ", "Calculated-SummaryElongationResult=NG"};
    // A half above an even number rounds down, so 120.5 becomes 120 and stays within the limit.
    QTest::newRow("120.5 percent stays OK")
        << groundAnchor(1.205) << false
        << QStringList{"Calculated-SummaryElongationEquation5=120%  ", "Calculated-SummaryElongationResult=OK"};
    QTest::newRow("140.5 percent stays a warning")
        << groundAnchor(1.405) << false
        << QStringList{"Calculated-SummaryElongationEquation5=140%  exceeds 120%",
                       "Calculated-SummaryElongationResult=WARNING"};
    // Above 140 the result turns from a warning into NG, and the remark about 120 percent is
    // dropped from the sentence.
    QTest::newRow("140.51 percent is NG")
        << groundAnchor(1.4051) << false
        << QStringList{"Calculated-SummaryElongationEquation5=141%  ", "Calculated-SummaryElongationResult=NG"};
    // The reading at the end is larger than the one at the highest load, 0.1 - 0.3 = -0.2 in. The
    // negative percentage is printed and fails.
    QTest::newRow("negative measured elongation")
        << groundAnchor() + steps({"AL", "1.00", "AL"}, {0, 0.1, 0.3}) << false
        << QStringList{"Calculated-SummaryElongationDeltaM=-0.2", "Calculated-SummaryElongationEquation5=-20%  ",
                       "Calculated-SummaryElongationResult=NG"};
    // Steps 02 and 03 both carry the highest load. The later one is used, with reading 0.9 and not
    // 0.5.
    QTest::newRow("a tie goes to the later step")
        << groundAnchor() + steps({"AL", "1.00", "1.00", "AL"}, {0, 0.5, 0.9, 0}) << false
        << QStringList{"Calculated-SummaryElongationEquation1=(0.900 - 0.000) = 0.900 in"};
    // The highest and the last load are the same, so the theoretical elongation is 0. The
    // percentage is then set to 0 and fails, with no division by 0.
    QTest::newRow("no load difference")
        << groundAnchor() + steps({"1.00", "1.00"}, {0, 0.5}) << false
        << QStringList{"Calculated-SummaryElongationDeltaT=0", "Calculated-SummaryElongationEquation5=0%  ",
                       "Calculated-SummaryElongationResult=NG"};
    // Zero is a valid thickness and must be entered. An empty field is an error, which leaves the
    // result and the sentences empty.
    QTest::newRow("shotcrete 0 passes, empty fails")
        << nail + Fields{"TestShotcreteThickness="} << false
        << QStringList{"Calculated-SummaryElongationError=Shotcrete Thickness is missing. Enter zero if not used."
                           + kBreak,
                       "Calculated-SummaryElongationResult=", "Calculated-SummaryElongationEquation1="};
    // The messages are collected and not cut off at the first one. Their order is fixed and the
    // texts are joined without a separator beyond the break that ends each. A nail length of 0 and
    // a negative resistance count as missing.
    QTest::newRow("soil nail, everything missing in order")
        << nail
               + Fields{"SoilNailBondedLengthLb=", "SoilNailPulloutResistanceQb=-1", "TestShotcreteThickness=",
                        "EquipmentJackingLength=", "SoilNailLength=0", "SoilNailBarDiameter=", "MeasurementLoad03="}
        << false
        << QStringList{"Calculated-SummaryElongationError=Missing Load Test Movement data." + kBreak
                       + "Bonded Length Lb is missing, negative, or zero." + kBreak
                       + "Pullout Resistance Qb is missing, negative, or zero." + kBreak
                       + "Shotcrete Thickness is missing. Enter zero if not used." + kBreak
                       + "Ram Jacking Length is missing. Enter zero if not used." + kBreak
                       + "Nail Length is missing, negative, or zero." + kBreak
                       + "Bar Diameter is missing, negative, or zero." + kBreak,
                       "Calculated-SummaryElongationResult=", "Calculated-SummaryElongationDeltaM="};
    // The diameter is taken from the start of the text, so "1.000 inches - #8" gives 1.000 while
    // "#8 bar" gives nothing.
    QTest::newRow("bar diameter not a number")
        << nail + Fields{"SoilNailBarDiameter=#8 bar"} << false
        << QStringList{"Calculated-SummaryElongationError=Bar Diameter is missing, negative, or zero." + kBreak};
    // The anchor has its own list in its own order. With the highest-load reading gone it ends in
    // a second message about movements, on top of the one that opens the list.
    QTest::newRow("ground anchor, everything missing in order")
        << groundAnchor()
               + Fields{"TestShotcreteThickness=", "EquipmentJackingLength=", "GroundAnchorNumberOfStrands=0",
                        "GroundAnchorAreaOfOneStrand=", "GroundAnchorUnbondedLength=-2", "GroundAnchorFTL=",
                        "MeasurementLoad02="}
        << false
        << QStringList{"Calculated-SummaryElongationError=Missing Load Test Movement data." + kBreak
                       + "Shotcrete Thickness is missing. Enter zero if not used." + kBreak
                       + "Ram Jacking Length is missing. Enter zero if not used." + kBreak
                       + "Number of Strands is missing, negative, or zero." + kBreak
                       + "Area of One Strand is missing, negative, or zero." + kBreak
                       + "Unbonded Length is missing, negative, or zero." + kBreak
                       + "PTL missing, negative, or zero." + kBreak + "Missing Movement measurements." + kBreak};
    // An empty count is treated like a schedule without steps. The list holds this one message,
    // without the closing one on movements.
    QTest::newRow("ground anchor without load schedule")
        << groundAnchor() + Fields{"LoadScheduleLoadCount="} << false
        << QStringList{"Calculated-SummaryElongationError=Missing Load Test Movement data." + kBreak};
}

void TEvaluation::elongationRounding_data()
{
    QTest::addColumn<double>("q");
    QTest::addColumn<int>("percent");
    QTest::newRow("79.5") << 79.5 << 80;
    QTest::newRow("79.49") << 79.49 << 79;
    QTest::newRow("80.5") << 80.5 << 80;
    QTest::newRow("120.5") << 120.5 << 120;
    QTest::newRow("120.51") << 120.51 << 121;
    QTest::newRow("120.6") << 120.6 << 121;
    QTest::newRow("140.5") << 140.5 << 140;
    QTest::newRow("140.51") << 140.51 << 141;
    QTest::newRow("-20.7") << -20.7 << -20;
    QTest::newRow("huge") << 1e300 << 1000000000;
}

void TEvaluation::elongationRounding()
{
    QFETCH(double, q);
    QFETCH(int, percent);
    // The cast is needed because QCOMPARE wants both sides to have the same type.
    QCOMPARE(elongationPercent(q), static_cast<long long>(percent));
}

void TEvaluation::creep_data()
{
    addColumns();
    const Fields snv = soilNailVerification();
    // Without notes the holds start at 0, so the readings given below are the creep values
    // themselves.
    const Fields snvRaw = snv + noStart();
    const QList<int> verificationTimes{1, 2, 3, 5, 6, 10, 20, 30, 45, 60};
    // Builds a hold from its creep at 6 and at 60 minutes. After minute 6 the values follow 0.3,
    // 0.6, 0.8 and 0.9 of the rise, which makes the rates fall steadily, so that the rate check
    // passes and the limit alone decides. With at6 at 0 the earlier values are negative.
    auto verification = [&](double at6, double at60) {
        return snvRaw + hold(1, verificationTimes,
                             {at6 - 0.004, at6 - 0.003, at6 - 0.002, at6 - 0.001, at6, at6 + 0.3 * (at60 - at6),
                              at6 + 0.6 * (at60 - at6), at6 + 0.8 * (at60 - at6), at6 + 0.9 * (at60 - at6), at60});
    };
    // The limit is strict here, while the proof test allows 0.080 itself.
    const QString specV = "Measured creep from 6 minutes to 60 minutes < 0.080 inches.";
    const QString specVThou = "Measured creep from 6 minutes to 60 minutes < 80 thou.";
    const QString rateSpec =
        "Creep rate is linear or decreasing in time on a logarithmic scale from 6 minutes to 60 minutes.";

    // Three checks follow one another: total creep, the trend of the rate and the completeness of
    // hold 2. The creep is 0.722 - 0.7 = 0.022 less 0.708 - 0.7 = 0.008. The falling rates give a
    // negative slope.
    QTest::newRow("verification passes, inches")
        << snv << false
        << QStringList{"Calculated-SummaryCreepSpec1=" + specV,
                       "Calculated-SummaryCreepEquation1=(0.022 - 0.008) = 0.014 in",
                       "Calculated-SummaryCreepResult1=OK", "Calculated-SummaryCreepSpec2=" + rateSpec,
                       "Calculated-SummaryCreepResult2=OK", "Calculated-CreepRateLRSlope<0",
                       "Calculated-SummaryCreepSpec3=Collect additional creep measurements from 1 minute to 10 "
                       "minutes.",
                       "Calculated-SummaryCreepEquation3=No missing data.", "Calculated-SummaryCreepResult3=OK",
                       "Calculated-SummaryCreepResult=OK", "Calculated-SummaryCreepError1=",
                       "Calculated-SummaryCreepError3=", "Calculated-CreepWarning=false",
                       "Calculated-SummaryConclusion=OK"};
    QTest::newRow("verification passes, thou")
        << snv << true
        << QStringList{"Calculated-SummaryCreepSpec1=" + specVThou,
                       "Calculated-SummaryCreepEquation1=(22 - 8) = 14 thou"};
    // The three numbers are rounded one by one from the stored values: 89.6 to 90, 12.4 to 12 and
    // 77.2 to 77. The printed line need not add up, and the check uses the unrounded difference.
    QTest::newRow("verification: each value rounded separately in thou")
        << snvRaw + hold(1, {6, 60}, {0.0124, 0.0896}) << true
        << QStringList{"Calculated-SummaryCreepEquation1=(90 - 12) = 77 thou", "Calculated-SummaryCreepResult1=OK"};
    // Exactly 0.080 is not below the limit. The failure ends the evaluation, so the second
    // specification and its result stay empty.
    QTest::newRow("verification: 0.080 fails")
        << verification(0, 0.08) << false
        << QStringList{"Calculated-SummaryCreepEquation1=(0.080 - 0.000) = 0.080 in",
                       "Calculated-SummaryCreepResult1=NG", "Calculated-SummaryCreepResult=NG",
                       "Calculated-SummaryCreepSpec2=", "Calculated-SummaryCreepResult2=",
                       "Calculated-SummaryConclusion=NG"};
    // The comparison uses the value itself and not its three printed decimals, where 0.0799 would
    // look like 0.080.
    QTest::newRow("verification: 0.0799 passes")
        << verification(0, 0.0799) << false
        << QStringList{"Calculated-SummaryCreepResult1=OK", "Calculated-SummaryCreepSpec2=" + rateSpec};
    // The specification is still written, so the reader sees what could not be checked. The result
    // is empty and not NG, and the conclusion stays open with it.
    QTest::newRow("verification: no 60-minute entry")
        << snvRaw + hold(1, {1, 2, 3, 5, 6, 10, 20, 30, 45}, {0.001, 0.002, 0.003, 0.004, 0.005, 0.006, 0.007, 0.008, 0.009})
        << false
        << QStringList{"Calculated-SummaryCreepError1=Missing Creep data from 6 to 60 minutes.",
                       "Calculated-SummaryCreepSpec1=" + specV, "Calculated-SummaryCreepEquation1=",
                       "Calculated-SummaryCreepResult1=", "Calculated-SummaryCreepResult=",
                       "Calculated-SummaryConclusion="};
    // Reading 08 belongs to minute 30, between the two ends. Both ends exist, but the span must
    // have no gap.
    QTest::newRow("verification: reading missing within the span")
        << verification(0.01, 0.03) + Fields{"MeasurementCreep108="} << false
        << QStringList{"Calculated-SummaryCreepError1=Missing Creep data from 6 to 60 minutes.",
                       "Calculated-SummaryCreepResult="};
    // The span is complete, but its readings lie after a gap and have no creep delta.
    QTest::newRow("verification: span after a gap is not judged on zeros")
        << verification(0.01, 0.2) + Fields{"MeasurementCreep102="} << false
        << QStringList{"Calculated-SummaryCreepError1=Missing Creep data from 6 to 60 minutes.",
                       "Calculated-SummaryCreepEquation1=", "Calculated-SummaryCreepResult1=",
                       "Calculated-SummaryCreepResult=", "Calculated-SummaryConclusion="};
    // Entry 11 at 70 minutes has no reading. The span ends at 60, so this does not count as
    // missing data.
    QTest::newRow("verification: empty reading after the span does not matter")
        << verification(0.01, 0.03) + Fields{"LoadScheduleCreep1Count=11", "LoadScheduleCreep1Time11=70"} << false
        << QStringList{"Calculated-SummaryCreepError1=", "Calculated-SummaryCreepResult1=OK"};
    // The total, 0.024 - 0.0101, is well below the limit, so the first check passes. The rates
    // climb from 0.0001 to 0.0004 per minute, so the fitted slope is positive and the second check
    // fails. The third is then not reached.
    QTest::newRow("verification: increasing creep rate fails")
        << snvRaw + hold(1, {5, 6, 10, 20, 30, 45, 60}, {0.01, 0.0101, 0.0105, 0.012, 0.014, 0.018, 0.024}) << false
        << QStringList{"Calculated-SummaryCreepResult1=OK", "Calculated-CreepRateLRSlope>0",
                       "Calculated-SummaryCreepEquation2=Slope of best fit line = 0.000005 creep rate is increasing",
                       "Calculated-SummaryCreepResult2=NG", "Calculated-SummaryCreepResult=NG",
                       "Calculated-SummaryCreepSpec3="};
    {
        // Rates rising by 4e-7 per minute: the slope prints as zero but still fails.
        QList<int> times{6, 16, 26, 36, 46, 56};
        // The readings are built backwards from the wanted rates. Each adds the rate at its time
        // multiplied by the minutes since the one before, so the pass must find rates that lie
        // exactly on a line.
        QList<double> readings;
        double d = 0, prev = 0;
        for (int t : times) {
            // At minute 6 the rate is 1e-4 + 4e-7 x 6 = 1.024e-4 over 6 minutes, because prev
            // starts at 0 just as the pass starts the first rate at minute 0.
            d += (1e-4 + 4e-7 * t) * (t - prev);
            prev = t;
            readings << d;
        }
        // The fit must return the line used above: slope 4e-7, intercept 1e-4 and a correlation of
        // 1. Six decimals show the slope as zero, so the verdict has to come from its sign and not
        // from the printed text.
        QTest::newRow("verification: tiny positive slope fails")
            << snvRaw + hold(1, times + QList<int>{60}, readings + QList<double>{d + (1e-4 + 4e-7 * 60) * 4})
            << false
            << QStringList{"Calculated-SummaryCreepEquation2=Slope of best fit line = 0.000000 creep rate is "
                           "increasing",
                           "Calculated-SummaryCreepResult2=NG", "Calculated-CreepRateLRSlope=4e-7",
                           "Calculated-CreepRateLRYIntercept=1e-4", "Calculated-CreepRateLRr=1"};
    }
    // The first reading has no time, so the 6-minute reading has no rate either: one point, D = 0.
    QTest::newRow("verification: a single point on the line")
        << snvRaw + hold(1, {kNoTime, 6, 60}, {0.001, 0.002, 0.01}) << false
        << QStringList{"Calculated-SummaryCreepResult1=OK", "Calculated-CreepRate102=",
                       "Calculated-CreepRateLRSlope=0", "Calculated-CreepRateLRYIntercept=0",
                       "Calculated-CreepRateLRr=0",
                       "Calculated-SummaryCreepEquation2=Slope of best fit line = 0.000000 creep rate is decreasing.",
                       "Calculated-SummaryCreepResult2=OK"};
    // A gap in hold 2 makes the third check NG, unlike a gap in hold 1, which leaves the result
    // open.
    QTest::newRow("verification: hold 2 incomplete")
        << snv + Fields{"MeasurementCreep203="} << false
        << QStringList{"Calculated-SummaryCreepEquation3=Missing Creep data from 1 to 10 minutes.",
                       "Calculated-SummaryCreepResult3=NG", "Calculated-SummaryCreepResult=NG"};
    // With no readings scheduled in hold 2, nothing can be missing and the third check passes.
    QTest::newRow("verification: no hold 2")
        << snv + Fields{"LoadScheduleCreep2Count=0"} << false
        << QStringList{"Calculated-SummaryCreepEquation3=No missing data.", "Calculated-SummaryCreepResult3=OK",
                       "Calculated-SummaryCreepResult=OK"};
    // A negative creep value sets the warning but does not change the result. This one lies at
    // minute 1, before the judged span.
    QTest::newRow("verification: negative creep warns")
        << verification(0.01, 0.03) + Fields{"MeasurementCreep101=-0.001"} << false
        << QStringList{"Calculated-CreepWarning=true", "Calculated-SummaryCreepResult=OK"};
    // Hold 2 starts from reading 0.5, so 0.4 gives a creep of -0.1. The warning covers both holds.
    QTest::newRow("verification: negative creep in hold 2 warns once evaluated")
        << snv + Fields{"MeasurementCreep202=0.4"} << false
        << QStringList{"Calculated-CreepWarning=true", "Calculated-SummaryCreepResult=OK"};

    // Proof: creep from 1 to 10 minutes up to 0.080 inclusive.
    const Fields proofRaw = soilNailProof() + noStart();
    const QList<int> proofTimes{1, 2, 3, 4, 5, 6, 10};
    // The creep at minute 1 is 0, so at10 is the whole amount judged from 1 to 10 minutes. At
    // minute 6 it is 0.8 x at10, which is where the extended check starts.
    auto proof = [&](double at10) {
        return proofRaw + hold(1, proofTimes, {0, 0.2 * at10, 0.4 * at10, 0.6 * at10, 0.7 * at10, 0.8 * at10, at10});
    };
    // The creep is 0.010 - 0.002 = 0.008. A pass here ends the evaluation, so the specifications
    // for the extended hold stay empty even though hold 2 is filled.
    QTest::newRow("proof passes")
        << soilNailProof() << false
        << QStringList{"Calculated-SummaryCreepSpec1=Measured creep from 1 minutes to 10 minutes <= 0.080 inches.",
                       "Calculated-SummaryCreepEquation1=(0.010 - 0.002) = 0.008 in",
                       "Calculated-SummaryCreepResult1=OK", "Calculated-SummaryCreepResult=OK",
                       "Calculated-SummaryCreepSpec2=", "Calculated-SummaryConclusion=OK"};
    QTest::newRow("proof spec in thou")
        << soilNailProof() << true
        << QStringList{"Calculated-SummaryCreepSpec1=Measured creep from 1 minutes to 10 minutes <= 80 thou.",
                       "Calculated-SummaryCreepEquation1=(10 - 2) = 8 thou"};
    // The proof limit includes 0.080, so this passes where the verification test with the same
    // value fails.
    QTest::newRow("proof: 0.080 passes") << proof(0.08) << false
                                         << QStringList{"Calculated-SummaryCreepResult1=OK",
                                                        "Calculated-SummaryCreepResult=OK"};
    // A failed first check is not final. Creep from 6 minutes in hold 1 to 60 in hold 2 is 0.085 -
    // 0.0641 = 0.021, and the rate must not rise. When both pass, the result is OK although the
    // first line says NG.
    QTest::newRow("proof: 0.0801 goes on to 60 minutes")
        << proof(0.0801) + hold(2, {20, 30, 40, 50, 60}, {0.081, 0.082, 0.083, 0.084, 0.085}) << false
        << QStringList{"Calculated-SummaryCreepResult1=NG", "Calculated-SummaryCreepSpec2=" + specV,
                       "Calculated-SummaryCreepEquation2=(0.085 - 0.064) = 0.021 in",
                       "Calculated-SummaryCreepResult2=OK", "Calculated-SummaryCreepSpec3=" + rateSpec,
                       "Calculated-SummaryCreepResult3=OK", "Calculated-SummaryCreepResult=OK",
                       "Calculated-SummaryConclusion=OK"};
    // The extended creep is 152 - 0.8 x 90 = 80 thou, which is not below the limit. The rate check
    // is then skipped.
    QTest::newRow("proof: extended creep too large")
        << proof(0.09) + hold(2, {20, 30, 40, 50, 60}, {0.1, 0.11, 0.12, 0.13, 0.152}) << true
        << QStringList{"Calculated-SummaryCreepSpec2=" + specVThou,
                       "Calculated-SummaryCreepEquation2=(152 - 72) = 80 thou", "Calculated-SummaryCreepResult2=NG",
                       "Calculated-SummaryCreepResult=NG", "Calculated-SummaryCreepSpec3="};
    // The reading at 40 minutes is missing. The first check has failed, but the extension could
    // still pass, so the result stays empty and not NG.
    QTest::newRow("proof: extension missing")
        << proof(0.09) + hold(2, {20, 30, 40, 50, 60}, {0.1, 0.11, kNone, 0.13, 0.14}) << false
        << QStringList{"Calculated-SummaryCreepResult1=NG",
                       "Calculated-SummaryCreepError2=Missing Creep data from 20 to 60 minutes.",
                       "Calculated-SummaryCreepEquation2=", "Calculated-SummaryCreepResult2=",
                       "Calculated-SummaryCreepResult=", "Calculated-SummaryConclusion="};
    // Hold 2's first reading is missing: the 20-to-60 span is complete but has no creep deltas.
    QTest::newRow("proof: extension after a gap is not judged on zeros")
        << proof(0.09) + hold(2, {15, 20, 30, 40, 50, 60}, {kNone, 0.1, 0.11, 0.12, 0.13, 0.14}) << false
        << QStringList{"Calculated-SummaryCreepError2=Missing Creep data from 20 to 60 minutes.",
                       "Calculated-SummaryCreepEquation2=", "Calculated-SummaryCreepResult2=",
                       "Calculated-SummaryCreepResult="};
    // The extended creep needs the 6-minute value of hold 1 as its start. When it is absent, the
    // message is the same as for a gap in hold 2, which is complete here.
    QTest::newRow("proof: no 6-minute reading in hold 1")
        << proofRaw + hold(1, {1, 2, 3, 4, 5, 10}, {0, 0.02, 0.04, 0.06, 0.07, 0.09})
               + hold(2, {20, 30, 40, 50, 60}, {0.1, 0.11, 0.12, 0.13, 0.14})
        << false
        << QStringList{"Calculated-SummaryCreepResult1=NG",
                       "Calculated-SummaryCreepError2=Missing Creep data from 20 to 60 minutes.",
                       "Calculated-SummaryCreepResult="};
    // Entry 10 is not in the schedule, so the span has no end. The check stays open, with its
    // result empty.
    QTest::newRow("proof: missing 1 to 10 minutes")
        << proofRaw + hold(1, {1, 2, 3, 4, 5, 6}, {0, 0.01, 0.02, 0.03, 0.04, 0.05}) << false
        << QStringList{"Calculated-SummaryCreepError1=Missing Creep data from 1 to 10 minutes.",
                       "Calculated-SummaryCreepResult1=", "Calculated-SummaryCreepResult="};
    // As in the verification test, an entry after the span, here at 15 minutes, does not have to
    // be filled.
    QTest::newRow("proof: empty reading after the span does not matter")
        << proof(0.05) + Fields{"LoadScheduleCreep1Count=8", "LoadScheduleCreep1Time08=15"} << false
        << QStringList{"Calculated-SummaryCreepError1=", "Calculated-SummaryCreepResult=OK"};
    // Accelerating creep after a large early creep: hold 2's first rate runs from minute 10 of
    // hold 1; measured from minute 0 it would be thirty times larger and hide the rise.
    QTest::newRow("proof: rising creep rate across both holds fails")
        << proofRaw + hold(1, proofTimes, {0, 0.05, 0.08, 0.085, 0.0855, 0.0856, 0.0860})
               + hold(2, {20, 30, 40, 50, 60}, {0.0875, 0.0895, 0.0920, 0.0950, 0.0985})
        << false
        << QStringList{"Calculated-SummaryCreepResult1=NG", "Calculated-SummaryCreepResult2=OK",
                       "Calculated-CreepRate201=0.00015", "Calculated-CreepRateLRSlope>0",
                       "Calculated-SummaryCreepEquation3=Slope of best fit line = 0.000005 creep rate is increasing",
                       "Calculated-SummaryCreepResult3=NG", "Calculated-SummaryCreepResult=NG"};

    // Ground anchor: creep from 1 to 10 minutes below 0.040.
    const Fields gaRaw = groundAnchor() + noStart();
    // Shaped like the proof helper: the creep at minute 1 is 0, so at10 is the amount that is
    // judged, and the value at 6 minutes is 0.8 x at10.
    auto anchor = [&](double at10) {
        return gaRaw + hold(1, proofTimes, {0, 0.2 * at10, 0.4 * at10, 0.6 * at10, 0.7 * at10, 0.8 * at10, at10});
    };
    // An anchor is held to 0.040 in the first ten minutes, half the nail's limit, and the limit
    // itself fails.
    QTest::newRow("ground anchor passes")
        << groundAnchor() << false
        << QStringList{"Calculated-SummaryCreepSpec1=Measured creep from 1 minutes to 10 minutes < 0.040 inches.",
                       "Calculated-SummaryCreepEquation1=(0.015 - 0.000) = 0.015 in",
                       "Calculated-SummaryCreepResult=OK", "Calculated-SummaryConclusion=OK"};
    QTest::newRow("ground anchor spec in thou")
        << groundAnchor() << true
        << QStringList{"Calculated-SummaryCreepSpec1=Measured creep from 1 minutes to 10 minutes < 40 thou."};
    QTest::newRow("ground anchor: 0.0399 passes")
        << anchor(0.0399) << false << QStringList{"Calculated-SummaryCreepResult1=OK"};
    // Exactly 0.040 fails, and the extended check follows as it does for a proof test: 0.046 - 0.8
    // x 0.04 = 0.014 in from 6 to 60 minutes.
    QTest::newRow("ground anchor: 0.040 fails and goes on")
        << anchor(0.04) + hold(2, {15, 20, 25, 30, 45, 60}, {0.041, 0.042, 0.043, 0.044, 0.045, 0.046}) << false
        << QStringList{"Calculated-SummaryCreepResult1=NG", "Calculated-SummaryCreepEquation2=(0.046 - 0.032) = 0.014 in",
                       "Calculated-SummaryCreepResult2=OK", "Calculated-SummaryCreepResult3=OK",
                       "Calculated-SummaryCreepResult=OK"};
    // An anchor's extension has to begin at 15 minutes. This one begins at 20, which would be
    // right for a nail, so it counts as incomplete.
    QTest::newRow("ground anchor: extension missing")
        << anchor(0.05) + hold(2, {20, 25, 30, 45, 60}, {0.051, 0.052, 0.053, 0.054, 0.055}) << false
        << QStringList{"Calculated-SummaryCreepError2=Missing Creep data from 15 to 60 minutes.",
                       "Calculated-SummaryCreepResult="};
}

void TEvaluation::conclusion_data()
{
    addColumns();
    // The failure alone gives the conclusion, and the texts of the other checks stay empty. The
    // creep values are calculated before the checks and remain, as the 0.5 shows. The fitted line
    // belongs to the checks and stays at 0.
    QTest::newRow("pullout NG stops the evaluation")
        << soilNailVerification() + noStart() + Fields{"MeasurementLoadFailurePressure=3000"}
               + hold(1, {6, 60}, {0, 0.5})
        << false
        << QStringList{"Calculated-SummaryPulloutResult=NG", "Calculated-SummaryConclusion=NG",
                       "Calculated-SummaryCreepResult=", "Calculated-SummaryCreepSpec1=",
                       "Calculated-SummaryCreepEquation1=", "Calculated-SummaryElongationResult=",
                       "Calculated-SummaryElongationEquation1=", "Calculated-CreepRateLRSlope=0",
                       "Calculated-CreepDelta102=0.5"};
    QTest::newRow("all OK") << soilNailVerification() << false << QStringList{"Calculated-SummaryConclusion=OK"};
    // An empty pullout result does not stop the evaluation. The creep of 0.5 fails, and one NG is
    // enough for the conclusion.
    QTest::newRow("pullout empty, creep NG")
        << soilNailVerification() + noStart() + Fields{"MeasurementLoad07="} + hold(1, {6, 60}, {0, 0.5}) << false
        << QStringList{"Calculated-SummaryPulloutResult=", "Calculated-SummaryCreepResult=NG",
                       "Calculated-SummaryConclusion=NG"};
    // The creep rules depend on the type of a nail test, so without one the creep is not judged.
    // The elongation needs no type.
    QTest::newRow("soil nail without type: elongation only")
        << soilNailVerification() + Fields{"TestType="} << false
        << QStringList{"Calculated-SummaryElongationResult=OK", "Calculated-SummaryCreepResult=",
                       "Calculated-SummaryCreepSpec1=", "Calculated-SummaryConclusion="};
    // The creep rules for an anchor do not depend on the type, so this entry changes nothing in
    // the results.
    QTest::newRow("ground anchor of any type")
        << groundAnchor() + Fields{"TestType=Verification"} << false
        << QStringList{"Calculated-SummaryElongationResult=OK", "Calculated-SummaryCreepResult=OK",
                       "Calculated-SummaryConclusion=OK"};
    // The subject is compared with case. Pullout needs no known subject and still passes, while
    // the other two checks are skipped and leave the conclusion open.
    QTest::newRow("unknown subject") << soilNailVerification() + Fields{"TestSubject=soil nail"} << false
                                     << QStringList{"Calculated-SummaryPulloutResult=OK",
                                                    "Calculated-SummaryElongationResult=",
                                                    "Calculated-SummaryCreepResult=",
                                                    "Calculated-SummaryConclusion="};
}

// One NG among the three gives NG. Three times OK gives OK. Any other mix, with a warning, an
// empty word or a word in another case, leaves the conclusion empty.
void TEvaluation::conclusionRule_data()
{
    QTest::addColumn<QString>("pullout");
    QTest::addColumn<QString>("creep");
    QTest::addColumn<QString>("elongation");
    QTest::addColumn<QString>("conclusion");
    QTest::newRow("all OK") << "OK" << "OK" << "OK" << "OK";
    QTest::newRow("warning") << "OK" << "OK" << "WARNING" << "";
    QTest::newRow("creep empty") << "OK" << "" << "OK" << "";
    QTest::newRow("pullout empty, creep NG") << "" << "NG" << "" << "NG";
    QTest::newRow("pullout NG") << "NG" << "" << "" << "NG";
    QTest::newRow("elongation NG") << "OK" << "OK" << "NG" << "NG";
    QTest::newRow("warning and NG") << "OK" << "NG" << "WARNING" << "NG";
    QTest::newRow("case matters") << "ok" << "OK" << "OK" << "";
    QTest::newRow("nothing evaluated") << "" << "" << "" << "";
}

void TEvaluation::conclusionRule()
{
    QFETCH(QString, pullout);
    QFETCH(QString, creep);
    QFETCH(QString, elongation);
    QFETCH(QString, conclusion);
    // The rule is called directly with words, which allows combinations that would be hard to
    // reach through a record.
    QCOMPARE(conclusionOf(pullout, creep, elongation), conclusion);
}

// Northing and easting are turned into latitude and longitude, which are stored fields of the
// record and not calculated ones. The county comes from the first two characters of the wall ID.
void TEvaluation::coordinates_data()
{
    addColumns();
    // County 53 lies in zone 1; on its central meridian the longitude is exactly 122 W.
    const Fields wall{"WallID=53E-0012", "WallBegNorthing=2187504.0930884667", "WallBegEasting=6561666.666666667"};
    // A pair without coordinates is left empty, so converting the wall's beginning does not touch
    // its end or the test.
    QTest::newRow("wall beginning on the central meridian")
        << wall << false
        << QStringList{"WallBegLatitude=40.83510612495769", "WallBegLongitude=-122", "WallEndLatitude=",
                       "TestLatitude="};
    // Half a pair cannot be converted, and the old position is removed because it would no longer
    // match. The wall's beginning is handled by itself and is still converted.
    QTest::newRow("test northing without easting empties the test position")
        << wall + Fields{"TestLatitude=1", "TestLongitude=2", "TestNorthing=2187504.0930884667"} << false
        << QStringList{"TestLatitude=", "TestLongitude=", "WallBegLongitude=-122"};
    // Here the beginning has half a pair and loses its old latitude of 5, while the end is
    // converted.
    QTest::newRow("wall end converted too")
        << Fields{"WallID=53E-0012", "WallEndNorthing=2187504.0930884667", "WallEndEasting=6561666.666666667",
                  "WallBegLatitude=5", "WallBegNorthing=1"}
        << false << QStringList{"WallEndLongitude=-122", "WallBegLatitude=", "WallBegLongitude="};
    // Without a known county there is no zone to convert with. The existing position is then kept,
    // although both coordinates are filled.
    QTest::newRow("county 99 changes nothing")
        << Fields{"WallID=99E-0012", "TestLatitude=1", "TestLongitude=2", "TestNorthing=2187504",
                  "TestEasting=6561666"}
        << false << QStringList{"TestLatitude=1", "TestLongitude=2"};
    QTest::newRow("county not a number changes nothing")
        << Fields{"WallID=ABE-0012", "TestLatitude=1", "TestNorthing=2187504", "TestEasting=6561666"} << false
        << QStringList{"TestLatitude=1"};
    QTest::newRow("county 00 changes nothing")
        << Fields{"WallID=00E-0012", "TestLatitude=1", "TestNorthing=2187504", "TestEasting=6561666"} << false
        << QStringList{"TestLatitude=1"};
    // Half a pair elsewhere would clear a position, but without a wall ID the conversion does not
    // start, so the stored latitude remains.
    QTest::newRow("no wall id changes nothing")
        << Fields{"TestLatitude=1", "TestNorthing=2187504", "TestEasting=6561666"} << false
        << QStringList{"TestLatitude=1"};
}

// Switching the evaluation off has to empty the calculated fields, and switching it on has to fill
// them again from the stored data, without an edit in between.
void TEvaluation::switchOffEmptiesEverything()
{
    Test::DataWithPass data;
    fill(data, soilNailVerification());
    QCOMPARE(data.ClientDataSetDorvo.currentRecord().asString(testFields().CalcSummaryConclusion), QString("OK"));
    data.setEvaluation(false);
    // The record is fetched again after the switch, so that the check looks at the current state
    // and not at the one read before.
    const Record rec = data.ClientDataSetDorvo.currentRecord();
    for (int f : rec.schema().calculatedFields())
        QVERIFY2(rec.isNull(f), qPrintable(rec.schema().field(f).name));
    data.setEvaluation(true);
    QCOMPARE(data.ClientDataSetDorvo.currentRecord().asString(testFields().CalcSummaryConclusion), QString("OK"));
}

void TEvaluation::unitChangeRewritesTexts()
{
    Test::DataWithPass data;
    fill(data, soilNailVerification());
    // Entry 1 of this family is the sentence of the first creep check, so the index is the number
    // in the field name.
    const int eq = testFields().CalcSummaryCreepEquation[1];
    QCOMPARE(data.ClientDataSetDorvo.currentRecord().asString(eq), QString("(0.022 - 0.008) = 0.014 in"));
    data.setThou(true);
    QCOMPARE(data.ClientDataSetDorvo.currentRecord().asString(eq), QString("(22 - 8) = 14 thou"));
    // A change of a stored field is seen on the next read.
    Table &table = data.ClientDataSetDorvo;
    // The stored field is changed through edit and post. The new creep is 0.8 - 0.7 = 0.100, so
    // the sentence reads 100 - 8 = 92, which is above 80 and turns the result to NG.
    table.edit();
    table.setString("MeasurementCreep110", "0.8");
    table.post();
    QCOMPARE(table.currentRecord().asString(eq), QString("(100 - 8) = 92 thou"));
    QCOMPARE(table.currentRecord().asString(testFields().CalcSummaryCreepResult), QString("NG"));
}

void TEvaluation::passIsRepeatable()
{
    // Running the pass twice on the same record (stale results in place) gives the same fields.
    Test::DataWithPass data;
    fill(data, soilNailProof());
    // The pass is run by hand on a separate row with its own buffers, so the table's record stays
    // untouched as the reference.
    std::unique_ptr<Row> row = data.ClientDataSetDorvo.newRow();
    Record source = data.ClientDataSetDorvo.currentRecord();
    RowData calc;
    // Each slot starts with a value that no result should have. A field that the pass neither sets
    // nor resets then keeps it and differs from the reference.
    calc.num.assign(static_cast<size_t>(source.schema().calcNumSlots()), 12345.0);
    calc.text.assign(static_cast<size_t>(source.schema().calcTextSlots()), QStringLiteral("stale"));
    for (int f : source.schema().storedFields())
        Record(source.schema(), &row->writable(), nullptr).setString(f, source.asString(f));
    // This record combines the copied stored fields with the stale buffer. The copy above used a
    // record without a calculated part, because it writes stored fields alone.
    Record rec(source.schema(), &row->writable(), &calc);
    // False asks for inches. That has to match the table, which was not switched to thou, or the
    // sentences would differ.
    data.session.calculate(rec, false);
    for (int f : source.schema().calculatedFields())
        QVERIFY2(rec.asString(f) == source.asString(f), qPrintable(source.schema().field(f).name));
}

void TEvaluation::resultColours_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<Rgb>("background");
    QTest::addColumn<Rgb>("text");
    QTest::addColumn<Rgb>("single");
    // Both colours are fallbacks passed in by the caller: one for the pair of background and text,
    // the other for the single colour.
    const Rgb neutral{191, 205, 219}, face{240, 240, 240};
    QTest::newRow("OK") << "OK" << Rgb{0, 153, 0} << Rgb{255, 255, 255} << Rgb{0, 153, 0};
    QTest::newRow("NG") << "NG" << Rgb{255, 0, 0} << Rgb{255, 255, 255} << Rgb{255, 0, 0};
    QTest::newRow("WARNING") << "WARNING" << Rgb{255, 204, 0} << Rgb{0, 0, 0} << Rgb{255, 204, 0};
    // Without a result both parts of the pair take the same neutral colour, so text drawn with
    // them does not stand out. The single colour takes its own fallback.
    QTest::newRow("empty") << "" << neutral << neutral << face;
    QTest::newRow("other case") << "ok" << neutral << neutral << face;
}

void TEvaluation::resultColours()
{
    QFETCH(QString, word);
    QFETCH(Rgb, background);
    QFETCH(Rgb, text);
    QFETCH(Rgb, single);
    // These have to equal the values in the data function, since the rows for words without a
    // colour expect them back.
    const Rgb neutral{191, 205, 219}, face{240, 240, 240};
    const ResultColourPair pair = resultColourPair(word, neutral);
    QVERIFY(pair.background == background);
    QVERIFY(pair.text == text);
    QVERIFY(resultColour(word, face) == single);
}

void TEvaluation::oddInputsComplete_data()
{
    addColumns();
    // Counts outside the range are brought back into it: 40 and 99 do not read past the families,
    // and -3 acts as 0. The last indexes come from the readings, 7 in both cases. A count of 40
    // still claims steps without readings, hence the pullout message.
    QTest::newRow("counts beyond the families")
        << soilNailProof() + Fields{"LoadScheduleLoadCount=40", "LoadScheduleCreep1Count=99",
                                    "LoadScheduleCreep2Count=-3", "LoadScheduleNoteA=-1"}
        << false
        << QStringList{"Calculated-LoadLastDataIndex=7", "Calculated-CreepLastIndex1=7",
                       "Calculated-CreepLastIndex2=0", "Calculated-SummaryPulloutError=Missing Load Test Movement "
                                                       "data." + kBreak};
    // The area is above zero and passes the input check, yet dividing by it overflows. The
    // theoretical elongation is then set to 0, which leads to NG.
    QTest::newRow("strand area next to zero")
        << groundAnchor() + Fields{"GroundAnchorAreaOfOneStrand=1e-320"} << false
        << QStringList{"Calculated-SummaryElongationDeltaT=0", "Calculated-SummaryElongationEquation4=0.000 in",
                       "Calculated-SummaryElongationResult=NG"};
    // Each reading is finite, but their difference of -2e308 is beyond the range of a double. The
    // rate is left empty and not infinite.
    QTest::newRow("huge readings") << soilNailProof() + Fields{"MeasurementCreep101=1e308", "MeasurementCreep102=-1e308"}
                                   << false << QStringList{"Calculated-CreepRate102="};
    // The creep from 1 to 10 minutes overflows in the same way. It is reported as missing data, so
    // no verdict rests on an infinite value.
    QTest::newRow("huge readings, thou")
        << soilNailProof() + Fields{"MeasurementCreep101=1e308", "MeasurementCreep107=-1e308"} << true
        << QStringList{"Calculated-SummaryCreepError1=Missing Creep data from 1 to 10 minutes.",
                       "Calculated-SummaryCreepResult1=", "Calculated-SummaryCreepResult="};
    // The measured elongation overflows and its field stays empty, while the check itself still
    // ends in NG.
    QTest::newRow("huge load readings")
        << groundAnchor() + Fields{"MeasurementLoad02=1.7e308", "MeasurementLoad03=-1.7e308"} << true
        << QStringList{"Calculated-SummaryElongationDeltaM=", "Calculated-SummaryElongationResult=NG"};
    // Nothing particular is expected. The row makes sure that the conversion ends and that the
    // calculated fields stay sane.
    QTest::newRow("coordinates far off the zone")
        << Fields{"WallID=01E-0001", "TestNorthing=29151913.37", "TestEasting=6561666.666666667"} << false
        << QStringList{};
}

// Takes complete tests, damages a few fields and checks just what must hold for each record:
// finite numbers and texts that fit. No result is predicted, so a new rule needs no change here.
void TEvaluation::randomRecordsStaySane()
{
    // Records an import could bring: complete tests with a few stored fields made empty,
    // odd or extreme, evaluated in both units.
    const Schema &schema = testRecordSchema();
    // Holds ordinary values next to ones that provoke trouble: zero, negatives, a value too small
    // for normal precision, and values whose sums or products overflow.
    const double numbers[] = {0, -1, 0.5, 1, 6, 10, 60, 1e-320, 1e308, -1e308, 1e300, 3.7, 0.08, 21, 99};
    // Mixes words with a meaning in the pass with near misses such as "al" and " 1". Any text
    // field can receive any of them.
    const char *texts[] = {"", "AL", "al", "1.50", "x", "10.00", "6", "60", "-5", " 1", "Soil Nail",
                           "Ground Anchor", "Verification", "Proof", "53E-0012", "99", "1.000 inches - #8",
                           "Ram Force As a Function of Gauge Pressure", "Gauge Pressure As a Function of Ram Force"};
    const Fields bases[] = {soilNailVerification(), soilNailProof(), groundAnchor(),
                            soilNailVerification() + Fields{"MeasurementLoadFailurePressure=4000"}};
    const std::vector<int> &storedFields = schema.storedFields();
    // The seed is fixed and the generator is defined by the standard, so a record number names the
    // same record on each run.
    std::mt19937 rng(20261216);
    Test::DataWithPass data;
    for (int n = 0; n < 4000; ++n) {
        std::unique_ptr<Row> row = data.ClientDataSetDorvo.newRow();
        // Without a calculated part, since just stored fields are written at this stage.
        Record stored(schema, &row->writable(), nullptr);
        // The four bases take turns, so each is used a thousand times.
        for (const QString &f : bases[n % std::size(bases)]) {
            const qsizetype eq = f.indexOf(u'=');
            stored.setString(schema.require(f.left(eq)), f.mid(eq + 1));
        }
        // Between one and six changes. The same field can be drawn twice, in which case the later
        // change counts.
        const int changes = 1 + static_cast<int>(rng() % 6);
        for (int c = 0; c < changes; ++c) {
            const int f = storedFields[rng() % storedFields.size()];
            const FieldDef &d = schema.field(f);
            // One change in five empties the field. Otherwise the value fits the field's type,
            // with integers running from -5 to 34. A field of another type, such as a boolean,
            // keeps its value.
            if (rng() % 5 == 0)
                stored.clear(f);
            else if (isTextType(d.type))
                stored.setString(f, QString::fromLatin1(texts[rng() % std::size(texts)]));
            else if (d.type == FieldType::Integer)
                stored.setInteger(f, static_cast<int>(rng() % 40) - 5);
            else if (d.type == FieldType::Float)
                stored.setFloat(f, numbers[rng() % std::size(numbers)]);
        }
        RowData calc;
        calc.num.assign(static_cast<size_t>(schema.calcNumSlots()), std::numeric_limits<double>::quiet_NaN());
        calc.text.assign(static_cast<size_t>(schema.calcTextSlots()), QString());
        Record rec(schema, &row->writable(), &calc);
        // Odd record numbers are evaluated in thou and even ones in inches.
        data.session.calculate(rec, n % 2 == 1);
        checkSane(rec);
        // A failed check leaves checkSane but not this loop, so the state is asked for. The number
        // of the record is printed to find it again, and the first failure ends the run.
        if (QTest::currentTestFailed()) {
            qWarning("record %d", n);
            return;
        }
        // The positions are stored fields that the pass writes, so checkSane, which looks at
        // calculated fields, does not cover them.
        const TestFields &t = testFields();
        for (int f : {t.WallBegLatitude, t.WallBegLongitude, t.WallEndLatitude, t.WallEndLongitude, t.TestLatitude,
                      t.TestLongitude})
            QVERIFY(rec.isNull(f) || std::isfinite(rec.asFloat(f)));
    }
}

// Creates an application object without a GUI, so these tests run where no display is available.
QTEST_GUILESS_MAIN(TEvaluation)
#include "tst_evaluation.moc"
