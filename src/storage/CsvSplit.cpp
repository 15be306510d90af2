#include "storage/CsvSplit.h"
#include "model/Common.h"

#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <cstdio>
#include <cstdlib>

namespace Dorvo {

QList<QStringList> splitCsv(const QString &text)
{
    QList<QStringList> lines;
    QStringList cells;
    QString cell;
    bool quoted = false;
    bool lineHasText = false; // anything but blanks seen on this line
    const auto endLine = [&] {
        cells << cell;
        if (lineHasText)
            lines << cells;
        cells.clear();
        cell.clear();
        lineHasText = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
            lineHasText = true;
        } else if (c == u',') {
            cells << cell;
            cell.clear();
            lineHasText = true;
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endLine();
        } else {
            cell += c;
            if (c != u' ' && c != u'\t')
                lineHasText = true;
        }
    }
    if (quoted)
        throw DorvoError(QStringLiteral("A quoted value is not closed."));
    endLine();
    return lines;
}

QString csvCell(const QString &value)
{
    bool quote = false;
    for (const QChar c : value) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return value;
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (const QChar c : value) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

namespace {

bool formulaStart(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// Whether the text, past any apostrophes in front, starts as a formula would.
bool formulaAfterApostrophes(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\'')
        ++i;
    return i < text.size() && formulaStart(text[i]);
}

} // namespace

QString guardFormula(const QString &text)
{
    return formulaAfterApostrophes(text) ? u'\'' + text : text;
}

QString unguardFormula(const QString &cell)
{
    return cell.startsWith(u'\'') && formulaAfterApostrophes(cell) ? cell.mid(1) : cell;
}

namespace {

// What %.*g writes with `precision` significant digits when the shortest digits that
// read back are `digits` (k of them, at most the precision) and the decimal exponent x.
void appendGeneral(QByteArray &out, const char *digits, int k, int x, int precision)
{
    if (x < -4 || x >= precision) {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits + 1, k - 1);
        }
        out += x < 0 ? "e-" : "e+";
        const int ax = x < 0 ? -x : x;
        if (ax < 10)
            out += '0';
        out += QByteArray::number(ax);
    } else if (x >= 0) {
        if (k <= x + 1) {
            out.append(digits, k);
            out.append(x + 1 - k, '0');
        } else {
            out.append(digits, x + 1);
            out += '.';
            out.append(digits + x + 1, k - x - 1);
        }
    } else {
        out += "0.";
        out.append(-x - 1, '0');
        out.append(digits, k);
    }
}

} // namespace

void appendCsvNumber(QByteArray &out, double value)
{
    // The fewest digits from 15 up that read back are the shortest digits that read back
    // (when those are fewer than 15, %.15g rounds to them): the shortest form gives them
    // at once, for a normal number. Subnormal numbers carry fewer digits than that and
    // take the slow way.
    if (std::isfinite(value) && (value == 0 || std::fabs(value) >= std::numeric_limits<double>::min())) {
        char buf[40];
        const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
        const char *p = buf;
        if (*p == '-') {
            out += '-';
            ++p;
        }
        char digits[24];
        int k = 0;
        for (; p < written.ptr && *p != 'e'; ++p)
            if (*p != '.')
                digits[k++] = *p;
        int x = 0;
        ++p; // past 'e'
        std::from_chars(p + (*p == '+' ? 1 : 0), written.ptr, x);
        if (k == 1 && digits[0] == '0')
            out += '0';
        else
            appendGeneral(out, digits, k, x, std::max(k, 15));
        return;
    }
    // to_chars with a precision writes what printf's %.*g writes.
    char buf[40];
    for (int digits = 15; digits < 17; ++digits) {
        const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
        double back = 0;
        const auto read = std::from_chars(buf, written.ptr, back);
        if (read.ec == std::errc() && back == value) {
            out.append(buf, written.ptr - buf);
            return;
        }
    }
    const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    out.append(buf, written.ptr - buf);
}

QString csvNumber(double value)
{
    QByteArray b;
    appendCsvNumber(b, value);
    return QString::fromLatin1(b);
}

namespace {
// Windows-1252 0x80..0x9F; the five unassigned codes keep their value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QString decodeCsvBytes(const QByteArray &bytes)
{
    QByteArrayView v(bytes);
    if (v.startsWith("\xEF\xBB\xBF"))
        v = v.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(v);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(v.size());
    for (const char ch : v) {
        const auto b = static_cast<unsigned char>(ch);
        text += QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

} // namespace Dorvo
