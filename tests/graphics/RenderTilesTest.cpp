// What the per-tile display lists draw after changes: the highlight follows the selection
// from frame to frame, a change of the squares shows after InvalidateGeometry, and a grid
// wider than one tile (32 squares) draws its far columns, their highlight and the tile
// boundary right when panned into view, including tiles that changed while out of view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OffscreenView.h"
#include "PixelTestSupport.h"

namespace {

class RenderTiles : public testing::Test {
protected:
    TSquareGraphic& Cell(int r, int c) const { return *V.Renderer->Root().CellAt(r, c); }
    TRgb CentreOf(const QImage& image, int r, int c) const
    {
        return RgbAt(image, CentrePixel(V, Cell(r, c)));
    }
    std::string DescribeCentre(const QImage& image, int r, int c) const
    {
        return Describe(image, CentrePixel(V, Cell(r, c)));
    }
    // Drags the drawing so that the point x of the grid's middle row (y = -1 for three
    // rows) comes to the middle of the window.
    void PanTo(double x)
    {
        const QPoint middle(V.Width / 2, V.Height / 2);
        V.Frame();
        for (int k = 0; k < 5; ++k) {
            const QPoint from = V.PixelOf(x, -1);
            if ((from - middle).manhattanLength() <= 2)
                break;
            V.View->Pan(from.x(), from.y(), middle.x(), middle.y());
            V.Frame();
        }
        const QPoint now = V.PixelOf(x, -1);
        ASSERT_LE((now - middle).manhattanLength(), 2) << now.x() << ", " << now.y();
    }
    bool InWindow(QPoint p) const { return QRect(2, 2, V.Width - 4, V.Height - 4).contains(p); }
    // Yellow at the middle of each edge of the cell that lies in the window.
    void ExpectOutlined(const QImage& image, int r, int c)
    {
        const TSquareGraphic& cell = Cell(r, c);
        const TCorner edges[4][2] = {{cnA, cnB}, {cnB, cnC}, {cnC, cnD}, {cnD, cnA}};
        int checked = 0;
        for (const auto& edge : edges) {
            const QPoint p = PixelBetween(V, cell.Corner(edge[0]), cell.Corner(edge[1]), 0.5);
            if (!InWindow(p))
                continue;
            ++checked;
            EXPECT_TRUE(AnyAround(image, p, 1, IsYellowish))
                << "cell (" << r << ", " << c << ") edge " << CornerLetter(edge[0])
                << CornerLetter(edge[1]) << ": " << Describe(image, p);
        }
        EXPECT_GT(checked, 0) << "cell (" << r << ", " << c << ") is not in the window";
    }

    TOffscreenView V;
};

// --- frames after changes -----------------------------------------------------------

TEST_F(RenderTiles, TheOldSelectionIsNoLongerBlueInTheNextFrame)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Renderer->SelectSquare(1, 1);
    QImage image = V.Frame();
    EXPECT_TRUE(IsBlue(CentreOf(image, 1, 1)));

    V.Renderer->SelectSquare(2, 3);
    image = V.Frame();
    EXPECT_TRUE(IsBlack(CentreOf(image, 1, 1))) << DescribeCentre(image, 1, 1);
    EXPECT_TRUE(IsBlue(CentreOf(image, 2, 3))) << DescribeCentre(image, 2, 3);

    // Within one tile row and across rows, by picking and by stepping.
    ASSERT_TRUE(
        V.Renderer->SelectAt(CentrePixel(V, Cell(2, 4)).x(), CentrePixel(V, Cell(2, 4)).y()));
    image = V.Frame();
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 3))) << DescribeCentre(image, 2, 3);
    EXPECT_TRUE(IsBlue(CentreOf(image, 2, 4))) << DescribeCentre(image, 2, 4);
    V.Renderer->StepSelection(1);
    image = V.Frame();
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 4))) << DescribeCentre(image, 2, 4);
    EXPECT_TRUE(IsBlue(CentreOf(image, 3, 1))) << DescribeCentre(image, 3, 1);
    // And only one blue cell in the whole frame.
    int blue = 0;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) blue += IsBlue(CentreOf(image, r, c)) ? 1 : 0;
    EXPECT_EQ(blue, 1);
}

TEST_F(RenderTiles, TheOldSelectionIsClearedWithDetailsAndZeroLinesOn)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.View->SetZoomLevel(11);
    V.Renderer->SetShowDetail(true);
    V.Renderer->SetShowZeroLine(true);
    V.Renderer->SelectSquare(1, 2);
    QImage image = V.Frame();
    EXPECT_TRUE(IsBlue(CentreOf(image, 1, 2)) ||
                AnyAround(image, CentrePixel(V, Cell(1, 2)) + QPoint(0, 30), 0, IsBlue));
    V.Renderer->SelectSquare(1, 3);
    image = V.Frame();
    const QPoint belowName2 = CentrePixel(V, Cell(1, 2)) + QPoint(0, 40);
    const QPoint belowName3 = CentrePixel(V, Cell(1, 3)) + QPoint(0, 40);
    EXPECT_TRUE(IsBlack(RgbAt(image, belowName2))) << Describe(image, belowName2);
    EXPECT_TRUE(IsBlue(RgbAt(image, belowName3))) << Describe(image, belowName3);
}

