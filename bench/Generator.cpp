/*
 * Fills a data file with invented projects, walls and tests, using the test records of the demo
 * file as patterns. writeRealisticFile drives the rest: it makes a project with its calibrations,
 * then walls, then tests, and hands each finished row to a row writer until n records are out.
 * fillTest turns a copy of a demo record into a new test by overwriting and rescaling its fields.
 * One Random object is passed by reference through all of it, so adding, dropping or moving a
 * single draw changes what comes out after it.
 */
#include "Generator.h"

#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "storage/DataPacket.h"
#include "storage/DurableSave.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Dorvo::Bench {

namespace {

// A small generator of its own, so that a seed gives the same file on every platform.
class Random {
public:
    // The + 1 gives seed 0 the state 1. A state of 0 would stay 0 through the shifts and xors of
    // next().
    explicit Random(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // One xorshift step: each line works on the result of the one before, so neither the order nor
    // the shift widths can change without changing the sequence.
    uint64_t next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    // Gives 0 to n - 1. n must be at least 1, since n = 0 would divide by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    // Both ends are included: between(1, 3) is 1 + below(3), so 1, 2 or 3. hi must not be less
    // than lo.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // The top 53 bits fit a double exactly, and dividing by 2^53 gives a fraction from 0 up to but
    // not including 1.
    double uniform(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) / double(1ull << 53); }
    // The fraction stays below 1, so chance(1) is true each time and chance(0) is not, but both
    // still use up a draw.
    bool chance(double p) { return uniform(0, 1) < p; }
    // The length comes from the array type, so lists can grow without touching the callers. An
    // entry written twice is drawn twice as often.
    template <typename T, size_t N> const T &pick(const T (&list)[N]) { return list[below(int(N))]; }
    // Sizes of groups: mostly small, now and then large.
    int skewed(int lo, int hi)
    {
        // Cubing pulls the draw towards lo. For skewed(4, 900), u = 0.5 gives 896 * 0.125 = 112,
        // so 116: half of the groups are no larger than that.
        const double u = uniform(0, 1);
        return lo + static_cast<int>((hi - lo) * u * u * u);
    }

private:
    // The whole state of the generator. A copy of the object would repeat the same draws, which is
    // why the helpers take Random by reference.
    uint64_t s_;
};

QString num(double v, int decimals) { return QString::number(v, 'f', decimals); }
// Pads with zeros to at least width characters: pad(7, 2) is "07". A longer number is kept whole,
// not cut.
QString pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QChar(u'0')); }
// Three decimals, the resolution given to the generated dial readings: 0.27624 becomes 0.276.
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

const char *const kFirstNames[] = {"Maria", "Dale", "Luis", "Priya", "Tom", "Keiko", "Andre", "Fatima", "Joe",
                                   "Ngozi", "Carlos", "Helen", "Raj", "Sofia", "Ben", "Aiyana", "Mehmet", "Lena",
                                   "Victor", "Grace", "Omar", "Yuki", "Patrick", "Rosa", "Dmitri", "Chen", "Ana",
                                   "Kwame", "Ingrid", "Samuel", "Leticia", "Hiroshi", "Marta", "Darnell", "Eva"};
const char *const kLastNames[] = {"Okafor", "Brennan", "Ortega", "Nair", "Whitfield", "Tanaka", "Dubois",
                                  "Haddad", "Kowalski", "Mensah", "Alvarez", "Lindqvist", "Patel", "Rossi",
                                  "McAllister", "Begay", "Yilmaz", "Fischer", "Nguyen", "O'Connor", "Castillo",
                                  "Sato", "Ivanova", "Zhang", "Ferreira", "Boateng", "Johansson", "Kim",
                                  "Gutierrez", "Moreau", "Abernathy-Lowe", "Silva", "Washington", "Novak"};
const char *const kRoutes[] = {"I-680", "SR-84", "I-580", "US-101", "SR-17", "I-80", "SR-1", "I-5", "SR-152",
                               "SR-9", "I-280", "SR-24", "SR-4", "US-50", "SR-89", "I-15", "SR-20", "SR-299",
                               "SR-36", "I-210", "SR-74", "SR-138", "US-199", "SR-70"};
