#include "GridDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "ChildSquare.h"
#include "DecimalText.h"
#include "GridPlacement.h"
#include "GridTotalsTable.h"
#include "NodeSampling.h"
#include "ResultLabels.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "ZeroLineChains.h"
#include "ZeroLineSegments.h"

namespace {

// Layer names in capitals and without spaces, as drawing standards name them; each its
// own colour (AutoCAD colour index).
const std::array<TCadLayer, glLayerCount> LayerList = {{
    {"TW-GRID", 8},
    {"TW-SQUARE-NAME", 5},
    {"TW-NODE-LABEL", 7},
    {"TW-ZERO-LINE", 1},
    {"TW-VOLUME", 6},
    {"TW-DIAGONAL", 3},
    {"TW-SUBDIVISION", 9},
    {"TW-EXCLUDED", 30},
    {"TW-TOTALS", 2},
    {"TW-TITLE", 4},
}};

// A square or child square in node units: its corner A at row I, column J, and its side.
struct TSquareSpan {
    double I = 1;
    double J = 1;
    double Span = 1;
};

class TGridDrawer {
public:
    TGridDrawer(const TSquareGrid& grid, const TGridDrawingOptions& options)
        : Grid(grid),
          Frame(PlacementOf(grid)),
          Side(static_cast<double>(grid.SideLength())),
          Height(options.TextHeight > 0 ? options.TextHeight : DefaultTextHeight(Side)),
          Angle(grid.Rotation())
    {
        for (const auto& layer : LayerList) Drawing.AddLayer(layer.Name, layer.Colour);
    }

    TCadDrawing Take() { return std::move(Drawing); }

    void DrawGridLines()
    {
        const int rows = Grid.RowCount(), cols = Grid.ColCount();
        // One line along each node row and each node column, from the first node to the last,
        // which covers every square's edges once.
        for (int i = 1; i <= rows + 1; ++i) Line(glGrid, {1.0 * i, 1}, {1.0 * i, cols + 1.0});
        for (int j = 1; j <= cols + 1; ++j) Line(glGrid, {1, 1.0 * j}, {rows + 1.0, 1.0 * j});
    }

    void DrawSquares()
    {
        for (int r = 1; r <= Grid.RowCount(); ++r) {
            for (int c = 1; c <= Grid.ColCount(); ++c) DrawSquare(*Grid.SquareAt(r, c));
        }
        // Pieces whose ends lie within 1e-6 of each other are joined, so the zero line runs as
        // continuous polylines across squares.
        for (auto& chain : ChainSegments(ZeroSegments, glZeroLines, 1e-6))
            Drawing.Polylines.push_back(std::move(chain));
    }

    void DrawNodeLabels()
    {
        const int rows = Grid.RowCount(), cols = Grid.ColCount();
        // The gap is 0.3 text heights converted to node units by dividing by Side. Example: side
        // 20 and height 1.43 give 0.02145. The four labels sit in the four quadrants around the
        // node.
        const double gap = 0.3 * Height / Side;
        for (int i = 1; i <= rows + 1; ++i) {
            for (int j = 1; j <= cols + 1; ++j) {
                const TSquareBase* square = nullptr;
                TCorner corner = cnA;
                // A node is shared by up to four squares; the first square the helper reports
                // supplies the heights at its matching corner.
                ForEachSquareAtNode(i, j, rows, cols, [&](int r, int c, TCorner at) {
                    if (!square) {
                        square = Grid.SquareAt(r, c);
                        corner = at;
                    }
                });
                const double ni = i, nj = j;
                Text(glNodeLabels, {ni - gap, nj - gap}, Height, TCadHAlign::Right,
                     TCadVAlign::Bottom, SignedText(Millimetres(square->ConstructH(corner))));
                Text(glNodeLabels, {ni - gap, nj + gap}, Height, TCadHAlign::Left,
                     TCadVAlign::Bottom, Millimetres(square->DesignH(corner)));
                Text(glNodeLabels, {ni + gap, nj - gap}, Height, TCadHAlign::Right, TCadVAlign::Top,
                     std::to_string((i - 1) * (cols + 1) + j));
                Text(glNodeLabels, {ni + gap, nj + gap}, Height, TCadHAlign::Left, TCadVAlign::Top,
                     Millimetres(square->NaturalH(corner)));
            }
        }
    }

