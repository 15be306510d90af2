// Measures the data file against plain copies of its bytes: open, one post with its
// whole-file save (straight after the open, after the idle-time checks of the rows read,
// later; with and without the all-records view's copy), the rename of a project of 1,000
// tests (one action, one save) against one post, evaluating every
// record, the memory of the open and of the loaded table, and the peak memory and time of
// the dorvo-cli commands that read the file row by row (check against evaluate).
//   dorvo-bench [N]      N records (default 10000); DORVO_BENCH_KEEP=FILE keeps the generated file
// Records are the tests of samples/demo.dorvo (readings, load schedule, calibration:
// the whole calculation pass runs), every other text field filled.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "session/Session.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "storage/RecordEdits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <pugixml.hpp>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

using namespace Dorvo;

namespace {

long statusKb(const char *key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0)
            return std::stol(line.substr(n));
    return 0;
}
long rssKb() { return statusKb("VmRSS:"); }
long peakKb() { return statusKb("VmHWM:"); }
// Starts a new peak from the present resident size.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// N records made from the demo file's tests.
void writeBenchFile(const QString &path, int n)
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
    const Schema &s = t.schema();
    std::vector<std::unique_ptr<Row>> rows;
    for (int i = 0; i < n; ++i) {
        auto row = t.newRow();
        row->stored = samples[static_cast<size_t>(i) % samples.size()];
        Record rec(s, &row->stored, nullptr);
        for (int f : s.storedFields()) {
            const FieldDef &fd = s.field(f);
            // The schedule and the readings stay as the test has them; other texts are filled.
            if (!isTextType(fd.type) || !rec.isNull(f) || fd.name.startsWith(QLatin1String("LoadSchedule")))
                continue;
            const QString v = fd.type == FieldType::Memo
                                  ? QStringLiteral("Test %1: bar centred, grout returned at the collar; "
                                                   "dial gauge reset after the alignment load. Weather dry.")
                                        .arg(i)
                                  : QStringLiteral("%1 %2").arg(fd.name.mid(4, 12)).arg(i);
            rec.setString(f, v);
        }
        rec.setString(tf.ProjectShortName, QStringLiteral("04-%1").arg(i / 1000, 5, 10, QChar(u'0')));
        rec.setString(tf.ProjectID, QStringLiteral("04%1").arg(i / 1000, 8, 10, QChar(u'0')));
        rec.setString(tf.WallID, QStringLiteral("53E-%1").arg(i / 50, 4, 10, QChar(u'0')));
        rec.setString(tf.TestID, QStringLiteral("%1_%2").arg(QChar(u'A' + i % 5)).arg(i % 1000, 3, 10, QChar(u'0')));
        rows.push_back(std::move(row));
    }
    t.loadRows(std::move(rows));
    DataPacket::writeFile(t, path);
}

// Bare baseline: the whole file read, parsed into one tree and every attribute value converted.
double bareBaseline(const QString &path, double &checksum)
{
    QElapsedTimer timer;
    timer.start();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray bytes = f.readAll();
    pugi::xml_document doc;
    doc.load_buffer_inplace(bytes.data(), static_cast<size_t>(bytes.size()),
                            pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute, pugi::encoding_utf8);
    for (pugi::xml_node r = doc.child("DATAPACKET").child("ROWDATA").child("ROW"); r; r = r.next_sibling("ROW"))
        for (pugi::xml_attribute a = r.first_attribute(); a; a = a.next_attribute()) {
            const char *v = a.value();
            double x = 0;
            std::from_chars(v, v + std::strlen(v), x);
            checksum += x;
        }
    return timer.nsecsElapsed() / 1e9;
}

template <typename F>
double timed(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e9;
}

