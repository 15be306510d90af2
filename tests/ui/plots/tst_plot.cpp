// The plot panel and the plot options window: views, switches, zoom, vertical scale,
// the options' effect, read-outs and the main window's copies of the commands.
#include "model/TestRecord.h"
#include "storage/DataPacket.h"
#include "support/DataWithPass.h"
#include "support/TestSupport.h"
#include "ui/commands/Actions.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/Program.h"
#include "ui/UiTestSupport.h"
#include "ui/plots/Plot.h"
#include "ui/plots/PlotOptions.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

using namespace Dorvo;

namespace {

// The main window's copies, as plain actions.
struct Copies {
    // The menu is the parent of the actions it creates, so the pointers in the action set are good
    // for as long as this object lives.
    QMenu menu;
    PlotActions actions;
    Copies()
    {
        // The loop takes the pointers by reference because it fills the slots themselves.
        for (auto *list : {&actions.views, &actions.popupViews})
            for (QAction *&a : *list)
                a = menu.addAction(QStringLiteral("view"));
        // Every command gets the same placeholder caption, which matches none of the panel's. A
        // test that later finds the right caption on a copy therefore knows that attachActions()
        // or a switch wrote it.
        for (QAction **a : {&actions.options, &actions.showGrid, &actions.showRebound, &actions.fit, &actions.zoomIn,
                            &actions.zoomOut, &actions.scaleUp, &actions.scaleDown, &actions.toolOptions,
                            &actions.toolShowGrid, &actions.toolShowRebound, &actions.toolScaleUp,
                            &actions.toolScaleDown, &actions.toolZoomIn, &actions.toolZoomOut, &actions.toolZoomFit})
            *a = menu.addAction(QStringLiteral("Show &Grid"));
    }
};

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every row
// starts with a new panel and an empty data module, and no option, zoom or view carries over.
class TestPlot : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void creation();
    void views_data();
    void views();
    void switchesStayInStep();
    void zoomAndFit();
    void fitKeepsTitlesWhole_data();
    void fitKeepsTitlesWhole();
    void zoomLimits();
    void scaleCommands();
    void optionsWindowUnits();
    void optionChoiceRedraws();
    void drawsCurrentRecord_data();
    void drawsCurrentRecord();
    void readoutErasedByNextMove();
    void readingsPastTheScaleStayOnScreen();
    void bestFitOnlyWhenFitted_data();
    void bestFitOnlyWhenFitted();
    void noDrawingDuringBatch();
    void mainWindowFollowsThePanel();

private:
    void openDemo(const QString &wall, const QString &test);

    std::unique_ptr<Test::DataWithPass> data;
    std::unique_ptr<TFormPlot> plot;
};

// The size is fixed and the window exposed before a test starts, because the zoom and fit checks
// compute their expected pixels from the laid-out viewport.
void TestPlot::init()
{
    data = std::make_unique<Test::DataWithPass>();
    plot = std::make_unique<TFormPlot>(*data);
    plot->resize(900, 700);
    plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
}

// The panel was built on a reference to the data module, so it has to go first.
void TestPlot::cleanup()
{
    plot.reset();
    data.reset();
}

// Both keys are needed: A_001 exists under wall 01E-0021 and under 01E-0105. The sample is only
// read here, so no copy is made. A failed locate is recorded but returns from this helper alone,
// not from the test that called it.
void TestPlot::openDemo(const QString &wall, const QString &test)
{
    DataPacket::readFile(data->ClientDataSetDorvo, QStringLiteral(DORVO_SAMPLES "/demo.dorvo"));
    QVERIFY(data->ClientDataSetDorvo.locate({"WallID", "TestID"}, {wall, test}));
    plot->redrawAll();
}

