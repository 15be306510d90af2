// The written procedure of a load schedule and the unit texts beside its steps.
#include "libraries/DataLoads.h"
#include "libraries/ProcedureText.h"
#include "model/Common.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace Dorvo;
using namespace Dorvo::Test;

using Fields = std::vector<std::pair<QString, QString>>;
// Fields has to be a known metatype before addColumn<Fields>() and QFETCH can carry it through a
// test table. The macro takes one argument, so it needs the alias: the comma inside
// std::pair<QString, QString> would split the type in two.
Q_DECLARE_METATYPE(Fields)

namespace {

// Values both creep holds share in the schedules below.
Fields withHolds(Fields f)
{
    // The first hold is read at 1, 2, 3, 5 and 6 minutes and ends at 10; the second is read at 15,
    // 20, 30 and 50 and ends at 60. The end times come from the Accept... fields, not from the
    // reading times, which is why the expected texts read "1 2 3 5 6 and 10 minutes". The 50
    // additional minutes in the proof texts are 60 - 10.
    const Fields holds = {{"Creep1Time01", "1"},         {"Creep1Time02", "2"},         {"Creep1Time03", "3"},
                          {"Creep1Time04", "5"},         {"Creep1Time05", "6"},         {"Creep2Time01", "15"},
                          {"Creep2Time02", "20"},        {"Creep2Time03", "30"},        {"Creep2Time04", "50"},
                          {"AcceptCreep1TimeBeg", "1"},  {"AcceptCreep1TimeEnd", "10"}, {"AcceptCreep1", "0.04"},
                          {"AcceptCreep2TimeBeg", "6"},  {"AcceptCreep2TimeEnd", "60"}, {"AcceptCreep2", "0.08"},
                          {"AcceptElongation", "80"}};
    // Plain append with no check for names already in f, so a schedule passed in must not set
    // these fields itself. Tests that need other hold values change them afterwards through
    // with().
    f.insert(f.end(), holds.begin(), holds.end());
    return f;
}

// Turns a list of loads into numbered step fields. Steps count from 1 while the list counts from
// 0, so loads[0] becomes step 1. The note fields use the same step numbers: in the verification
// schedule NoteA = 7 means loads[6], which is 1.50.
Fields increments(const QStringList &loads)
{
    Fields f;
    for (int i = 0; i < loads.size(); ++i)
        f.push_back({familyName(QStringLiteral("LoadIncrement"), i + 1), loads[i]});
    return f;
}

// Takes a by value and returns the extended copy, leaving the caller's lists alone. Duplicate
// names would both stay in the result; use with() where a value has to be replaced.
Fields join(Fields a, const Fields &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Later values replace earlier ones of the same field.
Fields with(Fields base, const Fields &changes)
{
    // Changes are applied in order, so when a name occurs twice in changes the last one wins. A
    // name the base lacks is appended, which lets a row add a field such as Creep1Time16 to a
    // stock schedule. An empty value is stored as an empty text and does not remove the field.
    for (const auto &c : changes) {
        auto it = std::find_if(base.begin(), base.end(), [&](const auto &p) { return p.first == c.first; });
        if (it != base.end())
            it->second = c.second;
        else
            base.push_back(c);
    }
    return base;
}

// Ten steps: the alignment load is step 1, 0.25 to 2.00 are steps 2 to 9, and the closing
// alignment load is step 10. NoteA points at 1.50 (step 7), NoteB and NoteC at 2.00 (step 9). Many
// rows below derive their expected loads from this numbering, so inserting a step here shifts
// them.
Fields soilNailVerification()
{
    return withHolds(join({{"Subject", "Soil Nail"},
                           {"Type", "Verification"},
                           {"Name", "SN Verification"},
                           {"Source", "Std Specs"},
                           {"NoteA", "7"},
                           {"NoteB", "9"},
                           {"NoteC", "9"},
                           {"AlignmentLoad", "0.05"}},
                          increments({"AL", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "1.75", "2.00", "AL"})));
}

// Eight steps, ending with the alignment load at step 8. The three notes all point at step 7, the
// 1.50 load, so in this schedule the creep test and the maximum load fall on the same step.
Fields soilNailProof()
{
    return withHolds(join({{"Subject", "Soil Nail"},
                           {"Type", "Proof"},
                           {"Name", "SN Proof"},
                           {"Source", "Std Specs"},
                           {"NoteA", "7"},
                           {"NoteB", "7"},
                           {"NoteC", "7"},
                           {"AlignmentLoad", "0.05"}},
                          increments({"AL", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "AL"})));
}

Fields groundAnchorPerformance()
{
    return withHolds(join({{"Subject", "Ground Anchor"},
                           {"Type", "Performance"},
                           {"Name", "GA Performance"},
                           {"Source", "Std Specs"},
                           {"NoteA", "20"},
                           {"AlignmentLoad", "0.10"}},
                          increments({"AL", "0.25", "AL", "0.25", "0.50", "AL", "0.25", "0.50", "0.75", "AL",
                                      "0.25", "0.50", "0.75", "1.00", "AL", "0.25", "0.50", "0.75", "1.00", "1.33",
                                      "AL"})));
}

// A library holding one schedule, current.
struct OneSchedule {
    // Builds the data set in memory from the given fields. The explicit constructor keeps a Fields
    // list from turning into a library unnoticed.
    explicit OneSchedule(const Fields &f)
    {
        // The data set has to exist before a record can be added, and first() then puts the cursor
        // on the single record, because record() reads whichever one is current.
        loads.ClientDataSetLoads.createDataSet();
        addRecord(loads.ClientDataSetLoads, f);
        loads.ClientDataSetLoads.first();
    }
    Record record() const { return loads.ClientDataSetLoads.currentRecord(); }
    TDataModuleLoads loads;
};

// Reduces the lines to their texts and drops the role, so a wrong role goes unnoticed by tests
// that use this helper. choiceOfProcedure() works on procedureLines() directly because it needs
// the role to find the heading.
QStringList lineTexts(const Record &r)
{
    QStringList out;
    for (const ProcedureLine &l : procedureLines(r))
        out << l.text();
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it from the slot of the same name ending in
// _data, once per row. Renaming one of a pair without the other leaves the test without its table.
// Each row builds its own OneSchedule, so no state passes between rows.
class TestProcedureText : public QObject {
    Q_OBJECT
private slots:
    void wholeText_data();
    void wholeText();
    void choiceOfProcedure_data();
    void choiceOfProcedure();
    void computedPieces_data();
    void computedPieces();
    void stepUnitTexts_data();
    void stepUnitTexts();
};

// One complete text for each of the three procedures. The texts are compared to the character,
// including double blanks such as the one in "=  0.05 T" and the trailing blank of step 2, so an
// editor that tidies blanks inside these strings breaks the test.
void TestProcedureText::wholeText_data()
{
    QTest::addColumn<Fields>("schedule");
    QTest::addColumn<QStringList>("expected");

    // The spans come from the step before a note and the note's own step. NoteA = 7 gives steps 6
    // and 7, "1.25T to 1.50T"; NoteB = 9 gives steps 8 and 9, "1.75T to 2.00T". Step 5.1 takes its
    // target, 2.00T, from NoteB as well.
    QTest::newRow("soil nail verification") << soilNailVerification() << QStringList{
        "Acceptance Criteria",
        "1. The creep movement complies with the following:",
        "• Creep movement measured from 1 to 10 minutes is less than 0.04 inch and",
        "the creep rate is linear or decreasing in time logarithmic scale from the 1 to the 10 minute reading.",
        "2. Total measured movement at the maximum test load minus the measured residual movement at the ending "
        "alignment load exceeds 80",
        "percent of the theoretical elastic elongation of the unbonded length.",
        "3. Pullout failure does not occur.",
        "Conduct the verification test as follows",
        "1. Incrementally load test soil nail as shown in the table and using the following Notes:",
        "T = Test load",
        "AL = Alignment load =  0.05 T",
        "a Creep test at load number: 7",
        "b Acceptance test load for verification test at load number: 9",
        "c Maximum test load for verification test at load number: 9",
        "2. Apply each load increment in less than 1 minute and hold for the length of time shown in the table. ",
        "3. Measure and record the applied test load and the nail head movement at each load increment.",
        "4. During the creep test:",
        "4.1. Hold the load constant for 10 minutes",
        "4.2. Start the observation period for the load hold when the pump starts to apply the load increment from "
        "1.25T to 1.50T",
        "4.3. Measure and record the nail head movement at:",
        "1 2 3 5 6 and 10 minutes",
        "4.4. Plot a creep curve as a function of the logarithm of time, showing the nail head movement from 1 to 60 "
        "minutes",
        "5. If the movement measured from 1 to 60 minutes is less than 0.04 inch:",
        "5.1. Increase the load incrementally to 2.00T",
        "5.2. Hold the load constant for 60 minutes",
        "5.3. Start the observation period for the load hold when the pump starts to apply the load increment from "
        "1.75T to 2.00T",
        "5.4. Measure and record the nail head movement at:",
        "15 20 30 50 and 60 minutes",
        "5.4. Reduce the load to the ending alignment load and record the residual movement",
        "6. If the movement measured from  1 to 10 minutes is 0.04 inch or greater, reduce the load to the ending "
        "alignment load."};

    // Unlike the verification text, this one offers two creep criteria, and the second uses the
    // AcceptCreep2 fields: 6 to 60 minutes and 0.08 inch. The load is not raised after the first
    // hold; it is held on for 60 - 10 = 50 minutes, so no span to NoteB appears.
    QTest::newRow("soil nail proof") << soilNailProof() << QStringList{
        "Acceptance Criteria",
        "1. The creep movement complies with one of the following:",
        "• Creep movement measured from 1 to 10 minutes is no more than 0.04 inch.",
        "• Creep movement measured from 6 to 60 minutes is less than 0.08 inch and",
        "the creep rate is linear or decreasing in time logarithmic scale from the 1 to the 10 minute reading.",
        "2. Total measured movement at the maximum test load minus the measured residual movement at the ending "
        "alignment load exceeds 80",
        "percent of the theoretical elastic elongation of the unbonded length.",
        "3. Pullout failure does not occur.",
        "Conduct the proof test as follows:",
        "1. Incrementally load the test soil nail as shown in the table and using the following Notes:",
        "T = Test load",
        "AL = Alignment load =  0.05 T",
        "a Creep test at load number: 7",
        "b Acceptance test load for proof test at load number: 7",
        "c Maximum test load for proof test at load number: 7",
        "2. Apply each load increment in less than 1 minute and hold for the length of time shown in the table. ",
        "3. Measure and record the applied test load and the nail head movement at each load increment.",
        "4. During the creep test:",
        "4.1. Hold the load constant for 10 minutes",
        "4.2. Start the observation period for the load hold when the pump starts to apply the load increment from "
        "1.25T to 1.50T",
        "4.3. Measure and record the nail head movement at:",
        "1 2 3 5 6 and 10 minutes",
        "4.4. Plot a creep curve as a function of the logarithm of time, showing the nail head movement from 1 to 60 "
        "minutes",
        "5. If the movement measured from 1 to 60 minutes is greater than 0.04 inch:",
        "5.1. Hold the load constant for an additional 50 minutes",
        "5.2. Measure and record the nail head movement at:",
        "15 20 30 50 and 60 minutes",
        "5.3. Plot a creep curve as a function of the logarithm of time, showing the nail head movement from 6 to 60 "
        "minutes",
        "6. Reduce the load to the ending alignment load and record the residual movement"};

    // The elongation criterion comes first here and adds the jacking length. The alignment load
    // prints as 0.10 with its closing zero, unlike the creep limit, which a later row expects in
    // its shortest form. Step 4.2 speaks of the last load increment and therefore names no loads.
    QTest::newRow("ground anchor") << groundAnchorPerformance() << QStringList{
        "Acceptance Criteria",
        "1. Total measured movement at the maximum test load minus the measured residual movement at the ending "
        "alignment load exceeds 80",
        "percent of the theoretical elastic elongation of the sum of the unbonded length and the jacking length.",
        "2. Creep movement complies with one of the following:",
        "• For a  10 minute load hold, the creep movement measured from 1 to 10 minutes is less than 0.04 inch.",
        "• For a  60 minute load hold, the creep movement measured from 6 to 60 minutes is less than 0.08 inch and",
        "the creep rate is linear or decreasing in time logarithmic scale from the 6 to the 60 minute reading.",
        "3. Pullout failure does not occur.",
        "Conduct the performance test as follows:",
        "1. Incrementally load and unload the anchor as shown in the table and using the following Notes:",
        "TL = Test load shown",
        "AL = Alignment load =  0.10 FTL",
        "a Maximum test load at load number: 20",
        "2. Apply each load increment in less than 1 minute and hold for the length of time shown in the table. ",
        "3. Measure and record the applied test load and the anchor end movement at each load increment.",
        "4. When applying the maximum test load:",
        "4.1. Hold the load constant for 1 minutes",
        "4.2. Start the observation period for the load hold when the pump starts to apply the last load increment",
        "4.3. Measure and record the anchor end movement at:",
        "1 2 3 5 6 and 10 minutes",
        "4.4. Plot a creep curve as a function of the logarithm of time, showing the nail head movement from 1 to 6 "
        "minutes",
        "5. If the movement measured from 1 to 10 minutes is greater than 0.04 inch:",
        "5.1. Hold the load constant for an additional 50 minutes",
        "5.2. Measure and record the anchor end movement at:",
        "15 20 30 50 and 60 minutes",
        "5.3. Plot a creep curve as a function of the logarithm of time, showing the anchor end movement from 6 to 60 "
        "minutes",
        "6. Reduce the load to the ending alignment load and record the residual movement"};
}

// Checks the line list and the joined text on the same schedule.
void TestProcedureText::wholeText()
{
    QFETCH(Fields, schedule);
    QFETCH(QStringList, expected);
    OneSchedule lib(schedule);
    // The list is compared first because its failure message names the index of the first
    // differing line, which the single joined text cannot do.
    QCOMPARE(lineTexts(lib.record()), expected);
    // The lines are joined by a bare line feed with none after the last one, since join() puts
    // separators only between items.
    QCOMPARE(procedureText(procedureLines(lib.record())), expected.join(u'\n'));
}

// The kind travels as an int, so the enum needs no metatype of its own. A row without a procedure
// expects None, an empty symbol and an empty title together.
void TestProcedureText::choiceOfProcedure_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("title"); // the heading that opens the conduct part, empty without a procedure

    const int none = int(ProcedureKind::None);
    QTest::newRow("soil nail verification") << "Soil Nail" << "Verification"
                                            << int(ProcedureKind::SoilNailVerification) << "T"
                                            << "Conduct the verification test as follows";
    QTest::newRow("soil nail proof") << "Soil Nail" << "Proof" << int(ProcedureKind::SoilNailProof) << "T"
                                     << "Conduct the proof test as follows:";
    // A soil nail has a procedure for just two types, and Performance is not one of them. The
    // ground anchor rows differ: any type tried there, even "Odd", gives the same kind, and the
    // type enters the heading in lower case.
    QTest::newRow("soil nail performance") << "Soil Nail" << "Performance" << none << "" << "";
    QTest::newRow("ground anchor proof") << "Ground Anchor" << "Proof" << int(ProcedureKind::GroundAnchor) << "PTL"
                                         << "Conduct the proof test as follows:";
    QTest::newRow("ground anchor verification") << "Ground Anchor" << "Verification"
                                                << int(ProcedureKind::GroundAnchor) << "PTL"
                                                << "Conduct the verification test as follows:";
    QTest::newRow("ground anchor of any type") << "Ground Anchor" << "Odd" << int(ProcedureKind::GroundAnchor)
                                               << "PTL" << "Conduct the odd test as follows:";
    // Neither name is folded to one case before comparing: "soil nail" and "proof" each lead to no
    // procedure although the other field is spelled as expected.
    QTest::newRow("subject compared exactly") << "soil nail" << "Proof" << none << "" << "";
    QTest::newRow("type compared exactly") << "Soil Nail" << "proof" << none << "" << "";
    QTest::newRow("no subject") << "" << "" << none << "" << "";
}

void TestProcedureText::choiceOfProcedure()
{
    QFETCH(QString, subject);
    QFETCH(QString, type);
    QFETCH(int, kind);
    QFETCH(QString, symbol);
    QFETCH(QString, title);
    // Only Subject and Type change; loads, notes and holds stay those of the proof schedule. A
    // different result can therefore come from these two fields alone.
    OneSchedule lib(with(soilNailProof(), {{"Subject", subject}, {"Type", type}}));
    QCOMPARE(int(procedureKind(lib.record())), kind);
    QCOMPARE(testLoadSymbol(procedureKind(lib.record())), symbol);
    const auto lines = procedureLines(lib.record());
    // The text has two headings, and the filter skips the one above the criteria. Without a
    // procedure the loop finds nothing and heading stays a null string, which QCOMPARE treats as
    // equal to the empty title.
    QString heading;
    for (const ProcedureLine &l : lines)
        if (l.role == ProcedureLine::Role::Heading && l.text() != QStringLiteral("Acceptance Criteria"))
            heading = l.text();
    QCOMPARE(heading, title);
    // No procedure has to mean no lines at all, not even the acceptance criteria, which the loop
    // above would have skipped silently.
    QCOMPARE(lines.empty(), title.isEmpty());
}

// Each row changes a few fields of a stock schedule and looks at one line of the result. The rows
// cover the values worked out from the fields: note numbers, load spans, target loads, additional
// minutes and reading times.
void TestProcedureText::computedPieces_data()
{
    QTest::addColumn<Fields>("schedule");
    QTest::addColumn<QString>("lineStart"); // the first line beginning so
    QTest::addColumn<QString>("expected");

    // These openings carry no blank at the end. When a value cannot be worked out the line has to
    // stop right there, so the opening itself is the expected text and a stray trailing blank
    // fails the row.
    const QString creepAt = QStringLiteral("a Creep test at load number:");
    const QString from42 = QStringLiteral(
        "4.2. Start the observation period for the load hold when the pump starts to apply the load increment from");
    const QString from53 = QStringLiteral(
        "5.3. Start the observation period for the load hold when the pump starts to apply the load increment from");
    const QString extra = QStringLiteral("5.1. Hold the load constant for an additional");

    QTest::newRow("note A on step 0 shows no number") << with(soilNailVerification(), {{"NoteA", "0"}}) << creepAt
                                                      << creepAt;
    QTest::newRow("note A on step 0 shows no span") << with(soilNailVerification(), {{"NoteA", "0"}}) << "4.2."
                                                    << from42;
    QTest::newRow("empty note A shows no span") << with(soilNailVerification(), {{"NoteA", ""}}) << "4.2." << from42;
    // The longest schedule here fills 21 steps and 22 lies beyond them. The number is dropped from
    // the note line just as it is for 0, not printed as given.
    QTest::newRow("note A past the last step") << with(soilNailVerification(), {{"NoteA", "22"}}) << creepAt
                                               << creepAt;
    // Step 1 is a valid note, so its number is shown in the next row, but a span needs the load of
    // the step before and there is no step 0.
    QTest::newRow("note A on step 1 has no step before it")
        << with(soilNailVerification(), {{"NoteA", "1"}}) << "4.2." << from42;
    QTest::newRow("note A on step 1 still names it") << with(soilNailVerification(), {{"NoteA", "1"}}) << creepAt
                                                     << creepAt + " 1";
    // NoteA = 6 takes steps 5 and 6 of the verification schedule, 1.00 and 1.25. In the next row
    // NoteB = 3 takes steps 2 and 3, 0.25 and 0.50, which shows that 4.2 follows NoteA and 5.3
    // follows NoteB.
    QTest::newRow("span to note A") << with(soilNailVerification(), {{"NoteA", "6"}}) << "4.2."
                                    << from42 + " 1.00T to 1.25T";
    QTest::newRow("span to note B") << with(soilNailVerification(), {{"NoteB", "3"}}) << "5.3."
                                    << from53 + " 0.25T to 0.50T";
    QTest::newRow("span from an alignment step") << with(soilNailVerification(), {{"NoteB", "2"}}) << "5.3."
                                                 << from53 + " ALT to 0.25T";
    QTest::newRow("load of note B") << with(soilNailVerification(), {{"NoteB", "5"}}) << "5.1."
                                    << "5.1. Increase the load incrementally to 1.00T";
    QTest::newRow("no load without note B") << with(soilNailVerification(), {{"NoteB", "-1"}}) << "5.1."
                                            << "5.1. Increase the load incrementally to";
    QTest::newRow("extra minutes") << soilNailProof() << "5.1." << extra + " 50 minutes";
    // An empty end time must not count as 0, which would give 0 - 10 = -10 minutes. The number is
    // left out and the sentence stays otherwise complete.
    QTest::newRow("extra minutes without a second end")
        << with(soilNailProof(), {{"AcceptCreep2TimeEnd", ""}}) << "5.1." << extra + " minutes";
    // The difference is taken from the fields and is not a fixed 50: 15 - 5 = 10.
    QTest::newRow("extra minutes of a ground anchor")
        << with(groundAnchorPerformance(), {{"AcceptCreep1TimeEnd", "5"}, {"AcceptCreep2TimeEnd", "15"}}) << "5.1."
        << extra + " 10 minutes";
    // "1." would pass a decimal parser as 1 and give 59 additional minutes. Such a text counts as
    // no number here, so the minutes are left out.
    QTest::newRow("extra minutes need whole numbers")
        << with(soilNailProof(), {{"AcceptCreep1TimeEnd", "1."}}) << "5.1." << extra + " minutes";
    // An empty time leaves no double blank, and the list does not stop at it. Times keep their
    // field order and are not sorted: 99 from Creep1Time16 stands after 6 and before the end time
    // 10. The start "1 " has a trailing blank to pass over the numbered lines beginning "1.".
    QTest::newRow("readings skip empty times")
        << with(soilNailProof(), {{"Creep1Time02", ""}, {"Creep1Time16", "99"}}) << "1 "
        << "1 3 5 6 99 and 10 minutes";
    // With no times the line begins directly with "and", without a leading blank.
    QTest::newRow("readings without times") << with(soilNailProof(), {{"Creep2Time01", ""}, {"Creep2Time02", ""},
                                                                       {"Creep2Time03", ""}, {"Creep2Time04", ""}})
                                            << "and" << "and 60 minutes";
    QTest::newRow("ground anchor proof title") << with(groundAnchorPerformance(), {{"Type", "Proof"}}) << "Conduct"
                                               << "Conduct the proof test as follows:";
    QTest::newRow("creep limit in its shortest form") << with(soilNailProof(), {{"AcceptCreep1", "0.1"}}) << "5."
                                                      << "5. If the movement measured from 1 to 60 minutes is greater "
                                                         "than 0.1 inch:";
}

// Finds the one line a row is about, then compares it whole.
void TestProcedureText::computedPieces()
{
    QFETCH(Fields, schedule);
    QFETCH(QString, lineStart);
    QFETCH(QString, expected);
    OneSchedule lib(schedule);
    const QStringList lines = lineTexts(lib.record());
    QString found;
    // A start has to end at a word boundary: "5." matches "5. If the movement" but not "5.1.
    // Hold". A start that is the whole line also counts, as for a note without its number, and one
    // that already ends in a blank is taken as it is. If nothing matches, found stays empty and
    // the comparison fails, since each row expects some text.
    for (const QString &l : lines)
        if (l.startsWith(lineStart + u' ') || l == lineStart || (lineStart.endsWith(u' ') && l.startsWith(lineStart))) {
            found = l;
            break;
        }
    QCOMPARE(found, expected);
}

// The unit is the symbol, a blank, then the letters of the notes on that step. The blank stays
// when no letter follows, hence "T ". Alignment steps and steps without a load show an empty text.
void TestProcedureText::stepUnitTexts_data()
{
    QTest::addColumn<Fields>("schedule");
    QTest::addColumn<QStringList>("units"); // steps 1..10

    QTest::newRow("soil nail, notes a and b on one step")
        << with(soilNailVerification(), {{"NoteA", "6"}, {"NoteB", "6"}, {"NoteC", "9"}})
        << QStringList{"", "T ", "T ", "T ", "T ", "T ab", "T ", "T ", "T c", ""};
    // Letters of notes that share a step run together in the order a, b, c.
    QTest::newRow("all three notes on one step")
        << with(soilNailProof(), {{"NoteA", "3"}, {"NoteB", "3"}, {"NoteC", "3"}})
        << QStringList{"", "T ", "T abc", "T ", "T ", "T ", "T ", "", "", ""};
    // Steps 1, 3, 6 and 10 are returns to the alignment load and stay empty. NoteA = 5 marks the
    // 0.50 load. The row covers ten of the schedule's 21 steps.
    QTest::newRow("ground anchor") << with(groundAnchorPerformance(), {{"NoteA", "5"}})
                                   << QStringList{"", "PTL ", "", "PTL ", "PTL a", "", "PTL ", "PTL ", "PTL ", ""};
    QTest::newRow("notes off the table point nowhere")
        << with(soilNailProof(), {{"NoteA", "0"}, {"NoteB", "22"}, {"NoteC", ""}})
        << QStringList{"", "T ", "T ", "T ", "T ", "T ", "T ", "", "", ""};
    // Steps 1 and 8 are the proof schedule's alignment loads and step 10 has no load. A note there
    // does not bring out a letter without a symbol.
    QTest::newRow("a note on an alignment step shows nothing")
        << with(soilNailProof(), {{"NoteA", "1"}, {"NoteB", "8"}, {"NoteC", "10"}})
        << QStringList{"", "T ", "T ", "T ", "T ", "T ", "T ", "", "", ""};
    // An empty step 5 does not end the schedule: step 6 still gets its unit and c, and step 7
    // keeps a and b from the stock schedule.
    QTest::newRow("a step after a gap") << with(soilNailProof(), {{"LoadIncrement05", ""}, {"NoteC", "6"}})
                                        << QStringList{"", "T ", "T ", "T ", "", "T c", "T ab", "", "", ""};
}

// Asks for each step by its number, so the loop counts from 1. The kind is worked out once and
// passed in, as stepUnitText() takes it from the caller.
void TestProcedureText::stepUnitTexts()
{
    QFETCH(Fields, schedule);
    QFETCH(QStringList, units);
    OneSchedule lib(schedule);
    const Record r = lib.record();
    const ProcedureKind kind = procedureKind(r);
    QStringList shown;
    for (int i = 1; i <= units.size(); ++i)
        shown << stepUnitText(r, i, kind);
    QCOMPARE(shown, units);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProcedureText)
#include "tst_procedure_text.moc"
