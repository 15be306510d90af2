#include "evaluation/Plausibility.h"
#include "evaluation/Pass.h"
#include "model/Common.h"
#include "model/TestRecord.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Dorvo {

namespace {

using Eval::kCreepReadings;
using Eval::kLoadSteps;

// Dial gauges read to a thousandth of an inch, and readings typed in thou are whole thou:
// a reading one division below the one before is gauge jitter, more than that is not.
constexpr double kDialDivision = 0.001; // inches
// Stored readings are decimal texts turned binary: 0.531 - 0.530 is not exactly 0.001.
constexpr double kRounding = 1e-9;

// A slipped decimal point makes a reading 10 times or a tenth of what it should be. Readings
// of real tests stray from the line through their neighbours by well under half (the seating
// at the first steps and the set that grows with the load included), so a factor of 4 either
// way separates the two with room on both sides.
constexpr double kSlipRatio = 4.0;
// Near the dial's zero, ratios mean nothing (0.001 against 0.004 is a factor 4). A reading is
// judged off its trend only when it also lies this far from it: half the smallest creep limit
// of any test (0.040 in), less than any verdict could turn on.
constexpr double kSlipFloor = 0.020; // inches

// Ram forces show with two decimals: a test load that shows as the highest calibrated force
// is not beyond it.
constexpr double kForceShown = 0.005; // kips

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// One reading of a series, for the trend: its place, its value, and an index back into the series.
struct Point {
    double x;
    double y;
    int index;
    bool judged; // false for a point that only gives a trend (the start of a creep hold)
};

struct Slip {
    int index;
    double expected;
};

enum class Trend {
    Linear, // load steps: the line through the neighbours, drawn by load
    Flat    // creep readings: barely move, the neighbours' mean
};

// The readings of a series that lie off the trend of their neighbours by a slipped decimal
// point. The worst is taken first and the rest judged again without it, so a slip does not
// make its neighbours look off as well.
std::vector<Slip> slippedReadings(const std::vector<Point> &points, Trend trend)
{
    std::vector<Slip> slips;
    std::vector<bool> out(points.size(), false);
    const auto n = static_cast<int>(points.size());
    auto before = [&](int k) {
        for (int j = k - 1; j >= 0; --j)
            if (!out[static_cast<size_t>(j)])
                return j;
        return -1;
    };
    auto after = [&](int k) {
        for (int j = k + 1; j < n; ++j)
            if (!out[static_cast<size_t>(j)])
                return j;
        return -1;
    };
    auto at = [&](int k) -> const Point & { return points[static_cast<size_t>(k)]; };
    for (;;) {
        int worst = -1;
        double worstScore = 0, worstExpected = 0;
        for (int k = 0; k < n; ++k) {
            const Point &p = at(k);
            if (out[static_cast<size_t>(k)] || !p.judged || !std::isfinite(p.y))
                continue;
            const int prev = before(k), next = after(k);
            std::optional<double> expected;
            if (trend == Trend::Flat) {
                if (prev >= 0 && next >= 0)
                    expected = (at(prev).y + at(next).y) / 2;
                else if (prev >= 0 || next >= 0)
                    expected = at(prev >= 0 ? prev : next).y;
            } else if (prev >= 0 && next >= 0) {
                const Point &a = at(prev), &b = at(next);
                expected = a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x);
            } else {
                // At an end of the series: the line through the two nearest, when they rise with the load.
                const int near = prev >= 0 ? prev : next;
                const int far = near < 0 ? -1 : (prev >= 0 ? before(prev) : after(next));
                if (far >= 0) {
                    const Point &a = at(far), &b = at(near);
                    if ((b.y - a.y) * (b.x - a.x) > 0)
                        expected = b.y + (b.y - a.y) * (p.x - b.x) / (b.x - a.x);
                }
            }
            // A slipped decimal point keeps a reading's sign: only positive readings and trends are judged.
            if (!expected || *expected <= 0 || p.y <= 0 || !std::isfinite(*expected))
                continue;
            const double ratio = p.y / *expected;
            if ((ratio < kSlipRatio && ratio > 1 / kSlipRatio) || std::fabs(p.y - *expected) <= kSlipFloor)
                continue;
            const double score = std::fabs(std::log(ratio));
            if (score > worstScore) {
                worst = k;
                worstScore = score;
                worstExpected = *expected;
            }
        }
        if (worst < 0)
            return slips;
        out[static_cast<size_t>(worst)] = true;
        slips.push_back({at(worst).index, worstExpected});
    }
}

