// A grid's content written to a workbook as it is shown: title rows, typed values, cell
// formats, merged title cells, column widths, row heights and the tree as row outlines.
// Qt Core and Gui only: the table window and the batch tool both write through it.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "KDMGridContent.h"
#include "XlsWorkbook.h"

// A merged area in worksheet cells, 0-based and inclusive.
struct TKDMCellRect {
    int Left, Top, Right, Bottom;
    bool Contains(int column, int row) const
    {
        return column >= Left && column <= Right && row >= Top && row <= Bottom;
    }
    bool operator==(const TKDMCellRect&) const = default;
};

class TKDMDBGridToExcel {
public:
    // A table longer than a sheet continues on further sheets, each with the title rows.
    explicit TKDMDBGridToExcel(TXlsFileFormat format = TXlsFileFormat::Excel97);

    // The merged areas of the sheet being filled (of the last sheet once filled).
    std::vector<TKDMCellRect> MergeRects;
    bool IncludeTitle = true;
    bool IncludeTotal = true;
    bool IncludeFixedCol = true;

    // Fills the workbook from the grid with the options above. EKDMException when the tree
    // is nested deeper than a workbook's outline holds.
    void Fill(const IKDMGridContent& grid);
    // Writes the workbook; EKDMException with error code -1 when the file cannot be written.
    void SaveToFile(const QString& fileName);

    const TXlsWorkbook& Workbook() const { return Book; }
    TXlsFileFormat FileFormat() const { return Format; }

    // Writes the content to a file whose extension picks the format: ".xlsx" Excel 2007,
    // anything else Excel 97. The number of sheets written.
    static int ExportContentToFile(const IKDMGridContent& grid, const QString& fileName,
                                   bool includeTitle, bool includeTotal, bool includeFixedCol);

    // The message shown after a successful export of that many sheets.
    static QString DoneMessage(int sheetCount);

private:
    struct TColumnMap;
    void FillSheet(const IKDMGridContent& grid, const TColumnMap& columns,
                   const std::vector<int>& titleRows, const std::vector<int>& dataRows,
                   std::size_t firstData, std::size_t endData);
    void WriteCell(const IKDMGridContent& grid, TXlsSheet& sheet, int gridRow, int sheetRow,
                   int gridColumn, int sheetColumn);
    void WriteLevelCell(const IKDMGridContent& grid, TXlsSheet& sheet, int gridRow, bool title,
                        int sheetRow, int sheetColumn, int firstDataColumn);
    // True when the cell joins a merged area started before it and is covered by it.
    bool JoinMergedArea(const IKDMGridContent& grid, int gridRow, int previousGridRow,
                        int gridColumn, int previousGridColumn, int sheetRow, int sheetColumn);
    void ApplyMergedAreas(TXlsSheet& sheet);
    void GroupOutline(TXlsSheet& sheet, const std::vector<int>& levels);
    int FormatOf(const TKDMCellStyle& style, int sheetColumn);

    TXlsFileFormat Format;
    TXlsWorkbook Book;
    // The last style seen and its workbook format, per column of the sheet being filled.
    std::vector<std::optional<std::pair<TKDMCellStyle, int>>> StyleCache;
};
