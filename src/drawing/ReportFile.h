// File > Report...: the report of the current test or of every test of its wall,
// written where the user chooses, with the busy cursor; a failure is one message
// naming the file, and no partly written file is left.
#pragma once

#include "drawing/Report.h"

#include <functional>
#include <optional>

namespace Dorvo {

class Prompter;

enum class ReportScope { CurrentTest, Wall };

// Asks which report to write; nothing when the user cancels.
using AskReportScope =
    std::function<std::optional<ReportScope>(const QString &wallId, const QString &testId, int wallTests)>;

// settings.dataFileName is filled from dataFilePath.
void reportCommand(TDataModuleDorvo &data, Prompter &prompter, ReportSettings settings, const QString &dataFilePath,
                   const AskReportScope &askScope);
// File > Field Sheet...: the field sheets of the current test or of its wall, asked and
// saved the same way.
void fieldSheetCommand(TDataModuleDorvo &data, Prompter &prompter, const AskReportScope &askScope);

} // namespace Dorvo
