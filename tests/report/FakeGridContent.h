// A grid content written out row by row, for export cases that a project's table does not
// show (pure fixed columns, deep trees, many rows) or shows only with much setting up.
#pragma once

#include <QStringList>
#include <vector>

#include "KDMGridContent.h"

struct TFakeCell {
    QString Text;
    int DataType = 0;
    int MergeId = 0;
    QString ValueText;  // the whole value behind a rounded text; empty for the text itself
};

struct TFakeRow {
    TKDMGridRowKind Kind = TKDMGridRowKind::Record;
    int Level = 0;
    std::vector<TFakeCell> Cells;
    int Height = 20;
};

class TFakeGridContent : public IKDMGridContent {
public:
    std::vector<TFakeRow> Rows;
    std::vector<int> Widths;
    int Fixed = 0;
    int FixedData = 0;
    bool LevelColumn = false;
    // Styles by row kind; a record row's cell takes the column's alignment.
    TKDMCellStyle TitleStyle = MakeTitleStyle();
    TKDMCellStyle RecordStyle = MakeRecordStyle();

    // A row of texts with no data type.
    TFakeRow& Add(TKDMGridRowKind kind, int level, const QStringList& texts)
    {
        TFakeRow row;
        row.Kind = kind;
        row.Level = level;
        for (const QString& text : texts) {
            TFakeCell cell;
            cell.Text = text;
            row.Cells.push_back(cell);
        }
        Rows.push_back(row);
        return Rows.back();
    }

    int RowCount() const override { return static_cast<int>(Rows.size()); }
    TKDMGridRowKind RowKind(int row) const override { return Rows[row].Kind; }
    int RowLevel(int row) const override { return Rows[row].Level; }
    int ColumnCount() const override { return static_cast<int>(Widths.size()); }
    int FixedColumnCount() const override { return Fixed; }
    int FixedDataColumnCount() const override { return FixedData; }
    bool ShowsLevelColumn() const override { return LevelColumn; }
    QString CellText(int row, int column) const override { return Cell(row, column).Text; }
    QString CellValueText(int row, int column) const override
    {
        const TFakeCell& cell = Cell(row, column);
        return cell.ValueText.isEmpty() ? cell.Text : cell.ValueText;
    }
    int CellDataType(int row, int column) const override { return Cell(row, column).DataType; }
    TKDMCellStyle CellStyle(int row, int column) const override
    {
        (void)column;
        return Rows[row].Kind == TKDMGridRowKind::Title ? TitleStyle : RecordStyle;
    }
    int CellMergeId(int row, int column) const override { return Cell(row, column).MergeId; }
    int ColumnWidth(int column) const override { return Widths[column]; }
    int RowHeight(int row) const override { return Rows[row].Height; }

private:
    const TFakeCell& Cell(int row, int column) const
    {
        static const TFakeCell empty;
        const std::vector<TFakeCell>& cells = Rows[row].Cells;
        return column < static_cast<int>(cells.size()) ? cells[column] : empty;
    }
    static TKDMCellStyle MakeTitleStyle()
    {
        TKDMCellStyle style;
        style.FontName = QStringLiteral("WenQuanYi Micro Hei");
        style.FontSize = 9;
        style.Bold = true;
        style.HorizontalAlignment = 3;
        style.VerticalAlignment = 3;
        style.Background = QColor(0xEF, 0xEF, 0xEF);
        style.IsWindowColor = false;
        return style;
    }
    static TKDMCellStyle MakeRecordStyle()
    {
        TKDMCellStyle style;
        style.FontName = QStringLiteral("WenQuanYi Micro Hei");
        style.FontSize = 9;
        style.VerticalAlignment = 3;
        return style;
    }
};

// Two title rows with "名称" merged down them, then records "R0", "R1", … with their number
// as an integer, every third one a child of the one before, and a total row.
inline TFakeGridContent LongTable(int records)
{
    TFakeGridContent grid;
    grid.Widths = {60, 60};
    grid.Add(TKDMGridRowKind::Title, 0, {"名称", "挖方"}).Cells[0].MergeId = 1;
    grid.Add(TKDMGridRowKind::Title, 0, {"名称", "m3"}).Cells[0].MergeId = 1;
    grid.Rows.reserve(records + 3);
    for (int i = 0; i < records; ++i) {
        TFakeRow& row = grid.Add(TKDMGridRowKind::Record, i % 3 == 2 ? 1 : 0,
                                 {QString("R%1").arg(i), QString::number(i)});
        row.Cells[1].DataType = 10;
    }
    grid.Add(TKDMGridRowKind::Total, 0, {"合计", "1"});
    return grid;
}
