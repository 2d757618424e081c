/*
 * Draws each tool bar icon with QPainter into a 24-unit square and scales that drawing to 16, 24,
 * 32 and 48 pixels, so one QIcon carries four sharp sizes. ActionIcon sets up each pixmap
 * (transparent, antialiased, a thin Ink pen) and switches on the enumerator to one Draw function;
 * the shared helpers Page, DrawArrowHead and DrawBar use whatever pen the caller left set.
 * Coordinates ending in .5 put a one-unit line on the centre of a pixel at 24 pixels, so outlines
 * stay crisp at that size.
 */
#include "ActionIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor Ink(60, 60, 60);
const QColor Paper(255, 255, 255);

// A sheet with its top right corner folded: the outline is filled with Paper and stroked with the
// caller's pen, then the polyline draws the fold.
void Page(QPainter& p)
{
    QPainterPath page;
    page.moveTo(4.5, 1.5);
    page.lineTo(14.5, 1.5);
    page.lineTo(19.5, 6.5);
    page.lineTo(19.5, 22.5);
    page.lineTo(4.5, 22.5);
    page.closeSubpath();
    p.setBrush(Paper);
    p.drawPath(page);
    p.drawPolyline(QPolygonF{{14.5, 1.5}, {14.5, 6.5}, {19.5, 6.5}});
}

void DrawNew(QPainter& p)
{
    // Page comes first and the pen changes after it, so the sheet keeps the thin Ink outline and
    // only the plus is green and 2 wide.
    Page(p);
    p.setPen(QPen(QColor(40, 140, 60), 2));
    p.drawLine(QPointF(12, 11), QPointF(12, 19));
    p.drawLine(QPointF(8, 15), QPointF(16, 15));
}

void DrawOpen(QPainter& p)
{
    // The back of the folder with its tab, then a lighter front flap slanted over it.
    p.setBrush(QColor(230, 190, 90));
    p.drawPolygon(
        QPolygonF{{1.5, 5.5}, {8.5, 5.5}, {10.5, 7.5}, {20.5, 7.5}, {20.5, 20.5}, {1.5, 20.5}});
    p.setBrush(QColor(250, 215, 120));
    p.drawPolygon(QPolygonF{{4.5, 11.5}, {23.5, 11.5}, {20.5, 20.5}, {1.5, 20.5}});
}

void DrawSave(QPainter& p)
{
    p.setBrush(QColor(70, 110, 180));
    p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 2, 2);
    p.setBrush(Paper);
    p.drawRect(QRectF(6.5, 2.5, 11, 7));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(6.5, 13.5, 11, 8));
}

void DrawClose(QPainter& p)
{
    // As DrawNew, but with a red cross in place of the plus.
    Page(p);
    p.setPen(QPen(QColor(190, 40, 40), 2));
    p.drawLine(QPointF(8, 11), QPointF(16, 19));
    p.drawLine(QPointF(16, 11), QPointF(8, 19));
}

void DrawReport(QPainter& p)
{
    p.setBrush(Paper);
    p.drawRect(QRectF(6.5, 1.5, 11, 8));
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(QRectF(1.5, 8.5, 21, 9), 2, 2);
    p.setBrush(Paper);
    p.drawRect(QRectF(6.5, 13.5, 11, 9));
    p.drawLine(QPointF(8.5, 16.5), QPointF(15.5, 16.5));
    p.drawLine(QPointF(8.5, 19.5), QPointF(15.5, 19.5));
}

void DrawCalculator(QPainter& p)
{
    p.setBrush(QColor(90, 90, 100));
    p.drawRoundedRect(QRectF(4.5, 1.5, 15, 21), 2, 2);
    p.setBrush(QColor(200, 230, 200));
    p.drawRect(QRectF(7.5, 4.5, 9, 4));
    p.setBrush(Paper);
    // Keys in 3 rows by 3 columns, each 2.2 units wide, on a step of 3.3 across and 3.6 down.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(7.5 + col * 3.3, 11 + row * 3.6, 2.2, 2.2));
}

