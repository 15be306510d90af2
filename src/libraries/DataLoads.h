// The load schedule library: load schedules held for the whole run in
// ClientDataSetLoads and kept in loadschedules.xml in the user data folder,
// rewritten after every post and delete.
#pragma once

#include "libraries/LibraryStore.h"

#include <QDate>
#include <QStringList>
#include <array>
#include <functional>

namespace Dorvo {

// The load schedule: stored fields in file order (LoadIncrement12 between 08 and 09).
const Schema &loadScheduleSchema();

// Field indexes of a schedule; arrays are indexed by step (1..21), reading (1..16) and hold (1..2).
struct LoadScheduleFields {
    int Subject, Type, Name, Source, NoteA, NoteB, NoteC, AlignmentLoad;
    std::array<int, 22> LoadIncrement, HoldTime;
    std::array<std::array<int, 17>, 3> CreepTime; // [hold][reading]
    int AcceptCreep1TimeBeg, AcceptCreep1TimeEnd, AcceptCreep1;
    int AcceptCreep2TimeBeg, AcceptCreep2TimeEnd, AcceptCreep2;
    int AcceptElongation;
};
const LoadScheduleFields &loadScheduleFields();

class TDataModuleLoads : public LibraryStore {
public:
    TDataModuleLoads();

    Table &ClientDataSetLoads = table_;

    // While on, a change of the current schedule refreshes the editor. Off at
    // creation; the load schedule editor turns it on when it is created.
    bool refreshEnabled() const { return followScroll_; }
    void setRefreshEnabled(bool on) { followScroll_ = on; }

    // Makes the schedule with exactly this Name current; false (cursor unchanged) when none.
    bool findName(const QString &name);
    // Sorts by the stored fields among a grid's columns, in column order, then goes to the first schedule.
    void sortByColumns(const QStringList &columnFields);

    // The editor's refresh, heard while the subscription is held: called after every
    // post and delete, after an import, and after the current schedule changes while
    // the refresh switch is on. Not called while the table's controls are disabled.
    [[nodiscard]] Subscription addRefreshListener(std::function<void()> f) { return subscribeRefresh(std::move(f)); }

    // File > Import Load Schedules of the editor: asks for a file, asks before adding
    // to a library that holds schedules, replaces schedules of the same Name and
    // reports failures with the program's messages.
    ImportResult importLoadSchedules(Prompter &prompter);
    // File > Export Load Schedules: writes every schedule to a chosen file, a valid
    // import file and a valid loadschedules.xml.
    ExportResult exportLoadSchedules(Prompter &prompter);
    static QString exportFileName(const QDate &today); // "Dorvo Load Schedules yyyy-mm-dd"
};

} // namespace Dorvo
