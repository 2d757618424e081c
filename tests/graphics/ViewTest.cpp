// The view: the zoom table and its steps, the start state and Reset, the pan that keeps
// the grabbed plane point under the pointer, a window without width, and the conversion
// between window pixels and the drawing plane in a frame the view drew.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "OffscreenView.h"
#include "PixelTestSupport.h"

namespace {

// --- the zoom table ------------------------------------------------------------------

TEST(ViewZoomTable, NineteenLevelsWithTheirFactorsAndTexts)
{
    struct TLevel {
        // Factor applied to the drawing at this level.
        double Scale;
        // Label shown for the level.
        const char* Text;
    };
    const TLevel expected[] = {{0.083, "8.3%"}, {0.125, "12.5%"}, {0.25, "25%"},  {0.333, "33.3%"},
                               {0.5, "50%"},    {0.667, "66.7%"}, {0.75, "75%"},  {1.0, "100%"},
                               {1.25, "125%"},  {1.5, "150%"},    {2.0, "200%"},  {3.0, "300%"},
                               {4.0, "400%"},   {6.0, "600%"},    {8.0, "800%"},  {11.0, "1100%"},
                               {14.0, "1400%"}, {17.0, "1700%"},  {20.0, "2000%"}};
    // Checked at compile time. Level 7 is the 1.0 entry, the start zoom.
    static_assert(TGLGraphic::ZoomLevelCount == 19);
    static_assert(TGLGraphic::DefaultZoomLevel == 7);
    for (int level = 0; level < TGLGraphic::ZoomLevelCount; ++level) {
        // Scales are compared as doubles; labels are compared as C strings.
        EXPECT_DOUBLE_EQ(TGLGraphic::ZoomScales[level], expected[level].Scale) << level;
        EXPECT_STREQ(TGLGraphic::ZoomTexts[level], expected[level].Text) << level;
    }
}

// --- zoom steps, start and reset ----------------------------------------------------

class View : public testing::Test {
protected:
    // Fills the frame buffer with magenta, so that a frame drawn afterwards shows.
    void Scribble()
    {
        // Magenta never appears in a drawn frame here, so a black corner pixel later proves a new
        // frame replaced it.
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Tolerance 1 per channel allows rounding in the read-back.
        ASSERT_TRUE(Near(RgbAt(V.Context.Image(), QPoint(0, 0)), 255, 0, 255, 1));
    }
    // The last drawn frame is a fresh one, not the scribble.
    bool FrameDrawn() { return IsBlack(RgbAt(V.Context.Image(), QPoint(0, 0))); }

    void ExpectStartState()
    {
        // Level 7, scale 1.0, and a pan of (0, 1.3, 0) are what both opening the view and Reset
        // must give.
        EXPECT_EQ(V.View->ZoomLevel(), 7);
        EXPECT_DOUBLE_EQ(V.View->Scale(), 1.0);
        EXPECT_DOUBLE_EQ(V.View->PanX(), 0);
        EXPECT_DOUBLE_EQ(V.View->PanY(), 1.3);
        EXPECT_DOUBLE_EQ(V.View->PanZ(), 0);
    }

    // Holds the offscreen context, the view and its renderer for each test.
    TOffscreenView V;
};

TEST_F(View, StartsAtOneHundredPercentWithTheStartPan)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    ExpectStartState();
    V.Frame();
    // The grid shows: the centre of cell (2, 2) lies inside the window.
    const QPoint p = CentrePixel(V, *V.Renderer->Root().CellAt(2, 2));
    EXPECT_TRUE(QRect(0, 0, V.Width, V.Height).contains(p)) << p.x() << ", " << p.y();
}

TEST_F(View, ZoomInStepsUpToTheLastLevelAndThenStops)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    // Eleven steps take level 7 to the top level, 18; each succeeds and draws a frame.
    for (int level = 8; level <= 18; ++level) {
        Scribble();
        EXPECT_TRUE(V.View->ZoomIn(1)) << level;
        EXPECT_EQ(V.View->ZoomLevel(), level);
        EXPECT_DOUBLE_EQ(V.View->Scale(), TGLGraphic::ZoomScales[level]);
        EXPECT_TRUE(FrameDrawn()) << level;
    }
    Scribble();
    // At the top level, ZoomIn returns false and the level stays, but a frame is still drawn.
    EXPECT_FALSE(V.View->ZoomIn(1));
    EXPECT_EQ(V.View->ZoomLevel(), 18);
    EXPECT_DOUBLE_EQ(V.View->Scale(), 20.0);
    EXPECT_TRUE(FrameDrawn()) << "a frame is drawn at the end too";
}

