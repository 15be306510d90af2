/*
 * Runs the plot window: three drawing surfaces stacked in one scrolled, zoomable panel, with the
 * menus, tool bar and options window that steer them. Commands change the chosen view, the grid
 * and rebound switches or the plot options, then update every copy of the command items and
 * redraw. Each surface pulls its data, options and unit from the window when it computes its
 * frame, so a redraw carries no data with it. Nothing may draw until the options window exists,
 * which the constructor creates after the surfaces, zoom and menus.
 */
#include "ui/plots/Plot.h"
#include "ui/plots/PlotWindowFrame.h"

#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "ui/commands/Icons.h"
#include "ui/plots/PlotOptions.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace Dorvo {

namespace {

// These captions name what the next click will do, not the present state: while the grid is shown,
// the item reads Hide.
const QString kHideGrid = QStringLiteral("Hide &Grid Lines");
const QString kShowGrid = QStringLiteral("Show &Grid Lines");
const QString kHideRebound = QStringLiteral("Hide Re&bound Lines");
const QString kShowRebound = QStringLiteral("Show Re&bound Lines");

// Takes its argument by value because remove edits the string in place. "Hide Re&bound Lines"
// becomes "Hide Rebound Lines", as a tool tip would show the ampersand literally.
QString hintOf(QString caption)
{
    return caption.remove(u'&');
}

// The rebound button's picture while rebound lines are hidden: the same picture struck through.
QIcon struckThrough(const QIcon &icon)
{
    QIcon out;
    // Each size is struck through separately so the stroke keeps its proportion instead of being
    // scaled. The integer width is size / 12 but at least 2: 24 and 32 give 2, 48 gives 4 and 64
    // gives 5.
    for (int size : {24, 32, 48, 64}) {
        QPixmap pm = icon.pixmap(size, size);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(128, 0, 0), std::max(2, size / 12), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(size * 0.15, size * 0.85), QPointF(size * 0.85, size * 0.15));
        // Painting must end before the pixmap is copied into the icon.
        p.end();
        out.addPixmap(pm);
    }
    return out;
}

// Null actions are skipped here and in the two helpers below, so a set of command items may leave
// entries empty.
void setCaption(QAction *a, const QString &caption)
{
    if (a)
        a->setText(caption);
}

void setHint(QAction *a, const QString &hint)
{
    if (a) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
}

void setShown(QAction *a, bool on)
{
    if (a)
        a->setVisible(on);
}

} // namespace

// ---- TPaintBox ----

TPaintBox::TPaintBox(TFormPlot &panel, PlotKind kind, QWidget *parent)
    : TPlotSurface(parent), panel_(panel), kind_(kind)
{
    setKeepsLastDrawing(true);
}

// Also false for a surface that the current view hides, even when the panel as a whole may draw.
bool TPaintBox::mayDraw() const
{
    return panel_.mayDraw() && isVisible();
}

void TPaintBox::computeFrame()
{
    // The view is stored next to the frame so that painting and readouts use the same unit and
    // switches the frame was computed with, even if the panel's have changed since.
    view_ = panel_.plotView();
    frame_ = plotFrame(kind_, panel_.currentData(), panel_.options(), view_, size(), this);
}

std::optional<PlotReadout> TPaintBox::readoutAt(QPoint pos) const
{
    // Reads the stored frame, so the readout matches the last computed frame and not a newer
    // record.
    return plotReadout(frame_, pos, view_.thou);
}

void TPaintBox::paintFrame(QPainter &painter) const
{
    // The qualifier is needed: inside the class the plain name finds this member and hides the
    // namespace function.
    Dorvo::paintFrame(painter, rect(), frame_, view_);
}

// ---- TFormPlot ----

