// Plot frames, options and read-outs: the geometry is checked against values computed
// here from the plot font's metrics.
#include "drawing/PlotOptions.h"
#include "drawing/TestPlots.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>

using namespace Dorvo;

// Lets the data tables hold a plot kind as a column. The macro has to stand outside the namespaces
// and name the type in full.
Q_DECLARE_METATYPE(Dorvo::PlotKind)

namespace {

// One creep reading in inches. The time is kept as text because that is how the plot data holds
// it, so tests can also pass an empty time or one that is no number.
struct Reading {
    QString time;
    double value;
};

// A test record's plotted values: load rows as (label, movement in inches), creep holds as (time, value).
TestPlotData loadTest(const QString &subject, const std::vector<std::pair<QString, double>> &rows)
{
    TestPlotData d;
    d.subject = subject;
    d.type = QStringLiteral("Proof");
    // The plot data counts from 1, so the last index equals the number of rows and slot 0 is not
    // written. With no rows the last index is 0.
    d.loadLastIndex = int(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        d.loadIncrement[i + 1] = rows[i].first;
        d.loadMovement[i + 1] = rows[i].second;
    }
    return d;
}

// Fills both creep holds whatever the type and result are; the frame decides from these which
// tests and ranges it shows. The rates and the fit are made up here and not worked out from the
// readings.
TestPlotData creepTest(const QString &subject, const QString &type, const QString &result1,
                       const std::vector<Reading> &hold1, const std::vector<Reading> &hold2)
{
    TestPlotData d;
    d.subject = subject;
    d.type = type;
    d.summaryCreepResult1 = result1;
    // The titles end up in the legend: creepFrame() expects "Test 1 at 1.00T".
    d.creepTitle[1] = QStringLiteral("1.00T");
    d.creepTitle[2] = QStringLiteral("1.33T");
    // The empty first entry lets the hold number 1 or 2 be used directly as the index, as in the
    // plot data's own arrays. The loop must therefore start at 1.
    const std::vector<Reading> *holds[3] = {nullptr, &hold1, &hold2};
    for (int h = 1; h <= 2; ++h) {
        d.creepLastIndex[h] = int(holds[h]->size());
        for (size_t i = 0; i < holds[h]->size(); ++i) {
            d.creepTime[h][i + 1] = (*holds[h])[i].time;
            d.creepDelta[h][i + 1] = (*holds[h])[i].value;
            // A made-up rule that keeps expected rates easy to work out: 0.06 inches gives a rate
            // of 0.0006. The limits below take in the rates of both holds, and the rate plot's
            // vertical axis follows from them.
            d.creepRate[h][i + 1] = (*holds[h])[i].value / 100.0;
            d.creepRateMin = std::min(d.creepRateMin, d.creepRate[h][i + 1]);
            d.creepRateMax = std::max(d.creepRateMax, d.creepRate[h][i + 1]);
        }
    }
    // A fixed line: the rate at 60 minutes is -0.00001 * 60 + 0.0008 = 0.0002 inches per minute.
    // rateFrame() computes its expected end point from the same two numbers.
    d.creepRateSlope = -0.00001;
    d.creepRateIntercept = 0.0008;
    d.creepRateR = -0.9;
    // Marks the fit as present. noFitNoLine() clears it to check that the line and its captions
    // disappear.
    d.creepRateFitted = true;
    return d;
}

// The readings at 1 and 6 minutes, 0.0 and 0.010, are the bases of the allowable ranges 1 to 10
// and 6 to 60 minutes. The table in creepFrame_data() repeats them, so they have to be changed
// together.
const std::vector<Reading> kHold1{{"1", 0.0}, {"2", 0.004}, {"3", 0.006}, {"5", 0.009},
                                  {"6", 0.010}, {"10", 0.015}, {"20", 0.020}, {"60", 0.030}};
// The number of readings here is the 3 that creepFrame_data() expects whenever test 2 is drawn.
const std::vector<Reading> kHold2{{"15", 0.035}, {"30", 0.040}, {"60", 0.050}};

// The layout worked out independently of the frame, so that the tests compare two calculations.
// The first two fields are the text height and the width of a label.
struct Geometry {
    int th, tw, originX, originY, dataWidth, dataHeight;
};

// Repeats the layout rules with metrics for the same device the frame is given; another device may
// have another resolution and so other text sizes. A deliberate change of the layout has to be
// made here as well.
Geometry geometry(const QImage &device)
{
    const QFontMetrics fm(plotFont(), &device);
    Geometry g;
    g.th = fm.height();
    // Both sample texts must be the ones the frame measures, since the width of a text depends on
    // its digits.
    g.tw = fm.horizontalAdvance(QStringLiteral("1234567"));
    g.originX = int(3.25 * g.th + g.tw);
    // The origin is near the top here, because movement is plotted downwards. With text height 16
    // and label width 56 the origin is (108, 84). On a 900x600 surface, with "12345" 40 pixels
    // wide, the data area is then 772 by 508 pixels.
    g.originY = int(5.25 * g.th);
    g.dataWidth = int(device.width() - g.originX - 0.5 * fm.horizontalAdvance(QStringLiteral("12345")));
    g.dataHeight = int(device.height() - g.originY - 0.5 * g.th);
    return g;
}

} // namespace

// The private slots run in the order declared, and a slot ending in _data fills the table for the
// one it is named after. There are no shared fields: each test builds its own data, options and
// image.
class TestDrawing : public QObject {
    Q_OBJECT
private slots:
    void optionLists_data();
    void optionLists();
    void optionsKeepIndexAcrossUnits();
    void optionsSteps();
    void optionsSettings();
    void loadFrame_data();
    void loadFrame();
    void creepFrame_data();
    void creepFrame();
    void rateFrame_data();
    void rateFrame();
    void loadAxisEnd_data();
    void loadAxisEnd();
    void clippedReadings_data();
    void clippedReadings();
    void reportOptions_data();
    void reportOptions();
    void noFitNoLine();
    void optionsChangeFrame();
    void readingsBelowOneMinuteLeftOut();
    void rangeWithoutBaseNotDrawn();
    void minimumSurface();
    void readouts_data();
    void readouts();
    void paintedPixels();
    void readoutBoxPlacement();
};

