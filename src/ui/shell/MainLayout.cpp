// The main window's menus, tool bars and areas: tool bar panel, help bar, the splitter
// between the navigator and the pages, and how panels are placed in them.
#include "ui/commands/HelpBar.h"
#include "ui/commands/Icons.h"
#include "ui/commands/ToolBarFlow.h"
#include "ui/navigation/Navigator.h"
#include "ui/panels/Measurements.h"
#include "ui/panels/Settings.h"
#include "ui/panels/Summary.h"
#include "ui/plots/Plot.h"
#include "ui/shell/DorvoMain.h"

#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace Dorvo {

namespace {

// The order must follow the numeric values of MainPage, because a page is found by casting its
// MainPage to a tab index. Each name serves both as tab caption and as the tail of the object
// names "ScrollBoxPage..." and "TabSheet...".
const char *const kPageNames[] = {"Settings", "Measurements", "Summary", "Plot"};

} // namespace

QAction *TFormDorvoMain::action(ActionId id) const
{
    // Takes the first match under the menu bar, or null when no menu entry carries the id. Most
    // callers here use the result unchecked, so they rely on the entry existing.
    return findActions(menuBar(), id).value(0);
}

// Builds the whole menu tree from its table first, then fills the members by id, so they only
// point at actions and menus the tree already has. It has to run before buildToolBars, which
// connects buttons to these actions.
void TFormDorvoMain::buildMenus()
{
    buildMenuBar(menuBar(), mainMenuEntries(), *this);
    // Dereferences the action, so each id passed to it must have an entry in mainMenuEntries.
    auto menu = [this](ActionId id) { return action(id)->menu(); };
    MenuFile = menu(ActionId::MenuFile);
    MenuView = menu(ActionId::MenuView);
    MenuPanels = menu(ActionId::MenuPanels);
    MenuData = menu(ActionId::MenuData);
    MenuNavigation = menu(ActionId::MenuNavigation);
    MenuSplitter = menu(ActionId::MenuSplitter);
    MenuPlot = menu(ActionId::MenuPlot);
    MenuUnits = menu(ActionId::MenuUnits);
    MenuTools = menu(ActionId::MenuTools);
    MenuHelp = menu(ActionId::MenuHelp);
    MenuEdit = menu(ActionId::MenuEdit);
    MenuItemDataProject = menu(ActionId::DataProject);
    MenuItemDataWall = menu(ActionId::DataWall);
    MenuItemDataTest = menu(ActionId::DataTest);
    MenuItemViewButtonSize = menu(ActionId::MenuButtonSize);

    // Pairs the address of a member with the id it stands for, so the loop below can write through
    // the pointer. An id with no menu entry leaves its member null.
    const std::pair<QAction **, ActionId> items[] = {
        {&MenuItemFileNew, ActionId::FileNew},
        {&MenuItemFileOpen, ActionId::FileOpen},
        {&MenuItemFileSaveAs, ActionId::FileSaveAs},
        {&MenuItemExport, ActionId::FileExport},
        {&MenuItemFileClose, ActionId::FileClose},
        {&MenuItemFileS2, ActionId::FileSeparator2},
        {&MenuItemFileExit, ActionId::FileExit},
        {&MenuItemViewSingleWindow, ActionId::ViewSingleWindow},
        {&MenuItemViewFloatingWindows, ActionId::ViewFloatingWindows},
        {&MenuItemViewHelpBar, ActionId::ViewHelpBar},
        {&MenuItemViewToolBar, ActionId::ViewToolBar},
        {&MenuItemViewButtonSizeSmall, ActionId::ViewButtonSizeSmall},
        {&MenuItemViewButtonSizeMedium, ActionId::ViewButtonSizeMedium},
        {&MenuItemViewButtonSizeLarge, ActionId::ViewButtonSizeLarge},
        {&MenuItemViewZoomIn, ActionId::ViewZoomIn},
        {&MenuItemViewZoomOut, ActionId::ViewZoomOut},
        {&MenuItemViewStandardSizeAndPosition, ActionId::ViewStandardSizeAndPosition},
        {&MenuItemPanelsNavigator, ActionId::PanelsNavigator},
        {&MenuItemPanelsSettings, ActionId::PanelsSettings},
        {&MenuItemPanelsMeasurements, ActionId::PanelsMeasurements},
        {&MenuItemPanelsSummary, ActionId::PanelsSummary},
        {&MenuItemPanelsPlot, ActionId::PanelsPlot},
        {&MenuItemPanelsSeparator, ActionId::PanelsSeparator},
        {&MenuItemPanelsAll, ActionId::PanelsAll},
        {&MenuItemDataSeparator, ActionId::DataSeparator},
        {&MenuItemDataShowAllRecords, ActionId::DataShowAllRecords},
        {&MenuItemDataCleanDorvoFile, ActionId::DataClean},
        {&MenuItemNavigationFirst, ActionId::NavigationFirst},
        {&MenuItemNavigationPrior, ActionId::NavigationPrior},
        {&MenuItemNavigationNext, ActionId::NavigationNext},
        {&MenuItemNavigationLast, ActionId::NavigationLast},
        {&MenuItemSplitterMoveLeft, ActionId::SplitterMoveLeft},
        {&MenuItemSplitterMoveRight, ActionId::SplitterMoveRight},
        {&MenuItemUnitsInches, ActionId::UnitsInches},
        {&MenuItemUnitsThou, ActionId::UnitsThou},
        {&MenuItemToolsCalibrations, ActionId::ToolsCalibrations},
        {&MenuItemToolsLoadSchedules, ActionId::ToolsLoadSchedules},
        {&MenuItemToolsRoutesDatabase, ActionId::ToolsRoutesDatabase},
        {&MenuItemToolsStartHold1, ActionId::ToolsStartHold1},
        {&MenuItemToolsStartHold2, ActionId::ToolsStartHold2},
        {&MenuItemHelpHomePage, ActionId::HelpHomePage},
        {&MenuItemHelpAbout, ActionId::HelpAbout},
        {&MenuItemEditUndo, ActionId::EditUndo},
        {&MenuItemEditRedo, ActionId::EditRedo},
    };
    for (const auto &[member, id] : items)
        *member = action(id);
    // The entry shown in the menu bar is the menu's action, so that is what gets hidden; hiding
    // the QMenu would only close its drop-down.
    MenuPlot->menuAction()->setVisible(false);
    MenuItemEditRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
}