TFormPlot::TFormPlot(TDataModuleDorvo &data, QWidget *parent) : QMainWindow(parent), data_(data)
{
    setObjectName(QStringLiteral("FormPlot"));
    setWindowTitle(QStringLiteral("Plot"));

    PanelPlot = new QWidget(this);
    PanelPlot->setObjectName(QStringLiteral("PanelPlot"));
    const PlotWindowFrame frame = buildPlotWindowFrame(PanelPlot);
    PanelToolBar = frame.panelToolBar;
    ToolBarPlot = frame.toolBar;
    ScrollBoxPlot = frame.scrollBox;
    // Created without a parent; the scroll area takes ownership in setWidget below.
    PanelPaintBoxes = new QWidget;
    PanelPaintBoxes->setObjectName(QStringLiteral("PanelPaintBoxes"));
    PanelPaintBoxes->setAutoFillBackground(true);
    PanelPaintBoxes->setPalette(ScrollBoxPlot->palette());
    PaintBoxLoadTest = new TPaintBox(*this, PlotKind::LoadTest, PanelPaintBoxes);
    PaintBoxLoadTest->setObjectName(QStringLiteral("PaintBoxLoadTest"));
    PaintBoxCreepTest = new TPaintBox(*this, PlotKind::CreepTest, PanelPaintBoxes);
    PaintBoxCreepTest->setObjectName(QStringLiteral("PaintBoxCreepTest"));
    PaintBoxCreepRate = new TPaintBox(*this, PlotKind::CreepRate, PanelPaintBoxes);
    PaintBoxCreepRate->setObjectName(QStringLiteral("PaintBoxCreepRate"));
    ScrollBoxPlot->setWidget(PanelPaintBoxes);
    // Lets eventFilter refit the plots on a resize. Resizes during construction are ignored there
    // until the options window exists.
    ScrollBoxPlot->installEventFilter(this);
    setCentralWidget(PanelPlot);
    // Must exist before the button size and the view are set below, since both go through it. The
    // first callback gives the smallest allowed area for the current view, the second fits the
    // surfaces to the area's new size and redraws them.
    zoom_ = std::make_unique<PlotZoom>(ScrollBoxPlot, PanelPaintBoxes, [this] { return minimumPlotArea(); },
                                       [this] {
                                           layoutSurfaces();
                                           redrawAll();
                                       });

    reboundShownIcon_ = dorvoIcon(IconId::ShowRebound);
    reboundHiddenIcon_ = struckThrough(reboundShownIcon_);
    // The menus come before the tool bar because its Plot button opens the popup menu built here.
    // Both must exist before selectView, which updates their items.
    buildMenus();
    buildToolBar();

    MenuItemViewButtonSizeClick(ButtonSize::Medium);
    selectView(View::LoadTest);
    syncCommands();

    // The options window comes last: from then on the plots may draw.
    optionsWindow_ = std::make_unique<TFormPlotOptions>(options_, [this](PlotKind kind) { redraw(kind); });
    optionsWindow_->setUnit(data_.thou());
    resize(800, 600);
    // Fits again now that the window has its starting size; the fits made above ran before the
    // resize.
    MenuItemPlotFitClick();

    // Editing begins: the load-test and creep-test plots show the record being edited.
    listener_ = data_.ClientDataSetDorvo.subscribe([this](const TableChange &c) {
        if (c.event == TableEvent::AfterEdit) {
            redrawLoadTest();
            redrawCreepTest();
        }
    });
}

TFormPlot::~TFormPlot()
{
    // Ends the subscription before any member is destroyed, because its callback redraws through
    // this object.
    listener_.reset();
}

