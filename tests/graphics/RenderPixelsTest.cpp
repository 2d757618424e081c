// The renderer's picture, read back from offscreen frames: the clear colour, the fills of
// the selected, excluded and incomputable squares, the yellow outlines, the prism
// diagonals, the red zero lines over everything else, and the texts with details on,
// including the exact decimal construction height.
#include <gtest/gtest.h>

#include <string>

#include "OffscreenView.h"
#include "PixelTestSupport.h"

namespace {

// Natural 100 at every corner and design 100 + h, each on the square's own record.
void SetHeights(TSquareBase& square, int a, int b, int c, int d)
{
    auto design = [](int h) { return std::to_string(100 + h); };
    TTestGrid::SetCorners(square, "100", "100", "100", "100");
    TTestGrid::SetCorners(square, design(a), design(b), design(c), design(d), false);
}

// Cut at A and B, fill at C and D: zero points on AD (5 m from A) and CB (5 m from C).
void MakeZeroLine(TSquareBase& square)
{
    SetHeights(square, 1, 3, -1, -3);
    square.Calculate();
}

// All four naturals, but no design elevation and no H0 anywhere: not computable.
void MakeIncomputable(TTestGrid& grid, TSquareBase& square)
{
    grid.Grid->SetH0("");
    TTestGrid::SetCorners(square, "100", "100", "100", "100");
    square.Calculate();
}

class RenderPixels : public testing::Test {
protected:
    const TSquareGraphic& Cell(int r, int c) const { return *V.Renderer->Root().CellAt(r, c); }
    TRgb CentreOf(const QImage& image, int r, int c) const
    {
        return RgbAt(image, CentrePixel(V, Cell(r, c)));
    }
    std::string DescribeCentre(const QImage& image, int r, int c) const
    {
        return Describe(image, CentrePixel(V, Cell(r, c)));
    }
    // The zero line's two ends in cell (r, c), from the square's zero points.
    std::pair<TPlanePoint, TPlanePoint> ZeroSegment(int r, int c) const
    {
        const TSquareGraphic& cell = Cell(r, c);
        auto ad = cell.ZeroPoint(TZeroEdge::AD);
        auto cb = cell.ZeroPoint(TZeroEdge::CB);
        EXPECT_TRUE(ad && cb) << "the square needs zero points on AD and CB";
        if (!ad || !cb)
            return {};
        return {*ad, *cb};
    }

    TOffscreenView V;
};

// --- fills and clear colour -----------------------------------------------------------

TEST_F(RenderPixels, TheBackgroundIsClearedToBlack)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    const QImage image = V.Frame();
    for (QPoint p : {QPoint(0, 0), QPoint(V.Width - 1, 0), QPoint(0, V.Height - 1),
                     QPoint(V.Width - 1, V.Height - 1), QPoint(20, 350)}) {
        const TPlanePoint plane = ScreenToPlane(V.Renderer->View, p.x(), p.y());
        ASSERT_FALSE(V.Renderer->Contains(plane.X, plane.Y));
        EXPECT_TRUE(IsBlack(RgbAt(image, p))) << Describe(image, p);
    }
    // And the inside of a plain square too.
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 2))) << DescribeCentre(image, 2, 2);
}

TEST_F(RenderPixels, TheSelectedCellIsFilledBlue)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Renderer->SelectSquare(2, 3);
    const QImage image = V.Frame();
    EXPECT_TRUE(IsBlue(CentreOf(image, 2, 3))) << DescribeCentre(image, 2, 3);
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 2))) << DescribeCentre(image, 2, 2);
    // The fill covers the cell, not only its centre.
    const QRect inside = CellPixels(V, Cell(2, 3)).adjusted(4, 4, -4, -4);
    EXPECT_EQ(CountIn(image, inside, [](TRgb c) { return !IsBlue(c); }), 0);
}

TEST_F(RenderPixels, ASquareLeftOutOfTheCalculationIsGrey)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Grid.Square(1, 4).SetNeedCalc(false);
    V.Renderer->InvalidateGeometry();
    const QImage image = V.Frame();
    EXPECT_TRUE(IsGrey(CentreOf(image, 1, 4))) << DescribeCentre(image, 1, 4);
    EXPECT_TRUE(IsBlack(CentreOf(image, 1, 3))) << DescribeCentre(image, 1, 3);
}

