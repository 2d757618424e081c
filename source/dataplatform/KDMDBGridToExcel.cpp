/*
 * Writes a grid's content into a workbook and saves it as .xls or .xlsx. Fill maps grid columns to
 * sheet columns, adding a level column and dropping pure fixed columns as asked. It sorts rows
 * into title and data rows and splits the data rows over as many sheets as the format's row limit
 * needs, each sheet repeating the title rows. FillSheet writes each cell as a number, Boolean word
 * or text chosen by its data type, gathers merged areas in MergeRects and nests row groups by tree
 * level. FormatOf caches formats per sheet column in StyleCache, which each new sheet resets.
 */
#include "KDMDBGridToExcel.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "DecimalText.h"
#include "KDMInterface.h"

namespace {

constexpr int LevelColumnWidth = 40;
constexpr std::uint32_t BorderSilver = 0xC0C0C0;
constexpr std::uint32_t White = 0xFFFFFF;

// A data type code is a kind plus kdtStored or kdtComputed. The four tests treat both variants of
// each kind alike.
bool IsIntegerCode(int code)
{
    return code == kdtStored + kdtInteger || code == kdtComputed + kdtInteger;
}
bool IsFloatCode(int code)
{
    return code == kdtStored + kdtFloat || code == kdtComputed + kdtFloat;
}
bool IsBooleanCode(int code)
{
    return code == kdtStored + kdtBoolean || code == kdtComputed + kdtBoolean;
}
bool IsTextCode(int code)
{
    return code == kdtStored + kdtText || code == kdtComputed + kdtText;
}

// A cell's text as ASCII in the buffer, for the number parsers; none when it cannot be a
// number (too long or not ASCII).
std::optional<std::string_view> AsciiOf(const QString& text, std::array<char, 64>& buffer)
{
    // A text of 64 units or more is refused, so the buffer always has room. The first non-ASCII
    // unit also gives none.
    if (text.size() >= static_cast<qsizetype>(buffer.size()))
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0x80)
            return std::nullopt;
        buffer[i] = static_cast<char>(unit);
    }
    return std::string_view(buffer.data(), text.size());
}

