// The elastic elongation checks of soil nails and ground anchors.
#include "evaluation/CalculationPass.h"
#include "evaluation/Pass.h"
#include "evaluation/ResultWords.h"
#include "model/Common.h"

#include <QStringBuilder>

#include <algorithm>
#include <cmath>

namespace Dorvo {

// The caller compares the whole number, not the raw ratio, with the limits 80, 120 and 140, so
// rounding decides the borderline cases. Ratios below 80 go through a different rounding rule from
// those at 80 and above; changing either can turn a result.
long long elongationPercent(double q)
{
    // Keeps absurd ratios (a theoretical elongation next to zero) within range of the whole number.
    q = std::clamp(q, -1e9, 1e9);
    return q < 80 ? roundHalfUp(q) : roundAboveHalf(q);
}

namespace Eval {

namespace {

constexpr double kSteelModulus = 29000; // ksi
constexpr double kPi = 3.14159;         // the value the check is defined with

// The bar diameter from the first five characters of its text; false when missing or not a number.
bool barDiameter(const Pass &p, double &d)
{
    // Cutting at five characters drops a unit behind the number: "1.250 in" gives 1.250, and "1.25
    // in" gives "1.25 ", whose blank parseDecimal accepts.
    const QString text = p.rec.asString(p.t.SoilNailBarDiameter);
    return !text.isEmpty() && parseDecimal(QStringView(text).left(5), d);
}

QString movementValue(double inches, bool thou)
{
    return thou ? formatNumber(inches * 1000.0, QStringLiteral("0")) : formatNumber(inches, QStringLiteral("0.000"));
}

QString movementUnit(bool thou)
{
    return thou ? QStringLiteral(" thou") : QStringLiteral(" in");
}

// Checks the inputs, then compares the measured elastic movement with the theoretical stretch of
// the free length. It reads the ram forces and movements that loads() and loadMovements() stored,
// so both must have run before it. The outcome is either the error text alone or the two
// elongations, five equation texts and a result.
void elongation(Pass &p, bool soilNail)
{
    Record &rec = p.rec;
    const TestFields &t = p.t;
    const QString lineBreak = kLineBreak;

    // Messages are gathered rather than returned one at a time, so a record with several gaps
    // lists them together.
    QString error;
    auto fail = [&](const char *message) { error += QLatin1String(message) + lineBreak; };
    const bool complete = loadReadingsComplete(p);
    if (!complete)
        fail("Missing Load Test Movement data.");
    if (soilNail) {
        if (rec.asFloat(t.SoilNailBondedLengthLb) <= 0)
            fail("Bonded Length Lb is missing, negative, or zero.");
        if (rec.asFloat(t.SoilNailPulloutResistanceQb) <= 0)
            fail("Pullout Resistance Qb is missing, negative, or zero.");
    }
    // Zero is a valid entry here and for the jacking length, so only an empty field is an error,
    // unlike the lengths that must be positive.
    if (rec.isNull(t.TestShotcreteThickness))
        fail("Shotcrete Thickness is missing. Enter zero if not used.");
    if (rec.isNull(t.EquipmentJackingLength))
        fail("Ram Jacking Length is missing. Enter zero if not used.");
    double diameter = 0;
    if (soilNail) {
        if (rec.asFloat(t.SoilNailLength) <= 0)
            fail("Nail Length is missing, negative, or zero.");
        // The sign is tested apart from the parsing because parseDecimal accepts "0" and "-2", and
        // a zero diameter would give no steel area to divide by.
        if (!barDiameter(p, diameter) || diameter <= 0)
            fail("Bar Diameter is missing, negative, or zero.");
    } else {
        if (rec.asInteger(t.GroundAnchorNumberOfStrands) < 1)
            fail("Number of Strands is missing, negative, or zero.");
        if (rec.asFloat(t.GroundAnchorAreaOfOneStrand) <= 0)
            fail("Area of One Strand is missing, negative, or zero.");
        if (rec.asFloat(t.GroundAnchorUnbondedLength) <= 0)
            fail("Unbonded Length is missing, negative, or zero.");
        if (rec.asFloat(t.GroundAnchorFTL) <= 0)
            fail("PTL missing, negative, or zero.");
        // With a load count below 1 this test finds nothing to miss.
        if (!complete && rec.asInteger(t.LoadScheduleLoadCount) >= 1)
            fail("Missing Movement measurements.");
    }
    // Nothing below runs with incomplete data: past this point the load count is at least 1 and
    // each step up to it has a reading.
    if (!error.isEmpty()) {
        rec.setString(t.CalcSummaryElongationError, error);
        return;
    }

    // Maximum test load; a tie goes to the later step.
    double pMax = 0, mMax = 0;
    const int last = countOf(rec, t.CalcLoadLastDataIndex, kLoadSteps);
    for (int i = 1; i <= last; ++i) {
        const double ram = rec.asFloat(t.CalcLoadRam[i]);
        // Starting from 0 with >= lets a later step of equal load replace the earlier one, so a
        // load held over two steps contributes the movement of the second.
        if (ram >= pMax) {
            pMax = ram;
            mMax = rec.asFloat(t.CalcLoadMovement[i]);
        }
    }
    // The last step is the ending alignment load.
    const int end = countOf(rec, t.LoadScheduleLoadCount, kLoadSteps);
    // The count is at least 1 here, so index 0 of the field family is not read.
    const double pEnd = rec.asFloat(t.CalcLoadRam[end]);
    const double mEnd = rec.asFloat(t.CalcLoadMovement[end]);
    // Taking the ending load and movement off the maximum leaves the part that springs back on
    // unloading; movement that remains at the ending load does not count as elastic.
    const double dP = pMax - pEnd;
    const double dM = mMax - mEnd;

    const double jacking = rec.asFloat(t.EquipmentJackingLength);
    const double shotcrete = rec.asFloat(t.TestShotcreteThickness);
    const double nailLength = rec.asFloat(t.SoilNailLength);
    const double bonded = rec.asFloat(t.SoilNailBondedLengthLb);
    const double unbonded = rec.asFloat(t.GroundAnchorUnbondedLength);
    const int strands = rec.asInteger(t.GroundAnchorNumberOfStrands);
    const double strandArea = rec.asFloat(t.GroundAnchorAreaOfOneStrand);
    // Lengths in feet become inches before the jack and shotcrete, already in inches, are added. A
    // 30 ft nail bonded over 20 ft with 12 in of jack and 6 in of shotcrete stretches over 10 * 12
    // + 12 + 6 = 138 in.
    const double freeLength = soilNail ? (nailLength - bonded) * 12 + jacking + shotcrete
                                       : unbonded * 12 + jacking + shotcrete;
    const double area = soilNail ? diameter * diameter * kPi / 4 : strands * strandArea;
    // Force times length over modulus times area; kips, inches and ksi give inches. With 45 kips,
    // 138 in and a 1 in bar (0.785 square inches) this is 6210 / 22777 = 0.273 in.
    double dT = area > 0 ? dP * freeLength / (kSteelModulus * area) : 0;
    // An area next to zero can overflow: no usable theoretical elongation, like an area of 0.
    if (!std::isfinite(dT))
        dT = 0;
    // Without a positive theoretical elongation the ratio is 0, which ends as NG below. With the
    // 0.273 in above, a measured 0.25 in gives about 92 percent.
    const double q = dT > 0 ? dM / dT * 100 : 0;
    // A ratio that is not finite becomes one of the bounds before rounding, since it has no whole
    // number; both bounds fall in an NG band.
    const long long percent = elongationPercent(std::isfinite(q) ? q : (q > 0 ? 1e9 : -1e9));

    p.setNumber(t.CalcSummaryElongationDeltaM, dM);
    p.setNumber(t.CalcSummaryElongationDeltaT, dT);

    const bool thou = p.thou;
    const QString f2 = QStringLiteral("0.00"), f3 = QStringLiteral("0.000");
    // Each text is built in one allocation: the pass writes them for every record read.
    rec.setString(t.CalcSummaryElongationEquation[1],
                  QChar(u'(') % movementValue(mMax, thou) % QLatin1String(" - ") % movementValue(mEnd, thou)
                      % QLatin1String(") = ") % movementValue(dM, thou) % movementUnit(thou));
    // The explicit QString gives both branches of the conditional one type; the % expression alone
    // is a string builder object.
    const QString lengths = soilNail ? QString(formatNumber(nailLength, f2) % QLatin1String(" ft - ") % formatNumber(bonded, f2))
                                     : formatNumber(unbonded, f2);
    // Texts 2 and 3 are the numerator and denominator of the theoretical elongation and text 4 its
    // quotient. They repeat the formula for dT in words, so a change to one needs the same change
    // in the other.
    rec.setString(t.CalcSummaryElongationEquation[2],
                  QChar(u'(') % formatNumber(pMax, f2) % QLatin1String(" kips - ") % formatNumber(pEnd, f2)
                      % QLatin1String(" kips)[(") % lengths % QLatin1String(" ft)(12 in/ft) + ")
                      % formatNumber(jacking, f3) % QLatin1String(" in + ") % formatNumber(shotcrete, f3)
                      % QLatin1String(" in]"));
    if (soilNail)
        rec.setString(t.CalcSummaryElongationEquation[3], QStringLiteral("(29000 ksi)(1/4)(pi)(")
                                                              % formatNumber(diameter, f3)
                                                              % QStringLiteral(" in)\u00B2"));
    else
        rec.setString(t.CalcSummaryElongationEquation[3], QStringLiteral("(29000 ksi)(") % formatNumber(strandArea, f3)
                                                              % QStringLiteral(" inches\u00B2)(")
                                                              % QString::number(strands) % QChar(u')'));
    rec.setString(t.CalcSummaryElongationEquation[4], movementValue(dT, thou) % movementUnit(thou));

    QString eq5 = QString::number(percent) + QStringLiteral("%  ");
    QString result;
    // The bands work on whole percents without gaps: 80 to 120 is OK, 121 to 140 a warning, and
    // anything lower or higher NG. Too much stretch fails just as too little does.
    if (percent < 80) {
        result = kResultNG;
    } else if (percent <= 120) {
        result = kResultOK;
    } else if (percent <= 140) {
        result = kResultWarning;
        // Only the warning names the limit it passed, as in "130%  exceeds 120%".
        eq5 += QStringLiteral("exceeds ") + formatNumber(120, QStringLiteral("0")) + u'%';
    } else {
        result = kResultNG;
    }
    rec.setString(t.CalcSummaryElongationEquation[5], eq5);
    rec.setString(t.CalcSummaryElongationResult, result);
}

} // namespace

// The flag passed on, not the pass's own test kind, selects the fields and formulas, so the caller
// must pick the function that fits the record.
void soilNailElongation(Pass &p)
{
    elongation(p, true);
}

void groundAnchorElongation(Pass &p)
{
    elongation(p, false);
}

} // namespace Eval
} // namespace Dorvo
