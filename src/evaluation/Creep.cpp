// Creep acceptance: the soil nail verification, soil nail proof and ground anchor families.
#include "evaluation/Pass.h"
#include "evaluation/ResultWords.h"
#include "model/Common.h"

#include <QStringBuilder>

#include <cmath>
#include <vector>

namespace Dorvo::Eval {

namespace {

int holdCount(const Pass &p, int hold)
{
    return creepReadingCount(p.rec, hold);
}

bool within(const CreepSpan &span, double creep)
{
    return span.inclusive ? creep <= span.allowed : creep < span.allowed;
}

// The last reading of a hold whose time equals the minutes; 0 when none does.
int locate(const Pass &p, int hold, int minutes)
{
    int found = 0;
    const int count = holdCount(p, hold);
    for (int i = 1; i <= count; ++i) {
        int time = 0;
        if (creepTime(p, hold, i, time) && time == minutes)
            found = i;
    }
    return found;
}

// Both ends located, in order, and every reading between them present.
bool spanComplete(const Pass &p, int hold, int first, int last)
{
    if (holdCount(p, hold) < 1 || first == 0 || last == 0 || last < first)
        return false;
    for (int i = first; i <= last; ++i)
        if (p.rec.isNull(p.t.MeasurementCreep[hold][i]))
            return false;
    return true;
}

// A reading after a gap in its hold has no creep delta: a criterion cannot be judged on it.
bool hasDelta(const Pass &p, int hold, int i)
{
    return i > 0 && !p.rec.isNull(p.t.CalcCreepDelta[hold][i]);
}

void scanNegative(Pass &p, int hold)
{
    const int count = holdCount(p, hold);
    for (int i = 1; i <= count; ++i)
        if (p.rec.asFloat(p.t.CalcCreepDelta[hold][i]) < 0)
            p.rec.setBoolean(p.t.CalcCreepWarning, true);
}

// Creep F - S from the creep deltas of two readings. False when a delta is missing
// (the reading lies after a gap in its hold) or the creep is too large to be finite:
// such a criterion cannot be judged.
bool creepOver(const Pass &p, int startHold, int start, int endHold, int end, double &creep)
{
    if (!hasDelta(p, startHold, start) || !hasDelta(p, endHold, end))
        return false;
    const double s = p.rec.asFloat(p.t.CalcCreepDelta[startHold][start]);
    const double f = p.rec.asFloat(p.t.CalcCreepDelta[endHold][end]);
    creep = f - s;
    return std::isfinite(creep) && std::isfinite(f * 1000.0 - s * 1000.0);
}

// The equation text of a creep over a span, in the movement unit.
void writeCreep(Pass &p, int startHold, int start, int endHold, int end, int equationField)
{
    const double s = p.rec.asFloat(p.t.CalcCreepDelta[startHold][start]);
    const double f = p.rec.asFloat(p.t.CalcCreepDelta[endHold][end]);
    QString text;
    if (p.thou) {
        const QString w = QStringLiteral("0");
        text = QChar(u'(') % formatNumber(f * 1000.0, w) % QLatin1String(" - ") % formatNumber(s * 1000.0, w)
               % QLatin1String(") = ") % formatNumber(f * 1000.0 - s * 1000.0, w) % QLatin1String(" thou");
    } else {
        const QString w = QStringLiteral("0.000");
        text = QChar(u'(') % formatNumber(f, w) % QLatin1String(" - ") % formatNumber(s, w) % QLatin1String(") = ")
               % formatNumber(f - s, w) % QLatin1String(" in");
    }
    p.rec.setString(equationField, text);
}

// Best-fit line of creep rate against time over the readings from 6 to 60 minutes of
// the given holds; stores it and writes the rate text. True when the rate does not
// increase (a slope that overflowed cannot show that).
bool bestFitRateDecreasing(Pass &p, int lastHold, int equationField)
{
    // Reused between records: the pass allocates nothing here once warmed up.
    thread_local std::vector<double> times, rates;
    times.clear();
    rates.clear();
    for (int h = 1; h <= lastHold; ++h) {
        const int count = holdCount(p, h);
        for (int i = 1; i <= count; ++i) {
            int time = 0;
            // A reading without a usable time or without a rate has no point on the line.
            if (!creepTime(p, h, i, time) || time < 6 || time > 60 || p.rec.isNull(p.t.CalcCreepRate[h][i]))
                continue;
            times.push_back(time);
            rates.push_back(p.rec.asFloat(p.t.CalcCreepRate[h][i]));
        }
    }
    const LineFit fit = leastSquares(times, rates);
    p.setNumber(p.t.CalcCreepRateLRSlope, fit.slope);
    p.setNumber(p.t.CalcCreepRateLRYIntercept, fit.intercept);
    p.setNumber(p.t.CalcCreepRateLRr, fit.r);
    const bool decreasing = std::isfinite(fit.slope) && fit.slope <= 0;
    p.rec.setString(equationField, QStringLiteral("Slope of best fit line = ")
                                       + formatNumber(fit.slope, QStringLiteral("0.000000"))
                                       + (decreasing ? QStringLiteral(" creep rate is decreasing.")
                                                     : QStringLiteral(" creep rate is increasing")));
    return decreasing;
}

QString extendedSpec(bool thou)
{
    return thou ? QStringLiteral("Measured creep from 6 minutes to 60 minutes < 80 thou.")
                : QStringLiteral("Measured creep from 6 minutes to 60 minutes < 0.080 inches.");
}

const QString kRateSpec =
    QStringLiteral("Creep rate is linear or decreasing in time on a logarithmic scale from 6 minutes to 60 minutes.");

struct Family {
    CreepFamily family;
    const char *specThou;
    const char *specInches;
    int extensionStart; // minutes, hold 2
    const char *extensionMessage;
};

const Family kProof{CreepFamily::SoilNailProof, "Measured creep from 1 minutes to 10 minutes <= 80 thou.",
                    "Measured creep from 1 minutes to 10 minutes <= 0.080 inches.", 20,
                    "Missing Creep data from 20 to 60 minutes."};
const Family kGroundAnchor{CreepFamily::GroundAnchor, "Measured creep from 1 minutes to 10 minutes < 40 thou.",
                           "Measured creep from 1 minutes to 10 minutes < 0.040 inches.", 15,
                           "Missing Creep data from 15 to 60 minutes."};

void continuedHoldCreep(Pass &p, const Family &family)
{
    Record &rec = p.rec;
    const TestFields &t = p.t;
    rec.setString(t.CalcSummaryCreepSpec[1],
                  QLatin1String(p.thou ? family.specThou : family.specInches));
    const CreepSpan first = firstCreepSpan(family.family);
    const int i1 = locate(p, 1, first.start);
    const int i10 = locate(p, first.endHold, first.end);
    double creep1 = 0;
    if (!spanComplete(p, first.endHold, i1, i10) || !creepOver(p, 1, i1, first.endHold, i10, creep1)) {
        rec.setString(t.CalcSummaryCreepError[1], QStringLiteral("Missing Creep data from 1 to 10 minutes."));
        return;
    }
    scanNegative(p, 1);
    writeCreep(p, 1, i1, first.endHold, i10, t.CalcSummaryCreepEquation[1]);
    if (within(first, creep1)) {
        rec.setString(t.CalcSummaryCreepResultN[1], kResultOK);
        rec.setString(t.CalcSummaryCreepResult, kResultOK);
        return;
    }
    rec.setString(t.CalcSummaryCreepResultN[1], kResultNG);
    rec.setString(t.CalcSummaryCreepSpec[2], extendedSpec(p.thou));

    // The extended span runs from minute 6 of hold 1 to minute 60 of hold 2; hold 2 must
    // be complete from the family's start of the extension.
    const CreepSpan extended = extendedCreepSpan(family.family);
    const int i6 = locate(p, 1, extended.start);
    const int iStart = locate(p, extended.endHold, family.extensionStart);
    const int i60 = locate(p, extended.endHold, extended.end);
    double creep2 = 0;
    if (!spanComplete(p, extended.endHold, iStart, i60) || !creepOver(p, 1, i6, extended.endHold, i60, creep2)) {
        rec.setString(t.CalcSummaryCreepError[2], QLatin1String(family.extensionMessage));
        return;
    }
    scanNegative(p, 2);
    writeCreep(p, 1, i6, extended.endHold, i60, t.CalcSummaryCreepEquation[2]);
    if (!within(extended, creep2)) {
        rec.setString(t.CalcSummaryCreepResultN[2], kResultNG);
        rec.setString(t.CalcSummaryCreepResult, kResultNG);
        return;
    }
    rec.setString(t.CalcSummaryCreepResultN[2], kResultOK);
    rec.setString(t.CalcSummaryCreepSpec[3], kRateSpec);

    const QString word = bestFitRateDecreasing(p, 2, t.CalcSummaryCreepEquation[3]) ? kResultOK : kResultNG;
    rec.setString(t.CalcSummaryCreepResultN[3], word);
    rec.setString(t.CalcSummaryCreepResult, word);
}

} // namespace

void soilNailVerificationCreep(Pass &p)
{
    Record &rec = p.rec;
    const TestFields &t = p.t;
    rec.setString(t.CalcSummaryCreepSpec[1], extendedSpec(p.thou));
    const CreepSpan span = firstCreepSpan(CreepFamily::SoilNailVerification);
    const int i6 = locate(p, 1, span.start);
    const int i60 = locate(p, span.endHold, span.end);
    double creep1 = 0;
    if (!spanComplete(p, span.endHold, i6, i60) || !creepOver(p, 1, i6, span.endHold, i60, creep1)) {
        rec.setString(t.CalcSummaryCreepError[1], QStringLiteral("Missing Creep data from 6 to 60 minutes."));
        return;
    }
    scanNegative(p, 1);
    writeCreep(p, 1, i6, span.endHold, i60, t.CalcSummaryCreepEquation[1]);
    if (!within(span, creep1)) {
        rec.setString(t.CalcSummaryCreepResultN[1], kResultNG);
        rec.setString(t.CalcSummaryCreepResult, kResultNG);
        return;
    }
    rec.setString(t.CalcSummaryCreepResultN[1], kResultOK);

    rec.setString(t.CalcSummaryCreepSpec[2], kRateSpec);
    if (!bestFitRateDecreasing(p, 1, t.CalcSummaryCreepEquation[2])) {
        rec.setString(t.CalcSummaryCreepResultN[2], kResultNG);
        rec.setString(t.CalcSummaryCreepResult, kResultNG);
        return;
    }
    rec.setString(t.CalcSummaryCreepResultN[2], kResultOK);

    rec.setString(t.CalcSummaryCreepSpec[3],
                  QStringLiteral("Collect additional creep measurements from 1 minute to 10 minutes."));
    const int count2 = holdCount(p, 2);
    bool missing = false;
    for (int i = 1; i <= count2 && !missing; ++i)
        missing = rec.isNull(t.MeasurementCreep[2][i]);
    if (missing) {
        rec.setString(t.CalcSummaryCreepEquation[3], QStringLiteral("Missing Creep data from 1 to 10 minutes."));
        rec.setString(t.CalcSummaryCreepResultN[3], kResultNG);
        rec.setString(t.CalcSummaryCreepResult, kResultNG);
        return;
    }
    rec.setString(t.CalcSummaryCreepEquation[3], QStringLiteral("No missing data."));
    rec.setString(t.CalcSummaryCreepResultN[3], kResultOK);
    rec.setString(t.CalcSummaryCreepResult, kResultOK);
    scanNegative(p, 2);
}

void soilNailProofCreep(Pass &p)
{
    continuedHoldCreep(p, kProof);
}

void groundAnchorCreep(Pass &p)
{
    continuedHoldCreep(p, kGroundAnchor);
}

} // namespace Dorvo::Eval
