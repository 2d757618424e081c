// The renderer's selection: picking at a window pixel, selecting by position, stepping
// among a parent's cells, dropping a square's child cells, and the re-binding to the grid
// when details or zero lines are switched.
#include <gtest/gtest.h>

#include "OffscreenView.h"
#include "PixelTestSupport.h"

namespace {

// Fixture for the selection tests; every test opens its own 3 by 4 offscreen view with
// OPEN_OFFSCREEN_VIEW before any helper below touches the renderer or the grid.
class Selection : public testing::Test {
protected:
    // Positions are 1-based, row then column, as the tests use rows 1 to 3 and columns 1 to 4; the
    // pointer from CellAt is dereferenced unchecked, so callers pass only positions that exist in
    // the current tree.
    TSquareGraphic& Cell(int r, int c) const { return *V.Renderer->Root().CellAt(r, c); }
    // Returns SelectAt's result, true only when the pixel hit a cell.
    bool PickAt(QPoint p) { return V.Renderer->SelectAt(p.x(), p.y()); }
    bool PickCentre(const TSquareGraphic& cell) { return PickAt(CentrePixel(V, cell)); }
    // The cells flagged Selected in the whole tree.
    int FlaggedCount() const
    {
        int count = 0;
        // A generic lambda cannot name itself, so it takes itself as self to recurse depth-first
        // through every Cells list.
        auto visit = [&](auto& self, const TSquareGraphic& cell) -> void {
            // Counting flags, not trusting Selection(), catches a stale Selected left on a former
            // cell; tests expect 1 after a hit and 0 when nothing is highlighted.
            count += cell.Selected ? 1 : 0;
            for (const auto& child : cell.Cells) self(self, *child);
        };
        visit(visit, V.Renderer->Root());
        return count;
    }

    // The view the helpers read: Renderer, Grid, View and Context all hang from it.
    TOffscreenView V;
};

// --- picking -------------------------------------------------------------------------

TEST_F(Selection, PickingACellCentreSelectsThatCell)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Frame();
    // Three corners and one inner cell, each picked in turn without resetting the selection in
    // between.
    for (auto [r, c] : {std::pair{1, 1}, {2, 3}, {3, 4}, {1, 4}}) {
        SCOPED_TRACE(testing::Message() << "cell (" << r << ", " << c << ")");
        EXPECT_TRUE(PickCentre(Cell(r, c)));
        EXPECT_EQ(V.Renderer->Selection(), &Cell(r, c));
        EXPECT_TRUE(Cell(r, c).Selected);
        // Staying at 1 on every pass shows that each pick cleared the previous pass's flag.
        EXPECT_EQ(FlaggedCount(), 1);
        const QImage image = V.Context.Image();  // SelectAt drew a frame
        EXPECT_TRUE(IsBlue(RgbAt(image, CentrePixel(V, Cell(r, c)))))
            << Describe(image, CentrePixel(V, Cell(r, c)));
    }
}

TEST_F(Selection, PickingAtOtherZoomLevelsFindsTheCellUnderThePixel)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    // Levels from zoomed out to zoomed in; a frame is drawn at each level before the centre pixel
    // is taken.
    for (int level : {2, 7, 11, 12}) {
        V.View->SetZoomLevel(level);
        V.Frame();
        const QPoint p = CentrePixel(V, Cell(2, 2));
        // Guards that the centre of (2, 2) is still in the window, so a failed pick means a wrong
        // lookup rather than an off-screen point.
        ASSERT_TRUE(QRect(0, 0, V.Width, V.Height).contains(p)) << level;
        EXPECT_TRUE(PickAt(p)) << level;
        EXPECT_EQ(V.Renderer->Selection(), &Cell(2, 2)) << level;
    }
}

