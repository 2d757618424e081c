/*
 * Builds the cell tree the renderer draws, one drawing unit per square side. CreateRoot makes the
 * root rectangle; once it has its top-level cells, BindGrid links each to its grid square and
 * subdivides the cells of squares with two or more child rows, binding the new cells to child
 * squares. FindAt descends to the innermost cell under a point, and Corner and ZeroPointAt place
 * corners and zero points on the plane. The free functions read the OpenGL matrices and convert
 * between window pixels, y from the top, and the plane z = 0 through GLU.
 */
#include "SquareGridGraphicData.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <limits>

#include "ChildSquare.h"
#include "SingleSquare.h"
#include "SquareGrid.h"

TSquareGraphic::TSquareGraphic(double xMin, double xMax, double yMin, double yMax)
    : XMin(xMin), XMax(xMax), YMin(yMin), YMax(yMax)
{
}

TSquareGraphic::~TSquareGraphic() = default;

bool IsLeftOut(const TSquareBase& square)
{
    // A square not needing calculation is left out before any cover is asked; with no cover, one
    // that needs calculation is kept.
    if (!square.NeedCalc())
        return true;
    const ISquareCover* cover = square.Cover();
    return cover && cover->KindOf(square.Spot()) == TCoverKind::Outside;
}

std::unique_ptr<TSquareGraphic> TSquareGraphic::CreateRoot(int rows, int cols)
{
    // Width cols, height rows: 4 columns and 2 rows span x from -1 to 3 and y from -2 to 0.
    return std::make_unique<TSquareGraphic>(1 - cols / 2.0, 1 + cols / 2.0, -1 - rows / 2.0,
                                            -1 + rows / 2.0);
}

void TSquareGraphic::Subdivide(int rows, int cols, bool isChild)
{
    // Existing cells stay as they are, so a second call neither duplicates them nor changes
    // SubRows and SubCols.
    if (!Cells.empty())
        return;
    SubRows = rows;
    SubCols = cols;
    const double w = XMax - XMin;
    const double h = YMax - YMin;
    Cells.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    for (int i = 1; i <= rows; ++i) {
        for (int j = 1; j <= cols; ++j) {
            double xMin = XMin + w * (j - 1) / cols;
            // Rows count down from the top: row 1 takes the band just under YMax, and CellIndex
            // runs row-major from 0.
            double yMax = YMax - h * (i - 1) / rows;
            auto cell =
                std::make_unique<TSquareGraphic>(xMin, xMin + w / cols, yMax - h / rows, yMax);
            cell->CellRow = i;
            cell->CellCol = j;
            cell->CellIndex = (i - 1) * cols + j - 1;
            cell->ParentCell = this;
            cell->IsChild = isChild;
            Cells.push_back(std::move(cell));
        }
    }
}

void TSquareGraphic::BindGrid(const TSquareGrid& grid)
{
    // Overwrites the counts from the grid; only cells already present are linked, each by its
    // CellRow and CellCol.
    SubRows = grid.RowCount();
    SubCols = grid.ColCount();
    for (auto& cell : Cells) {
        TSingleSquare* square = grid.SquareAt(cell->CellRow, cell->CellCol);
        cell->LinkedSquare = square;
        if (square && square->GetChildRow() >= 2) {
            int n = square->GetChildRow();
            // Does nothing on a cell that already has children, so binding again only relinks the
            // existing child cells.
            cell->Subdivide(n, n, true);
            cell->BindChildren(*square);
        }
    }
}

void TSquareGraphic::BindChildren(const TSquareBase& square)
{
    SubRows = SubCols = square.GetChildRow();
    for (auto& cell : Cells) cell->LinkedSquare = square.ChildAt(cell->CellRow, cell->CellCol);
}

TSquareGraphic* TSquareGraphic::FindAt(double x, double y)
{
    if (!Contains(x, y))
        return nullptr;
    if (Cells.empty() || SubRows < 1 || SubCols < 1)
        return this;
    // A point strictly inside may still round onto the far edge.
    auto index = [](double offset, int count, double extent) {
        // Row offsets y - YMax are negative, so fabs makes both count from the top left: 4 columns
        // over x 0 to 2 put x = 1.3 at trunc(2.6) = column index 2.
        auto i = static_cast<std::int64_t>(std::trunc(std::fabs(offset * count / extent)));
        return static_cast<int>(std::min<std::int64_t>(i, count - 1));
    };
    int c = index(x - XMin, SubCols, XMax - XMin);
    int r = index(y - YMax, SubRows, YMax - YMin);
    // Row-major as Subdivide stores the cells; a position beyond them gives none rather than an
    // out-of-range read.
    std::size_t position = static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * SubCols;
    if (position >= Cells.size())
        return nullptr;
    TSquareGraphic* cell = Cells[position].get();
    return cell->HasCells() ? cell->FindAt(x, y) : cell;
}

bool TSquareGraphic::Contains(double x, double y) const
{
    return XMin < x && x < XMax && YMin < y && y < YMax;
}

