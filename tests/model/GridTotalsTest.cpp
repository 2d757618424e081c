// The project side of the grid on the real engine: project properties, the automatic
// design elevation, clearing the design elevations, recomputing the whole grid and the
// project totals the engine derives from the squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "GridTestSupport.h"

namespace {

// Heights through the record alone: natural 100 and design 100 + h at every corner.
void SetFlatHeight(TSquareBase& square, int h)
{
    const std::string design = std::to_string(100 + h);
    TTestGrid::SetCorners(square, "100", "100", "100", "100");
    TTestGrid::SetCorners(square, design, design, design, design, false);
}

void SetNaturals(TSquareBase& square, const std::string& value)
{
    TTestGrid::SetCorners(square, value, value, value, value);
}

// ---------------------------------------------------------------------------
// Project properties

TEST(GridTotalsProperties, ValuesReachTheirOwnFieldsAndReadBack)
{
    TTestGrid t = TTestGrid::Make(2, 2, 20);
    TSquareGrid& g = *t.Grid;
    g.SetH0("12.5");
    g.SetAutoH0(true);
    g.SetSideLength(25);
    g.SetExtraExcavationVolume(-31.5);
    g.SetExtraFillingVolume(42.25);
    g.SetCalcWithSoilComposition(true);
    // Distinct values, so that two properties sharing a field would show.
    g.SetPersentOfMud(0.1);
    g.SetPersentOfEarth(0.2);
    g.SetPersentOfFlabbyStone(0.3);
    g.SetPersentOfNormalStone(0.4);
    g.SetSavePath("/工程/场地 1.ewcdb");

    EXPECT_EQ(t.ProjectField("H0")->AsString(), "12.5");
    EXPECT_TRUE(t.ProjectField("AutoH0")->AsBoolean());
    EXPECT_EQ(t.ProjectField("SideLength")->AsInteger(), 25);
    EXPECT_EQ(t.ProjectField("ExtraExcavationVolume")->AsFloat(), -31.5);
    EXPECT_EQ(t.ProjectField("ExtraFillingVolume")->AsFloat(), 42.25);
    EXPECT_TRUE(t.ProjectField("CalcWithSoilComposition")->AsBoolean());
    EXPECT_EQ(t.ProjectField("PersentOfMud")->AsFloat(), 0.1);
    EXPECT_EQ(t.ProjectField("PersentOfEarth")->AsFloat(), 0.2);
    EXPECT_EQ(t.ProjectField("PersentOfFlabbyStone")->AsFloat(), 0.3);
    EXPECT_EQ(t.ProjectField("PersentOfNormalStone")->AsFloat(), 0.4);
    EXPECT_EQ(t.ProjectField("SavePath")->AsString(), "/工程/场地 1.ewcdb");

    // A grid built anew over the same records reads the same.
    auto reopened = t.Reopen();
    EXPECT_EQ(reopened->H0(), "12.5");
    EXPECT_TRUE(reopened->AutoH0());
    EXPECT_EQ(reopened->SideLength(), 25);
    EXPECT_EQ(reopened->ExtraExcavationVolume(), -31.5);
    EXPECT_EQ(reopened->ExtraFillingVolume(), 42.25);
    EXPECT_TRUE(reopened->CalcWithSoilComposition());
    EXPECT_EQ(reopened->PersentOfMud(), 0.1);
    EXPECT_EQ(reopened->PersentOfEarth(), 0.2);
    EXPECT_EQ(reopened->PersentOfFlabbyStone(), 0.3);
    EXPECT_EQ(reopened->PersentOfNormalStone(), 0.4);
    EXPECT_EQ(reopened->SavePath(), "/工程/场地 1.ewcdb");

    g.SetAutoH0(false);
    g.SetCalcWithSoilComposition(false);
    EXPECT_FALSE(reopened->AutoH0());
    EXPECT_FALSE(reopened->CalcWithSoilComposition());
}

TEST(GridTotalsProperties, SideLengthReachesSquaresAndChildren)
{
    TTestGrid t = TTestGrid::Make(1, 2, 20);
    t.Square(1, 2).Subdivide(4);
    t.Grid->SetSideLength(30);
    EXPECT_EQ(t.Grid->SideLength(), 30);
    EXPECT_EQ(t.Square(1, 1).SideLength(), 30);
    EXPECT_EQ(t.Child(1, 2, 3, 2).SideLength(), 7.5);
}

TEST(GridTotalsProperties, EmptyH0IsStoredAsEmptyField)
{
    TTestGrid t = TTestGrid::Make(1, 1, 20);
    t.Grid->SetH0("12.5");
    ASSERT_FALSE(t.ProjectField("H0")->IsNull());
    t.Grid->SetH0("");
    EXPECT_TRUE(t.ProjectField("H0")->IsNull());
    EXPECT_EQ(t.Grid->H0(), "");
    // Squares without an H0 of their own see it empty too.
    EXPECT_EQ(t.Square(1, 1).H0(), "");

    TTempFolder folder;
    const std::string file = folder.File("empty-h0.ewcdb");
    t.Save(file);
    TTestGrid loaded = TTestGrid::Load(file);
    EXPECT_TRUE(loaded.ProjectField("H0")->IsNull());
    EXPECT_EQ(loaded.Grid->H0(), "");
}

// ---------------------------------------------------------------------------
// ComputeAutoH0

// A 1 x 2 grid whose nodes give square (1, 1) the mean 10 and square (1, 2) the mean 12:
// columns of nodes at 9, 11 and 13.
class GridTotalsAutoH0 : public testing::Test {
protected:
    void SetUp() override
    {
        T = TTestGrid::Make(1, 2, 20);
        const char* columns[3] = {"9", "11", "13"};
        for (int i = 1; i <= 2; ++i) {
            for (int j = 1; j <= 3; ++j) T.Grid->SetNodeNatural(i, j, columns[j - 1]);
        }
        T.Grid->SetH0("7.5");
    }

