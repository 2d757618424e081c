/*
 * Turns the cell rows of laid-out pages into Excel 97 sheets and writes them as a new file, adds
 * them to an existing workbook, or saves them in a temporary folder and opens that file on the
 * desktop. LVXWriteExcel reads the description's option, type and path. LVXAddPageSheets checks
 * the column count, then feeds the pages to TSheetFiller, which writes rows, merges spans, carries
 * on into further sheets past 65,536 rows and sets column widths at the end. Appending builds the
 * new sheets in a separate workbook, named to avoid the existing sheet names, and hands it to
 * TXlsAppendTarget. Errors from the Excel library are raised again as ELVXEngine with the path in
 * the message.
 */
#include "LVXExcelWriter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "LVXPageSet.h"
#include "LVXProviderDescription.h"
#include "XlsAppendTarget.h"
#include "XlsWorkbook.h"

namespace {

using TCellRow = std::vector<TLVXResultCell>;

// One opener is shared by every export; it stays empty until SetLVXFileOpener sets it.
TLVXFileOpener& FileOpener()
{
    static TLVXFileOpener opener;
    return opener;
}

// A set opener decides alone; only an empty one falls back to the desktop's handler for the file's
// URL.
bool OpenWithDesktop(const QString& path)
{
    const TLVXFileOpener& opener = FileOpener();
    return opener ? opener(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Lowercases byte by byte, so the option and type values match in any case.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A number as the page shows it: the value, and Excel's format for its decimals.
struct TShownNumber {
    // False when the text is no number; the cell is then written as text.
    bool Valid = false;
    double Value = 0;
    std::string Format;
};

// Commas are removed and count as grouping, and the digits after the point give the decimals of
// the format: "1,234.50" gives 1234.5 with "#,##0.00", "42" gives 42 with "0", and "12 kg" is not
// Valid.
TShownNumber ParseShownNumber(const std::string& text)
{
    QString plain = QString::fromStdString(text).trimmed();
    const bool grouped = plain.contains(QLatin1Char(','));
    plain.remove(QLatin1Char(','));
    TShownNumber number;
    number.Value = plain.toDouble(&number.Valid);
    if (!number.Valid)
        return number;
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    // Counted on the trimmed text without commas: for "3.14" the point is at 1 and the size is 4,
    // so 2 decimals.
    const qsizetype decimals = point < 0 ? 0 : plain.size() - point - 1;
    std::string format = grouped ? "#,##0" : "0";
    if (decimals > 0)
        format += "." + std::string(static_cast<std::size_t>(decimals), '0');
    number.Format = format;
    return number;
}

// A row drawn with rules on the page: a table row holds more than one cell, while a title
// or a line of text spans the width alone.
bool IsTableRow(const TCellRow& row)
{
    // Covered cells lie under another cell's merge and do not count, so a single cell spanning the
    // whole row is no table row.
    return std::count_if(row.begin(), row.end(),
                         [](const TLVXResultCell& cell) { return !cell.Covered; }) > 1;
}

bool IsHeaderRow(const TCellRow& row)
{
    // Every cell is a header or lies under a merge; an empty row is never a header row.
    return !row.empty() && std::all_of(row.begin(), row.end(), [](const TLVXResultCell& cell) {
        return cell.Covered || cell.Header;
    });
}

// Compares text and spans only, not bold or alignment; rows of different lengths never match.
bool SameRow(const TCellRow& a, const TCellRow& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TLVXResultCell& x, const TLVXResultCell& y) {
                          return x.Text == y.Text && x.Covered == y.Covered &&
                                 x.RowSpan == y.RowSpan && x.ColumnSpan == y.ColumnSpan;
                      });
}

// Whether a sheet of that name is in the workbook or among the names taken elsewhere.
bool HasSheet(const TXlsWorkbook& book, const std::vector<std::string>& taken,
              const std::string& name)
{
    // Sheet names match without regard to case.
    const auto same = [&](const std::string& other) {
        return QString::fromStdString(other).compare(QString::fromStdString(name),
                                                     Qt::CaseInsensitive) == 0;
    };
    for (int i = 0; i < book.SheetCount(); ++i)
        if (same(book.Sheet(i).Name()))
            return true;
    return std::any_of(taken.begin(), taken.end(), same);
}

// With "报表" taken, the next tries are "报表 (2)", then "报表 (3)", until the name is free in both the
// workbook and taken.
TXlsSheet& AddUniqueSheet(TXlsWorkbook& book, const std::string& name,
                          const std::vector<std::string>& taken)
{
    std::string unique = name;
    for (int n = 2; HasSheet(book, taken, unique); ++n)
        unique = name + " (" + std::to_string(n) + ")";
    return book.AddSheet(unique);
}

// Fills sheets named after `name` with the pages' rows. A sheet that is full (an Excel 97
// sheet holds 65,536 rows) goes on in a further sheet, which repeats the column titles
// of the rows it continues, as the export of the table does.
class TSheetFiller {
public:
    // The constructor already adds the first sheet, so a filler that gets no rows still leaves one
    // empty sheet.
    TSheetFiller(TXlsWorkbook& book, std::string name, const std::vector<std::string>& taken)
        : Book(book), Name(std::move(name)), Taken(taken)
    {
        Begin();
    }

