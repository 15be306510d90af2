// The main window's first paint with a big data file named on the command line, and
// when the file is open: N records (default 10,000) made from the tests of
// samples/demo.dorvo. Runs the program as it starts (offscreen when no display is set).
//   dorvo-bench-startup [N]
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/Program.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Dorvo;

namespace {

void writeBenchFile(const QString &path, int n)
{
    TDataModuleDorvo demo;
    demo.setEvaluation(false);
    DataPacket::readFile(demo.ClientDataSetDorvo, QStringLiteral(DORVO_DEMO_FILE));
    const Table &d = demo.ClientDataSetDorvo;
    std::vector<RowData> samples;
    for (const Row *r : d.rowsInOrder(std::vector<int>()))
        samples.push_back(r->stored());
    TDataModuleDorvo gen;
    Table &t = gen.ClientDataSetDorvo;
    const TestFields &tf = testFields();
    std::vector<std::unique_ptr<Row>> rows;
    for (int i = 0; i < n; ++i) {
        auto row = t.newRow();
        row->writable() = samples[static_cast<size_t>(i) % samples.size()];
        Record rec(t.schema(), &row->writable(), nullptr);
        rec.setString(tf.ProjectShortName, QStringLiteral("04-%1").arg(i / 1000, 5, 10, QChar(u'0')));
        rec.setString(tf.WallID, QStringLiteral("53E-%1").arg(i / 50, 4, 10, QChar(u'0')));
        rec.setString(tf.TestID, QStringLiteral("%1_%2").arg(QChar(u'A' + i % 5)).arg(i % 1000, 3, 10, QChar(u'0')));
        rows.push_back(std::move(row));
    }
    t.loadRows(std::move(rows));
    DataPacket::writeFile(t, path);
}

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
    writeBenchFile(path, n);
    std::printf("file: %d records, %.1f MB\n", n, QFileInfo(path).size() / 1e6);

    QElapsedTimer clock;
    clock.start();
    DorvoProgram program({path}, new SilentPrompter);
    FirstPaint paint(clock);
    program.main().installEventFilter(&paint);
    double opened = -1;
    int records = 0;
    QObject::connect(&program.main().dataFile(), &DataFile::opened, [&] {
        opened = clock.nsecsElapsed() / 1e9;
        records = program.data().ClientDataSetDorvo.rowCountAll();
    });
    program.main().show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if ((opened >= 0 && paint.at >= 0) || clock.elapsed() > 60000)
            app.quit();
    });
    poll.start(10);
    app.exec();
    std::printf("window created and shown, first paint: %8.3f s\n", paint.at);
    std::printf("start-up file open:                    %8.3f s (%d records)\n", opened, records);
    return 0;
}