    TTestGrid T;
};

TEST_F(GridTotalsAutoH0, AveragesCountedSquares)
{
    struct {
        bool First, Second;
        const char* H0;
    } cases[] = {
        {true, true, "11"},
        {true, false, "10"},
        {false, true, "12"},
        // Nothing to average: the previous H0 stays.
        {false, false, "7.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.First ? "1" : "0") + (c.Second ? "1" : "0"));
        T.Grid->SetH0("7.5");
        T.Square(1, 1).SetNeedCalc(c.First);
        T.Square(1, 2).SetNeedCalc(c.Second);
        T.Grid->ComputeAutoH0();
        EXPECT_EQ(T.Grid->H0(), c.H0);
    }
}

TEST_F(GridTotalsAutoH0, NoCountedSquareLeavesEmptyH0Empty)
{
    T.Grid->SetH0("");
    T.Square(1, 1).SetNeedCalc(false);
    T.Square(1, 2).SetNeedCalc(false);
    T.Grid->ComputeAutoH0();
    EXPECT_TRUE(T.ProjectField("H0")->IsNull());
    EXPECT_EQ(T.Grid->H0(), "");
}

TEST_F(GridTotalsAutoH0, SubdividedSquareGivesItsCountedChildrenByTheirShare)
{
    TSingleSquare& square = T.Square(1, 2);
    square.Subdivide(2);
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 2; ++j) SetNaturals(T.Child(1, 2, i, j), "8");
    }
    T.Child(1, 2, 2, 2).SetNeedCalc(false);
    EXPECT_EQ(T.Grid->ComputeAutoH0(), 0);
    // (10 + 3 / 4 * 8) / (1 + 3 / 4); the square's own corners (mean 12) no longer count.
    EXPECT_NEAR(std::stod(T.Grid->H0()), 16 / 1.75, 1e-12);

    square.SetNeedCalc(false);
    T.Grid->ComputeAutoH0();
    EXPECT_EQ(T.Grid->H0(), "10");
}

