// The calibration plot: the fit points of a calibration data sheet (gauge pressure
// across, ram force up, origin at the bottom left) and its force line. The frame is
// computed as a plain value, then painted with any QPainter.
#pragma once

#include "drawing/TestPlots.h"
#include "libraries/CalibrationFit.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace Dorvo {

enum class CalibrationPlotOption { MaximumGauge, MaximumRam, LineThickness };
inline constexpr int kCalibrationPlotOptionCount = 3;

// The selected item of each option list. Every list starts on its last item, and an
// index outside its list (a hand-edited settings file) selects that default.
class CalibrationPlotOptions {
public:
    CalibrationPlotOptions();

    static QStringList items(CalibrationPlotOption option);
    // Key of the option in the "CalibrationsPlotOptions" section of settings.ini.
    static QString settingsKey(CalibrationPlotOption option);
    static inline const QString kSettingsSection = QStringLiteral("CalibrationsPlotOptions");

    int index(CalibrationPlotOption option) const { return index_[static_cast<size_t>(option)]; }
    void setIndex(CalibrationPlotOption option, int index);
    QString text(CalibrationPlotOption option) const;
    double value(CalibrationPlotOption option) const;
    // Pen width of the points and the line: index of the line thickness + 1.
    int lineWidth() const { return index(CalibrationPlotOption::LineThickness) + 1; }

    // One item towards the start (up) or the end (down) of the list; false at its end.
    bool stepUp(CalibrationPlotOption option);
    bool stepDown(CalibrationPlotOption option);

    // read gives the stored index of a key, or nothing when the key is missing.
    void load(const std::function<std::optional<int>(const QString &key)> &read);
    void save(const std::function<void(const QString &key, int index)> &write) const;

    bool operator==(const CalibrationPlotOptions &) const = default;

private:
    std::array<int, kCalibrationPlotOptionCount> index_{};
};

// What the plot shows of a sheet.
struct CalibrationPlotData {
    QString calibrationID;
    std::vector<FitPoint> points;       // the collected fit points
    std::optional<double> slopeForce;   // empty: no line
    double interceptForce = 0;          // an empty intercept counts as 0
};

struct CalibrationTick {
    double value = 0;
    int position = 0; // px on the horizontal axis, py on the vertical one
    QString label;
};

struct CalibrationPlotPoint {
    FitPoint value;
    int x = 0, y = 0;
};

struct CalibrationPlotFrame {
    // False with no point or more than twelve: the surface stays white.
    bool valid = false;
    int width = 0, height = 0;
    int textHeight = 0, labelWidth = 0, tickLength = 0;
    int originX = 0, originY = 0;
    int dataWidth = 0, dataHeight = 0;
    double xMaximum = 0, yMaximum = 0; // psi, kips
    double xScale = 0, yScale = 0;
    bool grid = true;
    QString title, xAxisTitle, yAxisTitle;
    std::vector<CalibrationTick> xTicks, yTicks; // the labelled positions (every 1000 psi, every 50 kips)
    std::vector<CalibrationPlotPoint> points;
    int penWidth = 1;
    bool line = false; // the force line from pressure 0 to the last point's pressure
    QPoint lineFrom, lineTo;
};

// The calibration plot font: 12 points.
QFont calibrationPlotFont();

CalibrationPlotFrame calibrationPlotFrame(const CalibrationPlotData &data, const CalibrationPlotOptions &options,
                                          bool grid, QSize surface, const QPaintDevice *device = nullptr);

// Fills the target white and paints the frame into it (nothing more when it is not valid).
void paintCalibrationFrame(QPainter &painter, const QRect &target, const CalibrationPlotFrame &frame);

// The read-out of the first point within 3 pixels of the mouse: "2500 psi  101.25 kips"
// (its box is the test plots' one, see paintReadout).
std::optional<PlotReadout> calibrationReadout(const CalibrationPlotFrame &frame, QPoint mouse);
// The smallest surface that keeps a data area of at least one pixel each way.
QSize minimumCalibrationSurface(const QPaintDevice *device = nullptr);

} // namespace Dorvo