std::optional<double> FiniteNumberOf(const QString& text)
{
    std::array<char, 64> buffer;
    std::optional<std::string_view> ascii = AsciiOf(text, buffer);
    std::optional<double> value = ascii ? ParseFloatText(*ascii) : std::nullopt;
    // Infinity and NaN are refused, so only finite numbers reach the sheet.
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// Elevations and construction heights are kept as exact decimal texts. A text field that
// holds a plain decimal number (no leading zeros, no exponent, no spaces) goes to the
// sheet as that number, shown with as many decimals as the text has: the value and its
// count of decimals.
std::optional<std::pair<double, int>> PlainDecimal(const QString& text)
{
    std::array<char, 64> buffer;
    std::optional<std::string_view> ascii = AsciiOf(text, buffer);
    if (!ascii || ascii->empty())
        return std::nullopt;
    // "12.50" gives 12.5 with 2 decimals and "-7" gives -7 with 0. "012", ".5", "5.", "1e3" and "
    // 5" all give none.
    std::string_view rest = *ascii;
    if (rest.front() == '-')
        rest.remove_prefix(1);
    const std::size_t point = rest.find('.');
    const std::string_view whole = rest.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
    auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Each part is limited to 15 digits, and a whole part of two or more digits must not start
    // with 0.
    if (whole.empty() || whole.size() > 15 || !digits(whole) ||
        (whole.size() > 1 && whole.front() == '0'))
        return std::nullopt;
    if (point != std::string_view::npos &&
        (fraction.empty() || fraction.size() > 15 || !digits(fraction)))
        return std::nullopt;
    // The whole ASCII text is parsed, so a leading minus sign is kept.
    std::optional<double> value = ParseFloatText(*ascii);
    if (!value)
        return std::nullopt;
    return std::make_pair(*value, static_cast<int>(fraction.size()));
}

// The Boolean a cell shows, in the words the grid uses or the usual spellings.
std::optional<bool> BooleanOf(const QString& text)
{
    static const QStringList truths{QStringLiteral("是"), "true", "1", "-1", "yes"};
    static const QStringList falsities{QStringLiteral("否"), "false", "0", "no"};
    // Case and surrounding spaces are ignored, and "-1" counts as true along with "1".
    const QString word = text.trimmed().toLower();
    if (truths.contains(word))
        return true;
    if (falsities.contains(word))
        return false;
    return std::nullopt;
}

// The grid's alignment codes 0 to 3, and its line codes 0 to 3 (0 drawn as 1); any other
// code is general alignment, centred, or no border.
TXlsHorizontalAlignment HorizontalOf(int code)
{
    constexpr TXlsHorizontalAlignment codes[] = {
        TXlsHorizontalAlignment::General, TXlsHorizontalAlignment::Left,
        TXlsHorizontalAlignment::Right, TXlsHorizontalAlignment::Centre};
    return code >= 0 && code < 4 ? codes[code] : TXlsHorizontalAlignment::General;
}

TXlsVerticalAlignment VerticalOf(int code)
{
    constexpr TXlsVerticalAlignment codes[] = {
        TXlsVerticalAlignment::Justify, TXlsVerticalAlignment::Top, TXlsVerticalAlignment::Bottom,
        TXlsVerticalAlignment::Centre};
    return code >= 0 && code < 4 ? codes[code] : TXlsVerticalAlignment::Centre;
}

TXlsBorderStyle BorderOf(int line)
{
    constexpr TXlsBorderStyle codes[] = {TXlsBorderStyle::Thin, TXlsBorderStyle::Thin,
                                         TXlsBorderStyle::Medium, TXlsBorderStyle::Thick};
    return line >= 0 && line < 4 ? codes[line] : TXlsBorderStyle::None;
}

TXlsFormat FormatFor(const TKDMCellStyle& style)
{
    TXlsFormat format;
    if (!style.FontName.isEmpty())
        format.FontName = style.FontName.toStdString();
    if (style.FontSize > 0)
        format.FontSize = style.FontSize;
    format.Bold = style.Bold;
    format.Italic = style.Italic;
    format.Underline = style.Underline;
    format.StrikeOut = style.StrikeOut;
    format.HorizontalAlignment = HorizontalOf(style.HorizontalAlignment);
    format.VerticalAlignment = VerticalOf(style.VerticalAlignment);
    // A fill is set only for a valid colour that is not the window colour. Alpha is masked off,
    // and pure white is left unfilled.
    if (!style.IsWindowColor && style.Background.isValid()) {
        std::uint32_t rgb = style.Background.rgb() & 0xFFFFFF;
        if (rgb != White)
            format.Fill = rgb;
    }
    format.Border = BorderOf(style.BorderLine);
    format.BorderColor = BorderSilver;
    // Decimals 0 gives "0" and 2 gives "0.00". A negative count sets no number format.
    if (style.Decimals == 0)
        format.NumberFormat = "0";
    else if (style.Decimals > 0)
        format.NumberFormat = "0." + std::string(style.Decimals, '0');
    return format;
}

QString SheetName(int index)
{
    // Index 0 gives "Sheet1".
    return QStringLiteral("Sheet%1").arg(index + 1);
}

// The %1 receives the error text raised while saving.
const QString FileErrorText = QStringLiteral(
    "文件无法保存，可能该文件已经被打开，或正在被使用，请先关闭文件，然后重试。\n\n详细信息：%1");

}  // namespace

// Which grid column each worksheet column shows; the level column shows none.
struct TKDMDBGridToExcel::TColumnMap {
    std::vector<int> GridColumn;  // -1 for the level column
    // The sheet column of the level column, or -1 when none is shown.
    int LevelColumn = -1;
};

TKDMDBGridToExcel::TKDMDBGridToExcel(TXlsFileFormat format) : Format(format) {}