void TestPlot::creation()
{
    QCOMPARE(plot->view(), TFormPlot::View::LoadTest);
    QVERIFY(plot->MenuItemPlotLoadTest->isChecked());
    QVERIFY(plot->PopupMenuPlotItems[0]->isChecked());
    // The captions name what the next click will do, so "Hide" means that the lines are showing
    // now.
    QCOMPARE(plot->MenuItemPlotShowGrid->text(), QStringLiteral("Hide &Grid Lines"));
    QCOMPARE(plot->MenuItemPlotShowRebound->text(), QStringLiteral("Hide Re&bound Lines"));
    QCOMPARE(plot->ToolButtonPlotShowGrid->toolTip(), QStringLiteral("Hide Grid Lines"));
    QCOMPARE(plot->MenuItemViewToolBar->text(), QStringLiteral("Hide &Tool Bar"));
    QVERIFY(plot->MenuItemViewButtonSizeMedium->isChecked());
    QCOMPARE(plot->MenuItemPlotBothTests->text(), QStringLiteral("Creep Test  &and Creep Rate"));
    QCOMPARE(plot->MenuItemPlotBothTests->shortcut(), QKeySequence(Qt::Key_F4));
    QCOMPARE(plot->ToolButtonPlotScaleVerUp->toolTip(), QStringLiteral("Scale Vertical Up "));
    for (QAction *a : {plot->ToolButtonPlotZoomIn, plot->ToolButtonPlotZoomOut, plot->ToolButtonPlotZoomFit})
        QVERIFY(!a->isVisible());
    // Without a file the load plot still shows its frame (axes only).
    QVERIFY(plot->PaintBoxLoadTest->frame().valid);
    // The series is there even without a record, only with no points; front() relies on that.
    QVERIFY(plot->PaintBoxLoadTest->frame().series.front().points.empty());

    // The same command hides and shows the bar. The button size menu goes with it, as it has
    // nothing to act on while the bar is hidden.
    plot->MenuItemViewToolBarClick();
    QCOMPARE(plot->MenuItemViewToolBar->text(), QStringLiteral("Show &Tool Bar"));
    QVERIFY(!plot->PanelToolBar->isVisible());
    QVERIFY(!plot->MenuItemViewButtonSize->menuAction()->isVisible());
    plot->MenuItemViewToolBarClick();
    plot->MenuItemViewButtonSizeClick(TFormPlot::ButtonSize::Large);
    // Large buttons make the bar 78 pixels high plus its margins; the top margin is counted twice,
    // so the bottom one is taken to be equal.
    QCOMPARE(plot->PanelToolBar->height(), 70 + 8 + 2 * plot->PanelToolBar->contentsMargins().top());
    QCOMPARE(plot->ToolBarPlot->iconSize(), QSize(64, 64));
}

void TestPlot::views_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("load");
    QTest::addColumn<bool>("creep");
    QTest::addColumn<bool>("rate");
    QTest::addColumn<bool>("rebound");
    QTest::addColumn<bool>("scale");
    QTest::addColumn<QStringList>("groups"); // shown, from the top
    QTest::addColumn<QString>("focus");
    // The number in each row is both the TFormPlot::View value and the index into the action
    // arrays. The rebound switch belongs to the load view and the combined view, while the
    // vertical scale commands are missing from the combined view only.
    QTest::newRow("load") << 0 << true << false << false << true << true << QStringList{"GroupBoxLoadTest"}
                          << "ComboBoxLoadMovementMaximum";
    QTest::newRow("creep") << 1 << false << true << false << false << true << QStringList{"GroupBoxCreepTest"}
                           << "ComboBoxCreepMovementMaximum";
    QTest::newRow("rate") << 2 << false << false << true << false << true << QStringList{"GroupBoxCreepRate"}
                          << "ComboBoxCreepRateLineThickness";
    QTest::newRow("both") << 3 << false << true << true << true << false
                          << QStringList{"GroupBoxCreepTest", "GroupBoxCreepRate"} << "ComboBoxCreepMovementMinimum";
}

void TestPlot::views()
{
    QFETCH(int, view);
    QFETCH(bool, load);
    QFETCH(bool, creep);
    QFETCH(bool, rate);
    QFETCH(bool, rebound);
    QFETCH(bool, scale);
    QFETCH(QStringList, groups);
    QFETCH(QString, focus);
    Copies copies;
    plot->attachActions(copies.actions);
    // The main window's copy runs the panel's command.
    copies.actions.views[size_t(view)]->trigger();
    QCOMPARE(int(plot->view()), view);
    QCOMPARE(plot->PaintBoxLoadTest->isVisible(), load);
    QCOMPARE(plot->PaintBoxCreepTest->isVisible(), creep);
    QCOMPARE(plot->PaintBoxCreepRate->isVisible(), rate);
    // Exactly one of the four items may be checked in each set, so the three others are tested for
    // having lost their mark too.
    for (int i = 0; i < 4; ++i) {
        for (QAction *a : {plot->PopupMenuPlotItems[size_t(i)], copies.actions.views[size_t(i)],
                           copies.actions.popupViews[size_t(i)]})
            QCOMPARE(a->isChecked(), i == view);
    }
    const std::array<QAction *, 4> items{plot->MenuItemPlotLoadTest, plot->MenuItemPlotCreepTest,
                                         plot->MenuItemPlotCreepRate, plot->MenuItemPlotBothTests};
    QVERIFY(items[size_t(view)]->isChecked());
    // The menu item, the tool button and both copies must appear and disappear together.
    for (QAction *a : {plot->MenuItemPlotShowRebound, plot->ToolButtonPlotShowRebound, copies.actions.showRebound,
                       copies.actions.toolShowRebound})
        QCOMPARE(a->isVisible(), rebound);
    for (QAction *a : {plot->MenuItemPlotScaleVerUp, plot->ToolButtonPlotScaleVerDown, copies.actions.scaleUp,
                       copies.actions.toolScaleDown})
        QCOMPARE(a->isVisible(), scale);
    QVERIFY(!copies.actions.toolZoomIn->isVisible());

    // The options window shows the view's groups 14 pixels apart, the button below them.
    plot->MenuItemPlotOptionsClick();
    TFormPlotOptions *o = plot->plotOptionsWindow();
    QVERIFY(QTest::qWaitForWindowExposed(o));
    // The expected position is added up as the groups are passed. With heights of 100 and 80, the
    // first group is at 14, the second at 128 and the button at 222.
    int top = 14;
    for (const QString &name : groups) {
        auto *g = o->findChild<QGroupBox *>(name);
        QVERIFY(g->isVisible());
        QCOMPARE(g->y(), top);
        top += g->height() + 14;
    }
    QCOMPARE(o->ButtonCancel->y(), top);
    QCOMPARE(o->height(), top + o->ButtonCancel->height() + 14);
    QCOMPARE(o->width(), o->GroupBoxLoadTest->width() + 28);
    // The loop above looks only at the expected groups; this count catches a group that stayed
    // visible from another view.
    int shown = 0;
    for (QGroupBox *g : o->findChildren<QGroupBox *>())
        shown += g->isVisible();
    QCOMPARE(shown, groups.size());
    // A widget can hold the application focus only in the active window, and activation may come
    // later through the event loop. The comparison is therefore retried, and a null focus widget
    // reads as an empty name meanwhile.
    QApplication::setActiveWindow(o);
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
    Test::screenshot(o, "plot-options-" + QString::number(view));
    Test::screenshot(plot.get(), "plot-view-" + QString::number(view));
}

