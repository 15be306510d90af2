// The two views of the panels (docked into the main window, or each in its own window),
// the Panels commands, the zoom of the whole interface, standard sizes and positions,
// and the mouse wheel over the main window.
#include "model/Common.h"
#include "ui/navigation/Navigator.h"
#include "ui/panels/Measurements.h"
#include "ui/panels/Settings.h"
#include "ui/panels/Summary.h"
#include "ui/plots/Plot.h"
#include "ui/shell/DorvoMain.h"
#include "ui/commands/EditMenu.h"

#include <QApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QTabWidget>
#include <QToolBar>
#include <QWheelEvent>

namespace Dorvo {

namespace {

constexpr int kStandardZoom = 8;
constexpr int kMaxZoom = 11;
const char *const kBaseFontSize = "dorvoBaseFontSize";

// Fonts at a zoom level: every window and every control with a font of its own take
// level/8 of the size they had at the standard level (the others inherit it).
void zoomFonts(QWidget *root, int level)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    // The standard sizes are taken before any font changes, so inherited sizes are not scaled twice.
    for (QWidget *w : widgets) {
        if (w->property(kBaseFontSize).isValid())
            continue;
        if (w == root || w->testAttribute(Qt::WA_SetFont))
            w->setProperty(kBaseFontSize, w->font().pointSizeF());
    }
    for (QWidget *w : widgets) {
        const double base = w->property(kBaseFontSize).toDouble();
        if (base <= 0)
            continue;
        QFont f = w->font();
        f.setPointSizeF(base * level / kStandardZoom);
        w->setFont(f);
    }
}

// Lets the window's layout take in controls just shown or hidden, so that its minimum
// size no longer holds a size given to it now.
void settle(QWidget *w)
{
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *l = w->layout())
        l->activate();
}

// Fixed sizes of controls and the row heights of grids follow the zoom as
// the fonts do. The tool bars keep the sizes of their Button Size. A size its owner set anew
// since the last zoom is taken as that owner's size at the zoom level it was set at.
void zoomSizes(QWidget *root, int from, int to)
{
    auto scaled = [&](int base) { return static_cast<int>(roundHalfUp(base * double(to) / kStandardZoom)); };
    auto follow = [&](QWidget *w, const char *name, int current, bool fixed, const std::function<void(int)> &set) {
        const QVariant stored = w->property(name);
        int base;
        if (stored.isValid() && stored.toPoint().y() == current)
            base = stored.toPoint().x();
        else if (fixed)
            base = static_cast<int>(roundHalfUp(current * double(kStandardZoom) / from));
        else
            return;
        const int size = scaled(base);
        set(size);
        w->setProperty(name, QPoint(base, size));
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        bool inToolBar = false;
        for (QWidget *p = w; p && p != root; p = p->parentWidget())
            inToolBar = inToolBar || qobject_cast<QToolBar *>(p);
        // The panel holding the tool bars is as high as their rows of buttons.
        if (inToolBar || w->findChild<QToolBar *>(QString(), Qt::FindDirectChildrenOnly))
            continue;
        const QSize min = w->minimumSize(), max = w->maximumSize();
        follow(w, "dorvoZoomWidth", min.width(), min.width() > 0 && min.width() == max.width(),
               [w](int v) { w->setFixedWidth(v); });
        follow(w, "dorvoZoomHeight", min.height(), min.height() > 0 && min.height() == max.height(),
               [w](int v) { w->setFixedHeight(v); });
        // Rows of grids; their columns fit their texts as the font changes.
        auto *header = qobject_cast<QHeaderView *>(w);
        if (header && header->orientation() == Qt::Vertical)
            follow(header, "dorvoZoomSection", header->defaultSectionSize(), true,
                   [header](int v) { header->setDefaultSectionSize(v); });
    }
}

// The difference between a window's outer size and its client size.
QSize frameExtra(const QWidget *w)
{
    return w->frameGeometry().size() - w->size();
}

