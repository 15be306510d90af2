// The station dialog: the retaining-wall layout-line station of the test as
// hundreds "+" feet.
#pragma once

#include <QDialog>

class QPushButton;

namespace Dorvo {

class Prompter;
class TDataModuleDorvo;
class TDialogEdit;
class TErrorFramePaintBox;

class TFormSettingsStation : public QDialog {
    Q_OBJECT
public:
    TFormSettingsStation(TDataModuleDorvo &data, Prompter &prompter, QWidget *parent = nullptr);

    // Shows the dialog modally with its top-left corner at pos (screen coordinates).
    void execute(const QPoint &pos);
    // Fills the edits from the current record's station (done on every show).
    void prepare();
    // Validates and stores; true when the station was stored and the dialog closed.
    bool ButtonOKClick();

    TDialogEdit *EditStation1 = nullptr;
    TDialogEdit *EditStation2 = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
    TErrorFramePaintBox *PaintBoxStation = nullptr;

private:
    bool fail(QWidget *control);

    TDataModuleDorvo &data_;
    Prompter &prompter_;
};

} // namespace Dorvo