TEST_F(View, ZoomInWithAStepBelowOneDoesNotMove)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    // Zero, fractions below 1, and negative steps all fail in both directions. The level stays 7,
    // yet a frame is still drawn.
    for (double step : {0.0, 0.5, 0.999, -3.0}) {
        Scribble();
        EXPECT_FALSE(V.View->ZoomIn(step)) << step;
        EXPECT_FALSE(V.View->ZoomOut(step)) << step;
        EXPECT_EQ(V.View->ZoomLevel(), 7) << step;
        EXPECT_DOUBLE_EQ(V.View->Scale(), 1.0) << step;
        EXPECT_TRUE(FrameDrawn()) << step;
    }
    EXPECT_TRUE(V.View->ZoomIn(2.5)) << "any step of 1 or more is one level";
    EXPECT_EQ(V.View->ZoomLevel(), 8);
}

TEST_F(View, ZoomOutStepsDownToLevelZeroAndThenStops)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    // Seven steps take level 7 down to 0, scale 0.083.
    for (int level = 6; level >= 0; --level) {
        Scribble();
        EXPECT_TRUE(V.View->ZoomOut(1)) << level;
        EXPECT_EQ(V.View->ZoomLevel(), level);
        EXPECT_DOUBLE_EQ(V.View->Scale(), TGLGraphic::ZoomScales[level]);
        EXPECT_TRUE(FrameDrawn()) << level;
    }
    Scribble();
    EXPECT_FALSE(V.View->ZoomOut(1));
    EXPECT_EQ(V.View->ZoomLevel(), 0);
    EXPECT_DOUBLE_EQ(V.View->Scale(), 0.083);
    EXPECT_TRUE(FrameDrawn());
}

TEST_F(View, SetZoomLevelTakesTheNearestEndOutsideTheTable)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    // Level 11 maps to a scale of 3.0.
    V.View->SetZoomLevel(11);
    EXPECT_EQ(V.View->ZoomLevel(), 11);
    EXPECT_DOUBLE_EQ(V.View->Scale(), 3.0);
    // Levels outside 0 … 18 are clamped to the nearer end.
    V.View->SetZoomLevel(-5);
    EXPECT_EQ(V.View->ZoomLevel(), 0);
    EXPECT_DOUBLE_EQ(V.View->Scale(), 0.083);
    V.View->SetZoomLevel(40);
    EXPECT_EQ(V.View->ZoomLevel(), 18);
    EXPECT_DOUBLE_EQ(V.View->Scale(), 20.0);
}

TEST_F(View, ResetRestoresTheStartLevelScaleAndPan)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    // Frame at the start state, to compare pixel for pixel after Reset.
    const QImage start = V.Frame();
    V.View->SetZoomLevel(13);
    // Moves the pan away from the start so the frame differs.
    V.View->Translate(2, -1, 0.5);
    EXPECT_NE(V.Frame(), start);
    Scribble();
    V.View->Reset();
    ExpectStartState();
    EXPECT_TRUE(FrameDrawn());
    // Compares the image Reset drew with the start frame, pixel for pixel.
    EXPECT_EQ(V.Context.Image(), start) << "the frame Reset draws is the start frame";
}

// --- pan -----------------------------------------------------------------------------

TEST_F(View, PanBringsTheGrabbedPlanePointUnderTheTargetPixel)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    struct TDrag {
        QPoint From, To;
    };
    V.Frame();
    const QPoint centre = CentrePixel(V, *V.Renderer->Root().CellAt(2, 2));
    const QPoint nearEdge = CentrePixel(V, *V.Renderer->Root().CellAt(1, 4));
    const TDrag drags[] = {{centre, centre + QPoint(40, 0)},
                           {centre, centre + QPoint(0, -35)},
                           {centre, centre + QPoint(-123, 77)},
                           {nearEdge, QPoint(900, 650)}};
    // Levels 7 (100%), 11 (300%) and 4 (50%) check that the pan holds at different scales.
    for (int level : {7, 11, 4}) {
        for (const TDrag& drag : drags) {
            SCOPED_TRACE(testing::Message()
                         << "level " << level << " from (" << drag.From.x() << ", " << drag.From.y()
                         << ") to (" << drag.To.x() << ", " << drag.To.y() << ")");
            // Reset before each drag, so drags do not add up.
            V.View->Reset();
            V.View->SetZoomLevel(level);
            V.Frame();
            // Start from a pixel on the grid at this level.
            const QPoint from = CentrePixel(V, *V.Renderer->Root().CellAt(2, 2)) +
                                (drag.From - centre) / (level == 4 ? 2 : 1);
            const QPoint to = from + (drag.To - drag.From);
            const TPlanePoint grabbed = ScreenToPlane(V.Renderer->View, from.x(), from.y());
            // The grabbed point must be on the grid, because a pan from off the grid does nothing
            // (see PanFromAPixelOffTheGridMovesNothing).
            ASSERT_TRUE(V.Renderer->Contains(grabbed.X, grabbed.Y));

            V.View->Pan(from.x(), from.y(), to.x(), to.y());
            V.Frame();
            auto p = PlaneToScreen(V.Renderer->View, grabbed.X, grabbed.Y);
            ASSERT_TRUE(p.has_value());
            // Pixels are whole numbers, so one pixel of tolerance is allowed.
            EXPECT_NEAR((*p)[0], to.x(), 1.0);
            EXPECT_NEAR((*p)[1], to.y(), 1.0);
        }
    }
}