void TestPlot::switchesStayInStep()
{
    Copies copies;
    plot->attachActions(copies.actions);
    // Copies take the panel's captions from the start.
    QCOMPARE(copies.actions.showGrid->text(), QStringLiteral("Hide &Grid Lines"));
    QCOMPARE(copies.actions.showRebound->text(), QStringLiteral("Hide Re&bound Lines"));
    // A picture of the box with the grid on. Comparing it after the switch shows that the painting
    // changed and not merely the flag and the captions.
    const QImage withGrid = plot->PaintBoxLoadTest->grab().toImage();
    copies.actions.toolShowGrid->trigger();
    QVERIFY(!plot->gridShown());
    QCOMPARE(plot->MenuItemPlotShowGrid->text(), QStringLiteral("Show &Grid Lines"));
    QCOMPARE(copies.actions.showGrid->text(), QStringLiteral("Show &Grid Lines"));
    QCOMPARE(plot->ToolButtonPlotShowGrid->toolTip(), QStringLiteral("Show Grid Lines"));
    QCOMPARE(copies.actions.toolShowGrid->toolTip(), QStringLiteral("Show Grid Lines"));
    QVERIFY(plot->PaintBoxLoadTest->grab().toImage() != withGrid);

    // Cache keys identify icon contents: a changed key means that the button received another
    // icon, and equal keys mean that the copy shows the same one.
    const QIcon shownIcon = plot->ToolButtonPlotShowRebound->icon();
    plot->MenuItemPlotShowReboundClick();
    QVERIFY(!plot->reboundShown());
    QCOMPARE(copies.actions.showRebound->text(), QStringLiteral("Show Re&bound Lines"));
    QCOMPARE(copies.actions.toolShowRebound->toolTip(), QStringLiteral("Show Rebound Lines"));
    QVERIFY(plot->ToolButtonPlotShowRebound->icon().cacheKey() != shownIcon.cacheKey());
    QCOMPARE(copies.actions.toolShowRebound->icon().cacheKey(), plot->ToolButtonPlotShowRebound->icon().cacheKey());
    // Going back through the copy shows that the switch works from either side and that the
    // caption returns with it.
    copies.actions.showRebound->trigger();
    QVERIFY(plot->reboundShown());
    QCOMPARE(plot->MenuItemPlotShowRebound->text(), QStringLiteral("Hide Re&bound Lines"));
}

void TestPlot::zoomAndFit()
{
    // maximumViewportSize() is the viewport as it would be without scroll bars, so the fitted size
    // does not depend on whether they are showing at the moment.
    const QSize client = plot->ScrollBoxPlot->maximumViewportSize();
    const QSize fitted = client - QSize(50, 50);
    QCOMPARE(plot->plotAreaSize(), fitted);
    QCOMPARE(plot->PaintBoxLoadTest->size(), fitted);
    for (int i = 0; i < 3; ++i)
        plot->MenuItemPlotZoomInClick();
    // The size is cut to whole pixels after every step, so the expectation must be stepped too. A
    // width of 805 goes to 885, 973 and 1070, whereas multiplying once by 1.331 would give 1071.
    QSize expected = fitted;
    for (int i = 0; i < 3; ++i)
        expected = QSize(int(expected.width() * 1.1), int(expected.height() * 1.1));
    QCOMPARE(plot->plotAreaSize(), expected);
    QCOMPARE(plot->PaintBoxLoadTest->size(), expected);
    QCOMPARE(plot->PaintBoxLoadTest->frame().width, expected.width());
    plot->MenuItemPlotFitClick();
    QCOMPARE(plot->plotAreaSize(), fitted);

    plot->selectView(TFormPlot::View::Both);
    plot->MenuItemPlotZoomOutClick();
    const QSize area = plot->plotAreaSize();
    QCOMPARE(area, QSize(int(fitted.width() * 0.9), int(fitted.height() * 0.9)));
    // The upper plot takes half the height rounded down and the lower one the rest, so no pixel
    // row is lost: a height of 501 splits into 250 and 251, with the second plot starting at 250.
    QCOMPARE(plot->PaintBoxCreepTest->height(), area.height() / 2);
    QCOMPARE(plot->PaintBoxCreepRate->height(), area.height() - area.height() / 2);
    QCOMPARE(plot->PaintBoxCreepRate->y(), area.height() / 2);

    // Resizing the panel fits the plot area, never below the size that keeps the titles whole.
    plot->resize(700, 500);
    // The resize reaches the plot area through events, hence the retry. expandedTo() takes the
    // larger value for width and height separately, so one side may follow the window while the
    // other stays at the readable minimum.
    QTRY_COMPARE(plot->plotAreaSize(),
                 (plot->ScrollBoxPlot->maximumViewportSize() - QSize(50, 50)).expandedTo(plot->readablePlotArea()));
}