class Checker {
public:
    Checker(const Record &rec, bool thou, const QDate &today)
        : rec_(rec), t_(testFields()), thou_(thou), today_(today)
    {
        const QString subject = rec.asString(t_.TestSubject);
        soilNail_ = subject == QLatin1String("Soil Nail");
        groundAnchor_ = subject == QLatin1String("Ground Anchor");
        readLoadSteps();
    }

    std::vector<PlausibilityFinding> run()
    {
        dates();
        lengths();
        calibrationRange();
        loadReadings();
        creepReadings();
        std::stable_sort(out_.begin(), out_.end(),
                         [](const PlausibilityFinding &a, const PlausibilityFinding &b) { return a.field < b.field; });
        return std::move(out_);
    }

private:
    struct Step {
        QString increment;
        bool al = false;
        bool numeric = false; // a number other than the alignment load
        double factor = 0;    // of the test load; 0.1 for the alignment load
        bool present = false;
        double reading = 0;
        int run = 0; // loading run: steps of rising load without an alignment load or rebound between; 0 none
        bool slipped = false;
    };

    void add(int field, const char *check, const QString &value, const QString &message)
    {
        out_.push_back({field, rec_.schema().field(field).name, QLatin1String(check), value, message});
    }

    // As the panels show a movement; an absurd value too large to be finite in thou gives the empty text.
    QString movement(double inches) const
    {
        return thou_ ? Eval::formatNumber(inches * 1000.0, QStringLiteral("0"))
                     : Eval::formatNumber(inches, QStringLiteral("0.000"));
    }
    QString withUnit(double inches) const { return movement(inches) + (thou_ ? QStringLiteral(" thou") : QStringLiteral(" in")); }
    QString text(int field, const QString &pattern) const { return Eval::formatNumber(rec_.asFloat(field), pattern); }

    // "load step 05 (1.00 T)"
    QString stepName(int i) const
    {
        const Step &s = steps_[static_cast<size_t>(i)];
        QString name = QStringLiteral("load step ") + twoDigits(i);
        if (s.al)
            name += QStringLiteral(" (AL)");
        else if (!s.increment.isEmpty())
            name += QStringLiteral(" (") + s.increment + (suffix().isEmpty() ? QString() : u' ' + suffix()) + u')';
        return name;
    }
    QString suffix() const
    {
        return soilNail_ ? QStringLiteral("T") : groundAnchor_ ? QStringLiteral("PTL") : QString();
    }

    // "creep reading 04 of hold 1 (5 min)"
    QString creepName(int h, int i) const
    {
        QString name = QStringLiteral("creep reading %1 of hold %2").arg(twoDigits(i), QString::number(h));
        int minutes = 0;
        const QString time = i <= kCreepReadings ? rec_.asString(t_.LoadScheduleCreepTime[h][i]) : QString();
        if (!time.isEmpty() && Eval::parseWhole(time, minutes))
            name += QStringLiteral(" (%1 min)").arg(minutes);
        return name;
    }

    static QString capitalised(QString s)
    {
        if (!s.isEmpty())
            s[0] = s[0].toUpper();
        return s;
    }

    void readLoadSteps()
    {
        count_ = Eval::countOf(rec_, t_.LoadScheduleLoadCount, kLoadSteps);
        int run = 0;
        for (int i = 1; i <= kLoadSteps; ++i) {
            Step &s = steps_[static_cast<size_t>(i)];
            s.present = !rec_.isNull(t_.MeasurementLoad[i]);
            s.reading = rec_.asFloat(t_.MeasurementLoad[i]);
            if (i > count_)
                continue;
            // The increment is read as the calculation pass reads it.
            s.increment = rec_.asString(t_.LoadScheduleLoadIncrement[i]);
            s.al = s.increment == QLatin1String("AL");
            if (s.al)
                s.factor = 0.1;
            else
                s.numeric = !s.increment.isEmpty() && Eval::parseDecimal(QStringView(s.increment).left(4), s.factor);
            if (!s.numeric)
                continue;
            const Step &prev = steps_[static_cast<size_t>(i - 1)];
            s.run = prev.run != 0 && s.factor > prev.factor ? prev.run : ++run;
        }
    }