// The two units share one list position: index 1 of the load step is "0.500" or "500". The
// expected default is the last item of each list, which for the maxima and the minimum is also the
// widest range.
void TestDrawing::optionLists_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("thou");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<double>("defaultValue");
    QTest::addColumn<QString>("key");
    using O = PlotOption;
    // The option travels as an int because only PlotKind is declared as a meta type in this file;
    // optionLists() casts it back.
    QTest::newRow("load max inches") << int(O::LoadMovementMaximum) << false
        << QStringList{"1.000", "2.000", "3.000", "4.000", "5.000", "6.000", "7.000", "8.000"} << 8.0
        << "LoadMovementMaximum";
    QTest::newRow("load max thou") << int(O::LoadMovementMaximum) << true
        << QStringList{"1000", "2000", "3000", "4000", "5000", "6000", "7000", "8000"} << 8000.0
        << "LoadMovementMaximum";
    QTest::newRow("load step inches") << int(O::LoadMovementStep) << false
        << QStringList{"0.250", "0.500", "1.000"} << 1.0 << "LoadMovementStep";
    QTest::newRow("load step thou") << int(O::LoadMovementStep) << true << QStringList{"250", "500", "1000"}
        << 1000.0 << "LoadMovementStep";
    // This list runs downwards from 0, so a higher index means a lower minimum and more room above
    // the zero line.
    QTest::newRow("creep min inches") << int(O::CreepMovementMinimum) << false
        << QStringList{"0", "-0.020", "-0.040", "-0.060"} << -0.060 << "CreepMovementMinimum";
    QTest::newRow("creep min thou") << int(O::CreepMovementMinimum) << true << QStringList{"0", "-20", "-40", "-60"}
        << -60.0 << "CreepMovementMinimum";
    QTest::newRow("creep max inches") << int(O::CreepMovementMaximum) << false
        << QStringList{"0.100", "0.120", "0.140", "0.160", "0.180", "0.200"} << 0.2 << "CreepMovementMaximum";
    QTest::newRow("creep max thou") << int(O::CreepMovementMaximum) << true
        << QStringList{"100", "120", "140", "160", "180", "200"} << 200.0 << "CreepMovementMaximum";
    QTest::newRow("creep step inches") << int(O::CreepMovementStep) << false << QStringList{"0.010", "0.020"}
        << 0.02 << "CreepMovementStep";
    QTest::newRow("creep step thou") << int(O::CreepMovementStep) << true << QStringList{"10", "20"} << 20.0
        << "CreepMovementStep";
    QTest::newRow("load line") << int(O::LoadLineThickness) << true << QStringList{"1", "2"} << 2.0
        << "LoadLineThickness";
    QTest::newRow("creep line") << int(O::CreepLineThickness) << false << QStringList{"1", "2"} << 2.0
        << "CreepLineThickness";
    // The key does not follow the pattern of the other two thickness keys. It is the name used for
    // loading and saving, so tidying it up would leave stored settings unread.
    QTest::newRow("rate line") << int(O::CreepRateLineThickness) << false << QStringList{"1", "2"} << 2.0
        << "ComboBoxCreepRateLineThickness";
}

void TestDrawing::optionLists()
{
    QFETCH(int, option);
    QFETCH(bool, thou);
    QFETCH(QStringList, items);
    QFETCH(double, defaultValue);
    QFETCH(QString, key);
    const auto o = static_cast<PlotOption>(option);
    QCOMPARE(PlotOptions::items(o, thou), items);
    const PlotOptions options;
    // A new object must have the last item selected, whatever the length of the list.
    QCOMPARE(options.index(o), items.size() - 1);
    QCOMPARE(options.value(o, thou).value(), defaultValue);
    QCOMPARE(PlotOptions::settingsKey(o), key);
}

// The selection is held as an index, and the unit matters only when it is read, so switching
// between inches and thou keeps the same choice.
void TestDrawing::optionsKeepIndexAcrossUnits()
{
    PlotOptions o;
    o.setIndex(PlotOption::LoadMovementStep, 1);
    QCOMPARE(o.text(PlotOption::LoadMovementStep, false), QStringLiteral("0.500"));
    QCOMPARE(o.text(PlotOption::LoadMovementStep, true), QStringLiteral("500"));
    QCOMPARE(o.lineWidth(PlotOption::CreepLineThickness), 2);
    o.setIndex(PlotOption::CreepLineThickness, 0);
    QCOMPARE(o.lineWidth(PlotOption::CreepLineThickness), 1);
    // The list has two items, so 7 is outside it. The result is no selection, index -1 and an
    // empty value, rather than a return to the default as in CalibrationPlotOptions.
    o.setIndex(PlotOption::CreepMovementStep, 7);
    QCOMPARE(o.index(PlotOption::CreepMovementStep), -1);
    QVERIFY(!o.value(PlotOption::CreepMovementStep, false));
}

// Walks the six maxima from end to end. Each step up lowers the index by one, from 0.200 inches at
// index 5 to 0.100 at index 0, and a step past either end is refused.
void TestDrawing::optionsSteps()
{
    PlotOptions o;
    // Down shows a larger range: at the last item it changes nothing.
    QVERIFY(!o.stepDown(PlotOption::CreepMovementMaximum));
    QCOMPARE(o.index(PlotOption::CreepMovementMaximum), 5);
    for (int i = 4; i >= 0; --i) {
        QVERIFY(o.stepUp(PlotOption::CreepMovementMaximum));
        QCOMPARE(o.index(PlotOption::CreepMovementMaximum), i);
    }
    QVERIFY(!o.stepUp(PlotOption::CreepMovementMaximum));
    QCOMPARE(o.text(PlotOption::CreepMovementMaximum, true), QStringLiteral("100"));
    QVERIFY(o.stepDown(PlotOption::CreepMovementMaximum));
    QCOMPARE(o.text(PlotOption::CreepMovementMaximum, false), QStringLiteral("0.120"));
    // Without a selection there is no neighbour to move to, so both directions must report false
    // and not pick an item.
    o.setIndex(PlotOption::LoadMovementMaximum, -1);
    QVERIFY(!o.stepUp(PlotOption::LoadMovementMaximum));
    QVERIFY(!o.stepDown(PlotOption::LoadMovementMaximum));
}

void TestDrawing::optionsSettings()
{
    // Covers three cases: valid indices, keys that are not stored, and the index 9 that lies
    // outside the four creep minima. An absent key gives the last item, while a bad index gives no
    // selection.
    QMap<QString, int> stored{{"LoadMovementStep", 0}, {"ComboBoxCreepRateLineThickness", 0}, {"CreepMovementMinimum", 9}};
    PlotOptions o;
    o.load([&](const QString &key) -> std::optional<int> {
        if (!stored.contains(key))
            return std::nullopt;
        return stored.value(key);
    });
    QCOMPARE(o.index(PlotOption::LoadMovementStep), 0);
    QCOMPARE(o.index(PlotOption::CreepRateLineThickness), 0);
    QCOMPARE(o.index(PlotOption::LoadMovementMaximum), 7); // missing: last item
    QCOMPARE(o.index(PlotOption::CreepMovementMinimum), -1);
    QMap<QString, int> written;
    o.save([&](const QString &key, int index) { written.insert(key, index); });
    // Each option must be written under a key of its own; two options sharing a key would leave
    // the map one entry short.
    QCOMPARE(written.size(), kPlotOptionCount);
    QCOMPARE(written.value("LoadMovementStep"), 0);
    // This option was not in the stored settings, so what is written is the default set by load(),
    // index 1.
    QCOMPARE(written.value("CreepLineThickness"), 1);
}

// Each point is given as the load and movement the frame should work out. The label "AL" has no
// number and is expected at 0.1 on the load axis.
void TestDrawing::loadFrame_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("thou");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("xTitle");
    // (load, movement in inches) expected per point
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::addColumn<double>("xMaximum");
    const std::vector<std::pair<QString, double>> rows{{"AL", 0}, {"0.25T", 0.05}, {"0.50", 0.12}, {"AL", 0.02}};
    // The load goes up and comes back to "AL", so the first and last points share the same x
    // value. The frame must keep them in the order of the rows and not sort them.
    const QList<QPointF> points{{0.1, 0}, {0.25, 0.05}, {0.5, 0.12}, {0.1, 0.02}};
    QTest::newRow("soil nail inches") << "Soil Nail" << false << QSize(900, 600) << "Load T" << points << 1.0;
    QTest::newRow("anchor thou") << "Ground Anchor" << true << QSize(640, 480) << "Load PTL" << points << 1.0;
    // The axis reaches the test's largest load, so every point lies inside it.
    QTest::newRow("above the reference load") << "Soil Nail" << false << QSize(900, 600) << "Load T"
                                              << QList<QPointF>{{0.1, 0}, {1.5, 0.3}} << 1.6;
}