// A cover that leaves square (1, 4) outside the site, and clips (1, 3).
class TCoverLeavingOneOut : public ISquareCover {
public:
    TCoverKind KindOf(const TSquareSpot& spot) const override
    {
        if (spot.Row == 1 && spot.Col == 4)
            return TCoverKind::Outside;
        return spot.Row == 1 && spot.Col == 3 ? TCoverKind::Partial : TCoverKind::Whole;
    }
    double InsideShare(const TSquareSpot& spot) const override
    {
        return KindOf(spot) == TCoverKind::Partial ? 0.5 : 1;
    }
    void PartialVolumes(const TSquareSpot&, TSquareCalcRec&) const override {}
};

TEST_F(RenderPixels, ASquareOutsideTheSiteIsGreyLikeOneLeftOut)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Grid.Grid->SetCover(std::make_shared<TCoverLeavingOneOut>());
    V.Renderer->InvalidateGeometry();
    const QImage image = V.Frame();
    EXPECT_TRUE(IsGrey(CentreOf(image, 1, 4))) << DescribeCentre(image, 1, 4);
    EXPECT_TRUE(IsBlack(CentreOf(image, 1, 3))) << DescribeCentre(image, 1, 3);
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 4))) << DescribeCentre(image, 2, 4);
}

TEST_F(RenderPixels, ASquareWithAllNaturalsThatCannotBeComputedIsDarkRed)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    MakeIncomputable(V.Grid, V.Grid.Square(3, 2));
    ASSERT_FALSE(V.Grid.Square(3, 2).CanCalc());
    // Missing naturals are not marked: only three of four entered.
    TTestGrid::SetCorners(V.Grid.Square(3, 1), "100", "100", "100", "");
    V.Grid.Square(3, 1).Calculate();
    ASSERT_FALSE(V.Grid.Square(3, 1).CanCalc());
    V.Renderer->InvalidateGeometry();
    const QImage image = V.Frame();
    EXPECT_TRUE(IsDarkRed(CentreOf(image, 3, 2))) << DescribeCentre(image, 3, 2);
    EXPECT_TRUE(IsBlack(CentreOf(image, 3, 1))) << DescribeCentre(image, 3, 1);
}

TEST_F(RenderPixels, AComputableSquareIsNotFilled)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    SetHeights(V.Grid.Square(2, 2), 1, 1, 1, 1);
    V.Grid.Square(2, 2).Calculate();
    ASSERT_TRUE(V.Grid.Square(2, 2).CanCalc());
    V.Renderer->InvalidateGeometry();
    const QImage image = V.Frame();
    EXPECT_TRUE(IsBlack(CentreOf(image, 2, 2))) << DescribeCentre(image, 2, 2);
}

// --- outlines and diagonals ----------------------------------------------------------

TEST_F(RenderPixels, OutlinesAreYellowAtTheMiddleOfEveryEdge)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    for (int level : {7, 11}) {
        V.View->SetZoomLevel(level);
        const QImage image = V.Frame();
        for (int r = 1; r <= 3; ++r) {
            for (int c = 1; c <= 4; ++c) {
                const TSquareGraphic& cell = Cell(r, c);
                const TCorner edges[4][2] = {{cnA, cnB}, {cnB, cnC}, {cnC, cnD}, {cnD, cnA}};
                for (const auto& edge : edges) {
                    const QPoint p =
                        PixelBetween(V, cell.Corner(edge[0]), cell.Corner(edge[1]), 0.5);
                    if (!image.rect().adjusted(1, 1, -1, -1).contains(p))
                        continue;  // cut by the window at 300%
                    EXPECT_TRUE(AnyAround(image, p, 1, IsYellowish))
                        << "level " << level << " cell (" << r << ", " << c << ") edge "
                        << CornerLetter(edge[0]) << CornerLetter(edge[1]) << ": "
                        << Describe(image, p);
                }
            }
        }
    }
}

TEST_F(RenderPixels, ChildCellsOfASubdividedSquareHaveTheirOwnOutlines)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Grid.Square(2, 2).Subdivide(2);
    V.Renderer->SetShowDetail(false);
    const QImage image = V.Frame();
    const TSquareGraphic& cell = Cell(2, 2);
    ASSERT_TRUE(cell.HasCells());
    // The inner border between the children runs through the square's centre.
    const QPoint innerTop = PixelBetween(V, cell.Corner(cnA), cell.Corner(cnB), 0.5);
    const QPoint centre = CentrePixel(V, cell);
    const QPoint between = (innerTop + centre) / 2;
    EXPECT_TRUE(AnyAround(image, between, 1, IsYellowish)) << Describe(image, between);
    // A child's centre is empty.
    const QPoint child = CentrePixel(V, *cell.CellAt(1, 1));
    EXPECT_TRUE(IsBlack(RgbAt(image, child))) << Describe(image, child);
}

