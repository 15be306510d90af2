/*
 * Turns the plotted values of a test record into a laid-out frame for one of three plots, then
 * paints that frame or answers mouse hits from it. plotFrame() picks a builder, which computes the
 * scales, series, clipped points, allowable ranges and best-fit line in pixels relative to the
 * surface's top-left corner. paintFrame() and plotReadout() work from the same finished frame, so
 * what is drawn and what the mouse finds agree. Text is measured while the frame is built and
 * again while it is painted, so both steps need the same device. The report and surface-size
 * helpers reuse the builders or repeat their layout arithmetic.
 */
#include "drawing/TestPlots.h"

#include "evaluation/CreepSpans.h"
#include "model/Common.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace Dorvo {

namespace {

const QColor kSilver(192, 192, 192);
const QColor kMaroon(128, 0, 0);
const QColor kFuchsia(255, 0, 255);
const QColor kBlue(0, 0, 255);
const QColor kOkGreen(0, 153, 0);

// These texts are compared exactly with the values held in the record, so a change of spelling or
// case on either side silently selects another branch.
const QString kSoilNail = QStringLiteral("Soil Nail");
const QString kGroundAnchor = QStringLiteral("Ground Anchor");
const QString kNG = QStringLiteral("NG");

// Far beyond any surface; keeps absurd values from overflowing the painter's integers.
constexpr double kPixelLimit = 1.0e6;
// Ticks and grid lines of one axis; a bound against absurd ranges.
constexpr int kMaxTicks = 1000;

// Whole pixels truncate toward zero.
int pix(double v)
{
    // A NaN passes through std::clamp unchanged, and converting it to int is undefined, so it is
    // caught first. Infinities need no such test because the clamp brings them to the limit.
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -kPixelLimit, kPixelLimit));
}

QFontMetrics metrics(const QFont &font, const QPaintDevice *device)
{
    // Text sizes differ between a screen, an image and a printer, so the metrics come from the
    // paint device when there is one. Without a device Qt's default metrics for the font are used.
    return device ? QFontMetrics(font, device) : QFontMetrics(font);
}

QFont boldFont()
{
    // Derived from plotFont() so that titles and labels keep the same family and size.
    QFont f = plotFont();
    f.setBold(true);
    return f;
}