    // Appends the rows of a page; with skipRepeatedTitles the column titles a page
    // starts with are left out when an earlier page wrote them already.
    void AddPage(const std::vector<TCellRow>& rows, const std::vector<int>& widths,
                 bool skipRepeatedTitles)
    {
        // The first rows to write; leading header rows that match a title written earlier are
        // skipped, and the first row that fails either test stops the skipping.
        std::size_t first = 0;
        if (skipRepeatedTitles)
            while (first < rows.size() && IsHeaderRow(rows[first]) && Written(rows[first])) ++first;
        for (std::size_t r = first; r < rows.size(); ++r) {
            const bool header = IsHeaderRow(rows[r]);
            // A title over the whole width is no column title.
            const bool columnTitle = header && IsTableRow(rows[r]);
            // Column titles that follow other rows start a new table, so the titles repeated on
            // continuation sheets are replaced rather than added to.
            if (columnTitle && AfterData)
                Current.clear();  // titles after other rows head a new table
            // Consecutive column title rows build up in Current; any other row ends the run.
            AfterData = !columnTitle;
            // Checked before writing, so a sheet gets rows 0 to 65,535; Continue writes the
            // current column titles on the new sheet first, which moves NextRow on.
            if (NextRow >= MaxRows)
                Continue();
            // A vertical span is limited by the page's remaining rows and the room on the sheet:
            // with NextRow at 65,530 and 20 page rows left, a span covers at most 6 rows.
            const int left = static_cast<int>(rows.size() - r);
            WriteRow(rows, r, NextRow, std::min(left, MaxRows - NextRow));
            ++NextRow;
            if (columnTitle)
                Current.push_back(rows[r]);
            // Every header row, titles over the whole width included, is kept once so later pages
            // can skip it.
            if (header && !Written(rows[r]))
                Titles.push_back(rows[r]);
        }
        // Each column keeps the widest width any page gave it.
        Widths.resize(std::max(Widths.size(), widths.size()), 0);
        for (std::size_t c = 0; c < widths.size(); ++c) Widths[c] = std::max(Widths[c], widths[c]);
    }

    // Call after the last page: the widths go to every sheet made, continuation sheets included,
    // and a width of 0 leaves that column at its default.
    void Finish()
    {
        for (TXlsSheet* sheet : Sheets)
            for (std::size_t c = 0; c < Widths.size(); ++c)
                if (Widths[c] > 0)
                    sheet->SetColumn(static_cast<int>(c), Widths[c], false);
    }

    int SheetCount() const { return static_cast<int>(Sheets.size()); }

private:
    // Rows in one Excel 97 sheet.
    static constexpr int MaxRows = 65536;