void TFormPlot::buildMenus()
{
    // Creates a menu item, names it and connects it with this window as context, so the connection
    // ends with the window.
    const auto add = [this](QMenu *menu, const char *name, const QString &caption, auto handler) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    MenuView = menuBar()->addMenu(QStringLiteral("&View"));
    MenuView->setObjectName(QStringLiteral("MenuView"));
    MenuItemViewToolBar = add(MenuView, "MenuItemViewToolBar", QStringLiteral("Hide &Tool Bar"),
                              [this] { MenuItemViewToolBarClick(); });
    const ButtonSizeMenu sizes =
        addButtonSizeMenu(MenuView, [this](ButtonSize size) { MenuItemViewButtonSizeClick(size); });
    MenuItemViewButtonSize = sizes.menu;
    MenuItemViewButtonSizeSmall = sizes.small;
    MenuItemViewButtonSizeMedium = sizes.medium;
    MenuItemViewButtonSizeLarge = sizes.large;

    MenuPlot = menuBar()->addMenu(QStringLiteral("Pl&ot"));
    MenuPlot->setObjectName(QStringLiteral("MenuPlot"));
    // The group is exclusive, so checking one view item unchecks the other three.
    auto *views = new QActionGroup(this);
    MenuItemPlotLoadTest = add(MenuPlot, "MenuItemPlotLoadTest", QStringLiteral("&Load Test"),
                               [this] { selectView(View::LoadTest); });
    MenuItemPlotCreepTest = add(MenuPlot, "MenuItemPlotCreepTest", QStringLiteral("&Creep Test"),
                                [this] { selectView(View::CreepTest); });
    MenuItemPlotCreepRate = add(MenuPlot, "MenuItemPlotCreepRate", QStringLiteral("Creep &Rate"),
                                [this] { selectView(View::CreepRate); });
    MenuItemPlotBothTests = add(MenuPlot, "MenuItemPlotBothTests", QStringLiteral("Creep Test  &and Creep Rate"),
                                [this] { selectView(View::Both); });
    // The order must follow the View values: syncCommands checks the item whose index equals the
    // current view, and the popup menu casts its index to a View.
    const std::array<QAction *, 4> viewItems{MenuItemPlotLoadTest, MenuItemPlotCreepTest, MenuItemPlotCreepRate,
                                             MenuItemPlotBothTests};
    for (int i = 0; i < 4; ++i) {
        viewItems[size_t(i)]->setCheckable(true);
        // Indexes 0 to 3 give F1 to F4.
        viewItems[size_t(i)]->setShortcut(QKeySequence(Qt::Key_F1 + i));
        viewItems[size_t(i)]->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        views->addAction(viewItems[size_t(i)]);
    }
    MenuPlot->addSeparator();
    MenuItemPlotOptions = add(MenuPlot, "MenuItemPlotOptions", QStringLiteral("O&ptions"),
                              [this] { MenuItemPlotOptionsClick(); });
    // The Hide caption is only a start value; syncCommands sets the one that fits the switch.
    MenuItemPlotShowGrid = add(MenuPlot, "MenuItemPlotShowGrid", kHideGrid, [this] { MenuItemPlotShowGridClick(); });
    MenuItemPlotShowRebound = add(MenuPlot, "MenuItemPlotShowRebound", kHideRebound,
                                  [this] { MenuItemPlotShowReboundClick(); });
    MenuPlot->addSeparator();
    MenuItemPlotFit = add(MenuPlot, "MenuItemPlotFit", QStringLiteral("Zoom &Fit"), [this] { MenuItemPlotFitClick(); });
    MenuItemPlotZoomIn = add(MenuPlot, "MenuItemPlotZoomIn", QStringLiteral("Zoom &In"),
                             [this] { MenuItemPlotZoomInClick(); });
    MenuItemPlotZoomOut = add(MenuPlot, "MenuItemPlotZoomOut", QStringLiteral("Zoom &Out"),
                              [this] { MenuItemPlotZoomOutClick(); });
    MenuPlot->addSeparator();
    MenuItemPlotScaleVerUp = add(MenuPlot, "MenuItemPlotScaleVerUp", QStringLiteral("Scale Vertical &Up"),
                                 [this] { MenuItemPlotScaleVerUpClick(); });
    MenuItemPlotScaleVerDown = add(MenuPlot, "MenuItemPlotScaleVerDown", QStringLiteral("Scale Vertical &Down"),
                                   [this] { MenuItemPlotScaleVerDownClick(); });

    PopupMenuPlot = new QMenu(this);
    PopupMenuPlot->setObjectName(QStringLiteral("PopupMenuPlot"));
    // The popup items are separate actions with a group of their own, so this group cannot follow
    // the menu bar's choice. syncCommands keeps the two in step.
    auto *popupViews = new QActionGroup(this);
    const QString popupCaptions[4] = {QStringLiteral("&Load Test"), QStringLiteral("&Creep Test"),
                                      QStringLiteral("Creep &Rate"), QStringLiteral("Creep Test &And Creep Rate")};
    for (int i = 0; i < 4; ++i) {
        QAction *a = PopupMenuPlot->addAction(popupCaptions[i]);
        a->setObjectName(QStringLiteral("PopupMenuPlotItem%1").arg(i + 1));
        a->setCheckable(true);
        a->setShortcut(QKeySequence(Qt::Key_F1 + i));
        a->setShortcutContext(Qt::WidgetShortcut); // the menu bar's items take the keys
        popupViews->addAction(a);
        // The index is captured by value and becomes the View, so the captions above must stay in
        // the order of the View values.
        connect(a, &QAction::triggered, this, [this, i] { selectView(static_cast<View>(i)); });
        PopupMenuPlotItems[size_t(i)] = a;
    }
}

