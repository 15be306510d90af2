/*
 * Turns the texts of an ini file into a settings structure and back, and works out window
 * positions and the recent-files list. Reading and writing share the section names and small
 * helpers for numbers, flags, window places and index lists, so a key added on one side needs its
 * partner on the other. Optional values carry the difference between a key that is missing and one
 * that holds a value, and an empty one is not written. The functions keep no state and touch no
 * windows or files, so the caller loads and saves the ini file and applies the result.
 */
#include "ui/shell/SettingsIni.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

namespace Dorvo {

namespace {

const QString kMain = QStringLiteral("Main");
const QString kPlot = QStringLiteral("Plot");
const QString kPlotOptions = QStringLiteral("PlotOptions");
const QString kCalibrations = QStringLiteral("Calibrations");
const QString kCalibrationsPlotOptions = QStringLiteral("CalibrationsPlotOptions");
const QString kRecent = QStringLiteral("Recent");

// Missing and unreadable values both come back empty, so callers need one fallback for both. " 12
// " gives 12, while "12px" or a number too large for an int gives nothing.
std::optional<int> number(const IniFile &ini, const QString &section, const QString &key)
{
    const std::optional<QString> v = ini.value(section, key);
    if (!v)
        return std::nullopt;
    bool ok = false;
    const int n = v->trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Any non-zero number reads as true.
std::optional<bool> boolean(const IniFile &ini, const QString &section, const QString &key)
{
    const std::optional<int> n = number(ini, section, key);
    return n ? std::optional<bool>(*n != 0) : std::nullopt;
}

QString bit(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

WindowPlace readPlace(const IniFile &ini, const QString &section)
{
    // The values fill the structure by position, so their order must stay that of its members:
    // top, left, height, width.
    return {number(ini, section, QStringLiteral("Top")), number(ini, section, QStringLiteral("Left")),
            number(ini, section, QStringLiteral("Height")), number(ini, section, QStringLiteral("Width"))};
}

void writePlace(IniFile &ini, const QString &section, const WindowPlace &p)
{
    const std::pair<const char *, std::optional<int>> keys[] = {
        {"Top", p.top}, {"Left", p.left}, {"Height", p.height}, {"Width", p.width}};
    // A part without a value is skipped, not cleared, so a key already in the ini file keeps its
    // old number.
    for (const auto &[key, value] : keys)
        if (value)
            ini.setValue(section, QString::fromLatin1(key), QString::number(*value));
}

PanelWindowSettings readPanel(const IniFile &ini, const QString &section)
{
    PanelWindowSettings p;
    p.viewNormal = boolean(ini, section, QStringLiteral("ViewNormal")).value_or(true);
    // Visible stays optional where its neighbours get a default, so the caller can tell a panel
    // never stored from one stored as hidden.
    p.visible = boolean(ini, section, QStringLiteral("Visible"));
    p.place = readPlace(ini, section);
    p.page = number(ini, section, QStringLiteral("Page")).value_or(0);
    return p;
}

void writePanel(IniFile &ini, const QString &section, const PanelWindowSettings &p)
{
    ini.setValue(section, QStringLiteral("ViewNormal"), bit(p.viewNormal));
    if (p.visible)
        ini.setValue(section, QStringLiteral("Visible"), bit(*p.visible));
    writePlace(ini, section, p.place);
    ini.setValue(section, QStringLiteral("Page"), QString::number(p.page));
}

std::vector<std::pair<QString, std::optional<int>>> readIndexes(const IniFile &ini, const QString &section,
                                                                 const QStringList &keys)
{
    std::vector<std::pair<QString, std::optional<int>>> out;
    // Each requested key gets an entry, even when nothing is stored for it, so the result has the
    // length and order of the key list.
    for (const QString &k : keys)
        out.emplace_back(k, number(ini, section, k));
    return out;
}

void writeIndexes(IniFile &ini, const QString &section, const std::vector<std::pair<QString, std::optional<int>>> &v)
{
    for (const auto &[key, index] : v)
        if (index)
            ini.setValue(section, key, QString::number(*index));
}

} // namespace

// These texts, including the ampersand, are what the reverse function compares with stored values.
// Changing a caption makes ini files that hold the old one fall back to Medium.
QString buttonSizeCaption(ButtonSizeChoice size)
{
    switch (size) {
    case ButtonSizeChoice::Small:
        return QStringLiteral("&Small");
    case ButtonSizeChoice::Medium:
        return QStringLiteral("&Medium");
    case ButtonSizeChoice::Large:
        break;
    }
    return QStringLiteral("&Large");
}

ButtonSizeChoice buttonSizeFromCaption(const std::optional<QString> &caption, ButtonSizeChoice missing)
{
    if (!caption)
        return missing;
    // The match is exact: "&Small" gives Small, but "Small" without the ampersand falls through to
    // Medium. The caller's default applies only to a missing key.
    for (ButtonSizeChoice s : {ButtonSizeChoice::Small, ButtonSizeChoice::Medium, ButtonSizeChoice::Large})
        if (*caption == buttonSizeCaption(s))
            return s;
    return ButtonSizeChoice::Medium;
}

// Fills every stored field from the ini file, with a default or an empty optional for what is
// missing. It leaves calibrationsKnown false, so the caller must set that flag before the
// calibration sections are written back.
LayoutSettings readLayoutSettings(const IniFile &ini, const QStringList &plotOptionKeys)
{
    LayoutSettings s;
    s.lastOpenFile = ini.value(kMain, QStringLiteral("LastOpenFile")).value_or(QString());
    s.toolBarVisible = boolean(ini, kMain, QStringLiteral("ToolBarVisible")).value_or(true);
    s.buttonSize = ini.value(kMain, QStringLiteral("ButtonSize"));
    s.viewStateSingle = boolean(ini, kMain, QStringLiteral("ViewStateSingle")).value_or(true);
    s.main = readPlace(ini, kMain);
    s.page = number(ini, kMain, QStringLiteral("Page")).value_or(0);
    s.unitsThou = boolean(ini, kMain, QStringLiteral("UnitsThou")).value_or(false);
    s.navigator = readPanel(ini, QStringLiteral("Navigator"));
    s.settings = readPanel(ini, QStringLiteral("Settings"));
    s.measurements = readPanel(ini, QStringLiteral("Measurements"));
    s.summary = readPanel(ini, QStringLiteral("Summary"));
    s.plot.windowState = number(ini, kPlot, QStringLiteral("WindowState"));
    s.plot.visible = boolean(ini, kPlot, QStringLiteral("Visible"));
    s.plot.place = readPlace(ini, kPlot);
    s.plotToolBarVisible = boolean(ini, kPlot, QStringLiteral("ToolBarVisible")).value_or(true);
    s.plotButtonSize = ini.value(kPlot, QStringLiteral("ButtonSize"));
    s.plotOptions = readIndexes(ini, kPlotOptions, plotOptionKeys);
    s.calibrationsButtonSize = ini.value(kCalibrations, QStringLiteral("ButtonSize"));
    s.calibrationsPlotOptions = readIndexes(ini, kCalibrationsPlotOptions, kCalibrationsPlotOptionKeys);
    // Empty slots are skipped and the rest close up: with only File1 and File3 stored, the list
    // has two entries, in that order.
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const QString path = ini.value(kRecent, QStringLiteral("File%1").arg(i)).value_or(QString());
        if (!path.isEmpty())
            s.recentFiles << path;
    }
    return s;
}

// Updates the ini structure in memory. Plain fields are always set, while an empty optional leaves
// the existing key alone.
void writeLayoutSettings(IniFile &ini, const LayoutSettings &s)
{
    ini.setValue(kMain, QStringLiteral("LastOpenFile"), s.lastOpenFile);
    ini.setValue(kMain, QStringLiteral("ToolBarVisible"), bit(s.toolBarVisible));
    if (s.buttonSize)
        ini.setValue(kMain, QStringLiteral("ButtonSize"), *s.buttonSize);
    ini.setValue(kMain, QStringLiteral("ViewStateSingle"), bit(s.viewStateSingle));
    writePlace(ini, kMain, s.main);
    ini.setValue(kMain, QStringLiteral("Page"), QString::number(s.page));
    ini.setValue(kMain, QStringLiteral("UnitsThou"), bit(s.unitsThou));
    // In the single-window view the floating windows' sections are left as they are, so their last
    // layout is still there when the user goes back to that view.
    if (!s.viewStateSingle) {
        writePanel(ini, QStringLiteral("Navigator"), s.navigator);
        writePanel(ini, QStringLiteral("Settings"), s.settings);
        writePanel(ini, QStringLiteral("Measurements"), s.measurements);
        if (s.plot.windowState)
            ini.setValue(kPlot, QStringLiteral("WindowState"), QString::number(*s.plot.windowState));
        if (s.plot.visible)
            ini.setValue(kPlot, QStringLiteral("Visible"), bit(*s.plot.visible));
        writePlace(ini, kPlot, s.plot.place);
        ini.setValue(kPlot, QStringLiteral("ToolBarVisible"), bit(s.plotToolBarVisible));
        if (s.plotButtonSize)
            ini.setValue(kPlot, QStringLiteral("ButtonSize"), *s.plotButtonSize);
        writePanel(ini, QStringLiteral("Summary"), s.summary);
    }
    writeIndexes(ini, kPlotOptions, s.plotOptions);
    // While the flag is false these two sections keep what the ini file already holds, instead of
    // being overwritten with values nobody has confirmed.
    if (s.calibrationsKnown) {
        if (s.calibrationsButtonSize)
            ini.setValue(kCalibrations, QStringLiteral("ButtonSize"), *s.calibrationsButtonSize);
        writeIndexes(ini, kCalibrationsPlotOptions, s.calibrationsPlotOptions);
    }
    // All slots are visited, not just the used ones. With three files, File1 to File3 are set and
    // File4 to File8 removed, so entries of a longer, older list don't come back on the next read.
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        if (i <= s.recentFiles.size())
            ini.setValue(kRecent, key, s.recentFiles.at(i - 1));
        else
            ini.remove(kRecent, key);
    }
}

// Tries three outcomes in turn: the window as it is, the window moved into the screen it overlaps
// most, or the window centred on the primary screen. The first two need a title bar that can be
// grabbed.
QRect placeOnScreens(const QRect &window, const QList<QRect> &screens, const QRect &primaryWorkArea)
{
    // Reachable: enough of the title bar lies on some screen to be grabbed with the mouse.
    constexpr int kTitleHeight = 30, kGrip = 50;
    const QRect titleBar(window.left(), window.top(), window.width(), kTitleHeight);
    bool grabbable = false;
    for (const QRect &screen : screens) {
        const QRect part = titleBar.intersected(screen);
        // A window narrower than the grip needs its whole width on one screen: at 40 wide the
        // limit is 40, not 50.
        grabbable = grabbable || (part.width() >= qMin(kGrip, window.width()) && part.height() > 0);
    }
    if (grabbable) {
        auto onSomeScreen = [&screens](QPoint p) {
            return std::any_of(screens.begin(), screens.end(), [p](const QRect &s) { return s.contains(p); });
        };
        // The corners may lie on different screens, so a window stretched across two monitors side
        // by side stays where it is.
        if (onSomeScreen(window.topLeft()) && onSomeScreen(window.topRight()) && onSomeScreen(window.bottomLeft()) &&
            onSomeScreen(window.bottomRight()))
            return window;
        // Its right or bottom part would be out of reach: it goes inside the screen it lies most on.
        QRect home;
        // Starting below zero lets the first screen win even with no overlap, so home is set
        // before it is used. On equal areas the earlier screen in the list stays.
        long long most = -1;
        for (const QRect &screen : screens) {
            const QRect part = window.intersected(screen);
            const long long area = part.isEmpty() ? 0 : static_cast<long long>(part.width()) * part.height();
            if (area > most) {
                most = area;
                home = screen;
            }
        }
        // Shrinking comes before moving: qBound needs its lower limit not to exceed the upper one,
        // which holds only when the window is no larger than the screen.
        QRect r(window.topLeft(), window.size().boundedTo(home.size()));
        // QRect::right() is left + width - 1, hence the + 1. A window 800 wide at left 1800 on a
        // screen from 0 to 1919 is bounded by 0 and 1120, so it moves to 1120.
        r.moveLeft(qBound(home.left(), r.left(), home.right() + 1 - r.width()));
        r.moveTop(qBound(home.top(), r.top(), home.bottom() + 1 - r.height()));
        return r;
    }
    // With no known work area there is nothing to place the window on, so it is returned
    // unchanged.
    if (primaryWorkArea.isEmpty())
        return window;
    // A 3000 x 900 window on a 1920 x 1040 work area at the origin becomes 1920 x 900 and, once
    // centred, starts at 0, 70.
    QRect r(QPoint(), window.size().boundedTo(primaryWorkArea.size()));
    r.moveCenter(primaryWorkArea.center());
    return r;
}

QStringList withRecentFile(QStringList list, const QString &path)
{
    // Paths are compared in absolute, cleaned form, so "a/../b.dorvo" and "b.dorvo" count as one
    // file. Only the new entry is stored in that form; the others keep their text.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    list.removeIf([&](const QString &p) { return QDir::cleanPath(QFileInfo(p).absoluteFilePath()) == clean; });
    list.prepend(clean);
    // The list is cut from the end, so a ninth file pushes out the oldest one.
    while (list.size() > kRecentFileCount)
        list.removeLast();
    return list;
}

} // namespace Dorvo
