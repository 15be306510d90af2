/*
 * Turns a load schedule record into the wording of its test procedure. The record's Subject and
 * Type select a kind, and procedureLines builds the lines for that kind, filling fixed phrases
 * with the schedule's times, limits and noted load steps. A line keeps its number, level and
 * pieces apart; text() joins them for one line and procedureText for the whole procedure. The kind
 * also decides the symbol that stepUnitText puts beside a load step.
 */
#include "libraries/ProcedureText.h"
#include "libraries/DataLoads.h"
#include "model/Table.h"

namespace Dorvo {

namespace {

// Compared with the record's Subject exactly, including case; another spelling gives no procedure
// at all.
const QString kSoilNail = QStringLiteral("Soil Nail");
const QString kGroundAnchor = QStringLiteral("Ground Anchor");

// A note's step number when it points to a step (1..21); 0 otherwise.
int noteStep(const Record &r, int field)
{
    if (r.isNull(field))
        return 0;
    // Steps count from 1, which leaves 0 free to mean "no step". A note of 22 is off the table and
    // becomes 0 like a null one.
    const int n = r.asInteger(field);
    return n >= 1 && n <= 21 ? n : 0;
}

QString noteNumber(const Record &r, int field)
{
    const int n = noteStep(r, field);
    // An empty text instead of "0": the line then ends after "at load number:", because text()
    // leaves empty pieces out.
    return n ? QString::number(n) : QString();
}

// "0.75T to 1.00T": from the increment before the note's step to the step's own.
// A note on step 1 has no increment before it and shows nothing, as a note off the table does.
QString spanTo(const Record &r, int noteField)
{
    const LoadScheduleFields &s = loadScheduleFields();
    const int n = noteStep(r, noteField);
    // Also keeps n - 1 from reaching slot 0, which is not a load step.
    if (n < 2)
        return {};
    return r.asString(s.LoadIncrement[n - 1]) + QStringLiteral("T to ") + r.asString(s.LoadIncrement[n]) +
           QStringLiteral("T");
}

// The load at the noted step with the symbol T: a note of 7, with "1.50" at step 7, gives "1.50T".
// A note that points to no step gives an empty text.
QString loadOf(const Record &r, int noteField)
{
    const int n = noteStep(r, noteField);
    return n ? r.asString(loadScheduleFields().LoadIncrement[n]) + QStringLiteral("T") : QString();
}

// Minutes between the ends of the two creep holds, when both are whole numbers.
QString extraMinutes(const Record &r)
{
    const LoadScheduleFields &s = loadScheduleFields();
    bool ok1 = false, ok2 = false;
    // Ends of "10" and "60" give "50". An empty field or one such as "7.5" is no whole number, and
    // the result is then empty.
    const int end1 = r.asString(s.AcceptCreep1TimeEnd).trimmed().toInt(&ok1);
    const int end2 = r.asString(s.AcceptCreep2TimeEnd).trimmed().toInt(&ok2);
    return ok1 && ok2 ? QString::number(end2 - end1) : QString();
}

// Builds the lines of one procedure; continuation lines take the level of the item they carry on.
class Lines {
public:
    // Leaves itemLevel_ alone, so a continuation placed right after a heading would take the level
    // of the item before that heading.
    void heading(const QString &text) { add(ProcedureLine::Role::Heading, {}, {text}, 0); }
    void item(const QString &number, const QStringList &pieces)
    {
        // The level is read from the dots in the number: "4." has one and is level 0; "4.1." has
        // two and is level 1. A bullet or a note letter has none and is level 1 as well.
        const int level = number.count(u'.') == 1 ? 0 : 1;
        add(ProcedureLine::Role::Item, number, pieces, level);
        itemLevel_ = level;
    }
    void more(const QStringList &pieces) { add(ProcedureLine::Role::Continuation, {}, pieces, itemLevel_); }
    // Moves the lines out, so it is the last call on a builder.
    std::vector<ProcedureLine> take() { return std::move(lines_); }

private:
    void add(ProcedureLine::Role role, const QString &number, const QStringList &pieces, int level)
    {
        ProcedureLine l;
        l.role = role;
        l.number = number;
        l.pieces = pieces;
        l.level = level;
        lines_.push_back(std::move(l));
    }
    std::vector<ProcedureLine> lines_;
    int itemLevel_ = 0;
};

} // namespace

// Empty pieces are dropped before joining, so a blank field leaves no double space. Number "4.1."
// with "Hold the load constant for", "10" and "minutes" reads "4.1. Hold the load constant for 10
// minutes".
QString ProcedureLine::text() const
{
    QStringList shown;
    if (!number.isEmpty())
        shown << number;
    for (const QString &p : pieces)
        if (!p.isEmpty())
            shown << p;
    return shown.join(u' ');
}

// A ground anchor has one procedure whatever its type. A soil nail needs the type Verification or
// Proof, and any other combination gives None, for which no lines are built.
ProcedureKind procedureKind(const QString &subject, const QString &type)
{
    if (subject == kGroundAnchor)
        return ProcedureKind::GroundAnchor;
    if (subject == kSoilNail) {
        if (type == QStringLiteral("Verification"))
            return ProcedureKind::SoilNailVerification;
        if (type == QStringLiteral("Proof"))
            return ProcedureKind::SoilNailProof;
    }
    return ProcedureKind::None;
}

ProcedureKind procedureKind(const Record &schedule)
{
    const LoadScheduleFields &s = loadScheduleFields();
    return procedureKind(schedule.asString(s.Subject), schedule.asString(s.Type));
}

// None gives an empty symbol, so callers need no test of their own before using it.
QString testLoadSymbol(ProcedureKind kind)
{
    switch (kind) {
    case ProcedureKind::SoilNailVerification:
    case ProcedureKind::SoilNailProof:
        return QStringLiteral("T");
    case ProcedureKind::GroundAnchor:
        return QStringLiteral("PTL");
    case ProcedureKind::None:
        break;
    }
    return {};
}

// The step counts from 1, as the notes do. The symbol is followed by the letter of each note that
// points to this step.
QString stepUnitText(const Record &schedule, int step, ProcedureKind kind)
{
    const LoadScheduleFields &s = loadScheduleFields();
    const QString load = schedule.asString(s.LoadIncrement[static_cast<size_t>(step)]);
    // A step without a load, or one at the alignment load, gets no symbol and no note letters.
    if (load.isEmpty() || load == QStringLiteral("AL"))
        return {};
    QString text = testLoadSymbol(kind) + u' ';
    // The three tests are independent, so one step can carry several letters: notes A and C both
    // on step 5 give "T ac" for a soil nail.
    if (noteStep(schedule, s.NoteA) == step)
        text += u'a';
    if (noteStep(schedule, s.NoteB) == step)
        text += u'b';
    if (noteStep(schedule, s.NoteC) == step)
        text += u'c';
    return text;
}

// Newlines stand between the lines only; an empty list gives an empty text.
QString procedureText(const std::vector<ProcedureLine> &lines)
{
    QStringList out;
    for (const ProcedureLine &l : lines)
        out << l.text();
    return out.join(u'\n');
}

std::vector<ProcedureLine> procedureLines(const Record &r)
{
    // Each kind has its own wording, so the kind is settled first and a schedule without one gives
    // an empty list.
    const ProcedureKind kind = procedureKind(r);
    if (kind == ProcedureKind::None)
        return {};
    const LoadScheduleFields &s = loadScheduleFields();
    // Values are taken as text and appear as the record gives them; a blank one simply disappears
    // from its sentence.
    const QString b1 = r.asString(s.AcceptCreep1TimeBeg), e1 = r.asString(s.AcceptCreep1TimeEnd);
    const QString b2 = r.asString(s.AcceptCreep2TimeBeg), e2 = r.asString(s.AcceptCreep2TimeEnd);
    const QString c1 = r.asString(s.AcceptCreep1), c2 = r.asString(s.AcceptCreep2);
    const QString elongation = r.asString(s.AcceptElongation);
    const QString alignment = r.asString(s.AlignmentLoad);
    // The reading times of a hold, then "and" the end of its acceptance span.
    const auto readings = [&](int hold, const QString &end) {
        QStringList p;
        // All sixteen slots are added, filled or not, because text() skips the empty ones. Times
        // 1, 2, 3 and an end of 10 read "1 2 3 and 10 minutes".
        for (int i = 1; i <= 16; ++i)
            p << r.asString(s.CreepTime[static_cast<size_t>(hold)][static_cast<size_t>(i)]);
        return p << QStringLiteral("and") << end << QStringLiteral("minutes");
    };
    // This and the next phrases are shared by several lines. Some stop in mid-sentence, and the
    // pieces that follow them in the item complete them, so a change of wording must still fit
    // each place of use.
    const QString exceeds = QStringLiteral("Total measured movement at the maximum test load minus the measured "
                                           "residual movement at the ending alignment load exceeds");
    const QString creepRate =
        QStringLiteral("the creep rate is linear or decreasing in time logarithmic scale from the");
    const QString apply = QStringLiteral(
        "Apply each load increment in less than 1 minute and hold for the length of time shown in the table. ");
    // Used for soil nails only and completed by spanTo with the two loads of the increment.
    const QString startFrom = QStringLiteral(
        "Start the observation period for the load hold when the pump starts to apply the load increment from");
    const QString plotFrom =
        QStringLiteral("Plot a creep curve as a function of the logarithm of time, showing the nail head movement from");
    const QString residual = QStringLiteral("Reduce the load to the ending alignment load and record the residual movement");
    const QString nailAt = QStringLiteral("Measure and record the nail head movement at:");

    Lines l;
    l.heading(QStringLiteral("Acceptance Criteria"));
    // The ground anchor procedure is complete within this block and returns from it; everything
    // after it concerns soil nails.
    if (kind == ProcedureKind::GroundAnchor) {
        const QString anchorAt = QStringLiteral("Measure and record the anchor end movement at:");
        l.item(QStringLiteral("1."), {exceeds, elongation});
        l.more({QStringLiteral("percent of the theoretical elastic elongation of the sum of the unbonded length and "
                               "the jacking length.")});
        l.item(QStringLiteral("2."), {QStringLiteral("Creep movement complies with one of the following:")});
        // The two bullets are alternatives, one per hold: the first uses the begin, end and limit
        // of hold 1, the second those of hold 2 with a condition on the creep rate added.
        l.item(QStringLiteral("•"),
               {QStringLiteral("For a "), e1, QStringLiteral("minute load hold, the creep movement measured from"), b1,
                QStringLiteral("to"), e1, QStringLiteral("minutes is less than"), c1, QStringLiteral("inch.")});
        l.item(QStringLiteral("•"),
               {QStringLiteral("For a "), e2, QStringLiteral("minute load hold, the creep movement measured from"), b2,
                QStringLiteral("to"), e2, QStringLiteral("minutes is less than"), c2, QStringLiteral("inch and")});
        // Carries on the second bullet's open "inch and", and takes its level because it directly
        // follows it.
        l.more({creepRate, b2, QStringLiteral("to the"), e2, QStringLiteral("minute reading.")});
        l.item(QStringLiteral("3."), {QStringLiteral("Pullout failure does not occur.")});
        // The type is printed as the record has it, in lower case, since the anchor kind accepts
        // any type: "Proof" gives "Conduct the proof test as follows:".
        l.heading(QStringLiteral("Conduct the ") + r.asString(s.Type).toLower() + QStringLiteral(" test as follows:"));
        l.item(QStringLiteral("1."), {QStringLiteral("Incrementally load and unload the anchor as shown in the table "
                                                     "and using the following Notes:")});
        l.more({QStringLiteral("TL = Test load shown")});
        l.more({QStringLiteral("AL = Alignment load = "), alignment, QStringLiteral("FTL")});
        // Only note A is explained for an anchor; the soil nail text below explains A, B and C.
        l.item(QStringLiteral("a"), {QStringLiteral("Maximum test load at load number:"), noteNumber(r, s.NoteA)});
        l.item(QStringLiteral("2."), {apply});
        l.item(QStringLiteral("3."), {QStringLiteral("Measure and record the applied test load and the anchor end "
                                                     "movement at each load increment.")});
        l.item(QStringLiteral("4."), {QStringLiteral("When applying the maximum test load:")});
        l.item(QStringLiteral("4.1."), {QStringLiteral("Hold the load constant for"), b1, QStringLiteral("minutes")});
        l.item(QStringLiteral("4.2."), {QStringLiteral("Start the observation period for the load hold when the pump "
                                                       "starts to apply the last load increment")});
        l.item(QStringLiteral("4.3."), {anchorAt});
        // The readings are a line of their own, tied to item 4.3 only by their position right
        // after it.
        l.more(readings(1, e1));
        l.item(QStringLiteral("4.4."), {plotFrom, b1, QStringLiteral("to"), b2, QStringLiteral("minutes")});
        l.item(QStringLiteral("5."), {QStringLiteral("If the movement measured from"), b1, QStringLiteral("to"), e1,
                                      QStringLiteral("minutes is greater than"), c1, QStringLiteral("inch:")});
        // The second hold continues the first, so only the difference is stated: ends of 10 and 60
        // minutes give "an additional 50 minutes".
        l.item(QStringLiteral("5.1."),
               {QStringLiteral("Hold the load constant for an additional"), extraMinutes(r), QStringLiteral("minutes")});
        l.item(QStringLiteral("5.2."), {anchorAt});
        l.more(readings(2, e2));
        l.item(QStringLiteral("5.3."), {QStringLiteral("Plot a creep curve as a function of the logarithm of time, "
                                                       "showing the anchor end movement from"),
                                        b2, QStringLiteral("to"), e2, QStringLiteral("minutes")});
        l.item(QStringLiteral("6."), {residual});
        return l.take();
    }

    const bool verification = kind == ProcedureKind::SoilNailVerification;
    // The word put into the explanations of notes b and c, which both soil nail kinds share.
    const QString test = verification ? QStringLiteral("verification") : QStringLiteral("proof");
    // Verification has a single creep criterion, proof a choice of two. Both branches end on an
    // open "inch and", which the shared creep rate line after them completes.
    if (verification) {
        l.item(QStringLiteral("1."), {QStringLiteral("The creep movement complies with the following:")});
        l.item(QStringLiteral("•"), {QStringLiteral("Creep movement measured from"), b1, QStringLiteral("to"), e1,
                                     QStringLiteral("minutes is less than"), c1, QStringLiteral("inch and")});
    } else {
        l.item(QStringLiteral("1."), {QStringLiteral("The creep movement complies with one of the following:")});
        l.item(QStringLiteral("•"), {QStringLiteral("Creep movement measured from"), b1, QStringLiteral("to"), e1,
                                     QStringLiteral("minutes is no more than"), c1, QStringLiteral("inch.")});
        l.item(QStringLiteral("•"), {QStringLiteral("Creep movement measured from"), b2, QStringLiteral("to"), e2,
                                     QStringLiteral("minutes is less than"), c2, QStringLiteral("inch and")});
    }
    l.more({creepRate, b1, QStringLiteral("to the"), e1, QStringLiteral("minute reading.")});
    l.item(QStringLiteral("2."), {exceeds, elongation});
    l.more({QStringLiteral("percent of the theoretical elastic elongation of the unbonded length.")});
    l.item(QStringLiteral("3."), {QStringLiteral("Pullout failure does not occur.")});
    // Only the heading and the first item differ here. The lines after the branches continue item
    // 1 of whichever branch ran, so that item has to stay last in both.
    if (verification) {
        l.heading(QStringLiteral("Conduct the verification test as follows"));
        l.item(QStringLiteral("1."), {QStringLiteral("Incrementally load test soil nail as shown in the table and "
                                                     "using the following Notes:")});
    } else {
        l.heading(QStringLiteral("Conduct the proof test as follows:"));
        l.item(QStringLiteral("1."), {QStringLiteral("Incrementally load the test soil nail as shown in the table and "
                                                     "using the following Notes:")});
    }
    l.more({QStringLiteral("T = Test load")});
    l.more({QStringLiteral("AL = Alignment load = "), alignment, QStringLiteral("T")});
    // The letters are the ones stepUnitText sets beside the load steps, so the two must be changed
    // together.
    l.item(QStringLiteral("a"), {QStringLiteral("Creep test at load number:"), noteNumber(r, s.NoteA)});
    l.item(QStringLiteral("b"), {QStringLiteral("Acceptance test load for ") + test + QStringLiteral(" test at load number:"),
                                 noteNumber(r, s.NoteB)});
    l.item(QStringLiteral("c"), {QStringLiteral("Maximum test load for ") + test + QStringLiteral(" test at load number:"),
                                 noteNumber(r, s.NoteC)});
    l.item(QStringLiteral("2."), {apply});
    l.item(QStringLiteral("3."), {QStringLiteral("Measure and record the applied test load and the nail head movement "
                                                 "at each load increment.")});
    l.item(QStringLiteral("4."), {QStringLiteral("During the creep test:")});
    l.item(QStringLiteral("4.1."), {QStringLiteral("Hold the load constant for"), e1, QStringLiteral("minutes")});
    // With note A on step 5 and loads of 0.75 and 1.00 at steps 4 and 5, the sentence ends "from
    // 0.75T to 1.00T".
    l.item(QStringLiteral("4.2."), {startFrom, spanTo(r, s.NoteA)});
    l.item(QStringLiteral("4.3."), {nailAt});
    l.more(readings(1, e1));
    l.item(QStringLiteral("4.4."), {plotFrom, b1, QStringLiteral("to"), e2, QStringLiteral("minutes")});
    // The kinds part here: verification raises the load to the step of note B and holds it there,
    // while proof prolongs the hold it is already in.
    if (verification) {
        l.item(QStringLiteral("5."), {QStringLiteral("If the movement measured from"), b1, QStringLiteral("to"), e2,
                                      QStringLiteral("minutes is less than"), c1, QStringLiteral("inch:")});
        // Names the load itself, not the step number: note B on a step with "1.50" gives "Increase
        // the load incrementally to 1.50T".
        l.item(QStringLiteral("5.1."), {QStringLiteral("Increase the load incrementally to"), loadOf(r, s.NoteB)});
        l.item(QStringLiteral("5.2."), {QStringLiteral("Hold the load constant for"), e2, QStringLiteral("minutes")});
        // The same phrase as in 4.2, now with the increment that leads to note B's step.
        l.item(QStringLiteral("5.3."), {startFrom, spanTo(r, s.NoteB)});
        l.item(QStringLiteral("5.4."), {nailAt});
        l.more(readings(2, e2));
        // The item number 5.4 stands twice in the program's text.
        l.item(QStringLiteral("5.4."), {residual});
        // The opposite outcome to item 5: the movement reached the limit of hold 1, so the test is
        // unloaded instead of carried further.
        l.item(QStringLiteral("6."), {QStringLiteral("If the movement measured from "), b1, QStringLiteral("to"), e1,
                                      QStringLiteral("minutes is"), c1,
                                      QStringLiteral("inch or greater, reduce the load to the ending alignment load.")});
    } else {
        l.item(QStringLiteral("5."), {QStringLiteral("If the movement measured from"), b1, QStringLiteral("to"), e2,
                                      QStringLiteral("minutes is greater than"), c1, QStringLiteral("inch:")});
        // Stated as a difference, as for the anchor, because the load does not change between the
        // two holds. If either end is not a whole number, the figure is left out of the sentence.
        l.item(QStringLiteral("5.1."),
               {QStringLiteral("Hold the load constant for an additional"), extraMinutes(r), QStringLiteral("minutes")});
        l.item(QStringLiteral("5.2."), {nailAt});
        // Readings of hold 2, closed by the end of its own acceptance span.
        l.more(readings(2, e2));
        l.item(QStringLiteral("5.3."), {plotFrom, b2, QStringLiteral("to"), e2, QStringLiteral("minutes")});
        l.item(QStringLiteral("6."), {residual});
    }
    return l.take();
}

} // namespace Dorvo
