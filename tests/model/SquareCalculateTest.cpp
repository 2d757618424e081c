// Calculate and AverageNatural of squares and child squares on the real engine: the results
// written to the record, against values worked out by hand from the four-corner and
// triangular-prism formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "GridTestSupport.h"

namespace {

using THeights = std::array<int, 4>;  // construction heights at A, B, C, D

// Construction heights through the records: natural 100 everywhere and design 100 + h on
// each corner's own field, so nothing falls back to an H0.
void SetHeights(TSquareBase& square, const THeights& h)
{
    auto design = [](int v) { return std::to_string(100 + v); };
    TTestGrid::SetCorners(square, "100", "100", "100", "100");
    TTestGrid::SetCorners(square, design(h[0]), design(h[1]), design(h[2]), design(h[3]), false);
}

void SetField(TSquareBase& square, const std::string& name, double value)
{
    square.DataRecord()->FieldByName(name)->SetAsFloat(value);
}

// Results that Calculate must not touch when it stops early.
void PresetResults(TSquareBase& square)
{
    SetField(square, "ZeroPointAB", 3);
    SetField(square, "ZeroPointCB", 4);
    SetField(square, "ZeroPointCD", 5);
    SetField(square, "ZeroPointAD", 6);
    SetField(square, "ExcavationVolume", -7);
    SetField(square, "FillingVolume", 8);
    square.DataRecord()->FieldByName("CanCalc")->SetAsBoolean(true);
}

void ExpectNear(double actual, double expected)
{
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected)));
}

void ExpectZeroPoints(const TSquareBase& square, double ab, double cb, double cd, double ad)
{
    ExpectNear(square.ZeroPointAB(), ab);
    ExpectNear(square.ZeroPointCB(), cb);
    ExpectNear(square.ZeroPointCD(), cd);
    ExpectNear(square.ZeroPointAD(), ad);
}

void ExpectPresetZeroPoints(const TSquareBase& square)
{
    ExpectZeroPoints(square, 3, 4, 5, 6);
}

// A 1 x 2 grid of side 20: square (1, 1) on its own and square (1, 2) subdivided 2 x 2, so
// that child (1, 2, 1, 1) is a square of side 10 computed by the base rules.
class SquareCalculate : public testing::Test {
protected:
    void SetUp() override
    {
        T = TTestGrid::Make(1, 2, 20);
        T.Square(1, 2).Subdivide(2);
    }

    struct TTarget {
        const char* Name;
        TSquareBase* Square;
        double Side;
    };
    std::vector<TTarget> Targets()
    {
        return {{"square", &T.Square(1, 1), 20}, {"child", &T.Child(1, 2, 1, 1), 10}};
    }

    TTestGrid T;
};

// ---------------------------------------------------------------------------
// Complete squares in each mode. Values for a side of 20; both the zero points and the
// formulas scale with the side (distances by a, volumes by a squared).

struct TModeCase {
    const char* Name;
    THeights H;
    int Mode;
    std::array<double, 4> Zero;  // AB, CB, CD, AD
    double Cut;
    double Fill;
};

const TModeCase kModeCases[] = {
    // Case 1, one cut corner: b = 20/3, c = 4; fill (400 - 40/3) * 9 / 5, cut b c A / 6.
    {"OneCutCornerMode0", {-1, 2, 3, 4}, 0, {20.0 / 3, -1, -1, 4}, -40.0 / 9, 696},
    // Triangles ABC (m = 1/12) and ACD (m = 1/20), k = 200/3.
    {"OneCutCornerMode1", {-1, 2, 3, 4}, 1, {20.0 / 3, -1, -1, 4}, -80.0 / 9, 6080.0 / 9},
    // Triangles ABD (m = 1/15) and BCD (all fill, 9k).
    {"OneCutCornerMode2", {-1, 2, 3, 4}, 2, {20.0 / 3, -1, -1, 4}, -40.0 / 9, 8440.0 / 9},
    // Case 2, cut along AB.
    {"CutAlongABMode0", {-1, -1, 1, 1}, 0, {-1, 10, -1, 10}, -100, 100},
    // Zero at B found on AB and CB, kept on AB only; case 2 with c = 0.
    {"ZeroAtBMode0", {-1, 0, 1, 1}, 0, {20, -1, -1, 10}, -25, 150},
    // Two all-cut triangles of 3 * -2 * k each.
    {"AllCutMode2", {-2, -2, -2, -2}, 2, {-1, -1, -1, -1}, -800, 0},
};

