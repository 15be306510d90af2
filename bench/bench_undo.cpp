// The memory of the undo steps on a big file: 1,000 typed values (each on another test)
// and the deletion of a wall of 400 tests, as the steps hold them and as the process's
// resident size grows; and the undo of the wall deletion (with its one save) against the
// deletion itself.
//   dorvo-bench-undo [N]   N tests (default 10000), walls of 400 tests
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "model/UndoStack.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "storage/Prompter.h"
#include "storage/RecordEdits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <malloc.h>

using namespace Dorvo;

namespace {

long rssKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Tests made from the demo file's tests, each with its own identity and comment.
void writeFile(const QString &path, int n)
{
    TDataModuleDorvo demo;
    demo.setEvaluation(false);
    DataPacket::readFile(demo.ClientDataSetDorvo, QStringLiteral(DORVO_DEMO_FILE));
    const Table &d = demo.ClientDataSetDorvo;
    const TestFields &tf = testFields();
    std::vector<RowData> samples;
    for (const Row *r : d.rowsInOrder(std::vector<int>()))
        if (!d.recordOf(r).asString(tf.LoadScheduleName).isEmpty())
            samples.push_back(r->stored);
    TDataModuleDorvo gen;
    Table &t = gen.ClientDataSetDorvo;
    std::vector<std::unique_ptr<Row>> rows;
    for (int i = 0; i < n; ++i) {
        auto row = t.newRow();
        row->stored = samples[size_t(i) % samples.size()];
        Record rec(t.schema(), &row->stored, nullptr);
        rec.setString(tf.ProjectShortName, QStringLiteral("04-%1").arg(i / 2000, 5, 10, QChar(u'0')));
        rec.setString(tf.WallID, QStringLiteral("53E-%1").arg(i / 400, 4, 10, QChar(u'0')));
        rec.setString(tf.TestID, QStringLiteral("A_%1").arg(i % 400, 3, 10, QChar(u'0')));
        rec.setString(tf.TestComments, QStringLiteral("Test %1: grout returned at the collar, gauge reset.").arg(i));
        rows.push_back(std::move(row));
    }
    t.loadRows(std::move(rows));
    DataPacket::writeFile(t, path);
}

class Quiet : public Prompter {
public:
    bool askOkCancel(const QString &) override { return true; }
    void information(const QString &) override {}
    void error(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    QString openFileName(const FileDialogSpec &) override { return {}; }
    QString saveFileName(const FileDialogSpec &) override { return {}; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.dorvo"));
    writeFile(path, n);
    qputenv("DORVO_USER_DATA_DIR", dir.path().toUtf8());

    TDataModuleDorvo data;
    data.setEvaluation(false);
    Quiet prompter;
    DataFile file(data, prompter, dir.path());
    if (!file.openDataFile(path, true))
        return 2;
    Table &t = data.ClientDataSetDorvo;
    const int field = t.fieldIndex(QStringLiteral("MeasurementLoad05"));
    const std::vector<const Row *> all = t.rowsInOrder(std::vector<int>());
    malloc_trim(0);
    const long rss0 = rssKb();

    // 1,000 typed values, each its own step on another test. The steps are built as the
    // data file builds them; the file is written once at the end, not 1,000 times.
    UndoStack &stack = file.undoStack();
    t.setIndexFieldNames(QString());
    t.setFiltered(false);
    for (int i = 0; i < 1000; ++i) {
        t.moveTo(i * (n / 1000));
        TableStep step;
        applyEdit(t, [&] {
            t.edit();
            t.setFloat(field, 0.001 * i);
            t.post();
        }, &step);
        stack.push(QStringLiteral("Reading DM05"), std::move(step));
    }
    malloc_trim(0);
    const size_t typedBytes = stack.bytes();
    const long rssTyped = rssKb();
    // The save's own buffers are not the steps': measured from after a save.
    file.save();
    malloc_trim(0);
    const long rssSaved = rssKb();

    // The deletion of a wall of 400 tests: one action through the data file.
    t.moveTo(0);
    RecordEdits edits(t, file);
    QElapsedTimer timer;
    timer.start();
    const EditResult del = edits.deleteWall();
    const double deleteMs = timer.nsecsElapsed() / 1e6;
    malloc_trim(0);
    const size_t wallBytes = stack.bytes() - typedBytes;
    const long rssWall = rssKb();
    timer.restart();
    const EditResult und = file.undo();
    const double undoMs = timer.nsecsElapsed() / 1e6;
    (void)all;
    // What the steps themselves hold in the resident size: it goes when they go.
    malloc_trim(0);
    const long rssUndone = rssKb();
    stack.clear();
    malloc_trim(0);
    const long rssCleared = rssKb();

    std::printf("tests %d, file %.1f MB\n", n, QFileInfo(path).size() / 1e6);
    std::printf("1000 typed values: steps hold %.3f MB; resident size +%.3f MB\n", typedBytes / 1e6,
                (rssTyped - rss0) / 1e3);
    std::printf("wall of 400 tests deleted: step holds %.3f MB; resident size +%.3f MB from after a save (%s)\n",
                wallBytes / 1e6, (rssWall - rssSaved) / 1e3, del.ok ? "saved" : "failed");
    std::printf("delete wall (one save) %.1f ms; its undo (one save) %.1f ms = %.2fx (%s)\n", deleteMs, undoMs,
                undoMs / deleteMs, und.ok ? "saved" : "failed");
    std::printf("forgetting every step frees %.3f MB of resident size\n", (rssUndone - rssCleared) / 1e3);
    return 0;
}
