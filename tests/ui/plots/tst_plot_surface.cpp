// The plot surface the plot window and the calibration editor share: Zoom Fit, Zoom In
// and Out with their limits, the view centred or at the top left, the read-out of the
// point under the mouse and what a surface shows while nothing may be drawn.
#include "support/TestSupport.h"
#include "ui/plots/PlotSurface.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {

// A plot of a few points: filled red while drawn; the read-out names the point within 3 px.
class FakeSurface : public TPlotSurface {
public:
    using TPlotSurface::setKeepsLastDrawing;
    bool drawing = true;
    std::vector<QPoint> points{{40, 60}, {120, 30}};
    int computed = 0;

protected:
    bool mayDraw() const override { return drawing; }
    void computeFrame() override
    {
        ++computed;
        frame_ = size();
    }
    QSize frameSize() const override { return frame_; }
    std::optional<PlotReadout> readoutAt(QPoint pos) const override
    {
        for (const QPoint &p : points)
            if ((pos - p).manhattanLength() <= 3)
                return PlotReadout{p, QStringLiteral("%1 psi").arg(p.x())};
        return std::nullopt;
    }
    void paintFrame(QPainter &painter) const override { painter.fillRect(rect(), Qt::red); }

private:
    QSize frame_;
};

// A scroll area without a frame (its viewport is its size) holding a surface of its own.
struct Area {
    QScrollArea area;
    QWidget *content = new QWidget;
    int resized = 0;
    PlotZoom zoom;

    Area(QSize viewport, QSize minimum)
        : zoom(&area, content, [minimum] { return minimum; }, [this] { ++resized; })
    {
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(false);
        area.setAlignment(Qt::AlignCenter);
        area.setWidget(content);
        area.resize(viewport);
        area.show();
        QApplication::processEvents();
    }
    // Where in the surface the middle of the view lies.
    QPoint viewCentre() const
    {
        return content->mapFrom(area.viewport(), area.viewport()->rect().center());
    }
};

} // namespace

Q_DECLARE_METATYPE(QSize)

class TestPlotSurface : public QObject {
    Q_OBJECT
private slots:
    void zoomFit_data();
    void zoomFit();
    void zoomSteps_data();
    void zoomSteps();
    void zoomLimits_data();
    void zoomLimits();
    void readoutFollowsTheMouse();
    void whileNothingMayBeDrawn_data();
    void whileNothingMayBeDrawn();
};

void TestPlotSurface::zoomFit_data()
{
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("readable");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("the margin left each way") << QSize(600, 400) << QSize(100, 80) << QSize() << QSize(550, 350);
    QTest::newRow("the minimum wins") << QSize(120, 100) << QSize(200, 150) << QSize() << QSize(200, 150);
    QTest::newRow("one side at its minimum") << QSize(600, 120) << QSize(100, 150) << QSize() << QSize(550, 150);
    QTest::newRow("readable titles win") << QSize(600, 400) << QSize(100, 80) << QSize(700, 300) << QSize(700, 350);
    QTest::newRow("readable height only") << QSize(600, 400) << QSize(100, 80) << QSize(0, 900) << QSize(550, 900);
}

void TestPlotSurface::zoomFit()
{
    QFETCH(QSize, viewport);
    QFETCH(QSize, minimum);
    QFETCH(QSize, readable);
    QFETCH(QSize, fitted);
    QCOMPARE(fittedPlotSurface(viewport, minimum, readable), fitted);
    Area a(viewport, minimum);
    a.zoom.fit(readable);
    QCOMPARE(a.zoom.size(), fitted);
    QCOMPARE(a.content->size(), fitted);
    QCOMPARE(a.resized, 1);
}

void TestPlotSurface::zoomSteps_data()
{
    QTest::addColumn<bool>("centred");
    QTest::newRow("plot window: top left") << false;
    QTest::newRow("calibration plot: centred") << true;
}

void TestPlotSurface::zoomSteps()
{
    QFETCH(bool, centred);
    Area a(QSize(600, 400), QSize(100, 80));
    a.zoom.setCentred(centred);
    a.zoom.fit();
    QCOMPARE(a.zoom.size(), QSize(550, 350));
    // Smaller than the view: the scroll area centres it whatever the rule.
    QCOMPARE(a.content->pos(), QPoint(25, 25));

    // 10 % per step, truncated: 550x350, 605x385, 665x423, 731x465.
    const QSize sizes[] = {{605, 385}, {665, 423}, {731, 465}};
    for (const QSize &s : sizes) {
        a.zoom.zoomIn();
        QCOMPARE(a.zoom.size(), s);
        // The scroll bars a larger surface needs come on a queued call.
        QApplication::processEvents();
    }
    QApplication::processEvents();
    const QPoint middle = a.viewCentre();
    if (centred) {
        QVERIFY2(std::abs(middle.x() - 731 / 2) <= 1 && std::abs(middle.y() - 465 / 2) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(middle.x()).arg(middle.y())));
    } else {
        QCOMPARE(a.area.horizontalScrollBar()->value(), 0);
        QCOMPARE(a.area.verticalScrollBar()->value(), 0);
        QCOMPARE(a.content->mapFrom(a.area.viewport(), QPoint(0, 0)), QPoint(0, 0));
    }
    a.zoom.zoomOut();
    QCOMPARE(a.zoom.size(), QSize(657, 418));
    QCOMPARE(a.resized, 5);
}

