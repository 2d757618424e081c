#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GridPlacement.h"

namespace {

struct TNodeCase {
    const char* Name;
    double Rotation;
    TNodePosition Node;
    double Easting, Northing;  // expected, with the origin at (500000, 3000000), side 20
};

class GridPlacementNodeTest : public testing::TestWithParam<TNodeCase> {};

// The first node at the origin; columns east and rows south at 0; a turn counter-clockwise
// about the first node.
TEST_P(GridPlacementNodeTest, NodeIsWhereTheTurnPutsIt)
{
    const TNodeCase& c = GetParam();
    TGridFrame frame({500000, 3000000, c.Rotation, 20}, {500100, 3000100});
    TWorldPoint world = frame.NodeWorld(c.Node);
    EXPECT_NEAR(world.Easting, c.Easting, 1e-9);
    EXPECT_NEAR(world.Northing, c.Northing, 1e-9);
    // The expected world point is itself rounded to the spacing of doubles near 500 km.
    TNodePosition back = frame.NodeAtWorld({c.Easting, c.Northing});
    EXPECT_NEAR(back.I, c.Node.I, 1e-11);
    EXPECT_NEAR(back.J, c.Node.J, 1e-11);
}

const double Half = std::sqrt(0.5) * 20;

INSTANTIATE_TEST_SUITE_P(
    Turns, GridPlacementNodeTest,
    testing::Values(TNodeCase{"FirstNode", 0, {1, 1}, 500000, 3000000},
                    TNodeCase{"FirstNodeTurned", 33, {1, 1}, 500000, 3000000},
                    TNodeCase{"ColumnRunsEast", 0, {1, 2}, 500020, 3000000},
                    TNodeCase{"RowRunsSouth", 0, {2, 1}, 500000, 2999980},
                    TNodeCase{"Between", 0, {1.5, 3.25}, 500045, 2999990},
                    TNodeCase{"QuarterColumnNorth", 90, {1, 2}, 500000, 3000020},
                    TNodeCase{"QuarterRowEast", 90, {2, 1}, 500020, 3000000},
                    TNodeCase{"HalfTurn", 180, {2, 2}, 499980, 3000020},
                    TNodeCase{"Backwards", -90, {1, 2}, 500000, 2999980},
                    TNodeCase{"FullTurns", 720, {2, 2}, 500020, 2999980},
                    TNodeCase{"Eighth", 45, {1, 2}, 500000 + Half, 3000000 + Half},
                    TNodeCase{"EighthRow", 45, {2, 1}, 500000 + Half, 3000000 - Half}),
    [](const testing::TestParamInfo<TNodeCase>& info) { return std::string(info.param.Name); });

// Quarter turns are exact, so a grid turned by 90 degrees has nodes on whole metres.
TEST(GridPlacementTest, QuarterTurnsAreExact)
{
    for (double degrees : {0.0, 90.0, 180.0, 270.0, -90.0, 450.0}) {
        TTurn turn = TurnOfDegrees(degrees);
        EXPECT_EQ(std::abs(turn.Cos) + std::abs(turn.Sin), 1.0) << degrees;
    }
    TGridFrame frame({500000.25, 3000000.5, 90, 20}, {500000, 3000000});
    TLocalPoint node = frame.NodeLocal({1001, 1001});
    EXPECT_EQ(node.X, 0.25 + 20000);
    EXPECT_EQ(node.Y, 0.5 + 20000);
}

// Large coordinates keep their millimetres: local positions are small numbers whatever the
// false easting, and the round trip through the world gives the node back.
TEST(GridPlacementTest, LargeCoordinatesKeepTheirSmallDigits)
{
    const TGridPlacement placement{523456.789, 3456789.123, 17.5, 5};
    TGridFrame local(placement, {523400, 3456700});
    TGridFrame atFirst(placement);
    for (double i : {1.0, 7.3, 250.0}) {
        for (double j : {1.0, 42.0, 999.5}) {
            TLocalPoint a = local.NodeLocal({i, j});
            TLocalPoint b = atFirst.NodeLocal({i, j});
            // The same world point from either local origin.
            EXPECT_NEAR(a.X - b.X, 523456.789 - 523400, 1e-9);
            EXPECT_NEAR(a.Y - b.Y, 3456789.123 - 3456700, 1e-9);
            TNodePosition back = local.NodeAt(a);
            EXPECT_NEAR(back.I, i, 1e-12);
            EXPECT_NEAR(back.J, j, 1e-12);
        }
    }
    // Node spacing stays the side length in any direction.
    TLocalPoint p = local.NodeLocal({3, 3}), q = local.NodeLocal({3, 4}),
                r = local.NodeLocal({4, 3});
    EXPECT_NEAR(std::hypot(q.X - p.X, q.Y - p.Y), 5, 1e-12);
    EXPECT_NEAR(std::hypot(r.X - p.X, r.Y - p.Y), 5, 1e-12);
}

}  // namespace
