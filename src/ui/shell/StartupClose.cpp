// First show (the command-line file, tool bar, docked panels), the start-up timer
// (libraries, routes database) and the end of the program.
#include "libraries/Libraries.h"
#include "ui/navigation/NavigatorAllRecords.h"
#include "ui/navigation/RoutesManager.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/QtPrompter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace Dorvo {

namespace {
// From this size a data file is read with its progress shown (about 0.4 s of reading).
constexpr qint64 kBigDataFile = qint64(4) << 20;
} // namespace

void TFormDorvoMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    // A big data file is read with its progress in the help bar (the read runs on a thread
    // of its own; the window repaints meanwhile).
    // The file's name is shown as it stands, never taken for markup (every help-bar text is plain).
    PanelHelpBar->setTextFormat(Qt::PlainText);
    connect(file_.get(), &DataFile::readProgress, this, [this](const QString &path, qint64 done, qint64 total) {
        if (total < kBigDataFile)
            return;
        PanelHelpBar->setText(QStringLiteral("    Reading %1 ... %2 %")
                                  .arg(QFileInfo(path).fileName())
                                  .arg(total > 0 ? done * 100 / total : 0));
    });
    connect(file_.get(), &DataFile::readEnded, PanelHelpBar, &QLabel::clear);
    QString later;
    guard([this, &later] {
        readSettingsFile();
        // The command-line file (else the last one opened) goes into the open dialog and is opened quietly.
        const QString startup = startupPath();
        // A file named on the command line that cannot be read says why; the last one
        // opened, from the settings, stays quiet.
        const bool named = !startupFile_.isEmpty();
        if (!startup.isEmpty()) {
            file_->setRememberedPath(startup);
            if (ownPrompter_)
                ownPrompter_->setDirectory(QFileInfo(startup).absolutePath());
            // A big one waits until the window is on the screen.
            if (QFileInfo(startup).size() >= kBigDataFile)
                later = startup;
            else
                file_->openAtStartup(startup, named);
        }
        applySettings();
        refresh();
    });
    if (later.isEmpty()) {
        TimerStartup->start();
        return;
    }
    QTimer::singleShot(0, this, [this, later] {
        guard([this, &later] {
            file_->openAtStartup(later, !startupFile_.isEmpty());
            refresh();
        });
        // Closed while the file was read: the program has ended.
        if (ended_)
            return;
        // The libraries follow the data file, as when it is opened at once.
        TimerStartup->start();
    });
}

void TFormDorvoMain::closeEvent(QCloseEvent *e)
{
    if (!ended_ && !holdsMayStop()) {
        e->ignore();
        return;
    }
    guard([this] { endOfProgram(); });
    // The program ends with its main window, whatever other window is still open
    // (the panel windows of the floating-windows view among them).
    allRecords_->close();
    for (QMainWindow *w : panelWindows())
        w->close();
    e->accept();
}

void TFormDorvoMain::endOfProgram()
{
    if (ended_)
        return;
    ended_ = true;
    TimerStartup->stop();
    writeSettings();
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
