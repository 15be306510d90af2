/*
 * Fills a test record from the two libraries, value by value. The plain copies write into a record
 * that must already be in edit state and leave the posting to their caller. The two actions wrap
 * them: inside one commit they open an edit if none is open, run the plain copy and post, so the
 * whole copy is one named change. A calibration is mapped by an explicit list of field pairs, a
 * schedule mostly by field name.
 */
#include "libraries/LibraryCopies.h"
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/RecordEdits.h"

namespace Dorvo {

namespace {

// Goes by the types at both ends: date to date and number to Float keep the value itself, and any
// other pairing passes through text. An Integer 12 reaches a Float field as 12.0, but an Integer
// field as the text "12".
void copyValue(const Record &from, int f, Table &to, int t)
{
    // A null must stay a null; read as a number or text it would turn into a value nobody entered.
    if (from.isNull(f)) {
        to.clear(t);
        return;
    }
    const FieldType ft = from.schema().field(f).type;
    const FieldType tt = to.schema().field(t).type;
    if (ft == FieldType::Date && tt == FieldType::Date)
        to.setDate(t, from.asDate(f));
    else if ((ft == FieldType::Float || ft == FieldType::Integer) && tt == FieldType::Float)
        to.setFloat(t, from.asFloat(f));
    else
        to.setString(t, from.asString(f));
}

} // namespace

void copyCalibration(const Record &sheet, Table &test)
{
    // The field names differ between sheet and test, so the pairs are spelled out. A field added
    // to both schemas is not copied until it gets a pair here.
    const CalibrationFields &c = calibrationFields();
    const TestFields &e = testFields();
    const std::pair<int, int> pairs[] = {
        {c.CalibrationID, e.EquipmentCalibrationID},
        {c.CalibrationDate, e.EquipmentCalibrationDate},
        {c.TestingCompany, e.EquipmentTestingCompany},
        {c.NameOfTester, e.EquipmentNameOfTester},
        {c.Pump, e.EquipmentPump},
        {c.LoadCell, e.EquipmentLoadCell},
        {c.Gauge, e.EquipmentGauge},
        {c.Ram, e.EquipmentRam},
        {c.TestMethod, e.EquipmentTestMethod},
        {c.JackingLength, e.EquipmentJackingLength},
        {c.InterceptForce, e.EquipmentInterceptForce},
        {c.SlopeForce, e.EquipmentSlopeForce},
        {c.CalcInterceptPressure, e.EquipmentInterceptPressure},
        {c.CalcSlopePressure, e.EquipmentSlopePressure},
    };
    for (const auto &[from, to] : pairs)
        copyValue(sheet, from, test, to);
    // Twelve points counted from 1, each with its X, three Y readings and their average: 12 x 5 =
    // 60 values.
    for (int i = 1; i <= 12; ++i) {
        copyValue(sheet, c.X[i], test, e.EquipmentX[i]);
        for (int r = 1; r <= 3; ++r)
            copyValue(sheet, c.Y[r][i], test, e.EquipmentY[r][i]);
        copyValue(sheet, c.CalcYaverage[i], test, e.EquipmentYAverage[i]);
    }
}

void copyLoadSchedule(const Record &schedule, Table &test)
{
    const LoadScheduleFields &s = loadScheduleFields();
    const TestFields &t = testFields();
    test.setString(t.LoadScheduleSource, schedule.asString(s.Source));
    test.setString(t.LoadScheduleName, schedule.asString(s.Name));
    const Schema &lib = schedule.schema();
    const Schema &rec = test.schema();
    // Fields are matched by name: a library field Abc goes to LoadScheduleAbc, and one without
    // such a partner is passed over. Subject and Type are left out on purpose, even if a partner
    // exists.
    for (int f : lib.storedFields()) {
        if (f == s.Subject || f == s.Type)
            continue;
        const int to = rec.indexOf(QStringLiteral("LoadSchedule") + lib.field(f).name);
        if (to < 0)
            continue;
        if (schedule.isNull(f))
            test.clear(to);
        else if (lib.field(f).type == FieldType::Float && rec.field(to).type == FieldType::Float)
            test.setFloat(to, schedule.asFloat(f));
        else
            test.setString(to, schedule.asString(f));
    }
    // Counts the unbroken run from step 1: with steps 1 to 3 filled, 4 empty and 5 filled the
    // count is 3. The test against 21 comes first and keeps the index within the list.
    int loads = 0;
    while (loads < 21 && !schedule.asString(s.LoadIncrement[loads + 1]).isEmpty())
        ++loads;
    test.setInteger(t.LoadScheduleLoadCount, loads);
    // Slot 0 is a filler, so that the hold number 1 or 2 is the index.
    const int endTimes[3] = {0, s.AcceptCreep1TimeEnd, s.AcceptCreep2TimeEnd};
    const int counts[3] = {0, t.LoadScheduleCreep1Count, t.LoadScheduleCreep2Count};
    for (int h = 1; h <= 2; ++h) {
        int c = 0;
        while (c < 16 && !schedule.asString(s.CreepTime[h][c + 1]).isEmpty())
            ++c;
        // The end of the acceptance span is the hold's last reading; a full list of
        // sixteen times leaves no place for it and keeps its own sixteenth.
        if (c < 16) {
            // Times 1, 2, 3 with a span ending at 10 put 10 in slot 4 and make the count 4. This
            // has to follow the field loop, which could otherwise lay the schedule's empty slot
            // over it.
            const int to = t.LoadScheduleCreepTime[h][c + 1];
            if (schedule.isNull(endTimes[h]))
                test.clear(to);
            else
                test.setString(to, schedule.asString(endTimes[h]));
            test.setInteger(counts[h], c + 1);
        } else {
            test.setInteger(counts[h], 16);
        }
    }
}

EditResult copyCalibrationIntoTest(TDataModuleDorvo &data, TDataModuleCalibrations &calibrations)
{
    Table &test = data.ClientDataSetDorvo;
    // The pressure line and the averages are derived values of the sheet.
    const bool calc = calibrations.calculation();
    calibrations.setCalculation(true);
    const EditResult r = data.commit([&] {
        // An edit already under way is joined, so its pending changes are posted together with the
        // copy.
        if (!test.editing())
            test.edit();
        copyCalibration(calibrations.ClientDataSetCalibrations.currentRecord(), test);
        test.post();
    }, QStringLiteral("Copy Calibration"));
    calibrations.setCalculation(calc);
    return r;
}

EditResult copyLoadScheduleIntoTest(TDataModuleDorvo &data, const Record &schedule)
{
    Table &test = data.ClientDataSetDorvo;
    return data.commit([&] {
        if (!test.editing())
            test.edit();
        {
            // One refresh when the copy is posted, not one per field.
            ControlsDisabled off(test);
            copyLoadSchedule(schedule, test);
        }
        // Posted after the block has ended and the controls are on again, so that the refresh is
        // heard.
        test.post();
    }, QStringLiteral("Copy Load Schedule"));
}

} // namespace Dorvo