void TFormPlot::buildToolBar()
{
    // Creates a tool button with its hint. A nullptr handler means the button runs no command
    // itself; the constexpr test then leaves out the connect call, which would not compile with
    // it.
    const auto button = [this](const char *name, const QString &hint, IconId icon, auto handler) {
        QAction *a = ToolBarPlot->addAction(dorvoIcon(icon), hint);
        a->setObjectName(QLatin1String(name));
        setHint(a, hint);
        if constexpr (!std::is_same_v<decltype(handler), std::nullptr_t>)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    ToolButtonPlotData = button("ToolButtonPlotData", QStringLiteral("Plot"), IconId::PlotData, nullptr);
    ToolButtonPlotData->setMenu(PopupMenuPlot);
    // The menu opens on a plain press of the button, without a press-and-hold, as the action has
    // no command of its own.
    if (auto *b = qobject_cast<QToolButton *>(ToolBarPlot->widgetForAction(ToolButtonPlotData)))
        b->setPopupMode(QToolButton::InstantPopup);
    ToolButtonPlotSettings = button("ToolButtonPlotSettings", QStringLiteral("Options"), IconId::PlotOptions,
                                    [this] { MenuItemPlotOptionsClick(); });
    ToolButtonPlotZoomIn = button("ToolButtonPlotZoomIn", QStringLiteral("Zoom In"), IconId::ZoomIn,
                                  [this] { MenuItemPlotZoomInClick(); });
    ToolButtonPlotZoomOut = button("ToolButtonPlotZoomOut", QStringLiteral("Zoom Out"), IconId::ZoomOut,
                                   [this] { MenuItemPlotZoomOutClick(); });
    ToolButtonPlotZoomFit = button("ToolButtonPlotZoomFit", QStringLiteral("Zoom to Fit"), IconId::ZoomFit,
                                   [this] { MenuItemPlotFitClick(); });
    ToolButtonPlotShowGrid = button("ToolButtonPlotShowGrid", hintOf(kHideGrid), IconId::ShowGrid,
                                    [this] { MenuItemPlotShowGridClick(); });
    ToolButtonPlotShowRebound = button("ToolButtonPlotShowRebound", hintOf(kHideRebound), IconId::ShowRebound,
                                       [this] { MenuItemPlotShowReboundClick(); });
    ToolButtonPlotScaleVerUp = button("ToolButtonPlotScaleVerUp", QStringLiteral("Scale Vertical Up "),
                                      IconId::ScaleUp, [this] { MenuItemPlotScaleVerUpClick(); });
    ToolButtonPlotScaleVerDown = button("ToolButtonPlotScaleVerDown", QStringLiteral("Scale Vertical Down"),
                                        IconId::ScaleDown, [this] { MenuItemPlotScaleVerDownClick(); });
    // Zooming is done from the menu.
    for (QAction *a : {ToolButtonPlotZoomIn, ToolButtonPlotZoomOut, ToolButtonPlotZoomFit})
        a->setVisible(false);
}

// ---- Commands ----

void TFormPlot::MenuItemViewToolBarClick()
{
    toolBarShown_ = !toolBarShown_;
    MenuItemViewToolBar->setText(toolBarShown_ ? QStringLiteral("Hide &Tool Bar") : QStringLiteral("Show &Tool Bar"));
    // The user's choice is kept apart from the single-window state: the bar shows only if it is
    // wanted and the window is not in single-window view.
    PanelToolBar->setVisible(toolBarShown_ && !singleWindow_);
    // The button size menu has no use while the bar is switched off.
    MenuItemViewButtonSize->menuAction()->setVisible(toolBarShown_);
}

void TFormPlot::setSingleWindowView(bool on)
{
    // Leaves the user's tool bar choice untouched, so switching back brings the bar to its earlier
    // state.
    singleWindow_ = on;
    PanelToolBar->setVisible(toolBarShown_ && !singleWindow_);
}

void TFormPlot::refresh()
{
    const Table &table = data_.ClientDataSetDorvo;
    const TestFields &t = testFields();
    // The order of the tests matters: the fields are read only once the table is active and has a
    // current record. A record without a subject or a type counts as nothing to plot.
    const bool shown = table.active() && table.hasCurrent() && !table.asString(t.TestSubject).isEmpty() &&
                       !table.asString(t.TestType).isEmpty();
    MenuView->menuAction()->setVisible(shown);
    MenuPlot->menuAction()->setVisible(shown);
    // isHidden tells whether the panel itself was hidden, while isVisible would also be false when
    // just the window is closed. Returning when nothing changes keeps the user's zoom while moving
    // between plottable records; the fit below runs only when the panel reappears.
    if (shown == !PanelPlot->isHidden())
        return;
    PanelPlot->setVisible(shown);
    if (shown)
        MenuItemPlotFitClick();
}

void TFormPlot::MenuItemViewButtonSizeClick(ButtonSize size)
{
    buttonSize_ = size;
    (size == ButtonSize::Small   ? MenuItemViewButtonSizeSmall
     : size == ButtonSize::Large ? MenuItemViewButtonSizeLarge
                                 : MenuItemViewButtonSizeMedium)
        ->setChecked(true);
    // The bar must be resized first, because the minimum width below comes from its new size hint.
    sizePlotButtons({PanelToolBar, ToolBarPlot, ScrollBoxPlot}, size);
    // The floating window cannot be made narrower than its tool bar: no button is cut off.
    PanelToolBar->setMinimumWidth(ToolBarPlot->sizeHint().width());
    // A bar of another height leaves a different space for the plots, so they are fitted again.
    MenuItemPlotFitClick();
}

void TFormPlot::selectView(View view)
{
    // Set before anything else, since the command items, the minimum area and the surface layout
    // all depend on the current view.
    view_ = view;
    const bool both = view == View::Both;
    PaintBoxLoadTest->setVisible(view == View::LoadTest);
    PaintBoxCreepTest->setVisible(view == View::CreepTest || both);
    PaintBoxCreepRate->setVisible(view == View::CreepRate || both);
    syncCommands();
    // Null on the first call, which the constructor makes before creating the options window.
    if (optionsWindow_)
        optionsWindow_->arrange(static_cast<TFormPlotOptions::View>(view));
    // Two stacked plots need about twice the height, so this view is fitted afresh. A single plot
    // keeps the present area size and with it the zoom.
    if (both)
        MenuItemPlotFitClick();
    else
        zoom_->setSize(plotAreaSize());
}

void TFormPlot::MenuItemPlotOptionsClick()
{
    // Arranged for the current view and refreshed before it is measured and shown, so it opens
    // with the present option values.
    optionsWindow_->arrange(static_cast<TFormPlotOptions::View>(view_));
    optionsWindow_->refresh();
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres the window on the screen: with a centre of (959, 539), a 400 by 300 window is
        // placed at (759, 389).
        optionsWindow_->move(area.center() - QPoint(optionsWindow_->width() / 2, optionsWindow_->height() / 2));
    }
    optionsWindow_->show();
    optionsWindow_->raise();
    redrawLoadTest();
    redrawCreepTest();
}

