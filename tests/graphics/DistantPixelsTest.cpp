// The drawing at a distance, where squares are a few pixels wide or less: the marks of
// single squares still show (an excluded square of a 1000 x 1000 site is grey with the
// whole site in view, as it is close up), a change of one square shows in the next
// frame; and the whole-site zoom and the steps from a scale off the zoom table.
#include <gtest/gtest.h>


#include "OffscreenView.h"
#include "PixelTestSupport.h"

namespace {

// Brings the plane point to the middle of the window at the current zoom.
void CentreOn(TOffscreenView& v, double x, double y)
{
    const QPoint middle(v.Width / 2, v.Height / 2);
    v.Frame();
    for (int k = 0; k < 6; ++k) {
        const QPoint from = v.PixelOf(x, y);
        if ((from - middle).manhattanLength() <= 1)
            break;
        v.View->Pan(from.x(), from.y(), middle.x(), middle.y());
    }
}

TRgb CentreColour(TOffscreenView& v, const TSquareGraphic& cell)
{
    return RgbAt(v.Frame(), CentrePixel(v, cell));
}

class DistantPixels : public testing::Test {
protected:
    TSquareGraphic& Cell(int r, int c) const { return *V.Renderer->Root().CellAt(r, c); }
    TOffscreenView V;
};

TEST_F(DistantPixels, AnExcludedSquareIsGreyWithTheWholeSiteInViewAsCloseUp)
{
    OPEN_OFFSCREEN_VIEW(V, 1000, 1000);
    V.Grid.Square(500, 500).SetNeedCalc(false);
    V.Renderer->InvalidateSquare(500, 500);
    // Close up, square by square.
    V.View->SetZoomLevel(7);
    CentreOn(V, (Cell(500, 500).XMin + Cell(500, 500).XMax) / 2,
             (Cell(500, 500).YMin + Cell(500, 500).YMax) / 2);
    EXPECT_TRUE(IsGrey(CentreColour(V, Cell(500, 500))));
    ASSERT_GT(CellPixels(V, Cell(500, 500)).width(), TSGRender::DistantSquarePixels);
    // The whole site: a square is about half a pixel wide.
    V.View->ZoomToSite();
    const QImage image = V.Frame();
    KeepForLooking(image, "whole-site");
    for (TCorner corner : {cnA, cnB, cnC, cnD}) {
        const TPlanePoint p = V.Renderer->Root().Corner(corner);
        EXPECT_TRUE(image.rect().contains(V.PixelOf(p.X, p.Y))) << "corner " << CornerLetter(corner);
    }
    ASSERT_LE(CellPixels(V, Cell(500, 500)).width(), 2);
    const QPoint excluded = CentrePixel(V, Cell(500, 500));
    EXPECT_TRUE(AnyAround(image, excluded, 1, IsGrey)) << Describe(image, excluded);
    // Elsewhere nothing is marked.
    const QPoint plain = CentrePixel(V, Cell(250, 250));
    EXPECT_TRUE(IsBlack(RgbAt(image, plain))) << Describe(image, plain);
}

TEST_F(DistantPixels, AChangeOfOneSquareShowsInTheNextFrame)
{
    OPEN_OFFSCREEN_VIEW(V, 400, 400);
    V.View->ZoomToSite();
    V.Frame();
    ASSERT_LT(CellPixels(V, Cell(100, 300)).width(), TSGRender::DistantSquarePixels);
    V.Grid.Square(100, 300).SetNeedCalc(false);
    V.Renderer->InvalidateSquare(100, 300);
    EXPECT_TRUE(AnyAround(V.Frame(), CentrePixel(V, Cell(100, 300)), 1, IsGrey));
    V.Grid.Square(100, 300).SetNeedCalc(true);
    V.Renderer->InvalidateSquare(100, 300);
    EXPECT_FALSE(AnyAround(V.Frame(), CentrePixel(V, Cell(100, 300)), 1, IsGrey));
    // The selection too.
    V.Renderer->SelectSquare(350, 50);
    EXPECT_TRUE(AnyAround(V.Frame(), CentrePixel(V, Cell(350, 50)), 1, IsBlue));
}

// --- zooms off the table ---------------------------------------------------------------

TEST(ViewOffTable, StepsFromAScaleOffTheTableGoToTheTablesNextScale)
{
    TOffscreenView v;
    OPEN_OFFSCREEN_VIEW(v, 3, 4);
    struct TCase {
        double Scale;
        bool In;
        bool Changed;
        int Level;
        double Result;
    };
    for (const TCase& c : {TCase{0.05, true, true, 0, 0.083}, {0.05, false, false, 0, 0.05},
                           {0.2, true, true, 2, 0.25}, {0.2, false, true, 1, 0.125},
                           {1.1, true, true, 8, 1.25}, {1.1, false, true, 7, 1.0},
                           {25, false, true, 18, 20}, {25, true, false, 18, 25}}) {
        SCOPED_TRACE(testing::Message() << c.Scale << (c.In ? " in" : " out"));
        v.View->SetScale(c.Scale);
        EXPECT_TRUE(v.View->OffTable());
        EXPECT_DOUBLE_EQ(v.View->Scale(), c.Scale);
        const bool changed = c.In ? v.View->ZoomIn(1) : v.View->ZoomOut(1);
        EXPECT_EQ(changed, c.Changed);
        EXPECT_EQ(v.View->ZoomLevel(), c.Level);
        EXPECT_DOUBLE_EQ(v.View->Scale(), c.Result);
    }
    // Back on the table, the steps are the table's.
    v.View->SetZoomLevel(3);
    EXPECT_FALSE(v.View->OffTable());
}

}  // namespace