    void DrawTables(const std::string& date)
    {
        // Upright beside the grid, to the right of its extent in the world.
        double right = -1e300, top = -1e300;
        // The grid may be rotated, so its extent is taken from all four world corners; the tables
        // start two sides right of the rightmost corner, level with the topmost.
        for (TNodePosition corner : {TNodePosition{1, 1}, TNodePosition{1, Grid.ColCount() + 1.0},
                                     TNodePosition{Grid.RowCount() + 1.0, 1},
                                     TNodePosition{Grid.RowCount() + 1.0, Grid.ColCount() + 1.0}}) {
            TWorldPoint p = Frame.NodeWorld(corner);
            right = std::max(right, p.Easting);
            top = std::max(top, p.Northing);
        }
        AddGridTables(Drawing, Grid, {right + 2 * Side, top}, Height, date);
    }

private:
    TCadPoint At(TNodePosition node) const
    {
        TWorldPoint p = Frame.NodeWorld(node);
        return {p.Easting, p.Northing};
    }

    void Line(int layer, TNodePosition from, TNodePosition to)
    {
        Drawing.Lines.push_back({layer, At(from), At(to)});
    }

    void Text(int layer, TNodePosition at, double height, TCadHAlign h, TCadVAlign v,
              std::string text)
    {
        if (text.empty())
            return;
        Drawing.Texts.push_back({layer, At(at), height, Angle, h, v, std::move(text)});
    }

    // Heights and elevations to the millimetre, as drawings give them: an interpolated
    // node's nine decimals or a computed design elevation's fifteen would run into the
    // next label.
    static std::string Millimetres(const std::string& text)
    {
        // When DecimalRound cannot round the text, it is shown as it stands.
        return DecimalRound(text, 3).value_or(text);
    }

    // A construction height with its sign: + fill, - cut.
    static std::string SignedText(const std::string& text)
    {
        auto value = ParseFloatText(text);
        // Example: "0.25" becomes "+0.25"; "-0.1", "0" and "+0.25" are left unchanged.
        if (value && *value > 0 && text[0] != '+')
            return "+" + text;
        return text;
    }

    void DrawSquare(const TSingleSquare& square)
    {
        const TSquareSpan span{1.0 * square.Row(), 1.0 * square.Col(), 1};
        const int n = square.GetChildRow();
        const double middle = span.J + 0.5;
        // A square not to be calculated is hatched and shows only its centred name.
        if (!square.NeedCalc()) {
            Hatch(span);
            Text(glSquareNames, {span.I + 0.5, middle}, Height, TCadHAlign::Centre,
                 TCadVAlign::Middle, square.Name());
            return;
        }
        // An undivided square is drawn as a single cell, with its name above the middle and the
        // volumes below it.
        if (n < 2) {
            DrawCell(square, span);
            Text(glSquareNames, {span.I + 0.35, middle}, Height, TCadHAlign::Centre,
                 TCadVAlign::Middle, square.Name());
            Volumes(square, span, Height, span.I + 0.55);
            return;
        }
        // Subdivided: the name at the top, each child with its own cut and fill.
        const double k = 1.0 / n;
        for (int t = 1; t < n; ++t) {
            Line(glSubdivisions, {span.I + t * k, span.J}, {span.I + t * k, span.J + 1});
            Line(glSubdivisions, {span.I, span.J + t * k}, {span.I + 1, span.J + t * k});
        }
        // The children's two lines centred in each, those of the top row kept below the name.
        const double childHeight = std::min(Height, Side * k / 7);
        const double nameTop = span.I + 0.02;
        // In row units: the name's top, then 1.2 heights for the name, then half a child height,
        // so the first volume line of the top-row children clears the name.
        const double belowName = nameTop + 1.2 * Height / Side + 0.5 * childHeight / Side;
        square.ForEachChild([&](const TSquareBase& child) {
            const TSquareSpan cell{span.I + (child.Row() - 1) * k, span.J + (child.Col() - 1) * k,
                                   k};
            DrawCell(child, cell);
            // The two volume lines are 1.4 heights apart, so starting 0.7 heights above the cell's
            // middle centres the pair.
            double first = cell.I + k / 2 - 0.7 * childHeight / Side;
            if (child.Row() == 1)
                first = std::max(first, belowName);
            Volumes(child, cell, childHeight, first);
        });
        Text(glSquareNames, {nameTop, middle}, Height, TCadHAlign::Centre, TCadVAlign::Top,
             square.Name());
    }

