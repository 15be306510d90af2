// The values of a test record that the load-test, creep-test and creep-rate plots read,
// taken out of the record once so that drawing needs no table.
#pragma once

#include <QString>

#include <array>

namespace Dorvo {

class Record;

struct TestPlotData {
    static constexpr int kLoadRows = 21;
    static constexpr int kCreepReadings = 16;

    QString subject;             // TestSubject
    QString type;                // TestType
    QString summaryCreepResult1; // Calculated-SummaryCreepResult1
    int loadLastIndex = 0;       // Calculated-LoadLastDataIndex (0 when empty)
    std::array<QString, kLoadRows + 1> loadIncrement;       // LoadScheduleLoadIncrementNN
    std::array<double, kLoadRows + 1> loadMovement{};       // Calculated-LoadMovementNN, inches; NaN when empty
    std::array<int, 3> creepLastIndex{};                    // Calculated-CreepLastIndex1/2 (0 when empty)
    std::array<QString, 3> creepTitle;                      // Calculated-CreepTitle1/2
    std::array<std::array<QString, kCreepReadings + 1>, 3> creepTime;  // LoadScheduleCreepNTimeNN
    std::array<std::array<double, kCreepReadings + 1>, 3> creepDelta{}; // Calculated-CreepDeltaNNN, inches; NaN when empty
    std::array<std::array<double, kCreepReadings + 1>, 3> creepRate{};  // Calculated-CreepRateNNN, inches per minute
    double creepRateMin = 0, creepRateMax = 0;               // empty counts as 0
    double creepRateSlope = 0, creepRateIntercept = 0, creepRateR = 0;
    // A best-fit line exists: slope and intercept hold values and the creep-rate criterion was
    // evaluated. Elsewhere the pass leaves them at their starting 0, which is no fit.
    bool creepRateFitted = false;

    TestPlotData();
};

// Reads the plotted fields of a test record (its calculated fields as they stand).
TestPlotData testPlotData(const Record &rec);

} // namespace Dorvo