TEST_F(Selection, PickingInASubdividedSquareSelectsTheChildCell)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    // Subdivide(3) gives the square 3 by 3 children in the grid; the renderer only builds child
    // cells for them when SetShowDetail is called next.
    V.Grid.Square(2, 2).Subdivide(3);
    V.Renderer->SetShowDetail(false);
    V.Frame();
    TSquareGraphic& child = *Cell(2, 2).CellAt(3, 2);
    EXPECT_TRUE(PickCentre(child));
    EXPECT_EQ(V.Renderer->Selection(), &child);
    EXPECT_TRUE(child.Selected);
    // Only the child under the pixel is flagged, never its parent square.
    EXPECT_FALSE(Cell(2, 2).Selected);
    EXPECT_EQ(child.LinkedSquare, &V.Grid.Child(2, 2, 3, 2));
    const QImage image = V.Context.Image();
    EXPECT_TRUE(IsBlue(RgbAt(image, CentrePixel(V, child))));
    EXPECT_TRUE(IsBlack(RgbAt(image, CentrePixel(V, *Cell(2, 2).CellAt(1, 1)))));
}

TEST_F(Selection, APickOffTheGridSelectsNothingAndKeepsTheOldHighlight)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Frame();
    ASSERT_TRUE(PickCentre(Cell(1, 2)));
    // Pixel (5, 5) is turned into plane coordinates to prove it lies off the grid before it is
    // used as a miss.
    const TPlanePoint off = ScreenToPlane(V.Renderer->View, 5, 5);
    ASSERT_FALSE(V.Renderer->Contains(off.X, off.Y));

    EXPECT_FALSE(V.Renderer->SelectAt(5, 5));
    // A miss empties Selection, yet the cell picked before keeps its Selected flag and its blue
    // highlight.
    EXPECT_EQ(V.Renderer->Selection(), nullptr);
    EXPECT_TRUE(Cell(1, 2).Selected) << "the old cell keeps its flag";
    EXPECT_TRUE(IsBlue(RgbAt(V.Frame(), CentrePixel(V, Cell(1, 2)))));

    // A second miss changes nothing either.
    EXPECT_FALSE(V.Renderer->SelectAt(5, 5));
    EXPECT_TRUE(Cell(1, 2).Selected);

    // The next successful pick clears it.
    ASSERT_TRUE(PickCentre(Cell(3, 3)));
    // The flag left by the miss is only dropped by the next hit.
    EXPECT_FALSE(Cell(1, 2).Selected);
    EXPECT_TRUE(Cell(3, 3).Selected);
    EXPECT_EQ(FlaggedCount(), 1);
    const QImage image = V.Frame();
    EXPECT_TRUE(IsBlack(RgbAt(image, CentrePixel(V, Cell(1, 2)))));
    EXPECT_TRUE(IsBlue(RgbAt(image, CentrePixel(V, Cell(3, 3)))));
}

TEST_F(Selection, PickingOnABorderPixelOfTheGridEdgeSelectsNothing)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Frame();
    // Just outside the root's left border, halfway down row 2.
    const TSquareGraphic& root = V.Renderer->Root();
    // PixelOf(root.XMin, -1) is the grid's left edge on the middle row; two pixels further left is
    // just outside.
    const QPoint left = V.PixelOf(root.XMin, -1) - QPoint(2, 0);
    EXPECT_FALSE(PickAt(left));
    EXPECT_EQ(V.Renderer->Selection(), nullptr);
}

TEST_F(Selection, PickingBeforeAnyFrameSelectsNothing)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    // Default-constructed matrices stand for a renderer that has not drawn yet, so no pixel can
    // map to a cell.
    V.Renderer->View = TViewMatrices{};
    EXPECT_FALSE(V.Renderer->SelectAt(500, 350));
    EXPECT_EQ(V.Renderer->Selection(), nullptr);
}

// --- selecting by position -----------------------------------------------------------