void TestPlot::fitKeepsTitlesWhole_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QSize>("window");
    // Half of a 1280x800 and of a 1600x1000 screen: the floating plot window's standard size.
    for (const QSize window : {QSize(640, 380), QSize(800, 480)}) {
        // The window size goes into the row name, which keeps the names unique across both passes
        // of the loop.
        const QByteArray at = QByteArray::number(window.width()) + "x" + QByteArray::number(window.height());
        QTest::newRow("load test " + at) << int(TFormPlot::View::LoadTest) << window;
        QTest::newRow("creep test " + at) << int(TFormPlot::View::CreepTest) << window;
        QTest::newRow("creep rate " + at) << int(TFormPlot::View::CreepRate) << window;
        QTest::newRow("both " + at) << int(TFormPlot::View::Both) << window;
    }
}

void TestPlot::fitKeepsTitlesWhole()
{
    QFETCH(int, view);
    QFETCH(QSize, window);
    openDemo("01E-0021", "A_001");
    plot->selectView(static_cast<TFormPlot::View>(view));
    plot->resize(window);
    // Fit is called directly, so the checks below need not wait for the resize to be handled.
    plot->MenuItemPlotFitClick();
    // The titles are measured in bold and against the paint box, so that the widths match the font
    // and the device they are drawn with.
    QFont bold = plotFont();
    bold.setBold(true);
    for (TPaintBox *b : {plot->PaintBoxLoadTest, plot->PaintBoxCreepTest, plot->PaintBoxCreepRate}) {
        if (!b->isVisible())
            continue;
        const PlotFrame &f = b->frame();
        const QFontMetrics fm(bold, b);
        // elidedText() returns the text unchanged only if it fits. The vertical axis title runs
        // along the side, so its length is held against the height of the frame.
        QCOMPARE(fm.elidedText(f.yAxisTitle, Qt::ElideRight, f.height), f.yAxisTitle);
        QCOMPARE(fm.elidedText(f.xAxisTitle, Qt::ElideRight, f.width), f.xAxisTitle);
        // The time title sits right of the legends ("Test 2 at 2.00 T" and its line), not over them.
        if (f.kind != PlotKind::LoadTest) {
            // The legends use the plain font and start at 1.6 times originX. The loop keeps the
            // right end of the longest one; series without a legend take no room.
            const QFontMetrics plain(plotFont(), b);
            int legendsEnd = 0;
            for (const PlotSeries &s : f.series)
                if (!s.legend.isEmpty())
                    legendsEnd = qMax(legendsEnd, int(1.6 * f.originX) + plain.horizontalAdvance(s.legend));
            // The title is centred unless the legends reach further right, and then it starts
            // where they end. In a frame 600 wide, a title of 200 would start at 200; legends
            // ending at 250 push it to 250, and it ends at 450, still inside.
            const int titleLeft = (f.width - fm.horizontalAdvance(f.xAxisTitle)) / 2;
            const int centredOrBeside = qMax(titleLeft, legendsEnd);
            QVERIFY2(centredOrBeside + fm.horizontalAdvance(f.xAxisTitle) <= f.width, qPrintable(f.xAxisTitle));
        }
    }
    // What Fit could not fit in the window scrolls instead.
    const QSize viewport = plot->ScrollBoxPlot->viewport()->size();
    if (plot->plotAreaSize().height() > viewport.height())
        QVERIFY(plot->ScrollBoxPlot->verticalScrollBar()->maximum() > 0);
    Test::screenshot(plot.get(), "plot-fit-" + QByteArray::number(view) + "-" + QByteArray::number(window.width()));
}

