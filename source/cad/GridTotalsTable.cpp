/*
 * Draws the grid drawing's title block and totals table as ruled cells of lines and texts, and
 * sums cut, fill and area per row of squares. AddGridTables uses two TTableDrawer instances. The
 * title one is filled first, because the totals table is placed a gap below the title's final
 * bottom edge. RowTotalsOf and MethodText only read the grid.
 */
#include "GridTotalsTable.h"

#include <cmath>

#include "ChildSquare.h"
#include "GridDrawing.h"
#include "ResultLabels.h"
#include "SingleSquare.h"
#include "SquareGrid.h"

namespace {

// A table of ruled cells drawn from its top left corner downwards.
class TTableDrawer {
public:
    TTableDrawer(TCadDrawing& drawing, int layer, TCadPoint topLeft, std::vector<double> widths)
        : Drawing(drawing), Layer(layer), Left(topLeft.X), Top(topLeft.Y), Widths(std::move(widths))
    {
        // The total width serves the horizontal rules, the right border and single-cell rows. With
        // widths {14h, 42h} it is 56h.
        for (double w : Widths) Width += w;
        // This is the top border; every later rule comes from Row.
        Rule(Top);
    }

    double Bottom() const { return Top; }

    // One row; numbers (cells after the first) right-aligned, the first cell left-aligned.
    // A row with one cell spans the table.
    void Row(const std::vector<std::string>& cells, double textHeight, bool numbers = true)
    {
        // Rows are twice the text height, with the text centred vertically and kept half a text
        // height from the cell's edge. At height 1 a row is 2 tall, and its text sits 1 below the
        // row's top.
        const double rowHeight = 2 * textHeight;
        const double middle = Top - rowHeight / 2;
        const double pad = 0.5 * textHeight;
        double x = Left;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            // A row with one cell takes the full width. Otherwise cell k takes Widths[k], so cells
            // must not outnumber Widths.
            const double w = cells.size() == 1 ? Width : Widths[k];
            const bool right = numbers && k > 0;
            // An empty cell draws no text but keeps its column, as the blank area cell of the
            // extra-volume row does.
            if (!cells[k].empty()) {
                Drawing.Texts.push_back({Layer,
                                         {right ? x + w - pad : x + pad, middle},
                                         textHeight,
                                         0,
                                         right ? TCadHAlign::Right : TCadHAlign::Left,
                                         TCadVAlign::Middle,
                                         cells[k]});
            }
            x += w;
            if (cells.size() > 1 && k + 1 < cells.size())
                Drawing.Lines.push_back({Layer, {x, Top}, {x, Top - rowHeight}});
        }
        Drawing.Lines.push_back({Layer, {Left, Top}, {Left, Top - rowHeight}});
        Drawing.Lines.push_back({Layer, {Left + Width, Top}, {Left + Width, Top - rowHeight}});
        Top -= rowHeight;
        Rule(Top);
    }

private:
    void Rule(double y) { Drawing.Lines.push_back({Layer, {Left, y}, {Left + Width, y}}); }

    TCadDrawing& Drawing;
    int Layer;
    double Left;
    double Top;
    std::vector<double> Widths;
    double Width = 0;
};

std::string MethodText(const TSquareGrid& grid)
{
    // Becomes true once any square or any of its child squares has a non-zero CalcMode, and the
    // loops stop at that square. The result picks the longer of the two method texts.
    bool prisms = false;
    for (int r = 1; r <= grid.RowCount() && !prisms; ++r) {
        for (int c = 1; c <= grid.ColCount() && !prisms; ++c) {
            const TSingleSquare& square = *grid.SquareAt(r, c);
            prisms = square.CalcMode() != 0;
            square.ForEachChild(
                [&](const TSquareBase& child) { prisms = prisms || child.CalcMode() != 0; });
        }
    }
    return prisms ? "方格网法（四方棱柱体与三角棱柱体）" : "方格网法（四方棱柱体）";
}

}  // namespace