// Checks the layout, both axes and every point of the load plot in either unit. The font metrics
// are the only input not fixed by the table.
void TestDrawing::loadFrame()
{
    QFETCH(QString, subject);
    QFETCH(bool, thou);
    QFETCH(QSize, size);
    QFETCH(QString, xTitle);
    QFETCH(QList<QPointF>, expected);
    QFETCH(double, xMaximum);
    // The labels are rebuilt from the expected points: 0.1 becomes "AL" and 0.25 becomes "0.25T".
    // Comparing xValue with the same number further down shows that the frame reads the load back
    // from the text.
    std::vector<std::pair<QString, double>> rows;
    for (const QPointF &p : expected)
        rows.push_back({p.x() == 0.1 ? QStringLiteral("AL") : QString::number(p.x(), 'f', 2) + u'T', p.y()});
    // Nothing is painted on this image. It only gives the frame and geometry() the same device to
    // measure text for.
    const QImage device(size, QImage::Format_RGB32);
    const PlotFrame f = plotFrame(PlotKind::LoadTest, loadTest(subject, rows), PlotOptions(), {thou, true, true},
                                  size, &device);
    const Geometry g = geometry(device);
    QVERIFY(f.valid);
    QCOMPARE(f.textHeight, g.th);
    QCOMPARE(f.labelWidth, g.tw);
    QCOMPARE(f.tickLength, g.th);
    QCOMPARE(f.originX, g.originX);
    QCOMPARE(f.originY, g.originY);
    QCOMPARE(f.dataWidth, g.dataWidth);
    QCOMPARE(f.dataHeight, g.dataHeight);
    QCOMPARE(f.xMaximum, xMaximum);
    QCOMPARE(f.xStep, 0.2);
    QCOMPARE(f.yMinimum, 0.0);
    QCOMPARE(f.yMaximum, thou ? 8000.0 : 8.0);
    QCOMPARE(f.yStep, thou ? 1000.0 : 1.0);
    QCOMPARE(f.yLabelFormat, thou ? QStringLiteral("0") : QStringLiteral("0.000"));
    QCOMPARE(f.xAxisTitle, xTitle);
    QCOMPARE(f.yAxisTitle, thou ? QStringLiteral("Movement From First AL (thou)")
                                : QStringLiteral("Movement From First AL (inches)"));
    // With a data area of 772 by 508 pixels and 8 inches, there are 63.5 pixels per inch. A
    // movement of 0.12 lies 7.62 pixels below an origin at 84, which truncates to 91. In thou both
    // value and axis are 1000 times larger, so the pixel is the same.
    const double xs = g.dataWidth / xMaximum, ys = g.dataHeight / (thou ? 8000.0 : 8.0);
    QCOMPARE(f.xScale, xs);
    QCOMPARE(f.yScale, ys);
    QCOMPARE(f.series.size(), size_t(1));
    const auto &pts = f.series[0].points;
    QCOMPARE(int(pts.size()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // The readings are passed in inches in every row; the frame does the conversion to thou.
        const double m = expected[i].y() * (thou ? 1000 : 1);
        QCOMPARE(pts[size_t(i)].xValue, expected[i].x());
        QCOMPARE(pts[size_t(i)].yValue, m);
        QCOMPARE(pts[size_t(i)].x, int(g.originX + xs * expected[i].x()));
        QCOMPARE(pts[size_t(i)].y, int(g.originY + ys * m));
        // Matters for the row with a load of 1.5: on an axis that stopped at 1.0 the point would
        // lie outside the data area, but here the axis ends at 1.6.
        QVERIFY(pts[size_t(i)].x <= g.originX + g.dataWidth);
    }
}

// Sets out which tests and allowable ranges are drawn. A passed proof test shows test 1 and the
// range 1 to 10 minutes; a failed one adds test 2, the range 6 to 60 and the line joining the
// tests. A verification test shows both tests, unjoined, with the second range only. For the first
// range a soil nail is allowed 0.08 inches and an anchor 0.04. A count of -1 means that the series
// for test 2 must be absent.
void TestDrawing::creepFrame_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("result1");
    QTest::addColumn<bool>("thou");
    QTest::addColumn<int>("test2Points");
    // ranges as (start, end, allowed inches, base inches)
    QTest::addColumn<QList<QList<double>>>("ranges");
    QTest::addColumn<bool>("join");
    QTest::newRow("nail proof OK") << "Soil Nail" << "Proof" << "OK" << false << -1
                                   << QList<QList<double>>{{1, 10, 0.08, 0.0}} << false;
    QTest::newRow("nail proof NG thou") << "Soil Nail" << "Proof" << "NG" << true << 3
                                        << QList<QList<double>>{{1, 10, 0.08, 0.0}, {6, 60, 0.08, 0.010}} << true;
    QTest::newRow("anchor OK thou") << "Ground Anchor" << "Performance" << "OK" << true << -1
                                    << QList<QList<double>>{{1, 10, 0.04, 0.0}} << false;
    QTest::newRow("anchor NG") << "Ground Anchor" << "Proof" << "NG" << false << 3
                               << QList<QList<double>>{{1, 10, 0.04, 0.0}, {6, 60, 0.08, 0.010}} << true;
    QTest::newRow("nail verification") << "Soil Nail" << "Verification" << "OK" << false << 3
                                       << QList<QList<double>>{{6, 60, 0.08, 0.010}} << false;
    QTest::newRow("other subject") << "Tieback" << "Proof" << "NG" << false << -1 << QList<QList<double>>{} << false;
}

