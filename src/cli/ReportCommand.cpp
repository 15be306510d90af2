/*
 * Produces the PDF test report by giving Cli::testsToPdf a usage text and a callback that writes
 * the pages. The callback collects everything the report needs besides the tests into one
 * ReportSettings: file name, repository lines, date, county and routes tables, and the stored plot
 * scales. It then passes this to saveReport. The settings point at the session's counties and at a
 * local routes table, so both must live until saveReport returns.
 */
#include "cli/ReportCommand.h"
#include "repository/RepoState.h"
#include "cli/CliCommon.h"
#include "drawing/Report.h"
#include "libraries/Routes.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/Paths.h"
#include "model/TestRecord.h"
#include "session/Session.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace Dorvo {

int reportMain(int argc, char **argv)
{
    const auto write = [](TDataModuleDorvo &data, const Session &session, const RowSource &tests,
                          const QString &file, const QString &out) {
        // County names come from the installed routes database, when there is one.
        RoutesTable routes;
        // Without this file routes stays empty and the report is still written.
        const QString routesPath = QDir(userDataPath()).filePath(kRoutesFile);
        if (QFileInfo::exists(routesPath))
            routes.load(routesPath);
        ReportSettings settings;
        settings.dataFileName = QFileInfo(file).fileName();
        settings.repositoryLines = Repo::ReportLines(file);
        settings.printDate = QDate::currentDate();
        settings.counties = &session.counties();
        settings.routes = &routes;
        // The plot scales the user chose in the program, when its settings file is there.
        const QString settingsPath = QDir(userDataPath()).filePath(kSettingsFile);
        if (QFileInfo::exists(settingsPath)) {
            QSettings ini(settingsPath, QSettings::IniFormat);
            ini.beginGroup(PlotOptions::kSettingsSection);
            // load asks for each key in turn. A missing key or a text that is no number gives
            // nullopt, which keeps it apart from a stored index 0.
            settings.plotOptions.load([&ini](const QString &key) -> std::optional<int> {
                bool ok = false;
                const int index = ini.value(key).toInt(&ok);
                return ini.contains(key) && ok ? std::optional<int>(index) : std::nullopt;
            });
            // A stored index outside its list counts as missing, never a blank plot.
            for (int i = 0; i < kPlotOptionCount; ++i) {
                // Runs after load, since it corrects what load took over. The replacement is the
                // last entry of the list: one with five items gets index 4.
                const auto option = static_cast<PlotOption>(i);
                if (settings.plotOptions.index(option) < 0)
                    settings.plotOptions.setIndex(option, int(PlotOptions::items(option, false).size()) - 1);
            }
        }
        saveReport(out, data, tests, settings);
    };
    return Cli::testsToPdf(
        argc, argv,
        QStringLiteral(
            "usage: dorvo-cli report [--unit inches|thou] [--wall WALLID [--test TESTID]] FILE OUT.pdf\n"
            "  writes the test report of FILE (.dorvo, .json or .csv) to OUT.pdf: one test, every test of a wall,\n"
            "  or every test of the file in project, wall and test order; each test starts on a new page"),
        write);
}

} // namespace Dorvo
