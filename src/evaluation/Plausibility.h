// Plausibility checks of one test record: values that are allowed but look like a slip
// (a slipped decimal point, a reading in the wrong row, a length typed into the wrong
// edit, a calibration that does not cover the test). They only describe: no check
// blocks an edit or changes a value, and the calculation pass never reads them.
#pragma once

#include "model/Table.h"

#include <QDate>
#include <QString>

#include <vector>

namespace Dorvo {

struct PlausibilityFinding {
    int field = -1;    // index in the test record
    QString fieldName; // its name, e.g. "MeasurementLoad06"
    QString check;     // stable key, e.g. "movement-decreases"
    QString value;     // the value as the panels show it (movements in the movement unit); may be empty
    QString message;   // one plain sentence naming the field, the value and why
};

// The checks of a test record, read from its stored fields only; ordered by field.
// thou: the movement unit of the texts; today: the date a test date may not pass.
std::vector<PlausibilityFinding> checkPlausibility(const Record &rec, bool thou, const QDate &today);

} // namespace Dorvo
