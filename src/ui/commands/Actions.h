// The program's menus and tool buttons, described once: object names, captions with
// their access keys, shortcuts, hints and icons. The main window and the navigator
// build their menus from these tables; every item runs its command through the Shell.
#pragma once

#include "ui/commands/Icons.h"

#include <QKeySequence>
#include <span>

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QToolBar;
class QWidget;

namespace Dorvo {

class Shell;

// Every menu entry a handler or the state table refers to (menus and separators included).
enum class ActionId {
    None,
    MenuFile, FileNew, FileOpen, FileSaveAs, FileExport, FileClose, FileSeparator2, FileExit,
    MenuView, ViewSingleWindow, ViewFloatingWindows, ViewHelpBar, ViewToolBar,
    MenuButtonSize, ViewButtonSizeSmall, ViewButtonSizeMedium, ViewButtonSizeLarge,
    ViewZoomIn, ViewZoomOut, ViewStandardSizeAndPosition,
    MenuPanels, PanelsNavigator, PanelsSettings, PanelsMeasurements, PanelsSummary, PanelsPlot, PanelsSeparator,
    PanelsAll,
    MenuData,
    DataProject, ProjectNew, ProjectEdit, ProjectDelete, ProjectSeparator, ProjectSaveCurrent,
    DataWall, WallNew, WallEdit, WallDelete, WallSeparator, WallSaveCurrent,
    DataTest, TestNew, TestEdit, TestDelete, TestSeparator, TestCreateCopies, TestImport,
    DataSeparator, DataShowAllRecords, DataClean,
    MenuNavigation, NavigationFirst, NavigationPrior, NavigationNext, NavigationLast,
    MenuSplitter, SplitterMoveLeft, SplitterMoveRight,
    MenuPlot, PlotLoadTest, PlotCreepTest, PlotCreepRate, PlotCreepTestAndCreepRate, PlotOptions, PlotShowGrid,
    PlotShowRebound, PlotZoomFit, PlotZoomIn, PlotZoomOut, PlotScaleVerUp, PlotScaleVerDown,
    MenuUnits, UnitsInches, UnitsThou,
    MenuTools, ToolsCalibrations, ToolsLoadSchedules, ToolsRoutesDatabase, ToolsStartHold1, ToolsStartHold2,
    MenuHelp, HelpHomePage, HelpAbout,
    FileReport,
    FileFieldSheet,
    FileOpenRecent,
    MenuEdit, EditUndo, EditRedo,
    FilePublish,
    FileOpenFromRepository,
    TestSignInRepository,
};

// The records the Data submenus act on, and what their first three items do.
enum class RecordKind { Project, Wall, Test };
enum class RecordVerb { New, Edit, Delete };

struct MenuEntry {
    enum class Kind {
        Menu,      // opens a (sub)menu; EndMenu closes it
        EndMenu,
        Item,
        Check,     // a checkable item on its own
        Radio,     // one of the exclusive items that follow each other
        Separator,
    };
    Kind kind;
    ActionId id = ActionId::None;
    const char *name = nullptr;    // object name; null for none
    const char *caption = nullptr; // with its access key
    QKeyCombination shortcut = {};
    bool checked = false;          // the radio item checked at first
};

// The main window's menu bar, in order.
std::span<const MenuEntry> mainMenuEntries();
// One Data submenu's items (New, Edit, Delete, separator, ...): the main window's
// Data menu and the navigator's Data menu and pop-ups all show these.
std::span<const MenuEntry> dataMenuEntries(RecordKind kind);
// The three Data submenus (Project, Wall, Test) with their items.
std::span<const MenuEntry> dataSubmenuEntries();
// The Plot tool button's pop-up: the four plot kinds.
std::span<const MenuEntry> plotPopupEntries();

// A tool button that triggers a menu item (or none yet) of the main window.
struct ToolButtonSpec {
    const char *bar;   // object name of its tool bar
    const char *name;  // object name of the button and its action
    const char *hint;
    IconId icon;
    ActionId item;     // the menu item it triggers; None: no command of its own (the plot button opens its pop-up)
};
std::span<const ToolButtonSpec> toolButtonSpecs();

// Builds the entries into a menu bar or a menu. Every action carries its ActionId
// (actionId()) and runs shell.runAction(id) inside shell.guard() when triggered.
void buildMenuBar(QMenuBar *bar, std::span<const MenuEntry> entries, Shell &shell);
void buildMenu(QMenu *menu, std::span<const MenuEntry> entries, Shell &shell);

// The ActionId an action was built for (None for any other action).
ActionId actionId(const QAction *a);
// The actions under root built for id, in creation order.
QList<QAction *> findActions(const QObject *root, ActionId id);

} // namespace Dorvo
