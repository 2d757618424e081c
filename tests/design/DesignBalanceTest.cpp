// The earthwork balance against shifts worked out here: natural ground that rises evenly
// along the columns, for which the prisms of every method give the exact volume of the
// wedges on either side of the zero line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DecimalText.h"
#include "DesignBalance.h"
#include "DesignSolution.h"
#include "EarthworkSnapshot.h"
#include "GridTestSupport.h"

namespace {

// Rows x 3 squares of 10 m on ground z = 100 + K x (x along the columns, 30 m in all), under
// a level design 5 m above the highest ground: before the balance every square is fill.
constexpr int Cols = 3, Side = 10;
constexpr double Length = Cols * Side, K = 0.1;

struct TBalanceCase {
    const char* Name;
    int Mode;
    double KsFinal = 1;
    double Import = 0, Export = 0;
    double ExtraCut = 0, ExtraFill = 0;  // on the project
    double SquareExtraFill = 0;          // on a counted square
    bool Subdivide = false;              // square (1, 2) into 2 x 2, its middle interpolated
    bool ExcludeLastRow = false;         // a third row, left out of the computation
};

// The level at which Ks' x cut + import - export = fill, with cut and fill the wedges
// W K (L - x)^2 / 2 and W K x^2 / 2 either side of x = level / K: the root in [0, L] of
// (Ks' - 1) x^2 - 2 Ks' L x + Ks' L^2 + c = 0.
double BalancedLevel(const TBalanceCase& p, double width)
{
    const double ks = p.KsFinal;
    const double c =
        2 * (p.Import - p.Export + ks * p.ExtraCut - p.ExtraFill - p.SquareExtraFill) / (width * K);
    double x;
    if (ks == 1) {
        x = (Length * Length + c) / (2 * Length);
    } else {
        const double qa = ks - 1, qb = -2 * ks * Length, qc = ks * Length * Length + c;
        x = (-qb - std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
    }
    return 100 + K * x;
}

TTestGrid RampSite(const TBalanceCase& p)
{
    const int rows = p.ExcludeLastRow ? 3 : 2;
    TTestGrid t = TTestGrid::Make(rows, Cols, Side);
    for (int i = 1; i <= rows + 1; ++i) {
        for (int j = 1; j <= Cols + 1; ++j) {
            // The row left out lies far off the ramp: counted, it would upset the balance.
            const double z = i > 3 ? 300 : 100 + K * (j - 1) * Side;
            t.Grid->SetNodeNatural(i, j, FormatGeneral(z));
        }
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= Cols; ++c) t.Square(r, c).SetCalcMode(p.Mode);
    if (p.ExcludeLastRow)
        for (int c = 1; c <= Cols; ++c) t.Square(3, c).SetNeedCalc(false);
    if (p.Subdivide) {
        t.Square(1, 2).Subdivide(2, true);
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 2; ++c) t.Child(1, 2, r, c).SetCalcMode(p.Mode);
    }
    t.Grid->SetExtraExcavationVolume(-p.ExtraCut);
    t.Grid->SetExtraFillingVolume(p.ExtraFill);
    t.Square(2, 1).SetExtraFillingVolume(p.SquareExtraFill);
    t.Grid->SetH0("108");
    t.Grid->CalculateAll();
    return t;
}

class DesignBalanceCases : public ::testing::TestWithParam<TBalanceCase> {};

TEST_P(DesignBalanceCases, ShiftFoundAndTotalsCancel)
{
    const TBalanceCase& p = GetParam();
    TTestGrid t = RampSite(p);
    ASSERT_EQ(t.Grid->ExcavationVolume(), -p.ExtraCut) << "all fill before the balance";

    TDesignRequest request;
    request.Balance = true;
    request.KsFinal = p.KsFinal;
    request.Import = p.Import;
    request.Export = p.Export;
    const TDesignSolution solution = SolveDesign(*t.Grid, request);
    ASSERT_TRUE(solution.Balance);
    const double level = BalancedLevel(p, 2 * Side);
    EXPECT_NEAR(solution.Balance->Shift, level - 108, 1e-4);
    EXPECT_NEAR(std::stod(solution.Design.Plane.H0), level, 1e-4);
    EXPECT_NEAR(solution.Swell.Surplus, 0, 1e-6);

    // Written and computed by the squares, the engine's totals balance too.
    WriteProjectDesign(*t.Grid->ProjectTable()->RecordAt(0), solution.Design);
    t.Grid->CalculateAll();
    const double cut = -t.Grid->ExcavationVolume(), fill = t.Grid->FillingVolume();
    EXPECT_NEAR(cut * p.KsFinal + p.Import - p.Export, fill, 1e-6);
    EXPECT_NEAR(cut, solution.Totals.Cut, 1e-6);
    EXPECT_NEAR(fill, solution.Totals.Fill, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, DesignBalanceCases,
    ::testing::Values(TBalanceCase{"FourCorner", 0}, TBalanceCase{"PrismsAC", 1},
                      TBalanceCase{"PrismsBD", 2}, TBalanceCase{"SwellHigherThanBank", 1, 1.44},
                      TBalanceCase{"SwellFourCorner", 0, 1.44},
                      TBalanceCase{"ImportAndExport", 1, 1.1, 40, 15},
                      TBalanceCase{"ExtraVolumes", 2, 1, 0, 0, 12, 20, 30},
                      TBalanceCase{"Subdivided", 1, 1.2, 0, 0, 0, 0, 0, true},
                      TBalanceCase{"LastRowExcluded", 0, 1, 0, 0, 0, 0, 0, false, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// Soil that swells when compacted needs more fill to take it: the balanced level is higher
// than for bank volumes, and higher still for a larger factor.
TEST(DesignBalanceSwell, LargerFinalFactorRaisesTheLevel)
{
    double previous = -1e9;
    for (double ks : {0.9, 1.0, 1.05, 1.3}) {
        TTestGrid t = RampSite({"", 1});
        TDesignRequest request;
        request.Balance = true;
        request.KsFinal = ks;
        const double level = std::stod(SolveDesign(*t.Grid, request).Design.Plane.H0);
        EXPECT_GT(level, previous) << ks;
        previous = level;
    }
}

// A plane sloped as the ground is balanced where it meets the ground: every construction
// height 0, nothing to move. The squares' own designs stay where they are.
TEST(DesignBalanceSlopes, PlaneAlongTheGroundMeetsIt)
{
    TTestGrid t = RampSite({"", 1});
    TDesignRequest request;
    request.Kind = dkSlopes;
    request.SlopeX = K * 1000;
    request.H0 = "117.25";
    request.Balance = true;
    const TDesignSolution solution = SolveDesign(*t.Grid, request);
    ASSERT_TRUE(solution.Balance);
    // The ground at the site's centre (15 m along the columns).
    EXPECT_NEAR(std::stod(solution.Design.Plane.H0), 100 + K * 15, 1e-9);
    EXPECT_NEAR(solution.Totals.Cut, 0, 1e-6);
    EXPECT_NEAR(solution.Totals.Fill, 0, 1e-6);
}

// Nothing follows the plane when every corner has a design of its own: no shift balances,
// and the user is told so.
TEST(DesignBalanceSlopes, NoCornerFollowingThePlaneIsRefused)
{
    TTestGrid t = RampSite({"", 1});
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= Cols + 1; ++j) t.Grid->SetNodeDesign(i, j, "101");
    TEarthworkSnapshot site(*t.Grid, {"108"});
    EXPECT_FALSE(site.FollowsPlane());
    EXPECT_FALSE(BalanceShift(site, {}));
    TDesignRequest request;
    request.Balance = true;
    EXPECT_THROW(SolveDesign(*t.Grid, request), std::invalid_argument);
}

// Totals of the snapshot are those of the squares computing themselves, at any shift.
TEST(DesignBalanceSnapshot, TotalsEqualTheSquaresAtAnyShift)
{
    for (int mode : {0, 1, 2}) {
        TTestGrid t = RampSite({"", mode, 1, 0, 0, 3, 4, 5, true});
        t.Square(2, 3).SetDesignH(cnC, "100.5");
        for (double shift : {-7.3, -5.0, -3.35, 0.0}) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(shift));
            const std::string h0 = FormatGeneral(108 + shift);
            TEarthworkSnapshot site(*t.Grid, {h0});
            t.Grid->SetH0(h0);
            t.Grid->CalculateAll();
            const TEarthworkTotals totals = site.At(0);
            EXPECT_NEAR(totals.Cut, -t.Grid->ExcavationVolume(), 1e-9);
            EXPECT_NEAR(totals.Fill, t.Grid->FillingVolume(), 1e-9);
            const TEarthworkTotals shifted = TEarthworkSnapshot(*t.Grid, {"108"}).At(shift);
            EXPECT_NEAR(shifted.Cut, totals.Cut, 1e-9);
            EXPECT_NEAR(shifted.Fill, totals.Fill, 1e-9);
        }
    }
}

struct TBadSwell {
    const char* Name;
    TSoilSwell Swell;
};

class DesignBalanceBadSwell : public ::testing::TestWithParam<TBadSwell> {};

TEST_P(DesignBalanceBadSwell, Refused)
{
    TTestGrid t = RampSite({"", 1});
    TDesignRequest request;
    request.Ks = GetParam().Swell.Ks;
    request.KsFinal = GetParam().Swell.KsFinal;
    request.Import = GetParam().Swell.Import;
    request.Export = GetParam().Swell.Export;
    EXPECT_THROW(SolveDesign(*t.Grid, request), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Values, DesignBalanceBadSwell,
                         ::testing::Values(TBadSwell{"ZeroKs", {0, 1, 0, 0}},
                                           TBadSwell{"NegativeKsFinal", {1, -1, 0, 0}},
                                           TBadSwell{"NaNKs", {std::nan(""), 1, 0, 0}},
                                           TBadSwell{"NegativeImport", {1, 1, -5, 0}},
                                           TBadSwell{"InfiniteExport", {1, 1, 0, INFINITY}}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
