// The demo data file of samples/: built here with the program's own writer from the
// sample calibration and load schedule libraries, as an inspector would fill it in
// (the libraries' sheets and schedules copied as the pickers copy them).
// DORVO_WRITE_DEMO=1 rewrites samples/demo.dorvo; every run checks the committed file.
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "libraries/LibraryCopies.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "session/Session.h"
#include "storage/DataPacket.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QtTest>
#include <cmath>

using namespace Dorvo;

namespace {

// DORVO_SAMPLES is a string literal set by the build, joined to the file name at compile time.
const QString kDemo = QStringLiteral(DORVO_SAMPLES "/demo.dorvo");
constexpr double kE = 29000.0; // ksi

// What distinguishes one test of the demo. The texts name entries of the tables below and of the
// two sample libraries; the numbers steer the readings that fillReadings computes, so that each
// test reaches an intended result.
struct Spec {
    QString project, wall, id, subject, type, schedule, calibration;
    double ratio = 1.0;         // measured over theoretical elastic movement
    double creep = 0.002;       // movement per log cycle of time during the creep holds, inches
    double failurePressure = 0; // psi; 0: no failure
    int missingStep = 0;        // a load reading the inspector did not write down
    // Field names with their values as text, set in the order listed.
    std::vector<std::pair<QString, QString>> fields;
};

struct Project {
    QString shortName, id, description;
};
struct Wall {
    QString project, id, name, postMile;
    double begN, begE, endN, endE;
};

// Looked up by short name. A name that is not listed here gives an empty project rather than a
// failure.
const Project kProjects[] = {
    {"04-2A115", "0400021150", "I-680 Sunol Grade soil nail walls"},
    {"04-3C870", "0400038700", "SR-84 Niles Canyon tieback wall"},
};
// Looked up by the wall's id alone, without its project, so an id may occur once in the whole
// table.
const Wall kWalls[] = {
    {"04-2A115", "01E-0021", "Soil nail wall 21, Sta 112+40 to 118+90", " 012.40", 2041322.18, 6133457.92,
     2041905.55, 6134010.37},
    {"04-2A115", "01E-0022", "Soil nail wall 22, Sta 131+00 to 134+75", " 013.05", 2039861.40, 6136220.15,
     2040102.93, 6136581.60},
    {"04-3C870", "01E-0105", "Tieback wall 105, Sta 45+20 to 49+60", " 004.72", 2058120.77, 6104350.21,
     2058390.02, 6104768.44},
};

// The order matters beyond the look of the list: buildDemo derives the date, station, inspector
// and coordinates from the position, so inserting a test changes the records after it and the
// sample has to be written again.
std::vector<Spec> specs()
{
    const QString ram100 = "Ram 100T HR-10010 / Gauge G-4471";
    std::vector<Spec> s;
    // Both kinds of nail have ten feet without bond, 20 - 10 or 25 - 15, but different design
    // loads: 10 * 2.4 = 24 kips for a verification test and 15 * 2.4 = 36 for a proof test.
    auto nail = [&](const QString &wall, const QString &id, const QString &type, double ratio, double creep) {
        Spec x;
        x.project = "04-2A115";
        x.wall = wall;
        x.id = id;
        x.subject = "Soil Nail";
        x.type = type;
        // The name has to exist in the sample schedule library, or buildDemo stops at its lookup.
        x.schedule = type == "Verification" ? "Soil Nail Verification 2.00 T" : "Soil Nail Proof 1.50 T";
        x.calibration = ram100;
        x.ratio = ratio;
        x.creep = creep;
        x.fields = {{"SoilNailBarDiameter", "1.000 inches - #8"}, {"SoilNailBarGrade", "75"},
                    {"SoilNailGroutPressure", "0"}, {"SoilNailLength", type == "Verification" ? "20" : "25"},
                    {"SoilNailBondedLengthLb", type == "Verification" ? "10" : "15"},
                    {"SoilNailPulloutResistanceQb", "2.4"}, {"TestHoleDiameter", "8.000"},
                    {"TestShotcreteThickness", "8.000"}, {"TestDrillingMethod", "Open hole auger"},
                    {"TestWaterInHole", "No"}, {"TestInclination", "15"}};
        return x;
    };
    // The three anchors share one wall and the same dimensions; they differ in type, schedule,
    // elastic ratio and creep.
    auto anchor = [&](const QString &id, const QString &type, double ratio, double creep) {
        Spec x;
        x.project = "04-3C870";
        x.wall = "01E-0105";
        x.id = id;
        x.subject = "Ground Anchor";
        x.type = type;
        x.schedule = type == "Performance" ? "Ground Anchor Performance 1.33 FTL" : "Ground Anchor Proof 1.33 FTL";
        x.calibration = ram100;
        x.ratio = ratio;
        x.creep = creep;
        x.fields = {{"GroundAnchorNumberOfStrands", "4"}, {"GroundAnchorAreaOfOneStrand", "0.217"},
                    {"GroundAnchorGroutPressureI", "150"}, {"GroundAnchorGroutPressureF", "300"},
                    {"GroundAnchorUnbondedLength", "25"}, {"GroundAnchorBondedLength", "20"},
                    {"GroundAnchorTestSkew", "0"}, {"GroundAnchorFTL", "110"}, {"TestHoleDiameter", "6.000"},
                    {"TestShotcreteThickness", "0.000"}, {"TestDrillingMethod", "Cased rotary"},
                    {"TestWaterInHole", "Yes"}, {"TestInclination", "20"}};
        return x;
    };
    s.push_back(nail("01E-0021", "A_001", "Verification", 0.97, 0.004));
    s.push_back(nail("01E-0021", "A_002", "Proof", 1.04, 0.003));
    s.push_back(nail("01E-0021", "A_003", "Proof", 0.95, 0.120)); // creeps too much
    Spec missing = nail("01E-0021", "B_001", "Proof", 1.02, 0.004);
    missing.missingStep = 5; // the 1.00 T reading was not written down
    s.push_back(missing);
    Spec pulled = nail("01E-0022", "A_001", "Proof", 1.0, 0.004);
    pulled.failurePressure = 2250; // pulled out at about 1.25 T
    s.push_back(pulled);
    s.push_back(nail("01E-0022", "A_002", "Proof", 1.30, 0.003)); // elastic movement above 120 percent
    s.push_back(anchor("A_001", "Performance", 1.01, 0.004));
    s.push_back(anchor("A_002", "Proof", 0.98, 0.003));
    s.push_back(anchor("A_003", "Proof", 0.62, 0.003)); // too little free length shows
    return s;
}

// The share of the design load meant by a step's text. AL counts as a tenth; otherwise the first
// four characters are read as a number, so "1.25T" gives 1.25. Text that is no number gives 0.
double incrementFactor(const QString &inc)
{
    return inc == QLatin1String("AL") ? 0.1 : inc.left(4).toDouble();
}

// Readings are kept to a thousandth of an inch, as a dial gauge shows them: 0.1287 becomes 0.129.
double round3(double v)
{
    return std::round(v * 1000.0) / 1000.0;
}

// Dial readings as a test gives them: elastic movement in proportion to the load over the
// free length, a permanent set growing with the largest load so far, creep with log time.
void fillReadings(Table &t, const Spec &s)
{
    // The load schedule, equipment and test fields are read from the current record, so they have
    // to be set before this runs.
    const TestFields &f = testFields();
    const bool nail = s.subject == QLatin1String("Soil Nail");
    // The design load in kips: bonded length times pullout resistance for a nail, the FTL value
    // for an anchor.
    const double load = nail ? t.asFloat(f.SoilNailBondedLengthLb) * t.asFloat(f.SoilNailPulloutResistanceQb)
                             : t.asFloat(f.GroundAnchorFTL);
    // The length in inches that stretches freely. For a verification nail it is (20 - 10) * 12 =
    // 120, to which the jacking length and 8 inches of shotcrete are added.
    const double freeLength = (nail ? (t.asFloat(f.SoilNailLength) - t.asFloat(f.SoilNailBondedLengthLb)) * 12.0
                                    : t.asFloat(f.GroundAnchorUnbondedLength) * 12.0) +
                              t.asFloat(f.EquipmentJackingLength) + t.asFloat(f.TestShotcreteThickness);
    // The steel area in square inches: a bar of one inch gives about 0.785, four strands of 0.217
    // give 0.868.
    const double area = nail ? 3.14159 / 4.0 : t.asFloat(f.GroundAnchorNumberOfStrands) * t.asFloat(f.GroundAnchorAreaOfOneStrand);
    // The stretch of a bar is load times length over modulus times area. The ratio scales this
    // part alone, so a value of 0.62 shows as too little elastic movement while the permanent set
    // stays as it was.
    const double elastic = s.ratio * freeLength / (kE * area); // inches per kip
    const double set = 0.18 * freeLength / (kE * area);
    const int count = t.asInteger(f.LoadScheduleLoadCount);
    const double start = 0.125;
    double maxLoad = 0;
    // Steps count from 1 and entry 0 stays unused, so the schedule may have at most 21 steps.
    std::vector<double> readings(22, 0.0);
    for (int k = 1; k <= count; ++k) {
        const double p = incrementFactor(t.asString(f.LoadScheduleLoadIncrement[static_cast<size_t>(k)])) * load;
        // The set follows the largest load so far. When a cycle goes back from 1.00 to AL, the
        // elastic part shrinks but the set remains, as it does in the ground.
        maxLoad = std::max(maxLoad, p);
        readings[static_cast<size_t>(k)] = round3(start + elastic * p + set * maxLoad);
        // The skipped reading is still computed, because a creep hold may start from it; its field
        // just stays null.
        if (k != s.missingStep)
            t.setFloat(f.MeasurementLoad[static_cast<size_t>(k)], readings[static_cast<size_t>(k)]);
    }
    if (s.failurePressure > 0)
        t.setFloat(f.MeasurementLoadFailurePressure, s.failurePressure);
    // Creep holds at the steps of notes A and B; other tests continue hold 1 in hold 2.
    const bool verification = nail && s.type == QLatin1String("Verification");
    const int stepA = t.asInteger(f.LoadScheduleNoteA);
    // With stepA used again, the second hold starts from the same base reading as the first, and
    // its later times carry on the same curve.
    const int stepB = verification ? t.asInteger(f.LoadScheduleNoteB) : stepA;
    for (int hold = 1; hold <= 2; ++hold) {
        const int step = hold == 1 ? stepA : stepB;
        // A schedule without such a note gives step 0, and then there is no hold to fill.
        if (step < 1 || step > count)
            continue;
        const double base = readings[static_cast<size_t>(step)];
        const int n = t.asInteger(hold == 1 ? f.LoadScheduleCreep1Count : f.LoadScheduleCreep2Count);
        for (int i = 1; i <= n; ++i) {
            const double minutes = t.asString(f.LoadScheduleCreepTime[static_cast<size_t>(hold)][static_cast<size_t>(i)]).toDouble();
            // The logarithm has no value at zero, and text that is no number also reads as 0.
            if (minutes <= 0)
                continue;
            // With a creep of 0.004 the reading at 10 minutes is base + 0.004 + 0.001, since
            // log10(10) is 1. Below one minute the logarithm is negative and the extra thousandth
            // is left out.
            t.setFloat(f.MeasurementCreep[static_cast<size_t>(hold)][static_cast<size_t>(i)],
                       round3(base + s.creep * std::log10(minutes) + (minutes >= 1 ? 0.001 : 0)));
        }
    }
}

// Builds every record of the demo file into the table.
void buildDemo(Table &t, TDataModuleCalibrations &cal, TDataModuleLoads &loads)
{
    // The steps for a record have a fixed order: the test's own fields, then the copied
    // calibration and schedule, then the readings computed from them, then post. A failed QVERIFY
    // leaves this function alone, so the caller has to ask whether the test has failed.
    const TestFields &f = testFields();
    auto project = [](const QString &shortName) {
        for (const Project &p : kProjects)
            if (p.shortName == shortName)
                return p;
        return Project{};
    };
    // The station counts on through all the tests in steps of 85 and does not start again at a new
    // wall.
    int station = 11290;
    int day = 0;
    for (const Spec &s : specs()) {
        const Project p = project(s.project);
        const Wall *w = nullptr;
        for (const Wall &x : kWalls)
            if (x.id == s.wall)
                w = &x;
        QVERIFY(w);
        t.append();
        t.setString(f.ProjectShortName, p.shortName);
        t.setString(f.ProjectID, p.id);
        t.setString(f.ProjectDescription, p.description);
        t.setString(f.WallID, w->id);
        t.setString(f.WallName, w->name);
        t.setString(f.WallPostMile, w->postMile);
        t.setFloat(f.WallBegNorthing, w->begN);
        t.setFloat(f.WallBegEasting, w->begE);
        t.setFloat(f.WallEndNorthing, w->endN);
        t.setFloat(f.WallEndEasting, w->endE);
        t.setString(f.TestID, s.id);
        t.setString(f.TestSubject, s.subject);
        t.setString(f.TestType, s.type);
        // The day is increased after it is used, so the first test has the starting date while the
        // lines below already see 1: its elevation is 412.5 - 3.25 = 409.25, and the odd number
        // picks the first of the two inspectors.
        t.setDate(f.TestDate, QDate(2024, 7, 9).addDays(day++));
        t.setString(f.TestFirstName, day % 2 ? "Maria" : "Dale");
        t.setString(f.TestLastName, day % 2 ? "Okafor" : "Brennan");
        // The last two digits follow the plus sign: 11290 becomes 112+90 and 11375 becomes 113+75.
        // The padding keeps a remainder such as 5 as 05.
        t.setString(f.TestStation, QString::number(station / 100) + "+" + QString::number(station % 100).rightJustified(2, '0'));
        station += 85;
        t.setFloat(f.TestElevation, 412.5 - day * 3.25);
        t.setFloat(f.TestNorthing, w->begN + day * 41.3);
        t.setFloat(f.TestEasting, w->begE + day * 38.9);
        for (const auto &kv : s.fields)
            t.setString(kv.first, kv.second);
        // The lookup also moves the library to the record found, which the next line copies. The
        // schedule below works the same way.
        QVERIFY(cal.findCalibrationID(s.calibration));
        copyCalibration(cal.ClientDataSetCalibrations.currentRecord(), t);
        QVERIFY(loads.ClientDataSetLoads.locate({"Name"}, {s.schedule}));
        copyLoadSchedule(loads.ClientDataSetLoads.currentRecord(), t);
        fillReadings(t, s);
        QString comment;
        if (s.missingStep)
            comment = "Reading at the 1.00 T step not recorded; dial gauge bumped by the excavator.";
        else if (s.failurePressure > 0)
            comment = "Nail pulled out at 2250 psi during the 1.25 T step; load could not be held.";
        t.setString(f.TestComments, comment);
        t.post();
    }
    // A wall surveyed but not yet tested.
    t.append();
    // With no TestID this record stands for the wall alone, and the loop over the results passes
    // over it.
    t.setString(f.ProjectShortName, "04-3C870");
    t.setString(f.ProjectID, "0400038700");
    t.setString(f.ProjectDescription, "SR-84 Niles Canyon tieback wall");
    t.setString(f.WallID, "01E-0106");
    t.setString(f.WallName, "Tieback wall 106, Sta 52+00 to 55+10");
    t.setString(f.WallPostMile, " 005.10");
    t.post();
}

} // namespace

