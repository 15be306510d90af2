// Measures the data file against plain copies of its bytes: open, one post with its
// whole-file save (straight after the open, after the idle-time checks of the rows read,
// later; with and without the all-records view's copy), the rename of a project of 1,000
// tests (one action, one save) against one post, evaluating every record, a project and a
// wall switch of the navigator, File > Report... of one wall, the memory of the program
// after the open, the report and 100 posts, and the peak memory and time of the dorvo-cli
// commands that read the file row by row.
//   dorvo-bench [N | --big]           N records (default 10,000; --big 100,000)
//   dorvo-bench --generate N FILE     only writes the generated file
//   DORVO_BENCH_KEEP=FILE keeps the generated file; DORVO_BENCH_CLI=PATH times that dorvo-cli
// Records are generated (see Generator.h): many projects, walls, calibrations, schedules,
// readings and comments, so no figure is flattered by repeated texts.
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "session/Session.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "storage/RecordEdits.h"
#include "drawing/ReportFile.h"
#include "model/NavigatorLists.h"
#include "model/TestRecord.h"
#include "Generator.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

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
    // DORVO_BENCH_CLI=PATH times another build of dorvo-cli (e.g. before a change).
    const QByteArray cli = qEnvironmentVariableIsEmpty("DORVO_BENCH_CLI") ? QByteArray(DORVO_CLI)
                                                                          : qgetenv("DORVO_BENCH_CLI");
    std::string cmd = "'/proc/" + std::to_string(getpid()) + "/exe' --peak '" + cli.toStdString() + "'";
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

