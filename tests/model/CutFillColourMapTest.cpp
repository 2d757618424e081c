// The cut/fill map's colours and range: white at zero, warm for cut (negative heights),
// cool for fill, the end colours beyond the range, a range that ignores a few outliers
// and is a round number for the legend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "CutFillColourMap.h"
#include "GridTestSupport.h"

namespace {

bool Warm(TMapColour c)
{
    return c.R > c.B + 25;
}
bool Cool(TMapColour c)
{
    return c.B > c.R + 25;
}

TEST(CutFillColourMap, ColoursFollowTheSignAndSizeOfTheHeight)
{
    const TMapColour white{255, 255, 255};
    EXPECT_EQ(CutFillColour(0, 2), white);
    EXPECT_EQ(CutFillColour(-0.0, 2), white);
    struct TCase {
        double Height;
        bool Cut;
    };
    for (const TCase& c : {TCase{-2, true}, {-1, true}, {-0.5, true}, {0.5, false}, {1, false},
                           {2, false}}) {
        const TMapColour colour = CutFillColour(c.Height, 2);
        EXPECT_EQ(Warm(colour), c.Cut) << c.Height;
        EXPECT_EQ(Cool(colour), !c.Cut) << c.Height;
    }
    // Deeper is stronger on both sides: further from white.
    auto distance = [&](TMapColour c) { return 3 * 255 - c.R - c.G - c.B; };
    for (double sign : {-1.0, 1.0}) {
        int last = 0;
        for (double h : {0.25, 0.5, 1.0, 1.5, 2.0}) {
            const int d = distance(CutFillColour(sign * h, 2));
            EXPECT_GT(d, last) << sign * h;
            last = d;
        }
        // Beyond the range the end colour, and the range scales the heights.
        EXPECT_EQ(CutFillColour(sign * 7, 2), CutFillColour(sign * 2, 2));
        EXPECT_EQ(CutFillColour(sign * 0.5, 1), CutFillColour(sign * 1, 2));
    }
    // A range that is not positive counts as 1 m; a height that is no number is white.
    EXPECT_EQ(CutFillColour(-0.5, 0), CutFillColour(-0.5, 1));
    EXPECT_EQ(CutFillColour(-0.5, -3), CutFillColour(-0.5, 1));
    EXPECT_EQ(CutFillColour(std::numeric_limits<double>::quiet_NaN(), 1), white);
}

TEST(CutFillColourMap, NiceRangesAreOneTwoTwoAndAHalfOrFiveTimesAPowerOfTen)
{
    struct TCase {
        double Value, Nice;
    };
    for (const TCase& c : {TCase{0.3, 0.5}, {0.25, 0.25}, {0.26, 0.5}, {1, 1}, {1.01, 2},
                           {2.4, 2.5}, {3, 5}, {7.3, 10}, {0.0123, 0.02}, {1234, 2000},
                           {0, 1}, {-5, 1}, {std::numeric_limits<double>::infinity(), 1}})
        EXPECT_DOUBLE_EQ(NiceMapRange(c.Value), c.Nice) << c.Value;
}

TEST(CutFillColourMap, TheRangeIgnoresAFewOutliers)
{
    // 100 heights within ±0.9 m and one of -40 m: the range stays 1 m.
    std::vector<double> heights;
    for (int i = 0; i < 100; ++i) heights.push_back((i % 2 ? 1 : -1) * 0.009 * i);
    heights.push_back(-40);
    std::vector<double> copy = heights;
    EXPECT_DOUBLE_EQ(RobustMapRange(copy), 1);
    // With every height counted the outlier sets it.
    copy = heights;
    EXPECT_DOUBLE_EQ(RobustMapRange(copy, 1.0), 50);
    std::vector<double> none;
    EXPECT_DOUBLE_EQ(RobustMapRange(none), 1);
    std::vector<double> zeros(10, 0.0);
    EXPECT_DOUBLE_EQ(RobustMapRange(zeros), 1);
}

TEST(CutFillColourMap, HeightsAreSampledFromTheSquaresThatHaveThem)
{
    TTestGrid grid = TTestGrid::Make(2, 3);
    grid.Grid->SetH0("10");
    // One square with four naturals: heights 10 - natural at its corners.
    TTestGrid::SetCorners(grid.Square(2, 2), "9", "11", "10.5", "12");
    std::vector<double> heights = SampleConstructionHeights(*grid.Grid);
    std::sort(heights.begin(), heights.end());
    ASSERT_EQ(heights.size(), 4u) << "only that square has heights";
    EXPECT_DOUBLE_EQ(heights.front(), -2);
    EXPECT_DOUBLE_EQ(heights.back(), 1);
    EXPECT_NE(std::find(heights.begin(), heights.end(), -0.5), heights.end());
    // A sample of one square in six still reads a square's four corners at most.
    EXPECT_LE(SampleConstructionHeights(*grid.Grid, 1).size(), 4u);
}

}  // namespace
