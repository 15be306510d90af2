// The county table and the grid-to-geographic conversion, checked against an
// exact Lambert conformal conic projection computed here from the zone definitions.
#include "libraries/Counties.h"

#include <QtTest>

#include <cmath>

using namespace Dorvo;

namespace {

// GRS80 and the zone definitions: standard parallels, grid base latitude, central meridian (degrees).
constexpr double kA = 6378137.0;
constexpr double kF = 1 / 298.257222101;
constexpr double kFeetPerMetre = 3937.0 / 1200.0;

struct ZoneDef {
    double phi1, phi2, phiBase, lon0West;
};

const ZoneDef kZones[7] = {{},
                           {40.0, 41 + 40 / 60.0, 39 + 20 / 60.0, 122.0},
                           {38 + 20 / 60.0, 39 + 50 / 60.0, 37 + 40 / 60.0, 122.0},
                           {37 + 4 / 60.0, 38 + 26 / 60.0, 36.5, 120.5},
                           {36.0, 37.25, 35 + 20 / 60.0, 119.0},
                           {34 + 2 / 60.0, 35 + 28 / 60.0, 33.5, 118.0},
                           {32 + 47 / 60.0, 33 + 53 / 60.0, 32 + 10 / 60.0, 116.25}};

double rad(double deg)
{
    return deg * M_PI / 180.0;
}

// Forward projection (ellipsoidal, two standard parallels): latitude and west longitude in
// degrees to northing and easting in US survey feet; false easting 2,000,000 m, false
// northing 500,000 m at the grid base.
void forward(const ZoneDef &z, double lat, double lonWest, double &northing, double &easting)
{
    const double e2 = kF * (2 - kF), e = std::sqrt(e2);
    auto m = [&](double phi) { return std::cos(phi) / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi)); };
    auto t = [&](double phi) {
        return std::tan(M_PI / 4 - phi / 2) / std::pow((1 - e * std::sin(phi)) / (1 + e * std::sin(phi)), e / 2);
    };
    const double p1 = rad(z.phi1), p2 = rad(z.phi2);
    const double n = (std::log(m(p1)) - std::log(m(p2))) / (std::log(t(p1)) - std::log(t(p2)));
    const double F = m(p1) / (n * std::pow(t(p1), n));
    const double rho = kA * F * std::pow(t(rad(lat)), n);
    const double rhoBase = kA * F * std::pow(t(rad(z.phiBase)), n);
    const double theta = n * rad(z.lon0West - lonWest); // east of the meridian is positive
    easting = (2000000.0 + rho * std::sin(theta)) * kFeetPerMetre;
    northing = (500000.0 + rhoBase - rho * std::cos(theta)) * kFeetPerMetre;
}

} // namespace

class TCountiesTest : public QObject {
    Q_OBJECT

private slots:
    void countyNumber_data();
    void countyNumber();
    void gridToGeographic_data();
    void gridToGeographic();
    void centralMeridianIsExact();
    void unknownCountyLeavesOutputs();
    void badTablesAreRejected();
};

void TCountiesTest::countyNumber_data()
{
    QTest::addColumn<QString>("abbreviation");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("zone");
    QTest::newRow("first") << "ALA" << 1 << 3;
    QTest::newRow("two letters with a blank") << "LA " << 19 << 5;
    QTest::newRow("zone 1") << "TRI" << 53 << 1;
    QTest::newRow("last") << "YUB" << 58 << 2;
    QTest::newRow("without the blank") << "LA" << 59 << 0;
    QTest::newRow("other case") << "ala" << 59 << 0;
    QTest::newRow("empty") << "" << 59 << 0;
}

void TCountiesTest::countyNumber()
{
    QFETCH(QString, abbreviation);
    QFETCH(int, number);
    QFETCH(int, zone);
    const TCounties &c = TCounties::builtIn();
    QCOMPARE(c.countyCount(), 58);
    QCOMPARE(c.countyNumber(abbreviation), number);
    QCOMPARE(c.zone(number), zone);
}