    void dates()
    {
        if (rec_.isNull(t_.TestDate))
            return;
        const QDate date = rec_.asDate(t_.TestDate);
        const QString shown = formatDate(date);
        if (!rec_.isNull(t_.EquipmentCalibrationDate)) {
            const QDate calibrated = rec_.asDate(t_.EquipmentCalibrationDate);
            if (date < calibrated)
                add(t_.TestDate, "date-before-calibration", shown,
                    QStringLiteral("The Test Date %1 is before the date of the equipment's calibration, %2, so the "
                                   "date or the calibration chosen for the test looks wrong.")
                        .arg(shown, formatDate(calibrated)));
        }
        if (today_.isValid() && date > today_)
            add(t_.TestDate, "date-in-future", shown,
                QStringLiteral("The Test Date %1 is after today, %2.").arg(shown, formatDate(today_)));
    }

    void lengths()
    {
        struct Size {
            int field;
            const char *name;
            const char *pattern;
            const char *unit;
            bool zeroAllowed;
        };
        // Zero thickness and zero jack length are what the inspector enters when none is used.
        std::vector<Size> sizes{{t_.TestHoleDiameter, "Hole Diameter", "0.000", " in", false},
                                {t_.TestShotcreteThickness, "Shotcrete Thickness", "0.000", " in", true},
                                {t_.EquipmentJackingLength, "Ram Jacking Length", "0.000", " in", true}};
        if (soilNail_) {
            sizes.push_back({t_.SoilNailLength, "Nail Length", "0.00", " ft", false});
            sizes.push_back({t_.SoilNailBondedLengthLb, "Bonded Length Lb", "0.00", " ft", false});
        }
        if (groundAnchor_) {
            sizes.push_back({t_.GroundAnchorNumberOfStrands, "Number of Strands", "0", "", false});
            sizes.push_back({t_.GroundAnchorAreaOfOneStrand, "Area of One Strand", "0.000", " square inches", false});
            sizes.push_back({t_.GroundAnchorUnbondedLength, "Unbonded Length", "0.00", " ft", false});
            sizes.push_back({t_.GroundAnchorBondedLength, "Bonded Length", "0.00", " ft", false});
        }
        for (const Size &s : sizes) {
            // An empty size is missing data, which the checks of the evaluation already name.
            if (rec_.isNull(s.field))
                continue;
            const double v = rec_.asFloat(s.field);
            if (v > 0 || (v == 0 && s.zeroAllowed))
                continue;
            const QString shown = text(s.field, QLatin1String(s.pattern));
            add(s.field, "non-positive-value", shown,
                QStringLiteral("%1 is %2%3, but it must %4.")
                    .arg(QLatin1String(s.name), shown, QLatin1String(s.unit),
                         s.zeroAllowed ? QStringLiteral("not be negative") : QStringLiteral("be greater than zero")));
        }
        if (soilNail_) {
            const QString bar = rec_.asString(t_.SoilNailBarDiameter);
            double d = 0;
            if (!bar.isEmpty() && Eval::parseDecimal(QStringView(bar).left(5), d) && d <= 0)
                add(t_.SoilNailBarDiameter, "non-positive-value", bar,
                    QStringLiteral("The Bar Diameter \"%1\" gives a diameter of %2 inches, but it must be greater than zero.")
                        .arg(bar, formatFloat(d, QStringLiteral("0.000"))));
            const double length = rec_.asFloat(t_.SoilNailLength);
            const double bonded = rec_.asFloat(t_.SoilNailBondedLengthLb);
            if (!rec_.isNull(t_.SoilNailLength) && !rec_.isNull(t_.SoilNailBondedLengthLb) && length > 0 && bonded > 0
                && bonded >= length) {
                const QString shown = text(t_.SoilNailBondedLengthLb, QStringLiteral("0.00"));
                add(t_.SoilNailBondedLengthLb, "bonded-not-shorter", shown,
                    QStringLiteral("The Bonded Length Lb %1 ft is not shorter than the Nail Length %2 ft, so the nail "
                                   "has no free length to stretch.")
                        .arg(shown, text(t_.SoilNailLength, QStringLiteral("0.00"))));
            }
        }
    }

