// The Excel 97 reader: round trips through our own writer, files built here record by record
// with what other programs write (formulas, MULRK, rich and phonetic strings, the mini stream,
// version 4 containers), an office suite's file when one is installed, and damaged files.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "HostileFiles.h"
#include "LocalFiles.h"
#include "XlsAppendTarget.h"
#include "XlsReadBack.h"
#include "XlsWorkbook.h"
#include "XlsWorkbookReader.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// ---------------------------------------------------------------------------------------
// What a workbook holds, in a form that compares with a readable difference

std::string Bits(double value)
{
    // Prints 17 significant digits plus the raw bit pattern, so any change of bits, such as -0.0
    // turning into 0.0, shows in the comparison. For example, 1.25 gives "1.25/3ff4000000000000".
    char text[64];
    std::snprintf(text, sizeof text, "%.17g/%016llx", value,
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
    return text;
}

// Blank cells are left out: the reader drops them. A hidden column's width is left out too:
// the writer gives hidden columns the default width.
json Describe(const TXlsWorkbook& book)
{
    json sheets = json::array();
    for (int s = 0; s < book.SheetCount(); ++s) {
        const TXlsSheet& sheet = book.Sheet(s);
        json cells = json::array(), heights = json::object(), levels = json::object();
        for (int row = 0; row < sheet.RowCount(); ++row) {
            const TXlsRow& data = sheet.RowData()[row];
            // A height or level of 0 is left out, so only set values are compared.
            if (data.Height)
                heights[std::to_string(row)] = data.Height;
            if (data.OutlineLevel)
                levels[std::to_string(row)] = data.OutlineLevel;
            for (const TXlsCell& cell : data.Cells) {
                // Of the format, only the four style flags are compared, spelled as letters such
                // as "BI".
                const TXlsFormat& format = book.Formats()[cell.Format];
                std::string style = std::string(format.Bold ? "B" : "") +
                                    (format.Italic ? "I" : "") + (format.Underline ? "U" : "") +
                                    (format.StrikeOut ? "S" : "");
                // Cells of other kinds fall through and are not listed.
                if (cell.Kind == TXlsCellKind::Number)
                    cells.push_back({row, cell.Column, Bits(cell.Number), style});
                else if (cell.Kind == TXlsCellKind::Text)
                    cells.push_back({row, cell.Column, book.Strings()[cell.Text], style});
                else if (cell.Kind == TXlsCellKind::Boolean)
                    cells.push_back({row, cell.Column, cell.Boolean, style});
            }
        }
        json columns = json::object();
        for (int c = 0; c < sheet.ColumnCount(); ++c) {
            const TXlsColumn& column = sheet.ColumnData()[c];
            // A hidden column shows as "hidden" whatever its width.
            if (column.Hidden)
                columns[std::to_string(c)] = "hidden";
            else if (column.Width)
                columns[std::to_string(c)] = column.Width;
        }
        json merged = json::array();
        for (const TXlsMergedArea& a : sheet.MergedAreas())
            merged.push_back({a.FirstRow, a.FirstColumn, a.LastRow, a.LastColumn});
        sheets.push_back({{"name", sheet.Name()},
                          {"size", {sheet.RowCount(), sheet.ColumnCount()}},
                          {"cells", cells},
                          {"columns", columns},
                          {"heights", heights},
                          {"levels", levels},
                          {"merged", merged},
                          {"gridlines", sheet.ShowsGridlines()},
                          {"frozen", sheet.FrozenRowCount()},
                          {"summary_below", sheet.HasSummaryRowsBelow()}});
    }
    return sheets;
}

std::string Repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // ASSERT_TRUE returns from this void function on failure, so nothing is written then.
    ASSERT_TRUE(file) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

struct XlsWorkbookReaderTest : ::testing::Test {
    // Each test gets a fresh folder. Tests that try many cases overwrite Path again and again.
    TTempFolder Folder{"terrava-xlsread"};
    std::string Path = Folder.File("book.xls");

    // Writes the book, reads it back and expects the same contents.
    std::unique_ptr<TXlsWorkbook> RoundTrip(const TXlsWorkbook& book)
    {
        book.Save(Path, TXlsFileFormat::Excel97);
        std::unique_ptr<TXlsWorkbook> back = ReadXlsWorkbook(Path);
        // Comparing the JSON descriptions makes a mismatch print as a readable difference.
        EXPECT_EQ(Describe(*back), Describe(book));
        return back;
    }
};

// ---------------------------------------------------------------------------------------
// Round trips through our writer

TEST_F(XlsWorkbookReaderTest, ValuesFormatsAndLayoutOfSeveralSheetsComeBack)
{
    // The values include ones just inside and just outside ±2^29, negative zero, the smallest
    // subnormal and very large magnitudes, checked bit for bit through Bits.
    const double numbers[] = {0,    42,      -7,        536870911,   -536870912,
                              1.25, 12.34,   0.1,       0.07,        1.0 / 3,
                              -0.0, 1e300,   5e-324,    -1234567.89, 1099511627776.0,
                              1e10, -2.5e-7, 536870912, 0.123456789, 65535.5};
    // The texts include an empty string, control characters, characters outside the Basic
    // Multilingual Plane, and accented Latin.
    const char* texts[] = {"abc", "挖方量", "", "a\tb\nc", "😀 表 ok", "Grün über é", "𠀀𠀁"};
    TXlsWorkbook book;
    TXlsFormat bold;
    bold.Bold = true;
    TXlsFormat other;
    other.Italic = true;
    other.Underline = true;
    other.StrikeOut = true;
    const int boldFormat = book.AddFormat(bold);
    const int otherFormat = book.AddFormat(other);

    TXlsSheet& first = book.AddSheet("土方量");
    for (std::size_t i = 0; i < std::size(numbers); ++i)
        first.WriteNumber(static_cast<int>(i), 0, numbers[i], i % 3 ? 0 : boldFormat);
    for (std::size_t i = 0; i < std::size(texts); ++i)
        first.WriteText(static_cast<int>(i), 1, texts[i], i % 2 ? otherFormat : 0);
    first.WriteBoolean(0, 2, true);
    first.WriteBoolean(1, 2, false, boldFormat);
    // Describe leaves out blanks, so this formatted blank only has to survive the read.
    first.WriteBlank(2, 2, boldFormat);
    first.WriteText(0, 255, "last column");
    first.Merge({0, 3, 1, 5});
    first.Merge({10, 0, 12, 0});
    first.SetColumn(0, 100, false);
    first.SetColumn(1, 64, false);
    // A hidden column of width 0 shows as "hidden".
    first.SetColumn(2, 0, true);
    first.SetColumn(4, 1785, false);
    first.SetRowHeight(0, 30);
    first.SetRowHeight(3, 545);
    // The second group lies inside the first, so rows 6 and 7 get a deeper outline level.
    first.GroupRows(5, 9);
    first.GroupRows(6, 7);
    first.SetFrozenRows(2);
    first.SetGridlines(false);

    TXlsSheet& second = book.AddSheet("填方 (m³)");
    second.SetSummaryRowsBelow(false);
    // The declared size goes past the written cells, and the size is part of the comparison.
    second.SetSize(100, 10);
    second.WriteNumber(99, 9, 2.5);
    book.AddSheet("空表");

    std::unique_ptr<TXlsWorkbook> back = RoundTrip(book);
    ASSERT_EQ(back->SheetCount(), 3);
    EXPECT_EQ(back->Sheet(2).Name(), "空表");
}

TEST_F(XlsWorkbookReaderTest, NumbersWithoutAValueComeBackAsTheNumberErrorText)
{
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Errors");
    sheet.WriteNumber(0, 0, std::numeric_limits<double>::quiet_NaN());
    sheet.WriteNumber(0, 1, -std::numeric_limits<double>::infinity());
    book.Save(Path, TXlsFileFormat::Excel97);
    std::unique_ptr<TXlsWorkbook> back = ReadXlsWorkbook(Path);
    // NaN and infinity come back as the text "#NUM!" without style, not as numbers.
    EXPECT_EQ(Describe(*back)[0]["cells"], json({{0, 0, "#NUM!", ""}, {0, 1, "#NUM!", ""}}));
}

TEST_F(XlsWorkbookReaderTest, ALongStringTableAcrossContinueRecordsComesBackWhole)
{
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Strings");
    const char* pieces[] = {"a", "土", "é", "😀"};
    int row = 0;
    for (int i = 0; i < 12000; ++i) {
        // Lengths and forms vary so that record ends fall at every place in a string.
        std::string text = std::to_string(i);
        // i % 13 pieces are appended. Only rows with i % 7 == 0 draw from all four pieces; the
        // rest use only "a". For example, i = 14 gives "14土".
        for (int k = 0; k < i % 13; ++k) text += pieces[(i / 13 + k) % (i % 7 == 0 ? 4 : 1)];
        sheet.WriteText(row++, 0, text);
    }
    // Each shift moves where the record boundaries fall inside the long strings.
    for (int shift = 0; shift < 4; ++shift) {
        sheet.WriteText(row++, 0, Repeated("é", 10000 + shift));  // one byte each, > 8224
        sheet.WriteText(row++, 0, Repeated("挖", 6000 + shift));  // two bytes each, > 8224
        sheet.WriteText(row++, 0, std::string(shift, 'x') + Repeated("😀", 5000));
        sheet.WriteText(row++, 0, Repeated("a", 9000 + shift) + "土");  // changes form midway
    }
    RoundTrip(book);
}

TEST_F(XlsWorkbookReaderTest, AWorkbookOverSevenMegabytesWithDifatSectorsComesBack)
{
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Large");
    const int rows = 60000, columns = 7;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            sheet.WriteNumber(row, column, row + column / 7.0 + 0.001);
    }
    sheet.WriteText(rows - 1, 0, "末行");
    book.Save(Path, TXlsFileFormat::Excel97);
    std::unique_ptr<TXlsWorkbook> back = ReadXlsWorkbook(Path);
    ASSERT_EQ(back->SheetCount(), 1);
    const TXlsSheet& read = back->Sheet(0);
    ASSERT_EQ(read.RowCount(), rows);
    for (int row = 0; row < rows; ++row) {
        // Column 0 of the last row was overwritten with text, so it is checked apart.
        for (int column = row == rows - 1 ? 1 : 0; column < columns; ++column) {
            const TXlsCell* cell = read.Cell(row, column);
            ASSERT_TRUE(cell && cell->Kind == TXlsCellKind::Number) << row << ", " << column;
            // The comparison is exact: every number must come back unchanged.
            ASSERT_EQ(cell->Number, row + column / 7.0 + 0.001) << row << ", " << column;
        }
    }
    const TXlsCell* last = read.Cell(rows - 1, 0);
    ASSERT_TRUE(last && last->Kind == TXlsCellKind::Text);
    EXPECT_EQ(back->Strings()[last->Text], "末行");
    TCompoundLayout layout = InspectCompoundFile(Path);
    EXPECT_GE(layout.DifatSectors, 1u);
    EXPECT_GT(layout.StreamSize, 7'500'000u);

    // The same file with its first DIFAT sector, or a FAT sector it lists, out of range.
    const std::string bytes = ReadFileBytes(Path).value();
    // Header word 68 is the first DIFAT sector. Field 0 stands for the first slot inside that
    // sector, computed below. Each case starts from the intact bytes.
    for (std::size_t field : {std::size_t(68), std::size_t(0)}) {
        std::string damaged = bytes;
        std::size_t at = field;
        if (field == 0) {  // the first slot of the first DIFAT sector
            std::uint32_t difat;
            std::memcpy(&difat, &bytes[68], 4);
            at = 512 + std::size_t(difat) * 512;
        }
        // A sector number far past the end of the file.
        const std::uint32_t beyond = 0x00F00000;
        std::memcpy(&damaged[at], &beyond, 4);
        WriteFile(Path, damaged);
        EXPECT_THROW(ReadXlsWorkbook(Path), EXlsError) << "field at " << at;
    }
}

