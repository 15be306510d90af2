#include "cli/ReportCommand.h"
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
#include <QGuiApplication>
#include <QSettings>

namespace Dorvo {

namespace {

using namespace Cli;

int usage(const QString &message = {})
{
    if (!message.isEmpty())
        printErr(message);
    printErr(QStringLiteral(
        "usage: dorvo-cli report [--unit inches|thou] [--wall WALLID [--test TESTID]] FILE OUT.pdf\n"
        "  writes the test report of FILE (.dorvo, .json or .csv) to OUT.pdf: one test, every test of a wall,\n"
        "  or every test of the file in project, wall and test order; each test starts on a new page"));
    return kUsage;
}

} // namespace

int reportMain(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);

    TestOptions options;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (const OptionTaken t = takeTestOption(args, i, options); t != OptionTaken::No) {
            if (t == OptionTaken::Refused)
                return usage();
        } else if (!a.startsWith(QLatin1String("--"))) {
            positional << a;
        } else {
            return usage();
        }
    }
    if ((options.test && !options.wall) || (options.wall && options.wall->isEmpty()) ||
        (options.test && options.test->isEmpty()) || positional.size() != 2)
        return usage();
    const QString file = positional[0], out = positional[1];
    if (ext(out) != QLatin1String("pdf"))
        return usage();

    TDataModuleDorvo data;
    Session session(data);
    data.setThou(options.thou);
    if (!readInput(data, file))
        return kFileError;

    const Table &table = data.ClientDataSetDorvo;
    const std::vector<int> order = table.parseFieldList(QStringLiteral("ProjectShortName;WallID;TestID"));
    const QString wall = options.wall.value_or(QString()), test = options.test.value_or(QString());
    const std::vector<const Row *> rows = reportRows(table, order, wall, test);
    if (rows.empty()) {
        if (options.test)
            return usage(QStringLiteral("Test %1 of wall %2 is not in %3.").arg(test, wall, file));
        if (options.wall)
            return usage(QStringLiteral("Wall %1 has no test in %2.").arg(wall, file));
        return usage(QStringLiteral("There is no test in %1.").arg(file));
    }

    // County names come from the installed routes database, when there is one.
    RoutesTable routes;
    const QString routesPath = QDir(userDataPath()).filePath(kRoutesFile);
    if (QFileInfo::exists(routesPath))
        routes.load(routesPath);
    ReportSettings settings;
    settings.dataFileName = QFileInfo(file).fileName();
    settings.printDate = QDate::currentDate();
    settings.counties = &session.counties();
    settings.routes = &routes;
    // The plot scales the user chose in the program, when its settings file is there.
    const QString settingsPath = QDir(userDataPath()).filePath(kSettingsFile);
    if (QFileInfo::exists(settingsPath)) {
        QSettings ini(settingsPath, QSettings::IniFormat);
        ini.beginGroup(PlotOptions::kSettingsSection);
        settings.plotOptions.load([&ini](const QString &key) -> std::optional<int> {
            bool ok = false;
            const int index = ini.value(key).toInt(&ok);
            return ini.contains(key) && ok ? std::optional<int>(index) : std::nullopt;
        });
        // A stored index outside its list counts as missing, never a blank plot.
        for (int i = 0; i < kPlotOptionCount; ++i) {
            const auto option = static_cast<PlotOption>(i);
            if (settings.plotOptions.index(option) < 0)
                settings.plotOptions.setIndex(option, int(PlotOptions::items(option, false).size()) - 1);
        }
    }
    try {
        saveReport(out, data, rows, settings);
    } catch (const DorvoError &e) {
        printErr(e.message());
        return kFileError;
    }
    return kOk;
}

} // namespace Dorvo
