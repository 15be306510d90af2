#include "cli/FieldSheetCommand.h"
#include "cli/CliCommon.h"
#include "drawing/FieldSheet.h"
#include "drawing/Report.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/Table.h"
#include "session/Session.h"

#include <QGuiApplication>

namespace Dorvo {

namespace {

using namespace Cli;

int usage(const QString &message = {})
{
    if (!message.isEmpty())
        printErr(message);
    printErr(QStringLiteral(
        "usage: dorvo-cli fieldsheet [--unit inches|thou] [--wall WALLID [--test TESTID]] FILE OUT.pdf\n"
        "  writes the field sheet of FILE (.dorvo, .json or .csv) to OUT.pdf, one page per test: one test,\n"
        "  every test of a wall, or every test of the file in project, wall and test order"));
    return kUsage;
}

} // namespace

int fieldSheetMain(int argc, char **argv)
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
    try {
        saveFieldSheet(out, data, rows);
    } catch (const DorvoError &e) {
        printErr(e.message());
        return kFileError;
    }
    return kOk;
}

} // namespace Dorvo
