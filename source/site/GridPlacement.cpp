/*
 * Converts between world coordinates, offsets from a local origin, and fractional grid node
 * positions. The constructor works out the rotation's cosine and sine and the first node's offset
 * once. NodeLocal and NodeAt then rotate in opposite directions, and the World variants wrap them
 * with ToWorld and ToLocal.
 */
#include "GridPlacement.h"

#include <cmath>
#include <numbers>

TTurn TurnOfDegrees(double degrees)
{
    // fmod keeps the sign of degrees, so -90 gives -90, which is lifted to 270 and matched exactly
    // as {0, -1}.
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0)
        turn += 360.0;
    if (turn == 0)
        return {1, 0};
    if (turn == 90)
        return {0, 1};
    if (turn == 180)
        return {-1, 0};
    if (turn == 270)
        return {0, -1};
    const double radians = turn * std::numbers::pi / 180.0;
    return {std::cos(radians), std::sin(radians)};
}

TGridFrame::TGridFrame(const TGridPlacement& placement, TWorldPoint localOrigin)
    : Grid(placement), Origin(localOrigin), Turn(TurnOfDegrees(placement.RotationDegrees))
{
    FirstNode = {placement.OriginEasting - localOrigin.Easting,
                 placement.OriginNorthing - localOrigin.Northing};
}

TGridFrame::TGridFrame(const TGridPlacement& placement)
    : TGridFrame(placement, {placement.OriginEasting, placement.OriginNorthing})
{
}

TLocalPoint TGridFrame::ToLocal(TWorldPoint point) const
{
    return {point.Easting - Origin.Easting, point.Northing - Origin.Northing};
}

TWorldPoint TGridFrame::ToWorld(TLocalPoint point) const
{
    return {Origin.Easting + point.X, Origin.Northing + point.Y};
}

TLocalPoint TGridFrame::NodeLocal(TNodePosition node) const
{
    // Along the columns is east at rotation 0, down the rows south.
    const double along = (node.J - 1) * Grid.SideLength;
    const double down = (node.I - 1) * Grid.SideLength;
    // Example at rotation 90 (Cos 0, Sin 1) with side 10: node I=2, J=1 gives down 10, so X is
    // FirstNode.X + 10 and Y is FirstNode.Y, meaning rows run east.
    return {FirstNode.X + along * Turn.Cos + down * Turn.Sin,
            FirstNode.Y + along * Turn.Sin - down * Turn.Cos};
}

TWorldPoint TGridFrame::NodeWorld(TNodePosition node) const
{
    return ToWorld(NodeLocal(node));
}

TNodePosition TGridFrame::NodeAt(TLocalPoint point) const
{
    const double dx = point.X - FirstNode.X, dy = point.Y - FirstNode.Y;
    // Projects the offset onto the grid axes with the transposed rotation, undoing NodeLocal.
    const double along = dx * Turn.Cos + dy * Turn.Sin;
    const double down = dx * Turn.Sin - dy * Turn.Cos;
    return {1 + down / Grid.SideLength, 1 + along / Grid.SideLength};
}

TNodePosition TGridFrame::NodeAtWorld(TWorldPoint point) const
{
    return NodeAt(ToLocal(point));
}