TEST_F(SquareCalculate, CompleteSquareInEachModeStoresHandWorkedResults)
{
    for (const auto& c : kModeCases) {
        for (const auto& t : Targets()) {
            SCOPED_TRACE(std::string(c.Name) + " " + t.Name);
            SetHeights(*t.Square, c.H);
            t.Square->SetCalcMode(c.Mode);
            t.Square->DataRecord()->FieldByName("CanCalc")->SetAsBoolean(false);
            t.Square->Calculate();
            const double scale = t.Side / 20;
            EXPECT_TRUE(t.Square->CanCalc());
            ExpectZeroPoints(*t.Square, c.Zero[0] < 0 ? -1 : c.Zero[0] * scale,
                             c.Zero[1] < 0 ? -1 : c.Zero[1] * scale,
                             c.Zero[2] < 0 ? -1 : c.Zero[2] * scale,
                             c.Zero[3] < 0 ? -1 : c.Zero[3] * scale);
            ExpectNear(t.Square->ExcavationVolume(), c.Cut * scale * scale);
            ExpectNear(t.Square->FillingVolume(), c.Fill * scale * scale);
        }
    }
}

TEST_F(SquareCalculate, DecimalElevationsGiveExactHeights)
{
    // 100.3 - 99.3 is 1 in decimal but not in binary; heights 1, 1, 1, 1 fill exactly a²,
    // and a zero point at the middle of an edge needs equal magnitudes.
    TSquareBase& square = T.Square(1, 1);
    TTestGrid::SetCorners(square, "100.3", "99.1", "99.7", "100.9");
    TTestGrid::SetCorners(square, "99.3", "100.1", "100.7", "101.9", false);
    square.Calculate();
    EXPECT_EQ(square.ConstructHA(), "-1");
    ASSERT_TRUE(square.CanCalc());
    // Exact only when the magnitudes at A, B and D are exactly equal.
    EXPECT_EQ(square.ZeroPointAB(), 10);
    EXPECT_EQ(square.ZeroPointAD(), 10);
    EXPECT_EQ(square.ZeroPointCB(), -1);
    EXPECT_EQ(square.ZeroPointCD(), -1);
    ExpectNear(square.ExcavationVolume(), -50.0 / 3);
    ExpectNear(square.FillingVolume(), 210);
}

// ---------------------------------------------------------------------------
// Squares that cannot be computed.

TEST_F(SquareCalculate, MissingNaturalLeavesZeroPointsAndClearsVolumes)
{
    for (const auto& t : Targets()) {
        SCOPED_TRACE(t.Name);
        SetHeights(*t.Square, {-1, 2, 3, 4});
        t.Square->DataRecord()->FieldByName("NaturalHC")->SetNull(true);
        PresetResults(*t.Square);
        t.Square->Calculate();
        EXPECT_FALSE(t.Square->CanCalc());
        EXPECT_EQ(t.Square->ExcavationVolume(), 0);
        EXPECT_EQ(t.Square->FillingVolume(), 0);
        ExpectPresetZeroPoints(*t.Square);
    }
}

TEST_F(SquareCalculate, NoDesignElevationAnywhereIsNotComputableWithoutError)
{
    // One corner without a design of its own is enough when neither H0 is set.
    for (bool otherCornersDesigned : {false, true}) {
        for (const auto& t : Targets()) {
            SCOPED_TRACE(std::string(t.Name) + (otherCornersDesigned ? " partial" : " none"));
            TTestGrid::SetCorners(*t.Square, "10", "10", "10", "10");
            TTestGrid::SetCorners(*t.Square, otherCornersDesigned ? "11" : "",
                                  otherCornersDesigned ? "11" : "",
                                  otherCornersDesigned ? "11" : "", "", false);
            PresetResults(*t.Square);
            EXPECT_NO_THROW(t.Square->Calculate());
            EXPECT_FALSE(t.Square->CanCalc());
            EXPECT_EQ(t.Square->ExcavationVolume(), 0);
            EXPECT_EQ(t.Square->FillingVolume(), 0);
            ExpectPresetZeroPoints(*t.Square);
        }
    }
}

