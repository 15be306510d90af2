// The test report: one PDF document of one or more tests on US Letter pages, each
// test from a new page, its plots drawn by the plot routines as vector graphics.
// Pages are laid out twice with the same code: once to count them ("Page n of m"),
// once to paint them, so nothing but the current page is held in memory.
#pragma once

#include "drawing/PlotOptions.h"
#include "drawing/RowSource.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QIODevice;

namespace Dorvo {

struct Row;
struct RowData;
class Schema;
class Table;
class TDataModuleDorvo;
class TCounties;
class RoutesTable;

struct ReportSettings {
    QString dataFileName; // shown in the footer
    QDate printDate;
    PlotOptions plotOptions;
    bool grid = true, rebound = true;
    // The wall's county: number and abbreviation from the county table, the name from
    // the routes table where it is installed. Either may be missing.
    const TCounties *counties = nullptr;
    const RoutesTable *routes = nullptr;
    // What the department repository knows of a test (its revision, content hash and
    // signatures), printed after the checks; none for a test it does not know.
    std::function<QStringList(const Schema &schema, const RowData &stored)> repositoryLines;
};

// "Alameda (ALA), no. 01": what the tables know of a county number.
QString countyText(int county, const TCounties *counties, const RoutesTable *routes);

// What was written: the number of pages and the first page (1-based) of each test.
struct ReportPages {
    int pages = 0;
    std::vector<int> testStarts;
};

// The tests of a report in the table's current order: every test of the wall, or one
// test, or every test when wallId is empty. Placeholder records (no TestID) are left out.
std::vector<const Row *> reportRows(const Table &table, const std::vector<int> &order, const QString &wallId = {},
                                    const QString &testId = {});

// Writes the report of the tests into device. Each test is taken from the source twice
// (once to count the pages, once to paint them) and held only while it is laid out; its
// calculated fields come from data's calculation pass. Throws WriteFailed when the device
// refuses bytes, and what the source throws.
ReportPages writeReport(QIODevice &device, const TDataModuleDorvo &data, const RowSource &tests,
                        const ReportSettings &settings);
inline ReportPages writeReport(QIODevice &device, const TDataModuleDorvo &data, const std::vector<const Row *> &rows,
                               const ReportSettings &settings)
{
    return writeReport(device, data, RowSource::of(rows), settings);
}

// Writes the report to path through a temporary file: whatever fails, no partly written
// file is left. Throws DorvoError naming the path.
ReportPages saveReport(const QString &path, const TDataModuleDorvo &data, const RowSource &tests,
                       const ReportSettings &settings);
inline ReportPages saveReport(const QString &path, const TDataModuleDorvo &data, const std::vector<const Row *> &rows,
                              const ReportSettings &settings)
{
    return saveReport(path, data, RowSource::of(rows), settings);
}

} // namespace Dorvo