// Moves a window (and shrinks it where needed) so that all of it lies in the work area.
void keepInside(QWidget *w, const QRect &work)
{
    const QSize extra = frameExtra(w);
    const QSize outer = (w->size() + extra).boundedTo(work.size());
    if (outer != w->size() + extra)
        w->resize((outer - extra).expandedTo(QSize(1, 1)));
    const QPoint at = w->frameGeometry().topLeft();
    w->move(qBound(work.left(), at.x(), work.right() + 1 - outer.width()),
            qBound(work.top(), at.y(), work.bottom() + 1 - outer.height()));
}

void bringForward(QWidget *w)
{
    if (w->isVisible()) {
        w->raise();
        w->activateWindow();
    } else {
        w->show();
    }
}

} // namespace

bool TFormDorvoMain::singleWindowView() const
{
    return MenuItemViewSingleWindow->isChecked();
}

std::array<QMainWindow *, 5> TFormDorvoMain::panelWindows() const
{
    return {navigator_.get(), settings_.get(), measurements_.get(), summary_.get(), plot_.get()};
}

QRect TFormDorvoMain::screenRect() const
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1280, 800);
}

QRect TFormDorvoMain::workArea() const
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1280, 800);
}

// Single window

void TFormDorvoMain::MenuItemViewSingleWindowClick()
{
    MenuItemViewStandardSizeAndPositionClick();
    MenuItemViewSingleWindow->setChecked(true);
    parked_.clear();
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    dockPanels();
    arrangeToolBars();
    refresh();
    PageControlMain->setCurrentIndex(static_cast<int>(MainPage::Settings));
    PageControlMainChange();
    standardPlacement();
}

void TFormDorvoMain::dockPanels()
{
    for (QMainWindow *w : panelWindows())
        w->hide();
    navigator_->normalView();
    if (ScrollBoxLeft->widget() != navigator_->PanelNavigator)
        ScrollBoxLeft->setWidget(navigator_->PanelNavigator);
    navigator_->PanelNavigator->show();
    settings_->normalView();
    measurements_->normalView();
    summary_->normalView();
    const std::pair<MainPage, QWidget *> contents[] = {{MainPage::Settings, settings_->PanelSettings},
                                                      {MainPage::Measurements, measurements_->PanelMeasurements},
                                                      {MainPage::Summary, summary_->PanelSummary},
                                                      {MainPage::Plot, plot_->PanelPlot}};
    for (const auto &[p, content] : contents)
        if (content->parentWidget() != page(p))
            placeInPage(p, content);
    plot_->setSingleWindowView(true);
    MenuItemPanelsNavigator->setVisible(false);
    ToolBarPanels->findChild<QAction *>(QStringLiteral("ToolButtonPanelsNavigator"))->setVisible(false);
    MenuItemPanelsSeparator->setVisible(false);
    MenuItemPanelsAll->setVisible(false);
}

// Floating windows

void TFormDorvoMain::undockPanels()
{
    for (QMainWindow *w : panelWindows())
        w->hide();
    if (ScrollBoxLeft->widget() == navigator_->PanelNavigator)
        navigator_->setCentralWidget(ScrollBoxLeft->takeWidget());
    returnPanels();
    for (QMainWindow *w : panelWindows())
        if (QWidget *content = w->centralWidget())
            content->show();
    plot_->setSingleWindowView(false);
}

void TFormDorvoMain::MenuItemViewFloatingWindowsClick()
{
    MenuItemViewStandardSizeAndPositionClick();
    undockPanels();
    MenuData->menuAction()->setVisible(false);
    setPlotMenuVisible(false);
    MenuItemPanelsNavigator->setVisible(true);
    ToolBarPanels->findChild<QAction *>(QStringLiteral("ToolButtonPanelsNavigator"))->setVisible(true);
    MenuItemPanelsSeparator->setVisible(true);
    MenuItemPanelsAll->setVisible(true);
    MenuItemViewFloatingWindows->setChecked(true);
    arrangeToolBars();
    refresh();
    standardPlacement();
    navigator_->show();
    parkPanelWindows();
}