void TKDMDBGridToExcel::Fill(const IKDMGridContent& grid)
{
    // Pure fixed columns are fixed columns that show no field. They are left off the sheet unless
    // IncludeFixedCol is set.
    const int pure = grid.FixedColumnCount() - grid.FixedDataColumnCount();
    const int level = grid.ShowsLevelColumn() ? 1 : 0;
    TColumnMap columns;
    // Example: 5 grid columns, 1 pure fixed column and a level column. With IncludeFixedCol the
    // level column is sheet column 1 and the map reads 0, -1, 1, 2, 3, 4. Without it the level
    // column is sheet column 0 and the map reads -1, 1, 2, 3, 4.
    const int count = grid.ColumnCount() + level - (IncludeFixedCol ? 0 : pure);
    columns.LevelColumn = level ? (IncludeFixedCol ? pure : 0) : -1;
    for (int c = 0; c < count; ++c) {
        if (c == columns.LevelColumn)
            columns.GridColumn.push_back(-1);
        else if (IncludeFixedCol)
            columns.GridColumn.push_back(level && c > pure ? c - 1 : c);
        else
            columns.GridColumn.push_back(level ? pure + c - 1 : pure + c);
    }
    // Too many columns for the format is raised before any sheet exists.
    if (count > TXlsWorkbook::MaxColumns(Format))
        throw EKDMException("表格的列数超过了Excel工作表的容量。", -1);

    std::vector<int> titleRows, dataRows;
    // Filter rows are never written. Title rows go in only with IncludeTitle, and group headers
    // and totals only with IncludeTotal.
    for (int row = 0; row < grid.RowCount(); ++row) {
        switch (grid.RowKind(row)) {
            case TKDMGridRowKind::Title:
                if (IncludeTitle)
                    titleRows.push_back(row);
                break;
            case TKDMGridRowKind::Filter:
                break;
            case TKDMGridRowKind::Record:
                dataRows.push_back(row);
                break;
            case TKDMGridRowKind::GroupHeader:
            case TKDMGridRowKind::Total:
                if (IncludeTotal)
                    dataRows.push_back(row);
                break;
        }
    }

    // The repeated title rows come off each sheet's row limit. With a limit of 100, 2 title rows
    // and 250 data rows, the sheets hold 98, 98 and 54 data rows. The do-while writes one sheet
    // even when there are no data rows.
    const std::size_t perSheet = TXlsWorkbook::MaxRows(Format) - titleRows.size();
    std::size_t first = 0;
    do {
        std::size_t end = std::min(dataRows.size(), first + perSheet);
        FillSheet(grid, columns, titleRows, dataRows, first, end);
        first = end;
    } while (first < dataRows.size());
}