// ---------------------------------------------------------------------------------------
// Files as other programs write them, built here record by record

std::string Le16(std::uint32_t value)
{
    // Little-endian, low byte first.
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string Le32(std::uint32_t value)
{
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

std::string Le64(double value)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    // The bits of the double, low word first.
    return Le32(static_cast<std::uint32_t>(bits)) + Le32(static_cast<std::uint32_t>(bits >> 32));
}

// Writes UTF-16 code units little-endian, so characters outside the Basic Multilingual Plane come
// out as surrogate pairs.
std::string Wide(std::u16string_view text)
{
    std::string bytes;
    for (char16_t c : text) bytes += Le16(c);
    return bytes;
}

// BIFF records, with slots for offsets known later.
struct TBiff {
    std::string Bytes;
    // Appends the type, the 16-bit data length and the data.
    void Record(std::uint16_t type, const std::string& data)
    {
        Bytes += Le16(type) + Le16(static_cast<std::uint32_t>(data.size())) + data;
    }
    // Overwrites 4 bytes at an absolute offset in Bytes, such as a sheet offset that is known only
    // later.
    void Patch32(std::size_t at, std::uint32_t value) { Bytes.replace(at, 4, Le32(value)); }
};

std::string Bof(std::uint16_t version, std::uint16_t type)
{
    return Le16(version) + Le16(type) + Le16(0x0DBB) + Le16(0x07CC) + Le32(0) + Le32(6);
}

// The row, column and XF index that begin every cell record.
std::string Cell(int row, int column, int xf)
{
    return Le16(row) + Le16(column) + Le16(xf);
}

std::string FormulaResult(int row, int column, int xf, const std::string& result)
{
    // The cell, an 8-byte cached result, option flags, a reserved word, then a 3-byte formula
    // token string.
    return Cell(row, column, xf) + result + Le16(0) + Le32(0) + Le16(3) +
           std::string("\x1E\x01\x00", 3);
}

std::string SpecialResult(std::uint8_t kind, std::uint8_t value)
{
    // An 8-byte result ending in 0xFFFF marks it as not a number; byte 0 gives the kind and byte 2
    // the value. As the expected contents show, kind 0 takes its text from a following STRING
    // record, 1 is a Boolean, 2 an error and 3 an empty text.
    return std::string{static_cast<char>(kind), 0, static_cast<char>(value), 0, 0, 0} + "\xFF\xFF";
}

// What the built workbook holds, as Describe gives it.
json ForeignWorkbookContents()
{
    // Defaults for a sheet with nothing set beyond its cells.
    auto sheet = [](const std::string& name, json size, json cells) {
        return json{{"name", name},
                    {"size", size},
                    {"cells", cells},
                    {"columns", json::object()},
                    {"heights", json::object()},
                    {"levels", json::object()},
                    {"merged", json::array()},
                    {"gridlines", true},
                    {"frozen", 0},
                    {"summary_below", true}};
    };
    json first = sheet("数据", {8, 256},  // hidden columns up to the last
                       {{0, 0, Bits(1.0 / 3), ""},
                        {0, 1, Bits(12.34), ""},
                        {0, 2, Bits(1.25), "B"},
                        {1, 0, Bits(1), ""},
                        {1, 1, Bits(-5), "B"},
                        {1, 2, Bits(0.5), ""},
                        {2, 0, "abc", "B"},
                        {2, 1, "直接的文字", ""},
                        {3, 0, true, ""},
                        {3, 1, "#DIV/0!", ""},
                        {4, 0, Bits(42.5), ""},
                        {4, 1, "结果", "B"},
                        {4, 2, true, ""},
                        {4, 3, "#N/A", ""},
                        {4, 4, "", ""},
                        {6, 0, "rich text", ""},
                        {6, 1, "汉字", ""},
                        {6, 2, "xyz挖方", ""},
                        {6, 3, "土方", ""}});
    first["columns"] = {{"1", 100}};
    for (int c = 3; c < 256; ++c) first["columns"][std::to_string(c)] = "hidden";
    first["heights"] = {{"0", 30}};
    first["levels"] = {{"1", 2}};
    first["merged"] = {{2, 4, 3, 5}};
    first["gridlines"] = false;
    first["frozen"] = 1;
    // The chart sheet "Chart1" of the stream is absent, so chart sheets must be dropped.
    return json::array({first, sheet("第二页", {1, 1}, {{0, 0, Bits(7), ""}})});
}

// A workbook as other programs write it: formulas with cached results, MULRK, LABEL, rich
// and phonetic strings, a string whose characters go on in a CONTINUE record in the other
// form, a chart inside a worksheet, a chart sheet, a bold font.
std::string ForeignWorkbookStream()
{
    TBiff b;
    b.Record(0x0809, Bof(0x0600, 0x0005));
    b.Record(0x0042, Le16(1200));
    for (int i = 0; i < 5; ++i) {
        const bool bold = i == 4;  // the fifth record is font 5: index 4 is never written
        b.Record(0x0031, Le16(200) + Le16(0) + Le16(0x7FFF) + Le16(bold ? 700 : 400) + Le16(0) +
                             std::string(4, '\0') + std::string("\x05\x00", 2) + "Arial");
    }
    for (int i = 0; i < 17; ++i)
        b.Record(0x00E0, Le16(i == 16 ? 5 : 0) + Le16(0) + Le16(i < 15 ? 0xFFF5 : 1) +
                             std::string(14, '\0'));
    std::size_t positions[3];
    const std::pair<std::u16string, int> sheets[] = {{u"数据", 0}, {u"Chart1", 2}, {u"第二页", 0}};
    for (int i = 0; i < 3; ++i) {
        // The 32-bit stream offset sits right after the 4-byte record header. Its position is kept
        // so it can be patched once the sheet's BOF is written.
        positions[i] = b.Bytes.size() + 4;
        const auto& [name, type] = sheets[i];
        // The offset, a visibility byte, the sheet type, the name length in characters and a flag
        // of 1 for 16-bit characters.
        b.Record(0x0085,
                 Le32(0) +
                     std::string{0, static_cast<char>(type), static_cast<char>(name.size()), 1} +
                     Wide(name));
    }
    // SST: "abc"; "rich text" with two runs, the second run in the CONTINUE record that
    // follows; "汉字" with a phonetic block; "xyz挖方" begun one byte each and continued in
    // two; "土方".
    std::string sst = Le32(6) + Le32(5) + Le16(3) + std::string(1, '\0') + "abc";
    // Flag 0x08 marks rich text with 2 runs. Only the first 4-byte run fits in this record; the
    // second opens the CONTINUE record.
    sst += Le16(9) + std::string("\x08", 1) + Le16(2) + "rich text" + Le32(0x00010000);
    std::string more = Le32(0x00020005);
    // Flags 0x05 mean 16-bit characters with a phonetic block, whose 6-byte size precedes the
    // text; the six bytes follow the characters.
    more += Le16(2) + std::string("\x05", 1) + Le32(6) + Wide(u"汉字") + "PHONET";
    // Five characters begin as 8-bit "xyz". The next CONTINUE opens with a flag byte of 1, so the
    // remaining two come as 16-bit units.
    more += Le16(5) + std::string("\x00", 1) + "xyz";
    std::string last = std::string("\x01", 1) + Wide(u"挖方");
    last += Le16(2) + std::string("\x01", 1) + Wide(u"土方");
    b.Record(0x00FC, sst);
    b.Record(0x003C, more);
    b.Record(0x003C, last);
    b.Record(0x000A, "");

    // The first sheet starts here, at its BOF.
    b.Patch32(positions[0], static_cast<std::uint32_t>(b.Bytes.size()));
    b.Record(0x0809, Bof(0x0600, 0x0010));
    // Dimensions: rows 0 up to 8 and columns 0 up to 6, so the sheet has 8 rows. Its 256 columns
    // come from the hidden column range below.
    b.Record(0x0200, Le32(0) + Le32(8) + Le16(0) + Le16(6) + Le16(0));
    b.Record(0x007D, Le16(1) + Le16(1) + Le16(3657) + Le16(15) + Le16(2) + Le16(0));
    b.Record(0x007D, Le16(3) + Le16(256) + Le16(2048) + Le16(15) + Le16(1) + Le16(0));
    b.Record(0x0208, Le16(0) + Le16(0) + Le16(3) + Le16(450) + Le32(0) + Le16(0x0140) + Le16(15));
    b.Record(0x0208, Le16(1) + Le16(0) + Le16(3) + Le16(255) + Le32(0) + Le16(0x0102) + Le16(15));
    // A full 8-byte number: 1/3.
    b.Record(0x0203, Cell(0, 0, 15) + Le64(1.0 / 3));
    // RK with both low flag bits set: the integer 1234 divided by 100 gives 12.34.
    b.Record(0x027E, Cell(0, 1, 15) + Le32((1234u << 2) | 3));
    b.Record(0x027E, Cell(0, 2, 16) + Le32(0x3FF40000));  // 1.25, the high bits of a double
    // MULRK on row 1, columns 0 to 2: integer 1; integer -20 >> 2 = -5 with the bold XF; then the
    // high bits of 0.5. The last word is the last column.
    b.Record(0x00BD, Le16(1) + Le16(0) + Le16(15) + Le32((1u << 2) | 2) + Le16(16) +
                         Le32(static_cast<std::uint32_t>(-20) | 2) + Le16(15) + Le32(0x3FE00000) +
                         Le16(2));
    // LABELSST with string 0, "abc", in the bold XF.
    b.Record(0x00FD, Cell(2, 0, 16) + Le32(0));
    // LABEL carries its text directly, with 16-bit characters, instead of pointing into the string
    // table.
    b.Record(0x0204, Cell(2, 1, 15) + Le16(5) + "\x01" + Wide(u"直接的文字"));
    // Value 1 with flag 0 gives the Boolean true. The next record, with flag 1, is error 7, which
    // reads as "#DIV/0!".
    b.Record(0x0205, Cell(3, 0, 15) + std::string("\x01\x00", 2));
    b.Record(0x0205, Cell(3, 1, 15) + std::string("\x07\x01", 2));
    b.Record(0x0006, FormulaResult(4, 0, 15, Le64(42.5)));
    b.Record(0x0006, FormulaResult(4, 1, 16, SpecialResult(0, 0)));
    b.Record(0x04BC, std::string(10, '\0'));  // a shared formula before the text
    // The text of the preceding formula at (4,1).
    b.Record(0x0207, Le16(2) + "\x01" + Wide(u"结果"));
    b.Record(0x0006, FormulaResult(4, 2, 15, SpecialResult(1, 1)));
    b.Record(0x0006, FormulaResult(4, 3, 15, SpecialResult(2, 0x2A)));
    b.Record(0x0006, FormulaResult(4, 4, 15, SpecialResult(3, 0)));
    // BLANK and MULBLANK cells are left out of the expected cells.
    b.Record(0x0201, Cell(5, 0, 16));
    b.Record(0x00BE, Le16(5) + Le16(1) + Le16(15) + Le16(15) + Le16(2));
    b.Record(0x0809, Bof(0x0600, 0x0020));  // a chart inside the sheet: its records are its own
    // This number belongs to the embedded chart, so no cell (5,5) may appear.
    b.Record(0x0203, Cell(5, 5, 15) + Le64(99));
    b.Record(0x000A, "");
    // Strings 1 to 4 of the table go to row 6, columns 0 to 3.
    for (int i = 0; i < 4; ++i) b.Record(0x00FD, Cell(6, i, 15) + Le32(i + 1));
    // One merged area given as first row, last row, first column, last column, which Describe
    // lists as {2, 4, 3, 5}.
    b.Record(0x00E5, Le16(1) + Le16(2) + Le16(3) + Le16(4) + Le16(5));
    // Window options that leave gridlines off. Together with the PANE record next, they give the
    // one frozen row of the expected contents.
    b.Record(0x023E, Le16(0x0008 | 0x0004 | 0x0010) + std::string(16, '\0'));
    b.Record(0x0041, Le16(0) + Le16(1) + Le16(1) + Le16(0) + Le16(2));
    b.Record(0x000A, "");

    // The chart sheet's substream; its number must not surface.
    b.Patch32(positions[1], static_cast<std::uint32_t>(b.Bytes.size()));
    b.Record(0x0809, Bof(0x0600, 0x0020));
    b.Record(0x0203, Cell(0, 0, 15) + Le64(1));
    b.Record(0x000A, "");

    // The third sheet, "第二页", holding 7 at A1.
    b.Patch32(positions[2], static_cast<std::uint32_t>(b.Bytes.size()));
    b.Record(0x0809, Bof(0x0600, 0x0010));
    b.Record(0x0203, Cell(0, 0, 15) + Le64(7));
    b.Record(0x000A, "");
    return b.Bytes;
}

// A compound file built the plain way: streams of at least 4096 bytes in sectors, shorter
// ones in the mini stream, everything in consecutive sectors, the FAT last. Entry 0 is the
// root; each entry's links to other entries are set by the caller.
struct TNode {
    std::u16string Name;
    std::uint8_t Type;  // 1 storage, 2 stream, 5 root
    std::string Data;
    std::uint32_t Left = 0xFFFFFFFF, Right = 0xFFFFFFFF, Child = 0xFFFFFFFF;
};

struct TBuilt {
    std::string Bytes;
    std::size_t SectorSize;
    std::vector<std::uint32_t> Starts;  // each entry's first sector or mini sector
    std::size_t MiniFatOffset = 0;      // in the file, when there is a mini FAT
    std::size_t DirectoryOffset = 0;
};

constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;

TBuilt BuildCompoundFile(const std::vector<TNode>& nodes, int shift)
{
    const std::size_t size = std::size_t(1) << shift;
    std::vector<std::string> sectors;
    std::vector<std::uint32_t> fat;
    auto allocate = [&](const std::string& bytes) -> std::uint32_t {
        // Empty data takes no sector, and its start becomes EndOfChain.
        if (bytes.empty())
            return EndOfChain;
        const auto start = static_cast<std::uint32_t>(sectors.size());
        const std::size_t count = (bytes.size() + size - 1) / size;
        for (std::size_t i = 0; i < count; ++i) {
            std::string sector = bytes.substr(i * size, size);
            sector.resize(size, '\0');
            sectors.push_back(sector);
            // Sectors are consecutive, so each FAT entry points to the next number and the last
            // holds EndOfChain.
            fat.push_back(i + 1 < count ? static_cast<std::uint32_t>(start + i + 1) : EndOfChain);
        }
        return start;
    };

    TBuilt built;
    built.SectorSize = size;
    built.Starts.assign(nodes.size(), EndOfChain);
    std::string mini;
    std::vector<std::uint32_t> miniFat;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const std::string& data = nodes[i].Data;
        if (nodes[i].Type != 2)
            continue;
        if (data.size() >= 4096) {
            built.Starts[i] = allocate(data);
        } else if (!data.empty()) {
            // Mini sectors are 64 bytes. For example, the 200-byte summary takes mini sectors 0 to
            // 3, and a 300-byte stream after it starts at 4 and takes 5 mini sectors.
            built.Starts[i] = static_cast<std::uint32_t>(mini.size() / 64);
            const std::size_t count = (data.size() + 63) / 64;
            for (std::size_t k = 0; k < count; ++k)
                miniFat.push_back(k + 1 < count ? built.Starts[i] + k + 1 : EndOfChain);
            mini += data + std::string(count * 64 - data.size(), '\0');
        }
    }
    // The root entry's data is the mini stream itself.
    built.Starts[0] = allocate(mini);
    std::string miniFatBytes;
    for (std::uint32_t entry : miniFat) miniFatBytes += Le32(entry);
    const std::uint32_t firstMiniFat = allocate(miniFatBytes);
    const std::size_t miniFatSector = firstMiniFat;

    std::string directory;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const TNode& node = nodes[i];
        std::string entry = Wide(node.Name);
        entry.resize(64, '\0');
        // The name length counts bytes and includes the terminator: "Workbook" gives 18.
        entry += Le16(static_cast<std::uint32_t>(2 * (node.Name.size() + 1)));
        entry += std::string{static_cast<char>(node.Type), 1};
        entry += Le32(node.Left) + Le32(node.Right) + Le32(node.Child);
        // The class ID, state bits and two timestamps, all zero.
        entry += std::string(36, '\0');
        // The root's size is the mini stream's size.
        const std::size_t streamSize = i == 0 ? mini.size() : node.Data.size();
        entry += Le32(built.Starts[i]) + Le32(static_cast<std::uint32_t>(streamSize)) + Le32(0);
        directory += entry;
    }
    const std::uint32_t firstDirectory = allocate(directory);
    const std::size_t directorySectors = (directory.size() + size - 1) / size;

    std::size_t fatSectors = 1;
    while (sectors.size() + fatSectors > fatSectors * size / 4) ++fatSectors;
    const auto firstFat = static_cast<std::uint32_t>(sectors.size());
    for (std::size_t i = 0; i < fatSectors; ++i) fat.push_back(0xFFFFFFFD);
    fat.resize(fatSectors * size / 4, 0xFFFFFFFF);
    std::string fatBytes;
    for (std::uint32_t entry : fat) fatBytes += Le32(entry);
    for (std::size_t i = 0; i < fatSectors; ++i) sectors.push_back(fatBytes.substr(i * size, size));

    std::string header = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(16, '\0');
    // Version 4 for 4096-byte sectors, version 3 otherwise; the mini sector shift is 6.
    header += Le16(0x3E) + Le16(shift == 12 ? 4 : 3) + Le16(0xFFFE) + Le16(shift) + Le16(6);
    header += std::string(6, '\0');
    // The directory sector count is written only for version 4.
    header += Le32(shift == 12 ? static_cast<std::uint32_t>(directorySectors) : 0);
    header += Le32(static_cast<std::uint32_t>(fatSectors)) + Le32(firstDirectory) + Le32(0);
    header += Le32(4096) + Le32(firstMiniFat);
    header += Le32(static_cast<std::uint32_t>((miniFatBytes.size() + size - 1) / size));
    header += Le32(EndOfChain) + Le32(0);
    // All FAT sectors are listed in the header's 109 slots; the DIFAT start of EndOfChain means
    // there are no DIFAT sectors.
    for (std::uint32_t i = 0; i < 109; ++i)
        header += Le32(i < fatSectors ? firstFat + i : 0xFFFFFFFF);
    // The header fills a whole sector, so a version 4 file has 4096 bytes before sector 0.
    header.resize(size, '\0');
    built.Bytes = header;
    for (const std::string& sector : sectors) built.Bytes += sector;
    // Sector n lies at (n+1)·size.
    if (firstMiniFat != EndOfChain)
        built.MiniFatOffset = (miniFatSector + 1) * size;
    built.DirectoryOffset = (std::size_t(firstDirectory) + 1) * size;
    return built;
}