TSquareGraphic* TSquareGraphic::CellAt(int row, int col) const
{
    if (row < 1 || col < 1 || row > SubRows || col > SubCols)
        return nullptr;
    std::size_t position = static_cast<std::size_t>(row - 1) * SubCols + (col - 1);
    return position < Cells.size() ? Cells[position].get() : nullptr;
}

TPlanePoint TSquareGraphic::Corner(TCorner corner) const
{
    switch (corner) {
        case cnA:
            return {XMin, YMax, 0};
        case cnB:
            return {XMax, YMax, 0};
        case cnC:
            return {XMax, YMin, 0};
        case cnD:
            break;
    }
    return {XMin, YMin, 0};
}

std::optional<TPlanePoint> TSquareGraphic::ZeroPoint(TZeroEdge edge) const
{
    if (!LinkedSquare)
        return std::nullopt;
    double distance = 0;
    switch (edge) {
        case TZeroEdge::AB:
            distance = LinkedSquare->ZeroPointAB();
            break;
        case TZeroEdge::AD:
            distance = LinkedSquare->ZeroPointAD();
            break;
        case TZeroEdge::CB:
            distance = LinkedSquare->ZeroPointCB();
            break;
        case TZeroEdge::CD:
            distance = LinkedSquare->ZeroPointCD();
            break;
    }
    return ZeroPointAt(edge, distance, LinkedSquare->SideLength());
}

std::optional<TPlanePoint> TSquareGraphic::ZeroPointAt(TZeroEdge edge, double distance,
                                                       double sideLength) const
{
    // -1 marks an edge without a zero point; a side length that is zero, negative or NaN gives
    // none instead of dividing by it.
    if (distance == -1 || !(sideLength > 0))
        return std::nullopt;
    // Metres to drawing units by the cell's width: in a cell 1 wide for a 20 m square, 5 m on AB
    // lands at XMin + 0.25.
    const double k = (XMax - XMin) / sideLength;
    // AB runs from A rightwards, AD from A down, CB from C up and CD from C leftwards.
    switch (edge) {
        case TZeroEdge::AB:
            return TPlanePoint{XMin + distance * k, YMax, 0};
        case TZeroEdge::AD:
            return TPlanePoint{XMin, YMax - distance * k, 0};
        case TZeroEdge::CB:
            return TPlanePoint{XMax, YMin + distance * k, 0};
        case TZeroEdge::CD:
            break;
    }
    return TPlanePoint{XMax - distance * k, YMin, 0};
}

TViewMatrices CurrentViewMatrices()
{
    TViewMatrices view;
    glGetDoublev(GL_MODELVIEW_MATRIX, view.ModelView.data());
    glGetDoublev(GL_PROJECTION_MATRIX, view.Projection.data());
    glGetIntegerv(GL_VIEWPORT, view.Viewport.data());
    return view;
}

TPlanePoint ScreenToPlane(const TViewMatrices& view, double winX, double winY)
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    // GL window y counts from the bottom, so the top-based winY is flipped.
    const double wy = view.Viewport[3] - winY - 1;
    double x0, y0, z0, x1, y1, z1;
    // A failed unprojection, or a ray parallel to the plane (z1 == z0), has no crossing and gives
    // NaN.
    if (gluUnProject(winX, wy, 0, view.ModelView.data(), view.Projection.data(),
                     view.Viewport.data(), &x0, &y0, &z0) != GL_TRUE ||
        gluUnProject(winX, wy, 1, view.ModelView.data(), view.Projection.data(),
                     view.Viewport.data(), &x1, &y1, &z1) != GL_TRUE ||
        z1 == z0)
        return {none, none, 0};
    // The crossing at t = -z0 / (z1 - z0) along the ray from the near point: z0 = 2 and z1 = -2
    // give t = 0.5, the midpoint.
    return {x0 - (x1 - x0) * z0 / (z1 - z0), y0 - (y1 - y0) * z0 / (z1 - z0), 0};
}

TPlanePoint ScreenToPlane(double winX, double winY)
{
    return ScreenToPlane(CurrentViewMatrices(), winX, winY);
}

std::optional<std::array<double, 2>> PlaneToScreen(const TViewMatrices& view, double x, double y)
{
    double wx, wy, wz;
    if (gluProject(x, y, 0, view.ModelView.data(), view.Projection.data(), view.Viewport.data(),
                   &wx, &wy, &wz) != GL_TRUE)
        return std::nullopt;
    // The depth is dropped and y flipped back to count from the top, undoing ScreenToPlane's flip.
    return std::array<double, 2>{wx, view.Viewport[3] - wy - 1};
}

double MeasurePixelSize(const TViewMatrices& view)
{
    // The plane X distance between two horizontally adjacent pixels; NaN when ScreenToPlane finds
    // no point.
    return std::fabs(ScreenToPlane(view, 2, 1).X - ScreenToPlane(view, 1, 1).X);
}

double MeasurePixelSize()
{
    return MeasurePixelSize(CurrentViewMatrices());
}
