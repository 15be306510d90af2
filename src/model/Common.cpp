#include "model/Common.h"

#include <QHash>
#include <QStringList>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstring>

namespace Dorvo {

std::string floatToChars(double value)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

QString floatToText(double value)
{
    return QString::fromStdString(floatToChars(value));
}

namespace {

struct Section {
    QString prefix;      // literal characters before the digits
    QString suffix;      // literal characters after the digits
    int decimals = 0;
    bool exponent = false;
    bool exponentSign = false; // "E+" always signs the exponent
    int exponentDigits = 1;
};

Section parseSection(const QString &s)
{
    Section sec;
    int i = 0;
    const int n = s.size();
    while (i < n && s[i] != u'0' && s[i] != u'#' && s[i] != u'.')
        sec.prefix += s[i++];
    while (i < n && (s[i] == u'0' || s[i] == u'#'))
        ++i;
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && (s[i] == u'0' || s[i] == u'#')) {
            ++sec.decimals;
            ++i;
        }
    }
    if (i < n && (s[i] == u'E' || s[i] == u'e')) {
        sec.exponent = true;
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) {
            sec.exponentSign = s[i] == u'+';
            ++i;
        }
        sec.exponentDigits = 0;
        while (i < n && s[i] == u'0') {
            ++sec.exponentDigits;
            ++i;
        }
        if (sec.exponentDigits == 0)
            sec.exponentDigits = 1;
    }
    sec.suffix = s.mid(i);
    return sec;
}

// Decimal digits and exponent of |value| from its shortest round-trip form. Held in place:
// grids and the calculation pass format numbers by the thousand.
struct Decimal {
    char digits[40]; // no leading zeros, at least one digit
    int size = 0;
    int exp10 = 0;   // value = 0.d1d2d3... * 10^exp10
};

void setSingle(Decimal &d, char digit, int exp10)
{
    d.digits[0] = digit;
    d.size = 1;
    d.exp10 = exp10;
}

Decimal toDecimal(double v)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific);
    *res.ptr = '\0';
    Decimal d;
    const char *p = buf;
    while (*p != 'e') {
        if (*p != '.')
            d.digits[d.size++] = *p;
        ++p;
    }
    // The exponent as to_chars writes it: a sign, then two or three digits.
    const bool negative = p[1] == '-';
    int e = 0;
    for (const char *q = p + 2; *q; ++q)
        e = e * 10 + (*q - '0');
    d.exp10 = (negative ? -e : e) + 1;
    while (d.size > 1 && d.digits[d.size - 1] == '0')
        --d.size;
    if (d.size == 1 && d.digits[0] == '0')
        d.exp10 = 1;
    return d;
}

// Rounds the digit string to keep `keep` digits, half away from zero. Returns carry into exp10.
void roundDigits(Decimal &d, int keep)
{
    if (keep < 0) {
        setSingle(d, '0', 1);
        return;
    }
    if (d.size <= keep)
        return;
    const bool up = d.digits[keep] >= '5';
    d.size = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i < 0) {
            std::memmove(d.digits + 1, d.digits, static_cast<size_t>(d.size));
            d.digits[0] = '1';
            ++d.size;
            d.exp10 += 1;
        } else {
            d.digits[i] += 1;
        }
    }
    if (d.size == 0)
        setSingle(d, '0', 1);
}

bool allZero(const Decimal &d)
{
    for (int i = 0; i < d.size; ++i)
        if (d.digits[i] != '0')
            return false;
    return true;
}

// n with its last `decimals` digits after the point.
QString placedDigits(quint64 n, int decimals)
{
    char16_t buf[40];
    int i = 40;
    for (int k = 0; k < decimals; ++k) {
        buf[--i] = char16_t(u'0' + n % 10);
        n /= 10;
    }
    if (decimals > 0)
        buf[--i] = u'.';
    do {
        buf[--i] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n);
    return QString(reinterpret_cast<const QChar *>(buf + i), 40 - i);
}

