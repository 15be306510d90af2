// Time of the calculation pass per record: N generated realistic records (default 10,000;
// see Generator.h), each evaluated whole, in both movement units.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "session/Session.h"

#include "storage/DataPacket.h"
#include "Generator.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <ctime>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Dorvo;

// CPU time of this thread in microseconds: the machine may be busy with other work.
static double cpuMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Both parts are brought to microseconds: 2 s and 500,000 ns give 2,000,500. The value has
    // meaning only as a difference between two calls on the same thread.
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so the divisions by n below stay
    // defined.
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const Schema &schema = testRecordSchema();
    Table table(schema);
    std::vector<std::unique_ptr<Row>> rows;
    std::vector<RowData> calc(static_cast<size_t>(n));
    {
        // The directory and the loading module end with this block, so each row takes its own copy
        // of the stored data.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("evaluate.dorvo"));
        Bench::writeRealisticFile(path, n);
        TDataModuleDorvo generated;
        generated.setEvaluation(false);
        DataPacket::readFile(generated.ClientDataSetDorvo, path);
        for (const Row *r : generated.ClientDataSetDorvo.rowsInOrder(std::vector<int>())) {
            rows.push_back(table.newRow());
            rows.back()->writable() = r->stored();
        }
    }
    // The result buffers get their full size here, before the clock starts; each Record below only
    // points at its buffer.
    for (RowData &c : calc) {
        c.num.assign(static_cast<size_t>(schema.calcNumSlots()), 0.0);
        c.text.assign(static_cast<size_t>(schema.calcTextSlots()), QString());
    }
    TDataModuleDorvo module;
    const Session session(module); // the county table is read once for the run, not timed

    int conclusions = 0;
    for (bool thou : {false, true}) {
        double best = 1e300;
        for (int round = 0; round < 5; ++round) {
            const double start = cpuMicros();
            for (int i = 0; i < n; ++i) {
                Record rec(schema, &rows[static_cast<size_t>(i)]->writable(), &calc[static_cast<size_t>(i)]);
                session.calculate(rec, thou);
            }
            const double us = cpuMicros() - start;
            // The least disturbed round counts: 50,000 us for 10,000 records gives 5 us. Starting
            // from 1e300, the first round always replaces the initial value.
            best = std::min(best, us / n);
        }
        // Counted outside the timed rounds, from the values the last round left in calc.
        for (int i = 0; i < n; ++i) {
            Record rec(schema, &rows[static_cast<size_t>(i)]->writable(), &calc[static_cast<size_t>(i)]);
            conclusions += rec.asString(testFields().CalcSummaryConclusion) == QLatin1String("OK");
        }
        std::printf("calculation pass, %s: %.2f us CPU per record (%d records, best of 5)\n", thou ? "thou" : "inches",
                    best, n);
    }
    // The count adds up both units, so half of it is the mean per unit, rounded down: 7 and 8
    // print as 7.
    std::printf("records concluding OK: %d of %d per unit\n", conclusions / 2, n);

    // The same records read through the table, as a grid reads them after a change of unit.
    std::vector<std::unique_ptr<Row>> copies;
    for (const auto &r : rows) {
        copies.push_back(table.newRow());
        copies.back()->writable() = r->stored();
    }
    table.createDataSet();
    table.loadRows(std::move(copies));
    table.setCalcHandler([&session](Record &rec) { session.calculate(rec, false); });
    const std::vector<const Row *> ordered = table.rowsInOrder();
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        // Done before each round and outside the timing, so that every round has to calculate
        // again instead of reading values kept from the round before.
        table.invalidateCalculations();
        const double start = cpuMicros();
        // Asking for a calculated field is what sets off the handler; the count was printed above
        // and here only gives the read a use.
        for (const Row *row : ordered)
            conclusions += table.recordOf(row).isNull(testFields().CalcSummaryConclusion) ? 0 : 1;
        const double us = cpuMicros() - start;
        best = std::min(best, us / n);
    }
    std::printf("records read through the table: %.2f us CPU per record (best of 5)\n", best);
    return 0;
}
