// Excel 2007 files through libxlsxwriter. The library keeps the cells until it closes the
// file; its constant-memory mode cannot merge cells of rows already written.
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "XlsWorkbook.h"

namespace {

// libxlsxwriter reads 0 as "no colour"; black has its own value.
lxw_color_t LxwColor(std::uint32_t rgb)
{
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

// General maps to LXW_ALIGN_NONE, which sets no horizontal alignment so Excel's default applies;
// an unlisted value gets the same.
std::uint8_t HorizontalAlignment(TXlsHorizontalAlignment alignment)
{
    switch (alignment) {
        case TXlsHorizontalAlignment::Left:
            return LXW_ALIGN_LEFT;
        case TXlsHorizontalAlignment::Centre:
            return LXW_ALIGN_CENTER;
        case TXlsHorizontalAlignment::Right:
            return LXW_ALIGN_RIGHT;
        case TXlsHorizontalAlignment::General:
            break;
    }
    return LXW_ALIGN_NONE;
}

// Bottom, and any unlisted value, is still set explicitly rather than left to the default.
std::uint8_t VerticalAlignment(TXlsVerticalAlignment alignment)
{
    switch (alignment) {
        case TXlsVerticalAlignment::Top:
            return LXW_ALIGN_VERTICAL_TOP;
        case TXlsVerticalAlignment::Centre:
            return LXW_ALIGN_VERTICAL_CENTER;
        case TXlsVerticalAlignment::Justify:
            return LXW_ALIGN_VERTICAL_JUSTIFY;
        case TXlsVerticalAlignment::Bottom:
            break;
    }
    return LXW_ALIGN_VERTICAL_BOTTOM;
}

std::uint8_t BorderStyle(TXlsBorderStyle style)
{
    switch (style) {
        case TXlsBorderStyle::Thin:
            return LXW_BORDER_THIN;
        case TXlsBorderStyle::Medium:
            return LXW_BORDER_MEDIUM;
        case TXlsBorderStyle::Thick:
            return LXW_BORDER_THICK;
        case TXlsBorderStyle::None:
            break;
    }
    return LXW_BORDER_NONE;
}

// Adds one library format per TXlsFormat; WriteXlsx makes them in the book's order, so a cell's
// Format number indexes the resulting vector. Font name and size are always set, the other
// properties only when the format asks for them.
lxw_format* MakeFormat(lxw_workbook* workbook, const TXlsFormat& format)
{
    lxw_format* made = workbook_add_format(workbook);
    format_set_font_name(made, format.FontName.c_str());
    format_set_font_size(made, format.FontSize);
    if (format.Bold)
        format_set_bold(made);
    if (format.Italic)
        format_set_italic(made);
    if (format.Underline)
        format_set_underline(made, LXW_UNDERLINE_SINGLE);
    if (format.StrikeOut)
        format_set_font_strikeout(made);
    format_set_align(made, HorizontalAlignment(format.HorizontalAlignment));
    // A second format_set_align call adds the vertical alignment beside the horizontal one set
    // above.
    format_set_align(made, VerticalAlignment(format.VerticalAlignment));
    if (format.Fill) {
        format_set_pattern(made, LXW_PATTERN_SOLID);
        format_set_bg_color(made, LxwColor(*format.Fill));
    }
    if (format.Border != TXlsBorderStyle::None) {
        format_set_border(made, BorderStyle(format.Border));
        format_set_border_color(made, LxwColor(format.BorderColor));
    }
    // An empty number format leaves the library's general format.
    if (!format.NumberFormat.empty())
        format_set_num_format(made, format.NumberFormat.c_str());
    return made;
}

// Turns a library error code into EXlsError carrying the library's own message, so each write
// below stops the whole job at its first failure.
void Check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw EXlsError(lxw_strerror(error));
}

// Sets column widths, merges areas, writes rows and cells, then applies sheet-wide view settings;
// widths and heights are in pixels.
void WriteSheet(lxw_worksheet* target, const TXlsSheet& sheet,
                const std::vector<lxw_format*>& formats)
{
    const std::vector<TXlsColumn>& columns = sheet.ColumnData();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const TXlsColumn& column = columns[c];
        // A column with no width that is not hidden keeps the library's default and needs no call.
        if (column.Width == 0 && !column.Hidden)
            continue;
        lxw_row_col_options options{};
        options.hidden = column.Hidden;
        // A zero width only reaches this line with Hidden set; both a hidden column and that case
        // are sent with the default pixel width.
        int width = column.Hidden || column.Width == 0 ? LXW_DEF_COL_WIDTH_PIXELS : column.Width;
        auto col = static_cast<lxw_col_t>(c);
        Check(worksheet_set_column_pixels_opt(target, col, col, width, nullptr, &options));
    }