    // A new sheet named after Name and unique against the workbook and Taken; the row count starts
    // over.
    void Begin()
    {
        Sheets.push_back(&AddUniqueSheet(Book, Name, Taken));
        NextRow = 0;
    }

    // A full sheet: the next one starts with the column titles in force.
    void Continue()
    {
        Begin();
        const std::vector<TCellRow> titles = Current;
        for (std::size_t r = 0; r < titles.size(); ++r) {
            // The rest of the title block is the room a title's vertical span may cover.
            WriteRow(titles, r, NextRow, static_cast<int>(titles.size() - r));
            ++NextRow;
        }
    }

    bool Written(const TCellRow& row) const
    {
        return std::any_of(Titles.begin(), Titles.end(),
                           [&](const TCellRow& title) { return SameRow(title, row); });
    }

    // Asks the workbook for a format index for the cell: bold for bold or header cells, Alignment
    // 1 centred, 2 right, any other value left, thin borders when framed.
    int FormatOf(const TLVXResultCell& cell, bool framed, const std::string& numberFormat)
    {
        TXlsFormat format;
        format.FontName = "宋体";
        format.FontSize = 10;
        format.Bold = cell.Bold || cell.Header;
        format.VerticalAlignment = TXlsVerticalAlignment::Centre;
        format.HorizontalAlignment = cell.Alignment == 1   ? TXlsHorizontalAlignment::Centre
                                     : cell.Alignment == 2 ? TXlsHorizontalAlignment::Right
                                                           : TXlsHorizontalAlignment::Left;
        if (framed)
            format.Border = TXlsBorderStyle::Thin;
        format.NumberFormat = numberFormat;
        return Book.AddFormat(format);
    }

    // rowsLeft: the rows from this one on that a span may cover (of the page and the sheet).
    void WriteRow(const std::vector<TCellRow>& rows, std::size_t r, int sheetRow, int rowsLeft)
    {
        // Always writes into the last sheet, the one being filled.
        TXlsSheet& sheet = *Sheets.back();
        const TCellRow& row = rows[r];
        // Only table rows get thin borders and blank cells; a title or a line of text spanning the
        // width stays without rules.
        const bool framed = IsTableRow(row);
        for (std::size_t c = 0; c < row.size(); ++c) {
            const TLVXResultCell& cell = row[c];
            if (cell.Covered)
                continue;
            const int column = static_cast<int>(c);
            int format = 0;
            // Only cells marked Number are parsed; text that does not parse is written as text.
            const TShownNumber number = cell.Number ? ParseShownNumber(cell.Text) : TShownNumber();
            if (number.Valid) {
                format = FormatOf(cell, framed, number.Format);
                sheet.WriteNumber(sheetRow, column, number.Value, format);
            } else {
                format = FormatOf(cell, framed, {});
                // Empty text is written only in framed rows, as a blank that carries the border.
                if (!cell.Text.empty())
                    sheet.WriteText(sheetRow, column, cell.Text, format);
                else if (framed)
                    sheet.WriteBlank(sheetRow, column, format);
            }
            // Spans are clamped to at least 1 and to what is left: RowSpan 3 with rowsLeft 2
            // merges 2 rows, and ColumnSpan 5 at column 6 of an 8-cell row merges columns 6 and 7.
            const int lastRow = sheetRow + std::clamp(cell.RowSpan, 1, std::max(1, rowsLeft)) - 1;
            const int lastColumn =
                column + std::clamp(cell.ColumnSpan, 1, static_cast<int>(row.size() - c)) - 1;
            if (lastRow == sheetRow && lastColumn == column)
                continue;
            // The covered cells carry the rules of the merged area.
            for (int rr = sheetRow; rr <= lastRow; ++rr)
                for (int cc = column; cc <= lastColumn; ++cc)
                    if (rr != sheetRow || cc != column)
                        sheet.WriteBlank(rr, cc, format);
            // Merged only when the cell covers more than itself; the other cells of the area were
            // written as blanks just before.
            sheet.Merge({sheetRow, column, lastRow, lastColumn});
        }
    }

