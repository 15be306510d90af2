// The main window: menus, tool bars, help bar, the docked panels, the shell
// refresh that decides what is offered in each state of the open file, start-up and close.
// Its units: DorvoMain.cpp (construction and the events it follows), MainLayout.cpp
// (menus, tool bars, areas, pages), States.cpp (the state table and the shell refresh),
// Commands.cpp (what the menu items do), StartupClose.cpp (first show, start-up timer, end).
#pragma once

#include "session/CreepHold.h"
#include "storage/DataFile.h"
#include "ui/commands/ButtonSize.h"
#include "ui/commands/Shell.h"
#include "ui/shell/SettingsIni.h"
#include "ui/shell/States.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <chrono>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;

namespace Dorvo {

class QtPrompter;
class Session;
class TDataModuleDorvo;
class TFormNavigator;
class TFormNavigatorAllRecords;
class TFormRoutesManager;
class TFormNavigatorProject;
class TFormNavigatorWall;
class TFormNavigatorTest;
class TFormNavigatorTestDuplicate;
class TFormAbout;
class TFormSettings;
class TFormMeasurements;
class TFormSummary;
class TFormPlot;
class TDataModuleCalibrations;
class TDataModuleLoads;
enum class TableEvent;

// The pages of PageControlMain, in tab order.
enum class MainPage { Settings, Measurements, Summary, Plot };

class TFormDorvoMain : public QMainWindow, public Shell {
    Q_OBJECT
public:
    using State = ShellState;

    // prompter: questions, messages and file dialogs (null: message boxes and dialogs).
    explicit TFormDorvoMain(TDataModuleDorvo &data, Prompter *prompter = nullptr);
    ~TFormDorvoMain() override;

    // The data file named on the command line, opened quietly at the first show.
    void setStartupFile(const QString &path) { startupFile_ = path; }
    // The two library data modules, opened by the start-up timer.
    void setLibraries(TDataModuleCalibrations *calibrations, TDataModuleLoads *loads)
    {
        calibrations_ = calibrations;
        loads_ = loads;
        attachLibraries();
    }

    // Shell
    void guard(const std::function<void()> &command) override;
    void refresh() override;
    void runAction(ActionId id) override;

    State state() const override;
    bool readOnly() const override { return readOnly_; }

    void showException(const QString &text);
    // The creep-hold clock: the running holds (tests set its time source), a hold of the
    // current test started, one tick of the clock (readings due, the clocks shown).
    CreepHoldTimers &creepHolds() { return holds_; }
    void startHold(int hold);
    void holdTick();
    // Edit > Undo and Redo: enabled and named after what the data file's steps offer.
    void updateUndoActions();
    // Before the file closes: a running hold is told and asked about; true to go on.
    bool holdsMayStop();
    // Posts a pending edit as an action of its own before a command; false when its change
    // is not in the records (the failure was shown).
    bool postPending();
    void setReadOnly(bool on);
    QString helpBarText() const;

    // Puts a panel's content widget into a page of PageControlMain (the single-window view),
    // filling the page. The content goes back to its own window when the main window ends.
    void placeInPage(MainPage page, QWidget *content);
    QWidget *page(MainPage page) const;
    // The scroll area that holds a page (the page control's tab).
    QScrollArea *pageArea(MainPage page) const;
    // The main window's action for a menu entry (the first, where the entry stands twice).
    QAction *action(ActionId id) const;

    DataFile &dataFile() { return *file_; }
    TDataModuleDorvo &data() { return data_; }
    TFormNavigator *navigator() const { return navigator_.get(); }
    TFormNavigatorAllRecords *allRecords() const { return allRecords_.get(); }
    TFormRoutesManager *routesWindow() const { return routes_.get(); }
    TFormSettings *settingsPanel() const { return settings_.get(); }
    TFormMeasurements *measurementsPanel() const { return measurements_.get(); }
    TFormSummary *summaryPanel() const { return summary_.get(); }
    TFormPlot *plot() const { return plot_.get(); }
    Prompter &prompter() { return *prompter_; }
    QString userDataFolder() const { return userDataDir_; }
    bool startupTimerActive() const;

    // Commands of the menus (also reached from the navigator and the tool bars).
    void MenuItemFileNewClick();
    void MenuItemFileOpenClick();
    void MenuItemFileSaveAsClick();
    void MenuItemFileCloseClick();
    void MenuItemFileExitClick();
    // The department repository (RepositoryCommands.cpp).
    void MenuItemFilePublishClick();
    void MenuItemFileOpenFromRepositoryClick();
    void MenuItemDataTestSignInRepositoryClick();
    void MenuItemSaveCurrentProjectClick();
    void MenuItemSaveCurrentWallClick();
    void MenuItemDataShowAllRecordsClick();
    void MenuItemDataCleanDorvoFileClick();
    void MenuItemNavigationFirstClick();
    void MenuItemNavigationPriorClick();
    void MenuItemNavigationNextClick();
    void MenuItemNavigationLastClick();
    void MenuItemUnitsClick();
    void MenuItemToolsRoutesDatabaseClick();
    void MenuItemHelpHomePageClick();
    void MenuItemHelpAboutClick();
    void MenuItemViewHelpBarClick();
    void MenuItemViewToolBarClick();
    void MenuItemViewButtonSizeClick(ButtonSize size);
    void MenuItemSplitterMoveLeftClick();
    void MenuItemSplitterMoveRightClick();
    void MenuItemPanelsPageClick(MainPage page);
    void TimerStartupTimer();
    void PageControlMainChange();
    void arrangeToolBars();

