// The north arrow of a plan whose grid is turned from north.
#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "LVXGridPlan.h"

QPointF TLVXGridPlan::NorthArrowCentre(const QRectF& areaMm)
{
    // At the right end of the title line, within its height: the column numbers below
    // keep their band.
    return {areaMm.right() - NorthArrowMm / 2 - 0.5, areaMm.top() + NorthArrowMm / 2 + 0.5};
}

QPainterPath TLVXGridPlan::NorthArrow(QPointF centreMm, double sizeMm) const
{
    QPainterPath arrow;
    const double turn = std::remainder(RotationDeg, 360.0);
    if (!std::isfinite(turn) || std::fabs(turn) < 1e-9)
        return arrow;
    // The grid's top is turned clockwise from north, so north lies as far anticlockwise
    // from the paper's top; the paper's y runs down.
    const double angle = turn * std::numbers::pi / 180;
    const QPointF ahead(-std::sin(angle), -std::cos(angle));
    const QPointF across(-ahead.y(), ahead.x());
    const double half = sizeMm / 2;
    arrow.moveTo(centreMm + ahead * half);
    arrow.lineTo(centreMm - ahead * half + across * (half * 0.55));
    arrow.lineTo(centreMm - ahead * (half * 0.45));
    arrow.lineTo(centreMm - ahead * half - across * (half * 0.55));
    arrow.closeSubpath();
    return arrow;
}
