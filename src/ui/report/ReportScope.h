// The question of File > Report... and File > Field Sheet...: the current test or every
// test of its wall.
#pragma once

#include "drawing/ReportFile.h"

class QWidget;

namespace Dorvo {

std::optional<ReportScope> askReportScope(QWidget *parent, const QString &wallId, const QString &testId,
                                          int wallTests);
std::optional<ReportScope> askFieldSheetScope(QWidget *parent, const QString &wallId, const QString &testId,
                                              int wallTests);

} // namespace Dorvo
