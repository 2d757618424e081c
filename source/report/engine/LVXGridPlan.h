// The grid plan of a project as the report draws it: squares with their names, cut and
// fill, zero lines, subdivided squares with their children, and at every node its values
// in the customary places around it. Rows are numbered from 1 at the top, columns from 1
// at the left; node (i, j) is the top-left corner of square (i, j).
//
// A plan is drawn at a standard drawing scale over as many sheets as it needs, each with
// its row and column numbers, its scale, a scale bar and the sheets it joins; a key plan
// shows the whole site with the sheets' outlines.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class QFont;
class QImage;
class QPainter;
class QPainterPath;

inline constexpr double LVXNoValue = std::numeric_limits<double>::quiet_NaN();

// A plan holds one of these per square, a million on a large site: kept small (the name
// as UTF-8 fits the string's own buffer).
struct TLVXPlanSquare {
    int Row = 0;
    int Col = 0;
    std::string Name;  // UTF-8
    double Cut = 0;    // shown as its absolute value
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
    std::int8_t CalcMode = 0;   // 0 four corners; 1 AC diagonal; 2 BD diagonal
    std::int16_t ChildRow = 0;  // subdivision n (n x n children) when >= 2
    std::vector<TLVXPlanSquare> Children;
};

// One text of the plan, placed in mm from the paper's top-left corner.
struct TLVXPlanText {
    enum class TKind { Height, Design, Number, Natural, RowLabel, ColumnLabel };
    TKind Kind = TKind::Height;
    QString Text;
    QRectF RectMm;
    QPointF NodeMm;     // the node it belongs to
    int Alignment = 0;  // Qt alignment flags
};

// Where the parts of a plan go for a square side: the grid inside margins that hold the
// border nodes' texts, inside the row and column numbers.
struct TLVXPlanLayout {
    double SideMm = 0;
    double NodeTextMm = 0;      // text height of node values; 0: too small to print
    double WidestFigureMm = 0;  // the widest of them at that height
    QSizeF MarginMm;            // beside the grid, for the border nodes' values
    QSizeF SizeMm;              // everything together
};

// A part of the grid: rows and columns from 1, both ends included.
struct TLVXPlanRange {
    int FirstRow = 1, LastRow = 0, FirstCol = 1, LastCol = 0;
    bool Contains(int row, int col) const
    {
        return row >= FirstRow && row <= LastRow && col >= FirstCol && col <= LastCol;
    }
};

// One sheet of a plan at a scale: its part of the grid and the sheets beside it.
struct TLVXPlanSheet {
    int Number = 0;  // from 1, row by row of sheets from the top left
    TLVXPlanRange Range;
    int Above = 0, Below = 0, Left = 0, Right = 0;  // neighbouring sheets; 0 for none
};

// The plan divided over sheets at a drawing scale.
struct TLVXPlanDivision {
    int Scale = 0;          // 1 : Scale
    TLVXPlanLayout Layout;  // a square's side on paper and the figures' size
    int SheetRows = 0, SheetCols = 0;
    std::vector<TLVXPlanSheet> Sheets;
    double SheetHeightMm = 0;  // what the largest sheet takes on its page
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
    // The height of the node figures, from the report's text size.
    double FigureMm = 1.8;
    // Set by Divide; without sheets the plan is fitted to the area it is drawn into.
    TLVXPlanDivision Division;
    // The grid's turn from north in degrees, clockwise: its columns run along this
    // bearing's right angle, its rows down from it. A turned grid's sheets show a north
    // arrow; 0 draws none, as the paper's top is then north.
    double RotationDeg = 0;
    // The cut/fill colour map under the squares, over -MapRange … +MapRange metres of
    // construction height, with its colour bar in each sheet's legend.
    bool ShowMap = false;
    double MapRange = 1;