TEST_F(RenderPixels, PrismSquaresShowTheirDiagonalInGreen)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Grid.Square(1, 2).SetCalcMode(1);  // A -> C
    V.Grid.Square(1, 3).SetCalcMode(2);  // D -> B
    V.Renderer->InvalidateGeometry();
    for (int level : {7, 10}) {
        V.View->SetZoomLevel(level);
        const QImage image = V.Frame();
        SCOPED_TRACE(testing::Message() << "level " << level);
        auto along = [&](int c, TCorner from, TCorner to, double t) {
            return PixelBetween(V, Cell(1, c).Corner(from), Cell(1, c).Corner(to), t);
        };
        for (double t : {0.5, 0.25, 0.75}) {
            const QPoint ac = along(2, cnA, cnC, t);
            EXPECT_TRUE(AnyAround(image, ac, 1, IsGreenish)) << t << " " << Describe(image, ac);
            const QPoint db = along(3, cnD, cnB, t);
            EXPECT_TRUE(AnyAround(image, db, 1, IsGreenish)) << t << " " << Describe(image, db);
        }
        // Only the mode's own diagonal: not D -> B in mode 1 nor A -> C in mode 2, and
        // none in a four-corner square.
        for (double t : {0.25, 0.75}) {
            EXPECT_FALSE(AnyAround(image, along(2, cnD, cnB, t), 1, IsGreenish)) << t;
            EXPECT_FALSE(AnyAround(image, along(3, cnA, cnC, t), 1, IsGreenish)) << t;
            EXPECT_FALSE(AnyAround(image, along(4, cnA, cnC, t), 1, IsGreenish)) << t;
            EXPECT_FALSE(AnyAround(image, along(4, cnD, cnB, t), 1, IsGreenish)) << t;
        }
        EXPECT_FALSE(AnyAround(image, along(1, cnA, cnC, 0.5), 1, IsGreenish));
    }
}

TEST_F(RenderPixels, WithoutDetailsAndZeroLinesOnlyOutlinesDiagonalsAndFillsShow)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Grid.Square(1, 2).SetCalcMode(1);
    V.Grid.Square(1, 3).SetCalcMode(2);
    V.Grid.Square(2, 1).SetNeedCalc(false);
    MakeIncomputable(V.Grid, V.Grid.Square(2, 2));
    MakeZeroLine(V.Grid.Square(1, 1));  // has zero points, but they are not shown
    V.Grid.Square(3, 3).Subdivide(2);
    V.Renderer->SetShowDetail(false);
    V.Renderer->SetShowZeroLine(false);
    V.Renderer->SelectSquare(2, 3);
    for (int level : {7, 11}) {
        V.View->SetZoomLevel(level);
        const QImage image = V.Frame();
        SCOPED_TRACE(testing::Message() << "level " << level);
        // Antialiased edges mix the colours of lines and fills, but nothing is white.
        EXPECT_EQ(CountIn(image, image.rect(), IsWhitish), 0);
        EXPECT_EQ(CountIn(image, image.rect(), IsPureRed), 0) << "no zero line";
        // Away from the edges each cell holds only its fill and its diagonal.
        for (int r = 1; r <= 3; ++r) {
            for (int c = 1; c <= 4; ++c) {
                const TSquareGraphic& cell = Cell(r, c);
                if (cell.HasCells())
                    continue;
                const TSquareBase& square = *cell.LinkedSquare;
                auto fill = [&](TRgb px) {
                    if (cell.Selected)
                        return IsBlue(px);
                    if (!square.NeedCalc())
                        return IsGrey(px);
                    if (r == 2 && c == 2)
                        return IsDarkRed(px);
                    return IsBlack(px);
                };
                auto allowed = [&](TRgb px) {
                    return fill(px) || (square.CalcMode() != 0 && IsGreenish(px)) ||
                           (square.CalcMode() != 0 && px.R == 0 && px.B == 0);
                };
                const QRect inside = CellPixels(V, cell).adjusted(3, 3, -3, -3);
                QPoint first;
                int bad = 0;
                for (int y = inside.top(); y <= inside.bottom(); ++y)
                    for (int x = inside.left(); x <= inside.right(); ++x)
                        if (image.rect().contains(x, y) && !allowed(RgbAt(image, {x, y})) &&
                            bad++ == 0)
                            first = QPoint(x, y);
                EXPECT_EQ(bad, 0) << "cell (" << r << ", " << c << ") first "
                                  << Describe(image, first);
            }
        }
        EXPECT_TRUE(IsGrey(CentreOf(image, 2, 1))) << DescribeCentre(image, 2, 1);
        EXPECT_TRUE(IsDarkRed(CentreOf(image, 2, 2))) << DescribeCentre(image, 2, 2);
        EXPECT_TRUE(IsBlue(CentreOf(image, 2, 3))) << DescribeCentre(image, 2, 3);
    }
}