TEST_F(Selection, SelectSquareSelectsATopLevelCellOrAChild)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Grid.Square(3, 1).Subdivide(2);
    V.Renderer->SetShowDetail(false);

    // Child indices of -1, -1 select the top-level cell itself.
    V.Renderer->SelectSquare(1, 3, -1, -1);
    EXPECT_EQ(V.Renderer->Selection(), &Cell(1, 3));
    EXPECT_TRUE(Cell(1, 3).Selected);

    // Row 2, column 1 among the 2 by 2 children of square (3, 1).
    V.Renderer->SelectSquare(3, 1, 2, 1);
    TSquareGraphic& child = *Cell(3, 1).CellAt(2, 1);
    EXPECT_EQ(V.Renderer->Selection(), &child);
    // PrevSelection holds the cell that was selected before this call.
    EXPECT_EQ(V.Renderer->PrevSelection(), &Cell(1, 3));
    EXPECT_TRUE(child.Selected);
    EXPECT_FALSE(Cell(1, 3).Selected);
    EXPECT_EQ(FlaggedCount(), 1);

    const QImage image = V.Frame();
    EXPECT_TRUE(IsBlue(RgbAt(image, CentrePixel(V, child))));
    EXPECT_TRUE(IsBlack(RgbAt(image, CentrePixel(V, Cell(1, 3)))));
    EXPECT_TRUE(IsBlack(RgbAt(image, CentrePixel(V, *Cell(3, 1).CellAt(1, 2)))));
}

TEST_F(Selection, SelectSquareOutsideTheGridChangesNothing)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Grid.Square(2, 2).Subdivide(2);
    V.Renderer->SetShowDetail(false);
    V.Renderer->SelectSquare(2, 3);
    TSquareGraphic* before = V.Renderer->Selection();
    TSquareGraphic* previous = V.Renderer->PrevSelection();
    struct TPosition {
        int Row, Col, ChildRow, ChildCol;
    };
    // Rows 0 and 4 and columns 0 and 5 fall off the 3 by 4 grid; child indices 3, 0 and -2 fall
    // off the 2 by 2 children of (2, 2); (1, 1) has no children at all. Each must leave Selection,
    // PrevSelection and the flag untouched.
    const TPosition outside[] = {
        {0, 1, -1, -1},   {1, 0, -1, -1},  {4, 1, -1, -1}, {1, 5, -1, -1},
        {-1, -1, -1, -1}, {-7, 2, -1, -1}, {2, 2, 3, 1},   {2, 2, 0, 1},
        {2, 2, 1, 0},     {2, 2, -2, 1},   {1, 1, 1, 1},  // not subdivided: it has no children
        {9, 9, 1, 1},
    };
    for (const TPosition& p : outside) {
        SCOPED_TRACE(testing::Message()
                     << p.Row << ", " << p.Col << ", " << p.ChildRow << ", " << p.ChildCol);
        V.Renderer->SelectSquare(p.Row, p.Col, p.ChildRow, p.ChildCol);
        EXPECT_EQ(V.Renderer->Selection(), before);
        EXPECT_EQ(V.Renderer->PrevSelection(), previous);
        EXPECT_TRUE(Cell(2, 3).Selected);
        EXPECT_EQ(FlaggedCount(), 1);
    }
    EXPECT_TRUE(IsBlue(RgbAt(V.Frame(), CentrePixel(V, Cell(2, 3)))));
}

TEST_F(Selection, SelectSquareAfterAMissedPickClearsTheOldHighlight)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Frame();
    ASSERT_TRUE(PickCentre(Cell(1, 1)));
    // After this miss Selection is null, but (1, 1) still carries its flag.
    EXPECT_FALSE(V.Renderer->SelectAt(5, 5));
    ASSERT_TRUE(Cell(1, 1).Selected);
    // Selecting another cell by position leaves one highlighted cell, as a pick does.
    V.Renderer->SelectSquare(3, 4);
    EXPECT_EQ(V.Renderer->Selection(), &Cell(3, 4));
    // SelectSquare must clear the flag left by the miss, not only the flag of Selection.
    EXPECT_FALSE(Cell(1, 1).Selected) << "two cells are highlighted";
    EXPECT_EQ(FlaggedCount(), 1);
    const QImage image = V.Frame();
    EXPECT_TRUE(IsBlack(RgbAt(image, CentrePixel(V, Cell(1, 1)))))
        << Describe(image, CentrePixel(V, Cell(1, 1)));
}