const char *const kPlaces[] = {"Sunol Grade", "Niles Canyon", "Altamont Pass", "Pacheco Pass", "Devil's Slide",
                               "Donner Summit", "Feather River Canyon", "Cajon Pass", "Big Sur", "Grapevine",
                               "Tehachapi", "Smith River", "Kings Canyon", "Caldecott", "Mill Creek", "Mt. Hamilton",
                               "Echo Summit", "Walnut Creek", "Hopland", "Whiskeytown", "Ortega Hwy", "Buck Meadow"};
const char *const kProjectKinds[] = {"soil nail walls", "tieback wall", "slope repair", "retaining walls",
                                     "widening, walls", "storm damage repair", "slide repair, walls",
                                     "soldier pile walls"};
const char *const kDrilling[] = {"Open hole auger", "Cased hole", "Hollow stem auger", "Down-the-hole hammer",
                                 "Rotary duplex", "Self-drilling"};
const char *const kBars[] = {"1.000 inches - #8", "1.128 inches - #9", "1.270 inches - #10", "0.875 inches - #7",
                             "1.410 inches - #11", "32 mm - #10M"};
const char *const kCompanies[] = {"Westmarch Materials Laboratory", "Belmarch Testing & Inspection",
                                  "Pacific Geotechnical Services, Inc.", "Sierra Calibration Co.",
                                  "Central Valley Hydraulics", "Coastal Instruments and Gauges LLC",
                                  "DOT District Materials Lab"};
// fillTest indexes this list with a literal % 7, not with pick(). A change in the number of
// entries must be made there too, or the index runs past the end or misses the new ones.
const char *const kSources[] = {"Belmarch Std Specs", "Westmarch Std Specs", "District 4 SSP", "Project SSP",
                                "AASHTO LRFD 2020", "FHWA GEC 7", "Std Specs 2018"};
// Indexed in fillTest with a literal % 9, which must stay equal to the number of entries here.
const char *const kNameSuffixes[] = {"", "", "", " Rev A", " (2018)", " - District 4", " SSP", " Rev C",
                                     " - modified hold times"};

// Sentences inspectors write; numbers and names filled per test.
QString sentence(Random &r)
{
    // Draws 0 to 15; 15 falls to the default. A new case needs a larger bound here, and the cases
    // use different numbers of draws.
    switch (r.below(16)) {
    case 0: return QStringLiteral("Bar centred, grout returned at the collar.");
    case 1: return QStringLiteral("Dial gauge reset after the alignment load.");
    case 2: return QStringLiteral("Weather %1, %2 F.").arg(r.chance(0.6) ? QStringLiteral("dry") : QStringLiteral("light rain")).arg(r.between(38, 98));
    // Multiples of 0.25 from 0.25 to 2.00: a draw of 5 is written as "1.25".
    case 3: return QStringLiteral("Reading at the %1 T step not recorded; dial gauge bumped by the crew.").arg(num(r.between(1, 8) * 0.25, 2));
    case 4: return QStringLiteral("Pump stalled at %1 psi, restarted after %2 min.").arg(r.between(900, 9800)).arg(r.between(1, 9));
    case 5: return QStringLiteral("Reference beam set %1 ft from the wall face on timber cribbing.").arg(r.between(6, 15));
    case 6: return QStringLiteral("Shotcrete cracked around the bearing plate; plate reseated and test restarted.");
    case 7: return QStringLiteral("Test witnessed by %1 %2 (RE).").arg(QString::fromUtf8(r.pick(kFirstNames)), QString::fromUtf8(r.pick(kLastNames)));
    case 8: return QStringLiteral("Water seeping from weep %1 during the hold.").arg(r.between(1, 40));
    case 9: return QStringLiteral("Creep hold extended to %1 min at the engineer's request.").arg(r.between(60, 120));
    case 10: return QStringLiteral("Nail pulled out at %1 psi during the %2 T step; load could not be held.").arg(r.between(1500, 7000)).arg(num(r.between(2, 8) * 0.25, 2));
    case 11: return QStringLiteral("Gauge swapped for S/N %1 before the test.").arg(r.between(10000, 99999));
    // The two ranges do not overlap, so the closing hour is later than the opening one.
    case 12: return QStringLiteral("Traffic control on the shoulder from %1:00 to %2:30.").arg(r.between(6, 11)).arg(r.between(12, 17));
    case 13: return QStringLiteral("Bond length grouted in %1 stages.").arg(r.between(1, 3));
    case 14: return QStringLiteral("Sacrificial nail, abandoned in place after the test.");
    default: return QStringLiteral("See daily report %1-%2.").arg(r.between(1000, 9999)).arg(r.between(1, 365));
    }
}

