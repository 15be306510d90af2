// The creep-hold clock on a hand-set clock: readings falling due, countdown, lateness,
// holds that belong to their tests.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "session/CreepHold.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace Dorvo;

namespace {
constexpr qint64 kMinute = 60'000;

// A test whose hold 1 has these reading times (the count field says how many).
struct HoldRecord {
    // The reference t is bound to the table inside data, so data must stay declared first and
    // outlive every use of t.
    TDataModuleDorvo data;
    Table &t = data.ClientDataSetDorvo;
    // With the default count of -1 the count field gets the number of times. A count of 0 or more
    // is stored as it stands, so it can disagree with the times.
    HoldRecord(const QStringList &times, int count = -1)
    {
        data.setEvaluation(false);
        Test::addTest(t, "04-1A234", "53E-0012", "A_001");
        t.edit();
        t.setInteger(t.fieldIndex("LoadScheduleCreep1Count"), count < 0 ? static_cast<int>(times.size()) : count);
        // Field names count from 1 and the list from 0, so times[0] goes into the field for
        // reading 1.
        for (int i = 0; i < times.size(); ++i)
            t.setString(familyName("LoadScheduleCreep1Time", i + 1), times[i]);
        t.post();
    }
};

QList<int> indexes(const std::vector<ScheduledReading> &rs)
{
    QList<int> out;
    for (const ScheduledReading &r : rs)
        out << r.index;
    return out;
}
} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row.
class TestCreepHold : public QObject {
    Q_OBJECT
private slots:
    void schedule_data();
    void schedule();
    void readingsFallDueOnce();
    void lateness_data();
    void lateness();
    void holdsBelongToTheirTests();
    void texts_data();
    void texts();
};

void TestCreepHold::schedule_data()
{
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("indexes");
    QTest::newRow("proof hold") << QStringList{"1", "2", "3", "5", "6", "10"} << -1 << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("count shorter than the times") << QStringList{"1", "2", "3"} << 2 << QList<int>{1, 2};
    // Readings keep the number of their field: the two bad times drop out, and 10 is still reading
    // 4, not 2.
    QTest::newRow("empty and wrong times left out") << QStringList{"1", "", "x", "10"} << -1 << QList<int>{1, 4};
    QTest::newRow("half a minute") << QStringList{"0.5", "1"} << -1 << QList<int>{1, 2};
    // The schedule is ordered by time: 1, 5 and 10 minutes stand in fields 2, 3 and 1.
    QTest::newRow("out of order") << QStringList{"10", "1", "5"} << -1 << QList<int>{2, 3, 1};
    QTest::newRow("no readings") << QStringList{} << 0 << QList<int>{};
}

void TestCreepHold::schedule()
{
    QFETCH(QStringList, times);
    QFETCH(int, count);
    QFETCH(QList<int>, indexes);
    HoldRecord r(times, count);
    // The leading :: is needed because the fetched variable indexes hides the helper function of
    // that name.
    QCOMPARE(::indexes(creepHoldSchedule(r.t.currentRecord(), 1)), indexes);
    // Only hold 1 was filled in, so the other holds must give an empty schedule.
    QVERIFY(creepHoldSchedule(r.t.currentRecord(), 2).empty());
    QVERIFY(creepHoldSchedule(r.t.currentRecord(), 3).empty());
}

void TestCreepHold::readingsFallDueOnce()
{
    HoldRecord r({"1", "2", "5"});
    qint64 now = 1'000'000;
    // The lambda captures now by reference, so each change to now below moves the timers' clock
    // without waiting.
    CreepHoldTimers timers([&] { return now; });
    const TestKey key = TestKey::of(r.t.currentRecord());
    timers.start(key, 1, creepHoldSchedule(r.t.currentRecord(), 1));
    CreepHoldClock *clock = timers.running(key, 1);
    QVERIFY(clock);
    QVERIFY(timers.takeDue().empty());
    QCOMPARE(clock->countdownMs(now), kMinute);
    // One millisecond before the first reading nothing may be due; at exactly one minute it is.
    now += kMinute - 1;
    QVERIFY(timers.takeDue().empty());
    QCOMPARE(clock->countdownMs(now), qint64(1));
    now += 1;
    std::vector<CreepHoldTimers::Due> due = timers.takeDue();
    QCOMPARE(due.size(), size_t(1));
    QCOMPARE(due[0].reading.index, 1);
    QCOMPARE(due[0].hold, 1);
    QVERIFY(due[0].key == key);
    QVERIFY(timers.takeDue().empty()); // told once
    // The countdown has moved on to reading 2, due at 2 minutes with 1 elapsed.
    QCOMPARE(clock->countdownMs(now), kMinute);
    // A long look elsewhere: both readings missed are told, oldest first.
    now += 10 * kMinute;
    // Eleven minutes have now elapsed, past the readings at 2 and 5 minutes.
    due = timers.takeDue();
    QCOMPARE(due.size(), size_t(2));
    QCOMPARE(due[0].reading.index, 2);
    QCOMPARE(due[1].reading.index, 3);
    QVERIFY(!clock->next(now));
    // With no reading left the countdown is -1, which can't be mistaken for a reading due now.
    QCOMPARE(clock->countdownMs(now), qint64(-1));
    QCOMPARE(clock->elapsedMs(now), 11 * kMinute);
    // Stopped, it is gone.
    timers.stop(key, 1);
    QVERIFY(!timers.running(key, 1));
    QVERIFY(!timers.anyRunning());
}