void TKDMDBGridToExcel::FillSheet(const IKDMGridContent& grid, const TColumnMap& columns,
                                  const std::vector<int>& titleRows,
                                  const std::vector<int>& dataRows, std::size_t firstData,
                                  std::size_t endData)
{
    // Named from the count of sheets before it, so the first is Sheet1, the next Sheet2.
    TXlsSheet& sheet = Book.AddSheet(SheetName(Book.SheetCount()).toStdString());
    std::vector<int> rows = titleRows;
    rows.insert(rows.end(), dataRows.begin() + firstData, dataRows.begin() + endData);
    const int columnCount = static_cast<int>(columns.GridColumn.size());
    sheet.SetSize(static_cast<int>(rows.size()), columnCount);
    // Formats cached for a previous sheet's columns are dropped.
    StyleCache.assign(columnCount, std::nullopt);

    int firstDataColumn = -1;
    // firstDataColumn takes the grid column of the leftmost sheet column that shows a field, which
    // styles the level cells. A width of 0 or less hides its sheet column.
    for (int c = 0; c < columnCount; ++c) {
        int gridColumn = columns.GridColumn[c];
        if (gridColumn < 0) {
            sheet.SetColumn(c, LevelColumnWidth, false);
            continue;
        }
        if (firstDataColumn < 0)
            firstDataColumn = gridColumn;
        int width = grid.ColumnWidth(gridColumn);
        sheet.SetColumn(c, std::max(width, 0), width <= 0);
    }

    // Merged areas are gathered per sheet and applied once every cell is written.
    MergeRects.clear();
    std::vector<int> levels;
    levels.reserve(rows.size());
    // previousGridRow is the grid row written just above on this sheet. When rows were left out,
    // it need not be the adjacent grid row.
    int previousGridRow = -1;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const int gridRow = rows[r];
        sheet.SetRowHeight(r, std::max(grid.RowHeight(gridRow), 0));
        const bool title = r < static_cast<int>(titleRows.size());
        levels.push_back(title ? 0 : grid.RowLevel(gridRow));
        // previousGridColumn restarts on each row. The level column, skipped by continue, never
        // updates it.
        int previousGridColumn = -1;
        for (int c = 0; c < columnCount; ++c) {
            const int gridColumn = columns.GridColumn[c];
            if (gridColumn < 0) {
                WriteLevelCell(grid, sheet, gridRow, title, r, c, firstDataColumn);
                continue;
            }
            // A cell that joins an area to its left or above gets a blank, so only the area's
            // corner holds text.
            if (JoinMergedArea(grid, gridRow, previousGridRow, gridColumn, previousGridColumn, r,
                               c)) {
                // Covered by the area; its format still draws the area's borders.
                sheet.WriteBlank(r, c, FormatOf(grid.CellStyle(gridRow, gridColumn), c));
            } else {
                WriteCell(grid, sheet, gridRow, r, gridColumn, c);
            }
            previousGridColumn = gridColumn;
        }
        previousGridRow = gridRow;
    }

    ApplyMergedAreas(sheet);
    sheet.SetGridlines(true);
    // Group summary rows sit above their groups, as GroupOutline builds them, and the title rows
    // stay frozen.
    sheet.SetSummaryRowsBelow(false);
    sheet.SetFrozenRows(static_cast<int>(titleRows.size()));
    GroupOutline(sheet, levels);
}

void TKDMDBGridToExcel::WriteLevelCell(const IKDMGridContent& grid, TXlsSheet& sheet, int gridRow,
                                       bool title, int sheetRow, int sheetColumn,
                                       int firstDataColumn)
{
    TKDMCellStyle style;
    // Without any field column, the level cell keeps a default style.
    if (firstDataColumn >= 0)
        style = grid.CellStyle(gridRow, firstDataColumn);
    // Centred (code 3), with no number format (negative decimals).
    style.HorizontalAlignment = 3;
    style.Decimals = -1;
    const int format = FormatOf(style, sheetColumn);
    // Title rows get a fixed caption. Data rows get the tree level plus one, so top-level rows
    // show 1.
    if (title)
        sheet.WriteText(sheetRow, sheetColumn, "级别", format);
    else
        sheet.WriteNumber(sheetRow, sheetColumn, grid.RowLevel(gridRow) + 1, format);
}

