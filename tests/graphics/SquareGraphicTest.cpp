// The drawing's cell tree without OpenGL: the root's extent for a grid size, subdivision
// into row-major cells, the corners, picking a cell at a plane point (borders and the
// rounding guard included), binding the cells to the grid's squares and child squares,
// and where the zero points of an edge lie.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "SquareGridGraphicData.h"

namespace {

// --- root extent ---------------------------------------------------------------------

struct TRootCase {
    // Grid size in squares passed to CreateRoot; each square is one drawing unit wide and tall.
    int Rows, Cols;
    // Expected root extent: x runs from 1 − Cols/2 to 1 + Cols/2 and y from −1 − Rows/2 to −1 +
    // Rows/2. For example, 3 × 4 gives x −1 … 3 and y −2.5 … 0.5.
    double XMin, XMax, YMin, YMax;
};

// Parameterised fixture, so each grid size below runs as its own test.
class RootExtent : public testing::TestWithParam<TRootCase> {};

TEST_P(RootExtent, SpansTheGridCentredOnOneMinusOne)
{
    const TRootCase& c = GetParam();
    // CreateRoot only sets the extent. The checks after the four bounds show it has no cells, no
    // parent and no linked square until Subdivide and BindGrid are called.
    auto root = TSquareGraphic::CreateRoot(c.Rows, c.Cols);
    EXPECT_DOUBLE_EQ(root->XMin, c.XMin);
    EXPECT_DOUBLE_EQ(root->XMax, c.XMax);
    EXPECT_DOUBLE_EQ(root->YMin, c.YMin);
    EXPECT_DOUBLE_EQ(root->YMax, c.YMax);
    EXPECT_FALSE(root->HasCells()) << "the root is made without cells";
    EXPECT_EQ(root->ParentCell, nullptr);
    EXPECT_EQ(root->LinkedSquare, nullptr);
}

// The 1 × 1 case puts a single unit square around (1, −1). The 3 × 70 case checks that a wide grid
// keeps the same centre: 1 − 35 = −34 and 1 + 35 = 36.
INSTANTIATE_TEST_SUITE_P(Grids, RootExtent,
                         testing::Values(TRootCase{3, 4, -1, 3, -2.5, 0.5},
                                         TRootCase{1, 1, 0.5, 1.5, -1.5, -0.5},
                                         TRootCase{2, 2, 0, 2, -2, 0},
                                         TRootCase{5, 1, 0.5, 1.5, -3.5, 1.5},
                                         TRootCase{3, 70, -34, 36, -2.5, 0.5}));

// --- subdivision ---------------------------------------------------------------------

TEST(SquareGraphicSubdivide, MakesCellsInRowMajorOrderWithRowOneAtTheTop)
{
    auto root = TSquareGraphic::CreateRoot(3, 4);
    // The third argument is the IsChild flag given to the new cells; top-level cells get false.
    root->Subdivide(3, 4, false);
    ASSERT_EQ(root->Cells.size(), 12u);
    EXPECT_EQ(root->SubRows, 3);
    EXPECT_EQ(root->SubCols, 4);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 4; ++j) {
            SCOPED_TRACE(testing::Message() << "cell (" << i << ", " << j << ")");
            // Row-major position of cell (i, j) in a 4-column grid. For example, (2, 3) gives (2 −
            // 1) · 4 + 3 − 1 = 6.
            const std::size_t k = static_cast<std::size_t>((i - 1) * 4 + j - 1);
            const TSquareGraphic& cell = *root->Cells[k];
            EXPECT_EQ(cell.CellRow, i);
            EXPECT_EQ(cell.CellCol, j);
            EXPECT_EQ(cell.CellIndex, static_cast<int>(k));
            EXPECT_EQ(cell.ParentCell, root.get());
            EXPECT_FALSE(cell.IsChild);
            EXPECT_FALSE(cell.Selected);
            // Columns advance rightwards from the root's XMin of −1. Rows advance downwards from
            // its YMax of 0.5, so row 1 is the top strip.
            EXPECT_DOUBLE_EQ(cell.XMin, -1.0 + (j - 1));
            EXPECT_DOUBLE_EQ(cell.XMax, -1.0 + j);
            EXPECT_DOUBLE_EQ(cell.YMax, 0.5 - (i - 1));
            EXPECT_DOUBLE_EQ(cell.YMin, 0.5 - i);
            // CellAt takes 1-based row and column and must return the same object stored in Cells,
            // not a copy.
            EXPECT_EQ(root->CellAt(i, j), &cell);
        }
    }
    // Its top-left square spans x -1 … 0, y -0.5 … 0.5.
    const TSquareGraphic& first = *root->CellAt(1, 1);
    EXPECT_DOUBLE_EQ(first.XMin, -1);
    EXPECT_DOUBLE_EQ(first.XMax, 0);
    EXPECT_DOUBLE_EQ(first.YMin, -0.5);
    EXPECT_DOUBLE_EQ(first.YMax, 0.5);
}