void TFormPlot::MenuItemPlotShowGridClick()
{
    view_state_.grid = !view_state_.grid;
    syncCommands();
    redrawAll();
}

void TFormPlot::MenuItemPlotShowReboundClick()
{
    // Only the load-test surface is redrawn; the creep surfaces stay as they are.
    view_state_.rebound = !view_state_.rebound;
    syncCommands();
    redrawLoadTest();
}

QSize TFormPlot::minimumPlotArea() const
{
    const QSize m = minimumPlotSurface(PanelPaintBoxes);
    // Both plots sit one above the other, so the width stays and the height doubles: 300 by 200
    // becomes 300 by 400.
    return view_ == View::Both ? QSize(m.width(), 2 * m.height()) : m;
}

QSize TFormPlot::readablePlotArea() const
{
    // Fit never shrinks a plot below the size that keeps its titles whole: the area scrolls instead.
    const TestPlotData data = currentData();
    // Computes a trial frame at a nominal 900 by 600 and measures from it the size the plot needs,
    // so the result does not depend on the present zoom.
    const auto readable = [&](PlotKind kind) {
        return readablePlotSurface(plotFrame(kind, data, options_, plotView(), QSize(900, 600), PanelPaintBoxes),
                                   PanelPaintBoxes);
    };
    if (view_ == View::Both) {
        const QSize top = readable(PlotKind::CreepTest), bottom = readable(PlotKind::CreepRate);
        // layoutSurfaces splits the height evenly, so each half must suit the taller plot. Needs
        // of 400 by 250 and 450 by 280 give 450 by 560.
        const int half = qMax(top.height(), bottom.height());
        return QSize(qMax(top.width(), bottom.width()), 2 * half);
    }
    return readable(view_ == View::LoadTest ? PlotKind::LoadTest
                    : view_ == View::CreepTest ? PlotKind::CreepTest
                                               : PlotKind::CreepRate);
}

