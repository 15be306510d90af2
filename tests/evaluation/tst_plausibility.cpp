// The plausibility checks of a test record: each check on a test with a fault and on the
// same test without it, on tests as the sample libraries give them.
#include "evaluation/Plausibility.h"
#include "model/Common.h"
#include "model/TestRecord.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Dorvo;

namespace {

using Fields = QStringList; // "Name=value"; a later entry of the same name wins, "Name=" empties it

// The date handed to the checks as today, so results do not depend on the clock. Test dates up to
// and including 12/01/2024 are expected to pass, and 12/02/2024 is reported as in the future.
const QDate kToday(2024, 12, 1);

// Load steps: increments and readings ("" for no reading).
Fields steps(const QStringList &increments, const QStringList &readings)
{
    // The count comes from the increments alone, so a schedule can have steps without readings.
    // Alignment load steps count too: the proof test's eight entries give 8.
    Fields f{QStringLiteral("LoadScheduleLoadCount=%1").arg(increments.size())};
    // All 21 rows are written, because value() returns an empty string past the end of a list. A
    // schedule appended to another one therefore leaves none of the earlier rows behind.
    for (int i = 1; i <= 21; ++i) {
        f << familyName("LoadScheduleLoadIncrement", i) + u'=' + increments.value(i - 1);
        f << familyName("MeasurementLoad", i) + u'=' + readings.value(i - 1);
    }
    return f;
}

// A creep hold: times and readings; the rest of the hold is emptied.
Fields hold(int h, const QList<int> &times, const QStringList &readings)
{
    // The hold number is part of the family name and the row number follows it in two digits, so
    // MeasurementCreep104 is reading 4 of hold 1.
    const QString hs = QString::number(h);
    Fields f{QStringLiteral("LoadScheduleCreep%1Count=%2").arg(hs).arg(times.size())};
    for (int i = 1; i <= 16; ++i) {
        // times[i - 1] must not be read past the end of the list, hence the size test;
        // readings.value() copes with that by itself. The parentheses are needed because + binds
        // tighter than the conditional operator.
        f << familyName("LoadScheduleCreep" + hs + "Time", i) + u'=' + (i <= times.size() ? QString::number(times[i - 1]) : QString());
        f << familyName("MeasurementCreep" + hs, i) + u'=' + readings.value(i - 1);
    }
    return f;
}

Fields equipment()
{
    // The calibration date lies before the test dates of the fixtures that use it. Rows that
    // change TestDate are measured against this 06/04/2024.
    Fields f{"EquipmentCalibrationID=Ram 100T HR-10010 / Gauge G-4471", "EquipmentCalibrationDate=06/04/2024",
             "EquipmentTestMethod=Gauge Pressure As a Function of Ram Force", "EquipmentJackingLength=24.000",
             "EquipmentSlopePressure=48.49", "EquipmentInterceptPressure=-28.33"};
    // The tenth row makes 200 kips the highest calibrated force, which the rows on loads beyond
    // the calibration rely on.
    for (int i = 1; i <= 10; ++i)
        f << familyName("EquipmentX", i) + u'=' + QString::number(20 * i); // 20 ... 200 kips
    return f;
}

// A soil nail proof test as an inspector fills it in (T = 36 kips, 1.50 T = 54 kips).
Fields soilNailProof()
{
    // T is the bonded length times the pullout resistance, 15 x 2.4 = 36 kips. Hold 1 starts at
    // 0.532, just after the 0.531 of step 7 at 1.50 T, and hold 2 carries on from it: its times
    // begin at 20 minutes after hold 1 ended at 10.
    return Fields{"ProjectShortName=04-2A115", "WallID=01E-0021", "TestID=A_002", "TestSubject=Soil Nail",
                  "TestType=Proof", "TestDate=07/10/2024", "SoilNailBarDiameter=1.000 inches - #8",
                  "SoilNailLength=25", "SoilNailBondedLengthLb=15", "SoilNailPulloutResistanceQb=2.4",
                  "TestHoleDiameter=8", "TestShotcreteThickness=8", "LoadScheduleNoteA=7"}
           + equipment()
           + steps({"AL", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "AL"},
                   {"0.152", "0.193", "0.26", "0.328", "0.396", "0.464", "0.531", "0.208"})
           + hold(1, {1, 2, 3, 5, 6, 10}, {"0.532", "0.533", "0.533", "0.534", "0.534", "0.535"})
           + hold(2, {20, 30, 50, 60}, {"0.536", "0.536", "0.537", "0.537"});
}

// A soil nail verification test: hold 2 is its own hold at 2.00 T.
Fields soilNailVerification()
{
    // Builds on the proof test by appending, so the order matters: the later entries replace its
    // type, lengths, steps and holds. T becomes 10 x 2.4 = 24 kips, and 2.00 T is 48 kips. Hold 1
    // now runs to 60 minutes by itself, and the times of hold 2 start again at 1 minute, following
    // the 0.466 of step 9.
    return soilNailProof()
           + Fields{"TestType=Verification", "SoilNailLength=20", "SoilNailBondedLengthLb=10", "LoadScheduleNoteB=9"}
           + steps({"AL", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "1.75", "2.00", "AL"},
                   {"0.142", "0.168", "0.21", "0.253", "0.295", "0.338", "0.38", "0.423", "0.466", "0.193"})
           + hold(1, {1, 2, 3, 5, 6, 10, 20, 30, 50, 60},
                  {"0.381", "0.382", "0.383", "0.384", "0.384", "0.385", "0.386", "0.387", "0.388", "0.388"})
           + hold(2, {1, 2, 3, 5, 6, 10}, {"0.467", "0.468", "0.469", "0.47", "0.47", "0.471"});
}

// A ground anchor performance test: load cycles back to the alignment load between rising loads.
Fields groundAnchorPerformance()
{
    // Uses all 21 rows that steps() can write. The highest load is 1.33 x 110 = 146.3 kips at step
    // 20, well below the 200 kips of the calibration. Readings fall back at each return to the
    // alignment load, for example from 0.531 to 0.324 at step 3, and must not count as faults.
    return Fields{"ProjectShortName=04-3C870", "WallID=01E-0105", "TestID=A_001", "TestSubject=Ground Anchor",
                  "TestType=Performance", "TestDate=07/15/2024", "GroundAnchorNumberOfStrands=4",
                  "GroundAnchorAreaOfOneStrand=0.217", "GroundAnchorUnbondedLength=25",
                  "GroundAnchorBondedLength=20", "GroundAnchorFTL=110", "TestHoleDiameter=6",
                  "TestShotcreteThickness=0", "LoadScheduleNoteA=20"}
           + equipment()
           + steps({"AL", "0.25", "AL", "0.25", "0.50", "AL", "0.25", "0.50", "0.75", "AL", "0.25",
                    "0.50", "0.75", "1.00", "AL", "0.25", "0.50", "0.75", "1.00", "1.33", "AL"},
                   {"0.288", "0.531", "0.324", "0.531", "0.938", "0.386", "0.593", "0.938", "1.344", "0.447", "0.654",
                    "0.999", "1.344", "1.75", "0.509", "0.716", "1.06", "1.405", "1.75", "2.286", "0.59"})
           + hold(1, {1, 2, 3, 5, 6, 10}, {"2.287", "2.288", "2.289", "2.29", "2.29", "2.291"})
           + hold(2, {15, 20, 30, 50, 60}, {"2.292", "2.292", "2.293", "2.294", "2.294"});
}

// A test with its identity and subject only: no schedule, no calibration, no readings.
Fields bareTest()
{
    // Fields not listed here keep the empty state that Stored gives them, so the checks meet a
    // record with hardly any input.
    return {"ProjectShortName=04-2A115", "WallID=01E-0021", "TestID=C_001", "TestSubject=Soil Nail",
            "TestType=Proof", "TestDate=07/10/2024"};
}

// Test rows name their fixture by a short string. Any name other than the three below gives
// bareTest(), so a new fixture needs its own branch here before a row can use it.
Fields fixture(const QString &name)
{
    if (name == "proof")
        return soilNailProof();
    if (name == "verification")
        return soilNailVerification();
    if (name == "performance")
        return groundAnchorPerformance();
    return bareTest();
}

// The stored fields of one test record.
struct Stored {
    // Owns the values that record() points to. It must be declared before any Record made from it
    // is used, and outlive that Record.
    RowData data;
    explicit Stored(const Fields &fields)
    {
        const Schema &s = testRecordSchema();
        // Numbers start as NaN and not as 0, because zero is an entered value here: a nail length
        // of 0 is expected to be reported, an empty one is not.
        data.num.assign(static_cast<size_t>(s.storedNumSlots()), std::numeric_limits<double>::quiet_NaN());
        data.text.resize(static_cast<size_t>(s.storedTextSlots()));
        Record rec = record();
        // Entries are stored in list order, which is what lets a later entry of the same name win.
        for (const QString &f : fields) {
            const qsizetype eq = f.indexOf(u'=');
            // The split is at the first equals sign, so a value may contain further ones. "Name="
            // passes an empty string, which is how rows remove a value. Every entry needs an
            // equals sign.
            rec.setString(s.require(f.left(eq)), f.mid(eq + 1));
        }
    }
    // Makes a new Record at each call, over the same data, so what the constructor wrote through
    // one is seen through the next.
    Record record() { return Record(testRecordSchema(), &data, nullptr); }
};

// Runs the checks on a fresh record, so no row sees values of another. The flag thou selects
// thousandths of an inch instead of inches for movements in the findings.
std::vector<PlausibilityFinding> check(const Fields &fields, bool thou = false)
{
    Stored stored(fields);
    return checkPlausibility(stored.record(), thou, kToday);
}

// "field check value" of each finding.
QStringList brief(const std::vector<PlausibilityFinding> &findings)
{
    // The order of the findings is kept, so comparisons with an expected list also test that
    // order. An empty value leaves a space at the end, as in "MeasurementLoad05 reading-missing ".
    QStringList out;
    for (const PlausibilityFinding &f : findings) {
        out << f.fieldName + u' ' + f.check + u' ' + f.value;
        // A finding names its field twice, by index and by name. When the two disagree an extra
        // entry is added that no expected list contains, so the comparison fails.
        if (testRecordSchema().field(f.field).name != f.fieldName)
            out << QStringLiteral("field index and name disagree");
    }
    return out;
}

} // namespace

