/*
 * Loads zones and counties from two CSV texts, answers lookups by county number or abbreviation,
 * and converts grid coordinates to latitude and longitude. Numbers start at 1 and are not stored:
 * each is the position in its vector plus one, which the loader enforces. A conversion goes from
 * county to zone number to that zone's ten parameters. Nothing changes the tables after
 * construction.
 */
#include "libraries/Counties.h"
#include "model/Common.h"
#include "storage/CsvSplit.h"

#include <QFile>

#include <cmath>

// The resource of a static library must be registered by name, outside any namespace.
static void initDataResource()
{
    Q_INIT_RESOURCE(data);
}

namespace Dorvo {

namespace {

// The conversion is defined with this value of pi.
constexpr double kPi = 3.1415926535;

QByteArray readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DorvoError(QStringLiteral("Could not open %1.").arg(path));
    return f.readAll();
}

// Data lines of a CSV text, header and blank lines left out.
QList<QStringList> csvRows(const QByteArray &text)
{
    QList<QStringList> rows = splitCsv(QString::fromUtf8(text));
    if (!rows.isEmpty())
        rows.removeFirst();
    return rows;
}

// Spaces around the number are accepted. The what text only names the value in the error message.
int toInt(const QString &cell, const char *what)
{
    bool ok = false;
    const int v = cell.trimmed().toInt(&ok);
    if (!ok)
        throw DorvoError(QStringLiteral("County table: '%1' is not a valid %2")
                             .arg(cell, QLatin1String(what)));
    return v;
}

} // namespace

TCounties::TCounties()
{
    // Registered once for the run, however many tables are made.
    static const bool registered = (initDataResource(), true);
    (void)registered;
    // The resource must be registered before this line, or the two files could not be opened and
    // readResource would throw.
    load(readResource(QStringLiteral(":/data/counties.csv")), readResource(QStringLiteral(":/data/county-zones.csv")));
}

TCounties::TCounties(const QByteArray &countiesCsv, const QByteArray &zonesCsv)
{
    load(countiesCsv, zonesCsv);
}

const TCounties &TCounties::builtIn()
{
    // Built on the first call and shared afterwards. If loading throws, the table is not kept and
    // the next call tries again.
    static const TCounties table;
    return table;
}

// Zones are read first because each county's zone is checked against them. Any bad row throws,
// which ends construction, so no half-filled table can be used.
void TCounties::load(const QByteArray &countiesCsv, const QByteArray &zonesCsv)
{
    for (const auto &cells : csvRows(zonesCsv)) {
        if (cells.size() != 11)
            throw DorvoError(QStringLiteral("County table: a zone needs eleven values"));
        const int z = toInt(cells[0], "zone");
        // The size is the number of zones read so far, so the third data row must carry number 3.
        // A gap or duplicate would shift every later index.
        if (z != static_cast<int>(zones_.size()) + 1)
            throw DorvoError(QStringLiteral("County table: zones must be numbered 1, 2, 3 ... in order"));
        Zone p{};
        for (int i = 0; i < 10; ++i) {
            bool ok = false;
            // Cell 0 is the zone number, so parameter i comes from cell i + 1.
            p[static_cast<size_t>(i)] = cells[i + 1].trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(p[static_cast<size_t>(i)]))
                throw DorvoError(QStringLiteral("County table: '%1' is not a valid number")
                                     .arg(cells[i + 1]));
        }
        zones_.push_back(p);
    }
    for (const auto &cells : csvRows(countiesCsv)) {
        if (cells.size() != 3)
            throw DorvoError(QStringLiteral("County table: a county needs three values"));
        const int n = toInt(cells[0], "county number");
        if (n != static_cast<int>(counties_.size()) + 1)
            throw DorvoError(QStringLiteral("County table: counties must be numbered 1, 2, 3 ... in order"));
        County c;
        // Stored untrimmed, and countyNumber compares exactly, so a stray space in the table would
        // make the county impossible to find.
        c.abbreviation = cells[1];
        c.zone = toInt(cells[2], "zone");
        if (c.zone < 1 || c.zone > static_cast<int>(zones_.size()))
            throw DorvoError(QStringLiteral("County table: county %1 names an unknown zone").arg(n));
        counties_.push_back(c);
    }
}

int TCounties::countyNumber(const QString &abbreviation) const
{
    for (size_t i = 0; i < counties_.size(); ++i)
        if (counties_[i].abbreviation == abbreviation)
            return static_cast<int>(i) + 1;
    // This is a plain number to abbreviation() and zone(), which treat it as unknown only while
    // the table holds fewer than 59 counties.
    return kUnknownCounty;
}

QString TCounties::abbreviation(int county) const
{
    return county >= 1 && county <= countyCount() ? counties_[static_cast<size_t>(county - 1)].abbreviation
                                                   : QString();
}

int TCounties::zone(int county) const
{
    // Zones start at 1, so 0 can mean "no zone"; gridToGeographic relies on that.
    return county >= 1 && county <= countyCount() ? counties_[static_cast<size_t>(county - 1)].zone : 0;
}

bool TCounties::gridToGeographic(int county, double northing, double easting, double &latitude,
                                 double &longitude) const
{
    const int z = zone(county);
    if (z < 1)
        return false;
    const Zone &p = zones_[static_cast<size_t>(z - 1)];
    // The offset from the zone's central easting p[2] gives an angle, and u is the northing past
    // p[3], corrected for that angle. Latitude is a fourth-degree polynomial in u; longitude moves
    // from p[4] by the angle over the sine of p[5]. For easting p[2] and northing p[3], the
    // offset, angle and u are all 0, so the result is latitude p[5] and longitude p[4].
    const double dE = easting - p[2];
    const double g = std::atan(dE / (p[0] - northing + p[1]));
    // The angle is kept in degrees to match p[4] and p[5], so tan and sin need the conversion back
    // to radians.
    const double gdeg = g * 180.0 / kPi;
    const double u = northing - p[3] - dE * std::tan(gdeg * kPi / 180.0 / 2.0);
    const double u2 = u * u;
    const double lat = p[5] + p[6] * u + p[7] * u2 + p[8] * u2 * u + p[9] * u2 * u2;
    const double lon = p[4] - gdeg / std::sin(p[5] * kPi / 180.0);
    // Coordinates far outside the zone can divide by zero; such a point has no position.
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return false;
    latitude = lat;
    longitude = lon;
    return true;
}

} // namespace Dorvo