// Works out the logarithmic time axis and the vertical axis with its zero line inside the plot,
// then checks the curves, the range bars and the joining flag against the table.
void TestDrawing::creepFrame()
{
    QFETCH(QString, subject);
    QFETCH(QString, type);
    QFETCH(QString, result1);
    QFETCH(bool, thou);
    QFETCH(int, test2Points);
    QFETCH(QList<QList<double>>, ranges);
    QFETCH(bool, join);
    const QSize size(900, 600);
    const QImage device(size, QImage::Format_RGB32);
    PlotOptions options;
    options.setIndex(PlotOption::CreepMovementMinimum, 2); // -0.040
    options.setIndex(PlotOption::CreepMovementMaximum, 3); // 0.160
    const PlotFrame f = plotFrame(PlotKind::CreepTest, creepTest(subject, type, result1, kHold1, kHold2), options,
                                  {thou, true, true}, size, &device);
    const Geometry g = geometry(device);
    const double k = thou ? 1000 : 1;
    QVERIFY(f.valid);
    QCOMPARE(f.plotTitle, QStringLiteral("CREEP"));
    QCOMPARE(f.xAxisTitle, QStringLiteral("Time (minutes)"));
    QCOMPARE(f.xMaximum, 100.0);
    QCOMPARE(f.yMinimum, -0.040 * k);
    QCOMPARE(f.yMaximum, 0.160 * k);
    QCOMPARE(f.yStep, 0.020 * k);
    // The time axis runs from 1 to 100 minutes, two powers of ten, so each takes half the width.
    // With 772 pixels and an origin at 108, 10 minutes falls at 108 + 386 = 494.
    const double xs = g.dataWidth / 2.0;
    // The chosen minimum and maximum span 0.2 inches, so a data height of 508 pixels gives 2540
    // pixels per inch.
    const double ys = g.dataHeight / (0.2 * k);
    QCOMPARE(f.xScale, xs);
    // Compared with a relative tolerance, because the span worked out in the frame may differ from
    // 0.2 * k in the last binary digits.
    QVERIFY(std::abs(f.yScale - ys) < 1e-9 * ys);
    const auto px = [&](double t) { return int(std::log10(t) * xs + g.originX); };
    // Uses the frame's own scale rather than ys: before truncation even a tiny difference can
    // change the pixel. With the origin at 84 and 2540 pixels per inch, a reading of 0.015 lies at
    // 101.6 + 84 + 38.1 = 223.7, so at pixel 223.
    const auto py = [&](double m) { return int(std::abs(-0.040 * k) * f.yScale + g.originY + f.yScale * m); };
    // The value 0 lies one fifth of the way down the axis.
    QCOMPARE(py(0), int(g.originY + g.dataHeight / 5.0 + 1e-9));

    const PlotSeries *t1 = f.findSeries("test1");
    // For a subject that is neither of the two known ones there are no curves and no ranges, yet
    // the frame is still valid. The test stops here because t1 is null.
    if (subject == "Tieback") {
        QVERIFY(!t1);
        QVERIFY(f.ranges.empty());
        return;
    }
    QVERIFY(t1);
    QCOMPARE(t1->points.size(), kHold1.size());
    for (size_t i = 0; i < kHold1.size(); ++i) {
        QCOMPARE(t1->points[i].x, px(kHold1[i].time.toDouble()));
        QCOMPARE(t1->points[i].y, py(kHold1[i].value * k));
    }
    QCOMPARE(t1->legend, QStringLiteral("Test 1 at 1.00T"));
    const PlotSeries *t2 = f.findSeries("test2");
    // The ternary turns an absent series into -1, so that it cannot be mistaken for a series that
    // is present but empty.
    QCOMPARE(t2 ? int(t2->points.size()) : -1, test2Points);
    if (t2)
        QCOMPARE(t2->colour, QColor(255, 0, 255));
    QCOMPARE(int(f.ranges.size()), ranges.size());
    for (int i = 0; i < ranges.size(); ++i) {
        const CreepRange &r = f.ranges[size_t(i)];
        QCOMPARE(r.start, int(ranges[i][0]));
        QCOMPARE(r.end, int(ranges[i][1]));
        QCOMPARE(r.allowed, ranges[i][2] * k);
        // The bar stands at the end time of its range and starts 2 pixels left of it: 492 if 10
        // minutes falls at 494.
        QCOMPARE(r.left, int(std::log10(ranges[i][1]) * xs + g.originX - 2));
        QCOMPARE(r.top, py(ranges[i][3] * k));
        // The bar hangs from the base reading down to the allowed movement. It is measured from
        // the truncated top, so with a top of 185 and 0.08 inches at 2540 pixels per inch it ends
        // at 185 + 203.2, pixel 388.
        QCOMPARE(r.bottom, int(r.top + f.yScale * ranges[i][2] * k));
    }
    QCOMPARE(f.joinTests, join);
}

// The last column names the series that the best fit line goes with: test 1 for a verification
// test and test 2 for a failed proof test. An empty name means no line at all.
void TestDrawing::rateFrame_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("result1");
    QTest::addColumn<bool>("thou");
    QTest::addColumn<QString>("bestFitAfter");
    QTest::newRow("verification") << "Verification" << "OK" << false << "test1";
    QTest::newRow("proof OK: no best fit") << "Proof" << "OK" << true << "";
    QTest::newRow("proof NG thou") << "Proof" << "NG" << true << "test2";
}

// The load axis ends at the largest load read, rounded up to the next 0.2, but never before 1.0:
// 1.33 gives 1.4 and 0.8 gives 1.0. A load already on a step, such as 1.2, must not be pushed on
// to 1.4 by binary rounding.
void TestDrawing::loadAxisEnd_data()
{
    QTest::addColumn<QString>("largest"); // load label of the largest step read; empty: only alignment loads
    QTest::addColumn<bool>("read");       // the largest step has a movement
    QTest::addColumn<double>("xMaximum");
    QTest::newRow("0.8") << "0.80T" << true << 1.0;
    QTest::newRow("1.0") << "1.00T" << true << 1.0;
    QTest::newRow("1.01") << "1.01T" << true << 1.2;
    QTest::newRow("1.2") << "1.20T" << true << 1.2;
    QTest::newRow("1.33") << "1.33T" << true << 1.4;
    QTest::newRow("1.5") << "1.50T" << true << 1.6;
    QTest::newRow("2.0") << "2.00T" << true << 2.0;
    QTest::newRow("none") << "" << true << 1.0;
    QTest::newRow("1.5 not read yet") << "1.50T" << false << 1.0;
}

void TestDrawing::loadAxisEnd()
{
    QFETCH(QString, largest);
    QFETCH(bool, read);
    QFETCH(double, xMaximum);
    // The rows form a small load cycle: "AL", a step at 0.50T, the largest step, and "AL" again.
    // With an empty label only "AL" rows remain.
    std::vector<std::pair<QString, double>> rows{{"AL", 0}};
    if (!largest.isEmpty())
        rows.push_back({"0.50T", 0.05});
    // Not-a-number stands for a step without a movement. Such a step must not lengthen the axis,
    // so the 1.50T row still ends at 1.0.
    rows.push_back({largest.isEmpty() ? QStringLiteral("AL") : largest, read ? 0.2 : std::nan("")});
    rows.push_back({"AL", 0.02});
    QImage image(QSize(900, 600), QImage::Format_RGB32);
    // This test paints, because it also checks a tick mark in the picture. The painter is ended
    // before pixels are read.
    QPainter p(&image);
    const PlotFrame f = paintPlot(p, image.rect(), PlotKind::LoadTest, loadTest("Soil Nail", rows), PlotOptions(), {});
    p.end();
    QCOMPARE(f.xMaximum, xMaximum);
    QCOMPARE(f.xStep, 0.2);
    QCOMPARE(f.xScale, f.dataWidth / xMaximum);
    for (const PlotPoint &pt : f.series.at(0).points) {
        QVERIFY(pt.x >= f.originX);
        QVERIFY(pt.x <= f.originX + f.dataWidth);
    }
    // The last tick stands at the end of the axis, in its 0.2 step.
    const int last = int(f.originX + std::lround(xMaximum / 0.2) * 0.2 * f.xScale);
    // The position is truncated, so it may come out one pixel short of the axis end. Rounding the
    // number of steps keeps 1.4 / 0.2 at 7 even if the quotient comes out slightly below it.
    QVERIFY(last >= f.originX + f.dataWidth - 1);
    // The tick is looked for above the horizontal axis, half a tick length up, where the axis line
    // itself cannot supply the black pixel.
    QCOMPARE(image.pixelColor(last, f.originY - f.tickLength / 2), QColor(Qt::black));
}