// Missing natural elevations are left out of the mean, never read as 0, and counted.
TEST(GridTotalsAutoH0Single, SquaresMissingANaturalAreLeftOutAndCounted)
{
    struct TCase {
        const char* Name;
        int Rows, Cols;
        std::vector<std::array<int, 2>> Nodes;  // nodes given a natural of 100
        const char* H0;
        std::int64_t LeftOut;
    };
    const TCase cases[] = {
        // One natural on a 2 x 2 grid: no square complete, H0 stays as it was.
        {"OneNode", 2, 2, {{1, 1}}, "7.5", 4},
        {"NoNaturals", 2, 2, {}, "7.5", 4},
        // Square (1, 1) complete, the other three not.
        {"OneComplete", 2, 2, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}, "100", 3},
        {"SingleCornerOfOne", 1, 1, {{1, 1}}, "7.5", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestGrid t = TTestGrid::Make(c.Rows, c.Cols, 20);
        t.Grid->SetH0("7.5");
        for (const auto& node : c.Nodes) t.Grid->SetNodeNatural(node[0], node[1], "100");
        EXPECT_EQ(t.Grid->ComputeAutoH0(), c.LeftOut);
        EXPECT_EQ(t.Grid->AutoH0LeftOut(), c.LeftOut);
        EXPECT_EQ(t.Grid->H0(), c.H0);
    }
}

// A fresh subdivision's children have only the parent's corners until their inner nodes
// are entered: they are left out rather than pulling the mean towards 0.
TEST(GridTotalsAutoH0Single, FreshSubdivisionDoesNotPullTheMeanDown)
{
    TTestGrid t = TTestGrid::Make(2, 2, 20);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) t.Grid->SetNodeNatural(i, j, std::to_string(10 + i));
    }
    t.Grid->ComputeAutoH0();
    EXPECT_EQ(t.Grid->H0(), "12");
    t.Square(1, 1).Subdivide(2);
    EXPECT_EQ(t.Grid->ComputeAutoH0(), 4);
    // Squares (1, 2), (2, 1), (2, 2): means 11.5, 12.5, 12.5.
    EXPECT_NEAR(std::stod(t.Grid->H0()), 36.5 / 3, 1e-12);
}

TEST(GridTotalsAutoH0Single, RepeatingAverageIsWrittenAsANumber)
{
    // Means 10, 10 and 11 give 31 / 3.
    TTestGrid t = TTestGrid::Make(1, 3, 20);
    SetNaturals(t.Square(1, 1), "10");
    SetNaturals(t.Square(1, 2), "10");
    SetNaturals(t.Square(1, 3), "11");
    t.Grid->ComputeAutoH0();
    const std::string h0 = t.Grid->H0();
    char* end = nullptr;
    const double value = std::strtod(h0.c_str(), &end);
    EXPECT_EQ(*end, '\0') << h0;
    EXPECT_NEAR(value, 31.0 / 3, 1e-12) << h0;
}

// ---------------------------------------------------------------------------
// ClearDesign