// Formats |value| fixed-point with the section's decimals; sets isZero when it rounds to zero.
// The rounding is that of the value's shortest decimal form, half away from zero.
QString fixedBody(double value, int decimals, bool &isZero)
{
    // Most numbers are nowhere near half way between two results: then the scaled binary
    // value rounds as its shortest decimal form does, and the digits need not be written
    // out first. Near half way (2.675 is 2.67499999... in binary) only the decimal form
    // decides. The bound on the scaled value keeps its error far below the margin.
    static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (decimals >= 0 && decimals <= 8) {
        const double x = std::fabs(value) * kScale[decimals];
        if (x < 1e9) {
            const double whole = std::floor(x);
            const double fraction = x - whole;
            if (std::fabs(fraction - 0.5) > 1e-5) {
                const quint64 n = static_cast<quint64>(whole) + (fraction > 0.5 ? 1 : 0);
                isZero = n == 0;
                return placedDigits(n, decimals);
            }
        }
    }
    Decimal d = toDecimal(value);
    if (std::fabs(value) == 0)
        setSingle(d, '0', 1);
    // digits before the point: exp10; keep exp10 + decimals digits
    const int keep = d.exp10 + decimals;
    if (keep < 0) {
        setSingle(d, '0', 1);
    } else if (keep == 0) {
        // only the first digit decides: 0.5 rounds to 1 at the last place
        if (d.digits[0] >= '5')
            setSingle(d, '1', 1 - decimals);
        else
            setSingle(d, '0', 1);
    } else {
        roundDigits(d, keep);
    }
    isZero = allZero(d);
    QVarLengthArray<char, 128> out;
    if (isZero) {
        out.append('0');
        if (decimals > 0) {
            out.append('.');
            out.insert(out.size(), decimals, '0');
        }
        return QString::fromLatin1(out.constData(), out.size());
    }
    // The digits placed at their exponent: zeros before them when the value is below 1,
    // zeros after them up to the last decimal; at most pointPos + decimals characters.
    const int pointPos = std::max(d.exp10, 0);
    auto digitAt = [&](int i) { // i-th character of the placed digits
        const int k = i - (pointPos - d.exp10);
        return k >= 0 && k < d.size ? d.digits[k] : '0';
    };
    int first = 0;
    while (first < pointPos && digitAt(first) == '0')
        ++first;
    if (first == pointPos)
        out.append('0');
    for (int i = first; i < pointPos; ++i)
        out.append(digitAt(i));
    if (decimals > 0) {
        out.append('.');
        for (int i = pointPos; i < pointPos + decimals; ++i)
            out.append(digitAt(i));
    }
    return QString::fromLatin1(out.constData(), out.size());
}

QString exponentBody(double value, const Section &sec, bool &isZero)
{
    const double a = std::fabs(value);
    if (a == 0) {
        isZero = true;
        QString s = QStringLiteral("0");
        if (sec.decimals)
            s += u'.' + QString(sec.decimals, u'0');
        s += u'E';
        if (sec.exponentSign)
            s += u'+';
        s += QString(sec.exponentDigits, u'0');
        return s;
    }
    Decimal d = toDecimal(a);
    roundDigits(d, 1 + sec.decimals);
    isZero = false;
    std::string digits(d.digits, static_cast<size_t>(d.size));
    digits.append(1 + sec.decimals - std::min<size_t>(digits.size(), 1 + sec.decimals), '0');
    int e = d.exp10 - 1;
    QString s = QString(QChar(digits[0]));
    if (sec.decimals)
        s += u'.' + QString::fromLatin1(digits.substr(1, sec.decimals).c_str());
    s += u'E';
    if (e < 0)
        s += u'-';
    else if (sec.exponentSign)
        s += u'+';
    QString ev = QString::number(std::abs(e));
    if (ev.size() < sec.exponentDigits)
        ev = QString(sec.exponentDigits - ev.size(), u'0') + ev;
    return s + ev;
}