// The clipped column is 1 for a reading past the maximum, -1 for one before the minimum and 0 for
// one on or inside the limits. The read-out column shows the true value even when the marker is
// held at an edge.
void TestDrawing::clippedReadings_data()
{
    QTest::addColumn<PlotKind>("kind");
    QTest::addColumn<bool>("thou");
    QTest::addColumn<double>("value"); // inches
    QTest::addColumn<int>("clipped");
    QTest::addColumn<QString>("readout");
    // Load axis 0 ... 1.000 in; creep axis -0.020 ... 0.100 in.
    QTest::newRow("load past the maximum") << PlotKind::LoadTest << false << 1.5 << 1 << "1.00 T  1.500 inches";
    QTest::newRow("load past the maximum, thou") << PlotKind::LoadTest << true << 1.5 << 1 << "1.00 T  1500 thou";
    QTest::newRow("load on the maximum") << PlotKind::LoadTest << false << 1.0 << 0 << "1.00 T  1.000 inches";
    // The load axis starts at 0, so even a small negative movement is held at the top edge.
    QTest::newRow("load above zero") << PlotKind::LoadTest << false << -0.01 << -1 << "1.00 T  -0.010 inches";
    QTest::newRow("load inside") << PlotKind::LoadTest << false << 0.5 << 0 << "1.00 T  0.500 inches";
    QTest::newRow("creep past the maximum") << PlotKind::CreepTest << false << 0.15 << 1
                                            << "6 minutes  0.150 inches";
    QTest::newRow("creep past the maximum, thou") << PlotKind::CreepTest << true << 0.15 << 1 << "6 minutes  150 thou";
    QTest::newRow("creep below the minimum") << PlotKind::CreepTest << false << -0.03 << -1
                                             << "6 minutes  -0.030 inches";
    QTest::newRow("creep on the maximum") << PlotKind::CreepTest << false << 0.1 << 0 << "6 minutes  0.100 inches";
}

// Runs a reading outside the axis through painting and read-out: only its drawn position may be
// changed, not its value.
void TestDrawing::clippedReadings()
{
    QFETCH(PlotKind, kind);
    QFETCH(bool, thou);
    QFETCH(double, value);
    QFETCH(int, clipped);
    QFETCH(QString, readout);
    PlotOptions o;
    o.setIndex(PlotOption::LoadMovementMaximum, 0);  // 1.000
    o.setIndex(PlotOption::LoadMovementStep, 0);     // 0.250
    o.setIndex(PlotOption::CreepMovementMinimum, 1); // -0.020
    o.setIndex(PlotOption::CreepMovementMaximum, 0); // 0.100
    // In both data sets the reading under test is the second one, which is why point 1 is picked
    // below. The other readings lie inside the axes.
    const TestPlotData d =
        kind == PlotKind::LoadTest
            ? loadTest("Soil Nail", {{"AL", 0}, {"1.00T", value}, {"AL", 0.02}})
            : creepTest("Soil Nail", "Verification", "OK", {{"1", 0.0}, {"6", value}, {"60", 0.01}}, {});
    QImage image(QSize(900, 600), QImage::Format_RGB32);
    QPainter p(&image);
    const PlotView view{thou, false, true};
    // The frame returned is the one that was painted, so its positions can be used to find pixels
    // in the image.
    const PlotFrame f = paintPlot(p, image.rect(), kind, d, o, view);
    p.end();
    const PlotPoint pt = f.series.at(0).points.at(1);
    const double k = thou ? 1000 : 1;
    // The options stay the user's choice; the reading keeps its value.
    QCOMPARE(f.yMaximum, (kind == PlotKind::LoadTest ? 1.0 : 0.1) * k);
    QCOMPARE(pt.yValue, value * k);
    QCOMPARE(pt.clipped, clipped);
    // Clipping moves the marker to exactly the first or last row of the data area. Otherwise the
    // usual formula applies; the creep plot first adds the distance from its negative minimum to
    // zero.
    if (clipped > 0)
        QCOMPARE(pt.y, f.originY + f.dataHeight);
    else if (clipped < 0)
        QCOMPARE(pt.y, f.originY);
    else
        QCOMPARE(pt.y, kind == PlotKind::LoadTest ? int(f.originY + f.yScale * value * k)
                                                  : int(std::abs(f.yMinimum) * f.yScale + f.originY + f.yScale * value * k));
    // The marker of a held reading is a filled triangle inside the data area, its tip on the edge;
    // a reading inside the axis keeps its small open circle, which does not reach that far.
    const QColor inside = image.pixelColor(pt.x, pt.y - 4 * (clipped >= 0 ? 1 : -1));
    if (clipped != 0)
        QCOMPARE(inside, QColor(Qt::black));
    else
        QVERIFY(inside.lightness() > 128);
    // Pointing at a held marker must still work, and must give the real reading rather than the
    // edge value.
    const std::optional<PlotReadout> r = plotReadout(f, QPoint(pt.x, pt.y), thou);
    QVERIFY(r);
    QCOMPARE(r->text, readout);
}

