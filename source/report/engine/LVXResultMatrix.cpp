#include "LVXResultMatrix.h"

#include <algorithm>
#include <cmath>

int LVXMmToPixels(double mm)
{
    return static_cast<int>(std::lround(mm * 96.0 / 25.4));
}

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

TLVXResultCell TLVXResultMatrix::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= Columns)
        return {};
    return Cells[row][column];
}

int TLVXResultMatrix::ColumnWidth(int column) const
{
    return LVXMmToPixels(ColumnWidthMm(column));
}

int TLVXResultMatrix::AddRow(const TLVXRowInfo& info)
{
    Rows.push_back(info);
    Cells.emplace_back(Columns);
    return RowCount() - 1;
}

void TLVXResultMatrix::SetCell(int row, int column, const TLVXResultCell& cell)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= Columns)
        return;
    TLVXResultCell value = cell;
    value.RowSpan = std::clamp(value.RowSpan, 1, RowCount() - row);
    value.ColumnSpan = std::clamp(value.ColumnSpan, 1, Columns - column);
    value.Covered = false;
    for (int r = row; r < row + value.RowSpan; ++r)
        for (int c = column; c < column + value.ColumnSpan; ++c) {
            Cells[r][c] = TLVXResultCell{};
            Cells[r][c].Covered = true;
        }
    Cells[row][column] = value;
}

void TLVXResultMatrix::SetColumnWidthMm(int column, double widthMm)
{
    if (column >= 0 && column < Columns)
        WidthsMm[column] = std::max(1.0, widthMm);
}

double TLVXResultMatrix::ColumnWidthMm(int column) const
{
    if (column < 0 || column >= Columns)
        return 0;
    return WidthsMm[column];
}