    // The highest force of the calibration copied into the test: its set forces, or its
    // force readings, by the way it was made. 0 when it holds none.
    double highestCalibratedForce() const
    {
        const QString method = rec_.asString(t_.EquipmentTestMethod);
        std::vector<int> fields;
        if (method == kGaugePressureOfRamForce) {
            fields.assign(t_.EquipmentX.begin() + 1, t_.EquipmentX.end());
        } else if (method == kRamForceOfGaugePressure) {
            for (int r = 1; r <= 3; ++r)
                fields.insert(fields.end(), t_.EquipmentY[r].begin() + 1, t_.EquipmentY[r].end());
            fields.insert(fields.end(), t_.EquipmentYAverage.begin() + 1, t_.EquipmentYAverage.end());
        }
        double highest = 0;
        for (int f : fields)
            if (!rec_.isNull(f))
                highest = std::max(highest, rec_.asFloat(f));
        return highest;
    }

    void calibrationRange()
    {
        const double highest = highestCalibratedForce();
        if (highest <= 0)
            return;
        // The test load as the calculation pass forms it.
        double load = 0;
        if (soilNail_) {
            const double lb = rec_.asFloat(t_.SoilNailBondedLengthLb), qb = rec_.asFloat(t_.SoilNailPulloutResistanceQb);
            load = lb > 0 && qb > 0 ? lb * qb : 0;
        } else if (groundAnchor_) {
            load = rec_.asFloat(t_.GroundAnchorFTL);
        }
        int top = 0;
        double topForce = 0;
        for (int i = 1; i <= count_; ++i) {
            const Step &s = steps_[static_cast<size_t>(i)];
            const double force = s.factor * load;
            if ((s.al || s.numeric) && std::isfinite(force) && force > topForce) {
                top = i;
                topForce = force;
            }
        }
        if (top == 0 || topForce <= highest + kForceShown)
            return;
        const QString shown = formatFloat(topForce, QStringLiteral("0.00"));
        const QString id = rec_.asString(t_.EquipmentCalibrationID);
        add(t_.CalcLoadRam[top], "load-beyond-calibration", shown,
            QStringLiteral("The ram force of %1, %2 kips, is beyond the highest force of the equipment's calibration%3, "
                           "%4 kips: its gauge pressure is extrapolated.")
                .arg(stepName(top), shown, id.isEmpty() ? QString() : QStringLiteral(" ") + id,
                     formatFloat(highest, QStringLiteral("0.00"))));
    }