// The maximum becomes the smallest item that holds the drawn readings, whatever the user chose:
// 0.324 inches gives index 0, and 0.121 gives 0.140 at index 2. The minimum stays the user's
// unless a reading lies below it; then -0.03 leads to -0.040 at index 2. If no item is large
// enough, the last one is taken.
void TestDrawing::reportOptions_data()
{
    QTest::addColumn<PlotKind>("kind");
    QTest::addColumn<bool>("thou");
    QTest::addColumn<QList<double>>("readings"); // inches: load steps at 1.00T, or creep test 1 (then test 2)
    QTest::addColumn<QString>("result1");        // creep test 1's result: "NG" draws test 2
    QTest::addColumn<int>("userMaximum");
    QTest::addColumn<int>("userMinimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<bool>("allHeld"); // no item holds every reading: some stay at an edge
    using L = QList<double>;
    QTest::newRow("load: the user's 8.000 holds, 1.000 is the smallest")
        << PlotKind::LoadTest << false << L{0.324} << "" << 7 << 3 << 0 << 3 << true;
    QTest::newRow("load: the user's 1.000 cuts off") << PlotKind::LoadTest << false << L{1.998} << "" << 0 << 3 << 1 << 3 << true;
    QTest::newRow("load thou") << PlotKind::LoadTest << true << L{1.998} << "" << 0 << 3 << 1 << 3 << true;
    QTest::newRow("load on an item") << PlotKind::LoadTest << false << L{3.0} << "" << 7 << 3 << 2 << 3 << true;
    QTest::newRow("load past every item") << PlotKind::LoadTest << false << L{9.5} << "" << 0 << 3 << 7 << 3 << false;
    // With nothing to show, the maximum goes to the smallest item and does not stay at the user's
    // index 5.
    QTest::newRow("load without readings") << PlotKind::LoadTest << false << L{} << "" << 5 << 3 << 0 << 3 << true;
    QTest::newRow("creep: the user's 0.100 cuts off")
        << PlotKind::CreepTest << false << L{0.0, 0.121} << "OK" << 0 << 3 << 2 << 3 << true;
    QTest::newRow("creep thou") << PlotKind::CreepTest << true << L{0.0, 0.121} << "OK" << 5 << 0 << 2 << 0 << true;
    QTest::newRow("creep below the user's minimum")
        << PlotKind::CreepTest << false << L{-0.03, 0.05} << "OK" << 5 << 0 << 0 << 2 << true;
    QTest::newRow("creep on a minimum item") << PlotKind::CreepTest << false << L{-0.02, 0.05} << "OK" << 5 << 0 << 0 << 1 << true;
    QTest::newRow("creep below every minimum") << PlotKind::CreepTest << false << L{-0.1} << "OK" << 5 << 0 << 0 << 3 << false;
    // An index of 0 would be enough for these readings, but the user's -0.020 already holds them
    // and is therefore kept.
    QTest::newRow("creep: the user's minimum holds") << PlotKind::CreepTest << false << L{0.0, 0.01} << "OK" << 5 << 1
                                                     << 0 << 1 << true;
    QTest::newRow("creep past every maximum") << PlotKind::CreepTest << false << L{0.0, 0.214} << "OK" << 0 << 3 << 5
                                              << 3 << false;
    // Test 2 of a passed proof test is not drawn, so its readings do not count; of a failed one they do.
    QTest::newRow("creep test 2 not drawn") << PlotKind::CreepTest << false << L{0.0, 0.05, 0.19} << "OK" << 5 << 3
                                            << 0 << 3 << true;
    // The same readings as in the row before: 0.19 belongs to test 2, which a failed proof test
    // draws, so the maximum rises from index 0 to the last item, 0.200.
    QTest::newRow("creep test 2 drawn") << PlotKind::CreepTest << false << L{0.0, 0.05, 0.19} << "NG" << 0 << 3 << 5
                                        << 3 << true;
}

// Checks the chosen indices first, and then builds a frame with them to confirm that they do what
// they were chosen for.
void TestDrawing::reportOptions()
{
    QFETCH(PlotKind, kind);
    QFETCH(bool, thou);
    QFETCH(QList<double>, readings);
    QFETCH(QString, result1);
    QFETCH(int, userMaximum);
    QFETCH(int, userMinimum);
    QFETCH(int, maximum);
    QFETCH(int, minimum);
    QFETCH(bool, allHeld);
    TestPlotData d;
    if (kind == PlotKind::LoadTest) {
        // Every reading becomes a step at the same load, since only the movement matters here. If
        // there are none, even the "AL" row is left out, so the record is completely empty.
        std::vector<std::pair<QString, double>> rows{{"AL", 0}};
        for (double v : readings)
            rows.push_back({"1.00T", v});
        d = loadTest("Soil Nail", readings.isEmpty() ? std::vector<std::pair<QString, double>>{} : rows);
    } else {
        // Two readings to test 1 (1 and 10 minutes), a third to test 2 (60 minutes).
        std::vector<Reading> hold1, hold2;
        // The ternary selects the list to append to. A reading's place in the table row fixes its
        // hold and its time, so a row can have three readings at most without repeating a time.
        for (int i = 0; i < readings.size(); ++i)
            (i < 2 ? hold1 : hold2).push_back({i == 0 ? "1" : i == 1 ? "10" : "60", readings[i]});
        d = creepTest("Soil Nail", "Proof", result1, hold1, hold2);
    }
    PlotOptions user;
    // The step and the creep line width are moved off their defaults, so that the loop further
    // down can tell options that were left alone from options that were reset.
    user.setIndex(PlotOption::LoadMovementStep, 0);
    user.setIndex(PlotOption::CreepLineThickness, 0);
    user.setIndex(kind == PlotKind::LoadTest ? PlotOption::LoadMovementMaximum : PlotOption::CreepMovementMaximum,
                  userMaximum);
    // Set for the load plot as well, where the table expects it back unchanged.
    user.setIndex(PlotOption::CreepMovementMinimum, userMinimum);
    const PlotOptions chosen = reportPlotOptions(d, user, thou);
    const PlotOption max =
        kind == PlotKind::LoadTest ? PlotOption::LoadMovementMaximum : PlotOption::CreepMovementMaximum;
    QCOMPARE(chosen.index(max), maximum);
    QCOMPARE(chosen.index(PlotOption::CreepMovementMinimum), minimum);
    // Steps and line widths stay the user's.
    for (PlotOption o : {PlotOption::LoadMovementStep, PlotOption::CreepMovementStep, PlotOption::LoadLineThickness,
                         PlotOption::CreepLineThickness, PlotOption::CreepRateLineThickness})
        QCOMPARE(chosen.index(o), user.index(o));
    // Drawn with the chosen options, a reading is held at an edge only when no item holds it.
    const PlotFrame f = plotFrame(kind, d, chosen, {thou, true, true}, QSize(900, 600));
    bool anyClipped = false;
    for (const PlotSeries &s : f.series)
        for (const PlotPoint &p : s.points)
            anyClipped = anyClipped || p.clipped != 0;
    // Only the rows whose readings go beyond the last item may have a marker held at an edge.
    QCOMPARE(!anyClipped, allHeld);
}

void TestDrawing::noFitNoLine()
{
    // A failed proof test whose extended creep also failed: the rate criterion was never evaluated.
    TestPlotData d = creepTest("Soil Nail", "Proof", "NG", kHold1, kHold2);
    // Counts pixels of exactly the best fit colour; each match adds 1, since a bool converts to an
    // int. It works as a test for the line because nothing else in this plot may use pure blue.
    const auto bluePixels = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == QColor(0, 0, 255);
        return n;
    };
    QImage image(QSize(900, 600), QImage::Format_RGB32);
    // Both rounds paint on the same image, the fitted one first. The second round finds no blue
    // only if painting clears the surface before it draws.
    for (bool fitted : {true, false}) {
        // The flag and the numbers change together, so the second round looks like a record whose
        // fit was never made: zeros that would otherwise draw a line along the zero rate.
        d.creepRateFitted = fitted;
        d.creepRateSlope = fitted ? -0.00001 : 0;
        d.creepRateIntercept = fitted ? 0.0008 : 0;
        d.creepRateR = fitted ? -0.9 : 0;
        QPainter p(&image);
        const PlotFrame f = paintPlot(p, image.rect(), PlotKind::CreepRate, d, PlotOptions(), {});
        p.end();
        QCOMPARE(f.bestFit.empty(), !fitted);
        QCOMPARE(f.bestFitCaption2.isEmpty(), !fitted);
        QCOMPARE(f.bestFitCaption1.isEmpty(), !fitted);
        // The curves of both tests are drawn either way.
        QVERIFY(f.findSeries("test2"));
        QCOMPARE(bluePixels(image) > 0, fitted);
    }
}

// The readings divided by 100 give rates of -0.0002, 0.0006 and 0.0001, and those of the second
// hold lie in between. The vertical axis is therefore known in advance: it runs from -0.0002 to
// 0.0006 and does not depend on the plot options.
void TestDrawing::rateFrame()
{
    QFETCH(QString, type);
    QFETCH(QString, result1);
    QFETCH(bool, thou);
    QFETCH(QString, bestFitAfter);
    std::vector<Reading> hold1{{"1", -0.02}, {"2", 0.06}, {"10", 0.01}};
    TestPlotData d = creepTest("Soil Nail", type, result1, hold1, kHold2);
    const QSize size(800, 500);
    const QImage device(size, QImage::Format_RGB32);
    const PlotFrame f = plotFrame(PlotKind::CreepRate, d, PlotOptions(), {thou, true, true}, size, &device);
    const Geometry g = geometry(device);
    const double k = thou ? 1000 : 1;
    QCOMPARE(f.plotTitle, QStringLiteral("CREEP RATE"));
    QCOMPARE(f.yLabelFormat, QStringLiteral("0.000E+0"));
    QCOMPARE(f.yAxisTitle, thou ? QStringLiteral("Rate (thou per minute)") : QStringLiteral("Rate (inches per minute)"));
    QCOMPARE(f.yMinimum, -0.0002 * k);
    QCOMPARE(f.yMaximum, 0.0006 * k);
    // The axis spans 0.0008, so a data height of 408 pixels gives 510000 pixels for a rate of 1
    // inch per minute. The comparison below allows for the last binary digits of the span.
    const double ys = g.dataHeight / (0.0008 * k);
    QVERIFY(std::abs(f.yScale - ys) < 1e-9 * ys);
    const auto py = [&](double r) { return int(std::abs(f.yMinimum) * f.yScale + g.originY + f.yScale * r); };
    // Zero a quarter of the way down.
    QCOMPARE(py(0), int(g.originY + g.dataHeight / 4.0 + 1e-9));
    const PlotSeries *t1 = f.findSeries("test1");
    QVERIFY(t1);
    QCOMPARE(t1->points.size(), size_t(3));
    QCOMPARE(t1->points[1].yValue, 0.0006 * k);
    QCOMPARE(t1->points[1].x, int(std::log10(2.0) * (g.dataWidth / 2.0) + g.originX));
    QCOMPARE(t1->points[1].y, py(0.0006 * k));
    QCOMPARE(f.bestFitAfter, bestFitAfter);
    // A passed proof test has no best fit line, so the remaining checks would read from an empty
    // list.
    if (bestFitAfter.isEmpty()) {
        QVERIFY(f.bestFit.empty());
        return;
    }
    // The line is given as ten points and not just its two ends, because a straight line in time
    // is curved on a logarithmic axis.
    QCOMPARE(f.bestFit.size(), size_t(10));
    QCOMPARE(f.bestFit.front().xValue, 6.0);
    QCOMPARE(f.bestFit.back().xValue, 60.0);
    // The fit at 60 minutes: 0.0002 inches per minute, or 0.2 in thou. The conversion is applied
    // to the finished rate.
    const double r60 = (-0.00001 * 60 + 0.0008) * k;
    QCOMPARE(f.bestFit.back().y, py(r60));
    QCOMPARE(f.bestFitCaption1, QStringLiteral("Best fit line 6 to 60 minutes"));
    // The slope is shown in inches even when the plot is in thou, since the row in thou expects
    // the same text. The last number is the square of -0.90.
    QCOMPARE(f.bestFitCaption2, QStringLiteral("Slope = -0.000010  r = -0.90  r² = 0.81"));
}

