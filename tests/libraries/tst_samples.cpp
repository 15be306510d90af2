// The sample library files a new user can import. They are made here, by the
// program's own writer: run with DORVO_WRITE_SAMPLES=1 to (re)write them into
// samples/; every other run checks that the committed files are exactly what
// the program writes and that they import as a user would.
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "libraries/Routes.h"
#include "model/Common.h"
#include "model/TestRecord.h"
#include "LibraryTestUtil.h"

#include <QtTest>
#include <cmath>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// DORVO_SAMPLES has to expand to a string literal, because the compiler joins it to the file name
// that follows it.
const QString kCalibrationsSample = QStringLiteral(DORVO_SAMPLES "/calibrations-sample.xml");
const QString kLoadSchedulesSample = QStringLiteral(DORVO_SAMPLES "/loadschedules-sample.xml");
const QString kRoutesSample = QStringLiteral(DORVO_SAMPLES "/routes-sample.txt");

// An unset variable or one that is not a number reads as 0, so only a value of 1 turns writing on;
// anything else leaves the run comparing.
bool writeSamples()
{
    return qEnvironmentVariableIntValue("DORVO_WRITE_SAMPLES") == 1;
}

// One calibration sheet in plain values, filled by position, so the order of the members matters
// to every initializer below. The entries of x and runs belong together by index, and runs must be
// at least as long as x. What x holds depends on method: gauge pressure when the ram force was
// measured, ram force when the gauge pressure was.
struct Sheet {
    QString id, date, tester, company, pump, loadCell, gauge, ram, jackingLength, method;
    bool locked;
    std::vector<double> x;
    std::vector<std::array<double, 3>> runs; // NaN: no reading
    bool fit;
};

// Adds one sheet; a fitted sheet gets the least-squares force line of its points.
void addSheet(Table &t, const Sheet &s)
{
    // The setters below act on the record that append() starts, and post() at the end completes
    // it, so every field has to be set between the two.
    const CalibrationFields &c = calibrationFields();
    t.append();
    t.setString(c.CalibrationID, s.id);
    t.setString(c.CalibrationDate, s.date);
    t.setString(c.NameOfTester, s.tester);
    t.setString(c.TestingCompany, s.company);
    t.setString(c.Pump, s.pump);
    t.setString(c.LoadCell, s.loadCell);
    t.setString(c.Gauge, s.gauge);
    t.setString(c.Ram, s.ram);
    t.setString(c.JackingLength, s.jackingLength);
    t.setString(c.TestMethod, s.method);
    t.setBoolean(c.Locked, s.locked);
    std::vector<double> pressure, force;
    for (size_t i = 0; i < s.x.size(); ++i) {
        // The X and Y field families count from 1 while the vectors count from 0, so x[0] goes to
        // X[1] and its first run to Y[1][1].
        const int n = static_cast<int>(i) + 1;
        t.setFloat(c.X[n], s.x[i]);
        double sum = 0;
        int k = 0;
        for (int r = 0; r < 3; ++r) {
            // A run without a reading leaves its Y field unset and stays out of both the sum and
            // the count. Two readings of 6.70 and 6.73 therefore average to 6.715, not to a third
            // of their sum.
            if (std::isnan(s.runs[i][r]))
                continue;
            t.setFloat(c.Y[r + 1][n], s.runs[i][r]);
            sum += s.runs[i][r];
            ++k;
        }
        // The division needs at least one real reading for the point; each sheet in
        // fillCalibrations has two or three.
        const double avg = sum / k;
        // The fit always takes pressure as its x and force as its y, whichever of them was the
        // measured side. The averaged readings are the force here and the pressure in the other
        // branch; swapping them would store the slope of the inverse line as SlopeForce.
        if (s.method == kRamForceOfGaugePressure) {
            pressure.push_back(s.x[i]);
            force.push_back(avg);
        } else {
            pressure.push_back(avg);
            force.push_back(s.x[i]);
        }
    }
    // Without a fit both fields stay null, not zero, and calibrationSampleImports relies on that
    // for the sheet still being filled in.
    if (s.fit) {
        const LineFit f = leastSquares(pressure, force);
        // Rounded well below what any display shows, so the sample reads the same everywhere.
        t.setFloat(c.SlopeForce, std::round(f.slope * 1e9) / 1e9);
        t.setFloat(c.InterceptForce, std::round(f.intercept * 1e6) / 1e6);
    }
    t.post();
}

