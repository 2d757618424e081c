// The grid proposed for a set of points: it covers every point with the fewest squares,
// centred on them, square to the map or turned to the points' own rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "GridFit.h"

namespace {

constexpr double E0 = 512345.678;
constexpr double N0 = 3456789.012;

TSurveyPoint At(double e, double n)
{
    TSurveyPoint p;
    p.Easting = e;
    p.Northing = n;
    return p;
}

// Every point within the grid's rows and columns of nodes, or half a millimetre beyond.
void ExpectCovered(const TGridFit& fit, const std::vector<TSurveyPoint>& points)
{
    const TGridFrame frame(fit.Placement, {E0, N0});
    for (const TSurveyPoint& p : points) {
        const TNodePosition node = frame.NodeAtWorld({p.Easting, p.Northing});
        const double tolerance = 0.5e-3 / fit.Placement.SideLength;
        EXPECT_GE(node.I, 1 - tolerance);
        EXPECT_LE(node.I, fit.Rows + 1 + tolerance);
        EXPECT_GE(node.J, 1 - tolerance);
        EXPECT_LE(node.J, fit.Cols + 1 + tolerance);
    }
}

// A rectangle of length x width metres turned by degrees about (E0, N0), its corners and
// points inside it.
std::vector<TSurveyPoint> TurnedRectangle(double length, double width, double degrees)
{
    const double a = degrees * M_PI / 180;
    const auto place = [&](double u, double v) {
        return At(E0 + u * std::cos(a) - v * std::sin(a), N0 + u * std::sin(a) + v * std::cos(a));
    };
    std::vector<TSurveyPoint> points = {place(0, 0), place(length, 0), place(length, width),
                                        place(0, width)};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> along(0, length), across(0, width);
    for (int k = 0; k < 200; ++k) points.push_back(place(along(random), across(random)));
    return points;
}

TEST(GridFit, SquareToTheMapTheGridIsCentredOnThePointsExtent)
{
    // 94 m east by 40 m north: 5 x 2 squares of 20 m, 3 m spare at each end of a row.
    const std::vector<TSurveyPoint> points = {At(E0 + 3, N0 + 10), At(E0 + 97, N0 + 50),
                                              At(E0 + 40, N0 + 30)};
    const TGridFit fit = FitGridToPoints(points, 20, false);
    EXPECT_EQ(fit.Cols, 5);
    EXPECT_EQ(fit.Rows, 2);
    EXPECT_DOUBLE_EQ(fit.Placement.RotationDegrees, 0);
    EXPECT_DOUBLE_EQ(fit.Placement.SideLength, 20);
    EXPECT_NEAR(fit.Placement.OriginEasting, E0, 1e-9);
    EXPECT_NEAR(fit.Placement.OriginNorthing, N0 + 50, 1e-9);
    ExpectCovered(fit, points);

    // One point: one square around it.
    const TGridFit one = FitGridToPoints({At(E0, N0)}, 10, true);
    EXPECT_EQ(one.Rows, 1);
    EXPECT_EQ(one.Cols, 1);
    EXPECT_NEAR(one.Placement.OriginEasting, E0 - 5, 1e-9);
    EXPECT_NEAR(one.Placement.OriginNorthing, N0 + 5, 1e-9);
}

TEST(GridFit, TurnedToThePointsRectangleTheGridNeedsNoMoreSquaresThanIt)
{
    struct TCase {
        double Degrees;   // the rectangle's turn
        double Expected;  // the grid's: the same within [-45, 45]
    };
    for (const TCase& c : {TCase{30, 30}, {-20, -20}, {120, 30}, {75, -15}, {45, 45}}) {
        SCOPED_TRACE(c.Degrees);
        const std::vector<TSurveyPoint> points = TurnedRectangle(100, 60, c.Degrees);
        const TGridFit fit = FitGridToPoints(points, 10, true);
        const double turn = fit.Placement.RotationDegrees;
        // At 45 degrees either diagonal way is as good.
        EXPECT_NEAR(std::fabs(c.Expected) == 45 ? std::fabs(turn) : turn, c.Expected, 1e-9);
        EXPECT_EQ(fit.Rows * fit.Cols, 60) << fit.Rows << " x " << fit.Cols;
        ExpectCovered(fit, points);
        // Square to the map the same points need more.
        const TGridFit square = FitGridToPoints(points, 10, false);
        EXPECT_DOUBLE_EQ(square.Placement.RotationDegrees, 0);
        EXPECT_GT(square.Rows * square.Cols, 60);
        ExpectCovered(square, points);
    }
}

TEST(GridFit, RefusesWhatCannotBeAGrid)
{
    const std::vector<TSurveyPoint> spread = {At(E0, N0), At(E0 + 10000, N0 + 10000)};
    struct TCase {
        const char* Name;
        std::vector<TSurveyPoint> Points;
        double Side;
        const char* Says;
    };
    for (const TCase& c : {TCase{"no points", {}, 10, "没有测量点"},
                           {"side zero", spread, 0, "大于0"},
                           {"side not a number", spread, std::nan(""), "大于0"},
                           {"millimetres for metres", spread, 0.001, "超过上限"}}) {
        SCOPED_TRACE(c.Name);
        try {
            FitGridToPoints(c.Points, c.Side, true);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.Says), std::string::npos) << error.what();
        }
    }
}

}  // namespace