void TestPlot::zoomLimits()
{
    for (TFormPlot::View view : {TFormPlot::View::LoadTest, TFormPlot::View::Both}) {
        plot->selectView(view);
        // Sixty steps would shrink the area to about 0.2 percent of its size, 800 pixels to one or
        // two, so it is the limit that stops the zoom and not the number of clicks.
        for (int i = 0; i < 60; ++i)
            plot->MenuItemPlotZoomOutClick();
        const QSize m = plot->minimumPlotArea();
        const QSize small = plot->plotAreaSize();
        QVERIFY(small.width() >= m.width() && small.height() >= m.height());
        // One more step would have gone below the minimum.
        QVERIFY(int(small.width() * 0.9) < m.width() || int(small.height() * 0.9) < m.height());
        for (TPaintBox *b : {plot->PaintBoxLoadTest, plot->PaintBoxCreepTest, plot->PaintBoxCreepRate}) {
            if (!b->isVisible())
                continue;
            // Even at the smallest size the axes and titles must leave at least one pixel for the
            // data in each direction.
            QVERIFY(b->frame().dataWidth >= 1);
            QVERIFY(b->frame().dataHeight >= 1);
        }
    }
    plot->selectView(TFormPlot::View::LoadTest);
    // Sixty steps of 1.1 would multiply the size by about 300, so the upper limit is met in the
    // same way. Both sides grow together, and the step is refused as soon as one of them would
    // pass kMaxSide.
    for (int i = 0; i < 60; ++i)
        plot->MenuItemPlotZoomInClick();
    const QSize big = plot->plotAreaSize();
    QVERIFY(big.width() <= TFormPlot::kMaxSide && big.height() <= TFormPlot::kMaxSide);
    QVERIFY(int(big.width() * 1.1) > TFormPlot::kMaxSide || int(big.height() * 1.1) > TFormPlot::kMaxSide);
    // Fit never goes below the minimum either.
    plot->resize(120, 120);
    plot->MenuItemPlotFitClick();
    QVERIFY(plot->plotAreaSize().width() >= plot->minimumPlotArea().width());
    QVERIFY(plot->plotAreaSize().height() >= plot->minimumPlotArea().height());
}

void TestPlot::scaleCommands()
{
    // This is a reference to the panel's own options, so the indexes read below already include
    // the effect of each command.
    PlotOptions &o = plot->options();
    // Load view, last item: Down changes nothing, Up selects the previous item.
    plot->MenuItemPlotScaleVerDownClick();
    // Index 7 is the last item and the starting choice. Scaling up means a smaller maximum, which
    // stretches the curve, and so goes towards index 0.
    QCOMPARE(o.index(PlotOption::LoadMovementMaximum), 7);
    plot->MenuItemPlotScaleVerUpClick();
    QCOMPARE(o.index(PlotOption::LoadMovementMaximum), 6);
    QCOMPARE(plot->PaintBoxLoadTest->frame().yMaximum, 7.0);
    // The choice has to reach three places: the stored index, the drawn frame and the box in the
    // options window.
    QCOMPARE(plot->plotOptionsWindow()->ComboBoxLoadMovementMaximum->currentText(), QStringLiteral("7.000"));
    QCOMPARE(o.index(PlotOption::CreepMovementMaximum), 5);

    plot->selectView(TFormPlot::View::CreepTest);
    // The creep scale starts at index 5, so five clicks reach 0 and the other three must change
    // nothing.
    for (int i = 0; i < 8; ++i)
        plot->MenuItemPlotScaleVerUpClick();
    QCOMPARE(o.index(PlotOption::CreepMovementMaximum), 0);
    QCOMPARE(plot->PaintBoxCreepTest->frame().yMaximum, 0.1);
    plot->MenuItemPlotScaleVerDownClick();
    QCOMPARE(o.index(PlotOption::CreepMovementMaximum), 1);

    // The other views leave the options alone.
    const PlotOptions before = o;
    for (TFormPlot::View v : {TFormPlot::View::CreepRate, TFormPlot::View::Both}) {
        plot->selectView(v);
        plot->MenuItemPlotScaleVerUpClick();
        plot->MenuItemPlotScaleVerDownClick();
        QVERIFY(o == before);
    }
}

void TestPlot::optionsWindowUnits()
{
    TFormPlotOptions *w = plot->plotOptionsWindow();
    // The option is set behind the window's back, so the window has to be refreshed before its box
    // shows the new item.
    plot->options().setIndex(PlotOption::LoadMovementStep, 1);
    w->refresh();
    QCOMPARE(w->ComboBoxLoadMovementStep->currentText(), QStringLiteral("0.500"));
    for (QLabel *l : {w->LabelUnits1, w->LabelUnits2, w->LabelUnits3, w->LabelUnits4, w->LabelUnits5})
        QCOMPARE(l->text(), QStringLiteral("inches"));
    // Setting the unit on the data module is the first half; unitChanged() then carries it to the
    // window and the plots. The chosen indexes stay and only their texts change, 0.500 inches
    // becoming 500 thou.
    data->setThou(true);
    plot->unitChanged();
    QCOMPARE(w->ComboBoxLoadMovementStep->currentText(), QStringLiteral("500"));
    QCOMPARE(w->ComboBoxCreepMovementMinimum->itemText(3), QStringLiteral("-60"));
    for (QLabel *l : {w->LabelUnits1, w->LabelUnits2, w->LabelUnits3, w->LabelUnits4, w->LabelUnits5})
        QCOMPARE(l->text(), QStringLiteral("thou"));
    // Line thickness has no unit, so its list keeps its two items.
    QCOMPARE(w->ComboBoxLoadLineThickness->count(), 2);
    QCOMPARE(plot->PaintBoxLoadTest->frame().yStep, 500.0);
    QCOMPARE(plot->PaintBoxLoadTest->frame().yAxisTitle, QStringLiteral("Movement From First AL (thou)"));
}