// Creates the four bars as plain children of PanelToolBar with no layout: arrangeToolBars places
// them and sets the panel's height. A button has an action of its own that passes its click on to
// the menu action, so a command is handled in one place.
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
    for (const ToolButtonSpec &spec : toolButtonSpecs()) {
        // The bar is looked up by the object name makeBar gave it, so spec.bar has to be one of
        // the four names above.
        auto *bar = PanelToolBar->findChild<QToolBar *>(QString::fromLatin1(spec.bar));
        const QString hint = QString::fromLatin1(spec.hint);
        QAction *a = bar->addAction(dorvoIcon(spec.icon), hint);
        a->setObjectName(QString::fromLatin1(spec.name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        if (spec.item != ActionId::None)
            connect(a, &QAction::triggered, action(spec.item), &QAction::trigger);
        // The button widget gets the same name as its action; lookups tell the two apart by the
        // type they ask for.
        if (QWidget *w = bar->widgetForAction(a))
            w->setObjectName(QString::fromLatin1(spec.name));
    }
    // Added after the loop so that it stands behind every button the table puts on this bar.
    ToolButtonNavigatorEndSeparator = ToolBarNavigation->addSeparator();
    ToolButtonNavigatorEndSeparator->setObjectName(QStringLiteral("ToolButtonNavigatorEndSeparator"));

    PopupMenuPlot = new QMenu(this);
    PopupMenuPlot->setObjectName(QStringLiteral("PopupMenuPlot"));
    // The plot views exist both here and in the main menu: createPanels looks each view's id up
    // across the window and takes the second match as the pop-up's copy.
    buildMenu(PopupMenuPlot, plotPopupEntries(), *this);
    QAction *plotData = ToolBarPlot->findChild<QAction *>(QStringLiteral("ToolButtonPlotData"));
    plotData->setMenu(PopupMenuPlot);
    // Splits the button in two: the main part still triggers the action, and only the arrow opens
    // the pop-up.
    if (auto *b = qobject_cast<QToolButton *>(ToolBarPlot->widgetForAction(plotData)))
        b->setPopupMode(QToolButton::MenuButtonPopup);

    DBTextTestID = new QLabel(PanelToolBar);
    DBTextTestID->setObjectName(QStringLiteral("DBTextTestID"));
    // A label would otherwise guess the format, and text that looks like markup would not be shown
    // as it stands.
    DBTextTestID->setTextFormat(Qt::PlainText);
    QFont f = DBTextTestID->font();
    f.setBold(true);
    f.setPointSize(16);
    DBTextTestID->setFont(f);
    auto *bevel = new QFrame(PanelToolBar);
    bevel->setObjectName(QStringLiteral("BevelToolBar"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(4);
    // The number of rows depends on the width, so the bars are placed again at each change of it.
    // The callback fixes only the panel's height.
    onWidthChange(PanelToolBar, [this] { arrangeToolBars(); });
}

// Stacks tool bar panel, help bar, bottom panel and filler in one column. PanelToolBar must exist
// already, so buildToolBars comes first; the panels themselves come later, through placeInPage.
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
    setHelpBarColours(PanelHelpBar);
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
    // The same 125 is the limit in MenuItemSplitterMoveLeftClick; change both together.
    ScrollBoxLeft->setMinimumWidth(125);
    ScrollBoxLeft->setContentsMargins(8, 8, 8, 8);
    ScrollBoxRight = new QScrollArea;
    ScrollBoxRight->setObjectName(QStringLiteral("ScrollBoxRight"));
    ScrollBoxRight->setWidgetResizable(true);
    PageControlMain = new QTabWidget;
    PageControlMain->setObjectName(QStringLiteral("PageControlMain"));
    // Each page scrolls on its own, down only while its panel fits the page's width: the
    // page control is then no wider than the window, whatever the widest panel's design.
    for (const char *name : kPageNames) {
        auto *area = new QScrollArea;
        area->setObjectName(QStringLiteral("ScrollBoxPage") + QString::fromLatin1(name));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("TabSheet") + QString::fromLatin1(name));
        // The layout is installed on the page here and fetched again by placeInPage through
        // page(p)->layout().
        new QVBoxLayout(w);
        area->setWidget(w);
        PageControlMain->addTab(area, QString::fromLatin1(name));
    }
    auto *right = new QWidget;
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(8, 8, 8, 8);
    rl->addWidget(PageControlMain);
    ScrollBoxRight->setWidget(right);
    Splitter1->addWidget(ScrollBoxLeft);
    Splitter1->addWidget(ScrollBoxRight);
    // Starting widths, which the splitter scales to the room it really has. Only the right side
    // has a stretch factor, so widening the window widens the pages and leaves the navigator as it
    // is.
    Splitter1->setSizes({600, 660});
    Splitter1->setStretchFactor(1, 1);
    h->addWidget(Splitter1);
    v->addWidget(PanelBottom, 1);
    // Keeps the tool bar and help bar at the top while the bottom panel is hidden.
    PanelFiller = new QWidget;
    PanelFiller->setObjectName(QStringLiteral("PanelFiller"));
    PanelFiller->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Hidden while PanelBottom is in view; with both shown, their equal stretch would make them
    // share the height.
    PanelFiller->hide();
    v->addWidget(PanelFiller, 1);
    setCentralWidget(central);
    // Connected after the tabs are added, since adding the first one already emits currentChanged.
    // With no current page the index is -1, the cast gives null and that area is skipped.
    connect(PageControlMain, &QTabWidget::currentChanged, this, [this](int index) {
        // A page comes into view from its top left, never at an offset left by another page.
        for (QScrollArea *area : {ScrollBoxRight, qobject_cast<QScrollArea *>(PageControlMain->widget(index))}) {
            if (!area)
                continue;
            area->horizontalScrollBar()->setValue(0);
            area->verticalScrollBar()->setValue(0);
        }
        guard([this] { PageControlMainChange(); });
    });
}

QScrollArea *TFormDorvoMain::pageArea(MainPage p) const
{
    // The unchecked cast holds because buildLayout adds nothing but scroll areas as tabs, in
    // MainPage order.
    return static_cast<QScrollArea *>(PageControlMain->widget(static_cast<int>(p)));
}

QWidget *TFormDorvoMain::page(MainPage p) const
{
    return pageArea(p)->widget();
}

void TFormDorvoMain::placeInPage(MainPage p, QWidget *content)
{
    // The parent must be noted before addWidget, which makes the page the new parent; returnPanels
    // needs the old one.
    placed_.emplace_back(content, content->parentWidget());
    QLayout *l = page(p)->layout();
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content);
    content->show();
}

