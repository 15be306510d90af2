// The county table: county numbers, their coordinate zones and the zone
// parameters of the grid-to-geographic conversion. Built-in reference data,
// fixed for the run.
#pragma once

#include <QString>

#include <array>
#include <vector>

namespace Dorvo {

class TCounties {
public:
    static constexpr int kUnknownCounty = 59;

    // The built-in table (the data compiled into the program).
    TCounties();
    // A table from the texts of the two reference files; throws DorvoError
    // when a text is not in the expected form.
    TCounties(const QByteArray &countiesCsv, const QByteArray &zonesCsv);

    // One shared built-in table, read on first use.
    static const TCounties &builtIn();

    int countyCount() const { return static_cast<int>(counties_.size()); }
    // Number (1 ...) of the first county whose abbreviation equals the given one
    // exactly; kUnknownCounty when none does.
    int countyNumber(const QString &abbreviation) const;
    // Abbreviation and zone of county number (1 ...); empty / 0 when unknown.
    QString abbreviation(int county) const;
    int zone(int county) const;

    // Northing and easting (US survey feet) to latitude and longitude in degrees,
    // the longitude positive to the west. For a county the table does not hold,
    // or coordinates so far off that the formula has no finite result, the
    // outputs keep their values and the result is false.
    bool gridToGeographic(int county, double northing, double easting, double &latitude,
                          double &longitude) const;

private:
    struct County {
        QString abbreviation;
        int zone = 0;
    };
    using Zone = std::array<double, 10>; // P0 ... P9

    void load(const QByteArray &countiesCsv, const QByteArray &zonesCsv);

    std::vector<County> counties_;
    std::vector<Zone> zones_; // index zone - 1
};

} // namespace Dorvo
