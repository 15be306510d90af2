// The plot panel: the load-test, creep-test and creep-rate plots of the current test,
// alone or creep test above creep rate, with zoom, vertical scale, grid and rebound
// switches and read-outs. The main window's copies of its commands stay in step with it.
#pragma once

#include "drawing/PlotOptions.h"
#include "model/Subscription.h"
#include "drawing/TestPlots.h"
#include "ui/commands/ButtonSize.h"
#include "ui/plots/PlotSurface.h"

#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QScrollArea;
class QToolBar;

namespace Dorvo {

class TDataModuleDorvo;
class TFormPlotOptions;
class TFormPlot;

// One of the panel's drawing surfaces: the load-test, creep-test or creep-rate plot of the
// current record. While a batch runs, the last drawing stays as long as it fits.
class TPaintBox : public TPlotSurface {
    Q_OBJECT
public:
    TPaintBox(TFormPlot &panel, PlotKind kind, QWidget *parent);

    PlotKind kind() const { return kind_; }
    const PlotFrame &frame() const { return frame_; }

protected:
    bool mayDraw() const override;
    void computeFrame() override;
    QSize frameSize() const override { return QSize(frame_.width, frame_.height); }
    std::optional<PlotReadout> readoutAt(QPoint pos) const override;
    void paintFrame(QPainter &painter) const override;

private:
    TFormPlot &panel_;
    PlotKind kind_;
    PlotFrame frame_;
    PlotView view_;
};

// The main window's copies of the panel's commands (any may be null).
struct PlotActions {
    std::array<QAction *, 4> views{};      // Load Test, Creep Test, Creep Rate, both
    std::array<QAction *, 4> popupViews{}; // the pop-up menu's four views
    QAction *options = nullptr, *showGrid = nullptr, *showRebound = nullptr, *fit = nullptr, *zoomIn = nullptr,
            *zoomOut = nullptr, *scaleUp = nullptr, *scaleDown = nullptr;
    QAction *toolOptions = nullptr, *toolShowGrid = nullptr, *toolShowRebound = nullptr, *toolScaleUp = nullptr,
            *toolScaleDown = nullptr, *toolZoomIn = nullptr, *toolZoomOut = nullptr, *toolZoomFit = nullptr;
};

class TFormPlot : public QMainWindow {
    Q_OBJECT
public:
    enum class View { LoadTest, CreepTest, CreepRate, Both };
    using ButtonSize = Dorvo::ButtonSize;

    explicit TFormPlot(TDataModuleDorvo &data, QWidget *parent = nullptr);
    ~TFormPlot() override;

    // The content: tool bar panel and plot area; docked into the main window's Plot page.
    QWidget *PanelPlot = nullptr;
    QWidget *PanelToolBar = nullptr;
    QToolBar *ToolBarPlot = nullptr;
    QScrollArea *ScrollBoxPlot = nullptr;
    QWidget *PanelPaintBoxes = nullptr;
    TPaintBox *PaintBoxLoadTest = nullptr, *PaintBoxCreepTest = nullptr, *PaintBoxCreepRate = nullptr;

    QMenu *MenuView = nullptr, *MenuPlot = nullptr, *MenuItemViewButtonSize = nullptr, *PopupMenuPlot = nullptr;
    QAction *MenuItemViewToolBar = nullptr, *MenuItemViewButtonSizeSmall = nullptr,
            *MenuItemViewButtonSizeMedium = nullptr, *MenuItemViewButtonSizeLarge = nullptr;
    QAction *MenuItemPlotLoadTest = nullptr, *MenuItemPlotCreepTest = nullptr, *MenuItemPlotCreepRate = nullptr,
            *MenuItemPlotBothTests = nullptr, *MenuItemPlotOptions = nullptr, *MenuItemPlotShowGrid = nullptr,
            *MenuItemPlotShowRebound = nullptr, *MenuItemPlotFit = nullptr, *MenuItemPlotZoomIn = nullptr,
            *MenuItemPlotZoomOut = nullptr, *MenuItemPlotScaleVerUp = nullptr, *MenuItemPlotScaleVerDown = nullptr;
    std::array<QAction *, 4> PopupMenuPlotItems{};
    QAction *ToolButtonPlotData = nullptr, *ToolButtonPlotSettings = nullptr, *ToolButtonPlotZoomIn = nullptr,
            *ToolButtonPlotZoomOut = nullptr, *ToolButtonPlotZoomFit = nullptr, *ToolButtonPlotShowGrid = nullptr,
            *ToolButtonPlotShowRebound = nullptr, *ToolButtonPlotScaleVerUp = nullptr,
            *ToolButtonPlotScaleVerDown = nullptr;

