// The equipment calibration picker: chooses a locked calibration data sheet and
// copies it into the test record's Equipment fields.
#pragma once

#include "ui/panels/PickerDialog.h"

class QTableWidget;

namespace Dorvo {

class Prompter;
class Record;
class Table;
class TDataModuleCalibrations;
class TDataModuleDorvo;


class TFormSettingsCalibration : public TPickerDialog {
    Q_OBJECT
public:
    TFormSettingsCalibration(TDataModuleDorvo &data, TDataModuleCalibrations &calibrations, Prompter &prompter,
                             QWidget *parent = nullptr);

    // Shows the picker modally; true when a sheet was copied.
    bool execute();
    // On show: only locked sheets, first one current, grid focused.
    void prepare() override;
    // Copies the current sheet into the test and closes; false when nothing was copied.
    bool ButtonOKClick() override;
    // On every close: all sheets visible again.
    void finish() override;

    QTableWidget *const DBGridCalibrations = grid;

private:
    TDataModuleCalibrations &calibrations_;
    bool copied_ = false;
};

} // namespace Dorvo
