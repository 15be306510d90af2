// The creep-hold clock of the test assistant: when each scheduled reading of a hold falls
// due, how long the hold has run, and how late a reading was typed. It reads the schedule
// from the test record and writes nothing to it. Time comes from an injected source, so
// the clock runs the same in the program (the wall clock) and in tests (a hand-set one).
#pragma once

#include "model/Table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace Dorvo {

// A reading of a hold's schedule: its place (1 ... 16) and its time after the hold's start.
struct ScheduledReading {
    int index = 0;
    double minutes = 0;
    bool operator==(const ScheduledReading &) const = default;
};

// The scheduled readings of creep hold 1 or 2 of a test record, in time order; times that
// are empty or not numbers are left out.
std::vector<ScheduledReading> creepHoldSchedule(const Record &rec, int hold);

// The identity of the test a hold belongs to.
struct TestKey {
    QString project, wall, test;
    bool operator==(const TestKey &o) const { return project == o.project && wall == o.wall && test == o.test; }
    bool operator<(const TestKey &o) const { return std::tie(project, wall, test) < std::tie(o.project, o.wall, o.test); }
    static TestKey of(const Record &rec);
    QString text() const; // "WALL TEST"
};

// One running hold. Times are milliseconds of the injected clock.
class CreepHoldClock {
public:
    CreepHoldClock(std::vector<ScheduledReading> schedule, qint64 startMs);

    qint64 startMs() const { return start_; }
    qint64 elapsedMs(qint64 now) const { return now - start_; }
    qint64 dueAtMs(const ScheduledReading &r) const;
    // The first reading not yet due; none once every reading is due.
    std::optional<ScheduledReading> next(qint64 now) const;
    // Milliseconds until the next reading falls due; -1 when none is left.
    qint64 countdownMs(qint64 now) const;
    // The readings that fell due since the last call, oldest first; each is told once.
    std::vector<ScheduledReading> takeDue(qint64 now);
    // Noting when a reading was typed; how late it was (0 when on time or early, -1 when
    // the reading is not in the schedule or was not typed). A reading typed within the
    // grace period counts as on time: reading a dial and typing takes that long.
    void typed(int index, qint64 at);
    qint64 lateByMs(int index) const;
    static constexpr qint64 kGraceMs = 30'000;
    const std::vector<ScheduledReading> &schedule() const { return schedule_; }

private:
    std::vector<ScheduledReading> schedule_;
    qint64 start_;
    size_t told_ = 0; // readings already told as due
    std::map<int, qint64> typed_;
};

// The program's running holds, each belonging to its test: they run on while the user
// looks at other panels or tests.
class CreepHoldTimers {
public:
    using Now = std::function<qint64()>; // milliseconds; the program passes the wall clock
    explicit CreepHoldTimers(Now now);
    void setNow(Now now) { now_ = std::move(now); }

    qint64 now() const { return now_(); }
    // Starts (or starts again) hold 1 or 2 of a test at this moment.
    void start(const TestKey &key, int hold, std::vector<ScheduledReading> schedule);
    void stop(const TestKey &key, int hold);
    CreepHoldClock *running(const TestKey &key, int hold);
    const CreepHoldClock *running(const TestKey &key, int hold) const;
    bool anyRunning() const { return !clocks_.empty(); }
    void stopAll() { clocks_.clear(); }
    struct Running {
        TestKey key;
        int hold;
        const CreepHoldClock *clock;
    };
    std::vector<Running> running() const;
    // "WALL TEST hold N" for each running hold, for the question before closing.
    QStringList runningHolds() const;

    struct Due {
        TestKey key;
        int hold;
        ScheduledReading reading;
    };
    // Every reading of every running hold that fell due since the last call.
    std::vector<Due> takeDue();

private:
    Now now_;
    std::map<std::pair<TestKey, int>, CreepHoldClock> clocks_;
};

// "mm:ss", or "h:mm:ss" from an hour on; negative values count as 0.
QString clockText(qint64 ms);
// The line a panel or the help bar shows for a running hold, e.g.
// "Hold 1: 04:32 elapsed; reading at 10 min due in 05:28" or "... all readings due".
QString holdStatusText(int hold, const CreepHoldClock &clock, qint64 now);

} // namespace Dorvo