TEST(SquareGraphicSubdivide, ChildCellsAreMarkedAndSplitTheirParent)
{
    // The 1 × 1 root spans x 0.5 … 1.5 and y −1.5 … −0.5. Its single cell is split 2 × 3 into
    // cells one third wide and one half tall.
    auto root = TSquareGraphic::CreateRoot(1, 1);
    root->Subdivide(1, 1, false);
    TSquareGraphic& square = *root->CellAt(1, 1);
    square.Subdivide(2, 3, true);
    ASSERT_EQ(square.Cells.size(), 6u);
    for (const auto& cell : square.Cells) {
        EXPECT_TRUE(cell->IsChild);
        EXPECT_EQ(cell->ParentCell, &square);
    }
    const TSquareGraphic& last = *square.CellAt(2, 3);
    // Index of (2, 3) in a 3-column split: (2 − 1) · 3 + 3 − 1 = 5.
    EXPECT_EQ(last.CellIndex, 5);
    EXPECT_DOUBLE_EQ(last.XMax, 1.5);
    EXPECT_DOUBLE_EQ(last.YMin, -1.5);
    // The edge is 0.5 plus two thirds, which has no exact double form, so the check uses a
    // tolerance instead of DOUBLE_EQ.
    EXPECT_NEAR(last.XMin, 0.5 + 2.0 / 3, 1e-15);
    EXPECT_DOUBLE_EQ(last.YMax, -1.0);
}

TEST(SquareGraphicSubdivide, ASecondSubdivisionChangesNothing)
{
    auto root = TSquareGraphic::CreateRoot(3, 4);
    root->Subdivide(3, 4, false);
    std::vector<const TSquareGraphic*> before;
    // Records the cell pointers, so the later check tests identity and not just the count.
    for (const auto& cell : root->Cells) before.push_back(cell.get());

    // Neither a different split nor a different IsChild flag replaces cells that already exist.
    root->Subdivide(2, 2, true);
    root->Subdivide(5, 7, false);

    ASSERT_EQ(root->Cells.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) EXPECT_EQ(root->Cells[k].get(), before[k]);
    // The counts from the first Subdivide stay as well, so CellAt and FindAt keep using the 3 × 4
    // layout.
    EXPECT_EQ(root->SubRows, 3);
    EXPECT_EQ(root->SubCols, 4);
    EXPECT_FALSE(root->Cells[0]->IsChild);
}

TEST(SquareGraphicSubdivide, CellAtOutsideTheCellsIsNone)
{
    auto root = TSquareGraphic::CreateRoot(3, 4);
    EXPECT_EQ(root->CellAt(1, 1), nullptr) << "no cells yet";
    root->Subdivide(3, 4, false);
    // Indices are 1-based, so zero, negative, and any row above 3 or column above 4 all miss.
    for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {4, 1}, {1, 5}, {-1, -1}, {3, 5}})
        EXPECT_EQ(root->CellAt(r, c), nullptr) << r << ", " << c;
    EXPECT_NE(root->CellAt(3, 4), nullptr);
}

// --- corners -------------------------------------------------------------------------

TEST(SquareGraphicCorner, AIsTopLeftAndTheLettersGoClockwise)
{
    // The constructor takes XMin, XMax, YMin, YMax, as the corner values below show. For example,
    // A = (XMin, YMax) = (−1, 0.5).
    TSquareGraphic cell(-1, 0, -0.5, 0.5);
    auto expect = [&](TCorner corner, double x, double y) {
        const TPlanePoint p = cell.Corner(corner);
        EXPECT_DOUBLE_EQ(p.X, x) << CornerLetter(corner);
        EXPECT_DOUBLE_EQ(p.Y, y) << CornerLetter(corner);
        // Corners lie in the drawing plane, so Z is always 0.
        EXPECT_DOUBLE_EQ(p.Z, 0) << CornerLetter(corner);
    };
    expect(cnA, -1, 0.5);
    expect(cnB, 0, 0.5);
    expect(cnC, 0, -0.5);
    expect(cnD, -1, -0.5);
}

