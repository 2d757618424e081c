#include "LVXGridPlan.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "LVXExpression.h"
#include "LVXPageSet.h"
#include "ZeroLineSegments.h"

namespace {

// Below these square sides texts would not be legible on paper.
constexpr double NameMinSideMm = 8;
constexpr double VolumeMinSideMm = 12;

// A zero point on an edge of rect, in pixels; distance in metres from A (AB, AD) or from
// C (CB, CD).
std::optional<QPointF> ZeroPoint(const QRectF& rect, int edge, double distance, double side)
{
    if (distance < 0 || !(side > 0))
        return std::nullopt;
    const double k = std::clamp(distance / side, 0.0, 1.0);
    switch (edge) {
        case 0:  // AB: top, from A at the left
            return QPointF(rect.left() + k * rect.width(), rect.top());
        case 1:  // CB: right, from C at the bottom
            return QPointF(rect.right(), rect.bottom() - k * rect.height());
        case 2:  // CD: bottom, from C at the right
            return QPointF(rect.right() - k * rect.width(), rect.bottom());
        default:  // AD: left, from A at the top
            return QPointF(rect.left(), rect.top() + k * rect.height());
    }
}

// The zero line of one square: present points pair up in order, per triangle in the
// triangular-prism modes, as the program's drawing does.
void DrawZeroLines(QPainter& painter, const QRectF& rect, const TLVXPlanSquare& square, double side)
{
    if (!square.Counted || !square.CanCalc)
        return;
    // Zero holds the distances on AB, CB, CD, AD; the pairing takes AD, AB, CB, CD.
    const std::array<std::optional<QPointF>, 4> points = {
        ZeroPoint(rect, 3, square.Zero[3], side), ZeroPoint(rect, 0, square.Zero[0], side),
        ZeroPoint(rect, 1, square.Zero[1], side), ZeroPoint(rect, 2, square.Zero[2], side)};
    const TZeroLineSegments segments =
        ZeroLineSegments(square.CalcMode, {points[0].has_value(), points[1].has_value(),
                                           points[2].has_value(), points[3].has_value()});
    for (int i = 0; i < segments.Count; ++i) {
        const auto& segment = segments.Segments[i];
        painter.drawLine(*points[static_cast<int>(segment.From)],
                         *points[static_cast<int>(segment.To)]);
    }
}

void DrawText(QPainter& painter, QFont& font, const QRectF& rect, int flags, const QString& text,
              double sizePx)
{
    font.setPixelSize(std::max(1, static_cast<int>(sizePx + 0.5)));
    painter.setFont(font);
    painter.drawText(rect, flags | Qt::TextSingleLine, text);
}

// One square (or child square): frame, hatch, texts, zero lines.
void DrawSquare(QPainter& painter, QFont& font, const QRectF& rect, const TLVXPlanSquare& square,
                double side, double pixelsPerMm, double ruleMm, int volumeDecimals)
{
    const double sideMm = rect.width() / pixelsPerMm;
    if (!square.Counted) {
        painter.fillRect(rect, QBrush(QColor(150, 150, 150), Qt::BDiagPattern));
        painter.fillRect(rect, QColor(0, 0, 0, 18));
    }
    QPen frame(Qt::black);
    frame.setWidthF(std::max(0.5, ruleMm * pixelsPerMm));
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);

    const bool subdivided = square.ChildRow >= 2 && !square.Children.empty();
    if (subdivided) {
        const double childSide = side / square.ChildRow;
        const double w = rect.width() / square.ChildRow;
        for (const TLVXPlanSquare& child : square.Children) {
            if (child.Row < 1 || child.Col < 1 || child.Row > square.ChildRow ||
                child.Col > square.ChildRow)
                continue;
            const QRectF cell(rect.left() + (child.Col - 1) * w, rect.top() + (child.Row - 1) * w,
                              w, w);
            DrawSquare(painter, font, cell, child, childSide, pixelsPerMm, ruleMm * 0.6,
                       volumeDecimals);
        }
    } else {
        // The diagonal a triangular-prism square is split along.
        if (square.CalcMode == 1 || square.CalcMode == 2) {
            QPen diagonal(QColor(0, 120, 0), std::max(0.5, ruleMm * pixelsPerMm), Qt::DashLine);
            painter.setPen(diagonal);
            if (square.CalcMode == 1)
                painter.drawLine(rect.topLeft(), rect.bottomRight());
            else
                painter.drawLine(rect.topRight(), rect.bottomLeft());
        }
        QPen zero(QColor(200, 0, 0));
        zero.setWidthF(std::max(0.8, 0.35 * pixelsPerMm));
        painter.setPen(zero);
        DrawZeroLines(painter, rect, square, side);
    }

