// Realistic data files for the benchmarks and the tests that compare whole outputs:
// many projects, walls and tests with the texts, calibrations, schedules and readings
// varied the way real projects vary them, so that shared strings and caches are not
// flattered by copies of a few tests. The same seed gives the same bytes.
#pragma once

#include <QString>

namespace Dorvo::Bench {

struct GeneratedFile {
    int tests = 0;      // records with a TestID
    int walls = 0;
    int projects = 0;
    QString someWall;   // a wall of about median size, for the one-wall figures
    QString someTest;   // a test of that wall
};

// Writes n records (placeholders of projects and walls among them) to path as a data file.
// Throws DorvoError when the file cannot be written.
GeneratedFile writeRealisticFile(const QString &path, int n, unsigned seed = 20261217);

} // namespace Dorvo::Bench