TEST_F(RenderTiles, AChangedSquareShowsAfterInvalidateGeometry)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    QImage image = V.Frame();
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 2)));

    V.Grid.Square(2, 2).SetNeedCalc(false);
    V.Renderer->InvalidateGeometry();
    image = V.Frame();
    EXPECT_TRUE(IsGrey(CentreOf(image, 2, 2))) << DescribeCentre(image, 2, 2);

    V.Grid.Square(2, 2).SetNeedCalc(true);
    V.Grid.Square(3, 4).SetCalcMode(2);
    V.Renderer->InvalidateGeometry();
    image = V.Frame();
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 2))) << DescribeCentre(image, 2, 2);
    const QPoint diagonal = PixelBetween(V, Cell(3, 4).Corner(cnD), Cell(3, 4).Corner(cnB), 0.3);
    EXPECT_TRUE(AnyAround(image, diagonal, 1, IsGreenish)) << Describe(image, diagonal);
}

TEST_F(RenderTiles, RepeatedFramesWithoutChangesAreIdentical)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 40);
    V.Grid.Square(2, 35).SetNeedCalc(false);
    V.Grid.Square(1, 3).SetCalcMode(1);
    V.Renderer->SelectSquare(3, 33);
    V.View->SetZoomLevel(3);
    const QImage first = V.Frame();
    EXPECT_EQ(V.Frame(), first);
    EXPECT_EQ(V.Frame(), first);
    // A switch that rebuilds every list draws the same picture again.
    V.Renderer->SetShowDetail(false);
    EXPECT_EQ(V.Frame(), first);
}

// --- a grid wider than a tile -------------------------------------------------------

// 3 x 70 at 300%: about six columns in the window at a time.
class WideGrid : public RenderTiles {
protected:
    bool Open()
    {
        if (!V.Open(3, 70))
            return false;
        V.View->SetZoomLevel(11);
        V.Frame();
        return true;
    }
    // Plane x of the middle of column c.
    static double ColumnX(int c) { return -34 + c - 0.5; }
    // The columns whose middle lies in the window in the last frame.
    std::vector<int> VisibleColumns() const
    {
        std::vector<int> columns;
        for (int c = 1; c <= 70; ++c)
            if (InWindow(CentrePixel(V, Cell(2, c))))
                columns.push_back(c);
        return columns;
    }
};

#define OPEN_WIDE_GRID()                                                            \
    do {                                                                            \
        if (!Open())                                                                \
            GTEST_SKIP() << "no OpenGL context here (run under a display or Xvfb)"; \
    } while (false)

TEST_F(WideGrid, OnlyPartOfTheGridShowsAtThisZoom)
{
    OPEN_WIDE_GRID();
    const auto columns = VisibleColumns();
    ASSERT_FALSE(columns.empty());
    EXPECT_LE(columns.size(), 8u);
    EXPECT_GT(columns.front(), 1);
    EXPECT_LT(columns.back(), 70);
}

TEST_F(WideGrid, ColumnsOfTheLastTileDrawTheirOutlinesAndSelection)
{
    OPEN_WIDE_GRID();
    PanTo(ColumnX(68));
    const auto columns = VisibleColumns();
    ASSERT_FALSE(columns.empty());
    ASSERT_GE(columns.front(), 65) << "the window shows the third tile only";

    V.Renderer->SelectSquare(2, 67);
    QImage image = V.Frame();
    for (int c : columns)
        for (int r = 1; r <= 3; ++r)
            if (InWindow(CentrePixel(V, Cell(r, c))))
                ExpectOutlined(image, r, c);
    EXPECT_TRUE(IsBlue(CentreOf(image, 2, 67))) << DescribeCentre(image, 2, 67);
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 66))) << DescribeCentre(image, 2, 66);
    EXPECT_TRUE(IsBlack(CentreOf(image, 1, 67))) << DescribeCentre(image, 1, 67);

    // Picking there, and the old highlight goes.
    const QPoint p = CentrePixel(V, Cell(1, 68));
    ASSERT_TRUE(V.Renderer->SelectAt(p.x(), p.y()));
    EXPECT_EQ(V.Renderer->Selection(), &Cell(1, 68));
    image = V.Frame();
    EXPECT_TRUE(IsBlue(CentreOf(image, 1, 68))) << DescribeCentre(image, 1, 68);
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 67))) << DescribeCentre(image, 2, 67);
}