// --- stepping ------------------------------------------------------------------------

TEST_F(Selection, StepSelectionMovesAmongTheParentsCells)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Renderer->SelectSquare(1, 1);
    // The 12 cells are indexed 0 to 11 row by row; from index 0, a step of 11 lands on index 11,
    // which is (3, 4).
    V.Renderer->StepSelection(11);  // count - 1 from the first reaches the last
    EXPECT_EQ(V.Renderer->Selection(), &Cell(3, 4));
    EXPECT_TRUE(Cell(3, 4).Selected);
    EXPECT_FALSE(Cell(1, 1).Selected);

    // Index 11 minus 4 is 7, which is (2, 4).
    V.Renderer->StepSelection(-4);  // one row up
    EXPECT_EQ(V.Renderer->Selection(), &Cell(2, 4));
    // Index 7 plus 1 is 8, the first cell of row 3.
    V.Renderer->StepSelection(1);  // row-major: on to the next row
    EXPECT_EQ(V.Renderer->Selection(), &Cell(3, 1));
    V.Renderer->StepSelection(-1);
    EXPECT_EQ(V.Renderer->Selection(), &Cell(2, 4));
    EXPECT_EQ(FlaggedCount(), 1);

    const QImage image = V.Frame();
    EXPECT_TRUE(IsBlue(RgbAt(image, CentrePixel(V, Cell(2, 4)))));
    EXPECT_TRUE(IsBlack(RgbAt(image, CentrePixel(V, Cell(3, 4)))));
    EXPECT_TRUE(IsBlack(RgbAt(image, CentrePixel(V, Cell(3, 1)))));
}

TEST_F(Selection, StepSelectionOutsideTheListDoesNothing)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Renderer->SelectSquare(1, 2);
    // From index 1 these give -1, -99, 12, 13 and 1000001, all outside 0 to 11, so each step is
    // ignored rather than clamped or wrapped.
    for (int delta : {-2, -100, 11, 12, 1000000}) {
        V.Renderer->StepSelection(delta);
        EXPECT_EQ(V.Renderer->Selection(), &Cell(1, 2)) << delta;
        EXPECT_TRUE(Cell(1, 2).Selected) << delta;
    }
    V.Renderer->StepSelection(10);  // the last is still reachable
    EXPECT_EQ(V.Renderer->Selection(), &Cell(3, 4));
    // Index 12 is past the end, so the selection stays on the last cell.
    V.Renderer->StepSelection(1);
    EXPECT_EQ(V.Renderer->Selection(), &Cell(3, 4));
    V.Renderer->StepSelection(0);
    EXPECT_EQ(V.Renderer->Selection(), &Cell(3, 4));
    EXPECT_TRUE(Cell(3, 4).Selected);
}

TEST_F(Selection, StepSelectionWithoutASelectionDoesNothing)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Frame();
    V.Renderer->StepSelection(1);
    EXPECT_EQ(V.Renderer->Selection(), nullptr);
    EXPECT_EQ(FlaggedCount(), 0);
    // Nor after a missed pick.
    ASSERT_TRUE(PickCentre(Cell(1, 1)));
    // The miss leaves Selection null, so the following step has nothing to move from, though (1,
    // 1) is still flagged.
    EXPECT_FALSE(V.Renderer->SelectAt(5, 5));
    V.Renderer->StepSelection(1);
    EXPECT_EQ(V.Renderer->Selection(), nullptr);
}