// --- picking -------------------------------------------------------------------------

// 3 x 4 root; cell (2, 3), spanning x 1 … 2, y -1.5 … -0.5, is subdivided 2 x 2.
class SquareGraphicFindAt : public testing::Test {
protected:
    // Each child of cell (2, 3) is 0.5 × 0.5. Child (1, 1) spans x 1 … 1.5 and y −1 … −0.5.
    void SetUp() override
    {
        Root = TSquareGraphic::CreateRoot(3, 4);
        Root->Subdivide(3, 4, false);
        Root->CellAt(2, 3)->Subdivide(2, 2, true);
    }
    // "none", "(r, c)" for a top-level cell or "(r, c, i, j)" for a child.
    std::string Found(double x, double y) const
    {
        // Turns the found cell into a label, so a failing case prints which cell was picked
        // instead of a pointer.
        const TSquareGraphic* cell = Root->FindAt(x, y);
        if (!cell)
            return "none";
        // The "root" label covers FindAt returning the receiver itself, which happens for a cell
        // without subdivision counts (see ACellWithoutSubdivisionCountsIsFoundItself).
        if (cell == Root.get())
            return "root";
        // A child is labelled with its parent's row and column first, then its own.
        if (cell->IsChild)
            return "(" + std::to_string(cell->ParentCell->CellRow) + ", " +
                   std::to_string(cell->ParentCell->CellCol) + ", " +
                   std::to_string(cell->CellRow) + ", " + std::to_string(cell->CellCol) + ")";
        return "(" + std::to_string(cell->CellRow) + ", " + std::to_string(cell->CellCol) + ")";
    }
    // Owns the whole tree; cells are reached only through it.
    std::unique_ptr<TSquareGraphic> Root;
};

struct TFindCase {
    // Trace text shown when the case fails.
    const char* What;
    double X, Y;
    // Label as produced by Found.
    const char* Expected;
};

TEST_F(SquareGraphicFindAt, BordersInteriorsAndChildren)
{
    const TFindCase cases[] = {
        {"inside (1, 1)", -0.5, 0, "(1, 1)"},
        {"inside (3, 4)", 2.5, -2, "(3, 4)"},
        {"inside (1, 3), top-level", 1.5, 0, "(1, 3)"},
        // The outer border belongs to nothing.
        {"left border", -1, 0, "none"},
        {"right border", 3, 0, "none"},
        {"top border", 0.5, 0.5, "none"},
        {"bottom border", 0.5, -2.5, "none"},
        {"top-left corner", -1, 0.5, "none"},
        {"outside", 10, 10, "none"},
        {"NaN", std::nan(""), 0, "none"},
        // A border between cells belongs to the cell right of or below it.
        {"between (1, 1) and (1, 2)", 0, 0, "(1, 2)"},
        {"between (1, 1) and (2, 1)", -0.5, -0.5, "(2, 1)"},
        {"node of (1, 1) (1, 2) (2, 1) (2, 2)", 0, -0.5, "(2, 2)"},
        {"between (2, 3) and (2, 4)", 2, -1, "(2, 4)"},
        {"between (2, 3) and (3, 3)", 1.5, -1.5, "(3, 3)"},
        // Inside the subdivided square: its child cells.
        {"child (1, 1)", 1.25, -0.75, "(2, 3, 1, 1)"},
        {"child (1, 2)", 1.75, -0.75, "(2, 3, 1, 2)"},
        {"child (2, 1)", 1.25, -1.25, "(2, 3, 2, 1)"},
        {"child (2, 2)", 1.75, -1.25, "(2, 3, 2, 2)"},
        {"between children (1, 1) and (1, 2)", 1.5, -0.75, "(2, 3, 1, 2)"},
        {"between children (1, 1) and (2, 1)", 1.25, -1, "(2, 3, 2, 1)"},
        // The left and top border of a subdivided square are its neighbours' right and
        // bottom borders; they belong to the subdivided square, which has nothing there.
        {"left border of the subdivided square", 1, -0.75, "none"},
        {"top border of the subdivided square", 1.25, -0.5, "none"},
    };
    // For example, x 0 lies exactly one unit from XMin −1, a whole column width, so it is the
    // first point of column 2. That is why inner borders go to the right or lower cell.
    for (const TFindCase& c : cases) EXPECT_EQ(Found(c.X, c.Y), c.Expected) << c.What;
}

