// What the PDF documents (the test report and the field sheet) share: ink and shade
// colours, and their fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>

#include <algorithm>

namespace Dorvo::PdfStyle {

inline const QColor kInk(0, 0, 0);
inline const QColor kMuted(80, 80, 80);
inline const QColor kRule(150, 150, 150);
inline const QColor kShade(236, 236, 236);
inline const QColor kHeaderShade(220, 225, 232);
inline const QColor kMaroon(128, 0, 0);

// The plots' family at a size in points; no ligatures, so "fi" stays two letters and the
// text searches and copies as typed.
QFont font(double size, bool bold);

// Drawing on the pages of a document, or only measuring while its pages are counted (no
// painter): both documents lay their pages out twice with the same code.
class Canvas {
public:
    Canvas(QPdfWriter &writer, QPainter *painter) : writer_(writer), p_(painter) {}

    QPainter *painter() const { return p_; }
    QFontMetricsF metrics(const QFont &f) const { return QFontMetricsF(f, &writer_); }
    double lineHeight(const QFont &f) const { return metrics(f).height(); }
    void text(const QFont &f, const QRectF &r, int flags, const QString &s, const QColor &c = kInk) const
    {
        if (!p_ || s.isEmpty())
            return;
        p_->setFont(f);
        p_->setPen(c);
        p_->drawText(r, flags, s);
    }
    void line(double x1, double y1, double x2, double y2, const QColor &c = kRule, double width = 0.75) const
    {
        if (!p_)
            return;
        p_->setPen(QPen(c, width));
        p_->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }

    // A table's header row: each column's header (lines separated by '\n') over its width,
    // the row shaded with a rule above it. Columns have `header` and `width`.
    template <typename Column>
    double headerHeight(const QFont &label, const std::vector<Column> &columns) const
    {
        qsizetype lines = 1;
        for (const Column &c : columns)
            lines = std::max(lines, c.header.count(u'\n') + 1);
        return double(lines) * lineHeight(label) + 6;
    }
    template <typename Column>
    void header(const QFont &label, double x, double top, double height, const std::vector<Column> &columns) const
    {
        if (!p_)
            return;
        double width = 0;
        for (const Column &c : columns)
            width += c.width;
        p_->fillRect(QRectF(x, top, width, height), kShade);
        double cx = x;
        for (const Column &c : columns) {
            text(label, QRectF(cx + 3, top + 3, c.width - 6, height - 6), Qt::AlignHCenter | Qt::AlignBottom, c.header);
            cx += c.width;
        }
        line(x, top, x + width, top, kInk);
    }

private:
    QPdfWriter &writer_;
    QPainter *p_;
};

} // namespace Dorvo::PdfStyle