void TestDrawing::optionsChangeFrame()
{
    const QSize size(900, 600);
    const QImage device(size, QImage::Format_RGB32);
    // The movement is half of the smallest maximum, so it is expected halfway down the data area.
    const TestPlotData d = loadTest("Soil Nail", {{"AL", 0}, {"1.00", 0.5}});
    PlotOptions o;
    o.setIndex(PlotOption::LoadMovementMaximum, 0); // 1.000
    o.setIndex(PlotOption::LoadMovementStep, 0);    // 0.250
    o.setIndex(PlotOption::LoadLineThickness, 0);
    const PlotFrame f = plotFrame(PlotKind::LoadTest, d, o, {false, true, true}, size, &device);
    QCOMPARE(f.yMaximum, 1.0);
    QCOMPARE(f.yStep, 0.25);
    // With a maximum of 1.000 inch the number of pixels per inch is simply the data height.
    QCOMPARE(f.yScale, double(geometry(device).dataHeight));
    QCOMPARE(f.series[0].penWidth, 1);
    QCOMPARE(f.series[0].points[1].y, int(geometry(device).originY + geometry(device).dataHeight * 0.5));
    // No selection: nothing but the white surface.
    o.setIndex(PlotOption::LoadMovementStep, -1);
    QVERIFY(!plotFrame(PlotKind::LoadTest, d, o, {}, size, &device).valid);
    // The same rule for the creep plot: one axis option without a selection is enough to make the
    // frame invalid, though the others still have their defaults.
    PlotOptions c;
    c.setIndex(PlotOption::CreepMovementMinimum, -1);
    QVERIFY(!plotFrame(PlotKind::CreepTest, d, c, {}, size, &device).valid);
}

void TestDrawing::readingsBelowOneMinuteLeftOut()
{
    // An empty time, a time of 0 and one that is no number have no place on the logarithmic axis.
    const std::vector<Reading> hold1{{"", 0.001}, {"0", 0.002}, {"x", 0.002}, {"1", 0.003}, {"10", 0.004}};
    TestPlotData d = creepTest("Ground Anchor", "Proof", "OK", hold1, {});
    // The arrays count from 1, so index 4 is the reading at 1 minute. It keeps its movement and
    // loses its rate, which makes the two plots differ in the points they can show.
    d.creepRate[1][4] = std::nan(""); // a reading without a rate
    const QImage device(QSize(900, 600), QImage::Format_RGB32);
    // Both plots use the same time axis and must drop the same three times, whose logarithm is
    // minus infinity or has no number to start from.
    for (PlotKind kind : {PlotKind::CreepTest, PlotKind::CreepRate}) {
        const PlotFrame f = plotFrame(kind, d, PlotOptions(), {}, device.size(), &device);
        const PlotSeries *t1 = f.findSeries("test1");
        QVERIFY(t1);
        QList<double> times;
        for (const PlotPoint &p : t1->points) {
            times << p.xValue;
            QVERIFY(p.x >= f.originX && p.x <= f.originX + f.dataWidth);
        }
        // The creep plot keeps 1 and 10 minutes. The rate plot also loses the 1 minute reading,
        // because it has no rate.
        QCOMPARE(times, kind == PlotKind::CreepTest ? QList<double>({1, 10}) : QList<double>({10}));
        // Nothing hangs at a pixel that came from minus infinity.
        QVERIFY(!plotReadout(f, QPoint(f.originX, f.originY), false) || kind == PlotKind::CreepTest);
    }
}

void TestDrawing::rangeWithoutBaseNotDrawn()
{
    // Test 1 of a failed anchor has no reading at 1 minute: range 1 has no base, range 2 has one.
    const std::vector<Reading> hold1{{"2", 0.004}, {"6", 0.010}, {"10", 0.015}};
    const TestPlotData d = creepTest("Ground Anchor", "Proof", "NG", hold1, kHold2);
    const QImage device(QSize(900, 600), QImage::Format_RGB32);
    const PlotFrame f = plotFrame(PlotKind::CreepTest, d, PlotOptions(), {}, device.size(), &device);
    // Of the two ranges a failed anchor proof test normally shows, only 6 to 60 minutes is left.
    // Its base is the 0.010 read at 6 minutes; no base is taken from a neighbouring reading for
    // the other.
    QCOMPARE(f.ranges.size(), size_t(1));
    QCOMPARE(f.ranges[0].start, 6);
    QCOMPARE(f.ranges[0].base, 0.010);
    // Where range 1's bar would stand there is no read-out.
    const int left = int(std::log10(10.0) * f.xScale + f.originX - 2);
    // Goes down the column where the bar for 10 minutes would stand. Other read-outs are allowed
    // on the way, since test 1 has a point at 10 minutes.
    for (int y = f.originY; y < f.originY + f.dataHeight; y += 2) {
        const auto r = plotReadout(f, QPoint(left + 2, y), false);
        QVERIFY(!r || !r->text.startsWith(QStringLiteral("Creep Allowable Range 1 ")));
    }
}

void TestDrawing::minimumSurface()
{
    // Serves only to measure text, so its size does not matter; the sizes under test are passed on
    // their own.
    const QImage device(QSize(10, 10), QImage::Format_RGB32);
    // The minimum is exact for this plot: it leaves a data area of 1 by 1 pixel, and taking one
    // pixel off each side must bring both below 1.
    const QSize m = minimumPlotSurface(&device);
    // An empty record is enough, because the size of the data area depends on the surface and the
    // font and not on the readings.
    const TestPlotData d;
    const PlotFrame atMin = plotFrame(PlotKind::LoadTest, d, PlotOptions(), {}, m, &device);
    QCOMPARE(atMin.dataWidth, 1);
    QCOMPARE(atMin.dataHeight, 1);
    const PlotFrame below = plotFrame(PlotKind::LoadTest, d, PlotOptions(), {}, m - QSize(1, 1), &device);
    QVERIFY(below.dataWidth < 1);
    QVERIFY(below.dataHeight < 1);
}

