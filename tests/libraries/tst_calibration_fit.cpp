// The fit points of a calibration data sheet and its best-fit force line.
#include "libraries/CalibrationFit.h"
#include "libraries/DataCalibrations.h"
#include "LibraryTestUtil.h"

#include <QtTest>
#include <cmath>

using namespace Dorvo;
using namespace Dorvo::Test;

// Lets a data table column carry a list of points. The macro has to stand at global scope, outside
// the namespaces.
Q_DECLARE_METATYPE(std::vector<Dorvo::FitPoint>)

namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// Slope, intercept and r from the readings, with the deviations from the means.
struct Expected {
    double slope, intercept, r;
};
// Works out the line a second way, to compare with fitCalibration. For (500, 12.5) and (2500,
// 52.5) the means are 1500 and 32.5, the sums 40000, 2000000 and 800, so the slope is 0.02, the
// intercept 2.5 and r 1. The points need at least two different pressures and two different
// forces, or it divides by zero.
Expected byMeans(const std::vector<FitPoint> &points)
{
    double mx = 0, my = 0;
    for (const FitPoint &p : points) {
        mx += p.pressure;
        my += p.force;
    }
    mx /= double(points.size());
    my /= double(points.size());
    double sxy = 0, sxx = 0, syy = 0;
    for (const FitPoint &p : points) {
        sxy += (p.pressure - mx) * (p.force - my);
        sxx += (p.pressure - mx) * (p.pressure - mx);
        syy += (p.force - my) * (p.force - my);
    }
    const double slope = sxy / sxx;
    return {slope, my - slope * mx, sxy / std::sqrt(sxx * syy)};
}

} // namespace

class TestCalibrationFit : public QObject {
    Q_OBJECT
private slots:
    void collect_data();
    void collect();
    void knownDataSet_data();
    void knownDataSet();
    void noLine_data();
    void noLine();
};

// In the field names the digit after Y is the run and the last two are the point: Y302 is run 3 of
// point 2.
void TestCalibrationFit::collect_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<std::vector<FitPoint>>("points");
    const QString f = kRamForceOfGaugePressure, g = kGaugePressureOfRamForce;
    // Point 1 averages its two runs, (20 + 22) / 2 = 21. Point 2 has run 3 alone, so its average
    // is 41.
    QTest::newRow("force of pressure: (X, average)")
        << f << Fields{{"X01", "1000"}, {"Y101", "20"}, {"Y201", "22"}, {"X02", "2000"}, {"Y302", "41"}}
        << std::vector<FitPoint>{{1000, 21}, {2000, 41}};
    // Here X holds the force and the runs hold pressures, so the pair is swapped: (1000 + 1010 +
    // 1020) / 3 = 1010 is the pressure and 50 the force.
    QTest::newRow("pressure of force: (average, X)")
        << g << Fields{{"X01", "50"}, {"Y101", "1000"}, {"Y201", "1010"}, {"Y301", "1020"}}
        << std::vector<FitPoint>{{1010, 50}};
    // Point 3 has a reading but no X, so the list stops after point 2 although point 4 is
    // complete.
    QTest::newRow("row without X ends the points")
        << f
        << Fields{{"X01", "1000"}, {"Y101", "20"}, {"X02", "2000"}, {"Y102", "40"}, {"Y103", "60"},
                  {"X04", "4000"}, {"Y104", "80"}}
        << std::vector<FitPoint>{{1000, 20}, {2000, 40}};
    QTest::newRow("row with X and no run ends the points")
        << f << Fields{{"X01", "1000"}, {"Y101", "20"}, {"X02", "2000"}, {"X03", "3000"}, {"Y103", "60"}}
        << std::vector<FitPoint>{{1000, 20}};
    QTest::newRow("a zero reading is a reading")
        << f << Fields{{"X01", "0"}, {"Y101", "0"}, {"X02", "1000"}, {"Y102", "20"}}
        << std::vector<FitPoint>{{0, 0}, {1000, 20}};
    // Without a method nothing tells which column is the pressure, so complete rows give no points
    // either.
    QTest::newRow("no test method: no points") << QString() << Fields{{"X01", "1000"}, {"Y101", "20"}}
                                               << std::vector<FitPoint>{};
    QTest::newRow("first row incomplete: no points") << f << Fields{{"Y101", "20"}, {"X02", "2000"}, {"Y102", "40"}}
                                                     << std::vector<FitPoint>{};
}

