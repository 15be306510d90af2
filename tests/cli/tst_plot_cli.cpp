// dorvo-cli plot: image and PDF files, the frames as JSON, and its errors.
#include "support/TestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

using Dorvo::Test::runCli;

const QString kDemo = QStringLiteral(DORVO_SAMPLES "/demo.dorvo");

} // namespace

class TestPlotCli : public QObject {
    Q_OBJECT
private slots:
    void files_data();
    void files();
    void frameJson_data();
    void frameJson();
    void errors_data();
    void errors();
    void exportedCsvPlotsAsTheDataFile();

private:
    // Shared by the tests that write files; their file names differ, so none reads another's
    // output.
    QTemporaryDir dir;
};

void TestPlotCli::files_data()
{
    // The size is compared for PNG rows only. The PDF row passes an empty QSize, as files()
    // returns before reaching that check.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // With no options the command must choose a test itself, draw the load plot and use 900 by 600
    // pixels.
    QTest::newRow("first test, load png") << QStringList{} << "load.png" << QSize(900, 600);
    QTest::newRow("both thou png") << QStringList{"--kind", "both", "--unit", "thou", "--size", "1200x800", "--wall",
                                                  "01E-0021", "--test", "A_003"}
                                   << "both.png" << QSize(1200, 800);
    QTest::newRow("rate pdf") << QStringList{"--kind", "rate", "--wall", "01E-0105", "--test", "A_001"} << "rate.pdf"
                              << QSize();
}

void TestPlotCli::files()
{
    QFETCH(QStringList, options);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QString out = dir.filePath(name);
    const auto r = runCli(QStringList{"plot"} + options + QStringList{kDemo, out});
    QCOMPARE(r.exitCode, 0);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // A PDF is checked by its signature and a minimum size, not by what is drawn in it.
    if (name.endsWith(".pdf")) {
        QVERIFY(bytes.startsWith("%PDF"));
        QVERIFY(bytes.size() > 1000);
        return;
    }
    QImage image;
    // Naming the format stops Qt from guessing it, so another image type saved under a .png name
    // fails here.
    QVERIFY(image.loadFromData(bytes, "PNG"));
    QCOMPARE(image.size(), size);
    // Something is drawn: black pixels (axes, titles) on the white surface.
    int black = 0;
    // Samples every second pixel both ways, 450 by 300 points for the default size. Only exact
    // black counts, so the grey edges of smoothed lines and letters add nothing.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            black += image.pixelColor(x, y) == QColor(Qt::black);
    QVERIFY(black > 200);
}

void TestPlotCli::frameJson_data()
{
    // kinds lists the frames in the order they must be printed: asking for both gives creep first,
    // then rate.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("kinds");
    QTest::newRow("load inches") << "load" << "inches" << QStringList{"load"};
    QTest::newRow("both thou") << "both" << "thou" << QStringList{"creep", "rate"};
}