TEST(GridTotalsClearDesign, ProjectH0AppliesEverywhereAndNaturalsStay)
{
    TTestGrid t = TTestGrid::Make(2, 2, 20);
    TSquareGrid& g = *t.Grid;
    g.SetH0("20");
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) g.SetNodeNatural(i, j, "10");
    }
    // The centre node is a corner of all four squares.
    g.SetNodeDesign(2, 2, "15");
    g.SetNodeDesign(1, 3, "17");
    t.Square(1, 1).SetH0("14");
    t.Square(2, 2).Subdivide(2);
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 2; ++j) SetNaturals(t.Child(2, 2, i, j), "10");
    }
    // The middle node of the subdivision, shared by all four children.
    t.Child(2, 2, 1, 1).SetDesignHC("16");
    t.Child(2, 2, 2, 2).SetH0("13");

    ASSERT_EQ(t.Square(1, 1).DesignHC(), "15");
    ASSERT_EQ(t.Square(1, 1).DesignHA(), "14");
    ASSERT_EQ(t.Square(2, 2).DesignHA(), "15");
    ASSERT_EQ(t.Child(2, 2, 1, 1).DesignHA(), "15");
    ASSERT_EQ(t.Child(2, 2, 2, 2).DesignHA(), "16");
    ASSERT_EQ(t.Child(2, 2, 2, 2).DesignHC(), "13");

    g.ClearDesign();

    auto expectCleared = [](const TSquareBase& square) {
        SCOPED_TRACE(square.Name());
        EXPECT_EQ(square.DataRecord()->FieldByName("H0")->AsString(), "");
        EXPECT_EQ(square.H0(), "20");
        for (TCorner corner : {cnA, cnB, cnC, cnD}) {
            EXPECT_EQ(square.StoredDesignH(corner), "");
            EXPECT_EQ(square.DesignH(corner), "20");
            EXPECT_EQ(square.NaturalH(corner), "10");
        }
    };
    for (int r = 1; r <= 2; ++r) {
        for (int c = 1; c <= 2; ++c) expectCleared(t.Square(r, c));
    }
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 2; ++j) expectCleared(t.Child(2, 2, i, j));
    }
    EXPECT_EQ(g.H0(), "20");

    // Heights of 10 everywhere: a² * 40 / 4 for each square, children of side 10 included.
    g.CalculateAll();
    for (int r = 1; r <= 2; ++r) {
        for (int c = 1; c <= 2; ++c) {
            SCOPED_TRACE(t.Square(r, c).Name());
            EXPECT_EQ(t.Square(r, c).FillingVolume(), 4000);
            EXPECT_EQ(t.Square(r, c).ExcavationVolume(), 0);
        }
    }
    EXPECT_EQ(t.Child(2, 2, 2, 2).FillingVolume(), 1000);
}

// ---------------------------------------------------------------------------
// CalculateAll

TEST(GridTotalsCalculateAll, ChildrenAreComputedBeforeTheirSquare)
{
    TTestGrid t = TTestGrid::Make(1, 1, 20);
    TSingleSquare& square = t.Square(1, 1);
    square.Subdivide(2);
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 2; ++j) SetFlatHeight(t.Child(1, 1, i, j), 1);
    }
    t.Grid->CalculateAll();
    ASSERT_EQ(square.FillingVolume(), 400);
    ASSERT_EQ(square.ExcavationVolume(), 0);

    // New heights without a recomputation: the children's stored results are now stale.
    const int heights[4] = {1, 2, 3, -2};
    for (int k = 0; k < 4; ++k) SetFlatHeight(t.Child(1, 1, k / 2 + 1, k % 2 + 1), heights[k]);
    t.Grid->CalculateAll();

    // A flat child of side 10 and height h holds 100 h.
    double cut = 0, fill = 0;
    for (int k = 0; k < 4; ++k) {
        TChildSquare& child = t.Child(1, 1, k / 2 + 1, k % 2 + 1);
        SCOPED_TRACE(child.Name());
        const double expected = 100.0 * heights[k];
        EXPECT_EQ(child.FillingVolume(), std::max(expected, 0.0));
        EXPECT_EQ(child.ExcavationVolume(), std::min(expected, 0.0));
        cut += child.ExcavationVolume();
        fill += child.FillingVolume();
    }
    EXPECT_EQ(square.ExcavationVolume(), cut);
    EXPECT_EQ(square.FillingVolume(), fill);
    EXPECT_EQ(square.ExcavationVolume(), -200);
    EXPECT_EQ(square.FillingVolume(), 600);
}

// Elevations in hundredths of a metre, as exact decimal text.
std::string Hundredths(long v)
{
    const long a = std::labs(v);
    std::string frac = std::to_string(a % 100);
    if (frac.size() < 2)
        frac = "0" + frac;
    return (v < 0 ? "-" : "") + std::to_string(a / 100) + "." + frac;
}

