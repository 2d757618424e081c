// The grid plan of a project as the report draws it: squares with their names, cut and
// fill, corner construction heights and zero lines; subdivided squares with their
// children. Rows are numbered from 1 at the top, columns from 1 at the left.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <vector>

class QFont;
class QPainter;

struct TLVXPlanSquare {
    int Row = 0;
    int Col = 0;
    QString Name;
    double Cut = 0;  // shown as its absolute value
    double Fill = 0;
    // Zero points in metres along an edge: AB and AD from A, CB and CD from C; -1 none.
    std::array<double, 4> Zero{-1, -1, -1, -1};  // AB, CB, CD, AD
    std::array<double, 4> Height{0, 0, 0, 0};    // construction heights at A, B, C, D
    bool HasHeight = false;
    bool Counted = true;  // NeedCalc
    bool CanCalc = true;
    int CalcMode = 0;  // 0 four corners; 1 AC diagonal; 2 BD diagonal
    int ChildRow = 0;  // subdivision n (n x n children) when >= 2
    std::vector<TLVXPlanSquare> Children;
};

class TLVXGridPlan {
public:
    int Rows = 0;
    int Cols = 0;
    double SideLength = 0;  // metres
    std::vector<TLVXPlanSquare> Squares;

    bool IsEmpty() const { return Rows <= 0 || Cols <= 0; }
    // Row numbers stand at the left of the grid and column numbers above it, so a square
    // can be found by its name on a plan too small to carry names.
    static constexpr double LabelMm = 4;

    // The drawn grid's size in mm at a square side of sideMm, with its labels.
    QSizeF GridSizeMm(double sideMm) const;
    // The side of one square in mm so the grid and its labels fit into width x height mm,
    // at most maxSideMm.
    double FitSideMm(double widthMm, double heightMm, double maxSideMm = 30) const;
    // Draws the grid into area (in mm, painter units mm * pixelsPerMm) centred horizontally.
    void Paint(QPainter& painter, const QRectF& areaMm, double pixelsPerMm) const;

private:
    void PaintLabels(QPainter& painter, QFont& font, QPointF gridTopLeftMm, double sideMm,
                     double pixelsPerMm) const;
};
