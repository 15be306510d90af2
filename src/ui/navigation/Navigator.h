// The navigator: picks the project, the wall and the test, shows their identity
// and the wall's tests with their results.
#pragma once

#include "model/Subscription.h"
#include "ui/commands/Actions.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QTabWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace Dorvo {

class DataFile;
class NavigatorLists;
class Shell;
class TDataModuleDorvo;
class Table;
class TestGridModel;
enum class TableEvent;

class TFormNavigator : public QMainWindow {
    Q_OBJECT
public:
    TFormNavigator(TDataModuleDorvo &data, DataFile &file, Shell &shell);
    ~TFormNavigator() override;

    // The content panel, docked into the main window's left scroll area in the single-window view.
    QWidget *PanelNavigator = nullptr;
    QWidget *PanelNavigatorProject = nullptr;
    QWidget *PanelNavigatorWall = nullptr;
    QWidget *PanelNavigatorTest = nullptr;
    QComboBox *ComboBoxProject = nullptr;
    QComboBox *ComboBoxWall = nullptr;
    QToolButton *ButtonProject = nullptr;
    QToolButton *ButtonWall = nullptr;
    QToolButton *ButtonTest = nullptr;
    QLabel *LabelProjectID = nullptr;
    QLabel *LabelProjectDescription = nullptr;
    QLabel *LabelWallName = nullptr;
    QLabel *LabelWallPostMile = nullptr;
    QGroupBox *GroupBoxWallData = nullptr;
    QTableView *DBGridTest = nullptr;
    QTabWidget *PageControlNavigator = nullptr;

    QMenu *MenuView = nullptr;
    QAction *MenuItemViewNormal = nullptr;
    QAction *MenuItemViewCompact = nullptr;
    QMenu *MenuData = nullptr;
    // Data submenus and their pop-up twins, built from the same entries as the main window's Data menu.
    QMenu *MenuDataProject = nullptr, *MenuDataWall = nullptr, *MenuDataTest = nullptr;
    QMenu *PopupMenuDataProject = nullptr, *PopupMenuDataWall = nullptr, *PopupMenuDataTest = nullptr;

    // Rebuilds the two lists from the core's navigator lists (after a file command).
    void listsChanged();
    // Project and wall change: re-establish the wall filter from the lists' selection.
    void ComboBoxProjectChange();
    void ComboBoxWallChange();
    // Shows the current record's identity and moves the grid to it.
    void refreshRecord();
    void setSectionsVisible(bool project, bool wall, bool test);
    // Stored fields among the grid's columns in their displayed order.
    QStringList workingOrderColumns() const;
    // A column was dragged: the records are ordered by the grid's columns.
    void workingOrder();
    void setReadOnly(bool on);
    bool readOnly() const { return readOnly_; }
    void normalView();
    void compactView();
    // Widens the test grid's columns where the font needs it for their titles and words.
    void fitGridColumns();
    // The panel's size with every section shown, so the standard placement is the same
    // whether a file is open or not.
    QSize standardSize() const;

    // The New, Edit and Delete items of the Data menus: the dialog runs with its mode caption ("Edit Wall").
    void dataCommand(RecordKind kind, RecordVerb verb);
    // Runs the project, wall or test dialog for a mode caption; unset, the commands do nothing.
    void setDialogRunner(std::function<void(const QString &mode)> runner) { dialogRunner_ = std::move(runner); }
    void createCopiesCommand();
    // Runs the test duplication dialog.
    void setDuplicateRunner(std::function<void()> runner) { duplicateRunner_ = std::move(runner); }

signals:
    // The stored fields the records are ordered by changed (a grid column was dragged).
    void workingOrderChanged(const QStringList &fields);

private:
    QWidget *buildProjectSection();
    QWidget *buildWallSection();
    QWidget *buildTestSection();
    void buildMenus();
    void popupAt(QToolButton *button, QMenu *menu);
    void tableEvent(TableEvent event);
    // Whether the field orders or selects the grid's records.
    bool placesRecords(int field) const;
    void gridRowChanged(int row);
    void fillCombo(QComboBox *combo, const QStringList &items, int index);

    TDataModuleDorvo &data_;
    Table &table_;
    NavigatorLists &lists_;
    Shell &shell_;
    TestGridModel *model_ = nullptr;
    QVBoxLayout *normalLayout_ = nullptr;
    std::array<QLabel *, 8> wallData_{};
    Subscription listener_;
    bool readOnly_ = false;
    bool syncing_ = false;
    int testSectionHeight_ = 0;
    std::array<bool, 3> sectionsShown_{true, true, true};
    std::function<void(const QString &)> dialogRunner_;
    std::function<void()> duplicateRunner_;
};

// The neutral colour of empty result cells and of the subject and type columns.
QColor inactiveCaptionGradient();

} // namespace Dorvo
