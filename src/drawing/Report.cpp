/*
 * Lays out the load test report, with one fixed sequence of blocks per test, and writes it as a
 * PDF. The blocks read the current record and move a shared vertical position down the page; a
 * block that would run into the footer starts a new page first. writeReport() runs the sequence
 * twice, first without a painter to count the pages and then with one to draw them, so every block
 * must move the position by the same amount in both passes. reportRows() chooses the tests
 * beforehand, and saveReport() wraps the writing for a file path.
 */
#include "drawing/Report.h"
#include "drawing/CheckedDevice.h"
#include "drawing/PdfStyle.h"
#include "evaluation/Plausibility.h"
#include "drawing/TestPlotData.h"
#include "drawing/TestPlots.h"
#include "evaluation/CreepSpans.h"
#include "evaluation/ResultWords.h"
#include "libraries/Counties.h"
#include "libraries/Routes.h"
#include "model/Common.h"
#include "model/DataDorvo.h"
#include "model/Table.h"
#include "model/TestRecord.h"
#include "session/SummaryText.h"
#include "storage/DurableSave.h"
#include "storage/Fingerprint.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace Dorvo {

namespace {

// The page in 1/96 inch, so the plot routines lay out as on screen. US Letter
// portrait; the wider left margin leaves room for binding.
constexpr int kDpi = 96;
// At 96 units per inch the sheet is 816 by 1056. The constants below leave a body 662 wide, from x
// = 96 to 758, and 860 high, from y = 74 to 934.
constexpr double kPageHeight = 1056;
constexpr double kLeft = 96;
constexpr double kRight = 816 - 58;
constexpr double kWidth = kRight - kLeft;
constexpr double kTop = 48;
constexpr double kBottom = kPageHeight - 44;
// Reserves room for the signature lines and the file line. The signature rule lies at y = 972 and
// the body ends at 934, which leaves 38 units above the rule to sign in.
constexpr double kFooterHeight = 78;
constexpr double kBodyTop = kTop + 26;
constexpr double kBodyBottom = kBottom - kFooterHeight;
constexpr double kGap = 10;
// Width of the surface a plot is laid out on before it is shrunk to the text width: 662 / 860
// gives a scale of about 0.77.
constexpr double kPlotSurfaceWidth = 860;

using namespace PdfStyle;
constexpr Rgb kNeutral{225, 225, 225};

QColor colour(const Rgb &c)
{
    return QColor(c.red, c.green, c.blue);
}

struct Fonts {
    QFont title, heading, label, body, bold, small, mono;
};

// The values are positional and must follow the member order of Fonts. The mono font comes from
// the same font() call as the others, so equations are placed by measured widths, not by counting
// characters.
Fonts makeFonts()
{
    return {font(15, true), font(10.5, true), font(8.5, false), font(9, false), font(9, true), font(7.5, false),
            font(8.5, false)};
}

// An item with an empty label is a filler: grid() leaves its place blank.
struct Item {
    QString label;
    QString value;
};

// Canvas reads header and width from this type when it draws a header row, so those two names must
// stay. Columns are right-aligned unless they say otherwise, which suits figures.
struct Column {
    QString header; // lines separated by '\n'
    double width;
    Qt::Alignment align = Qt::AlignRight;
};

// One part of an equation line: a text, or a fraction of two texts.
struct Part {
    QString top;
    QString bottom = {}; // set for a fraction
};

// Lays out the pages of a report; paints them when it has a painter, else only counts.
class Pages {
public:
    // Keeps references to the writer, data and settings, which must outlive this object. A null
    // painter selects the counting pass; total is then not printed and may be 0.
    Pages(QPdfWriter &writer, QPainter *painter, const TDataModuleDorvo &data, const ReportSettings &settings,
          int total)
        : writer_(writer), p_(painter), canvas_(writer, painter), data_(data), settings_(settings), total_(total),
          fonts_(makeFonts())
    {
    }

    int page() const { return page_; }
    // fingerprint: printed in the footer of every page of the test.
    void test(const Record &rec, const QString &fingerprint, const QStringList &repositoryLines = {});

private:
    // Page flow.
    void startPage();
    // Must be called before a block is drawn, with the block's full height. At y_ = 900 a block of
    // 30 ends at 930 and stays; one of 40 would end at 940, past 934, and moves to a new page.
    void need(double height)
    {
        if (y_ + height > kBodyBottom)
            startPage();
    }
    void chrome();

    // Measuring and drawing.
    QFontMetricsF metrics(const QFont &f) const { return canvas_.metrics(f); }
    double lineHeight(const QFont &f) const { return canvas_.lineHeight(f); }
    double textWidth(const QFont &f, const QString &s) const { return metrics(f).horizontalAdvance(s); }
    double wrappedHeight(const QFont &f, double width, const QString &s) const;
    void text(const QFont &f, const QRectF &r, int flags, const QString &s, const QColor &c = kInk)
    {
        canvas_.text(f, r, flags, s, c);
    }
    void line(double x1, double y1, double x2, double y2, const QColor &c = kRule, double width = 0.75)
    {
        canvas_.line(x1, y1, x2, y2, c, width);
    }

    // Blocks.
    QString value(int field) const { return data_.displayText(*rec_, field); }
    QString withUnit(int field, const QString &unit) const;
    void titleBlock();
    void heading(const QString &title, double following);
    double gridHeight(const std::vector<Item> &items) const;
    void grid(const std::vector<Item> &items);
    void section(const QString &title, const std::vector<Item> &items);
    double paragraphHeight(const QFont &f, const QString &s, double indent = 0) const;
    void paragraph(const QFont &f, const QString &s, const QColor &c = kInk, double indent = 0);
    double tableHeight(const std::vector<Column> &columns, size_t rows) const;
    void table(double x, double top, const std::vector<Column> &columns, const std::vector<QStringList> &rows);
    void wordBox(double right, double top, const QString &word);
    double partsWidth(const QFont &f, const std::vector<Part> &parts) const;
    double equationHeight(const std::vector<Part> &parts, double indent) const;
    void equation(const std::vector<Part> &parts, double indent);

    void identity();
    void construction();
    void equipment();
    void loadReadings();
    void creepReadings();
    void plots();
    void evaluation();
    void checks();
    void check(const QString &title, const QString &word, const std::function<double()> &height,
               const std::function<void()> &body);

