// The drawing's geometry: a tree of cells that mirrors the grid and its subdivided
// squares, one drawing unit per square side, and the conversion of window pixels to
// points of the drawing plane z = 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "SquareBase.h"

class TSquareGrid;

struct TPlanePoint {
    double X = 0;
    double Y = 0;
    double Z = 0;
};

// The square counts for nothing and is drawn grey: left out of the calculation, or wholly
// outside the site's boundary.
bool IsLeftOut(const TSquareBase& square);

// The edges that may carry a zero point, named by their corners.
enum class TZeroEdge { AB, AD, CB, CD };

class TSquareGraphic {
public:
    TSquareGraphic(double xMin, double xMax, double yMin, double yMax);
    ~TSquareGraphic();
    TSquareGraphic(const TSquareGraphic&) = delete;
    TSquareGraphic& operator=(const TSquareGraphic&) = delete;

    // The root of a grid of rows x cols squares, centred on (1, -1), without cells.
    static std::unique_ptr<TSquareGraphic> CreateRoot(int rows, int cols);

    // Makes rows x cols child cells in row-major order; nothing when the cell has some.
    void Subdivide(int rows, int cols, bool isChild);
    // On the root, which has its top-level cells: links each to its square and gives
    // the cells of subdivided squares their child cells.
    void BindGrid(const TSquareGrid& grid);
    void BindChildren(const TSquareBase& square);
    // The innermost cell under the plane point, or none.
    TSquareGraphic* FindAt(double x, double y);
    // Strictly inside the rectangle.
    bool Contains(double x, double y) const;

    bool HasCells() const { return !Cells.empty(); }
    // The child cell at (row, col), 1-based; none outside.
    TSquareGraphic* CellAt(int row, int col) const;
    void ClearCells() { Cells.clear(); }

    TPlanePoint Corner(TCorner corner) const;
    // Where the linked square's zero point on the edge lies, or none when the edge has
    // none (distance -1) or no square is linked.
    std::optional<TPlanePoint> ZeroPoint(TZeroEdge edge) const;
    // The same from a distance in metres and the square's side length in metres.
    std::optional<TPlanePoint> ZeroPointAt(TZeroEdge edge, double distance,
                                           double sideLength) const;

    TSquareBase* LinkedSquare = nullptr;
    std::int32_t CellRow = 0;
    std::int32_t CellCol = 0;
    std::int32_t CellIndex = 0;
    std::int32_t SubRows = 0;
    std::int32_t SubCols = 0;
    TSquareGraphic* ParentCell = nullptr;
    bool IsChild = false;
    bool Selected = false;
    double XMin, XMax, YMin, YMax;
    std::vector<std::unique_ptr<TSquareGraphic>> Cells;
};

// The matrices and viewport of a frame, as OpenGL reports them.
struct TViewMatrices {
    std::array<double, 16> ModelView{};
    std::array<double, 16> Projection{};
    std::array<int, 4> Viewport{};
};

// Those of the current OpenGL context.
TViewMatrices CurrentViewMatrices();

// The point of the plane z = 0 under the window pixel (winX from the left, winY from the
// top). X and Y are NaN when the matrices give no such point (none drawn yet).
TPlanePoint ScreenToPlane(const TViewMatrices& view, double winX, double winY);
TPlanePoint ScreenToPlane(double winX, double winY);

// Where a plane point shows in the window, x from the left and y from the top.
std::optional<std::array<double, 2>> PlaneToScreen(const TViewMatrices& view, double x, double y);

// The width in drawing units of one window pixel.
double MeasurePixelSize(const TViewMatrices& view);
double MeasurePixelSize();