QString formatSection(double value, const Section &sec, bool &isZero)
{
    QString body = sec.exponent ? exponentBody(value, sec, isZero)
                                : fixedBody(value, sec.decimals, isZero);
    if (sec.prefix.isEmpty() && sec.suffix.isEmpty())
        return body;
    return sec.prefix + body + sec.suffix;
}

} // namespace

namespace {
// A picture's sections, parsed once: the same few pictures format every field.
struct Picture {
    Section positive, negative, zero;
    bool hasNegative = false, hasZero = false;
};

Picture parsePicture(const QString &pattern)
{
    const QStringList parts = pattern.split(u';');
    Picture p;
    p.positive = parseSection(parts.value(0));
    p.hasNegative = parts.size() >= 2;
    if (p.hasNegative)
        p.negative = parseSection(parts[1]);
    p.hasZero = parts.size() >= 3;
    if (p.hasZero)
        p.zero = parseSection(parts[2]);
    return p;
}

// What it returns holds until the next call on the thread.
const Picture &picture(const QString &pattern)
{
    // The last few pictures asked for are looked at first: callers alternate among a
    // handful, and comparing a short text costs less than hashing it.
    struct Recent {
        QString pattern;
        Picture picture;
        bool set = false;
    };
    thread_local Recent recent[4];
    thread_local unsigned next = 0;
    for (const Recent &r : recent)
        if (r.set && r.pattern == pattern)
            return r.picture;
    thread_local QHash<QString, Picture> cache;
    auto it = cache.constFind(pattern);
    if (it == cache.constEnd())
        it = cache.insert(pattern, parsePicture(pattern));
    Recent &r = recent[next++ % 4];
    r = {pattern, *it, true};
    return r.picture;
}
} // namespace

QString formatFloat(double value, const QString &pattern)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const Picture &p = picture(pattern);
    bool isZero = false;
    if (value < 0 && p.hasNegative) {
        QString s = formatSection(value, p.negative, isZero);
        if (isZero && p.hasZero)
            return formatSection(0, p.zero, isZero);
        return s;
    }
    QString s = formatSection(value, p.positive, isZero);
    if (isZero && p.hasZero)
        return formatSection(0, p.zero, isZero);
    if (value < 0 && !isZero)
        s.prepend(u'-');
    return s;
}

long long roundHalfUp(double value)
{
    double whole = std::trunc(value);
    double frac = value - whole;
    return static_cast<long long>(whole) + (frac >= 0.5 ? 1 : 0);
}

long long roundAboveHalf(double value)
{
    double whole = std::trunc(value);
    double frac = value - whole;
    return static_cast<long long>(whole) + (frac > 0.5 ? 1 : 0);
}

LineFit leastSquares(const std::vector<double> &x, const std::vector<double> &y)
{
    LineFit f;
    const size_t n = std::min(x.size(), y.size());
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        syy += y[i] * y[i];
        sxy += x[i] * y[i];
    }
    const double dn = static_cast<double>(n);
    const double d = dn * sxx - sx * sx;
    if (d > 0) {
        f.slope = (dn * sxy - sx * sy) / d;
        f.intercept = (sxx * sy - sx * sxy) / d;
    }
    const double a = d;
    const double b = dn * syy - sy * sy;
    if (a > 0 && b > 0)
        f.r = (dn * sxy - sx * sy) / (std::sqrt(a) * std::sqrt(b));
    f.r2 = f.r * f.r;
    return f;
}

bool numericKeyAllowed(QChar key, bool allowDecimal, bool allowNegative)
{
    if (key >= u'0' && key <= u'9')
        return true;
    if (key == kBackspace || key == kEnter)
        return true;
    if (allowDecimal && key == u'.')
        return true;
    if (allowNegative && key == u'-')
        return true;
    return false;
}

QString removeChar(const QString &text, QChar c)
{
    QString s = text;
    s.remove(c);
    return s;
}

QString familyName(const QString &prefix, int number)
{
    return number < 10 ? prefix + u'0' + QString::number(number) : prefix + QString::number(number);
}

QString formatDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

QDate parseDate(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("MM/dd/yyyy"));
}

} // namespace Dorvo