// --- zero lines ----------------------------------------------------------------------

TEST_F(RenderPixels, AZeroLineIsRedBetweenTheSquaresZeroPoints)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    MakeZeroLine(V.Grid.Square(1, 1));
    ASSERT_TRUE(V.Grid.Square(1, 1).CanCalc());
    V.Renderer->SetShowZeroLine(true);
    for (int level : {7, 11}) {
        V.View->SetZoomLevel(level);
        const QImage image = V.Frame();
        const auto [ad, cb] = ZeroSegment(1, 1);
        for (double t : {0.5, 0.3, 0.7}) {
            const QPoint p = PixelBetween(V, ad, cb, t);
            EXPECT_TRUE(AnyAround(image, p, 1, IsReddish))
                << "level " << level << " t " << t << ": " << Describe(image, p);
        }
        // Nothing red off the segment, e.g. on the other diagonal of the square.
        const QPoint off = PixelBetween(V, Cell(1, 1).Corner(cnD), Cell(1, 1).Corner(cnB), 0.2);
        EXPECT_FALSE(AnyAround(image, off, 2, IsReddish)) << Describe(image, off);
    }
}

TEST_F(RenderPixels, ZeroLinesAreHiddenWhenSwitchedOff)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    MakeZeroLine(V.Grid.Square(1, 1));
    V.Renderer->SetShowZeroLine(true);
    V.Renderer->SetShowZeroLine(false);
    const QImage image = V.Frame();
    const auto [ad, cb] = ZeroSegment(1, 1);
    const QPoint p = PixelBetween(V, ad, cb, 0.5);
    EXPECT_FALSE(AnyAround(image, p, 1, IsReddish)) << Describe(image, p);
    EXPECT_EQ(CountIn(image, image.rect(), IsPureRed), 0);
}

TEST_F(RenderPixels, ZeroLinesLieOverTheSelectionDiagonalsAndTexts)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    // A prism square along A -> C; the zero line crosses the diagonal at the centre.
    V.Grid.Square(1, 1).SetCalcMode(1);
    MakeZeroLine(V.Grid.Square(1, 1));
    ASSERT_TRUE(V.Grid.Square(1, 1).CanCalc());
    V.Renderer->SetShowZeroLine(true);
    V.Renderer->SelectSquare(1, 1);
    for (bool details : {false, true}) {
        V.Renderer->SetShowDetail(details);
        for (int level : {7, 11}) {
            V.View->SetZoomLevel(level);
            const QImage image = V.Frame();
            SCOPED_TRACE(testing::Message() << "details " << details << " level " << level);
            const auto [ad, cb] = ZeroSegment(1, 1);
            // The line's core pixels stay pure red: neither the blue fill, the green
            // diagonal nor a text is blended into them.
            for (double t : {0.5, 0.25, 0.75}) {
                const QPoint p = PixelBetween(V, ad, cb, t);
                EXPECT_TRUE(AnyAround(image, p, 1, IsPureRed)) << t << ": " << Describe(image, p);
            }
            // Elsewhere in the square the selection still shows: just above the middle
            // of the bottom edge, clear of the texts, which are drawn over the fill.
            const QPoint fill =
                PixelBetween(V, Cell(1, 1).Corner(cnD), Cell(1, 1).Corner(cnC), 0.5) +
                QPoint(0, -3);
            EXPECT_TRUE(IsBlue(RgbAt(image, fill))) << Describe(image, fill);
        }
    }
}