void TFormDorvoMain::parkPanelWindows()
{
    if (!singleWindowView() && state() == State::NoFile) {
        for (QMainWindow *w : panelWindows()) {
            if (!w->isVisible())
                continue;
            w->hide();
            parked_.emplace_back(w);
        }
        return;
    }
    std::vector<QPointer<QMainWindow>> back;
    back.swap(parked_);
    if (singleWindowView())
        return;
    for (const QPointer<QMainWindow> &w : back)
        if (w)
            w->show();
}

// Placement

void TFormDorvoMain::standardPlacement()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        setWindowState(Qt::WindowNoState);
    fitNavigatorGrid();
    settle(this);
    const QRect screen = screenRect();
    const QRect work = workArea();
    const QSize extra = frameExtra(this);
    if (singleWindowView()) {
        const int left = static_cast<int>(1.05 * navigator_->standardSize().width());
        const int splitter = Splitter1->handleWidth();
        int w = static_cast<int>(1.02 * pageSize_.width() + left + splitter);
        int h = static_cast<int>(1.02 * pageSize_.height()) + menuBar()->sizeHint().height();
        if (!PanelToolBar->isHidden())
            h += PanelToolBar->height();
        if (!PanelHelpBar->isHidden())
            h += PanelHelpBar->height();
        if (screen.height() < h + extra.height())
            h = static_cast<int>(0.9 * screen.height()) - extra.height();
        // Never wider than the screen: the pages scroll instead.
        w = qMin(w, work.width() - extra.width());
        resize(w, h);
        Splitter1->setSizes({left, qMax(0, w - left - splitter)});
        const QSize outer = size() + extra;
        move(screen.x() + (screen.width() - outer.width()) / 2, work.y() + (work.height() - outer.height()) / 2);
        // Not framed yet (the first start): the title bar the desktop adds may not fit above
        // a window this tall, so the whole frame is put inside once it is there.
        if (extra.isEmpty())
            QTimer::singleShot(300, this, [this] { keepInside(this, workArea()); });
        return;
    }
    const int w = static_cast<int>(0.8 * screen.width());
    resize(w - extra.width(), height());
    move(screen.x() + (screen.width() - w) / 2, screen.y() + static_cast<int>(0.02 * screen.height()));
    resizeRule();
    fitWindow(navigator_.get(), navigator_->standardSize());
    fitWindow(settings_.get(), settings_->PanelSettings->sizeHint());
    fitWindow(measurements_.get(), measurements_->standardSize());
    fitWindow(summary_.get(), summary_->PanelSummary->sizeHint());
    standardPlotPlacement();
}

void TFormDorvoMain::fitNavigatorGrid()
{
    // The test grid is never narrower than its columns, so "Summary", the last, is never cut
    // off; the navigator's standard size then holds it. The row heads get a fixed allowance
    // so the width does not depend on what the grid lists.
    QTableView *grid = navigator_ ? navigator_->DBGridTest : nullptr;
    if (!grid)
        return;
    const QHeaderView *rows = grid->verticalHeader();
    const int heads = rows->isHidden() ? 0 : rows->minimumWidth() + rows->fontMetrics().height();
    grid->setMinimumWidth(heads + grid->horizontalHeader()->length() + 2 * grid->frameWidth() +
                          grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid));
}