void TestPlot::optionChoiceRedraws()
{
    plot->selectView(TFormPlot::View::Both);
    TFormPlotOptions *w = plot->plotOptionsWindow();
    plot->MenuItemPlotOptionsClick();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Choosing an item takes effect at once.
    w->ComboBoxCreepMovementMinimum->setFocus();
    // Key Up in a closed combo box selects the item above, here from index 3 (-0.06 inches) to
    // index 2 (-0.04), with no further confirmation.
    QTest::keyClick(w->ComboBoxCreepMovementMinimum, Qt::Key_Up);
    QCOMPARE(plot->options().index(PlotOption::CreepMovementMinimum), 2);
    QCOMPARE(plot->PaintBoxCreepTest->frame().yMinimum, -0.04);
    // Enter moves on to the next box.
    QApplication::setActiveWindow(w);
    QTest::keyClick(w->ComboBoxCreepMovementMinimum, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->ComboBoxCreepMovementMaximum));
    QTest::keyClick(w->ComboBoxCreepRateLineThickness, Qt::Key_Up);
    QCOMPARE(plot->PaintBoxCreepRate->frame().series.size(), size_t(0)); // no record: axes only
    QCOMPARE(plot->options().lineWidth(PlotOption::CreepRateLineThickness), 1);
    // Cancel closes; the choices stay.
    w->ButtonCancel->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(plot->options().index(PlotOption::CreepMovementMinimum), 2);
    // Closing the panel closes the options window.
    plot->MenuItemPlotOptionsClick();
    QVERIFY(w->isVisible());
    plot->close();
    QVERIFY(!w->isVisible());
}

void TestPlot::drawsCurrentRecord_data()
{
    QTest::addColumn<QString>("wall");
    QTest::addColumn<QString>("test");
    QTest::addColumn<bool>("thou");
    QTest::addColumn<QString>("xTitle");
    QTest::addColumn<bool>("test2");
    // The nail tests plot load in T and have a second creep test; the anchor plots it in PTL and
    // has none, so both the axis title and the missing series are covered.
    QTest::newRow("nail verification inches") << "01E-0021" << "A_001" << false << "Load T" << true;
    QTest::newRow("nail proof creep NG thou") << "01E-0021" << "A_003" << true << "Load T" << true;
    QTest::newRow("anchor thou") << "01E-0105" << "A_001" << true << "Load PTL" << false;
}

void TestPlot::drawsCurrentRecord()
{
    QFETCH(QString, wall);
    QFETCH(QString, test);
    QFETCH(bool, thou);
    QFETCH(QString, xTitle);
    QFETCH(bool, test2);
    // The unit is set first, because openDemo() ends with the redraw that has to use it.
    data->setThou(thou);
    openDemo(wall, test);
    const PlotFrame &load = plot->PaintBoxLoadTest->frame();
    QCOMPARE(load.xAxisTitle, xTitle);
    // The curve has one point for each reading up to the record's last data index, so the two
    // numbers must agree.
    QCOMPARE(int(load.series.front().points.size()), data->ClientDataSetDorvo.asInteger(data->ClientDataSetDorvo.fieldIndex("Calculated-LoadLastDataIndex")));
    plot->selectView(TFormPlot::View::Both);
    const PlotFrame &creep = plot->PaintBoxCreepTest->frame();
    const PlotFrame &rate = plot->PaintBoxCreepRate->frame();
    QVERIFY(creep.findSeries("test1"));
    QCOMPARE(int(creep.findSeries("test1")->points.size()),
             data->ClientDataSetDorvo.asInteger(data->ClientDataSetDorvo.fieldIndex("Calculated-CreepLastIndex1")));
    // findSeries() returns null for a series that is not drawn, which is the expected answer for
    // the anchor.
    QCOMPARE(creep.findSeries("test2") != nullptr, test2);
    // The record keeps the rate in inches whatever the display unit, so a stored 0.08 must appear
    // as 80 on an axis in thou.
    QCOMPARE(rate.yMaximum, data->ClientDataSetDorvo.asFloat(data->ClientDataSetDorvo.fieldIndex("Calculated-CreepRateMax")) * (thou ? 1000 : 1));
    QVERIFY(!creep.ranges.empty());
    Test::screenshot(plot.get(), "plot-" + wall + "-" + test);
}