void TestPlotCli::frameJson()
{
    QFETCH(QString, kind);
    QFETCH(QString, unit);
    QFETCH(QStringList, kinds);
    // With --frame there is no output path: the frames come on standard output, one JSON object to
    // a line, which is why the line count must equal the number of kinds.
    const auto r = runCli({"plot", "--frame", "--kind", kind, "--unit", unit, "--wall", "01E-0021", "--test", "A_003", kDemo});
    QCOMPARE(r.exitCode, 0);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    QCOMPARE(lines.size(), kinds.size());

    // The values against the evaluated record.
    const auto ev = runCli({"evaluate", "--unit", unit, kDemo});
    QCOMPARE(ev.exitCode, 0);
    QJsonObject rec;
    for (const QJsonValue &v : QJsonDocument::fromJson(ev.out).array())
        if (v["WallID"] == "01E-0021" && v["TestID"] == "A_003")
            rec = v.toObject();
    // Without this check a missing record would go unnoticed at first, since absent fields read as
    // 0.
    QVERIFY(!rec.isEmpty());
    // The record's movements stay in inches even when evaluate is given thou, while the frame uses
    // the unit asked for: 0.2 in the record must be 200 in the frame.
    const double k = unit == "thou" ? 1000 : 1;

    for (int i = 0; i < lines.size(); ++i) {
        QJsonParseError error;
        const QJsonObject f = QJsonDocument::fromJson(lines[i], &error).object();
        // A malformed line would give an empty object; checking the parse error first reports the
        // real cause.
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(f["kind"].toString(), kinds[i]);
        QVERIFY(f["valid"].toBool());
        QCOMPARE(f["left"].toInt(), 0);
        QCOMPARE(f["surfaceWidth"].toInt(), 900);
        // With both, the two plots share the 600 pixels of height, 300 each; a single plot has
        // them all.
        QCOMPARE(f["surfaceHeight"].toInt(), kind == "both" ? (i == 0 ? 300 : 300) : 600);
        // The fraction is dropped after the sum, not rounded. With a text height of 10 and a label
        // width of 40 this is 32.5 + 40 = 72.5, so 72.
        QCOMPARE(f["originX"].toInt(), int(3.25 * f["textHeight"].toInt() + f["labelWidth"].toInt()));
        QCOMPARE(f["originY"].toInt(), int(5.25 * f["textHeight"].toInt()));
        const int ox = f["originX"].toInt(), oy = f["originY"].toInt();
        // The scales are pixels per axis unit. They stay doubles, and only the finished pixel
        // position is cut to an integer.
        const double xs = f["xScale"].toDouble(), ys = f["yScale"].toDouble(), ymin = f["yMinimum"].toDouble();
        if (kinds[i] == "load") {
            // The test is taken to 1.50 T: the load axis ends at 1.60, the next 0.2 step.
            QCOMPARE(f["xMaximum"].toDouble(), 1.6);
            // The load axis starts at 0, so its whole width covers 1.6. The movement axis below
            // covers 8 units of height; only the inches row comes this way.
            QCOMPARE(xs, f["dataWidth"].toInt() / 1.6);
            QCOMPARE(ys, f["dataHeight"].toInt() / 8.0);
            const QJsonArray pts = f["points"]["load"].toArray();
            QCOMPARE(pts.size(), rec["Calculated-LoadLastDataIndex"].toInt());
            for (int n = 0; n < pts.size(); ++n) {
                const QJsonObject p = pts[n].toObject();
                // Readings are numbered from 01 in the record, so n = 0 reads
                // Calculated-LoadMovement01 and n = 9 reads Calculated-LoadMovement10.
                const QString field = QStringLiteral("Calculated-LoadMovement%1").arg(n + 1, 2, 10, QChar('0'));
                QCOMPARE(p["value"].toDouble(), rec[field].toDouble() * k);
                QCOMPARE(p["x"].toInt(), int(ox + xs * p["load"].toDouble()));
                QVERIFY(p["x"].toInt() <= ox + f["dataWidth"].toInt());
                // A greater movement has a greater y and so lies lower on the surface, with zero
                // movement at originY.
                QCOMPARE(p["y"].toInt(), int(oy + ys * p["value"].toDouble()));
                // A point inside the axes carries no clipped key at all, not an empty one.
                QVERIFY(!p.contains("clipped"));
            }
            continue;
        }
        // The time axis is logarithmic and spans two decades: time 1 lies at originX, 10 halfway
        // and 100 at the right edge. For a data width of 600 the scale is 300 pixels a decade.
        QCOMPARE(xs, f["dataWidth"].toInt() / 2.0);
        const QJsonArray pts = f["points"]["test1"].toArray();
        QCOMPARE(pts.size(), rec["Calculated-CreepLastIndex1"].toInt());
        for (int n = 0; n < pts.size(); ++n) {
            const QJsonObject p = pts[n].toObject();
            // The first 1 is the creep test and the two digits after it are the reading, so the
            // first creep value is in Calculated-CreepDelta101 and the first rate in
            // Calculated-CreepRate101.
            const QString field = QStringLiteral("Calculated-Creep%1").arg(kinds[i] == "creep" ? "Delta1" : "Rate1") +
                                  QStringLiteral("%1").arg(n + 1, 2, 10, QChar('0'));
            // Rounding may differ in the last digits, so a small gap is allowed. It grows with the
            // unit: 1e-12 for inches, 1e-9 for thou.
            QVERIFY(std::abs(p["value"].toDouble() - rec[field].toDouble() * k) <= 1e-12 * std::max(1.0, k));
            QCOMPARE(p["x"].toInt(), int(std::log10(p["time"].toDouble()) * xs + ox));
            // The axis can start below zero, so zero is moved down by the size of the minimum.
            // With ymin -10, ys 2 and oy 50, the value 0 lies at 70 and -10 at 50.
            QCOMPARE(p["y"].toInt(), int(std::abs(ymin) * ys + oy + ys * p["value"].toDouble()));
        }
        // Creep test 1 failed: test 2 is drawn and joined to test 1. Its last two readings lie past
        // the creep maximum of the default options (0.200 in): held at the bottom edge and flagged.
        const QJsonArray test2 = f["points"]["test2"].toArray();
        QVERIFY(!test2.isEmpty());
        int held = 0;
        for (const QJsonValue &v : test2) {
            const QJsonObject p = v.toObject();
            // Strictly greater: a reading exactly on the maximum is drawn where it falls and is
            // not flagged.
            const bool past = p["value"].toDouble() > f["yMaximum"].toDouble();
            held += past;
            // A missing key reads as an empty string, which equals QString(), so points within
            // range pass without the key.
            QCOMPARE(p["clipped"].toString(), past ? QStringLiteral("maximum") : QString());
            // A held point keeps its true value in the JSON and only its y is limited; the formula
            // would put it below the data area.
            if (past)
                QCOMPARE(p["y"].toInt(), oy + f["dataHeight"].toInt());
            else
                QCOMPARE(p["y"].toInt(), int(std::abs(ymin) * ys + oy + ys * p["value"].toDouble()));
        }
        // Fixes the number of held readings, so the loop cannot pass merely because nothing went
        // past the maximum. None of the rates does.
        QCOMPARE(held, kinds[i] == "creep" ? 2 : 0);
        QVERIFY(f["joinTests"].toBool());
        if (kinds[i] == "creep")
            QCOMPARE(f["ranges"].toArray().size(), 2);
        else // the creep-rate criterion was never reached (the extended creep failed): no fit
            QCOMPARE(f["bestFit"].toArray().size(), 0);
    }
}

