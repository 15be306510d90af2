/*
 * Draws one test as a PNG or PDF, or prints the geometry of its plots as JSON. plotMain settles
 * the arguments, loads only the wanted test, and takes its plot data. The view is then split into
 * surfaces, and the same list drives either output: plotFrame and frameJson for the numbers,
 * paintAll for the picture. Both use default plot options and the same view, so the printed frame
 * describes the plot that would be drawn. Image bytes are completed in memory before the output
 * path is touched.
 */
#include "cli/PlotCommand.h"
#include "cli/CliCommon.h"
#include "drawing/TestPlots.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "session/Session.h"
#include "storage/DurableSave.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <optional>

namespace Dorvo {

namespace {

using namespace Cli;

// Largest side of a drawing surface, as for the panel's zoom.
constexpr int kMaxSide = kMaxPlotSide;

// Returns the exit code so that callers can refuse in one statement; the message, if any, precedes
// the usage text.
int usage(const QString &message = {})
{
    if (!message.isEmpty())
        printErr(message);
    printErr(QStringLiteral(
        "usage: dorvo-cli plot [--unit inches|thou] [--kind load|creep|rate|both] [--size WxH]\n"
        "                      [--wall WALLID --test TESTID] FILE (OUT.png|OUT.pdf|--frame)\n"
        "  draws a test of FILE (.dorvo, .json or .csv; the first test when none is named) as the plot panel does\n"
        "  at that size (default 900x600) into OUT, or prints each plot's frame as one JSON object per line"));
    return kUsage;
}

struct Surface {
    PlotKind kind;
    QRect rect;
};

// The surfaces of a view: one filling the area, or creep test above creep rate.
std::vector<Surface> surfaces(const QString &kind, QSize size)
{
    if (kind == QLatin1String("both")) {
        // The lower plot takes what the division leaves: a height of 601 gives 300 above and 301
        // below.
        const int top = size.height() / 2;
        return {{PlotKind::CreepTest, QRect(0, 0, size.width(), top)},
                {PlotKind::CreepRate, QRect(0, top, size.width(), size.height() - top)}};
    }
    // Any other word means the load test; plotMain has already refused unknown kinds.
    const PlotKind k = kind == QLatin1String("creep") ? PlotKind::CreepTest
                       : kind == QLatin1String("rate") ? PlotKind::CreepRate
                                                       : PlotKind::LoadTest;
    return {{k, QRect(QPoint(0, 0), size)}};
}

// Each point carries its reading, under xName and "value", together with its drawn position, x and
// y.
QJsonArray pointsJson(const std::vector<PlotPoint> &points, const QString &xName)
{
    QJsonArray a;
    for (const PlotPoint &p : points) {
        QJsonObject o{{xName, p.xValue}, {QStringLiteral("value"), p.yValue}, {QStringLiteral("x"), p.x},
                      {QStringLiteral("y"), p.y}};
        // Only a reading held at an edge of the data area says so; the others stay as they were.
        if (p.clipped != 0)
            o.insert(QStringLiteral("clipped"), p.clipped > 0 ? QStringLiteral("maximum") : QStringLiteral("minimum"));
        a.append(o);
    }
    return a;
}

// One object describes one surface. Most members are present for every kind; the last few are
// added only where the kind has them, so a reader must not expect "ranges" in a load plot.
QJsonObject frameJson(const PlotFrame &f)
{
    const QString xName = f.kind == PlotKind::LoadTest ? QStringLiteral("load") : QStringLiteral("time");
    QJsonObject points;
    // Series are keyed by name, so their names must differ within a frame: a second one of the
    // same name would replace the first.
    for (const PlotSeries &s : f.series)
        points.insert(s.name, pointsJson(s.points, xName));
    QJsonArray ranges;
    // The right edge is derived from a fixed width: left at 120 gives right at 124.
    for (const CreepRange &r : f.ranges)
        ranges.append(QJsonObject{{"start", r.start}, {"end", r.end}, {"allowed", r.allowed}, {"base", r.base},
                                  {"left", r.left}, {"right", r.left + 4}, {"top", r.top}, {"bottom", r.bottom}});
    QJsonObject o{{"kind", f.kind == PlotKind::LoadTest    ? "load"
                           : f.kind == PlotKind::CreepTest ? "creep"
                                                           : "rate"},
                  {"valid", f.valid},
                  {"left", f.left},
                  {"top", f.top},
                  {"surfaceWidth", f.width},
                  {"surfaceHeight", f.height},
                  {"textHeight", f.textHeight},
                  {"labelWidth", f.labelWidth},
                  {"tickLength", f.tickLength},
                  {"originX", f.originX},
                  {"originY", f.originY},
                  {"dataWidth", f.dataWidth},
                  {"dataHeight", f.dataHeight},
                  {"xMaximum", f.xMaximum},
                  {"xStep", f.xStep},
                  {"yMinimum", f.yMinimum},
                  {"yMaximum", f.yMaximum},
                  {"yStep", f.yStep},
                  {"xLabelFormat", f.xLabelFormat},
                  {"yLabelFormat", f.yLabelFormat},
                  {"xAxisTitle", f.xAxisTitle},
                  {"yAxisTitle", f.yAxisTitle},
                  {"plotTitle", f.plotTitle},
                  {"xScale", f.xScale},
                  {"yScale", f.yScale},
                  {"points", points}};
    if (f.kind == PlotKind::CreepTest)
        o.insert("ranges", ranges);
    if (f.kind != PlotKind::LoadTest)
        o.insert("joinTests", f.joinTests);
    if (f.kind == PlotKind::CreepRate)
        o.insert("bestFit", pointsJson(f.bestFit, QStringLiteral("time")));
    return o;
}

// Exactly one lower-case x is accepted: "900x600" passes, while "900X600" gives one part and
// "9x6x3" three. Sides that are not whole numbers, or lie outside 1 to kMaxSide, also give no
// size.
std::optional<QSize> parseSize(const QString &text)
{
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2)
        return std::nullopt;
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
    if (!okW || !okH || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return std::nullopt;
    return QSize(w, h);
}

// The surfaces share one painter; each plot is placed by its own rectangle.
void paintAll(QPainter &painter, const std::vector<Surface> &list, const TestPlotData &data, const PlotView &view)
{
    const PlotOptions options; // the options' defaults
    for (const Surface &s : list)
        paintPlot(painter, s.rect, s.kind, data, options, view);
}

} // namespace

int plotMain(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable has to be set before this object exists, and the object must exist
    // before any image, PDF or text is drawn.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);

    PlotView view;
    QString kind = QStringLiteral("load"), file, out;
    QSize size(900, 600);
    bool frame = false;
    TestOptions options;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        // A No leaves i where it was, so the branches below still look at the same argument. An
        // option of theirs that lacks its value reaches the last branch and is refused.
        if (const OptionTaken t = takeTestOption(args, i, options); t != OptionTaken::No) {
            if (t == OptionTaken::Refused)
                return usage();
        } else if (a == QLatin1String("--kind") && hasValue) {
            kind = args[++i];
            if (!QStringList{"load", "creep", "rate", "both"}.contains(kind))
                return usage();
        } else if (a == QLatin1String("--size") && hasValue) {
            const std::optional<QSize> s = parseSize(args[++i]);
            if (!s)
                return usage(QStringLiteral("The size must be WxH with sides from 1 to %1.").arg(kMaxSide));
            size = *s;
        } else if (a == QLatin1String("--frame")) {
            frame = true;
        } else if (!a.startsWith(QLatin1String("--"))) {
            positional << a;
        } else {
            return usage();
        }
    }
    // Wall and test are given together or not at all. The frame goes to stdout, so --frame takes
    // the input file alone; otherwise an output path must follow it.
    if (options.wall.has_value() != options.test.has_value() || positional.size() != (frame ? 1 : 2))
        return usage();
    view.thou = options.thou;
    const QString wall = options.wall.value_or(QString()), test = options.test.value_or(QString());
    file = positional[0];
    // The output type is checked before the file is read, so a wrong extension costs no reading.
    if (!frame) {
        out = positional[1];
        const QString ext = QFileInfo(out).suffix().toLower();
        if (ext != QLatin1String("png") && ext != QLatin1String("pdf"))
            return usage();
    }

