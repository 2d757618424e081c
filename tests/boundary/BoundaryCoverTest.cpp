// How a boundary covers the squares, checked against areas worked out here.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BoundaryCover.h"
#include "SiteBoundary.h"

namespace {

// Shoelace area of a ring given without its closing point.
double RingArea(const std::vector<TWorldPoint>& ring)
{
    // The ring is treated as closed by wrapping to index 0. For the square
    // (0,0),(10,0),(10,10),(0,10) the terms are 0, 100, 100 and 0, so twice is 200 and the area is
    // 100.
    double twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % ring.size()];
        twice += p.Easting * q.Northing - q.Easting * p.Northing;
    }
    // fabs makes the result independent of the ring's winding.
    return std::fabs(twice) / 2;
}

struct TCoverCount {
    int Whole = 0, Outside = 0, Partial = 0;
    double Share = 0;  // the squares' inside shares summed
};

// Walks every square with 1-based rows and columns, and checks each share lies in [0, 1].
TCoverCount Count(const TBoundaryCover& cover)
{
    TCoverCount count;
    for (int r = 1; r <= cover.RowCount(); ++r) {
        for (int c = 1; c <= cover.ColCount(); ++c) {
            const TSquareSpot spot{r, c};
            switch (cover.KindOf(spot)) {
                case TCoverKind::Whole:
                    ++count.Whole;
                    break;
                case TCoverKind::Outside:
                    ++count.Outside;
                    break;
                // Any kind other than Whole or Outside counts as partial.
                default:
                    ++count.Partial;
                    break;
            }
            const double share = cover.InsideShare(spot);
            EXPECT_GE(share, 0);
            EXPECT_LE(share, 1);
            count.Share += share;
        }
    }
    return count;
}

TBoundaryCover CoverOf(const TSiteBoundary& boundary, const TGridPlacement& placement, int rows,
                       int cols)
{
    // The boundary is first moved into grid units by the placement, then covered on a grid of rows
    // by cols squares.
    return TBoundaryCover(SiteAreaInGridUnits(boundary, placement), rows, cols);
}

// A grid of 10 m squares whose first node is at (1000, 2000) and whose rows run south.
const TGridPlacement Plain{1000, 2000, 0, 10};

TEST(BoundaryCover, BoundaryAlongSquareEdgesLeavesEverySquareWhole)
{
    // Squares (2, 2) … (3, 4): nodes (2, 2) to (4, 5).
    const TSiteBoundary boundary{{{1010, 1990}, {1040, 1990}, {1040, 1970}, {1010, 1970}}, {}};
    // 2 rows by 3 columns give 6 whole squares, and the other 24 of the 30 are outside.
    const TBoundaryCover cover = CoverOf(boundary, Plain, 5, 6);
    const TCoverCount count = Count(cover);
    EXPECT_EQ(count.Partial, 0);
    EXPECT_EQ(count.Whole, 6);
    EXPECT_EQ(count.Outside, 24);
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 6; ++c)
            EXPECT_EQ(cover.KindOf({r, c}) == TCoverKind::Whole,
                      r >= 2 && r <= 3 && c >= 2 && c <= 4)
                << r << "," << c;
}

TEST(BoundaryCover, DiagonalBoundaryHalvesTheSquaresItCrosses)
{
    // The triangle below the diagonal from node (1, 1) to node (5, 5).
    const TSiteBoundary boundary{{{1000, 2000}, {1050, 1950}, {1000, 1950}}, {}};
    // The diagonal squares are half inside, and those to their lower left are whole: 0+1+2+3+4 =
    // 10. Shares then sum to 12.5, times 100 m² gives the triangle's 1250 m².
    const TBoundaryCover cover = CoverOf(boundary, Plain, 5, 5);
    const TCoverCount count = Count(cover);
    EXPECT_EQ(count.Partial, 5);
    EXPECT_EQ(count.Whole, 10);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(cover.KindOf({k, k}), TCoverKind::Partial);
        EXPECT_DOUBLE_EQ(cover.InsideShare({k, k}), 0.5);
    }
    EXPECT_NEAR(count.Share * 100, RingArea(boundary.Outline), 1e-9);
}

TEST(BoundaryCover, KeepOutTheSizeOfASquareLeavesItOut)
{
    const TSiteBoundary boundary{{{1000, 2000}, {1040, 2000}, {1040, 1960}, {1000, 1960}},
                                 {{{1010, 1990}, {1020, 1990}, {1020, 1980}, {1010, 1980}}}};
    // The keep-out coincides with square (2, 2), so that square drops out entirely and the other
    // 15 stay whole.
    const TBoundaryCover cover = CoverOf(boundary, Plain, 4, 4);
    EXPECT_EQ(cover.KindOf({2, 2}), TCoverKind::Outside);
    EXPECT_EQ(cover.PartialCount(), 0u);
    const TCoverCount count = Count(cover);
    EXPECT_EQ(count.Whole, 15);
}

