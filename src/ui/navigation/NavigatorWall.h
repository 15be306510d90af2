// The wall dialog: creates a wall in the current project, changes a wall's identity,
// location and coordinates in every record of the wall, or deletes a wall with its
// tests. The location is coded from the routes table and the county table.
#pragma once

#include "ui/navigation/NavigatorDialogs.h"

#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QPushButton;

namespace Dorvo {

class DataFile;
class NavigatorLists;
class Prompter;
class RoutesTable;
class TCounties;
class TDataModuleDorvo;
class Table;

class TFormNavigatorWall : public TNavigatorModeDialog {
    Q_OBJECT
public:
    TFormNavigatorWall(TDataModuleDorvo &data, DataFile &file, Prompter &prompter, const RoutesTable &routes,
                       const TCounties &counties, NavigatorDialogHooks hooks = {}, QWidget *parent = nullptr);
    bool prepare(const QString &caption) override;

    QComboBox *ComboBoxCounty = nullptr;
    QComboBox *ComboBoxRoute = nullptr;
    QComboBox *ComboBoxPostMile = nullptr;
    TDialogEdit *EditWallPostMile = nullptr;
    QLabel *LabelCounty = nullptr;
    TDialogEdit *EditWallID = nullptr;
    TDialogEdit *EditWallName = nullptr;
    TDialogEdit *EditWallBegNorthing = nullptr;
    TDialogEdit *EditWallBegEasting = nullptr;
    TDialogEdit *EditWallEndNorthing = nullptr;
    TDialogEdit *EditWallEndEasting = nullptr;
    QLabel *LabelDeleteWallID = nullptr;
    QLabel *LabelDeleteWallName = nullptr;

    void ComboBoxCountyChange();

    static inline const QString kNoRoutes =
        QStringLiteral("The routes database is not installed, so no county can be chosen. "
                       "Select Tools > Routes Database Updater to import it.");

private:
    bool validate();
    void fillCounties();
    void setCoordinates(int i, int field);
    // The validated values.
    WallValues wallValues() const;
    bool createItem() override;
    bool changeItem() override;
    bool removeItem() override;

    const RoutesTable &routes_;
    const TCounties &counties_;
    QString shortName_; // the current project when the dialog was shown
    // Edit: the values the current record had when shown; after validation, the new ones.
    QString oldWallID_, oldPostMile_, oldName_;
    std::array<QString, 4> oldCoordinates_; // display texts
    QString wallID_, postMile_, name_;
    std::array<double, 4> coordinates_{};
};

} // namespace Dorvo
