// The load-test, creep-test and creep-rate plots: each drawing first computes its
// frame (geometry, axes, scales, points with their pixels) as a plain value, then
// paints it with any QPainter (screen, image file, PDF page).
#pragma once

#include "drawing/PlotOptions.h"
#include "drawing/TestPlotData.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace Dorvo {

enum class PlotKind { LoadTest, CreepTest, CreepRate };

// How the plots are shown: the movement unit and the panel's two switches.
struct PlotView {
    bool thou = false;
    bool grid = true;
    bool rebound = true;
};

struct PlotPoint {
    double xValue = 0; // load (in units of the reference load) or time (whole minutes)
    double yValue = 0; // movement or rate in the plotted unit
    int x = 0, y = 0;  // pixels
    // A reading past an end of the vertical axis is placed on the edge of the data area and
    // marked there, never left off the plot: 1 past the maximum (bottom edge), -1 past the
    // minimum (top edge), 0 inside the axis.
    int clipped = 0;
};

struct PlotSeries {
    QString name;   // "load", "test1", "test2"
    QColor colour;
    int penWidth = 1;
    QString legend; // empty: no legend
    std::vector<PlotPoint> points;
};

// An allowable creep range of the creep-test plot and its bar.
struct CreepRange {
    int start = 0, end = 0; // minutes
    double allowed = 0;     // plotted unit
    double base = 0;        // plotted unit
    int left = 0, top = 0, bottom = 0; // bar: left ... left + 4, top ... bottom
};

struct PlotFrame {
    PlotKind kind = PlotKind::LoadTest;
    // False when an option has no selection or is not a number: the surface stays white.
    bool valid = false;
    int left = 0, top = 0;
    int width = 0, height = 0; // surface
    int textHeight = 0, labelWidth = 0, tickLength = 0;
    int originX = 0, originY = 0;
    int dataWidth = 0, dataHeight = 0;
    double xMaximum = 0, xStep = 0;
    double yMinimum = 0, yMaximum = 0, yStep = 0;
    QString xLabelFormat, yLabelFormat;
    QString xAxisTitle, yAxisTitle, plotTitle;
    double xScale = 0, yScale = 0;
    std::vector<PlotSeries> series;
    std::vector<CreepRange> ranges;
    // Line from the last point of test 1 to the first point of test 2.
    bool joinTests = false;
    // Creep rate: the best-fit line (no markers) and its captions; drawn after the series named here.
    std::vector<PlotPoint> bestFit;
    QString bestFitAfter; // "test1" or "test2"
    QString bestFitCaption1, bestFitCaption2;
    int bestFitPenWidth = 1;

    const PlotSeries *findSeries(const QString &name) const;
};

// The plot font: 10 points.
QFont plotFont();

// Computes the frame of a plot on a surface of the given size. Text is measured with the
// plot font on the device (the default screen when none).
PlotFrame plotFrame(PlotKind kind, const TestPlotData &data, const PlotOptions &options, const PlotView &view,
                    QSize surface, const QPaintDevice *device = nullptr);

// Fills the target white and paints a computed frame into it (nothing more when the frame is not valid).
void paintFrame(QPainter &painter, const QRect &target, const PlotFrame &frame, const PlotView &view);

// Computes the frame for the target's size and paints it; returns the frame (relative to the target).
PlotFrame paintPlot(QPainter &painter, const QRect &target, PlotKind kind, const TestPlotData &data,
                    const PlotOptions &options, const PlotView &view);

// The load axis of the load-test plot ends at the largest load factor of the plotted rows,
// rounded up to a whole tick step of 0.2, and never before 1.0.
double loadAxisMaximum(double largestLoad);

// The options a printed report draws one test with: the user's, except that each movement
// maximum (load and creep) is the smallest item of its list that holds every plotted reading
// (the last item when none does), and a creep minimum that would cut readings off becomes the
// nearest item that holds them (the last item when none does).
PlotOptions reportPlotOptions(const TestPlotData &data, const PlotOptions &user, bool thou);

// The smallest surface on which the frame keeps a data area of at least one pixel each way.
QSize minimumPlotSurface(const QPaintDevice *device = nullptr);

// The smallest surface on which a frame's titles are drawn whole: the vertical title is not
// shortened and the titles at the top find room beside the legends and best-fit captions.
QSize readablePlotSurface(const PlotFrame &frame, const QPaintDevice *device = nullptr);

// The largest side of a plot surface: the zoom's ceiling.
inline constexpr int kMaxPlotSide = 16384;
// One zoom step of a plot surface (in: 10 % larger, out: 10 % smaller), or the same size
// when the step would pass the ceiling or leave less than the minimum surface.
QSize zoomedPlotSurface(const QSize &current, bool in, const QSize &minimum);

// What the mouse at a position points at: the text of the read-out and where the box hangs.
struct PlotReadout {
    QPoint anchor;
    QString text;
};
std::optional<PlotReadout> plotReadout(const PlotFrame &frame, QPoint mouse, bool thou);

// Draws the read-out box over a drawn plot (target relative to the painter as for paintPlot).
void paintReadout(QPainter &painter, const QRect &target, const PlotFrame &frame, const PlotReadout &readout,
                  const QColor &background);
// The same for any plot drawn on a surface of the given size (the box needs only that).
void paintReadout(QPainter &painter, const QRect &target, QSize surface, const PlotReadout &readout,
                  const QColor &background);

} // namespace Dorvo