// The two data-driven tests share the fixtures and check(): findings() compares which findings
// come out, messages() compares their full wording. The third test compares both units on one
// faulty record.
class TestPlausibility : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init() before each test function and before each row of a data-driven one, so
    // each row runs with its own UserDir. It is held until the next init() replaces it.
    void init() { user_ = std::make_unique<Test::UserDir>(); }
    void findings_data();
    void findings();
    void messages_data();
    void messages();
    void unitChangesOnlyMovements();

private:
    std::unique_ptr<Test::UserDir> user_;
};

// Each row gives a fixture, the entries appended to it and the complete list of findings. Column
// names and types must match the QFETCH calls in findings(). An extra finding fails a row just as
// a lost one does.
void TestPlausibility::findings_data()
{
    QTest::addColumn<QString>("test");
    QTest::addColumn<Fields>("changes");
    QTest::addColumn<QStringList>("expected");

    const QStringList none;
    // The unchanged fixtures must give no findings; otherwise a finding in a later row could not
    // be put down to that row's change.
    QTest::newRow("soil nail proof") << "proof" << Fields{} << none;
    QTest::newRow("soil nail verification") << "verification" << Fields{} << none;
    QTest::newRow("ground anchor performance: rebounds and alignment loads") << "performance" << Fields{} << none;
    QTest::newRow("no schedule, calibration or readings") << "bare" << Fields{} << none;
    // An empty schedule of readings is no gap: a missing reading is reported only between readings
    // that exist.
    QTest::newRow("no readings") << "proof" << steps({"AL", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "AL"}, {})
                                         + hold(1, {1, 2, 3, 5, 6, 10}, {}) + hold(2, {20, 30, 50, 60}, {})
                                 << none;

    // Movement smaller than the one before while the load grows.
    QTest::newRow("movement decreases") << "proof" << Fields{"MeasurementLoad05=0.300"}
                                        << QStringList{"MeasurementLoad05 movement-decreases 0.300"};
    // Step 4 reads 0.328, so 0.327 is lower by 0.001 and still accepted, while the 0.300 of the
    // row above is 0.028 lower and reported.
    QTest::newRow("one dial division less") << "proof" << Fields{"MeasurementLoad05=0.327"} << none;
    // With step 5 empty, step 6 is compared with the last reading before it, 0.328 at step 4. The
    // gap itself is reported as well, and first.
    QTest::newRow("movement decreases past a missing reading")
        << "proof" << Fields{"MeasurementLoad05=", "MeasurementLoad06=0.300"}
        << QStringList{"MeasurementLoad05 reading-missing ", "MeasurementLoad06 movement-decreases 0.300"};
    // Step 6 drops from 1.00 to 0.50, so a reading falling from 0.396 to 0.300 is a normal
    // rebound.
    QTest::newRow("rebound step") << "proof"
                                  << Fields{"LoadScheduleLoadIncrement06=0.50", "MeasurementLoad06=0.300"} << none;
    // Step 3 is a return to the alignment load, and even 0.100 after 0.531 is accepted there.
    QTest::newRow("alignment load step") << "performance" << Fields{"MeasurementLoad03=0.100"} << none;
    // The reading 0.100 is below the 0.152 of the alignment load before it and is still accepted.
    QTest::newRow("first step after the alignment load") << "proof" << Fields{"MeasurementLoad02=0.100"} << none;
    // Step 16 is 0.25 again after an alignment load. Its 0.600 is below the 0.654 of step 11 at
    // the same load, but above the 0.509 just before it, and cycles are not compared with each
    // other.
    QTest::newRow("reloading below the last cycle's movement")
        << "performance" << Fields{"MeasurementLoad16=0.600"} << none;

    // A slipped decimal point.
    QTest::newRow("ten times") << "proof" << Fields{"MeasurementLoad03=2.6"}
                               << QStringList{"MeasurementLoad03 reading-off-trend 2.600"};
    // The value 0.033 stands in place of 0.328, between 0.26 and 0.396. It is also lower than the
    // reading before it, yet only the off-trend finding is expected, not a second one for the
    // decrease.
    QTest::newRow("a tenth") << "proof" << Fields{"MeasurementLoad04=0.033"}
                             << QStringList{"MeasurementLoad04 reading-off-trend 0.033"};
    // Step 7 has no higher load after it, only the return to the alignment load, so the slip must
    // be found from the rising steps before it.
    QTest::newRow("ten times at the highest load") << "proof" << Fields{"MeasurementLoad07=5.31"}
                                                   << QStringList{"MeasurementLoad07 reading-off-trend 5.310"};
    QTest::newRow("a tenth at the first step") << "proof" << Fields{"MeasurementLoad02=0.019"}
                                               << QStringList{"MeasurementLoad02 reading-off-trend 0.019"};
    QTest::newRow("ten times in a reloading cycle") << "performance" << Fields{"MeasurementLoad12=9.99"}
                                                    << QStringList{"MeasurementLoad12 reading-off-trend 9.990"};
    // Here 2.5 is about 4.7 times the usual 0.531, no factor of ten, but the last rising step is
    // still reported when it is this far off.
    QTest::newRow("last reading far off") << "proof" << Fields{"MeasurementLoad07=2.5"}
                                          << QStringList{"MeasurementLoad07 reading-off-trend 2.500"};
    // The same 2.5 is accepted once a failure pressure is entered and the final alignment reading
    // is empty, since a nail pulling out does move that far.
    QTest::newRow("last reading of a pull-out")
        << "proof" << Fields{"MeasurementLoad07=2.5", "MeasurementLoad08=", "MeasurementLoadFailurePressure=2650"}
        << none;
    // 0.780 is three times 0.26 and is not reported itself. The next reading, 0.328, is then lower
    // under a growing load, so the finding falls on step 4.
    QTest::newRow("three times: off, but no slipped decimal")
        << "proof" << Fields{"MeasurementLoad03=0.780"}
        << QStringList{"MeasurementLoad04 movement-decreases 0.328"};
    // Tiny readings have large ratios without being wrong: 0.008 is eight times 0.001, but only
    // 0.007 more. The fixture's creep readings stay near 0.53, far from the 0.018 of step 7, and
    // the row also empties LoadScheduleNoteA.
    QTest::newRow("near the dial's zero")
        << "proof"
        << steps({"AL", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "AL"},
                 {"0", "0.001", "0.008", "0.01", "0.012", "0.015", "0.018", "0.002"})
               + Fields{"LoadScheduleNoteA="}
        << none;
    QTest::newRow("creep reading ten times") << "proof" << Fields{"MeasurementCreep103=5.33"}
                                             << QStringList{"MeasurementCreep103 reading-off-trend 5.330"};
    QTest::newRow("last creep reading a tenth") << "proof" << Fields{"MeasurementCreep204=0.054"}
                                                << QStringList{"MeasurementCreep204 reading-off-trend 0.054"};

    // Creep smaller than the reading before it in its hold.
    QTest::newRow("creep decreases") << "proof" << Fields{"MeasurementCreep104=0.520"}
                                     << QStringList{"MeasurementCreep104 creep-decreases 0.520"};
    // Reading 3 is 0.533, so creep has the same leeway of one division, 0.001, as the load steps.
    QTest::newRow("creep one division less") << "proof" << Fields{"MeasurementCreep104=0.532"} << none;
    // In the proof test the first reading of hold 2 is compared with the last of hold 1, 0.535,
    // because hold 2 continues it.
    QTest::newRow("continued hold below hold 1") << "proof" << Fields{"MeasurementCreep201=0.520"}
                                                 << QStringList{"MeasurementCreep201 creep-decreases 0.520"};
    // Here the comparison stays within hold 2: 0.460 against its first reading, 0.467.
    QTest::newRow("decrease in a separate hold") << "verification" << Fields{"MeasurementCreep202=0.460"}
                                                    << QStringList{"MeasurementCreep202 creep-decreases 0.460"};

    // Readings the schedule has no place for, and gaps.
    QTest::newRow("creep reading after the hold") << "proof" << Fields{"MeasurementCreep205=0.538"}
                                                  << QStringList{"MeasurementCreep205 reading-after-last-time 0.538"};
    // The same reading as in the row above is accepted once the count is 5 and it has a time, so
    // the schedule decides, not the reading.
    QTest::newRow("a fifth scheduled reading")
        << "proof" << Fields{"LoadScheduleCreep2Count=5", "LoadScheduleCreep2Time05=70", "MeasurementCreep205=0.538"}
        << none;
    QTest::newRow("load reading after the schedule")
        << "proof" << Fields{"MeasurementLoad09=0.2"} << QStringList{"MeasurementLoad09 reading-after-last-step 0.200"};
    QTest::newRow("load reading missing") << "proof" << Fields{"MeasurementLoad05="}
                                          << QStringList{"MeasurementLoad05 reading-missing "};
    // Empty readings at the end are a test that stopped, not a gap, as no reading follows them.
    QTest::newRow("last readings missing") << "proof" << Fields{"MeasurementLoad07=", "MeasurementLoad08="} << none;
    // The count is still 8, but a step with neither increment nor reading is not reported as a
    // gap.
    QTest::newRow("step without an increment") << "proof"
                                               << Fields{"LoadScheduleLoadIncrement05=", "MeasurementLoad05="} << none;
    QTest::newRow("creep reading missing") << "proof" << Fields{"MeasurementCreep103="}
                                           << QStringList{"MeasurementCreep103 reading-missing "};
    // The gap check ends with the hold: the empty last reading of hold 1 is accepted although hold
    // 2 has readings.
    QTest::newRow("hold 1 ends early") << "proof" << Fields{"MeasurementCreep106="} << none;

    // Lengths and areas.
    QTest::newRow("bonded as long as the nail") << "proof" << Fields{"SoilNailBondedLengthLb=25"}
                                                << QStringList{"SoilNailBondedLengthLb bonded-not-shorter 25.00"};
    QTest::newRow("bonded longer than the nail") << "proof" << Fields{"SoilNailLength=30", "SoilNailBondedLengthLb=40"}
                                                 << QStringList{"SoilNailBondedLengthLb bonded-not-shorter 40.00"};
    QTest::newRow("bonded a foot shorter") << "proof" << Fields{"SoilNailBondedLengthLb=24"} << none;
    // A bonded length of 15 is not shorter than 0 either, but only the zero length itself is
    // reported.
    QTest::newRow("zero nail length") << "proof" << Fields{"SoilNailLength=0"}
                                      << QStringList{"SoilNailLength non-positive-value 0.00"};
    QTest::newRow("no nail length") << "proof" << Fields{"SoilNailLength="} << none;
    QTest::newRow("negative strand area") << "performance" << Fields{"GroundAnchorAreaOfOneStrand=-0.217"}
                                          << QStringList{"GroundAnchorAreaOfOneStrand non-positive-value -0.217"};
    QTest::newRow("no strands") << "performance" << Fields{"GroundAnchorNumberOfStrands=0"}
                                << QStringList{"GroundAnchorNumberOfStrands non-positive-value 0"};
    // Only a negative jack length is reported, although under the same check name as zero lengths
    // elsewhere; the next row shows that 0 is accepted.
    QTest::newRow("negative jack length") << "performance" << Fields{"EquipmentJackingLength=-1"}
                                          << QStringList{"EquipmentJackingLength non-positive-value -1.000"};
    QTest::newRow("no shotcrete, no jack length")
        << "proof" << Fields{"TestShotcreteThickness=0", "EquipmentJackingLength=0"} << none;
    // The bar diameter is text with a unit. Its number is what counts, and the finding repeats the
    // text as entered.
    QTest::newRow("zero bar diameter") << "proof" << Fields{"SoilNailBarDiameter=0.000 inches"}
                                       << QStringList{"SoilNailBarDiameter non-positive-value 0.000 inches"};
    // Fields of the other test subject are not checked, so a zero strand area does not matter to a
    // soil nail.
    QTest::newRow("another subject's fields") << "proof" << Fields{"GroundAnchorAreaOfOneStrand=0"} << none;

    // The calibration copied into the test.
    QTest::newRow("soil nail load beyond calibration") << "proof" << Fields{"SoilNailPulloutResistanceQb=10"}
                                                       << QStringList{"Calculated-LoadRam07 load-beyond-calibration 225.00"};
    // 15 x 8.8888 x 1.50 = 199.998 kips, just inside the 200 kips. The row above gives 15 x 10 x
    // 1.50 = 225 kips.
    QTest::newRow("soil nail load at the calibration's top") << "proof" << Fields{"SoilNailPulloutResistanceQb=8.8888"}
                                                              << none;
    // 160 x 1.33 = 212.80 kips at step 20.
    QTest::newRow("anchor load beyond calibration") << "performance" << Fields{"GroundAnchorFTL=160"}
                                                    << QStringList{"Calculated-LoadRam20 load-beyond-calibration 212.80"};
    // With this method the forces are in the Y fields and X holds pressures, so the fixture's
    // remaining X rows are emptied. The highest single force is 53.5 kips and the highest average
    // 52.
    const Fields forceReadings{"EquipmentTestMethod=Ram Force As a Function of Gauge Pressure", "EquipmentX01=1000",
                               "EquipmentX02=2000", "EquipmentX03=", "EquipmentX04=", "EquipmentX05=", "EquipmentX06=",
                               "EquipmentX07=", "EquipmentX08=", "EquipmentX09=", "EquipmentX10=",
                               "EquipmentY101=30.5", "EquipmentY102=53.5", "EquipmentYAverage01=30",
                               "EquipmentYAverage02=52"};
    QTest::newRow("beyond the force readings") << "proof" << forceReadings
                                               << QStringList{"Calculated-LoadRam07 load-beyond-calibration 54.00"};
    // A single reading of 54 kips is enough to cover the 54 kips of step 7, although the average
    // stays at 52. A load equal to the highest force is accepted.
    QTest::newRow("within the force readings") << "proof" << forceReadings + Fields{"EquipmentY202=54"} << none;
    // The load is 225 kips again, and the EquipmentX rows are still filled, but without method and
    // date there is no calibration to exceed.
    QTest::newRow("no calibration") << "proof"
                                    << Fields{"EquipmentTestMethod=", "EquipmentCalibrationDate=",
                                              "SoilNailPulloutResistanceQb=10"}
                                    << none;

    // Dates.
    QTest::newRow("tested before calibration") << "proof" << Fields{"TestDate=06/03/2024"}
                                               << QStringList{"TestDate date-before-calibration 06/03/2024"};
    QTest::newRow("tested on the calibration day") << "proof" << Fields{"TestDate=06/04/2024"} << none;
    QTest::newRow("tested tomorrow") << "proof" << Fields{"TestDate=12/02/2024"}
                                     << QStringList{"TestDate date-in-future 12/02/2024"};
    QTest::newRow("tested today") << "proof" << Fields{"TestDate=12/01/2024"} << none;
}

