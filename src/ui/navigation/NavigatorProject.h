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

class TFormNavigatorProject : public TNavigatorModeDialog {
    Q_OBJECT
public:
    TFormNavigatorProject(TDataModuleDorvo &data, DataFile &file, Prompter &prompter,
                          NavigatorDialogHooks hooks = {}, QWidget *parent = nullptr);
    bool prepare(const QString &caption) override;

    QComboBox *ComboBoxDistrict = nullptr;
    TDialogEdit *EditShortName = nullptr;
    TDialogEdit *EditDescription = nullptr;
    QLabel *LabelProjectIDDistrict = nullptr;
    TDialogEdit *EditProjectID = nullptr;
    QLabel *LabelDeleteShortName = nullptr;
    QLabel *LabelDeleteDescription = nullptr;
    QLabel *LabelDeleteProjectID = nullptr;

    void ComboBoxDistrictChange();

private:
    bool validate();
    bool createItem() override;
    bool changeItem() override;
    bool removeItem() override;

    // Edit: the values the current record had when the dialog was shown; after validation, the new ones.
    QString oldShortName_, oldDescription_, oldProjectID_;
    QString shortName_, description_, projectID_;
};

} // namespace Dorvo
