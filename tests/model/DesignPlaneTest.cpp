// The project's design surface on the real engine: the design elevation of a node without
// its own, as the model and the engine's construction heights see it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DecimalText.h"
#include "DesignPlane.h"
#include "GridTestSupport.h"

namespace {

struct TPlaneCase {
    const char* Name;
    std::string H0;
    double SlopeX, SlopeY, RefX, RefY;
};

class DesignPlaneNodes : public ::testing::TestWithParam<TPlaneCase> {};

// Every corner of the grid and of a subdivision follows the plane written as the user
// reads it: H0 at the reference point, rising SlopeX per mille towards higher columns and
// SlopeY towards higher rows. The node's place is worked out here from its indices.
TEST_P(DesignPlaneNodes, CornersWithoutTheirOwnFollowThePlane)
{
    const TPlaneCase& p = GetParam();
    const int side = 10;
    TTestGrid t = TTestGrid::Make(3, 4, side);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 5; ++j) t.Grid->SetNodeNatural(i, j, "99.5");
    t.Square(2, 3).Subdivide(3, true);
    TProjectDesign design;
    design.Kind = dkSlopes;
    design.Plane = {p.H0, p.SlopeX, p.SlopeY, p.RefX, p.RefY};
    WriteProjectDesign(*t.Grid->ProjectTable()->RecordAt(0), design);
    const double h0 = std::stod(p.H0);

    auto check = [&](TSquareBase& square, TCorner corner, double x, double y) {
        SCOPED_TRACE(square.Name() + " " + CornerLetter(corner));
        const std::string design = square.DesignH(corner);
        const double expected =
            h0 + p.SlopeX / 1000 * (x - p.RefX) + p.SlopeY / 1000 * (y - p.RefY);
        EXPECT_NEAR(std::stod(design), expected, 1e-12);
        // The engine's construction height is the same design minus the natural.
        EXPECT_EQ(square.ConstructH(corner), *DecimalSubtract(design, "99.5"));
    };
    const int rightOf[4] = {0, 1, 1, 0}, belowOf[4] = {0, 0, 1, 1};
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 4; ++c) {
            for (TCorner corner : {cnA, cnB, cnC, cnD})
                check(t.Square(r, c), corner, (c - 1 + rightOf[corner]) * side,
                      (r - 1 + belowOf[corner]) * side);
        }
    }
    const double child = side / 3.0;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
            for (TCorner corner : {cnA, cnB, cnC, cnD})
                check(t.Child(2, 3, r, c), corner, 2 * side + (c - 1 + rightOf[corner]) * child,
                      side + (r - 1 + belowOf[corner]) * child);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Planes, DesignPlaneNodes,
                         ::testing::Values(TPlaneCase{"TwoWay", "100.25", 3, -2, 20, 15},
                                           TPlaneCase{"AlongColumnsOnly", "87", 5, 0, 0, 0},
                                           TPlaneCase{"AlongRowsThroughACorner", "120.125", 0, 12.5,
                                                      40, 30},
                                           TPlaneCase{"Level", "100.25", 0, 0, 20, 15}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A corner's own design elevation, and its square's H0, come before the plane; a level
// plane gives back the project's H0 as it was typed, so older projects compute as before.
TEST(DesignPlaneOrder, OwnDesignThenSquareH0ThenPlane)
{
    TTestGrid t = TTestGrid::Make(2, 2, 20);
    TProjectDesign design;
    design.Plane = {"50.10", 10, 0, 0, 0};
    WriteProjectDesign(*t.Grid->ProjectTable()->RecordAt(0), design);
    t.Square(1, 1).SetDesignH(cnA, "48.3");
    t.Square(2, 2).SetH0("47");
    EXPECT_EQ(t.Square(1, 1).DesignH(cnA), "48.3");
    EXPECT_EQ(t.Square(1, 2).DesignH(cnA), "50.3");  // 20 m at 10 per mille
    EXPECT_EQ(t.Square(2, 2).DesignH(cnA), "47");
    EXPECT_EQ(t.Square(2, 2).DesignH(cnC), "47");

    design.Plane.SlopeX = 0;
    WriteProjectDesign(*t.Grid->ProjectTable()->RecordAt(0), design);
    EXPECT_EQ(t.Square(1, 2).DesignH(cnB), "50.10");

    // An empty H0 is no design at all, level or not.
    design.Plane = {"", 10, 5, 0, 0};
    WriteProjectDesign(*t.Grid->ProjectTable()->RecordAt(0), design);
    EXPECT_EQ(t.Square(1, 2).DesignH(cnB), "");
    t.Grid->SetNodeNatural(1, 2, "49");
    EXPECT_EQ(t.Square(1, 2).ConstructH(cnA), "");
}

// The values written read back, and a project without any reads as a level plane.
TEST(DesignPlaneStore, WrittenValuesReadBack)
{
    TTestGrid t = TTestGrid::Make(1, 1, 20);
    IKDMRecord& project = *t.Grid->ProjectTable()->RecordAt(0);
    TProjectDesign fresh = ReadProjectDesign(project);
    EXPECT_EQ(fresh.Kind, dkLevel);
    EXPECT_TRUE(fresh.Plane.IsLevel());
    EXPECT_EQ(fresh.Swell.Ks, 1);
    EXPECT_EQ(fresh.Swell.KsFinal, 1);

    TProjectDesign design;
    design.Kind = dkBestFit;
    design.Plane = {"12.5", 1.5, -2.5, 3.25, 4.75};
    design.MinSlope = 2;
    design.Swell = {1.25, 1.05, 30, 40};
    WriteProjectDesign(project, design);
    TProjectDesign back = ReadProjectDesign(project);
    EXPECT_EQ(back.Kind, dkBestFit);
    EXPECT_EQ(back.Plane.H0, "12.5");
    EXPECT_EQ(back.Plane.SlopeX, 1.5);
    EXPECT_EQ(back.Plane.SlopeY, -2.5);
    EXPECT_EQ(back.Plane.RefX, 3.25);
    EXPECT_EQ(back.Plane.RefY, 4.75);
    EXPECT_EQ(back.MinSlope, 2);
    EXPECT_EQ(back.Swell.Ks, 1.25);
    EXPECT_EQ(back.Swell.KsFinal, 1.05);
    EXPECT_EQ(back.Swell.Import, 30);
    EXPECT_EQ(back.Swell.Export, 40);
}

}  // namespace