TEST_F(View, PanFromAPixelOffTheGridMovesNothing)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    const QImage before = V.Frame();
    // Pixel (3, 3), near the window's corner, maps to a plane point outside the root.
    const TPlanePoint corner = ScreenToPlane(V.Renderer->View, 3, 3);
    ASSERT_FALSE(V.Renderer->Contains(corner.X, corner.Y));
    // The pan stays at its start values and the frame is unchanged.
    V.View->Pan(3, 3, 300, 300);
    EXPECT_DOUBLE_EQ(V.View->PanX(), 0);
    EXPECT_DOUBLE_EQ(V.View->PanY(), 1.3);
    EXPECT_EQ(V.Frame(), before);
}

TEST_F(View, PanKeepsWorkingAfterZooming)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    // Two steps from level 7 give level 9, 150%.
    V.View->ZoomIn(1);
    V.View->ZoomIn(1);
    V.Frame();
    const TSquareGraphic& cell = *V.Renderer->Root().CellAt(3, 1);
    const QPoint from = CentrePixel(V, cell);
    const QPoint to(500, 350);
    V.View->Pan(from.x(), from.y(), to.x(), to.y());
    V.Frame();
    // The grabbed cell centre must now sit within one pixel of the target.
    const QPoint now = CentrePixel(V, cell);
    EXPECT_LE(std::abs(now.x() - to.x()), 1);
    EXPECT_LE(std::abs(now.y() - to.y()), 1);
}

// --- a window without width or height -----------------------------------------------

TEST_F(View, AZeroClientSizeDrawsWithoutDividingByZero)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    // Zero width, zero height, and both.
    for (auto [w, h] : {std::pair{0, V.Height}, {V.Width, 0}, {0, 0}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        V.View->SetClientSize(w, h);
        EXPECT_EQ(V.View->ClientWidth(), w);
        EXPECT_EQ(V.View->ClientHeight(), h);
        V.View->Draw();
        V.View->ZoomIn(1);
        V.View->ZoomOut(1);
        // Pixel size and both matrices stay finite, so nothing divided by zero.
        EXPECT_TRUE(std::isfinite(V.Renderer->PixelSize)) << V.Renderer->PixelSize;
        for (int k = 0; k < 16; ++k) {
            EXPECT_TRUE(std::isfinite(V.Renderer->View.Projection[k]));
            EXPECT_TRUE(std::isfinite(V.Renderer->View.ModelView[k]));
        }
        // The viewport still gets at least one pixel each way.
        EXPECT_GE(V.Renderer->View.Viewport[2], 1);
        EXPECT_GE(V.Renderer->View.Viewport[3], 1);
        // Picking in such a frame must not crash either.
        V.Renderer->SelectAt(0, 0);
    }
    // Restores the full size and checks a normal frame comes back.
    V.View->SetClientSize(V.Width, V.Height);
    const QImage image = V.Frame();
    // A black corner shows the background was cleared.
    EXPECT_TRUE(IsBlack(RgbAt(image, QPoint(0, 0)))) << Describe(image, QPoint(0, 0));
    // More than 100 yellowish pixels show the grid is drawn again.
    EXPECT_GT(CountIn(image, image.rect(), IsYellowish), 100) << "the grid draws again";
}

// --- window pixels and plane points ------------------------------------------------

