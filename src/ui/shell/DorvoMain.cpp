#include "ui/shell/DorvoMain.h"
#include "libraries/Libraries.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/Paths.h"
#include "model/TestRecord.h"
#include "session/Session.h"
#include "ui/navigation/Navigator.h"
#include "ui/navigation/NavigatorAllRecords.h"
#include "ui/navigation/NavigatorDialogs.h"
#include "ui/navigation/NavigatorProject.h"
#include "ui/navigation/NavigatorTest.h"
#include "ui/navigation/NavigatorTestDuplicate.h"
#include "ui/navigation/NavigatorWall.h"
#include "ui/navigation/RoutesManager.h"
#include "ui/shell/About.h"
#include "ui/shell/Icons.h"
#include "ui/shell/QtPrompter.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Dorvo {

namespace {

struct ButtonSize {
    int icon, width, height;
};
// Small, Medium, Large.
constexpr ButtonSize kButtonSizes[3] = {{32, 39, 38}, {48, 55, 54}, {64, 71, 70}};

const QString kNoFileHelp = QStringLiteral("    Dorvo is not connected to a database file ( *.dorvo ).") +
                            QStringLiteral(" On the File menu, select New to create and connect to a new file, ") +
                            QStringLiteral("or Open/Open Recent to connect to an existing file.");
const QString kEmptyFileHelp = QStringLiteral("    This database is empty.") +
                               QStringLiteral(" On the Data menu, select Project > New to create a new Project.");
const QString kNoWallsHelp = QStringLiteral("    This Project has no Walls assigned to it.") +
                             QStringLiteral(" On the Data menu, select Wall > New to create a new Wall.");
const QString kNoTestsHelp = QStringLiteral("    This Wall has no Tests assigned to it.") +
                             QStringLiteral(" On the Data menu, select Test > New to create a new Test.");

// Placeholders until the agency's own addresses are configured in settings.ini.
const QString kDefaultHomePage = QStringLiteral("https://dorvo.example.org/");
const QString kDefaultSupportMail = QStringLiteral("support@dorvo.example.org");

QString fallbackUserDir()
{
    const QString env = qEnvironmentVariable("DORVO_USER_DATA_DIR");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Westmarch DOT/Dorvo");
}

} // namespace

TFormDorvoMain::TFormDorvoMain(TDataModuleDorvo &data, Prompter *prompter) : data_(data)
{
    setObjectName(QStringLiteral("FormDorvoMain"));
    setWindowIcon(dorvoIcon(IconId::Application));
    if (!prompter) {
        ownPrompter_ = std::make_unique<QtPrompter>(this);
        prompter = ownPrompter_.get();
    }
    prompter_ = prompter;

    // The user data folder, every missing level of it. A folder that cannot be
    // made is not reported here: the side files' own writes report it later.
    try {
        userDataDir_ = userDataDir();
    } catch (const DorvoError &) {
        userDataDir_ = fallbackUserDir();
    }
    const QDir dir(userDataDir_);
    calibrationsPath_ = dir.filePath(kCalibrationsFile);
    loadSchedulesPath_ = dir.filePath(kLoadSchedulesFile);
    temporaryPath_ = dir.filePath(kTemporaryFile);
    settingsPath_ = dir.filePath(kSettingsFile);
    routesPath_ = dir.filePath(kRoutesFile);

    file_ = std::make_unique<DataFile>(data_, *prompter_, userDataDir_);
    file_->setHost(this);
    data_.ClientDataSetDorvo.close();
    setWindowTitle(kAppTitle);

    buildMenus();
    buildToolBars();
    buildLayout();
    MenuItemFileClose->setVisible(false);
    MenuItemViewHelpBar->setText(QStringLiteral("Show &Help Bar"));
    MenuItemViewHelpBarClick();
    session_ = std::make_unique<Session>(data_);
    zoomLevel_ = 8;
    TimerStartup = new QTimer(this);
    TimerStartup->setObjectName(QStringLiteral("TimerStartup"));
    TimerStartup->setInterval(500);
    TimerStartup->setSingleShot(true);
    connect(TimerStartup, &QTimer::timeout, this, [this] { guard([this] { TimerStartupTimer(); }); });

    // The windows of the program, each once for the whole run, in this order.
    navigator_ = std::make_unique<TFormNavigator>(data_, *file_, this);
    allRecords_ = std::make_unique<TFormNavigatorAllRecords>(data_);
    about_ = std::make_unique<TFormAbout>(this);
    routes_ = std::make_unique<TFormRoutesManager>(*prompter_, routesPath_);
    routes_->setWebsiteHandler([this] { MenuItemHelpHomePageClick(); });
    const NavigatorDialogHooks hooks = NavigatorDialogHooks::fromHost(*this);
    projectDialog_ = std::make_unique<TFormNavigatorProject>(data_, *file_, *prompter_, hooks, this);
    wallDialog_ = std::make_unique<TFormNavigatorWall>(data_, *file_, *prompter_, routes_->routes(),
                                                       session_->counties(), hooks, this);
    testDialog_ = std::make_unique<TFormNavigatorTest>(data_, *file_, *prompter_, hooks, this);
    duplicateDialog_ = std::make_unique<TFormNavigatorTestDuplicate>(data_, *file_, *prompter_, hooks, this);
    // The navigator's items (and the Data menu, which passes them on) name the dialog's mode.
    navigator_->setDialogRunner([this](const QString &mode) {
        if (mode.endsWith(QLatin1String(" Project")))
            projectDialog_->execute(mode);
        else if (mode.endsWith(QLatin1String(" Wall")))
            wallDialog_->execute(mode);
        else if (mode.endsWith(QLatin1String(" Test")))
            testDialog_->execute(mode);
    });
    navigator_->setDuplicateRunner([this] { duplicateDialog_->execute(); });

    listener_ = data_.ClientDataSetDorvo.addListener([this](TableEvent e) { tableEvent(static_cast<int>(e)); });
    resize(1280, 860);
}

