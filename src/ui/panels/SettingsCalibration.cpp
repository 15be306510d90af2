/*
 * Lists the locked calibration sheets, copies the chosen one into the test record and reports
 * whether that happened. The locked-only filter is a state of the shared library: prepare() sets
 * it before filling the list, and finish() lifts it so other users see all sheets again.
 */
#include "ui/panels/SettingsCalibration.h"
#include "libraries/DataCalibrations.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "libraries/LibraryCopies.h"
#include "storage/Prompter.h"

namespace Dorvo {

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

// The answer is taken from copied_, which prepare() clears on show and an applied copy alone sets,
// so an earlier success can't be reported for this showing.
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
    const EditResult r = copyCalibrationIntoTest(data_, calibrations_);
    if (!r)
        prompter_.error(r.message());
    // A result without an error may still not be applied; the dialog then stays open and copied_
    // stays false.
    if (!r.applied())
        return false;
    copied_ = true;
    accept();
    return true;
}

void TFormSettingsCalibration::finish()
{
    calibrations_.setLockedOnly(false);
}

} // namespace Dorvo
