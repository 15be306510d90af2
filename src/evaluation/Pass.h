// Internal to the calculation pass: the record being calculated with what every
// step needs, the steps in pass order and small readers of stored texts.
#pragma once

#include "evaluation/CountyGrid.h"
#include "evaluation/CreepSpans.h"
#include "model/Table.h"
#include "model/TestRecord.h"

#include <QStringView>

namespace Dorvo {

namespace Eval {

// Sizes of the field families.
inline constexpr int kLoadSteps = 21;
inline constexpr int kCreepReadings = 16;

struct Pass {
    Record &rec;
    const TestFields &t;
    bool thou;
    const CountyGrid &counties;
    bool soilNail = false;     // TestSubject "Soil Nail"
    bool groundAnchor = false; // TestSubject "Ground Anchor"
    bool verification = false; // TestType "Verification"
    bool proof = false;        // TestType "Proof"
    // Reading times of the creep holds within their counts, read once: minutes and whether
    // the time field holds a whole number.
    int creepMinutes[3][kCreepReadings + 1] = {};
    bool creepTimeKnown[3][kCreepReadings + 1] = {};

    // Soil nail verification keeps two separate holds; every other test's hold 2 continues hold 1.
    bool holdsSeparate() const { return soilNail && verification; }
    // A calculated number; anything not finite leaves the field empty.
    void setNumber(int f, double v);
};

// Steps, in the order the pass runs them.
void reset(Pass &p);
void creepTitles(Pass &p);
void coordinates(Pass &p);
void row(Pass &p);
void loads(Pass &p);
void loadMovements(Pass &p);
void creep(Pass &p);
void pulloutCheck(Pass &p);
void soilNailElongation(Pass &p);
void groundAnchorElongation(Pass &p);
void soilNailVerificationCreep(Pass &p);
void soilNailProofCreep(Pass &p);
void groundAnchorCreep(Pass &p);

// A decimal number with optional blanks around it and an optional sign ("1.50",
// " 10.0", ".5", "-2"); false for anything else (no exponents, no separators).
bool parseDecimal(QStringView s, double &value);
// A whole number with optional blanks and sign ("6", " 60"); false otherwise.
bool parseWhole(QStringView s, int &value);
// An integer field read as a count: empty gives 0, and the result lies within 0 ... max.
int countOf(const Record &rec, int field, int max);
// A number with a pattern; a value too large to be finite (only absurd stored
// values get there) gives the empty text rather than "INF" or "NAN".
QString formatNumber(double value, const QString &pattern);

// Reads the creep times of both holds into the pass.
void readCreepTimes(Pass &p);
// A reading time of a creep hold: false when the time field is empty or not a whole number.
inline bool creepTime(const Pass &p, int hold, int i, int &minutes)
{
    minutes = p.creepMinutes[hold][i];
    return p.creepTimeKnown[hold][i];
}
// The load step a note points to (1 ... 21); 0 when the note is empty, not positive or beyond 21.
int noteStep(const Record &rec, int field);
// Every movement reading up to the load count is present (the count at least 1).
bool loadReadingsComplete(const Pass &p);

} // namespace Eval
} // namespace Dorvo