TEST_F(RenderPixels, AnExcludedSquareShowsNoZeroLine)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    MakeZeroLine(V.Grid.Square(1, 1));
    V.Grid.Square(1, 1).SetNeedCalc(false);
    ASSERT_TRUE(Cell(1, 1).ZeroPoint(TZeroEdge::AD).has_value());
    V.Renderer->SetShowZeroLine(true);
    const QImage image = V.Frame();
    const auto [ad, cb] = ZeroSegment(1, 1);
    const QPoint p = PixelBetween(V, ad, cb, 0.5);
    EXPECT_TRUE(IsGrey(RgbAt(image, p))) << Describe(image, p);
    EXPECT_EQ(CountIn(image, image.rect(), IsPureRed), 0);
}

TEST_F(RenderPixels, AZeroLineFollowsARecomputedSquareAfterInvalidation)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    MakeZeroLine(V.Grid.Square(2, 4));
    V.Renderer->SetShowZeroLine(true);
    V.Frame();
    // Now the cut is on A and D: the zero line runs from AB to CD.
    SetHeights(V.Grid.Square(2, 4), 2, -2, -2, 2);
    V.Grid.Square(2, 4).Calculate();
    V.Renderer->InvalidateGeometry();
    const QImage image = V.Frame();
    const TSquareGraphic& cell = Cell(2, 4);
    auto ab = cell.ZeroPoint(TZeroEdge::AB);
    auto cd = cell.ZeroPoint(TZeroEdge::CD);
    ASSERT_TRUE(ab && cd);
    const QPoint p = PixelBetween(V, *ab, *cd, 0.3);
    EXPECT_TRUE(AnyAround(image, p, 1, IsReddish)) << Describe(image, p);
    // The old line (AD to CB, 1/4 down on the left) is gone.
    const QPoint old = PixelBetween(V, cell.Corner(cnA), cell.Corner(cnD), 0.25) + QPoint(6, 0);
    EXPECT_FALSE(AnyAround(image, old, 1, IsReddish)) << Describe(image, old);
}

// --- texts ---------------------------------------------------------------------------

TEST_F(RenderPixels, DetailTextsShowNodeNumbersInWhiteAndNamesInYellow)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.View->SetZoomLevel(11);
    V.Renderer->SetShowDetail(true);
    const QImage image = V.Frame();
    // Node numbers stand left of and above their node: C of (1, 2) is node 8.
    const TPlanePoint c = Cell(1, 2).Corner(cnC);
    const QPoint node = V.PixelOf(c.X, c.Y);
    EXPECT_GT(CountIn(image, QRect(node.x() - 30, node.y() - 24, 30, 24), IsWhitish), 5)
        << "near node " << node.x() << ", " << node.y();
    // The name in yellow just above the centre of each square in view.
    for (int r = 1; r <= 2; ++r) {
        for (int col = 1; col <= 4; ++col) {
            const QPoint centre = CentrePixel(V, Cell(r, col));
            EXPECT_GT(CountIn(image, QRect(centre.x() - 30, centre.y() - 25, 60, 25), IsYellowText),
                      5)
                << "name of (" << r << ", " << col << ")";
        }
    }
}

TEST_F(RenderPixels, TextsAreAbsentWithDetailsOff)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.View->SetZoomLevel(11);
    V.Renderer->SetShowDetail(true);
    V.Renderer->SetShowDetail(false);
    const QImage image = V.Frame();
    EXPECT_EQ(CountIn(image, image.rect(), IsWhitish), 0);
    for (int r = 1; r <= 2; ++r) {
        for (int col = 1; col <= 4; ++col) {
            const QPoint centre = CentrePixel(V, Cell(r, col));
            EXPECT_EQ(CountIn(image, QRect(centre.x() - 30, centre.y() - 25, 60, 50),
                              [](TRgb px) { return !IsBlack(px); }),
                      0)
                << "centre of (" << r << ", " << col << ")";
        }
    }
}

