/*
 * Fills a picker with the library schedules that match the current test's subject and type, and
 * copies the chosen one into the test. The library table is shared, so prepare narrows it with a
 * filter and finish must lift that filter again. Between the two, ButtonOKClick moves the library
 * to the chosen row and hands its current record to the copy.
 */
#include "ui/panels/MeasurementsLoadSchedules.h"
#include "libraries/DataLoads.h"
#include "libraries/LibraryCopies.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/Prompter.h"

namespace Dorvo {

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
    // The values follow the order of the constructor's column headings, Source and then Name.
    fill(lib, [&s](const Record &rec) { return QStringList{rec.asString(s.Source), rec.asString(s.Name)}; });
}

void TFormMeasurementsLoadSchedule::execute()
{
    run();
}

bool TFormMeasurementsLoadSchedule::ButtonOKClick()
{
    Table &lib = loads_.ClientDataSetLoads;
    // With no row to move to, nothing is copied and the test stays untouched.
    if (!moveToChosen(lib))
        return false;
    // The message depends on the result as a whole, the return value only on whether the change
    // was applied.
    const EditResult r = copyLoadScheduleIntoTest(data_, lib.currentRecord());
    if (!r)
        prompter_.error(r.message());
    return r.applied();
}

void TFormMeasurementsLoadSchedule::finish()
{
    Table &lib = loads_.ClientDataSetLoads;
    // Clearing the filter as well keeps this test's subject and type from narrowing a later use of
    // the library table.
    lib.setFiltered(false);
    lib.setFilter(QString());
    loads_.setRefreshEnabled(true);
}

} // namespace Dorvo