// A 4 x 5 grid of side 20 with heights of both signs, nodes without a design
// that fall back to the project's H0, and every calculation mode.
class GridTotalsLargeGrid : public testing::Test {
protected:
    static constexpr int Rows = 4, Cols = 5, Side = 20;

    static long Natural(int i, int j) { return 10000 + 37 * i * j - 53 * i + 29 * j; }
    static bool HasDesign(int i, int j) { return (i * j) % 5 != 0; }
    static long OwnHeight(int i, int j)
    {
        return ((7 * i + 13 * j) % 11 - 5) * 25 + ((i + j) % 3) * 7 - 7;
    }
    static int Mode(int r, int c) { return (r + 2 * c) % 3; }

    void SetUp() override
    {
        T = TTestGrid::Make(Rows, Cols, Side);
        for (int i = 1; i <= Rows + 1; ++i) {
            for (int j = 1; j <= Cols + 1; ++j) {
                T.Grid->SetNodeNatural(i, j, Hundredths(Natural(i, j)));
                T.Grid->SetNodeDesign(
                    i, j, HasDesign(i, j) ? Hundredths(Natural(i, j) + OwnHeight(i, j)) : "");
            }
        }
        for (int r = 1; r <= Rows; ++r) {
            for (int c = 1; c <= Cols; ++c) T.Square(r, c).SetCalcMode(Mode(r, c));
        }
    }

    // The construction height at a node, from the elevations the test itself set.
    static double Height(int i, int j, long projectH0)
    {
        const long design = HasDesign(i, j) ? Natural(i, j) + OwnHeight(i, j) : projectH0;
        return static_cast<double>(design - Natural(i, j)) / 100;
    }

    TTestGrid T;
};

TEST_F(GridTotalsLargeGrid, EverySquareMatchesTheFormulas)
{
    int noSolutions = 0;
    // A second H0 changes the nodes that fall back to it; nothing may stay from the first.
    for (long h0 : {10150L, 10025L}) {
        SCOPED_TRACE(Hundredths(h0));
        T.Grid->SetH0(Hundredths(h0));
        T.Grid->CalculateAll();
        double cut = 0, fill = 0;
        for (int r = 1; r <= Rows; ++r) {
            for (int c = 1; c <= Cols; ++c) {
                TSingleSquare& square = T.Square(r, c);
                SCOPED_TRACE(square.Name());
                TSquareCalcRec rec;
                rec.HA = Height(r, c, h0);
                rec.HB = Height(r, c + 1, h0);
                rec.HC = Height(r + 1, c + 1, h0);
                rec.HD = Height(r + 1, c, h0);
                rec.SideLength = Side;
                rec.CalcMode = Mode(r, c);
                ComputeSquareVolumes(rec);
                noSolutions += rec.NoSolution;
                EXPECT_EQ(square.CanCalc(), !rec.NoSolution);
                EXPECT_DOUBLE_EQ(square.ZeroPointAB(), rec.ZeroPointAB);
                EXPECT_DOUBLE_EQ(square.ZeroPointCB(), rec.ZeroPointCB);
                EXPECT_DOUBLE_EQ(square.ZeroPointCD(), rec.ZeroPointCD);
                EXPECT_DOUBLE_EQ(square.ZeroPointAD(), rec.ZeroPointAD);
                EXPECT_DOUBLE_EQ(square.ExcavationVolume(),
                                 rec.NoSolution ? 0 : rec.ExcavationPart);
                EXPECT_DOUBLE_EQ(square.FillingVolume(), rec.NoSolution ? 0 : rec.FillingPart);
                if (!rec.NoSolution) {
                    cut += rec.ExcavationPart;
                    fill += rec.FillingPart;
                }
            }
        }
        EXPECT_LT(cut, 0);
        EXPECT_GT(fill, 0);
        EXPECT_NEAR(T.Grid->ExcavationVolume(), cut, 1e-9 * std::fabs(cut));
        EXPECT_NEAR(T.Grid->FillingVolume(), fill, 1e-9 * fill);
        EXPECT_EQ(T.Grid->Area(), Rows * Cols * Side * Side);
    }
    // The grid is meant to hold a saddle in the four-corner mode as well.
    EXPECT_GT(noSolutions, 0);
}

