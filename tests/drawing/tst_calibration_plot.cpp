// The calibration plot: its options, its frame for known sheets (checked against values
// computed here from the plot font's metrics), the read-out and the painted picture.
#include "drawing/CalibrationPlot.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <map>

using namespace Dorvo;

// Makes the type known to Qt's meta-type system, which test table columns go through. The macro
// has to stand at global scope with the full name, so these lines come before the namespace.
Q_DECLARE_METATYPE(Dorvo::CalibrationPlotOption)
Q_DECLARE_METATYPE(std::vector<Dorvo::FitPoint>)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

using Option = CalibrationPlotOption;

// Builds a sheet with a fixed name. Leaving the slope out stands for a sheet without a fit, which
// the frame must draw without a force line.
CalibrationPlotData sheet(std::vector<FitPoint> points, std::optional<double> slope = std::nullopt,
                          double intercept = 0)
{
    CalibrationPlotData d;
    // frameGeometry() expects this text again as the frame's title, so change both together.
    d.calibrationID = QStringLiteral("Jack 7 / Gauge 12");
    d.points = std::move(points);
    d.slopeForce = slope;
    d.interceptForce = intercept;
    return d;
}

CalibrationPlotOptions options(int gauge, int ram, int thickness)
{
    CalibrationPlotOptions o;
    o.setIndex(Option::MaximumGauge, gauge);
    o.setIndex(Option::MaximumRam, ram);
    o.setIndex(Option::LineThickness, thickness);
    return o;
}

// Reduces the ticks to their texts so that one comparison checks the number, order and wording of
// an axis. Tick positions are checked in frameGeometry().
QStringList labels(const std::vector<CalibrationTick> &ticks)
{
    QStringList out;
    for (const CalibrationTick &t : ticks)
        out << t.label;
    return out;
}

} // namespace

// QtTest runs the private slots in the order declared and calls a slot named with _data first to
// fill the table for its partner. The class has no fields, so no test depends on what another left
// behind.
class TestCalibrationPlot : public QObject {
    Q_OBJECT
private slots:
    void optionDefaultsAndLists();
    void optionIndexOutsideListIsDefault_data();
    void optionIndexOutsideListIsDefault();
    void optionsLoadAndSave();
    void scaleStepsStopAtEnds_data();
    void scaleStepsStopAtEnds();
    void frameGeometry_data();
    void frameGeometry();
    void axisLabels_data();
    void axisLabels();
    void noPlot_data();
    void noPlot();
    void forceLine_data();
    void forceLine();
    void readout_data();
    void readout();
    void painted();
    void minimumSurface();
};

void TestCalibrationPlot::optionDefaultsAndLists()
{
    // Nothing is set on this object, so the texts below are the defaults: the last item of each
    // list.
    const CalibrationPlotOptions o;
    QCOMPARE(CalibrationPlotOptions::items(Option::MaximumGauge),
             QStringList({"2000", "4000", "6000", "8000", "10000"}));
    QCOMPARE(CalibrationPlotOptions::items(Option::MaximumRam),
             QStringList({"100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"}));
    QCOMPARE(CalibrationPlotOptions::items(Option::LineThickness), QStringList({"1", "2"}));
    QCOMPARE(o.text(Option::MaximumGauge), QStringLiteral("10000"));
    QCOMPARE(o.text(Option::MaximumRam), QStringLiteral("1000"));
    QCOMPARE(o.lineWidth(), 2);
    QCOMPARE(CalibrationPlotOptions::kSettingsSection, QStringLiteral("CalibrationsPlotOptions"));
}

void TestCalibrationPlot::optionIndexOutsideListIsDefault_data()
{
    QTest::addColumn<Option>("option");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("gauge first") << Option::MaximumGauge << 0 << "2000";
    // The gauge list has five items, 0 to 4, so 5 is the first index outside it. The expected text
    // is the last item, not an empty selection.
    QTest::newRow("gauge too far") << Option::MaximumGauge << 5 << "10000";
    QTest::newRow("gauge negative") << Option::MaximumGauge << -1 << "10000";
    QTest::newRow("ram third") << Option::MaximumRam << 2 << "300";
    QTest::newRow("ram too far") << Option::MaximumRam << 10 << "1000";
    QTest::newRow("thickness first") << Option::LineThickness << 0 << "1";
    QTest::newRow("thickness too far") << Option::LineThickness << 7 << "2";
}

