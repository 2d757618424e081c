// A workbook built in memory cell by cell, then written as an Excel 97 file (our own
// BIFF8 writer) or as an Excel 2007 file (through libxlsxwriter). Standard C++ only.
//
// Coordinates are 0-based. Text is UTF-8 here and becomes UTF-16 in the file. Sizes are
// in screen pixels (96 per inch); the writers turn them into the file's units.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Raised for a workbook that cannot be built or written; the message is the reason.
class EXlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TXlsFileFormat { Excel97, Excel2007 };

enum class TXlsHorizontalAlignment { General, Left, Centre, Right };
enum class TXlsVerticalAlignment { Top, Centre, Bottom, Justify };
enum class TXlsBorderStyle { None, Thin, Medium, Thick };

// Colours are 0xRRGGBB.
struct TXlsFormat {
    std::string FontName = "Arial";
    double FontSize = 10;  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;  // single
    bool StrikeOut = false;
    TXlsHorizontalAlignment HorizontalAlignment = TXlsHorizontalAlignment::General;
    TXlsVerticalAlignment VerticalAlignment = TXlsVerticalAlignment::Bottom;
    std::optional<std::uint32_t> Fill;  // a solid fill; none for the automatic (no) fill
    TXlsBorderStyle Border = TXlsBorderStyle::None;  // all four sides
    std::uint32_t BorderColor = 0x000000;
    std::string NumberFormat;  // Excel's format code, such as "0.000"; empty for General

    bool operator==(const TXlsFormat&) const = default;
};

enum class TXlsCellKind : std::uint8_t { Blank, Number, Text, Boolean };

struct TXlsCell {
    std::uint16_t Column = 0;
    std::uint16_t Format = 0;  // index into TXlsWorkbook::Formats()
    TXlsCellKind Kind = TXlsCellKind::Blank;
    union {
        double Number;
        std::uint32_t Text;  // index into TXlsWorkbook::Strings()
        bool Boolean;
    };
    TXlsCell() : Number(0) {}
};

struct TXlsRow {
    int Height = 0;               // pixels; 0 for the sheet's default height
    int OutlineLevel = 0;         // 0 to 7
    std::vector<TXlsCell> Cells;  // in ascending columns
};

struct TXlsColumn {
    int Width = 0;  // pixels; 0 for the default width
    bool Hidden = false;
};

struct TXlsMergedArea {
    int FirstRow, FirstColumn, LastRow, LastColumn;
    bool operator==(const TXlsMergedArea&) const = default;
};

class TXlsWorkbook;

class TXlsSheet {
public:
    static constexpr int MaxOutlineLevel = 7;

    const std::string& Name() const { return SheetName; }
    const TXlsWorkbook& Book() const { return *Owner; }

    // Rows and columns the sheet holds, written or not: a writer sizes the used area by
    // them, even when the last rows or columns stay empty.
    void SetSize(int rows, int columns);
    int RowCount() const { return static_cast<int>(Rows.size()); }
    int ColumnCount() const { return static_cast<int>(Columns.size()); }

    void SetColumn(int column, int widthPixels, bool hidden);
    void SetRowHeight(int row, int heightPixels);
    // Groups the rows one outline level deeper. A row beyond level 7 raises EXlsError
    // "Row grouping level more than 7." and leaves every level as it was.
    void GroupRows(int firstRow, int lastRow);

    // A later write to the same cell replaces the earlier one. Rows and columns beyond the
    // size grow it, up to the format's limits checked when the file is written.
    void WriteNumber(int row, int column, double value, int format = 0);
    void WriteText(int row, int column, std::string_view utf8, int format = 0);
    void WriteBoolean(int row, int column, bool value, int format = 0);
    void WriteBlank(int row, int column, int format = 0);
    // Gives a cell another format, writing a blank cell when there was none.
    void SetCellFormat(int row, int column, int format);
    void Merge(const TXlsMergedArea& area);

    void SetGridlines(bool shown) { Gridlines = shown; }
    // Where an outline group's summary row lies: below its details (Excel's default) or
    // above them.
    void SetSummaryRowsBelow(bool below) { SummaryRowsBelow = below; }
    // Rows kept in view at the top while the rest scrolls; 0 for none.
    void SetFrozenRows(int rows) { FrozenRows = rows; }

    const std::vector<TXlsRow>& RowData() const { return Rows; }
    const std::vector<TXlsColumn>& ColumnData() const { return Columns; }
    const std::vector<TXlsMergedArea>& MergedAreas() const { return Merged; }
    bool ShowsGridlines() const { return Gridlines; }
    bool HasSummaryRowsBelow() const { return SummaryRowsBelow; }
    int FrozenRowCount() const { return FrozenRows; }
    // The deepest outline level of any row, 0 without groups.
    int MaxRowOutlineLevel() const;
    // The cell, or null when nothing was written there.
    const TXlsCell* Cell(int row, int column) const;

private:
    friend class TXlsWorkbook;
    TXlsSheet(TXlsWorkbook& book, std::string name) : Owner(&book), SheetName(std::move(name)) {}
    TXlsCell& Place(int row, int column, int format);

    TXlsWorkbook* Owner;
    std::string SheetName;
    std::vector<TXlsRow> Rows;
    std::vector<TXlsColumn> Columns;
    std::vector<TXlsMergedArea> Merged;
    bool Gridlines = true;
    bool SummaryRowsBelow = true;
    int FrozenRows = 0;
};

class TXlsWorkbook {
public:
    TXlsWorkbook();
    TXlsWorkbook(const TXlsWorkbook&) = delete;
    TXlsWorkbook& operator=(const TXlsWorkbook&) = delete;

    // Sheet names are unique, 1 to 31 characters without []:*?/\ (EXlsError otherwise).
    TXlsSheet& AddSheet(const std::string& name);
    int SheetCount() const { return static_cast<int>(Sheets.size()); }
    TXlsSheet& Sheet(int index) { return *Sheets[index]; }
    const TXlsSheet& Sheet(int index) const { return *Sheets[index]; }

    // The index of the format, the same index for an equal format. Format 0 is the default
    // (Arial 10, general alignment, no fill, no border).
    int AddFormat(const TXlsFormat& format);
    const std::vector<TXlsFormat>& Formats() const { return FormatList; }

    // The shared strings, each once, in the order of their first use.
    const std::vector<std::string>& Strings() const { return StringList; }

    // Writes the file, replacing any file of that name. EXlsError when the contents do not
    // fit the format (too many rows or columns in a sheet) or the file cannot be written.
    void Save(const std::string& path, TXlsFileFormat format) const;
    // EXlsError when the workbook has no sheet or a sheet, or one of its merged areas, goes
    // beyond what the format holds. The writers check before they touch any file.
    void CheckFits(TXlsFileFormat format) const;

    // The most rows and columns one sheet holds in each format.
    static int MaxRows(TXlsFileFormat format);
    static int MaxColumns(TXlsFileFormat format);

private:
    friend class TXlsSheet;
    std::uint32_t InternString(std::string_view utf8);

    std::vector<std::unique_ptr<TXlsSheet>> Sheets;
    std::vector<TXlsFormat> FormatList;
    std::vector<std::string> StringList;
    std::unordered_map<std::string, std::uint32_t> StringIndex;
};

// The two file writers behind TXlsWorkbook::Save.
void WriteXlsBiff8(const TXlsWorkbook& book, const std::string& path);
void WriteXlsx(const TXlsWorkbook& book, const std::string& path);