// Sends the fields through a real store and compares the points collected from its current record.
void TestCalibrationFit::collect()
{
    QFETCH(QString, method);
    QFETCH(Fields, fields);
    QFETCH(std::vector<FitPoint>, points);
    UserDir dir;
    TDataModuleCalibrations store;
    store.open(dir.file(QStringLiteral("calibrations.xml")));
    // Averages are calculated fields and stay empty until this switch is on.
    store.setCalculation(true);
    fields.insert(fields.begin(), {{"CalibrationID", "S1"}, {"TestMethod", method}});
    addRecord(store.ClientDataSetCalibrations, fields);
    const std::vector<FitPoint> got = collectFitPoints(store.ClientDataSetCalibrations.currentRecord());
    // The sizes come first because a failed QCOMPARE leaves the function, so the loop cannot read
    // past the shorter list.
    QCOMPARE(got.size(), points.size());
    for (size_t i = 0; i < got.size(); ++i) {
        QCOMPARE(got[i].pressure, points[i].pressure);
        QCOMPARE(got[i].force, points[i].force);
    }
}

void TestCalibrationFit::knownDataSet_data()
{
    QTest::addColumn<std::vector<FitPoint>>("points");
    QTest::newRow("ram readings of a 60 ton jack")
        << std::vector<FitPoint>{{1000, 20.4}, {2000, 41.1}, {3000, 61.3}, {4000, 82.2}, {5000, 101.9},
                                 {6000, 123.0}, {7000, 142.8}, {8000, 164.1}};
    QTest::newRow("two points make an exact line") << std::vector<FitPoint>{{500, 12.5}, {2500, 52.5}};
    QTest::newRow("falling force gives a negative r")
        << std::vector<FitPoint>{{1000, 90}, {2000, 70.5}, {3000, 49}, {4000, 31}};
    // Equal pressures are allowed as long as another one differs; the line then passes between the
    // two readings.
    QTest::newRow("repeated pressure among others")
        << std::vector<FitPoint>{{1000, 20}, {1000, 22}, {3000, 61}, {5000, 99}};
}

// Compares each fit with byMeans.
void TestCalibrationFit::knownDataSet()
{
    QFETCH(std::vector<FitPoint>, points);
    const Expected e = byMeans(points);
    const CalibrationFit fit = fitCalibration(points);
    QVERIFY(fit.ok);
    QVERIFY(fit.problem.isEmpty());
    // The tolerance is relative for values above 1 and absolute below, so a slope near 0.02 must
    // agree within 1e-9.
    QVERIFY(std::abs(fit.slope - e.slope) < 1e-9 * std::max(1.0, std::abs(e.slope)));
    QVERIFY(std::abs(fit.intercept - e.intercept) < 1e-7 * std::max(1.0, std::abs(e.intercept)));
    QVERIFY(std::abs(fit.r - e.r) < 1e-9);
    // r2 is the square of r, so it is positive for a falling line too.
    QVERIFY(std::abs(fit.r2 - e.r * e.r) < 1e-9);
}

void TestCalibrationFit::noLine_data()
{
    QTest::addColumn<std::vector<FitPoint>>("points");
    QTest::addColumn<QString>("problem");
    const QString few = fitTooFewPressuresMessage(), flat = fitFlatLineMessage();
    QTest::newRow("no point") << std::vector<FitPoint>{} << few;
    QTest::newRow("one point") << std::vector<FitPoint>{{1000, 20}} << few;
    // Two readings at one pressure have no spread along the pressure axis, so they count as one
    // pressure.
    QTest::newRow("one pressure twice") << std::vector<FitPoint>{{1000, 20}, {1000, 24}} << few;
    QTest::newRow("every force equal") << std::vector<FitPoint>{{1000, 20}, {2000, 20}, {3000, 20}} << flat;
    // The rise and the fall cancel: the deviations give (-1000)(-6.67) + 0 + (1000)(-6.67) = 0, a
    // slope of zero although the forces differ.
    QTest::newRow("forces that even out") << std::vector<FitPoint>{{1000, 10}, {2000, 30}, {3000, 10}} << flat;
    // The infinite pressure does not count, which leaves one usable pressure and so the message
    // for too few.
    QTest::newRow("a reading too large to be a number")
        << std::vector<FitPoint>{{1000, 20}, {std::numeric_limits<double>::infinity(), 40}} << few;
}

void TestCalibrationFit::noLine()
{
    QFETCH(std::vector<FitPoint>, points);
    QFETCH(QString, problem);
    const CalibrationFit fit = fitCalibration(points);
    QVERIFY(!fit.ok);
    QCOMPARE(fit.problem, problem);
    // Even without a line the numbers must be finite, so no division by zero reaches a caller that
    // reads them.
    QVERIFY(std::isfinite(fit.slope) && std::isfinite(fit.intercept) && std::isfinite(fit.r));
}

QTEST_GUILESS_MAIN(TestCalibrationFit)
#include "tst_calibration_fit.moc"