void TKDMDBGridToExcel::WriteCell(const IKDMGridContent& grid, TXlsSheet& sheet, int gridRow,
                                  int sheetRow, int gridColumn, int sheetColumn)
{
    TKDMCellStyle style = grid.CellStyle(gridRow, gridColumn);
    const int format = FormatOf(style, sheetColumn);
    const QString text = grid.CellText(gridRow, gridColumn);
    // An empty text is written blank whatever its data type.
    if (text.isEmpty()) {
        sheet.WriteBlank(sheetRow, sheetColumn, format);
        return;
    }
    const int code = grid.CellDataType(gridRow, gridColumn);
    // Each typed branch falls through to plain text when its text does not parse.
    if (IsIntegerCode(code)) {
        std::array<char, 64> buffer;
        std::optional<std::string_view> ascii = AsciiOf(text, buffer);
        std::optional<std::int64_t> value = ascii ? ParseIntegerText(*ascii) : std::nullopt;
        // An integer outside the int range is written as text.
        if (value && *value >= INT_MIN && *value <= INT_MAX) {
            sheet.WriteNumber(sheetRow, sheetColumn, static_cast<double>(*value), format);
            return;
        }
    } else if (IsFloatCode(code)) {
        // A rounded display is written with its whole value: the sheet shows the same
        // digits, and sums in the sheet agree with the grid's totals.
        if (std::optional<double> value = FiniteNumberOf(text)) {
            std::optional<double> whole = FiniteNumberOf(grid.CellValueText(gridRow, gridColumn));
            sheet.WriteNumber(sheetRow, sheetColumn, whole.value_or(*value), format);
            return;
        }
    } else if (IsBooleanCode(code)) {
        // The Boolean is written in the grid's own two words, whatever spelling the cell used.
        if (std::optional<bool> value = BooleanOf(text)) {
            sheet.WriteText(sheetRow, sheetColumn, *value ? "是" : "否", format);
            return;
        }
    } else if (IsTextCode(code)) {
        if (auto number = PlainDecimal(text)) {
            // Trailing zeros ("12.50") stay on show.
            if (text.endsWith('0') && number->second > 0)
                style.Decimals = number->second;
            sheet.WriteNumber(sheetRow, sheetColumn, number->first, FormatOf(style, sheetColumn));
            return;
        }
    }
    sheet.WriteText(sheetRow, sheetColumn, text.toStdString(), format);
}

bool TKDMDBGridToExcel::JoinMergedArea(const IKDMGridContent& grid, int gridRow,
                                       int previousGridRow, int gridColumn, int previousGridColumn,
                                       int sheetRow, int sheetColumn)
{
    // Id 0 means not merged. Example: title cells at sheet columns 0 and 1 share id 7. Column 0
    // starts a one-cell area and is written; column 1 finds that area on its left, widens it to
    // column 1 and is written blank.
    const int id = grid.CellMergeId(gridRow, gridColumn);
    if (id == 0)
        return false;
    // The cell beside or above, as written on the sheet: a level column or a row left
    // out of the sheet is skipped over.
    auto containing = [this](int column, int row) {
        // Searched newest first, so an area just made or widened is found before older ones.
        auto newest = std::find_if(MergeRects.rbegin(), MergeRects.rend(),
                                   [&](const TKDMCellRect& r) { return r.Contains(column, row); });
        return newest == MergeRects.rend() ? nullptr : &*newest;
    };
    // The written cell to the left is tried first; the one above is tried only when that does not
    // join.
    if (previousGridColumn >= 0 && grid.CellMergeId(gridRow, previousGridColumn) == id) {
        int left = sheetColumn - 1;
        // Only one column is skipped, which is room for the level column alone.
        if (left >= 0 && !containing(left, sheetRow))
            --left;  // the level column lies between
        if (TKDMCellRect* area = left >= 0 ? containing(left, sheetRow) : nullptr) {
            area->Right = std::max(area->Right, sheetColumn);
            return true;
        }
    }
    if (previousGridRow >= 0 && grid.CellMergeId(previousGridRow, gridColumn) == id) {
        if (TKDMCellRect* area = containing(sheetColumn, sheetRow - 1)) {
            area->Bottom = std::max(area->Bottom, sheetRow);
            return true;
        }
    }
    // With no matching area beside or above, this cell starts a one-cell area and writes its own
    // text.
    MergeRects.push_back({sheetColumn, sheetRow, sheetColumn, sheetRow});
    return false;
}

