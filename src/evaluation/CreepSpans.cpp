/*
 * Maps a test's subject and type to its creep family, and the family to the time spans and limits
 * in inches that its creep is judged by. It also bounds the stored reading counts that loops over
 * a hold rely on.
 */
#include "evaluation/CreepSpans.h"
#include "evaluation/Pass.h"
#include "model/TestRecord.h"

#include <algorithm>

namespace Dorvo {

CreepFamily creepFamily(const QString &subject, const QString &type)
{
    if (subject == QLatin1String("Soil Nail")) {
        if (type == QLatin1String("Verification"))
            return CreepFamily::SoilNailVerification;
        if (type == QLatin1String("Proof"))
            return CreepFamily::SoilNailProof;
        return CreepFamily::None;
    }
    return subject == QLatin1String("Ground Anchor") ? CreepFamily::GroundAnchor : CreepFamily::None;
}

CreepSpan firstCreepSpan(CreepFamily family)
{
    switch (family) {
    case CreepFamily::SoilNailVerification:
        return extendedCreepSpan(family);
    case CreepFamily::GroundAnchor:
        // The limit is exclusive here: a creep of exactly 0.04 fails, while the proof span below
        // accepts exactly 0.08.
        return {1, 1, 10, 0.04, false};
    case CreepFamily::SoilNailProof:
    case CreepFamily::None: // no creep check; given the proof test's
        break;
    }
    return {1, 1, 10, 0.08, true};
}

CreepSpan extendedCreepSpan(CreepFamily family)
{
    return {6, family == CreepFamily::SoilNailVerification ? 1 : 2, 60, 0.08, false};
}

int creepReadingCount(const Record &rec, int hold)
{
    const TestFields &t = testFields();
    const int n = rec.asInteger(hold == 1 ? t.LoadScheduleCreep1Count : t.LoadScheduleCreep2Count);
    // Clamping keeps loops from 1 to the count within kCreepReadings, whatever number is stored.
    return std::clamp(n, 0, Eval::kCreepReadings);
}

} // namespace Dorvo
