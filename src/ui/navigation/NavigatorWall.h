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

class TFormNavigatorWall : public QDialog {
    Q_OBJECT
public:
    TFormNavigatorWall(TDataModuleDorvo &data, DataFile &file, Prompter &prompter, const RoutesTable &routes,
                       const TCounties &counties, NavigatorDialogHooks hooks = {}, QWidget *parent = nullptr);

    // Entry point for the navigator and the Data menu: caption is "New Wall", "Edit Wall"
    // or "Delete Wall" and sets the mode. Shows the dialog modally; true when the data
    // file was changed. Any other caption, a closed or read-only table, New without a
    // current project, or Edit/Delete without a current wall does nothing. New and Edit
    // need the routes table: while it holds no rows a message says so instead.
    bool execute(const QString &caption);

    // Prepares the controls for a mode without showing the dialog (execute runs this first).
    bool prepare(const QString &caption);
    void setHooks(NavigatorDialogHooks hooks) { hooks_ = std::move(hooks); }
    void setPrompter(Prompter &p) { prompter_ = &p; }

    QWidget *PanelNewEdit = nullptr;
    TErrorFramePaintBox *PaintBoxNewEdit = nullptr;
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
    QWidget *PanelDelete = nullptr;
    QLabel *LabelDeleteWallID = nullptr;
    QLabel *LabelDeleteWallName = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

    void ButtonOKClick();
    void ComboBoxCountyChange();

    static inline const QString kNoRoutes =
        QStringLiteral("The routes database is not installed, so no county can be chosen. "
                       "Select Tools > Routes Database Updater to import it.");

private:
    enum class Mode { None, New, Edit, Delete };
    bool validate();
    bool fail(QWidget *control, const QString &message);
    void fillCounties();
    void setCoordinates(int i, int field);
    bool newWall();
    bool editWall();
    bool deleteWall();

    TDataModuleDorvo &data_;
    DataFile &file_;
    Table &table_;
    NavigatorLists &lists_;
    Prompter *prompter_;
    const RoutesTable &routes_;
    const TCounties &counties_;
    NavigatorDialogHooks hooks_;
    Mode mode_ = Mode::None;
    QString shortName_; // the current project when the dialog was shown
    // Edit: the values the current record had when shown; after validation, the new ones.
    QString oldWallID_, oldPostMile_, oldName_;
    std::array<QString, 4> oldCoordinates_; // display texts
    QString wallID_, postMile_, name_;
    std::array<double, 4> coordinates_{};
};

} // namespace Dorvo
