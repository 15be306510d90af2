// A data file opened in a data module with its navigator lists, for driving the dialogs.
#pragma once

#include "libraries/Counties.h"
#include "libraries/Routes.h"
#include "model/DataDorvo.h"
#include "storage/DataFile.h"
#include "support/TestSupport.h"
#include "ui/navigation/NavigatorDialogs.h"

#include <memory>

class QWidget;

namespace Dorvo::Test {

using Fields = std::vector<std::pair<QString, QString>>;

class DialogFixture {
public:
    DialogFixture();

    // Writes the records to a data file, opens it and selects the project and wall
    // (the first ones when empty).
    void open(const std::vector<Fields> &records, const QString &project = QString(), const QString &wall = QString());
    void select(const QString &project, const QString &wall = QString());
    // The n-th save of the data file from now fails as a full disk would (0: none).
    void failPost(int n);

    // Records of the file on disk, in file order: each as "project/wall/test".
    QStringList onDisk() const;
    // The same, sorted: for checks where the order of the file does not matter.
    QStringList onDiskSorted() const { QStringList l = onDisk(); l.sort(); return l; }
    // One field of each record on disk, in file order.
    QStringList onDisk(const QString &field) const;
    QByteArray fileBytes() const { return readAll(path); }
    // The records of the table in file order ("project/wall/test"), whatever the filter.
    QStringList inMemory() const;
    QString current(const QString &field) const { return data.ClientDataSetDorvo.asString(field); }

    UserDir dir;
    TDataModuleDorvo data;
    ScriptedPrompter prompter;
    std::unique_ptr<DataFile> file;
    QString path;
    NavigatorDialogHooks hooks;
    int reselected = 0, shell = 0, allRecords = 0, plots = 0;
    // Messages the prompter showed, all kinds, in order.
    QStringList messages() const { return prompter.infos + prompter.errors; }

private:
    std::unique_ptr<FailingSaves> failing_;
};

// A routes table holding the given rows (district, abbreviation, county name, route).
void loadRoutes(RoutesTable &routes, const QString &folder, const std::vector<RouteRow> &rows);

// Saves a picture of the widget when DORVO_SCREENSHOTS=1.
void dialogScreenshot(QWidget *w, const QString &name);
// Shows a dialog and waits until it is the active window, so focus moves as for a user.
bool showActive(QWidget *w);

} // namespace Dorvo::Test
