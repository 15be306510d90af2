// The project dialog: creates a project, renames an existing one in every record
// that belongs to it, or deletes a project with all its walls and tests.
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

class TFormNavigatorProject : public QDialog {
    Q_OBJECT
public:
    TFormNavigatorProject(TDataModuleDorvo &data, DataFile &file, Prompter &prompter,
                          NavigatorDialogHooks hooks = {}, QWidget *parent = nullptr);

    // Entry point for the navigator and the Data menu: caption is "New Project",
    // "Edit Project" or "Delete Project" and sets the mode. Shows the dialog modally;
    // true when the data file was changed. Any other caption, a closed or read-only
    // table, or Edit/Delete without a current project does nothing and returns false.
    bool execute(const QString &caption);

    // Prepares the controls for a mode without showing the dialog (execute runs this
    // first; tests drive the shown dialog themselves). False when there is nothing to do.
    bool prepare(const QString &caption);
    void setHooks(NavigatorDialogHooks hooks) { hooks_ = std::move(hooks); }
    void setPrompter(Prompter &p) { prompter_ = &p; }

    QWidget *PanelNewEdit = nullptr;
    TErrorFramePaintBox *PaintBoxNewEdit = nullptr;
    QComboBox *ComboBoxDistrict = nullptr;
    TDialogEdit *EditShortName = nullptr;
    TDialogEdit *EditDescription = nullptr;
    QLabel *LabelProjectIDDistrict = nullptr;
    TDialogEdit *EditProjectID = nullptr;
    QWidget *PanelDelete = nullptr;
    QLabel *LabelDeleteShortName = nullptr;
    QLabel *LabelDeleteDescription = nullptr;
    QLabel *LabelDeleteProjectID = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

    void ButtonOKClick();
    void ComboBoxDistrictChange();

private:
    enum class Mode { None, New, Edit, Delete };
    bool validate();
    bool fail(QWidget *control, const QString &message);
    bool newProject();
    bool editProject();
    bool deleteProject();

    TDataModuleDorvo &data_;
    DataFile &file_;
    Table &table_;
    NavigatorLists &lists_;
    Prompter *prompter_;
    NavigatorDialogHooks hooks_;
    Mode mode_ = Mode::None;
    // Edit: the values the current record had when the dialog was shown; after validation, the new ones.
    QString oldShortName_, oldDescription_, oldProjectID_;
    QString shortName_, description_, projectID_;
};

} // namespace Dorvo