TEST_F(SquareCalculate, SaddleHasNoFourCornerSolutionButTrianglesComputeIt)
{
    for (const auto& t : Targets()) {
        SCOPED_TRACE(t.Name);
        const double scale = t.Side / 20;
        SetHeights(*t.Square, {-1, 1, -1, 1});
        PresetResults(*t.Square);
        t.Square->Calculate();
        EXPECT_FALSE(t.Square->CanCalc());
        EXPECT_EQ(t.Square->ExcavationVolume(), 0);
        EXPECT_EQ(t.Square->FillingVolume(), 0);
        // The zero points are stored even without volumes.
        ExpectZeroPoints(*t.Square, 10 * scale, 10 * scale, 10 * scale, 10 * scale);

        t.Square->SetCalcMode(1);
        t.Square->Calculate();
        EXPECT_TRUE(t.Square->CanCalc());
        ExpectZeroPoints(*t.Square, 10 * scale, 10 * scale, 10 * scale, 10 * scale);
        // Each triangle: fill k / 4, cut 5k / 4, k = a² / 6.
        ExpectNear(t.Square->ExcavationVolume(), -500.0 / 3 * scale * scale);
        ExpectNear(t.Square->FillingVolume(), 100.0 / 3 * scale * scale);
    }
}

TEST_F(SquareCalculate, OnlyCalcByUserKeepsZeroPointsAndReportsNoVolumes)
{
    for (const auto& t : Targets()) {
        SCOPED_TRACE(t.Name);
        const double scale = t.Side / 20;
        SetHeights(*t.Square, {-1, 2, 3, 4});
        PresetResults(*t.Square);
        t.Square->DataRecord()->FieldByName("CanCalc")->SetAsBoolean(false);
        t.Square->SetOnlyCalcByUser(true);
        t.Square->Calculate();
        EXPECT_TRUE(t.Square->CanCalc());
        ExpectZeroPoints(*t.Square, 20.0 / 3 * scale, -1, -1, 4 * scale);
        EXPECT_EQ(t.Square->ExcavationVolume(), 0);
        EXPECT_EQ(t.Square->FillingVolume(), 0);
    }
}

// ---------------------------------------------------------------------------
// Where the design elevation comes from: the corner's own, else the square's H0, else the
// project's.

struct TDesignCase {
    const char* Name;
    const char* ProjectH0;
    const char* OwnH0;
    const char* DesignA;  // the only corner with a design of its own
    std::array<int, 4> Heights;
};

const TDesignCase kDesignCases[] = {
    {"SquareH0", "", "10", "", {0, 1, 2, 3}},
    {"ProjectH0", "12", "", "", {2, 3, 4, 5}},
    {"SquareH0BeforeProject", "12", "10", "", {0, 1, 2, 3}},
    {"OwnDesignBeforeSquareH0", "12", "10", "11", {1, 1, 2, 3}},
};

TEST_F(SquareCalculate, DesignFallsBackToSquareThenProjectH0)
{
    for (const auto& c : kDesignCases) {
        for (const auto& t : Targets()) {
            SCOPED_TRACE(std::string(c.Name) + " " + t.Name);
            T.Grid->SetH0(c.ProjectH0);
            t.Square->SetH0(c.OwnH0);
            TTestGrid::SetCorners(*t.Square, "10", "9", "8", "7");
            TTestGrid::SetCorners(*t.Square, c.DesignA, "", "", "", false);
            t.Square->Calculate();
            ASSERT_TRUE(t.Square->CanCalc());
            // No negative height: case 0, fill a² (A + B + C + D) / 4.
            const auto& h = c.Heights;
            EXPECT_EQ(t.Square->ExcavationVolume(), 0);
            ExpectNear(t.Square->FillingVolume(),
                       t.Side * t.Side * (h[0] + h[1] + h[2] + h[3]) / 4);
            // A height of 0 at A lies on both AB and AD; only AD keeps it.
            ExpectZeroPoints(*t.Square, -1, -1, -1, h[0] == 0 ? 0 : -1);
        }
    }
}