void TFormDorvoMain::fitWindow(QMainWindow *window, QSize contentSize)
{
    const bool shown = window->isVisible();
    window->hide();
    settle(window);
    const QRect screen = screenRect();
    const QRect work = workArea();
    const QSize extra = frameExtra(window);
    QSize client = contentSize + QSize(4, 4);
    if (window->menuBar() && !window->menuBar()->isHidden())
        client.rheight() += window->menuBar()->sizeHint().height();
    client = client.boundedTo(work.size() - extra);
    window->resize(client);
    window->move(screen.x() + static_cast<int>(0.1 * screen.width()),
                 work.y() + (work.height() - client.height() - extra.height()) / 2);
    if (shown)
        window->show();
}

void TFormDorvoMain::standardPlotPlacement()
{
    plot_->setWindowState(Qt::WindowNoState);
    settle(plot_.get());
    const QRect screen = screenRect();
    const QRect work = workArea();
    int w = static_cast<int>(0.5 * screen.width());
    int h = static_cast<int>(0.5 * work.height());
    // Half the screen can be too small to draw the plots whole: grow to that, within the work area.
    plot_->resize(w, h);
    const QSize readable = plot_->readableWindowSize().boundedTo(work.size() - frameExtra(plot_.get()));
    w = qMax(w, readable.width());
    h = qMax(h, readable.height());
    plot_->resize(w, h);
    plot_->move(screen.x() + (screen.width() - w) / 2, work.y() + (work.height() - h) / 2);
}

// The floating-windows view: the main window is only its menu, tool bar and help bar.
void TFormDorvoMain::resizeRule()
{
    if (singleWindowView())
        return;
    int h = menuBar()->isHidden() ? 0 : menuBar()->sizeHint().height();
    if (!PanelToolBar->isHidden())
        h += PanelToolBar->height();
    if (!PanelHelpBar->isHidden())
        h += PanelHelpBar->height();
    setFixedHeight(qMax(1, h));
}

void TFormDorvoMain::heightRule()
{
    if (!singleWindowView()) {
        resizeRule();
        return;
    }
    if (pageSize_.isEmpty())
        return;
    int h = static_cast<int>(1.02 * pageSize_.height()) + menuBar()->sizeHint().height();
    if (!PanelToolBar->isHidden())
        h += PanelToolBar->height();
    if (!PanelHelpBar->isHidden())
        h += PanelHelpBar->height();
    resize(width(), qMin(h, workArea().height() - frameExtra(this).height()));
}

void TFormDorvoMain::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    if (shown_ && !singleWindowView())
        resizeRule();
}

// Zoom

void TFormDorvoMain::scaleWindows(int numerator, int previousLevel)
{
    std::vector<QWidget *> windows{this};
    if (!singleWindowView())
        for (QMainWindow *w : panelWindows())
            windows.push_back(w);
    const QSize room = workArea().size();
    for (QWidget *w : windows) {
        zoomFonts(w, zoomLevel_);
        zoomSizes(w, previousLevel, zoomLevel_);
        QSize s(static_cast<int>(static_cast<long long>(w->width()) * numerator / 1000),
                static_cast<int>(static_cast<long long>(w->height()) * numerator / 1000));
        w->resize(s.boundedTo(room - frameExtra(w)));
        // A window grown by the zoom stays where all of it can be reached.
        if (w->isVisible())
            keepInside(w, workArea());
    }
    // The grid's columns follow its new font, so no result word is clipped.
    if (navigator_)
        navigator_->fitGridColumns();
    fitNavigatorGrid();
    // The left scroll area is part of the window's layout: it scales with it.
    QList<int> sizes = Splitter1->sizes();
    if (sizes.size() == 2 && sizes[0] > 0) {
        const int total = sizes[0] + sizes[1];
        sizes[0] = qMax(125, static_cast<int>(static_cast<long long>(sizes[0]) * numerator / 1000));
        sizes[1] = qMax(0, total - sizes[0]);
        Splitter1->setSizes(sizes);
    }
    resizeRule();
}