// The changes are appended to the fixture, so they win over its entries.
void TestPlausibility::findings()
{
    QFETCH(QString, test);
    QFETCH(Fields, changes);
    QFETCH(QStringList, expected);
    QCOMPARE(brief(check(fixture(test) + changes)), expected);
}

// Each row must lead to exactly one finding, whose message is compared word for word. The rows
// cover both units and the different names for steps, holds and fields.
void TestPlausibility::messages_data()
{
    QTest::addColumn<QString>("test");
    QTest::addColumn<Fields>("changes");
    QTest::addColumn<bool>("thou");
    QTest::addColumn<QString>("message");

    QTest::newRow("movement decreases, inches")
        << "proof" << Fields{"MeasurementLoad05=0.300"} << false
        << "The reading of load step 05 (1.00 T), 0.300 in, is smaller than the 0.328 in of load step 04 (0.75 T), "
           "although the load grows.";
    // Readings are entered in inches whatever the unit: 1.300 is shown as 1300 thou and compared
    // with 1405 thou at step 18.
    QTest::newRow("movement decreases, thou")
        << "performance" << Fields{"MeasurementLoad19=1.300"} << true
        << "The reading of load step 19 (1.00 PTL), 1300 thou, is smaller than the 1405 thou of load step 18 (0.75 PTL), "
           "although the load grows.";
    // The suggested 328 thou is halfway between the neighbours, 0.26 and 0.396.
    QTest::newRow("slipped decimal, thou")
        << "proof" << Fields{"MeasurementLoad04=3.28"} << true
        << "The reading of load step 04 (0.75 T), 3280 thou, is about 10 times what the readings around it suggest "
           "(about 328 thou), which looks like a slipped decimal point.";
    QTest::newRow("slipped decimal, a tenth")
        << "proof" << Fields{"MeasurementCreep204=0.054"} << false
        << "The creep reading 04 of hold 2 (60 min), 0.054 in, is about 1/10 of what the readings around it "
           "suggest (about 0.537 in), which looks like a slipped decimal point.";
    // The earlier reading belongs to another hold, so the message has to name hold 1 and its time.
    QTest::newRow("creep decreases")
        << "proof" << Fields{"MeasurementCreep201=0.520"} << true
        << "The creep reading 01 of hold 2 (20 min), 520 thou, is smaller than the 535 thou of creep reading 06 of "
           "hold 1 (10 min) before it, although creep only grows while the load is held.";
    // Reading 5 has no scheduled time, so the message gives none for it and names the last one, 60
    // minutes.
    QTest::newRow("after the hold")
        << "proof" << Fields{"MeasurementCreep205=0.538"} << false
        << "The creep reading 05 of hold 2, 0.538 in, lies after the end of the hold (its last scheduled time is 60 "
           "minutes), so the evaluation does not use it.";
    QTest::newRow("reading missing")
        << "proof" << Fields{"MeasurementLoad05="} << false
        << "Load step 05 (1.00 T) has no reading although the steps before and after it have one, so the readings "
           "after it are left out of the evaluation.";
    QTest::newRow("bonded length")
        << "proof" << Fields{"SoilNailLength=30", "SoilNailBondedLengthLb=40"} << false
        << "The Bonded Length Lb 40.00 ft is not shorter than the Nail Length 30.00 ft, so the nail has no free length "
           "to stretch.";
    QTest::newRow("zero area")
        << "performance" << Fields{"GroundAnchorAreaOfOneStrand=0"} << false
        << "Area of One Strand is 0.000 square inches, but it must be greater than zero.";
    // Zero is allowed for this field, hence "must not be negative" where the strand area has "must
    // be greater than zero".
    QTest::newRow("negative thickness")
        << "proof" << Fields{"TestShotcreteThickness=-2"} << false
        << "Shotcrete Thickness is -2.000 in, but it must not be negative.";
    QTest::newRow("beyond calibration")
        << "performance" << Fields{"GroundAnchorFTL=160"} << false
        << "The ram force of load step 20 (1.33 PTL), 212.80 kips, is beyond the highest force of the equipment's "
           "calibration Ram 100T HR-10010 / Gauge G-4471, 200.00 kips: its gauge pressure is extrapolated.";
    QTest::newRow("before calibration")
        << "proof" << Fields{"TestDate=06/03/2024"} << false
        << "The Test Date 06/03/2024 is before the date of the equipment's calibration, 06/04/2024, so the date or the "
           "calibration chosen for the test looks wrong.";
    QTest::newRow("future") << "proof" << Fields{"TestDate=01/05/2025"} << false
                            << "The Test Date 01/05/2025 is after today, 12/01/2024.";
}

