// The read-only list of load schedules that the editor and the New dialog show:
// one row per schedule with the columns Source, Subject, Type and Name, whole-row
// selection, and column headings the user drags to re-sort the library.
#pragma once

#include <QStringList>
#include <QTableWidget>

namespace Dorvo {

class TDataModuleLoads;

class TScheduleList : public QTableWidget {
    Q_OBJECT
public:
    TScheduleList(TDataModuleLoads &loads, const QString &name, QWidget *parent = nullptr);

    // The library fields of the columns in their shown order.
    QStringList columnFields() const;
    // Re-sorts the library by the columns in their shown order (nothing while it is empty).
    void sortLibrary();
    // Brings the rows up to the library (only when its records or order changed) and
    // selects the current schedule, without moving the library's cursor.
    void follow();
    // The Name of each row, top to bottom.
    QStringList names() const;

signals:
    // The user picked the schedule of this row.
    void picked(int row);

private:
    void rebuild();

    TDataModuleLoads &loads_;
    quint64 builtChanges_ = ~quint64(0);
    QString builtOrder_;
    int builtCount_ = -1;
    bool following_ = false;
};

} // namespace Dorvo
