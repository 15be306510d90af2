/*
 * Gathers a record's calculated evaluation into plain strings ready for display. Texts and
 * equations go through the data module's display rules and get plain line feeds, while result
 * words and the conclusion are taken from the record as stored. Nothing is evaluated again here,
 * apart from the calibration age, which is worked out from two dates. Empty fields stay empty
 * strings, so the caller can tell what is missing.
 */
#include "session/SummaryText.h"
#include "evaluation/ResultWords.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"

namespace Dorvo {

QString elongationSpecText()
{
    return QStringLiteral("Total measured movement at the maximum test load minus the measured residual movement at the "
                          "ending alignment load must be between ") +
           formatFloat(80, QStringLiteral("0")) + QStringLiteral(" percent and ") +
           formatFloat(140, QStringLiteral("0")) +
           QStringLiteral(" percent of the theoretical elastic elongation of the sum of the unbonded length and the "
                          "jacking length.");
}

QString calibrationAgeLine(const QDate &calibration, const QDate &test)
{
    if (!calibration.isValid() || !test.isValid())
        return QString();
    if (calibration > test)
        return QStringLiteral("Calibration date is after the test date.");
    const qint64 days = calibration.daysTo(test);
    // Exactly 365 days gives no line; 366 days does, which includes a full year that spans a leap
    // day.
    if (days > 365)
        return QStringLiteral("Calibration is %1 days older than the test.").arg(days);
    return QString();
}

QString plainLines(QString text)
{
    // The pair becomes one line feed first; a carriage return left over elsewhere is then dropped
    // without adding a break.
    text.replace(kLineBreak, QStringLiteral("\n"));
    text.remove(u'\r');
    return text;
}

SummaryText summaryText(const TDataModuleDorvo &data, const Record &rec)
{
    const TestFields &f = testFields();
    SummaryText s;
    s.shown = !rec.asString(f.TestSubject).isEmpty() && !rec.asString(f.TestType).isEmpty() &&
              !rec.asString(f.LoadScheduleSource).isEmpty() && !rec.asString(f.LoadScheduleName).isEmpty();
    const auto text = [&](int field) { return plainLines(data.displayText(rec, field)); };

    s.pullout.spec = kPulloutLabel;
    s.pullout.error = text(f.CalcSummaryPulloutError);
    s.pullout.equation = text(f.CalcSummaryPulloutEquation);
    s.pullout.word = rec.asString(f.CalcSummaryPulloutResult);

    // Criteria count from 1, as in the record's fields, so element 0 of the array stays empty.
    for (size_t i = 1; i <= 3; ++i) {
        s.creep[i].spec = text(f.CalcSummaryCreepSpec[i]);
        s.creep[i].error = text(f.CalcSummaryCreepError[i]);
        s.creep[i].equation = text(f.CalcSummaryCreepEquation[i]);
        s.creep[i].word = rec.asString(f.CalcSummaryCreepResultN[i]);
    }
    s.creepWarning = data.displayText(rec, f.CalcCreepWarning);
    s.creepWord = rec.asString(f.CalcSummaryCreepResult);

    s.elongation.spec = elongationSpecText();
    s.elongation.error = text(f.CalcSummaryElongationError);
    s.elongation.word = rec.asString(f.CalcSummaryElongationResult);
    for (size_t i = 1; i <= 5; ++i)
        s.elongationEquation[i] = text(f.CalcSummaryElongationEquation[i]);
    const QString unit = data.thou() ? QStringLiteral(" thou") : QStringLiteral(" in");
    const QString dm = data.displayText(rec, f.CalcSummaryElongationDeltaM);
    const QString dt = data.displayText(rec, f.CalcSummaryElongationDeltaT);
    // The unit is added only to a value that exists, so a missing movement does not show as a bare
    // " in" or " thou".
    s.elongationDeltaM = dm.isEmpty() ? dm : dm + unit;
    s.elongationDeltaT = dt.isEmpty() ? dt : dt + unit;

    s.conclusion = rec.asString(f.CalcSummaryConclusion);
    // Compares the stored word, not a display text, with the NG constant; the creep and elongation
    // texts are filled in regardless.
    s.pulloutFailed = s.pullout.word == kResultNG;
    s.calibrationAge = calibrationAgeLine(rec.asDate(f.EquipmentCalibrationDate), rec.asDate(f.TestDate));
    return s;
}

} // namespace Dorvo