void TestPlausibility::messages()
{
    QFETCH(QString, test);
    QFETCH(Fields, changes);
    QFETCH(bool, thou);
    QFETCH(QString, message);
    const std::vector<PlausibilityFinding> found = check(fixture(test) + changes, thou);
    // A failed QCOMPARE returns from the test function, so found[0] is not reached when there is
    // no finding.
    QCOMPARE(found.size(), size_t(1));
    QCOMPARE(found[0].message, message);
}

void TestPlausibility::unitChangesOnlyMovements()
{
    // Two of the four faults are movements and two are not, so one record shows both what the unit
    // changes and what it must leave alone.
    const Fields faults = soilNailProof() + Fields{"MeasurementLoad05=0.300", "MeasurementCreep104=0.520",
                                                   "SoilNailBondedLengthLb=25", "TestDate=06/03/2024"};
    const std::vector<PlausibilityFinding> inches = check(faults, false), thou = check(faults, true);
    // Findings come as dates, lengths, load steps and then creep, not in the order in which the
    // faults were entered.
    QCOMPARE(brief(inches), (QStringList{"TestDate date-before-calibration 06/03/2024",
                                         "SoilNailBondedLengthLb bonded-not-shorter 25.00",
                                         "MeasurementLoad05 movement-decreases 0.300",
                                         "MeasurementCreep104 creep-decreases 0.520"}));
    QCOMPARE(brief(thou), (QStringList{"TestDate date-before-calibration 06/03/2024",
                                       "SoilNailBondedLengthLb bonded-not-shorter 25.00",
                                       "MeasurementLoad05 movement-decreases 300",
                                       "MeasurementCreep104 creep-decreases 520"}));
    // Indexes 0 and 1 are the date and the length, whose messages must be identical in both units.
    for (size_t i = 0; i < 2; ++i)
        QCOMPARE(thou[i].message, inches[i].message);
    QVERIFY(thou[3].message.contains("520 thou"));
    // No inch value may be left over in the thou message.
    QVERIFY(!thou[3].message.contains(" in,"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPlausibility)
#include "tst_plausibility.moc"
