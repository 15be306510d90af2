/*
 * Turns test records into a printable PDF with empty boxes for handwritten readings. Each record
 * is first flattened into a page of ready text, which a layout class then places from top to
 * bottom while moving one running y position. The layout goes over the same records twice: once
 * without a painter to count the pages, then with one to draw them with that total in the footers.
 * Both passes must advance alike, so page breaks and heights may not depend on the painter. Output
 * passes through a device that remembers a failed write, which becomes an exception.
 */
#include "drawing/FieldSheet.h"
#include "drawing/PdfStyle.h"
#include "drawing/CheckedDevice.h"
#include "drawing/TestPlotData.h"
#include "drawing/TestPlots.h"
#include "evaluation/CreepSpans.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/Table.h"
#include "model/TestRecord.h"
#include "session/SummaryText.h"
#include "storage/DurableSave.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace Dorvo {

namespace {

// The page in 1/96 inch on US Letter; the margins leave the content inside A4 as well,
// so the sheet prints whole on either paper.
constexpr int kDpi = 96;
// A margin of 72 units is 0.75 inch at 96 units per inch. With the same margin on the right of the
// 816 wide sheet, 672 units remain for content.
constexpr double kLeft = 72;
constexpr double kRight = 816 - 72;
constexpr double kWidth = kRight - kLeft;
constexpr double kTop = 48;
// The lower limit of the footer text, 1000 units down the 1056 high sheet; the tables must end
// higher, at footTop().
constexpr double kBottom = 1056 - 56;
constexpr double kGap = 10;
// Rows of the reading tables: as tall as a hand needs, never smaller than one can write in.
constexpr double kRowMost = 24;
// Below this height the creep tables leave the shared page, see the row height in test().
constexpr double kRowLeast = 13;

using namespace PdfStyle;

struct Fonts {
    QFont title, heading, label, body, bold, small;
};

// The values fill the struct by position. All members have the same type, so a changed order would
// compile and silently swap the fonts.
Fonts makeFonts()
{
    return {font(15, true), font(10.5, true), font(8.5, false), font(10, false), font(10, true), font(7.5, false)};
}

struct Column {
    QString header; // lines separated by '\n'
    double width;
    // Boxed columns take no text from the rows, so they stand after the text columns: cells are
    // matched to columns by index.
    bool box = false; // an empty box for a reading
};

// Lays out the pages of a sheet; paints them when it has a painter, else only counts.
class Painter {
public:
    // The writer is needed even when p is null, because text is measured against it in both
    // passes. The total is not known while counting, so the counting pass gets 0.
    Painter(QPdfWriter &writer, QPainter *p, int total, const QDate &printDate)
        : writer_(writer), p_(p), canvas_(writer, p), total_(total), printDate_(printDate), fonts_(makeFonts())
    {
    }

    int pages() const { return number_; }
    void test(const FieldSheetPage &page, const QString &running);

private:
    double lineHeight(const QFont &f) const { return canvas_.lineHeight(f); }
    void text(const QFont &f, const QRectF &r, int flags, const QString &s, const QColor &c = kInk)
    {
        canvas_.text(f, r, flags, s, c);
    }
    void line(double x1, double y1, double x2, double y2, const QColor &c = kRule, double width = 0.75)
    {
        canvas_.line(x1, y1, x2, y2, c, width);
    }
    void startPage(const QString &running);
    // Lower limit for the tables: the footer text, its rule 3 units above it, and 5 more units of
    // air.
    double footTop() const { return kBottom - lineHeight(fonts_.small) - 8; }
    void heading(const QString &title);
    void grid(const std::vector<FieldSheetItem> &items);
    void paragraph(const QFont &f, const QString &s, const QColor &c = kInk);
    double headerHeight(const std::vector<Column> &columns) const;
    void table(double x, double top, const std::vector<Column> &columns, const std::vector<QStringList> &rows,
               double rowH);