// Rounds to two decimals with halves going away from zero, so that made-up readings look like ones
// typed from an instrument.
double round2(double v)
{
    return std::round(v * 100) / 100;
}

void fillCalibrations(Table &t)
{
    // Marks a run that was not taken; addSheet recognises it with std::isnan, since NaN never
    // compares equal to anything.
    const double none = std::nan("");
    // Small, repeatable scatter of the three runs around the ram's true line.
    const double scatter[3] = {-0.6, 0.25, 0.4};
    // The last four values are locked, the two empty lists filled by the loop below, and fit. In
    // this sheet x is the pressure and the runs are forces.
    Sheet a{"Ram 60T HR-6010 / Gauge G-2553", "03/12/2024", "Dana Whitfield", "Westmarch Materials Laboratory",
            "Electric pump EP-10 S/N 20731", "Load cell LC-300 S/N 4471", "Gauge G-2553 10,000 psi S/N 88120",
            "Hollow ram HR-6010 60 ton S/N 15593", "10.250", kRamForceOfGaugePressure, true, {}, {}, true};
    for (int i = 1; i <= 10; ++i) {
        const double p = 1000.0 * i;
        a.x.push_back(p);
        std::array<double, 3> r{};
        // The index (k + i) % 3 gives each run a different scatter value and shifts the order from
        // point to point; odd points spread twice as far as even ones. For i = 1 the line gives
        // 12.96 and the runs become 13.01, 13.04 and 12.84. Because each point uses all three
        // values, whose sum is only 0.05, its average stays close to the line.
        for (int k = 0; k < 3; ++k)
            r[k] = round2(0.01254 * p + 0.42 + scatter[(k + i) % 3] * 0.1 * (1 + i % 2));
        a.runs.push_back(r);
    }
    // The opposite kind of sheet: x is the ram force and the runs are gauge pressures, so both
    // branches of addSheet are exercised by a fitted sheet.
    Sheet b{"Ram 100T HR-10010 / Gauge G-4471", "06/04/2024", "Luis Ortega", "Westmarch Materials Laboratory",
            "Electric pump EP-10 S/N 20731", "Load cell LC-300 S/N 4471", "Gauge G-4471 10,000 psi S/N 90017",
            "Hollow ram HR-10010 100 ton S/N 16044", "12.500", kGaugePressureOfRamForce, true, {}, {}, true};
    for (int i = 1; i <= 10; ++i) {
        const double f = 20.0 * i;
        b.x.push_back(f);
        std::array<double, 3> r{};
        // Solves force = 0.02062 * pressure + 0.6 for the pressure, then scatters it and rounds to
        // a whole number. At a force of 20 the line gives about 940.83, and the three runs become
        // 949, 929 and 946.
        for (int k = 0; k < 3; ++k)
            r[k] = std::round((f - 0.6) / 0.02062 + scatter[(k + 2 * i) % 3] * 20);
        b.runs.push_back(r);
    }
    // The only sheet that is neither locked nor fitted, so the import test can tell the
    // locked-only view from the full one.
    Sheet c{"Ram 30T HR-3006 / Gauge G-1120", "01/08/2025", "Dana Whitfield", "Westmarch Materials Laboratory",
            "Hand pump HP-700 S/N 3310", "Load cell LC-100 S/N 2208", "Gauge G-1120 10,000 psi S/N 71402",
            "Hollow ram HR-3006 30 ton S/N 12087", "8.000", kRamForceOfGaugePressure, false, {}, {}, false};
    // Readings still being entered: five points, two runs, no line yet.
    for (int i = 1; i <= 5; ++i) {
        const double p = 1000.0 * i;
        c.x.push_back(p);
        // The third run is NaN, so Y[3] stays empty for each of these points.
        c.runs.push_back({round2(0.00652 * p + 0.18), round2(0.00652 * p + 0.21), none});
    }
    addSheet(t, a);
    addSheet(t, b);
    addSheet(t, c);
}

// One load schedule in plain values, again filled by position. A hold belongs to the increment at
// the same index. The notes are step numbers counted from 1, and 0 in noteB or noteC means there
// is no such note.
struct Schedule {
    QString subject, type, name, alignment;
    int noteA, noteB, noteC;
    QStringList increments, holds, creep1, creep2;
    QString beg1, end1, accept1, beg2, end2, accept2, elongation;
};