// Undoes placeInPage by giving each panel back to the parent it had before. Left in the pages, the
// panels would be destroyed along with them.
void TFormDorvoMain::returnPanels()
{
    for (auto &[content, owner] : placed_) {
        if (!content)
            continue;
        // A main window must get its panel through setCentralWidget to lay it out again; a new
        // parent alone would not do that. A null owner fails the cast and the panel ends up with
        // no parent.
        if (auto *window = qobject_cast<QMainWindow *>(owner.data()))
            window->setCentralWidget(content);
        else
            content->setParent(owner);
    }
    // Emptied so that a second call finds nothing to move.
    placed_.clear();
}

// Flows the bars into rows and fits the panel to the row count. The first button of ToolBarMain
// gives the height of every row, so that bar must not be empty and the buttons must already have
// their size.
void TFormDorvoMain::arrangeToolBars()
{
    // isHidden reports an explicit hide and so is right even before the window is shown, when
    // isVisible would be false for every bar.
    ToolButtonNavigatorEndSeparator->setVisible(ToolBarPlot->isHidden());
    // A bar that would pass the right edge starts a new row (large buttons on a narrow screen).
    const int rowHeight = ToolBarMain->widgetForAction(ToolBarMain->actions().value(0))->height();
    // While the panel is not on screen its width is not settled, so 0 is passed instead.
    const int rows = flowToolBars({ToolBarMain, ToolBarPanels, ToolBarNavigation, ToolBarPlot}, 4,
                                  PanelToolBar->isVisible() ? PanelToolBar->width() : 0, rowHeight, DBTextTestID, 20);
    // The last 4 pixels are for the bevel: two rows of 40 give 2 * 40 + 4 = 84, with the bevel at
    // y = 80.
    PanelToolBar->setFixedHeight(rows * rowHeight + 4);
    if (QWidget *bevel = PanelToolBar->findChild<QWidget *>(QStringLiteral("BevelToolBar")))
        bevel->setGeometry(0, PanelToolBar->height() - 4, qMax(width(), 2000), 4);
}

