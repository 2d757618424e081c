/*
 * Checks the text shown for results: FormatThreeDecimals rounds a double to exactly three
 * decimals, and ResultLabelsOf turns a calculated grid's cut, fill, area, H0 and slope volumes
 * into those strings. Volumes are shown as magnitudes, whatever their sign.
 */
#include "ResultLabels.h"

#include <gtest/gtest.h>

#include "GridTestSupport.h"

namespace {

TEST(ResultLabels, ThreeDecimalsAlways)
{
    // As the -0.0004 case shows, a negative that rounds to zero loses its minus sign.
    struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0, "0.000"},
        {0.5, "0.500"},
        {906.6666666666666, "906.667"},
        {-0.0004, "0.000"},
        {-12.3456, "-12.346"},
        {1234567.0, "1234567.000"},
        {0.0625, "0.062"},  // the double is exactly 0.0625: halves go to even
        {1e20, "100000000000000000000.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatThreeDecimals(c.Value), c.Text) << c.Value;
}

TEST(ResultLabels, AbsoluteVolumesAreaAndH0WithThreeDecimals)
{
    auto t = TTestGrid::Make(1, 2, 10);
    t.Grid->SetH0("10.50");
    TTestGrid::SetCorners(t.Square(1, 1), "11", "11", "11", "11");
    TTestGrid::SetCorners(t.Square(1, 2), "10", "10", "10", "10");
    // Heights of +0.5 and -0.5 on squares of side 10 give a fill of 50 and a cut of -50, and the
    // cut is shown without its sign.
    t.Grid->CalculateAll();
    TResultLabels labels = ResultLabelsOf(*t.Grid);
    EXPECT_EQ(labels.Excavation, "50.000");
    EXPECT_EQ(labels.Filling, "50.000");
    // Unlike the other labels, the area has no decimals.
    EXPECT_EQ(labels.Area, "200");
    EXPECT_EQ(labels.H0, "10.500");
    // No slopes, no slope labels; with slopes, their volumes as the project keeps them.
    EXPECT_EQ(labels.SlopeExcavation, "");
    EXPECT_EQ(labels.SlopeFilling, "");
    // Setting SlopeFill is what brings the slope labels in here.
    t.ProjectField("SlopeFill")->SetAsFloat(1.5);
    t.ProjectField("SlopeExcavationVolume")->SetAsFloat(-12.3456);
    t.ProjectField("SlopeFillingVolume")->SetAsFloat(7);
    labels = ResultLabelsOf(*t.Grid);
    EXPECT_EQ(labels.SlopeExcavation, "12.346");
    EXPECT_EQ(labels.SlopeFilling, "7.000");

    // The stored H0 text is read as a number and rounded, and an empty H0 gives an empty label.
    for (auto [stored, shown] : {std::pair{"99.9908864777778", "99.991"},
                                 {"", ""},
                                 {"-0.0004", "0.000"},
                                 {"7", "7.000"}}) {
        t.Grid->SetH0(stored);
        EXPECT_EQ(ResultLabelsOf(*t.Grid).H0, shown) << stored;
    }
}

}  // namespace