// A number of a stored text; false for anything that is not one.
bool number(const QString &text, double &value)
{
    bool ok = false;
    // The C locale keeps the decimal sign a point whatever the user's settings are. The output is
    // overwritten even on failure, so a caller's starting value survives only if this function is
    // not called.
    value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

// Whole minutes of a creep time; 0 when the text is no number.
int minutes(const QString &text)
{
    double v = 0;
    // The bound keeps the cast below within the range of int. The fraction is dropped, so "2.5"
    // gives 2 and "0.5" gives 0, which timeSeries() then leaves out.
    if (!number(text, v) || std::abs(v) > 1.0e9)
        return 0;
    return static_cast<int>(v);
}

// Lays out what the three plots share. The origin is the top-left corner of the data area, with
// the labels and titles above and to the left of it, and larger values lie further down. With a
// text height of 16, "1234567" 56 wide and "12345" 40 wide, a 900 by 600 surface gets its origin
// at (108, 84) and a data area of 772 by 508.
PlotFrame baseFrame(PlotKind kind, QSize surface, const QPaintDevice *device)
{
    const QFontMetrics fm = metrics(plotFont(), device);
    PlotFrame f;
    f.kind = kind;
    f.width = surface.width();
    f.height = surface.height();
    f.textHeight = fm.height();
    f.labelWidth = fm.horizontalAdvance(QStringLiteral("1234567"));
    f.tickLength = f.textHeight;
    // minimumPlotSurface() repeats the arithmetic of these four lines to find the smallest surface
    // that still has a data area, so a changed margin has to be changed there too.
    f.originX = pix(3.25 * f.textHeight + f.labelWidth);
    f.originY = pix(5.25 * f.textHeight);
    f.dataWidth = pix(f.width - f.originX - 0.5 * fm.horizontalAdvance(QStringLiteral("12345")));
    f.dataHeight = pix(f.height - f.originY - 0.5 * f.textHeight);
    return f;
}

QString movementTitle(bool thou)
{
    return thou ? QStringLiteral("Movement From First AL (thou)") : QStringLiteral("Movement From First AL (inches)");
}

QString movementFormat(bool thou)
{
    return thou ? QStringLiteral("0") : QStringLiteral("0.000");
}

// Pixel position on the logarithmic time axis.
int logX(const PlotFrame &f, double minutes)
{
    // The time must be above 0. One minute falls on the origin because its logarithm is 0; with a
    // scale of 400 pixels per decade, 10 minutes lies 400 pixels to the right and 100 minutes 800.
    return pix(std::log10(minutes) * f.xScale + f.originX);
}

// Pixel position of a value on a vertical axis that starts at y minimum.
int shiftedY(const PlotFrame &f, double value)
{
    // For a minimum of 0 or below this equals the distance of the value from the minimum. With a
    // minimum of -0.5 and 200 pixels per unit, -0.5 lands on the origin, 0 lies 100 pixels below
    // it and 1 lies 300 below it.
    return pix(std::abs(f.yMinimum) * f.yScale + f.originY + f.yScale * value);
}

// A reading past an end of the vertical axis goes to that edge of the data area, flagged, so
// that it is drawn there with its own marker instead of beyond the axis or off the surface.
PlotPoint clipped(const PlotFrame &f, PlotPoint p)
{
    // The test uses the value and not the pixel, so a reading exactly on a bound counts as inside.
    // Only the pixel is moved: yValue keeps the true reading, which plotReadout() shows and
    // readingRange() needs.
    if (p.yValue > f.yMaximum) {
        p.y = f.originY + f.dataHeight;
        p.clipped = 1;
    } else if (p.yValue < f.yMinimum) {
        p.y = f.originY;
        p.clipped = -1;
    }
    return p;
}

// The readings of one creep hold that have a place on the logarithmic axis: a time of
// 1 minute or more and a finite value.
PlotSeries timeSeries(const PlotFrame &f, const TestPlotData &d, int hold, bool rates, double factor)
{
    // The hold number, 1 or 2, indexes the record's arrays directly. The name is the key that
    // findSeries() and bestFitAfter use, so it must stay the same in all these places.
    PlotSeries s;
    s.name = hold == 1 ? QStringLiteral("test1") : QStringLiteral("test2");
    s.colour = hold == 1 ? QColor(Qt::black) : kFuchsia;
    // A hold without readings keeps an empty legend, which legend(), titleX() and
    // readablePlotSurface() take as the sign to reserve and draw nothing.
    if (d.creepLastIndex[hold] > 0)
        s.legend = (hold == 1 ? QStringLiteral("Test 1 at ") : QStringLiteral("Test 2 at ")) + d.creepTitle[hold];
    for (int i = 1; i <= d.creepLastIndex[hold]; ++i) {
        const int t = minutes(d.creepTime[hold][i]);
        const double v = (rates ? d.creepRate[hold][i] : d.creepDelta[hold][i]) * factor;
        // An empty or unreadable time arrives here as 0 and an empty movement as NaN. The curve
        // then joins the neighbours of the skipped reading directly.
        if (t < 1 || !std::isfinite(v))
            continue;
        s.points.push_back(clipped(f, {double(t), v, logX(f, t), shiftedY(f, v)}));
    }
    return s;
}

// Base movement of a range: test 1's movement at the first reading at the start time.
std::optional<double> baseAt(const TestPlotData &d, int start, double factor)
{
    for (int i = 1; i <= d.creepLastIndex[1]; ++i) {
        if (minutes(d.creepTime[1][i]) != start)
            continue;
        // The first reading at the start time decides. If its movement is empty the result is
        // none, and later readings with the same time are not tried.
        const double v = d.creepDelta[1][i] * factor;
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    return std::nullopt;
}

// The creep allowed over an acceptance span, drawn from test 1's reading at its start.
void addRange(PlotFrame &f, const TestPlotData &d, const CreepSpan &span, double factor)
{
    // The frame's scales must be set before this call, because the rectangle is stored in pixels.
    const int start = span.start, end = span.end;
    const std::optional<double> base = baseAt(d, start, factor);
    if (!base)
        return; // no reading at the start time: the range is undefined
    CreepRange r;
    r.start = start;
    r.end = end;
    r.allowed = span.allowed * factor;
    r.base = *base;
    // The bar is 4 pixels wide, so starting 2 pixels to the left centres it on the end time of the
    // span.
    r.left = pix(std::log10(double(end)) * f.xScale + f.originX - 2);
    r.top = shiftedY(f, r.base);
    // The bar hangs down from the base reading by the allowed creep: 0.04 inches at 500 pixels per
    // inch makes it 20 pixels high. Base and allowed are both multiplied by the factor already, so
    // they share the unit of yScale.
    r.bottom = pix(r.top + f.yScale * r.allowed);
    f.ranges.push_back(r);
}

// Builds the load plot in two passes: the first collects loads and movements, the second places
// them once the largest load has fixed the horizontal scale. Each early return leaves before valid
// is set, and paintFrame() draws nothing but the white background for a frame that is not valid.
PlotFrame loadFrame(const TestPlotData &d, const PlotOptions &o, const PlotView &v, QSize surface,
                    const QPaintDevice *device)
{
    PlotFrame f = baseFrame(PlotKind::LoadTest, surface, device);
    f.plotTitle = QStringLiteral("LOAD TEST");
    // With no load yet this gives 1.0, so the frame has a usable maximum even when one of the
    // early returns is taken.
    f.xMaximum = loadAxisMaximum(0);
    f.xStep = 0.2;
    f.xLabelFormat = QStringLiteral("0.00");
    if (d.subject == kSoilNail)
        f.xAxisTitle = QStringLiteral("Load T");
    else if (d.subject == kGroundAnchor)
        f.xAxisTitle = QStringLiteral("Load PTL");
    else
        f.xAxisTitle = QStringLiteral("Load");
    f.yAxisTitle = movementTitle(v.thou);
    f.yLabelFormat = movementFormat(v.thou);
    const std::optional<double> maximum = o.value(PlotOption::LoadMovementMaximum, v.thou);
    const std::optional<double> step = o.value(PlotOption::LoadMovementStep, v.thou);
    // A step of 0 or less would make the tick count in axes() a division by zero or negative, so
    // such a selection yields no plot.
    if (!maximum || !step || *step <= 0 || *maximum < 0)
        return f;
    f.yMinimum = 0;
    f.yMaximum = *maximum;
    f.yStep = *step;
    // A maximum of 0 is let through by the test above, so the division is guarded here. With a
    // scale of 0 plotReadout() reports nothing.
    f.yScale = f.yMaximum != 0 ? f.dataHeight / f.yMaximum : 0;

    PlotSeries s;
    s.name = QStringLiteral("load");
    s.colour = Qt::black;
    s.penWidth = std::max(1, o.lineWidth(PlotOption::LoadLineThickness));
    const double factor = v.thou ? 1000.0 : 1.0;
    double largestLoad = 0;
    for (int i = 1; i <= d.loadLastIndex; ++i) {
        // The label "AL" has no number of its own and is plotted at a load of 0.1. Other labels
        // are read from their first four characters, so "1.33 T" gives 1.33.
        double load = 0.1;
        if (d.loadIncrement[i] != QLatin1String("AL") && !number(d.loadIncrement[i].left(4), load))
            return f; // a load label that is no number: nothing can be drawn
        const double movement = d.loadMovement[i] * factor;
        // A step without a movement is passed over before its load is counted, so it does not
        // stretch the axis.
        if (!std::isfinite(movement))
            continue;
        largestLoad = std::max(largestLoad, load);
        // The pixel positions stay 0 until the second pass, since the horizontal scale depends on
        // the largest load found by this loop.
        s.points.push_back({load, movement, 0, 0});
    }
    // Tests are taken past the reference load (1.33, 1.50, 2.00): the axis reaches their last step.
    f.xMaximum = loadAxisMaximum(largestLoad);
    f.xScale = f.xMaximum != 0 ? f.dataWidth / f.xMaximum : 0;
    for (PlotPoint &p : s.points) {
        p.x = pix(f.originX + f.xScale * p.xValue);
        p.y = pix(f.originY + f.yScale * p.yValue);
        p = clipped(f, p);
    }
    f.series.push_back(std::move(s));
    f.valid = true;
    return f;
}

// Shared by both time plots. The axis runs from 1 to 100 minutes, which is two decades, so a data
// area 800 pixels wide gets 400 pixels per decade.
void timeAxis(PlotFrame &f)
{
    f.xAxisTitle = QStringLiteral("Time (minutes)");
    f.xMaximum = 100;
    f.xStep = 10;
    f.xLabelFormat = QStringLiteral("0");
    f.xScale = f.xMaximum != 0 ? f.dataWidth / std::log10(f.xMaximum) : 0;
}

// Builds the creep movement plot. The scales come from the options, while the test's family
// decides which holds and allowable ranges appear.
PlotFrame creepFrame(const TestPlotData &d, const PlotOptions &o, const PlotView &v, QSize surface,
                     const QPaintDevice *device)
{
    PlotFrame f = baseFrame(PlotKind::CreepTest, surface, device);
    f.plotTitle = QStringLiteral("CREEP");
    timeAxis(f);
    f.yAxisTitle = movementTitle(v.thou);
    f.yLabelFormat = movementFormat(v.thou);
    const std::optional<double> minimum = o.value(PlotOption::CreepMovementMinimum, v.thou);
    const std::optional<double> maximum = o.value(PlotOption::CreepMovementMaximum, v.thou);
    const std::optional<double> step = o.value(PlotOption::CreepMovementStep, v.thou);
    // Equal bounds are accepted here and get a scale of 0 further down instead of a division by
    // zero.
    if (!minimum || !maximum || !step || *step <= 0 || *maximum < *minimum)
        return f;
    f.yMinimum = *minimum;
    f.yMaximum = *maximum;
    f.yStep = *step;
    f.yScale = f.yMaximum != f.yMinimum ? f.dataHeight / (f.yMaximum - f.yMinimum) : 0;
    // Set before the family is looked at, so a test with no creep family still shows titles and
    // axes, with no curves.
    f.valid = true;

    const CreepFamily family = creepFamily(d.subject, d.type);
    if (family == CreepFamily::None)
        return f;
    // Hold 2 continues hold 1 except in a soil nail verification.
    const bool continued = family != CreepFamily::SoilNailVerification;
    const double factor = v.thou ? 1000.0 : 1.0;
    const int width = std::max(1, o.lineWidth(PlotOption::CreepLineThickness));
    // The range comes after the scales and uses hold 1's readings, whichever holds are drawn.
    addRange(f, d, firstCreepSpan(family), factor);
    f.series.push_back(timeSeries(f, d, 1, false, factor));
    // A verification has two separate holds and shows both. In the other families the second hold
    // is drawn only when the first was judged "NG", which means the test went on.
    const bool second = !continued || d.summaryCreepResult1 == kNG;
    if (second) {
        // The extended span is measured from hold 1 as well, so its base movement is the one
        // reached at the span's start time during the first hold.
        if (continued)
            addRange(f, d, extendedCreepSpan(family), factor);
        f.series.push_back(timeSeries(f, d, 2, false, factor));
        // Asks paintTimePlot() for the line between the last point of hold 1 and the first of hold
        // 2. It checks again that both have points, because unusable readings may have been
        // dropped from the series.
        f.joinTests = continued && d.creepLastIndex[2] > 0;
    }
    for (PlotSeries &s : f.series)
        s.penWidth = width;
    return f;
}

// Builds the creep-rate plot. Its vertical bounds are the smallest and largest rates of the record
// and not a user option, so it has no step and axes() labels just the bounds and zero.
PlotFrame rateFrame(const TestPlotData &d, const PlotOptions &o, const PlotView &v, QSize surface,
                    const QPaintDevice *device)
{
    PlotFrame f = baseFrame(PlotKind::CreepRate, surface, device);
    f.plotTitle = QStringLiteral("CREEP RATE");
    timeAxis(f);
    const double factor = v.thou ? 1000.0 : 1.0;
    f.yAxisTitle = v.thou ? QStringLiteral("Rate (thou per minute)") : QStringLiteral("Rate (inches per minute)");
    f.yLabelFormat = QStringLiteral("0.000E+0");
    f.yMinimum = d.creepRateMin * factor;
    f.yMaximum = d.creepRateMax * factor;
    // One bad bound discards both, since a scale from a single good one would mean nothing. The
    // equal bounds then lead to a scale of 0.
    if (!std::isfinite(f.yMinimum) || !std::isfinite(f.yMaximum))
        f.yMinimum = f.yMaximum = 0;
    f.yScale = f.yMaximum != f.yMinimum ? f.dataHeight / (f.yMaximum - f.yMinimum) : 0;
    f.valid = true;

    const CreepFamily family = creepFamily(d.subject, d.type);
    if (family == CreepFamily::None)
        return f;
    const int width = std::max(1, o.lineWidth(PlotOption::CreepRateLineThickness));
    f.series.push_back(timeSeries(f, d, 1, true, factor));
    bool fit = true;
    if (family == CreepFamily::SoilNailVerification) {
        // bestFitAfter names the series after which paintTimePlot() draws the line. The fit
        // follows hold 1 in a verification and hold 2 in an extended test.
        f.bestFitAfter = QStringLiteral("test1");
        f.series.push_back(timeSeries(f, d, 2, true, factor));
    } else if (d.summaryCreepResult1 == kNG) {
        f.bestFitAfter = QStringLiteral("test2");
        f.series.push_back(timeSeries(f, d, 2, true, factor));
        f.joinTests = d.creepLastIndex[2] > 0;
    } else {
        // An extended hold was not needed, so no best-fit line belongs to this plot.
        fit = false;
    }
    for (PlotSeries &s : f.series)
        s.penWidth = width;
    // Where the creep-rate criterion was never evaluated there is no line to show: its slope
    // and intercept are only the pass's starting zeros.
    if (!d.creepRateFitted) {
        fit = false;
        f.bestFitAfter.clear();
    }
    if (fit) {
        f.bestFitPenWidth = width;
        // The fit is linear in minutes but bends on a logarithmic axis, so it is sampled at
        // several times and drawn in short pieces. With a slope of -0.0001 and an intercept of
        // 0.01 the rate is 0.009 at 10 minutes and 0.004 at 60.
        for (int t : {6, 10, 15, 20, 25, 30, 35, 40, 50, 60}) {
            const double rate = (d.creepRateSlope * t + d.creepRateIntercept) * factor;
            if (std::isfinite(rate))
                f.bestFit.push_back({double(t), rate, logX(f, t), shiftedY(f, rate)});
        }
        f.bestFitCaption1 = QStringLiteral("Best fit line 6 to 60 minutes");
        // The slope is printed as stored, without the factor, so the caption reads the same in
        // both units.
        f.bestFitCaption2 = QStringLiteral("Slope = ") + formatFloat(d.creepRateSlope, QStringLiteral("0.000000")) +
                            QStringLiteral("  r = ") + formatFloat(d.creepRateR, QStringLiteral("0.00")) +
                            QStringLiteral("  r² = ") +
                            formatFloat(d.creepRateR * d.creepRateR, QStringLiteral("0.00"));
    }
    return f;
}

// ---- Painting ----

class Canvas {
public:
    // The metrics are taken from the painter's font at this moment, so that font must be set
    // before the canvas is made, as paintFrame() does.
    explicit Canvas(QPainter &p) : p_(p), fm_(p.font(), p.device()) {}

    // Fonts have to be changed here and not on the painter directly; otherwise the metrics go on
    // describing the old font and text is misplaced.
    void setFont(const QFont &font)
    {
        p_.setFont(font);
        fm_ = QFontMetrics(font, p_.device());
    }
    const QFontMetrics &fm() const { return fm_; }
    int textWidth(const QString &s) const { return fm_.horizontalAdvance(s); }
    // Text with its top-left corner at (x, y).
    void text(int x, int y, const QString &s) { p_.drawText(x, y + fm_.ascent(), s); }
    // Straight axis and grid lines: crisp, without antialiasing.
    void line(int x1, int y1, int x2, int y2, const QColor &colour, int width = 1)
    {
        // The curve functions switch antialiasing on for the same painter, so it is switched off
        // again for each straight line.
        p_.setRenderHint(QPainter::Antialiasing, false);
        p_.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        p_.drawLine(x1, y1, x2, y2);
    }
    QPainter &painter() { return p_; }

private:
    QPainter &p_;
    QFontMetrics fm_;
};

// Curves: antialiased; odd widths sit on pixel centres so that they stay sharp.
QPointF centre(int x, int y, int width)
{
    const double o = width % 2 ? 0.5 : 0.0;
    return QPointF(x + o, y + o);
}

void curveLine(QPainter &p, const PlotPoint &a, const PlotPoint &b, const QPen &pen)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(pen);
    const int w = std::max(1, int(pen.widthF()));
    p.drawLine(centre(a.x, a.y, w), centre(b.x, b.y, w));
}

// A reading held at an edge of the data area: a filled triangle inside the area whose tip
// touches the edge, pointing out of the area towards where the reading lies.
void clippedMarker(QPainter &p, const PlotFrame &f, const PlotPoint &pt, const QColor &colour)
{
    // The integer division gives 10 for a text height of 16, and the floor of 6 keeps the triangle
    // visible with small fonts.
    const double h = std::max(6, f.textHeight * 2 / 3);
    const double half = 0.6 * h;
    const double tip = pt.y + 0.5;
    // The vertical axis points down, so a reading above the maximum sits at the bottom edge and
    // its triangle has the base above the tip. At the top edge it is the other way round.
    const double base = pt.clipped > 0 ? tip - h : tip + h;
    const double x = pt.x + 0.5;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(colour, 1));
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({QPointF(x, tip), QPointF(x - half, base), QPointF(x + half, base)}));
    // The brush stays with the painter, so it is cleared to keep later shapes from being filled.
    p.setBrush(Qt::NoBrush);
}