void TestPlotCli::errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Rows with this output must fail without creating it. It lies in the system's temporary
    // folder, so a file already there under that name makes every row fail.
    const QString out = QDir::temp().filePath("dorvo-plot-never.png");
    QTest::newRow("unknown test") << QStringList{"--wall", "01E-0021", "--test", "Z_999", kDemo, out} << 1
                                  << "Test Z_999 of wall 01E-0021 is not in";
    // A wall alone does not say which of its tests to draw, so the command line is refused.
    QTest::newRow("wall without test") << QStringList{"--wall", "01E-0021", kDemo, out} << 1 << "usage:";
    // Has the right form but a width of 0, which must be refused like a malformed size.
    QTest::newRow("bad size") << QStringList{"--size", "0x600", kDemo, out} << 1 << "WxH";
    QTest::newRow("bad kind") << QStringList{"--kind", "pie", kDemo, out} << 1 << "usage:";
    QTest::newRow("bad extension") << QStringList{kDemo, QDir::temp().filePath("x.bmp")} << 1 << "usage:";
    QTest::newRow("no output") << QStringList{kDemo} << 1 << "usage:";
    QTest::newRow("missing file") << QStringList{"/nonexistent/a.dorvo", out} << 2 << "Could not open /nonexistent/a.dorvo.";
    // The file exists but does not hold the expected data; it gets the same exit code and opening
    // words as a missing one.
    QTest::newRow("not a packet") << QStringList{DORVO_FIXTURES "/evaluation/not-a-packet.dorvo", out} << 2
                                  << "Could not open";
    // The input is good here, so the failure comes from the output and the message names that
    // path.
    QTest::newRow("unwritable output") << QStringList{kDemo, "/nonexistent/dir/plot.png"} << 2
                                       << "Could not create /nonexistent/dir/plot.png";
}

void TestPlotCli::errors()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const auto r = runCli(QStringList{"plot"} + args);
    QCOMPARE(r.exitCode, code);
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    QVERIFY(!QFile::exists(QDir::temp().filePath("dorvo-plot-never.png")));
}

// A CSV export is read as the Open command reads it: the same test gives the same frames.
void TestPlotCli::exportedCsvPlotsAsTheDataFile()
{
    const QString csv = dir.filePath("demo.csv");
    QCOMPARE(runCli({"convert", kDemo, csv}).exitCode, 0);
    // The arguments are the same for both runs, so only the input file can make the frames differ.
    const QStringList args{"plot", "--frame", "--kind", "both", "--wall", "01E-0021", "--test", "A_003"};
    const auto fromPacket = runCli(args + QStringList{kDemo});
    const auto fromCsv = runCli(args + QStringList{csv});
    QCOMPARE(fromPacket.exitCode, 0);
    QCOMPARE(fromCsv.exitCode, 0);
    // Two empty outputs would be equal as well; this makes sure there are points to compare.
    QVERIFY(fromPacket.out.contains("\"points\""));
    QCOMPARE(fromCsv.out, fromPacket.out);
}

QTEST_MAIN(TestPlotCli)
#include "tst_plot_cli.moc"
