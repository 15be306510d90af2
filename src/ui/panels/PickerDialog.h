// The list dialog both library pickers are built on: a caption, a read-only grid
// of one row per library record, OK and Cancel.
#pragma once

#include <QDialog>
#include <QSize>
#include <QStringList>

#include <functional>

class QPushButton;
class QTableWidget;

namespace Dorvo {

class Prompter;
class Record;
class Table;
class TDataModuleDorvo;

class TPickerDialog : public QDialog {
    Q_OBJECT
public:
    // On show: fills the grid from the library.
    virtual void prepare() = 0;
    // Copies the current record into the test; false when nothing was copied.
    virtual bool ButtonOKClick() = 0;
    // On every close: the library as it was before the picker opened.
    virtual void finish() = 0;

    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

protected:
    struct GridLayout {
        QString name;
        QStringList headers;
        int firstColumnWidth;
        QSize size;
        QString caption;
    };
    TPickerDialog(TDataModuleDorvo &data, Prompter &prompter, const QString &name, const QString &title,
                  const GridLayout &grid, QWidget *parent);

    // One grid row per visible library record, the first one current and the grid focused.
    void fill(Table &lib, const std::function<QStringList(const Record &)> &cells);
    // Makes the record of the grid's current row the library's current one; false when none is chosen.
    bool moveToChosen(Table &lib);
    // prepare(), then modal and centred.
    void run();

    void done(int r) override;

    QTableWidget *const grid;
    TDataModuleDorvo &data_;
    Prompter &prompter_;
};

} // namespace Dorvo
