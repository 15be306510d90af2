/*
 * Describes the menus and tool buttons as flat constant tables and turns the menu tables into Qt
 * menus. Nesting is written as a Menu entry, its contents and an EndMenu; fill() walks such a list
 * recursively, started by buildMenu or buildMenuBar. An action built from an entry with an id
 * keeps that id in its data, where actionId and findActions read it back. Triggering an item goes
 * through Shell::guard to Shell::runAction. The Shell is captured by reference, so it must outlive
 * the actions. The tables live as long as the program, so the spans handed out stay valid.
 */
#include "ui/commands/Actions.h"
#include "ui/commands/Shell.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <vector>

namespace Dorvo {

namespace {

using K = MenuEntry::Kind;
using A = ActionId;

// Opens a menu level: the entries up to the matching end() become its contents, so each menu() in
// a table needs its own end(), even when the menu starts empty like Open Recent.
constexpr MenuEntry menu(A id, const char *name, const char *caption) { return {K::Menu, id, name, caption}; }
constexpr MenuEntry end() { return {K::EndMenu}; }
// A default QKeyCombination has Qt::Key_unknown as its key, which fill() takes to mean no
// shortcut.
constexpr MenuEntry item(A id, const char *name, const char *caption, QKeyCombination key = {})
{
    return {K::Item, id, name, caption, key};
}
// Radios that directly follow each other become one exclusive group in fill(); an entry of another
// kind between them, even a separator, splits the group. Pass checked = true for one radio of a
// run only, since a later one would uncheck the earlier.
constexpr MenuEntry radio(A id, const char *name, const char *caption, bool checked = false,
                          QKeyCombination key = {})
{
    return {K::Radio, id, name, caption, key, checked};
}
// With an id the separator line can be found by findActions; a plain separator() gets neither name
// nor id.
constexpr MenuEntry separator(A id = A::None, const char *name = nullptr) { return {K::Separator, id, name}; }

// P is pasted into both ids and object names: DORVO_DATA_ITEMS(Wall) gives A::WallNew with
// "MenuItemDataWallNew", and likewise for Edit, Delete and Separator. A further record kind
// therefore needs these four ids in ActionId first. The last entry has no trailing comma, so the
// place of use supplies it.
#define DORVO_DATA_ITEMS(P)                                                                                   \
    item(A::P##New, "MenuItemData" #P "New", "&New"), item(A::P##Edit, "MenuItemData" #P "Edit", "&Edit"),     \
        item(A::P##Delete, "MenuItemData" #P "Delete", "&Delete"),                                           \
        separator(A::P##Separator, "MenuItemData" #P "Separator")

// The three item arrays have no Menu and EndMenu around them, so the same entries can fill a menu
// directly through dataMenuEntries or be wrapped as a submenu by dataSubmenus.
const MenuEntry kProjectItems[] = {
    DORVO_DATA_ITEMS(Project),
    item(A::ProjectSaveCurrent, "MenuItemDataProjectSaveCurrent", "Save Current &Project in New FIle"),
};
const MenuEntry kWallItems[] = {
    DORVO_DATA_ITEMS(Wall),
    item(A::WallSaveCurrent, "MenuItemDataWallSaveCurrent", "Save Current &Wall in New FIle"),
};
const MenuEntry kTestItems[] = {
    DORVO_DATA_ITEMS(Test),
    item(A::TestCreateCopies, "MenuItemDataTestCreateCopies", "&Create Multiple Copies of Current Test"),
    item(A::TestImport, "MenuItemDataTestImport", "&Import Test Data From BIM File"),
    item(A::TestSignInRepository, "MenuItemDataTestSignInRepository", "Si&gn in Repository..."),
};
#undef DORVO_DATA_ITEMS

// The Project, Wall and Test submenus of a Data menu.
const std::vector<MenuEntry> &dataSubmenus()
{
    // Built once on the first call and left unchanged afterwards. Spans into this vector are
    // handed out, so changing its size later would leave them dangling.
    static const std::vector<MenuEntry> entries = [] {
        std::vector<MenuEntry> e;
        // Wraps one item array in its own Menu and EndMenu. Project and Wall take 5 + 2 = 7
        // entries each and Test takes 7 + 2 = 9, so the finished list has 23.
        auto submenu = [&e](A id, const char *name, const char *caption, std::span<const MenuEntry> items) {
            e.push_back(menu(id, name, caption));
            e.insert(e.end(), items.begin(), items.end());
            e.push_back(end());
        };
        submenu(A::DataProject, "MenuItemDataProject", "&Project", kProjectItems);
        submenu(A::DataWall, "MenuItemDataWall", "&Wall", kWallItems);
        submenu(A::DataTest, "MenuItemDataTest", "&Test", kTestItems);
        return e;
    }();
    return entries;
}

// The main menu bar; the Data submenus are spliced in after the Data menu's own entry.
const std::vector<MenuEntry> &mainEntries()
{
    static const std::vector<MenuEntry> entries = [] {
        std::vector<MenuEntry> e = {
            menu(A::MenuFile, "MenuFile", "&File"),
            item(A::FileNew, "MenuItemFileNew", "&New"),
            item(A::FileOpen, "MenuItemFileOpen", "&Open"),
            menu(A::FileOpenRecent, "MenuItemFileOpenRecent", "Open &Recent"),
            end(),
            separator(),
            item(A::FileSaveAs, "MenuItemFileSaveAs", "Save &As"),
            item(A::FileExport, "MenuItemExport", "&Export"),
            item(A::FileReport, "MenuItemReport", "Re&port..."),
            item(A::FileFieldSheet, "MenuItemFieldSheet", "Field &Sheet..."),
            item(A::FilePublish, "MenuItemFilePublish", "Pu&blish to Repository..."),
            // "Re&port..." already has the P.
            item(A::FileOpenFromRepository, "MenuItemFileOpenFromRepository", "Open from Reposi&tory..."),
            item(A::FileClose, "MenuItemFileClose", "&Close"),
            separator(A::FileSeparator2, "MenuItemFileS2"),
            item(A::FileExit, "MenuItemFileExit", "E&xit"),
            end(),

            // The captions name the action ("&Undo Delete Wall 53E-0012") while there is one.
            menu(A::MenuEdit, "MenuEdit", "&Edit"),
            item(A::EditUndo, "MenuItemEditUndo", "&Undo", Qt::CTRL | Qt::Key_Z),
            item(A::EditRedo, "MenuItemEditRedo", "&Redo", Qt::CTRL | Qt::Key_Y),
            end(),

            menu(A::MenuView, "MenuView", "&View"),
            radio(A::ViewSingleWindow, "MenuItemViewSingleWindow", "&Single Window", true),
            radio(A::ViewFloatingWindows, "MenuItemViewFloatingWindows", "&Floating Windows"),
            separator(),
            item(A::ViewHelpBar, "MenuItemViewHelpBar", "&Help Bar"),
            item(A::ViewToolBar, "MenuItemViewToolBar", "&Tool Bar"),
            menu(A::MenuButtonSize, "MenuItemViewButtonSize", "&Button Size"),
            radio(A::ViewButtonSizeSmall, "MenuItemViewButtonSizeSmall", "&Small"),
            radio(A::ViewButtonSizeMedium, "MenuItemViewButtonSizeMedium", "&Medium"),
            radio(A::ViewButtonSizeLarge, "MenuItemViewButtonSizeLarge", "&Large"),
            end(),
            separator(),
            item(A::ViewZoomIn, "MenuItemViewZoomIn", "Zoom &In "),
            item(A::ViewZoomOut, "MenuItemViewZoomOut", "Zoom &Out"),
            item(A::ViewStandardSizeAndPosition, "MenuItemViewStandardSizeAndPosition", "Standard Size and &Position"),
            end(),

            menu(A::MenuPanels, "MenuPanels", "&Panels"),
            item(A::PanelsNavigator, "MenuItemPanelsNavigator", "&ID"),
            item(A::PanelsSettings, "MenuItemPanelsSettings", "&Settings"),
            item(A::PanelsMeasurements, "MenuItemPanelsMeasurements", "&Measurements"),
            item(A::PanelsSummary, "MenuItemPanelsSummary", "S&ummary"),
            item(A::PanelsPlot, "MenuItemPanelsPlot", "&Plot"),
            separator(A::PanelsSeparator, "MenuItemPanelsSeparator"),
            item(A::PanelsAll, "MenuItemPanelsAll", "&All Panels"),
            end(),

            menu(A::MenuData, "MenuData", "&Data"),
        };
        // The list above stops with the Data menu still open. The submenus, each closed by its own
        // EndMenu, land inside it, and the first end() in rest closes Data. Joining the pieces in
        // another order would nest the later menus wrongly.
        e.insert(e.end(), dataSubmenus().begin(), dataSubmenus().end());
        const MenuEntry rest[] = {
            separator(A::DataSeparator, "MenuItemDataSeparator"),
            item(A::DataShowAllRecords, "MenuItemDataShowAllRecords", "&Show All Records"),
            item(A::DataClean, "MenuItemDataCleanDorvoFile", "&Clean"),
            end(),

            menu(A::MenuNavigation, "MenuNavigation", "&Navigation"),
            item(A::NavigationFirst, "MenuItemNavigationFirst", "&First Test"),
            item(A::NavigationPrior, "MenuItemNavigationPrior", "&Prior Test"),
            item(A::NavigationNext, "MenuItemNavigationNext", "&Next Test"),
            item(A::NavigationLast, "MenuItemNavigationLast", "&Last Test"),
            end(),

            menu(A::MenuSplitter, "MenuSplitter", "&Splitter"),
            item(A::SplitterMoveLeft, "MenuItemSplitterMoveLeft", "Move &Left", Qt::CTRL | Qt::ALT | Qt::Key_Left),
            item(A::SplitterMoveRight, "MenuItemSplitterMoveRight", "Move &Right", Qt::CTRL | Qt::ALT | Qt::Key_Right),
            end(),

            menu(A::MenuPlot, "MenuPlot", "Pl&ot"),
            radio(A::PlotLoadTest, "MenuItemPlotLoadTest", "&Load Test", true, Qt::Key_F1),
            radio(A::PlotCreepTest, "MenuItemPlotCreepTest", "&Creep Test", false, Qt::Key_F2),
            radio(A::PlotCreepRate, "MenuItemPlotCreepRate", "Creep &Rate", false, Qt::Key_F3),
            radio(A::PlotCreepTestAndCreepRate, "MenuItemPlotCreepTestAndCreepRate", "Creep Test &and Creep Rate",
                  false, Qt::Key_F4),
            separator(),
            item(A::PlotOptions, "MenuItemPlotOptions", "O&ptions"),
            item(A::PlotShowGrid, "MenuItemPlotShowGrid", "Show &Grid"),
            item(A::PlotShowRebound, "MenuItemPlotShowRebound", "Show Re&bound Lines"),
            separator(),
            item(A::PlotZoomFit, "MenuItemPlotZoomFit", "Zoom &Fit"),
            item(A::PlotZoomIn, "MenuItemPlotZoomIn", "Zoom &In"),
            item(A::PlotZoomOut, "MenuItemPlotZoomOut", "Zoom &Out"),
            separator(),
            item(A::PlotScaleVerUp, "MenuItemPlotScaleVerUp", "Scale Vertical &Up"),
            item(A::PlotScaleVerDown, "MenuItemPlotScaleVerDown", "Scale Vertical &Down"),
            end(),

            menu(A::MenuUnits, "MenuUnits", "&Units"),
            radio(A::UnitsInches, "MenuItemUnitsInches", "&Inches", true),
            radio(A::UnitsThou, "MenuItemUnitsThou", "&Thou"),
            end(),

            menu(A::MenuTools, "MenuTools", "&Tools"),
            item(A::ToolsCalibrations, "MenuItemToolsCalibrations", "&Calibration Data Sheets Editor"),
            item(A::ToolsLoadSchedules, "MenuItemToolsLoadSchedules", "&Load Schedules Editor"),
            item(A::ToolsRoutesDatabase, "MenuItemToolsRoutesDatabase", "&Routes Database Updater"),
            separator(),
            item(A::ToolsStartHold1, "MenuItemToolsStartHold1", "Start Creep Hold &1", Qt::CTRL | Qt::Key_1),
            item(A::ToolsStartHold2, "MenuItemToolsStartHold2", "Start Creep Hold &2", Qt::CTRL | Qt::Key_2),
            end(),

            menu(A::MenuHelp, "MenuHelp", "&Help"),
            item(A::HelpHomePage, "MenuItemHelpHomePage", "&Dorvo Home Page"),
            item(A::HelpAbout, "MenuItemHelpAbout", "&About"),
            end(),
        };
        e.insert(e.end(), std::begin(rest), std::end(rest));
        return e;
    }();
    return entries;
}

// These radios share their ids with the Plot menu, so a choice here runs the same command, and
// findActions returns both sets if they are under one root. They leave out F1 to F4: Qt treats a
// key held by two active actions as ambiguous and triggers neither.
const MenuEntry kPlotPopup[] = {
    radio(A::PlotLoadTest, nullptr, "&Load Test", true),
    radio(A::PlotCreepTest, nullptr, "&Creep Test"),
    radio(A::PlotCreepRate, nullptr, "Creep &Rate"),
    radio(A::PlotCreepTestAndCreepRate, nullptr, "Creep Test &And Creep Rate"),
};

// A button stores an id instead of a handler. Each id here other than None also occurs in the main
// menu table, and a new button needs the same to have a menu item to trigger.
const ToolButtonSpec kToolButtons[] = {
    {"ToolBarMain", "ToolButtonFileNew", "New", IconId::FileNew, A::FileNew},
    {"ToolBarMain", "ToolButtonFileOpen", "Open", IconId::FileOpen, A::FileOpen},
    {"ToolBarPanels", "ToolButtonPanelsNavigator", "ID", IconId::PanelNavigator, A::PanelsNavigator},
    {"ToolBarPanels", "ToolButtonPanelsSettings", "Settings", IconId::PanelSettings, A::PanelsSettings},
    {"ToolBarPanels", "ToolButtonPanelsMeasurements", "Measurements", IconId::PanelMeasurements,
     A::PanelsMeasurements},
    {"ToolBarPanels", "ToolButtonPanelsSummary", "Summary", IconId::PanelSummary, A::PanelsSummary},
    {"ToolBarPanels", "ToolButtonPanelsPlot", "Plot", IconId::PanelPlot, A::PanelsPlot},
    {"ToolBarNavigation", "ToolButtonNavigatorFirst", "First Test", IconId::First, A::NavigationFirst},
    {"ToolBarNavigation", "ToolButtonNavigatorPrior", "Prior Test", IconId::Prior, A::NavigationPrior},
    {"ToolBarNavigation", "ToolButtonnavigatorNext", "Next Test", IconId::Next, A::NavigationNext},
    {"ToolBarNavigation", "ToolButtonNavigatorLast", "Last Test", IconId::Last, A::NavigationLast},
    {"ToolBarPlot", "ToolButtonPlotData", "Plot", IconId::PlotData, A::None},
    {"ToolBarPlot", "ToolButtonPlotSettings", "Options", IconId::PlotOptions, A::PlotOptions},
    {"ToolBarPlot", "ToolButtonPlotZoomIn", "Zoom In", IconId::ZoomIn, A::PlotZoomIn},
    {"ToolBarPlot", "ToolButtonPlotZoomOut", "Zoom Out", IconId::ZoomOut, A::PlotZoomOut},
    {"ToolBarPlot", "ToolButtonPlotZoomFit", "Zoom to Fit", IconId::ZoomFit, A::PlotZoomFit},
    {"ToolBarPlot", "ToolButtonPlotShowGrid", "Show Grid", IconId::ShowGrid, A::PlotShowGrid},
    {"ToolBarPlot", "ToolButtonPlotShowRebound", "Show Rebound Lines", IconId::ShowRebound, A::PlotShowRebound},
    {"ToolBarPlot", "ToolButtonPlotScaleVerUp", "Scale Vertical Up ", IconId::ScaleUp, A::PlotScaleVerUp},
    {"ToolBarPlot", "ToolButtonPlotScaleVerDown", "Scale Vertical Down", IconId::ScaleDown, A::PlotScaleVerDown},
};

// Stores the id as an int, the form actionId() expects. None is not stored, so such an entry reads
// back like an action that has no data at all.
void tag(QAction *a, const MenuEntry &e)
{
    if (e.name)
        a->setObjectName(QString::fromLatin1(e.name));
    if (e.id != A::None)
        a->setData(static_cast<int>(e.id));
}

// Adds the entries to menu (menus opened by the entries nest inside it).
// Returns the position after the entries consumed (after the EndMenu that closes menu).
size_t fill(QMenu *menu, std::span<const MenuEntry> entries, size_t i, Shell &shell)
{
    // The group of the current run of radios; null makes the next radio start a new one. Each
    // recursive call has its own, so the radios of a submenu never join a group of the parent
    // menu.
    QActionGroup *group = nullptr;
    for (; i < entries.size(); ++i) {
        const MenuEntry &e = entries[i];
        // In the Plot menu, for example, the separator after the four plot kinds ends their run.
        if (e.kind != K::Radio)
            group = nullptr;
        switch (e.kind) {
        case K::EndMenu:
            return i + 1;
        case K::Menu: {
            QMenu *sub = menu->addMenu(QString::fromLatin1(e.caption));
            if (e.name)
                sub->setObjectName(QString::fromLatin1(e.name));
            // The menu's own action gets the name and id too, so findActions can reach a whole
            // menu through the entry that opens it. It gets no triggered handler. QMenu and
            // QAction then share one object name, so a lookup by name must also give the type.
            tag(sub->menuAction(), e);
            // fill() returns the position after the submenu's EndMenu, and the loop's ++i would
            // skip one entry without the - 1. Open Recent is entry 3 and its EndMenu entry 4: the
            // call returns 5, i becomes 4, and the loop goes on at 5.
            i = fill(sub, entries, i + 1, shell) - 1;
            break;
        }
        case K::Separator:
            tag(menu->addSeparator(), e);
            break;
        case K::Item:
        case K::Check:
        case K::Radio: {
            QAction *a = menu->addAction(QString::fromLatin1(e.caption));
            tag(a, e);
            if (e.shortcut.key() != Qt::Key_unknown)
                a->setShortcut(QKeySequence(e.shortcut));
            // A Check entry always starts unchecked, because the checked flag is applied to radios
            // only.
            if (e.kind != K::Item)
                a->setCheckable(true);
            if (e.kind == K::Radio) {
                // The menu owns the group, so both are destroyed together. QActionGroup is
                // exclusive by default.
                if (!group)
                    group = new QActionGroup(menu);
                group->addAction(a);
                // setChecked emits toggled but not triggered, so setting the first state runs no
                // command.
                a->setChecked(e.checked);
            }
            if (e.id != A::None) {
                // Copied because the handler runs long after the build, when a caller's span of
                // entries may be gone.
                const A id = e.id;
                // With the action as context object, the connection ends when the action is
                // destroyed. Choosing the radio that is already checked still emits triggered, so
                // runAction can receive an id whose choice is already in effect.
                QObject::connect(a, &QAction::triggered, a,
                                 [&shell, id] { shell.guard([&shell, id] { shell.runAction(id); }); });
            }
            break;
        }
        }
    }
    // Reached when the list runs out without an EndMenu, as with the plain item arrays.
    return i;
}

} // namespace

std::span<const MenuEntry> mainMenuEntries()
{
    return mainEntries();
}

std::span<const MenuEntry> dataMenuEntries(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Project:
        return kProjectItems;
    case RecordKind::Wall:
        return kWallItems;
    case RecordKind::Test:
        // Test leaves the switch for the final return, so every path returns a list.
        break;
    }
    return kTestItems;
}

std::span<const MenuEntry> dataSubmenuEntries()
{
    return dataSubmenus();
}

std::span<const MenuEntry> plotPopupEntries()
{
    return kPlotPopup;
}

std::span<const ToolButtonSpec> toolButtonSpecs()
{
    return kToolButtons;
}

// Appends to whatever the menu already holds. An EndMenu outside any submenu ends the build there,
// since the position fill() returns is not used.
void buildMenu(QMenu *menu, std::span<const MenuEntry> entries, Shell &shell)
{
    fill(menu, entries, 0, shell);
}

// Only Menu entries count at the top level; anything else there is skipped. fill() consumes each
// menu together with its submenus, so nested menus do not appear on the bar.
void buildMenuBar(QMenuBar *bar, std::span<const MenuEntry> entries, Shell &shell)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry &e = entries[i];
        if (e.kind != K::Menu)
            continue;
        QMenu *m = bar->addMenu(QString::fromLatin1(e.caption));
        if (e.name)
            m->setObjectName(QString::fromLatin1(e.name));
        tag(m->menuAction(), e);
        // The File menu spans entries 0 to 15: fill() returns 16, i becomes 15, and ++i lands on
        // Edit at 16.
        i = fill(m, entries, i + 1, shell) - 1;
    }
}

// The action must not be null. Missing or non-numeric data gives None, but toInt accepts any
// number, even the text "12", so other code should not keep numbers in the data of actions
// searched by id.
ActionId actionId(const QAction *a)
{
    bool ok = false;
    const int v = a->data().toInt(&ok);
    return ok ? static_cast<ActionId>(v) : A::None;
}

// Searches all levels below root, menus and separators included. One id can give several actions
// when it was built into more than one menu, so a state change has to go to the whole list. None
// matches the actions without a stored id.
QList<QAction *> findActions(const QObject *root, ActionId id)
{
    QList<QAction *> out;
    for (QAction *a : root->findChildren<QAction *>())
        if (actionId(a) == id)
            out << a;
    return out;
}

} // namespace Dorvo