// The root holds a summary stream, a storage of an embedded object with a "Workbook" of its
// own (never to be read) and then the workbook stream under `name`.
TBuilt BuildWorkbookFile(const std::string& stream, int shift, const std::u16string& name)
{
    std::vector<TNode> nodes(5);
    // The root's child is the storage (entry 2). Its left link is the summary and its right link
    // the workbook under `name`. Its own child is the inner "Workbook", which sits one level down
    // and must be passed over.
    nodes[0] = {u"Root Entry", 5, "", 0xFFFFFFFF, 0xFFFFFFFF, 2};
    nodes[1] = {u"\u0005SummaryInformation", 2, std::string(200, 'S')};
    nodes[2] = {u"MBD0001", 1, "", 1, 4, 3};
    nodes[3] = {u"Workbook", 2, std::string(300, '\x7F')};
    nodes[4] = {name, 2, stream};
    return BuildCompoundFile(nodes, shift);
}

struct TContainerCase {
    int Shift;
    bool Padded;  // to 4096 bytes and more, out of the mini stream
    std::u16string Name;
};

TEST_F(XlsWorkbookReaderTest, AWorkbookAsOtherProgramsWriteItComesBackFromEveryContainer)
{
    // The cases cover 512- and 4096-byte sectors, the stream in the mini stream or in sectors, a
    // name in capitals, and the name "Book".
    const TContainerCase cases[] = {{9, false, u"Workbook"},
                                    {9, true, u"Workbook"},
                                    {12, false, u"WORKBOOK"},
                                    {12, true, u"Workbook"},
                                    {9, true, u"Book"}};
    const std::string stream = ForeignWorkbookStream();
    // Unpadded, the stream must stay under the cut-off so that it lands in the mini stream.
    ASSERT_LT(stream.size(), 4096u);
    for (const TContainerCase& c : cases) {
        SCOPED_TRACE("sector shift " + std::to_string(c.Shift) + (c.Padded ? ", padded" : ""));
        // 6000 zero bytes after the last EOF push the stream past the cut-off and must be ignored.
        std::string data = c.Padded ? stream + std::string(6000, '\0') : stream;
        WriteFile(Path, BuildWorkbookFile(data, c.Shift, c.Name).Bytes);
        std::unique_ptr<TXlsWorkbook> back = ReadXlsWorkbook(Path);
        EXPECT_EQ(Describe(*back), ForeignWorkbookContents());
    }
}

