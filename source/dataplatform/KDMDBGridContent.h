// The content of a TKDMDBGrid as the export reads it: the title rows of its settings,
// then every row of its data source with all groups unfolded, then the total row.
#pragma once

#include <QModelIndex>

#include "KDMGridContent.h"

class TKDMDBGrid;

class TKDMDBGridContent : public IKDMGridContent {
public:
    explicit TKDMDBGridContent(const TKDMDBGrid& grid) : Grid(grid) {}

    int RowCount() const override;
    TKDMGridRowKind RowKind(int row) const override;
    int RowLevel(int row) const override;
    int ColumnCount() const override;
    int FixedColumnCount() const override;
    int FixedDataColumnCount() const override;
    bool ShowsLevelColumn() const override;
    QString CellText(int row, int column) const override;
    QString CellValueText(int row, int column) const override;
    int CellDataType(int row, int column) const override;
    TKDMCellStyle CellStyle(int row, int column) const override;
    int CellMergeId(int row, int column) const override;
    int ColumnWidth(int column) const override;
    int RowHeight(int row) const override;

private:
    int TitleRows() const;
    bool IsTitle(int row) const { return row < TitleRows(); }
    QModelIndex DataIndex(int row, int column) const;

    const TKDMDBGrid& Grid;
};
