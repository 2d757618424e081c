/*
 * Answers the export's questions about a TKDMDBGrid by reading its settings, its data source and
 * the live widget. Rows below the settings' title-row count are title rows, served from the
 * settings' title cells. Each later row, less that count, is the data source's flat row. RowCount
 * counts no data rows without a data source, so data rows, whose methods use the source without a
 * check, are only reached when one is set.
 */
#include "KDMDBGridContent.h"

#include <QPalette>

#include "KDMDBDataSource.h"
#include "KDMDBGrid.h"
#include "KDMGridHeader.h"

int TKDMDBGridContent::TitleRows() const
{
    return Grid.Settings().TitleRowCount();
}

QModelIndex TKDMDBGridContent::DataIndex(int row, int column) const
{
    TKDMDBDataSource* source = Grid.DataSource();
    // Example: with two title rows, row 3 is the source's flat row 1. Without a source the index
    // is invalid.
    return source ? source->FlatIndex(row - TitleRows(), column) : QModelIndex();
}

int TKDMDBGridContent::RowCount() const
{
    TKDMDBDataSource* source = Grid.DataSource();
    return TitleRows() + (source ? source->FlatRowCount() : 0);
}

TKDMGridRowKind TKDMDBGridContent::RowKind(int row) const
{
    if (IsTitle(row))
        return TKDMGridRowKind::Title;
    return Grid.DataSource()->RowKind(DataIndex(row, 0));
}

int TKDMDBGridContent::RowLevel(int row) const
{
    return IsTitle(row) ? 0 : Grid.DataSource()->TreeLevel(DataIndex(row, 0));
}

int TKDMDBGridContent::ColumnCount() const
{
    return Grid.Settings().ColumnCount();
}

int TKDMDBGridContent::FixedColumnCount() const
{
    return Grid.Settings().FixedColumnCount();
}

// Every fixed column of this grid shows a field; it has no row-number column.
int TKDMDBGridContent::FixedDataColumnCount() const
{
    return Grid.Settings().FixedColumnCount();
}

bool TKDMDBGridContent::ShowsLevelColumn() const
{
    return Grid.Settings().ShowLevelColumn();
}

QString TKDMDBGridContent::CellText(int row, int column) const
{
    if (IsTitle(row))
        return Grid.Settings().TitleCell(row, column).Caption;
    return DataIndex(row, column).data(Qt::DisplayRole).toString();
}

QString TKDMDBGridContent::CellValueText(int row, int column) const
{
    if (IsTitle(row))
        return CellText(row, column);
    QString whole = Grid.DataSource()->WholeText(DataIndex(row, column));
    return whole.isEmpty() ? CellText(row, column) : whole;
}

int TKDMDBGridContent::CellDataType(int row, int column) const
{
    if (IsTitle(row))
        return kdtNone;
    TKDMDBDataSource* source = Grid.DataSource();
    QModelIndex index = DataIndex(row, column);
    // A total row has a data type only in columns the settings mark as summed. Any other row has
    // one only where a field lies under the cell.
    if (source->IsTotalRow(index))
        return Grid.Settings().Columns()[column].Summed ? source->DataTypeCode(column) : kdtNone;
    return source->FieldAt(index) ? source->DataTypeCode(column) : kdtNone;
}

TKDMCellStyle TKDMDBGridContent::CellStyle(int row, int column) const
{
    TKDMCellStyle style;
    const QFont font = Grid.font();
    style.FontName = font.family();
    style.FontSize = font.pointSizeF();
    style.Italic = font.italic();
    style.Underline = font.underline();
    style.StrikeOut = font.strikeOut();
    // In the export's mapping, code 3 is centred and line code 1 is a thin border. Title cells
    // below are centred horizontally as well.
    style.VerticalAlignment = 3;
    style.BorderLine = 1;
    if (IsTitle(row)) {
        style.HorizontalAlignment = 3;
        style.Background = Grid.palette().color(QPalette::Button);
        style.IsWindowColor = false;
        return style;
    }
    QModelIndex index = DataIndex(row, column);
    // Total rows are bold even when the grid's font is not.
    style.Bold = font.bold() || Grid.DataSource()->IsTotalRow(index);
    // The alignments are declared in the order of their codes.
    style.HorizontalAlignment = static_cast<int>(Grid.Settings().Columns()[column].Alignment);
    style.Decimals = Grid.Settings().Columns()[column].Decimals;
    // A colour the source gives for the cell clears IsWindowColor, so the export fills it.
    // Otherwise the base colour is set and IsWindowColor is left as the style had it.
    QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid()) {
        style.Background = background.value<QColor>();
        style.IsWindowColor = false;
    } else {
        style.Background = Grid.palette().color(QPalette::Base);
    }
    return style;
}

int TKDMDBGridContent::CellMergeId(int row, int column) const
{
    // Data rows answer 0, which the export reads as not merged.
    return IsTitle(row) ? Grid.Settings().TitleCell(row, column).MergeId : 0;
}

int TKDMDBGridContent::ColumnWidth(int column) const
{
    // A hidden column reports width 0, which the export turns into a hidden sheet column.
    if (Grid.isColumnHidden(column))
        return 0;
    return Grid.columnWidth(column);
}

int TKDMDBGridContent::RowHeight(int row) const
{
    // The title header's height is split evenly: 60 pixels over 3 title rows gives 20 each. With
    // no title rows IsTitle is false for every row, so the division never sees 0.
    if (IsTitle(row)) {
        const TKDMGridHeader* header = Grid.TitleHeader();
        int height = header->isVisible() ? header->height() : header->sizeHint().height();
        return height / TitleRows();
    }
    // Data rows take the settings' height when it is positive, else the font's line height plus 4
    // pixels.
    if (Grid.Settings().RowHeight() > 0)
        return Grid.Settings().RowHeight();
    return Grid.fontMetrics().height() + 4;
}
