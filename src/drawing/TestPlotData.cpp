/*
 * Copies what the plots need from one test record into fixed arrays, so drawing can work without
 * the record. Empty readings become NaN, which keeps them distinct from a measured zero, and the
 * last indexes are clamped to the array ranges. Readings count from 1.
 */
#include "drawing/TestPlotData.h"

#include "evaluation/CreepSpans.h"
#include "model/Table.h"
#include "model/TestRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Dorvo {

namespace {

// NaN is unequal even to itself, so an empty value must be tested with std::isnan, not with ==.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

double numberOrNaN(const Record &rec, int f)
{
    return rec.isNull(f) ? kEmpty : rec.asFloat(f);
}

} // namespace

TestPlotData::TestPlotData()
{
    // Slot 0 is filled too and stays NaN, because testPlotData writes from 1.
    loadMovement.fill(kEmpty);
    for (auto &a : creepDelta)
        a.fill(kEmpty);
    for (auto &a : creepRate)
        a.fill(kEmpty);
}

TestPlotData testPlotData(const Record &rec)
{
    const TestFields &t = testFields();
    TestPlotData d;
    d.subject = rec.asString(t.TestSubject);
    d.type = rec.asString(t.TestType);
    d.summaryCreepResult1 = rec.asString(t.CalcSummaryCreepResultN[1]);
    // Clamping keeps a loop up to this index inside the arrays: -1 becomes 0, and anything above
    // kLoadRows becomes kLoadRows.
    d.loadLastIndex = std::clamp(rec.asInteger(t.CalcLoadLastDataIndex), 0, TestPlotData::kLoadRows);
    for (int i = 1; i <= TestPlotData::kLoadRows; ++i) {
        d.loadIncrement[i] = rec.asString(t.LoadScheduleLoadIncrement[i]);
        d.loadMovement[i] = numberOrNaN(rec, t.CalcLoadMovement[i]);
    }
    for (int h = 1; h <= 2; ++h) {
        d.creepLastIndex[h] = std::clamp(rec.asInteger(t.CalcCreepLastIndex[h]), 0, TestPlotData::kCreepReadings);
        d.creepTitle[h] = rec.asString(t.CalcCreepTitle[h]);
        for (int i = 1; i <= TestPlotData::kCreepReadings; ++i) {
            d.creepTime[h][i] = rec.asString(t.LoadScheduleCreepTime[h][i]);
            d.creepDelta[h][i] = numberOrNaN(rec, t.CalcCreepDelta[h][i]);
            d.creepRate[h][i] = numberOrNaN(rec, t.CalcCreepRate[h][i]);
        }
    }
    // These values get no NaN mark for null, so creepRateFitted must be checked before the slope
    // and intercept are used.
    d.creepRateMin = rec.asFloat(t.CalcCreepRateMin);
    d.creepRateMax = rec.asFloat(t.CalcCreepRateMax);
    d.creepRateSlope = rec.asFloat(t.CalcCreepRateLRSlope);
    d.creepRateIntercept = rec.asFloat(t.CalcCreepRateLRYIntercept);
    d.creepRateR = rec.asFloat(t.CalcCreepRateLRr);
    // The creep-rate criterion is the second of a soil-nail verification, the third otherwise.
    const bool verification = creepFamily(d.subject, d.type) == CreepFamily::SoilNailVerification;
    const int rateCriterion = verification ? 2 : 3;
    // A fit counts only with slope, intercept and a result for the rate criterion: a soil-nail
    // verification with result 2 empty has none, even if result 3 is filled.
    d.creepRateFitted = !rec.isNull(t.CalcCreepRateLRSlope) && !rec.isNull(t.CalcCreepRateLRYIntercept) &&
                        !rec.asString(t.CalcSummaryCreepResultN[rateCriterion]).isEmpty();
    return d;
}

} // namespace Dorvo