QSize TFormPlot::readableWindowSize() const
{
    // From the parts' own sizes: a window not shown yet has not laid its plot area out.
    const int frame = 2 * ScrollBoxPlot->frameWidth();
    int bars = 0;
    if (menuBar() && !menuBar()->isHidden())
        bars += menuBar()->sizeHint().height();
    // isHidden rather than isVisible, because in a window not yet shown isVisible is false for
    // parts that will appear.
    if (!PanelToolBar->isHidden())
        bars += PanelToolBar->sizeHint().height();
    return readablePlotArea() + QSize(kPlotFitMargin + frame, kPlotFitMargin + frame + bars);
}

QSize TFormPlot::plotAreaSize() const
{
    return PanelPaintBoxes->size();
}

void TFormPlot::MenuItemPlotFitClick()
{
    // The readable size is passed as a lower limit for the fit. A width of 0 lifts that limit
    // sideways when the panel has been placed in another window.
    QSize readable = readablePlotArea();
    // On a page of the main window the plot scrolls only downwards; its own window is sized to hold it.
    if (PanelPlot->window() != this)
        readable.setWidth(0);
    zoom_->fit(readable);
}

void TFormPlot::MenuItemPlotZoomInClick()
{
    zoom_->zoomIn();
}

void TFormPlot::MenuItemPlotZoomOutClick()
{
    zoom_->zoomOut();
}

void TFormPlot::MenuItemPlotScaleVerUpClick()
{
    scaleVertical(&PlotOptions::stepUp);
}

void TFormPlot::MenuItemPlotScaleVerDownClick()
{
    scaleVertical(&PlotOptions::stepDown);
}

// Takes the step as a member pointer so both directions share one path. The view is tested first,
// so the step runs only on the option of the plot in view, and a redraw follows only if it returns
// true. In the creep-rate and combined views no option moves.
void TFormPlot::scaleVertical(bool (PlotOptions::*step)(PlotOption))
{
    // The movement maximum of the plot in view moves one item; the other views keep theirs.
    if (view_ == View::LoadTest && (options_.*step)(PlotOption::LoadMovementMaximum))
        redrawLoadTest();
    else if (view_ == View::CreepTest && (options_.*step)(PlotOption::CreepMovementMaximum))
        redrawCreepTest();
    optionsWindow_->refresh();
}

void TFormPlot::layoutSurfaces()
{
    const QSize s = plotAreaSize();
    if (view_ == View::Both) {
        // The lower plot takes the remainder, so an odd height leaves no gap: 401 gives 200 above
        // and 201 below.
        const int top = s.height() / 2;
        PaintBoxCreepTest->setGeometry(0, 0, s.width(), top);
        PaintBoxCreepRate->setGeometry(0, top, s.width(), s.height() - top);
    } else {
        // Only the surface in view is placed. The hidden ones keep their old geometry, so a change
        // of view must be followed by a new layout.
        paintBox(view_ == View::LoadTest ? PlotKind::LoadTest
                 : view_ == View::CreepTest ? PlotKind::CreepTest
                                            : PlotKind::CreepRate)
            ->setGeometry(QRect(QPoint(0, 0), s));
    }
}

