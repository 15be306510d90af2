// What the calculation pass reads of the county table: the conversion of grid
// coordinates to latitude and longitude by county number. The county table
// itself lives with the libraries; whoever runs the pass hands one in.
#pragma once

namespace Dorvo {

class CountyGrid {
public:
    // Northing and easting (US survey feet) of a county (1 ...) to latitude and
    // longitude in degrees, the longitude positive to the west. False, with the
    // outputs as they were, for an unknown county or coordinates without a finite result.
    virtual bool gridToGeographic(int county, double northing, double easting, double &latitude,
                                  double &longitude) const = 0;

protected:
    ~CountyGrid() = default;
};

} // namespace Dorvo
