// Time and memory of the PDF test report: the tests of samples/demo.dorvo (or the
// file given) copied into a wall of N tests (10, then 100, then 1000 with --large),
// each report written to a file. Prints the time per page and per test, how much the
// peak memory grew from the 10-test report to the larger ones, and how much of that the
// writing itself added beyond the table of records.
#include "drawing/Report.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "session/Session.h"
#include "storage/DataPacket.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace Dorvo;

namespace {

long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Every test of the file, copied until there are n, each with its own test ID.
void fillTests(Table &table, const std::vector<const Row *> &tests, int n)
{
    const TestFields &f = testFields();
    std::vector<std::unique_ptr<Row>> rows;
    for (int i = 0; i < n; ++i) {
        auto row = table.newRow();
        row->writable() = tests[size_t(i) % tests.size()]->stored();
        Record rec(table.schema(), &row->writable(), nullptr);
        rec.setString(f.WallID, QStringLiteral("01E-0999"));
        rec.setString(f.TestID, QStringLiteral("A_%1").arg(i + 1, 3, 10, QLatin1Char('0')));
        rows.push_back(std::move(row));
    }
    table.loadRows(std::move(rows));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool large = args.contains(QStringLiteral("--large"));
    const QStringList files = args.filter(QRegularExpression(QStringLiteral("^[^-]")));
    const QString file = files.isEmpty() ? QStringLiteral(DORVO_DEMO_FILE) : files.front();

    TDataModuleDorvo source;
    Session sourceSession(source);
    DataPacket::readFile(source.ClientDataSetDorvo, file);
    const std::vector<const Row *> tests = reportRows(source.ClientDataSetDorvo, {});
    if (tests.empty()) {
        std::fprintf(stderr, "no test in %s\n", qPrintable(file));
        return 2;
    }

    QTemporaryDir dir;
    ReportSettings settings;
    settings.dataFileName = QStringLiteral("bench.dorvo");
    settings.printDate = QDate::currentDate();
    long baseline = 0;
    std::vector<int> sizes{10, 100};
    if (large)
        sizes.push_back(1000);
    for (const int n : sizes) {
        TDataModuleDorvo data;
        Session session(data);
        fillTests(data.ClientDataSetDorvo, tests, n);
        const std::vector<const Row *> rows = reportRows(data.ClientDataSetDorvo, {});
        // The records with their calculated fields, before the report: what the table holds.
        for (const Row *row : rows)
            (void)data.ClientDataSetDorvo.recordOf(row).asString(testFields().CalcSummaryConclusion);
        const long before = peakKiB();
        const QString path = dir.filePath(QStringLiteral("report-%1.pdf").arg(n));
        const auto start = std::chrono::steady_clock::now();
        const ReportPages pages = saveReport(path, data, rows, settings);
        const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
        const long peak = peakKiB();
        if (baseline == 0)
            baseline = peak;
        std::printf("report of %d tests: %d pages, %.0f ms, %.1f ms per page, %.1f ms per test, %.0f KiB per page, "
                    "peak memory %ld KiB (+%ld KiB over 10 tests, +%ld KiB while writing)\n",
                    n, pages.pages, ms.count(), ms.count() / pages.pages, ms.count() / n,
                    double(QFile(path).size()) / 1024.0 / pages.pages, peak, peak - baseline, peak - before);
    }
    return 0;
}