    QPdfWriter &writer_;
    QPainter *p_;
    // Measures with the writer's metrics even without a painter, so that both passes get the same
    // line heights and wraps.
    const Canvas canvas_;
    const TDataModuleDorvo &data_;
    const ReportSettings &settings_;
    const int total_;
    const Fonts fonts_;
    // Set only while test() runs; value() and the blocks dereference it without a check.
    const Record *rec_ = nullptr;
    QString runningTitle_;
    QString fingerprint_;
    // Runs on across all tests given to this object, so page numbers don't restart with each test.
    int page_ = 0;
    // Top of the next block. Whatever draws in the page flow must move it down by the height it
    // used, painter or not.
    double y_ = kBodyTop;
};

// An empty text counts as one line, so a blank value still keeps its row. The rectangle is
// practically unlimited in height, so only the width decides where the text wraps.
double Pages::wrappedHeight(const QFont &f, double width, const QString &s) const
{
    if (s.isEmpty())
        return lineHeight(f);
    return metrics(f).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, s).height();
}

void Pages::startPage()
{
    // The painter already stands on a first page when painting begins, so newPage() is called only
    // from the second page on; otherwise the document would open with a blank sheet.
    if (page_ > 0 && p_)
        writer_.newPage();
    // Counted before chrome() runs, because the footer prints this number.
    ++page_;
    y_ = kBodyTop;
    chrome();
}

// The running header and the footer with the signature lines.
void Pages::chrome()
{
    // Header and footer lie outside the body and don't touch y_, so the counting pass can skip
    // them altogether.
    if (!p_)
        return;
    const double small = lineHeight(fonts_.small);
    text(fonts_.small, QRectF(kLeft, kTop, kWidth / 2, small), Qt::AlignLeft | Qt::AlignVCenter,
         QStringLiteral("Load Test Report"), kMuted);
    text(fonts_.small, QRectF(kLeft + kWidth / 3, kTop, kWidth * 2 / 3, small), Qt::AlignRight | Qt::AlignVCenter,
         runningTitle_, kMuted);
    line(kLeft, kTop + small + 3, kRight, kTop + small + 3);

    // Signatures: tester and reviewer, each with a date.
    const double sigY = kBottom - 40;
    const double dateW = 100, gap = 24;
    // The two signature lines share what the dates and the three gaps leave: (662 - 200 - 72) / 2
    // = 195 each, so the row ends exactly at the right margin.
    const double sigW = (kWidth - 2 * dateW - 3 * gap) / 2;
    double x = kLeft;
    const QString captions[4] = {QStringLiteral("Tester"), QStringLiteral("Date"), QStringLiteral("Reviewer"),
                                 QStringLiteral("Date")};
    const double widths[4] = {sigW, dateW, sigW, dateW};
    for (int i = 0; i < 4; ++i) {
        line(x, sigY, x + widths[i], sigY, kInk, 0.75);
        text(fonts_.small, QRectF(x, sigY + 1, widths[i], small), Qt::AlignLeft | Qt::AlignTop, captions[i], kMuted);
        x += widths[i] + gap;
    }
    // The file and the test's fingerprint on the left tie the printout to the record
    // the file holds; a long file name gives way to them.
    const double footY = kBottom - small;
    line(kLeft, footY - 3, kRight, footY - 3);
    const QString right = QStringLiteral("Printed: ") + settings_.printDate.toString(QStringLiteral("MM/dd/yyyy")) +
                          QStringLiteral("    Page %1 of %2").arg(page_).arg(total_);
    const QString print = QStringLiteral("    Fingerprint: ") + fingerprint_;
    const QFontMetricsF &m = metrics(fonts_.small);
    // The right-hand text is measured first and the left side gets the rest. The file name is then
    // shortened in its middle to leave room for the fingerprint, which is appended afterwards and
    // so is not shortened itself.
    const double leftW = kWidth - m.horizontalAdvance(right) - 24;
    const QString file =
        m.elidedText(QStringLiteral("File: ") + settings_.dataFileName, Qt::ElideMiddle, leftW - m.horizontalAdvance(print));
    text(fonts_.small, QRectF(kLeft, footY, leftW, small), Qt::AlignLeft | Qt::AlignVCenter, file + print, kMuted);
    text(fonts_.small, QRectF(kLeft + leftW, footY, kWidth - leftW, small), Qt::AlignRight | Qt::AlignVCenter, right,
         kMuted);
}

// An empty value stays empty instead of becoming a lone unit, so callers can still test the result
// with isEmpty().
QString Pages::withUnit(int field, const QString &unit) const
{
    const QString v = value(field);
    return v.isEmpty() || unit.isEmpty() ? v : v + u' ' + unit;
}

