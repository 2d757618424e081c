// Excel 2007 files through libxlsxwriter. The library keeps the cells until it closes the
// file; its constant-memory mode cannot merge cells of rows already written.
#include <xlsxwriter.h>

#include "XlsTargetFile.h"
#include "XlsWorkbook.h"

namespace {

// libxlsxwriter reads 0 as "no colour"; black has its own value.
lxw_color_t LxwColor(std::uint32_t rgb)
{
    // Any non-zero value passes through unchanged as libxlsxwriter's 0xRRGGBB colour.
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

// libxlsxwriter's values for our alignments and border styles, in the order they are declared.
constexpr std::uint8_t HorizontalAlignments[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER,
                                                 LXW_ALIGN_RIGHT};
constexpr std::uint8_t VerticalAlignments[] = {LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER,
                                               LXW_ALIGN_VERTICAL_BOTTOM,
                                               LXW_ALIGN_VERTICAL_JUSTIFY};
constexpr std::uint8_t BorderStyles[] = {LXW_BORDER_NONE, LXW_BORDER_THIN, LXW_BORDER_MEDIUM,
                                         LXW_BORDER_THICK};

template <class TEnum>
std::uint8_t LxwValue(const std::uint8_t (&values)[4], TEnum value)
{
    // The enumerator's declared position indexes the table, so each enum here must keep four
    // values starting at 0 in the table's order, and a value outside 0–3 would read past the
    // array.
    return values[static_cast<int>(value)];
}

lxw_format* MakeFormat(lxw_workbook* workbook, const TXlsFormat& format)
{
    // The workbook owns the format. The caller keeps the pointer at the same position as the model
    // format it came from.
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
    // format_set_align accepts horizontal and vertical values alike and sets only the matching
    // half, so the second call does not undo the first.
    format_set_align(made, LxwValue(HorizontalAlignments, format.HorizontalAlignment));
    format_set_align(made, LxwValue(VerticalAlignments, format.VerticalAlignment));
    // Without a fill no pattern is set, so the cell keeps no background.
    if (format.Fill) {
        format_set_pattern(made, LXW_PATTERN_SOLID);
        format_set_bg_color(made, LxwColor(*format.Fill));
    }
    // The border colour is set only when a border is drawn; TXlsBorderStyle::None leaves both
    // unset.
    if (format.Border != TXlsBorderStyle::None) {
        format_set_border(made, LxwValue(BorderStyles, format.Border));
        format_set_border_color(made, LxwColor(format.BorderColor));
    }
    // An empty number format leaves the library's general format in place.
    if (!format.NumberFormat.empty())
        format_set_num_format(made, format.NumberFormat.c_str());
    return made;
}

// Every library call that returns an lxw_error goes through here, so the first failure stops the
// whole export with the library's own text.
void Check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw EXlsError(lxw_strerror(error));
}

void WriteSheet(lxw_worksheet* target, const TXlsSheet& sheet,
                const std::vector<lxw_format*>& formats)
{
    const std::vector<TXlsColumn>& columns = sheet.ColumnData();
    // The index c is the column number. Columns with width 0 that are not hidden keep the default
    // and are skipped.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const TXlsColumn& column = columns[c];
        if (column.Width == 0 && !column.Hidden)
            continue;
        lxw_row_col_options options{};
        options.hidden = column.Hidden;
        // A hidden column gets the default pixel width, since only the hidden flag matters for it,
        // and so does a visible one whose width is 0.
        int width = column.Hidden || column.Width == 0 ? LXW_DEF_COL_WIDTH_PIXELS : column.Width;
        auto col = static_cast<lxw_col_t>(c);
        Check(worksheet_set_column_pixels_opt(target, col, col, width, nullptr, &options));
    }

    // Merged first: merging writes blanks over the area, which the cells then replace.
    for (const TXlsMergedArea& area : sheet.MergedAreas()) {
        // The merged area takes the format of its top-left cell when that cell is stored, else
        // none.
        const TXlsCell* corner = sheet.Cell(area.FirstRow, area.FirstColumn);
        lxw_format* format = corner ? formats[corner->Format] : nullptr;
        if (area.FirstRow == area.LastRow && area.FirstColumn == area.LastColumn)
            continue;  // Excel refuses a merged area of one cell
        Check(worksheet_merge_range(target, area.FirstRow, area.FirstColumn, area.LastRow,
                                    area.LastColumn, "", format));
    }

    // Text cells hold an index into the book's shared string table rather than the text itself.
    const std::vector<std::string>& strings = sheet.Book().Strings();
    const std::vector<TXlsRow>& rows = sheet.RowData();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TXlsRow& row = rows[r];
        auto at = static_cast<lxw_row_t>(r);
        // Row options are written only for a custom height or an outline level. A Height of 0
        // means the default, for example a row with level 1 and Height 0 gets the default height.
        if (row.Height > 0 || row.OutlineLevel > 0) {
            lxw_row_col_options options{};
            options.level = static_cast<std::uint8_t>(row.OutlineLevel);
            int height = row.Height > 0 ? row.Height : LXW_DEF_ROW_HEIGHT_PIXELS;
            Check(worksheet_set_row_pixels_opt(target, at, height, nullptr, &options));
        }
        for (const TXlsCell& cell : row.Cells) {
            // Format 0 is written with no format, so the library's default applies. Other values
            // index formats, which is built in the same order as book.Formats().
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
    // Outlines are shown and symbols sit to the right. Whether they sit below follows the sheet,
    // and no automatic outline style is applied.
    worksheet_outline_settings(target, LXW_TRUE, sheet.HasSummaryRowsBelow(), LXW_TRUE, LXW_FALSE);
    // Only rows are frozen, counted from the top; column split 0 leaves columns free.
    if (sheet.FrozenRowCount() > 0)
        worksheet_freeze_panes(target, sheet.FrozenRowCount(), 0);
}

}  // namespace

void WriteXlsx(const TXlsWorkbook& book, const std::string& path)
{
    // Limits for this file format are checked before the target is opened.
    book.CheckFits(TXlsFileFormat::Excel2007);
    TXlsTargetFile target(path);
    // libxlsxwriter writes to the target's temporary path; path itself serves only in messages.
    lxw_workbook* workbook = workbook_new(target.TemporaryPath().c_str());
    if (!workbook)
        throw EXlsError("Cannot create the workbook.");
    // On any exception the library's workbook is closed to release it, the exception is rethrown,
    // and Commit is never reached.
    try {
        std::vector<lxw_format*> formats;
        for (const TXlsFormat& format : book.Formats())
            formats.push_back(MakeFormat(workbook, format));
        for (int s = 0; s < book.SheetCount(); ++s) {
            const TXlsSheet& sheet = book.Sheet(s);
            lxw_worksheet* sheetTarget = workbook_add_worksheet(workbook, sheet.Name().c_str());
            if (!sheetTarget)
                throw EXlsError("Cannot add the sheet \"" + sheet.Name() + "\".");
            WriteSheet(sheetTarget, sheet, formats);
        }
    } catch (...) {
        workbook_close(workbook);
        throw;
    }
    // libxlsxwriter writes the file at close, so write errors surface here and the message adds
    // the target path.
    lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR)
        throw EXlsError(std::string(lxw_strerror(closed)) + ": " + path);
    // Reached only after a successful close.
    target.Commit();
}