// One test does the whole work: it builds the records, evaluates them once, compares them with the
// committed file and then checks the results that a user would see in it.
class TestDemo : public QObject {
    Q_OBJECT
private slots:
    void demoFile();
};

void TestDemo::demoFile()
{
    Test::UserDir dir;
    // Work on copies: opening a library may write to it.
    QFile::copy(DORVO_SAMPLES "/calibrations-sample.xml", dir.file("cal.xml"));
    QFile::copy(DORVO_SAMPLES "/loadschedules-sample.xml", dir.file("loads.xml"));
    TDataModuleCalibrations cal;
    cal.setCalculation(true);
    QVERIFY(!cal.open(dir.file("cal.xml")).keptAside);
    TDataModuleLoads loads;
    QVERIFY(!loads.open(dir.file("loads.xml")).keptAside);

    TDataModuleDorvo data;
    // Off while the records are being filled; the pass over the finished records comes later.
    data.setEvaluation(false);
    buildDemo(data.ClientDataSetDorvo, cal, loads);
    // A failed check inside buildDemo returns from that function only, and without this test the
    // run would go on with half a table.
    if (QTest::currentTestFailed())
        return;
    // One read of every record under the pass stores the latitudes and longitudes of its
    // coordinates, as the program does: opening the demo then changes nothing in it.
    Session session(data);
    data.setEvaluation(true);
    // The returned record is not needed; reading it is what makes the program compute and store
    // the missing fields.
    for (const Row *row : data.ClientDataSetDorvo.rowsInOrder())
        data.ClientDataSetDorvo.recordOf(row);
    // Both tables are written with the evaluation off, so the comparison below is between like
    // states.
    data.setEvaluation(false);
    const std::string generated = DataPacket::write(data.ClientDataSetDorvo);
    // Rewriting comes before the check, so such a run compares the new file with the data it was
    // just made from.
    if (qEnvironmentVariable("DORVO_WRITE_DEMO") == QLatin1String("1"))
        DataPacket::writeFile(data.ClientDataSetDorvo, kDemo);

    // The committed sample is exactly what the generator makes.
    TDataModuleDorvo demo;
    Session demoSession(demo);
    DataPacket::readFile(demo.ClientDataSetDorvo, kDemo);
    demo.setEvaluation(false);
    // The text is compared as a whole. A change to the writer, the sample libraries or the values
    // above makes this fail until the sample is written again.
    QCOMPARE(DataPacket::write(demo.ClientDataSetDorvo), generated);
    demo.setEvaluation(true);

    // What an inspector sees: passing, failing and incomplete tests.
    const TestFields &f = testFields();
    QStringList results;
    Table &t = demo.ClientDataSetDorvo;
    // Test ids such as A_001 occur on each wall, so the order needs project and wall first. The
    // expected list below relies on it.
    t.setIndexFieldNames("ProjectShortName;WallID;TestID;");
    for (t.first(); !t.eof(); t.next()) {
        if (t.asString(f.TestID).isEmpty())
            continue;
        // One line per test: wall and test id, then the pullout, elongation and creep results,
        // then the conclusion, which is empty when none can be drawn.
        results << t.asString(f.WallID) + "/" + t.asString(f.TestID) + " " + t.asString(f.CalcSummaryPulloutResult) +
                       "," + t.asString(f.CalcSummaryElongationResult) + "," + t.asString(f.CalcSummaryCreepResult) +
                       " " + t.asString(f.CalcSummaryConclusion);
    }
    // The missing reading of B_001 leaves pullout, elongation and conclusion empty, although its
    // creep is fine. The nail that pulled out fails without the other two results, and a WARNING
    // alone gives no conclusion.
    const QStringList expected = {
        "01E-0021/A_001 OK,OK,OK OK", "01E-0021/A_002 OK,OK,OK OK", "01E-0021/A_003 OK,OK,NG NG",
        "01E-0021/B_001 ,,OK ",         "01E-0022/A_001 NG,, NG",     "01E-0022/A_002 OK,WARNING,OK ",
        "01E-0105/A_001 OK,OK,OK OK", "01E-0105/A_002 OK,OK,OK OK", "01E-0105/A_003 OK,NG,OK NG",
    };
    QCOMPARE(results, expected);
    // The stored latitudes and longitudes already match the coordinates.
    const std::string evaluated = DataPacket::write(demo.ClientDataSetDorvo);
    // Reading the records with the evaluation on has changed no stored field, so a user who opens
    // the demo is left with the same data.
    QCOMPARE(evaluated, generated);
    // The loop above ended past the last record, so a record has to be made current before its
    // fields are read.
    t.first();
    QVERIFY(!t.isNull(f.WallBegLatitude));
    QVERIFY(!t.isNull(f.TestLongitude));
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