QString comment(Random &r)
{
    // Half of the tests get no comment. The early return also skips the draws below.
    if (r.chance(0.5))
        return {};
    QString c;
    // One in twenty of the comments that are written is long, with 4 to 9 sentences. The same
    // sentence can come up twice.
    const int sentences = r.chance(0.05) ? r.between(4, 9) : r.between(1, 3);
    for (int i = 0; i < sentences; ++i) {
        if (!c.isEmpty())
            c += r.chance(0.15) ? QStringLiteral("\n") : QStringLiteral(" ");
        c += sentence(r);
    }
    // Nine of the longest sentences still stay under 1000 characters, so the cut matters only if
    // longer texts or higher counts are added.
    return c.left(1000);
}

// Writes feet as hundreds plus a two-digit rest: 12345 is "123+45" and 9005 is "90+05". It expects
// feet not to be negative.
QString station(int feet) { return QStringLiteral("%1+%2").arg(feet / 100).arg(feet % 100, 2, 10, QChar(u'0')); }

// One calibration of a ram and its gauge: copied into every test that used it.
struct Calibration {
    // Plain values owned by the project. fillTest writes them into the record field by field, so a
    // test does not refer back to this object.
    QString id, company, tester, pump, loadCell, gauge, ram, method;
    QDate date;
    double jacking = 0;
    int points = 0;
    // Counted from 1, like the record's EquipmentX and EquipmentY fields: slot 0 stays unused, 13
    // slots hold up to 12 points, and the first index of y is the run, 1 to 3.
    double x[13] = {}, y[4][13] = {}, average[13] = {};
    // Two straight lines through the same points: pressure as a function of force, and force as a
    // function of pressure.
    double interceptForce = 0, slopeForce = 0, interceptPressure = 0, slopePressure = 0;
};

// y = a + b x by least squares.
void fit(const double *x, const double *y, int n, double &a, double &b)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 1; i <= n; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    // d is zero when all x are equal or there are fewer than two points. No line is defined then,
    // and both results are set to 0 instead of dividing by zero.
    const double d = n * sxx - sx * sx;
    b = d > 0 ? (n * sxy - sx * sy) / d : 0;
    a = d > 0 ? (sxx * sy - sx * sxy) / d : 0;
}

