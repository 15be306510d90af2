/*
 * Defines the fields of a load schedule and offers lookup, sorting, import and export over the
 * table of its LibraryStore. The schema and the field indexes come from one build call and are
 * shared by reference, so the indexes fit the schema. The dialogs and file work of import and
 * export are left to the base class; the methods here supply the titles, the question and the
 * proposed file name.
 */
#include "libraries/DataLoads.h"
#include "model/Common.h"
#include "model/Paths.h"
#include "storage/DataPacket.h"

namespace Dorvo {

namespace {

using LoadScheduleDef = SchemaDef<LoadScheduleFields>;

// The order of the calls is the order of the stored fields, so a field moved here also moves in
// the file.
LoadScheduleDef build()
{
    LoadScheduleFields l{};
    unsetFamilies(l.LoadIncrement, l.HoldTime, l.CreepTime);
    SchemaBuilder b;
    // Adds a text field, then sets the alignment on the definition the builder hands back.
    auto centred = [&](int &index, const QString &n, int size) { b.text(index, n, size).alignment = Alignment::Center; };
    b.text(l.Subject, QStringLiteral("Subject"), 13);
    b.text(l.Type, QStringLiteral("Type"), 12);
    b.text(l.Name, QStringLiteral("Name"), 60);
    b.text(l.Source, QStringLiteral("Source"), 20);
    b.integer(l.NoteA, QStringLiteral("NoteA"));
    b.integer(l.NoteB, QStringLiteral("NoteB"));
    b.integer(l.NoteC, QStringLiteral("NoteC"));
    b.text(l.AlignmentLoad, QStringLiteral("AlignmentLoad"), 8);
    // Increment 12 stands between 08 and 09 in the stored order.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 12, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21})
        centred(l.LoadIncrement[i], familyName(QStringLiteral("LoadIncrement"), i), 8);
    for (int i = 1; i <= 21; ++i)
        centred(l.HoldTime[i], familyName(QStringLiteral("HoldTime"), i), 12);
    // CreepTime[2][5] belongs to hold 2, reading 5, and its name starts with Creep2Time. All
    // readings of hold 1 come before those of hold 2.
    for (int h = 1; h <= 2; ++h)
        for (int i = 1; i <= 16; ++i)
            centred(l.CreepTime[h][i], familyName(QStringLiteral("Creep%1Time").arg(h), i), 2);
    b.text(l.AcceptCreep1TimeBeg, QStringLiteral("AcceptCreep1TimeBeg"), 2);
    b.text(l.AcceptCreep1TimeEnd, QStringLiteral("AcceptCreep1TimeEnd"), 2);
    b.number(l.AcceptCreep1, QStringLiteral("AcceptCreep1"));
    b.text(l.AcceptCreep2TimeBeg, QStringLiteral("AcceptCreep2TimeBeg"), 2);
    b.text(l.AcceptCreep2TimeEnd, QStringLiteral("AcceptCreep2TimeEnd"), 2);
    b.number(l.AcceptCreep2, QStringLiteral("AcceptCreep2"));
    b.integer(l.AcceptElongation, QStringLiteral("AcceptElongation"));
    return {b.finish(), l};
}

const LoadScheduleDef &loadScheduleDef()
{
    // Built on the first call and kept until the program ends, so the references given out below
    // stay valid.
    static const LoadScheduleDef def = build();
    return def;
}

} // namespace

const Schema &loadScheduleSchema()
{
    return loadScheduleDef().schema;
}

const LoadScheduleFields &loadScheduleFields()
{
    return loadScheduleDef().fields;
}

TDataModuleLoads::TDataModuleLoads()
    : LibraryStore(loadScheduleSchema(), {kLoadSchedulesFile, QStringLiteral("Name"),
                                          QStringLiteral("load schedule library"), QStringLiteral("load schedules"),
                                          false})
{
}

bool TDataModuleLoads::findName(const QString &name)
{
    return ClientDataSetLoads.locate({QStringLiteral("Name")}, {name});
}

void TDataModuleLoads::sortByColumns(const QStringList &columnFields)
{
    ClientDataSetLoads.sortByColumns(columnFields);
}

// Unlike the calibration import, this sets no suspend or resume: a load schedule has no calculated
// fields to switch off.
ImportResult TDataModuleLoads::importLoadSchedules(Prompter &prompter)
{
    LibraryFile::ImportSpec spec;
    spec.title = QStringLiteral("Import Load Schedules");
    spec.question =
        QStringLiteral("The new Load Schedules will be added to the existing list of Load Schedules.") + kLineBreak +
        kLineBreak + QStringLiteral("If a new and existing Load Schedule have the same name, the existing Load Schedule ") +
        QStringLiteral("will be replaced by the new one.") + kLineBreak;
    // importFile puts this after the path in its failure message, so that message ends in a
    // period.
    spec.failureSuffix = QStringLiteral(".");
    return importLibrary(prompter, std::move(spec));
}

ExportResult TDataModuleLoads::exportLoadSchedules(Prompter &prompter)
{
    return exportLibrary(prompter, QStringLiteral("Export Load Schedules"), exportFileName(QDate::currentDate()));
}

QString TDataModuleLoads::exportFileName(const QDate &today)
{
    return LibraryFile::exportFileName(QStringLiteral("Dorvo Load Schedules"), today);
}

} // namespace Dorvo
