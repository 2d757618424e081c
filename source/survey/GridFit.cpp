#include "GridFit.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>
#include <CGAL/min_quadrilateral_2.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

using TInexact = CGAL::Exact_predicates_inexact_constructions_kernel;

// The direction of the smallest-area rectangle's first side, in degrees within
// (-45, 45]: a grid turned by it, or by it plus a multiple of 90, has sides along the
// rectangle's, and the smallest turn keeps columns running nearly east.
double RectangleTurn(const std::vector<TInexact::Point_2>& local)
{
    std::vector<TInexact::Point_2> hull;
    CGAL::convex_hull_2(local.begin(), local.end(), std::back_inserter(hull));
    if (hull.size() < 3)
        return hull.size() == 2
                   ? std::atan2(hull[1].y() - hull[0].y(), hull[1].x() - hull[0].x()) * 180 / M_PI
                   : 0;
    // The hull's vertices are exact; the rectangle's corners are constructed in doubles,
    // close enough for the direction of a side.
    std::vector<TInexact::Point_2> rectangle;
    CGAL::min_rectangle_2(hull.begin(), hull.end(), std::back_inserter(rectangle));
    if (rectangle.size() < 2)
        return 0;
    return std::atan2(rectangle[1].y() - rectangle[0].y(), rectangle[1].x() - rectangle[0].x()) *
           180 / M_PI;
}

double SmallestTurn(double degrees)
{
    double turn = std::remainder(degrees, 90.0);  // within [-45, 45]
    if (turn <= -45)
        turn += 90;
    // Not rounded: a thousandth of a degree over a 100 m side is 2 mm, and a row more.
    return turn;
}

}  // namespace

TGridFit FitGridToPoints(const std::vector<TSurveyPoint>& points, double side, bool turnToPoints)
{
    if (points.empty())
        throw std::invalid_argument("没有测量点，无法布置方格网");
    if (!(side > 0) || !std::isfinite(side))
        throw std::invalid_argument("方格边长应大于0");
    // Worked relative to the first point: survey coordinates are large.
    const TWorldPoint origin{points.front().Easting, points.front().Northing};
    std::vector<TInexact::Point_2> local;
    local.reserve(points.size());
    for (const TSurveyPoint& p : points)
        local.emplace_back(p.Easting - origin.Easting, p.Northing - origin.Northing);

    const double turn = turnToPoints ? SmallestTurn(RectangleTurn(local)) : 0;
    const TTurn t = TurnOfDegrees(turn);
    // Along the columns (u) and up against the rows (v).
    double uMin = HUGE_VAL, uMax = -HUGE_VAL, vMin = HUGE_VAL, vMax = -HUGE_VAL;
    for (const auto& p : local) {
        const double u = p.x() * t.Cos + p.y() * t.Sin;
        const double v = -p.x() * t.Sin + p.y() * t.Cos;
        uMin = std::min(uMin, u);
        uMax = std::max(uMax, u);
        vMin = std::min(vMin, v);
        vMax = std::max(vMax, v);
    }
    // A millimetre over a whole number of squares is within a survey's precision and the
    // rounding of its coordinates, not a row more; the points stay within half of it.
    constexpr double Slack = 1e-3;
    const double cols = std::max(1.0, std::ceil((uMax - uMin - Slack) / side));
    const double rows = std::max(1.0, std::ceil((vMax - vMin - Slack) / side));
    if (rows * cols > static_cast<double>(MaxFittedSquares))
        throw std::invalid_argument("按边长 " + std::to_string(side) + " m 布置需要 " +
                                    std::to_string(static_cast<long long>(rows)) + " 行 × " +
                                    std::to_string(static_cast<long long>(cols)) +
                                    " 列方格，超过上限；请加大边长");
    // The spare length split evenly on both sides.
    const double u0 = uMin - (cols * side - (uMax - uMin)) / 2;
    const double v0 = vMax + (rows * side - (vMax - vMin)) / 2;
    TGridFit fit;
    fit.Rows = static_cast<int>(rows);
    fit.Cols = static_cast<int>(cols);
    fit.Placement.SideLength = side;
    fit.Placement.RotationDegrees = turn;
    fit.Placement.OriginEasting = origin.Easting + (u0 * t.Cos - v0 * t.Sin);
    fit.Placement.OriginNorthing = origin.Northing + (u0 * t.Sin + v0 * t.Cos);
    return fit;
}