TEST_F(Selection, StepSelectionAmongChildCellsStaysInTheSquare)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Grid.Square(2, 2).Subdivide(3);
    V.Renderer->SetShowDetail(false);
    V.Renderer->SelectSquare(2, 2, 1, 1);
    // Among the 9 children, index 0 plus 8 is index 8, child (3, 3).
    V.Renderer->StepSelection(8);
    EXPECT_EQ(V.Renderer->Selection(), Cell(2, 2).CellAt(3, 3));
    V.Renderer->StepSelection(1);  // past the last child: not on to the next square
    EXPECT_EQ(V.Renderer->Selection(), Cell(2, 2).CellAt(3, 3));
    // Index 8 minus 3 is 5, child (2, 3).
    V.Renderer->StepSelection(-3);
    EXPECT_EQ(V.Renderer->Selection(), Cell(2, 2).CellAt(2, 3));
    EXPECT_EQ(FlaggedCount(), 1);
}

// --- dropping child cells ------------------------------------------------------------

TEST_F(Selection, ClearChildrenDropsTheCellsAndSelectsTheSquare)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Grid.Square(2, 3).Subdivide(2);
    V.Renderer->SetShowDetail(false);
    V.Renderer->SelectSquare(2, 3, 2, 2);
    ASSERT_TRUE(Cell(2, 3).HasCells());

    // ClearChildren runs before the grid drops its children, in that order, so the renderer lets
    // go of its child cells first.
    V.Renderer->ClearChildren(&Cell(2, 3));  // as the project window: the cells go first
    V.Grid.Square(2, 3).RemoveChildren();
    EXPECT_FALSE(Cell(2, 3).HasCells());
    EXPECT_EQ(V.Renderer->Selection(), &Cell(2, 3));
    // Moving the selection to the parent this way records no previous selection.
    EXPECT_EQ(V.Renderer->PrevSelection(), nullptr);
    // (2, 3) spans x 1 to 2 and y -1.5 to -0.5; this point used to lie in a child and now finds
    // the square itself.
    EXPECT_EQ(V.Renderer->Root().FindAt(1.25, -0.75), &Cell(2, 3));
    // The square is a plain cell again: no child borders through its middle.
    const QImage image = V.Frame();
    const QPoint middle = CentrePixel(V, Cell(2, 3));
    // Ten pixels above the centre lies on where the vertical border between the two child columns
    // was drawn.
    EXPECT_FALSE(AnyAround(image, middle + QPoint(0, -10), 0, IsYellowish))
        << Describe(image, middle + QPoint(0, -10));
    // A null square is accepted and leaves the selection as it was.
    V.Renderer->ClearChildren(nullptr);  // nothing to drop
    EXPECT_EQ(V.Renderer->Selection(), &Cell(2, 3));
}

TEST_F(Selection, ClearChildrenSelectsTheSquareWithoutHighlightingItUntilPicked)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Grid.Square(2, 3).Subdivide(2);
    V.Renderer->SetShowDetail(false);
    V.Renderer->SelectSquare(2, 3, 1, 1);
    V.Renderer->ClearChildren(&Cell(2, 3));  // as the project window: the cells go first
    V.Grid.Square(2, 3).RemoveChildren();
    // A square that had child cells was never highlighted itself; it shows no highlight
    // until it is picked again, though commands act on it.
    EXPECT_EQ(V.Renderer->Selection(), &Cell(2, 3));
    // The parent becomes Selection without being flagged, so the frame draws no highlight for it.
    EXPECT_FALSE(Cell(2, 3).Selected);
    EXPECT_EQ(FlaggedCount(), 0);
    EXPECT_TRUE(IsBlack(RgbAt(V.Frame(), CentrePixel(V, Cell(2, 3)))));
    ASSERT_TRUE(PickCentre(Cell(2, 3)));
    EXPECT_TRUE(IsBlue(RgbAt(V.Frame(), CentrePixel(V, Cell(2, 3)))));
    EXPECT_EQ(FlaggedCount(), 1);
}

// --- re-binding ----------------------------------------------------------------------

