// The written test procedure of a load schedule: the fixed sentences of the
// three procedures with the schedule's values filled in, and the unit text
// shown beside each load step. Plain text only; the editor lays it out.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace Dorvo {

class Record;

enum class ProcedureKind { None, SoilNailVerification, SoilNailProof, GroundAnchor };

// The procedure a schedule of this subject and type shows (exact comparison).
ProcedureKind procedureKind(const QString &subject, const QString &type);
ProcedureKind procedureKind(const Record &schedule);
// "T" for soil nails, "PTL" for ground anchors, empty when no procedure is shown.
QString testLoadSymbol(ProcedureKind kind);

// One line of a procedure.
struct ProcedureLine {
    enum class Role {
        Heading,      // "Acceptance Criteria", "Conduct the ... test as follows"
        Item,         // starts with its number ("1.", "4.2."), a bullet or a note letter
        Continuation  // no number: carries on the line before it ("T = Test load" under item 1)
    };
    Role role = Role::Item;
    QString number;     // "1.", "4.2.", "•", "a"; empty for the other roles
    QStringList pieces; // the rest, in order; an empty piece (an empty creep time) shows nothing
    int level = 0;      // indentation: 0 for "1.", 1 for "4.1.", bullets and note letters;
                        // a continuation has the level of the item it carries on

    // The number and the non-empty pieces, each separated from the next by one space.
    QString text() const;
};

// The lines of the schedule's procedure; none when its subject and type have no procedure.
std::vector<ProcedureLine> procedureLines(const Record &schedule);
// The lines' texts, one per line, joined by "\n".
QString procedureText(const std::vector<ProcedureLine> &lines);

// The unit text beside step (1..21) under the procedure of this kind: empty for an empty
// or "AL" increment, otherwise the test-load symbol, a space and the letters of the
// notes (a, b, c) that point to the step.
QString stepUnitText(const Record &schedule, int step, ProcedureKind kind);

} // namespace Dorvo
