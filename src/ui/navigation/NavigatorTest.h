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

class TFormNavigatorTest : public TNavigatorModeDialog {
    Q_OBJECT
public:
    TFormNavigatorTest(TDataModuleDorvo &data, DataFile &file, Prompter &prompter, NavigatorDialogHooks hooks = {},
                       QWidget *parent = nullptr);
    bool prepare(const QString &caption) override;

    QComboBox *ComboBoxIdentificationPrefix = nullptr;
    TDialogEdit *EditIdentificationNumber = nullptr;
    QLabel *LabelDeleteID = nullptr;

private:
    bool validate();
    bool createItem() override;
    bool changeItem() override;
    bool removeItem() override;

    QString oldID_, newID_;
};

// The prefix letters "A" to "Z" of the identification lists.
QStringList testIdPrefixes();

} // namespace Dorvo
