// libFuzzer target: routes.txt as start-up and the routes window read it. Any bytes
// load at most 750 rows of fields no wider than their columns, or fail with a reason
// and an empty table; the same text with every line ending written as CR LF loads the
// same rows; a date the window shows reads back as the date of the first line.
#include "libraries/Routes.h"

#include <QDate>
#include <QLocale>
#include <QStringList>

#include <cstdint>

namespace {

bool sameRows(const Dorvo::RoutesTable &a, const Dorvo::RoutesTable &b)
{
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i) {
        const Dorvo::RouteRow &x = a.row(i), &y = b.row(i);
        if (x.district != y.district || x.countyAbbreviation != y.countyAbbreviation ||
            x.countyName != y.countyName || x.route != y.route)
            return false;
    }
    return true;
}

bool fits(const QString &s, int width)
{
    return s.size() <= width && !s.contains(u'\n') && !s.contains(u'\r');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Dorvo::RoutesTable routes, crlf;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!routes.loadBytes(bytes)) {
        if (routes.count() != 0 || routes.error().isEmpty())
            __builtin_trap();
        return 0;
    }
    if (routes.count() > Dorvo::RoutesTable::kMaxRows)
        __builtin_trap();
    for (const Dorvo::RouteRow &r : routes.rows())
        if (!fits(r.district, 2) || !fits(r.countyAbbreviation, 3) || !fits(r.countyName, 15) || !fits(r.route, 3))
            __builtin_trap();

    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const bool endsWithBreak = text.endsWith(u'\n');
    QStringList lines = text.split(u'\n');
    if (endsWithBreak)
        lines.removeLast();
    QString rewritten = lines.join(QStringLiteral("\r\n"));
    if (endsWithBreak)
        rewritten += QStringLiteral("\r\n");
    if (!crlf.loadBytes(rewritten.toUtf8()) || !sameRows(routes, crlf))
        __builtin_trap();

    QString first = lines.value(0);
    if (first.startsWith(QChar(0xFEFF)))
        first.remove(0, 1);
    if (const auto shown = Dorvo::routesDateText(first)) {
        const QDate d = QLocale::c().toDate(*shown, QStringLiteral("MMMM d, yyyy"));
        if (!d.isValid() || d.toString(QStringLiteral("yyyyMMdd")) != first.left(8))
            __builtin_trap();
    }
    return 0;
}