// ---------------------------------------------------------------------------
// Project totals

// A 1 x 3 grid of side 10 with flat heights 1, -2 and 3: fills 100 and 300, cut -200.
class GridTotalsProject : public testing::Test {
protected:
    void SetUp() override
    {
        T = TTestGrid::Make(1, 3, 10);
        SetFlatHeight(T.Square(1, 1), 1);
        SetFlatHeight(T.Square(1, 2), -2);
        SetFlatHeight(T.Square(1, 3), 3);
    }

    void ExpectTotals(double cut, double fill, double area)
    {
        EXPECT_EQ(T.Grid->ExcavationVolume(), cut);
        EXPECT_EQ(T.Grid->FillingVolume(), fill);
        EXPECT_EQ(T.Grid->Area(), area);
    }

    TTestGrid T;
};

TEST_F(GridTotalsProject, EmptyGridHasNoVolumes)
{
    T = TTestGrid::Make(2, 3, 10);
    T.Grid->CalculateAll();
    ExpectTotals(0, 0, 600);
}

TEST_F(GridTotalsProject, SumsCountedSquares)
{
    T.Grid->CalculateAll();
    ExpectTotals(-200, 400, 300);
}

TEST_F(GridTotalsProject, SquareNotCountedTakesNoPart)
{
    T.Square(1, 3).SetNeedCalc(false);
    T.Square(1, 3).SetExtraExcavationVolume(50);
    T.Square(1, 3).SetExtraFillingVolume(60);
    T.Grid->CalculateAll();
    ExpectTotals(-200, 100, 200);
    // Counted again, with its extras.
    T.Square(1, 3).SetNeedCalc(true);
    ExpectTotals(-250, 460, 300);
}

TEST_F(GridTotalsProject, ExtraVolumesCountWithTheirSignAsTyped)
{
    // Extras typed with either sign still add to the magnitude of their total.
    T.Square(1, 1).SetExtraExcavationVolume(30);
    T.Square(1, 1).SetExtraFillingVolume(-40);
    // Only its extras count.
    T.Square(1, 3).SetOnlyCalcByUser(true);
    T.Square(1, 3).SetExtraExcavationVolume(-11);
    T.Square(1, 3).SetExtraFillingVolume(13);
    T.Grid->SetExtraExcavationVolume(-5);
    T.Grid->SetExtraFillingVolume(7);
    T.Grid->CalculateAll();
    EXPECT_EQ(T.Square(1, 3).FillingVolume(), 0);
    ExpectTotals(-(30 + 200 + 11 + 5), 100 + 40 + 13 + 7, 300);
}

TEST_F(GridTotalsProject, TotalsFollowSideLength)
{
    T.Grid->SetSideLength(20);
    T.Grid->CalculateAll();
    ExpectTotals(-800, 1600, 1200);
}