TEST_F(SquareGraphicFindAt, ContainsIsStrict)
{
    EXPECT_TRUE(Root->Contains(0, 0));
    // Each of the four sides of the root is excluded.
    EXPECT_FALSE(Root->Contains(-1, 0));
    EXPECT_FALSE(Root->Contains(3, 0));
    EXPECT_FALSE(Root->Contains(0, 0.5));
    EXPECT_FALSE(Root->Contains(0, -2.5));
    // One step inward from both the left and top edges is enough to count as inside.
    EXPECT_TRUE(Root->Contains(std::nextafter(-1.0, 0.0), std::nextafter(0.5, 0.0)));
}

// Points strictly inside whose offset times the count rounds up to the count: the index
// must stay on the last cell.
TEST(SquareGraphicFindAtGuard, APointRoundingOntoTheFarEdgePicksTheLastCell)
{
    // A 1 x 5 root spans x -1.5 … 3.5; just below 3.5, (x - XMin) * 5 / 5 rounds to 5.
    auto root = TSquareGraphic::CreateRoot(1, 5);
    // Each of the five cells is one unit wide: column 5 spans x 2.5 … 3.5.
    root->Subdivide(1, 5, false);
    // Largest double below the right edge.
    const double x = std::nextafter(3.5, 0.0);
    ASSERT_TRUE(root->Contains(x, -1));
    ASSERT_GE(std::trunc((x - root->XMin) * 5 / (root->XMax - root->XMin)), 5.0)
        << "the case must round onto the edge to test the guard";
    const TSquareGraphic* cell = root->FindAt(x, -1);
    ASSERT_NE(cell, nullptr);
    // The rounded index would name a sixth column, but the pick must stay on column 5.
    EXPECT_EQ(cell, root->CellAt(1, 5));

    // A subdivided cell: cell (1, 1) of a 1 x 4 root spans x -1 … 0; the largest double
    // below 0 is inside, and its offset over the width rounds to 1.
    auto wide = TSquareGraphic::CreateRoot(1, 4);
    wide->Subdivide(1, 4, false);
    TSquareGraphic& square = *wide->CellAt(1, 1);
    square.Subdivide(2, 2, true);
    // Smallest-magnitude negative double, so it is the largest double below 0, just inside the
    // cell's right edge.
    const double tiny = -std::numeric_limits<double>::denorm_min();
    ASSERT_TRUE(square.Contains(tiny, -0.75));
    // y −0.75 lies in the upper half of the cell (y −1 … −0.5), so the expected child is row 1,
    // column 2.
    const TSquareGraphic* child = square.FindAt(tiny, -0.75);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child, square.CellAt(1, 2));

    // The same in y: a 5 x 1 root spans y -3.5 … 1.5.
    auto tall = TSquareGraphic::CreateRoot(5, 1);
    tall->Subdivide(5, 1, false);
    // Just above the bottom edge, in row 5, which spans y −3.5 … −2.5. Rows count from the top, so
    // this is the y counterpart of the x case.
    const double y = std::nextafter(-3.5, 0.0);
    // x 1 is the centre of the single column, x 0.5 … 1.5.
    ASSERT_TRUE(tall->Contains(1, y));
    EXPECT_EQ(tall->FindAt(1, y), tall->CellAt(5, 1));
}

TEST(SquareGraphicFindAtGuard, ACellWithoutSubdivisionCountsIsFoundItself)
{
    // Built directly, without Subdivide, so it has no counts to pick a cell with.
    TSquareGraphic cell(0, 1, 0, 1);
    EXPECT_EQ(cell.FindAt(0.5, 0.5), &cell);
    // x 1 is the cell's right border, and Contains is strict.
    EXPECT_EQ(cell.FindAt(1, 0.5), nullptr);
}

// --- binding to the grid -------------------------------------------------------------

