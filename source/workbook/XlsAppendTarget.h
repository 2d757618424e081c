// Adds sheets to an Excel 97 workbook on disk without losing anything of it: the user's
// sheets keep every record as it is (formulas, formats, fonts, borders, merged cells,
// charts and all), the workbook globals gain only the new sheets' fonts, formats, cell
// styles and sheet entries, and the file's other streams (document properties) are copied.
// What cannot be kept so is refused before anything is written. Standard C++ only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XlsWorkbook.h"

// The workbook cannot take the sheets without losing some of its contents; the message
// says why, in Chinese.
class EXlsAppendRefused : public EXlsError {
public:
    using EXlsError::EXlsError;
};

class TXlsAppendTarget {
public:
    // Reads and checks the workbook. EXlsError when it cannot be read (not a workbook,
    // damaged), EXlsAppendRefused when sheets cannot be added to it without loss
    // (encrypted, macros or embedded objects, an older version).
    explicit TXlsAppendTarget(const std::string& path);

    // The names of the workbook's sheets, in order, for new names not to repeat them.
    const std::vector<std::string>& SheetNames() const { return Names; }

    // Writes the workbook with the sheets of `additions` after its own, replacing the
    // file only once the whole new file is written. The additions' names must differ
    // from SheetNames(). EXlsAppendRefused for additions the workbook cannot take (a text
    // over 255 characters, too many cell styles), EXlsError when the file cannot be written.
    void Append(const TXlsWorkbook& additions) const;

private:
    struct TRecord {
        std::uint16_t Type = 0;
        std::size_t Offset = 0;  // of the record's header in the stream
        std::size_t Size = 0;    // of its data
    };

    std::string Path;
    std::vector<std::uint8_t> Stream;  // the "Workbook" stream
    std::vector<TRecord> Globals;      // BOF to EOF
    std::size_t GlobalsEnd = 0;
    std::vector<std::string> Names;
    std::vector<std::pair<std::u16string, std::vector<std::uint8_t>>> OtherStreams;
};