TEST(GridTotalsProjectSubdivided, ChildrenAndTheirExtrasCountWhenTheParentCounts)
{
    TTestGrid t = TTestGrid::Make(1, 2, 20);
    SetFlatHeight(t.Square(1, 1), 1);  // fill 400
    TSingleSquare& square = t.Square(1, 2);
    square.Subdivide(2);
    // Children of side 10: fills 100 and 200, cuts -100 and -300.
    const int heights[4] = {1, -1, 2, -3};
    for (int k = 0; k < 4; ++k) SetFlatHeight(t.Child(1, 2, k / 2 + 1, k % 2 + 1), heights[k]);
    t.Child(1, 2, 1, 1).SetExtraExcavationVolume(12);
    t.Child(1, 2, 1, 1).SetExtraFillingVolume(8);
    // A child's own switch does not keep its extras out; only its parent's does.
    t.Child(1, 2, 2, 2).SetNeedCalc(false);
    t.Child(1, 2, 2, 2).SetExtraFillingVolume(5);
    square.SetExtraExcavationVolume(4);
    t.Grid->CalculateAll();

    EXPECT_EQ(square.ExcavationVolume(), -400);
    EXPECT_EQ(square.FillingVolume(), 300);
    EXPECT_EQ(t.Grid->ExcavationVolume(), -(400 + 4 + 12));
    EXPECT_EQ(t.Grid->FillingVolume(), 400 + 300 + 8 + 5);
    EXPECT_EQ(t.Grid->Area(), 800);

    square.SetNeedCalc(false);
    EXPECT_EQ(t.Grid->ExcavationVolume(), 0);
    EXPECT_EQ(t.Grid->FillingVolume(), 400);
    EXPECT_EQ(t.Grid->Area(), 400);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Squares that count as 0, and the saddles the project may compute by prisms

TEST(GridTotalsUncomputed, SaddleIsListedUnlessTheProjectComputesItByPrisms)
{
    // Heights +1, -1, +1, -1 around the square: a saddle.
    auto saddle = [](TTestGrid& t) {
        t.Grid->SetH0("100");
        TTestGrid::SetCorners(t.Square(1, 1), "99", "101", "99", "101");
    };
    TTestGrid t = TTestGrid::Make(1, 2, 10);
    saddle(t);
    TTestGrid::SetCorners(t.Square(1, 2), "", "100", "100", "");
    t.Grid->CalculateAll();
    ASSERT_FALSE(t.Grid->SaddleByPrisms()) << "off unless asked, so old totals stay";
    auto uncomputed = t.Grid->UncomputedSquares();
    ASSERT_EQ(uncomputed.size(), 2u);
    EXPECT_EQ(uncomputed[0], &t.Square(1, 1));
    EXPECT_NE(uncomputed[0]->UncomputedReason().find("三棱柱法"), std::string::npos);
    EXPECT_EQ(uncomputed[1]->UncomputedReason(), "角点 AD 缺少自然标高");
    EXPECT_EQ(t.Square(1, 1).ExcavationVolume(), 0);

    // The same square set to prisms along A–C by hand gives the figures to expect.
    TTestGrid byHand = TTestGrid::Make(1, 1, 10);
    saddle(byHand);
    byHand.Square(1, 1).SetCalcMode(1);
    byHand.Grid->CalculateAll();
    ASSERT_TRUE(byHand.Square(1, 1).CanCalc());
    ASSERT_LT(byHand.Square(1, 1).ExcavationVolume(), 0);

    t.Grid->SetSaddleByPrisms(true);
    t.Grid->CalculateAll();
    EXPECT_TRUE(t.Square(1, 1).CanCalc());
    EXPECT_EQ(t.Square(1, 1).CalcMode(), 0) << "the square's own method is left as it was";
    EXPECT_EQ(t.Square(1, 1).ExcavationVolume(), byHand.Square(1, 1).ExcavationVolume());
    EXPECT_EQ(t.Square(1, 1).FillingVolume(), byHand.Square(1, 1).FillingVolume());
    EXPECT_EQ(t.Grid->UncomputedSquares().size(), 1u);

    // Squares out of the totals, or counting only their extra volumes, are not listed.
    t.Square(1, 2).SetOnlyCalcByUser(true);
    EXPECT_TRUE(t.Grid->UncomputedSquares().empty());
    t.Square(1, 2).SetOnlyCalcByUser(false);
    t.Square(1, 2).SetNeedCalc(false);
    EXPECT_TRUE(t.Grid->UncomputedSquares().empty());

    TTempFolder folder;
    const std::string file = folder.File("saddle.ewcdb");
    t.Save(file);
    EXPECT_TRUE(TTestGrid::Load(file).Grid->SaddleByPrisms());
}

}  // namespace