// The caller passes as following the height that must stay on the same page as the heading, so
// that a title doesn't stand alone at the foot of a page. Only the heading's own height is added
// to y_.
void Pages::heading(const QString &title, double following)
{
    const double h = lineHeight(fonts_.heading) + 6;
    need(h + 4 + following);
    if (p_) {
        p_->fillRect(QRectF(kLeft, y_, kWidth, h), kHeaderShade);
        text(fonts_.heading, QRectF(kLeft + 6, y_, kWidth - 12, h), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    y_ += h + 4;
}

// Label and value pairs in two columns, filled row by row.
double Pages::gridHeight(const std::vector<Item> &items) const
{
    // These widths and the row rule must match grid(), or section() reserves the wrong height.
    // Each column is (662 - 16) / 2 = 323 wide, of which 181 remain for the value after the label.
    const double colW = (kWidth - 16) / 2, labelW = 142;
    double h = 0;
    for (size_t i = 0; i < items.size(); i += 2) {
        double row = lineHeight(fonts_.body);
        for (size_t j = i; j < std::min(items.size(), i + 2); ++j)
            row = std::max(row, wrappedHeight(fonts_.body, colW - labelW, items[j].value));
        h += row + 3;
    }
    return h;
}

void Pages::grid(const std::vector<Item> &items)
{
    const double colW = (kWidth - 16) / 2, labelW = 142;
    for (size_t i = 0; i < items.size(); i += 2) {
        double row = lineHeight(fonts_.body);
        // The taller of the two values sets the row height, so a value that wraps on one side
        // pushes down the next row on both sides.
        for (size_t j = i; j < std::min(items.size(), i + 2); ++j)
            row = std::max(row, wrappedHeight(fonts_.body, colW - labelW, items[j].value));
        // The page can break between rows but not inside one, since the whole row is reserved
        // before either half is drawn.
        need(row + 3);
        for (size_t j = i; j < std::min(items.size(), i + 2); ++j) {
            const double x = kLeft + 6 + double(j - i) * (colW + 16);
            if (items[j].label.isEmpty())
                continue;
            text(fonts_.label, QRectF(x, y_, labelW - 6, lineHeight(fonts_.body)), Qt::AlignLeft | Qt::AlignVCenter,
                 items[j].label + u':', kMuted);
            text(fonts_.body, QRectF(x + labelW, y_, colW - labelW, row), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 items[j].value);
        }
        y_ += row + 3;
    }
}

// A short grid is kept whole with its heading. For a longer one only three lines are reserved, so
// it may start low on a page and continue on the next one.
void Pages::section(const QString &title, const std::vector<Item> &items)
{
    heading(title, std::min(gridHeight(items), 3 * lineHeight(fonts_.body)));
    grid(items);
    y_ += kGap;
}

// The text width, 650 less the indent, and the 3 units of spacing must stay equal to those in
// paragraph(), because blocks are reserved with this height and then drawn there.
double Pages::paragraphHeight(const QFont &f, const QString &s, double indent) const
{
    return wrappedHeight(f, kWidth - 12 - indent, s) + 3;
}

void Pages::paragraph(const QFont &f, const QString &s, const QColor &c, double indent)
{
    const double h = paragraphHeight(f, s, indent);
    need(h);
    text(f, QRectF(kLeft + 6 + indent, y_, kWidth - 12 - indent, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
         s, c);
    y_ += h;
}

// The row height must equal rowH in table(): callers reserve this height and afterwards move y_ by
// it.
double Pages::tableHeight(const std::vector<Column> &columns, size_t rows) const
{
    return canvas_.headerHeight(fonts_.label, columns) + double(rows) * (lineHeight(fonts_.body) + 4);
}

// Draws at the given place only: it neither checks for room nor moves y_. The caller reserves the
// height first and advances afterwards, which is what lets two tables stand side by side.
void Pages::table(double x, double top, const std::vector<Column> &columns, const std::vector<QStringList> &rows)
{
    if (!p_)
        return;
    double width = 0;
    for (const Column &c : columns)
        width += c.width;
    const double headH = canvas_.headerHeight(fonts_.label, columns);
    const double rowH = lineHeight(fonts_.body) + 4;
    canvas_.header(fonts_.label, x, top, headH, columns);
    line(x, top + headH, x + width, top + headH, kInk);
    double ry = top + headH;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r % 2 == 1)
            p_->fillRect(QRectF(x, ry, width, rowH), QColor(246, 246, 246));
        double cx = x;
        for (size_t c = 0; c < columns.size(); ++c) {
            // A row with fewer cells than there are columns is padded with blanks instead of being
            // read past its end.
            const QString cell = c < size_t(rows[r].size()) ? rows[r][qsizetype(c)] : QString();
            text(fonts_.body, QRectF(cx + 6, ry, columns[c].width - 12, rowH), columns[c].align | Qt::AlignVCenter,
                 cell);
            cx += columns[c].width;
        }
        ry += rowH;
    }
    line(x, ry, x + width, ry, kInk);
}

// A result word in its colour pair; an empty word shows a dash on the neutral colour.
void Pages::wordBox(double right, double top, const QString &word)
{
    if (!p_)
        return;
    // The box is placed by its right edge. Its height, one bold line plus 8, fits within the title
    // row of check(), which is one bold line plus 10.
    const QRectF r(right - 92, top, 92, lineHeight(fonts_.bold) + 8);
    const ResultColourPair pair = resultColourPair(word, kNeutral);
    p_->fillRect(r, colour(pair.background));
    p_->setPen(QPen(kRule, 0.75));
    p_->drawRect(r);
    if (word.isEmpty())
        text(fonts_.bold, r, Qt::AlignCenter, QStringLiteral("\u2014"), kMuted);
    else
        text(fonts_.bold, r, Qt::AlignCenter, word, colour(pair.text));
}

void Pages::titleBlock()
{
    const TestFields &f = testFields();
    // simplified() closes the gap an empty field leaves: an empty type would otherwise give two
    // spaces between the subject and "Test". No room is reserved here because this block comes
    // first on a fresh page.
    const QString heading = QStringList{value(f.TestSubject), value(f.TestType), QStringLiteral("Test")}.join(u' ')
                                .simplified();
    const double h = lineHeight(fonts_.title);
    text(fonts_.title, QRectF(kLeft, y_, kWidth * 0.6, h), Qt::AlignLeft | Qt::AlignVCenter, heading);
    text(fonts_.heading, QRectF(kLeft + kWidth * 0.4, y_, kWidth * 0.6, h), Qt::AlignRight | Qt::AlignVCenter,
         QStringLiteral("Wall %1    Test %2").arg(value(f.WallID), value(f.TestID)));
    y_ += h + 2;
    line(kLeft, y_, kRight, y_, kInk, 1.5);
    y_ += 8;
}

void Pages::identity()
{
    const TestFields &f = testFields();
    const QString wallId = value(f.WallID);
    bool numbered = false;
    // The first two characters of the wall ID are the county number: "01E-0021" gives 1. If they
    // are not a number, the county stays empty, and its label is printed without a value.
    const int number = wallId.left(2).toInt(&numbered);
    const QString county = numbered ? countyText(number, settings_.counties, settings_.routes) : QString();
    section(QStringLiteral("Project and Wall"),
            {{QStringLiteral("Project"), value(f.ProjectShortName)},
             {QStringLiteral("Project ID"), value(f.ProjectID).trimmed()},
             {QStringLiteral("Description"), value(f.ProjectDescription)},
             {QStringLiteral("Wall ID"), wallId},
             {QStringLiteral("Wall Name"), value(f.WallName)},
             {QStringLiteral("Post Mile"), value(f.WallPostMile)},
             {QStringLiteral("County"), county}});
    const QString tester = QStringList{value(f.TestFirstName), value(f.TestLastName)}.join(u' ').trimmed();
    section(QStringLiteral("Test"), {{QStringLiteral("Test ID"), value(f.TestID)},
                                     {QStringLiteral("Date"), value(f.TestDate)},
                                     {QStringLiteral("Subject"), value(f.TestSubject)},
                                     {QStringLiteral("Type"), value(f.TestType)},
                                     {QStringLiteral("Tester"), tester},
                                     {QStringLiteral("RW LOL Station"), value(f.TestStation)},
                                     {QStringLiteral("Elevation"), withUnit(f.TestElevation, QStringLiteral("feet"))},
                                     {QStringLiteral("Row"), value(f.CalcRow)},
                                     {QStringLiteral("Northing"), withUnit(f.TestNorthing, QStringLiteral("feet"))},
                                     {QStringLiteral("Easting"), withUnit(f.TestEasting, QStringLiteral("feet"))},
                                     {QStringLiteral("Latitude"), withUnit(f.TestLatitude, QStringLiteral("degs"))},
                                     {QStringLiteral("Longitude"), withUnit(f.TestLongitude, QStringLiteral("degs"))}});
}

void Pages::construction()
{
    const TestFields &f = testFields();
    // Read from the record rather than through the display text, since the comparisons below need
    // the exact stored word. For any other subject only the general construction items are
    // printed.
    const QString subject = rec_->asString(f.TestSubject);
    std::vector<Item> items{
        {QStringLiteral("Drilling Method"), value(f.TestDrillingMethod)},
        {QStringLiteral("Water in Hole"), value(f.TestWaterInHole)},
        {QStringLiteral("Inclination"), withUnit(f.TestInclination, QStringLiteral("degs"))},
        {QStringLiteral("Drilled Hole Diameter"), withUnit(f.TestHoleDiameter, QStringLiteral("inches"))},
        {QStringLiteral("Shotcrete Thickness"), withUnit(f.TestShotcreteThickness, QStringLiteral("inches"))}};
    QString title = QStringLiteral("Construction");
    if (subject == QLatin1String("Soil Nail")) {
        title = QStringLiteral("Construction and Soil Nail");
        // Five items come before it, so the filler takes index 5, the right half of the third row,
        // and the element's data begin at index 6 on the left.
        items.push_back({}); // the element's data start a new row
        items.insert(items.end(),
                     {{QStringLiteral("Bar Diameter"), value(f.SoilNailBarDiameter)},
                      {QStringLiteral("Bar Grade"), withUnit(f.SoilNailBarGrade, QStringLiteral("ksi"))},
                      {QStringLiteral("Post Grout Pressure"), withUnit(f.SoilNailGroutPressure, QStringLiteral("psi"))},
                      {QStringLiteral("Nail Length"), withUnit(f.SoilNailLength, QStringLiteral("feet"))},
                      {QStringLiteral("Bonded Length Lb"), withUnit(f.SoilNailBondedLengthLb, QStringLiteral("feet"))},
                      {QStringLiteral("Pullout Resistance Qb"),
                       withUnit(f.SoilNailPulloutResistanceQb, QStringLiteral("klf"))},
                      {QStringLiteral("T = Lb x Qb"), withUnit(f.CalcLoadSoilNailT, QStringLiteral("kips"))}});
    } else if (subject == QLatin1String("Ground Anchor")) {
        title = QStringLiteral("Construction and Ground Anchor");
        items.push_back({});
        items.insert(
            items.end(),
            {{QStringLiteral("Number of Strands"), value(f.GroundAnchorNumberOfStrands)},
             {QStringLiteral("Area of One Strand"), withUnit(f.GroundAnchorAreaOfOneStrand, QStringLiteral("in\u00b2"))},
             {QStringLiteral("Initial Grout Pressure"), withUnit(f.GroundAnchorGroutPressureI, QStringLiteral("psi"))},
             {QStringLiteral("Post Grout Pressure"), withUnit(f.GroundAnchorGroutPressureF, QStringLiteral("psi"))},
             {QStringLiteral("Unbonded Length"), withUnit(f.GroundAnchorUnbondedLength, QStringLiteral("feet"))},
             {QStringLiteral("Bonded Length"), withUnit(f.GroundAnchorBondedLength, QStringLiteral("feet"))},
             {QStringLiteral("Skew"), withUnit(f.GroundAnchorTestSkew, QStringLiteral("degs"))},
             {QStringLiteral("PTL"), withUnit(f.GroundAnchorFTL, QStringLiteral("kips"))}});
    }
    // Drop the empty filler when the element's data would start a row anyway.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].label.isEmpty() && i % 2 == 0)
            items.erase(items.begin() + qsizetype(i));
    section(title, items);
}

void Pages::equipment()
{
    const TestFields &f = testFields();
    const std::vector<Item> items{
        {QStringLiteral("Data Sheet"), value(f.EquipmentCalibrationID)},
        {QStringLiteral("Calibration Date"), value(f.EquipmentCalibrationDate)},
        {QStringLiteral("Test Company"), value(f.EquipmentTestingCompany)},
        {QStringLiteral("Name of Tester"), value(f.EquipmentNameOfTester)},
        {QStringLiteral("Pump"), value(f.EquipmentPump)},
        {QStringLiteral("Load Cell"), value(f.EquipmentLoadCell)},
        {QStringLiteral("Gauge"), value(f.EquipmentGauge)},
        {QStringLiteral("Ram"), value(f.EquipmentRam)},
        {QStringLiteral("Jack Length"), withUnit(f.EquipmentJackingLength, QStringLiteral("inches"))},
        {QStringLiteral("Measure"), value(f.EquipmentTestMethod)}};
    // Built from heading() and grid() instead of section(), because the pressure lines and the
    // calibration age still belong to this block and come before the closing gap.
    heading(QStringLiteral("Equipment and Calibration"), 3 * lineHeight(fonts_.body));
    grid(items);
    // The pressure line of the calibration, as the equipment box shows it.
    if (!value(f.EquipmentSlopeForce).isEmpty() || !value(f.EquipmentSlopePressure).isEmpty()) {
        const QString lines = QStringLiteral("Ram Force = ") + value(f.EquipmentSlopeForce) +
                              QStringLiteral(" kips/psi + ") + value(f.EquipmentInterceptForce) +
                              QStringLiteral(" kips\nGauge Pressure = ") + value(f.EquipmentSlopePressure) +
                              QStringLiteral(" psi/kips + ") + value(f.EquipmentInterceptPressure) + QStringLiteral(" psi");
        y_ += 2;
        paragraph(fonts_.body, lines);
    }
    // The calibration remark comes from the same summary the evaluation uses, so both parts of the
    // report draw on one source.
    const SummaryText s = summaryText(data_, *rec_);
    if (!s.calibrationAge.isEmpty())
        paragraph(fonts_.bold, s.calibrationAge, kMaroon);
    y_ += kGap;
    section(QStringLiteral("Load Schedule"), {{QStringLiteral("Name"), value(f.LoadScheduleName)},
                                              {QStringLiteral("Source"), value(f.LoadScheduleSource)}});
}

// Turns a null or negative count into 0 and limits one that is too large to most, so a damaged
// count in the record can't drive the caller's loop past the rows it allows for.
int clampedCount(const Record &rec, int field, int most)
{
    return std::clamp(rec.isNull(field) ? 0 : rec.asInteger(field), 0, most);
}

void Pages::loadReadings()
{
    const TestFields &f = testFields();
    // Without load steps the whole section is left out, heading and notes included.
    const int rows = clampedCount(*rec_, f.LoadScheduleLoadCount, TestPlotData::kLoadRows);
    if (rows == 0)
        return;
    const QString unit = data_.thou() ? QStringLiteral("thou") : QStringLiteral("inches");
    const QString subject = rec_->asString(f.TestSubject);
    const bool sn = subject == QLatin1String("Soil Nail"), ga = subject == QLatin1String("Ground Anchor");
    // The widths add up to 662, the full text width: 112 + 90 + 100 + 110 + 120 + 130. A column
    // made wider must be paid for by another, or the table runs into the margin.
    const std::vector<Column> columns{{QStringLiteral("Load\nIncrement"), 112, Qt::AlignLeft},
                                      {QStringLiteral("Hold Time\nminutes"), 90},
                                      {QStringLiteral("Ram Force\nkips"), 100},
                                      {QStringLiteral("Gauge Pressure\npsi"), 110},
                                      {QStringLiteral("Movement\nFrom Start\n") + unit, 120},
                                      {QStringLiteral("Movement\nFrom First AL\n") + unit, 130}};
    // A missing note becomes 0, which matches no row because the rows count from 1.
    auto note = [&](int field) { return rec_->isNull(field) ? 0 : rec_->asInteger(field); };
    const int noteA = note(f.LoadScheduleNoteA), noteB = note(f.LoadScheduleNoteB), noteC = note(f.LoadScheduleNoteC);
    std::vector<QStringList> cells;
    for (int i = 1; i <= rows; ++i) {
        const auto n = size_t(i);
        QString inc = value(f.LoadScheduleLoadIncrement[n]);
        // Only true load factors get a unit and note letters; alignment load rows, empty rows and
        // other subjects keep their text as it is. One row can carry several letters: with notes b
        // and c both on step 6, a factor of 1.50 on a soil nail reads "1.50 T bc".
        if (!inc.isEmpty() && inc != QLatin1String("AL") && (sn || ga)) {
            inc += sn ? QStringLiteral(" T ") : QStringLiteral(" PTL ");
            if (noteA == i)
                inc += u'a';
            if (noteB == i)
                inc += u'b';
            if (noteC == i)
                inc += u'c';
        }
        // trimmed() removes the space left after the unit when no letter follows. The order of the
        // cells must match the columns above.
        cells.push_back({inc.trimmed(), value(f.LoadScheduleHoldTime[n]), value(f.CalcLoadRam[n]),
                         value(f.CalcLoadGauge[n]), value(f.MeasurementLoad[n]), value(f.CalcLoadMovement[n])});
    }
    const double h = tableHeight(columns, cells.size());
    heading(QStringLiteral("Load Test Readings"), h);
    // heading() has already reserved this height, so a page starts here only if heading and table
    // together don't fit even on an empty page.
    need(h);
    table(kLeft, y_, columns, cells);
    y_ += h + 6;

    const QString al = value(f.LoadScheduleAlignmentLoad);
    const QString type = rec_->asString(f.TestType).toLower();
    QStringList notes;
    // The letters mean different things for the two subjects: a marks the creep test of a soil
    // nail but the maximum load of a ground anchor. This text must therefore change together with
    // the letters set above.
    if (sn)
        notes = {QStringLiteral("T = Test load"), QStringLiteral("AL = Alignment load = ") + al + QStringLiteral(" T"),
                 QStringLiteral("a  Creep test."), QStringLiteral("b  Acceptance test for ") + type + QStringLiteral(" test"),
                 QStringLiteral("c  Maximum test load for ") + type + QStringLiteral(" test")};
    else if (ga)
        notes = {QStringLiteral("PTL = Test load shown"),
                 QStringLiteral("AL = Alignment load = ") + al + QStringLiteral(" PTL"),
                 QStringLiteral("a  Maximum test load")};
    if (!notes.isEmpty())
        paragraph(fonts_.label, QStringLiteral("Notes:  ") + notes.join(QStringLiteral(";   ")), kMuted);
    // Stays empty when no failure pressure was recorded, and the line is then omitted. The ram
    // force in brackets is added only if it could be calculated.
    const QString failure = withUnit(f.MeasurementLoadFailurePressure, QStringLiteral("psi"));
    if (!failure.isEmpty())
        paragraph(fonts_.body, QStringLiteral("Measured gauge pressure at pullout failure: ") + failure +
                                   (value(f.CalcLoadFailureForce).isEmpty()
                                        ? QString()
                                        : QStringLiteral(" (ram force ") + withUnit(f.CalcLoadFailureForce, "kips") + u')'));
    y_ += kGap;
}

void Pages::creepReadings()
{
    const TestFields &f = testFields();
    const QString unit = data_.thou() ? QStringLiteral("thou") : QStringLiteral("inches");
    const QString rate = data_.thou() ? QStringLiteral("thou per") : QStringLiteral("inches per");
    std::vector<int> holds;
    // Stops at the first hold without readings, so a second hold is shown only after a first one.
    // The position in holds therefore always gives the hold number: holds[0] is hold 1.
    for (int h = 1; h <= 2; ++h) {
        const int count = creepReadingCount(*rec_, h);
        if (count > 0)
            holds.push_back(count);
        else
            break;
    }
    if (holds.empty())
        return;
    // Two tables of 324 with a gap of 14 fill the 662 units. The column shares below add up to 1,
    // so each table keeps exactly this width; a single hold still takes only the left half.
    const double tableW = (kWidth - 14) / 2;
    const std::vector<Column> columns{{QStringLiteral("Time\nminutes"), tableW * 0.17},
                                      {QStringLiteral("Movement\nFrom Start\n") + unit, tableW * 0.22},
                                      {QStringLiteral("From\nFirst AL\n") + unit, tableW * 0.21},
                                      {QStringLiteral("Delta\n") + unit, tableW * 0.18},
                                      {QStringLiteral("Rate\n") + rate + QStringLiteral("\nminute"), tableW * 0.22}};
    std::vector<std::vector<QStringList>> tables;
    size_t most = 0;
    for (size_t h = 1; h <= holds.size(); ++h) {
        // The reading at time 0 has fields of its own, and its change and rate stay blank since no
        // earlier reading exists to compare with.
        std::vector<QStringList> cells{{QStringLiteral("0"), value(f.CalcCreepMeasurement00[h]),
                                        value(f.CalcCreepMovement00[h]), QString(), QString()}};
        for (int i = 1; i <= holds[h - 1]; ++i) {
            const auto n = size_t(i);
            cells.push_back({value(f.LoadScheduleCreepTime[h][n]), value(f.MeasurementCreep[h][n]),
                             value(f.CalcCreepMovement[h][n]), value(f.CalcCreepDelta[h][n]),
                             value(f.CalcCreepRate[h][n])});
        }
        // The taller table decides the height reserved for both, so that the next block starts
        // below the longer one.
        most = std::max(most, cells.size());
        tables.push_back(std::move(cells));
    }
    const double titleH = lineHeight(fonts_.bold) + 4;
    const double h = titleH + tableHeight(columns, most);
    heading(QStringLiteral("Creep Test Readings"), h);
    need(h);
    for (size_t t = 0; t < tables.size(); ++t) {
        // The first table starts at x = 96 and the second at 96 + 324 + 14 = 434, which ends at
        // the right margin, 758.
        const double x = kLeft + double(t) * (tableW + 14);
        text(fonts_.bold, QRectF(x, y_, tableW, titleH), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Creep Test %1 at ").arg(t + 1) + value(f.CalcCreepTitle[t + 1]));
        table(x, y_ + titleH, columns, tables[t]);
    }
    y_ += h + kGap;
}

void Pages::plots()
{
    // Collected once and shared by the three plots, as are the view and the options, so they all
    // show the same readings in the same unit.
    const TestPlotData plotData = testPlotData(*rec_);
    const PlotView view{data_.thou(), settings_.grid, settings_.rebound};
    // A signed report shows every reading of the test: each plot gets the smallest scale that holds them.
    const PlotOptions options = reportPlotOptions(plotData, settings_.plotOptions, view.thou);
    const struct {
        PlotKind kind;
        QString title;
        int height;
    } list[3] = {{PlotKind::LoadTest, QStringLiteral("Load Test Plot"), 400},
                 {PlotKind::CreepTest, QStringLiteral("Creep Test Plot"), 380},
                 {PlotKind::CreepRate, QStringLiteral("Creep Rate Plot"), 380}};
    for (const auto &plot : list) {
        heading(plot.title, plot.height);
        // Each plot is kept whole with its heading. The three are placed independently, so a page
        // can break between any two of them.
        need(plot.height);
        if (p_) {
            const QRect target(int(kLeft), int(y_), int(kWidth), plot.height);
            // Drawn on the surface of a plot panel about as wide as a screen, then scaled to the
            // page, so titles, legends and captions have the room they have on screen.
            const double scale = kWidth / kPlotSurfaceWidth;
            // The shift and scale apply to the plot alone; restore() brings back page units before
            // the frame is drawn. A plot 400 high gets a surface of 860 by 519 units, 400 / 0.77
            // cut to a whole number.
            p_->save();
            p_->translate(target.topLeft());
            p_->scale(scale, scale);
            paintPlot(*p_, QRect(0, 0, int(kPlotSurfaceWidth), int(plot.height / scale)), plot.kind, plotData,
                      options, view);
            p_->restore();
            p_->setPen(QPen(kRule, 0.75));
            // Without this a brush still set on the painter could fill the frame and cover the
            // plot just drawn.
            p_->setBrush(Qt::NoBrush);
            p_->drawRect(QRectF(target));
        }
        // Stands outside the painter check, so the counting pass leaves the same room for a plot
        // it doesn't draw.
        y_ += plot.height + kGap;
    }
}

// A fraction is as wide as the wider of its two texts; each part is followed by 8 units of space,
// the same step drawRow uses in equation().
double Pages::partsWidth(const QFont &f, const std::vector<Part> &parts) const
{
    double w = 0;
    for (const Part &part : parts)
        w += std::max(textWidth(f, part.top), textWidth(f, part.bottom)) + 8;
    return w;
}

// An equation line whose parts may be fractions; when it is too wide, the first part
// stands on its own line and the rest follows indented below it.
double Pages::equationHeight(const std::vector<Part> &parts, double indent) const
{
    const double lh = lineHeight(fonts_.mono);
    // A row with even one fraction gets the tall height. With a line height of 14, a plain row
    // takes 16 and a row with a fraction 34.
    auto rowH = [&](auto begin, auto end) {
        bool fraction = false;
        for (auto it = begin; it != end; ++it)
            fraction = fraction || !it->bottom.isEmpty();
        return fraction ? 2 * lh + 6 : lh + 2;
    };
    if (indent + partsWidth(fonts_.mono, parts) <= kWidth - 12)
        return rowH(parts.begin(), parts.end()) + 4;
    // Needs at least one part, because the first is split off. With a line height of 14, a plain
    // first part above a row with a fraction gives 16 + 34 + 4 = 54.
    return rowH(parts.begin(), parts.begin() + 1) + rowH(parts.begin() + 1, parts.end()) + 4;
}

void Pages::equation(const std::vector<Part> &parts, double indent)
{
    // Reserves both rows at once, so an equation that is split over two lines is never split over
    // two pages.
    const double h = equationHeight(parts, indent);
    need(h);
    const double lh = lineHeight(fonts_.mono);
    // This test and the row heights in drawRow must agree with equationHeight(), or the drawn
    // equation no longer fills the height reserved for it.
    const bool oneLine = indent + partsWidth(fonts_.mono, parts) <= kWidth - 12;
    auto drawRow = [&](auto begin, auto end, double x) {
        bool fraction = false;
        for (auto it = begin; it != end; ++it)
            fraction = fraction || !it->bottom.isEmpty();
        const double rowH = fraction ? 2 * lh + 6 : lh + 2;
        // The fraction bar lies on the middle of the row and plain parts are centred on it, so an
        // equals sign stands level with the bar.
        const double mid = y_ + rowH / 2;
        for (auto it = begin; it != end; ++it) {
            const double w = std::max(textWidth(fonts_.mono, it->top), textWidth(fonts_.mono, it->bottom));
            if (it->bottom.isEmpty()) {
                text(fonts_.mono, QRectF(x, mid - lh / 2, w + 2, lh), Qt::AlignLeft | Qt::AlignVCenter, it->top);
            } else {
                text(fonts_.mono, QRectF(x, mid - lh - 2, w + 2, lh), Qt::AlignHCenter | Qt::AlignBottom, it->top);
                line(x, mid, x + w + 2, mid, kInk);
                text(fonts_.mono, QRectF(x, mid + 2, w + 2, lh), Qt::AlignHCenter | Qt::AlignTop, it->bottom);
            }
            x += w + 8;
        }
        y_ += rowH;
    };
    const double x0 = kLeft + 6 + indent;
    if (oneLine) {
        drawRow(parts.begin(), parts.end(), x0);
    } else {
        drawRow(parts.begin(), parts.begin() + 1, x0);
        // drawRow has already moved y_ below the first part, so this row starts under it, 24 units
        // further in.
        drawRow(parts.begin() + 1, parts.end(), x0 + 24);
    }
    y_ += 4;
}

// A check: its title and result word on one line, then its body; kept on one page.
void Pages::check(const QString &title, const QString &word, const std::function<double()> &height,
                  const std::function<void()> &body)
{
    // height() must return what body() will add to y_. The paragraphs and equations inside reserve
    // room for themselves too; if the height is too small, one of them can start a page in the
    // middle of the check.
    const double titleH = lineHeight(fonts_.bold) + 10;
    need(titleH + height());
    // The title ends at x = 654 and the word box begins at 660, so a long title doesn't run under
    // the box.
    text(fonts_.heading, QRectF(kLeft + 6, y_, kWidth - 110, titleH), Qt::AlignLeft | Qt::AlignVCenter, title);
    wordBox(kRight - 6, y_ + 1, word);
    y_ += titleH;
    body();
    line(kLeft, y_ + 2, kRight, y_ + 2, kShade);
    y_ += 8;
}

void Pages::evaluation()
{
    const SummaryText s = summaryText(data_, *rec_);
    heading(QStringLiteral("Evaluation"), 4 * lineHeight(fonts_.body));
    // Without a summary there are no words or equations to print, so one sentence takes the place
    // of all the checks, the conclusion included.
    if (!s.shown) {
        paragraph(fonts_.body, QStringLiteral("The test has no subject, type or load schedule; it was not evaluated."));
        y_ += kGap;
        return;
    }
    const QFont &body = fonts_.body;
    // Height of what drawSpecOr draws; the two must choose the same paragraphs, fonts and indents.
    // An error takes the place of the equation, and an empty equation still counts as one line in
    // both.
    auto specOr = [&](const SummaryCheck &c, double indent) {
        double h = c.spec.isEmpty() ? 0 : paragraphHeight(body, c.spec, indent);
        h += c.error.isEmpty() ? paragraphHeight(fonts_.mono, c.equation, indent + 16)
                               : paragraphHeight(body, c.error.trimmed(), indent + 16);
        return h;
    };
    auto drawSpecOr = [&](const SummaryCheck &c, double indent) {
        if (!c.spec.isEmpty())
            paragraph(body, c.spec, kInk, indent);
        if (c.error.isEmpty())
            paragraph(fonts_.mono, c.equation, kInk, indent + 16);
        else
            paragraph(body, c.error.trimmed(), kMaroon, indent + 16);
    };

    check(QStringLiteral("Pullout Resistance"), s.pullout.word, [&] { return specOr(s.pullout, 0); },
          [&] { drawSpecOr(s.pullout, 0); });

    // After a pullout failure the creep and elongation checks are left out and the report goes
    // straight to the conclusion.
    if (!s.pulloutFailed) {
        // Collected beforehand so that the height and the drawing go through the same criteria. A
        // criterion with no specification, error or equation is dropped and leaves no gap.
        std::vector<size_t> criteria;
        for (size_t i = 1; i <= 3; ++i)
            if (!s.creep[i].spec.isEmpty() || !s.creep[i].error.isEmpty() || !s.creep[i].equation.isEmpty())
                criteria.push_back(i);
        // The 2 units per criterion match the step after each one in the body below. The
        // criteria's own words need no height, because they are drawn beside text already counted.
        auto creepHeight = [&] {
            double h = 0;
            for (size_t i : criteria)
                h += specOr(s.creep[i], 0) + 2;
            if (!s.creepWarning.isEmpty())
                h += paragraphHeight(fonts_.bold, s.creepWarning);
            return h;
        };
        check(QStringLiteral("Creep"), s.creepWord, creepHeight, [&] {
            for (size_t i : criteria) {
                const SummaryCheck &c = s.creep[i];
                drawSpecOr(c, 0);
                // The criterion's own word, in its result colour, beside its equation.
                if (c.error.isEmpty() && !c.word.isEmpty()) {
                    // paragraph() has just left y_ 3 units below the equation's last line, so
                    // going back one line and 3 units puts the word level with that line. y_
                    // itself doesn't change.
                    const double lh = lineHeight(fonts_.bold);
                    text(fonts_.bold, QRectF(kRight - 98, y_ - lh - 3, 86, lh), Qt::AlignRight | Qt::AlignVCenter,
                         c.word, colour(resultColour(c.word, kNeutral)));
                }
                y_ += 2;
            }
            if (!s.creepWarning.isEmpty())
                paragraph(fonts_.bold, s.creepWarning, kMaroon);
        });

        // Built before the check so that the height function and the body use the same parts. A
        // part with only one text is plain; a second text turns it into a fraction.
        const std::vector<Part> measured{{QStringLiteral("Measured elastic elongation")}, {QStringLiteral("=")},
                                         {s.elongationEquation[1]}};
        const std::vector<Part> theoretical{{QStringLiteral("Theoretical elastic elongation")},
                                            {QStringLiteral("=")},
                                            {s.elongationEquation[2], s.elongationEquation[3]},
                                            {QStringLiteral("=")},
                                            {s.elongationEquation[4]}};
        // The first part is a fraction of two long captions, so when the line is too wide that
        // fraction stands alone and the two values follow below it.
        const std::vector<Part> ratio{
            {QStringLiteral("Measured elastic elongation"), QStringLiteral("Theoretical elastic elongation")},
            {QStringLiteral("=")},
            {s.elongationDeltaM, s.elongationDeltaT},
            {QStringLiteral("=")},
            {s.elongationEquation[5].trimmed()}};
        auto elongationHeight = [&] {
            double h = paragraphHeight(body, s.elongation.spec);
            // With an error the three equations are left out of both height and drawing; the
            // specification is kept in either case.
            if (!s.elongation.error.isEmpty())
                return h + paragraphHeight(body, s.elongation.error.trimmed(), 16);
            return h + equationHeight(measured, 16) + equationHeight(theoretical, 16) + equationHeight(ratio, 16);
        };
        check(QStringLiteral("Reinforcement Elastic Elongation"), s.elongation.word, elongationHeight, [&] {
            paragraph(body, s.elongation.spec);
            if (!s.elongation.error.isEmpty()) {
                paragraph(body, s.elongation.error.trimmed(), kMaroon, 16);
                return;
            }
            equation(measured, 16);
            equation(theoretical, 16);
            equation(ratio, 16);
        });
    }

    const QString comments = value(testFields().TestComments).trimmed();
    // Without comments one blank line is kept, so the result word of the conclusion still has some
    // room beneath it; the body moves y_ by the same line.
    auto conclusionHeight = [&] {
        return comments.isEmpty() ? lineHeight(body) : paragraphHeight(body, QStringLiteral("Comments: ") + comments);
    };
    check(QStringLiteral("Conclusion"), s.conclusion, conclusionHeight, [&] {
        if (!comments.isEmpty())
            paragraph(body, QStringLiteral("Comments: ") + comments);
        else
            y_ += lineHeight(body);
    });
}

// The plausibility findings, after the verdict: what to look at again before signing.
void Pages::checks()
{
    // Runs in both passes, because the findings take up room and so affect the page count.
    const std::vector<PlausibilityFinding> findings = checkPlausibility(*rec_, data_.thou(), QDate::currentDate());
    if (findings.empty())
        return;
    QStringList lines;
    for (const PlausibilityFinding &f : findings)
        lines << QStringLiteral("\u2022 ") + f.message;
    // Keeps the heading with the first finding only; the later ones may move to the next page.
    // Reading the first line is possible because an empty list has already returned.
    heading(QStringLiteral("Checks"), paragraphHeight(fonts_.body, lines.front()));
    for (const QString &l : lines)
        paragraph(fonts_.body, l, kMaroon);
    y_ += kGap;
}

void Pages::test(const Record &rec, const QString &fingerprint, const QStringList &repositoryLines)
{
    // Only the address is kept, so the record must live until this call returns.
    rec_ = &rec;
    fingerprint_ = fingerprint;
    const TestFields &f = testFields();
    // The running title and the fingerprint must be set before startPage(), because the page
    // header and footer print them at once, and again on each later page of this test.
    runningTitle_ = QStringLiteral("Project %1    Wall %2    Test %3")
                        .arg(rec.asString(f.ProjectShortName), rec.asString(f.WallID), rec.asString(f.TestID));
    // Each test begins on a new page, however much room the last one left. The blocks below appear
    // in the report in the order they are called.
    startPage();
    titleBlock();
    identity();
    construction();
    equipment();
    loadReadings();
    creepReadings();
    plots();
    evaluation();
    checks();
    if (!repositoryLines.isEmpty()) {
        // The block stays together on one page.
        double block = 0;
        for (const QString &l : repositoryLines)
            block += paragraphHeight(fonts_.body, l);
        heading(QStringLiteral("Repository"), block);
        for (const QString &l : repositoryLines)
            paragraph(fonts_.body, l);
        y_ += kGap;
    }
    // Cleared so that no pointer to the caller's record remains once the test is laid out.
    rec_ = nullptr;
}

} // namespace

// Falls back step by step with what is known. For county 7 it gives the name with the abbreviation
// in brackets and "no. 07", then the abbreviation with the number, then "no. 07" alone. Either
// table may be null.
QString countyText(int county, const TCounties *counties, const RoutesTable *routes)
{
    const QString number = QStringLiteral("no. %1").arg(county, 2, 10, QLatin1Char('0'));
    const QString abbreviation = counties ? counties->abbreviation(county).trimmed() : QString();
    if (abbreviation.isEmpty())
        return number;
    QString name;
    if (routes)
        for (const RouteRow &r : routes->rows())
            if (r.countyAbbreviation.trimmed() == abbreviation) {
                // A county has many routes; the first row with its abbreviation gives the name.
                name = r.countyName.trimmed();
                break;
            }
    return (name.isEmpty() ? abbreviation : name + QStringLiteral(" (") + abbreviation + u')') +
           QStringLiteral(", ") + number;
}

// Keeps the given order. An empty wall or test ID doesn't filter, so with both empty every row
// that has a test ID is returned. The filters match the whole ID exactly.
std::vector<const Row *> reportRows(const Table &table, const std::vector<int> &order, const QString &wallId,
                                    const QString &testId)
{
    const TestFields &f = testFields();
    std::vector<const Row *> rows;
    for (const Row *row : table.rowsInOrder(order)) {
        // Stored fields only: choosing the tests evaluates none of them.
        const Record rec(table.schema(), const_cast<RowData *>(&row->stored()), nullptr);
        if (rec.asString(f.TestID).isEmpty())
            continue;
        if (!wallId.isEmpty() && rec.asString(f.WallID) != wallId)
            continue;
        if (!testId.isEmpty() && rec.asString(f.TestID) != testId)
            continue;
        // The result holds pointers from the table, not copies of the rows.
        rows.push_back(row);
    }
    return rows;
}

ReportPages writeReport(QIODevice &device, const TDataModuleDorvo &data, const RowSource &tests,
                        const ReportSettings &settings)
{
    // Stands between the PDF writer and the device to remember a failed write, which is asked for
    // after painting. Declared before the writer, it is also destroyed after it.
    CheckedDevice out(device);
    QPdfWriter writer(&out);
    writer.setResolution(kDpi);
    // With margins of 0 the origin is the corner of the sheet, and the layout constants alone set
    // the margins. The layout and the resolution must be set before counting, since text is
    // measured with them.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(QStringLiteral("Load Test Report"));
    writer.setCreator(QStringLiteral("Dorvo"));
    const Table &table = data.ClientDataSetDorvo;
    const auto repositoryLinesOf = [&](const Row &row) {
        return settings.repositoryLines ? settings.repositoryLines(table.schema(), row.stored()) : QStringList();
    };

    // First the pages are only counted, so every footer can say how many there are.
    ReportPages result;
    {
        // One counter serves all tests, so its page number runs through the whole document. Its
        // total is 0, which is never printed because nothing is drawn.
        Pages counter(writer, nullptr, data, settings, 0);
        for (size_t i = 0; i < tests.size(); ++i) {
            const Row &row = tests[i];
            // Evaluated first: the pass writes the coordinates back into the stored fields.
            const Record rec = table.recordOf(&row);
            // Taken before the test is laid out: if the first test fills four pages, the starts
            // are 1 and 5.
            result.testStarts.push_back(counter.page() + 1);
            counter.test(rec, {}, repositoryLinesOf(row));
        }
        result.pages = counter.page();
    }
    // Without tests the painter never begins, and the result reports 0 pages.
    if (tests.empty())
        return result;

    QPainter painter;
    // The device's own reason is preferred when it refused the first bytes; the general text
    // covers other causes.
    if (!painter.begin(&writer))
        throw WriteFailed{out.failed() ? out.reason() : QStringLiteral("The PDF writer could not start.")};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    {
        // Lays the same rows out again with the same settings. The printed total and the page
        // starts hold only if this pass breaks its pages where the counter did.
        Pages pages(writer, &painter, data, settings, result.pages);
        for (size_t i = 0; i < tests.size(); ++i) {
            const Row &row = tests[i];
            const Record rec = table.recordOf(&row);
            // The fingerprint is read after recordOf(), so it covers the stored fields as they
            // stand once the evaluation has written to them.
            pages.test(rec, testFingerprint(table.schema(), row.stored()), repositoryLinesOf(row));
        }
    }
    // Ending the painter writes the closing part of the PDF, so the device can only be asked for a
    // failure after this; asked earlier, a disk that fills up at the very end would go unnoticed.
    painter.end();
    if (out.failed())
        throw WriteFailed{out.reason()};
    return result;
}

ReportPages saveReport(const QString &path, const TDataModuleDorvo &data, const RowSource &tests,
                       const ReportSettings &settings)
{
    ReportPages pages;
    // writeReport() throws from inside the callback when a write fails, so an unfinished document
    // doesn't return to saveDurably() as a success. The page data are filled in there and returned
    // only after saving has finished.
    saveDurably(path, [&](QIODevice &file) { pages = writeReport(file, data, tests, settings); });
    return pages;
}

} // namespace Dorvo
