// The pullout check: complete movement data, then the recorded failure pressure, if any.
#include "evaluation/Pass.h"
#include "evaluation/ResultWords.h"
#include "model/Common.h"

#include <cmath>

namespace Dorvo::Eval {

// Looks at no more than the scheduled rows: with a load count of 6, MeasurementLoad[1] to [6] must
// hold values, and later rows may stay empty. A count below 1 is treated as incomplete, so an
// empty schedule can't pass.
bool loadReadingsComplete(const Pass &p)
{
    const int count = p.rec.asInteger(p.t.LoadScheduleLoadCount);
    if (count < 1)
        return false;
    // The cap stops a stored count larger than kLoadSteps from indexing past the last load step.
    for (int i = 1; i <= std::min(count, kLoadSteps); ++i)
        if (p.rec.isNull(p.t.MeasurementLoad[i]))
            return false;
    return true;
}

// Missing movements end the check with an error text and no result word. With complete movements,
// a null failure pressure gives OK and a recorded one gives NG, even a recorded 0. The NG is
// written before the conversion, so the early return for an unknown force keeps it.
void pulloutCheck(Pass &p)
{
    Record &rec = p.rec;
    const TestFields &t = p.t;
    if (!loadReadingsComplete(p)) {
        rec.setString(t.CalcSummaryPulloutError, QStringLiteral("Missing Load Test Movement data.") + kLineBreak);
        return;
    }
    if (rec.isNull(t.MeasurementLoadFailurePressure)) {
        rec.setString(t.CalcSummaryPulloutEquation, QStringLiteral("Failure Gauge Presssure not recorded"));
        rec.setString(t.CalcSummaryPulloutResult, kResultOK);
        return;
    }

    // A failure was recorded: the element pulled out whatever the calibration gives.
    rec.setString(t.CalcSummaryPulloutResult, kResultNG);
    const double pressure = rec.asFloat(t.MeasurementLoadFailurePressure);
    const QString method = rec.asString(t.EquipmentTestMethod);
    const double slopeForce = rec.asFloat(t.EquipmentSlopeForce);
    const double slopePressure = rec.asFloat(t.EquipmentSlopePressure);
    double force = 0;
    bool known = false;
    // Each method needs its own slope and intercept. With slope 0.05 and intercept 1, 2000 psi
    // gives 2000 * 0.05 + 1 = 101 kips. The other method's line gives pressure from force, so it
    // is solved backwards: slope 20 and intercept 100 turn 2100 psi into (2100 - 100) / 20 = 100
    // kips. A zero slope there would divide by zero.
    if (method == kRamForceOfGaugePressure && slopeForce != 0) {
        force = pressure * slopeForce + rec.asFloat(t.EquipmentInterceptForce);
        known = true;
    } else if (method == kGaugePressureOfRamForce && slopePressure != 0) {
        force = (pressure - rec.asFloat(t.EquipmentInterceptPressure)) / slopePressure;
        known = true;
    }
    const QString atPressure = QStringLiteral(" at ") + formatNumber(pressure, QStringLiteral("0"))
                               + QStringLiteral(" psi gauge pressure.");
    if (!known || !std::isfinite(force)) {
        // Without a conversion the force is unknown: no number is made up for it.
        rec.setString(t.CalcSummaryPulloutEquation,
                      QStringLiteral("Failure Load unknown (no calibration conversion)") + atPressure);
        return;
    }

    // Stays 0 when neither flag is set, which leads to "T unknown" below. The soil nail load wins
    // if both flags are set.
    double load = 0;
    if (p.soilNail)
        load = rec.asFloat(t.CalcLoadSoilNailT);
    else if (p.groundAnchor)
        load = rec.asFloat(t.GroundAnchorFTL);
    // Stored before the summary is built, because the summary reads this field back and so shows
    // the same digits.
    rec.setString(t.CalcLoadFailureForce, formatNumber(force, QStringLiteral("0.00")));
    // With no design load the multiple of T is unknown.
    const double ratio = load != 0 ? force / load : 0;
    // The multiple uses the unrounded force: 101 kips on a design load of 50 gives "2.02 T".
    const QString times = load != 0 && std::isfinite(ratio)
                              ? formatNumber(ratio, QStringLiteral("0.00")) + QStringLiteral(" T")
                              : QStringLiteral("T unknown");
    rec.setString(t.CalcSummaryPulloutEquation, QStringLiteral("Failure Load = ") + rec.asString(t.CalcLoadFailureForce)
                                                    + QStringLiteral(" kips (") + times + u')' + atPressure);
}

} // namespace Dorvo::Eval