void markers(QPainter &p, const PlotFrame &f, const std::vector<PlotPoint> &points, const QPen &pen)
{
    // plotReadout() uses the same sixth of the text height as its hit radius on the time plots, so
    // a change here should be made there too.
    const int r = f.textHeight / 6;
    const int w = std::max(1, int(pen.widthF()));
    for (const PlotPoint &pt : points) {
        if (pt.clipped != 0) {
            clippedMarker(p, f, pt, pen.color());
            continue;
        }
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(pen);
        // The white filling hides the curve under the circle, which is why markers are drawn after
        // the lines.
        p.setBrush(Qt::white);
        p.drawEllipse(centre(pt.x, pt.y, w), r, r);
    }
    p.setBrush(Qt::NoBrush);
}

QPen curvePen(const QColor &colour, int width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Tick labels of an axis never overlap: a label that would touch the one before is left out.
void horizontalTick(Canvas &c, const PlotFrame &f, const PlotView &v, int px, const QString &label, int &lastRight)
{
    // Ticks and labels point up into the margin, because the horizontal axis lies along the top of
    // the data area.
    c.line(px, f.originY, px, f.originY - f.tickLength, Qt::black);
    c.painter().setPen(Qt::black);
    const int w = c.textWidth(label);
    const int x = px - w / 2;
    // This relies on the ticks of an axis being passed from left to right. lastRight moves on only
    // when a label is drawn, so one omitted label does not push out the next.
    if (x > lastRight) {
        c.text(x, f.originY - f.tickLength - c.fm().height(), label);
        lastRight = x + w + c.textWidth(QStringLiteral(" "));
    }
    (void)v;
}

void verticalLabel(Canvas &c, const PlotFrame &f, int py, const QString &label, const QColor &colour)
{
    c.painter().setPen(colour);
    c.text(pix(f.originX - 1.1 * f.tickLength - c.textWidth(label)), py - f.textHeight / 2, label);
}

// A title is centred on the surface; where the legends on its left or the best-fit captions on
// its right would run into it (narrow surfaces), it is centred in the room between them.
int titleX(const PlotFrame &f, int width, bool besideLegends, const QPaintDevice *device)
{
    // The width is that of the title in the bold font, measured by the caller. Legends and
    // captions are measured in the plain font in which they are painted. The positions repeat the
    // arithmetic of legend() and paintBestFit() and must follow any change there.
    const int centred = (f.width - width) / 2;
    const QFontMetrics fm = metrics(plotFont(), device);
    const int gap = 2 * fm.horizontalAdvance(QStringLiteral(" "));
    int lo = 0, hi = f.width;
    if (besideLegends) {
        for (const PlotSeries &s : f.series) {
            if (s.legend.isEmpty())
                continue;
            const int x = pix(1.25 * f.originX);
            const int x1 = pix(fm.horizontalAdvance(s.legend) + 0.1 * f.originX + x);
            lo = std::max(lo, pix(0.25 * f.originX + x1) + gap);
        }
    }
    if (!f.bestFitCaption2.isEmpty())
        hi = pix(f.originX + f.dataWidth - 0.25 * f.originX - fm.horizontalAdvance(f.bestFitCaption2)) - gap;
    if (centred >= lo && centred + width <= hi)
        return centred;
    // A title 200 wide on a 900 wide surface would start at 350. With free room from 400 to 850 it
    // starts at 525 instead. If the room is narrower than the title, the plain centre is kept.
    return hi - lo >= width ? lo + (hi - lo - width) / 2 : centred;
}

// Draws the titles, then each axis with its grid. The two axis lines come last because grid lines
// partly cover them. The frame must be valid, which ensures a positive step where steps are used.
void axes(Canvas &c, const PlotFrame &f, const PlotView &v)
{
    QPainter &p = c.painter();
    const bool logarithmic = f.kind != PlotKind::LoadTest;
    const bool boundaries = f.kind == PlotKind::CreepRate;

    // Titles.
    c.setFont(boldFont());
    p.setPen(Qt::black);
    // A title longer than its side of a small surface is shortened rather than cut off.
    const QString plotTitle = c.fm().elidedText(f.plotTitle, Qt::ElideRight, f.width);
    const QString xTitle = c.fm().elidedText(f.xAxisTitle, Qt::ElideRight, f.width);
    const QString yTitle = c.fm().elidedText(f.yAxisTitle, Qt::ElideRight, f.height);
    c.text(titleX(f, c.textWidth(plotTitle), false, p.device()), pix(0.25 * f.textHeight), plotTitle);
    c.text(titleX(f, c.textWidth(xTitle), true, p.device()), pix(1.75 * f.textHeight), xTitle);
    {
        const int w = c.textWidth(yTitle);
        p.save();
        // After the turn the text runs upwards, so it has to start at the lower end of its centred
        // span. A title 200 long on a height of 600 starts at y = 400 and ends at 200.
        p.translate(0, f.height - (f.height - w) / 2);
        p.rotate(-90);
        c.text(0, 0, yTitle);
        p.restore();
    }
    // The tick labels are measured through the canvas, so the plain font has to be back before the
    // first of them.
    c.setFont(plotFont());

    // Horizontal axis.
    int lastRight = -1000000;
    if (!logarithmic) {
        // A maximum that is a whole number of steps gets no extra tick from rounding (1.4 / 0.2).
        const int n = std::min(kMaxTicks, int(std::ceil(f.xMaximum / f.xStep - 1e-9)));
        for (int i = 0; i <= n; ++i) {
            const int px = pix(f.originX + i * f.xStep * f.xScale);
            horizontalTick(c, f, v, px, formatFloat(i * f.xStep, f.xLabelFormat), lastRight);
            if (v.grid)
                c.line(px, f.originY + 1, px, f.originY + f.dataHeight, kSilver);
        }
    } else {
        // The even spacing of xStep does not suit a logarithmic axis, so the ticks sit at fixed
        // times in rising order, as horizontalTick() needs.
        for (int t : {1, 6, 10, 60, 100})
            horizontalTick(c, f, v, logX(f, t), formatFloat(t, f.xLabelFormat), lastRight);
        if (v.grid) {
            // For a maximum of 100 this gives lines at 2 to 10 and then 20 to 100 by tens. The
            // next decade would start at 200 and ends the loop.
            for (double decade = 1; decade * 2 <= f.xMaximum && decade < 1.0e9; decade *= 10)
                for (int k = 2; k <= 10 && k * decade <= f.xMaximum; ++k) {
                    const int px = logX(f, k * decade);
                    c.line(px, f.originY + 1, px, f.originY + f.dataHeight, kSilver);
                }
        }
    }

    // Vertical axis.
    if (!boundaries) {
        const double steps = std::ceil((f.yMaximum - f.yMinimum) / f.yStep) + 1;
        const int n = std::clamp(int(steps), 0, kMaxTicks);
        // With a text height of 16 and ticks 5 pixels apart, 18 / 5 rounds up to 4, so one tick in
        // four is labelled. A spacing of 0 would divide by zero and takes a stride larger than the
        // last tick number instead.
        const double spacing = f.yStep * f.yScale;
        // Every k-th label when the steps are closer than a line of text.
        const int every = spacing > 0 ? std::max(1, int(std::ceil((f.textHeight + 2) / spacing))) : n + 1;
        for (int l = 0; l <= n; ++l) {
            const int py = pix(f.originY + l * f.yStep * f.yScale);
            c.line(f.originX, py, f.originX - f.tickLength, py, Qt::black);
            const double value = l * f.yStep + f.yMinimum;
            // Thinned labels keep the multiples of every steps, so 0 stays labelled.
            if (std::llround(value / f.yStep) % every == 0)
                verticalLabel(c, f, py, formatFloat(value, f.yLabelFormat), value < 0 ? kMaroon : QColor(Qt::black));
            if (v.grid)
                c.line(f.originX + 1, py, f.originX + f.dataWidth, py, kSilver);
        }
    } else {
        c.line(f.originX, f.originY, f.originX - f.tickLength, f.originY, Qt::black);
        verticalLabel(c, f, f.originY, formatFloat(f.yMinimum, f.yLabelFormat), Qt::black);
        // For bounds on either side of zero the sum of their sizes is the whole span, so this
        // lands at the bottom of the data area, apart from rounding.
        const int bottom = pix((std::abs(f.yMinimum) + std::abs(f.yMaximum)) * f.yScale + f.originY);
        c.line(f.originX, bottom, f.originX - f.tickLength, bottom, Qt::black);
        // With equal or nearly equal bounds the two labels would fall on each other, so only the
        // minimum's is kept.
        if (bottom - f.originY > f.textHeight)
            verticalLabel(c, f, bottom, formatFloat(f.yMaximum, f.yLabelFormat), Qt::black);
        if (v.grid)
            c.line(f.originX, bottom, f.originX + f.dataWidth, bottom, kSilver);
        // Zero gets its own line only when it lies strictly between the bounds, since otherwise it
        // coincides with one of them or is off the axis. Its label also needs a line of text free
        // on both sides.
        if (f.yMinimum < 0 && f.yMaximum > 0) {
            const int zero = pix(std::abs(f.yMinimum) * f.yScale + f.originY);
            c.line(f.originX, zero, f.originX - f.tickLength, zero, Qt::black);
            if (zero - f.originY > f.textHeight && bottom - zero > f.textHeight)
                verticalLabel(c, f, zero, QStringLiteral("0"), Qt::black);
            c.line(f.originX, zero, f.originX + f.dataWidth, zero, Qt::black);
        }
    }
    // The grid line of the first tick lies on the vertical axis: the axes stay black on top.
    c.line(f.originX, f.originY, f.originX + f.dataWidth, f.originY, Qt::black);
    c.line(f.originX, f.originY, f.originX, f.originY + f.dataHeight, Qt::black);
}

void legend(Canvas &c, const PlotFrame &f, const PlotSeries &s, int row, const QPen &pen)
{
    if (s.legend.isEmpty())
        return;
    const int h = c.fm().height();
    const int x = pix(1.25 * f.originX);
    // Hold 1 uses row 1 and hold 2 row 2, so with a line height of 16 the legends start at 24 and
    // 40.
    const int y = pix((row + 0.5) * h);
    c.painter().setPen(Qt::black);
    c.text(x, y, s.legend);
    // The sample line starts a tenth of originX after the text and is a quarter of originX long.
    // titleX() and readablePlotSurface() count on these proportions to keep titles clear of it.
    const int x1 = pix(c.textWidth(s.legend) + 0.1 * f.originX + x);
    const int x2 = pix(0.25 * f.originX + x1);
    const int ly = pix(0.5 * h + y);
    c.line(x1, ly, x2, ly, pen.color(), int(pen.widthF()));
}

void paintSeries(Canvas &c, const PlotFrame &f, const PlotSeries &s, int row)
{
    const QPen pen = curvePen(s.colour, s.penWidth);
    for (size_t i = 1; i < s.points.size(); ++i)
        curveLine(c.painter(), s.points[i - 1], s.points[i], pen);
    markers(c.painter(), f, s.points, pen);
    legend(c, f, s, row, pen);
}

void paintLoad(Canvas &c, const PlotFrame &f, const PlotView &v)
{
    if (f.series.empty())
        return;
    const PlotSeries &s = f.series.front();
    const QPen pen = curvePen(Qt::black, s.penWidth);
    const QPen dotted(Qt::black, 1, Qt::DotLine, Qt::FlatCap);
    for (size_t i = 1; i < s.points.size(); ++i) {
        // A point to the right of the one before belongs to loading and gets a solid line. A step
        // back, or one at the same pixel, counts as rebound and is dotted or omitted. The markers
        // below are drawn either way.
        if (s.points[i].x > s.points[i - 1].x)
            curveLine(c.painter(), s.points[i - 1], s.points[i], pen);
        else if (v.rebound)
            curveLine(c.painter(), s.points[i - 1], s.points[i], dotted);
    }
    markers(c.painter(), f, s.points, pen);
}

void paintRange(Canvas &c, const CreepRange &r)
{
    QPainter &p = c.painter();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kOkGreen, 1));
    p.setBrush(kOkGreen);
    p.drawPolygon(QPolygon({QPoint(r.left, r.top), QPoint(r.left + 4, r.top), QPoint(r.left + 4, r.bottom),
                            QPoint(r.left, r.bottom)}));
    p.setBrush(Qt::NoBrush);
}