const TGridPlacement Turned{500000.0, 3000000.0, 33.0, 5};

TWorldRing AtNodes(const std::vector<TNodePosition>& nodes)
{
    // Turns fractional node positions into world points of the Turned grid, so shapes can be
    // placed relative to it.
    const TGridFrame frame(Turned, {0, 0});
    TWorldRing ring;
    for (const auto& node : nodes) ring.push_back(frame.NodeWorld(node));
    return ring;
}

struct TShapeCase {
    const char* Name;
    TGridPlacement Placement;
    TSiteBoundary Boundary;
    int Rows, Cols;
};

class BoundaryShapeTest : public testing::TestWithParam<TShapeCase> {};

// The shares add up to the polygon's area (less its keep-outs), whatever the shape, the
// grid's turn or the size of the coordinates.
TEST_P(BoundaryShapeTest, SharesAddUpToTheAreaInside)
{
    const TShapeCase& c = GetParam();
    const TBoundaryCover cover = CoverOf(c.Boundary, c.Placement, c.Rows, c.Cols);
    const TCoverCount count = Count(cover);
    double expected = RingArea(c.Boundary.Outline);
    for (const auto& keepOut : c.Boundary.KeepOuts) expected -= RingArea(keepOut);
    // Shares are fractions of a square, so multiplying by the side squared gives world area.
    const double side2 = c.Placement.SideLength * c.Placement.SideLength;
    // The tolerance is relative, so it scales with the shape's area.
    EXPECT_NEAR(count.Share * side2, expected, 1e-6 * expected);
    // Every shape here cuts through some squares, so the partial path is exercised.
    EXPECT_GT(count.Partial, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BoundaryShapeTest,
    testing::Values(
        // A concave L with vertices off the grid lines.
        TShapeCase{"ConcaveL",
                   Plain,
                   {{{1003.3, 1996.1},
                     {1047.2, 1996.1},
                     {1047.2, 1981.7},
                     {1021.9, 1981.7},
                     {1021.9, 1952.4},
                     {1003.3, 1952.4}},
                    {}},
                   5,
                   5},
        // A keep-out crossing squares, in a turned grid far from the origin: the corners
        // are given as places between the nodes.
        TShapeCase{"TurnedWithKeepOut",
                   Turned,
                   {AtNodes({{1.7, 2.2}, {2.1, 18.6}, {19.3, 17.9}, {18.8, 1.4}}),
                    {AtNodes({{5.5, 5.5}, {6.1, 12.3}, {13.2, 7.7}})}},
                   20,
                   20},
        // A many-sided circle.
        TShapeCase{
            "Circle", Plain,
            [] {
                TSiteBoundary b;
                for (int k = 0; k < 720; ++k) {
                    // 720 steps of π/360 close the full circle. With radius 77.7 around (1100,
                    // 1900) it stays inside the 200 m grid, so all of its area is counted.
                    const double t = k * 3.141592653589793 / 360;
                    b.Outline.push_back({1100 + 77.7 * std::cos(t), 1900 + 77.7 * std::sin(t)});
                }
                return b;
            }(),
            20, 20}),
    [](const testing::TestParamInfo<TShapeCase>& info) { return std::string(info.param.Name); });

TEST(BoundaryCover, ChildSharesAddUpToTheirParents)
{
    const TSiteBoundary boundary{{{1003, 1997}, {1017, 1994}, {1012, 1983}}, {}};
    const TBoundaryCover cover = CoverOf(boundary, Plain, 2, 2);
    for (int r = 1; r <= 2; ++r) {
        for (int c = 1; c <= 2; ++c) {
            // Spot {r, c, n, i, j} is child (i, j) of square (r, c) split n by n. The mean of the
            // children's shares must equal the square's own share.
            for (int n : {2, 3, 5}) {
                double sum = 0;
                for (int i = 1; i <= n; ++i)
                    for (int j = 1; j <= n; ++j) sum += cover.InsideShare({r, c, n, i, j});
                EXPECT_NEAR(sum / (n * n), cover.InsideShare({r, c}), 1e-12)
                    << r << "," << c << " n " << n;
            }
        }
    }
}

TEST(BoundaryCover, BoundaryBeyondTheGridCoversOnlyTheGrid)
{
    // The square extends past all four sides of the 3 by 4 grid, so the cover is clipped to it and
    // every square comes out whole.
    const TSiteBoundary boundary{{{900, 2100}, {1200, 2100}, {1200, 1800}, {900, 1800}}, {}};
    const TCoverCount count = Count(CoverOf(boundary, Plain, 3, 4));
    EXPECT_EQ(count.Whole, 12);
    EXPECT_EQ(count.Partial, 0);
}

}  // namespace
