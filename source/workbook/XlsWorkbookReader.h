// Reads the worksheets of an Excel 97 (BIFF8) file back into a workbook model, so that an
// export can add sheets to a workbook that is already on disk. Standard C++ only.
//
// Kept: each worksheet's name (in order), its numbers, texts, Booleans, error values (as
// their text, such as "#DIV/0!"), the cached results of formulas, merged areas, column
// widths, custom row heights, row outline levels, gridlines, frozen rows and the fonts'
// bold, italic, underline and strike-out. Dropped: every other format, blank cells,
// formulas themselves, charts, macro sheets and other sheet kinds.
#pragma once

#include <memory>
#include <string>

#include "XlsWorkbook.h"

// The workbook comes on the heap because its sheets point back to it, so it cannot move.
// A file that is not an Excel 97 workbook, an older version, an encrypted, truncated or
// damaged file raises EXlsError with a Chinese message naming the file.
std::unique_ptr<TXlsWorkbook> ReadXlsWorkbook(const std::string& path);