// The texts pin the number formats: 0.0123 inches becomes "12 thou" without decimals, and a rate
// of 0.050 / 100 is written 5.000E-4. For ranges the index counts the ranges drawn, so index 1 is
// the one from 6 to 60 minutes.
void TestDrawing::readouts_data()
{
    QTest::addColumn<PlotKind>("kind");
    QTest::addColumn<bool>("thou");
    QTest::addColumn<QString>("target"); // series name or "range1"/"range2"
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("load inches") << PlotKind::LoadTest << false << "load" << 1 << "1.00 T  0.125 inches";
    QTest::newRow("load thou") << PlotKind::LoadTest << true << "load" << 2 << "0.50 T  12 thou";
    QTest::newRow("creep test 2 thou") << PlotKind::CreepTest << true << "test2" << 1 << "30 minutes  40 thou";
    QTest::newRow("creep test 1 inches") << PlotKind::CreepTest << false << "test1" << 5 << "10 minutes  0.015 inches";
    QTest::newRow("range 1 anchor") << PlotKind::CreepTest << false << "range1" << 0
                                    << "Creep Allowable Range 1 to 10 to minutes = 0.040 inches";
    QTest::newRow("range 2 thou") << PlotKind::CreepTest << true << "range2" << 1
                                  << "Creep Allowable Range 6 to 60 to minutes = 80 thou";
    QTest::newRow("rate thou") << PlotKind::CreepRate << true << "test1" << 0 << "1 minutes  1.200E-1 thou per min";
    QTest::newRow("rate inches") << PlotKind::CreepRate << false << "test2" << 2
                                 << "60 minutes  5.000E-4 inches per min";
}

// Uses a failed anchor proof test for the creep and rate rows, because that one draws both tests
// and both ranges and so offers every target in the table.
void TestDrawing::readouts()
{
    QFETCH(PlotKind, kind);
    QFETCH(bool, thou);
    QFETCH(QString, target);
    QFETCH(int, index);
    QFETCH(QString, text);
    TestPlotData d;
    if (kind == PlotKind::LoadTest) {
        d = loadTest("Soil Nail", {{"AL", 0}, {"1.00", 0.125}, {"0.50", 0.0123}});
    } else {
        std::vector<Reading> hold1 = kHold1;
        // Works on a copy, since the shared hold is constant. The first reading becomes 0.012 so
        // that its rate is not zero: 0.012 / 100 * 1000 = 0.12 thou per minute, shown as 1.200E-1.
        hold1[0].value = 0.012;
        d = creepTest("Ground Anchor", "Proof", "NG", hold1, kHold2);
    }
    const QImage device(QSize(900, 600), QImage::Format_RGB32);
    const PlotFrame f = plotFrame(kind, d, PlotOptions(), {thou, true, true}, device.size(), &device);
    QPoint at;
    if (target.startsWith("range")) {
        const CreepRange &r = f.ranges.at(size_t(index));
        // The bar starts 2 pixels left of its end time, so this is 2 pixels right of it, on the
        // bar's lower edge.
        at = QPoint(r.left + 4, r.bottom); // edges included
    } else {
        const PlotPoint &p = f.findSeries(target)->points.at(size_t(index));
        // Points slightly beside the marker, about 2.2 pixels away, to show that a read-out does
        // not need an exact hit.
        at = QPoint(p.x + 2, p.y - 1);
    }
    const std::optional<PlotReadout> r = plotReadout(f, at, thou);
    QVERIFY(r);
    QCOMPARE(r->text, text);
    // Far from every point and bar: no read-out.
    QVERIFY(!plotReadout(f, QPoint(f.width - 2, 2), thou));
}

// Paints the same image three times, with the grid, without it and with an option unselected, and
// looks at single pixels after each pass.
void TestDrawing::paintedPixels()
{
    QImage image(QSize(600, 400), QImage::Format_RGB32);
    const TestPlotData d = loadTest("Soil Nail", {{"AL", 0}, {"0.50", 2.0}, {"1.00", 4.0}, {"AL", 1.0}});
    PlotView view;
    QPainter p(&image);
    PlotFrame f = paintPlot(p, image.rect(), PlotKind::LoadTest, d, PlotOptions(), view);
    p.end();
    QVERIFY(f.valid);
    QCOMPARE(image.pixelColor(f.originX, f.originY + f.dataHeight / 2), QColor(Qt::black)); // vertical axis
    QCOMPARE(image.pixelColor(f.originX + f.dataWidth / 2, f.originY), QColor(Qt::black));  // horizontal axis
    // A grid line at the second load tick (0.2), silver.
    const int gx = int(f.originX + 0.2 * f.xScale);
    // Taken 3 pixels above the bottom, which keeps clear of the horizontal grid line at the axis
    // maximum. The curve is not in the way either, as its largest movement is 4 of 8 inches.
    QCOMPARE(image.pixelColor(gx, f.originY + f.dataHeight - 3), QColor(192, 192, 192));
    // Grid off: white there.
    view.grid = false;
    // A new painter is needed because the first one has been ended; it had to be, so that the
    // pixels above could be read.
    QPainter p2(&image);
    paintPlot(p2, image.rect(), PlotKind::LoadTest, d, PlotOptions(), view);
    p2.end();
    QCOMPARE(image.pixelColor(gx, f.originY + f.dataHeight - 3), QColor(Qt::white));
    // An option that has no selection leaves the whole surface white.
    PlotOptions none;
    none.setIndex(PlotOption::LoadMovementMaximum, -1);
    QPainter p3(&image);
    paintPlot(p3, image.rect(), PlotKind::LoadTest, d, none, view);
    p3.end();
    // The whole picture is compared, so a single leftover pixel of axis, text or curve fails the
    // test. Both images need the same size and format to count as equal.
    QImage white(image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QCOMPARE(image, white);
}

void TestDrawing::readoutBoxPlacement()
{
    QImage image(QSize(600, 400), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Only the size is filled in: the box is placed from the anchor and the surface, without any
    // plot data.
    PlotFrame f;
    f.width = 600;
    f.height = 400;
    // Close to white but not equal to it, so an exact comparison can tell the box from its
    // surroundings.
    const QColor tip(255, 255, 225);
    QPainter p(&image);
    // The three anchors stand for open space, the right edge and the bottom right corner. They are
    // far enough apart for each box to be checked by itself: the second opens downwards from 100
    // and the third upwards from 395.
    paintReadout(p, image.rect(), f, {QPoint(100, 200), "1.00 T  0.125 inches"}, tip);
    paintReadout(p, image.rect(), f, {QPoint(590, 100), "1.00 T  0.125 inches"}, tip);
    paintReadout(p, image.rect(), f, {QPoint(590, 395), "1.00 T  1.998 inches"}, tip);
    p.end();
    // Away from the edge the box opens above and to the right of the point ...
    QCOMPARE(image.pixelColor(104, 196), tip);
    QCOMPARE(image.pixelColor(96, 196), QColor(Qt::white));
    // ... near the right edge below and to the left.
    QCOMPARE(image.pixelColor(586, 104), tip);
    QCOMPARE(image.pixelColor(586, 96), QColor(Qt::white));
    // ... and above and to the left when there is no room below (a reading held at the bottom edge).
    QCOMPARE(image.pixelColor(586, 390), tip);
    QCOMPARE(image.pixelColor(586, 398), QColor(Qt::white));
}

// Needs the GUI form of the test main function, because font metrics and text painting require an
// application object. The generated file is included below since the Q_OBJECT class stands in this
// source file.
QTEST_MAIN(TestDrawing)
#include "tst_drawing.moc"