TEST_F(SquareCalculate, ChildFallsBackToProjectH0NotToItsParent)
{
    T.Grid->SetH0("12");
    T.Square(1, 2).SetH0("10");
    TChildSquare& child = T.Child(1, 2, 2, 1);
    TTestGrid::SetCorners(child, "10", "9", "8", "7");
    TTestGrid::SetCorners(child, "", "", "", "", false);
    child.Calculate();
    ASSERT_TRUE(child.CanCalc());
    // Heights 2, 3, 4, 5 on a side of 10.
    ExpectNear(child.FillingVolume(), 100.0 * 14 / 4);
}

// ---------------------------------------------------------------------------
// Heights that are not numbers.

struct TBadTextCase {
    const char* Name;
    const char* Field;  // a square field, or "Project.H0"
    const char* Text;
};

const TBadTextCase kBadTextCases[] = {
    {"NaturalLetters", "NaturalHB", "abc"},
    {"NaturalLastCorner", "NaturalHD", "12,5"},
    {"DesignComma", "DesignHC", "1,5"},
    {"DesignTwoPoints", "DesignHA", "10.2.3"},
    {"SquareH0", "H0", "x1"},
    {"ProjectH0", "Project.H0", "nan"},
};

TEST_F(SquareCalculate, NonNumericElevationRaisesAndKeepsPreviousResults)
{
    for (const auto& c : kBadTextCases) {
        for (const auto& t : Targets()) {
            SCOPED_TRACE(std::string(c.Name) + " " + t.Name);
            const double scale = t.Side / 20;
            T.Grid->SetH0("");
            t.Square->SetH0("");
            SetHeights(*t.Square, {-1, 2, 3, 4});
            t.Square->SetCalcMode(0);
            t.Square->Calculate();
            ASSERT_TRUE(t.Square->CanCalc());
            // Marked not computable so that the raise is seen to set it again.
            t.Square->DataRecord()->FieldByName("CanCalc")->SetAsBoolean(false);

            if (std::string(c.Field) == "Project.H0") {
                // Reaches the corner only where no other design applies.
                t.Square->DataRecord()->FieldByName("DesignHB")->SetNull(true);
                T.Grid->SetH0(c.Text);
            } else if (std::string(c.Field) == "H0") {
                t.Square->DataRecord()->FieldByName("DesignHB")->SetNull(true);
                t.Square->SetH0(c.Text);
            } else {
                t.Square->DataRecord()->FieldByName(c.Field)->SetAsString(c.Text);
            }
            EXPECT_THROW(t.Square->Calculate(), EKDMException);
            EXPECT_TRUE(t.Square->CanCalc());
            ExpectZeroPoints(*t.Square, 20.0 / 3 * scale, -1, -1, 4 * scale);
            ExpectNear(t.Square->ExcavationVolume(), -40.0 / 9 * scale * scale);
            ExpectNear(t.Square->FillingVolume(), 696 * scale * scale);
        }
    }
}

