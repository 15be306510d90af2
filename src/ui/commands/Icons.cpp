/*
 * Draws the tool-bar pictures with painter code. dorvoIcon() asks dorvoIconImage() for one image
 * per size; that prepares a transparent image and a painter scaled to a 64-unit grid, and draw()
 * picks the strokes for the id. The small helpers are shared between pictures and leave their pen
 * and brush set on the painter, so code that draws on after one of them must set its own first.
 */
#include "ui/commands/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Dorvo {

namespace {

const QColor kInk(40, 52, 70);
const QColor kPaper(250, 250, 246);
const QColor kBlue(38, 110, 190);
const QColor kGreen(0, 140, 60);
const QColor kAmber(230, 160, 20);
const QColor kRed(200, 40, 40);

// Everything is drawn on a 64-unit grid and scaled to the pixmap's size.
void sheet(QPainter &p, const QColor &fill)
{
    // The outline runs clockwise from the top left and cuts the corner between (40, 6) and (52,
    // 18); the two lines drawn last add the fold there.
    QPainterPath path;
    path.moveTo(14, 6);
    path.lineTo(40, 6);
    path.lineTo(52, 18);
    path.lineTo(52, 58);
    path.lineTo(14, 58);
    path.closeSubpath();
    p.setBrush(fill);
    p.setPen(QPen(kInk, 3));
    p.drawPath(path);
    p.drawLine(QPointF(40, 6), QPointF(40, 18));
    p.drawLine(QPointF(40, 18), QPointF(52, 18));
}

void triangle(QPainter &p, bool right, double x, const QColor &c)
{
    // Both directions fill the box from x to x + 22, so a caller places either by its left edge;
    // the tip is at x + 22 when right is set and at x otherwise.
    QPolygonF t;
    if (right)
        t << QPointF(x, 16) << QPointF(x + 22, 32) << QPointF(x, 48);
    else
        t << QPointF(x + 22, 16) << QPointF(x, 32) << QPointF(x + 22, 48);
    p.setPen(QPen(kInk, 2));
    p.setBrush(c);
    p.drawPolygon(t);
}

void bar(QPainter &p, double x)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(kBlue);
    p.drawRect(QRectF(x, 16, 6, 32));
}

void axes(QPainter &p)
{
    p.setPen(QPen(kInk, 3));
    p.drawLine(QPointF(10, 6), QPointF(10, 56));
    p.drawLine(QPointF(10, 56), QPointF(60, 56));
}

void magnifier(QPainter &p, const QString &sign)
{
    // The handle comes first, so that the filled lens covers its inner end: on the diagonal the
    // lens reaches about 38.7, just past the handle's start at 38.
    p.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(38, 38), QPointF(56, 56));
    p.setBrush(kPaper);
    p.setPen(QPen(kInk, 3));
    p.drawEllipse(QPointF(26, 26), 18, 18);
    p.setPen(QPen(kBlue, 5, Qt::SolidLine, Qt::RoundCap));
    // Plus and minus share the horizontal stroke, and plus adds the vertical one below. A sign
    // other than these two and "fit" leaves the lens empty.
    if (sign == QLatin1String("+") || sign == QLatin1String("-"))
        p.drawLine(QPointF(17, 26), QPointF(35, 26));
    if (sign == QLatin1String("+"))
        p.drawLine(QPointF(26, 17), QPointF(26, 35));
    if (sign == QLatin1String("fit")) {
        p.setPen(QPen(kBlue, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(17, 18, 18, 16));
    }
}

void curve(QPainter &p, const QColor &c)
{
    QPainterPath path;
    path.moveTo(12, 54);
    path.cubicTo(22, 20, 38, 14, 58, 12);
    // An open path is still filled as if closed, so a brush left by an earlier step would colour
    // the area beside the curve.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
}

