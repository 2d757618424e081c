/*
 * Keeps a built report's cells in packed form. Rows are appended in blocks of BlockRows rows; each
 * block holds fixed-size cell records whose text is an offset and length into one string per
 * block. Spans other than 1 x 1 live in a side map keyed by row * Columns + column. A row must be
 * added with AddRow before SetCell writes to it, and Cell and RowCells rebuild full cells from
 * this packed form. Widths are kept in millimetres and turned into 96 dpi pixels when read.
 */
#include "LVXResultMatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

enum : std::uint8_t {
    CoveredFlag = 1,
    BoldFlag = 2,
    HeaderFlag = 4,
    NumberFlag = 8,
};

}  // namespace

// Example: 25.4 mm gives 96 px; the default 25 mm gives lround(94.49) = 94.
int LVXMmToPixels(double mm)
{
    return static_cast<int>(std::lround(mm * 96.0 / 25.4));
}

// A zero or negative count becomes one column, and every column starts 25 mm wide.
TLVXResultMatrix::TLVXResultMatrix(int columnCount)
    : Columns(std::max(1, columnCount)), WidthsMm(Columns, 25.0)
{
}

int TLVXResultMatrix::RowCount() const
{
    return static_cast<int>(Rows.size());
}

int TLVXResultMatrix::ColumnCount() const
{
    return Columns;
}

TLVXResultMatrix::TStoredCell& TLVXResultMatrix::Stored(int row, int column)
{
    // Example: with 4 columns, row 1500 falls in block 1 at index (1500 - 1024) * 4 + column =
    // 1904 + column.
    return Blocks[row / BlockRows].Cells[(row % BlockRows) * Columns + column];
}

const TLVXResultMatrix::TStoredCell& TLVXResultMatrix::Stored(int row, int column) const
{
    return Blocks[row / BlockRows].Cells[(row % BlockRows) * Columns + column];
}

TLVXResultCell TLVXResultMatrix::Unpack(int row, int column) const
{
    const TStoredCell& stored = Stored(row, column);
    TLVXResultCell cell;
    cell.Text.assign(Blocks[row / BlockRows].Text, stored.TextAt, stored.TextSize);
    cell.Covered = stored.Flags & CoveredFlag;
    cell.Bold = stored.Flags & BoldFlag;
    cell.Header = stored.Flags & HeaderFlag;
    cell.Number = stored.Flags & NumberFlag;
    cell.Alignment = stored.Alignment;
    // A cell with no entry in Spans keeps the default spans of TLVXResultCell.
    if (!Spans.empty()) {
        const auto span = Spans.find(static_cast<std::int64_t>(row) * Columns + column);
        if (span != Spans.end()) {
            cell.RowSpan = span->second.first;
            cell.ColumnSpan = span->second.second;
        }
    }
    return cell;
}

TLVXResultCell TLVXResultMatrix::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= Columns)
        return {};
    return Unpack(row, column);
}

std::vector<TLVXResultCell> TLVXResultMatrix::RowCells(int row) const
{
    // The row must already exist, since no range check is made here.
    std::vector<TLVXResultCell> cells;
    cells.reserve(Columns);
    for (int c = 0; c < Columns; ++c) cells.push_back(Unpack(row, c));
    return cells;
}

int TLVXResultMatrix::ColumnWidth(int column) const
{
    return LVXMmToPixels(ColumnWidthMm(column));
}

int TLVXResultMatrix::AddRow(const TLVXRowInfo& info)
{
    // A new block starts every BlockRows rows, and reserving its full size keeps the later resizes
    // in that block from reallocating.
    if (Rows.size() % BlockRows == 0) {
        Blocks.emplace_back();
        Blocks.back().Cells.reserve(static_cast<std::size_t>(BlockRows) * Columns);
    }
    Rows.push_back(info);
    Blocks.back().Cells.resize(Blocks.back().Cells.size() + Columns);
    return RowCount() - 1;
}

void TLVXResultMatrix::SetCell(int row, int column, const TLVXResultCell& cell)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= Columns)
        return;
    // Example: RowSpan 5 at row 8 of 10 rows clips to 2; a span of 0 becomes 1.
    const int rowSpan = std::clamp(cell.RowSpan, 1, RowCount() - row);
    const int columnSpan = std::clamp(cell.ColumnSpan, 1, Columns - column);
    // Each cell under the span, the anchor included, is marked covered and drops any span of its
    // own; the anchor is rewritten below.
    for (int r = row; r < row + rowSpan; ++r)
        for (int c = column; c < column + columnSpan; ++c) {
            Stored(r, c) = TStoredCell{};
            Stored(r, c).Flags = CoveredFlag;
            Spans.erase(static_cast<std::int64_t>(r) * Columns + c);
        }
    std::string& text = Blocks[row / BlockRows].Text;
    // Offsets and sizes are 32-bit, so a block's text may not grow past that limit.
    if (text.size() + cell.Text.size() > std::numeric_limits<std::uint32_t>::max())
        throw ELVXEngine("报表过大：一段表格的文字超过了可以保存的长度");
    TStoredCell& stored = Stored(row, column);
    stored.TextAt = static_cast<std::uint32_t>(text.size());
    stored.TextSize = static_cast<std::uint32_t>(cell.Text.size());
    text += cell.Text;
    // Flags are rebuilt without CoveredFlag, so the anchor cell itself is not covered.
    stored.Flags = (cell.Bold ? BoldFlag : 0) | (cell.Header ? HeaderFlag : 0) |
                   (cell.Number ? NumberFlag : 0);
    stored.Alignment = static_cast<std::uint8_t>(std::clamp(cell.Alignment, 0, 2));
    // Only spans other than 1 x 1 are stored, which keeps the map small.
    if (rowSpan != 1 || columnSpan != 1)
        Spans[static_cast<std::int64_t>(row) * Columns + column] = {rowSpan, columnSpan};
}

void TLVXResultMatrix::SetColumnWidthMm(int column, double widthMm)
{
    if (column >= 0 && column < Columns)
        WidthsMm[column] = std::max(1.0, widthMm);
}

double TLVXResultMatrix::ColumnWidthMm(int column) const
{
    if (column >= 0 && column < Columns)
        return WidthsMm[column];
    return 0;
}