// The message names the square, the corner's field and the value at fault, cut short,
// and tells a value too large for a number from one that is not a number.
TEST_F(SquareCalculate, FailedHeightNamesSquareFieldAndValue)
{
    const std::string huge = "1" + std::string(99999, '0');
    const struct {
        const char* Field;
        std::string Text;
        std::vector<std::string> Named;
    } cases[] = {
        {"DesignHA", "1" + std::string(400, '0'), {"DesignHA", "超出数值范围", "NaturalHA"}},
        {"DesignHC", huge, {"DesignHC", "100000 个字符", "超出数值范围"}},
        {"NaturalHB", "abc", {"NaturalHB", "\"abc\"", "不是有效的数字"}},
        {"H0", "x1", {"H0", "\"x1\"", "不是有效的数字"}},
    };
    for (const auto& c : cases) {
        for (const auto& t : Targets()) {
            SCOPED_TRACE(std::string(c.Field) + " " + t.Name);
            SetHeights(*t.Square, {-1, 2, 3, 4});
            if (std::string(c.Field) == "H0") {
                t.Square->DataRecord()->FieldByName("DesignHB")->SetNull(true);
                t.Square->SetH0(c.Text);
            } else {
                t.Square->DataRecord()->FieldByName(c.Field)->SetAsString(c.Text);
            }
            try {
                t.Square->Calculate();
                ADD_FAILURE() << "computed";
            } catch (const EKDMException& e) {
                const std::string message = e.what();
                EXPECT_NE(message.find(t.Square->Name()), std::string::npos) << message;
                for (const auto& part : c.Named)
                    EXPECT_NE(message.find(part), std::string::npos) << part << ": " << message;
                EXPECT_EQ(message.find("\"100\" 不是"), std::string::npos) << message;
                EXPECT_LT(message.size(), 400u);
            }
            t.Square->SetH0("");
        }
    }
}

