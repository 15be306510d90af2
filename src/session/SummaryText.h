// The texts of a test's evaluation as the summary panel and the test report show
// them: each check's wording, equation or missing-data text and result word, the
// conclusion and the calibration-age line. Plain values, no window code.
#pragma once

#include <QDate>
#include <QString>

#include <array>

namespace Dorvo {

class Record;
class TDataModuleDorvo;

struct SummaryCheck {
    QString spec;     // the criterion's wording
    QString error;    // missing-data text; when set it stands in place of the equation
    QString equation;
    QString word;     // "OK", "NG", "WARNING" or empty
};

struct SummaryText {
    // The summary is shown only for a test with subject, type and load schedule.
    bool shown = false;
    SummaryCheck pullout;
    std::array<SummaryCheck, 4> creep; // criteria 1 ... 3
    QString creepWarning;
    QString creepWord;
    SummaryCheck elongation;
    std::array<QString, 6> elongationEquation; // 1 ... 5
    QString elongationDeltaM, elongationDeltaT; // with the movement unit
    QString conclusion;
    QString calibrationAge;
    // A pullout failure ends the evaluation: creep and elongation are not shown.
    bool pulloutFailed = false;
};

inline const QString kPulloutLabel = QStringLiteral("Record the failure load if pullout occurs. ");

// The elongation criterion, the same for every test.
QString elongationSpecText();

// The line shown when the calibration is older than a year or after the test; empty otherwise.
QString calibrationAgeLine(const QDate &calibration, const QDate &test);

// Calculated texts break their lines with "\n\r"; shown text uses the line feed only.
QString plainLines(QString text);

// The summary of a record, read through the data module's display rules (movement unit).
SummaryText summaryText(const TDataModuleDorvo &data, const Record &rec);

} // namespace Dorvo
