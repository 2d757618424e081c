// The Excel exporter: the cells of the laid-out pages written into an Excel 97 workbook,
// as a new file, added to an existing workbook, or into a temporary file opened at once.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class ILVXProgressHandler;
class TLVXPageSet;
class TLVXProviderDescription;
class TXlsWorkbook;

// Adds the pages to the workbook: one sheet with every page's rows one after another
// (the column titles repeated on later pages left out), or one sheet per page ("第1页"…).
// Rows beyond what a sheet holds go on in further sheets that repeat the column titles.
// A name already in the workbook gets " (2)", " (3)"… The number of sheets added;
// ELVXEngine for pages wider than a sheet.
// `taken` names sheets of a workbook the new ones join.
int LVXAddPageSheets(TXlsWorkbook& book, const TLVXPageSet& pages, bool sheetPerPage,
                     const std::vector<std::string>& taken = {},
                     ILVXProgressHandler* progress = nullptr);

// Runs "path=…; option=single|multi; type=new|append|open"; the number of pages written.
// Appending keeps every sheet of the existing workbook exactly as it was, or refuses with
// the reason before the file is touched.
// Raises ELVXEngine on a bad description or a file that cannot be read, written or opened.
int LVXWriteExcel(const TLVXPageSet& pages, const TLVXProviderDescription& description,
                  ILVXProgressHandler* progress = nullptr);

// Opens a written file with the desktop's program for it; false when that failed.
// Tests replace it to see what would be opened; an empty function restores the desktop.
using TLVXFileOpener = std::function<bool(const QString& path)>;
void SetLVXFileOpener(TLVXFileOpener opener);
