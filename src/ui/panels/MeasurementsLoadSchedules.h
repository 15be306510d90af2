// The load schedule chooser: lists the library's schedules made for the test's
// subject and type and copies the chosen one into the test record.
#pragma once

#include "ui/panels/PickerDialog.h"

class QTableWidget;

namespace Dorvo {

class Prompter;
class Record;
class Table;
class TDataModuleDorvo;
class TDataModuleLoads;


class TFormMeasurementsLoadSchedule : public TPickerDialog {
    Q_OBJECT
public:
    TFormMeasurementsLoadSchedule(TDataModuleDorvo &data, TDataModuleLoads &loads, Prompter &prompter,
                                  QWidget *parent = nullptr);

    // Shows the chooser modally.
    void execute();
    // On show: caption, the library narrowed to the test's subject and type, grid focused.
    void prepare() override;
    // Copies the current schedule into the test and posts; the dialog stays open.
    bool ButtonOKClick() override;
    // On every close: the library's filter off, its change notification on.
    void finish() override;

    QTableWidget *const DBGridSchedules = grid;

private:
    TDataModuleLoads &loads_;
};

} // namespace Dorvo