    void loadReadings()
    {
        // Off the trend: within each loading run, by load.
        std::vector<Point> points;
        auto judge = [&] {
            for (const Slip &slip : slippedReadings(points, Trend::Linear))
                slipped(t_.MeasurementLoad[slip.index], steps_[static_cast<size_t>(slip.index)].reading, slip.expected,
                        QStringLiteral("the reading of ") + stepName(slip.index));
            points.clear();
        };
        // The last reading of a nail or anchor that failed may be the pull-out itself, far
        // off any trend: it only gives its neighbours theirs.
        int pulledOut = 0;
        if (!rec_.isNull(t_.MeasurementLoadFailurePressure))
            for (int i = 1; i <= count_; ++i)
                if (steps_[static_cast<size_t>(i)].present)
                    pulledOut = i;
        for (int i = 1; i <= count_; ++i) {
            const Step &s = steps_[static_cast<size_t>(i)];
            if (s.run == 0)
                continue;
            if (!points.empty() && steps_[static_cast<size_t>(points.back().index)].run != s.run)
                judge();
            if (s.present)
                points.push_back({s.factor, s.reading, i, i != pulledOut});
        }
        judge();

        for (int i = 1; i <= count_; ++i) {
            const Step &s = steps_[static_cast<size_t>(i)];
            // Smaller than the reading before it while the load grows.
            if (s.present && !s.slipped && s.run != 0) {
                for (int j = i - 1; j >= 1 && steps_[static_cast<size_t>(j)].run == s.run; --j) {
                    const Step &p = steps_[static_cast<size_t>(j)];
                    if (!p.present || p.slipped)
                        continue;
                    if (p.reading - s.reading > kDialDivision + kRounding)
                        add(t_.MeasurementLoad[i], "movement-decreases", movement(s.reading),
                            QStringLiteral("The reading of %1, %2, is smaller than the %3 of %4, although the load grows.")
                                .arg(stepName(i), withUnit(s.reading), withUnit(p.reading), stepName(j)));
                    break;
                }
            }
            // Missing between two readings.
            if (!s.present && !s.increment.isEmpty() && hasLoadReading(1, i - 1) && hasLoadReading(i + 1, count_))
                add(t_.MeasurementLoad[i], "reading-missing", QString(),
                    QStringLiteral("%1 has no reading although the steps before and after it have one, so the readings "
                                   "after it are left out of the evaluation.")
                        .arg(capitalised(stepName(i))));
        }
        for (int i = count_ + 1; i <= kLoadSteps; ++i) {
            const Step &s = steps_[static_cast<size_t>(i)];
            if (!s.present)
                continue;
            const QString where = count_ == 0 ? QStringLiteral("stands in a test without load steps")
                                              : QStringLiteral("lies after the last step of the load schedule, step ")
                                                    + twoDigits(count_);
            add(t_.MeasurementLoad[i], "reading-after-last-step", movement(s.reading),
                QStringLiteral("The reading of load step %1, %2, %3, so the evaluation does not use it.")
                    .arg(twoDigits(i), withUnit(s.reading), where));
        }
    }

    bool hasLoadReading(int from, int to) const
    {
        for (int i = from; i <= to; ++i)
            if (steps_[static_cast<size_t>(i)].present)
                return true;
        return false;
    }

    // name: what the reading is, as a sentence goes on ("the reading of load step 04 (0.75 T)").
    void slipped(int field, double reading, double expected, const QString &name)
    {
        // Bounded so that an absurd reading still gives a whole number.
        const double ratio = std::clamp(reading / expected, 1e-6, 1e6);
        const QString how = ratio >= 1 ? QStringLiteral("about %1 times").arg(qRound(ratio))
                                       : QStringLiteral("about 1/%1 of").arg(qRound(1 / ratio));
        add(field, "reading-off-trend", movement(reading),
            QStringLiteral("%1, %2, is %3 what the readings around it suggest (about %4), "
                           "which looks like a slipped decimal point.")
                .arg(capitalised(name), withUnit(reading), how, withUnit(expected)));
        // Marks the load step so that its neighbours are not compared with it.
        for (int i = 1; i <= kLoadSteps; ++i)
            if (t_.MeasurementLoad[i] == field)
                steps_[static_cast<size_t>(i)].slipped = true;
        for (int h = 1; h <= 2; ++h)
            for (int i = 1; i <= kCreepReadings; ++i)
                if (t_.MeasurementCreep[h][i] == field)
                    creepSlipped_[h][i] = true;
    }

    // The dial reading at the start of a creep hold: the reading of the load step its note
    // points to; none when the note points nowhere or the reading is missing or off its own trend.
    std::optional<double> loadReadingAt(int noteField) const
    {
        const int step = Eval::noteStep(rec_, noteField);
        if (step == 0)
            return std::nullopt;
        const Step &s = steps_[static_cast<size_t>(step)];
        if (!s.present || s.slipped)
            return std::nullopt;
        return s.reading;
    }

