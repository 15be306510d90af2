// Load movements; creep movements, creep deltas and creep rates with their extremes.
#include "evaluation/Pass.h"

#include <algorithm>
#include <cmath>

namespace Dorvo::Eval {

void loadMovements(Pass &p)
{
    Record &rec = p.rec;
    const TestFields &t = p.t;
    const int count = countOf(rec, t.LoadScheduleLoadCount, kLoadSteps);
    int last = 0;
    while (last < count && !rec.isNull(t.MeasurementLoad[last + 1]))
        ++last;
    rec.setInteger(t.CalcLoadLastDataIndex, last);
    if (last == 0)
        return;
    const double first = rec.asFloat(t.MeasurementLoad[1]);
    rec.setFloat(t.CalcLoadMovement[1], 0);
    for (int i = 2; i <= last; ++i)
        p.setNumber(t.CalcLoadMovement[i], rec.asFloat(t.MeasurementLoad[i]) - first);
}

void creep(Pass &p)
{
    Record &rec = p.rec;
    const TestFields &t = p.t;

    // Starts of the holds: movement and dial reading at the load step a note points to.
    double m[3] = {0, 0, 0}, r[3] = {0, 0, 0};
    for (int h = 1; h <= 2; ++h) {
        const int step = noteStep(rec, h == 1 ? t.LoadScheduleNoteA : t.LoadScheduleNoteB);
        if (step > 0) {
            m[h] = rec.asFloat(t.CalcLoadMovement[step]);
            r[h] = rec.asFloat(t.MeasurementLoad[step]);
        }
    }
    if (!p.holdsSeparate()) {
        m[2] = m[1];
        r[2] = r[1];
    }

    int last[3] = {0, 0, 0};
    for (int h = 1; h <= 2; ++h) {
        p.setNumber(t.CalcCreepMovement00[h], m[h]);
        p.setNumber(t.CalcCreepMeasurement00[h], r[h]);
        const int count = creepReadingCount(rec, h);
        while (last[h] < count && !rec.isNull(t.MeasurementCreep[h][last[h] + 1]))
            ++last[h];
        rec.setInteger(t.CalcCreepLastIndex[h], last[h]);
    }

    double rateMax = 0, rateMin = 0;
    for (int h = 1; h <= 2; ++h) {
        const double m0 = m[h];
        const double offset = r[h] - m0;
        // The point before the first reading: the start of the hold (minute 0, no creep);
        // a hold that continues hold 1 goes on from hold 1's last reading instead.
        bool prevKnown = true;
        int prevTime = 0;
        double prevDelta = 0;
        if (h == 2 && !p.holdsSeparate() && last[1] > 0) {
            prevKnown = creepTime(p, 1, last[1], prevTime);
            prevDelta = rec.asFloat(t.CalcCreepDelta[1][last[1]]);
        }
        for (int i = 1; i <= last[h]; ++i) {
            const double movement = rec.asFloat(t.MeasurementCreep[h][i]) - offset;
            const double delta = movement - m0;
            p.setNumber(t.CalcCreepMovement[h][i], movement);
            p.setNumber(t.CalcCreepDelta[h][i], delta);
            int time = 0;
            const bool known = creepTime(p, h, i, time);
            // A rate needs a valid time after a valid, earlier time: an empty or
            // non-numeric time, or one that does not advance, gives no rate.
            if (known && time > 0 && prevKnown && time > prevTime) {
                const double rate = (delta - prevDelta) / (time - prevTime);
                p.setNumber(t.CalcCreepRate[h][i], rate);
                if (std::isfinite(rate)) {
                    rateMax = std::max(rateMax, rate);
                    rateMin = std::min(rateMin, rate);
                }
            }
            prevKnown = known;
            prevTime = time;
            prevDelta = delta;
        }
    }
    p.setNumber(t.CalcCreepRateMax, rateMax);
    p.setNumber(t.CalcCreepRateMin, rateMin);
}

} // namespace Dorvo::Eval