    TDataModuleDorvo data;
    Session session(data);
    data.setThou(view.thou);
    // Only the test drawn is kept: the first of the file, or the one asked for.
    const TestFields &t = testFields();
    bool found = false;
    // The callback can refuse a row but not stop the reading, so found turns away everything after
    // the first match. Two tests with the same wall and test names therefore give the earlier one.
    const bool read = readMatching(data, file, [&](const Record &rec) {
        if (found)
            return false;
        // With no test named, records without a TestID are passed over, so the first real test is
        // drawn even if such a record stands ahead of it.
        found = options.test ? rec.asString(t.WallID) == wall && rec.asString(t.TestID) == test
                             : !rec.asString(t.TestID).isEmpty();
        return found;
    });
    if (!read)
        return kFileError;

    const Table &table = data.ClientDataSetDorvo;
    std::optional<TestPlotData> chosen;
    // The table now holds one row at most. It is taken through recordOf, as a record of the loaded
    // table, where the filter above saw a record made from the bare stored fields.
    for (const Row *row : table.rowsInOrder(std::vector<int>{})) {
        const Record rec = table.recordOf(row);
        const bool match = options.test ? rec.asString(t.WallID) == wall && rec.asString(t.TestID) == test
                                        : !rec.asString(t.TestID).isEmpty();
        if (match) {
            chosen = testPlotData(rec);
            break;
        }
    }
    // An empty table is no read failure: the file was read but has no such test, hence the usage
    // status.
    if (!chosen) {
        return usage(options.test ? QStringLiteral("Test %1 of wall %2 is not in %3.").arg(test, wall, file)
                                  : QStringLiteral("There is no test in %1.").arg(file));
    }

