// What the plot window and the calibration editor share about their plots: the drawing
// surface that computes its frame on a redraw and paints it with the read-out of the
// point under the mouse over it, and the zoom of that surface inside its scroll area
// (Zoom Fit, Zoom In, Zoom Out, the view centred or at the top left).
#pragma once

#include "drawing/TestPlots.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QScrollArea;

namespace Dorvo {

// The room Zoom Fit leaves between the surface and the scroll area's edges, each way.
inline constexpr int kPlotFitMargin = 50;

// The surface Zoom Fit gives: the viewport less the margin, never smaller than the
// readable size (titles whole) nor than the minimum (a data area left).
QSize fittedPlotSurface(QSize viewport, QSize minimum, QSize readable = QSize());
// The scroll position that shows the middle of a surface: half the range, never negative.
int centredScrollValue(int maximum);

// A plot's drawing surface. A redraw computes the frame for the present size; painting
// draws the frame (clipped to what is exposed) with the read-out box over it. The plot
// says whether it may draw now, computes and paints its frame and finds what a point
// of the surface shows.
class TPlotSurface : public QWidget {
    Q_OBJECT
public:
    explicit TPlotSurface(QWidget *parent = nullptr);

    const std::optional<PlotReadout> &readout() const { return readout_; }
    bool readoutShowing() const { return readout_.has_value(); }
    // Computes the frame; false (drawn when it is next painted) when nothing may be drawn now.
    bool redraw();
    // What a mouse movement at a position does: the box of the last read-out goes, the
    // read-out of what the mouse points at (if anything) shows.
    void mouseAt(QPoint pos);

protected:
    virtual bool mayDraw() const = 0;
    // Computes the frame for the surface's present size.
    virtual void computeFrame() = 0;
    // The size the frame was last computed for.
    virtual QSize frameSize() const = 0;
    virtual std::optional<PlotReadout> readoutAt(QPoint pos) const = 0;
    // Paints the frame over the whole surface.
    virtual void paintFrame(QPainter &painter) const = 0;

    // While nothing may be drawn (a batch is running), the last drawing stays as long as it
    // fits the surface; otherwise the surface is white until it may draw again.
    void setKeepsLastDrawing(bool on) { keepsLastDrawing_ = on; }

    void paintEvent(QPaintEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    std::optional<PlotReadout> readout_;
    bool stale_ = true;
    bool keepsLastDrawing_ = false;
};

// The zoom of the surface a plot scroll area holds. Every change of size starts from the
// top left of the scroll range, optionally centres the view, then lets the owner lay out
// and redraw.
class PlotZoom {
public:
    // content: the widget the scroll area holds; minimum: the smallest surface that keeps a
    // data area; resized: lays the surfaces out and redraws them after a change of size.
    PlotZoom(QScrollArea *scrollBox, QWidget *content, std::function<QSize()> minimum,
             std::function<void()> resized);

    void setCentred(bool on) { centred_ = on; }
    QSize size() const;
    void setSize(QSize size);
    // Zoom Fit: the scroll area's viewport less the margin, never below readable or the minimum.
    void fit(QSize readable = QSize());
    // One step of 10 % either way; a step past the largest side or below the minimum is ignored.
    void zoomIn();
    void zoomOut();

private:
    QScrollArea *scrollBox_;
    QWidget *content_;
    std::function<QSize()> minimum_;
    std::function<void()> resized_;
    bool centred_ = false;
};

} // namespace Dorvo