void TestCalibrationPlot::optionIndexOutsideListIsDefault()
{
    QFETCH(Option, option);
    QFETCH(int, index);
    QFETCH(QString, text);
    CalibrationPlotOptions o;
    // Start on the first item so that the fallback has to change something. If a bad index were
    // merely ignored, the text would stay at "2000" and not become "10000".
    o.setIndex(option, 0);
    o.setIndex(option, index);
    QCOMPARE(o.text(option), text);
}

void TestCalibrationPlot::optionsLoadAndSave()
{
    // Two kinds of bad settings: 42 lies outside the ten ram items, and there is no entry at all
    // for the line thickness.
    const std::map<QString, int> stored{{"MaximumGauge", 1}, {"MaximumRam", 42}};
    // All three options start on their first item, so the defaults expected below can only come
    // from load() and not from the constructor.
    CalibrationPlotOptions o = options(0, 0, 0);
    o.load([&](const QString &key) -> std::optional<int> {
        const auto it = stored.find(key);
        return it == stored.end() ? std::nullopt : std::optional<int>(it->second);
    });
    QCOMPARE(o.text(Option::MaximumGauge), QStringLiteral("4000"));
    QCOMPARE(o.text(Option::MaximumRam), QStringLiteral("1000"));  // outside the list
    QCOMPARE(o.text(Option::LineThickness), QStringLiteral("2"));  // missing key
    std::map<QString, int> written;
    // Saving hands out list indices, not the texts: index 2 is written for 6000 psi. The thickness
    // starts at index 0 so that a value other than the default is seen to be written too.
    options(2, 3, 0).save([&](const QString &key, int index) { written[key] = index; });
    // The extra parentheses are needed because braces do not shield commas from the preprocessor,
    // which would otherwise split the map into several macro arguments.
    QCOMPARE(written, (std::map<QString, int>{{"MaximumGauge", 2}, {"MaximumRam", 3}, {"LineThickness", 0}}));
}

// Up means a smaller axis maximum and down a larger one, for both axes. Up from gauge index 4
// gives index 3, 8000 psi; down from ram index 4 gives index 5, 600 kips. At either end the step
// reports false and the text stays.
void TestCalibrationPlot::scaleStepsStopAtEnds_data()
{
    QTest::addColumn<Option>("option");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("text");
    QTest::newRow("horizontal down on 10000") << Option::MaximumGauge << 4 << false << false << "10000";
    QTest::newRow("horizontal up on 10000") << Option::MaximumGauge << 4 << true << true << "8000";
    QTest::newRow("horizontal up on 2000") << Option::MaximumGauge << 0 << true << false << "2000";
    QTest::newRow("vertical up on 100") << Option::MaximumRam << 0 << true << false << "100";
    QTest::newRow("vertical down on 1000") << Option::MaximumRam << 9 << false << false << "1000";
    QTest::newRow("vertical down on 500") << Option::MaximumRam << 4 << false << true << "600";
}

void TestCalibrationPlot::scaleStepsStopAtEnds()
{
    QFETCH(Option, option);
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(bool, moved);
    QFETCH(QString, text);
    CalibrationPlotOptions o;
    o.setIndex(option, start);
    // The step itself happens inside this comparison, so the text has to be checked after it.
    QCOMPARE(up ? o.stepUp(option) : o.stepDown(option), moved);
    QCOMPARE(o.text(option), text);
}

// Gauge and ram are list indices again. The uneven 333x251 surface makes the layout formulas give
// fractions, so truncation is tested as well.
void TestCalibrationPlot::frameGeometry_data()
{
    QTest::addColumn<QSize>("surface");
    QTest::addColumn<int>("gauge");
    QTest::addColumn<int>("ram");
    QTest::newRow("600x400, 10000 psi, 1000 kips") << QSize(600, 400) << 4 << 9;
    QTest::newRow("900x700, 4000 psi, 200 kips") << QSize(900, 700) << 1 << 1;
    QTest::newRow("333x251, 2000 psi, 100 kips") << QSize(333, 251) << 0 << 0;
}

