/*
 * Works out how far the open file is filled, from no file up to a shown test, and makes the menus,
 * panels and help bar match. state() reads the table and the navigator's lists; refresh() passes
 * its result to the StateTable, which shows or hides the actions gathered earlier by collect(),
 * and then sets the panels itself. The states are compared with >=, so the order of the ShellState
 * values is part of the logic. A change of the data or of the read-only flag shows up here only
 * after a refresh(), which setReadOnly runs itself.
 */
#include "ui/shell/States.h"
#include "model/DataDorvo.h"
#include "model/NavigatorLists.h"
#include "model/TestRecord.h"
#include "ui/navigation/Navigator.h"
#include "ui/shell/DorvoMain.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>

namespace Dorvo {

namespace {

using A = ActionId;
using S = ShellState;

// Each row gives an entry, the first state it shows in and whether a read-only file hides it:
// WallEdit needs a wall, so it is hidden in ProjectWithoutWalls and shown from WallWithoutTests
// on. StateTable keeps pointers to the rows, so they have to live as long as it does.
const StateRule kRules[] = {
    {A::FileSaveAs, S::EmptyFile},
    {A::FileExport, S::EmptyFile},
    {A::FileReport, S::EmptyFile},
    {A::FileFieldSheet, S::EmptyFile},
    {A::FilePublish, S::EmptyFile},
    {A::FileClose, S::EmptyFile},
    {A::FileSeparator2, S::EmptyFile},
    {A::MenuData, S::EmptyFile},

    {A::DataProject, S::EmptyFile, true},
    {A::ProjectNew, S::EmptyFile},
    {A::ProjectEdit, S::ProjectWithoutWalls},
    {A::ProjectDelete, S::ProjectWithoutWalls},
    {A::ProjectSeparator, S::ProjectWithoutWalls},
    {A::ProjectSaveCurrent, S::ProjectWithoutWalls},

    {A::DataWall, S::ProjectWithoutWalls, true},
    {A::WallNew, S::ProjectWithoutWalls},
    {A::WallEdit, S::WallWithoutTests},
    {A::WallDelete, S::WallWithoutTests},
    {A::WallSeparator, S::WallWithoutTests},
    {A::WallSaveCurrent, S::ProjectWithoutWalls},

    {A::DataTest, S::WallWithoutTests, true},
    {A::TestNew, S::WallWithoutTests},
    {A::TestSeparator, S::WallWithoutTests},
    {A::TestImport, S::WallWithoutTests},
    {A::TestEdit, S::Test},
    {A::TestDelete, S::Test},
    {A::TestCreateCopies, S::Test},
    {A::TestSignInRepository, S::Test},

    {A::DataSeparator, S::WallWithoutTests, true},
    {A::DataShowAllRecords, S::WallWithoutTests},
    {A::DataClean, S::WallWithoutTests, true},

    {A::MenuNavigation, S::Test},
};

const QString kNoFileHelp = QStringLiteral("    Dorvo is not connected to a database file ( *.dorvo ).") +
                            QStringLiteral(" On the File menu, select New to create and connect to a new file, ") +
                            QStringLiteral("or Open/Open Recent to connect to an existing file.");
const QString kEmptyFileHelp = QStringLiteral("    This database is empty.") +
                               QStringLiteral(" On the Data menu, select Project > New to create a new Project.");
const QString kNoWallsHelp = QStringLiteral("    This Project has no Walls assigned to it.") +
                             QStringLiteral(" On the Data menu, select Wall > New to create a new Wall.");
const QString kNoTestsHelp = QStringLiteral("    This Wall has no Tests assigned to it.") +
                             QStringLiteral(" On the Data menu, select Test > New to create a new Test.");

} // namespace

std::span<const StateRule> StateTable::rules()
{
    return kRules;
}

// Adds to what earlier calls collected, so the menus of several windows can be given in turn.
// Actions that match no row are left out and keep their visibility.
void StateTable::collect(const QObject *root)
{
    for (QAction *a : root->findChildren<QAction *>()) {
        const ActionId id = actionId(a);
        for (const StateRule &r : kRules)
            if (r.id == id)
                targets_.emplace_back(a, &r);
    }
}

void StateTable::apply(ShellState s, bool readOnly) const
{
    for (const auto &[action, rule] : targets_)
        if (action)
            action->setVisible(rule->shows(s, readOnly));
}

// The tests go from the emptiest state up and each relies on the ones before it: the test ID of
// the current record is looked at only once there are a project and a wall.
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
    // The running creep holds, whichever test is shown.
    QStringList holds;
    for (const auto &[key, hold, clock] : holds_.running())
        holds << key.text() + u' ' + holdStatusText(hold, *clock, holds_.now());
    return holds.isEmpty() ? QString() : QStringLiteral("    ") + holds.join(QStringLiteral("    "));
}

