/*
 * Keeps the choices for plot scales and line widths as an index per option and turns that index
 * into the text or number of either movement unit. The choices are fixed lists, picked by list().
 * The constructor, load() and the step methods change a selection; text(), value() and save() read
 * it. The code relies on -1 meaning no selection and on both unit lists of an option matching item
 * by item.
 */
#include "drawing/PlotOptions.h"

#include <QLocale>
#include <cmath>

namespace Dorvo {

namespace {

// The thou and inch lists of an option must keep the same length and order: index 1 of the load
// step is "500" or "0.500", the same distance. The lists are static, so the returned reference
// stays valid.
const QStringList &list(PlotOption option, bool thou)
{
    static const QStringList loadMaxThou{"1000", "2000", "3000", "4000", "5000", "6000", "7000", "8000"};
    static const QStringList loadMaxInches{"1.000", "2.000", "3.000", "4.000", "5.000", "6.000", "7.000", "8.000"};
    static const QStringList loadStepThou{"250", "500", "1000"};
    static const QStringList loadStepInches{"0.250", "0.500", "1.000"};
    static const QStringList creepMinThou{"0", "-20", "-40", "-60"};
    static const QStringList creepMinInches{"0", "-0.020", "-0.040", "-0.060"};
    static const QStringList creepMaxThou{"100", "120", "140", "160", "180", "200"};
    static const QStringList creepMaxInches{"0.100", "0.120", "0.140", "0.160", "0.180", "0.200"};
    static const QStringList creepStepThou{"10", "20"};
    static const QStringList creepStepInches{"0.010", "0.020"};
    static const QStringList thickness{"1", "2"};
    switch (option) {
    case PlotOption::LoadMovementMaximum: return thou ? loadMaxThou : loadMaxInches;
    case PlotOption::LoadMovementStep: return thou ? loadStepThou : loadStepInches;
    case PlotOption::CreepMovementMinimum: return thou ? creepMinThou : creepMinInches;
    case PlotOption::CreepMovementMaximum: return thou ? creepMaxThou : creepMaxInches;
    case PlotOption::CreepMovementStep: return thou ? creepStepThou : creepStepInches;
    case PlotOption::LoadLineThickness:
    case PlotOption::CreepLineThickness:
    case PlotOption::CreepRateLineThickness: break;
    }
    return thickness;
}

// Counting the inch list is enough because the thou list has the same length.
int itemCount(PlotOption option)
{
    return static_cast<int>(list(option, false).size());
}

} // namespace

PlotOptions::PlotOptions()
{
    for (int i = 0; i < kPlotOptionCount; ++i)
        index_[static_cast<size_t>(i)] = itemCount(static_cast<PlotOption>(i)) - 1;
}

QStringList PlotOptions::items(PlotOption option, bool thou)
{
    return list(option, thou);
}

// The last key has a prefix the others lack, so keys can't be built from the enumerator names. A
// changed key is not found in existing settings, and load() then falls back to the last item.
QString PlotOptions::settingsKey(PlotOption option)
{
    switch (option) {
    case PlotOption::LoadMovementMaximum: return QStringLiteral("LoadMovementMaximum");
    case PlotOption::LoadMovementStep: return QStringLiteral("LoadMovementStep");
    case PlotOption::LoadLineThickness: return QStringLiteral("LoadLineThickness");
    case PlotOption::CreepMovementMinimum: return QStringLiteral("CreepMovementMinimum");
    case PlotOption::CreepMovementMaximum: return QStringLiteral("CreepMovementMaximum");
    case PlotOption::CreepMovementStep: return QStringLiteral("CreepMovementStep");
    case PlotOption::CreepLineThickness: return QStringLiteral("CreepLineThickness");
    case PlotOption::CreepRateLineThickness: return QStringLiteral("ComboBoxCreepRateLineThickness");
    }
    return {};
}

void PlotOptions::setIndex(PlotOption option, int index)
{
    index_[static_cast<size_t>(option)] = index >= 0 && index < itemCount(option) ? index : -1;
}

QString PlotOptions::text(PlotOption option, bool thou) const
{
    const int i = index(option);
    return i < 0 ? QString() : list(option, thou).at(i);
}

std::optional<double> PlotOptions::value(PlotOption option, bool thou) const
{
    // The C locale reads "0.250" with a decimal point whatever the user's locale is. Without a
    // selection the text is empty, the conversion fails and no value is returned.
    bool ok = false;
    const double v = QLocale::c().toDouble(text(option, thou), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool PlotOptions::stepUp(PlotOption option)
{
    const int i = index(option);
    // Covers both the first item, 0, and no selection, -1.
    if (i <= 0)
        return false;
    setIndex(option, i - 1);
    return true;
}

bool PlotOptions::stepDown(PlotOption option)
{
    const int i = index(option);
    if (i < 0 || i + 1 >= itemCount(option))
        return false;
    setIndex(option, i + 1);
    return true;
}

void PlotOptions::load(const std::function<std::optional<int>(const QString &key)> &read)
{
    for (int i = 0; i < kPlotOptionCount; ++i) {
        const auto option = static_cast<PlotOption>(i);
        const std::optional<int> stored = read(settingsKey(option));
        // A stored -1, as save() writes it for an empty selection, stays empty; only a missing key
        // selects the last item.
        setIndex(option, stored ? *stored : itemCount(option) - 1);
    }
}

void PlotOptions::save(const std::function<void(const QString &key, int index)> &write) const
{
    for (int i = 0; i < kPlotOptionCount; ++i) {
        const auto option = static_cast<PlotOption>(i);
        write(settingsKey(option), index(option));
    }
}

} // namespace Dorvo