void TestCalibrationPlot::frameGeometry()
{
    QFETCH(QSize, surface);
    QFETCH(int, gauge);
    QFETCH(int, ram);
    const CalibrationPlotOptions o = options(gauge, ram, 0);
    // These points lie within 2000 psi and 100 kips, so they fit the smallest axes in the table
    // and no row has to deal with a point outside the frame.
    const std::vector<FitPoint> points{{0, 0}, {1000, 20.5}, {1500, 33.25}, {2000, 41}};
    const CalibrationPlotFrame f = calibrationPlotFrame(sheet(points), o, true, surface);
    QVERIFY(f.valid);

    // The frame above was made without a paint device, so these metrics are taken without one too.
    // With different metrics every expected pixel below would shift.
    const QFontMetrics fm(calibrationPlotFont());
    const int th = fm.height();
    // The sample text matters because digits may differ in width: it has to be the one the frame
    // measures, or originX and dataWidth no longer agree.
    const int tw = fm.horizontalAdvance(QStringLiteral("1230"));
    const double xMax = CalibrationPlotOptions::items(Option::MaximumGauge).at(gauge).toDouble();
    const double yMax = CalibrationPlotOptions::items(Option::MaximumRam).at(ram).toDouble();
    QCOMPARE(f.textHeight, th);
    // With a text height of 16 and a text width of 32 the origin is at 3.25 * 16 + 32 = 84. The
    // sum is truncated once at the end; truncating its parts could move the result by a pixel.
    QCOMPARE(f.originX, int(3.25 * th + tw));
    // Counted from the bottom of the surface: for height 400 and text height 16 this is 400 - 68 =
    // 332, and the data height below becomes 332 - 32 = 300.
    QCOMPARE(f.originY, int(surface.height() - 4.25 * th));
    QCOMPARE(f.dataWidth, int(surface.width() - f.originX - 0.5 * fm.horizontalAdvance(QStringLiteral("12345"))));
    QCOMPARE(f.dataHeight, int(f.originY - 2.0 * th));
    QCOMPARE(f.xMaximum, xMax);
    QCOMPARE(f.yMaximum, yMax);
    // The scales come from the truncated data size, not from the exact one. A data width of 496
    // pixels for 10000 psi gives 0.0496 pixels per psi.
    QCOMPARE(f.xScale, f.dataWidth / xMax);
    QCOMPARE(f.yScale, f.dataHeight / yMax);
    QCOMPARE(f.penWidth, 1);
    QCOMPARE(f.title, QStringLiteral("Jack 7 / Gauge 12"));
    QCOMPARE(f.xAxisTitle, QStringLiteral("Gauge Pressure (psi)"));
    QCOMPARE(f.yAxisTitle, QStringLiteral("Ram Force (kips)"));
    QCOMPARE(f.points.size(), points.size());
    // The origin is at the bottom left: more force is higher up.
    QCOMPARE(f.points[0].x, f.originX);
    QCOMPARE(f.points[0].y, f.originY);
    for (size_t i = 0; i < points.size(); ++i) {
        QCOMPARE(f.points[i].x, int(f.originX + f.xScale * points[i].pressure));
        // The force is subtracted before truncation. With origin 332 and 0.3 pixels per kip, 20.5
        // kips gives 325.85 and so pixel 325; truncating the offset of 6.15 first would give 326.
        QCOMPARE(f.points[i].y, int(f.originY - f.yScale * points[i].force));
    }
    for (const CalibrationTick &t : f.xTicks)
        QCOMPARE(t.position, int(f.originX + t.value * f.xScale));
    for (const CalibrationTick &t : f.yTicks)
        QCOMPARE(t.position, int(f.originY - t.value * f.yScale));
    // The last tick carries the axis maximum and must fall exactly on the end of the axis, with no
    // pixel lost to truncation.
    QCOMPARE(f.xTicks.back().position, f.originX + f.dataWidth);
    QCOMPARE(f.yTicks.back().position, f.originY - f.dataHeight);
}

// Labels come every 1000 psi and every 50 kips whatever the maximum, so 2000 psi has three labels
// and 300 kips has seven, zero included.
void TestCalibrationPlot::axisLabels_data()
{
    QTest::addColumn<int>("gauge");
    QTest::addColumn<int>("ram");
    QTest::addColumn<QStringList>("x");
    QTest::addColumn<QStringList>("y");
    QTest::newRow("2000 psi, 100 kips") << 0 << 0 << QStringList{"0", "1000", "2000"} << QStringList{"0", "50", "100"};
    QTest::newRow("10000 psi, 300 kips")
        << 4 << 2 << QStringList{"0", "1000", "2000", "3000", "4000", "5000", "6000", "7000", "8000", "9000", "10000"}
        << QStringList{"0", "50", "100", "150", "200", "250", "300"};
}