TFormDorvoMain::~TFormDorvoMain()
{
    endOfProgram();
    data_.ClientDataSetDorvo.removeListener(listener_);
    file_->setHost(nullptr);
    // Give the navigator its panel back before it goes.
    if (navigator_ && ScrollBoxLeft->widget() == navigator_->PanelNavigator)
        navigator_->setCentralWidget(ScrollBoxLeft->takeWidget());
    routes_.reset();
    about_.reset();
    allRecords_.reset();
    navigator_.reset();
    session_.reset();
}

void TFormDorvoMain::guard(const std::function<void()> &command)
{
    try {
        command();
    } catch (const DorvoError &e) {
        showException(e.message());
    } catch (const std::exception &e) {
        showException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showException(QString());
    }
}

void TFormDorvoMain::showException(const QString &text)
{
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    prompter_->error(text);
}

QAction *TFormDorvoMain::item(QMenu *menu, const char *name, const QString &caption, void (TFormDorvoMain::*handler)())
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (handler)
        connect(a, &QAction::triggered, this, [this, handler] { guard([this, handler] { (this->*handler)(); }); });
    return a;
}

void TFormDorvoMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    MenuFile = bar->addMenu(QStringLiteral("&File"));
    MenuFile->setObjectName(QStringLiteral("MenuFile"));
    MenuItemFileNew = item(MenuFile, "MenuItemFileNew", QStringLiteral("&New"), &TFormDorvoMain::MenuItemFileNewClick);
    MenuItemFileOpen = item(MenuFile, "MenuItemFileOpen", QStringLiteral("&Open"), &TFormDorvoMain::MenuItemFileOpenClick);
    MenuFile->addSeparator();
    MenuItemFileSaveAs =
        item(MenuFile, "MenuItemFileSaveAs", QStringLiteral("Save &As"), &TFormDorvoMain::MenuItemFileSaveAsClick);
    MenuItemExport = item(MenuFile, "MenuItemExport", QStringLiteral("&Export"));
    MenuItemFileClose =
        item(MenuFile, "MenuItemFileClose", QStringLiteral("&Close"), &TFormDorvoMain::MenuItemFileCloseClick);
    MenuItemFileS2 = MenuFile->addSeparator();
    MenuItemFileS2->setObjectName(QStringLiteral("MenuItemFileS2"));
    MenuItemFileExit = item(MenuFile, "MenuItemFileExit", QStringLiteral("E&xit"), &TFormDorvoMain::MenuItemFileExitClick);

    MenuView = bar->addMenu(QStringLiteral("&View"));
    MenuView->setObjectName(QStringLiteral("MenuView"));
    auto *views = new QActionGroup(this);
    MenuItemViewSingleWindow = item(MenuView, "MenuItemViewSingleWindow", QStringLiteral("&Single Window"));
    MenuItemViewFloatingWindows = item(MenuView, "MenuItemViewFloatingWindows", QStringLiteral("&Floating Windows"));
    for (QAction *a : {MenuItemViewSingleWindow, MenuItemViewFloatingWindows}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    MenuItemViewSingleWindow->setChecked(true);
    connect(MenuItemViewSingleWindow, &QAction::triggered, this, [this] { guard([this] { dockPanels(); }); });
    // The floating-windows view is not built yet: the choice stays on the single window.
    connect(MenuItemViewFloatingWindows, &QAction::triggered, this, [this] { MenuItemViewSingleWindow->setChecked(true); });
    MenuView->addSeparator();
    MenuItemViewHelpBar =
        item(MenuView, "MenuItemViewHelpBar", QStringLiteral("&Help Bar"), &TFormDorvoMain::MenuItemViewHelpBarClick);
    MenuItemViewToolBar =
        item(MenuView, "MenuItemViewToolBar", QStringLiteral("&Tool Bar"), &TFormDorvoMain::MenuItemViewToolBarClick);
    MenuItemViewButtonSize = MenuView->addMenu(QStringLiteral("&Button Size"));
    MenuItemViewButtonSize->menuAction()->setObjectName(QStringLiteral("MenuItemViewButtonSize"));
    auto *sizes = new QActionGroup(this);
    const char *sizeNames[3] = {"MenuItemViewButtonSizeSmall", "MenuItemViewButtonSizeMedium",
                                "MenuItemViewButtonSizeLarge"};
    const QString sizeCaptions[3] = {QStringLiteral("&Small"), QStringLiteral("&Medium"), QStringLiteral("&Large")};
    QAction *sizeItems[3];
    for (int i = 0; i < 3; ++i) {
        sizeItems[i] = item(MenuItemViewButtonSize, sizeNames[i], sizeCaptions[i]);
        sizeItems[i]->setCheckable(true);
        sizes->addAction(sizeItems[i]);
        connect(sizeItems[i], &QAction::triggered, this, [this, i] { guard([this, i] { MenuItemViewButtonSizeClick(i); }); });
    }
    MenuItemViewButtonSizeSmall = sizeItems[0];
    MenuItemViewButtonSizeMedium = sizeItems[1];
    MenuItemViewButtonSizeLarge = sizeItems[2];
    MenuView->addSeparator();
    MenuItemViewZoomIn = item(MenuView, "MenuItemViewZoomIn", QStringLiteral("Zoom &In "));
    MenuItemViewZoomOut = item(MenuView, "MenuItemViewZoomOut", QStringLiteral("Zoom &Out"));
    MenuItemViewStandardSizeAndPosition =
        item(MenuView, "MenuItemViewStandardSizeAndPosition", QStringLiteral("Standard Size and &Position"));

    MenuPanels = bar->addMenu(QStringLiteral("&Panels"));
    MenuPanels->setObjectName(QStringLiteral("MenuPanels"));
    MenuItemPanelsNavigator = item(MenuPanels, "MenuItemPanelsNavigator", QStringLiteral("&ID"));
    MenuItemPanelsSettings = item(MenuPanels, "MenuItemPanelsSettings", QStringLiteral("&Settings"));
    MenuItemPanelsMeasurements = item(MenuPanels, "MenuItemPanelsMeasurements", QStringLiteral("&Measurements"));
    MenuItemPanelsSummary = item(MenuPanels, "MenuItemPanelsSummary", QStringLiteral("S&ummary"));
    MenuItemPanelsPlot = item(MenuPanels, "MenuItemPanelsPlot", QStringLiteral("&Plot"));
    MenuItemPanelsSeparator = MenuPanels->addSeparator();
    MenuItemPanelsSeparator->setObjectName(QStringLiteral("MenuItemPanelsSeparator"));
    MenuItemPanelsAll = item(MenuPanels, "MenuItemPanelsAll", QStringLiteral("&All Panels"));
    const QAction *pages[4] = {MenuItemPanelsSettings, MenuItemPanelsMeasurements, MenuItemPanelsSummary,
                               MenuItemPanelsPlot};
    for (int i = 0; i < 4; ++i)
        connect(pages[i], &QAction::triggered, this, [this, i] {
            guard([this, i] {
                if (!MenuItemViewSingleWindow->isChecked())
                    return;
                PageControlMain->setCurrentIndex(i);
                PageControlMainChange();
            });
        });

    MenuData = bar->addMenu(QStringLiteral("&Data"));
    MenuData->setObjectName(QStringLiteral("MenuData"));
    auto sub = [&](const char *name, const QString &caption, const char *prefix, int kind) {
        QMenu *m = MenuData->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        const QString p = QString::fromLatin1(prefix);
        // New, Edit and Delete are the navigator's commands: it decides the dialog's mode by the caption.
        for (const char *verb : {"New", "Edit", "Delete"}) {
            const QString caption = QStringLiteral("&") + QLatin1String(verb);
            QAction *a = m->addAction(caption);
            a->setObjectName(p + QLatin1String(verb));
            connect(a, &QAction::triggered, this, [this, kind, caption] {
                guard([this, kind, caption] {
                    if (navigator_)
                        navigator_->dataCommand(kind, caption);
                });
            });
        }
        m->addSeparator()->setObjectName(p + QStringLiteral("Separator"));
        if (kind == 0) {
            QAction *a = m->addAction(QStringLiteral("Save Current &Project in New FIle"));
            a->setObjectName(p + QStringLiteral("SaveCurrent"));
            connect(a, &QAction::triggered, this, [this] { guard([this] { MenuItemSaveCurrentProjectClick(); }); });
        } else if (kind == 1) {
            QAction *a = m->addAction(QStringLiteral("Save Current &Wall in New FIle"));
            a->setObjectName(p + QStringLiteral("SaveCurrent"));
            connect(a, &QAction::triggered, this, [this] { guard([this] { MenuItemSaveCurrentWallClick(); }); });
        } else {
            QAction *copies = m->addAction(QStringLiteral("&Create Multiple Copies of Current Test"));
            copies->setObjectName(p + QStringLiteral("CreateCopies"));
            connect(copies, &QAction::triggered, this, [this] {
                guard([this] {
                    if (navigator_)
                        navigator_->createCopiesCommand();
                });
            });
            m->addAction(QStringLiteral("&Import Test Data From BIM File"))->setObjectName(p + QStringLiteral("Import"));
        }
        return m;
    };
    MenuItemDataProject = sub("MenuItemDataProject", QStringLiteral("&Project"), "MenuItemDataProject", 0);
    MenuItemDataWall = sub("MenuItemDataWall", QStringLiteral("&Wall"), "MenuItemDataWall", 1);
    MenuItemDataTest = sub("MenuItemDataTest", QStringLiteral("&Test"), "MenuItemDataTest", 2);
    MenuItemDataSeparator = MenuData->addSeparator();
    MenuItemDataSeparator->setObjectName(QStringLiteral("MenuItemDataSeparator"));
    MenuItemDataShowAllRecords = item(MenuData, "MenuItemDataShowAllRecords", QStringLiteral("&Show All Records"),
                                      &TFormDorvoMain::MenuItemDataShowAllRecordsClick);
    MenuItemDataCleanDorvoFile = item(MenuData, "MenuItemDataCleanDorvoFile", QStringLiteral("&Clean"),
                                      &TFormDorvoMain::MenuItemDataCleanDorvoFileClick);

    MenuNavigation = bar->addMenu(QStringLiteral("&Navigation"));
    MenuNavigation->setObjectName(QStringLiteral("MenuNavigation"));
    MenuItemNavigationFirst = item(MenuNavigation, "MenuItemNavigationFirst", QStringLiteral("&First Test"),
                                   &TFormDorvoMain::MenuItemNavigationFirstClick);
    MenuItemNavigationPrior = item(MenuNavigation, "MenuItemNavigationPrior", QStringLiteral("&Prior Test"),
                                   &TFormDorvoMain::MenuItemNavigationPriorClick);
    MenuItemNavigationNext = item(MenuNavigation, "MenuItemNavigationNext", QStringLiteral("&Next Test"),
                                  &TFormDorvoMain::MenuItemNavigationNextClick);
    MenuItemNavigationLast = item(MenuNavigation, "MenuItemNavigationLast", QStringLiteral("&Last Test"),
                                  &TFormDorvoMain::MenuItemNavigationLastClick);

    MenuSplitter = bar->addMenu(QStringLiteral("&Splitter"));
    MenuSplitter->setObjectName(QStringLiteral("MenuSplitter"));
    MenuItemSplitterMoveLeft = item(MenuSplitter, "MenuItemSplitterMoveLeft", QStringLiteral("Move &Left"),
                                    &TFormDorvoMain::MenuItemSplitterMoveLeftClick);
    MenuItemSplitterMoveRight = item(MenuSplitter, "MenuItemSplitterMoveRight", QStringLiteral("Move &Right"),
                                     &TFormDorvoMain::MenuItemSplitterMoveRightClick);
    MenuItemSplitterMoveLeft->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left));
    MenuItemSplitterMoveRight->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right));

    MenuPlot = bar->addMenu(QStringLiteral("Pl&ot"));
    MenuPlot->setObjectName(QStringLiteral("MenuPlot"));
    auto *plots = new QActionGroup(this);
    const char *plotNames[4] = {"MenuItemPlotLoadTest", "MenuItemPlotCreepTest", "MenuItemPlotCreepRate",
                                "MenuItemPlotCreepTestAndCreepRate"};
    const QString plotCaptions[4] = {QStringLiteral("&Load Test"), QStringLiteral("&Creep Test"),
                                     QStringLiteral("Creep &Rate"), QStringLiteral("Creep Test &and Creep Rate")};
    const Qt::Key keys[4] = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4};
    for (int i = 0; i < 4; ++i) {
        QAction *a = item(MenuPlot, plotNames[i], plotCaptions[i]);
        a->setShortcut(QKeySequence(keys[i]));
        a->setCheckable(true);
        a->setChecked(i == 0);
        plots->addAction(a);
    }
    MenuPlot->addSeparator();
    item(MenuPlot, "MenuItemPlotOptions", QStringLiteral("O&ptions"));
    item(MenuPlot, "MenuItemPlotShowGrid", QStringLiteral("Show &Grid"));
    item(MenuPlot, "MenuItemPlotShowRebound", QStringLiteral("Show Re&bound Lines"));
    MenuPlot->addSeparator();
    item(MenuPlot, "MenuItemPlotZoomFit", QStringLiteral("Zoom &Fit"));
    item(MenuPlot, "MenuItemPlotZoomIn", QStringLiteral("Zoom &In"));
    item(MenuPlot, "MenuItemPlotZoomOut", QStringLiteral("Zoom &Out"));
    MenuPlot->addSeparator();
    item(MenuPlot, "MenuItemPlotScaleVerUp", QStringLiteral("Scale Vertical &Up"));
    item(MenuPlot, "MenuItemPlotScaleVerDown", QStringLiteral("Scale Vertical &Down"));
    MenuPlot->menuAction()->setVisible(false);

    MenuUnits = bar->addMenu(QStringLiteral("&Units"));
    MenuUnits->setObjectName(QStringLiteral("MenuUnits"));
    auto *units = new QActionGroup(this);
    MenuItemUnitsInches = item(MenuUnits, "MenuItemUnitsInches", QStringLiteral("&Inches"), &TFormDorvoMain::MenuItemUnitsClick);
    MenuItemUnitsThou = item(MenuUnits, "MenuItemUnitsThou", QStringLiteral("&Thou"), &TFormDorvoMain::MenuItemUnitsClick);
    for (QAction *a : {MenuItemUnitsInches, MenuItemUnitsThou}) {
        a->setCheckable(true);
        units->addAction(a);
    }
    MenuItemUnitsInches->setChecked(true);

    MenuTools = bar->addMenu(QStringLiteral("&Tools"));
    MenuTools->setObjectName(QStringLiteral("MenuTools"));
    MenuItemToolsCalibrations =
        item(MenuTools, "MenuItemToolsCalibrations", QStringLiteral("&Calibration Data Sheets Editor"));
    MenuItemToolsLoadSchedules = item(MenuTools, "MenuItemToolsLoadSchedules", QStringLiteral("&Load Schedules Editor"));
    MenuItemToolsRoutesDatabase = item(MenuTools, "MenuItemToolsRoutesDatabase", QStringLiteral("&Routes Database Updater"),
                                       &TFormDorvoMain::MenuItemToolsRoutesDatabaseClick);

    MenuHelp = bar->addMenu(QStringLiteral("&Help"));
    MenuHelp->setObjectName(QStringLiteral("MenuHelp"));
    MenuItemHelpHomePage =
        item(MenuHelp, "MenuItemHelpHomePage", QStringLiteral("&Dorvo Home Page"), &TFormDorvoMain::MenuItemHelpHomePageClick);
    MenuItemHelpAbout = item(MenuHelp, "MenuItemHelpAbout", QStringLiteral("&About"), &TFormDorvoMain::MenuItemHelpAboutClick);
}

