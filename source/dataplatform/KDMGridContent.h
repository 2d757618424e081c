// What a database grid shows, read row by row and cell by cell, for writers that
// reproduce it elsewhere (the Excel export). Every row of the grid is here whether its
// group is folded or not: title rows first, then the records, then the total row.
#pragma once

#include <QColor>
#include <QString>

enum class TKDMGridRowKind { Title, Filter, Record, GroupHeader, Total };

struct TKDMCellStyle {
    QString FontName;
    double FontSize = 0;  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int HorizontalAlignment = 0;  // 0 general, 1 left, 2 right, 3 centre
    int VerticalAlignment = 0;    // 0 justify, 1 top, 2 bottom, 3 centre
    QColor Background;
    bool IsWindowColor = true;  // the background is the system's window colour
    int BorderLine = 1;         // 0 none drawn, 1 thin, 2 medium, 3 thick
    int Decimals = -1;          // decimals numbers are shown with; -1 in full

    bool operator==(const TKDMCellStyle&) const = default;
};

// Data type codes of a cell: 10 for a stored field, 30 for a computed one, plus 0 for an
// integer, 1 a float, 2 a text, 3 a boolean; fields shown as text (lists) are 12; 0 when
// the cell shows no field.
enum TKDMDataTypeCode {
    kdtNone = 0,
    kdtStored = 10,
    kdtComputed = 30,
    kdtInteger = 0,
    kdtFloat = 1,
    kdtText = 2,
    kdtBoolean = 3,
};

class IKDMGridContent {
public:
    virtual int RowCount() const = 0;
    virtual TKDMGridRowKind RowKind(int row) const = 0;
    // 0 for title rows and top-level records, 1 for the records grouped under them.
    virtual int RowLevel(int row) const = 0;

    virtual int ColumnCount() const = 0;
    // The fixed columns F, and how many of them (E) show data of the records rather than
    // being pure fixed columns such as a row number.
    virtual int FixedColumnCount() const = 0;
    virtual int FixedDataColumnCount() const = 0;
    virtual bool ShowsLevelColumn() const = 0;

    virtual QString CellText(int row, int column) const = 0;
    // The whole value of a number shown rounded; otherwise the display text.
    virtual QString CellValueText(int row, int column) const { return CellText(row, column); }
    virtual int CellDataType(int row, int column) const = 0;
    virtual TKDMCellStyle CellStyle(int row, int column) const = 0;
    // 0 when the cell is not merged; the cells of one merged area share one id.
    virtual int CellMergeId(int row, int column) const = 0;

    // Pixels; a hidden column is 0 wide.
    virtual int ColumnWidth(int column) const = 0;
    virtual int RowHeight(int row) const = 0;

protected:
    ~IKDMGridContent() = default;
};