Calibration makeCalibration(Random &r, const QDate &around)
{
    Calibration c;
    // 100 stands twice among five entries, so two rams in five are of that size.
    const int tons = r.pick({60, 100, 100, 150, 200});
    // Kept in variables because both numbers appear again in c.id, which has to match the ram and
    // gauge texts.
    const int ramNo = r.between(100, 999), gaugeNo = r.between(1000, 9999);
    c.ram = QStringLiteral("Hollow ram HR-%1 %2 ton S/N %3").arg(ramNo).arg(tons).arg(r.between(10000, 99999));
    c.gauge = QStringLiteral("Gauge G-%1 %2 psi S/N %3").arg(gaugeNo).arg(r.chance(0.7) ? QStringLiteral("10,000") : QStringLiteral("6,000")).arg(r.between(10000, 99999));
    c.id = QStringLiteral("Ram %1T HR-%2 / Gauge G-%3").arg(tons).arg(ramNo).arg(gaugeNo);
    c.company = QString::fromUtf8(r.pick(kCompanies));
    c.tester = QString::fromUtf8(r.pick(kFirstNames)) + u' ' + QString::fromUtf8(r.pick(kLastNames));
    c.pump = (r.chance(0.6) ? QStringLiteral("Electric pump EP-%1 S/N %2") : QStringLiteral("Hand pump HP-%1 S/N %2")).arg(r.between(2, 20)).arg(r.between(10000, 99999));
    c.loadCell = r.chance(0.3) ? QString() : QStringLiteral("Load cell LC-%1 S/N %2").arg(r.pick({100, 200, 300, 500})).arg(r.between(1000, 9999));
    // 5 to 300 days before the date passed in, which is the project's start, so the calibration
    // comes before the project's tests.
    c.date = around.addDays(-r.between(5, 300));
    c.jacking = r.pick({8.0, 10.0, 12.5, 14.0, 16.75});
    // Decides which quantity is x and which is y for the rest of the function; about one
    // calibration in four has pressure as x.
    const bool forceOfPressure = r.chance(0.25);
    c.method = forceOfPressure ? kRamForceOfGaugePressure : kGaugePressureOfRamForce;
    // Must not go above 12: the arrays here and the loop in fillTest have no room for more points.
    c.points = r.between(8, 12);
    const double slope = r.uniform(35, 110), intercept = r.uniform(-60, 60); // psi per ton, psi
    double force[13] = {}, pressure[4][13] = {};
    for (int i = 1; i <= c.points; ++i) {
        // Even steps up to the full capacity of the ram: 100 tons in 8 points gives 12.5, 25, and
        // so on to 100.
        force[i] = tons * double(i) / c.points;
        // The scatter of up to 0.6 % applies to the slope part only. With slope 50, intercept 20
        // and 12.5 tons, a run reads 645 psi give or take about 4.
        for (int run = 1; run <= 3; ++run)
            pressure[run][i] = std::round(intercept + slope * force[i] * r.uniform(0.994, 1.006));
    }
    for (int i = 1; i <= c.points; ++i) {
        // Neighbouring points lie at least 5 tons * 35 = 175 psi apart before scatter, so rounding
        // to 100 psi does not make two x values equal.
        if (forceOfPressure) {
            // The gauge set to round pressures; the ram force read from the load cell.
            c.x[i] = std::round(pressure[1][i] / 100.0) * 100.0;
            // Solves the line for force at the rounded pressure, then adds scatter afresh for each
            // run and rounds to 0.01 ton.
            for (int run = 1; run <= 3; ++run)
                c.y[run][i] = std::round((c.x[i] - intercept) / slope * r.uniform(0.994, 1.006) * 100.0) / 100.0;
        } else {
            c.x[i] = force[i];
            for (int run = 1; run <= 3; ++run)
                c.y[run][i] = pressure[run][i];
        }
        c.average[i] = (c.y[1][i] + c.y[2][i] + c.y[3][i]) / 3.0;
    }
    // Put back into force and pressure whichever of them was x, so that the two fits below need
    // not know the method.
    double f[13] = {}, p[13] = {};
    for (int i = 1; i <= c.points; ++i) {
        f[i] = forceOfPressure ? c.average[i] : c.x[i];
        p[i] = forceOfPressure ? c.x[i] : c.average[i];
    }
    // The first argument is the independent variable. Because of the scatter the second line is a
    // fit of its own, not the exact inverse of the first.
    fit(f, p, c.points, c.interceptPressure, c.slopePressure);
    fit(p, f, c.points, c.interceptForce, c.slopeForce);
    return c;
}

// The tests of the demo file give the load schedules and the shape of the readings.
struct Template {
    // A whole demo record. Fields that the generator does not overwrite, among them the load
    // schedule's steps, reach the output from here.
    RowData row;
    bool anchor = false;
};

// Records without a load schedule name, such as those that only hold a project or a wall, are left
// out because they have no readings to scale.
std::vector<Template> templates(const Table &demo)
{
    const TestFields &tf = testFields();
    std::vector<Template> out;
    for (const Row *r : demo.rowsInOrder(std::vector<int>())) {
        const Record rec = demo.recordOf(r);
        if (rec.asString(tf.LoadScheduleName).isEmpty())
            continue;
        out.push_back({r->stored(), rec.asString(tf.TestSubject) == QLatin1String("Ground Anchor")});
    }
    return out;
}

// Shared by all walls and tests of one project. calibrations holds at least one entry, which the
// draw in fillTest relies on.
struct Project {
    QString shortName, id, description;
    int district = 4, county = 1;
    bool anchors = false;
    std::vector<Calibration> calibrations;
    QDate start;
};