    TXlsWorkbook& Book;
    std::string Name;
    // A reference: the taken names must outlive the filler.
    const std::vector<std::string>& Taken;
    std::vector<TXlsSheet*> Sheets;
    int NextRow = 0;
    std::vector<TCellRow> Titles;   // every title row written so far
    std::vector<TCellRow> Current;  // the column titles of the rows being written
    // True after any row that is not a column title; it starts false, so titles at the very start
    // join Current without clearing it.
    bool AfterData = false;
    // The widest width seen per column over all pages, applied by Finish.
    std::vector<int> Widths;
};

// Rows go on in further sheets, but an Excel 97 sheet has 256 columns and no more.
void CheckColumns(const TLVXPageSet& pages)
{
    // Every page is checked before any sheet is written, so a too-wide report adds nothing; the
    // message gives the page number counted from 1.
    constexpr std::size_t MaxColumns = 256;
    for (int i = 0; i < pages.PageCount(); ++i)
        for (const TCellRow& row : pages.PageCells(i))
            if (row.size() > MaxColumns)
                throw ELVXEngine(
                    QStringLiteral("报表第 %1 页有 %2 列，超过了 Excel 97 工作表的 %3 列")
                        .arg(i + 1)
                        .arg(row.size())
                        .arg(MaxColumns)
                        .toStdString());
}

std::string ErrorText(const QString& text)
{
    return text.toStdString();
}

// A folder of its own under the temporary folder, left in place for the program that
// opens the file.
QString TemporaryWorkbookPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // QTemporaryDir replaces the XXXXXX with random characters, so each export gets a new folder.
    QTemporaryDir folder(QDir(base).filePath(QStringLiteral("terrava-report-XXXXXX")));
    if (!folder.isValid())
        throw ELVXEngine(ErrorText(QStringLiteral("无法在 %1 中创建临时文件夹：%2")
                                       .arg(QDir::toNativeSeparators(base), folder.errorString())));
    // Kept after the function returns, because the desktop program reads the file afterwards.
    folder.setAutoRemove(false);
    return folder.filePath(QStringLiteral("报表.xls"));
}

// Library errors become ELVXEngine naming the path with native separators.
void SaveWorkbook(const TXlsWorkbook& book, const QString& path)
{
    try {
        book.Save(path.toStdString(), TXlsFileFormat::Excel97);
    } catch (const EXlsError& error) {
        throw ELVXEngine(ErrorText(
            QStringLiteral("无法写入 Excel 文件 %1：%2")
                .arg(QDir::toNativeSeparators(path), QString::fromStdString(error.what()))));
    }
}

// The user's workbook keeps every one of its records; what cannot be kept so is refused
// before the file is touched.
void AppendToWorkbook(const TLVXPageSet& pages, const QString& path, bool sheetPerPage,
                      ILVXProgressHandler* progress)
{
    const QString where = QDir::toNativeSeparators(path);
    // Optional because opening the target reads the existing file and may throw; the two catches
    // tell a refusal from a read error.
    std::optional<TXlsAppendTarget> target;
    try {
        target.emplace(path.toStdString());
    } catch (const EXlsAppendRefused& refused) {
        throw ELVXEngine(ErrorText(QStringLiteral("没有追加到 Excel 文件 %1：%2")
                                       .arg(where, QString::fromStdString(refused.what()))));
    } catch (const EXlsError& error) {
        throw ELVXEngine(ErrorText(QStringLiteral("无法读取已有的 Excel 文件 %1：%2")
                                       .arg(where, QString::fromStdString(error.what()))));
    }
    // The new sheets are built apart, with names that avoid the target's sheets, and joined to the
    // file only by Append.
    TXlsWorkbook additions;
    try {
        LVXAddPageSheets(additions, pages, sheetPerPage, target->SheetNames(), progress);
    } catch (const EXlsError& error) {
        throw ELVXEngine("无法生成 Excel 工作表：" + std::string(error.what()));
    }
    try {
        target->Append(additions);
    } catch (const EXlsAppendRefused& refused) {
        throw ELVXEngine(ErrorText(QStringLiteral("没有追加到 Excel 文件 %1：%2")
                                       .arg(where, QString::fromStdString(refused.what()))));
    } catch (const EXlsError& error) {
        throw ELVXEngine(ErrorText(QStringLiteral("无法写入 Excel 文件 %1：%2")
                                       .arg(where, QString::fromStdString(error.what()))));
    }
}

}  // namespace

