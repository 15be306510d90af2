// What report and fieldsheet share: FILE read row by row, the tests chosen, OUT.pdf written.
#include "cli/CliCommon.h"
#include "drawing/Report.h"
#include "drawing/RowSource.h"
#include "session/Session.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "storage/DataPacket.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <exception>
#include <memory>

namespace Dorvo::Cli {

int testsToPdf(int argc, char **argv, const QString &usage, const WriteTests &write)
{
    const auto refuse = [&usage](const QString &message = {}) {
        if (!message.isEmpty())
            printErr(message);
        printErr(usage);
        return kUsage;
    };
    // The PDF painters need a GUI application; no window is shown.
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
                return refuse();
        } else if (!a.startsWith(QLatin1String("--"))) {
            positional << a;
        } else {
            return refuse();
        }
    }
    if ((options.test && !options.wall) || (options.wall && options.wall->isEmpty()) ||
        (options.test && options.test->isEmpty()) || positional.size() != 2)
        return refuse();
    const QString file = positional[0], out = positional[1];
    if (ext(out) != QLatin1String("pdf"))
        return refuse();

    TDataModuleDorvo data;
    Session session(data);
    data.setThou(options.thou);
    const TestFields &f = testFields();
    const QString wall = options.wall.value_or(QString()), test = options.test.value_or(QString());
    const Table &table = data.ClientDataSetDorvo;

    // Every test of a data file: one pass keeps each test's sort key and where its row
    // stands; the rows are read back from there as they are laid out.
    std::unique_ptr<DataPacket::RowsAt> rowsAt;
    std::vector<std::pair<qint64, qint64>> spans;
    if (wall.isEmpty() && streamable(file)) {
        struct Place {
            QString project, wall, test;
            std::pair<qint64, qint64> span;
        };
        std::vector<Place> places;
        try {
            rowsAt = std::make_unique<DataPacket::RowsAt>(table, file);
            const bool plain = rowsAt->scan([&](const Row &row, qint64 offset, qint64 length) {
                const Record rec(table.schema(), const_cast<RowData *>(&row.stored()), nullptr);
                // Placeholder records are no tests.
                if (rec.textView(f.TestID).isEmpty())
                    return;
                places.push_back({rec.asString(f.ProjectShortName), rec.asString(f.WallID), rec.asString(f.TestID),
                                  {offset, length}});
            });
            if (!plain)
                rowsAt.reset();
        } catch (const DorvoError &) {
            rowsAt.reset();
        }
        if (rowsAt) {
            // The table's order: texts compared as they stand, ties in file order.
            std::stable_sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
                if (const int c = a.project.compare(b.project))
                    return c < 0;
                if (const int c = a.wall.compare(b.wall))
                    return c < 0;
                return a.test.compare(b.test) < 0;
            });
            spans.reserve(places.size());
            for (const Place &p : places)
                spans.push_back(p.span);
        }
    }

    // Otherwise the file is read as the Open command reads it (which gives a refusal its
    // reason); only the tests drawn are kept: a wall's or one test's report reads the rest
    // of the file row by row and lets it go.
    std::vector<const Row *> rows;
    if (!rowsAt) {
        const bool read = wall.isEmpty() ? readInput(data, file) : readMatching(data, file, [&](const Record &rec) {
            return rec.asString(f.WallID) == wall && (test.isEmpty() || rec.asString(f.TestID) == test);
        });
        if (!read)
            return kFileError;
        const std::vector<int> order = table.parseFieldList(QStringLiteral("ProjectShortName;WallID;TestID"));
        rows = reportRows(table, order, wall, test);
    }
    const RowSource tests = rowsAt ? RowSource(spans.size(),
                                               [&](size_t i) -> const Row & {
                                                   try {
                                                       return rowsAt->read(spans[i].first, spans[i].second);
                                                   } catch (const DorvoError &e) {
                                                       throw DorvoError(QStringLiteral("Could not open ") + file +
                                                                        QStringLiteral(".\n") + e.message());
                                                   }
                                               })
                                   : RowSource::of(rows);
    if (tests.empty()) {
        if (options.test)
            return refuse(QStringLiteral("Test %1 of wall %2 is not in %3.").arg(test, wall, file));
        if (options.wall)
            return refuse(QStringLiteral("Wall %1 has no test in %2.").arg(wall, file));
        return refuse(QStringLiteral("There is no test in %1.").arg(file));
    }
    try {
        write(data, session, tests, file, out);
    } catch (const DorvoError &e) {
        printErr(e.message());
        return kFileError;
    }
    return kOk;
}

} // namespace Dorvo::Cli
