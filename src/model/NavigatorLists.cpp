/*
 * Lists the projects and walls found in the test table and narrows the table to the chosen wall.
 * selectProject and selectWall only move an index: projectChange must follow the first to list the
 * walls, and wallChange the second to set the filter. projectChange ends in wallChange itself. An
 * index is -1 while its list is empty, and project() or wall() then gives an empty text.
 */
#include "model/NavigatorLists.h"
#include "model/TestRecord.h"

#include <QSet>
#include <algorithm>

namespace Dorvo {

namespace {
void sortList(QStringList &list)
{
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        // Names that differ only in case are ordered by exact comparison, so the result does not
        // depend on record order: "b1", "B1", "a2" becomes "a2", "B1", "b1".
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}
} // namespace

QStringList NavigatorLists::fillList(int field) const
{
    QStringList list;
    if (!table_->active() || table_->isEmpty())
        return list;
    // Stored values straight from the visible records: no cursor moves, so no listener
    // hears of each row and no record runs the calculation pass.
    QSet<QString> seen;
    const int n = table_->recordCount();
    for (int i = 0; i < n; ++i) {
        const QString v = table_->storedVisibleRecord(i).asString(field);
        if (!v.isEmpty() && !seen.contains(v)) {
            seen.insert(v);
            list << v;
        }
    }
    sortList(list);
    return list;
}

QStringList NavigatorLists::wallsOf(const QString &project) const
{
    // One walk of the stored fields; the table is filtered once, to the wall.
    const TestFields &t = testFields();
    const Schema &schema = table_->schema();
    QStringList list;
    QSet<QString> seen;
    for (const Row *row : table_->rowsInOrder(std::vector<int>{})) {
        // The cast only meets the constructor's parameter type; the record is const and is just
        // read.
        const Record rec(schema, const_cast<RowData *>(&row->stored()), nullptr);
        if (rec.textView(t.ProjectShortName) != project)
            continue;
        const QString v = rec.asString(t.WallID);
        if (!v.isEmpty() && !seen.contains(v)) {
            seen.insert(v);
            list << v;
        }
    }
    sortList(list);
    return list;
}

void NavigatorLists::clear()
{
    projects_.clear();
    walls_.clear();
    projectIndex_ = wallIndex_ = -1;
}

QString NavigatorLists::projectFilter(const QString &project)
{
    return Table::filterText({{QStringLiteral("ProjectShortName"), project}});
}

QString NavigatorLists::wallFilter(const QString &project, const QString &wall)
{
    return Table::filterText({{QStringLiteral("ProjectShortName"), project}, {QStringLiteral("WallID"), wall}});
}

void NavigatorLists::fillProjects(const QString &shortName)
{
    projects_ = fillList(testFields().ProjectShortName);
    projectIndex_ = projects_.isEmpty() ? -1 : 0;
    // The old walls belong to the previous selection; projectChange fills the list again.
    walls_.clear();
    wallIndex_ = -1;
    if (!shortName.isEmpty())
        selectProject(shortName);
}

bool NavigatorLists::selectProject(const QString &shortName)
{
    const int i = static_cast<int>(projects_.indexOf(shortName));
    // An unknown name leaves the selection as it was.
    if (i >= 0)
        projectIndex_ = i;
    return i >= 0;
}

bool NavigatorLists::selectWall(const QString &wallId)
{
    const int i = static_cast<int>(walls_.indexOf(wallId));
    if (i >= 0)
        wallIndex_ = i;
    return i >= 0;
}

void NavigatorLists::projectChange()
{
    if (!table_->active() || table_->isEmpty())
        return;
    // A pending edit is posted first, as a filter would: the walls listed include it.
    table_->checkBrowseMode();
    // The name is cut to nine characters here and in wallChange, so both look for the same
    // project.
    walls_ = wallsOf(project().left(9));
    wallIndex_ = walls_.isEmpty() ? -1 : 0;
    // Runs even when no wall was found; the filter then asks for an empty WallID.
    wallChange();
}

void NavigatorLists::wallChange()
{
    if (!table_->active() || table_->isEmpty())
        return;
    // The text is set before the filter is switched on, so switching it on does not apply an older
    // one.
    table_->setFilter(wallFilter(project().left(9), wall()));
    table_->setFiltered(true);
}

} // namespace Dorvo