namespace {
// A prompter that chooses the scope and the PDF path the way a user would, and notes when
// the question came.
class ReportPrompter : public SilentPrompter {
public:
    explicit ReportPrompter(QString path) : path_(std::move(path)) {}
    QString saveFileName(const FileDialogSpec &) override { return path_; }

private:
    QString path_;
};
} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--peak") == 0) {
        std::printf("%ld\n", spawnPeakKb(argv + 2));
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
        const Bench::GeneratedFile g = Bench::writeRealisticFile(QString::fromLocal8Bit(argv[3]), std::atoi(argv[2]));
        std::printf("%d tests on %d walls of %d projects; a wall of about 30 tests: %s\n", g.tests, g.walls,
                    g.projects, qPrintable(g.someWall));
        return 0;
    }
    const int n = argc > 1 ? (std::strcmp(argv[1], "--big") == 0 ? 100000 : std::atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    qputenv("DORVO_USER_DATA_DIR", dir.path().toUtf8());
    const QString path = dir.filePath("bench.dorvo");
    const Bench::GeneratedFile gen = Bench::writeRealisticFile(path, n);
    // DORVO_BENCH_KEEP=FILE keeps a copy of the generated file, e.g. for farm-bench runs of dorvo-cli.
    if (const QString keep = qEnvironmentVariable("DORVO_BENCH_KEEP"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(path, keep);
    }
    malloc_trim(0);
    // The generated bytes reach the disk first: their write-back would slow the saves timed below.
    ::sync();
    const double mb = QFileInfo(path).size() / 1e6;
    std::printf("file: %d records (%d tests, %d walls, %d projects), %.1f MB, %.2f KB a record\n", n, gen.tests,
                gen.walls, gen.projects, mb, mb * 1000 / n);

    const std::string copyPath = dir.filePath("copy.dorvo").toStdString();
    const double copy = median(5, [&] {
        std::filesystem::copy_file(path.toStdString(), copyPath, std::filesystem::copy_options::overwrite_existing);
    });
    // A save is durable: the same copy with its bytes on the disk before it counts.
    const double durableCopy = median(5, [&] {
        std::filesystem::copy_file(path.toStdString(), copyPath, std::filesystem::copy_options::overwrite_existing);
        const int fd = ::open(copyPath.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
    });
    double checksum = 0;
    const double bare = std::min(bareBaseline(path, checksum), bareBaseline(path, checksum));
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
    const long programAfterOpen = peakKb();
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
    // A big file's rows are checked as they are read; a small file's wait for the idle checks.
    const double firstPost = timed(post);
    const bool firstPostPartial = file.lastSaveWasPartial();
    const double steadyPost = median(7, post);
    // Opened again, the window idle until the rows read are checked, then the first post.
    file.openDataFile(path, false);
    const double checking = timed([&] {
        while (file.checkingRows())
            QThread::msleep(1);
    });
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
    // As the program posts: the save written on the worker. The window waits for the action
    // and the snapshot of the records only; the save lands later.
    double bgFirstFreeze = 0, bgFirstLanded = 0;
    std::vector<double> bgFreeze, bgLanded;
    {
        file.setBackgroundSaves(true);
        file.openDataFile(path, false);
        auto landed = [&] {
            while (file.saving()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::msleep(1);
            }
        };
        QElapsedTimer clock;
        clock.start();
        post();
        bgFirstFreeze = clock.nsecsElapsed() / 1e9;
        landed();
        bgFirstLanded = clock.nsecsElapsed() / 1e9;
        for (int i = 0; i < 7; ++i) {
            clock.restart();
            post();
            bgFreeze.push_back(clock.nsecsElapsed() / 1e9);
            landed();
            bgLanded.push_back(clock.nsecsElapsed() / 1e9);
        }
        file.setBackgroundSaves(false);
    }
    // The file has been opened three times: what the program holds now beside the first open.
    malloc_trim(0);
    const long afterReopens = rssKb();
    auto middle = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    {
        // The changed-row saves must have left what a full write gives.
        QFile saved(path);
        saved.open(QIODevice::ReadOnly);
        if (saved.readAll().toStdString() != DataPacket::write(t)) {
            std::printf("the saved file differs from a full write\n");
            return 1;
        }
    }
    // The navigator: a switch to another project (its wall list and the first wall's
    // filter) and to another wall of it, as the lists do on a click.
    double projectSwitch = 0, wallSwitch = 0;
    {
        NavigatorLists lists(t);
        t.setFiltered(false);
        lists.fillProjects();
        const QStringList projects = lists.projects();
        int p = 0;
        projectSwitch = median(7, [&] {
            p = (p + 7) % int(projects.size());
            lists.selectProject(projects[p]);
            lists.projectChange();
        });
        lists.selectProject(t.asString(testFields().ProjectShortName));
        lists.fillProjects(t.asString(testFields().ProjectShortName));
        lists.selectProject(projects[0]);
        lists.projectChange();
        int w = 0;
        wallSwitch = median(7, [&] {
            w = (w + 1) % int(lists.walls().size());
            lists.selectWall(lists.walls()[w]);
            lists.wallChange();
        });
        t.setFiltered(false);
    }
    // A project of about 1,000 tests renamed and back: each rename is one action with one
    // save (written in file order, as every walk of the records in file order is).
    double rename = 0, renameEdit = 0;
    {
        RecordEdits edits(t, file);
        const QString project = t.asString(testFields().ProjectShortName);
        const QString other = QStringLiteral("99-99999");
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
    // File > Report... of the wall of about 30 tests: how long until the scope is asked,
    // and the whole command.
    double reportAsk = 0, reportAll = 0;
    int reportTests = 0;
    {
        NavigatorLists lists(t);
        t.setFiltered(false);
        t.locate({QStringLiteral("WallID")}, {gen.someWall});
        lists.fillProjects(t.asString(testFields().ProjectShortName));
        lists.projectChange();
        lists.selectWall(gen.someWall);
        lists.wallChange();
        data.ClientDataSetDorvo.invalidateCalculations();
        malloc_trim(0);
        resetPeak();
        ReportPrompter reportPrompter(dir.filePath("wall.pdf"));
        QElapsedTimer timer;
        timer.start();
        reportCommand(data, reportPrompter, ReportSettings{}, path,
                      [&](const QString &, const QString &, int wallTests) -> std::optional<ReportScope> {
                          reportAsk = timer.nsecsElapsed() / 1e9;
                          reportTests = wallTests;
                          return ReportScope::Wall;
                      });
        reportAll = timer.nsecsElapsed() / 1e9;
        t.setFiltered(false);
    }
    const long programAfterReport = peakKb();
    malloc_trim(0);
    resetPeak();
    for (int i = 0; i < 100; ++i)
        post();
    const long programAfterPosts = peakKb();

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
    std::printf("durable copy (copy, then fdatasync): %8.3f s  = %.2f x copy\n", durableCopy, durableCopy / copy);
    std::printf("bare parse + convert baseline: %8.3f s\n", bare);
    std::printf("open (read, parse, convert, index, sort, lists): %8.3f s  = %.2f x baseline\n", open, open / bare);
    std::printf("first post straight after the open (%s): %8.3f s  = %.2f x copy\n",
                firstPostPartial ? "unchanged rows copied" : "every row written", firstPost, firstPost / copy);
    std::printf("checking the rows read (on the worker, after the open): %8.3f s\n", checking);
    std::printf("first post after the checks%s: %8.3f s  = %.2f x copy\n",
                copiedAfterChecks ? "" : " (NOTHING COPIED)", firstPostChecked, firstPostChecked / copy);
    std::printf("one post with its save (window freeze per post): %8.3f s  = %.2f x copy, %.2f x durable copy\n",
                steadyPost, steadyPost / copy, steadyPost / durableCopy);
    std::printf("saves on the worker, first post after an open: window freeze %8.4f s, on disk after %8.3f s\n",
                bgFirstFreeze, bgFirstLanded);
    std::printf("saves on the worker, one post: window freeze %8.4f s (longest %8.4f s), on disk after %8.3f s "
                "= %.2f x copy, %.2f x durable copy\n",
                middle(bgFreeze), *std::max_element(bgFreeze.begin(), bgFreeze.end()), middle(bgLanded),
                middle(bgLanded) / copy, middle(bgLanded) / durableCopy);
    std::printf("rename of a project (one save): %8.3f s  = %.2f x one post with its save\n", rename,
                rename / steadyPost);
    std::printf("  of which the edit of the records: %8.3f s\n", renameEdit);
    std::printf("one post with the all-records copy: %8.3f s  = %.2f x without\n", postWithView,
                postWithView / steadyPost);
    std::printf("project switch (wall list and filter): %8.4f s\n", projectSwitch);
    std::printf("wall switch (filter):          %8.4f s\n", wallSwitch);
    std::printf("evaluate every record:         %8.3f s  = %.2f us/record, %.2f x one save\n", evaluate,
                evaluate * 1e6 / rows.size(), evaluate / steadyPost);
    std::printf("File > Report... of a wall of %d tests: question after %8.4f s, done after %8.3f s\n", reportTests,
                reportAsk, reportAll);
    std::printf("peak resident memory of the open: %8.1f MB = %.2f x file size\n", openMb, openMb / mb);
    std::printf("resident memory of the table:  %8.1f MB = %.2f x file size\n", tableMb, tableMb / mb);
    std::printf("resident after two opens more: %8.1f MB = %.2f x after the first\n", afterReopens / 1000.0,
                double(afterReopens) / after);
    std::printf("program peak during the open:  %8.1f MB = %.2f x file size\n", programAfterOpen / 1000.0,
                programAfterOpen / 1000.0 / mb);
    std::printf("program peak during the report: %8.1f MB = %.2f x file size\n", programAfterReport / 1000.0,
                programAfterReport / 1000.0 / mb);
    std::printf("program peak during 100 posts: %8.1f MB = %.2f x file size\n", programAfterPosts / 1000.0,
                programAfterPosts / 1000.0 / mb);

    const std::string in = path.toStdString();
    const std::string outDorvo = dir.filePath("out.dorvo").toStdString();
    const std::string outCsv = dir.filePath("out.csv").toStdString();
    const std::string outPdf = dir.filePath("out.pdf").toStdString();
    const std::string outPng = dir.filePath("out.png").toStdString();
    const std::string wall = gen.someWall.toStdString(), test = gen.someTest.toStdString();
    // The program's own floor (its libraries, the drawing platform, fonts), which no file
    // changes: each command run the same way on a file of a few tests.
    const QString smallPath = dir.filePath("small.dorvo");
    const Bench::GeneratedFile small = Bench::writeRealisticFile(smallPath, 30);
    const std::string smallIn = smallPath.toStdString();
    const std::string smallWall = small.someWall.toStdString(), smallTest = small.someTest.toStdString();
    std::printf("(beside each peak: the same command on a file of %d tests, and the difference)\n", small.tests);
    double evaluateTime = 0, checkTime = 0;
    for (const auto &[name, args] : std::vector<std::pair<const char *, std::vector<std::string>>>{
             {"evaluate", {"evaluate", "FILE"}},
             {"check", {"check", "FILE"}},
             {"summary", {"summary", "FILE"}},
             {"convert to .dorvo", {"convert", "FILE", outDorvo}},
             {"convert to .csv", {"convert", "FILE", outCsv}},
             {"report --wall", {"report", "--wall", "WALL", "FILE", outPdf}},
             {"report --test", {"report", "--wall", "WALL", "--test", "TEST", "FILE", outPdf}},
             {"plot --test", {"plot", "--wall", "WALL", "--test", "TEST", "FILE", outPng}}}) {
        const auto with = [&](const std::string &file, const std::string &w, const std::string &tst) {
            std::vector<std::string> a = args;
            for (std::string &x : a)
                x = x == "FILE" ? file : x == "WALL" ? w : x == "TEST" ? tst : x;
            return a;
        };
        double peak = 0;
        const double time = timed([&] { peak = cliPeakMb(with(in, wall, test)); });
        const double floor = cliPeakMb(with(smallIn, smallWall, smallTest));
        std::printf("dorvo-cli %-18s peak %8.1f MB = %.2f x file size (small file %5.1f MB, +%5.1f MB = %.2f x), "
                    "%6.3f s",
                    name, peak, peak / mb, floor, peak - floor, (peak - floor) / mb, time);
        if (args.front() == "evaluate")
            evaluateTime = time;
        else if (args.front() == "check")
            checkTime = time;
        else if (args.front() == "report" || args.front() == "plot")
            std::printf(" = %.2f x evaluate", time / evaluateTime);
        std::printf("\n");
    }
    std::printf("dorvo-cli check against evaluate: %.2f x\n", checkTime / evaluateTime);
    return 0;
}