TEST_F(Selection, SwitchingDetailsOrZeroLinesBindsNewSubdivisions)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Frame();
    // (1, 2) spans x 0 … 1, y -0.5 … 0.5; (3, 4) spans x 2 … 3, y -2.5 … -1.5.
    EXPECT_EQ(V.Renderer->Root().FindAt(0.1, 0.4), &Cell(1, 2));

    V.Grid.Square(1, 2).Subdivide(3);
    // The grid's new children stay invisible to the renderer until a detail or zero-line switch
    // re-binds it.
    EXPECT_FALSE(Cell(1, 2).HasCells()) << "nothing changes before the re-binding";
    V.Renderer->SetShowDetail(true);
    ASSERT_EQ(Cell(1, 2).Cells.size(), 9u);
    EXPECT_EQ(V.Renderer->Root().FindAt(0.1, 0.4), Cell(1, 2).CellAt(1, 1));
    EXPECT_EQ(Cell(1, 2).CellAt(1, 1)->LinkedSquare, &V.Grid.Child(1, 2, 1, 1));
    // The point near the bottom-right of (1, 2) now finds the last of its 3 by 3 children.
    EXPECT_EQ(V.Renderer->Root().FindAt(0.9, -0.4), Cell(1, 2).CellAt(3, 3));
    EXPECT_TRUE(V.Renderer->ShowDetail());

    V.Grid.Square(3, 4).Subdivide(2);
    // Switching zero lines re-binds as well, picking up the new subdivision of (3, 4).
    V.Renderer->SetShowZeroLine(true);
    ASSERT_EQ(Cell(3, 4).Cells.size(), 4u);
    EXPECT_EQ(V.Renderer->Root().FindAt(2.9, -2.4), Cell(3, 4).CellAt(2, 2));
    EXPECT_EQ(Cell(3, 4).CellAt(2, 2)->LinkedSquare, &V.Grid.Child(3, 4, 2, 2));
    EXPECT_TRUE(V.Renderer->ShowZeroLine());

    // The new child borders are drawn.
    V.Renderer->SetShowDetail(false);
    const QImage image = V.Frame();
    const TSquareGraphic& child = *Cell(3, 4).CellAt(1, 1);
    // The midpoint between corners B and C of child (1, 1), on one of the new child borders.
    const QPoint border = PixelBetween(V, child.Corner(cnB), child.Corner(cnC), 0.5);
    EXPECT_TRUE(AnyAround(image, border, 1, IsYellowish)) << Describe(image, border);
    // And picked.
    EXPECT_TRUE(PickCentre(*Cell(1, 2).CellAt(2, 2)));
    EXPECT_EQ(V.Renderer->Selection(), Cell(1, 2).CellAt(2, 2));
}

TEST_F(Selection, ASquareSubdividedAgainWithAnotherCountShowsTheNewChildren)
{
    OPEN_OFFSCREEN_VIEW(V, 3, 4);
    V.Grid.Square(2, 2).Subdivide(2);
    V.Renderer->SetShowDetail(false);
    V.Renderer->SelectSquare(2, 2, 1, 2);
    V.Renderer->ClearChildren(&Cell(2, 2));
    V.Grid.Square(2, 2).RemoveChildren();
    V.Grid.Square(2, 2).Subdivide(3);
    // Called again with the value it already has; the re-binding still happens, so the setter
    // rebinds on every call, not only on a change.
    V.Renderer->SetShowDetail(false);
    ASSERT_EQ(Cell(2, 2).Cells.size(), 9u);
    EXPECT_EQ(Cell(2, 2).SubRows, 3);
    // (2, 2) spans x 0 … 1, y -1.5 … -0.5.
    EXPECT_EQ(V.Renderer->Root().FindAt(0.9, -1.4), Cell(2, 2).CellAt(3, 3));
    EXPECT_EQ(Cell(2, 2).CellAt(3, 3)->LinkedSquare, &V.Grid.Child(2, 2, 3, 3));
    V.Renderer->SelectSquare(2, 2, 3, 1);
    EXPECT_EQ(V.Renderer->Selection(), Cell(2, 2).CellAt(3, 1));
    EXPECT_TRUE(IsBlue(RgbAt(V.Frame(), CentrePixel(V, *Cell(2, 2).CellAt(3, 1)))));
}

}  // namespace
