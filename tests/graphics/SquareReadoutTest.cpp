// The read-out of the square under the cursor: name, the four construction heights (none
// where a corner has no natural elevation), cut and fill with their extra volumes, and the
// elevations of the node nearest the point, all to the millimetre (an interpolated node's
// nine decimals are rounded, not cut).
#include <gtest/gtest.h>

#include <string>

#include "GridTestSupport.h"
#include "SquareGridGraphicData.h"
#include "SquareReadout.h"

namespace {

TEST(SquareReadout, NameHeightsVolumesAndTheNearestNode)
{
    TTestGrid grid = TTestGrid::Make(2, 2);
    grid.Grid->SetH0("10");
    TSingleSquare& square = grid.Square(1, 2);
    TTestGrid::SetCorners(square, "9.5", "10.2496", "10.9999996", "");
    square.Calculate();
    square.SetExtraExcavationVolume(-1.1109999);
    auto root = TSquareGraphic::CreateRoot(2, 2);
    root->Subdivide(2, 2, false);
    root->BindGrid(*grid.Grid);
    const TSquareGraphic& cell = *root->CellAt(1, 2);
    const std::string name = square.Name();

    struct TCase {
        TCorner Near;
        std::string Node;
    };
    for (const TCase& c : {TCase{cnA, "角点 A 自然标高 9.500 设计标高 10.000"},
                           {cnB, "角点 B 自然标高 10.250 设计标高 10.000"},
                           {cnC, "角点 C 自然标高 11.000 设计标高 10.000"},
                           {cnD, "角点 D 自然标高 无 设计标高 10.000"}}) {
        // A point a tenth of the way from the corner to the centre.
        const TPlanePoint p = cell.Corner(c.Near);
        const double x = p.X + ((cell.XMin + cell.XMax) / 2 - p.X) * 0.1;
        const double y = p.Y + ((cell.YMin + cell.YMax) / 2 - p.Y) * 0.1;
        const std::string text = SquareReadout(cell, x, y);
        SCOPED_TRACE(text);
        EXPECT_EQ(text.rfind("方格 " + name + "  施工高度 A 0.500 B -0.250 C -1.000 D 无", 0), 0u);
        EXPECT_NE(text.find("挖方 1.111  填方 0.000"), std::string::npos);
        EXPECT_EQ(text.substr(text.size() - c.Node.size()), c.Node);
    }
    // A cell without a square says nothing.
    EXPECT_EQ(SquareReadout(*root, 0, 0), "");
}

}  // namespace
