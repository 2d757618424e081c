/*
 * Compares boundaries point by point, and maps world points into grid units through the frame's
 * node position. It builds the site's area as one polygon, with the outline as its outer ring and
 * each keep-out as a hole.
 */
#include "SiteBoundary.h"

bool operator==(const TWorldPoint& a, const TWorldPoint& b)
{
    return a.Easting == b.Easting && a.Northing == b.Northing;
}

bool operator==(const TSiteBoundary& a, const TSiteBoundary& b)
{
    return a.Outline == b.Outline && a.KeepOuts == b.KeepOuts;
}

TFlatPoint GridUnitsOf(const TGridFrame& frame, TWorldPoint point)
{
    const TNodePosition node = frame.NodeAtWorld(point);
    // Nodes count from 1. For example, node I 3, J 2 becomes (1, -2), with rows going down the
    // negative y axis.
    return {node.J - 1, -(node.I - 1)};
}

namespace {

TFlatRing RingInGridUnits(const TGridFrame& frame, const TWorldRing& ring)
{
    TFlatRing out;
    out.reserve(ring.size() + 1);
    for (const auto& point : ring) out.push_back(GridUnitsOf(frame, point));
    // Repeats the first point because the geometry rings are closed.
    if (!ring.empty())
        out.push_back(out.front());
    return out;
}

}  // namespace

TFlatArea SiteAreaInGridUnits(const TSiteBoundary& boundary, const TGridPlacement& placement)
{
    TFlatArea area;
    if (boundary.Empty())
        return area;
    const TGridFrame frame(placement);
    TFlatPolygon polygon;
    polygon.outer() = RingInGridUnits(frame, boundary.Outline);
    for (const auto& keepOut : boundary.KeepOuts)
        polygon.inners().push_back(RingInGridUnits(frame, keepOut));
    // Orients the outer ring and the holes as the polygon type requires, whatever order the file
    // gave.
    bg::correct(polygon);
    area.push_back(std::move(polygon));
    return area;
}
