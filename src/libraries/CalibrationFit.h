// The fit points of a calibration data sheet and its best-fit force line.
#pragma once

#include "model/Table.h"
#include "model/TestRecord.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace Dorvo {

// One point of the force line: gauge pressure (psi) across, ram force (kips) up.
struct FitPoint {
    double pressure = 0;
    double force = 0;
    bool operator==(const FitPoint &) const = default;
};

// The points of a sheet, row 01 on, up to the first row whose X or average is empty.
// With "Ram Force As a Function of Gauge Pressure" a row gives (X, average), with
// "Gauge Pressure As a Function of Ram Force" (average, X); any other method gives none.
std::vector<FitPoint> collectFitPoints(const Record &sheet);

// The least-squares line of ram force on gauge pressure. No line comes out of points
// that cannot define one (fewer than two different pressures, or a flat line: no
// pressure could be found for a force):
// problem then says why, for the user.
struct CalibrationFit {
    bool ok = false;
    double slope = 0;     // kips per psi
    double intercept = 0; // kips
    double r = 0;
    double r2 = 0;
    QString problem;
};
CalibrationFit fitCalibration(const std::vector<FitPoint> &points);

// What a sheet lacks before it is worth locking: its calibration date, the equipment
// it calibrated (pump, load cell, gauge, ram) and readings at two or more different
// gauge pressures. One line per gap, for the user; empty when nothing is missing.
QStringList calibrationLockGaps(const Record &sheet);

// The messages of a best fit that gives no line.
QString fitTooFewPressuresMessage();
QString fitFlatLineMessage();

} // namespace Dorvo