TEST(SquareGraphicBindGrid, LinksEachCellToItsSquareAndSubdividedSquaresToTheirChildren)
{
    TTestGrid t = TTestGrid::Make(3, 4);
    // The two subdivided squares use different child counts, so the binding must read the count of
    // each square separately.
    t.Square(2, 3).Subdivide(3);
    t.Square(1, 2).Subdivide(2);
    auto root = TSquareGraphic::CreateRoot(3, 4);
    root->Subdivide(3, 4, false);
    root->BindGrid(*t.Grid);

    EXPECT_EQ(root->SubRows, 3);
    EXPECT_EQ(root->SubCols, 4);
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 4; ++c) {
            SCOPED_TRACE(testing::Message() << "square (" << r << ", " << c << ")");
            TSquareGraphic& cell = *root->CellAt(r, c);
            EXPECT_EQ(cell.LinkedSquare, &t.Square(r, c));
            // GetChildRow gives the number of child rows per side. Below 2, the square gets no
            // child cells (see ChildRowZeroOrOneGivesNoChildCells).
            const int n = t.Square(r, c).GetChildRow();
            if (n < 2) {
                EXPECT_FALSE(cell.HasCells());
                continue;
            }
            // BindGrid adds n × n child cells, even though the root was subdivided before the grid
            // was known.
            ASSERT_EQ(cell.Cells.size(), static_cast<std::size_t>(n * n));
            EXPECT_EQ(cell.SubRows, n);
            EXPECT_EQ(cell.SubCols, n);
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) {
                    const TSquareGraphic* child = cell.CellAt(i, j);
                    ASSERT_NE(child, nullptr);
                    EXPECT_TRUE(child->IsChild);
                    EXPECT_EQ(child->ParentCell, &cell);
                    // LinkedSquare is compared as a TSquareBase pointer, because child squares and
                    // grid squares are both stored through that type.
                    EXPECT_EQ(child->LinkedSquare, static_cast<TSquareBase*>(&t.Child(r, c, i, j)));
                }
            }
        }
    }
    // A point inside a subdivided square finds its child cell, linked to the child square.
    const TSquareGraphic* found = root->FindAt(1.75, -1.25);  // (2, 3), child (3, 3)
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->LinkedSquare, &t.Child(2, 3, 3, 3));
}

TEST(SquareGraphicBindGrid, ChildRowZeroOrOneGivesNoChildCells)
{
    TTestGrid t = TTestGrid::Make(1, 2);
    // Square (1, 1) keeps a child row of 0, and (1, 2) gets 1, so both values below 2 are covered.
    t.Square(1, 2).SetChildRow(1);
    ASSERT_EQ(t.Square(1, 1).GetChildRow(), 0);
    ASSERT_EQ(t.Square(1, 2).GetChildRow(), 1);
    auto root = TSquareGraphic::CreateRoot(1, 2);
    root->Subdivide(1, 2, false);
    root->BindGrid(*t.Grid);
    EXPECT_FALSE(root->CellAt(1, 1)->HasCells());
    EXPECT_FALSE(root->CellAt(1, 2)->HasCells());
    EXPECT_EQ(root->CellAt(1, 2)->LinkedSquare, &t.Square(1, 2));
    // Root 1 × 2 spans x 0 … 2 and y −1.5 … −0.5. With no children, FindAt stops at cell (1, 2)
    // itself.
    EXPECT_EQ(root->FindAt(1.5, -1), root->CellAt(1, 2));
}

TEST(SquareGraphicBindGrid, BindingAgainKeepsTheCellsAndTheirLinks)
{
    TTestGrid t = TTestGrid::Make(2, 2);
    t.Square(2, 2).Subdivide(2);
    auto root = TSquareGraphic::CreateRoot(2, 2);
    root->Subdivide(2, 2, false);
    root->BindGrid(*t.Grid);
    const TSquareGraphic* child = root->CellAt(2, 2)->CellAt(1, 2);
    // A second BindGrid must neither add child cells nor replace the existing ones.
    root->BindGrid(*t.Grid);
    EXPECT_EQ(root->CellAt(2, 2)->CellAt(1, 2), child);
    EXPECT_EQ(root->CellAt(2, 2)->Cells.size(), 4u);
    EXPECT_EQ(child->LinkedSquare, &t.Child(2, 2, 1, 2));
}

// --- zero points ---------------------------------------------------------------------

struct TZeroCase {
    // Edge named by two corners; the distance is measured from the first toward the second.
    TZeroEdge Edge;
    // Distance in metres along the edge; −1 means the edge has no zero point.
    double Distance;
    // Expected plane point.
    double X, Y;
};

