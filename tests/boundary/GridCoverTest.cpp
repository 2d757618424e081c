// A boundary over a grid on the real engine: the squares it leaves whole keep their
// volumes to the bit, those it leaves out count for nothing, and clipped ones give the
// integral of their surface over the part inside, worked out here in closed form.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BoundaryCover.h"
#include "GridTestSupport.h"
#include "SiteBoundary.h"

namespace {

constexpr int Side = 10;
constexpr int Count = 4;

// Natural elevation 100 + 0.5 (j - 1) at node (i, j) and design 101: the height falls
// from +1 at the first column of nodes through 0 at the third to -1 at the fifth.
TTestGrid SlopedGrid(int mode)
{
    TTestGrid t = TTestGrid::Make(Count, Count, Side);
    for (int i = 1; i <= Count + 1; ++i)
        for (int j = 1; j <= Count + 1; ++j)
            t.Grid->SetNodeNatural(i, j, std::to_string(100 + 0.5 * (j - 1)));
    t.Grid->SetH0("101");
    for (int r = 1; r <= Count; ++r)
        for (int c = 1; c <= Count; ++c) t.Square(r, c).SetCalcMode(mode);
    t.Grid->CalculateAll();
    return t;
}

void Cover(TTestGrid& t, const TSiteBoundary& boundary)
{
    const TGridPlacement placement{0, 0, 0, Side};
    t.Grid->SetCover(
        std::make_shared<TBoundaryCover>(SiteAreaInGridUnits(boundary, placement), Count, Count));
    t.Grid->CalculateAll();
}

const TWorldRing WholeGrid{{0, 0}, {40, 0}, {40, -40}, {0, -40}};

TEST(GridCover, KeepOutOfOneSquareEqualsLeavingTheSquareOut)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        TTestGrid left = SlopedGrid(mode);
        left.Square(2, 3).SetNeedCalc(false);
        left.Grid->CalculateAll();

        TTestGrid kept = SlopedGrid(mode);
        Cover(kept, {WholeGrid, {{{20, -10}, {30, -10}, {30, -20}, {20, -20}}}});
        EXPECT_EQ(kept.Grid->ExcavationVolume(), left.Grid->ExcavationVolume());
        EXPECT_EQ(kept.Grid->FillingVolume(), left.Grid->FillingVolume());
        EXPECT_EQ(kept.Grid->Area(), left.Grid->Area());
        EXPECT_EQ(kept.Grid->Area(), 1500);
        for (int r = 1; r <= Count; ++r) {
            for (int c = 1; c <= Count; ++c) {
                if (r == 2 && c == 3)
                    continue;
                EXPECT_EQ(kept.Square(r, c).ExcavationVolume(),
                          left.Square(r, c).ExcavationVolume());
                EXPECT_EQ(kept.Square(r, c).FillingVolume(), left.Square(r, c).FillingVolume());
            }
        }
        EXPECT_EQ(kept.Square(2, 3).FillingVolume(), 0);
        EXPECT_EQ(kept.Square(2, 3).ExcavationVolume(), 0);
        EXPECT_EQ(kept.Field("FG2_3", "BoundaryCover")->AsInteger(), 2);
        EXPECT_EQ(kept.Field("FG2_3", "InsideArea")->AsFloat(), 0);
    }
}

TEST(GridCover, BoundaryAlongSquareEdgesKeepsWholeSquaresToTheBit)
{
    TTestGrid plain = SlopedGrid(0);
    TTestGrid edged = SlopedGrid(0);
    // Columns 1 … 3 of rows 1 … 4, and nothing of column 4.
    Cover(edged, {{{0, 0}, {30, 0}, {30, -40}, {0, -40}}, {}});
    TExactSum cut, fill;
    for (int r = 1; r <= Count; ++r) {
        for (int c = 1; c <= 3; ++c) {
            EXPECT_EQ(edged.Square(r, c).ExcavationVolume(), plain.Square(r, c).ExcavationVolume());
            EXPECT_EQ(edged.Square(r, c).FillingVolume(), plain.Square(r, c).FillingVolume());
            EXPECT_EQ(edged.Field(SquareName(r, c), "InsideArea")->AsFloat(), Side * Side);
        }
        EXPECT_EQ(edged.Square(r, 4).ExcavationVolume(), 0);
    }
    EXPECT_EQ(edged.Grid->Area(), 1200);
}