void draw(QPainter &p, IconId id)
{
    // There is no default case: a new IconId gives an empty picture until it gets a case here, and
    // a compiler can warn of the gap.
    switch (id) {
    case IconId::FileNew:
        sheet(p, kPaper);
        p.setPen(QPen(kGreen, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(33, 30), QPointF(33, 48));
        p.drawLine(QPointF(24, 39), QPointF(42, 39));
        break;
    case IconId::FileOpen: {
        p.setPen(QPen(kInk, 3));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(6, 16, 44, 38));
        QPolygonF flap;
        // The flap shares the back's bottom edge at 54 and leans to the right, which makes the
        // folder look open.
        flap << QPointF(6, 54) << QPointF(18, 28) << QPointF(60, 28) << QPointF(50, 54);
        p.setBrush(QColor(250, 220, 120));
        p.drawPolygon(flap);
        break;
    }
    case IconId::PanelNavigator:
        p.setPen(QPen(kInk, 3));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(6, 14, 52, 36), 6, 6);
        p.setFont(QFont(QStringLiteral("Sans"), 20, QFont::Bold));
        p.setPen(kBlue);
        p.drawText(QRectF(6, 14, 52, 36), Qt::AlignCenter, QStringLiteral("ID"));
        break;
    case IconId::PanelSettings:
        sheet(p, kPaper);
        p.setPen(QPen(kInk, 3));
        // Lines at 26, 34, 42 and 50, all below the fold, which ends at 18.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(20, 26 + 8 * i), QPointF(46, 26 + 8 * i));
        break;
    case IconId::PanelMeasurements:
        p.setPen(QPen(kInk, 3));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(32, 34), 24, 24);
        // Twelve ticks, 30 degrees apart, each turned about the dial's centre; save and restore
        // keep one turn from adding to the next.
        for (int i = 0; i < 12; ++i) {
            p.save();
            p.translate(32, 34);
            p.rotate(30.0 * i);
            p.drawLine(QPointF(0, -22), QPointF(0, -17));
            p.restore();
        }
        p.setPen(QPen(kRed, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(32, 34), QPointF(46, 22));
        break;
    case IconId::PanelSummary:
        sheet(p, kPaper);
        p.setPen(QPen(kGreen, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{QPointF(21, 38), QPointF(29, 46), QPointF(45, 28)});
        break;
    case IconId::PanelPlot:
    case IconId::PlotData:
        axes(p);
        curve(p, kBlue);
        // PlotData is the PanelPlot picture with a red broken line over the curve.
        if (id == IconId::PlotData) {
            p.setPen(QPen(kRed, 3));
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF{QPointF(14, 52), QPointF(30, 38), QPointF(44, 34), QPointF(58, 30)});
        }
        break;
    case IconId::First:
        bar(p, 8);
        // A triangle is 22 wide: this one covers 16 to 38, and the next starts at 34, overlapping
        // it by 4.
        triangle(p, false, 16, kBlue);
        triangle(p, false, 34, kBlue);
        break;
    case IconId::Prior:
        triangle(p, false, 20, kBlue);
        break;
    case IconId::Next:
        triangle(p, true, 22, kBlue);
        break;
    case IconId::Last:
        // First mirrored about the middle of the grid at 32: the bar from 8 to 14 becomes 50 to
        // 56, and the triangles cover 8 to 30 and 26 to 48.
        triangle(p, true, 8, kBlue);
        triangle(p, true, 26, kBlue);
        bar(p, 50);
        break;
    case IconId::PlotOptions: {
        p.setPen(QPen(kInk, 3));
        p.setBrush(QColor(190, 196, 206));
        QPainterPath gear;
        // The eight teeth reach from 17 to 27 units off the centre. The disc of radius 18 drawn
        // next covers their inner ends, and the paper-coloured hole comes last.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(32, 32);
            p.rotate(45.0 * i);
            p.drawRect(QRectF(-5, -27, 10, 10));
            p.restore();
        }
        p.drawEllipse(QPointF(32, 32), 18, 18);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(32, 32), 7, 7);
        break;
    }
    case IconId::ZoomIn:
        magnifier(p, QStringLiteral("+"));
        break;
    case IconId::ZoomOut:
        magnifier(p, QStringLiteral("-"));
        break;
    case IconId::ZoomFit:
        magnifier(p, QStringLiteral("fit"));
        break;
    case IconId::ShowGrid:
        p.setPen(QPen(kInk, 3));
        p.setBrush(kPaper);
        p.drawRect(QRectF(8, 8, 48, 48));
        p.setPen(QPen(kBlue, 2, Qt::DotLine));
        // Inner lines at 20, 32 and 44 divide the 48-unit frame into four by four cells.
        for (int i = 1; i < 4; ++i) {
            p.drawLine(QPointF(8 + 12 * i, 8), QPointF(8 + 12 * i, 56));
            p.drawLine(QPointF(8, 8 + 12 * i), QPointF(56, 8 + 12 * i));
        }
        break;
    case IconId::ShowRebound:
        axes(p);
        curve(p, kBlue);
        p.setPen(QPen(kAmber, 4, Qt::DashLine, Qt::RoundCap));
        p.drawLine(QPointF(58, 12), QPointF(28, 54));
        break;
    case IconId::ScaleUp:
    case IconId::ScaleDown: {
        p.setPen(QPen(kInk, 3));
        p.drawLine(QPointF(12, 8), QPointF(12, 56));
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(12, 10 + 11 * i), QPointF(20, 10 + 11 * i));
        // The down arrow is the up arrow turned over, y becoming 64 - y: the tip goes from 8 to 56
        // and the shoulders from 28 to 36.
        QPolygonF arrow;
        if (id == IconId::ScaleUp)
            arrow << QPointF(42, 8) << QPointF(58, 28) << QPointF(48, 28) << QPointF(48, 56) << QPointF(36, 56)
                  << QPointF(36, 28) << QPointF(26, 28);
        else
            arrow << QPointF(42, 56) << QPointF(58, 36) << QPointF(48, 36) << QPointF(48, 8) << QPointF(36, 8)
                  << QPointF(36, 36) << QPointF(26, 36);
        p.setBrush(id == IconId::ScaleUp ? kGreen : kAmber);
        p.setPen(QPen(kInk, 2));
        p.drawPolygon(arrow);
        break;
    }
    case IconId::Application:
        p.setPen(QPen(kInk, 3));
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(QRectF(6, 10, 12, 48));
        p.setPen(QPen(kBlue, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18, 34), QPointF(58, 42));
        p.setPen(QPen(kRed, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(50, 30), QPointF(58, 42));
        p.drawLine(QPointF(46, 48), QPointF(58, 42));
        break;
    }
}

} // namespace

QImage dorvoIconImage(IconId id, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this stray colours could show around the
    // picture.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // One grid unit is now size / 64 pixels: at size 24 a pen of width 3 comes out 1.125 pixels
    // wide. The divisor is a double, as 24 / 64 in whole numbers would be 0.
    p.scale(size / 64.0, size / 64.0);
    draw(p, id);
    return image;
}

QIcon dorvoIcon(IconId id)
{
    QIcon icon;
    // Each size is drawn afresh from the grid instead of being scaled from one pixmap.
    for (int size : {24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(dorvoIconImage(id, size)));
    return icon;
}

} // namespace Dorvo
