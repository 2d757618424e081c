/*
 * Keeps a workbook's contents in memory and checks each change against the Excel 2007 limits as it
 * is made, leaving the Excel 97 limits to CheckFits when a file is written. Each sheet holds rows
 * that carry their cells sorted by column. Cells refer to the workbook's format and string lists
 * by index, and those lists only ever grow. Every cell write goes through Place, which validates
 * the position and format, grows the sheet and clears any earlier cell there. AddFormat and
 * InternString hand out the same index for equal values, and Save runs the BIFF8 or the xlsx
 * writer.
 */
#include "XlsWorkbook.h"

#include <algorithm>

namespace {

constexpr int Excel97Rows = 65536;
constexpr int Excel97Columns = 256;
constexpr int Excel2007Rows = 1048576;
constexpr int Excel2007Columns = 16384;

// Counts the characters of a UTF-8 text as Excel does, in UTF-16 units.
std::size_t Utf16Length(std::string_view utf8)
{
    // Counts each byte that is not a continuation byte (10xxxxxx). Lead bytes from 0xF0 start a
    // four-byte character, which becomes a surrogate pair. Example: "é" (0xC3 0xA9) counts 1, and
    // a four-byte character counts 2.
    std::size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

void TXlsSheet::SetSize(int rows, int columns)
{
    // The limits here are the larger Excel 2007 ones, so a sheet over the Excel 97 size is refused
    // only by CheckFits. Shrinking drops rows together with their cells and column settings.
    if (rows < 0 || columns < 0 || rows > Excel2007Rows || columns > Excel2007Columns)
        throw EXlsError("The sheet size is out of range.");
    Rows.resize(rows);
    Columns.resize(columns);
}

void TXlsSheet::SetColumn(int column, int widthPixels, bool hidden)
{
    if (column < 0 || column >= Excel2007Columns)
        throw EXlsError("The column is out of range.");
    // Growing the column list just to store a width also raises ColumnCount, and with it the used
    // area a writer sizes.
    if (column >= ColumnCount())
        Columns.resize(column + 1);
    // A negative width becomes 0, which means the default width.
    Columns[column] = {std::max(widthPixels, 0), hidden};
}

void TXlsSheet::SetRowHeight(int row, int heightPixels)
{
    if (row < 0 || row >= Excel2007Rows)
        throw EXlsError("The row is out of range.");
    // The rows grow through SetSize, which keeps the column count.
    if (row >= RowCount())
        SetSize(row + 1, ColumnCount());
    Rows[row].Height = std::max(heightPixels, 0);
}

void TXlsSheet::GroupRows(int firstRow, int lastRow)
{
    if (firstRow < 0 || lastRow < firstRow || lastRow >= Excel2007Rows)
        throw EXlsError("The rows to group are out of range.");
    if (lastRow >= RowCount())
        SetSize(lastRow + 1, ColumnCount());
    // Every row is checked before any level changes, so a failure leaves all levels as they were.
    for (int row = firstRow; row <= lastRow; ++row) {
        if (Rows[row].OutlineLevel >= MaxOutlineLevel)
            throw EXlsError("Row grouping level more than 7.");
    }
    for (int row = firstRow; row <= lastRow; ++row) ++Rows[row].OutlineLevel;
}

TXlsCell& TXlsSheet::Place(int row, int column, int format)
{
    if (row < 0 || row >= Excel2007Rows || column < 0 || column >= Excel2007Columns)
        throw EXlsError("The cell is out of range.");
    // The format must already be in the workbook's list; an unknown index throws before the sheet
    // grows.
    if (format < 0 || format >= static_cast<int>(Owner->Formats().size()))
        throw EXlsError("The cell format is unknown.");
    if (row >= RowCount())
        SetSize(row + 1, ColumnCount());
    if (column >= ColumnCount())
        Columns.resize(column + 1);

    // Each row keeps its cells in column order. They come in that order almost always, so
    // the place is found by a look at the last one, else by a search.
    std::vector<TXlsCell>& cells = Rows[row].Cells;
    // Example: with cells in columns 1 and 4, column 6 is appended at the end. Column 3 is found
    // by lower_bound at column 4 and inserted before it, and column 4 finds itself.
    auto at = cells.end();
    if (!cells.empty() && cells.back().Column >= column)
        at = std::lower_bound(cells.begin(), cells.end(), column,
                              [](const TXlsCell& c, int col) { return c.Column < col; });
    // A cell already at that column is reused; otherwise a new one is inserted at its sorted
    // place.
    TXlsCell* cell = at != cells.end() && at->Column == column ? &*at : &*cells.insert(at, TXlsCell());
    *cell = TXlsCell();
    cell->Column = static_cast<std::uint16_t>(column);
    cell->Format = static_cast<std::uint16_t>(format);
    return *cell;
}

void TXlsSheet::WriteNumber(int row, int column, double value, int format)
{
    TXlsCell& cell = Place(row, column, format);
    cell.Kind = TXlsCellKind::Number;
    cell.Number = value;
}

void TXlsSheet::WriteText(int row, int column, std::string_view utf8, int format)
{
    // Excel's own limit on a cell's text.
    if (Utf16Length(utf8) > 32767)
        throw EXlsError("A cell's text is longer than 32767 characters.");
    // The text is interned before Place, and Text then holds the shared index.
    std::uint32_t index = Owner->InternString(utf8);
    TXlsCell& cell = Place(row, column, format);
    cell.Kind = TXlsCellKind::Text;
    cell.Text = index;
}

void TXlsSheet::WriteBoolean(int row, int column, bool value, int format)
{
    TXlsCell& cell = Place(row, column, format);
    cell.Kind = TXlsCellKind::Boolean;
    cell.Boolean = value;
}

void TXlsSheet::WriteBlank(int row, int column, int format)
{
    Place(row, column, format).Kind = TXlsCellKind::Blank;
}

void TXlsSheet::SetCellFormat(int row, int column, int format)
{
    // Place resets the cell, so the existing cell is copied first and put back with only its
    // format changed. When there is no cell, Place alone leaves a blank one with the format.
    std::optional<TXlsCell> kept;
    if (const TXlsCell* cell = Cell(row, column))
        kept = *cell;
    TXlsCell& cell = Place(row, column, format);
    if (kept) {
        kept->Format = cell.Format;
        cell = *kept;
    }
}

void TXlsSheet::Merge(const TXlsMergedArea& area)
{
    // Only the bounds are checked here. Areas are stored as given and in order, and CheckFits
    // tests them against the chosen format.
    if (area.FirstRow < 0 || area.FirstColumn < 0 || area.LastRow < area.FirstRow ||
        area.LastColumn < area.FirstColumn || area.LastRow >= Excel2007Rows ||
        area.LastColumn >= Excel2007Columns)
        throw EXlsError("The merged area is out of range.");
    Merged.push_back(area);
}

int TXlsSheet::MaxRowOutlineLevel() const
{
    int level = 0;
    for (const TXlsRow& row : Rows) level = std::max(level, row.OutlineLevel);
    return level;
}

const TXlsCell* TXlsSheet::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    const std::vector<TXlsCell>& cells = Rows[row].Cells;
    // The binary search relies on the ascending column order that Place keeps. A row past RowCount
    // or a column with no cell yields null.
    auto at = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const TXlsCell& c, int col) { return c.Column < col; });
    return at != cells.end() && at->Column == column ? &*at : nullptr;
}

