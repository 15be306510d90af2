// settings.ini: read once when the main window is first shown, written once at the end;
// and File > Open Recent, whose list it keeps.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "ui/editors/Calibrations.h"
#include "ui/navigation/Navigator.h"
#include "ui/panels/Measurements.h"
#include "ui/panels/Settings.h"
#include "ui/panels/Summary.h"
#include "ui/plots/Plot.h"
#include "ui/plots/PlotOptions.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/QtPrompter.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QLayout>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QTabWidget>

namespace Dorvo {

namespace {

// The keys come in the order of the enumerators, which the cast takes to run without gaps from 0
// to kPlotOptionCount - 1; readLayoutSettings is given them as the plot options to look for.
QStringList plotOptionKeys()
{
    QStringList keys;
    for (int i = 0; i < kPlotOptionCount; ++i)
        keys << PlotOptions::settingsKey(static_cast<PlotOption>(i));
    return keys;
}

ButtonSize toButtonSize(ButtonSizeChoice c)
{
    switch (c) {
    case ButtonSizeChoice::Small:
        return ButtonSize::Small;
    case ButtonSizeChoice::Medium:
        return ButtonSize::Medium;
    case ButtonSizeChoice::Large:
        break;
    }
    return ButtonSize::Large;
}

TFormPlot::ButtonSize toPlotButtonSize(ButtonSizeChoice c)
{
    switch (c) {
    case ButtonSizeChoice::Small:
        return TFormPlot::ButtonSize::Small;
    case ButtonSizeChoice::Medium:
        return TFormPlot::ButtonSize::Medium;
    case ButtonSizeChoice::Large:
        break;
    }
    return TFormPlot::ButtonSize::Large;
}

ButtonSizeChoice fromPlotButtonSize(TFormPlot::ButtonSize s)
{
    switch (s) {
    case TFormPlot::ButtonSize::Small:
        return ButtonSizeChoice::Small;
    case TFormPlot::ButtonSize::Medium:
        return ButtonSizeChoice::Medium;
    case TFormPlot::ButtonSize::Large:
        break;
    }
    return ButtonSizeChoice::Large;
}

WindowPlace placeOf(const QWidget *w)
{
    // A maximized window keeps the place it returns to.
    const QRect g = w->isMaximized() ? w->normalGeometry() : w->frameGeometry();
    // Filled by position as top, left, height, width, which is not the x, y, width, height order
    // of QRect; the fields applyPlace reads depend on it.
    return {g.top(), g.left(), g.height(), g.width()};
}

// Long enough for a window manager to have framed a window just shown.
constexpr int kFramedDelayMs = 300;

QList<QRect> screenRects()
{
    QList<QRect> rects;
    for (QScreen *s : QGuiApplication::screens())
        rects << s->availableGeometry();
    return rects;
}

// Position and outer size as stored, each only when present; off every screen, on the primary one.
void applyPlace(QWidget *w, const WindowPlace &p)
{
    if (!p.top && !p.left && !p.height && !p.width)
        return;
    // Controls shown or hidden just before leave a layout request pending; it is carried out now,
    // as the old minimum size could otherwise hold the window larger than the stored size.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *l = w->layout())
        l->activate();
    // The stored size includes the frame while resize() takes the inside only. With a frame of 16
    // x 39 a stored 800 x 600 becomes resize(784, 561); without a frame yet the difference is 0 x
    // 0.
    const QSize extra = w->frameGeometry().size() - w->size();
    QRect r = w->frameGeometry();
    if (p.left)
        r.moveLeft(*p.left);
    if (p.top)
        r.moveTop(*p.top);
    if (p.width)
        r.setWidth(qMax(1, *p.width));
    if (p.height)
        r.setHeight(qMax(1, *p.height));
    QScreen *primary = QGuiApplication::primaryScreen();
    r = placeOnScreens(r, screenRects(), primary ? primary->availableGeometry() : QRect());
    w->move(r.topLeft());
    w->resize((r.size() - extra).expandedTo(QSize(1, 1)));
    // A window not shown before has no frame yet, so the stored outer size went to its inside;
    // once the desktop has framed it, the whole frame is put back on the screen.
    QTimer::singleShot(kFramedDelayMs, w, [w] {
        // The timer has w as its context, so this does not run once the window is destroyed. The
        // screens and the frame are measured again, as both may have changed during the delay.
        const QRect frame = w->frameGeometry();
        QScreen *primary = QGuiApplication::primaryScreen();
        const QRect placed = placeOnScreens(frame, screenRects(), primary ? primary->availableGeometry() : QRect());
        if (placed == frame)
            return;
        // Measured here because the difference taken before the window was framed could be zero.
        const QSize border = frame.size() - w->size();
        w->move(placed.topLeft());
        w->resize((placed.size() - border).expandedTo(QSize(1, 1)));
    });
}

// A stored page outside the page control's pages selects the first.
void applyPage(QTabWidget *pages, int page)
{
    // QTabWidget ignores an index outside its pages, so without the range test the page shown
    // before would stay current instead of the first.
    if (pages)
        pages->setCurrentIndex(page >= 0 && page < pages->count() ? page : 0);
}

void applyPanel(QMainWindow *window, const PanelWindowSettings &s, const std::function<void(bool normal)> &view,
                QTabWidget *pages)
{
    // View, visibility and place are applied in this order so that the place has the last word on
    // the window's size. A visibility that is not stored leaves the window as it is.
    view(s.viewNormal);
    if (s.visible)
        window->setVisible(*s.visible);
    applyPlace(window, s.place);
    applyPage(pages, s.page);
}

PanelWindowSettings panelOf(const QMainWindow *window, bool normal, const QTabWidget *pages, bool parked)
{
    PanelWindowSettings s;
    s.viewNormal = normal;
    // A parked window is hidden only for lack of an open file; saved as hidden, it would not come
    // back at the next start.
    s.visible = window->isVisible() || parked;
    s.place = placeOf(window);
    s.page = pages ? qMax(0, pages->currentIndex()) : 0;
    return s;
}

} // namespace

QString TFormDorvoMain::startupPath() const
{
    // The command-line file goes before the one from the settings. loaded_ is filled by
    // readSettingsFile, which has to run first or the last file is not known.
    return startupFile_.isEmpty() ? loaded_.lastOpenFile : startupFile_;
}

void TFormDorvoMain::readSettingsFile()
{
    if (settingsRead_)
        return;
    // Set before reading, so a failed read is not tried again; it is also what lets writeSettings
    // write at the end.
    settingsRead_ = true;
    const IniRead r = readIniFile(settingsPath_, settingsIni_);
    if (r.status == IniRead::Status::Unreadable) {
        // The user's file stays on disk: it is moved aside before this run may write its own.
        const QString head = QStringLiteral("The settings file ") + settingsPath_ +
                             QStringLiteral(" could not be read (") + r.reason + QStringLiteral(").");
        const QString keptAs = setFileAside(settingsPath_);
        // An empty name means the file could not be moved. Writing is then blocked for the whole
        // run, since writeSettings would overwrite the only copy.
        if (keptAs.isEmpty()) {
            settingsWriteBlocked_ = true;
            prompter_->error(head + kLineBreak +
                             QStringLiteral("The file is kept unchanged; the layout of this run will not be saved."));
        } else {
            prompter_->error(head + kLineBreak + QStringLiteral("The file has been kept unchanged as ") + keptAs +
                             QStringLiteral("; the program starts with the standard layout."));
        }
        settingsIni_ = IniFile();
    }
    loaded_ = readLayoutSettings(settingsIni_, plotOptionKeys());
    recentFiles_ = loaded_.recentFiles;
    buildRecentMenu();
}

// Restores the layout through handlers of the menu entries. The view comes before the stored
// places and page, because both view handlers go through standardPlacement and the single-window
// one also selects a page; readSettingsFile has to run first.
void TFormDorvoMain::applySettings()
{
    const LayoutSettings &s = loaded_;
    // The single-window page control is as large as the measurements panel.
    const QFontMetrics fm(font());
    const QSize m = measurements_->standardSize();
    // Needed before the view is chosen, as standardPlacement sizes the single window from it. With
    // a text height of 12 and a panel of 600 x 400 it is 614 x 429: 600 + 14 wide, 15 + 400 + 14
    // high.
    pageSize_ = QSize(m.width() + 14, static_cast<int>(fm.boundingRect(QStringLiteral("ABC")).height() * 1.25) +
                                          m.height() + 14);

    // The caption names the command, not the state. For a visible bar it is set to Show, and the
    // click then carries that command out; currentSettings reads the caption the same way.
    MenuItemViewToolBar->setText(s.toolBarVisible ? QStringLiteral("Show &Tool Bar") : QStringLiteral("Hide &Tool Bar"));
    MenuItemViewToolBarClick();
    MenuItemViewButtonSizeClick(toButtonSize(buttonSizeFromCaption(s.buttonSize, ButtonSizeChoice::Large)));
    if (s.viewStateSingle)
        MenuItemViewSingleWindowClick();
    else
        MenuItemViewFloatingWindowsClick();
    applyPlace(this, s.main);
    if (!singleWindowView())
        resizeRule();
    applyPage(PageControlMain, s.page);
    // Called directly, as the page control gives no change signal when the stored page is already
    // current, and the plot menu would keep its old state.
    PageControlMainChange();
    // The unit of the last run; the open file is not rewritten for it.
    (s.unitsThou ? MenuItemUnitsThou : MenuItemUnitsInches)->setChecked(true);
    if (data_.thou() != s.unitsThou) {
        data_.setThou(s.unitsThou);
        emit unitsChanged(s.unitsThou);
        data_.ClientDataSetDorvo.invalidateCalculations();
        navigator_->refreshRecord();
    }

    const bool floating = !s.viewStateSingle;
    if (floating) {
        applyPanel(navigator_.get(), s.navigator,
                   [this](bool normal) { normal ? navigator_->normalView() : navigator_->compactView(); },
                   navigator_->PageControlNavigator);
        applyPanel(settings_.get(), s.settings,
                   [this](bool normal) { normal ? settings_->normalView() : settings_->compactView(); },
                   settings_->PageControlSettings);
        applyPanel(measurements_.get(), s.measurements,
                   [this](bool normal) { normal ? measurements_->normalView() : measurements_->compactView(); },
                   measurements_->PageControlMeasurements);
        // The standard placement resets the window state and gives a start for values not stored.
        // A stored state of 2 means maximized and any other normal; currentSettings writes 2 or 0.
        // The stored place is applied only to a plot that is not maximized.
        standardPlotPlacement();
        if (s.plot.windowState)
            plot_->setWindowState(*s.plot.windowState == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
        if (s.plot.visible)
            plot_->setVisible(*s.plot.visible);
        if (!plot_->isMaximized())
            applyPlace(plot_.get(), s.plot.place);
    }
    if (plot_->toolBarShown() != s.plotToolBarVisible)
        plot_->MenuItemViewToolBarClick();
    plot_->MenuItemViewButtonSizeClick(
        toPlotButtonSize(buttonSizeFromCaption(s.plotButtonSize, ButtonSizeChoice::Medium)));
    if (floating)
        applyPanel(summary_.get(), s.summary,
                   [this](bool normal) { normal ? summary_->normalView() : summary_->compactView(); },
                   summary_->PageControlSummary);

    parkPanelWindows();

    // A stored index outside its list counts as missing: the list's last item, never a blank plot.
    PlotOptions &options = plot_->options();
    options.load([&s](const QString &key) -> std::optional<int> {
        // The key is traced back to its option because the valid range is the length of that
        // option's list: with 4 items 0 to 3 pass, while 4 or -1 leads to nullopt.
        for (int i = 0; i < kPlotOptionCount; ++i) {
            const auto option = static_cast<PlotOption>(i);
            if (PlotOptions::settingsKey(option) != key)
                continue;
            for (const auto &[k, index] : s.plotOptions)
                if (k == key && index && *index >= 0 && *index < PlotOptions::items(option, false).size())
                    return index;
        }
        return std::nullopt;
    });
    if (TFormPlotOptions *w = plot_->plotOptionsWindow())
        w->refresh();
    plot_->redrawAll();

    if (auto *editor = findChild<TFormCalibrations *>()) {
        editor->applyButtonSize(s.calibrationsButtonSize.value_or(buttonSizeCaption(ButtonSizeChoice::Large)));
        CalibrationPlotOptions calibrationOptions;
        calibrationOptions.load([&s](const QString &key) -> std::optional<int> {
            for (const auto &[k, index] : s.calibrationsPlotOptions)
                if (k == key)
                    return index;
            return std::nullopt;
        });
        editor->setPlotOptions(calibrationOptions);
    }
}

// Starts from the loaded values, so what this run cannot tell, such as the panel places in the
// single window or the calibrations settings without their editor, keeps the value that was read.
LayoutSettings TFormDorvoMain::currentSettings() const
{
    LayoutSettings s = loaded_;
    s.lastOpenFile = file_->rememberedPath();
    // Compared with the exact caption, ampersand included: a caption changed in one place only
    // would make the bar count as hidden.
    s.toolBarVisible = MenuItemViewToolBar->text() == QLatin1String("Hide &Tool Bar");
    s.buttonSize.reset();
    if (MenuItemViewButtonSizeSmall->isChecked())
        s.buttonSize = buttonSizeCaption(ButtonSizeChoice::Small);
    else if (MenuItemViewButtonSizeMedium->isChecked())
        s.buttonSize = buttonSizeCaption(ButtonSizeChoice::Medium);
    else if (MenuItemViewButtonSizeLarge->isChecked())
        s.buttonSize = buttonSizeCaption(ButtonSizeChoice::Large);
    s.viewStateSingle = singleWindowView();
    s.main = placeOf(this);
    s.page = qMax(0, PageControlMain->currentIndex());
    s.unitsThou = MenuItemUnitsThou->isChecked();
    if (!s.viewStateSingle) {
        // A window stepped aside while no file is open is still one the user shows.
        auto parked = [this](const QMainWindow *w) {
            return std::any_of(parked_.begin(), parked_.end(),
                               [w](const QPointer<QMainWindow> &p) { return p.data() == w; });
        };
        s.navigator = panelOf(navigator_.get(), navigator_->MenuItemViewNormal->isChecked(),
                              navigator_->PageControlNavigator, parked(navigator_.get()));
        s.settings = panelOf(settings_.get(), !settings_->compact(), settings_->PageControlSettings,
                             parked(settings_.get()));
        s.measurements = panelOf(measurements_.get(), !measurements_->compact(),
                                 measurements_->PageControlMeasurements, parked(measurements_.get()));
        s.summary = panelOf(summary_.get(), !summary_->compact(), summary_->PageControlSummary, parked(summary_.get()));
        s.plot.windowState = plot_->isMaximized() ? 2 : 0;
        s.plot.visible = plot_->isVisible() || parked(plot_.get());
        s.plot.place = placeOf(plot_.get());
        s.plotToolBarVisible = plot_->toolBarShown();
        s.plotButtonSize = buttonSizeCaption(fromPlotButtonSize(plot_->buttonSize()));
    }
    // Emptied first, because the lookup in applySettings takes the first valid match and an old
    // entry would win over the new one.
    s.plotOptions.clear();
    plot_->options().save([&s](const QString &key, int index) { s.plotOptions.emplace_back(key, index); });
    if (const auto *editor = findChild<TFormCalibrations *>()) {
        s.calibrationsKnown = true;
        s.calibrationsButtonSize = editor->buttonSizeCaption();
        s.calibrationsPlotOptions.clear();
        editor->plotOptions().save(
            [&s](const QString &key, int index) { s.calibrationsPlotOptions.emplace_back(key, index); });
    }
    s.recentFiles = recentFiles_;
    return s;
}

void TFormDorvoMain::writeSettings()
{
    // Without a read before it, as when the window was never shown, this would put standard values
    // over the user's stored layout.
    if (!settingsRead_ || settingsWriteBlocked_)
        return;
    // Keys another program or the user added while this one ran are kept as well.
    IniFile ini;
    if (readIniFile(settingsPath_, ini).status != IniRead::Status::Read)
        ini = settingsIni_;
    writeLayoutSettings(ini, currentSettings());
    try {
        writeIniFile(settingsPath_, ini);
    } catch (const DorvoError &) {
        // Only the layout of this run is lost; the program is ending anyway.
    }
}

// Open Recent

void TFormDorvoMain::rememberRecent()
{
    if (file_->connection() != DataFile::Connection::Connected || file_->fileName().isEmpty())
        return;
    recentFiles_ = withRecentFile(recentFiles_, file_->fileName());
    buildRecentMenu();
}

void TFormDorvoMain::buildRecentMenu()
{
    if (!MenuItemFileOpenRecent)
        return;
    MenuItemFileOpenRecent->clear();
    for (int i = 0; i < recentFiles_.size(); ++i) {
        const QString path = recentFiles_.at(i);
        QString shown = QDir::toNativeSeparators(path);
        // A single ampersand in a menu text marks the shortcut letter, so R&D is passed as R&&D to
        // show as R&D.
        shown.replace(u'&', QStringLiteral("&&"));
        // The path is appended after arg() has run, so a %1 in a file name is left as it is.
        QAction *a = MenuItemFileOpenRecent->addAction(QStringLiteral("&%1 ").arg(i + 1) + shown);
        a->setObjectName(QStringLiteral("MenuItemFileOpenRecent%1").arg(i + 1));
        a->setData(path);
        // A file that has gone stays in the list, but cannot be chosen.
        a->setEnabled(QFileInfo::exists(path));
        // The path is captured by value: the loop variable is gone when the entry is chosen.
        connect(a, &QAction::triggered, this, [this, path] { guard([this, path] { openRecentFile(path); }); });
    }
    MenuItemFileOpenRecent->setEnabled(!recentFiles_.isEmpty());
}

void TFormDorvoMain::openRecentFile(const QString &path)
{
    file_->setRememberedPath(path);
    if (ownPrompter_)
        ownPrompter_->setDirectory(QFileInfo(path).absolutePath());
    file_->closeFile();
    file_->openDataFile(path, true);
}

} // namespace Dorvo