TEST_F(WideGrid, TheBoundaryBetweenTwoTilesDrawsBothSides)
{
    OPEN_WIDE_GRID();
    for (int boundary : {32, 64}) {
        SCOPED_TRACE(testing::Message() << "columns " << boundary << " | " << boundary + 1);
        PanTo(-34 + boundary);  // the border between the two columns in the middle
        V.Renderer->SelectSquare(2, boundary + 1);
        V.Grid.Square(1, boundary).SetNeedCalc(false);
        V.Renderer->InvalidateGeometry();
        const QImage image = V.Frame();
        for (int c : {boundary - 1, boundary, boundary + 1, boundary + 2})
            for (int r = 1; r <= 3; ++r)
                if (InWindow(CentrePixel(V, Cell(r, c))))
                    ExpectOutlined(image, r, c);
        EXPECT_TRUE(IsBlue(CentreOf(image, 2, boundary + 1)))
            << DescribeCentre(image, 2, boundary + 1);
        EXPECT_TRUE(IsBlack(CentreOf(image, 2, boundary))) << DescribeCentre(image, 2, boundary);
        EXPECT_TRUE(IsGrey(CentreOf(image, 1, boundary))) << DescribeCentre(image, 1, boundary);
        EXPECT_TRUE(IsBlack(CentreOf(image, 1, boundary + 1)))
            << DescribeCentre(image, 1, boundary + 1);
    }
}

TEST_F(WideGrid, ASelectionChangedOutOfViewShowsWhenPannedBack)
{
    OPEN_WIDE_GRID();
    // Select in the first tile while the window shows the second.
    PanTo(ColumnX(36));
    V.Renderer->SelectSquare(2, 5);
    V.Frame();
    PanTo(ColumnX(5));
    QImage image = V.Frame();
    EXPECT_TRUE(IsBlue(CentreOf(image, 2, 5))) << DescribeCentre(image, 2, 5);

    // Now select in the third tile while the first shows, and go there.
    V.Renderer->SelectSquare(3, 69);
    image = V.Frame();
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 5))) << DescribeCentre(image, 2, 5);
    PanTo(ColumnX(69));
    image = V.Frame();
    EXPECT_TRUE(IsBlue(CentreOf(image, 3, 69))) << DescribeCentre(image, 3, 69);

    // A square changed while out of view.
    V.Grid.Square(2, 3).SetNeedCalc(false);
    V.Renderer->InvalidateGeometry();
    V.Frame();
    PanTo(ColumnX(3));
    image = V.Frame();
    EXPECT_TRUE(IsGrey(CentreOf(image, 2, 3))) << DescribeCentre(image, 2, 3);
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 5))) << DescribeCentre(image, 2, 5);
}

TEST_F(WideGrid, TheFarColumnsDrawWithDetailsAndZeroLinesOn)
{
    OPEN_WIDE_GRID();
    TSquareBase& square = V.Grid.Square(2, 66);
    TTestGrid::SetCorners(square, "100", "100", "100", "100");
    TTestGrid::SetCorners(square, "101", "103", "99", "97", false);
    square.Calculate();
    V.Renderer->SetShowDetail(true);
    V.Renderer->SetShowZeroLine(true);
    PanTo(ColumnX(66));
    V.Renderer->SelectSquare(2, 67);
    const QImage image = V.Frame();
    for (int c : VisibleColumns()) ExpectOutlined(image, 2, c);
    // The zero line of (2, 66).
    auto ad = Cell(2, 66).ZeroPoint(TZeroEdge::AD);
    auto cb = Cell(2, 66).ZeroPoint(TZeroEdge::CB);
    ASSERT_TRUE(ad && cb);
    const QPoint p = PixelBetween(V, *ad, *cb, 0.3);
    EXPECT_TRUE(AnyAround(image, p, 1, IsPureRed)) << Describe(image, p);
    // The name of (2, 66) in yellow above its centre, the selection below the texts.
    const QPoint centre = CentrePixel(V, Cell(2, 66));
    EXPECT_GT(CountIn(image, QRect(centre.x() - 30, centre.y() - 25, 60, 25), IsYellowText), 5);
    const QPoint below = CentrePixel(V, Cell(2, 67)) + QPoint(0, 40);
    EXPECT_TRUE(IsBlue(RgbAt(image, below))) << Describe(image, below);
}

TEST_F(WideGrid, ZoomedOutTheWholeGridDrawsEveryColumn)
{
    OPEN_WIDE_GRID();
    V.View->SetZoomLevel(1);  // 12.5%: the 70 columns fit
    PanTo(1);                 // the grid's middle in the window's
    V.Renderer->SelectSquare(2, 70);
    V.Grid.Square(2, 1).SetNeedCalc(false);
    V.Grid.Square(2, 33).SetNeedCalc(false);
    V.Renderer->InvalidateGeometry();
    const QImage image = V.Frame();
    for (int c = 1; c <= 70; ++c) {
        ASSERT_TRUE(InWindow(CentrePixel(V, Cell(2, c)))) << c;
        const QPoint left = PixelBetween(V, Cell(2, c).Corner(cnA), Cell(2, c).Corner(cnD), 0.5);
        EXPECT_TRUE(AnyAround(image, left, 1, IsYellowish)) << c << ": " << Describe(image, left);
    }
    EXPECT_TRUE(IsBlue(CentreOf(image, 2, 70))) << DescribeCentre(image, 2, 70);
    EXPECT_TRUE(IsGrey(CentreOf(image, 2, 1))) << DescribeCentre(image, 2, 1);
    EXPECT_TRUE(IsGrey(CentreOf(image, 2, 33))) << DescribeCentre(image, 2, 33);
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 34))) << DescribeCentre(image, 2, 34);
}

}  // namespace
