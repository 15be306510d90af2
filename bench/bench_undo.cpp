// The memory of the undo steps on a big file: 1,000 typed values (each on another test)
// and the deletion of a wall of 400 tests, as the steps hold them and as the process's
// resident size grows; and the undo of the wall deletion (with its one save) against the
// deletion itself.
//   dorvo-bench-undo [N]   N generated records (default 10000); 400 of their tests are
//                          gathered into one wall first
#include "Generator.h"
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
    Bench::writeRealisticFile(path, n);
    qputenv("DORVO_USER_DATA_DIR", dir.path().toUtf8());

    TDataModuleDorvo data;
    data.setEvaluation(false);
    Quiet prompter;
    DataFile file(data, prompter, dir.path());
    if (!file.openDataFile(path, true))
        return 2;
    Table &t = data.ClientDataSetDorvo;
    const TestFields &tf = testFields();
    // A wall of 400 tests: the first 400 tests in file order gathered into it (not measured).
    {
        t.setIndexFieldNames(QString());
        t.setFiltered(false);
        int gathered = 0;
        t.editEach([&](const Record &r) { return !r.asString(tf.TestID).isEmpty() && gathered < 400; },
                   [&](Record &r) {
                       r.setString(tf.ProjectShortName, QStringLiteral("99-BENCH"));
                       r.setString(tf.WallID, QStringLiteral("53E-0012"));
                       r.setString(tf.TestID, QStringLiteral("T_%1").arg(gathered++, 3, 10, QChar(u'0')));
                   });
        file.save();
        file.undoStack().clear();
    }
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
    t.setIndexFieldNames(QString());
    if (!t.locate({QStringLiteral("WallID")}, {QStringLiteral("53E-0012")}))
        return 2;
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

    std::printf("records %d, file %.1f MB\n", n, QFileInfo(path).size() / 1e6);
    std::printf("1000 typed values: steps hold %.3f MB; resident size +%.3f MB\n", typedBytes / 1e6,
                (rssTyped - rss0) / 1e3);
    std::printf("wall of 400 tests deleted: step holds %.3f MB; resident size +%.3f MB from after a save (%s)\n",
                wallBytes / 1e6, (rssWall - rssSaved) / 1e3, del.ok ? "saved" : "failed");
    std::printf("delete wall (one save) %.1f ms; its undo (one save) %.1f ms = %.2fx (%s)\n", deleteMs, undoMs,
                undoMs / deleteMs, und.ok ? "saved" : "failed");
    std::printf("forgetting every step frees %.3f MB of resident size\n", (rssUndone - rssCleared) / 1e3);
    return 0;
}
