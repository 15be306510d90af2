// The main window's construction and the events it follows: the data file's and the test table's.
#include "ui/shell/DorvoMain.h"
#include "ui/commands/EditMenu.h"
#include "ui/commands/Keyboard.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/Paths.h"
#include "session/Session.h"
#include "storage/ExchangeOpen.h"
#include "ui/commands/Icons.h"
#include "ui/navigation/Navigator.h"
#include "ui/navigation/NavigatorAllRecords.h"
#include "ui/navigation/NavigatorDialogs.h"
#include "ui/navigation/NavigatorProject.h"
#include "ui/navigation/NavigatorTest.h"
#include "ui/navigation/NavigatorTestDuplicate.h"
#include "ui/navigation/NavigatorWall.h"
#include "ui/navigation/RoutesManager.h"
#include "ui/plots/Plot.h"
#include "ui/panels/Measurements.h"
#include "ui/panels/Settings.h"
#include "ui/panels/Summary.h"
#include "ui/shell/About.h"
#include "ui/shell/QtPrompter.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>

namespace Dorvo {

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
        userDataDir_ = userDataPath();
    }
    const QDir dir(userDataDir_);
    settingsPath_ = dir.filePath(kSettingsFile);
    routesPath_ = dir.filePath(kRoutesFile);

    file_ = std::make_unique<DataFile>(data_, *prompter_, userDataDir_);
    file_->setWorkingCopyOpener(
        [this](const QString &path, bool messages) { return openWorkingCopy(*file_, data_, path, messages); });
    data_.ClientDataSetDorvo.close();
    setWindowTitle(kAppTitle);

    buildMenus();
    buildToolBars();
    buildLayout();
    MenuItemFileClose->setVisible(false);
    MenuItemViewHelpBar->setText(QStringLiteral("Show &Help Bar"));
    MenuItemViewHelpBarClick();
    session_ = std::make_unique<Session>(data_);
    holdTicker_ = new QTimer(this);
    holdTicker_->setObjectName(QStringLiteral("TimerCreepHold"));
    holdTicker_->setInterval(1000);
    connect(holdTicker_, &QTimer::timeout, this, [this] { guard([this] { holdTick(); }); });
    TimerStartup = new QTimer(this);
    TimerStartup->setObjectName(QStringLiteral("TimerStartup"));
    TimerStartup->setInterval(500);
    TimerStartup->setSingleShot(true);
    connect(TimerStartup, &QTimer::timeout, this, [this] { guard([this] { TimerStartupTimer(); }); });

    createWindows();
    createPanels();
    // Without a window manager nothing hands the keyboard back when a dialog closes.
    regainFocusAfterModal(this);
    for (QMainWindow *w : panelWindows())
        regainFocusAfterModal(w);
    states_.collect(this);
    states_.collect(navigator_.get());
    followDataFile();
    listener_ = data_.ClientDataSetDorvo.subscribe([this](const TableChange &c) { tableEvent(c.event); });
    undoFollow_ = file_->undoStack().subscribe([this](const int &) { updateUndoActions(); });
    // The panels' own windows take the keys too.
    for (QMainWindow *w : panelWindows())
        w->addActions({MenuItemEditUndo, MenuItemEditRedo});
    resize(1280, 860);
    // The help text may be cut at the right edge; it never holds the window wider than the screen.
    PanelHelpBar->setSizePolicy(QSizePolicy::Ignored, PanelHelpBar->sizePolicy().verticalPolicy());
    // Ctrl with the wheel zooms over any control of the window; the scroll areas take the plain wheel.
    qApp->installEventFilter(this);
    ScrollBoxLeft->viewport()->installEventFilter(this);
    ScrollBoxRight->viewport()->installEventFilter(this);
    MenuItemFileOpenRecent = action(ActionId::FileOpenRecent)->menu();
    connect(MenuItemFileOpenRecent, &QMenu::aboutToShow, this, &TFormDorvoMain::buildRecentMenu);
    buildRecentMenu();
}

TFormDorvoMain::~TFormDorvoMain()
{
    endOfProgram();
    listener_.reset();
    file_->disconnect(this);
    returnPanels();
    // Give the navigator its panel back before it goes.
    if (navigator_ && ScrollBoxLeft->widget() == navigator_->PanelNavigator)
        navigator_->setCentralWidget(ScrollBoxLeft->takeWidget());
    routes_.reset();
    about_.reset();
    allRecords_.reset();
    navigator_.reset();
    session_.reset();
}

// The windows of the program, each once for the whole run, in this order.
void TFormDorvoMain::createWindows()
{
    navigator_ = std::make_unique<TFormNavigator>(data_, *file_, *this);
    allRecords_ = std::make_unique<TFormNavigatorAllRecords>(data_);
    about_ = std::make_unique<TFormAbout>(this);
    routes_ = std::make_unique<TFormRoutesManager>(*prompter_, routesPath_);
    routes_->setWebsiteHandler([this] { MenuItemHelpHomePageClick(); });
    // What the dialogs ask after a change: the same as the data file's events.
    NavigatorDialogHooks hooks;
    hooks.navigatorReselected = [this] { navigator_->listsChanged(); };
    hooks.shellRefresh = [this] { refresh(); };
    hooks.refreshAllRecords = [this] {
        if (allRecords_->isVisible())
            allRecords_->refresh();
    };
    hooks.repaintPlots = [this] { emit recordChanged(); };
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
    file_->setWorkingOrder(navigator_->workingOrderColumns());
    connect(navigator_.get(), &TFormNavigator::workingOrderChanged, file_.get(), &DataFile::setWorkingOrder);
}

// What the windows do when the data file's commands report what happened.
void TFormDorvoMain::followDataFile()
{
    DataFile *f = file_.get();
    connect(f, &DataFile::opened, this, [this] {
        emit fileOpened();
        if (allRecords_->isVisible())
            allRecords_->refresh();
    });
    connect(f, &DataFile::opened, this, &TFormDorvoMain::rememberRecent);
    connect(f, &DataFile::reconnected, this, &TFormDorvoMain::rememberRecent);
    connect(f, &DataFile::reconnected, this, [this] {
        if (allRecords_->isVisible())
            allRecords_->refresh();
    });
    connect(f, &DataFile::closed, this, [this] {
        allRecords_->closeClone();
        emit fileClosed();
    });
    connect(f, &DataFile::listsRebuilt, this, [this] { navigator_->listsChanged(); });
    connect(f, &DataFile::readOnlyChanged, this, &TFormDorvoMain::setReadOnly);
    connect(f, &DataFile::captionChanged, this,
            [this](const QString &caption) { setWindowTitle(caption.isEmpty() ? kAppTitle : caption); });
    connect(f, &DataFile::commandFinished, this, &TFormDorvoMain::refresh);
}

void TFormDorvoMain::updateUndoActions()
{
    nameUndoActions(MenuItemEditUndo, MenuItemEditRedo, file_->undoStack(),
                    !file_->readOnly() && data_.ClientDataSetDorvo.active());
}

void TFormDorvoMain::tableEvent(TableEvent e)
{
    switch (e) {
    case TableEvent::AfterPost:
    case TableEvent::AfterDelete:
    case TableEvent::AfterCancel:
    case TableEvent::AfterScroll:
        emit recordChanged();
        refresh();
        break;
    default:
        break;
    }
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

} // namespace Dorvo