std::vector<TRowTotals> RowTotalsOf(const TSquareGrid& grid)
{
    std::vector<TRowTotals> rows(static_cast<std::size_t>(grid.RowCount()));
    for (int r = 1; r <= grid.RowCount(); ++r) {
        TRowTotals& row = rows[static_cast<std::size_t>(r - 1)];
        for (int c = 1; c <= grid.ColCount(); ++c) {
            const TSingleSquare& square = *grid.SquareAt(r, c);
            // Squares that need no calculation add neither volume nor area to their row.
            if (!square.NeedCalc())
                continue;
            // Only magnitudes are summed, so Cut and Fill stay zero or positive whatever sign a
            // square reports. Child squares add only their extra volumes.
            row.Cut +=
                std::fabs(square.ExcavationVolume()) + std::fabs(square.ExtraExcavationVolume());
            row.Fill += std::fabs(square.FillingVolume()) + std::fabs(square.ExtraFillingVolume());
            square.ForEachChild([&](const TSquareBase& child) {
                row.Cut += std::fabs(child.ExtraExcavationVolume());
                row.Fill += std::fabs(child.ExtraFillingVolume());
            });
            // The area is the side length squared; a 20 m side gives 400 m2.
            row.Area += square.SideLength() * square.SideLength();
        }
    }
    return rows;
}

void AddGridTables(TCadDrawing& drawing, const TSquareGrid& grid, TCadPoint topLeft, double height,
                   const std::string& date)
{
    // The design elevation is the grid's own H0 unless the result labels give one, which then gets
    // the unit. The automatic marker is added only when some text exists.
    std::string h0 = grid.H0();
    if (auto labels = ResultLabelsOf(grid); !labels.H0.empty())
        h0 = labels.H0 + " m";
    if (grid.AutoH0() && !h0.empty())
        h0 += "（自动）";

    TTableDrawer title(drawing, glTitle, topLeft, {14 * height, 42 * height});
    title.Row({"土方工程方格网计算图"}, 1.5 * height, false);
    title.Row({"工程名称", grid.Name()}, height, false);
    title.Row({"方格边长", std::to_string(grid.SideLength()) + " m"}, height, false);
    title.Row({"设计标高", h0}, height, false);
    title.Row({"计算方法", MethodText(grid)}, height, false);
    title.Row({"日期", date}, height, false);

    // The totals table starts two text heights below the title block. Its widths also sum to 56
    // heights, matching the title's width.
    TTableDrawer table(drawing, glTotals, {topLeft.X, title.Bottom() - 2 * height},
                       {11 * height, 15 * height, 15 * height, 15 * height});
    // Header cells are all left-aligned; the rows that follow right-align every cell after the
    // first.
    table.Row({"方格行", "挖方(m3)", "填方(m3)", "面积(m2)"}, height, false);
    const auto rows = RowTotalsOf(grid);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        table.Row({"第 " + std::to_string(k + 1) + " 行", FormatThreeDecimals(rows[k].Cut),
                   FormatThreeDecimals(rows[k].Fill), FormatThreeDecimals(rows[k].Area)},
                  height);
    }
    const double extraCut = std::fabs(grid.ExtraExcavationVolume());
    const double extraFill = std::fabs(grid.ExtraFillingVolume());
    // The project's extra volumes belong to no row, so they get a row of their own, and only when
    // one of them is non-zero.
    if (extraCut != 0 || extraFill != 0) {
        table.Row({"其他", FormatThreeDecimals(extraCut), FormatThreeDecimals(extraFill), ""},
                  height);
    }
    // The program's own totals, not a sum of the rounded rows.
    table.Row(
        {"合计", FormatThreeDecimals(std::fabs(grid.ExcavationVolume())),
         FormatThreeDecimals(std::fabs(grid.FillingVolume())), FormatThreeDecimals(grid.Area())},
        height);
}
