// The navigator's project and wall lists and the wall filter they set on the test table.
#pragma once

#include "model/Table.h"

namespace Dorvo {

class NavigatorLists {
public:
    explicit NavigatorLists(Table &table) : table_(&table) {}

    // Distinct non-empty values of a field over the visible records, sorted.
    QStringList fillList(int field) const;

    const QStringList &projects() const { return projects_; }
    const QStringList &walls() const { return walls_; }
    QString project() const { return projects_.value(projectIndex_); }
    QString wall() const { return walls_.value(wallIndex_); }
    int projectIndex() const { return projectIndex_; }
    int wallIndex() const { return wallIndex_; }

    void clear();
    // Rebuilds the project list and selects the entry equal to shortName (the first when absent).
    void fillProjects(const QString &shortName = QString());
    bool selectProject(const QString &shortName);
    bool selectWall(const QString &wallId);
    // Sets the project filter, fills the wall list and applies the first (or selected) wall.
    void projectChange();
    // Sets the project-and-wall filter.
    void wallChange();

    static QString projectFilter(const QString &project);
    static QString wallFilter(const QString &project, const QString &wall);

private:
    // Distinct non-empty WallIDs of a project's records, sorted as fillList sorts.
    QStringList wallsOf(const QString &project) const;

    Table *table_;
    QStringList projects_, walls_;
    int projectIndex_ = -1, wallIndex_ = -1;
};

} // namespace Dorvo