    bool IsEmpty() const { return Rows <= 0 || Cols <= 0; }
    // Room for the row numbers at the left and the column numbers above the grid, and
    // their text height.
    static constexpr double LabelMm = 6;
    static constexpr double LabelTextMm = 2.4;
    // A sheet's title line above its grid, and its scale, scale bar, legend and joining
    // sheets below.
    static constexpr double SheetHeadMm = 6;
    static constexpr double SheetFootMm = 17;

    // The layout at a square side; node values only where asked for and legible.
    TLVXPlanLayout LayOut(double sideMm, bool nodeTexts = true) const;
    // The largest layout, squares at most maxSideMm, that fits into width x height mm.
    TLVXPlanLayout FitLayout(double widthMm, double heightMm, double maxSideMm = 30) const;

    // The drawing scales offered, the largest drawing first.
    static const std::vector<int>& StandardScales();
    // The plan over sheets of pageMm each: at fixedScale when it is one of the standard
    // scales, else at the smallest drawing whose figures are legible, as large as the
    // fewest sheets allow.
    TLVXPlanDivision Divide(QSizeF pageMm, int fixedScale = 0) const;

    // Draws the grid into area (in mm, painter units mm * pixelsPerMm), fitted to it.
    void Paint(QPainter& painter, const QRectF& areaMm, double pixelsPerMm) const;
    // Draws one sheet of Division (from 0), or with -1 the key plan of all sheets.
    void PaintSheet(QPainter& painter, const QRectF& areaMm, double pixelsPerMm, int sheet) const;
    // Where the top-left node of a sheet goes in an area.
    QPointF SheetGridTopLeft(const QRectF& areaMm) const;
    // The north arrow of a turned grid around centreMm, sizeMm long, pointing to north as
    // it lies on the paper: its first point is the tip. Empty for a grid not turned.
    QPainterPath NorthArrow(QPointF centreMm, double sizeMm) const;
    // Where a sheet's north arrow stands in an area: at the right end of its title line.
    static QPointF NorthArrowCentre(const QRectF& areaMm);
    static constexpr double NorthArrowMm = 5;

    // The values of every node of the range of the grid and of its subdivided squares,
    // each node once: construction height upper left, design elevation upper right,
    // node number lower left (grid nodes only), natural elevation lower right. A value
    // the project does not have is not printed. Nothing when the texts would not fit.
    // The range's top-left node stands at gridTopLeftMm.
    std::vector<TLVXPlanText> NodeTexts(QPointF gridTopLeftMm, const TLVXPlanLayout& layout,
                                        const TLVXPlanRange* range = nullptr) const;
    // The row numbers left of a range and the column numbers above it, thinned to a step
    // at which they do not run into each other.
    std::vector<TLVXPlanText> Labels(QPointF gridTopLeftMm, const TLVXPlanLayout& layout,
                                     const TLVXPlanRange& range) const;
    TLVXPlanRange Whole() const { return {1, Rows, 1, Cols}; }
    // The map range the plan's construction heights ask for, as the drawing takes it: most
    // of them within it, one outlier not washing the colours out.
    double DataMapRange() const;
    // The map's colours over a range of squares, shaded across each square (and child
    // square) from its corners; none where a square is left out or lacks a height.
    // Samples per square are bounded, so a whole large site costs a few megabytes.
    QImage MapImage(const TLVXPlanRange& range, int samplesPerSquare) const;

private:
    void PaintMap(QPainter& painter, QPointF gridTopLeftMm, double sideMm,
                  const TLVXPlanRange& range, double pixelsPerMm) const;
    void PaintRange(QPainter& painter, QPointF gridTopLeftMm, const TLVXPlanLayout& layout,
                    const TLVXPlanRange& range, double pixelsPerMm) const;
    void PaintKeyPlan(QPainter& painter, const QRectF& areaMm, double pixelsPerMm) const;
    void PaintMapLegend(QPainter& painter, QFont& font, const QRectF& rowMm,
                        double pixelsPerMm) const;
    void PaintSheetFoot(QPainter& painter, const QRectF& footMm, const TLVXPlanSheet& sheet,
                        double pixelsPerMm) const;
};
