// The calculation pass of a test record: loads, gauge pressures and coordinates;
// movements, creep and creep rates; the pullout, elongation and creep checks and
// the conclusion. A pure function of the stored fields and the movement unit; it
// writes the calculated fields and the six latitude/longitude fields.
#pragma once

#include "evaluation/CountyGrid.h"
#include "model/Table.h"

namespace Dorvo {

// Runs the whole pass on a test record; thou: the movement unit is thou (else inches);
// counties: the conversion of the coordinates. Always completes, whatever the stored fields hold.
void calculateTestRecord(Record &rec, bool thou, const CountyGrid &counties);

// The whole percentage of an elastic elongation ratio q: below 80 a fraction of
// one half or more rounds up, from 80 on only a fraction above one half does
// (79.5 gives 80, 120.5 gives 120, 120.6 gives 121).
long long elongationPercent(double q);

} // namespace Dorvo