void TestPlot::readoutErasedByNextMove()
{
    openDemo("01E-0021", "A_001");
    TPaintBox *box = plot->PaintBoxLoadTest;
    // Copied by value, so the position stays the same whatever the box does with its frame
    // afterwards.
    const PlotPoint p = box->frame().series.front().points.at(2);
    const QImage plain = box->grab().toImage();
    // One pixel off in both directions: the reading must be found near the pointer, not only
    // exactly under it.
    box->mouseAt(QPoint(p.x + 1, p.y + 1));
    QVERIFY(box->readoutShowing());
    QVERIFY(box->readout()->text.endsWith(QStringLiteral(" inches")));
    QVERIFY(box->grab().toImage() != plain);
    // The corner at (2, 2) is away from the curve, so this move has no reading to show. The
    // picture must then equal the first one to the pixel, with nothing left of the old text.
    box->mouseAt(QPoint(2, 2));
    QVERIFY(!box->readoutShowing());
    QCOMPARE(box->grab().toImage(), plain);
}

void TestPlot::readingsPastTheScaleStayOnScreen()
{
    // The anchor is taken to 1.33 PTL and moves up to 1.998 in; the user's scale ends at 1.000 in.
    openDemo("01E-0105", "A_001");
    // Item 0 ends the scale at 1.000 inches, well below the largest movement of this record.
    plot->options().setIndex(PlotOption::LoadMovementMaximum, 0);
    plot->redrawAll();
    TPaintBox *box = plot->PaintBoxLoadTest;
    const PlotFrame &f = box->frame();
    QCOMPARE(f.yMaximum, 1.0); // the user's choice stays
    QCOMPARE(f.xMaximum, 1.4);
    QCOMPARE(plot->options().index(PlotOption::LoadMovementMaximum), 0);
    const QImage image = box->grab().toImage();
    int held = 0;
    for (const PlotPoint &p : f.series.front().points) {
        // Only the movement axis keeps the user's limit. The load axis runs to 1.4, so the reading
        // at 1.33 has room and no point may lie right of the data area.
        QVERIFY(p.x <= f.originX + f.dataWidth);
        // A reading exactly on the limit still counts as inside the scale.
        if (p.yValue <= 1.0) {
            QCOMPARE(p.clipped, 0);
            continue;
        }
        ++held;
        QCOMPARE(p.clipped, 1);
        // Movement is drawn downwards, so a reading past the maximum is held on the lower edge of
        // the data area while its x position still tells its load.
        QCOMPARE(p.y, f.originY + f.dataHeight);
        QCOMPARE(image.pixelColor(p.x, p.y - 4), QColor(Qt::black)); // the marker, pointing down
    }
    // Without this count the test would also pass if no reading had gone past the scale.
    QCOMPARE(held, 6);
    // Hovering over a held reading reads out its own movement.
    const PlotPoint last = f.series.front().points.at(19);
    box->mouseAt(QPoint(last.x, last.y));
    QVERIFY(box->readoutShowing());
    QCOMPARE(box->readout()->text, QStringLiteral("1.33 T  1.998 inches"));
    Test::screenshot(plot.get(), "plot-held-readings");
}

void TestPlot::bestFitOnlyWhenFitted_data()
{
    QTest::addColumn<QString>("test");
    QTest::addColumn<bool>("line");
    QTest::newRow("verification: fitted") << "A_001" << true;
    // Creep test 1 and the extended creep failed: the rate criterion was never evaluated.
    QTest::newRow("proof, extended creep failed") << "A_003" << false;
}

void TestPlot::bestFitOnlyWhenFitted()
{
    QFETCH(QString, test);
    QFETCH(bool, line);
    openDemo("01E-0021", test);
    plot->selectView(TFormPlot::View::CreepRate);
    const PlotFrame &f = plot->PaintBoxCreepRate->frame();
    // Both rows have readings in the second creep test, so a missing line comes from the
    // evaluation and not from a lack of points.
    QVERIFY(f.findSeries("test2"));
    QCOMPARE(!f.bestFit.empty(), line);
    QCOMPARE(f.bestFitCaption2.startsWith(QStringLiteral("Slope = ")), line);
}

void TestPlot::noDrawingDuringBatch()
{
    openDemo("01E-0021", "A_001");
    const size_t before = plot->PaintBoxLoadTest->frame().series.front().points.size();
    QVERIFY(before > 0);
    // While the table's controls are disabled, redraw() draws nothing and says so by returning
    // false; once they are enabled, the same call succeeds.
    data->ClientDataSetDorvo.disableControls();
    QVERIFY(!plot->PaintBoxLoadTest->redraw());
    data->ClientDataSetDorvo.enableControls();
    QVERIFY(plot->PaintBoxLoadTest->redraw());
}

