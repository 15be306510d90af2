// The load schedule chooser: lists the library's schedules made for the test's
// subject and type and copies the chosen one into the test record.
#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace Dorvo {

class Prompter;
class Record;
class Table;
class TDataModuleDorvo;
class TDataModuleLoads;

// Copies a load schedule into the LoadSchedule fields of the test record being
// edited, with the load and creep counts; readings are not touched.
void copyLoadSchedule(const Record &schedule, Table &test);

class TFormMeasurementsLoadSchedule : public QDialog {
    Q_OBJECT
public:
    TFormMeasurementsLoadSchedule(TDataModuleDorvo &data, TDataModuleLoads &loads, Prompter &prompter,
                                  QWidget *parent = nullptr);

    // Shows the chooser modally.
    void execute();
    // On show: caption, the library narrowed to the test's subject and type, grid focused.
    void prepare();
    // Copies the current schedule into the test and posts; the dialog stays open.
    bool ButtonOKClick();
    // On every close: the library's filter off, its change notification on.
    void finish();

    QTableWidget *DBGridSchedules = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

protected:
    void done(int r) override;

private:
    TDataModuleDorvo &data_;
    TDataModuleLoads &loads_;
    Prompter &prompter_;
};

} // namespace Dorvo