Project makeProject(Random &r, int number)
{
    Project p;
    p.district = r.between(1, 12);
    p.county = r.between(1, 58);
    p.anchors = r.chance(0.3);
    // A digit, a letter and three digits of the serial number, such as 4K001. The serial part
    // starts over after 1000 projects, so the short name alone does not guarantee uniqueness.
    const QString contract = QStringLiteral("%1%2%3").arg(r.below(10)).arg(QChar(u'A' + r.below(26))).arg(number % 1000, 3, 10, QChar(u'0'));
    p.shortName = pad(p.district, 2) + u'-' + contract;
    // Ten digits: district 4, project 1 and a last digit of 7 give "0400000017". The full serial
    // number in the middle keeps the IDs apart.
    p.id = pad(p.district, 2) + pad(number, 7) + QString::number(r.below(10));
    // The chance is drawn only for anchor projects, because && stops at a false left side.
    const QString kind = p.anchors && r.chance(0.5) ? QStringLiteral("tieback wall") : QString::fromUtf8(r.pick(kProjectKinds));
    // Long combinations are cut at 40 characters: "SR-152 Feather River Canyon storm damage
    // repair" loses its last word.
    p.description = (QString::fromUtf8(r.pick(kRoutes)) + u' ' + QString::fromUtf8(r.pick(kPlaces)) + u' ' + kind).left(40);
    p.start = QDate(2017, 1, 1).addDays(r.between(0, 9 * 365));
    // The lower bound of 1 matters: with no calibration, fillTest would call below(0).
    const int sets = r.between(1, 4);
    for (int i = 0; i < sets; ++i)
        p.calibrations.push_back(makeCalibration(r, p.start));
    return p;
}

struct Wall {
    QString id, name, postMile;
    double begN = 0, begE = 0, endN = 0, endE = 0, lat = 0, lon = 0;
    int begStation = 0, endStation = 0;
};

Wall makeWall(Random &r, const Project &p, int number)
{
    Wall w;
    // County 7 and wall 123 give "07E-0123". number runs through the whole file, so the last four
    // digits repeat only after 10,000 walls.
    w.id = pad(p.county, 2) + QStringLiteral("E-") + pad(number % 10000, 4);
    w.begStation = r.between(100, 90000);
    w.endStation = w.begStation + r.between(120, 1500);
    const QString kind = p.anchors ? QStringLiteral("Tieback wall") : r.chance(0.8) ? QStringLiteral("Soil nail wall") : QStringLiteral("Retaining wall");
    // The longest form, such as "Soil nail wall 123, Sta 123+45 to 130+10", is exactly 40
    // characters. That is why the number is reduced to three digits.
    w.name = QStringLiteral("%1 %2, Sta %3 to %4").arg(kind).arg(number % 1000).arg(station(w.begStation), station(w.endStation)).left(40);
    // One prefix character and six for the number: 3.5 becomes " 003.50".
    w.postMile = QStringLiteral(" %1").arg(num(r.uniform(0, 120), 2).rightJustified(6, u'0'));
    // Replaces the leading blank instead of adding to it, so the width stays the same: "R003.50".
    if (r.chance(0.1))
        w.postMile = QStringLiteral("R") + w.postMile.mid(1);
    w.begN = std::round(r.uniform(1800000, 2300000) * 100) / 100;
    w.begE = std::round(r.uniform(6000000, 6400000) * 100) / 100;
    w.endN = std::round((w.begN + r.uniform(-600, 600)) * 100) / 100;
    w.endE = std::round((w.begE + r.uniform(-600, 600)) * 100) / 100;
    // Drawn apart from the northing and easting above; neither pair is computed from the other.
    w.lat = r.uniform(32.6, 41.9);
    w.lon = r.uniform(-124.2, -114.3);
    return w;
}

void setText(Record &rec, int f, const QString &v) { rec.setString(f, v); }