void TestPlot::mainWindowFollowsThePanel()
{
    // The main window brings a panel of its own, so the fixture's is dropped first. cleanup()
    // resets the empty pointer again without effect.
    plot.reset();
    Test::UserDir dir;
    const QString path = dir.file("demo.dorvo");
    QVERIFY(QFile::copy(QStringLiteral(DORVO_SAMPLES "/demo.dorvo"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    Test::ScriptedPrompter prompter;
    // Declared after the folder and the prompter, so the program is destroyed before the file and
    // the object it was given.
    DorvoProgram program({path}, &prompter);
    TFormDorvoMain &m = program.main();
    m.show();
    m.TimerStartup->stop();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QCOMPARE(m.state(), TFormDorvoMain::State::Test);
    TFormPlot *panel = m.plot();
    QVERIFY(panel);
    m.runAction(ActionId::PanelsPlot);
    QCOMPARE(m.PageControlMain->currentIndex(), 3);
    QVERIFY(panel->PanelPlot->isVisible());
    QVERIFY(m.MenuPlot->menuAction()->isVisible());
    // Docked, the main window's plot tool bar serves: the panel's own stays hidden.
    QVERIFY(m.ToolBarPlot->isVisible());
    QVERIFY(!panel->PanelToolBar->isVisible());
    // Finds the window's actions by object name. An unknown name gives null, so the strings must
    // match the object names exactly.
    const auto item = [&m](const char *name) { return m.findChild<QAction *>(QLatin1String(name)); };

    // The copies carry the panel's captions and hints from the start.
    QCOMPARE(item("MenuItemPlotShowGrid")->text(), QStringLiteral("Hide &Grid Lines"));
    QCOMPARE(item("MenuItemPlotShowRebound")->text(), QStringLiteral("Hide Re&bound Lines"));
    QCOMPARE(item("ToolButtonPlotShowGrid")->toolTip(), QStringLiteral("Hide Grid Lines"));
    for (const char *name : {"ToolButtonPlotZoomIn", "ToolButtonPlotZoomOut", "ToolButtonPlotZoomFit"})
        QVERIFY(!item(name)->isVisible());

    // A view chosen in the main window's menu: the panel, its menus and the pop-up follow.
    item("MenuItemPlotCreepRate")->trigger();
    QCOMPARE(panel->view(), TFormPlot::View::CreepRate);
    QVERIFY(panel->MenuItemPlotCreepRate->isChecked());
    // The command exists twice in the main window, in the menu and in the pop-up, and the pop-up's
    // item is the last in the list.
    const QList<QAction *> rateItems = findActions(&m, ActionId::PlotCreepRate);
    QCOMPARE(rateItems.size(), 2);
    for (QAction *a : rateItems)
        QVERIFY(a->isChecked());
    QVERIFY(!findActions(&m, ActionId::PlotLoadTest).back()->isChecked());
    QVERIFY(!item("MenuItemPlotShowRebound")->isVisible());
    QVERIFY(item("ToolButtonPlotScaleVerUp")->isVisible());
    findActions(&m, ActionId::PlotCreepTestAndCreepRate).back()->trigger(); // the pop-up's item
    QCOMPARE(panel->view(), TFormPlot::View::Both);
    QVERIFY(!item("ToolButtonPlotScaleVerDown")->isVisible());
    QVERIFY(item("MenuItemPlotCreepTestAndCreepRate")->isChecked());

    // The grid tool button of the main window runs the panel's command once.
    item("ToolButtonPlotShowGrid")->trigger();
    // A command that ran twice would have switched the grid off and on again, so a hidden grid
    // also proves the single run.
    QVERIFY(!panel->gridShown());
    QCOMPARE(item("MenuItemPlotShowGrid")->text(), QStringLiteral("Show &Grid Lines"));
    QCOMPARE(panel->MenuItemPlotShowGrid->text(), QStringLiteral("Show &Grid Lines"));

    // A move to another test repaints the plots from that test.
    Table &table = program.data().ClientDataSetDorvo;
    const TestFields &t = testFields();
    // Both lambdas read the table and the frame anew at each call, so the same comparison serves
    // before and after the move. A series that is not drawn counts as 0 points.
    const auto count = [&] { return table.asInteger(t.CalcCreepLastIndex[1]); };
    const auto drawn = [&] {
        const PlotSeries *s = panel->PaintBoxCreepTest->frame().findSeries("test1");
        return s ? int(s->points.size()) : 0;
    };
    QCOMPARE(drawn(), count());
    const QString before = table.asString(t.TestID);
    m.MenuItemNavigationLastClick();
    // Makes sure that the move really changed the record; otherwise the next comparison would only
    // repeat the first one.
    QVERIFY(table.asString(t.TestID) != before);
    QCOMPARE(drawn(), count());
    QCOMPARE(panel->PaintBoxCreepRate->frame().yMaximum, table.asFloat(t.CalcCreepRateMax));

    // Units: labels, options and plots in thou.
    item("MenuItemUnitsThou")->trigger();
    QCOMPARE(panel->PaintBoxCreepTest->frame().yAxisTitle, QStringLiteral("Movement From First AL (thou)"));
    QCOMPARE(panel->plotOptionsWindow()->LabelUnits5->text(), QStringLiteral("thou"));
    // The switch changes only the display: the field still holds inches, and the frame must show a
    // thousand times its value.
    QCOMPARE(panel->PaintBoxCreepRate->frame().yMaximum, 1000 * table.asFloat(t.CalcCreepRateMax));
    Test::screenshot(&m, "plot-in-main-window");
}

// Makes this test a program of its own. The class with Q_OBJECT is declared in a .cpp file, so the
// moc output has to be included at the end.
QTEST_MAIN(TestPlot)
#include "tst_plot.moc"
