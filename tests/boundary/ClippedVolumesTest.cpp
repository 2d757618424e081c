// Volumes over clipped squares against closed forms worked out here: the integral of a
// linear height over a polygon, and the whole-square kernel where the piece is the whole
// square.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ClippedVolumes.h"

namespace {

TFlatArea AreaOf(std::vector<TFlatPoint> points)
{
    TFlatPolygon polygon;
    polygon.outer().assign(points.begin(), points.end());
    polygon.outer().push_back(points.front());
    bg::correct(polygon);
    return {polygon};
}

const TFlatArea WholeSquare = AreaOf({{0, 0}, {1, 0}, {1, -1}, {0, -1}});

TSquareCalcRec Heights(double a, double b, double c, double d, int mode, double side)
{
    TSquareCalcRec rec;
    rec.HA = a;
    rec.HB = b;
    rec.HC = c;
    rec.HD = d;
    rec.CalcMode = mode;
    rec.SideLength = side;
    return rec;
}

// The integral of the linear height h over a triangle of the square's units, from the
// mean of its corner heights; heights of one sign only.
double TriangleIntegral(TFlatPoint p, TFlatPoint q, TFlatPoint r, double hp, double hq, double hr)
{
    const double area =
        std::fabs((q.x() - p.x()) * (r.y() - p.y()) - (r.x() - p.x()) * (q.y() - p.y())) / 2;
    return area * (hp + hq + hr) / 3;
}

struct TWholeCase {
    double A, B, C, D;
    int Mode;
};

class WholePieceTest : public testing::TestWithParam<TWholeCase> {};

// The whole square as a piece gives what the triangular-prism kernel gives.
TEST_P(WholePieceTest, MatchesTheTriangularPrismKernel)
{
    const TWholeCase& c = GetParam();
    TSquareCalcRec expected = Heights(c.A, c.B, c.C, c.D, c.Mode, 20);
    ComputeSquareVolumes(expected);
    TSquareCalcRec clipped = Heights(c.A, c.B, c.C, c.D, c.Mode, 20);
    ClippedSquareVolumes(WholeSquare, clipped);
    EXPECT_NEAR(clipped.ExcavationPart, expected.ExcavationPart, 1e-9);
    EXPECT_NEAR(clipped.FillingPart, expected.FillingPart, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Heights, WholePieceTest,
                         testing::Values(TWholeCase{1, 2, 3, 4, 1}, TWholeCase{-1, -2, -3, -4, 2},
                                         TWholeCase{-1, 2, 3, 4, 1}, TWholeCase{-1, 2, -3, 4, 1},
                                         TWholeCase{-1, 2, -3, 4, 2}, TWholeCase{0, 0, 1, -1, 1},
                                         TWholeCase{0.5, -0.25, 0, 0.75, 2},
                                         TWholeCase{-0.001, 3, 3, 3, 1}));

TEST(ClippedVolumes, DiagonalPiecesOfAPlaneAddUpToTheirClosedForms)
{
    // A plane over the square, h = 1 + 2x - 3y (always positive in the square), cut by
    // the diagonal B–D into the triangles A B D and B C D.
    const double hA = 1, hB = 3, hC = 6, hD = 4;
    const double side = 10;
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        TSquareCalcRec upper = Heights(hA, hB, hC, hD, mode, side);
        ClippedSquareVolumes(AreaOf({{0, 0}, {1, 0}, {0, -1}}), upper);
        TSquareCalcRec lower = Heights(hA, hB, hC, hD, mode, side);
        ClippedSquareVolumes(AreaOf({{1, 0}, {1, -1}, {0, -1}}), lower);
        const double a2 = side * side;
        EXPECT_NEAR(upper.FillingPart, a2 * TriangleIntegral({0, 0}, {1, 0}, {0, -1}, hA, hB, hD),
                    1e-9);
        EXPECT_NEAR(lower.FillingPart, a2 * TriangleIntegral({1, 0}, {1, -1}, {0, -1}, hB, hC, hD),
                    1e-9);
        EXPECT_EQ(upper.ExcavationPart, 0);
        EXPECT_EQ(lower.ExcavationPart, 0);
    }
    // A level plane is halved exactly by either diagonal.
    TSquareCalcRec half = Heights(2, 2, 2, 2, 1, 10);
    ClippedSquareVolumes(AreaOf({{1, 0}, {1, -1}, {0, -1}}), half);
    EXPECT_DOUBLE_EQ(half.FillingPart, 100.0);
}

TEST(ClippedVolumes, ZeroLineInsideTheClippedPartSplitsCutFromFill)
{
    // h = x - 1/4 over the left half of the square (x from 0 to 1/2): cut over x < 1/4 is
    // the integral of (1/4 - x), 1/32, and fill over 1/4 < x < 1/2 the same.
    const double side = 8;
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        TSquareCalcRec rec = Heights(-0.25, 0.75, 0.75, -0.25, mode, side);
        ClippedSquareVolumes(AreaOf({{0, 0}, {0.5, 0}, {0.5, -1}, {0, -1}}), rec);
        EXPECT_NEAR(rec.ExcavationPart, -side * side / 32, 1e-12);
        EXPECT_NEAR(rec.FillingPart, side * side / 32, 1e-12);
    }
}

TEST(ClippedVolumes, PieceWithAHoleLeavesTheHoleOut)
{
    // A level height 3 over the square less a hole of a quarter of it.
    TFlatPolygon polygon;
    polygon.outer() = {{0, 0}, {0, -1}, {1, -1}, {1, 0}, {0, 0}};
    polygon.inners().push_back(
        {{0.25, -0.25}, {0.75, -0.25}, {0.75, -0.75}, {0.25, -0.75}, {0.25, -0.25}});
    bg::correct(polygon);
    TSquareCalcRec rec = Heights(-3, -3, -3, -3, 1, 2);
    ClippedSquareVolumes({polygon}, rec);
    EXPECT_NEAR(rec.ExcavationPart, -3 * 4 * 0.75, 1e-12);
    EXPECT_EQ(rec.FillingPart, 0);
}

TEST(ClippedVolumes, TriangleSideFollowsTheZeroLine)
{
    // Heights -1, 1, 1 on (0, 0), (2, 0), (0, 2): the zero line runs from (1, 0) to (0, 1).
    const TFlatPolygon cut = TriangleSide({0, 0}, {2, 0}, {0, 2}, -1, 1, 1, -1);
    const TFlatPolygon fill = TriangleSide({0, 0}, {2, 0}, {0, 2}, -1, 1, 1, 1);
    EXPECT_DOUBLE_EQ(bg::area(cut), 0.5);
    EXPECT_DOUBLE_EQ(bg::area(fill), 1.5);
    EXPECT_TRUE(TriangleSide({0, 0}, {2, 0}, {0, 2}, 1, 2, 3, -1).outer().empty());
}

}  // namespace