    // Layout: the two views, the Panels commands, zoom and standard placement.
    void MenuItemViewSingleWindowClick();
    void MenuItemViewFloatingWindowsClick();
    void MenuItemViewZoomInClick();
    void MenuItemViewZoomOutClick();
    void MenuItemViewStandardSizeAndPositionClick();
    void MenuItemPanelsNavigatorClick();
    void MenuItemPanelsAllClick();
    bool singleWindowView() const;
    int zoomLevel() const { return zoomLevel_; }
    // The five panel windows: navigator, settings, measurements, summary, plot.
    std::array<QMainWindow *, 5> panelWindows() const;
    // The page control's size in the single-window view (fitted to the measurements panel at the first show).
    QSize pageControlSize() const { return pageSize_; }

    // settings.ini: read once at the first show (readSettingsFile, the start-up file, then
    // applySettings), written once at the end.
    void writeSettings();
    // The start-up data file: the command-line argument, else the last file opened.
    QString startupPath() const;
    LayoutSettings currentSettings() const;
    QString settingsPath() const { return settingsPath_; }
    // The data files of File > Open Recent, most recent first.
    QStringList recentFiles() const { return recentFiles_; }
    void openRecentFile(const QString &path);

    // Addresses of the Help commands (settings of the program).
    QString homePageUrl() const;
    QString supportMailAddress() const;

    // Controls, named as in the design.
    QFrame *PanelToolBar = nullptr;
    QToolBar *ToolBarMain = nullptr, *ToolBarPanels = nullptr, *ToolBarNavigation = nullptr, *ToolBarPlot = nullptr;
    QLabel *DBTextTestID = nullptr;
    QLabel *PanelHelpBar = nullptr;
    QWidget *PanelBottom = nullptr;
    QWidget *PanelFiller = nullptr;
    QScrollArea *ScrollBoxLeft = nullptr, *ScrollBoxRight = nullptr;
    QSplitter *Splitter1 = nullptr;
    QTabWidget *PageControlMain = nullptr;
    QTimer *TimerStartup = nullptr;