// Shrinks the window only in a direction where its frame exceeds the free screen area, then
// centres it there.
void TFormDorvoMain::fitToScreen()
{
    QScreen *s = screen();
    if (!s)
        return;
    const QRect work = s->availableGeometry();
    QSize size = frameGeometry().size();
    // resize takes the size without the frame, so the frame's share comes off. With 1000 free, a
    // frame height of 1100 and an inner height of 1060, the result is 900 - 40 = 860 inside, 900
    // in all.
    if (size.height() > work.height())
        resize(width(), static_cast<int>(0.9 * work.height()) - (size.height() - height()));
    if (size.width() > work.width())
        resize(static_cast<int>(0.95 * work.width()) - (size.width() - width()), height());
    // Read again because either resize may have changed it. The offset of the area counts too: at
    // x = 1920 with 1600 free, a window 1200 wide goes to 1920 + 200 = 2120.
    size = frameGeometry().size();
    move(work.x() + (work.width() - size.width()) / 2, work.y() + (work.height() - size.height()) / 2);
}

// View

namespace {
// The item's caption says what choosing it does: "Hide &Help Bar" hides the bar and offers "Show &Help Bar".
void toggleBar(QWidget *bar, QAction *item, const QString &name)
{
    // The caption is the only state kept. It must equal "Hide " plus the name exactly, the
    // ampersand included; with any other caption the bar is shown.
    const bool hide = item->text() == QLatin1String("Hide ") + name;
    bar->setVisible(!hide);
    item->setText((hide ? QStringLiteral("Show ") : QStringLiteral("Hide ")) + name);
}
} // namespace