TXlsWorkbook::TXlsWorkbook()
{
    // Format 0 is a default TXlsFormat, so index 0 is always valid for Place.
    FormatList.emplace_back();
}

TXlsSheet& TXlsWorkbook::AddSheet(const std::string& name)
{
    std::size_t length = Utf16Length(name);
    // The length counts UTF-16 units, so 30 characters plus one four-byte character make 32 units
    // and the name is refused.
    if (length == 0 || length > 31 || name.find_first_of("[]:*?/\\") != std::string::npos)
        throw EXlsError("The sheet name \"" + name + "\" is not allowed.");
    // Names are compared byte for byte, so names that differ only in letter case are both
    // accepted.
    for (const auto& sheet : Sheets) {
        if (sheet->Name() == name)
            throw EXlsError("There is already a sheet named \"" + name + "\".");
    }
    Sheets.push_back(std::unique_ptr<TXlsSheet>(new TXlsSheet(*this, name)));
    return *Sheets.back();
}

int TXlsWorkbook::AddFormat(const TXlsFormat& format)
{
    // Formats equal in every field, by the defaulted ==, return the first index found by a linear
    // search.
    auto same = std::find(FormatList.begin(), FormatList.end(), format);
    if (same != FormatList.end())
        return static_cast<int>(same - FormatList.begin());
    // Excel 97 holds about 4000 cell formats; far more than a table uses.
    if (FormatList.size() >= 4000)
        throw EXlsError("Too many different cell formats.");
    FormatList.push_back(format);
    return static_cast<int>(FormatList.size()) - 1;
}

std::uint32_t TXlsWorkbook::InternString(std::string_view utf8)
{
    // A new string's index is the list's size before insertion, and a repeat finds the existing
    // key. Example: "a", "b", "a" give 0, 1, 0, and StringList holds "a" and "b".
    auto [it, added] =
        StringIndex.try_emplace(std::string(utf8), static_cast<std::uint32_t>(StringList.size()));
    if (added)
        StringList.push_back(it->first);
    return it->second;
}

int TXlsWorkbook::MaxRows(TXlsFileFormat format)
{
    return format == TXlsFileFormat::Excel97 ? Excel97Rows : Excel2007Rows;
}

int TXlsWorkbook::MaxColumns(TXlsFileFormat format)
{
    return format == TXlsFileFormat::Excel97 ? Excel97Columns : Excel2007Columns;
}

void TXlsWorkbook::CheckFits(TXlsFileFormat format) const
{
    // The checks run in order: a workbook with no sheet, then each sheet's size, then its merged
    // areas. The first failure throws.
    if (Sheets.empty())
        throw EXlsError("A workbook needs at least one sheet.");
    const std::string kind = format == TXlsFileFormat::Excel97 ? "an Excel 97" : "an Excel 2007";
    for (const auto& sheet : Sheets) {
        // Merge does not grow the sheet, so a merged area can lie beyond RowCount and needs a
        // check of its own.
        if (sheet->RowCount() > MaxRows(format) || sheet->ColumnCount() > MaxColumns(format))
            throw EXlsError("The sheet \"" + sheet->Name() + "\" has more rows or columns than " +
                            kind + " sheet holds.");
        for (const TXlsMergedArea& area : sheet->MergedAreas()) {
            if (area.LastRow >= MaxRows(format) || area.LastColumn >= MaxColumns(format))
                throw EXlsError("A merged area of the sheet \"" + sheet->Name() +
                                "\" lies beyond what " + kind + " sheet holds.");
        }
    }
}

void TXlsWorkbook::Save(const std::string& path, TXlsFileFormat format) const
{
    // Any format other than Excel97 goes to the xlsx writer.
    if (format == TXlsFileFormat::Excel97)
        WriteXlsBiff8(*this, path);
    else
        WriteXlsx(*this, path);
}