TEST(ViewScreenToPlane, NoFrameDrawnGivesNoPoint)
{
    // Default matrices, as before any frame is drawn.
    const TViewMatrices none;
    const TPlanePoint p = ScreenToPlane(none, 10, 10);
    EXPECT_TRUE(std::isnan(p.X));
    EXPECT_TRUE(std::isnan(p.Y));
}

TEST_F(View, ScreenToPlaneAndPlaneToScreenRoundTrip)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    // Levels cover both ends of the table and three points between.
    for (int level : {0, 4, 7, 11, 18}) {
        V.View->SetZoomLevel(level);
        V.Frame();
        const TViewMatrices& view = V.Renderer->View;
        // The viewport matches the window size at every level.
        EXPECT_EQ(view.Viewport[2], V.Width);
        EXPECT_EQ(view.Viewport[3], V.Height);
        // Window corners, interior points, and fractional pixels.
        for (auto [x, y] : {std::pair{0.0, 0.0},
                            {1.0, 1.0},
                            {508.0, 354.0},
                            {1015.0, 708.0},
                            {17.25, 600.5},
                            {900.0, 20.0}}) {
            SCOPED_TRACE(testing::Message()
                         << "level " << level << " pixel (" << x << ", " << y << ")");
            const TPlanePoint p = ScreenToPlane(view, x, y);
            ASSERT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
            EXPECT_EQ(p.Z, 0);
            auto back = PlaneToScreen(view, p.X, p.Y);
            ASSERT_TRUE(back.has_value());
            // Pixel to plane and back must agree within 1e-6.
            EXPECT_NEAR((*back)[0], x, 1e-6);
            EXPECT_NEAR((*back)[1], y, 1e-6);
        }
        // And the other way, from plane points: the root's corners.
        const TSquareGraphic& root = V.Renderer->Root();
        for (TCorner corner : {cnA, cnB, cnC, cnD}) {
            const TPlanePoint c = root.Corner(corner);
            // The other direction: a plane corner to a pixel and back within 1e-9.
            auto s = PlaneToScreen(view, c.X, c.Y);
            ASSERT_TRUE(s.has_value());
            const TPlanePoint back = ScreenToPlane(view, (*s)[0], (*s)[1]);
            EXPECT_NEAR(back.X, c.X, 1e-9) << CornerLetter(corner);
            EXPECT_NEAR(back.Y, c.Y, 1e-9) << CornerLetter(corner);
        }
    }
}

TEST_F(View, ScreenYCountsFromTheTopOfTheWindow)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Frame();
    const TSquareGraphic& root = V.Renderer->Root();
    const QPoint a = V.PixelOf(root.Corner(cnA).X, root.Corner(cnA).Y);
    const QPoint d = V.PixelOf(root.Corner(cnD).X, root.Corner(cnD).Y);
    const QPoint b = V.PixelOf(root.Corner(cnB).X, root.Corner(cnB).Y);
    // A lies at the root's YMax, the top of the plane. On screen it has the smaller y, so window y
    // grows downward.
    EXPECT_LT(a.y(), d.y()) << "row 1, the top of the plane, is nearer the window's top";
    EXPECT_LT(a.x(), b.x());
}

TEST_F(View, MeasurePixelSizeIsTheWidthOfOnePixelAndHalvesWhenTheZoomDoubles)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    auto measure = [&](int level) {
        V.View->SetZoomLevel(level);
        V.Frame();
        const TViewMatrices& view = V.Renderer->View;
        // The plane distance between pixel columns 1 and 2 on row 1.
        const double size = MeasurePixelSize(view);
        EXPECT_DOUBLE_EQ(size,
                         std::fabs(ScreenToPlane(view, 2, 1).X - ScreenToPlane(view, 1, 1).X));
        EXPECT_GT(size, 0);
        // The renderer's PixelSize must match a fresh measurement of the same frame.
        EXPECT_DOUBLE_EQ(V.Renderer->PixelSize, size) << "the renderer measures the same";
        return size;
    };
    // Levels 4, 7, 10, 12 and 14 have scales 0.5, 1, 2, 4 and 8, so each doubles the one before.
    const double half = measure(4);    // 50%
    const double one = measure(7);     // 100%
    const double two = measure(10);    // 200%
    const double four = measure(12);   // 400%
    const double eight = measure(14);  // 800%
    // Doubling the scale halves the plane width of one pixel.
    EXPECT_NEAR(two / one, 0.5, 1e-6);
    EXPECT_NEAR(four / two, 0.5, 1e-6);
    EXPECT_NEAR(eight / four, 0.5, 1e-6);
    EXPECT_NEAR(one / half, 0.5, 1e-6);
}

}  // namespace