TEST_F(XlsWorkbookReaderTest, WhatIsReadIsWrittenAndReadAgainUnchanged)
{
    WriteFile(Path, BuildWorkbookFile(ForeignWorkbookStream(), 9, u"Workbook").Bytes);
    std::unique_ptr<TXlsWorkbook> first = ReadXlsWorkbook(Path);
    // An export adds its sheets after the ones read.
    first->AddSheet("第3页").WriteText(0, 0, "新增");
    std::string again = Folder.File("again.xls");
    first->Save(again, TXlsFileFormat::Excel97);
    std::unique_ptr<TXlsWorkbook> second = ReadXlsWorkbook(again);
    EXPECT_EQ(Describe(*second), Describe(*first));
    // Two sheets read, since the chart sheet is dropped, plus the one added.
    EXPECT_EQ(second->SheetCount(), 3);
}

TEST_F(XlsWorkbookReaderTest, AnOfficeSuitesFileIsReadWhenOneIsInstalled)
{
    // `command -v` fails when soffice is not on the PATH, and the test is skipped.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soffice is not installed";
    // Formulas without a value are computed on loading, so the file holds their results. The
    // suite puts a workbook this small in the mini stream.
    const std::string document = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <style:style style:name="bold" style:family="table-cell">
   <style:text-properties fo:font-weight="bold" style:font-weight-asian="bold"/>
  </style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="土方量">
   <table:table-row>
    <table:table-cell table:style-name="bold" office:value-type="string"><text:p>挖方</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="1.5"><text:p>1.5</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="0.123456789"><text:p>0.12</text:p></table:table-cell>
    <table:table-cell table:formula="of:=[.B1]*2" office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>
    <table:table-cell table:formula="of:=CONCATENATE(&quot;填&quot;;&quot;方&quot;)"/>
   </table:table-row>
   <table:table-row>
    <table:table-cell table:number-columns-spanned="2" office:value-type="string"><text:p>合并</text:p></table:table-cell>
    <table:covered-table-cell/>
    <table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p></table:table-cell>
    <table:table-cell table:formula="of:=1/0"><text:p>#DIV/0!</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <table:table table:name="第二页">
   <table:table-row><table:table-cell office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell></table:table-row>
  </table:table>
 </office:spreadsheet></office:body>
</office:document>
)xml";
    WriteFile(Folder.File("suite.fods"), document);
    // Converting inside the folder puts suite.xls next to the source file.
    std::string command = "cd '" + Folder.Path().string() +
                          "' && soffice --headless --convert-to xls:'MS Excel 97' suite.fods "
                          ">/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::unique_ptr<TXlsWorkbook> book = ReadXlsWorkbook(Folder.File("suite.xls"));
    json read = Describe(*book);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]["name"], "土方量");
    EXPECT_EQ(read[1]["name"], "第二页");
    EXPECT_EQ(read[0]["cells"], json({{0, 0, "挖方", "B"},
                                      {0, 1, Bits(1.5), ""},
                                      {0, 2, Bits(0.123456789), ""},
                                      {0, 3, Bits(3), ""},
                                      {0, 4, "填方", ""},
                                      {1, 0, "合并", ""},
                                      {1, 2, Bits(1), ""},  // the suite keeps a Boolean as a number
                                      {1, 3, "#DIV/0!", ""}}));
    EXPECT_EQ(read[0]["merged"], json({{1, 0, 1, 1}}));
    EXPECT_EQ(read[1]["cells"], json({{0, 0, Bits(7), ""}}));
}

