// Node elevations exchanged as a CSV matrix: one line per row of nodes, top row first,
// one cell per node, an empty cell for a value not entered.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A CSV file that is not the matrix it should be, with the place of the first fault.
class EElevationCsv : public std::runtime_error {
public:
    EElevationCsv(const std::string& file, int line, int cell, const std::string& what);
    int Line() const { return LineNo; }
    int Cell() const { return CellNo; }

private:
    int LineNo, CellNo;
};

// [node row - 1][node column - 1] -> the value as typed, without the blanks around it.
using TElevationMatrix = std::vector<std::vector<std::string>>;

// Reads a matrix of exactly nodeRows lines of nodeCols cells. Cells may be quoted; a
// value must pass the rule of a typed elevation (IsFloatInputText). A UTF-8 byte-order
// mark, CRLF line ends and a final line end are accepted.
TElevationMatrix ParseElevationCsv(std::string_view text, int nodeRows, int nodeCols,
                                   const std::string& fileName);
// Only a regular file of at most MaxElevationCsvBytes is read.
TElevationMatrix ReadElevationCsv(const std::string& fileName, int nodeRows, int nodeCols);

// A rectangular block of values as spreadsheets copy it: lines of cells separated by
// tabs, or by commas when the block has no tab. Every line must have as many cells as the
// first; every value must pass the rule of a typed elevation. The place of a fault is
// reported with the name "剪贴板".
TElevationMatrix ParseElevationBlock(std::string_view text);

// Far beyond the matrix of the largest grid the program computes.
inline constexpr std::uint64_t MaxElevationCsvBytes = std::uint64_t{256} << 20;
