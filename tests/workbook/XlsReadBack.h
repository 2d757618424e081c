// Reading written Excel 97 files back in tests, with a reader that owes nothing to our
// writer: xlrd, run through tests/tools/xls_dump.py by Debian's /usr/bin/python3.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

// The JSON printed by xls_dump.py for the file. When the script fails, the test fails with the
// script's error output and an exception ends it.
nlohmann::json ReadXlsBack(const std::string& path);
// The same with the cells listed only from `firstRow` on, for large sheets.
nlohmann::json ReadXlsBack(const std::string& path, int firstRow);

// What another reader script prints as JSON for the file, run the same way.
nlohmann::json RunJsonReader(const std::string& script, const std::string& path);

// The "Workbook" stream as xlrd's compound file reader returns it.
std::string ReadWorkbookStreamBack(const std::string& path);

// The records of a BIFF stream from `offset` to the next EOF: (type, data) pairs.
std::vector<std::pair<std::uint16_t, std::string>> BiffRecords(const std::string& stream,
                                                               std::size_t offset = 0);

// What the header, the FAT, the DIFAT and the directory of a compound file say, read by a
// small parser of its own, with every rule of the container the file breaks.
struct TCompoundLayout {
    std::uint32_t FatSectors = 0;
    std::uint32_t DifatSectors = 0;
    std::uint64_t StreamSize = 0;  // as the directory gives it
    std::vector<std::string> Problems;
};
TCompoundLayout InspectCompoundFile(const std::string& path);
