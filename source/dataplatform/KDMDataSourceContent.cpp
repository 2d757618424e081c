/*
 * Maps grid rows onto the settings' title rows followed by the flattened rows of the data source.
 * A row below the title count is answered from the settings' title cells. Any other row becomes a
 * source index by subtracting the title row count and is answered from the source. Font and
 * backgrounds come from the look, and alignment and decimals from the column settings. Because
 * Source is a QPointer, RowCount falls back to the title rows alone once the source is destroyed.
 */
#include "KDMDataSourceContent.h"

#include "KDMDBDataSource.h"

TKDMDataSourceContent::TKDMDataSourceContent(const TKDMGridSettings& settings,
                                             const IKDMGridLook& look,
                                             const TKDMDBDataSource* source)
    : Settings(settings), Look(look), Source(source)
{
}

void TKDMDataSourceContent::SetDataSource(const TKDMDBDataSource* source)
{
    Source = source;
}

QModelIndex TKDMDataSourceContent::DataIndex(int row, int column) const
{
    // With 2 title rows, grid row 5 reads flat row 3 of the source; without a source the index is
    // invalid.
    return Source ? Source->FlatIndex(row - TitleRows(), column) : QModelIndex();
}

int TKDMDataSourceContent::RowCount() const
{
    return TitleRows() + (Source ? Source->FlatRowCount() : 0);
}

TKDMGridRowKind TKDMDataSourceContent::RowKind(int row) const
{
    if (IsTitle(row))
        return TKDMGridRowKind::Title;
    // Only column 0 is read, so a row's kind and level do not depend on the column asked for.
    return Source->RowKind(DataIndex(row, 0));
}

int TKDMDataSourceContent::RowLevel(int row) const
{
    return IsTitle(row) ? 0 : Source->TreeLevel(DataIndex(row, 0));
}

int TKDMDataSourceContent::ColumnCount() const
{
    return Settings.ColumnCount();
}

int TKDMDataSourceContent::FixedColumnCount() const
{
    return Settings.FixedColumnCount();
}

// Every fixed column of this grid shows a field; it has no row-number column.
int TKDMDataSourceContent::FixedDataColumnCount() const
{
    return Settings.FixedColumnCount();
}

bool TKDMDataSourceContent::ShowsLevelColumn() const
{
    return Settings.ShowLevelColumn();
}

QString TKDMDataSourceContent::CellText(int row, int column) const
{
    if (IsTitle(row))
        return Settings.TitleCell(row, column).Caption;
    return DataIndex(row, column).data(Qt::DisplayRole).toString();
}

QString TKDMDataSourceContent::CellValueText(int row, int column) const
{
    if (IsTitle(row))
        return CellText(row, column);
    // A data cell prefers the source's whole text; an empty result falls back to the display text.
    QString whole = Source->WholeText(DataIndex(row, column));
    return whole.isEmpty() ? CellText(row, column) : whole;
}

int TKDMDataSourceContent::CellDataType(int row, int column) const
{
    if (IsTitle(row))
        return kdtNone;
    QModelIndex index = DataIndex(row, column);
    // A total row has a type only in columns marked Summed, so its other cells are written
    // untyped; a record cell has a type only where the source finds a field behind it.
    if (Source->IsTotalRow(index))
        return Settings.Columns()[column].Summed ? Source->DataTypeCode(column) : kdtNone;
    return Source->FieldAt(index) ? Source->DataTypeCode(column) : kdtNone;
}

TKDMCellStyle TKDMDataSourceContent::CellStyle(int row, int column) const
{
    TKDMCellStyle style;
    const QFont font = Look.Font();
    style.FontName = font.family();
    style.FontSize = font.pointSizeF();
    style.Italic = font.italic();
    style.Underline = font.underline();
    style.StrikeOut = font.strikeOut();
    // Every cell is centred vertically (3) with a thin border (1); title cells are also centred
    // horizontally and always use the title background.
    style.VerticalAlignment = 3;
    style.BorderLine = 1;
    if (IsTitle(row)) {
        style.HorizontalAlignment = 3;
        style.Background = Look.TitleBackground();
        style.IsWindowColor = false;
        return style;
    }
    QModelIndex index = DataIndex(row, column);
    // Total rows are bold even when the look's font is not.
    style.Bold = font.bold() || Source->IsTotalRow(index);
    // The alignments are declared in the order of their codes.
    style.HorizontalAlignment = static_cast<int>(Settings.Columns()[column].Alignment);
    style.Decimals = Settings.Columns()[column].Decimals;
    // Only a background the source gives for this cell clears IsWindowColor; the look's background
    // keeps the default true.
    QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid()) {
        style.Background = background.value<QColor>();
        style.IsWindowColor = false;
    } else {
        style.Background = Look.Background();
    }
    return style;
}

int TKDMDataSourceContent::CellMergeId(int row, int column) const
{
    // Only title cells can be merged; data cells always return 0.
    return IsTitle(row) ? Settings.TitleCell(row, column).MergeId : 0;
}

int TKDMDataSourceContent::ColumnWidth(int column) const
{
    return Look.ColumnWidth(column);
}

int TKDMDataSourceContent::RowHeight(int row) const
{
    // Row is a title row, so TitleRows is at least 1 here. With 3 title rows and a 61-pixel title
    // height each row gets 20, and integer division drops the remainder.
    if (IsTitle(row))
        return Look.TitleHeight() / TitleRows();
    // Every data row has the same height, taken from the settings and the look's font height.
    return KDMRecordRowHeight(Settings, Look.FontHeight());
}
