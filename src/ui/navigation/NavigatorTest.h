// The test dialog: creates a test on the current wall, renames it, or deletes it.
#pragma once

#include "ui/navigation/NavigatorDialogs.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace Dorvo {

class DataFile;
class NavigatorLists;
class Prompter;
class TDataModuleDorvo;
class Table;

class TFormNavigatorTest : public QDialog {
    Q_OBJECT
public:
    TFormNavigatorTest(TDataModuleDorvo &data, DataFile &file, Prompter &prompter, NavigatorDialogHooks hooks = {},
                       QWidget *parent = nullptr);

    // Entry point for the navigator and the Data menu: caption is "New Test", "Edit Test"
    // or "Delete Test" and sets the mode. Shows the dialog modally; true when the data
    // file was changed. Any other caption, a closed or read-only table, New without a
    // current wall, or Edit/Delete without a current test does nothing and returns false.
    bool execute(const QString &caption);

    // Prepares the controls for a mode without showing the dialog (execute runs this first).
    bool prepare(const QString &caption);
    void setHooks(NavigatorDialogHooks hooks) { hooks_ = std::move(hooks); }
    void setPrompter(Prompter &p) { prompter_ = &p; }

    QWidget *PanelNewEdit = nullptr;
    TErrorFramePaintBox *PaintBoxNewEdit = nullptr;
    QComboBox *ComboBoxIdentificationPrefix = nullptr;
    TDialogEdit *EditIdentificationNumber = nullptr;
    QWidget *PanelDelete = nullptr;
    QLabel *LabelDeleteID = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

    void ButtonOKClick();

private:
    enum class Mode { None, New, Edit, Delete };
    bool validate();
    bool fail(QWidget *control, const QString &message);
    bool newTest();
    bool editTest();
    bool deleteTest();

    TDataModuleDorvo &data_;
    DataFile &file_;
    Table &table_;
    NavigatorLists &lists_;
    Prompter *prompter_;
    NavigatorDialogHooks hooks_;
    Mode mode_ = Mode::None;
    QString oldID_, newID_;
};

// The prefix letters "A" to "Z" of the identification lists.
QStringList testIdPrefixes();

} // namespace Dorvo
