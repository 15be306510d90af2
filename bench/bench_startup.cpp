// The main window's first paint with a big data file named on the command line, when
// the file is open, and File > Open of another such file with the window shown: how
// long the open takes and how long the window waits for its events meanwhile. N
// realistic generated records (default 10,000). Runs the program as it starts
// (offscreen when no display is set).
//   dorvo-bench-startup [N]
#include "Generator.h"
#include "model/DataDorvo.h"
#include "storage/DataFile.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/Program.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Dorvo;

namespace {

// Notes the time of the first paint of a widget.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const QElapsedTimer &clock) : clock_(clock) {}
    double at = -1;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && at < 0)
            at = clock_.nsecsElapsed() / 1e9;
        return QObject::eventFilter(o, e);
    }

private:
    const QElapsedTimer &clock_;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    qputenv("DORVO_USER_DATA_DIR", dir.path().toUtf8());
    DorvoApplication app(argc, argv);
    const QString path = dir.filePath("bench.dorvo");
    Bench::writeRealisticFile(path, n);
    const QString other = dir.filePath("other.dorvo");
    Bench::writeRealisticFile(other, n, 7);
    std::printf("file: %d records, %.1f MB\n", n, QFileInfo(path).size() / 1e6);

    QElapsedTimer clock;
    clock.start();
    DorvoProgram program({path}, new SilentPrompter);
    FirstPaint paint(clock);
    program.main().installEventFilter(&paint);
    double opened = -1;
    int records = 0;
    QObject::connect(&program.main().dataFile(), &DataFile::opened, [&] {
        if (opened >= 0)
            return; // the later File > Open
        opened = clock.nsecsElapsed() / 1e9;
        records = program.data().ClientDataSetDorvo.rowCountAll();
    });
    program.main().show();

    // File > Open of the other file with the window shown. A timer asks for a repaint
    // every 10 ms; the longest gap between its ticks is how long the window could not
    // answer, and the paints show it kept drawing.
    double openTime = -1, longestGap = 0;
    int paints = 0, otherRecords = 0;
    bool ok = false;
    class PaintCount : public QObject {
    public:
        int *count = nullptr;
        QObject *window = nullptr;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && count && o == window)
                ++*count;
            return QObject::eventFilter(o, e);
        }
    } counter;
    counter.window = &program.main();
    app.installEventFilter(&counter);
    QElapsedTimer tick;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, tick.nsecsElapsed() / 1e9);
        tick.restart();
        program.main().update();
    });
    const auto openOther = [&] {
        counter.count = &paints;
        tick.start();
        ticker.start(10);
        QElapsedTimer c;
        c.start();
        ok = program.main().dataFile().openDataFile(other, true);
        openTime = c.nsecsElapsed() / 1e9;
        // The table is swapped in at the end of the open, after the last tick.
        longestGap = std::max(longestGap, tick.nsecsElapsed() / 1e9);
        otherRecords = program.data().ClientDataSetDorvo.rowCountAll();
        ticker.stop();
        counter.count = nullptr;
        app.quit();
    };
    // Once the window has painted, the start-up open is done and the start-up's offer of a
    // routes database (a fresh user folder has none) is declined, the other file is opened.
    const QTimer *startup = program.main().findChild<QTimer *>(QStringLiteral("TimerStartup"));
    bool offered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            if (auto *d = qobject_cast<QDialog *>(dialog))
                d->reject();
            offered = true;
            return;
        }
        if ((opened >= 0 && paint.at >= 0 && offered && !(startup && startup->isActive())) ||
            clock.elapsed() > 600000) {
            poll.stop();
            QTimer::singleShot(0, openOther);
        }
    });
    poll.start(10);
    app.exec();
    std::printf("window created and shown, first paint: %8.3f s\n", paint.at);
    std::printf("start-up file open:                    %8.3f s (%d records)\n", opened, records);
    std::printf("File > Open with the window shown:     %8.3f s (%d records%s)\n", openTime, otherRecords,
                ok ? "" : ", FAILED");
    std::printf("  longest the window waited for events: %8.3f s, repaints during the open: %d\n", longestGap,
                paints);
    return ok ? 0 : 1;
}