// rec must be a fresh copy of the template's row with the project and wall fields already set. The
// schedule name and the readings are changed in place, so a second call would append the suffix
// again and scale twice.
void fillTest(Random &r, Record &rec, const Project &p, const Wall &w, const Template &t, const QString &testId,
              int index)
{
    const TestFields &tf = testFields();
    setText(rec, tf.TestID, testId);
    const QDate date = p.start.addDays(index / 3 + r.between(0, 20));
    rec.setDate(tf.TestDate, date);
    setText(rec, tf.TestFirstName, QString::fromUtf8(r.pick(kFirstNames)));
    setText(rec, tf.TestLastName, QString::fromUtf8(r.pick(kLastNames)));
    setText(rec, tf.TestComments, comment(r));
    // Keeps the test between the two ends of the wall. The max keeps the range valid for a wall
    // without length, though makeWall gives at least 120 ft.
    const int st = w.begStation + r.between(0, std::max(1, w.endStation - w.begStation));
    setText(rec, tf.TestStation, station(st));
    rec.setFloat(tf.TestElevation, std::round(r.uniform(5, 7500) * 100) / 100);
    rec.setFloat(tf.TestNorthing, std::round((w.begN + r.uniform(-300, 300)) * 100) / 100);
    rec.setFloat(tf.TestEasting, std::round((w.begE + r.uniform(-300, 300)) * 100) / 100);
    rec.setFloat(tf.TestLatitude, w.lat + r.uniform(-0.004, 0.004));
    rec.setFloat(tf.TestLongitude, w.lon + r.uniform(-0.004, 0.004));
    setText(rec, tf.TestDrillingMethod, QString::fromUtf8(r.pick(kDrilling)));
    setText(rec, tf.TestWaterInHole, r.chance(0.8) ? QStringLiteral("No") : QStringLiteral("Yes"));
    rec.setInteger(tf.TestInclination, r.pick({10, 12, 15, 15, 15, 20, 25}));
    rec.setFloat(tf.TestHoleDiameter, r.pick({6.0, 8.0, 8.0, 10.0, 12.0}));
    rec.setFloat(tf.TestShotcreteThickness, r.pick({4.0, 6.0, 8.0, 8.0, 10.0}));
    // The element's geometry sets what its movements may be: most tests keep the
    // schedule's own, some are other elements of the wall.
    const bool otherElement = r.chance(0.2);
    if (!t.anchor) {
        rec.setInteger(tf.SoilNailGroutPressure, r.chance(0.8) ? 0 : r.between(50, 300));
        if (otherElement) {
            setText(rec, tf.SoilNailBarDiameter, QString::fromUtf8(r.pick(kBars)));
            rec.setInteger(tf.SoilNailBarGrade, r.chance(0.7) ? 75 : 60);
            const int length = r.between(12, 45);
            rec.setFloat(tf.SoilNailLength, length);
            // Shorter than the nail by 3 to 15, but at least 8: length 30 less 10 gives 20, while
            // 12 less 15 would be negative and becomes 8. As length starts at 12, the bond stays
            // shorter than the nail.
            rec.setFloat(tf.SoilNailBondedLengthLb, std::max(8, length - r.between(3, 15)));
            rec.setFloat(tf.SoilNailPulloutResistanceQb, r.between(12, 60) / 10.0);
        }
    } else {
        rec.setInteger(tf.GroundAnchorGroutPressureI, r.between(0, 150));
        rec.setInteger(tf.GroundAnchorGroutPressureF, r.between(100, 400));
        rec.setInteger(tf.GroundAnchorTestSkew, r.between(0, 30));
        if (otherElement) {
            rec.setInteger(tf.GroundAnchorNumberOfStrands, r.between(3, 12));
            rec.setFloat(tf.GroundAnchorAreaOfOneStrand, r.chance(0.8) ? 0.217 : 0.153);
            rec.setFloat(tf.GroundAnchorUnbondedLength, r.between(15, 60));
            rec.setFloat(tf.GroundAnchorBondedLength, r.between(15, 40));
            rec.setFloat(tf.GroundAnchorFTL, std::round(r.uniform(80, 400) * 100) / 100);
        }
    }

    // The equipment: one of the project's calibrations, copied whole.
    const Calibration &c = p.calibrations[size_t(r.below(int(p.calibrations.size())))];
    setText(rec, tf.EquipmentCalibrationID, c.id);
    rec.setDate(tf.EquipmentCalibrationDate, c.date);
    setText(rec, tf.EquipmentTestingCompany, c.company);
    setText(rec, tf.EquipmentNameOfTester, c.tester);
    setText(rec, tf.EquipmentPump, c.pump);
    setText(rec, tf.EquipmentLoadCell, c.loadCell);
    setText(rec, tf.EquipmentGauge, c.gauge);
    setText(rec, tf.EquipmentRam, c.ram);
    rec.setFloat(tf.EquipmentJackingLength, c.jacking);
    setText(rec, tf.EquipmentTestMethod, c.method);
    rec.setFloat(tf.EquipmentInterceptForce, c.interceptForce);
    rec.setFloat(tf.EquipmentSlopeForce, c.slopeForce);
    rec.setFloat(tf.EquipmentInterceptPressure, c.interceptPressure);
    rec.setFloat(tf.EquipmentSlopePressure, c.slopePressure);
    // Covers all 12 points, not just those in use. The slots past c.points are cleared because the
    // template's own calibration may have filled them, and its points would mix with these.
    for (int i = 1; i <= 12; ++i) {
        if (i <= c.points) {
            rec.setFloat(tf.EquipmentX[i], c.x[i]);
            for (int run = 1; run <= 3; ++run)
                rec.setFloat(tf.EquipmentY[run][i], c.y[run][i]);
            rec.setFloat(tf.EquipmentYAverage[i], c.average[i]);
        } else {
            rec.clear(tf.EquipmentX[i]);
            for (int run = 1; run <= 3; ++run)
                rec.clear(tf.EquipmentY[run][i]);
            rec.clear(tf.EquipmentYAverage[i]);
        }
    }

    // The load schedule as the library held it for this project.
    setText(rec, tf.LoadScheduleSource, QString::fromUtf8(kSources[(p.district + index / 997) % 7]));
    // Depends on the county alone, so a schedule keeps one name throughout a project: county 14
    // gives entry 5.
    setText(rec, tf.LoadScheduleName, rec.asString(tf.LoadScheduleName) + QString::fromUtf8(kNameSuffixes[p.county % 9]));

    // Readings: the template's movements scaled for this element, with the dial's noise;
    // some tests stop early, a few have no readings yet.
    const double k = otherElement ? r.uniform(0.55, 1.6) : r.uniform(0.9, 1.1);
    // The last slot whose reading is kept; 21 keeps all of them. A draw of 0 below leaves a test
    // with no readings.
    int lastLoad = 21;
    if (r.chance(0.06))
        lastLoad = r.between(0, 6);
    for (int i = 1; i <= 21; ++i) {
        const int f = tf.MeasurementLoad[i];
        // An empty slot is one the template did not use. It stays empty, so no reading appears
        // where the schedule has no step.
        if (rec.isNull(f))
            continue;
        if (i > lastLoad)
            rec.clear(f);
        else
            rec.setFloat(f, round3(std::max(0.0, rec.asFloat(f) * k + r.uniform(-0.002, 0.002))));
    }
    // In most tests a creep reading does not fall below the one before it; in the rest the noise
    // may make it dip.
    const bool steady = r.chance(0.85);
    for (int h = 1; h <= 2; ++h) {
        // Starts again for each of the two holds, so the end of the first does not lift the
        // readings of the second.
        double before = 0;
        for (int i = 1; i <= 16; ++i) {
            const int f = tf.MeasurementCreep[h][i];
            if (rec.isNull(f))
                continue;
            // A test that stopped early did not reach its holds, so all its creep readings are
            // removed.
            if (lastLoad < 21) {
                rec.clear(f);
                continue;
            }
            // Noise of up to 0.0015 can reverse two close readings. In a steady test, 0.411 after
            // 0.412 is raised to 0.412.
            double v = round3(std::max(0.0, rec.asFloat(f) * k + r.uniform(-0.0015, 0.0015)));
            if (steady)
                v = std::max(v, before);
            before = v;
            rec.setFloat(f, v);
        }
    }
}

} // namespace