void TFormDorvoMain::MenuItemViewZoomInClick()
{
    if (zoomLevel_ > kMaxZoom - 1)
        return;
    const int m = static_cast<int>(roundHalfUp((zoomLevel_ + 1) * 1000.0 / zoomLevel_));
    ++zoomLevel_;
    scaleWindows(m, zoomLevel_ - 1);
    MenuItemViewZoomIn->setEnabled(zoomLevel_ <= kMaxZoom - 1);
    MenuItemViewZoomOut->setEnabled(zoomLevel_ >= kStandardZoom + 1);
    arrangeToolBars();
}

void TFormDorvoMain::MenuItemViewZoomOutClick()
{
    if (zoomLevel_ < kStandardZoom + 1)
        return;
    const int m = static_cast<int>(roundHalfUp((zoomLevel_ - 1) * 1000.0 / zoomLevel_));
    --zoomLevel_;
    scaleWindows(m, zoomLevel_ + 1);
    MenuItemViewZoomIn->setEnabled(zoomLevel_ <= kMaxZoom - 1);
    MenuItemViewZoomOut->setEnabled(zoomLevel_ >= kStandardZoom + 1);
    arrangeToolBars();
}

void TFormDorvoMain::MenuItemViewStandardSizeAndPositionClick()
{
    while (zoomLevel_ > kStandardZoom)
        MenuItemViewZoomOutClick();
    MenuItemViewZoomIn->setEnabled(true);
    MenuItemViewZoomOut->setEnabled(false);
    standardPlacement();
    arrangeToolBars();
}

void TFormDorvoMain::zoomWheel(int delta)
{
    if (delta > 0)
        MenuItemViewZoomInClick();
    else if (delta < 0)
        MenuItemViewZoomOutClick();
}

bool TFormDorvoMain::eventFilter(QObject *watched, QEvent *event)
{
    if (passUndoKeysToMenu(watched, event))
        return true;
    if (event->type() != QEvent::Wheel)
        return QMainWindow::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    // Ctrl with the wheel anywhere over the main window zooms, whatever control is under it.
    if ((wheel->modifiers() & Qt::ControlModifier) && widget->window() == this) {
        guard([this, wheel] { zoomWheel(wheel->angleDelta().y()); });
        return true;
    }
    // A wheel turn no control took scrolls the area it is over by one step.
    for (QScrollArea *area : {ScrollBoxLeft, ScrollBoxRight}) {
        if (watched != area->viewport())
            continue;
        const int delta = wheel->angleDelta().y();
        if (delta != 0)
            area->verticalScrollBar()->triggerAction(delta < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                               : QAbstractSlider::SliderSingleStepSub);
        return true;
    }
    return false;
}

// Panels

void TFormDorvoMain::MenuItemPanelsNavigatorClick()
{
    if (!singleWindowView())
        bringForward(navigator_.get());
}

void TFormDorvoMain::MenuItemPanelsAllClick()
{
    const std::array<QMainWindow *, 5> windows = panelWindows();
    for (QMainWindow *w : windows)
        w->hide();
    const QFontMetrics fm(font());
    const int a = static_cast<int>(2 * fm.horizontalAdvance(QStringLiteral("Measurements")));
    const int b = static_cast<int>(2.4 * fm.height());
    const QRect g = frameGeometry();
    const int x = g.x(), y = g.y(), h = g.height();
    const QRect screen = screenRect();
    plot_->move(x + 4 * a, y + h);
    plot_->resize(static_cast<int>(0.25 * screen.width()), static_cast<int>(0.5 * screen.height()));
    plot_->show();
    summary_->move(x + 3 * a, y + h + b);
    summary_->show();
    measurements_->move(x + 2 * a, y + h + 2 * b);
    measurements_->show();
    settings_->move(x + a, y + h + 3 * b);
    settings_->show();
    navigator_->move(x, y + h + 4 * b);
    navigator_->show();
    // The cascade stays where it can be reached, below the main window as far as there is room.
    const QRect work = workArea();
    for (QMainWindow *w : windows)
        keepInside(w, work);
}

} // namespace Dorvo