    // Texts only where they are legible; a subdivided square shows its name only.
    painter.setPen(Qt::black);
    const double textPx = std::min(2.6, sideMm / 6) * pixelsPerMm;
    const QRectF inner = rect.adjusted(rect.width() * 0.06, rect.height() * 0.06,
                                       -rect.width() * 0.06, -rect.height() * 0.06);
    // A subdivided square's children carry their own names when there is room for them.
    const bool childNames = subdivided && sideMm / square.ChildRow >= NameMinSideMm;
    if (sideMm >= NameMinSideMm && !square.Name.empty() && !childNames) {
        font.setBold(true);
        const int flags = subdivided ? (Qt::AlignHCenter | Qt::AlignTop) : Qt::AlignCenter;
        QRectF nameRect = inner;
        if (!subdivided && sideMm >= VolumeMinSideMm)
            nameRect.setBottom(inner.center().y());
        DrawText(painter, font, nameRect, flags, QString::fromStdString(square.Name), textPx);
        font.setBold(false);
    }
    if (subdivided)
        return;
    if (sideMm >= VolumeMinSideMm) {
        const QRectF lower(inner.left(), inner.center().y(), inner.width(), inner.height() / 2);
        const QString volumes = QStringLiteral("挖%1\n填%2")
                                    .arg(LVXFormatNumber(std::fabs(square.Cut), volumeDecimals),
                                         LVXFormatNumber(std::fabs(square.Fill), volumeDecimals));
        font.setPixelSize(std::max(1, static_cast<int>(textPx * 0.85 + 0.5)));
        painter.setFont(font);
        painter.drawText(lower, Qt::AlignHCenter | Qt::AlignTop, volumes);
    }
}

}  // namespace

void TLVXGridPlan::PaintRange(QPainter& painter, QPointF gridTopLeftMm,
                              const TLVXPlanLayout& layout, const TLVXPlanRange& range,
                              double pixelsPerMm) const
{
    const double sideMm = layout.SideMm;
    const double side = sideMm * pixelsPerMm;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font;
    font.setFamilies(LVXFontFamilies());
    const double ruleMm = sideMm < 4 ? 0.1 : 0.2;
    PaintMap(painter, gridTopLeftMm, sideMm, range, pixelsPerMm);
    for (const TLVXPlanSquare& square : Squares) {
        if (!range.Contains(square.Row, square.Col))
            continue;
        const QRectF rect(
            (gridTopLeftMm.x() + (square.Col - range.FirstCol) * sideMm) * pixelsPerMm,
            (gridTopLeftMm.y() + (square.Row - range.FirstRow) * sideMm) * pixelsPerMm, side, side);
        DrawSquare(painter, font, rect, square, SideLength, pixelsPerMm, ruleMm, VolumeDecimals);
    }
    font.setBold(false);
    const auto draw = [&](const TLVXPlanText& text, double sizeMm) {
        const QRectF rect(text.RectMm.topLeft() * pixelsPerMm, text.RectMm.size() * pixelsPerMm);
        DrawText(painter, font, rect, text.Alignment, text.Text, sizeMm * pixelsPerMm);
    };
    painter.setPen(Qt::black);
    for (const TLVXPlanText& label : Labels(gridTopLeftMm, layout, range)) draw(label, LabelTextMm);
    for (const TLVXPlanText& text : NodeTexts(gridTopLeftMm, layout, &range)) {
        // Construction heights stand out from the elevations; node numbers recede.
        painter.setPen(text.Kind == TLVXPlanText::TKind::Height   ? QColor(160, 0, 0)
                       : text.Kind == TLVXPlanText::TKind::Number ? QColor(90, 90, 90)
                                                                  : QColor(Qt::black));
        draw(text, layout.NodeTextMm);
    }
    painter.restore();
}

void TLVXGridPlan::Paint(QPainter& painter, const QRectF& areaMm, double pixelsPerMm) const
{
    if (IsEmpty() || !(pixelsPerMm > 0))
        return;
    const TLVXPlanLayout layout = FitLayout(areaMm.width(), areaMm.height());
    if (!(layout.SideMm > 0))
        return;
    const QPointF topLeft(areaMm.left() + (areaMm.width() - layout.SizeMm.width()) / 2 + LabelMm +
                              layout.MarginMm.width(),
                          areaMm.top() + LabelMm + layout.MarginMm.height());
    PaintRange(painter, topLeft, layout, Whole(), pixelsPerMm);
}
