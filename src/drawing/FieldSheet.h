// The field sheet: one PDF page per test to take to the jack before the test, with what
// the inspector sets and checks there (identity, equipment, calibration, and per load
// step the load factor, hold time, ram force and gauge pressure to set) and empty boxes
// for the readings of the load steps and of each creep hold. A long schedule's creep
// holds go on a second page rather than into rows too small to write in. The numbers
// are the calculated fields as the Measurements panel shows them, so the data module
// must have the calculation pass installed (Session) and its movement unit set.
#pragma once

#include "drawing/RowSource.h"

#include <QDate>
#include <QString>

#include <vector>

class QIODevice;

namespace Dorvo {

class Record;
struct Row;
class TDataModuleDorvo;

struct FieldSheetItem {
    QString label;
    QString value;
};

struct FieldSheetStep {
    QString increment; // LoadScheduleLoadIncrementNN
    QString hold;      // LoadScheduleHoldTimeNN, minutes
    QString ram;       // CalcLoadRamNN, kips
    QString gauge;     // CalcLoadGaugeNN, psi
};

struct FieldSheetHold {
    QString title;       // "Creep Test 1 at 1.00 T"
    QStringList times;   // LoadScheduleCreepTime of the hold, minutes
};

// The texts of one test's page, before they are laid out.
struct FieldSheetPage {
    QString title;                          // "Soil Nail Proof Test"
    QString heading;                        // "Wall 01E-0021    Test A_001"
    std::vector<FieldSheetItem> identity;   // project, wall, test, subject, type, ...
    std::vector<FieldSheetItem> equipment;  // calibration ID and date, pump, gauge, ram, ...
    QString pressureLine;                   // the calibration's ram force and gauge pressure lines
    QString calibrationAge;                 // empty when the calibration is current
    QString loadUnit;                       // "T", "PTL" or empty: what the load factor multiplies
    QString movementUnit;                   // "inches" or "thou"
    std::vector<FieldSheetStep> steps;      // empty when the test has no load schedule
    std::vector<FieldSheetHold> holds;      // creep holds with scheduled times
};

// The page of one test record, read through the data module's display rules.
FieldSheetPage fieldSheetPage(const TDataModuleDorvo &data, const Record &rec);

// Writes the sheets of rows into device and returns the number of pages. Throws
// WriteFailed when the device refuses bytes.
int writeFieldSheet(QIODevice &device, const TDataModuleDorvo &data, const RowSource &tests,
                    const QDate &printDate = QDate::currentDate());
inline int writeFieldSheet(QIODevice &device, const TDataModuleDorvo &data, const std::vector<const Row *> &rows,
                           const QDate &printDate = QDate::currentDate())
{
    return writeFieldSheet(device, data, RowSource::of(rows), printDate);
}

// Writes the sheet to path through a temporary file, as the report is saved: whatever
// fails, no partly written file is left. Throws DorvoError naming the path. The window's
// File > Field Sheet... and dorvo-cli fieldsheet call this with the rows of reportRows().
int saveFieldSheet(const QString &path, const TDataModuleDorvo &data, const RowSource &tests,
                   const QDate &printDate = QDate::currentDate());
inline int saveFieldSheet(const QString &path, const TDataModuleDorvo &data, const std::vector<const Row *> &rows,
                          const QDate &printDate = QDate::currentDate())
{
    return saveFieldSheet(path, data, RowSource::of(rows), printDate);
}

} // namespace Dorvo