    QPdfWriter &writer_;
    QPainter *p_;
    const Canvas canvas_;
    const int total_;
    const QDate printDate_;
    const Fonts fonts_;
    // Number of the current page, 0 before the first one; after a pass it is also the page count.
    int number_ = 0;
    // Top of the next free space on the page. The blocks move it down themselves, except table(),
    // whose callers do it.
    double y_ = kTop;
};

void Painter::heading(const QString &title)
{
    const double h = lineHeight(fonts_.heading) + 6;
    if (p_)
        p_->fillRect(QRectF(kLeft, y_, kWidth, h), kHeaderShade);
    text(fonts_.heading, QRectF(kLeft + 6, y_, kWidth - 12, h), Qt::AlignLeft | Qt::AlignVCenter, title);
    y_ += h + 4;
}

// Label and value pairs in two columns, filled row by row; long values wrap.
void Painter::grid(const std::vector<FieldSheetItem> &items)
{
    // Each column is (672 - 16) / 2 = 328 wide: 112 for the label, 210 for the value and 6 spare.
    // The second column starts 344 further right, so its values end exactly at the right margin.
    const double colW = (kWidth - 16) / 2, labelW = 112;
    const QFontMetricsF metrics(fonts_.body, &writer_);
    for (size_t i = 0; i < items.size(); i += 2) {
        double rowH = lineHeight(fonts_.body);
        // Both values of a row are measured before either is drawn, so the taller one sets the
        // height for the pair. The bound also covers an odd count: with nine items the fifth row
        // holds just one.
        for (size_t j = i; j < std::min(items.size(), i + 2); ++j)
            rowH = std::max(rowH, metrics
                                      .boundingRect(QRectF(0, 0, colW - labelW - 6, 1e6),
                                                    Qt::TextWordWrap | Qt::AlignLeft, items[j].value)
                                      .height());
        for (size_t j = i; j < std::min(items.size(), i + 2); ++j) {
            const double x = kLeft + 6 + double(j - i) * (colW + 16);
            // The label box is one line high, not rowH, so the label stays beside the first line
            // of a wrapped value.
            text(fonts_.label, QRectF(x, y_, labelW - 4, lineHeight(fonts_.body)), Qt::AlignLeft | Qt::AlignVCenter,
                 items[j].label + u':', kMuted);
            text(fonts_.body, QRectF(x + labelW, y_, colW - labelW - 6, rowH),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, items[j].value);
        }
        y_ += rowH + 3;
    }
}

void Painter::paragraph(const QFont &f, const QString &s, const QColor &c)
{
    // The height of 1e6 leaves the wrapped text unlimited room downwards; the width must equal the
    // one drawn with below, or the text would wrap differently from what was measured.
    const QRectF r = QFontMetricsF(f, &writer_).boundingRect(QRectF(0, 0, kWidth - 12, 1e6),
                                                              Qt::TextWordWrap | Qt::AlignLeft, s);
    text(f, QRectF(kLeft + 6, y_, kWidth - 12, r.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, s, c);
    y_ += r.height() + 3;
}

double Painter::headerHeight(const std::vector<Column> &columns) const
{
    return canvas_.headerHeight(fonts_.label, columns);
}

void Painter::table(double x, double top, const std::vector<Column> &columns, const std::vector<QStringList> &rows,
                    double rowH)
{
    // Leaving early is harmless to the page count, because this method does not move y_; test()
    // adds the table height in both passes.
    if (!p_)
        return;
    double width = 0;
    for (const Column &c : columns)
        width += c.width;
    const double headH = headerHeight(columns);
    canvas_.header(fonts_.label, x, top, headH, columns);
    double ry = top + headH;
    // Rows too tight for the body font with 2 units to spare use the smaller label font.
    const QFont &font = rowH < lineHeight(fonts_.body) + 2 ? fonts_.label : fonts_.body;
    for (const QStringList &row : rows) {
        double cx = x;
        for (size_t c = 0; c < columns.size(); ++c) {
            const QRectF cell(cx, ry, columns[c].width, rowH);
            if (columns[c].box) {
                p_->setPen(QPen(kInk, 0.75));
                p_->setBrush(Qt::NoBrush);
                // The inset keeps neighbouring boxes apart: a row of 13 units gives a box 9 high.
                p_->drawRect(cell.adjusted(3, 2, -3, -2));
            } else if (c < size_t(row.size())) {
                text(font, cell.adjusted(6, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter, row[qsizetype(c)]);
            }
            cx += columns[c].width;
        }
        ry += rowH;
        line(x, ry, x + width, ry);
    }
    // Drawn last so that the darker rule under the header lies on top of what the rows painted.
    line(x, top + headH, x + width, top + headH, kInk);
}

// The running header and the footer.
void Painter::startPage(const QString &running)
{
    // The PDF already has its first page once painting has begun, so a new one is asked for just
    // from the second page on. The page number below grows in the counting pass too.
    if (number_ > 0 && p_)
        writer_.newPage();
    ++number_;
    y_ = kTop;
    const double small = lineHeight(fonts_.small);
    text(fonts_.small, QRectF(kLeft, y_, kWidth / 2, small), Qt::AlignLeft | Qt::AlignVCenter,
         QStringLiteral("Field Sheet"), kMuted);
    // The right box begins at a third of the width and overlaps the left one, giving the longer
    // running text two thirds of the line.
    text(fonts_.small, QRectF(kLeft + kWidth / 3, y_, kWidth * 2 / 3, small), Qt::AlignRight | Qt::AlignVCenter,
         running, kMuted);
    line(kLeft, y_ + small + 3, kRight, y_ + small + 3);
    const double footY = kBottom - small;
    line(kLeft, footY - 3, kRight, footY - 3);
    text(fonts_.small, QRectF(kLeft, footY, kWidth / 2, small), Qt::AlignLeft | Qt::AlignVCenter,
         QStringLiteral("Printed: ") + printDate_.toString(QStringLiteral("MM/dd/yyyy")), kMuted);
    text(fonts_.small, QRectF(kLeft + kWidth / 2, footY, kWidth / 2, small), Qt::AlignRight | Qt::AlignVCenter,
         QStringLiteral("Page %1 of %2").arg(number_).arg(total_), kMuted);
    y_ += small + 14;
}

void Painter::test(const FieldSheetPage &page, const QString &running)
{
    startPage(running);
    const double titleH = lineHeight(fonts_.title);
    text(fonts_.title, QRectF(kLeft, y_, kWidth * 0.6, titleH), Qt::AlignLeft | Qt::AlignVCenter, page.title);
    // Title and heading each get 60 percent of the width from opposite sides, so their boxes share
    // the middle fifth.
    text(fonts_.heading, QRectF(kLeft + kWidth * 0.4, y_, kWidth * 0.6, titleH), Qt::AlignRight | Qt::AlignVCenter,
         page.heading);
    y_ += titleH + 2;
    line(kLeft, y_, kRight, y_, kInk, 1.5);
    y_ += 8;
    grid(page.identity);
    y_ += kGap;

    heading(QStringLiteral("Equipment and Calibration"));
    grid(page.equipment);
    if (!page.pressureLine.isEmpty()) {
        y_ += 2;
        paragraph(fonts_.body, page.pressureLine);
    }
    if (!page.calibrationAge.isEmpty())
        paragraph(fonts_.bold, page.calibrationAge, kMaroon);
    y_ += kGap;

    heading(QStringLiteral("Load Steps"));
    // Without steps the page ends here, before the creep holds. This also keeps the row height
    // divisions below from dividing by zero.
    if (page.steps.empty()) {
        paragraph(fonts_.body, QStringLiteral("The test has no load schedule."));
        return;
    }
    const QString unit = page.movementUnit;
    const QString increment = page.loadUnit.isEmpty() ? QStringLiteral("Load\nIncrement")
                                                      : QStringLiteral("Load\nIncrement\n") + page.loadUnit;
    // The first five widths add up to 492, and the movement column takes the remaining 180 of the
    // page width. The four text columns match the four cells built for each step.
    const std::vector<Column> loadColumns{{increment, 96},          {QStringLiteral("Hold Time\nminutes"), 96},
                                          {QStringLiteral("Ram Force\nkips"), 100},
                                          {QStringLiteral("Gauge Pressure\npsi"), 110},
                                          {QStringLiteral("Clock\nTime"), 90, true},
                                          {QStringLiteral("Movement\n") + unit, kWidth - 492, true}};
    // Two hold tables fit side by side with 14 units between them.
    const double creepW = (kWidth - 14) / 2;
    const std::vector<Column> creepColumns{{QStringLiteral("Time\nminutes"), creepW * 0.3},
                                           {QStringLiteral("Clock\nTime"), creepW * 0.3, true},
                                           {QStringLiteral("Movement\n") + unit, creepW * 0.4, true}};
    // The holds share one row height, so the longer one decides: holds with 10 and 12 times count
    // as 12 rows.
    size_t creepRows = 0;
    for (const FieldSheetHold &h : page.holds)
        creepRows = std::max(creepRows, size_t(h.times.size()));
    const double loadFixed = headerHeight(loadColumns) + kGap;
    // Repeats what the creep part uses besides its rows: heading() moves down by its line height +
    // 6 + 4, and a hold title takes its line height + 4. These sums must change together with that
    // code, else the tables could run into the footer.
    const double creepFixed = creepRows == 0 ? 0
                                             : lineHeight(fonts_.heading) + 10 + lineHeight(fonts_.bold) + 4 +
                                                   headerHeight(creepColumns);
    // The rows share what room the page has left; when that leaves too little for a hand,
    // the creep holds go on a page of their own.
    double rowH = std::min(kRowMost, (footTop() - y_ - loadFixed - creepFixed) / double(page.steps.size() + creepRows));
    // With 12 steps, 18 creep rows and 390 units left for rows, each gets 390 / 30 = 13 and all
    // stay on one page. With 389 units the share falls to 12.97, so the creep holds move to a
    // second page and the load rows are sized again without them, up to 24.
    const bool ownPage = rowH < kRowLeast;
    if (ownPage)
        rowH = std::min(kRowMost, (footTop() - y_ - loadFixed) / double(page.steps.size()));

    std::vector<QStringList> cells;
    for (const FieldSheetStep &s : page.steps)
        cells.push_back({s.increment, s.hold, s.ram, s.gauge});
    table(kLeft, y_, loadColumns, cells, rowH);
    // The same height as table() draws, worked out here because the counting pass draws nothing.
    y_ += headerHeight(loadColumns) + double(cells.size()) * rowH + kGap;

    if (page.holds.empty())
        return;
    if (ownPage) {
        startPage(running);
        text(fonts_.title, QRectF(kLeft, y_, kWidth, titleH), Qt::AlignRight | Qt::AlignVCenter, page.heading);
        y_ += titleH + 2;
        line(kLeft, y_, kRight, y_, kInk, 1.5);
        y_ += 8;
        // The new page has its own room, so the creep rows are sized again; the load rows are
        // already placed and keep their height.
        rowH = std::min(kRowMost, (footTop() - y_ - creepFixed) / double(creepRows));
    }
    heading(QStringLiteral("Creep Holds"));
    const double holdTitleH = lineHeight(fonts_.bold) + 4;
    for (size_t t = 0; t < page.holds.size(); ++t) {
        // All holds start at the same y_ and differ in x alone: the second begins 329 + 14 = 343
        // units to the right of the first.
        const double x = kLeft + double(t) * (creepW + 14);
        text(fonts_.bold, QRectF(x, y_, creepW, holdTitleH), Qt::AlignLeft | Qt::AlignVCenter, page.holds[t].title);
        std::vector<QStringList> times;
        for (const QString &time : page.holds[t].times)
            times.push_back({time});
        table(x, y_ + holdTitleH, creepColumns, times, rowH);
    }
}

} // namespace

FieldSheetPage fieldSheetPage(const TDataModuleDorvo &data, const Record &rec)
{
    const TestFields &f = testFields();
    auto value = [&](int field) { return data.displayText(rec, field); };
    // An empty value stays empty instead of turning into a lone unit.
    auto withUnit = [&](int field, const QString &unit) {
        const QString v = value(field);
        return v.isEmpty() ? v : v + u' ' + unit;
    };
    FieldSheetPage page;
    // The join leaves extra blanks where a part is empty; simplified() removes them, so an empty
    // subject with type "Proof" gives "Proof Test".
    page.title = QStringList{value(f.TestSubject), value(f.TestType), QStringLiteral("Test")}.join(u' ').simplified();
    page.heading = QStringLiteral("Wall %1    Test %2").arg(value(f.WallID), value(f.TestID));
    page.identity = {{QStringLiteral("Project"), value(f.ProjectShortName)},
                     {QStringLiteral("Wall ID"), value(f.WallID)},
                     {QStringLiteral("Test ID"), value(f.TestID)},
                     {QStringLiteral("Subject"), value(f.TestSubject)},
                     {QStringLiteral("Type"), value(f.TestType)},
                     {QStringLiteral("Date"), value(f.TestDate)},
                     {QStringLiteral("Wall Name"), value(f.WallName)},
                     {QStringLiteral("Station"), value(f.TestStation)},
                     {QStringLiteral("Tester"),
                      QStringList{value(f.TestFirstName), value(f.TestLastName)}.join(u' ').trimmed()}};
    page.equipment = {{QStringLiteral("Calibration ID"), value(f.EquipmentCalibrationID)},
                      {QStringLiteral("Calibration Date"), value(f.EquipmentCalibrationDate)},
                      {QStringLiteral("Load Schedule"), value(f.LoadScheduleName)},
                      {QStringLiteral("Pump"), value(f.EquipmentPump)},
                      {QStringLiteral("Gauge"), value(f.EquipmentGauge)},
                      {QStringLiteral("Ram"), value(f.EquipmentRam)},
                      {QStringLiteral("Load Cell"), value(f.EquipmentLoadCell)},
                      {QStringLiteral("Jack Length"), withUnit(f.EquipmentJackingLength, QStringLiteral("inches"))},
                      {QStringLiteral("Measure"), value(f.EquipmentTestMethod)}};
    // One slope is enough to show both equations; a missing number then leaves a gap in the text.
    if (!value(f.EquipmentSlopeForce).isEmpty() || !value(f.EquipmentSlopePressure).isEmpty())
        page.pressureLine = QStringLiteral("Ram Force = ") + value(f.EquipmentSlopeForce) +
                            QStringLiteral(" kips/psi + ") + value(f.EquipmentInterceptForce) +
                            QStringLiteral(" kips\nGauge Pressure = ") + value(f.EquipmentSlopePressure) +
                            QStringLiteral(" psi/kips + ") + value(f.EquipmentInterceptPressure) +
                            QStringLiteral(" psi");
    page.calibrationAge = calibrationAgeLine(rec.asDate(f.EquipmentCalibrationDate), rec.asDate(f.TestDate));
    const QString subject = rec.asString(f.TestSubject);
    // Any other subject leaves the unit empty, and the load column header then loses its third
    // line.
    page.loadUnit = subject == QLatin1String("Soil Nail")       ? QStringLiteral("T")
                    : subject == QLatin1String("Ground Anchor") ? QStringLiteral("PTL")
                                                                : QString();
    page.movementUnit = data.thou() ? QStringLiteral("thou") : QStringLiteral("inches");

    // A null count means no steps. The clamp keeps the index within the load rows, and a negative
    // count also ends as 0.
    const int steps = std::clamp(rec.isNull(f.LoadScheduleLoadCount) ? 0 : rec.asInteger(f.LoadScheduleLoadCount), 0,
                                 TestPlotData::kLoadRows);
    // The schedule fields are numbered from 1, so the loop runs from 1 up to and including the
    // count.
    for (int i = 1; i <= steps; ++i) {
        const auto n = size_t(i);
        page.steps.push_back({value(f.LoadScheduleLoadIncrement[n]), value(f.LoadScheduleHoldTime[n]),
                              value(f.CalcLoadRam[n]), value(f.CalcLoadGauge[n])});
    }
    // Hold 2 follows hold 1; a schedule without hold 1 has no creep readings.
    for (int h = 1; h <= 2; ++h) {
        const int count = creepReadingCount(rec, h);
        if (count == 0)
            break;
        FieldSheetHold hold;
        const QString at = value(f.CalcCreepTitle[size_t(h)]);
        hold.title = QStringLiteral("Creep Test %1").arg(h) + (at.isEmpty() ? QString() : QStringLiteral(" at ") + at);
        for (int i = 1; i <= count; ++i)
            hold.times << value(f.LoadScheduleCreepTime[size_t(h)][size_t(i)]);
        page.holds.push_back(std::move(hold));
    }
    return page;
}

int writeFieldSheet(QIODevice &device, const TDataModuleDorvo &data, const RowSource &tests,
                    const QDate &printDate)
{
    // With no tests nothing is written to the device, not even an empty PDF.
    if (tests.empty())
        return 0;
    // Declared before the writer, which keeps a pointer to it, so that it is destroyed after the
    // writer.
    CheckedDevice out(device);
    QPdfWriter writer(&out);
    // At this resolution one painter unit is 1/96 inch, the unit of the layout constants. The zero
    // page margins below put the origin at the paper's corner, since those constants already
    // contain the margins.
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(QStringLiteral("Field Sheet"));
    writer.setCreator(QStringLiteral("Dorvo"));
    const Table &table = data.ClientDataSetDorvo;
    const TestFields &f = testFields();
    // Both passes run through this one function, so they see the same records in the same order
    // and arrive at the same page breaks.
    auto each = [&](Painter &pages) {
        for (size_t i = 0; i < tests.size(); ++i) {
            const Record rec = table.recordOf(&tests[i]);
            pages.test(fieldSheetPage(data, rec), QStringLiteral("Project %1    Wall %2    Test %3")
                                                      .arg(rec.asString(f.ProjectShortName), rec.asString(f.WallID),
                                                           rec.asString(f.TestID)));
        }
    };
    // First the pages are only counted, so every footer can say how many there are.
    Painter counter(writer, nullptr, 0, printDate);
    each(counter);

    QPainter painter;
    if (!painter.begin(&writer))
        throw WriteFailed{out.failed() ? out.reason() : QStringLiteral("The PDF writer could not start.")};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    {
        Painter pages(writer, &painter, counter.pages(), printDate);
        each(pages);
    }
    // Ending the painter writes the closing part of the PDF, so a failure can still arise here and
    // the device is asked afterwards.
    painter.end();
    if (out.failed())
        throw WriteFailed{out.reason()};
    return counter.pages();
}

int saveFieldSheet(const QString &path, const TDataModuleDorvo &data, const RowSource &tests,
                   const QDate &printDate)
{
    int pages = 0;
    // The callback hands the page count out through the captured variable; it stays 0 when there
    // are no tests.
    saveDurably(path, [&](QIODevice &file) { pages = writeFieldSheet(file, data, tests, printDate); });
    return pages;
}

} // namespace Dorvo
