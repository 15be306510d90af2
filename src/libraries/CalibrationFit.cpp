/*
 * Turns the rows of a calibration sheet into pressure and force points, fits a line through them
 * and lists what the sheet still lacks before locking. The fit and the gap list rest on the same
 * rule of at least two different pressures, but the gap list runs no fit, so a sheet with a flat
 * force line can have no gaps and still yield no line. Callers pass the collected points to the
 * fit and check its ok flag before using the numbers.
 */
#include "libraries/CalibrationFit.h"
#include "libraries/DataCalibrations.h"
#include "model/Common.h"

#include <algorithm>
#include <cmath>

namespace Dorvo {

std::vector<FitPoint> collectFitPoints(const Record &sheet)
{
    const CalibrationFields &c = calibrationFields();
    const QString method = sheet.asString(c.TestMethod);
    const bool forceOfPressure = method == kRamForceOfGaugePressure;
    if (!forceOfPressure && method != kGaugePressureOfRamForce)
        return {};
    std::vector<FitPoint> points;
    for (int i = 1; i <= 12; ++i) {
        // Stops at the gap instead of skipping it: with rows 1 to 3 and 5 filled, three points
        // come out and row 5 is ignored.
        if (sheet.isNull(c.X[i]) || sheet.isNull(c.CalcYaverage[i]))
            break;
        const double x = sheet.asFloat(c.X[i]);
        const double average = sheet.asFloat(c.CalcYaverage[i]);
        // Both methods end up with pressure first, so the fit needs no knowledge of the method.
        points.push_back(forceOfPressure ? FitPoint{x, average} : FitPoint{average, x});
    }
    return points;
}

QStringList calibrationLockGaps(const Record &sheet)
{
    const CalibrationFields &c = calibrationFields();
    QStringList gaps;
    if (sheet.isNull(c.CalibrationDate))
        gaps << QStringLiteral("the calibration date");
    QStringList equipment;
    // Empty equipment fields are gathered into a single gap, such as "the equipment: Pump, Ram".
    // Text of spaces alone counts as empty.
    const std::pair<int, const char *> parts[] = {
        {c.Pump, "Pump"}, {c.LoadCell, "Load Cell"}, {c.Gauge, "Gauge"}, {c.Ram, "Ram"}};
    for (const auto &[field, caption] : parts)
        if (sheet.asString(field).trimmed().isEmpty())
            equipment << QString::fromLatin1(caption);
    if (!equipment.isEmpty())
        gaps << QStringLiteral("the equipment: ") + equipment.join(QStringLiteral(", "));
    // Counts distinct pressures by exact comparison, so 1000, 1000 and 2000 make two. An
    // unsupported method yields no points and is therefore reported as this gap.
    std::vector<double> pressures;
    for (const FitPoint &p : collectFitPoints(sheet))
        if (std::find(pressures.begin(), pressures.end(), p.pressure) == pressures.end())
            pressures.push_back(p.pressure);
    if (pressures.size() < 2)
        gaps << QStringLiteral("complete readings at two or more different gauge pressures");
    return gaps;
}

QString fitTooFewPressuresMessage()
{
    return QStringLiteral("The best fit line needs complete readings at two or more different gauge pressures.");
}

QString fitFlatLineMessage()
{
    return QStringLiteral(
        "The best fit line cannot be generated: the ram force does not change with the gauge pressure.");
}

// The points (1000, 50) and (2000, 100) give slope 0.05 and intercept 0. On failure ok stays
// false, the numbers stay 0 and problem holds the message.
CalibrationFit fitCalibration(const std::vector<FitPoint> &points)
{
    CalibrationFit fit;
    bool pressuresDiffer = false, forcesDiffer = false;
    for (const FitPoint &p : points) {
        if (!std::isfinite(p.pressure) || !std::isfinite(p.force)) {
            fit.problem = fitTooFewPressuresMessage();
            return fit;
        }
        // Comparing with the first point is enough: if none differs from it, all are equal. An
        // empty list leaves both flags false and ends in the too-few-pressures message.
        pressuresDiffer = pressuresDiffer || p.pressure != points.front().pressure;
        forcesDiffer = forcesDiffer || p.force != points.front().force;
    }
    // The line routine would return 0 for both, a line that turns no pressure into a force.
    if (!pressuresDiffer) {
        fit.problem = fitTooFewPressuresMessage();
        return fit;
    }
    // A flat force line has no inverse: no gauge pressure could be found for a load.
    if (!forcesDiffer) {
        fit.problem = fitFlatLineMessage();
        return fit;
    }
    std::vector<double> x, y;
    for (const FitPoint &p : points) {
        x.push_back(p.pressure);
        y.push_back(p.force);
    }
    const LineFit line = leastSquares(x, y);
    // Finite points can still overflow in the sums of the fit, so the line itself is checked too
    // before it is accepted.
    if (!std::isfinite(line.slope) || !std::isfinite(line.intercept) || line.slope == 0) {
        fit.problem = line.slope == 0 ? fitFlatLineMessage() : fitTooFewPressuresMessage();
        return fit;
    }
    fit.ok = true;
    fit.slope = line.slope;
    fit.intercept = line.intercept;
    fit.r = line.r;
    fit.r2 = line.r2;
    return fit;
}

} // namespace Dorvo