// ---- Redraws ----

TPaintBox *TFormPlot::paintBox(PlotKind kind) const
{
    // Callers use the result without a null check, so a new plot kind needs its own case here.
    switch (kind) {
    case PlotKind::LoadTest: return PaintBoxLoadTest;
    case PlotKind::CreepTest: return PaintBoxCreepTest;
    case PlotKind::CreepRate: return PaintBoxCreepRate;
    }
    return nullptr;
}

bool TFormPlot::mayDraw() const
{
    // Three conditions hold drawing back: the constructor has not finished its set-up, the panel
    // is not on screen, or the table has its controls disabled.
    return optionsWindow_ && PanelPlot->isVisible() && !data_.ClientDataSetDorvo.controlsDisabled();
}

TestPlotData TFormPlot::currentData() const
{
    const Table &table = data_.ClientDataSetDorvo;
    // Without a current record the result is empty plot data, so callers need no check of their
    // own.
    if (!table.active() || !table.hasCurrent())
        return {};
    return testPlotData(table.currentRecord());
}

PlotView TFormPlot::plotView() const
{
    // The unit is filled into a copy from the data module on each call, so the stored switches
    // never hold an outdated one.
    PlotView v = view_state_;
    v.thou = data_.thou();
    return v;
}

void TFormPlot::redraw(PlotKind kind)
{
    paintBox(kind)->redraw();
}

void TFormPlot::redrawLoadTest()
{
    redraw(PlotKind::LoadTest);
}

void TFormPlot::redrawCreepTest()
{
    redraw(PlotKind::CreepTest);
}

void TFormPlot::redrawCreepRate()
{
    redraw(PlotKind::CreepRate);
}

void TFormPlot::redrawAll()
{
    // All three surfaces are asked, whatever the view; each one's own mayDraw answers for the
    // hidden ones.
    redrawLoadTest();
    redrawCreepTest();
    redrawCreepRate();
}

void TFormPlot::unitChanged()
{
    // To be called after the data module's unit has changed, as both the options window and the
    // redraw read it from there.
    optionsWindow_->setUnit(data_.thou());
    redrawAll();
}

// ---- The main window's copies ----

void TFormPlot::attachActions(const PlotActions &a, bool runCommands)
{
    // With runCommands off, nothing is connected and the actions only mirror captions, checks and
    // visibility. Attaching the same set twice with it on would run each command twice, so a grid
    // toggle would cancel itself.
    const auto hook = [this, runCommands](QAction *action, auto handler) {
        if (action && runCommands)
            connect(action, &QAction::triggered, this, handler);
    };
    for (int i = 0; i < 4; ++i) {
        hook(a.views[size_t(i)], [this, i] { selectView(static_cast<View>(i)); });
        hook(a.popupViews[size_t(i)], [this, i] { selectView(static_cast<View>(i)); });
    }
    hook(a.options, [this] { MenuItemPlotOptionsClick(); });
    hook(a.toolOptions, [this] { MenuItemPlotOptionsClick(); });
    hook(a.showGrid, [this] { MenuItemPlotShowGridClick(); });
    hook(a.toolShowGrid, [this] { MenuItemPlotShowGridClick(); });
    hook(a.showRebound, [this] { MenuItemPlotShowReboundClick(); });
    hook(a.toolShowRebound, [this] { MenuItemPlotShowReboundClick(); });
    hook(a.fit, [this] { MenuItemPlotFitClick(); });
    hook(a.toolZoomFit, [this] { MenuItemPlotFitClick(); });
    hook(a.zoomIn, [this] { MenuItemPlotZoomInClick(); });
    hook(a.toolZoomIn, [this] { MenuItemPlotZoomInClick(); });
    hook(a.zoomOut, [this] { MenuItemPlotZoomOutClick(); });
    hook(a.toolZoomOut, [this] { MenuItemPlotZoomOutClick(); });
    hook(a.scaleUp, [this] { MenuItemPlotScaleVerUpClick(); });
    hook(a.toolScaleUp, [this] { MenuItemPlotScaleVerUpClick(); });
    hook(a.scaleDown, [this] { MenuItemPlotScaleVerDownClick(); });
    hook(a.toolScaleDown, [this] { MenuItemPlotScaleVerDownClick(); });
    // The set is kept and written to at every later sync, so its actions must stay alive as long
    // as this window updates them.
    attached_.push_back(a);
    // Brings the new copies to the current state at once instead of at the next command.
    syncCommands();
}