void paintBestFit(Canvas &c, const PlotFrame &f)
{
    const QPen pen = curvePen(kBlue, f.bestFitPenWidth);
    for (size_t i = 1; i < f.bestFit.size(); ++i)
        curveLine(c.painter(), f.bestFit[i - 1], f.bestFit[i], pen);
    const int h = c.fm().height();
    // Both captions start where the longer-lasting limit in titleX() ends its room: a quarter of
    // originX plus the second caption's width in from the right edge of the data area.
    const int x = pix(f.originX + f.dataWidth - 0.25 * f.originX - c.textWidth(f.bestFitCaption2));
    c.painter().setPen(Qt::black);
    c.text(x, pix(0.5 * h), f.bestFitCaption1);
    const int x1 = pix(c.textWidth(f.bestFitCaption1) + 0.1 * f.originX + x);
    const int ly = pix(0.5 * h + pix(0.5 * h));
    c.line(x1, ly, pix(0.25 * f.originX + x1), ly, kBlue, f.bestFitPenWidth);
    c.painter().setPen(Qt::black);
    c.text(x, pix(1.5 * h), f.bestFitCaption2);
}

// Paints from back to front: allowable ranges, hold 1, then hold 2, with the best fit straight
// after the series named by bestFitAfter. Either series may be missing, so both pointers are
// tested before use.
void paintTimePlot(Canvas &c, const PlotFrame &f)
{
    for (const CreepRange &r : f.ranges)
        paintRange(c, r);
    const PlotSeries *test1 = f.findSeries(QStringLiteral("test1"));
    const PlotSeries *test2 = f.findSeries(QStringLiteral("test2"));
    if (test1)
        paintSeries(c, f, *test1, 1);
    if (test1 && f.bestFitAfter == QLatin1String("test1"))
        paintBestFit(c, f);
    if (test2) {
        paintSeries(c, f, *test2, 2);
        if (f.joinTests && test1 && !test1->points.empty() && !test2->points.empty())
            curveLine(c.painter(), test1->points.back(), test2->points.front(),
                      curvePen(test2->colour, test2->penWidth));
    }
    if (test2 && f.bestFitAfter == QLatin1String("test2"))
        paintBestFit(c, f);
}

