// What the menu items do: every item of every window's menus arrives at runAction.
#include "model/DataDorvo.h"
#include "repository/RepoState.h"
#include "storage/BimImport.h"
#include "storage/CsvExport.h"
#include "ui/editors/Calibrations.h"
#include "ui/navigation/Navigator.h"
#include "ui/navigation/NavigatorAllRecords.h"
#include "ui/navigation/RoutesManager.h"
#include "ui/panels/Settings.h"
#include "ui/plots/Plot.h"
#include "ui/editors/LoadSchedules.h"
#include "ui/shell/About.h"
#include "session/Session.h"
#include "ui/report/ReportScope.h"
#include "ui/shell/DorvoMain.h"
#include "ui/panels/Measurements.h"

#include <QApplication>
#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

namespace Dorvo {

namespace {
// Placeholders until the agency's own addresses are configured in settings.ini.
const QString kDefaultHomePage = QStringLiteral("https://dorvo.example.org/");
const QString kDefaultSupportMail = QStringLiteral("support@dorvo.example.org");

// File > Report...: the plots as the plot panel shows them, county names from the routes window.
void fileReport(QWidget *parent, TDataModuleDorvo &data, Prompter &prompter, TFormPlot &plot, const Session &session,
                TFormRoutesManager *routes, const QString &fileName)
{
    // The choices are copied from the plot panel when the command runs, so later changes in the
    // panel do not reach a report already begun. The counties and routes are passed as pointers
    // into the session and the routes window, which stay the owners.
    ReportSettings settings;
    settings.plotOptions = plot.options();
    settings.grid = plot.gridShown();
    settings.rebound = plot.reboundShown();
    settings.counties = &session.counties();
    // Without a routes window the pointer is null and the report command gets no route table.
    settings.routes = routes ? &routes->routes() : nullptr;
    settings.repositoryLines = Repo::ReportLines(fileName);
    reportCommand(data, prompter, settings, fileName, [parent](const QString &wall, const QString &test, int tests) {
        return askReportScope(parent, wall, test, tests);
    });
}
} // namespace

// A plain dispatcher: it catches nothing, so an exception from a command travels on to the caller.
// guard() is what turns one into a message.
void TFormDorvoMain::runAction(ActionId id)
{
    using A = ActionId;
    switch (id) {
    case A::FileNew: MenuItemFileNewClick(); break;
    case A::FileOpen: MenuItemFileOpenClick(); break;
    case A::FileSaveAs: MenuItemFileSaveAsClick(); break;
    case A::FileClose: MenuItemFileCloseClick(); break;
    case A::FileExport:
        // The row still being edited is posted first, so that the export includes it. If its
        // change did not reach the records, postPending has shown the reason and nothing is
        // exported. The report and the field sheet follow the same rule.
        if (postPending())
            exportCsvCommand(data_.ClientDataSetDorvo, *prompter_);
        break;
    case A::FileReport:
        if (postPending())
            fileReport(this, data_, *prompter_, *plot_, *session_, routes_.get(), file_->fileName());
        break;
    case A::FileFieldSheet:
        if (postPending())
            fieldSheetCommand(data_, *prompter_, [this](const QString &wall, const QString &test, int tests) {
                return askFieldSheetScope(this, wall, test, tests);
            });
        break;
    case A::FilePublish: MenuItemFilePublishClick(); break;
    case A::FileOpenFromRepository: MenuItemFileOpenFromRepositoryClick(); break;
    case A::TestSignInRepository: MenuItemDataTestSignInRepositoryClick(); break;
    case A::FileExit: MenuItemFileExitClick(); break;
    case A::EditUndo: file_->undo(); break;
    case A::EditRedo: file_->redo(); break;
    case A::ViewSingleWindow: MenuItemViewSingleWindowClick(); break;
    case A::ViewFloatingWindows: MenuItemViewFloatingWindowsClick(); break;
    case A::ViewZoomIn: MenuItemViewZoomInClick(); break;
    case A::ViewZoomOut: MenuItemViewZoomOutClick(); break;
    case A::ViewStandardSizeAndPosition: MenuItemViewStandardSizeAndPositionClick(); break;
    case A::PanelsNavigator: MenuItemPanelsNavigatorClick(); break;
    case A::PanelsAll: MenuItemPanelsAllClick(); break;
    case A::ViewHelpBar: MenuItemViewHelpBarClick(); break;
    case A::ViewToolBar: MenuItemViewToolBarClick(); break;
    case A::ViewButtonSizeSmall: MenuItemViewButtonSizeClick(ButtonSize::Small); break;
    case A::ViewButtonSizeMedium: MenuItemViewButtonSizeClick(ButtonSize::Medium); break;
    case A::ViewButtonSizeLarge: MenuItemViewButtonSizeClick(ButtonSize::Large); break;
    case A::PanelsSettings: MenuItemPanelsPageClick(MainPage::Settings); break;
    case A::PanelsMeasurements: MenuItemPanelsPageClick(MainPage::Measurements); break;
    case A::PanelsSummary: MenuItemPanelsPageClick(MainPage::Summary); break;
    case A::PanelsPlot: MenuItemPanelsPageClick(MainPage::Plot); break;
    case A::ProjectNew: navigator_->dataCommand(RecordKind::Project, RecordVerb::New); break;
    case A::ProjectEdit: navigator_->dataCommand(RecordKind::Project, RecordVerb::Edit); break;
    case A::ProjectDelete: navigator_->dataCommand(RecordKind::Project, RecordVerb::Delete); break;
    case A::ProjectSaveCurrent: MenuItemSaveCurrentProjectClick(); break;
    case A::WallNew: navigator_->dataCommand(RecordKind::Wall, RecordVerb::New); break;
    case A::WallEdit: navigator_->dataCommand(RecordKind::Wall, RecordVerb::Edit); break;
    case A::WallDelete: navigator_->dataCommand(RecordKind::Wall, RecordVerb::Delete); break;
    case A::WallSaveCurrent: MenuItemSaveCurrentWallClick(); break;
    case A::TestNew: navigator_->dataCommand(RecordKind::Test, RecordVerb::New); break;
    case A::TestEdit: navigator_->dataCommand(RecordKind::Test, RecordVerb::Edit); break;
    case A::TestDelete: navigator_->dataCommand(RecordKind::Test, RecordVerb::Delete); break;
    case A::TestCreateCopies: navigator_->createCopiesCommand(); break;
    case A::TestImport: importBimCommand(*file_, data_); break;
    case A::DataShowAllRecords: MenuItemDataShowAllRecordsClick(); break;
    case A::DataClean: MenuItemDataCleanDorvoFileClick(); break;
    case A::NavigationFirst: MenuItemNavigationFirstClick(); break;
    case A::NavigationPrior: MenuItemNavigationPriorClick(); break;
    case A::NavigationNext: MenuItemNavigationNextClick(); break;
    case A::NavigationLast: MenuItemNavigationLastClick(); break;
    case A::SplitterMoveLeft: MenuItemSplitterMoveLeftClick(); break;
    case A::SplitterMoveRight: MenuItemSplitterMoveRightClick(); break;
    case A::PlotLoadTest: plot_->selectView(TFormPlot::View::LoadTest); break;
    case A::PlotCreepTest: plot_->selectView(TFormPlot::View::CreepTest); break;
    case A::PlotCreepRate: plot_->selectView(TFormPlot::View::CreepRate); break;
    case A::PlotCreepTestAndCreepRate: plot_->selectView(TFormPlot::View::Both); break;
    case A::PlotOptions: plot_->MenuItemPlotOptionsClick(); break;
    case A::PlotShowGrid: plot_->MenuItemPlotShowGridClick(); break;
    case A::PlotShowRebound: plot_->MenuItemPlotShowReboundClick(); break;
    case A::PlotZoomFit: plot_->MenuItemPlotFitClick(); break;
    case A::PlotZoomIn: plot_->MenuItemPlotZoomInClick(); break;
    case A::PlotZoomOut: plot_->MenuItemPlotZoomOutClick(); break;
    case A::PlotScaleVerUp: plot_->MenuItemPlotScaleVerUpClick(); break;
    case A::PlotScaleVerDown: plot_->MenuItemPlotScaleVerDownClick(); break;
    // Both unit items share one handler, which does not receive the id. It reads the check mark of
    // MenuItemUnitsThou, so that mark must be right before the action arrives here.
    case A::UnitsInches:
    case A::UnitsThou: MenuItemUnitsClick(); break;
    case A::ToolsLoadSchedules:
        // The editor is found by type among this window's descendants, so it must be parented to
        // the main window, directly or deeper. If there is none, the command does nothing.
        if (auto *editor = findChild<TFormLoadSchedules *>()) {
            editor->prepare();
            runToolWindow(editor);
        }
        break;
    case A::ToolsCalibrations:
        // Passing the settings panel as front brings it forward after the editor closes, in place
        // of the navigator.
        if (auto *editor = findChild<TFormCalibrations *>())
            runToolWindow(editor, settings_.get());
        break;
    case A::ToolsRoutesDatabase: MenuItemToolsRoutesDatabaseClick(); break;
    case A::ToolsStartHold1: startHold(1); break;
    case A::ToolsStartHold2: startHold(2); break;
    case A::HelpHomePage: MenuItemHelpHomePageClick(); break;
    case A::HelpAbout: MenuItemHelpAboutClick(); break;
    default:
        // Items whose windows do not exist yet (editors, zoom) do nothing.
        break;
    }
}

// File

void TFormDorvoMain::MenuItemFileNewClick()
{
    // This question must come before the file changes: a true answer means that no hold is running
    // any more, and false leaves both the file and the holds as they were.
    if (!holdsMayStop())
        return;
    // fileNew's outcome is read from the connection and the file name afterwards; without a
    // connected, named file the remembered path stays as it is.
    file_->fileNew();
    // The new file is the one the next start reopens.
    if (file_->connection() == DataFile::Connection::Connected && !file_->fileName().isEmpty())
        file_->setRememberedPath(file_->fileName());
}

void TFormDorvoMain::MenuItemFileOpenClick()
{
    if (!holdsMayStop())
        return;
    file_->fileOpen();
}

void TFormDorvoMain::MenuItemFileSaveAsClick()
{
    file_->saveAs();
}

void TFormDorvoMain::MenuItemFileCloseClick()
{
    if (!holdsMayStop())
        return;
    // The windows are not touched here. They follow the data file's closed signal, which
    // followDataFile connects.
    file_->closeFile();
}

void TFormDorvoMain::MenuItemFileExitClick()
{
    // Goes through closeEvent, so the menu item and the window's own close button take the same
    // path.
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
    // showNormal also brings the window back from a minimised state, which raising alone would not
    // do.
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
    // Moving the cursor is enough: the table's AfterScroll event reaches tableEvent, which
    // repaints the plots and refreshes the shell. The other three moves rely on this too.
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

// Two separate questions are put to the result: whether there is an error to show, and whether the
// change is in the records. Callers go by the second, the returned value.
bool TFormDorvoMain::postPending()
{
    const EditResult r = data_.postPending();
    if (!r)
        prompter_->error(r.message());
    return r.applied();
}

// Creep holds

void TFormDorvoMain::startHold(int hold)
{
    // A hold needs a current test, and the measurements panel can still refuse it. In both cases
    // the ticker is left alone.
    if (state() != State::Test || !measurements_->startHold(hold))
        return;
    holdTicker_->start();
    // An immediate tick shows the new clock at once; otherwise the panel and the help bar would
    // wait a full interval of 1000 ms.
    holdTick();
}

void TFormDorvoMain::holdTick()
{
    for (const CreepHoldTimers::Due &d : holds_.takeDue()) {
        QApplication::beep();
        // The reading is reported with the project, wall and test stored with the hold, not with
        // the current record, as the user may have moved to another test since the hold began.
        measurements_->readingDue(d.hold, d.reading.index, d.key.project, d.key.wall, d.key.test);
    }
    measurements_->refreshHolds();
    // The ticker stops itself after the last hold; startHold starts it again.
    if (!holds_.anyRunning())
        holdTicker_->stop();
    PanelHelpBar->setText(helpBarText());
}

// More than a question: when it returns true after asking, the holds are already stopped. Call it
// only when about to close or replace the file.
bool TFormDorvoMain::holdsMayStop()
{
    if (!holds_.anyRunning())
        return true;
    if (!prompter_->askOkCancel(QStringLiteral("A creep hold is running (") + holds_.runningHolds().join(QStringLiteral(", ")) +
                                QStringLiteral("). Its clock stops when the file is closed. Close the file anyway?")))
        return false;
    // The holds stop before the panel is refreshed, so that it draws them as ended.
    holds_.stopAll();
    holdTicker_->stop();
    measurements_->refreshHolds();
    return true;
}

// Units

void TFormDorvoMain::MenuItemUnitsClick()
{
    const bool thou = MenuItemUnitsThou->isChecked();
    // The unit is set before the signal and the re-post below, because both make use of the new
    // one.
    data_.setThou(thou);
    // The measurements panel, the plot options and the plots relabel.
    emit unitsChanged(thou);
    Table &t = data_.ClientDataSetDorvo;
    if (t.active() && t.hasCurrent() && !t.readOnly()) {
        // Re-reading the posted record runs the pass in the new unit. Only the display changed:
        // no stored value differs, so nothing is written.
        if (const EditResult r = data_.commit([&t] {
                // No field is assigned between edit and post. Running them inside commit brings a
                // failure back as an EditResult.
                t.edit();
                t.post();
            });
            !r)
            showException(r.message());
    } else {
        // A read-only working copy cannot be posted: its texts are recomputed on the next read.
        t.invalidateCalculations();
        // Nothing is posted in this branch, so no AfterPost event triggers the refresh; it is
        // called here. A closed or empty table also comes this way.
        navigator_->refreshRecord();
        refresh();
    }
}

// Tools

void TFormDorvoMain::runToolWindow(QDialog *window, QWidget *front)
{
    // With the single window there is nothing to hide, and front is not used.
    if (singleWindowView()) {
        window->exec();
        return;
    }
    // Floating windows: the panel windows step aside while the tool window is open.
    std::vector<QMainWindow *> shown;
    // Only windows visible now are noted and shown again. With the navigator and the plot open,
    // those two return and the other three panels stay hidden.
    for (QMainWindow *w : panelWindows())
        if (w->isVisible()) {
            shown.push_back(w);
            w->hide();
        }
    window->exec();
    for (QMainWindow *w : shown)
        w->show();
    if (!front)
        front = navigator_.get();
    // A front window that was hidden before the tool opened is not forced into view.
    if (front->isVisible()) {
        front->raise();
        front->activateWindow();
    }
}

void TFormDorvoMain::MenuItemToolsRoutesDatabaseClick()
{
    // The window lives for the whole run, so it is prepared anew before each showing.
    routes_->prepare();
    runToolWindow(routes_.get());
}

// Help

QString TFormDorvoMain::homePageUrl() const
{
    QSettings s(settingsPath_, QSettings::IniFormat);
    // The default applies only when the key is missing; a key present with an empty value gives an
    // empty address.
    return s.value(QStringLiteral("Help/HomePage"), kDefaultHomePage).toString();
}

QString TFormDorvoMain::supportMailAddress() const
{
    QSettings s(settingsPath_, QSettings::IniFormat);
    return s.value(QStringLiteral("Help/SupportMail"), kDefaultSupportMail).toString();
}

void TFormDorvoMain::MenuItemHelpHomePageClick()
{
    // Override cursors stack, so each set needs its own restore. If an exception skips the
    // restore, showException takes one level off.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QDesktopServices::openUrl(QUrl(homePageUrl()));
    QApplication::restoreOverrideCursor();
}

void TFormDorvoMain::MenuItemHelpAboutClick()
{
    // Address and reporter are handed over before each showing, so the box uses the address in
    // settings.ini at that moment.
    about_->setSupportAddress(supportMailAddress());
    // The lambda holds this, which is sound because the main window owns the box and destroys it
    // in its own destructor.
    about_->setErrorReporter([this](const QString &text) { prompter_->error(text); });
    about_->showCentred();
}

} // namespace Dorvo
