/*
 * Lends the data module a calculation pass that reads this session's county table through a small
 * adapter, from construction until destruction.
 */
#include "session/Session.h"
#include "evaluation/CalculationPass.h"

namespace Dorvo {

namespace {

// The county table as the pass reads it.
class CountyTableGrid final : public CountyGrid {
public:
    explicit CountyTableGrid(const TCounties &table) : table_(table) {}
    bool gridToGeographic(int county, double northing, double easting, double &latitude,
                          double &longitude) const override
    {
        return table_.gridToGeographic(county, northing, easting, latitude, longitude);
    }

private:
    const TCounties &table_;
};

} // namespace

Session::Session(TDataModuleDorvo &data) : data_(data)
{
    data_.setCalculationPass([this](Record &rec, bool thou) { calculate(rec, thou); });
}

Session::~Session()
{
    // The installed pass captures this session, so it must be removed before the session is gone;
    // a later calculation would otherwise use a dead object.
    data_.setCalculationPass(nullptr);
}

void Session::calculate(Record &rec, bool thou) const
{
    calculateTestRecord(rec, thou, CountyTableGrid(counties_));
}

} // namespace Dorvo