void TFormDorvoMain::MenuItemViewHelpBarClick()
{
    toggleBar(PanelHelpBar, MenuItemViewHelpBar, QStringLiteral("&Help Bar"));
    heightRule();
}

void TFormDorvoMain::MenuItemViewToolBarClick()
{
    toggleBar(PanelToolBar, MenuItemViewToolBar, QStringLiteral("&Tool Bar"));
    MenuItemViewButtonSize->menuAction()->setVisible(!PanelToolBar->isHidden());
    // When the bar comes back, this lays it out for a width that may have changed while it was
    // hidden.
    arrangeToolBars();
    heightRule();
}

// Gives all buttons one height before arrangeToolBars runs, which reads the row height off a
// button.
void TFormDorvoMain::MenuItemViewButtonSizeClick(ButtonSize size)
{
    const ButtonMetrics bs = buttonMetrics(size);
    MenuItemViewButtonSizeSmall->setChecked(size == ButtonSize::Small);
    MenuItemViewButtonSizeMedium->setChecked(size == ButtonSize::Medium);
    MenuItemViewButtonSizeLarge->setChecked(size == ButtonSize::Large);
    for (QToolBar *b : {ToolBarMain, ToolBarPanels, ToolBarNavigation, ToolBarPlot}) {
        b->setIconSize(QSize(bs.icon, bs.icon));
        for (QAction *a : b->actions()) {
            if (a->isSeparator())
                continue;
            // A button with a menu is 14 pixels wider to make room for its arrow: 54 where the
            // others have 40.
            if (QWidget *w = b->widgetForAction(a))
                w->setFixedSize(a->menu() ? bs.width + 14 : bs.width, bs.height);
        }
    }
    // The height for a single row; arrangeToolBars replaces it once it knows how many rows are
    // needed.
    PanelToolBar->setFixedHeight(bs.height + 4);
    arrangeToolBars();
    refresh();
    heightRule();
}

void TFormDorvoMain::MenuItemPanelsPageClick(MainPage p)
{
    if (!MenuItemViewSingleWindow->isChecked()) {
        // Indexed by MainPage, so the order must match the enum.
        QMainWindow *windows[] = {settings_.get(), measurements_.get(), summary_.get(), plot_.get()};
        QWidget *w = windows[static_cast<int>(p)];
        if (w->isVisible()) {
            w->raise();
        } else {
            w->show();
        }
        // The keyboard follows the command into the panel, as it does on a page.
        w->activateWindow();
        focusPanel(p);
        return;
    }
    PageControlMain->setCurrentIndex(static_cast<int>(p));
    // Setting the index emits currentChanged only if it differs, so this call covers the page
    // already in front. After a real change the handler runs twice and must tolerate that.
    PageControlMainChange();
    focusPanel(p);
}

// Splitter

void TFormDorvoMain::MenuItemSplitterMoveLeftClick()
{
    QList<int> s = Splitter1->sizes();
    // Moves 5 pixels, or less near the limit: from 128 the step is min(5, 3) = 3, and at 125 or
    // below it is 0. What the left side loses the right side gains, so the total stays the same.
    const int step = qMin(5, qMax(0, s[0] - 125));
    s[0] -= step;
    s[1] += step;
    Splitter1->setSizes(s);
}

void TFormDorvoMain::MenuItemSplitterMoveRightClick()
{
    QList<int> s = Splitter1->sizes();
    s[0] += 5;
    // Stops at 0 rather than going negative; the splitter then fits both sizes to its width and
    // the minimum widths.
    s[1] = qMax(0, s[1] - 5);
    Splitter1->setSizes(s);
}

} // namespace Dorvo