void TKDMDBGridToExcel::ApplyMergedAreas(TXlsSheet& sheet)
{
    for (const TKDMCellRect& area : MergeRects) {
        // Excel has no use for an area of one cell; its corner is still centred.
        if (area.Right > area.Left || area.Bottom > area.Top)
            sheet.Merge({area.Top, area.Left, area.Bottom, area.Right});
        // The corner's format is copied and centred. A corner with no cell falls back to the
        // workbook's format 0.
        const TXlsCell* corner = sheet.Cell(area.Top, area.Left);
        TXlsFormat format = Book.Formats()[corner ? corner->Format : 0];
        format.VerticalAlignment = TXlsVerticalAlignment::Centre;
        // Horizontal centring applies only to areas that span columns.
        if (area.Right > area.Left)
            format.HorizontalAlignment = TXlsHorizontalAlignment::Centre;
        sheet.SetCellFormat(area.Top, area.Left, Book.AddFormat(format));
    }
}

// Each row with deeper rows right after it heads a group of them, one level deeper, so
// the groups nest as the tree does, their summary rows above.
void TKDMDBGridToExcel::GroupOutline(TXlsSheet& sheet, const std::vector<int>& levels)
{
    // Example: levels 0, 1, 2, 1, 0 group sheet rows 1 to 3 under row 0 and row 2 under row 1. A
    // row deeper than MaxOutlineLevel heads no group.
    const int count = static_cast<int>(levels.size());
    for (int i = 0; i + 1 < count; ++i) {
        if (levels[i] > TXlsSheet::MaxOutlineLevel || levels[i + 1] <= levels[i])
            continue;
        int end = i + 1;
        while (end < count && levels[end] > levels[i]) ++end;
        // An outline error from the sheet is raised again as EKDMException with its message.
        try {
            sheet.GroupRows(i + 1, end - 1);
        } catch (const EXlsError& error) {
            throw EKDMException(error.what(), -1);
        }
    }
}

int TKDMDBGridToExcel::FormatOf(const TKDMCellStyle& style, int sheetColumn)
{
    // Cells of one column mostly share one style: its last one spares the workbook's search.
    std::optional<std::pair<TKDMCellStyle, int>>& last = StyleCache[sheetColumn];
    // This relies on TKDMCellStyle's equality. On a miss a new format is added and replaces the
    // column's cached entry.
    if (last && last->first == style)
        return last->second;
    const int index = Book.AddFormat(FormatFor(style));
    last.emplace(style, index);
    return index;
}

void TKDMDBGridToExcel::SaveToFile(const QString& fileName)
{
    try {
        // encodeName gives the file name in the local 8-bit encoding. Any standard exception from
        // saving becomes an EKDMException carrying its message.
        Book.Save(QFile::encodeName(fileName).toStdString(), Format);
    } catch (const std::exception& error) {
        throw EKDMException(FileErrorText.arg(QString::fromUtf8(error.what())).toStdString(), -1);
    }
}

QString TKDMDBGridToExcel::DoneMessage(int sheetCount)
{
    QString done = QStringLiteral("导出到Excel文件完成");
    // The note, with the sheet count, is added only when the rows needed more than one sheet.
    if (sheetCount > 1)
        done += QStringLiteral(
                    "\n\n表格的行数超过一个工作表的容量，已依次写入 %1 个工作表，"
                    "每个工作表都带有标题行。")
                    .arg(sheetCount);
    return done;
}

int TKDMDBGridToExcel::ExportContentToFile(const IKDMGridContent& grid, const QString& fileName,
                                           bool includeTitle, bool includeTotal,
                                           bool includeFixedCol)
{
    // Only an xlsx suffix, in any letter case, selects Excel2007. Every other name is written as
    // Excel97.
    const bool xlsx = QFileInfo(fileName).suffix().compare("xlsx", Qt::CaseInsensitive) == 0;
    TKDMDBGridToExcel writer(xlsx ? TXlsFileFormat::Excel2007 : TXlsFileFormat::Excel97);
    writer.IncludeTitle = includeTitle;
    writer.IncludeTotal = includeTotal;
    writer.IncludeFixedCol = includeFixedCol;
    writer.Fill(grid);
    writer.SaveToFile(fileName);
    // The count of sheets written, which is at least one since Fill always writes a sheet.
    return writer.Workbook().SheetCount();
}
