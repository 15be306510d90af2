// What settings.ini keeps from one run to the next, as plain values: the keys each
// section holds, their defaults, and the order in which they are written. The main
// window fills these values from its windows and applies them back.
#pragma once

#include "storage/IniFile.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace Dorvo {

// The captions of the button-size items as settings.ini keeps them.
enum class ButtonSizeChoice { Small, Medium, Large };
QString buttonSizeCaption(ButtonSizeChoice size);
// A missing key gives the default; a text that is none of the three captions gives Medium.
ButtonSizeChoice buttonSizeFromCaption(const std::optional<QString> &caption, ButtonSizeChoice missing);

// Position and outer size of a window; each is applied only when it was stored.
struct WindowPlace {
    std::optional<int> top, left, height, width;
    bool operator==(const WindowPlace &) const = default;
};

// A panel window of the floating-windows view (navigator, settings, measurements, summary).
struct PanelWindowSettings {
    bool viewNormal = true;
    std::optional<bool> visible;
    WindowPlace place;
    int page = 0;
    bool operator==(const PanelWindowSettings &) const = default;
};

struct PlotWindowSettings {
    std::optional<int> windowState; // 0 normal, 2 maximized
    std::optional<bool> visible;
    WindowPlace place;
    bool operator==(const PlotWindowSettings &) const = default;
};

inline constexpr int kRecentFileCount = 8;

struct LayoutSettings {
    // Main
    QString lastOpenFile;
    bool toolBarVisible = true;
    std::optional<QString> buttonSize; // caption; missing: Large
    bool viewStateSingle = true;
    WindowPlace main;
    int page = 0;
    bool unitsThou = false;
    // Floating-windows view only.
    PanelWindowSettings navigator, settings, measurements, summary;
    PlotWindowSettings plot;
    // Plot: read always.
    bool plotToolBarVisible = true;
    std::optional<QString> plotButtonSize; // missing: Medium
    // Stored list indexes, keyed as PlotOptions names them; missing: the last item.
    std::vector<std::pair<QString, std::optional<int>>> plotOptions;
    // Calibration editor; only written while the editor exists (set).
    std::optional<QString> calibrationsButtonSize; // missing: Large
    bool calibrationsKnown = false;
    std::vector<std::pair<QString, std::optional<int>>> calibrationsPlotOptions;
    // The last data files opened or saved, most recent first.
    QStringList recentFiles;

    bool operator==(const LayoutSettings &) const = default;
};

// Keys of the calibration plot options' lists.
inline const QStringList kCalibrationsPlotOptionKeys = {QStringLiteral("MaximumGauge"), QStringLiteral("MaximumRam"),
                                                        QStringLiteral("LineThickness")};

// Reads every key (plotOptionKeys: the keys of the PlotOptions section). A value that is
// not a number where one is expected counts as missing.
LayoutSettings readLayoutSettings(const IniFile &ini, const QStringList &plotOptionKeys);
// Writes the keys in their order into ini, keeping every other section and key: Main;
// in the floating-windows view Navigator, Settings, Measurements, Plot and Summary;
// PlotOptions; Calibrations and CalibrationsPlotOptions when known; Recent.
void writeLayoutSettings(IniFile &ini, const LayoutSettings &s);

// A window whose title bar would lie off every screen goes onto the primary screen
// (its work area), centred, no larger than the work area. A window with a corner off
// every screen (a layout from a larger screen) is made no larger than the screen it
// lies most on and moved inside it. Screens: their work areas.
QRect placeOnScreens(const QRect &window, const QList<QRect> &screens, const QRect &primaryWorkArea);

// Adds a file at the front of a recent-files list (a file already in it moves to the
// front), at most kRecentFileCount long.
QStringList withRecentFile(QStringList list, const QString &path);

} // namespace Dorvo
