// Time of the calculation pass per record: N complete test records (default 10,000)
// generated in memory, each evaluated whole, in both movement units.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "session/Session.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using namespace Dorvo;

namespace {

// One complete record: a soil nail verification, a soil nail proof or a ground anchor test,
// all readings present, wall and test coordinates set.
void fillRecord(Record &r, int n, std::mt19937 &rng)
{
    const TestFields &t = testFields();
    std::uniform_real_distribution<double> jitter(0.0, 0.002);
    const int kind = n % 3;
    r.setString(t.ProjectShortName, QStringLiteral("04-1A234"));
    r.setString(t.WallID, QStringLiteral("53E-%1").arg(n / 50, 4, 10, QChar(u'0')));
    r.setString(t.TestID, QStringLiteral("%1_%2").arg(QChar(u'A' + n % 5)).arg(n % 1000, 3, 10, QChar(u'0')));
    r.setString(t.TestSubject, kind == 2 ? QStringLiteral("Ground Anchor") : QStringLiteral("Soil Nail"));
    r.setString(t.TestType, kind == 0 ? QStringLiteral("Verification") : QStringLiteral("Proof"));
    r.setFloat(t.WallBegNorthing, 2187504 + n);
    r.setFloat(t.WallBegEasting, 6561666 - n);
    r.setFloat(t.WallEndNorthing, 2187904 + n);
    r.setFloat(t.WallEndEasting, 6562666 - n);
    r.setFloat(t.TestNorthing, 2187704 + n);
    r.setFloat(t.TestEasting, 6562166 - n);
    r.setFloat(t.SoilNailLength, 30);
    r.setFloat(t.SoilNailBondedLengthLb, 15);
    r.setFloat(t.SoilNailPulloutResistanceQb, 3.5);
    r.setString(t.SoilNailBarDiameter, QStringLiteral("1.000 inches - #8"));
    r.setFloat(t.GroundAnchorFTL, 40);
    r.setInteger(t.GroundAnchorNumberOfStrands, 4);
    r.setFloat(t.GroundAnchorAreaOfOneStrand, 0.217);
    r.setFloat(t.GroundAnchorUnbondedLength, 25);
    r.setFloat(t.EquipmentJackingLength, 24);
    r.setFloat(t.TestShotcreteThickness, 4);
    r.setString(t.EquipmentTestMethod, kRamForceOfGaugePressure);
    r.setFloat(t.EquipmentSlopeForce, 0.0102);
    r.setFloat(t.EquipmentInterceptForce, 1.2);
    r.setFloat(t.EquipmentSlopePressure, 98.0);
    r.setFloat(t.EquipmentInterceptPressure, -117.6);
    const char *inc[] = {"AL", "0.25", "0.50", "0.75", "1.00", "1.25", "1.50", "1.75", "2.00", "AL"};
    const int loads = 10;
    r.setInteger(t.LoadScheduleLoadCount, loads);
    double reading = 0.05, load[11] = {};
    for (int i = 1; i <= loads; ++i) {
        r.setString(t.LoadScheduleLoadIncrement[i], QString::fromLatin1(inc[i - 1]));
        reading = i == 1 ? 0.05 : i == loads ? 0.12 : reading + 0.112 + jitter(rng);
        load[i] = reading;
        r.setFloat(t.MeasurementLoad[i], reading);
    }
    r.setInteger(t.LoadScheduleNoteA, 7);
    r.setInteger(t.LoadScheduleNoteB, 5);
    const int times1[] = {1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60};
    const int count1 = kind == 0 ? 12 : 7;
    r.setInteger(t.LoadScheduleCreep1Count, count1);
    double creep = load[7];
    for (int i = 1; i <= count1; ++i) {
        r.setString(t.LoadScheduleCreepTime[1][i], QString::number(times1[i - 1]));
        creep += 0.002 / i + jitter(rng) / 20;
        r.setFloat(t.MeasurementCreep[1][i], creep);
    }
    const int times2[] = {15, 20, 30, 40, 50, 60};
    const int count2 = kind == 0 ? 5 : 6;
    r.setInteger(t.LoadScheduleCreep2Count, count2);
    if (kind == 0)
        creep = load[5];
    for (int i = 1; i <= count2; ++i) {
        r.setString(t.LoadScheduleCreepTime[2][i], QString::number(kind == 0 ? i * 2 : times2[i - 1]));
        creep += 0.0005 / i;
        r.setFloat(t.MeasurementCreep[2][i], creep);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const Schema &schema = testRecordSchema();
    Table table(schema);
    std::vector<std::unique_ptr<Row>> rows;
    std::vector<RowData> calc(static_cast<size_t>(n));
    std::mt19937 rng(7);
    for (int i = 0; i < n; ++i) {
        rows.push_back(table.newRow());
        Record r(schema, &rows.back()->stored, nullptr);
        fillRecord(r, i, rng);
        calc[static_cast<size_t>(i)].num.assign(static_cast<size_t>(schema.calcNumSlots()), 0.0);
        calc[static_cast<size_t>(i)].text.assign(static_cast<size_t>(schema.calcTextSlots()), QString());
    }
    TDataModuleDorvo module;
    const Session session(module); // the county table is read once for the run, not timed

    int conclusions = 0;
    for (bool thou : {false, true}) {
        double best = 1e300;
        for (int round = 0; round < 5; ++round) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) {
                Record rec(schema, &rows[static_cast<size_t>(i)]->stored, &calc[static_cast<size_t>(i)]);
                session.calculate(rec, thou);
            }
            const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            best = std::min(best, us / n);
        }
        for (int i = 0; i < n; ++i) {
            Record rec(schema, &rows[static_cast<size_t>(i)]->stored, &calc[static_cast<size_t>(i)]);
            conclusions += rec.asString(testFields().CalcSummaryConclusion) == QLatin1String("OK");
        }
        std::printf("calculation pass, %s: %.2f us per record (%d records, best of 5)\n", thou ? "thou" : "inches",
                    best, n);
    }
    std::printf("records concluding OK: %d of %d per unit\n", conclusions / 2, n);

    // The same records read through the table, as a grid reads them after a change of unit.
    std::vector<std::unique_ptr<Row>> copies;
    for (const auto &r : rows) {
        copies.push_back(table.newRow());
        copies.back()->stored = r->stored;
    }
    table.createDataSet();
    table.loadRows(std::move(copies));
    table.setCalcHandler([&session](Record &rec) { session.calculate(rec, false); });
    const std::vector<const Row *> ordered = table.rowsInOrder();
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        table.invalidateCalculations();
        const auto start = std::chrono::steady_clock::now();
        for (const Row *row : ordered)
            conclusions += table.recordOf(row).isNull(testFields().CalcSummaryConclusion) ? 0 : 1;
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, us / n);
    }
    std::printf("records read through the table: %.2f us per record (best of 5)\n", best);
    return 0;
}