void TestCalibrationPlot::axisLabels()
{
    QFETCH(int, gauge);
    QFETCH(int, ram);
    QFETCH(QStringList, x);
    QFETCH(QStringList, y);
    const CalibrationPlotFrame f =
        calibrationPlotFrame(sheet({{1000, 20}}), options(gauge, ram, 1), true, QSize(700, 500));
    QCOMPARE(labels(f.xTicks), x);
    QCOMPARE(labels(f.yTicks), y);
}

// A plot needs from 1 to 12 points. The rows take both sides of each limit.
void TestCalibrationPlot::noPlot_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("valid");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("one") << 1 << true;
    QTest::newRow("twelve") << 12 << true;
    QTest::newRow("thirteen") << 13 << false;
}

void TestCalibrationPlot::noPlot()
{
    QFETCH(int, points);
    QFETCH(bool, valid);
    std::vector<FitPoint> p;
    // Even the thirteenth point, 6500 psi and 130 kips, is inside the default axes, so only the
    // number of points can make the frame invalid.
    for (int i = 0; i < points; ++i)
        p.push_back({500.0 * (i + 1), 10.0 * (i + 1)});
    const CalibrationPlotFrame f = calibrationPlotFrame(sheet(p), CalibrationPlotOptions(), true, QSize(500, 400));
    QCOMPARE(f.valid, valid);
    // An invalid frame must carry no points either. The casts give both sides the same type, which
    // QCOMPARE requires.
    QCOMPARE(f.points.size(), valid ? size_t(points) : size_t(0));
}

// The line runs from the intercept at zero pressure to the fitted force at the last point's
// pressure: 1.5 + 0.0195 * 5000 = 99 kips. With one point at 101.25 kips the line ends at 0.04 *
// 2500 = 100, so it need not pass through the point. Without a slope the intercept is ignored.
void TestCalibrationPlot::forceLine_data()
{
    QTest::addColumn<std::vector<FitPoint>>("points");
    QTest::addColumn<std::optional<double>>("slope");
    QTest::addColumn<double>("intercept");
    QTest::addColumn<bool>("line");
    QTest::addColumn<double>("endPressure");
    QTest::newRow("fitted line to the last point")
        << std::vector<FitPoint>{{1000, 21}, {3000, 61}, {5000, 99}} << std::optional<double>(0.0195) << 1.5 << true
        << 5000.0;
    QTest::newRow("one point with a typed-in slope")
        << std::vector<FitPoint>{{2500, 101.25}} << std::optional<double>(0.04) << 0.0 << true << 2500.0;
    QTest::newRow("no slope: no line")
        << std::vector<FitPoint>{{1000, 21}, {3000, 61}} << std::optional<double>() << 3.0 << false << 0.0;
}

void TestCalibrationPlot::forceLine()
{
    QFETCH(std::vector<FitPoint>, points);
    QFETCH(std::optional<double>, slope);
    QFETCH(double, intercept);
    QFETCH(bool, line);
    QFETCH(double, endPressure);
    const CalibrationPlotFrame f =
        calibrationPlotFrame(sheet(points, slope, intercept), options(4, 1, 1), true, QSize(640, 480));
    QCOMPARE(f.line, line);
    QCOMPARE(f.penWidth, 2);
    // Without a line there are no end points to check, and the slope dereferenced further down
    // would be empty.
    if (!line)
        return;
    QCOMPARE(f.lineFrom, QPoint(f.originX, int(f.originY - f.yScale * intercept)));
    QCOMPARE(f.lineTo, QPoint(int(f.originX + f.xScale * endPressure),
                              int(f.originY - f.yScale * (intercept + *slope * endPressure))));
}

// The distance to the point is truncated to whole pixels before it is compared with the reach of
// 3. An offset of (2, 3) is 3.6 pixels away and still counts as 3; an offset of 4 is outside.
void TestCalibrationPlot::readout_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QString>("text");
    QTest::newRow("on the point") << QPoint(0, 0) << "2500 psi  101.25 kips";
    QTest::newRow("3 pixels away") << QPoint(3, 0) << "2500 psi  101.25 kips";
    QTest::newRow("just over 3 pixels counts as 3") << QPoint(2, 3) << "2500 psi  101.25 kips";
    QTest::newRow("4 pixels away") << QPoint(0, -4) << "";
}

