// The main window: menus, tool bars, help bar, the docked panels, the shell
// refresh that decides what is offered in each state of the open file, start-up and close.
#pragma once

#include "storage/DataFile.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace Dorvo {

class QtPrompter;
class TDataModuleDorvo;
class TFormNavigator;
class TFormNavigatorAllRecords;
class TFormRoutesManager;
class TFormNavigatorProject;
class TFormNavigatorWall;
class TFormNavigatorTest;
class TFormNavigatorTestDuplicate;
class TFormAbout;
class Session;
class TDataModuleCalibrations;
class TDataModuleLoads;

class TFormDorvoMain : public QMainWindow, public DataFileHost {
    Q_OBJECT
public:
    enum class State { NoFile, EmptyFile, ProjectWithoutWalls, WallWithoutTests, Test };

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
    }

    // Runs a command; an exception escaping it is shown and the program goes on.
    void guard(const std::function<void()> &command);
    void showException(const QString &text);

    State state() const;
    // The shell refresh.
    void refresh();
    void setReadOnly(bool on);
    bool readOnly() const { return readOnly_; }
    QString helpBarText() const;

    DataFile &dataFile() { return *file_; }
    TDataModuleDorvo &data() { return data_; }
    TFormNavigator *navigator() const { return navigator_.get(); }
    TFormNavigatorAllRecords *allRecords() const { return allRecords_.get(); }
    TFormRoutesManager *routesWindow() const { return routes_.get(); }
    Prompter &prompter() { return *prompter_; }
    QString userDataFolder() const { return userDataDir_; }
    bool startupTimerActive() const;

    // Commands of the menus (also reached from the navigator and the tool bars).
    void MenuItemFileNewClick();
    void MenuItemFileOpenClick();
    void MenuItemFileSaveAsClick();
    void MenuItemFileCloseClick();
    void MenuItemFileExitClick();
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
    void MenuItemViewButtonSizeClick(int size); // 0 small, 1 medium, 2 large
    void MenuItemSplitterMoveLeftClick();
    void MenuItemSplitterMoveRightClick();
    void TimerStartupTimer();
    void PageControlMainChange();
    void arrangeToolBars();

    // Addresses of the Help commands (settings of the program).
    QString homePageUrl() const;
    QString supportMailAddress() const;

    // DataFileHost
    void navigatorChanged() override;
    void refreshAllRecords() override;
    void closeAllRecords() override;
    void shellRefresh() override { refresh(); }
    void setCaption(const QString &caption) override;
    void readOnlyChanged(bool on) override { setReadOnly(on); }
    QStringList workingOrderColumns() const override;

    // Controls, named as in the design.
    QFrame *PanelToolBar = nullptr;
    QToolBar *ToolBarMain = nullptr, *ToolBarPanels = nullptr, *ToolBarNavigation = nullptr, *ToolBarPlot = nullptr;
    QLabel *DBTextTestID = nullptr;
    QLabel *PanelHelpBar = nullptr;
    QWidget *PanelBottom = nullptr;
    QScrollArea *ScrollBoxLeft = nullptr, *ScrollBoxRight = nullptr;
    QSplitter *Splitter1 = nullptr;
    QTabWidget *PageControlMain = nullptr;
    QTimer *TimerStartup = nullptr;

    QMenu *MenuFile = nullptr, *MenuView = nullptr, *MenuPanels = nullptr, *MenuData = nullptr,
          *MenuNavigation = nullptr, *MenuSplitter = nullptr, *MenuPlot = nullptr, *MenuUnits = nullptr,
          *MenuTools = nullptr, *MenuHelp = nullptr;
    QMenu *MenuItemDataProject = nullptr, *MenuItemDataWall = nullptr, *MenuItemDataTest = nullptr;
    QMenu *MenuItemViewButtonSize = nullptr, *PopupMenuPlot = nullptr;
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
            *MenuItemToolsRoutesDatabase = nullptr;
    QAction *MenuItemHelpHomePage = nullptr, *MenuItemHelpAbout = nullptr;
    QAction *ToolButtonNavigatorEndSeparator = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildMenus();
    void buildToolBars();
    void buildLayout();
    QAction *item(QMenu *menu, const char *name, const QString &caption, void (TFormDorvoMain::*handler)() = nullptr);
    QAction *toolButton(QToolBar *bar, const char *name, const QString &hint, int icon, QAction *menuItem);
    void dockPanels();
    void tableEvent(int event);
    void setPlotMenuVisible(bool on);
    void runToolWindow(QDialog *window);
    void endOfProgram();
    void fitToScreen();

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
    QString userDataDir_;
    QString startupFile_;
    QString calibrationsPath_, loadSchedulesPath_, temporaryPath_, settingsPath_, routesPath_;
    int zoomLevel_ = 8;
    int buttonSize_ = 2;
    bool readOnly_ = false;
    bool shown_ = false;
    bool ended_ = false;
    int listener_ = 0;
};

} // namespace Dorvo
