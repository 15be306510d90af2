/*
 * Keeps a plot's frame in step with its surface and resizes that surface inside a scroll area. A
 * redraw that is refused marks the frame stale, and paintEvent() tries again before it draws. The
 * zoom commands all end in setSize(), whose callback lets the owner redraw.
 */
#include "ui/plots/PlotSurface.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace Dorvo {

// A viewport of 800 x 600 gives 750 x 550, and a readable size of 900 x 500 raises that to 900 x
// 550. The default QSize() is -1 x -1 and so changes nothing.
QSize fittedPlotSurface(QSize viewport, QSize minimum, QSize readable)
{
    return (viewport - QSize(kPlotFitMargin, kPlotFitMargin)).expandedTo(readable).expandedTo(minimum);
}

int centredScrollValue(int maximum)
{
    return std::max(0, maximum / 2);
}

// ---- TPlotSurface ----

TPlotSurface::TPlotSurface(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    // Qt no longer erases the background, so paintEvent() must cover every exposed pixel itself,
    // hence its white fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TPlotSurface::redraw()
{
    if (!mayDraw() || width() < 1 || height() < 1) {
        stale_ = true; // drawn when it is next painted
        return false;
    }
    computeFrame();
    readout_.reset();
    stale_ = false;
    update();
    return true;
}

void TPlotSurface::mouseAt(QPoint pos)
{
    if (readout_) {
        // The next movement erases the box by painting the plot again.
        readout_.reset();
        update();
    }
    if (stale_)
        return;
    readout_ = readoutAt(pos);
    if (readout_)
        update();
}

void TPlotSurface::paintEvent(QPaintEvent *e)
{
    if (stale_ || frameSize() != size())
        redraw();
    QPainter p(this);
    p.setClipRect(e->rect());
    // Still stale here means that redraw() was refused, so the old frame is painted only if it may
    // stay and still fits.
    if (stale_ && (!keepsLastDrawing_ || frameSize() != size())) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    paintFrame(p);
    if (readout_)
        paintReadout(p, rect(), frameSize(), *readout_, QToolTip::palette().color(QPalette::ToolTipBase));
}

void TPlotSurface::mouseMoveEvent(QMouseEvent *e)
{
    mouseAt(e->position().toPoint());
}

// ---- PlotZoom ----

PlotZoom::PlotZoom(QScrollArea *scrollBox, QWidget *content, std::function<QSize()> minimum,
                   std::function<void()> resized)
    : scrollBox_(scrollBox), content_(content), minimum_(std::move(minimum)), resized_(std::move(resized))
{
}

QSize PlotZoom::size() const
{
    return content_->size();
}

void PlotZoom::setSize(QSize size)
{
    QScrollBar *h = scrollBox_->horizontalScrollBar();
    QScrollBar *v = scrollBox_->verticalScrollBar();
    h->setValue(0);
    v->setValue(0);
    content_->resize(size);
    if (centred_) {
        h->setValue(centredScrollValue(h->maximum()));
        v->setValue(centredScrollValue(v->maximum()));
    }
    if (resized_)
        resized_();
}

void PlotZoom::fit(QSize readable)
{
    // maximumViewportSize() is the viewport as if no scroll bars showed, so bars now visible do
    // not shrink the fit.
    setSize(fittedPlotSurface(scrollBox_->maximumViewportSize(), minimum_(), readable));
}

void PlotZoom::zoomIn()
{
    setSize(zoomedPlotSurface(size(), true, minimum_()));
}

void PlotZoom::zoomOut()
{
    setSize(zoomedPlotSurface(size(), false, minimum_()));
}

} // namespace Dorvo