bool hit(const PlotPoint &pt, QPoint mouse, int radius)
{
    const double dx = mouse.x() - pt.x, dy = mouse.y() - pt.y;
    // The distance is cut to whole pixels before the comparison, so with a radius of 3 a point 3.9
    // pixels away is still hit.
    return static_cast<long long>(std::sqrt(dx * dx + dy * dy)) <= radius;
}

// The movement must already be in the unit named by the flag, because the flag chooses just the
// format and the unit text.
QString movementReadout(double movement, bool thou)
{
    return thou ? formatFloat(movement, QStringLiteral("0")) + QStringLiteral(" thou")
                : formatFloat(movement, QStringLiteral("0.000")) + QStringLiteral(" inches");
}

} // namespace

// The pointer refers into this frame's own list, so it holds only while the frame lives and its
// series are not changed. The result is null when the name is absent.
const PlotSeries *PlotFrame::findSeries(const QString &name) const
{
    for (const PlotSeries &s : series)
        if (s.name == name)
            return &s;
    return nullptr;
}

QFont plotFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // The size is in points, so its height in pixels depends on the device's resolution. That is
    // why layout code takes the device along.
    f.setPointSize(10);
    return f;
}

// Building a frame needs no painter. The device given here should be the one painted on later, or
// the labels will not fit the margins computed from it.
PlotFrame plotFrame(PlotKind kind, const TestPlotData &data, const PlotOptions &options, const PlotView &view,
                    QSize surface, const QPaintDevice *device)
{
    switch (kind) {
    case PlotKind::LoadTest: return loadFrame(data, options, view, surface, device);
    case PlotKind::CreepTest: return creepFrame(data, options, view, surface, device);
    case PlotKind::CreepRate: return rateFrame(data, options, view, surface, device);
    }
    return {};
}