// The column check comes first, so nothing is added when a page is too wide. With sheetPerPage
// each page gets its own filler, so widths and titles are not shared between pages; otherwise one
// filler runs over all pages and later pages skip column titles already written. Returns the
// sheets added, continuation sheets included.
int LVXAddPageSheets(TXlsWorkbook& book, const TLVXPageSet& pages, bool sheetPerPage,
                     const std::vector<std::string>& taken, ILVXProgressHandler* progress)
{
    CheckColumns(pages);
    if (sheetPerPage) {
        int sheets = 0;
        for (int i = 0; i < pages.PageCount(); ++i) {
            TSheetFiller filler(book, "第" + std::to_string(i + 1) + "页", taken);
            filler.AddPage(pages.PageCells(i), pages.PageColumnWidths(i), false);
            filler.Finish();
            sheets += filler.SheetCount();
            // Reported after each page: pages done out of the page count.
            if (progress)
                progress->Advance(LVXPagesWrittenStep, i + 1, pages.PageCount());
        }
        return sheets;
    }
    TSheetFiller filler(book, "报表", taken);
    for (int i = 0; i < pages.PageCount(); ++i) {
        filler.AddPage(pages.PageCells(i), pages.PageColumnWidths(i), true);
        if (progress)
            progress->Advance(LVXPagesWrittenStep, i + 1, pages.PageCount());
    }
    filler.Finish();
    return filler.SheetCount();
}

int LVXWriteExcel(const TLVXPageSet& pages, const TLVXProviderDescription& description,
                  ILVXProgressHandler* progress)
{
    // option defaults to single and type to new; both match in any case, and an error quotes the
    // value as it was given.
    const std::string option = Lower(description.Value("option", "single"));
    if (option != "single" && option != "multi")
        throw ELVXEngine("不支持的 Excel 导出选项：" + description.Value("option"));
    const std::string type = Lower(description.Value("type", "new"));
    if (type != "new" && type != "append" && type != "open")
        throw ELVXEngine("不支持的 Excel 导出类型：" + description.Value("type"));
    QString path = QString::fromStdString(description.Value("path"));
    // "open" ignores any given path and writes into a new temporary folder.
    if (type == "open")
        path = TemporaryWorkbookPath();
    else if (path.isEmpty())
        throw ELVXEngine("导出到 Excel 文件需要指定文件路径（path）");

    // Appending to a path that does not exist yet falls through and writes a new file there.
    if (type == "append" && QFileInfo::exists(path)) {
        AppendToWorkbook(pages, path, option == "multi", progress);
        // The result counts pages, not sheets.
        return pages.PageCount();
    }
    TXlsWorkbook book;
    try {
        LVXAddPageSheets(book, pages, option == "multi", {}, progress);
    } catch (const EXlsError& error) {
        throw ELVXEngine("无法生成 Excel 工作表：" + std::string(error.what()));
    }
    SaveWorkbook(book, path);
    // The file is already saved when opening fails, so it stays in the temporary folder.
    if (type == "open" && !OpenWithDesktop(path))
        throw ELVXEngine(
            ErrorText(QStringLiteral("无法打开文件 %1：没有找到能打开 Excel 文件的程序")
                          .arg(QDir::toNativeSeparators(path))));
    return pages.PageCount();
}

// An empty opener restores the desktop's handler.
void SetLVXFileOpener(TLVXFileOpener opener)
{
    FileOpener() = std::move(opener);
}