void TFormPlot::syncCommands()
{
    const bool rebound = view_ == View::LoadTest || view_ == View::Both;
    // Scaling moves the movement maximum of one plot, so its commands are hidden while two plots
    // share the view.
    const bool scale = view_ != View::Both;
    const QString grid = view_state_.grid ? kHideGrid : kShowGrid;
    const QString reb = view_state_.rebound ? kHideRebound : kShowRebound;
    const QIcon reboundIcon = view_state_.rebound ? reboundShownIcon_ : reboundHiddenIcon_;
    const int v = static_cast<int>(view_);

    // The window's own items are put in the same form as the attached sets, so one loop serves
    // them all. Entries the loop does not touch, such as options and fit, are left out.
    PlotActions own;
    own.views = {MenuItemPlotLoadTest, MenuItemPlotCreepTest, MenuItemPlotCreepRate, MenuItemPlotBothTests};
    own.popupViews = PopupMenuPlotItems;
    own.showGrid = MenuItemPlotShowGrid;
    own.showRebound = MenuItemPlotShowRebound;
    own.scaleUp = MenuItemPlotScaleVerUp;
    own.scaleDown = MenuItemPlotScaleVerDown;
    own.toolShowGrid = ToolButtonPlotShowGrid;
    own.toolShowRebound = ToolButtonPlotShowRebound;
    own.toolScaleUp = ToolButtonPlotScaleVerUp;
    own.toolScaleDown = ToolButtonPlotScaleVerDown;
    own.toolZoomIn = ToolButtonPlotZoomIn;
    own.toolZoomOut = ToolButtonPlotZoomOut;
    own.toolZoomFit = ToolButtonPlotZoomFit;
    std::vector<PlotActions> sets{own};
    sets.insert(sets.end(), attached_.begin(), attached_.end());
    for (const PlotActions &a : sets) {
        for (int i = 0; i < 4; ++i) {
            for (QAction *item : {a.views[size_t(i)], a.popupViews[size_t(i)]}) {
                if (!item)
                    continue;
                // Must come before setChecked, which has no effect on an action that is not
                // checkable. Setting the check emits toggled but not triggered, so selectView is
                // not called again from here.
                item->setCheckable(true);
                item->setChecked(i == v);
            }
        }
        setCaption(a.showGrid, grid);
        setCaption(a.showRebound, reb);
        // Tool buttons get the caption as a hint without its ampersand, while menu items keep it
        // for their access key.
        setHint(a.toolShowGrid, hintOf(grid));
        setHint(a.toolShowRebound, hintOf(reb));
        if (a.toolShowRebound)
            a.toolShowRebound->setIcon(reboundIcon);
        for (QAction *item : {a.showRebound, a.toolShowRebound})
            setShown(item, rebound);
        for (QAction *item : {a.scaleUp, a.scaleDown, a.toolScaleUp, a.toolScaleDown})
            setShown(item, scale);
        // The zoom buttons stay hidden in every view and in attached sets too, so an owner that
        // shows them loses that at the next sync.
        for (QAction *item : {a.toolZoomIn, a.toolZoomOut, a.toolZoomFit})
            setShown(item, false);
    }
}

// ---- Events ----

void TFormPlot::closeEvent(QCloseEvent *e)
{
    // The options window was created without this window as parent, so it would stay open if it
    // were not closed here.
    if (optionsWindow_)
        optionsWindow_->close();
    QMainWindow::closeEvent(e);
}

bool TFormPlot::eventFilter(QObject *watched, QEvent *event)
{
    // Resizing the panel fits the plot area.
    if (watched == ScrollBoxPlot && event->type() == QEvent::Resize && optionsWindow_)
        MenuItemPlotFitClick();
    // The event is passed on after the fit, so the scroll area still handles its own resize.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace Dorvo
