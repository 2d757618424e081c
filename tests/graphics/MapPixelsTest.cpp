// The cut/fill map and what stands over the drawing, read back from offscreen frames: a
// cut square warm, a fill square cool and a zero square white, close up and at a
// distance; the state fills over the map; the legend with the map only; the scale bar
// and the north arrow when asked for.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "DrawingOverlay.h"
#include "OffscreenView.h"
#include "PixelTestSupport.h"

namespace {

bool IsWarm(TRgb c)
{
    return c.R > c.B + 60;
}
bool IsCool(TRgb c)
{
    return c.B > c.R + 60;
}
bool IsPaperWhite(TRgb c)
{
    return Near(c, 255, 255, 255, 3);
}

// Natural 100 at every corner and the design elevation given, computed.
void SetDesign(TSquareBase& square, const std::string& design)
{
    TTestGrid::SetCorners(square, "100", "100", "100", "100");
    TTestGrid::SetCorners(square, design, design, design, design, false);
    square.Calculate();
}

class MapPixels : public testing::Test {
protected:
    const TSquareGraphic& Cell(int r, int c) const { return *V.Renderer->Root().CellAt(r, c); }
    TOffscreenView V;
};

// Three rows: a cut of 1 m, a fill of 1 m, no height.
TEST_F(MapPixels, CutIsWarmFillIsCoolAndZeroIsWhiteCloseUpAndAtADistance)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 3);
    for (int c = 1; c <= 3; ++c) {
        SetDesign(V.Grid.Square(1, c), "99");
        SetDesign(V.Grid.Square(2, c), "101");
        SetDesign(V.Grid.Square(3, c), "100");
    }
    V.Renderer->SetShowMap(true);
    V.Renderer->InvalidateGeometry();
    // 100 % square by square; 8.3 % puts a square under five pixels: drawn at a distance.
    for (int level : {7, 11, 0}) {
        V.View->SetZoomLevel(level);
        const QImage image = V.Frame();
        KeepForLooking(image, "map-rows-" + std::to_string(level));
        SCOPED_TRACE(testing::Message() << "level " << level);
        for (int c = 1; c <= 3; ++c) {
            const QPoint cut = CentrePixel(V, Cell(1, c));
            const QPoint fill = CentrePixel(V, Cell(2, c));
            const QPoint zero = CentrePixel(V, Cell(3, c));
            EXPECT_TRUE(IsWarm(RgbAt(image, cut))) << Describe(image, cut);
            EXPECT_TRUE(IsCool(RgbAt(image, fill))) << Describe(image, fill);
            EXPECT_TRUE(IsPaperWhite(RgbAt(image, zero))) << Describe(image, zero);
        }
    }
    // Switched off, the squares are black again.
    V.Renderer->SetShowMap(false);
    V.View->SetZoomLevel(7);
    const QImage image = V.Frame();
    EXPECT_TRUE(IsBlack(RgbAt(image, CentrePixel(V, Cell(1, 1)))));
}

// Heights from -2 at A to +2 at C run through white along the other diagonal.
TEST_F(MapPixels, ColoursRunAcrossTheSquare)
{
    OPEN_OFFSCREEN_VIEW(V, 1, 1);
    TSquareBase& square = V.Grid.Square(1, 1);
    TTestGrid::SetCorners(square, "100", "100", "100", "100");
    TTestGrid::SetCorners(square, "98", "100", "102", "100", false);
    square.Calculate();
    V.Renderer->SetMapRange(2);
    V.Renderer->SetShowMap(true);
    V.View->SetZoomLevel(11);
    const QImage image = V.Frame();
    const TSquareGraphic& cell = Cell(1, 1);
    const QPoint nearA = PixelBetween(V, cell.Corner(cnA), cell.Corner(cnC), 0.1);
    const QPoint nearC = PixelBetween(V, cell.Corner(cnA), cell.Corner(cnC), 0.9);
    const QPoint middle = PixelBetween(V, cell.Corner(cnD), cell.Corner(cnB), 0.3);
    EXPECT_TRUE(IsWarm(RgbAt(image, nearA))) << Describe(image, nearA);
    EXPECT_TRUE(IsCool(RgbAt(image, nearC))) << Describe(image, nearC);
    EXPECT_TRUE(Near(RgbAt(image, middle), 255, 255, 255, 12)) << Describe(image, middle);
}

TEST_F(MapPixels, SelectedExcludedAndIncomputableSquaresKeepTheirFillOverTheMap)
{
    OPEN_OFFSCREEN_VIEW(V, 1, 3);
    for (int c = 1; c <= 3; ++c) SetDesign(V.Grid.Square(1, c), "101");
    V.Grid.Square(1, 2).SetNeedCalc(false);
    // All naturals but no design at all: incomputable.
    V.Grid.Grid->SetH0("");
    TTestGrid::SetCorners(V.Grid.Square(1, 3), "", "", "", "", false);
    V.Grid.Square(1, 3).Calculate();
    ASSERT_FALSE(V.Grid.Square(1, 3).CanCalc());
    V.Renderer->SelectSquare(1, 1);
    V.Renderer->SetShowMap(true);
    for (int level : {7, 0}) {
        V.View->SetZoomLevel(level);
        const QImage image = V.Frame();
        SCOPED_TRACE(testing::Message() << "level " << level);
        EXPECT_TRUE(IsBlue(RgbAt(image, CentrePixel(V, Cell(1, 1)))));
        EXPECT_TRUE(IsGrey(RgbAt(image, CentrePixel(V, Cell(1, 2)))));
        EXPECT_TRUE(IsDarkRed(RgbAt(image, CentrePixel(V, Cell(1, 3)))));
    }
}