void TCountiesTest::gridToGeographic_data()
{
    QTest::addColumn<int>("county");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitudeWest");
    // One county per zone; points on the central meridian, up to 250 km off it, and near the grid base.
    QTest::newRow("zone 1 meridian") << 53 << 40.7 << 122.0;
    QTest::newRow("zone 1 west") << 12 << 41.2 << 124.1;
    QTest::newRow("zone 2 meridian") << 34 << 38.9 << 122.0;
    QTest::newRow("zone 2 east") << 2 << 38.6 << 119.9;
    QTest::newRow("zone 3 meridian") << 1 << 37.6 << 120.5;
    QTest::newRow("zone 3 west") << 38 << 37.77 << 122.42;
    QTest::newRow("zone 4 meridian") << 10 << 36.4 << 119.0;
    QTest::newRow("zone 4 grid base") << 27 << 35.4 << 121.0;
    QTest::newRow("zone 5 meridian") << 19 << 34.05 << 118.0;
    QTest::newRow("zone 5 west") << 42 << 34.42 << 119.7;
    QTest::newRow("zone 6 meridian") << 37 << 32.8 << 116.25;
    QTest::newRow("zone 6 east") << 13 << 32.8 << 114.6;
}

void TCountiesTest::gridToGeographic()
{
    QFETCH(int, county);
    QFETCH(double, latitude);
    QFETCH(double, longitudeWest);
    const TCounties &c = TCounties::builtIn();
    double northing = 0, easting = 0;
    forward(kZones[c.zone(county)], latitude, longitudeWest, northing, easting);
    double lat = 0, lon = 0;
    QVERIFY(c.gridToGeographic(county, northing, easting, lat, lon));
    // The latitude series is good to about 1e-8 degree (a centimetre) inside the zone;
    // 1e-7 degree is about 11 mm on the ground.
    QVERIFY2(std::fabs(lat - latitude) < 1e-7, qPrintable(QString::number(lat - latitude, 'g', 3)));
    QVERIFY2(std::fabs(lon - longitudeWest) < 1e-7, qPrintable(QString::number(lon - longitudeWest, 'g', 3)));
}

void TCountiesTest::centralMeridianIsExact()
{
    // On the central meridian the longitude is the zone's meridian itself, and at the
    // projection origin the latitude is the origin's latitude.
    const TCounties &c = TCounties::builtIn();
    double lat = 0, lon = 0;
    QVERIFY(c.gridToGeographic(53, 2187504.0930884667, 6561666.666666667, lat, lon));
    QCOMPARE(lon, 122.0);
    QCOMPARE(lat, 40.83510612495769);
    QVERIFY(c.gridToGeographic(37, 1900000, 6561666.666666667, lat, lon));
    QCOMPARE(lon, 116.25);
}

void TCountiesTest::unknownCountyLeavesOutputs()
{
    const TCounties &c = TCounties::builtIn();
    double lat = 1.5, lon = 2.5;
    QVERIFY(!c.gridToGeographic(0, 2187504, 6561666, lat, lon));
    QVERIFY(!c.gridToGeographic(-3, 2187504, 6561666, lat, lon));
    QVERIFY(!c.gridToGeographic(59, 2187504, 6561666, lat, lon));
    QCOMPARE(lat, 1.5);
    QCOMPARE(lon, 2.5);
}

void TCountiesTest::badTablesAreRejected()
{
    const QByteArray zones = "zone,P0,P1,P2,P3,P4,P5,P6,P7,P8,P9\n1,1,2,3,4,5,6,7,8,9,10\n";
    QVERIFY_THROWS_EXCEPTION(std::exception, TCounties("number,abbreviation,zone\n1,\"ALA\",2\n", zones));
    QVERIFY_THROWS_EXCEPTION(std::exception, TCounties("number,abbreviation,zone\n2,\"ALA\",1\n", zones));
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             TCounties("number,abbreviation,zone\n1,\"ALA\",1\n", "zone,P0\n1,x\n"));
    const TCounties small("number,abbreviation,zone\n1,\"A,B\",1\n", zones);
    QCOMPARE(small.countyNumber("A,B"), 1);
    QCOMPARE(small.countyNumber("ALA"), TCounties::kUnknownCounty);
}

QTEST_GUILESS_MAIN(TCountiesTest)
#include "tst_counties.moc"
