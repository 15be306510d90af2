// The measurements panel: the readings of the current test entered against its
// load schedule, with what the schedule prescribes and what the evaluation derives.
#pragma once

#include "ui/panels/PanelForm.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QTabWidget;
class QToolButton;

namespace Dorvo {

class CreepHoldTimers;
class TDataModuleLoads;
class TFormMeasurementsLoadSchedule;

class TFormMeasurements : public TPanelForm {
    Q_OBJECT
public:
    // loads may be null (no library: the schedule button says how to get one).
    TFormMeasurements(TDataModuleDorvo &data, TDataModuleLoads *loads, Prompter *prompter, QWidget *parent = nullptr);
    ~TFormMeasurements() override;

    // The load schedule library, once it is open.
    void setLoads(TDataModuleLoads *loads);
    // Whether the panel rebuilds on the test table's own events (docked, it follows the shell refresh).
    // Refreshes the panel at every change of the test table; the single-window view resets it
    // (the shell refreshes its pages once per move).
    Subscription tableFollow;
    // Opens the load schedule editor when the library holds no schedule; unset, a message says how to import one.
    void setLoadScheduleEditor(std::function<void()> open) { openLoadScheduleEditor_ = std::move(open); }

    // Rebuilds the layout from the current record and shows its values (the shell refresh calls it).
    void rebuild();
    void refresh() { rebuild(); }
    // The movement unit changed: relabel the units and show the values in the new unit.
    void unitChanged();
    void setReadOnly(bool on) override;
    void normalView() override;
    void compactView() override;
    // The panel's size in the normal view with every reading shown, whatever the current
    // test shows (the single-window page control's standard size); in the compact view
    // what it shows.
    QSize standardSize() const;
    // Focuses the first shown movement edit whose reading is empty (DM01 when none is).
    void focusFirstEdit() override;
    void ButtonLoadScheduleNameClick();

    TFormMeasurementsLoadSchedule *chooser() const { return chooser_.get(); }

    // The creep-hold clock (the program's running holds); none leaves the hold buttons off.
    void setCreepHolds(CreepHoldTimers *holds);
    // Starts hold 1 or 2 of the current test now; false (with a beep) when the test has no
    // reading time in that hold.
    bool startHold(int hold);
    // Shows each hold's clock for the current test (every second while one runs).
    void refreshHolds();
    // A reading of a hold fell due: its edit is marked and, for the current test and unless
    // the user is typing elsewhere, takes the focus.
    void readingDue(int hold, int index, const QString &project, const QString &wall, const QString &test);
    // Whether a reading's edit is marked as due.
    static bool markedDue(const QWidget *edit);

    // The content, placed into the main window's Measurements page in the single-window view.
    QWidget *PanelMeasurements = nullptr;
    QWidget *PanelLoadSchedule = nullptr, *PanelLoadTest = nullptr, *PanelCreepTest = nullptr;
    QWidget *PanelLoadTestNotesSN = nullptr, *PanelLoadTestNotesGA = nullptr, *PanelLoadTestFailure = nullptr;
    QTabWidget *PageControlMeasurements = nullptr;
    TDBText *DBTextTestSubject = nullptr, *DBTextTestType = nullptr, *DBTextLoadScheduleSource = nullptr,
            *DBTextLoadScheduleName = nullptr;
    QLabel *LabelTest = nullptr;
    QToolButton *ButtonLoadScheduleName = nullptr;
    QLabel *LabelNoteALSN = nullptr, *LabelNoteBSN = nullptr, *LabelNoteCSN = nullptr, *LabelNoteALGA = nullptr;
    std::array<TDBText *, 22> DT{}, DH{}, DL{}, DG{}, DA{};
    std::array<QLabel *, 22> LabelType{};
    std::array<TDBEdit *, 22> DM{};
    TDBEdit *DGFL = nullptr;
    // Creep blocks [1..2], rows [1..16].
    std::array<std::array<TDBText *, 17>, 3> CT{}, CA{}, CD{}, CR{};
    std::array<std::array<TDBEdit *, 17>, 3> CM{};
    std::array<TDBText *, 3> CreepTitle{};
    std::array<QPushButton *, 3> ButtonStartHold{};
    std::array<QLabel *, 3> LabelHoldClock{};
    // Unit labels: 1..8 movement columns, 9 and 10 the rate columns.
    std::array<QLabel *, 11> LabelMovement{};

private:
    QSize standardSize_;
    void buildLoadSchedule();
    void buildLoadTest();
    QWidget *buildCreepBlock(int h);
    void placeNormal();
    void placeCompact();
    void refreshValues();
    void relabel();
    QLabel *header(const QStringList &lines, int unitIndex = 0);

    PanelContext ctx_;
    Table &table_;
    TDataModuleLoads *loads_;
    std::function<void()> openLoadScheduleEditor_;
    std::unique_ptr<TFormMeasurementsLoadSchedule> chooser_;
    QWidget *normalSurface_ = nullptr;
    std::vector<TDBEdit *> edits_;
    std::vector<TDBText *> texts_;
    std::array<std::array<std::vector<QWidget *>, 17>, 3> creepRows_;
    std::array<QStringList, 11> unitLines_;
    bool thouShown_ = false;
    CreepHoldTimers *holds_ = nullptr;
    std::array<QString, 3> lateText_;
    Subscription typedReadings_;
    void readingTyped(int hold, int index);
    void markDue(QWidget *edit, bool on);
};

} // namespace Dorvo