void TFormDorvoMain::refresh()
{
    const Table &t = data_.ClientDataSetDorvo;
    // While the table's controls are disabled nothing is updated, so a caller that disables them
    // needs a refresh after enabling them again.
    if (t.controlsDisabled())
        return;
    const State s = state();
    const bool single = MenuItemViewSingleWindow->isChecked();
    const bool test = s == State::Test;
    PanelHelpBar->setText(helpBarText());
    // The menus of every window, the navigator's Data menu and pop-ups included.
    states_.apply(s, readOnly_);
    updateUndoActions();

    ToolBarNavigation->setVisible(test);
    // Floating windows: the main window is only its menu, tool bar and help bar.
    PanelBottom->setVisible(single && s >= State::EmptyFile);
    // In the single window one of the filler and the bottom panel shows at a time, the filler
    // while no file is open.
    PanelFiller->setVisible(single && s == State::NoFile);
    PageControlMain->setVisible(test);
    // Single window: the panels and the splitter only with a test; floating windows: always.
    const bool panels = test || !single;
    MenuPanels->menuAction()->setVisible(panels);
    ToolBarPanels->setVisible(panels);
    MenuSplitter->menuAction()->setVisible(panels);
    // Handle 0 of a QSplitter is never visible; handle 1 lies between the first two widgets and
    // exists only when there is a second.
    if (Splitter1->count() > 1)
        Splitter1->handle(1)->setVisible(panels);

    if (navigator_) {
        // Closing a file empties the core lists; the drop-down lists follow.
        if (s == State::NoFile)
            navigator_->listsChanged();
        // A section shows as soon as its first record could be created: an empty file gives true,
        // false, false, and a project without walls true, true, false.
        navigator_->setSectionsVisible(s >= State::EmptyFile, s >= State::ProjectWithoutWalls,
                                       s >= State::WallWithoutTests);
        navigator_->MenuView->menuAction()->setVisible(s >= State::EmptyFile);
        navigator_->PanelNavigator->setVisible(s >= State::EmptyFile);
        navigator_->refreshRecord();
    }
    DBTextTestID->setText(t.active() ? t.asString(testFields().TestID) : QString());
    DBTextTestID->adjustSize();
    setPlotMenuVisible(test && single && PageControlMain->currentIndex() == int(MainPage::Plot));
    arrangeToolBars();
    parkPanelWindows();
    // Sent last, so receivers find the windows already in their new state.
    emit refreshed();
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
    setPlotMenuVisible(state() == State::Test && PageControlMain->currentIndex() == int(MainPage::Plot));
    arrangeToolBars();
}

void TFormDorvoMain::setReadOnly(bool on)
{
    readOnly_ = on;
    data_.ClientDataSetDorvo.setReadOnly(on);
    if (navigator_)
        navigator_->setReadOnly(on);
    emit readOnlyChanged(on);
    // Comes last, so that the menus and the help bar are set from the new flag once the table and
    // the navigator have it too.
    refresh();
}

} // namespace Dorvo