// The construction height at D stands right of and above the corner. Design 10.5 over
// natural 10.2 must read "0.3", the same picture as design 0.3 over natural 0 (whose
// binary difference is exactly 0.3), not the "0.300000000000001" of binary subtraction.
TEST_F(RenderPixels, TheConstructionHeightIsTheExactDecimalDifference)
{
    OPEN_OFFSCREEN_VIEW(V, 1, 1);
    V.View->SetZoomLevel(11);
    V.Renderer->SetShowDetail(true);
    TSquareBase& square = V.Grid.Square(1, 1);
    auto setD = [&](const std::string& design, const std::string& natural) {
        square.DataRecord()->FieldByName(DesignFieldName(cnD))->SetAsString(design);
        square.DataRecord()->FieldByName(NaturalFieldName(cnD))->SetAsString(natural);
        ASSERT_EQ(square.DesignHD(), design);
        ASSERT_EQ(square.NaturalHD(), natural);
        V.Renderer->InvalidateGeometry();
    };
    auto label = [&]() {
        const QImage image = V.Frame();
        const TSquareGraphic& cell = *V.Renderer->Root().CellAt(1, 1);
        const QPoint d = V.PixelOf(cell.Corner(cnD).X, cell.Corner(cnD).Y);
        const QRect cellRect = CellPixels(V, cell);
        const int h = V.View->Font().LineHeight();
        const QRect region(d.x() + 2, d.y() - 4 - h - 3, cellRect.width() / 2 - 2, h + 5);
        return image.copy(region);
    };
    setD("0.3", "0");
    const QImage reference = label();
    ASSERT_GT(CountIn(reference, reference.rect(), IsWhitish), 3) << "the label shows";
    setD("10.5", "10.2");
    const QImage exact = label();
    EXPECT_EQ(exact, reference) << "10.5 - 10.2 is not drawn as 0.3";
    EXPECT_EQ(CountIn(exact, exact.rect(), IsWhitish),
              CountIn(reference, reference.rect(), IsWhitish));
    // The region does hold the label: another value draws another picture.
    setD("10.6", "10.2");
    EXPECT_NE(label(), reference);
}

// The cut volume stands on the line below the square's centre. It shows with three
// decimals: 1.1109999 draws the same picture as 1.111, not its fifteen digits.
TEST_F(RenderPixels, VolumesShowWithThreeDecimals)
{
    OPEN_OFFSCREEN_VIEW(V, 1, 1);
    V.View->SetZoomLevel(11);
    V.Renderer->SetShowDetail(true);
    TSquareBase& square = V.Grid.Square(1, 1);
    auto cutLine = [&](double extraCut) {
        square.SetExtraExcavationVolume(extraCut);
        V.Renderer->InvalidateGeometry();
        const QImage image = V.Frame();
        const QPoint centre = CentrePixel(V, Cell(1, 1));
        const int h = V.View->Font().LineHeight();
        const QRect cell = CellPixels(V, Cell(1, 1));
        return image.copy(QRect(cell.left() + 2, centre.y() - 2, cell.width() - 4, h / 2 + 3));
    };
    const QImage reference = cutLine(-1.111);
    ASSERT_GT(CountIn(reference, reference.rect(), IsYellowText), 5) << "the volume shows";
    EXPECT_EQ(cutLine(-1.1109999999), reference);
    EXPECT_EQ(cutLine(-1.11100000001), reference);
    EXPECT_NE(cutLine(-1.112), reference);
}

// A text too wide for its square is not shown, but the square never looks empty where a
// value exists: its name carries a mark that more shows further in.
TEST_F(RenderPixels, AVolumeTooWideForItsSquareLeavesAMarkOnTheName)
{
    OPEN_OFFSCREEN_VIEW(V, 1, 1);
    V.View->SetZoomLevel(11);
    V.Renderer->SetShowDetail(true);
    TSquareBase& square = V.Grid.Square(1, 1);
    struct TCase {
        double ExtraCut;
        bool VolumeShown;
    };
    int plainName = -1;
    for (const TCase& c : {TCase{-1.111, true}, TCase{-1e25, false}}) {
        SCOPED_TRACE(testing::Message() << "extra cut " << c.ExtraCut);
        square.SetExtraExcavationVolume(c.ExtraCut);
        V.Renderer->InvalidateGeometry();
        const QImage image = V.Frame();
        const QPoint centre = CentrePixel(V, Cell(1, 1));
        const QRect cell = CellPixels(V, Cell(1, 1)).adjusted(2, 0, -2, 0);
        const int h = V.View->Font().LineHeight();
        const QRect nameLine(cell.left(), centre.y() - h - 2, cell.width(), h);
        const QRect cutLine(cell.left(), centre.y() - 2, cell.width(), h / 2 + 3);
        const int name = CountIn(image, nameLine, IsYellowText);
        const int cut = CountIn(image, cutLine, IsYellowText);
        ASSERT_GT(name, 5) << "the name shows";
        if (c.VolumeShown) {
            EXPECT_GT(cut, 5);
            plainName = name;
        } else {
            EXPECT_EQ(cut, 0) << "the volume does not fit";
            EXPECT_GT(name, plainName + 2) << "the name carries the mark";
        }
    }
}

}  // namespace