void TestCreepHold::lateness_data()
{
    QTest::addColumn<qint64>("typedAfterStart");
    QTest::addColumn<qint64>("late");
    // The zero is written as qint64 because Qt Test requires a row's values to match the column
    // types exactly.
    QTest::newRow("early") << 4 * kMinute << qint64(0);
    QTest::newRow("on the minute") << 5 * kMinute << qint64(0);
    // The last millisecond of the grace still counts as on time.
    QTest::newRow("within the grace") << 5 * kMinute + CreepHoldClock::kGraceMs << qint64(0);
    // Once past the grace, lateness is measured from the due time: 6:15 less 5:00 gives the full
    // 1:15.
    QTest::newRow("late") << 6 * kMinute + 15'000 << kMinute + 15'000;
}

void TestCreepHold::lateness()
{
    QFETCH(qint64, typedAfterStart);
    QFETCH(qint64, late);
    // Each pair is a reading's number and its minutes. The start at 500 shows that typed() takes a
    // clock time, not time elapsed: reading 4 falls due at 300,500.
    CreepHoldClock clock({{1, 1}, {4, 5}}, 500);
    QCOMPARE(clock.lateByMs(4), qint64(-1)); // not typed yet
    clock.typed(4, 500 + typedAfterStart);
    QCOMPARE(clock.lateByMs(4), late);
    clock.typed(9, 500);
    QCOMPARE(clock.lateByMs(9), qint64(-1)); // not in the schedule
}

void TestCreepHold::holdsBelongToTheirTests()
{
    qint64 now = 0;
    CreepHoldTimers timers([&] { return now; });
    const TestKey a{"04-1A234", "53E-0012", "A_001"}, b{"04-1A234", "53E-0012", "A_002"};
    timers.start(a, 1, {{1, 1}});
    now = 30'000;
    timers.start(b, 2, {{1, 1}});
    // A hold is found by test and hold number together, so neither test answers for the other's
    // hold.
    QVERIFY(timers.running(a, 1) && !timers.running(a, 2) && timers.running(b, 2) && !timers.running(b, 1));
    QCOMPARE(timers.runningHolds(), (QStringList{"53E-0012 A_001 hold 1", "53E-0012 A_002 hold 2"}));
    now = kMinute;
    // At 60,000 only the hold of a is due; b started at 30,000 and falls due at 90,000.
    std::vector<CreepHoldTimers::Due> due = timers.takeDue();
    QCOMPARE(due.size(), size_t(1));
    QVERIFY(due[0].key == a);
    // Started again, a hold counts from the new start.
    timers.start(a, 1, {{1, 1}});
    QCOMPARE(timers.running(a, 1)->elapsedMs(now), qint64(0));
    now = 2 * kMinute;
    due = timers.takeDue();
    // The restart makes the reading of a due a second time, at 120,000, and the one of b has been
    // waiting since 90,000.
    QCOMPARE(due.size(), size_t(2));
}

void TestCreepHold::texts_data()
{
    QTest::addColumn<qint64>("at");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "Hold 1: 00:00 elapsed; reading at 1 min due in 01:00";
    // Elapsed time rounds down and time left rounds up: 59.5 s shows as 00:59, and the remaining
    // 0.5 s as 00:01, so 00:00 isn't shown early.
    QTest::newRow("a part of a second left") << qint64(59'500) << "Hold 1: 00:59 elapsed; reading at 1 min due in 00:01";
    // 2.5 minutes is 150,000 ms, which leaves 60,000 at 90,000.
    QTest::newRow("half a minute") << qint64(90'000) << "Hold 1: 01:30 elapsed; reading at 2.5 min due in 01:00";
    // From one hour on, the elapsed time gains an hours part without a leading zero.
    QTest::newRow("all due") << 61 * kMinute + 5'000 << "Hold 1: 1:01:05 elapsed; all readings due";
}

void TestCreepHold::texts()
{
    QFETCH(qint64, at);
    QFETCH(QString, text);
    // The clock starts at 0, so at is also the time elapsed.
    CreepHoldClock clock({{1, 1}, {2, 2.5}, {3, 60}}, 0);
    QCOMPARE(holdStatusText(1, clock, at), text);
}

QTEST_MAIN(TestCreepHold)
#include "tst_creephold.moc"