double loadAxisMaximum(double largestLoad)
{
    // The negated comparison also catches NaN. Above 1.0 the result is the next multiple of 0.2:
    // 1.33 becomes 6.65 fifths, rounded up to 7, which is 1.4, while 2.0 stays 2.0.
    if (!(largestLoad > 1.0) || !std::isfinite(largestLoad))
        return 1.0;
    // Counted in fifths so that the end is the step's own value (1.4, not 1.4000000000000001);
    // the slack keeps a load of exactly 1.2 from rounding up to 1.4.
    return std::ceil(std::min(largestLoad, kPixelLimit) * 5.0 - 1e-9) / 5.0;
}

namespace {

// Smallest and largest plotted reading of a frame's series; none when nothing is plotted.
std::optional<std::pair<double, double>> readingRange(const PlotFrame &f)
{
    // Readings clipped at an edge count with their true values, so the range does not depend on
    // the scale with which the frame was built.
    std::optional<std::pair<double, double>> range;
    for (const PlotSeries &s : f.series)
        for (const PlotPoint &p : s.points) {
            if (!range)
                range = std::make_pair(p.yValue, p.yValue);
            range->first = std::min(range->first, p.yValue);
            range->second = std::max(range->second, p.yValue);
        }
    return range;
}

// The first item of a maximum's list that is not below the largest reading; the last when none is.
int holdingMaximum(PlotOption option, bool thou, double largest)
{
    // The result is an index into the option's list, not a value. It is the tightest fit as long
    // as the list rises.
    const QStringList items = PlotOptions::items(option, thou);
    for (int i = 0; i < items.size(); ++i) {
        double v = 0;
        if (number(items[i], v) && v >= largest)
            return i;
    }
    return int(items.size()) - 1;
}

// The first item of a minimum's list (0 first, then ever lower) that is not above the smallest
// reading; the last when none is.
int holdingMinimum(bool thou, double smallest)
{
    const QStringList items = PlotOptions::items(PlotOption::CreepMovementMinimum, thou);
    for (int i = 0; i < items.size(); ++i) {
        double v = 0;
        if (number(items[i], v) && v <= smallest)
            return i;
    }
    return int(items.size()) - 1;
}

} // namespace