// ---------------------------------------------------------------------------------------
// Damaged and foreign files

std::uint32_t Get32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value;
    // The 4 bytes are copied as stored, in host order.
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    bytes.replace(at, 4, Le32(value));
}

// The offset in the stream of the first record of that type.
std::size_t FindRecord(const std::string& stream, std::uint16_t type)
{
    // Walks the record headers from offset 0. When the type is absent, it records a failure and
    // returns 0, which is also the offset of the first record.
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint16_t found = static_cast<std::uint8_t>(stream[at]) |
                                    (static_cast<std::uint8_t>(stream[at + 1]) << 8);
        if (found == type)
            return at;
        at += 4 + (static_cast<std::uint8_t>(stream[at + 2]) |
                   (static_cast<std::uint8_t>(stream[at + 3]) << 8));
    }
    ADD_FAILURE() << "no record " << type;
    return 0;
}

struct TDamageCase {
    const char* Name;
    std::function<void(std::string&)> Damage;
    const char* Message;  // a part of the error's text
};

// Reading a workbook and appending sheets to one both open the user's file: neither may
// block on a FIFO or read a device without end.
TEST_F(XlsWorkbookReaderTest, WhatIsNoRegularFileOrFarTooLargeIsRefusedByName)
{
    // 2^30 + 1 bytes, one byte over 1 GiB.
    const auto files = MakeHostileFiles(Folder.Path(), (std::uint64_t(1) << 30) + 1);
    ASSERT_FALSE(files.empty());
    const std::function<void(const std::string&)> openers[] = {
        [](const std::string& path) { ReadXlsWorkbook(path); },
        [](const std::string& path) { TXlsAppendTarget target(path); },
    };
    for (const THostileFile& file : files) {
        SCOPED_TRACE(file.Name);
        for (const auto& open : openers) {
            try {
                // Both ways of opening must throw EXlsError, and the message must contain the path
                // and the file's Chinese text.
                open(file.Path);
                ADD_FAILURE() << "opened";
            } catch (const EXlsError& e) {
                const std::string what = e.what();
                EXPECT_NE(what.find(file.Path), std::string::npos) << what;
                EXPECT_NE(what.find(file.Chinese), std::string::npos) << what;
            }
        }
    }
}

