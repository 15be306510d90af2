// The panels of the single-window view. Each is built here once: its content goes into a
// page (placeInPage) and it follows the main window's signals (refreshed, recordChanged,
// fileOpened, fileClosed, readOnlyChanged, unitsChanged); it reaches the main window
// through the Shell interface only.
#include "ui/shell/DorvoMain.h"
#include "ui/panels/Measurements.h"
#include "ui/panels/Settings.h"
#include "ui/panels/Summary.h"
#include "ui/editors/Calibrations.h"
#include "ui/plots/Plot.h"
#include "ui/editors/LoadSchedules.h"

#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace Dorvo {

void TFormDorvoMain::createPanels()
{
    // Settings, measurements and summary: docked, they follow the shell refresh rather than
    // the table's own events, so a move refreshes each once.
    settings_ = std::make_unique<TFormSettings>(data_, calibrations_, prompter_);
    measurements_ = std::make_unique<TFormMeasurements>(data_, loads_, prompter_);
    summary_ = std::make_unique<TFormSummary>(data_, prompter_);
    settings_->tableFollow.reset();
    measurements_->tableFollow.reset();
    summary_->tableFollow.reset();
    placeInPage(MainPage::Settings, settings_->PanelSettings);
    placeInPage(MainPage::Measurements, measurements_->PanelMeasurements);
    placeInPage(MainPage::Summary, summary_->PanelSummary);
    connect(this, &TFormDorvoMain::refreshed, settings_.get(), &TFormSettings::refresh);
    connect(this, &TFormDorvoMain::refreshed, measurements_.get(), &TFormMeasurements::rebuild);
    connect(this, &TFormDorvoMain::refreshed, measurements_.get(), &TFormMeasurements::refreshHolds);
    measurements_->setCreepHolds(&holds_);
    connect(this, &TFormDorvoMain::refreshed, summary_.get(), &TFormSummary::refresh);
    connect(this, &TFormDorvoMain::readOnlyChanged, settings_.get(), &TFormSettings::setReadOnly);
    connect(this, &TFormDorvoMain::readOnlyChanged, measurements_.get(), &TFormMeasurements::setReadOnly);
    connect(this, &TFormDorvoMain::readOnlyChanged, summary_.get(), &TFormSummary::setReadOnly);
    connect(this, &TFormDorvoMain::unitsChanged, measurements_.get(), &TFormMeasurements::unitChanged);
    // A click on a page tab brings the panel forward with the focus on its first edit.
    connect(PageControlMain, &QTabWidget::tabBarClicked, this, [this](int index) {
        QTimer::singleShot(0, this, [this, index] {
            if (PageControlMain->currentIndex() == index)
                focusPanel(static_cast<MainPage>(index));
        });
    });

    // Plot: the main window's Plot menu, pop-up and plot tool bar follow the panel; their
    // commands arrive at runAction.
    plot_ = std::make_unique<TFormPlot>(data_);
    placeInPage(MainPage::Plot, plot_->PanelPlot);
    plot_->setSingleWindowView(true);
    PlotActions copies;
    const ActionId views[4] = {ActionId::PlotLoadTest, ActionId::PlotCreepTest, ActionId::PlotCreepRate,
                               ActionId::PlotCreepTestAndCreepRate};
    for (size_t i = 0; i < 4; ++i) {
        const QList<QAction *> both = findActions(this, views[i]); // menu item, pop-up item
        copies.views[i] = both.value(0);
        copies.popupViews[i] = both.value(1);
    }
    copies.options = action(ActionId::PlotOptions);
    copies.showGrid = action(ActionId::PlotShowGrid);
    copies.showRebound = action(ActionId::PlotShowRebound);
    copies.fit = action(ActionId::PlotZoomFit);
    copies.zoomIn = action(ActionId::PlotZoomIn);
    copies.zoomOut = action(ActionId::PlotZoomOut);
    copies.scaleUp = action(ActionId::PlotScaleVerUp);
    copies.scaleDown = action(ActionId::PlotScaleVerDown);
    const auto button = [this](const char *name) { return ToolBarPlot->findChild<QAction *>(QLatin1String(name)); };
    copies.toolOptions = button("ToolButtonPlotSettings");
    copies.toolShowGrid = button("ToolButtonPlotShowGrid");
    copies.toolShowRebound = button("ToolButtonPlotShowRebound");
    copies.toolScaleUp = button("ToolButtonPlotScaleVerUp");
    copies.toolScaleDown = button("ToolButtonPlotScaleVerDown");
    copies.toolZoomIn = button("ToolButtonPlotZoomIn");
    copies.toolZoomOut = button("ToolButtonPlotZoomOut");
    copies.toolZoomFit = button("ToolButtonPlotZoomFit");
    plot_->attachActions(copies, false);
    connect(this, &TFormDorvoMain::recordChanged, plot_.get(), &TFormPlot::redrawAll);
    connect(this, &TFormDorvoMain::refreshed, plot_.get(), &TFormPlot::refresh);
    connect(this, &TFormDorvoMain::unitsChanged, plot_.get(), &TFormPlot::unitChanged);
    connect(this, &TFormDorvoMain::fileOpened, plot_.get(), &TFormPlot::MenuItemPlotFitClick);
}

void TFormDorvoMain::attachLibraries()
{
    if (settings_)
        settings_->setCalibrations(calibrations_);
    if (measurements_)
        measurements_->setLoads(loads_);
    // The calibration editor, created once; the settings panel opens it while the library is empty.
    if (calibrations_ && !findChild<TFormCalibrations *>()) {
        new TFormCalibrations(*calibrations_, *prompter_, this);
        if (settings_)
            settings_->setCalibrationEditor([this] { runAction(ActionId::ToolsCalibrations); });
    }
    // The load schedule editor, created once; the measurements panel opens it while the library is empty.
    if (loads_ && !findChild<TFormLoadSchedules *>()) {
        new TFormLoadSchedules(*loads_, *prompter_, this);
        if (measurements_)
            measurements_->setLoadScheduleEditor([this] { runAction(ActionId::ToolsLoadSchedules); });
    }
}

void TFormDorvoMain::focusPanel(MainPage page)
{
    switch (page) {
    case MainPage::Settings:
        settings_->focusFirstEdit();
        break;
    case MainPage::Measurements:
        measurements_->focusFirstEdit();
        break;
    case MainPage::Summary:
        summary_->focusFirstEdit();
        break;
    case MainPage::Plot:
        break;
    }
}

} // namespace Dorvo