QAction *TFormDorvoMain::toolButton(QToolBar *bar, const char *name, const QString &hint, int icon, QAction *menuItem)
{
    QAction *a = bar->addAction(dorvoIcon(static_cast<IconId>(icon)), hint);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    if (menuItem)
        connect(a, &QAction::triggered, menuItem, &QAction::trigger);
    if (QWidget *w = bar->widgetForAction(a))
        w->setObjectName(QString::fromLatin1(name));
    return a;
}

void TFormDorvoMain::buildToolBars()
{
    PanelToolBar = new QFrame;
    PanelToolBar->setObjectName(QStringLiteral("PanelToolBar"));
    auto makeBar = [this](const char *name) {
        auto *b = new QToolBar(PanelToolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setMovable(false);
        b->setFloatable(false);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return b;
    };
    ToolBarMain = makeBar("ToolBarMain");
    ToolBarPanels = makeBar("ToolBarPanels");
    ToolBarNavigation = makeBar("ToolBarNavigation");
    ToolBarPlot = makeBar("ToolBarPlot");
    toolButton(ToolBarMain, "ToolButtonFileNew", QStringLiteral("New"), int(IconId::FileNew), MenuItemFileNew);
    toolButton(ToolBarMain, "ToolButtonFileOpen", QStringLiteral("Open"), int(IconId::FileOpen), MenuItemFileOpen);
    toolButton(ToolBarPanels, "ToolButtonPanelsNavigator", QStringLiteral("ID"), int(IconId::PanelNavigator),
               MenuItemPanelsNavigator);
    toolButton(ToolBarPanels, "ToolButtonPanelsSettings", QStringLiteral("Settings"), int(IconId::PanelSettings),
               MenuItemPanelsSettings);
    toolButton(ToolBarPanels, "ToolButtonPanelsMeasurements", QStringLiteral("Measurements"),
               int(IconId::PanelMeasurements), MenuItemPanelsMeasurements);
    toolButton(ToolBarPanels, "ToolButtonPanelsSummary", QStringLiteral("Summary"), int(IconId::PanelSummary),
               MenuItemPanelsSummary);
    toolButton(ToolBarPanels, "ToolButtonPanelsPlot", QStringLiteral("Plot"), int(IconId::PanelPlot), MenuItemPanelsPlot);
    toolButton(ToolBarNavigation, "ToolButtonNavigatorFirst", QStringLiteral("First Test"), int(IconId::First),
               MenuItemNavigationFirst);
    toolButton(ToolBarNavigation, "ToolButtonNavigatorPrior", QStringLiteral("Prior Test"), int(IconId::Prior),
               MenuItemNavigationPrior);
    toolButton(ToolBarNavigation, "ToolButtonnavigatorNext", QStringLiteral("Next Test"), int(IconId::Next),
               MenuItemNavigationNext);
    toolButton(ToolBarNavigation, "ToolButtonNavigatorLast", QStringLiteral("Last Test"), int(IconId::Last),
               MenuItemNavigationLast);
    ToolButtonNavigatorEndSeparator = ToolBarNavigation->addSeparator();
    ToolButtonNavigatorEndSeparator->setObjectName(QStringLiteral("ToolButtonNavigatorEndSeparator"));

    PopupMenuPlot = new QMenu(this);
    PopupMenuPlot->setObjectName(QStringLiteral("PopupMenuPlot"));
    auto *group = new QActionGroup(this);
    for (const QString &c : {QStringLiteral("&Load Test"), QStringLiteral("&Creep Test"), QStringLiteral("Creep &Rate"),
                             QStringLiteral("Creep Test &And Creep Rate")}) {
        QAction *a = PopupMenuPlot->addAction(c);
        a->setCheckable(true);
        group->addAction(a);
    }
    PopupMenuPlot->actions().first()->setChecked(true);
    QAction *plotData = toolButton(ToolBarPlot, "ToolButtonPlotData", QStringLiteral("Plot"), int(IconId::PlotData), nullptr);
    plotData->setMenu(PopupMenuPlot);
    if (auto *b = qobject_cast<QToolButton *>(ToolBarPlot->widgetForAction(plotData)))
        b->setPopupMode(QToolButton::MenuButtonPopup);
    toolButton(ToolBarPlot, "ToolButtonPlotSettings", QStringLiteral("Options"), int(IconId::PlotOptions), nullptr);
    toolButton(ToolBarPlot, "ToolButtonPlotZoomIn", QStringLiteral("Zoom In"), int(IconId::ZoomIn), nullptr);
    toolButton(ToolBarPlot, "ToolButtonPlotZoomOut", QStringLiteral("Zoom Out"), int(IconId::ZoomOut), nullptr);
    toolButton(ToolBarPlot, "ToolButtonPlotZoomFit", QStringLiteral("Zoom to Fit"), int(IconId::ZoomFit), nullptr);
    toolButton(ToolBarPlot, "ToolButtonPlotShowGrid", QStringLiteral("Show Grid"), int(IconId::ShowGrid), nullptr);
    toolButton(ToolBarPlot, "ToolButtonPlotShowRebound", QStringLiteral("Show Rebound Lines"), int(IconId::ShowRebound),
               nullptr);
    toolButton(ToolBarPlot, "ToolButtonPlotScaleVerUp", QStringLiteral("Scale Vertical Up "), int(IconId::ScaleUp), nullptr);
    toolButton(ToolBarPlot, "ToolButtonPlotScaleVerDown", QStringLiteral("Scale Vertical Down"), int(IconId::ScaleDown),
               nullptr);

    DBTextTestID = new QLabel(PanelToolBar);
    DBTextTestID->setObjectName(QStringLiteral("DBTextTestID"));
    QFont f = DBTextTestID->font();
    f.setBold(true);
    f.setPointSize(16);
    DBTextTestID->setFont(f);
    auto *bevel = new QFrame(PanelToolBar);
    bevel->setObjectName(QStringLiteral("BevelToolBar"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(4);
}

void TFormDorvoMain::buildLayout()
{
    auto *central = new QWidget;
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(PanelToolBar);

    PanelHelpBar = new QLabel;
    PanelHelpBar->setObjectName(QStringLiteral("PanelHelpBar"));
    PanelHelpBar->setFixedHeight(30);
    PanelHelpBar->setIndent(10);
    PanelHelpBar->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PanelHelpBar->setAutoFillBackground(true);
    QPalette pal = PanelHelpBar->palette();
    pal.setColor(QPalette::Window, QColor(250, 250, 210)); // light goldenrod yellow
    pal.setColor(QPalette::WindowText, Qt::black);
    PanelHelpBar->setPalette(pal);
    QFont hf = PanelHelpBar->font();
    hf.setPointSize(10);
    PanelHelpBar->setFont(hf);
    v->addWidget(PanelHelpBar);

    PanelBottom = new QWidget;
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *h = new QHBoxLayout(PanelBottom);
    h->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(12);
    Splitter1->setChildrenCollapsible(false);
    ScrollBoxLeft = new QScrollArea;
    ScrollBoxLeft->setObjectName(QStringLiteral("ScrollBoxLeft"));
    ScrollBoxLeft->setWidgetResizable(true);
    ScrollBoxLeft->setMinimumWidth(125);
    ScrollBoxLeft->setContentsMargins(8, 8, 8, 8);
    ScrollBoxRight = new QScrollArea;
    ScrollBoxRight->setObjectName(QStringLiteral("ScrollBoxRight"));
    ScrollBoxRight->setWidgetResizable(true);
    PageControlMain = new QTabWidget;
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    for (const char *page : {"Settings", "Measurements", "Summary", "Plot"}) {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("TabSheet") + QString::fromLatin1(page));
        new QVBoxLayout(w);
        PageControlMain->addTab(w, QString::fromLatin1(page));
    }
    auto *right = new QWidget;
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(8, 8, 8, 8);
    rl->addWidget(PageControlMain);
    ScrollBoxRight->setWidget(right);
    Splitter1->addWidget(ScrollBoxLeft);
    Splitter1->addWidget(ScrollBoxRight);
    Splitter1->setSizes({600, 660});
    Splitter1->setStretchFactor(1, 1);
    h->addWidget(Splitter1);
    v->addWidget(PanelBottom, 1);
    // Keeps the tool bar and help bar at the top while the bottom panel is hidden.
    auto *filler = new QWidget;
    filler->setObjectName(QStringLiteral("PanelFiller"));
    filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    filler->hide();
    v->addWidget(filler, 1);
    setCentralWidget(central);
    connect(PageControlMain, &QTabWidget::currentChanged, this, [this] { guard([this] { PageControlMainChange(); }); });
}

void TFormDorvoMain::dockPanels()
{
    navigator_->normalView();
    if (ScrollBoxLeft->widget() != navigator_->PanelNavigator)
        ScrollBoxLeft->setWidget(navigator_->PanelNavigator);
    navigator_->PanelNavigator->show();
    MenuItemPanelsNavigator->setVisible(false);
    ToolBarPanels->actions().first()->setVisible(false);
    MenuItemPanelsSeparator->setVisible(false);
    MenuItemPanelsAll->setVisible(false);
    MenuItemViewSingleWindow->setChecked(true);
    PageControlMain->setCurrentIndex(0);
    refresh();
}

void TFormDorvoMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    guard([this] {
        // The command-line file goes into the open dialog and is opened quietly.
        if (!startupFile_.isEmpty()) {
            file_->setRememberedPath(startupFile_);
            if (ownPrompter_)
                ownPrompter_->setDirectory(QFileInfo(startupFile_).absolutePath());
            file_->openAtStartup(startupFile_);
        }
        MenuItemViewToolBar->setText(QStringLiteral("Show &Tool Bar"));
        MenuItemViewToolBarClick();
        MenuItemViewButtonSizeClick(2);
        dockPanels();
        refresh();
        fitToScreen();
    });
    TimerStartup->start();
}

void TFormDorvoMain::closeEvent(QCloseEvent *e)
{
    guard([this] { endOfProgram(); });
    // The program ends with its main window, whatever other window is still open.
    allRecords_->close();
    e->accept();
}

void TFormDorvoMain::endOfProgram()
{
    if (ended_)
        return;
    ended_ = true;
    TimerStartup->stop();
    file_->endOfProgram();
}

void TFormDorvoMain::fitToScreen()
{
    QScreen *s = screen();
    if (!s)
        return;
    const QRect work = s->availableGeometry();
    QSize size = frameGeometry().size();
    if (size.height() > work.height())
        resize(width(), static_cast<int>(0.9 * work.height()) - (size.height() - height()));
    if (size.width() > work.width())
        resize(static_cast<int>(0.95 * work.width()) - (size.width() - width()), height());
    size = frameGeometry().size();
    move(work.x() + (work.width() - size.width()) / 2, work.y() + (work.height() - size.height()) / 2);
}

bool TFormDorvoMain::startupTimerActive() const
{
    return TimerStartup->isActive();
}

TFormDorvoMain::State TFormDorvoMain::state() const
{
    const Table &t = data_.ClientDataSetDorvo;
    if (!t.active())
        return State::NoFile;
    const NavigatorLists &lists = file_->navigator();
    if (lists.projects().isEmpty())
        return State::EmptyFile;
    if (lists.walls().isEmpty())
        return State::ProjectWithoutWalls;
    if (t.asString(testFields().TestID).isEmpty())
        return State::WallWithoutTests;
    return State::Test;
}

QString TFormDorvoMain::helpBarText() const
{
    const State s = state();
    // A read-only file offers none of the commands the state texts point to.
    if (readOnly_ && s != State::NoFile)
        return Messages::readOnlyHelp;
    switch (s) {
    case State::NoFile:
        return kNoFileHelp;
    case State::EmptyFile:
        return kEmptyFileHelp;
    case State::ProjectWithoutWalls:
        return kNoWallsHelp;
    case State::WallWithoutTests:
        return kNoTestsHelp;
    case State::Test:
        break;
    }
    return QString();
}

void TFormDorvoMain::refresh()
{
    const Table &t = data_.ClientDataSetDorvo;
    if (t.controlsDisabled())
        return;
    const int n = static_cast<int>(state());
    const bool single = MenuItemViewSingleWindow->isChecked();
    const bool test = n == 4;
    PanelHelpBar->setText(helpBarText());

    for (QAction *a : {MenuItemFileSaveAs, MenuItemExport, MenuItemFileClose, MenuItemFileS2})
        a->setVisible(n >= 1);
    MenuData->menuAction()->setVisible(n >= 1);
    const QList<QAction *> p = MenuItemDataProject->actions();
    const QList<QAction *> w = MenuItemDataWall->actions();
    const QList<QAction *> x = MenuItemDataTest->actions();
    MenuItemDataProject->menuAction()->setVisible(n >= 1 && !readOnly_);
    p[0]->setVisible(n >= 1);
    for (int i = 1; i <= 4; ++i)
        p[i]->setVisible(n >= 2);
    MenuItemDataWall->menuAction()->setVisible(n >= 2 && !readOnly_);
    w[0]->setVisible(n >= 2);
    for (int i = 1; i <= 3; ++i)
        w[i]->setVisible(n >= 3);
    w[4]->setVisible(n >= 2);
    MenuItemDataTest->menuAction()->setVisible(n >= 3 && !readOnly_);
    x[0]->setVisible(n >= 3); // New
    x[3]->setVisible(n >= 3); // separator
    x[5]->setVisible(n >= 3); // Import
    x[1]->setVisible(test);
    x[2]->setVisible(test);
    x[4]->setVisible(test);
    MenuItemDataSeparator->setVisible(n >= 3 && !readOnly_);
    MenuItemDataShowAllRecords->setVisible(n >= 3);
    MenuItemDataCleanDorvoFile->setVisible(n >= 3 && !readOnly_);

    MenuNavigation->menuAction()->setVisible(test);
    ToolBarNavigation->setVisible(test);
    PanelBottom->setVisible(n >= 1);
    if (QWidget *filler = findChild<QWidget *>(QStringLiteral("PanelFiller")))
        filler->setVisible(n < 1);
    PageControlMain->setVisible(test);
    // Single window: the panels and the splitter only with a test; floating windows: always.
    const bool panels = test || !single;
    MenuPanels->menuAction()->setVisible(panels);
    ToolBarPanels->setVisible(panels);
    MenuSplitter->menuAction()->setVisible(panels);
    if (Splitter1->count() > 1)
        Splitter1->handle(1)->setVisible(panels);

    if (navigator_) {
        // Closing a file empties the core lists; the drop-down lists follow.
        if (n == 0)
            navigator_->listsChanged();
        navigator_->setSectionsVisible(n >= 1, n >= 2, n >= 3);
        navigator_->MenuView->menuAction()->setVisible(n >= 1);
        navigator_->PanelNavigator->setVisible(n >= 1);
        navigator_->refreshRecord();
        navigator_->menuMirror({MenuItemDataProject, MenuItemDataWall, MenuItemDataTest});
    }
    DBTextTestID->setText(t.active() ? t.asString(testFields().TestID) : QString());
    DBTextTestID->adjustSize();
    setPlotMenuVisible(test && single && PageControlMain->currentIndex() == 3);
    arrangeToolBars();
}

void TFormDorvoMain::setPlotMenuVisible(bool on)
{
    MenuPlot->menuAction()->setVisible(on);
    ToolBarPlot->setVisible(on);
}

void TFormDorvoMain::PageControlMainChange()
{
    if (!MenuItemViewSingleWindow->isChecked())
        return;
    setPlotMenuVisible(state() == State::Test && PageControlMain->currentIndex() == 3);
    arrangeToolBars();
}

void TFormDorvoMain::arrangeToolBars()
{
    ToolButtonNavigatorEndSeparator->setVisible(ToolBarPlot->isHidden());
    int x = 4;
    QToolBar *lastShown = nullptr;
    for (QToolBar *b : {ToolBarMain, ToolBarPanels, ToolBarNavigation, ToolBarPlot}) {
        b->adjustSize();
        b->move(x, 0);
        if (!b->isHidden()) {
            x += b->width();
            lastShown = b;
        }
    }
    const int right = lastShown ? lastShown->x() + lastShown->width() : 4;
    DBTextTestID->move(right + 20, (PanelToolBar->height() - DBTextTestID->height()) / 2);
    if (QWidget *bevel = PanelToolBar->findChild<QWidget *>(QStringLiteral("BevelToolBar")))
        bevel->setGeometry(0, PanelToolBar->height() - 4, qMax(width(), 2000), 4);
}

void TFormDorvoMain::setReadOnly(bool on)
{
    readOnly_ = on;
    data_.ClientDataSetDorvo.setReadOnly(on);
    if (navigator_)
        navigator_->setReadOnly(on);
    // The settings, measurements and summary panels follow once they exist.
    refresh();
}

void TFormDorvoMain::setCaption(const QString &caption)
{
    setWindowTitle(caption.isEmpty() ? kAppTitle : caption);
}

void TFormDorvoMain::navigatorChanged()
{
    if (navigator_)
        navigator_->listsChanged();
}

void TFormDorvoMain::refreshAllRecords()
{
    if (allRecords_ && allRecords_->isVisible())
        allRecords_->refresh();
}

void TFormDorvoMain::closeAllRecords()
{
    if (allRecords_)
        allRecords_->closeClone();
}

QStringList TFormDorvoMain::workingOrderColumns() const
{
    return navigator_ ? navigator_->workingOrderColumns() : DataFileHost::workingOrderColumns();
}

void TFormDorvoMain::tableEvent(int event)
{
    const auto e = static_cast<TableEvent>(event);
    switch (e) {
    case TableEvent::AfterPost:
    case TableEvent::AfterDelete:
    case TableEvent::AfterCancel:
    case TableEvent::AfterScroll:
        // Plots repaint here once they exist.
        refresh();
        break;
    default:
        break;
    }
}

// File

void TFormDorvoMain::MenuItemFileNewClick()
{
    file_->fileNew();
}

void TFormDorvoMain::MenuItemFileOpenClick()
{
    file_->fileOpen();
}

void TFormDorvoMain::MenuItemFileSaveAsClick()
{
    file_->saveAs();
}

void TFormDorvoMain::MenuItemFileCloseClick()
{
    file_->closeFile();
}

void TFormDorvoMain::MenuItemFileExitClick()
{
    close();
}

void TFormDorvoMain::MenuItemSaveCurrentProjectClick()
{
    file_->saveCurrentProjectInNewFile();
}

void TFormDorvoMain::MenuItemSaveCurrentWallClick()
{
    file_->saveCurrentWallInNewFile();
}

// Data

void TFormDorvoMain::MenuItemDataShowAllRecordsClick()
{
    allRecords_->showNormal();
    allRecords_->raise();
    allRecords_->activateWindow();
}

void TFormDorvoMain::MenuItemDataCleanDorvoFileClick()
{
    file_->clean();
}

// Navigation: the navigator's filter keeps the cursor within the current wall.

void TFormDorvoMain::MenuItemNavigationFirstClick()
{
    data_.ClientDataSetDorvo.first();
}

void TFormDorvoMain::MenuItemNavigationPriorClick()
{
    data_.ClientDataSetDorvo.prior();
}

void TFormDorvoMain::MenuItemNavigationNextClick()
{
    data_.ClientDataSetDorvo.next();
}

void TFormDorvoMain::MenuItemNavigationLastClick()
{
    data_.ClientDataSetDorvo.last();
}

// Units

void TFormDorvoMain::MenuItemUnitsClick()
{
    data_.setThou(MenuItemUnitsThou->isChecked());
    // The measurements panel, the plot options and the plots relabel here once they exist.
    Table &t = data_.ClientDataSetDorvo;
    if (t.active() && t.hasCurrent() && !t.readOnly()) {
        // Re-reading the posted record runs the pass in the new unit; the post saves the file.
        t.edit();
        t.post();
    } else {
        // A read-only working copy cannot be posted: its texts are recomputed on the next read.
        t.invalidateCalculations();
        if (navigator_)
            navigator_->refreshRecord();
        refresh();
    }
}

// Tools

void TFormDorvoMain::runToolWindow(QDialog *window)
{
    // Single-window view: the tool window is simply shown modally.
    window->exec();
}

void TFormDorvoMain::MenuItemToolsRoutesDatabaseClick()
{
    routes_->prepare();
    runToolWindow(routes_.get());
}

// Help

QString TFormDorvoMain::homePageUrl() const
{
    QSettings s(settingsPath_, QSettings::IniFormat);
    return s.value(QStringLiteral("Help/HomePage"), kDefaultHomePage).toString();
}

QString TFormDorvoMain::supportMailAddress() const
{
    QSettings s(settingsPath_, QSettings::IniFormat);
    return s.value(QStringLiteral("Help/SupportMail"), kDefaultSupportMail).toString();
}

void TFormDorvoMain::MenuItemHelpHomePageClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QDesktopServices::openUrl(QUrl(homePageUrl()));
    QApplication::restoreOverrideCursor();
}

