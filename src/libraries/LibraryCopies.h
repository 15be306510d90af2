// Copies from the libraries into a test record: a calibration sheet into the test's
// equipment fields and a load schedule into its schedule fields. The actions are what
// the pickers' OK runs; the plain copies serve code that builds records itself.
#pragma once

#include "model/EditResult.h"
#include "model/Table.h"

namespace Dorvo {

class TDataModuleCalibrations;
class TDataModuleDorvo;

// The sheet's stored fields, its pressure line and its averages into the record being
// edited. The sheet's calculated fields must be computed (its library's calculation on).
void copyCalibration(const Record &sheet, Table &test);
// The schedule into the record being edited, with its load count and, per hold, the
// reading times closed by the end of the hold's acceptance span.
void copyLoadSchedule(const Record &schedule, Table &test);

// One action: the calibration library's current sheet into the current test, saved once.
// The library's calculation is switched on for the copy and put back after it.
EditResult copyCalibrationIntoTest(TDataModuleDorvo &data, TDataModuleCalibrations &calibrations);
// One action: the schedule into the current test, saved once.
EditResult copyLoadScheduleIntoTest(TDataModuleDorvo &data, const Record &schedule);

} // namespace Dorvo