GeneratedFile writeRealisticFile(const QString &path, int n, unsigned seed)
{
    TDataModuleDorvo demo;
    demo.setEvaluation(false);
    DataPacket::readFile(demo.ClientDataSetDorvo, QStringLiteral(DORVO_DEMO_FILE));
    const std::vector<Template> shapes = templates(demo.ClientDataSetDorvo);
    // These point into shapes, which must not change while they are in use. The demo file has to
    // supply at least one test that is not an anchor, since nails is also the fallback.
    std::vector<const Template *> nails, anchors;
    for (const Template &t : shapes)
        (t.anchor ? anchors : nails).push_back(&t);

    const TestFields &tf = testFields();
    const Table &table = demo.ClientDataSetDorvo;
    const Schema &s = table.schema();
    Random r(seed);
    GeneratedFile made;

    // QSaveFile writes to a temporary file and replaces path only on commit(). If an exception
    // leaves this function earlier, a file already at path stays as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw DorvoError(QStringLiteral("Could not write %1.").arg(path));
    DataPacket::RowWriter writer(s, out);
    // bestWallGap is the smallest distance from 30 tests so far. Starting at n, it leaves someWall
    // empty if no wall comes within n of 30.
    int written = 0, wallNumber = 0, projectNumber = 0, bestWallGap = n;
    // Placeholders of projects and walls go through here too, so written counts records, whereas
    // made.tests counts tests only.
    auto add = [&](std::unique_ptr<Row> &row) {
        writer.add(*row);
        ++written;
    };
    while (written < n) {
        const Project p = makeProject(r, ++projectNumber);
        ++made.projects;
        // Holds the project fields alone. It is written out only for a project without walls;
        // otherwise it is the starting point of each wall row.
        auto base = table.newRow();
        Record head(s, &base->writable(), nullptr);
        head.setString(tf.ProjectShortName, p.shortName);
        head.setString(tf.ProjectID, p.id);
        head.setString(tf.ProjectDescription, p.description);
        if (r.chance(0.015)) { // a project without walls yet
            add(base);
            continue;
        }
        const int projectTests = r.skewed(4, 900);
        // The project's budget of records, limited to what is left of n, so that the last project
        // ends exactly at the limit.
        int projectLeft = std::min(projectTests, n - written);
        while (projectLeft > 0 && written < n) {
            const Wall w = makeWall(r, p, ++wallNumber);
            ++made.walls;
            auto wallRow = table.newRow();
            // Takes over the project fields before the wall fields are set; the test rows then get
            // both from wr.
            wallRow->writable() = base->stored();
            Record wr(s, &wallRow->writable(), nullptr);
            wr.setString(tf.WallID, w.id);
            wr.setString(tf.WallName, w.name);
            wr.setString(tf.WallPostMile, w.postMile);
            wr.setFloat(tf.WallBegNorthing, w.begN);
            wr.setFloat(tf.WallBegEasting, w.begE);
            wr.setFloat(tf.WallEndNorthing, w.endN);
            wr.setFloat(tf.WallEndEasting, w.endE);
            wr.setFloat(tf.WallBegLatitude, w.lat);
            wr.setFloat(tf.WallBegLongitude, w.lon);
            wr.setFloat(tf.WallEndLatitude, w.lat + r.uniform(-0.003, 0.003));
            wr.setFloat(tf.WallEndLongitude, w.lon + r.uniform(-0.003, 0.003));
            // Pays for one record in advance, either the wall placeholder or the wall's first
            // test.
            --projectLeft;
            if (r.chance(0.03)) { // a wall without tests yet
                add(wallRow);
                continue;
            }
            // The + 1 gives back the record already paid for. With 10 left, projectLeft is 9 here
            // and a draw of 25 is cut to 10 tests.
            const int wallTests = std::min(projectLeft + 1, r.skewed(1, 120));
            // An anchor project falls back to nail templates when the demo file has no anchors.
            const std::vector<const Template *> &kinds = p.anchors && !anchors.empty() ? anchors : nails;
            for (int i = 0; i < wallTests && written < n; ++i) {
                const Template &shape = *kinds[size_t(r.below(int(kinds.size())))];
                auto row = table.newRow();
                // Brings in the whole demo record, including its own project and wall, which the
                // loop below has to replace. Coordinates pass through it as text like the other
                // fields.
                row->writable() = shape.row;
                Record rec(s, &row->writable(), nullptr);
                for (int f : {tf.ProjectShortName, tf.ProjectID, tf.ProjectDescription, tf.WallID, tf.WallName,
                              tf.WallPostMile, tf.WallBegNorthing, tf.WallBegEasting, tf.WallEndNorthing,
                              tf.WallEndEasting, tf.WallBegLatitude, tf.WallBegLongitude, tf.WallEndLatitude,
                              tf.WallEndLongitude})
                    rec.setString(f, wr.asString(f));
                // The first test is "A_001". Numbering restarts on each wall, so a test is
                // identified only together with its WallID. With at most 120 tests a wall, the
                // letter stays A.
                const QString testId = QStringLiteral("%1_%2").arg(QChar(u'A' + i / 1000)).arg(i % 1000 + 1, 3, 10, QChar(u'0'));
                fillTest(r, rec, p, w, shape, testId, written);
                add(row);
                ++made.tests;
                // Checked once per wall, at its first test. The strict comparison keeps the
                // earlier of two equal walls: after one of 34 tests, one of 26 does not replace
                // it.
                if (i == 0 && std::abs(wallTests - 30) < bestWallGap) {
                    bestWallGap = std::abs(wallTests - 30);
                    made.someWall = w.id;
                    made.someTest = testId;
                }
            }
            // The first test was paid for above, so only the others are taken off: 9 - (10 - 1)
            // leaves 0 and ends the project.
            projectLeft -= wallTests - 1;
        }
    }
    // Has to come before commit(), which closes the file and puts it in place. A write error
    // during the run also shows up as a failed commit.
    writer.finish();
    if (!out.commit())
        throw DorvoError(QStringLiteral("Could not write %1.").arg(path));
    return made;
}

} // namespace Dorvo::Bench
