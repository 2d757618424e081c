/*
 * Reads node elevation matrices from CSV text or a pasted block. Lines are split with a UTF-8
 * byte-order mark, CR ends and trailing blank lines dropped; each line is cut into cells by
 * spreadsheet quoting or at tabs; every cell is trimmed and checked as a typed elevation. The
 * first fault is raised as EElevationCsv with its file, line and cell. ParseElevationCsv also
 * demands exactly nodeRows lines of nodeCols cells, ReadElevationCsv loads the file within a size
 * bound first, and ParseElevationBlock lets the first line set the width.
 */
#include "ElevationCsv.h"

#include <cstring>

#include "BlankText.h"
#include "BoundedFile.h"
#include "FloatInputText.h"

EElevationCsv::EElevationCsv(const std::string& file, int line, int cell, const std::string& what)
    : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) +
                         (cell > 0 ? ":" + std::to_string(cell) : std::string()) + ": " + what),
      LineNo(line),
      CellNo(cell)
{
}

namespace {

// The cells of one line; quotes as spreadsheets write them ("" inside a quoted cell).
std::vector<std::string> SplitCells(std::string_view line, const std::string& fileName, int lineNo)
{
    std::vector<std::string> cells;
    std::string cell;
    // quoted: inside a quoted part; wasQuoted: the current cell had one, so only blanks may follow
    // its closing quote.
    bool quoted = false, wasQuoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        char ch = line[k];
        if (quoted) {
            // A doubled quote inside quotes is one quote, e.g. "a""b" gives a"b.
            if (ch == '"' && k + 1 < line.size() && line[k + 1] == '"') {
                cell += '"';
                ++k;
            } else if (ch == '"') {
                quoted = false;
            } else {
                cell += ch;
            }
        } else if (ch == ',') {
            cells.push_back(std::move(cell));
            cell.clear();
            wasQuoted = false;
        } else if (ch == '"' && IsBlankText(cell) && !wasQuoted) {
            quoted = wasQuoted = true;
            cell.clear();
        } else if (wasQuoted && ch != ' ' && ch != '\t') {
            throw EElevationCsv(fileName, lineNo, static_cast<int>(cells.size()) + 1,
                                "text after the closing quote");
        } else {
            cell += ch;
        }
    }
    // Quoted cells cannot span lines.
    if (quoted) {
        throw EElevationCsv(fileName, lineNo, static_cast<int>(cells.size()) + 1,
                            "a quote that is not closed on its line");
    }
    // The last cell is always pushed, so an empty line gives one empty cell and "1," gives two
    // cells.
    cells.push_back(std::move(cell));
    return cells;
}

// The lines of a text, without their CR LF or LF ends; blank lines at the end are what
// editors and spreadsheets leave, and go.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // With no line end left, substr takes the rest and the whole remainder is consumed.
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    while (!lines.empty() && IsBlankText(lines.back())) lines.pop_back();
    return lines;
}

// Trims each cell and checks it is an elevation.
void CheckValues(std::vector<std::string>& cells, const std::string& fileName, int lineNo)
{
    for (std::size_t j = 0; j < cells.size(); ++j) {
        std::string value(TrimBlanks(cells[j]));
        if (!IsFloatInputText(value)) {
            throw EElevationCsv(fileName, lineNo, static_cast<int>(j) + 1,
                                "\"" + value + "\" is not an elevation");
        }
        cells[j] = std::move(value);
    }
}

}  // namespace