    TFormPlotOptions *plotOptionsWindow() const { return optionsWindow_.get(); }
    // The one options object; settings.ini loads and saves it.
    // The window size at which Zoom Fit draws the plots in view with their titles whole.
    QSize readableWindowSize() const;
    PlotOptions &options() { return options_; }

    // Commands.
    void MenuItemViewToolBarClick();
    void MenuItemViewButtonSizeClick(ButtonSize size);
    void selectView(View view);
    void MenuItemPlotOptionsClick();
    void MenuItemPlotShowGridClick();
    void MenuItemPlotShowReboundClick();
    void MenuItemPlotFitClick();
    void MenuItemPlotZoomInClick();
    void MenuItemPlotZoomOutClick();
    void MenuItemPlotScaleVerUpClick();
    void MenuItemPlotScaleVerDownClick();

    // Redraws.
    void redrawLoadTest();
    void redrawCreepTest();
    void redrawCreepRate();
    void redrawAll();
    void redraw(PlotKind kind);
    // The movement unit changed: relabel the options and redraw.
    void unitChanged();
    // After the shell refresh: the plot area and the panel's menus are shown exactly while the
    // current test has a subject and a type (as the summary); shown again, the area is fitted.
    void refresh();
    // Docked in the main window's single-window view, the main window's plot tool bar serves
    // and the panel's own tool bar panel stays hidden.
    void setSingleWindowView(bool on);

    // Takes over a set of copies of the commands (the main window's): they follow the panel's
    // check marks, captions, hints, images and visibility, and run its commands unless their
    // owner runs them itself.
    void attachActions(const PlotActions &actions, bool runCommands = true);

    View view() const { return view_; }
    bool gridShown() const { return view_state_.grid; }
    bool reboundShown() const { return view_state_.rebound; }
    bool toolBarShown() const { return toolBarShown_; }
    ButtonSize buttonSize() const { return buttonSize_; }
    QSize plotAreaSize() const;
    // The smallest plot area of the current view and the largest side (zoom limits).
    QSize minimumPlotArea() const;
    // The smallest area Zoom Fit leaves: the plots in view with their titles whole (the area scrolls beyond).
    QSize readablePlotArea() const;
    static constexpr int kMaxSide = kMaxPlotSide;
    TPaintBox *paintBox(PlotKind kind) const;

    // What drawing needs: the plotted values of the current record and how they are shown.
    TestPlotData currentData() const;
    PlotView plotView() const;
    bool mayDraw() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    void scaleVertical(bool (PlotOptions::*step)(PlotOption));
    void layoutSurfaces();
    void syncCommands();

    TDataModuleDorvo &data_;
    PlotOptions options_;
    std::unique_ptr<TFormPlotOptions> optionsWindow_;
    View view_ = View::LoadTest;
    PlotView view_state_;
    bool toolBarShown_ = true;
    ButtonSize buttonSize_ = ButtonSize::Medium;
    std::vector<PlotActions> attached_;
    QIcon reboundShownIcon_, reboundHiddenIcon_;
    Subscription listener_;
    bool singleWindow_ = false;
    std::unique_ptr<PlotZoom> zoom_;
};

} // namespace Dorvo
