/*
 * Turns a creep hold's schedule into due times and tells each reading once as time passes. A
 * record's load schedule is filtered and sorted into readings, which a clock holds together with
 * its start time, a count of readings already told and the moments at which readings were typed.
 * The timers keep one clock per test and hold, and read the injected time when a hold starts and
 * when due readings are collected. The text functions format a clock's state without changing it.
 */
#include "session/CreepHold.h"
#include "evaluation/CreepSpans.h"
#include "model/TestRecord.h"

#include <algorithm>
#include <cmath>

namespace Dorvo {

std::vector<ScheduledReading> creepHoldSchedule(const Record &rec, int hold)
{
    std::vector<ScheduledReading> out;
    if (hold < 1 || hold > 2)
        return out;
    const TestFields &f = testFields();
    const int n = creepReadingCount(rec, hold);
    for (int i = 1; i <= n; ++i) {
        bool ok = false;
        const double minutes =
            rec.asString(f.LoadScheduleCreepTime[static_cast<size_t>(hold)][static_cast<size_t>(i)]).trimmed().toDouble(&ok);
        // An empty cell fails the conversion, while "inf" or "nan" would pass it and is stopped by
        // isfinite. The index stays the place in the record, so a skipped cell leaves a gap
        // instead of renumbering the rest.
        if (ok && std::isfinite(minutes) && minutes >= 0)
            out.push_back({i, minutes});
    }
    // takeDue stops at the first reading that is not due and next returns the first later one, so
    // both rely on this order. Readings with equal times keep their record order.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.minutes < b.minutes; });
    return out;
}

TestKey TestKey::of(const Record &rec)
{
    const TestFields &f = testFields();
    return {rec.asString(f.ProjectShortName), rec.asString(f.WallID), rec.asString(f.TestID)};
}

QString TestKey::text() const
{
    return wall + u' ' + test;
}

CreepHoldClock::CreepHoldClock(std::vector<ScheduledReading> schedule, qint64 startMs)
    : schedule_(std::move(schedule)), start_(startMs)
{
}

qint64 CreepHoldClock::dueAtMs(const ScheduledReading &r) const
{
    return start_ + static_cast<qint64>(std::llround(r.minutes * 60'000.0));
}

std::optional<ScheduledReading> CreepHoldClock::next(qint64 now) const
{
    // Strictly later than now: a reading due at this very millisecond counts as due here, just as
    // in takeDue.
    for (const ScheduledReading &r : schedule_)
        if (dueAtMs(r) > now)
            return r;
    return std::nullopt;
}

qint64 CreepHoldClock::countdownMs(qint64 now) const
{
    const std::optional<ScheduledReading> r = next(now);
    return r ? dueAtMs(*r) - now : -1;
}

std::vector<ScheduledReading> CreepHoldClock::takeDue(qint64 now)
{
    std::vector<ScheduledReading> out;
    // With readings at 1, 2 and 3 minutes, a first call at 2.5 minutes returns two and leaves
    // told_ at 2; the next call starts from the third.
    while (told_ < schedule_.size() && dueAtMs(schedule_[told_]) <= now)
        out.push_back(schedule_[told_++]);
    return out;
}

void CreepHoldClock::typed(int index, qint64 at)
{
    typed_[index] = at;
}

qint64 CreepHoldClock::lateByMs(int index) const
{
    const auto t = typed_.find(index);
    const auto r = std::find_if(schedule_.begin(), schedule_.end(), [index](const auto &s) { return s.index == index; });
    if (t == typed_.end() || r == schedule_.end())
        return -1;
    const qint64 late = t->second - dueAtMs(*r);
    // Past the grace period the whole delay is returned, not just the excess: 30,000 ms gives 0,
    // 31,000 ms gives 31,000.
    return late > kGraceMs ? late : 0;
}

CreepHoldTimers::CreepHoldTimers(Now now) : now_(std::move(now)) {}

void CreepHoldTimers::start(const TestKey &key, int hold, std::vector<ScheduledReading> schedule)
{
    // Starting a hold that already runs replaces its clock, so its told count and typed times are
    // lost too.
    clocks_.insert_or_assign({key, hold}, CreepHoldClock(std::move(schedule), now_()));
}

void CreepHoldTimers::stop(const TestKey &key, int hold)
{
    clocks_.erase({key, hold});
}

CreepHoldClock *CreepHoldTimers::running(const TestKey &key, int hold)
{
    const auto it = clocks_.find({key, hold});
    return it == clocks_.end() ? nullptr : &it->second;
}

const CreepHoldClock *CreepHoldTimers::running(const TestKey &key, int hold) const
{
    const auto it = clocks_.find({key, hold});
    return it == clocks_.end() ? nullptr : &it->second;
}

std::vector<CreepHoldTimers::Running> CreepHoldTimers::running() const
{
    std::vector<Running> out;
    for (const auto &[k, clock] : clocks_)
        out.push_back({k.first, k.second, &clock});
    return out;
}

QStringList CreepHoldTimers::runningHolds() const
{
    QStringList out;
    for (const auto &[k, clock] : clocks_)
        out << QStringLiteral("%1 hold %2").arg(k.first.text()).arg(k.second);
    return out;
}

std::vector<CreepHoldTimers::Due> CreepHoldTimers::takeDue()
{
    // Read once, so that all holds are judged at the same moment.
    const qint64 now = now_();
    std::vector<Due> out;
    for (auto &[k, clock] : clocks_)
        for (const ScheduledReading &r : clock.takeDue(now))
            out.push_back({k.first, k.second, r});
    return out;
}

QString clockText(qint64 ms)
{
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    const qint64 h = s / 3600, m = s / 60 % 60, sec = s % 60;
    const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, u'0'); };
    return h > 0 ? QString::number(h) + u':' + two(m) + u':' + two(sec) : two(m) + u':' + two(sec);
}

QString holdStatusText(int hold, const CreepHoldClock &clock, qint64 now)
{
    QString text = QStringLiteral("Hold %1: %2 elapsed; ").arg(hold).arg(clockText(clock.elapsedMs(now)));
    const std::optional<ScheduledReading> next = clock.next(now);
    if (!next)
        return text + QStringLiteral("all readings due");
    // The added 999 ms round the countdown up to whole seconds: with 1 ms left it shows 00:01,
    // while an exact 328,000 ms still shows 05:28.
    return text + QStringLiteral("reading at %1 min due in %2")
                      .arg(QString::number(next->minutes, 'g', 6), clockText(clock.countdownMs(now) + 999));
}

} // namespace Dorvo
