// Time of one move between the tests of a wall with the settings, measurements and
// summary panels shown and refreshing, in a file of N records (default 10,000) made
// from the tests of samples/demo.dorvo. Prints the mean and the slowest move, with
// the panels and with the table alone.
#include "libraries/DataCalibrations.h"
#include "libraries/DataLoads.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "session/Session.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "ui/panels/Measurements.h"
#include "ui/panels/Settings.h"
#include "ui/panels/Summary.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Dorvo;

namespace {

// Also the smallest record count main accepts, so the measured wall is always complete.
constexpr int kTestsOnWall = 40;

// N records: kTestsOnWall tests on wall 01E-0021, the rest on other walls, each a copy of a demo test.
void writeFile(const QString &path, int n)
{
    TDataModuleDorvo demo;
    demo.setEvaluation(false);
    DataPacket::readFile(demo.ClientDataSetDorvo, QStringLiteral(DORVO_DEMO_FILE));
    std::vector<RowData> samples;
    const Table &d = demo.ClientDataSetDorvo;
    // Only tests that name a load schedule serve as samples. At least one is needed, because the
    // loop below takes the index modulo their number.
    for (const Row *r : d.rowsInOrder(std::vector<int>()))
        if (!d.recordOf(r).asString(testFields().LoadScheduleName).isEmpty())
            samples.push_back(r->stored());
    TDataModuleDorvo out;
    out.setEvaluation(false);
    Table &t = out.ClientDataSetDorvo;
    std::vector<std::unique_ptr<Row>> rows;
    for (int i = 0; i < n; ++i) {
        auto row = t.newRow();
        // The samples are used in turn: with 7 of them, record 9 is a copy of sample 2.
        row->writable() = samples[static_cast<size_t>(i) % samples.size()];
        RowData &s = row->writable();
        const Schema &sc = t.schema();
        // Gives a reference into the row's own text storage, found through the field's slot, so
        // assigning to the result changes the row directly.
        auto text = [&](int f) -> QString & { return s.text[static_cast<size_t>(sc.field(f).slot)]; };
        // Records 0 to 39 go to wall 21, padded to 01E-0021. The rest are numbered by fifties: 40
        // to 49 fall on wall 1000, 50 to 99 on wall 1001.
        const int wall = i < kTestsOnWall ? 21 : 1000 + i / 50;
        text(testFields().ProjectShortName) = QStringLiteral("04-2A115");
        text(testFields().WallID) = QStringLiteral("01E-%1").arg(wall, 4, 10, QLatin1Char('0'));
        // The number starts again after 999, yet stays unique on its wall, since no wall gets more
        // than 50 consecutive records.
        text(testFields().TestID) = QStringLiteral("A_%1").arg(i % 1000, 3, 10, QLatin1Char('0'));
        rows.push_back(std::move(row));
    }
    t.loadRows(std::move(rows));
    DataPacket::writeFile(t, path);
}

struct Timing {
    double mean = 0, slowest = 0;
};

// Steps through the table's current selection and times each step by wall clock. At least one move
// is needed, for the mean and the maximum both read the list of times.
Timing timeMoves(Table &t, int moves)
{
    std::vector<double> ms;
    t.first();
    for (int i = 0; i < moves; ++i) {
        const auto start = std::chrono::steady_clock::now();
        t.next();
        // Going back to the first test belongs to the timed move. With 40 tests on the wall, 400
        // moves go round ten times.
        if (t.eof())
            t.first();
        QApplication::processEvents(); // layout and paint of what changed
        const std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - start;
        ms.push_back(d.count());
    }
    Timing r;
    for (double v : ms)
        r.mean += v;
    r.mean /= static_cast<double>(ms.size());
    r.slowest = *std::max_element(ms.begin(), ms.end());
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(kTestsOnWall, atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    qputenv("DORVO_USER_DATA_DIR", dir.path().toLocal8Bit());
    const QString path = dir.filePath(QStringLiteral("bench.dorvo"));
    writeFile(path, n);

    TDataModuleDorvo data;
    Session session(data);
    SilentPrompter prompter;
    DataFile file(data, prompter, dir.path());
    if (!file.openDataFile(path, false)) {
        std::fprintf(stderr, "Could not open %s.\n", qPrintable(path));
        return 2;
    }
    // The project is chosen before the wall, and each selection is followed by its change call.
    // Both names must match what writeFile stored.
    NavigatorLists &lists = file.navigator();
    lists.selectProject(QStringLiteral("04-2A115"));
    lists.projectChange();
    lists.selectWall(QStringLiteral("01E-0021"));
    lists.wallChange();
    Table &t = data.ClientDataSetDorvo;
    const int moves = 400;

    // Measured before any panel exists, so the difference from the second timing is what the
    // panels add to a move.
    const Timing bare = timeMoves(t, moves);
    {
        // The panels hold on to data and the prompter, and the inner block destroys them first.
        TFormSettings settings(data, nullptr, &prompter);
        TFormMeasurements measurements(data, nullptr, &prompter);
        TFormSummary summary(data, &prompter);
        for (QMainWindow *w : {static_cast<QMainWindow *>(&settings), static_cast<QMainWindow *>(&measurements),
                               static_cast<QMainWindow *>(&summary)}) {
            w->resize(1600, 1000);
            w->show();
        }
        // Handles the events queued by showing the windows, so that the first timed move does not
        // pay for them.
        QApplication::processEvents();
        const Timing panels = timeMoves(t, moves);
        std::printf("records %d, tests on the wall %d, moves %d\n", n, t.recordCount(), moves);
        std::printf("move, table only:          mean %.3f ms, slowest %.3f ms\n", bare.mean, bare.slowest);
        std::printf("move, three panels shown:  mean %.3f ms, slowest %.3f ms\n", panels.mean, panels.slowest);
    }
    return 0;
}
