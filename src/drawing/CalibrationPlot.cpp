/*
 * Lays out and draws the calibration plot of ram force against gauge pressure.
 * calibrationPlotFrame turns data and options into a frame whose positions are already whole
 * pixels; paintCalibrationFrame draws that frame and calibrationReadout searches it for the point
 * under the mouse, so what is drawn and what is hit agree. The options are kept as indexes into
 * fixed lists of texts, and value() turns the chosen text into a number. A frame not marked valid
 * is painted as a white area and gives no readout.
 */
#include "drawing/CalibrationPlot.h"

#include "model/Common.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Dorvo {

namespace {

const QColor kSilver(192, 192, 192);
const QColor kBlue(0, 0, 255);

// Far beyond any surface; keeps absurd readings from overflowing the painter's integers.
constexpr double kPixelLimit = 1.0e6;

// Whole pixels truncate toward zero.
int pix(double v)
{
    // NaN would pass through clamp unchanged, and converting it to int is undefined, so it is
    // caught first.
    if (std::isnan(v))
        return 0;
    // The limit is applied before the conversion: 12.9 gives 12, -12.9 gives -12 and 5e9 gives
    // 1000000.
    return static_cast<int>(std::clamp(v, -kPixelLimit, kPixelLimit));
}

// Returns a reference to a static list, which lasts as long as the program. The values rise with
// the index, which the step methods and the default of the last entry build on. Line thickness
// leaves the switch and is served by the final return.
const QStringList &list(CalibrationPlotOption option)
{
    static const QStringList gauge{"2000", "4000", "6000", "8000", "10000"};
    static const QStringList ram{"100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"};
    static const QStringList thickness{"1", "2"};
    switch (option) {
    case CalibrationPlotOption::MaximumGauge: return gauge;
    case CalibrationPlotOption::MaximumRam: return ram;
    case CalibrationPlotOption::LineThickness: break;
    }
    return thickness;
}

// The last entry is also the default: for the gauge this is index 4, "10000".
int lastIndex(CalibrationPlotOption option)
{
    return static_cast<int>(list(option).size()) - 1;
}

// With a device the text is measured at that device's resolution, so layout and painting agree on
// a printer as on the screen.
QFontMetrics metrics(const QFont &font, const QPaintDevice *device)
{
    return device ? QFontMetrics(font, device) : QFontMetrics(font);
}

// The measures of the plot area in pixels. originX and originY are its lower left corner, where
// the axes meet; th is the text height and tw the width of a four-digit label.
struct Base {
    int th, tw, originX, originY, dataWidth, dataHeight;
};

// Margins follow the font, so labels keep their room at any size. Take th 20, tw 40, "12345" 50
// wide and a surface of 600 by 400: originX is 65 + 40 = 105, originY 400 - 85 = 315, dataWidth
// 600 - 105 - 25 = 470 and dataHeight 315 - 40 = 275. minimumCalibrationSurface repeats these
// factors and has to change with them.
Base base(QSize surface, const QFontMetrics &fm)
{
    Base b;
    b.th = fm.height();
    b.tw = fm.horizontalAdvance(QStringLiteral("1230"));
    b.originX = pix(3.25 * b.th + b.tw);
    b.originY = pix(surface.height() - 4.25 * b.th);
    b.dataWidth = pix(surface.width() - b.originX - 0.5 * fm.horizontalAdvance(QStringLiteral("12345")));
    b.dataHeight = pix(b.originY - 2.0 * b.th);
    return b;
}

// Text with its top-left corner at (x, y).
void text(QPainter &p, const QFontMetrics &fm, int x, int y, const QString &s)
{
    // drawText places the baseline at y, so the ascent is added to get from the top edge to it.
    p.drawText(x, y + fm.ascent(), s);
}

void line(QPainter &p, int x1, int y1, int x2, int y2, const QColor &colour)
{
    // The painter keeps this pen afterwards, so a caller must set its colour again before drawing
    // text.
    p.setPen(QPen(colour, 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(x1, y1, x2, y2);
}

} // namespace

// ---- Options ----

CalibrationPlotOptions::CalibrationPlotOptions()
{
    for (int i = 0; i < kCalibrationPlotOptionCount; ++i)
        index_[size_t(i)] = lastIndex(static_cast<CalibrationPlotOption>(i));
}

QStringList CalibrationPlotOptions::items(CalibrationPlotOption option)
{
    return list(option);
}

// These names are written to the settings; renaming one would make choices saved earlier look
// missing.
QString CalibrationPlotOptions::settingsKey(CalibrationPlotOption option)
{
    switch (option) {
    case CalibrationPlotOption::MaximumGauge: return QStringLiteral("MaximumGauge");
    case CalibrationPlotOption::MaximumRam: return QStringLiteral("MaximumRam");
    case CalibrationPlotOption::LineThickness: return QStringLiteral("LineThickness");
    }
    return {};
}

void CalibrationPlotOptions::setIndex(CalibrationPlotOption option, int index)
{
    // An index outside the list becomes the last entry, so the stored one can be used by text()
    // without a check.
    index_[size_t(option)] = index >= 0 && index <= lastIndex(option) ? index : lastIndex(option);
}

QString CalibrationPlotOptions::text(CalibrationPlotOption option) const
{
    return list(option).at(index(option));
}

double CalibrationPlotOptions::value(CalibrationPlotOption option) const
{
    // The C locale keeps the conversion independent of the user's number format.
    return QLocale::c().toDouble(text(option));
}

// Moves towards the start of the list and so to a smaller value, for example from "10000" to
// "8000". At the first entry nothing changes and false is returned.
bool CalibrationPlotOptions::stepUp(CalibrationPlotOption option)
{
    if (index(option) <= 0)
        return false;
    setIndex(option, index(option) - 1);
    return true;
}

// The reverse of stepUp: moves to the next larger value and returns false at the last entry.
bool CalibrationPlotOptions::stepDown(CalibrationPlotOption option)
{
    if (index(option) >= lastIndex(option))
        return false;
    setIndex(option, index(option) + 1);
    return true;
}

// Sets each option, also those without a stored index, so no earlier choice survives a load. A
// stored index beyond the list ends up at the last entry through setIndex.
void CalibrationPlotOptions::load(const std::function<std::optional<int>(const QString &key)> &read)
{
    for (int i = 0; i < kCalibrationPlotOptionCount; ++i) {
        const auto option = static_cast<CalibrationPlotOption>(i);
        const std::optional<int> stored = read(settingsKey(option));
        setIndex(option, stored ? *stored : lastIndex(option));
    }
}

// Stores positions and not values, so an entry inserted into a list would change the meaning of
// settings already saved.
void CalibrationPlotOptions::save(const std::function<void(const QString &key, int index)> &write) const
{
    for (int i = 0; i < kCalibrationPlotOptionCount; ++i) {
        const auto option = static_cast<CalibrationPlotOption>(i);
        write(settingsKey(option), index(option));
    }
}

// ---- Frame ----

QFont calibrationPlotFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(12);
    return f;
}

// Computes everything the painter and the readout need, so neither has to go back to the data or
// the options. The device must be the one painted on, or the text measures will not fit.
CalibrationPlotFrame calibrationPlotFrame(const CalibrationPlotData &data, const CalibrationPlotOptions &options,
                                          bool grid, QSize surface, const QPaintDevice *device)
{
    CalibrationPlotFrame f;
    f.width = surface.width();
    f.height = surface.height();
    f.grid = grid;
    // With no points, or more than twelve, the function returns before valid is set; only the size
    // and the grid flag are filled in.
    if (data.points.empty() || data.points.size() > 12)
        return f;
    const QFontMetrics fm = metrics(calibrationPlotFont(), device);
    const Base b = base(surface, fm);
    f.textHeight = b.th;
    f.labelWidth = b.tw;
    f.tickLength = b.th;
    f.originX = b.originX;
    f.originY = b.originY;
    f.dataWidth = b.dataWidth;
    f.dataHeight = b.dataHeight;
    f.xMaximum = options.value(CalibrationPlotOption::MaximumGauge);
    f.yMaximum = options.value(CalibrationPlotOption::MaximumRam);
    // Pixels per psi and per kip: a width of 470 and a maximum of 10000 give 0.047.
    f.xScale = f.dataWidth / f.xMaximum;
    f.yScale = f.dataHeight / f.yMaximum;
    f.title = data.calibrationID;
    f.xAxisTitle = QStringLiteral("Gauge Pressure (psi)");
    f.yAxisTitle = QStringLiteral("Ram Force (kips)");
    f.penWidth = options.lineWidth();

    // Positions every 200 psi and every 10 kips; every fifth one carries tick, label and grid line.
    const int nx = static_cast<int>(std::ceil(f.xMaximum / 200));
    // For 10000 psi nx is 50, so j runs 0, 5, ... 50 and gives eleven ticks, 1000 psi apart.
    for (int j = 0; j <= nx; j += 5)
        f.xTicks.push_back({j * 200.0, pix(f.originX + j * f.xScale * 200), formatFloat(j * 200.0, QStringLiteral("0"))});
    const int ny = static_cast<int>(std::ceil(f.yMaximum / 10));
    // Subtracted because pixels count downwards. A maximum of 100 kips gives ny 10 and ticks at 0,
    // 50 and 100.
    for (int k = 0; k <= ny; k += 5)
        f.yTicks.push_back({k * 10.0, pix(f.originY - k * f.yScale * 10), formatFloat(k * 10.0, QStringLiteral("0"))});

    for (const FitPoint &p : data.points)
        f.points.push_back({p, pix(f.originX + f.xScale * p.pressure), pix(f.originY - f.yScale * p.force)});

    // Without a slope there is no line. With one it runs from pressure 0 to that of the last point
    // in the list: intercept 2, slope 0.05 and a last pressure of 4000 end at 202 kips.
    if (data.slopeForce) {
        const double last = data.points.back().pressure;
        const double end = data.interceptForce + *data.slopeForce * last;
        f.line = true;
        f.lineFrom = QPoint(f.originX, pix(f.originY - f.yScale * data.interceptForce));
        f.lineTo = QPoint(pix(f.originX + f.xScale * last), pix(f.originY - f.yScale * end));
    }
    f.valid = true;
    return f;
}

// Draws in layers: grid and ticks, axes, titles, the fitted line, then the points on top.
void paintCalibrationFrame(QPainter &p, const QRect &target, const CalibrationPlotFrame &f)
{
    p.save();
    p.fillRect(target, Qt::white);
    // Points and line are not limited to the axis maxima, so the clip keeps them from painting
    // outside the target. The translation follows because the frame's positions count from its own
    // corner.
    p.setClipRect(target, Qt::IntersectClip);
    p.translate(target.topLeft());
    if (!f.valid) {
        p.restore();
        return;
    }
    // Off for the straight one-pixel lines, which would blur otherwise; it is switched on again
    // for the slanted line and the circles.
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont font = calibrationPlotFont();
    p.setFont(font);
    QFontMetrics fm(font, p.device());
    const int th = f.textHeight;

    for (const CalibrationTick &t : f.xTicks) {
        line(p, t.position, f.originY, t.position, f.originY + th, Qt::black);
        p.setPen(Qt::black);
        text(p, fm, t.position - fm.horizontalAdvance(t.label) / 2, pix(0.1 * th + th + f.originY), t.label);
        // The grid starts one pixel off the axis, and the axes are drawn after it, so they stay
        // black.
        if (f.grid)
            line(p, t.position, f.originY - 1, t.position, f.originY - f.dataHeight, kSilver);
    }
    for (const CalibrationTick &t : f.yTicks) {
        line(p, f.originX, t.position, f.originX - th, t.position, Qt::black);
        p.setPen(Qt::black);
        // The label is right-aligned: its own width is subtracted, so it ends a tenth of
        // labelWidth before the tick.
        text(p, fm, pix(f.originX - th - 0.1 * f.labelWidth - fm.horizontalAdvance(t.label)), t.position - th / 2,
             t.label);
        if (f.grid)
            line(p, f.originX + 1, t.position, f.originX + f.dataWidth, t.position, kSilver);
    }
    line(p, f.originX, f.originY, f.originX, f.originY - f.dataHeight, Qt::black);
    line(p, f.originX, f.originY, f.originX + f.dataWidth, f.originY, Qt::black);

    // Titles, bold; one longer than its side of a small surface is shortened rather than cut off.
    font.setBold(true);
    p.setFont(font);
    fm = QFontMetrics(font, p.device());
    p.setPen(Qt::black);
    {
        // This title runs upwards, so the height is the limit for its length.
        const QString s = fm.elidedText(f.yAxisTitle, Qt::ElideRight, f.height);
        const int w = fm.horizontalAdvance(s);
        p.save();
        // Moves to the lower end of the centred text before turning: with height 400 and a text
        // 200 long it starts at 300 and runs up to 100.
        p.translate(0, f.height - (f.height - w) / 2);
        p.rotate(-90);
        text(p, fm, 0, 0, s);
        p.restore();
    }
    const QString title = fm.elidedText(f.title, Qt::ElideRight, f.width);
    text(p, fm, (f.width - fm.horizontalAdvance(title)) / 2, pix(0.25 * th), title);
    const QString xTitle = fm.elidedText(f.xAxisTitle, Qt::ElideRight, f.width);
    text(p, fm, (f.width - fm.horizontalAdvance(xTitle)) / 2, f.height - th, xTitle);

    p.setRenderHint(QPainter::Antialiasing, true);
    if (f.line) {
        p.setPen(QPen(kBlue, f.penWidth, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(f.lineFrom, f.lineTo);
    }
    p.setPen(QPen(Qt::black, f.penWidth));
    // The white filling covers the line beneath, so each point shows as a ring; this needs the
    // points to be drawn after the line.
    p.setBrush(Qt::white);
    const int r = th / 6;
    for (const CalibrationPlotPoint &pt : f.points)
        p.drawEllipse(QPoint(pt.x, pt.y), r, r);
    p.restore();
}

std::optional<PlotReadout> calibrationReadout(const CalibrationPlotFrame &f, QPoint mouse)
{
    // Written as negated comparisons so that a scale of NaN is refused as well as zero or a
    // negative one.
    if (!f.valid || !(f.xScale > 0) || !(f.yScale > 0))
        return std::nullopt;
    for (const CalibrationPlotPoint &pt : f.points) {
        const double dx = mouse.x() - pt.x, dy = mouse.y() - pt.y;
        // The distance is cut to whole pixels before the comparison, so anything below 4 counts: 3
        // across and 2 down is 3.6 and hits. Where points overlap, the first in the list wins.
        if (static_cast<long long>(std::sqrt(dx * dx + dy * dy)) <= 3)
            return PlotReadout{QPoint(pt.x, pt.y), formatFloat(pt.value.pressure, QStringLiteral("0")) + QStringLiteral(" psi  ") +
                                                       formatFloat(pt.value.force, QStringLiteral("0.00")) + QStringLiteral(" kips")};
    }
    return std::nullopt;
}

// Solves the layout of base() for a plot area of one pixel. With th 20, originX 105 and "12345" 50
// wide the width is 105 + 25 + 1 = 131.
QSize minimumCalibrationSurface(const QPaintDevice *device)
{
    const QFontMetrics fm = metrics(calibrationPlotFont(), device);
    const int th = fm.height();
    const int originX = pix(3.25 * th + fm.horizontalAdvance(QStringLiteral("1230")));
    // Data width trunc(W - originX - half "12345") and height trunc(H - 4.25 th - 2 th) at least 1.
    const int w = int(std::ceil(originX + 0.5 * fm.horizontalAdvance(QStringLiteral("12345")) + 1));
    // 6.25 is the sum of the two vertical margins, 4.25 and 2; a th of 20 gives 126, for which
    // base() yields a data height of 1.
    const int h = int(std::ceil(6.25 * th + 1));
    return QSize(w, h);
}

} // namespace Dorvo