    // The diagonal of a prism square and its pieces of zero line.
    void DrawCell(const TSquareBase& square, const TSquareSpan& s)
    {
        const int mode = square.CalcMode();
        // Mode 1 splits the cell along A–C and mode 2 along the other diagonal; any other mode
        // draws no diagonal.
        if (mode == 1)
            Line(glDiagonals, {s.I, s.J}, {s.I + s.Span, s.J + s.Span});
        else if (mode == 2)
            Line(glDiagonals, {s.I, s.J + s.Span}, {s.I + s.Span, s.J});
        if (!square.CanCalc())
            return;
        const double side = square.SideLength();
        // Distances along AD, AB from A and CB, CD from C, in the pairing's order.
        auto point = [&](double distance, int edge) -> std::optional<TNodePosition> {
            // A negative distance means the edge has no zero point.
            if (distance < 0 || !(side > 0))
                return std::nullopt;
            // The distance along the edge is clamped to a fraction from 0 to 1 and scaled to the
            // cell's span; edges 2 and 3 are measured back from corner C.
            const double f = std::clamp(distance / side, 0.0, 1.0) * s.Span;
            switch (edge) {
                case 0:
                    return TNodePosition{s.I + f, s.J};
                case 1:
                    return TNodePosition{s.I, s.J + f};
                case 2:
                    return TNodePosition{s.I + s.Span - f, s.J + s.Span};
                default:
                    return TNodePosition{s.I + s.Span, s.J + s.Span - f};
            }
        };
        const std::array<std::optional<TNodePosition>, 4> points = {
            point(square.ZeroPointAD(), 0), point(square.ZeroPointAB(), 1),
            point(square.ZeroPointCB(), 2), point(square.ZeroPointCD(), 3)};
        const TZeroLineSegments segments =
            ZeroLineSegments(mode, {points[0].has_value(), points[1].has_value(),
                                    points[2].has_value(), points[3].has_value()});
        // Segment ends index into points in the same AD, AB, CB, CD order that was passed to
        // ZeroLineSegments.
        for (int k = 0; k < segments.Count; ++k) {
            const auto& piece = segments.Segments[k];
            ZeroSegments.push_back({At(*points[static_cast<int>(piece.From)]),
                                    At(*points[static_cast<int>(piece.To)])});
        }
    }

    // Cut and fill below the name, as counted: the square's own and its extra volumes; the
    // first line's middle at row position `first`.
    void Volumes(const TSquareBase& square, const TSquareSpan& s, double height, double first)
    {
        const double middle = s.J + s.Span / 2;
        // Line spacing is 1.4 text heights in node units.
        const double line = 1.4 * height / Side;
        const double cut =
            std::fabs(square.ExcavationVolume()) + std::fabs(square.ExtraExcavationVolume());
        const double fill =
            std::fabs(square.FillingVolume()) + std::fabs(square.ExtraFillingVolume());
        Text(glVolumes, {first, middle}, height, TCadHAlign::Centre, TCadVAlign::Middle,
             "挖 " + FormatThreeDecimals(cut));
        Text(glVolumes, {first + line, middle}, height, TCadHAlign::Centre, TCadVAlign::Middle,
             "填 " + FormatThreeDecimals(fill));
    }

    void Hatch(const TSquareSpan& s)
    {
        TCadHatch hatch;
        hatch.Layer = glExcluded;
        hatch.Loop = {At({s.I, s.J}), At({s.I, s.J + s.Span}), At({s.I + s.Span, s.J + s.Span}),
                      At({s.I + s.Span, s.J})};
        // The hatch pattern scales with the side (side 20 gives 1) and never falls below 0.05.
        hatch.Scale = std::max(0.05, Side / 20);
        Drawing.Hatches.push_back(std::move(hatch));
    }

    const TSquareGrid& Grid;
    TGridFrame Frame;
    double Side;
    double Height;
    double Angle;
    TCadDrawing Drawing;
    std::vector<TCadSegment> ZeroSegments;
};

}  // namespace

double DefaultTextHeight(double sideLength)
{
    // Some six characters a label: two of them and their gaps within half a side.
    return std::max(0.01, std::round(sideLength / 14 * 100) / 100);
}

TCadDrawing GridDrawing(const TSquareGrid& grid, const TGridDrawingOptions& options)
{
    TGridDrawer drawer(grid, options);
    drawer.DrawGridLines();
    drawer.DrawSquares();
    drawer.DrawNodeLabels();
    drawer.DrawTables(options.Date);
    // Take moves the drawing out, so it must come last.
    return drawer.Take();
}
