// The content of a data source as the export reads it: the title rows of the settings,
// then every row of the source with all groups unfolded, then the total row, each cell
// styled by a look. The table window passes the look of its widget, the batch tool the
// look of the settings alone; neither needs the other.
#pragma once

#include <QModelIndex>
#include <QPointer>

#include "KDMGridContent.h"
#include "KDMGridLook.h"
#include "KDMGridSettings.h"

class TKDMDBDataSource;

class TKDMDataSourceContent : public IKDMGridContent {
public:
    // The settings and the look are kept by reference; the source may change or go.
    TKDMDataSourceContent(const TKDMGridSettings& settings, const IKDMGridLook& look,
                          const TKDMDBDataSource* source = nullptr);
    void SetDataSource(const TKDMDBDataSource* source);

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
    int TitleRows() const { return Settings.TitleRowCount(); }
    bool IsTitle(int row) const { return row < TitleRows(); }
    QModelIndex DataIndex(int row, int column) const;

    const TKDMGridSettings& Settings;
    const IKDMGridLook& Look;
    QPointer<const TKDMDBDataSource> Source;
};
