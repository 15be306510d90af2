// The New Load Schedule dialog: a new schedule from a name, source, subject and
// type, or a copy of an existing schedule under a new name.
#pragma once

#include "model/Table.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace Dorvo {

class Prompter;
class TDataModuleLoads;
class TDialogEdit;
class TErrorFramePaintBox;
class TScheduleList;

class TFormLoadSchedulesID : public QDialog {
    Q_OBJECT
public:
    TFormLoadSchedulesID(TDataModuleLoads &loads, Prompter &prompter, QWidget *parent = nullptr);

    // Shows the dialog modally; true when a schedule was created.
    bool execute();
    // Resets the controls and remembers the current schedule (execute runs this first).
    void prepare();
    // Runs the checks in order and creates the schedule; true (and the dialog closes) when created.
    bool ButtonOKClick();
    void CheckBoxTemplateClick();
    void ComboBoxSubjectChange();

    TDialogEdit *EditName = nullptr, *EditSource = nullptr;
    QCheckBox *CheckBoxTemplate = nullptr;
    QWidget *PanelID = nullptr, *PanelNew = nullptr, *PanelTemplate = nullptr;
    TErrorFramePaintBox *PaintBoxID = nullptr;
    QLabel *LabelType = nullptr;
    QComboBox *ComboBoxSubject = nullptr, *ComboBoxType = nullptr;
    TScheduleList *DBGridTemplates = nullptr;
    QPushButton *ButtonOK = nullptr, *ButtonCancel = nullptr;

protected:
    // Cancel: back to the schedule that was current when the dialog opened.
    void reject() override;

private:
    bool fail(QWidget *control, const QString &message);
    bool create(bool fromTemplate, const QString &name);
    bool templateUsable() const;

    TDataModuleLoads &loads_;
    Prompter &prompter_;
    Table::Bookmark remembered_ = 0;
    bool hadCurrent_ = false;
};

} // namespace Dorvo
