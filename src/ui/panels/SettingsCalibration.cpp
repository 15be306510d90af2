#include "ui/panels/SettingsCalibration.h"
#include "libraries/DataCalibrations.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/Prompter.h"

namespace Dorvo {

namespace {

void copyValue(const Record &from, int f, Table &to, int t)
{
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
    for (int i = 1; i <= 12; ++i) {
        copyValue(sheet, c.X[i], test, e.EquipmentX[i]);
        for (int r = 1; r <= 3; ++r)
            copyValue(sheet, c.Y[r][i], test, e.EquipmentY[r][i]);
        copyValue(sheet, c.CalcYaverage[i], test, e.EquipmentYAverage[i]);
    }
}

TFormSettingsCalibration::TFormSettingsCalibration(TDataModuleDorvo &data, TDataModuleCalibrations &calibrations,
                                                   Prompter &prompter, QWidget *parent)
    : TPickerDialog(data, prompter, QStringLiteral("FormSettingsCalibration"),
                    QStringLiteral("Select Calibration Data Sheet"),
                    {QStringLiteral("DBGridCalibrations"),
                     {QStringLiteral("Calibration ID"), QStringLiteral("Date")},
                     220,
                     QSize(360, 260),
                     QStringLiteral("Locked Calibration Data Sheets:")},
                    parent),
      calibrations_(calibrations)
{
}

void TFormSettingsCalibration::prepare()
{
    copied_ = false;
    calibrations_.setLockedOnly(true);
    const CalibrationFields &c = calibrationFields();
    fill(calibrations_.ClientDataSetCalibrations, [&c](const Record &rec) {
        return QStringList{rec.asString(c.CalibrationID), formatDate(rec.asDate(c.CalibrationDate))};
    });
}

bool TFormSettingsCalibration::execute()
{
    run();
    return copied_;
}

bool TFormSettingsCalibration::ButtonOKClick()
{
    Table &lib = calibrations_.ClientDataSetCalibrations;
    if (!moveToChosen(lib))
        return false; // no sheet listed: nothing to copy
    Table &test = data_.ClientDataSetDorvo;
    // The pressure line and the averages are derived values of the sheet.
    const bool calc = calibrations_.calculation();
    calibrations_.setCalculation(true);
    try {
        if (!test.editing())
            test.edit();
        copyCalibration(lib.currentRecord(), test);
        calibrations_.setCalculation(calc);
        test.post();
    } catch (const DorvoError &e) {
        calibrations_.setCalculation(calc);
        if (test.editing())
            test.cancel();
        prompter_.error(e.message());
        return false;
    }
    copied_ = true;
    accept();
    return true;
}

void TFormSettingsCalibration::finish()
{
    calibrations_.setLockedOnly(false);
}

} // namespace Dorvo