void TestPlotSurface::zoomLimits_data()
{
    QTest::addColumn<QSize>("start");
    QTest::addColumn<bool>("in");
    QTest::addColumn<QSize>("after");
    QTest::newRow("in up to the ceiling") << QSize(14895, 100) << true << QSize(16384, 110);
    QTest::newRow("in past the ceiling is ignored") << QSize(14896, 100) << true << QSize(14896, 100);
    QTest::newRow("in past the ceiling upwards is ignored") << QSize(100, 14896) << true << QSize(100, 14896);
    QTest::newRow("out to the minimum") << QSize(223, 178) << false << QSize(200, 160);
    QTest::newRow("out below the minimum width is ignored") << QSize(222, 400) << false << QSize(222, 400);
    QTest::newRow("out below the minimum height is ignored") << QSize(400, 177) << false << QSize(400, 177);
}

void TestPlotSurface::zoomLimits()
{
    QFETCH(QSize, start);
    QFETCH(bool, in);
    QFETCH(QSize, after);
    Area a(QSize(600, 400), QSize(200, 160));
    a.zoom.setSize(start);
    in ? a.zoom.zoomIn() : a.zoom.zoomOut();
    QCOMPARE(a.zoom.size(), after);
}

void TestPlotSurface::readoutFollowsTheMouse()
{
    FakeSurface s;
    s.resize(200, 100);
    s.show();
    QVERIFY(s.redraw());
    s.mouseAt(QPoint(41, 58));
    QVERIFY(s.readoutShowing());
    QCOMPARE(s.readout()->text, QStringLiteral("40 psi"));
    QCOMPARE(s.readout()->anchor, QPoint(40, 60));
    // The box hangs above and to the right of the point, in the tool tips' colour.
    const QImage shot = s.grab().toImage();
    QCOMPARE(shot.pixelColor(41, 58), QToolTip::palette().color(QPalette::ToolTipBase));
    QCOMPARE(shot.pixelColor(35, 65), QColor(Qt::red));
    s.mouseAt(QPoint(80, 80));
    QVERIFY(!s.readoutShowing());
    s.mouseAt(QPoint(120, 33));
    QCOMPARE(s.readout()->text, QStringLiteral("120 psi"));
    // A redraw erases the read-out.
    QVERIFY(s.redraw());
    QVERIFY(!s.readoutShowing());
    // While nothing may be drawn the mouse shows nothing.
    s.drawing = false;
    QVERIFY(!s.redraw());
    s.mouseAt(QPoint(40, 60));
    QVERIFY(!s.readoutShowing());
}

void TestPlotSurface::whileNothingMayBeDrawn_data()
{
    QTest::addColumn<bool>("keepsLast");
    QTest::addColumn<bool>("resized");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("plot window: the last drawing stays") << true << false << QColor(Qt::red);
    QTest::newRow("plot window: resized, white") << true << true << QColor(Qt::white);
    QTest::newRow("calibration plot: white") << false << false << QColor(Qt::white);
}

void TestPlotSurface::whileNothingMayBeDrawn()
{
    QFETCH(bool, keepsLast);
    QFETCH(bool, resized);
    QFETCH(QColor, colour);
    FakeSurface s;
    s.setKeepsLastDrawing(keepsLast);
    s.resize(200, 100);
    s.show();
    QVERIFY(s.redraw());
    QCOMPARE(s.grab().toImage().pixelColor(10, 10), QColor(Qt::red));
    s.drawing = false;
    QVERIFY(!s.redraw());
    if (resized)
        s.resize(210, 100);
    QCOMPARE(s.grab().toImage().pixelColor(10, 10), colour);
    // Allowed again, the next paint draws it.
    s.drawing = true;
    const int before = s.computed;
    QCOMPARE(s.grab().toImage().pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(s.computed, before + 1);
}

QTEST_MAIN(TestPlotSurface)
#include "tst_plot_surface.moc"