TEST_F(XlsWorkbookReaderTest, DamagedFilesOfOurWriterRaiseAnErrorNamingTheFile)
{
    // The writer's layout: the header, the stream from sector 0, the FAT, the directory.
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Sheet");
    for (int row = 0; row < 400; ++row) sheet.WriteNumber(row, 0, row + 0.123456789);
    sheet.WriteText(0, 1, "text");
    sheet.Merge({1, 1, 2, 2});
    book.Save(Path, TXlsFileFormat::Excel97);
    const std::string good = ReadFileBytes(Path).value();
    const std::string stream = ReadWorkbookStreamBack(Path);
    // FAT sector numbers come from header slot 76 and the first directory sector from word 48;
    // sector n lies at byte 512·(n+1).
    const std::size_t fat = 512 + std::size_t(Get32(good, 76)) * 512;
    const std::size_t directory = 512 + std::size_t(Get32(good, 48)) * 512;
    // Maps a stream offset to a file offset, valid only while the stream runs on from sector 0. A
    // record at stream offset 40 lies at file byte 552.
    auto inStream = [](std::size_t offset) { return 512 + offset; };
    const std::size_t bof = inStream(0);
    // The offsets come from the stream as the script's reader extracts it, not from the reader
    // under test.
    const std::size_t codePage = inStream(FindRecord(stream, 0x0042));
    const std::size_t boundSheet = inStream(FindRecord(stream, 0x0085));
    const std::size_t labelSst = inStream(FindRecord(stream, 0x00FD));
    const std::size_t merged = inStream(FindRecord(stream, 0x00E5));
    const std::size_t sst = inStream(FindRecord(stream, 0x00FC));

    // Each damage is applied to a fresh copy of the good bytes, and the message must contain the
    // given text and the path.
    const TDamageCase cases[] = {
        {"text file", [](std::string& f) { f = "Hello, this is no workbook at all.\n"; },
         "不是 Excel 97 工作簿"},
        {"empty file", [](std::string& f) { f.clear(); }, "不是 Excel 97 工作簿"},
        {"Excel 2007 file", [](std::string& f) { f = "PK\x03\x04" + std::string(600, 'z'); },
         "不是 Excel 97 工作簿"},
        {"truncated header", [](std::string& f) { f.resize(300); }, "已损坏"},
        {"truncated file", [](std::string& f) { f.resize(f.size() / 2); }, "已损坏"},
        {"bad byte order", [](std::string& f) { f[28] = 0; }, "已损坏"},
        {"FAT cycle", [&](std::string& f) { Put32(f, fat + 4 * 5, 2); }, "已损坏"},
        {"FAT self loop", [&](std::string& f) { Put32(f, fat + 4 * 3, 3); }, "已损坏"},
        {"sector index out of range", [&](std::string& f) { Put32(f, fat + 4 * 3, 0x00FFFF00); },
         "已损坏"},
        {"chain ends early", [&](std::string& f) { Put32(f, fat + 4 * 3, EndOfChain); }, "已损坏"},
        {"free sector in a chain", [&](std::string& f) { Put32(f, fat + 4 * 3, 0xFFFFFFFF); },
         "已损坏"},
        {"FAT sector out of range", [](std::string& f) { Put32(f, 76, 0x7FFFFFF0); }, "已损坏"},
        {"too many FAT sectors", [](std::string& f) { Put32(f, 44, 0x00FFFFFF); }, "已损坏"},
        {"directory out of range", [](std::string& f) { Put32(f, 48, 0x10000000); }, "已损坏"},
        {"directory chain cycle",
         [&](std::string& f) { Put32(f, fat + 4 * Get32(f, 48), Get32(f, 48)); }, "已损坏"},
        {"root not a root", [&](std::string& f) { f[directory + 66] = 1; }, "已损坏"},
        {"root child out of range", [&](std::string& f) { Put32(f, directory + 76, 500); },
         "已损坏"},
        {"directory tree cycle",
         [&](std::string& f) {
             Put32(f, directory + 76, 2);  // an unused entry whose left link is itself
             Put32(f, directory + 256 + 68, 2);
         },
         "已损坏"},
        {"stream larger than the file",
         [&](std::string& f) { Put32(f, directory + 128 + 120, 0x7FFFFFF0); }, "已损坏"},
        {"missing Workbook stream", [&](std::string& f) { f[directory + 128 + 14] = 'q'; },
         "不是 Excel 97 工作簿"},
        {"BOF of Excel 5", [&](std::string& f) { f.replace(bof + 4, 2, Le16(0x0500)); }, "不支持"},
        {"BOF of Excel 4", [&](std::string& f) { f.replace(bof, 2, Le16(0x0409)); }, "不支持"},
        {"no BOF", [&](std::string& f) { f.replace(bof, 2, Le16(0x0042)); },
         "不是 Excel 97 工作簿"},
        {"encrypted", [&](std::string& f) { f.replace(codePage, 2, Le16(0x002F)); }, "已加密"},
        {"sheet beyond the stream", [&](std::string& f) { Put32(f, boundSheet + 4, 0x00FFFFFF); },
         "已损坏"},
        {"sheet at the globals' BOF", [&](std::string& f) { Put32(f, boundSheet + 4, 0); },
         "已损坏"},
        {"sheet not at a BOF",
         [&](std::string& f) {
             Put32(f, boundSheet + 4, static_cast<std::uint32_t>(codePage - 512));
         },
         "已损坏"},
        {"sheet without a name", [&](std::string& f) { f[boundSheet + 10] = 0; }, "已损坏"},
        {"record beyond the stream", [&](std::string& f) { f.replace(sst + 2, 2, Le16(0xFFFF)); },
         "已损坏"},
        {"string beyond its record", [&](std::string& f) { f.replace(sst + 12, 2, Le16(0x7FFF)); },
         "已损坏"},
        {"string index out of range", [&](std::string& f) { Put32(f, labelSst + 10, 7); },
         "已损坏"},
        {"merged area upside down", [&](std::string& f) { f.replace(merged + 6, 2, Le16(9)); },
         "已损坏"},
    };
    for (const TDamageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string bytes = good;
        c.Damage(bytes);
        WriteFile(Path, bytes);
        try {
            ReadXlsWorkbook(Path);
            ADD_FAILURE() << "no error";
        } catch (const EXlsError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.Message), std::string::npos) << message;
            EXPECT_NE(message.find(Path), std::string::npos) << message;
        }
    }
    try {
        ReadXlsWorkbook(Folder.File("missing.xls"));
        ADD_FAILURE() << "no error";
    } catch (const EXlsError& error) {
        // The message for a missing file must contain the system's text for ENOENT.
        EXPECT_NE(std::string(error.what()).find(std::strerror(ENOENT)), std::string::npos)
            << error.what();
    }
    try {
        // A folder is passed as the workbook path.
        ReadXlsWorkbook(Folder.Path().string());
        ADD_FAILURE() << "no error";
    } catch (const EXlsError& error) {
        EXPECT_NE(std::string(error.what()).find("不是普通文件"), std::string::npos)
            << error.what();
    }
}