void TestCalibrationPlot::readout()
{
    QFETCH(QPoint, offset);
    QFETCH(QString, text);
    const CalibrationPlotFrame f =
        calibrationPlotFrame(sheet({{1000, 40}, {2500, 101.25}}), options(4, 1, 1), true, QSize(640, 480));
    // The position is taken from the frame, so this test does not repeat the geometry and keeps
    // working if the layout changes.
    const QPoint at(f.points[1].x, f.points[1].y);
    const auto r = calibrationReadout(f, at + offset);
    QCOMPARE(r ? r->text : QString(), text);
    // The read-out must be anchored at the point itself, not at the mouse position, which differs
    // from it by the offset.
    if (r)
        QCOMPARE(r->anchor, at);
}

void TestCalibrationPlot::painted()
{
    QImage image(640, 480, QImage::Format_RGB32);
    // Start from a colour the plot does not use, so that the check for white proves that the
    // surface was really painted.
    image.fill(Qt::red);
    const CalibrationPlotFrame f = calibrationPlotFrame(sheet({{0, 0}, {5000, 100}}, 0.02, 0.0), options(4, 1, 1),
                                                        true, image.size(), &image);
    {
        // The painter lives in its own block so that it has finished with the image before pixels
        // are read or a second painter is opened on it.
        QPainter p(&image);
        paintCalibrationFrame(p, image.rect(), f);
    }
    // White surface, black axes, a silver grid line, the blue force line half way along.
    QCOMPARE(image.pixelColor(image.width() - 2, 2), QColor(Qt::white));
    QCOMPARE(image.pixelColor(f.originX, f.originY - f.dataHeight / 3), QColor(Qt::black));
    QCOMPARE(image.pixelColor(f.originX + f.dataWidth / 3, f.originY), QColor(Qt::black));
    // The third tick is 2000 psi. At half height lies the grid line for 100 kips, so the pixel is
    // taken 7 higher, where only the vertical grid line passes. The force line is far below there,
    // at 40 kips.
    const CalibrationTick &grid = f.xTicks[2];
    QCOMPARE(image.pixelColor(grid.position, f.originY - f.dataHeight / 2 - 7), QColor(192, 192, 192));
    // The middle of the line, at 2500 psi and 50 kips, is well away from the two points, whose
    // markers would hide its colour.
    const QPoint mid((f.lineFrom + f.lineTo) / 2);
    bool blue = false;
    // Halving the end points rounds to whole pixels, so the line is looked for in the nine pixels
    // around the middle. The limits below also accept a blue that is slightly blended with its
    // surroundings.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(mid + QPoint(dx, dy));
            blue = blue || (c.blue() > 200 && c.red() < 100 && c.green() < 100);
        }
    QVERIFY(blue);

    // Without points the surface stays white.
    const CalibrationPlotFrame none = calibrationPlotFrame(sheet({}), options(4, 1, 1), true, image.size(), &image);
    {
        QPainter p(&image);
        paintCalibrationFrame(p, image.rect(), none);
    }
    // This pixel was black with the vertical axis a moment ago. White now shows that painting an
    // invalid frame also wipes the earlier picture.
    QCOMPARE(image.pixelColor(f.originX, f.originY - f.dataHeight / 3), QColor(Qt::white));
}

void TestCalibrationPlot::minimumSurface()
{
    // The minimum must leave at least one pixel of data area in both directions, and must not be
    // generous: two pixels less each way has to use up at least one of them.
    const QSize m = minimumCalibrationSurface();
    const CalibrationPlotFrame f = calibrationPlotFrame(sheet({{1000, 20}}), CalibrationPlotOptions(), true, m);
    QVERIFY(f.dataWidth >= 1 && f.dataHeight >= 1);
    const CalibrationPlotFrame smaller = calibrationPlotFrame(sheet({{1000, 20}}), CalibrationPlotOptions(), true,
                                                              m - QSize(2, 2));
    QVERIFY(smaller.dataWidth < 1 || smaller.dataHeight < 1);
}

// Fonts and painting need a GUI application object, which this macro creates. The include below is
// needed because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestCalibrationPlot)
#include "tst_calibration_plot.moc"