TEST(SquareGraphicZeroPoint, LiesOnItsEdgeScaledFromMetresToDrawingUnits)
{
    // Cell (1, 1) of a 3 x 4 grid: x -1 … 0, y -0.5 … 0.5; side 20 m, so k = 1 / 20.
    TSquareGraphic cell(-1, 0, -0.5, 0.5);
    const TZeroCase cases[] = {
        {TZeroEdge::AB, 5, -0.75, 0.5}, {TZeroEdge::AD, 5, -1, 0.25},
        {TZeroEdge::CB, 5, 0, -0.25},   {TZeroEdge::CD, 5, -0.25, -0.5},
        {TZeroEdge::AB, 0, -1, 0.5},    {TZeroEdge::AD, 10, -1, 0},
        {TZeroEdge::CB, 15, 0, 0.25},   {TZeroEdge::CD, 20, -1, -0.5},
        {TZeroEdge::AB, 20, 0, 0.5},  // the side length lands on B
    };
    for (const TZeroCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "edge " << static_cast<int>(c.Edge) << " distance " << c.Distance);
        // The third argument is the square's side in metres. The scale is cell width over side.
        auto p = cell.ZeroPointAt(c.Edge, c.Distance, 20);
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(p->X, c.X, 1e-12);
        EXPECT_NEAR(p->Y, c.Y, 1e-12);
        EXPECT_EQ(p->Z, 0);
    }
    // At the full side length, the point must land exactly on corner B, not merely near it.
    const TPlanePoint b = cell.Corner(cnB);
    auto onB = cell.ZeroPointAt(TZeroEdge::AB, 20, 20);
    EXPECT_DOUBLE_EQ(onB->X, b.X);
    EXPECT_DOUBLE_EQ(onB->Y, b.Y);
}

TEST(SquareGraphicZeroPoint, MinusOneMeansNoPoint)
{
    TSquareGraphic cell(-1, 0, -0.5, 0.5);
    for (TZeroEdge edge : {TZeroEdge::AB, TZeroEdge::AD, TZeroEdge::CB, TZeroEdge::CD})
        EXPECT_FALSE(cell.ZeroPointAt(edge, -1, 20).has_value()) << static_cast<int>(edge);
    // ZeroPoint reads its distances from the linked square, and this cell has none.
    EXPECT_FALSE(cell.ZeroPoint(TZeroEdge::AB).has_value()) << "no linked square";
}

TEST(SquareGraphicZeroPoint, AChildCellScalesByItsOwnWidthAndSide)
{
    // A 2 x 2 child of side 10 m in a cell of width 1 is 0.5 wide: k = 0.05.
    TSquareGraphic child(0.5, 1.0, -1.0, -0.5);
    // AD runs down from A at (0.5, −0.5). 4 m · 0.05 = 0.2, so y is −0.7 and x stays at XMin.
    auto p = child.ZeroPointAt(TZeroEdge::AD, 4, 10);
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->X, 0.5, 1e-12);
    EXPECT_NEAR(p->Y, -0.7, 1e-12);
}

TEST(SquareGraphicZeroPoint, ReadsTheLinkedSquaresComputedDistances)
{
    // The third argument, 20, is the side used by the zero point scale below.
    TTestGrid t = TTestGrid::Make(3, 4, 20);
    TSingleSquare& square = t.Square(1, 1);
    // Construction heights +1, +3, -1, -3 at A, B, C, D: a zero point on AD and on CB.
    TTestGrid::SetCorners(square, "100", "100", "100", "100");
    TTestGrid::SetCorners(square, "101", "103", "99", "97", false);
    square.Calculate();
    ASSERT_TRUE(square.CanCalc());
    // Heights +1 at A and −3 at D change sign along AD, and −1 at C and +3 at B change sign along
    // CB. AB stays positive and CD negative, so those two edges report −1.
    ASSERT_NE(square.ZeroPointAD(), -1);
    ASSERT_NE(square.ZeroPointCB(), -1);
    ASSERT_EQ(square.ZeroPointAB(), -1);
    ASSERT_EQ(square.ZeroPointCD(), -1);

    auto root = TSquareGraphic::CreateRoot(3, 4);
    root->Subdivide(3, 4, false);
    root->BindGrid(*t.Grid);
    const TSquareGraphic& cell = *root->CellAt(1, 1);
    const double k = 1.0 / 20;
    auto ad = cell.ZeroPoint(TZeroEdge::AD);
    auto cb = cell.ZeroPoint(TZeroEdge::CB);
    ASSERT_TRUE(ad && cb);
    EXPECT_NEAR(ad->X, -1, 1e-12);
    // AD distances go downward from A at y 0.5; CB distances go upward from C at y −0.5.
    EXPECT_NEAR(ad->Y, 0.5 - square.ZeroPointAD() * k, 1e-12);
    EXPECT_NEAR(cb->X, 0, 1e-12);
    EXPECT_NEAR(cb->Y, -0.5 + square.ZeroPointCB() * k, 1e-12);
    EXPECT_FALSE(cell.ZeroPoint(TZeroEdge::AB).has_value());
    EXPECT_FALSE(cell.ZeroPoint(TZeroEdge::CD).has_value());
}

}  // namespace