void addSchedule(Table &t, const Schedule &s)
{
    const LoadScheduleFields &l = loadScheduleFields();
    t.append();
    t.setString(l.Subject, s.subject);
    t.setString(l.Type, s.type);
    t.setString(l.Name, s.name);
    t.setString(l.Source, QStringLiteral("Belmarch Std Specs"));
    t.setInteger(l.NoteA, s.noteA);
    // A zero note is left null instead of being stored as step 0, which does not exist.
    if (s.noteB)
        t.setInteger(l.NoteB, s.noteB);
    if (s.noteC)
        t.setInteger(l.NoteC, s.noteC);
    t.setString(l.AlignmentLoad, s.alignment);
    // The loop runs over the increments and indexes holds with the same i, so both lists must have
    // the same length. The fields count from 1 and the family ends at 21, a limit the ground
    // anchor performance schedule reaches exactly.
    for (int i = 0; i < s.increments.size(); ++i) {
        t.setString(l.LoadIncrement[i + 1], s.increments[i]);
        t.setString(l.HoldTime[i + 1], s.holds[i]);
    }
    // The first index of CreepTime is the hold, 1 or 2, and the second is the reading within it,
    // counted from 1.
    for (int i = 0; i < s.creep1.size(); ++i)
        t.setString(l.CreepTime[1][i + 1], s.creep1[i]);
    for (int i = 0; i < s.creep2.size(); ++i)
        t.setString(l.CreepTime[2][i + 1], s.creep2[i]);
    t.setString(l.AcceptCreep1TimeBeg, s.beg1);
    t.setString(l.AcceptCreep1TimeEnd, s.end1);
    t.setString(l.AcceptCreep1, s.accept1);
    t.setString(l.AcceptCreep2TimeBeg, s.beg2);
    t.setString(l.AcceptCreep2TimeEnd, s.end2);
    t.setString(l.AcceptCreep2, s.accept2);
    t.setString(l.AcceptElongation, s.elongation);
    t.post();
}

void fillLoadSchedules(Table &t)
{
    // A test's copy of a schedule ends each hold with the acceptance end time, so the
    // lists stop before it. Hold 1 of a proof or anchor test is read to 10 minutes;
    // hold 2 carries it on to 60 minutes (from 20 minutes for a nail, 15 for an anchor).
    const QStringList creep1{"1", "2", "3", "5", "6"};
    const QStringList nailCreep2{"20", "30", "50"};
    const QStringList anchorCreep2{"15", "20", "30", "50"};
    // Every schedule's alignment load is 0.10, the factor the evaluation gives an "AL" step.
    // Verification: hold 1 at 1.50 T is read to 60 minutes (note a); the additional
    // short hold 2 at the test load 2.00 T to 10 minutes (note b).
    addSchedule(t, {"Soil Nail", "Verification", "Soil Nail Verification 2.00 T", "0.10", 7, 9, 9,
                    {"AL", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "1.75", "2.00", "AL"},
                    {"1", "10", "10", "10", "10", "10", "60", "10", "10", "1"},
                    {"1", "2", "3", "5", "6", "10", "20", "30", "50"}, creep1,
                    "6", "60", "0.08", "1", "10", "0.04", "80"});
    // Counted from 1, step 7 is the 1.50 increment, and its hold of 10 equals the end time of the
    // first acceptance span. The import test checks this link, so a step inserted before it means
    // raising the notes as well.
    addSchedule(t, {"Soil Nail", "Proof", "Soil Nail Proof 1.50 T", "0.10", 7, 7, 7,
                    {"AL", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "AL"},
                    {"1", "Until Stable", "Until Stable", "Until Stable", "Until Stable", "Until Stable", "10", "1"},
                    creep1, nailCreep2, "1", "10", "0.08", "6", "60", "0.08", "80"});
    // Five cycles, each back to the alignment load, up to 1.33 FTL.
    addSchedule(t, {"Ground Anchor", "Performance", "Ground Anchor Performance 1.33 FTL", "0.10", 20, 0, 0,
                    {"AL", "0.25", "AL", "0.25", "0.50", "AL", "0.25", "0.50", "0.75", "AL", "0.25", "0.50", "0.75",
                     "1.00", "AL", "0.25", "0.50", "0.75", "1.00", "1.33", "AL"},
                    {"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1",
                     "10", "1"},
                    creep1, anchorCreep2, "1", "10", "0.04", "6", "60", "0.08", "80"});
    // Step 7 is again the creep hold, here at 1.33 with a hold of 10. The second creep list stops
    // at 50 because 60 is the acceptance end time.
    addSchedule(t, {"Ground Anchor", "Proof", "Ground Anchor Proof 1.33 FTL", "0.10", 7, 0, 0,
                    {"AL", "0.25", "0.50", "0.75", "1.00", "1.20", "1.33", "AL"},
                    {"1", "1", "1", "1", "1", "1", "10", "1"},
                    creep1, anchorCreep2, "1", "10", "0.04", "6", "60", "0.08", "80"});
}