// The triangle below the diagonal from node (1, 1) to node (5, 5), over the height
// h = 1 - x / 2 (x in squares from the first column of nodes): at x the triangle spans
// 4 - x squares down, so the fill is 100 × the integral of (1 - x/2)(4 - x) from 0 to 2,
// 100 × 10/3, and the cut the same from 2 to 4, -100 × 2/3.
TEST(GridCover, DiagonalBoundaryOverAPlaneGivesTheIntegralOverTheTriangle)
{
    const TSiteBoundary lowerLeft{{{0, 0}, {40, -40}, {0, -40}}, {}};
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        TTestGrid t = SlopedGrid(mode);
        Cover(t, lowerLeft);
        EXPECT_NEAR(t.Grid->FillingVolume(), 1000.0 / 3, 1e-9);
        EXPECT_NEAR(t.Grid->ExcavationVolume(), -200.0 / 3, 1e-9);
        EXPECT_NEAR(t.Grid->Area(), 800, 1e-9);
        for (int k = 1; k <= Count; ++k) {
            EXPECT_EQ(t.Field(SquareName(k, k), "BoundaryCover")->AsInteger(), 1);
            EXPECT_NEAR(t.Field(SquareName(k, k), "InsideArea")->AsFloat(), 50, 1e-12);
        }
    }
    // A level height of 1.5 is halved exactly, whatever the mode.
    for (int mode : {0, 1, 2}) {
        TTestGrid level = TTestGrid::Make(Count, Count, Side);
        for (int i = 1; i <= Count + 1; ++i)
            for (int j = 1; j <= Count + 1; ++j) level.Grid->SetNodeNatural(i, j, "100");
        level.Grid->SetH0("101.5");
        for (int r = 1; r <= Count; ++r)
            for (int c = 1; c <= Count; ++c) level.Square(r, c).SetCalcMode(mode);
        Cover(level, lowerLeft);
        EXPECT_NEAR(level.Grid->FillingVolume(), 0.5 * 1600 * 1.5, 1e-9) << mode;
    }
}

TEST(GridCover, ChildrenOfAClippedSquareAddUpToTheClippedSquare)
{
    const TSiteBoundary boundary{{{3, -2}, {37, -6}, {24, -38}}, {}};
    TTestGrid whole = SlopedGrid(1);
    Cover(whole, boundary);
    TTestGrid divided = SlopedGrid(1);
    // Interpolated elevations are kept to the millimetre: these divisions keep the
    // plane exactly.
    divided.Square(2, 2).Subdivide(4, true);
    divided.Square(1, 3).Subdivide(2, true);
    // Children start in the four-corner mode, which is not exact for a plane that
    // changes sign.
    for (int c : {2, 3})
        divided.Grid->SquareAt(c == 2 ? 2 : 1, c)->ForEachChild([](TChildSquare& child) {
            child.SetCalcMode(1);
        });
    Cover(divided, boundary);
    EXPECT_NEAR(divided.Grid->FillingVolume(), whole.Grid->FillingVolume(), 1e-9);
    EXPECT_NEAR(divided.Grid->ExcavationVolume(), whole.Grid->ExcavationVolume(), 1e-9);
    EXPECT_NEAR(divided.Grid->Area(), whole.Grid->Area(), 1e-9);
    // Half the cross product of two sides.
    EXPECT_NEAR(whole.Grid->Area(), ((37 - 3) * (-38 + 2) - (24 - 3) * (-6 + 2)) / -2.0, 1e-9);
}

TEST(GridCover, SquaresOutsideNeedNoElevationsAndRemovingTheCoverRestoresAll)
{
    TTestGrid t = SlopedGrid(1);
    const double cut = t.Grid->ExcavationVolume(), fill = t.Grid->FillingVolume();
    for (int i = 1; i <= Count + 1; ++i) t.Grid->SetNodeNatural(i, Count + 1, "");
    t.Grid->CalculateAll();
    EXPECT_FALSE(t.Grid->UncomputedSquares().empty());
    Cover(t, {{{0, 0}, {30, 0}, {25, -40}, {0, -40}}, {}});
    EXPECT_TRUE(t.Grid->UncomputedSquares().empty());

    for (int i = 1; i <= Count + 1; ++i) t.Grid->SetNodeNatural(i, Count + 1, "102");
    t.Grid->SetCover(nullptr);
    t.Grid->CalculateAll();
    EXPECT_EQ(t.Grid->ExcavationVolume(), cut);
    EXPECT_EQ(t.Grid->FillingVolume(), fill);
    EXPECT_EQ(t.Grid->Area(), 1600);
    EXPECT_EQ(t.Field("FG1_4", "BoundaryCover")->AsInteger(), 0);
}

}  // namespace