// A fill of 1 m everywhere, then one square of 5 m: the range the data gives moves from
// 1 m to 5 m with that one edit, and the other squares' blue pales, close up and at a
// distance.
TEST_F(MapPixels, TheRangeFollowsAnEditOfOneSquare)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 3);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) SetDesign(V.Grid.Square(r, c), "101");
    V.Renderer->SetShowMap(true);
    V.Renderer->InvalidateGeometry();
    for (int level : {7, 0}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        V.View->SetZoomLevel(level);
        const QPoint plain = CentrePixel(V, Cell(1, 1));
        const TRgb before = RgbAt(V.Frame(), plain);
        EXPECT_DOUBLE_EQ(V.Renderer->EffectiveMapRange(), 1);
        SetDesign(V.Grid.Square(3, 3), "105");
        V.Renderer->InvalidateSquare(3, 3);
        const TRgb after = RgbAt(V.Frame(), plain);
        EXPECT_DOUBLE_EQ(V.Renderer->EffectiveMapRange(), 5);
        EXPECT_TRUE(IsCool(before));
        // A fill of a fifth of the range: a pale blue.
        EXPECT_GT(after.B, after.R + 10);
        EXPECT_GT(after.R, before.R + 100);
        SetDesign(V.Grid.Square(3, 3), "101");
        V.Renderer->InvalidateSquare(3, 3);
        const TRgb back = RgbAt(V.Frame(), plain);
        EXPECT_EQ(std::tie(back.R, back.G, back.B), std::tie(before.R, before.G, before.B));
    }
}

// --- what stands over the drawing -----------------------------------------------------

// The legend's corner of the window: upper right.
QRect LegendCorner()
{
    return QRect(TOffscreenView::Width - 160, 0, 160, 300);
}

TEST_F(MapPixels, TheLegendShowsWithTheMapOnly)
{
    OPEN_OFFSCREEN_VIEW(V, 2, 2);
    SetDesign(V.Grid.Square(1, 1), "101");
    // The grid lies in the middle of the window, away from the legend's corner.
    QImage image = V.Frame();
    EXPECT_EQ(CountIn(image, LegendCorner(), [](TRgb c) { return !IsBlack(c); }), 0);
    V.Renderer->SetShowMap(true);
    for (int level : {7, 0}) {
        V.View->SetZoomLevel(level);
        image = V.Frame();
        SCOPED_TRACE(testing::Message() << "level " << level);
        // A colour bar from warm to cool, its values in white.
        EXPECT_GT(CountIn(image, LegendCorner(), IsWarm), 200);
        EXPECT_GT(CountIn(image, LegendCorner(), IsCool), 200);
        EXPECT_GT(CountIn(image, LegendCorner(), IsPaperWhite), 100);
    }
}

TEST(ScaleBar, LengthsAreOneTwoOrFiveTimesAPowerOfTenOfSixtyPixelsOrMore)
{
    struct TCase {
        double MetresPerPixel, Metres;
    };
    for (const TCase& c : {TCase{1, 100}, {0.5, 50}, {0.02, 2}, {0.4, 50}, {3, 200}, {0.9, 100},
                           {0.0004, 0.05}, {0, 0}, {-1, 0}}) {
        EXPECT_DOUBLE_EQ(ScaleBarMetres(c.MetresPerPixel), c.Metres) << c.MetresPerPixel;
        if (c.Metres > 0) {
            EXPECT_GE(c.Metres / c.MetresPerPixel, 60);
            EXPECT_LE(c.Metres / c.MetresPerPixel, 150);
        }
    }
}

TEST_F(MapPixels, TheScaleBarAndTheNorthArrowShowWhenAskedFor)
{
    OPEN_OFFSCREEN_VIEW(V, 2, 2);
    const QRect lowerLeft(0, V.Height - 60, 220, 60);
    const QRect upperLeft(0, 0, 80, 80);
    QImage image = V.Frame();
    EXPECT_EQ(CountIn(image, lowerLeft, IsPaperWhite), 0);
    EXPECT_EQ(CountIn(image, upperLeft, IsPaperWhite), 0);
    V.Renderer->SetShowScaleBar(true);
    // A turned grid: the arrow points 30 degrees left of up.
    V.Renderer->SetNorthAngle(30);
    image = V.Frame();
    EXPECT_GT(CountIn(image, lowerLeft, IsPaperWhite), 40);
    EXPECT_GT(CountIn(image, upperLeft, IsPaperWhite), 40);
    V.Renderer->SetNorthAngle(0);
    image = V.Frame();
    EXPECT_EQ(CountIn(image, upperLeft, IsPaperWhite), 0) << "no arrow for an unturned grid";
}

// The window's tool bar lies over the top of the drawing: the legend and the arrow keep
// below it, whole.
TEST_F(MapPixels, TheLegendAndTheNorthArrowKeepBelowWhatCoversTheTop)
{
    OPEN_OFFSCREEN_VIEW(V, 2, 2);
    SetDesign(V.Grid.Square(1, 1), "101");
    V.Renderer->SetShowMap(true);
    V.Renderer->SetNorthAngle(30);
    const int covered = 60;
    const QRect band(0, 0, V.Width, covered);
    const auto drawn = [](TRgb c) { return !IsBlack(c); };
    ASSERT_GT(CountIn(V.Frame(), band, drawn), 0) << "both stand at the very top";
    V.Renderer->SetOverlayTopInset(covered);
    const QImage image = V.Frame();
    EXPECT_EQ(CountIn(image, band, drawn), 0);
    EXPECT_GT(CountIn(image, LegendCorner(), IsWarm), 200);
    EXPECT_GT(CountIn(image, LegendCorner(), IsCool), 200);
    EXPECT_GT(CountIn(image, QRect(0, covered, 80, 80), IsPaperWhite), 40);
}

}  // namespace
