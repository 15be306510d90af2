#include "ui/panels/MeasurementsLoadSchedules.h"
#include "libraries/DataLoads.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/Prompter.h"
#include "storage/RecordEdits.h"

namespace Dorvo {

void copyLoadSchedule(const Record &schedule, Table &test)
{
    const LoadScheduleFields &s = loadScheduleFields();
    const TestFields &t = testFields();
    test.setString(t.LoadScheduleSource, schedule.asString(s.Source));
    test.setString(t.LoadScheduleName, schedule.asString(s.Name));
    const Schema &lib = schedule.schema();
    const Schema &rec = test.schema();
    for (int f : lib.storedFields()) {
        if (f == s.Subject || f == s.Type)
            continue;
        const int to = rec.indexOf(QStringLiteral("LoadSchedule") + lib.field(f).name);
        if (to < 0)
            continue;
        if (schedule.isNull(f))
            test.clear(to);
        else if (lib.field(f).type == FieldType::Float && rec.field(to).type == FieldType::Float)
            test.setFloat(to, schedule.asFloat(f));
        else
            test.setString(to, schedule.asString(f));
    }
    int loads = 0;
    while (loads < 21 && !schedule.asString(s.LoadIncrement[loads + 1]).isEmpty())
        ++loads;
    test.setInteger(t.LoadScheduleLoadCount, loads);
    const int endTimes[3] = {0, s.AcceptCreep1TimeEnd, s.AcceptCreep2TimeEnd};
    const int counts[3] = {0, t.LoadScheduleCreep1Count, t.LoadScheduleCreep2Count};
    for (int h = 1; h <= 2; ++h) {
        int c = 0;
        while (c < 16 && !schedule.asString(s.CreepTime[h][c + 1]).isEmpty())
            ++c;
        // The end of the acceptance span is the hold's last reading; a full list of
        // sixteen times leaves no place for it and keeps its own sixteenth.
        if (c < 16) {
            const int to = t.LoadScheduleCreepTime[h][c + 1];
            if (schedule.isNull(endTimes[h]))
                test.clear(to);
            else
                test.setString(to, schedule.asString(endTimes[h]));
            test.setInteger(counts[h], c + 1);
        } else {
            test.setInteger(counts[h], 16);
        }
    }
}

TFormMeasurementsLoadSchedule::TFormMeasurementsLoadSchedule(TDataModuleDorvo &data, TDataModuleLoads &loads,
                                                             Prompter &prompter, QWidget *parent)
    : TPickerDialog(data, prompter, QStringLiteral("FormMeasurementsLoadSchedule"),
                    QStringLiteral("Load Schedule"),
                    {QStringLiteral("DBGridSchedules"),
                     {QStringLiteral("Source"), QStringLiteral("Name")},
                     160,
                     QSize(520, 260),
                     QStringLiteral("Locked Load Schedules:")},
                    parent),
      loads_(loads)
{
}

void TFormMeasurementsLoadSchedule::prepare()
{
    const Table &test = data_.ClientDataSetDorvo;
    const QString subject = test.asString(testFields().TestSubject);
    const QString type = test.asString(testFields().TestType);
    setWindowTitle(QStringLiteral("Load Schedules Available for ") + subject + u' ' + type + QStringLiteral(" Tests"));
    Table &lib = loads_.ClientDataSetLoads;
    // The values go into the filter with their quotes doubled: a name from a file selects only itself.
    lib.setFilter(Table::filterText({{QStringLiteral("Subject"), subject}, {QStringLiteral("Type"), type}}));
    lib.setFiltered(true);
    const LoadScheduleFields &s = loadScheduleFields();
    fill(lib, [&s](const Record &rec) { return QStringList{rec.asString(s.Source), rec.asString(s.Name)}; });
}

void TFormMeasurementsLoadSchedule::execute()
{
    run();
}

bool TFormMeasurementsLoadSchedule::ButtonOKClick()
{
    Table &lib = loads_.ClientDataSetLoads;
    if (!moveToChosen(lib))
        return false;
    Table &test = data_.ClientDataSetDorvo;
    try {
        if (!test.editing())
            test.edit();
        {
            ControlsDisabled off(test);
            copyLoadSchedule(lib.currentRecord(), test);
        }
        test.post();
    } catch (const DorvoError &e) {
        if (test.editing())
            test.cancel();
        prompter_.error(e.message());
        return false;
    }
    return true;
}

void TFormMeasurementsLoadSchedule::finish()
{
    Table &lib = loads_.ClientDataSetLoads;
    lib.setFiltered(false);
    lib.setFilter(QString());
    loads_.setRefreshEnabled(true);
}

} // namespace Dorvo
