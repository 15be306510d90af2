// The test duplication dialog ("Copy Settings"): copies the description of the
// current test (settings, equipment, load schedule; not its readings, identity,
// date, inspector, comments or location) into a list of new or existing tests of
// the same wall.
#pragma once

#include "ui/navigation/NavigatorDialogs.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace Dorvo {

class DataFile;
class Prompter;
class TDataModuleDorvo;
class Table;

class TFormNavigatorTestDuplicate : public QDialog {
    Q_OBJECT
public:
    TFormNavigatorTestDuplicate(TDataModuleDorvo &data, DataFile &file, Prompter &prompter,
                                NavigatorDialogHooks hooks = {}, QWidget *parent = nullptr);

    // Entry point for the navigator and Data > Test > Create Multiple Copies of Current
    // Test: shows the dialog modally for the current test. Copies are made by the
    // dialog's Create Copies button while it is open; true when any were made. A closed
    // or read-only table, or no current test, does nothing and returns false.
    bool execute();

    // Resets the controls for the current test without showing the dialog (execute runs this first).
    bool prepare();
    void setHooks(NavigatorDialogHooks hooks) { hooks_ = std::move(hooks); }
    void setPrompter(Prompter &p) { prompter_ = &p; }

    QWidget *PanelHelpBar = nullptr;
    QLabel *LabelCopyTestID = nullptr;
    QWidget *PanelAdd = nullptr;
    TErrorFramePaintBox *PaintBoxAdd = nullptr;
    QComboBox *ComboBoxIdentificationPrefix = nullptr;
    TDialogEdit *EditIdentificationNumber1 = nullptr;
    TDialogEdit *EditIdentificationNumber2 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QPushButton *ButtonAdd = nullptr;
    QPushButton *ButtonRemove = nullptr;
    QPushButton *ButtonClear = nullptr;
    QPushButton *ButtonCreateCopies = nullptr;
    QPushButton *ButtonCancel = nullptr;

    void ButtonAddClick();
    void ButtonRemoveClick();
    void ButtonClearClick();
    void ButtonCreateCopiesClick();
    // The copy list, in list order.
    QStringList copyList() const;

protected:
    void reject() override;

private:
    Table &table_;
    Prompter *prompter_;
    NavigatorDialogHooks hooks_;
    RecordEdits edits_;
    bool copied_ = false;
};

} // namespace Dorvo
