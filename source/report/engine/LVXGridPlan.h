// The grid plan of a project as the report draws it: squares with their names, cut and
// fill, zero lines, subdivided squares with their children, and at every node its values
// in the customary places around it. Rows are numbered from 1 at the top, columns from 1
// at the left; node (i, j) is the top-left corner of square (i, j).
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <limits>
#include <vector>

class QFont;
class QPainter;

inline constexpr double LVXNoValue = std::numeric_limits<double>::quiet_NaN();

struct TLVXPlanSquare {
    int Row = 0;
    int Col = 0;
    QString Name;
    double Cut = 0;  // shown as its absolute value
    double Fill = 0;
    // Zero points in metres along an edge: AB and AD from A, CB and CD from C; -1 none.
    std::array<double, 4> Zero{-1, -1, -1, -1};  // AB, CB, CD, AD
    // Per corner A, B, C, D; LVXNoValue where the project has none (a blank elevation).
    std::array<double, 4> Height{LVXNoValue, LVXNoValue, LVXNoValue, LVXNoValue};
    std::array<double, 4> Natural{LVXNoValue, LVXNoValue, LVXNoValue, LVXNoValue};
    std::array<double, 4> Design{LVXNoValue, LVXNoValue, LVXNoValue, LVXNoValue};
    bool HasHeight = false;  // the source carries construction heights
    bool Counted = true;     // NeedCalc
    bool CanCalc = true;
    int CalcMode = 0;  // 0 four corners; 1 AC diagonal; 2 BD diagonal
    int ChildRow = 0;  // subdivision n (n x n children) when >= 2
    std::vector<TLVXPlanSquare> Children;
};

// One text of the plan, placed in mm from the paper's top-left corner.
struct TLVXPlanText {
    enum class TKind { Height, Design, Number, Natural };
    TKind Kind = TKind::Height;
    QString Text;
    QRectF RectMm;
    QPointF NodeMm;  // the node it belongs to
    int Alignment = 0;  // Qt alignment flags
};

// Where the parts of a plan go for a square side: the grid inside margins that hold the
// border nodes' texts, inside the row and column numbers.
struct TLVXPlanLayout {
    double SideMm = 0;
    double NodeTextMm = 0;  // text height of node values; 0: too small to print
    double WidestFigureMm = 0;  // the widest of them at that height
    QSizeF MarginMm;        // beside the grid, for the border nodes' values
    QSizeF SizeMm;          // everything together
};

class TLVXGridPlan {
public:
    int Rows = 0;
    int Cols = 0;
    double SideLength = 0;  // metres
    std::vector<TLVXPlanSquare> Squares;
    // Decimals of the printed figures, as the report's table prints them.
    int HeightDecimals = 3;
    int ElevationDecimals = 3;
    int VolumeDecimals = 3;

    bool IsEmpty() const { return Rows <= 0 || Cols <= 0; }
    // Row numbers stand at the left of the grid and column numbers above it, so a square
    // can be found by its name on a plan too small to carry names.
    static constexpr double LabelMm = 4;

    // The layout at a square side; node values only where asked for and legible.
    TLVXPlanLayout LayOut(double sideMm, bool nodeTexts = true) const;
    // The largest layout, squares at most maxSideMm, that fits into width x height mm.
    TLVXPlanLayout FitLayout(double widthMm, double heightMm, double maxSideMm = 30) const;
    // Draws the grid into area (in mm, painter units mm * pixelsPerMm) centred horizontally.
    void Paint(QPainter& painter, const QRectF& areaMm, double pixelsPerMm) const;

    // The values of every node of the grid and of subdivided squares, each node once:
    // construction height upper left, design elevation upper right, node number lower
    // left (grid nodes only), natural elevation lower right. A value the project does
    // not have is not printed. Nothing when the texts would not fit at that layout.
    std::vector<TLVXPlanText> NodeTexts(QPointF gridTopLeftMm, const TLVXPlanLayout& layout) const;

private:
    void PaintLabels(QPainter& painter, QFont& font, QPointF gridTopLeftMm, double sideMm,
                     QSizeF offsetMm, double pixelsPerMm) const;
};
