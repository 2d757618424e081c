// The best-fit plane of the natural ground, against planes and weighted sums worked out
// here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DecimalText.h"
#include "DesignFit.h"
#include "DesignSolution.h"
#include "GridTestSupport.h"

namespace {

struct TGroundPlane {
    const char* Name;
    double C, A, B;  // z = C + A x + B y, x along the columns and y along the rows
    int Rows, Cols, Side;
};

class DesignFitPlanes : public ::testing::TestWithParam<TGroundPlane> {};

// Ground that is a plane gives that plane back, whatever the weights, and applied as the
// design it leaves nothing to cut or fill. A subdivided square and a square left out of the
// computation change neither.
TEST_P(DesignFitPlanes, GroundOnAPlaneGivesThatPlaneWithNoEarthwork)
{
    const TGroundPlane& g = GetParam();
    TTestGrid t = TTestGrid::Make(g.Rows, g.Cols, g.Side);
    auto ground = [&](double x, double y) { return g.C + g.A * x + g.B * y; };
    for (int i = 1; i <= g.Rows + 1; ++i)
        for (int j = 1; j <= g.Cols + 1; ++j)
            t.Grid->SetNodeNatural(i, j, FormatGeneral(ground((j - 1) * g.Side, (i - 1) * g.Side)));
    t.Square(1, 1).Subdivide(2, true);
    t.Square(g.Rows, g.Cols).SetNeedCalc(false);
    for (int r = 1; r <= g.Rows; ++r)
        for (int c = 1; c <= g.Cols; ++c) t.Square(r, c).SetCalcMode(1);

    const TSitePoint centre{g.Cols * g.Side / 2.0, g.Rows * g.Side / 2.0};
    auto plane = FitDesignPlane(*t.Grid, centre);
    ASSERT_TRUE(plane);
    EXPECT_NEAR(plane->SlopeX, g.A * 1000, 1e-9);
    EXPECT_NEAR(plane->SlopeY, g.B * 1000, 1e-9);
    EXPECT_NEAR(std::stod(plane->H0), ground(centre.X, centre.Y), 1e-9);
    EXPECT_EQ(plane->RefX, centre.X);
    EXPECT_EQ(plane->RefY, centre.Y);

    TProjectDesign design;
    design.Kind = dkBestFit;
    design.Plane = *plane;
    WriteProjectDesign(*t.Grid->ProjectTable()->RecordAt(0), design);
    t.Grid->CalculateAll();
    EXPECT_NEAR(t.Grid->ExcavationVolume(), 0, 1e-6);
    EXPECT_NEAR(t.Grid->FillingVolume(), 0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Grounds, DesignFitPlanes,
    ::testing::Values(TGroundPlane{"TiltedBothWays", 100, 0.003, -0.002, 3, 4, 20},
                      TGroundPlane{"FallingAlongColumns", 250.5, -0.015, 0, 2, 5, 10},
                      TGroundPlane{"RisingAlongRows", 12, 0, 0.04, 4, 2, 25},
                      TGroundPlane{"Level", 88.8, 0, 0, 2, 3, 20}),
    [](const auto& info) { return std::string(info.param.Name); });

// Uneven ground: the fit is the plane of the three normal equations with each node weighed
// 1, 2 or 4 by the squares around it, solved here by Cramer's rule; its height at the
// nodes' weighted centre is the textbook design elevation.
TEST(DesignFitWeights, NodesWeighTheSquaresAroundThem)
{
    const int side = 10;
    TTestGrid t = TTestGrid::Make(2, 2, side);
    const double z[3][3] = {{101.2, 100.4, 99.9}, {100.8, 100.1, 98.7}, {99.5, 99.6, 97.3}};
    const double w[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.Grid->SetNodeNatural(i + 1, j + 1, FormatGeneral(z[i][j]));

    double m[3][4] = {};  // rows of [sum w, sum wx, sum wy | sum wz] times 1, x, y
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double v[3] = {1, j * 1.0 * side, i * 1.0 * side};
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) m[r][c] += w[i][j] * v[r] * v[c];
                m[r][3] += w[i][j] * v[r] * z[i][j];
            }
        }
    }
    auto det = [&](int replaced) {
        double a[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) a[r][c] = c == replaced ? m[r][3] : m[r][c];
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(-1);
    const double c0 = det(0) / d, a = det(1) / d, b = det(2) / d;

    const TSitePoint reference{3, 17};
    auto plane = FitDesignPlane(*t.Grid, reference);
    ASSERT_TRUE(plane);
    EXPECT_NEAR(plane->SlopeX, a * 1000, 1e-9);
    EXPECT_NEAR(plane->SlopeY, b * 1000, 1e-9);
    EXPECT_NEAR(std::stod(plane->H0), c0 + a * reference.X + b * reference.Y, 1e-9);

    double sw = 0, swz = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sw += w[i][j], swz += w[i][j] * z[i][j];
    auto atCentre = FitDesignPlane(*t.Grid, {side, side});
    EXPECT_NEAR(std::stod(atCentre->H0), swz / sw, 1e-9);
}

struct TMinSlopeCase {
    const char* Name;
    double A, B;            // the ground's slopes, per metre
    double MinSlope;        // per mille
    double SlopeX, SlopeY;  // the plane's, per mille
};

class DesignFitMinSlope : public ::testing::TestWithParam<TMinSlopeCase> {};

// A fit flatter than the minimum drainage slope is raised to it in its own direction, along
// the columns when it is level; a steeper fit is left alone. The height at the centre of a
// symmetric site stays the mean either way.
TEST_P(DesignFitMinSlope, FlatFitsAreRaisedToTheMinimum)
{
    const TMinSlopeCase& p = GetParam();
    const int side = 20;
    TTestGrid t = TTestGrid::Make(2, 2, side);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            t.Grid->SetNodeNatural(i, j,
                                   FormatGeneral(50 + p.A * (j - 1) * side + p.B * (i - 1) * side));
    auto plane = FitDesignPlane(*t.Grid, {side, side}, p.MinSlope);
    ASSERT_TRUE(plane);
    EXPECT_NEAR(plane->SlopeX, p.SlopeX, 1e-9);
    EXPECT_NEAR(plane->SlopeY, p.SlopeY, 1e-9);
    EXPECT_NEAR(std::stod(plane->H0), 50 + (p.A + p.B) * side, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Slopes, DesignFitMinSlope,
                         ::testing::Values(TMinSlopeCase{"LevelGround", 0, 0, 2, 2, 0},
                                           TMinSlopeCase{"GentleDiagonal", 0.0003, -0.0004, 2, 1.2,
                                                         -1.6},
                                           TMinSlopeCase{"SteepEnough", 0.003, 0, 2, 3, 0},
                                           TMinSlopeCase{"NoMinimum", 0.0003, 0, 0, 0.3, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DesignFitWeights, NoNaturalElevationsNoPlane)
{
    TTestGrid t = TTestGrid::Make(2, 2, 10);
    EXPECT_FALSE(FitDesignPlane(*t.Grid, {10, 10}));
    TDesignRequest request;
    request.Kind = dkBestFit;
    EXPECT_THROW(SolveDesign(*t.Grid, request), std::invalid_argument);
}

}  // namespace
