// The load schedule editor: the library as a list, the load steps of the chosen
// schedule and its written test procedure. A viewer: the library changes only
// through Import and, while it is empty, through New.
#pragma once

#include "libraries/ProcedureText.h"
#include "model/Subscription.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTextEdit;

namespace Dorvo {

class LibraryEditMenu;

class Prompter;
class TDataModuleLoads;
class TFormLoadSchedulesID;
class TScheduleList;

class TFormLoadSchedules : public QDialog {
    Q_OBJECT
public:
    // Turns the library's refresh switch on: from now on the library refreshes this window.
    TFormLoadSchedules(TDataModuleLoads &loads, Prompter &prompter, QWidget *parent = nullptr);
    ~TFormLoadSchedules() override;

    // Shows the window modally.
    void execute();
    // What execute does before the window appears: refresh, sort the library by the list's
    // columns, and fit the window to the screen.
    void prepare();
    // Brings the window up to the library and its current schedule. Does nothing while
    // the library's view notifications are suspended.
    void refresh();

    void MenuItemImportClick();
    void MenuItemExportClick();
    void MenuItemNewClick();

    // The procedure now shown (None: no procedure for the schedule's subject and type).
    ProcedureKind procedureShown() const { return shown_; }
    TFormLoadSchedulesID *identityDialog() const { return identity_.get(); }

    // Controls, named as in the design.
    QMenuBar *MainMenu = nullptr;
    // Undo and Redo of the library's own steps.
    LibraryEditMenu *MenuEdit = nullptr;
    QMenu *MenuFile = nullptr, *MenuLoadSchedule = nullptr;
    QAction *MenuItemImport = nullptr, *MenuItemExport = nullptr, *MenuItemExit = nullptr, *MenuItemNew = nullptr;
    QWidget *PanelHelpBar = nullptr;
    QLabel *LabelHelpBar = nullptr;
    QWidget *PanelList = nullptr;
    TScheduleList *DBGridLoadSchedules = nullptr;
    QWidget *PanelSchedule = nullptr;
    QLabel *DBTextSubject = nullptr, *LabelType = nullptr;
    std::array<QLabel *, 22> DBTextLoadIncrement{}, LabelUnit{}, DBTextHoldTime{};
    QWidget *PanelProcedure = nullptr;
    QTextEdit *MemoProcedure = nullptr;

protected:
    void done(int r) override;

private:
    void buildMenus();
    QWidget *buildList();
    QWidget *buildSchedule();
    void fillProcedure(const std::vector<ProcedureLine> &lines);

    TDataModuleLoads &loads_;
    Prompter &prompter_;
    std::unique_ptr<TFormLoadSchedulesID> identity_;
    ProcedureKind shown_ = ProcedureKind::None;
    bool newOpen_ = false;
    Subscription listener_;
};

} // namespace Dorvo