TEST_F(XlsWorkbookReaderTest, DamagedMiniStreamsRaiseAnError)
{
    const std::string stream = ForeignWorkbookStream();
    const TBuilt good = BuildWorkbookFile(stream, 9, u"Workbook");
    // Entry 4 of BuildWorkbookFile is the workbook stream, and its first mini FAT entry sits 4
    // bytes per mini sector past the mini FAT's start.
    const std::uint32_t start = good.Starts[4];  // the workbook's first mini sector
    const std::size_t entry = good.MiniFatOffset + 4 * start;
    const TDamageCase cases[] = {
        {"mini FAT cycle", [&](std::string& f) { Put32(f, entry, start); }, "已损坏"},
        {"mini sector beyond the mini stream", [&](std::string& f) { Put32(f, entry, 0x7FFF); },
         "已损坏"},
        {"mini chain ends early", [&](std::string& f) { Put32(f, entry, EndOfChain); }, "已损坏"},
        {"mini stream larger than the file",
         [&](std::string& f) { Put32(f, good.DirectoryOffset + 120, 0x7FFFFFF0); }, "已损坏"},
    };
    for (const TDamageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string bytes = good.Bytes;
        c.Damage(bytes);
        WriteFile(Path, bytes);
        try {
            ReadXlsWorkbook(Path);
            ADD_FAILURE() << "no error";
        } catch (const EXlsError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << error.what();
        }
    }
    // A stream cut inside its last record.
    WriteFile(Path, BuildWorkbookFile(stream.substr(0, stream.size() - 3), 9, u"Workbook").Bytes);
    EXPECT_THROW(ReadXlsWorkbook(Path), EXlsError);
}

