// Time of drawing the test plots as the panel repaints them after a post: the
// combined view (creep test above creep rate) at 1600x1000 and the load-test plot,
// each read from the current record of samples/demo.dorvo (or the file given).
#include "drawing/TestPlots.h"
#include "model/DataDorvo.h"
#include "session/Session.h"
#include "storage/DataPacket.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>

using namespace Dorvo;

namespace {

template <class F>
double microsecondsPer(int rounds, F &&f)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        f();
    const std::chrono::duration<double, std::micro> d = std::chrono::steady_clock::now() - start;
    return d.count() / rounds;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(DORVO_DEMO_FILE);
    TDataModuleDorvo data;
    Session session(data);
    DataPacket::readFile(data.ClientDataSetDorvo, file);
    // A soil nail proof test whose creep test 1 failed: both creep tests, both ranges, the best-fit line.
    if (!data.ClientDataSetDorvo.locate({"WallID", "TestID"}, {"01E-0021", "A_003"}))
        data.ClientDataSetDorvo.first();
    const PlotOptions options;
    const PlotView view;
    const int rounds = 200;

    QImage image(1600, 1000, QImage::Format_RGB32);
    const double both = microsecondsPer(rounds, [&] {
        const TestPlotData d = testPlotData(data.ClientDataSetDorvo.currentRecord());
        QPainter p(&image);
        paintPlot(p, QRect(0, 0, 1600, 500), PlotKind::CreepTest, d, options, view);
        paintPlot(p, QRect(0, 500, 1600, 500), PlotKind::CreepRate, d, options, view);
    });
    const double load = microsecondsPer(rounds, [&] {
        const TestPlotData d = testPlotData(data.ClientDataSetDorvo.currentRecord());
        QPainter p(&image);
        paintPlot(p, image.rect(), PlotKind::LoadTest, d, options, view);
    });
    const double frames = microsecondsPer(rounds * 10, [&] {
        const TestPlotData d = testPlotData(data.ClientDataSetDorvo.currentRecord());
        (void)plotFrame(PlotKind::CreepTest, d, options, view, QSize(1600, 500), &image);
        (void)plotFrame(PlotKind::CreepRate, d, options, view, QSize(1600, 500), &image);
    });
    std::printf("plot both creep plots 1600x1000: %.2f ms per drawing\n", both / 1000.0);
    std::printf("plot load test 1600x1000: %.2f ms per drawing\n", load / 1000.0);
    std::printf("plot frames of both creep plots: %.1f us\n", frames);
    return 0;
}