// The program's own: a grid of squares crossed by a zero line, cut on one side and fill
// on the other.
void DrawProgram(QPainter& p)
{
    // The two polygons share the slanted edge from (15, 2.5) to (9, 21.5), where the red line is
    // drawn last, over both fills and the grid.
    p.setBrush(QColor(235, 200, 150));
    p.drawPolygon(QPolygonF{{2.5, 2.5}, {15, 2.5}, {9, 21.5}, {2.5, 21.5}});
    p.setBrush(QColor(160, 200, 235));
    p.drawPolygon(QPolygonF{{15, 2.5}, {21.5, 2.5}, {21.5, 21.5}, {9, 21.5}});
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 2.5, 19, 19));
    // The lines split the 19-unit square from 2.5 to 21.5 into thirds: 2.5 + 19 / 3 ≈ 8.83 and 2.5
    // + 38 / 3 ≈ 15.17, used both as x and as y.
    for (double x : {8.83, 15.17}) {
        p.drawLine(QPointF(x, 2.5), QPointF(x, 21.5));
        p.drawLine(QPointF(2.5, x), QPointF(21.5, x));
    }
    p.setPen(QPen(QColor(200, 30, 30), 1.6));
    p.drawLine(QPointF(15, 2.5), QPointF(9, 21.5));
}

const QColor Arrow(50, 110, 190);

// A triangle pointing left or right whose tip is at x.
void DrawArrowHead(QPainter& p, double tip, bool right)
{
    // The base lies 9 units behind the tip and spans y 4.5 to 19.5, centred on the tip's y of 12;
    // for the left-pointing head at 9 in DrawFirst the base is at 18.
    const double back = right ? tip - 9 : tip + 9;
    p.setBrush(Arrow);
    p.drawPolygon(QPolygonF{{tip, 12}, {back, 4.5}, {back, 19.5}});
}

void DrawBar(QPainter& p, double x)
{
    p.setBrush(Arrow);
    p.drawRect(QRectF(x, 4.5, 3, 15));
}

void DrawFirst(QPainter& p)
{
    // The bar covers x 5 to 8 and the head's tip touches it at 9; DrawLast mirrors this with the
    // tip at 15 and the bar from 16 to 19.
    DrawBar(p, 5);
    DrawArrowHead(p, 9, false);
}

void DrawPrevious(QPainter& p)
{
    DrawArrowHead(p, 7.5, false);
}

void DrawNext(QPainter& p)
{
    DrawArrowHead(p, 16.5, true);
}

void DrawLast(QPainter& p)
{
    DrawArrowHead(p, 15, true);
    DrawBar(p, 16);
}

void DrawConfirm(QPainter& p)
{
    // A thick round-capped tick with no fill; the pen set here lasts only until the next pixmap's
    // painter sets its own.
    QPen pen(QColor(40, 150, 60), 3.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{4.5, 12.5}, {9.5, 18}, {19.5, 5.5}});
}

}  // namespace

QIcon ActionIcon(TActionIcon icon)
{
    QIcon result;
    for (int size : {16, 24, 32, 48}) {
        // Each size starts from a fresh transparent pixmap, and scaling by size / 24 maps the
        // drawing's 24 units onto it, e.g. a factor of 2 at 48 pixels.
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 24.0, size / 24.0);
        p.setPen(QPen(Ink, 1));
        switch (icon) {
            case TActionIcon::New:
                DrawNew(p);
                break;
            case TActionIcon::Open:
                DrawOpen(p);
                break;
            case TActionIcon::Save:
                DrawSave(p);
                break;
            case TActionIcon::Close:
                DrawClose(p);
                break;
            case TActionIcon::Report:
                DrawReport(p);
                break;
            case TActionIcon::Calculator:
                DrawCalculator(p);
                break;
            case TActionIcon::Program:
                DrawProgram(p);
                break;
            case TActionIcon::First:
                DrawFirst(p);
                break;
            case TActionIcon::Previous:
                DrawPrevious(p);
                break;
            case TActionIcon::Next:
                DrawNext(p);
                break;
            case TActionIcon::Last:
                DrawLast(p);
                break;
            case TActionIcon::Confirm:
                DrawConfirm(p);
                break;
        }
        // The painter is ended before the pixmap is added, so the icon takes the finished drawing.
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}