// Changes a few random bytes, mostly near the start where the headers, tables and the
// first records lie, and now and then cuts the bytes short.
std::string Scramble(std::string bytes, std::mt19937& random, int round)
{
    // One to eight bytes change. Half of the positions fall in the first 700 bytes. Three changes
    // in four write a random byte; the others flip the top bit.
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes && !bytes.empty(); ++i) {
        const std::size_t at = random() % 2 ? random() % std::min<std::size_t>(bytes.size(), 700)
                                            : random() % bytes.size();
        bytes[at] = static_cast<char>(random() % 4 ? random() : bytes[at] ^ 0x80);
    }
    // Every tenth round also truncates, possibly to nothing.
    if (round % 10 == 0 && !bytes.empty())
        bytes.resize(random() % bytes.size());
    return bytes;
}

// Whatever bytes a file holds, reading it either succeeds or raises EXlsError; under the
// sanitizers this also shows that nothing is read out of bounds. The container is damaged
// in files of both kinds; the records alone in a sound container around a damaged stream.
TEST_F(XlsWorkbookReaderTest, RandomlyDamagedFilesNeverEscapeTheError)
{
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Sheet");
    for (int row = 0; row < 40; ++row) {
        sheet.WriteNumber(row, 0, row * 1.5);
        sheet.WriteText(row, 1, "行" + std::to_string(row));
    }
    sheet.Merge({0, 2, 3, 3});
    book.Save(Path, TXlsFileFormat::Excel97);
    const std::string written = ReadFileBytes(Path).value();
    const std::string stream = ForeignWorkbookStream();
    const std::string built = BuildWorkbookFile(stream, 9, u"Workbook").Bytes;
    // The damage goes to our writer's file, to the built container, or only to the BIFF stream
    // inside a sound built container.
    const std::function<std::string(std::mt19937&, int)> damages[] = {
        [&](std::mt19937& random, int round) { return Scramble(written, random, round); },
        [&](std::mt19937& random, int round) { return Scramble(built, random, round); },
        [&](std::mt19937& random, int round) {
            return BuildWorkbookFile(Scramble(stream, random, round), 9, u"Workbook").Bytes;
        },
    };
    // A fixed seed makes every run hit the same bytes, so a failing round can be repeated.
    std::mt19937 random(20261214);
    for (const auto& damage : damages) {
        int errors = 0, reads = 0;
        for (int round = 0; round < 500; ++round) {
            WriteFile(Path, damage(random, round));
            try {
                ReadXlsWorkbook(Path);
                ++reads;
            } catch (const EXlsError&) {
                ++errors;
            } catch (const std::exception& other) {
                ADD_FAILURE() << "round " << round << ": " << other.what();
            }
        }
        // Both outcomes occur, so the changes reached the parts that are checked.
        EXPECT_GT(errors, 50);
        EXPECT_GT(reads, 10);
    }
}

}  // namespace
