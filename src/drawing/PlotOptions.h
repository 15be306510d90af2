// The scales and line widths of the three test plots: the selected item of each
// option list. The lists depend on the movement unit; the selection is an index,
// so it survives a change of unit.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace Dorvo {

enum class PlotOption {
    LoadMovementMaximum,
    LoadMovementStep,
    LoadLineThickness,
    CreepMovementMinimum,
    CreepMovementMaximum,
    CreepMovementStep,
    CreepLineThickness,
    CreepRateLineThickness
};
inline constexpr int kPlotOptionCount = 8;

class PlotOptions {
public:
    // Every list starts on its last item.
    PlotOptions();

    static QStringList items(PlotOption option, bool thou);
    // Key of the option in the "PlotOptions" section of settings.ini.
    static QString settingsKey(PlotOption option);
    static inline const QString kSettingsSection = QStringLiteral("PlotOptions");

    // -1: nothing selected.
    int index(PlotOption option) const { return index_[static_cast<size_t>(option)]; }
    // An index outside the list selects nothing.
    void setIndex(PlotOption option, int index);
    QString text(PlotOption option, bool thou) const;
    // The number written in the selected item; none without a selection or when the text is not a number.
    std::optional<double> value(PlotOption option, bool thou) const;
    // Pen width of a line-thickness option: index + 1; 0 without a selection.
    int lineWidth(PlotOption option) const { return index(option) + 1; }

    // Moves a selection one item towards the start (up) or the end (down) of its list;
    // false at the end of the list or without a selection.
    bool stepUp(PlotOption option);
    bool stepDown(PlotOption option);

    // Settings persistence: read gives the stored index of a key, or nothing when the key is missing
    // (the last item is then selected).
    void load(const std::function<std::optional<int>(const QString &key)> &read);
    void save(const std::function<void(const QString &key, int index)> &write) const;

    bool operator==(const PlotOptions &) const = default;

private:
    std::array<int, kPlotOptionCount> index_{};
};

} // namespace Dorvo