    // Merged first: merging writes blanks over the area, which the cells then replace.
    for (const TXlsMergedArea& area : sheet.MergedAreas()) {
        // The area takes its corner cell's format, so fill and borders span the whole merged
        // range; a corner with no cell gives no format.
        const TXlsCell* corner = sheet.Cell(area.FirstRow, area.FirstColumn);
        lxw_format* format = corner ? formats[corner->Format] : nullptr;
        if (area.FirstRow == area.LastRow && area.FirstColumn == area.LastColumn)
            continue;  // Excel refuses a merged area of one cell
        Check(worksheet_merge_range(target, area.FirstRow, area.FirstColumn, area.LastRow,
                                    area.LastColumn, "", format));
    }

    // Text cells hold an index into the workbook's shared string list, not the text itself.
    const std::vector<std::string>& strings = sheet.Book().Strings();
    const std::vector<TXlsRow>& rows = sheet.RowData();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TXlsRow& row = rows[r];
        auto at = static_cast<lxw_row_t>(r);
        // Row options are set only for a custom height or an outline level; a level on a row of
        // default height is sent with the default pixel height.
        if (row.Height > 0 || row.OutlineLevel > 0) {
            lxw_row_col_options options{};
            options.level = static_cast<std::uint8_t>(row.OutlineLevel);
            int height = row.Height > 0 ? row.Height : LXW_DEF_ROW_HEIGHT_PIXELS;
            Check(worksheet_set_row_pixels_opt(target, at, height, nullptr, &options));
        }
        for (const TXlsCell& cell : row.Cells) {
            // Format 0 is written with no format, leaving the library's default; other numbers
            // index the formats made in WriteXlsx.
            lxw_format* format = cell.Format == 0 ? nullptr : formats[cell.Format];
            switch (cell.Kind) {
                case TXlsCellKind::Number:
                    Check(worksheet_write_number(target, at, cell.Column, cell.Number, format));
                    break;
                case TXlsCellKind::Text:
                    Check(worksheet_write_string(target, at, cell.Column,
                                                 strings[cell.Text].c_str(), format));
                    break;
                case TXlsCellKind::Boolean:
                    Check(worksheet_write_boolean(target, at, cell.Column, cell.Boolean, format));
                    break;
                case TXlsCellKind::Blank:
                    Check(worksheet_write_blank(target, at, cell.Column, format));
                    break;
            }
        }
    }

    worksheet_gridlines(
        target, sheet.ShowsGridlines() ? LXW_SHOW_SCREEN_GRIDLINES : LXW_HIDE_ALL_GRIDLINES);
    // Outline symbols are visible, placed below when the sheet keeps its summary rows below,
    // placed to the right, with no automatic outline style.
    worksheet_outline_settings(target, LXW_TRUE, sheet.HasSummaryRowsBelow(), LXW_TRUE, LXW_FALSE);
    // Only rows are frozen; the column split stays at 0.
    if (sheet.FrozenRowCount() > 0)
        worksheet_freeze_panes(target, sheet.FrozenRowCount(), 0);
}

}  // namespace

// Builds the whole workbook in the library under the partial name, closes it to write the file,
// then renames it over path; on any failure the partial file is removed, an EXlsError is raised
// and an existing file at path is left as it was.
void WriteXlsx(const TXlsWorkbook& book, const std::string& path)
{
    // Written beside the target and renamed over it, so a failure leaves no torn file.
    const std::string partial = path + ".partial";
    lxw_workbook* workbook = workbook_new(partial.c_str());
    if (!workbook)
        throw EXlsError("Cannot create the workbook.");
    try {
        // All formats are made before any sheet, as every sheet's cells refer to them by index.
        std::vector<lxw_format*> formats;
        for (const TXlsFormat& format : book.Formats())
            formats.push_back(MakeFormat(workbook, format));
        for (int s = 0; s < book.SheetCount(); ++s) {
            const TXlsSheet& sheet = book.Sheet(s);
            // The library gives null when it refuses the sheet name.
            lxw_worksheet* target = workbook_add_worksheet(workbook, sheet.Name().c_str());
            if (!target)
                throw EXlsError("Cannot add the sheet \"" + sheet.Name() + "\".");
            WriteSheet(target, sheet, formats);
        }
    } catch (...) {
        // The workbook is closed even on failure so the library frees it; that close may leave a
        // file, which is removed next.
        workbook_close(workbook);
        std::remove(partial.c_str());
        throw;
    }
    // Closing is when the file is written, so errors in writing it only show here.
    lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        std::remove(partial.c_str());
        throw EXlsError(std::string(lxw_strerror(closed)) + ": " + path);
    }
    std::error_code error;
    // The rename replaces an existing file at path in one step.
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::remove(partial.c_str());
        throw EXlsError(error.message() + ": " + path);
    }
}