// Chooses scales for a report so that the readings fit the axes as far as the lists allow. Both
// maximums are always chosen anew, the creep minimum only when the user's is missing or too high,
// and the steps stay as the user set them.
PlotOptions reportPlotOptions(const TestPlotData &data, const PlotOptions &user, bool thou)
{
    // The readings do not depend on the scale: a frame drawn with any valid selection lists them.
    PlotOptions probe = user;
    // Without a value for these options the builders return before collecting readings. Missing
    // selections are therefore filled in on the probe alone, and the result keeps the user's own.
    for (PlotOption o : {PlotOption::LoadMovementMaximum, PlotOption::LoadMovementStep,
                         PlotOption::CreepMovementMinimum, PlotOption::CreepMovementMaximum,
                         PlotOption::CreepMovementStep})
        if (probe.index(o) < 0)
            probe.setIndex(o, int(PlotOptions::items(o, thou).size()) - 1);
    const PlotView view{thou, true, true};
    const QSize surface(900, 600);
    PlotOptions chosen = user;

    const auto load = readingRange(plotFrame(PlotKind::LoadTest, data, probe, view, surface));
    // The load axis starts at 0, so it needs just a maximum. With nothing plotted the search uses
    // 0 and takes the first numeric item of 0 or more.
    chosen.setIndex(PlotOption::LoadMovementMaximum,
                    holdingMaximum(PlotOption::LoadMovementMaximum, thou, load ? load->second : 0));

    const auto creep = readingRange(plotFrame(PlotKind::CreepTest, data, probe, view, surface));
    chosen.setIndex(PlotOption::CreepMovementMaximum,
                    holdingMaximum(PlotOption::CreepMovementMaximum, thou, creep ? creep->second : 0));
    const std::optional<double> userMinimum = user.value(PlotOption::CreepMovementMinimum, thou);
    const double smallest = creep ? creep->first : 0;
    if (!userMinimum || *userMinimum > smallest)
        chosen.setIndex(PlotOption::CreepMovementMinimum, holdingMinimum(thou, smallest));
    return chosen;
}

// Solves baseFrame() backwards for a data area of one pixel each way. With a text height of 16,
// "1234567" 56 wide and "12345" 40 wide this gives 129 by 93.
QSize minimumPlotSurface(const QPaintDevice *device)
{
    const QFontMetrics fm = metrics(plotFont(), device);
    const int th = fm.height();
    const double originX = pix(3.25 * th + fm.horizontalAdvance(QStringLiteral("1234567")));
    const double originY = pix(5.25 * th);
    // Data width trunc(W - originX - half "12345") and height trunc(H - originY - th/2) at least 1.
    const int w = int(std::ceil(originX + 0.5 * fm.horizontalAdvance(QStringLiteral("12345")) + 1));
    const int h = int(std::ceil(originY + 0.5 * th + 1));
    return QSize(w, h);
}

// Gives the size at which the titles fit beside legends and captions. The frame supplies the texts
// and the origin, so it should have been built for the same device.
QSize readablePlotSurface(const PlotFrame &f, const QPaintDevice *device)
{
    const QFontMetrics fm = metrics(plotFont(), device);
    const QFontMetrics bold = metrics(boldFont(), device);
    const int th = fm.height();
    const int gap = 2 * fm.horizontalAdvance(QStringLiteral(" "));
    // The same room titleX() looks for: right of the widest legend, left of the second caption.
    int lo = 0;
    for (const PlotSeries &s : f.series) {
        if (s.legend.isEmpty())
            continue;
        const int x1 = pix(fm.horizontalAdvance(s.legend) + 0.1 * f.originX + 1.25 * f.originX);
        lo = std::max(lo, pix(0.25 * f.originX + x1) + gap);
    }
    int right = pix(0.5 * fm.horizontalAdvance(QStringLiteral("12345")));
    if (!f.bestFitCaption2.isEmpty())
        right += pix(0.25 * f.originX) + fm.horizontalAdvance(f.bestFitCaption2) + gap;
    const int titles = std::max(bold.horizontalAdvance(f.xAxisTitle), bold.horizontalAdvance(f.plotTitle));
    // The width meets three demands: the title fits between legend and caption, a centred title
    // clears the legend on its left, and the data area has room for about 8 text heights. For the
    // second, half of the remaining width on each side must be at least lo, hence twice lo.
    const int w = std::max({lo + titles + right, 2 * lo + titles, f.originX + 8 * th});
    const int h = std::max(bold.horizontalAdvance(f.yAxisTitle) + 2 * th, f.originY + 6 * th);
    return QSize(w, h).expandedTo(minimumPlotSurface(device));
}