// The abbreviation is always three characters, padded with a blank where the county has two
// letters, and routesSampleLoads expects to read that blank back.
struct RouteSample {
    const char *district, *abbreviation, *name, *route;
};

QByteArray routesSample()
{
    const RouteSample rows[] = {
        {"03", "SAC", "Sacramento", "005"},    {"03", "SAC", "Sacramento", "050"},
        {"03", "SAC", "Sacramento", "080"},    {"04", "ALA", "Alameda", "084"},
        {"04", "ALA", "Alameda", "580"},       {"04", "ALA", "Alameda", "880"},
        {"04", "CC ", "Contra Costa", "004"},  {"04", "CC ", "Contra Costa", "680"},
        {"04", "SCL", "Santa Clara", "101"},   {"04", "SCL", "Santa Clara", "280"},
        {"04", "SM ", "San Mateo", "092"},     {"05", "MON", "Monterey", "001"},
        {"05", "SCR", "Santa Cruz", "017"},    {"06", "FRE", "Fresno", "099"},
        {"07", "LA ", "Los Angeles", "005"},   {"07", "LA ", "Los Angeles", "110"},
        {"07", "LA ", "Los Angeles", "405"},   {"07", "VEN", "Ventura", "101"},
        {"08", "RIV", "Riverside", "015"},     {"08", "SBD", "San Bernardino", "015"},
        {"10", "SJ ", "San Joaquin", "005"},   {"11", "SD ", "San Diego", "008"},
        {"11", "SD ", "San Diego", "805"},     {"12", "ORA", "Orange", "405"},
    };
    // Columns: district 0, abbreviation 10, name 31, route 48 (found by the titles).
    QString out = QStringLiteral("20240115 District County Route Database\r\n");
    // The titles have to start exactly where the values do. Their widths with padding are 10, 21
    // and 17, which puts Route at column 48.
    out += QStringLiteral("District  County Abbreviation  County Name      Route\r\n");
    for (const RouteSample &r : rows) {
        // leftJustified pads but does not cut, so a value longer than its column would push the
        // rest of the line to the right. The longest name, San Bernardino, takes 14 of its 17
        // characters.
        QString line = QString::fromLatin1(r.district).leftJustified(10, u' ');
        line += QString::fromLatin1(r.abbreviation).leftJustified(21, u' ');
        line += QString::fromLatin1(r.name).leftJustified(17, u' ');
        line += QString::fromLatin1(r.route);
        out += line + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

// Compares a committed sample with what the program writes, or writes it.
void checkSample(const QString &path, const QByteArray &bytes)
{
    // Writing comes before the comparison, so a writing run also reads the file back and checks
    // it. By default a failing QCOMPARE returns only from this helper, so the caller still goes on
    // to the next sample.
    if (writeSamples())
        writeAll(path, bytes);
    QCOMPARE(readAll(path), bytes);
}

// Steps of a schedule counted as the test record's copy counts them: up to the first empty one.
int countUntilEmpty(const Table &t, const std::array<int, 22> &family, int max)
{
    // Entry 0 of the family is not used: the loop starts by testing entry 1. The limit is tested
    // before the field, so max must not exceed 21, the last index of the array. A full family
    // returns max, and one whose first entry is empty returns 0.
    int n = 0;
    while (n < max && !t.isNull(family[n + 1]))
        ++n;
    return n;
}

} // namespace

// Qt Test runs the slots in the order they are declared. The writing slot stands first so that, in
// a writing run, the import tests read the files just made.
class TestSamples : public QObject {
    Q_OBJECT
private slots:
    void samplesAreTheProgramsOwnOutput();
    void calibrationSampleImports();
    void loadScheduleSampleImports();
    void routesSampleLoads();
};

// Builds each table in memory in the same way: schema, data set, index, then records. The whole
// file is compared byte for byte, so a change in the packet writer's layout fails here even if the
// data still reads the same.
void TestSamples::samplesAreTheProgramsOwnOutput()
{
    Table cal(calibrationSchema());
    cal.createDataSet();
    cal.setIndexFieldNames("CalibrationID;");
    fillCalibrations(cal);
    checkSample(kCalibrationsSample, QByteArray::fromStdString(DataPacket::write(cal)));

    Table loads(loadScheduleSchema());
    loads.createDataSet();
    loads.setIndexFieldNames("Name;");
    fillLoadSchedules(loads);
    checkSample(kLoadSchedulesSample, QByteArray::fromStdString(DataPacket::write(loads)));

    checkSample(kRoutesSample, routesSample());
}

// Imports the calibration sample and checks it from both sides: the two locked sheets must have
// lines that fit their own readings, and the open sheet must come in without any line.
void TestSamples::calibrationSampleImports()
{
    UserDir dir;
    TDataModuleCalibrations m;
    m.open();
    // The checks below read the Calc fields, which the sample maker never sets, so calculation has
    // to be on.
    m.setCalculation(true);
    ScriptedPrompter p;
    p.files = {kCalibrationsSample};
    QCOMPARE(m.importDataSheets(p), ImportResult::Imported);
    QVERIFY(p.errors.isEmpty());
    Table &t = m.ClientDataSetCalibrations;
    QCOMPARE(t.recordCount(), 3);
    m.setLockedOnly(true);
    QCOMPARE(t.recordCount(), 2);
    const CalibrationFields &c = calibrationFields();
    // Each locked sheet's force line passes through its own averaged readings.
    for (t.first(); !t.eof(); t.next()) {
        // Picks the same axes as addSheet did when it fitted the line; the average now comes from
        // the calculated field.
        const bool ramOfPressure = t.asString(c.TestMethod) == kRamForceOfGaugePressure;
        QVERIFY(!t.isNull(c.SlopeForce));
        QVERIFY(!t.isNull(c.CalcSlopePressure));
        int points = 0;
        // Stops at the first empty X, so points ends up as the number of readings without a gap.
        for (int i = 1; i <= 12 && !t.isNull(c.X[i]); ++i, ++points) {
            const double pressure = ramOfPressure ? t.asFloat(c.X[i]) : t.asFloat(c.CalcYaverage[i]);
            const double force = ramOfPressure ? t.asFloat(c.CalcYaverage[i]) : t.asFloat(c.X[i]);
            const double lineForce = t.asFloat(c.SlopeForce) * pressure + t.asFloat(c.InterceptForce);
            QVERIFY2(std::abs(lineForce - force) < 0.5, qPrintable(t.asString(c.CalibrationID)));
            // Checks the inverse line too. The tolerance of 40 in pressure matches the one in
            // force: on the first sheet's slope, 40 * 0.01254 is about 0.5.
            const double linePressure = t.asFloat(c.CalcSlopePressure) * force + t.asFloat(c.CalcInterceptPressure);
            QVERIFY(std::abs(linePressure - pressure) < 40);
        }
        // Guards against a loop that ended early and so compared little or nothing.
        QCOMPARE(points, 10);
        QVERIFY(!t.isNull(c.CalibrationDate));
    }
    // The open sheet is hidden by the locked-only view, so that has to be lifted before the sheet
    // can be looked up.
    m.setLockedOnly(false);
    QVERIFY(m.findCalibrationID("Ram 30T HR-3006 / Gauge G-1120"));
    QVERIFY(!t.asBoolean(c.Locked));
    QVERIFY(t.isNull(c.SlopeForce));
    QVERIFY(t.isNull(c.CalcSlopePressure));
}

// Walks every imported schedule and checks the rules that tie its fields together, then compares
// the set of kinds.
void TestSamples::loadScheduleSampleImports()
{
    UserDir dir;
    TDataModuleLoads m;
    m.open();
    ScriptedPrompter p;
    p.files = {kLoadSchedulesSample};
    QCOMPARE(m.importLoadSchedules(p), ImportResult::Imported);
    Table &t = m.ClientDataSetLoads;
    QCOMPARE(t.recordCount(), 4);
    QStringList kinds;
    const LoadScheduleFields &l = loadScheduleFields();
    for (t.first(); !t.eof(); t.next()) {
        kinds << t.asString(l.Subject) + u'/' + t.asString(l.Type);
        const int steps = countUntilEmpty(t, l.LoadIncrement, 21);
        QVERIFY(steps >= 8);
        for (int i = 1; i <= steps; ++i) {
            const QString inc = t.asString(l.LoadIncrement[i]);
            // Formatting the number again must give the same text, so an increment written as 0.5
            // instead of 0.50 would fail.
            QVERIFY2(inc == "AL" || formatFloat(inc.toDouble(), "0.00") == inc, qPrintable(inc));
            QVERIFY(!t.isNull(l.HoldTime[i]));
        }
        // Nothing may follow the first empty step, because countUntilEmpty would never reach it.
        for (int i = steps + 1; i <= 21; ++i)
            QVERIFY(t.isNull(l.LoadIncrement[i]));
        // The creep hold sits on a real load step and lasts the first acceptance span.
        const int a = t.asInteger(l.NoteA);
        QVERIFY(a >= 1 && a <= steps);
        QVERIFY(t.asString(l.LoadIncrement[a]) != "AL");
        QCOMPARE(t.asString(l.HoldTime[a]), t.asString(l.AcceptCreep1TimeEnd));
        // Joins the first and fifth reading times, 1 and 6, to check both at once.
        QCOMPARE(t.asString(l.CreepTime[1][1]) + t.asString(l.CreepTime[1][5]), QStringLiteral("16"));
        // A verification test's first hold is the hour-long one; the others reach an hour in hold 2.
        const bool verification = t.asString(l.Type) == QLatin1String("Verification");
        QCOMPARE(t.asString(l.AcceptCreep1TimeEnd), verification ? QStringLiteral("60") : QStringLiteral("10"));
        QCOMPARE(t.asString(l.AcceptCreep2TimeEnd), verification ? QStringLiteral("10") : QStringLiteral("60"));
        QCOMPARE(t.asString(l.LoadIncrement[1]), QStringLiteral("AL"));
        QCOMPARE(t.asString(l.LoadIncrement[steps]), QStringLiteral("AL"));
    }
    // Sorting makes the comparison independent of the order in which the table walks its records.
    kinds.sort();
    QCOMPARE(kinds, (QStringList{"Ground Anchor/Performance", "Ground Anchor/Proof", "Soil Nail/Proof",
                                 "Soil Nail/Verification"}));
    // The schedule the test record's copy rule is described with.
    QVERIFY(m.findName("Soil Nail Proof 1.50 T"));
    QCOMPARE(countUntilEmpty(t, l.LoadIncrement, 21), 8);
}

// Loads the route sample with the program's own reader and checks each row's fixed widths as well
// as the row count.
void TestSamples::routesSampleLoads()
{
    RoutesTable routes;
    QVERIFY2(routes.load(kRoutesSample), qPrintable(routes.error()));
    QCOMPARE(routes.count(), 24);
    QCOMPARE(routesWindowText(kRoutesSample).message.contains("January 15, 2024"), true);
    // Every county is one the county table knows.
    const QString counties = QString::fromUtf8(readAll(QStringLiteral(DORVO_SAMPLES "/../data/counties.csv")));
    QVERIFY(!counties.isEmpty());
    for (const RouteRow &r : routes.rows()) {
        // The abbreviation is looked up with its quotes and its padding, so a two-letter county
        // must appear in the county table with the trailing blank too.
        QVERIFY2(counties.contains(u'"' + r.countyAbbreviation + u'"'), qPrintable(r.countyAbbreviation));
        QCOMPARE(r.route.size(), 3);
        QCOMPARE(r.district.size(), 2);
    }
    // Rows count from 0, so this is the seventh line of the sample. The name comes back with its
    // padding, 15 characters in all, although its column is 17 wide.
    QCOMPARE(routes.row(6).countyAbbreviation, QStringLiteral("CC "));
    QCOMPARE(routes.row(6).countyName, QStringLiteral("Contra Costa   "));
}

// Starts the tests without a GUI application, so they can run where there is no display.
QTEST_GUILESS_MAIN(TestSamples)
#include "tst_samples.moc"
