// First show (the command-line file, tool bar, docked panels), the start-up timer
// (libraries, routes database) and the end of the program.
#include "libraries/Libraries.h"
#include "ui/navigation/NavigatorAllRecords.h"
#include "ui/navigation/RoutesManager.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/QtPrompter.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace Dorvo {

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
        MenuItemViewButtonSizeClick(ButtonSize::Large);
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

bool TFormDorvoMain::startupTimerActive() const
{
    return TimerStartup->isActive();
}

// Start-up timer: the side libraries, then the routes database.
void TFormDorvoMain::TimerStartupTimer()
{
    TimerStartup->stop();
    bool routesMissing = !QFile::exists(routesPath_);
    if (calibrations_ && loads_)
        routesMissing = openLibraries(*calibrations_, *loads_, routes_->routes(), *prompter_).routesWindow();
    else if (!routesMissing)
        routes_->loadInstalled();
    if (routesMissing)
        MenuItemToolsRoutesDatabaseClick();
}

} // namespace Dorvo