template <typename F>
double median(int runs, F &&f)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(timed(f));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs a command with its output sent nowhere and returns its peak resident memory in kB
// (-1 when it fails). A child counts the memory of the process that starts it, so this
// runs in a small process of its own (dorvo-bench --peak COMMAND ARGS...).
long spawnPeakKb(char **argv)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, argv[0], &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (err != 0)
        return -1;
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return ru.ru_maxrss;
}

// Peak resident memory of a dorvo-cli run, in MB.
double cliPeakMb(const std::vector<std::string> &args)
{
    std::string cmd = "'/proc/" + std::to_string(getpid()) + "/exe' --peak '" DORVO_CLI "'";
    for (const std::string &a : args)
        cmd += " '" + a + "'";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    long kb = -1;
    if (std::fscanf(p, "%ld", &kb) != 1)
        kb = -1;
    pclose(p);
    return kb / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--peak") == 0) {
        std::printf("%ld\n", spawnPeakKb(argv + 2));
        return 0;
    }
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    qputenv("DORVO_USER_DATA_DIR", dir.path().toUtf8());
    const QString path = dir.filePath("bench.dorvo");
    writeBenchFile(path, n);
    // DORVO_BENCH_KEEP=FILE keeps a copy of the generated file, e.g. for farm-bench runs of dorvo-cli.
    if (const QString keep = qEnvironmentVariable("DORVO_BENCH_KEEP"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(path, keep);
    }
    malloc_trim(0);
    const double mb = QFileInfo(path).size() / 1e6;
    std::printf("file: %d records, %.1f MB\n", n, mb);

    const std::string copyPath = dir.filePath("copy.dorvo").toStdString();
    const double copy = median(5, [&] {
        std::filesystem::copy_file(path.toStdString(), copyPath, std::filesystem::copy_options::overwrite_existing);
    });
    double checksum = 0;
    const double bare = bareBaseline(path, checksum);
    malloc_trim(0);

    SilentPrompter prompter;
    TDataModuleDorvo data;
    Session session(data);
    DataFile file(data, prompter, dir.path());
    const long before = rssKb();
    resetPeak();
    const double open = timed([&] { file.openDataFile(path, false); });
    const long openPeak = peakKb();
    malloc_trim(0);
    const long after = rssKb();
    Table &t = data.ClientDataSetDorvo;
    int k = 0;
    // One typed value, as the panels commit it: one post and one save.
    auto post = [&] {
        data.commit([&] {
            t.edit();
            t.setString("WallName", QStringLiteral("changed %1").arg(++k));
            t.post();
        });
    };
    const double firstPost = timed(post); // straight after an open nothing is checked: every row is written
    const double steadyPost = median(7, post);
    // Opened again, the window idle until the rows read are checked, then the first post.
    file.openDataFile(path, false);
    double checking = 0, longestSlice = 0;
    int slices = 0;
    while (file.checkingRows()) {
        const double slice = timed([] { QCoreApplication::processEvents(); });
        checking += slice;
        longestSlice = std::max(longestSlice, slice);
        ++slices;
    }
    const double firstPostChecked = timed(post);
    const bool copiedAfterChecks = file.lastSaveWasPartial();
    double postWithView = 0;
    {
        // The all-records view's copy re-reads the records after each post.
        TableClone view(t, QStringLiteral("ProjectID;WallID;TestID"));
        postWithView = median(7, [&] {
            post();
            (void)view.recordCount();
        });
    }
    {
        // The changed-row saves must have left what a full write gives.
        QFile saved(path);
        saved.open(QIODevice::ReadOnly);
        if (saved.readAll().toStdString() != DataPacket::write(t)) {
            std::printf("the saved file differs from a full write\n");
            return 1;
        }
    }
    // A project of 1,000 tests renamed and back: each rename is one action with one save
    // (written in file order, as every walk of the records in file order is).
    double rename = 0, renameEdit = 0;
    {
        RecordEdits edits(t, file);
        const QString project = QStringLiteral("04-00003");
        const QString other = QStringLiteral("04-99999");
        bool renamed = false;
        rename = median(5, [&] {
            const EditResult r = renamed ? edits.changeProject(other, {project, QStringLiteral("Back"), QString()})
                                         : edits.changeProject(project, {other, QStringLiteral("Renamed"), QString()});
            if (!r)
                std::printf("rename failed: %s\n", qPrintable(r.error));
            renamed = !renamed;
        });
        // The same renames with no save: what the edit of the records costs.
        RecordEdits unsaved(t, [] {});
        renameEdit = median(4, [&] {
            unsaved.changeProject(renamed ? other : project, {renamed ? project : other, QString(), QString()});
            renamed = !renamed;
        });
        file.save();
    }
    t.setFiltered(false);
    const int f = testFields().CalcSummaryConclusion;
    data.ClientDataSetDorvo.invalidateCalculations();
    const std::vector<const Row *> rows = t.rowsInOrder();
    const double evaluate = timed([&] {
        for (const Row *r : rows)
            (void)t.recordOf(r).asString(f);
    });
    const double tableMb = (after - before) / 1000.0;
    const double openMb = (openPeak - before) / 1000.0;

    std::printf("plain copy of the file:        %8.3f s\n", copy);
    std::printf("bare parse + convert baseline: %8.3f s\n", bare);
    std::printf("open (read, parse, convert, index, sort, lists): %8.3f s  = %.2f x baseline\n", open, open / bare);
    std::printf("first post straight after the open (every row written): %8.3f s  = %.2f x copy\n", firstPost,
                firstPost / copy);
    std::printf("idle time checking the rows read: %8.3f s in %d slices, longest %.4f s\n", checking, slices,
                longestSlice);
    std::printf("first post after the checks%s: %8.3f s  = %.2f x copy\n",
                copiedAfterChecks ? "" : " (NOTHING COPIED)", firstPostChecked, firstPostChecked / copy);
    std::printf("one post with its whole-file save: %8.3f s  = %.2f x copy\n", steadyPost, steadyPost / copy);
    std::printf("rename of a project of 1,000 tests (one save): %8.3f s  = %.2f x one post with its save\n", rename,
                rename / steadyPost);
    std::printf("  of which the edit of the 1,000 records: %8.3f s\n", renameEdit);
    std::printf("one post with the all-records copy: %8.3f s  = %.2f x without\n", postWithView,
                postWithView / steadyPost);
    std::printf("evaluate every record:         %8.3f s  = %.2f us/record, %.2f x one save\n", evaluate,
                evaluate * 1e6 / rows.size(), evaluate / steadyPost);
    std::printf("peak resident memory of the open: %8.1f MB = %.2f x file size\n", openMb, openMb / mb);
    std::printf("resident memory of the table:  %8.1f MB = %.2f x file size\n", tableMb, tableMb / mb);

    const std::string in = path.toStdString();
    const std::string outDorvo = dir.filePath("out.dorvo").toStdString();
    const std::string outCsv = dir.filePath("out.csv").toStdString();
    double evaluateTime = 0, checkTime = 0;
    for (const auto &[name, args] :
         std::vector<std::pair<const char *, std::vector<std::string>>>{{"evaluate", {"evaluate", in}},
                                                                        {"check", {"check", in}},
                                                                        {"summary", {"summary", in}},
                                                                        {"convert to .dorvo", {"convert", in, outDorvo}},
                                                                        {"convert to .csv", {"convert", in, outCsv}}}) {
        double peak = 0;
        const double time = timed([&] { peak = cliPeakMb(args); });
        std::printf("dorvo-cli %-18s peak %8.1f MB = %.2f x file size, %6.3f s\n", name, peak, peak / mb, time);
        if (args.front() == "evaluate")
            evaluateTime = time;
        else if (args.front() == "check")
            checkTime = time;
    }
    std::printf("dorvo-cli check against evaluate: %.2f x\n", checkTime / evaluateTime);
    return 0;
}
