// The map range kept up to date square by square gives what sorting the whole sample
// again gives, after edits of single squares and of all of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CutFillColourMap.h"
#include "CutFillRange.h"
#include "GridTestSupport.h"

namespace {

double SortedRange(const TSquareGrid& grid, int maxSquares, double share)
{
    std::vector<double> heights = SampleConstructionHeights(grid, maxSquares);
    return RobustMapRange(heights, share);
}

// Naturals around the design elevation 10, from -1.2 m to +1.5 m of height, one square
// in ten without naturals.
void Survey(TTestGrid& grid)
{
    grid.Grid->SetH0("10");
    for (int r = 1; r <= grid.Grid->RowCount(); ++r)
        for (int c = 1; c <= grid.Grid->ColCount(); ++c) {
            if ((r * 7 + c) % 10 == 0)
                continue;
            auto natural = [&](int k) {
                return std::to_string(8.5 + ((r * 31 + c * 17 + k * 5) % 28) / 10.0);
            };
            TTestGrid::SetCorners(grid.Square(r, c), natural(0), natural(1), natural(2),
                                  natural(3));
        }
}

TEST(CutFillRange, FollowsEditsOfSingleSquaresAsASortOfTheSampleWould)
{
    TTestGrid grid = TTestGrid::Make(12, 10);
    Survey(grid);
    // Every square, and one square in seven.
    for (int maxSquares : {1000, 17}) {
        SCOPED_TRACE(testing::Message() << "sample of " << maxSquares);
        TCutFillRange range(*grid.Grid, maxSquares);
        for (double share : {0.0, 0.5, 0.98, 1.0})
            EXPECT_DOUBLE_EQ(range.Range(share), SortedRange(*grid.Grid, maxSquares, share))
                << share;
        // An outlier in a square of the sample moves only the range of every height; its
        // removal brings the range back.
        struct TEdit {
            int Row, Col;
            std::string Natural;
        };
        for (const TEdit& edit :
             {TEdit{1, 1, "-30"}, {3, 5, "10.0001"}, {1, 1, "9.5"}, {12, 10, "33"}, {12, 10, ""}}) {
            TTestGrid::SetCorners(grid.Square(edit.Row, edit.Col), edit.Natural, "9", "9", "9");
            range.SquareChanged(edit.Row, edit.Col);
            for (double share : {0.5, 0.98, 1.0})
                EXPECT_DOUBLE_EQ(range.Range(share), SortedRange(*grid.Grid, maxSquares, share))
                    << edit.Row << "," << edit.Col << " " << edit.Natural << " at " << share;
        }
        // All squares changed at once.
        grid.Grid->SetH0("12");
        range.Invalidate();
        EXPECT_DOUBLE_EQ(range.Range(), SortedRange(*grid.Grid, maxSquares, 0.98));
        grid.Grid->SetH0("10");
    }
}

TEST(CutFillRange, AGridWithoutHeightsOrWithZerosOnlyHasARangeOfOneMetre)
{
    TTestGrid grid = TTestGrid::Make(3, 3);
    grid.Grid->SetH0("10");
    TCutFillRange range(*grid.Grid);
    EXPECT_DOUBLE_EQ(range.Range(), 1);
    TTestGrid::SetCorners(grid.Square(2, 2), "10", "10", "10", "10");
    range.SquareChanged(2, 2);
    EXPECT_DOUBLE_EQ(range.Range(), 1);
    // Tiny and huge heights take the ranges RobustMapRange gives them.
    TTestGrid::SetCorners(grid.Square(2, 2), "9.9999997", "9.9999997", "9.9999997", "9.9999997");
    range.SquareChanged(2, 2);
    EXPECT_DOUBLE_EQ(range.Range(), SortedRange(*grid.Grid, 250000, 0.98));
    TTestGrid::SetCorners(grid.Square(2, 2), "-4000", "-4000", "-4000", "-4000");
    range.SquareChanged(2, 2);
    EXPECT_DOUBLE_EQ(range.Range(), 5000);
    // Squares outside the grid change nothing.
    range.SquareChanged(0, 2);
    range.SquareChanged(4, 1);
    range.SquareChanged(1, 9);
    EXPECT_DOUBLE_EQ(range.Range(), 5000);
}

}  // namespace