TElevationMatrix ParseElevationCsv(std::string_view text, int nodeRows, int nodeCols,
                                   const std::string& fileName)
{
    std::vector<std::string_view> lines = SplitLines(text);

    TElevationMatrix matrix;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        int lineNo = static_cast<int>(k) + 1;
        // Raised at the first extra line, before it is parsed; rows are counted as nodeRows - 1
        // squares, e.g. 11 node lines make "a grid of 10 rows".
        if (lineNo > nodeRows) {
            throw EElevationCsv(fileName, lineNo, 0,
                                "more than the " + std::to_string(nodeRows) +
                                    " lines of a grid of " + std::to_string(nodeRows - 1) +
                                    " rows");
        }
        std::vector<std::string> cells = SplitCells(lines[k], fileName, lineNo);
        // Names the first missing or first extra cell: with nodeCols 5, three cells report cell 4
        // and seven report cell 6.
        if (static_cast<int>(cells.size()) != nodeCols) {
            throw EElevationCsv(
                fileName, lineNo, std::min(static_cast<int>(cells.size()), nodeCols) + 1,
                std::to_string(cells.size()) + " cells where a grid of " +
                    std::to_string(nodeCols - 1) + " columns has " + std::to_string(nodeCols));
        }
        CheckValues(cells, fileName, lineNo);
        matrix.push_back(std::move(cells));
    }
    // Too few lines are reported at the line after the last one read.
    if (static_cast<int>(matrix.size()) < nodeRows) {
        throw EElevationCsv(fileName, static_cast<int>(lines.size()) + 1, 0,
                            std::to_string(lines.size()) + " lines where a grid of " +
                                std::to_string(nodeRows - 1) + " rows has " +
                                std::to_string(nodeRows));
    }
    return matrix;
}

TElevationMatrix ReadElevationCsv(const std::string& fileName, int nodeRows, int nodeCols)
{
    const TBoundedFile file = ReadBoundedFile(fileName, MaxElevationCsvBytes);
    switch (file.Status) {
        case TBoundedFile::TStatus::Read:
            return ParseElevationCsv(file.Bytes, nodeRows, nodeCols, fileName);
        case TBoundedFile::TStatus::NotRegular:
            throw EElevationCsv(fileName, 0, 0, "is not a regular file");
        case TBoundedFile::TStatus::TooLarge:
            throw EElevationCsv(fileName, 0, 0,
                                "is larger than " +
                                    std::to_string(MaxElevationCsvBytes >> 20) + " MB");
        // Missing, and any status not handled above, ends in the general error after the switch.
        case TBoundedFile::TStatus::Missing:
            break;
        case TBoundedFile::TStatus::Failed:
            throw EElevationCsv(fileName, 0, 0,
                                std::string("cannot be read: ") + std::strerror(file.Error));
    }
    throw EElevationCsv(fileName, 0, 0, "cannot be read");
}

TElevationMatrix ParseElevationBlock(std::string_view text)
{
    static const std::string Name = "剪贴板";
    std::vector<std::string_view> lines = SplitLines(text);
    if (lines.empty())
        throw EElevationCsv(Name, 0, 0, "no values");
    // Decided once for the whole text: any tab makes every line split at tabs with no quote
    // handling; otherwise lines are read as CSV.
    const bool tabs = text.find('\t') != std::string_view::npos;
    TElevationMatrix matrix;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const int lineNo = static_cast<int>(k) + 1;
        std::vector<std::string> cells;
        if (tabs) {
            std::string_view line = lines[k];
            // At least one cell per line, e.g. "1\t\t2" gives "1", "" and "2".
            for (auto tab = line.find('\t');; tab = line.find('\t')) {
                cells.emplace_back(line.substr(0, tab));
                if (tab == std::string_view::npos)
                    break;
                line.remove_prefix(tab + 1);
            }
        } else {
            cells = SplitCells(lines[k], Name, lineNo);
        }
        // The first line sets the width every later line must have.
        if (k > 0 && cells.size() != matrix.front().size()) {
            throw EElevationCsv(Name, lineNo, 0,
                                std::to_string(cells.size()) + " cells where the first line has " +
                                    std::to_string(matrix.front().size()));
        }
        CheckValues(cells, Name, lineNo);
        matrix.push_back(std::move(cells));
    }
    return matrix;
}