    const std::vector<Surface> list = surfaces(kind, size);
    if (frame) {
        // Nothing is painted on this image; it is the device handed to plotFrame, with the size
        // and format of the one the PNG is drawn on.
        const QImage device(size, QImage::Format_RGB32);
        QByteArray text;
        for (const Surface &s : list) {
            // Only the surface's size is passed, not its place, so with "both" the creep rate
            // frame is measured from its own corner rather than from that of the whole picture.
            const PlotFrame f = plotFrame(s.kind, *chosen, PlotOptions(), view, s.rect.size(), &device);
            text += QJsonDocument(frameJson(f)).toJson(QJsonDocument::Compact) + '\n';
        }
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        std::fflush(stdout);
        return kOk;
    }

    // The file is made in memory and then saved durably: a full disk or a crash never
    // leaves a cut image in place of a good one.
    QByteArray bytes;
    // Stays false unless encoding the PNG or ending the PDF painter reports success.
    bool drawn = false;
    {
        // The buffer writes into bytes, so it is confined to this block and is gone before bytes
        // is checked and saved.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (QFileInfo(out).suffix().toLower() == QLatin1String("png")) {
            QImage image(size, QImage::Format_RGB32);
            {
                // The painter must be finished before the image is encoded, hence the block of its
                // own.
                QPainter painter(&image);
                paintAll(painter, list, *chosen, view);
            }
            drawn = image.save(&buffer, "PNG");
        } else {
            // One page the size of the surface at 96 pixels per inch, so the layout is the one on screen.
            QPdfWriter pdf(&buffer);
            pdf.setResolution(96);
            // A point is 1/72 inch, so pixels at 96 per inch are multiplied by 72/96 = 0.75. The
            // default 900x600 becomes 675x450 points, or 9.375 by 6.25 inches, which at 96 per
            // inch is 900x600 again. The margins are set to zero so that the drawing area is the
            // full page.
            pdf.setPageSize(QPageSize(QSizeF(size.width() * 0.75, size.height() * 0.75), QPageSize::Point));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter;
            if (painter.begin(&pdf)) {
                paintAll(painter, list, *chosen, view);
                // Ending the painter completes the PDF, so it must happen while the writer and
                // buffer still exist; its result counts as the success of the drawing.
                drawn = painter.end();
            }
        }
    }
    // The output path has not been written to at this point, so a failed drawing leaves an
    // existing file as it was.
    if (!drawn || bytes.isEmpty()) {
        printErr(QStringLiteral("Could not create ") + out);
        return kFileError;
    }
    try {
        saveDurably(out, bytes);
    } catch (const DorvoError &e) {
        // The file as it was, and why the new one could not take its place.
        printErr(QStringLiteral("Could not create ") + out);
        printErr(e.message());
        return kFileError;
    }
    return kOk;
}

} // namespace Dorvo