void TFormDorvoMain::MenuItemHelpAboutClick()
{
    about_->setSupportAddress(supportMailAddress());
    about_->setErrorReporter([this](const QString &text) { prompter_->error(text); });
    about_->showCentred();
}

// View

void TFormDorvoMain::MenuItemViewHelpBarClick()
{
    if (MenuItemViewHelpBar->text() == QLatin1String("Hide &Help Bar")) {
        PanelHelpBar->hide();
        MenuItemViewHelpBar->setText(QStringLiteral("Show &Help Bar"));
    } else {
        PanelHelpBar->show();
        MenuItemViewHelpBar->setText(QStringLiteral("Hide &Help Bar"));
    }
}

void TFormDorvoMain::MenuItemViewToolBarClick()
{
    if (MenuItemViewToolBar->text() == QLatin1String("Hide &Tool Bar")) {
        PanelToolBar->hide();
        MenuItemViewToolBar->setText(QStringLiteral("Show &Tool Bar"));
    } else {
        PanelToolBar->show();
        MenuItemViewToolBar->setText(QStringLiteral("Hide &Tool Bar"));
    }
    MenuItemViewButtonSize->menuAction()->setVisible(!PanelToolBar->isHidden());
}

void TFormDorvoMain::MenuItemViewButtonSizeClick(int size)
{
    buttonSize_ = qBound(0, size, 2);
    const ButtonSize &bs = kButtonSizes[buttonSize_];
    QAction *items[3] = {MenuItemViewButtonSizeSmall, MenuItemViewButtonSizeMedium, MenuItemViewButtonSizeLarge};
    for (int i = 0; i < 3; ++i)
        items[i]->setChecked(i == buttonSize_);
    for (QToolBar *b : {ToolBarMain, ToolBarPanels, ToolBarNavigation, ToolBarPlot}) {
        b->setIconSize(QSize(bs.icon, bs.icon));
        for (QAction *a : b->actions()) {
            if (a->isSeparator())
                continue;
            if (QWidget *w = b->widgetForAction(a))
                w->setFixedSize(a->menu() ? bs.width + 14 : bs.width, bs.height);
        }
    }
    PanelToolBar->setFixedHeight(bs.height + 4);
    arrangeToolBars();
    refresh();
}

void TFormDorvoMain::MenuItemSplitterMoveLeftClick()
{
    QList<int> s = Splitter1->sizes();
    const int step = qMin(5, qMax(0, s[0] - 125));
    s[0] -= step;
    s[1] += step;
    Splitter1->setSizes(s);
}

void TFormDorvoMain::MenuItemSplitterMoveRightClick()
{
    QList<int> s = Splitter1->sizes();
    s[0] += 5;
    s[1] = qMax(0, s[1] - 5);
    Splitter1->setSizes(s);
}

// Start-up timer: the side libraries, then the routes database.

void TFormDorvoMain::TimerStartupTimer()
{
    TimerStartup->stop();
    bool routesMissing = !QFile::exists(routesPath_);
    if (calibrations_ && loads_)
        routesMissing = openLibraries(*calibrations_, *loads_, routes_->routes(), *prompter_).routesMissing;
    else if (!routesMissing)
        routes_->loadInstalled();
    if (routesMissing)
        MenuItemToolsRoutesDatabaseClick();
}

} // namespace Dorvo