    void creepReadings()
    {
        const bool separate = soilNail_ && rec_.asString(t_.TestType) == QLatin1String("Verification");
        int count[3] = {0, creepReadingCount(rec_, 1), creepReadingCount(rec_, 2)};
        auto present = [&](int h, int i) { return !rec_.isNull(t_.MeasurementCreep[h][i]); };
        auto reading = [&](int h, int i) { return rec_.asFloat(t_.MeasurementCreep[h][i]); };
        // The last reading of hold 1 within its count that is not off its trend: where a continued hold 2 goes on from.
        auto lastOfHold1 = [&]() -> std::optional<double> {
            for (int i = count[1]; i >= 1; --i)
                if (present(1, i) && !creepSlipped_[1][i])
                    return reading(1, i);
            return std::nullopt;
        };

        for (int h = 1; h <= 2; ++h) {
            std::optional<double> start = loadReadingAt(h == 1 || !separate ? t_.LoadScheduleNoteA : t_.LoadScheduleNoteB);
            if (h == 2 && !separate)
                if (const auto last = lastOfHold1())
                    start = last;
            std::vector<Point> points;
            if (start)
                points.push_back({0, *start, 0, false});
            for (int i = 1; i <= count[h]; ++i)
                if (present(h, i))
                    points.push_back({double(i), reading(h, i), i, true});
            for (const Slip &slip : slippedReadings(points, Trend::Flat))
                slipped(t_.MeasurementCreep[h][slip.index], reading(h, slip.index), slip.expected,
                        QStringLiteral("the ") + creepName(h, slip.index));

            for (int i = 1; i <= count[h]; ++i) {
                if (present(h, i) && !creepSlipped_[h][i]) {
                    // The reading before it in the hold; a continued hold 2 starts from hold 1's last.
                    std::optional<double> before;
                    QString beforeName;
                    for (int j = i - 1; j >= 1 && !before; --j)
                        if (present(h, j) && !creepSlipped_[h][j]) {
                            before = reading(h, j);
                            beforeName = creepName(h, j);
                        }
                    if (!before && h == 2 && !separate) {
                        for (int j = count[1]; j >= 1 && !before; --j)
                            if (present(1, j) && !creepSlipped_[1][j]) {
                                before = reading(1, j);
                                beforeName = creepName(1, j);
                            }
                    }
                    if (before && *before - reading(h, i) > kDialDivision + kRounding)
                        add(t_.MeasurementCreep[h][i], "creep-decreases", movement(reading(h, i)),
                            QStringLiteral("The %1, %2, is smaller than the %3 of %4 before it, although creep "
                                           "only grows while the load is held.")
                                .arg(creepName(h, i), withUnit(reading(h, i)), withUnit(*before), beforeName));
                }
                if (!present(h, i)) {
                    bool earlier = false, later = false;
                    for (int j = 1; j < i; ++j)
                        earlier = earlier || present(h, j);
                    for (int j = i + 1; j <= count[h]; ++j)
                        later = later || present(h, j);
                    if (earlier && later)
                        add(t_.MeasurementCreep[h][i], "reading-missing", QString(),
                            QStringLiteral("The %1 is missing although readings before and after it are present, so "
                                           "the readings after it are left out of the evaluation.")
                                .arg(creepName(h, i)));
                }
            }
            for (int i = count[h] + 1; i <= kCreepReadings; ++i) {
                if (!present(h, i))
                    continue;
                QString last = QStringLiteral("the hold has no scheduled reading");
                if (count[h] > 0) {
                    int minutes = 0;
                    const QString time = rec_.asString(t_.LoadScheduleCreepTime[h][count[h]]);
                    last = !time.isEmpty() && Eval::parseWhole(time, minutes)
                               ? QStringLiteral("its last scheduled time is %1 minutes").arg(minutes)
                               : QStringLiteral("its last scheduled reading is %1").arg(twoDigits(count[h]));
                }
                add(t_.MeasurementCreep[h][i], "reading-after-last-time", movement(reading(h, i)),
                    QStringLiteral("The creep reading %1 of hold %2, %3, lies after the end of the hold (%4), so the "
                                   "evaluation does not use it.")
                        .arg(twoDigits(i), QString::number(h), withUnit(reading(h, i)), last));
            }
        }
    }

    const Record &rec_;
    const TestFields &t_;
    const bool thou_;
    const QDate today_;
    bool soilNail_ = false, groundAnchor_ = false;
    int count_ = 0;
    std::array<Step, kLoadSteps + 1> steps_{};
    bool creepSlipped_[3][kCreepReadings + 1] = {};
    std::vector<PlausibilityFinding> out_;
};

} // namespace

std::vector<PlausibilityFinding> checkPlausibility(const Record &rec, bool thou, const QDate &today)
{
    return Checker(rec, thou, today).run();
}

} // namespace Dorvo