    QMenu *MenuFile = nullptr, *MenuView = nullptr, *MenuPanels = nullptr, *MenuData = nullptr,
          *MenuNavigation = nullptr, *MenuSplitter = nullptr, *MenuPlot = nullptr, *MenuUnits = nullptr,
          *MenuTools = nullptr, *MenuHelp = nullptr;
    QMenu *MenuItemDataProject = nullptr, *MenuItemDataWall = nullptr, *MenuItemDataTest = nullptr;
    QMenu *MenuItemViewButtonSize = nullptr, *PopupMenuPlot = nullptr;
    QMenu *MenuItemFileOpenRecent = nullptr;
    QAction *MenuItemFileNew = nullptr, *MenuItemFileOpen = nullptr, *MenuItemFileSaveAs = nullptr,
            *MenuItemExport = nullptr, *MenuItemFileClose = nullptr, *MenuItemFileS2 = nullptr,
            *MenuItemFileExit = nullptr;
    QAction *MenuItemViewSingleWindow = nullptr, *MenuItemViewFloatingWindows = nullptr,
            *MenuItemViewHelpBar = nullptr, *MenuItemViewToolBar = nullptr, *MenuItemViewZoomIn = nullptr,
            *MenuItemViewZoomOut = nullptr, *MenuItemViewStandardSizeAndPosition = nullptr;
    QAction *MenuItemViewButtonSizeSmall = nullptr, *MenuItemViewButtonSizeMedium = nullptr,
            *MenuItemViewButtonSizeLarge = nullptr;
    QAction *MenuItemPanelsNavigator = nullptr, *MenuItemPanelsSettings = nullptr,
            *MenuItemPanelsMeasurements = nullptr, *MenuItemPanelsSummary = nullptr, *MenuItemPanelsPlot = nullptr,
            *MenuItemPanelsSeparator = nullptr, *MenuItemPanelsAll = nullptr;
    QAction *MenuItemDataSeparator = nullptr, *MenuItemDataShowAllRecords = nullptr,
            *MenuItemDataCleanDorvoFile = nullptr;
    QAction *MenuItemNavigationFirst = nullptr, *MenuItemNavigationPrior = nullptr,
            *MenuItemNavigationNext = nullptr, *MenuItemNavigationLast = nullptr;
    QAction *MenuItemSplitterMoveLeft = nullptr, *MenuItemSplitterMoveRight = nullptr;
    QAction *MenuItemUnitsInches = nullptr, *MenuItemUnitsThou = nullptr;
    QAction *MenuItemToolsCalibrations = nullptr, *MenuItemToolsLoadSchedules = nullptr,
            *MenuItemToolsRoutesDatabase = nullptr, *MenuItemToolsStartHold1 = nullptr,
            *MenuItemToolsStartHold2 = nullptr;
    QAction *MenuItemHelpHomePage = nullptr, *MenuItemHelpAbout = nullptr;
    QMenu *MenuEdit = nullptr;
    QAction *MenuItemEditUndo = nullptr, *MenuItemEditRedo = nullptr;
    QAction *ToolButtonNavigatorEndSeparator = nullptr;

signals:
    // The events panels follow; the shell emits them in the order the windows must follow.
    // After every shell refresh: the panels bring their contents up to the current record.
    void refreshed();
    // The current record was posted, deleted, put back or moved to: plots repaint.
    void recordChanged();
    // A data file with records new to the windows was connected: plots fit their view.
    void fileOpened();
    // The open file was closed.
    void fileClosed();
    // Read-only mode (the working copy of a JSON or CSV file) began or ended; sent before the refresh.
    void readOnlyChanged(bool on);
    // The movement unit changed (true: thou).
    void unitsChanged(bool thou);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolBars();
    void buildLayout();
    void createWindows();
    void createPanels();
    // The pickers of the panels reach the libraries once they are set.
    void attachLibraries();
    // Focus on the first edit of a panel brought forward from the Panels menu or its tab.
    void focusPanel(MainPage page);
    void followDataFile();
    void dockPanels();
    void tableEvent(TableEvent event);
    void setPlotMenuVisible(bool on);
    // Shows a tool window modally; in the floating-windows view the panel windows step aside
    // and front comes forward afterwards (null: the navigator).
    void runToolWindow(QDialog *window, QWidget *front = nullptr);
    void endOfProgram();
    void fitToScreen();
    void returnPanels();
    // Layout (MainLayout.cpp, Views.cpp).
    void undockPanels();
    void standardPlacement();
    void standardPlotPlacement();
    void fitWindow(QMainWindow *window, QSize contentSize);
    void fitNavigatorGrid();
    // The floating-windows view with no file: the panel windows, all blank, step aside
    // (the help bar says what to do) and come back with a file.
    void parkPanelWindows();
    std::vector<QPointer<QMainWindow>> parked_;
    void heightRule();
    void resizeRule();
    void scaleWindows(int numerator, int previousLevel);
    void zoomWheel(int delta);
    QRect screenRect() const;
    QRect workArea() const;
    // settings.ini (SettingsPersistence.cpp).
    void readSettingsFile();
    void applySettings();
    void rememberRecent();
    void buildRecentMenu();

    TDataModuleDorvo &data_;
    std::unique_ptr<QtPrompter> ownPrompter_;
    Prompter *prompter_;
    std::unique_ptr<DataFile> file_;
    std::unique_ptr<Session> session_; // the county table and the calculation pass
    TDataModuleCalibrations *calibrations_ = nullptr;
    TDataModuleLoads *loads_ = nullptr;
    std::unique_ptr<TFormNavigator> navigator_;
    std::unique_ptr<TFormNavigatorAllRecords> allRecords_;
    std::unique_ptr<TFormAbout> about_;
    std::unique_ptr<TFormRoutesManager> routes_;
    std::unique_ptr<TFormNavigatorProject> projectDialog_;
    std::unique_ptr<TFormNavigatorWall> wallDialog_;
    std::unique_ptr<TFormNavigatorTest> testDialog_;
    std::unique_ptr<TFormNavigatorTestDuplicate> duplicateDialog_;
    std::unique_ptr<TFormSettings> settings_;
    std::unique_ptr<TFormMeasurements> measurements_;
    std::unique_ptr<TFormSummary> summary_;
    std::unique_ptr<TFormPlot> plot_;
    StateTable states_;
    // Panel contents placed in the pages, with the window each came from.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> placed_;
    QString userDataDir_;
    QString startupFile_;
    QString settingsPath_, routesPath_;
    bool readOnly_ = false;
    int zoomLevel_ = 8;
    QSize pageSize_;
    bool settingsRead_ = false;
    bool settingsWriteBlocked_ = false;
    IniFile settingsIni_;
    LayoutSettings loaded_;
    QStringList recentFiles_;
    bool shown_ = false;
    bool ended_ = false;
    // The creep holds running, each with its test; the ticker tells readings falling due.
    CreepHoldTimers holds_{[] {
        return static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    }};
    QTimer *holdTicker_ = nullptr;
    Subscription listener_;
    Subscription undoFollow_;
};

} // namespace Dorvo
