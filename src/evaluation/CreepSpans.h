// The creep acceptance spans of each kind of test: between which readings the creep is
// measured and how much is allowed. The calculation pass judges them; the creep plot
// draws them as its allowed ranges, so both read them from here.
#pragma once

#include "model/Table.h"

#include <QString>

namespace Dorvo {

// The kinds of test with a creep check, from TestSubject and TestType.
enum class CreepFamily { None, SoilNailVerification, SoilNailProof, GroundAnchor };
CreepFamily creepFamily(const QString &subject, const QString &type);

// From the reading at `start` minutes of hold 1 to the one at `end` minutes of hold `endHold`.
struct CreepSpan {
    int start;
    int endHold;
    int end;
    double allowed; // inches
    bool inclusive; // creep equal to `allowed` passes
};

// The span a test's creep is judged by first.
CreepSpan firstCreepSpan(CreepFamily family);
// The span from 6 to 60 minutes: a soil nail verification's first (within hold 1), and
// the one a proof test or ground anchor is judged by when its first fails (into hold 2).
CreepSpan extendedCreepSpan(CreepFamily family);

// The readings of creep hold 1 or 2 in a test record: its count field, empty as 0, within 0 ... 16.
int creepReadingCount(const Record &rec, int hold);

} // namespace Dorvo