// Calculate works the heights out itself; they must be the engine's ConstructHA … HD to
// the last bit, whatever form the elevations were typed in and wherever the design comes
// from.
TEST_F(SquareCalculate, HeightsAreTheEnginesConstructionHeights)
{
    struct TCase {
        const char* Natural[4];
        const char* Design[4];
        const char* SquareH0;
        const char* ProjectH0;
    };
    const TCase cases[] = {
        {{"10.2", "10.5", "9.875", "11"}, {"10.5", "10.2", "", ""}, "10.1", ""},
        {{" 12 ", "1.2e1", "120E-1", "12.000"}, {"", " ", "\t", ""}, "", " 11.25 "},
        {{"-0", "0", "0.0001", "-0.0001"}, {"0", "-0", "0", "0"}, "", ""},
        {{"123456789.123456789", "0.1", "0.2", "0.3"},
         {"123456790", "0.3", "0.1", ""},
         "",
         "0.30000000000000004"},
        {{"1.5E-3", "2.25", "1e2", "99.999999999999999999"}, {"", "", "", ""}, "100", "7"},
        {{"8848.86", "-10971", "0.5", "0.25"}, {"8848.861", "-10970.999", "0.75", "0.125"}, "", ""},
    };
    for (const TCase& c : cases) {
        for (auto& target : Targets()) {
            SCOPED_TRACE(std::string(target.Name) + " " + c.Natural[0]);
            TSquareBase& square = *target.Square;
            TTestGrid::SetCorners(square, c.Natural[0], c.Natural[1], c.Natural[2], c.Natural[3]);
            TTestGrid::SetCorners(square, c.Design[0], c.Design[1], c.Design[2], c.Design[3],
                                  false);
            square.SetH0(c.SquareH0);
            T.ProjectField("H0")->SetAsString(c.ProjectH0);
            for (int mode : {0, 1, 2}) {
                square.SetCalcMode(mode);
                square.Calculate();
                TSquareCalcRec rec;
                rec.HA = square.DataRecord()->FieldByName("ConstructHA")->AsFloat();
                rec.HB = square.DataRecord()->FieldByName("ConstructHB")->AsFloat();
                rec.HC = square.DataRecord()->FieldByName("ConstructHC")->AsFloat();
                rec.HD = square.DataRecord()->FieldByName("ConstructHD")->AsFloat();
                rec.SideLength = target.Side;
                rec.CalcMode = mode;
                ComputeSquareVolumes(rec);
                EXPECT_EQ(square.CanCalc(), !rec.NoSolution) << "mode " << mode;
                EXPECT_EQ(square.ZeroPointAB(), rec.ZeroPointAB) << "mode " << mode;
                EXPECT_EQ(square.ZeroPointCB(), rec.ZeroPointCB) << "mode " << mode;
                EXPECT_EQ(square.ZeroPointCD(), rec.ZeroPointCD) << "mode " << mode;
                EXPECT_EQ(square.ZeroPointAD(), rec.ZeroPointAD) << "mode " << mode;
                EXPECT_EQ(square.ExcavationVolume(), rec.ExcavationPart) << "mode " << mode;
                EXPECT_EQ(square.FillingVolume(), rec.FillingPart) << "mode " << mode;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Subdivided squares report their children.

class SquareCalculateSubdivided : public testing::Test {
protected:
    void SetUp() override
    {
        T = TTestGrid::Make(1, 1, 20);
        T.Square(1, 1).Subdivide(2);
    }

    // Stores results in the children as their own Calculate would have left them.
    void SetChildVolumes(const std::array<double, 4>& cuts, const std::array<double, 4>& fills)
    {
        for (int k = 0; k < 4; ++k) {
            TChildSquare& child = T.Child(1, 1, k / 2 + 1, k % 2 + 1);
            SetField(child, "ExcavationVolume", cuts[k]);
            SetField(child, "FillingVolume", fills[k]);
        }
    }

    TTestGrid T;
};

TEST_F(SquareCalculateSubdivided, SumsChildrenEvenWithoutItsOwnCornerD)
{
    TSingleSquare& square = T.Square(1, 1);
    SetHeights(square, {-1, 2, 3, 4});
    square.DataRecord()->FieldByName("NaturalHD")->SetNull(true);
    square.DataRecord()->FieldByName("CanCalc")->SetAsBoolean(false);
    SetChildVolumes({-5, -5, 0, -2.5}, {0, 1, 2, 3});
    // Whether a child counts plays no part in its parent's sum.
    T.Child(1, 1, 2, 2).SetNeedCalc(false);
    square.Calculate();
    EXPECT_TRUE(square.CanCalc());
    EXPECT_EQ(square.ExcavationVolume(), -12.5);
    EXPECT_EQ(square.FillingVolume(), 6);
}

TEST_F(SquareCalculateSubdivided, KeepsOwnZeroPointsButNotOwnVolumes)
{
    TSingleSquare& square = T.Square(1, 1);
    SetHeights(square, {-1, 2, 3, 4});
    SetChildVolumes({-1, 0, -2, 0}, {4, 5, 6, 7});
    square.Calculate();
    EXPECT_TRUE(square.CanCalc());
    // Its own corners would give cut -40/9 and fill 696.
    ExpectZeroPoints(square, 20.0 / 3, -1, -1, 4);
    EXPECT_EQ(square.ExcavationVolume(), -3);
    EXPECT_EQ(square.FillingVolume(), 22);
}

TEST_F(SquareCalculateSubdivided, SaddleCornersStillReportChildren)
{
    TSingleSquare& square = T.Square(1, 1);
    SetHeights(square, {-1, 1, -1, 1});
    SetChildVolumes({-1, -1, -1, -1}, {1, 1, 1, 1});
    square.Calculate();
    EXPECT_TRUE(square.CanCalc());
    EXPECT_EQ(square.ExcavationVolume(), -4);
    EXPECT_EQ(square.FillingVolume(), 4);
}

TEST_F(SquareCalculateSubdivided, OnlyCalcByUserReportsZero)
{
    TSingleSquare& square = T.Square(1, 1);
    SetChildVolumes({-5, -5, 0, -2.5}, {0, 1, 2, 3});
    square.SetOnlyCalcByUser(true);
    square.Calculate();
    EXPECT_TRUE(square.CanCalc());
    EXPECT_EQ(square.ExcavationVolume(), 0);
    EXPECT_EQ(square.FillingVolume(), 0);
}

// ---------------------------------------------------------------------------
// AverageNatural.

struct TAverageCase {
    const char* Name;
    std::array<const char*, 4> Naturals;
    std::optional<double> Average;
};

const TAverageCase kAverageCases[] = {
    {"AllEntered", {"10", "12", "13", "14"}, 12.25},
    // A corner not entered is no height of 0: the square has no mean.
    {"OneMissing", {"10", "12", "", "14"}, std::nullopt},
    {"OnlyA", {"8", "", "", ""}, std::nullopt},
    {"NoneEntered", {"", "", "", ""}, std::nullopt},
    {"NegativeAndDecimal", {"-1.5", "2.25", "0", "3.25"}, 1},
};

TEST_F(SquareCalculate, AverageNaturalNeedsAllFourCorners)
{
    for (const auto& c : kAverageCases) {
        for (const auto& t : Targets()) {
            SCOPED_TRACE(std::string(c.Name) + " " + t.Name);
            const auto& n = c.Naturals;
            TTestGrid::SetCorners(*t.Square, n[0], n[1], n[2], n[3]);
            EXPECT_EQ(t.Square->AverageNatural(), c.Average);
            TNaturalMean mean;
            t.Square->AddToNaturalMean(mean);
            EXPECT_EQ(mean.LeftOut, c.Average ? 0 : 1);
            EXPECT_EQ(mean.Weight, c.Average ? 1 : 0);
            EXPECT_EQ(mean.Sum.Value(), c.Average.value_or(0));
        }
    }
}

// A subdivided square adds its counted children with all corners entered, each weighing
// a quarter; its own corners take no part.
TEST_F(SquareCalculateSubdivided, NaturalMeanAddsCompleteCountedChildrenByTheirShare)
{
    TSingleSquare& square = T.Square(1, 1);
    TTestGrid::SetCorners(square, "100", "100", "100", "100");
    const char* averages[4] = {"10", "11", "12", "13"};
    for (int k = 0; k < 4; ++k) {
        const char* v = averages[k];
        TTestGrid::SetCorners(T.Child(1, 1, k / 2 + 1, k % 2 + 1), v, v, v, v);
    }
    auto meanOf = [&] {
        TNaturalMean mean;
        square.AddToNaturalMean(mean);
        return mean;
    };
    TNaturalMean all = meanOf();
    EXPECT_DOUBLE_EQ(all.Sum.Value() / all.Weight, 11.5);
    EXPECT_EQ(all.LeftOut, 0);

    T.Child(1, 1, 2, 2).SetNeedCalc(false);
    TNaturalMean three = meanOf();
    EXPECT_DOUBLE_EQ(three.Weight, 0.75);
    EXPECT_DOUBLE_EQ(three.Sum.Value() / three.Weight, 11);
    EXPECT_EQ(three.LeftOut, 0) << "a child not counted is not left out, it is excluded";

    T.Child(1, 1, 1, 2).DataRecord()->FieldByName("NaturalHA")->SetNull(true);
    TNaturalMean two = meanOf();
    EXPECT_DOUBLE_EQ(two.Weight, 0.5);
    EXPECT_DOUBLE_EQ(two.Sum.Value() / two.Weight, 11);
    EXPECT_EQ(two.LeftOut, 1);

    square.SetNeedCalc(false);
    TNaturalMean none = meanOf();
    EXPECT_EQ(none.Weight, 0);
    EXPECT_EQ(none.LeftOut, 0);
}

TEST(SquareCalculateSubdividedAverage, LargerSubdivisionWeighsEachChildANinth)
{
    TTestGrid t = TTestGrid::Make(1, 1, 30);
    TSingleSquare& square = t.Square(1, 1);
    square.Subdivide(3);
    // One child of nine entered, with a mean of 18; another with one corner only.
    TTestGrid::SetCorners(t.Child(1, 1, 2, 2), "16", "20", "18", "18");
    TTestGrid::SetCorners(t.Child(1, 1, 3, 3), "36", "", "", "");
    // Not counted: its 90 must not enter.
    TTestGrid::SetCorners(t.Child(1, 1, 1, 3), "90", "90", "90", "90");
    t.Child(1, 1, 1, 3).SetNeedCalc(false);
    TNaturalMean mean;
    square.AddToNaturalMean(mean);
    EXPECT_DOUBLE_EQ(mean.Weight, 1.0 / 9);
    EXPECT_DOUBLE_EQ(mean.Sum.Value() / mean.Weight, 18);
    // Every counted child but the complete one misses a natural elevation.
    EXPECT_EQ(mean.LeftOut, 7);
}

}  // namespace