void paintFrame(QPainter &painter, const QRect &target, const PlotFrame &f, const PlotView &view)
{
    // Clip, translation and font are changed below, so the caller's painter state is saved first
    // and restored at the end. After the translation the frame's coordinates start at the target's
    // corner.
    painter.save();
    painter.fillRect(target, Qt::white);
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    if (f.valid) {
        // The font has to be set before the canvas is built, because its constructor takes its
        // metrics from the painter.
        painter.setFont(plotFont());
        Canvas c(painter);
        axes(c, f, view);
        if (f.kind == PlotKind::LoadTest)
            paintLoad(c, f, view);
        else
            paintTimePlot(c, f);
    }
    painter.restore();
}

// The returned frame is meant to be kept for plotReadout(). Its positions are relative to the
// target's top-left corner, not to the painter's origin.
PlotFrame paintPlot(QPainter &painter, const QRect &target, PlotKind kind, const TestPlotData &data,
                    const PlotOptions &options, const PlotView &view)
{
    const PlotFrame f = plotFrame(kind, data, options, view, target.size(), painter.device());
    paintFrame(painter, target, f, view);
    return f;
}

std::optional<PlotReadout> plotReadout(const PlotFrame &f, QPoint mouse, bool thou)
{
    // The mouse position must be in the frame's own coordinates. Written as negations, the scale
    // tests also reject NaN.
    if (!f.valid || !(f.xScale > 0) || !(f.yScale > 0))
        return std::nullopt;
    if (f.kind == PlotKind::LoadTest) {
        for (const PlotSeries &s : f.series)
            for (const PlotPoint &pt : s.points)
                if (hit(pt, mouse, 3))
                    return PlotReadout{QPoint(pt.x, pt.y), formatFloat(pt.xValue, QStringLiteral("0.00")) +
                                                               QStringLiteral(" T  ") + movementReadout(pt.yValue, thou)};
        return std::nullopt;
    }
    const int radius = f.textHeight / 6;
    // Points are tried before ranges and hold 1 before hold 2, so where they overlap the first
    // match in that order is reported.
    for (const QString &name : {QStringLiteral("test1"), QStringLiteral("test2")}) {
        const PlotSeries *s = f.findSeries(name);
        if (!s)
            continue;
        for (const PlotPoint &pt : s->points) {
            if (!hit(pt, mouse, radius))
                continue;
            QString text = formatFloat(pt.xValue, QStringLiteral("0")) + QStringLiteral(" minutes  ");
            if (f.kind == PlotKind::CreepTest)
                text += movementReadout(pt.yValue, thou);
            else
                text += formatFloat(pt.yValue, QStringLiteral("0.000E+0")) +
                        (thou ? QStringLiteral(" thou per min") : QStringLiteral(" inches per min"));
            return PlotReadout{QPoint(pt.x, pt.y), text};
        }
    }
    for (const CreepRange &r : f.ranges) {
        // These are the bounds of the rectangle that paintRange() fills, edges included. A range
        // has no point to anchor to, so the readout opens at the mouse.
        if (mouse.x() >= r.left && mouse.x() <= r.left + 4 && mouse.y() >= r.top && mouse.y() <= r.bottom)
            return PlotReadout{mouse, QStringLiteral("Creep Allowable Range ") + QString::number(r.start) +
                                          QStringLiteral(" to ") + QString::number(r.end) +
                                          QStringLiteral(" to minutes = ") + formatFloat(r.allowed, f.yLabelFormat) +
                                          (thou ? QStringLiteral(" thou") : QStringLiteral(" inches"))};
    }
    return std::nullopt;
}

void paintReadout(QPainter &painter, const QRect &target, const PlotFrame &f, const PlotReadout &readout,
                  const QColor &background)
{
    paintReadout(painter, target, QSize(f.width, f.height), readout, background);
}

// The anchor is relative to the target, and the surface size serves only to decide on which side
// of the anchor the box opens.
void paintReadout(QPainter &painter, const QRect &target, QSize surface, const PlotReadout &readout,
                  const QColor &background)
{
    painter.save();
    painter.translate(target.topLeft());
    painter.setFont(plotFont());
    const QFontMetrics fm(painter.font(), painter.device());
    // The 8 extra pixels are a margin of 4 on each side, matching the offset at which the text is
    // drawn.
    const int w = fm.horizontalAdvance(readout.text) + 8;
    const int h = fm.height() + 8;
    const QPoint a = readout.anchor;
    // Above and to the right of the point, or below and to the left near the right edge.
    QRect box = a.x() + w < surface.width() ? QRect(a.x(), a.y() - h, w, h) : QRect(a.x() - w, a.y(), w, h);
    // A reading held at the bottom edge leaves no room below it: the box then opens above and to the left.
    if (box.top() > a.y() - h && box.bottom() >= surface.height())
        box.moveBottom(a.y() - 1);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(background);
    // An outline 1 pixel wide reaches one pixel beyond the width and height given to drawRect, so
    // the rectangle is reduced by one to stay within the box.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.drawText(box.left() + 4, box.top() + 4 + fm.ascent(), readout.text);
    painter.restore();
}

// Both sides are scaled together or not at all, which keeps the proportions apart from rounding.
// Zooming in is bounded by kMaxPlotSide, zooming out by the minimum. From 1000 by 600 one step in
// gives 1100 by 660, and a step out from there gives 990 by 594, so the steps do not undo each
// other.
QSize zoomedPlotSurface(const QSize &current, bool in, const QSize &minimum)
{
    const double f = in ? 1.1 : 0.9;
    const QSize next(int(current.width() * f), int(current.height() * f));
    if (in ? (next.width() > kMaxPlotSide || next.height() > kMaxPlotSide)
           : (next.width() < minimum.width() || next.height() < minimum.height()))
        return current;
    return next;
}

} // namespace Dorvo
