// The Excel 97 writer and its compound file, checked by reading every file back with xlrd
// (see XlsReadBack.h), plus the workbook model's own rules.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "CompoundFile.h"
#include "LocalFiles.h"
#include "XlsReadBack.h"
#include "XlsWorkbook.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Type codes of the BIFF8 records these tests count or filter by, as they appear in the
// record_types lists that the read-back reports. DefaultXf is the XF index xlrd reports for a cell
// written without a format. A format index n returned by AddFormat reads back as XF DefaultXf + n,
// and the tests below check exactly that.
constexpr std::uint16_t FontRecord = 0x0031, PaneRecord = 0x0041, ColInfoRecord = 0x007D;
constexpr std::uint16_t MergedCellsRecord = 0x00E5, LabelSstRecord = 0x00FD;
constexpr std::uint16_t BlankRecord = 0x0201, NumberRecord = 0x0203, BoolErrRecord = 0x0205;
constexpr std::uint16_t RkRecord = 0x027E;
constexpr int DefaultXf = 15;

// Only the bare file names are collected, in whatever order the directory yields them. Callers
// either compare the count or compare against a single name, so the order never matters.
std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// What every file must satisfy whatever it holds.
void ExpectSound(const json& read)
{
    // An empty warnings list, an empty shared-string-table problems list and empty per-sheet index
    // problems are required of every saved file. SaveAndRead applies this to each workbook, and
    // the large-file test calls it directly.
    EXPECT_EQ(read.at("warnings"), json::array());
    EXPECT_EQ(read.at("sst").at("problems"), json::array());
    for (const json& sheet : read.at("sheets"))
        EXPECT_EQ(sheet.at("index_problems"), json::array()) << sheet.at("name");
}

// The cell as [row, column, kind, value, xf], or null when xlrd saw nothing there.
json CellAt(const json& sheet, int row, int column)
{
    // A linear scan that returns the first cell with that row and column. Returning null rather
    // than failing lets callers compare the whole five-element array with EXPECT_EQ and see a
    // readable mismatch when the cell is missing.
    for (const json& cell : sheet.at("cells")) {
        if (cell[0] == row && cell[1] == column)
            return cell;
    }
    return nullptr;
}

std::vector<int> CellRecordTypes(const json& sheet)
{
    // Only the five cell record types are kept, in file order. Tests can then check which record
    // each written cell became, and in what sequence, without the surrounding ROW, DBCELL and
    // format records getting in the way.
    std::vector<int> types;
    for (int type : sheet.at("record_types")) {
        if (type == RkRecord || type == NumberRecord || type == BoolErrRecord ||
            type == LabelSstRecord || type == BlankRecord)
            types.push_back(type);
    }
    return types;
}

int CountRecords(const json& sheet, int type)
{
    // Counts every record of that type in the sheet's stream. MERGEDCELLS and COLINFO use this to
    // check how many records were needed.
    const json& types = sheet.at("record_types");
    return static_cast<int>(std::count(types.begin(), types.end(), type));
}

// Each test gets a fresh temporary folder, and Path names table.xls inside it. The file does not
// exist until a test saves, which is why tests that expect failure can check that the folder stays
// empty.
struct XlsWriterTest : ::testing::Test {
    TTempFolder Folder{"terrava-xls"};
    std::string Path = Folder.File("table.xls");

    json SaveAndRead(const TXlsWorkbook& book)
    {
        // The Excel 97 format is requested explicitly. The read-back then goes through xlrd and is
        // held to ExpectSound before any test-specific check runs.
        book.Save(Path, TXlsFileFormat::Excel97);
        json read = ReadXlsBack(Path);
        ExpectSound(read);
        return read;
    }
};

// ---------------------------------------------------------------------------------------
// The compound file on its own

std::string RandomBytes(std::size_t size, unsigned seed)
{
    // Seeding the Mersenne Twister makes the bytes reproducible. When a stream comparison fails,
    // the same case regenerates the same data.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Writes the bytes in pieces of uneven sizes, as the workbook writer does.
void WriteInPieces(TCompoundFileWriter& writer, const std::string& bytes)
{
    // The piece sizes cycle through tiny, sector-sized, larger-than-sector and very large writes.
    // Writes therefore start and end at many different offsets relative to the writer's sector
    // boundaries.
    static const std::size_t pieces[] = {1, 7, 512, 4096, 100000, 3};
    for (std::size_t at = 0, i = 0; at < bytes.size(); ++i) {
        // The last piece is cut down to the bytes that remain. An empty input never enters the
        // loop, so the zero-size case makes no Write call at all.
        std::size_t size = std::min(pieces[i % 6], bytes.size() - at);
        writer.Write(bytes.data() + at, size);
        at += size;
    }
}

// The expected counts of FAT sectors and DIFAT sectors in the finished container for a stream of
// Size bytes.
struct TStreamCase {
    std::size_t Size;
    std::uint32_t FatSectors, DifatSectors;
};

TEST(CompoundFileTest, StreamsOfEverySizeComeBackWholeInASoundContainer)
{
    // 7087104 bytes is the largest stream whose FAT fits the 109 header slots.
    const TStreamCase cases[] = {{0, 1, 0},         {1, 1, 0},         {4095, 1, 0},
                                 {4096, 1, 0},      {4097, 1, 0},      {512 * 1000 + 3, 8, 0},
                                 {7087104, 109, 0}, {7087105, 110, 1}, {10500000, 162, 1},
                                 {16800000, 259, 2}};
    // Worked number: 7087104 bytes are 13842 sectors of 512 bytes. Adding 109 FAT sectors and one
    // directory sector gives 13952, which is exactly 109 × 128 FAT entries. One byte more needs a
    // 110th FAT sector, and with no header slot left for it, a DIFAT sector appears. Likewise,
    // 512000 + 3 bytes take 1001 sectors, and with the FAT and directory sectors that needs 8 FAT
    // sectors.
    for (const TStreamCase& c : cases) {
        SCOPED_TRACE("stream of " + std::to_string(c.Size) + " bytes");
        TTempFolder folder("terrava-cfb");
        std::string path = folder.File("stream.xls");
        // Using the size as the seed gives every case its own data. It also means that a stream
        // whose content is shifted or duplicated would not match by accident.
        std::string bytes = RandomBytes(c.Size, static_cast<unsigned>(c.Size));
        TCompoundFileWriter writer(path);
        WriteInPieces(writer, bytes);
        writer.Commit();

        TCompoundLayout layout = InspectCompoundFile(path);
        EXPECT_EQ(layout.Problems, std::vector<std::string>());
        EXPECT_EQ(layout.FatSectors, c.FatSectors);
        EXPECT_EQ(layout.DifatSectors, c.DifatSectors);
        // Streams shorter than 4096 bytes come back padded to 4096. Below that size the standard
        // compound format would place the stream in the mini stream, and the writer does not do
        // that.
        EXPECT_EQ(layout.StreamSize, std::max<std::size_t>(c.Size, 4096));

        // The expected stream is the random bytes followed by the zero padding the writer adds to
        // reach the 4096-byte minimum.
        std::string expected = bytes + std::string(layout.StreamSize - c.Size, '\0');
        std::string stream = ReadWorkbookStreamBack(path);
        ASSERT_EQ(stream.size(), expected.size());
        auto differ = std::mismatch(stream.begin(), stream.end(), expected.begin());
        // Printing the offset of the first differing byte shows where the writer lost or reordered
        // data, for example at a sector or piece boundary.
        EXPECT_TRUE(differ.first == stream.end()) << "differs at " << differ.first - stream.begin();
        // Only the target remains after Commit, so whatever temporary file the writer used has
        // been renamed or removed.
        EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"stream.xls"});
    }
}

TEST(CompoundFileTest, PatchRewritesBytesWrittenBefore)
{
    TTempFolder folder("terrava-cfb");
    std::string path = folder.File("patched.xls");
    // 20000 bytes span about 40 sectors, so the patches land at the start, across the first sector
    // boundary (511 to 514), and at the very end.
    std::string bytes = RandomBytes(20000, 7);
    TCompoundFileWriter writer(path);
    writer.Write(bytes.data(), bytes.size());
    // Each patch is mirrored into the expected bytes, so the final comparison checks both the
    // patched and the untouched regions.
    for (std::size_t at : {std::size_t(0), std::size_t(511), std::size_t(19996)}) {
        writer.Patch(at, "WXYZ", 4);
        bytes.replace(at, 4, "WXYZ");
    }
    // 19997 + 4 reaches one byte past the 20000 written, so the patch must be refused. The 19996
    // patch above ends exactly at the last written byte and is allowed.
    EXPECT_THROW(writer.Patch(19997, "WXYZ", 4), EXlsError);
    // Writing after patching still appends at the end, so "tail" follows the patched bytes.
    writer.Write("tail", 4);
    writer.Commit();
    EXPECT_EQ(ReadWorkbookStreamBack(path), bytes + "tail");
}

TEST(CompoundFileTest, WithoutCommitTheTargetIsUntouchedAndNothingIsLeft)
{
    TTempFolder folder("terrava-cfb");
    // An existing file with plain text contents stands in for an earlier export that an abandoned
    // write must not damage.
    std::string path = folder.File("kept.xls");
    {
        std::FILE* old = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(old);
        std::fputs("old contents", old);
        std::fclose(old);
    }
    {
        // The writer is destroyed at the end of this block without Commit being called.
        // Destruction alone must discard its work.
        TCompoundFileWriter writer(path);
        writer.Write("abandoned", 9);
        EXPECT_EQ(FilesIn(folder.Path()).size(), 2u);  // the target and the temporary file
    }
    // After the writer is gone, the temporary file has vanished and the old target still holds its
    // original bytes.
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"kept.xls"});
    EXPECT_EQ(ReadFileBytes(path), "old contents");
}

TEST(CompoundFileTest, AFolderThatDoesNotExistIsReportedWithTheSystemsReason)
{
    TTempFolder folder("terrava-cfb");
    // The subfolder is never created, so opening the writer fails at construction, before any byte
    // is written.
    std::string path = folder.File("missing/table.xls");
    try {
        TCompoundFileWriter writer(path);
        FAIL() << "no error";
    } catch (const EXlsError& error) {
        // The message must carry both the C library's text for ENOENT and the full path, so a user
        // can tell which file failed and why.
        EXPECT_NE(std::string(error.what()).find(std::strerror(ENOENT)), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

// ---------------------------------------------------------------------------------------
// Cell values

struct TNumberCase {
    double Value;
    int Record;
};

// Integers that fit in 30 signed bits, doubles whose low 34 bits are zero, and either of these
// divided by 100 when that gives back the same double all fit an RK record. Everything else needs
// a NUMBER record. For example, 536870912 is 2^29, just past the integer range, but as a double
// its low bits are zero. 1099511627776 is 2^40 for the same reason. 1e10 is neither an integer in
// range nor short enough as a double.
TEST_F(XlsWriterTest, NumbersComeBackBitForBitInTheShortestRecordThatHoldsThem)
{
    const TNumberCase cases[] = {
        {0, RkRecord},
        {42, RkRecord},
        {-7, RkRecord},
        {536870911, RkRecord},  // largest 30-bit integer
        {-536870912, RkRecord},
        {536870912, RkRecord},  // floating form: low bits zero
        {1.25, RkRecord},
        {12.34, RkRecord},  // integers divided by 100
        {0.1, RkRecord},
        {0.07, NumberRecord},  // 7 / 100.0 is not 0.07
        {1.0 / 3, NumberRecord},
        {0.123456789, NumberRecord},
        {-2.5e-7, NumberRecord},
        {1e300, NumberRecord},
        {-0.0, RkRecord},
        {1e10, NumberRecord},
        {1099511627776.0, RkRecord},
        {-1234567.89, NumberRecord},
        {5e-324, NumberRecord},
    };
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Numbers");
    // One value per row in column 0, so the read-back row index maps straight back to the case
    // index.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        sheet.WriteNumber(static_cast<int>(i), 0, cases[i].Value);

    json read = SaveAndRead(book);
    const json& back = read["sheets"][0];
    std::vector<int> expectedRecords;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Value);
        json cell = CellAt(back, static_cast<int>(i), 0);
        ASSERT_FALSE(cell.is_null());
        EXPECT_EQ(cell[2], "number");
        // Comparing bit patterns rather than values distinguishes -0.0 from 0 and catches any
        // rounding introduced by the RK ×100 form.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(cell[3].get<double>()),
                  std::bit_cast<std::uint64_t>(cases[i].Value))
            << cell[3];
        expectedRecords.push_back(cases[i].Record);
    }
    // The order of record types must match the cases row by row, which checks the choice of record
    // for every value and not only the round trip.
    EXPECT_EQ(CellRecordTypes(back), expectedRecords);
}

TEST_F(XlsWriterTest, NumbersWithoutAValueBecomeTheNumberError)
{
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Errors");
    // NaN and both infinities have no cell value in the file format. Each must come back as an
    // error cell with code 0x24, the #NUM! error, keeping the default XF.
    sheet.WriteNumber(0, 0, std::numeric_limits<double>::quiet_NaN());
    sheet.WriteNumber(0, 1, std::numeric_limits<double>::infinity());
    sheet.WriteNumber(0, 2, -std::numeric_limits<double>::infinity());
    json read = SaveAndRead(book);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(CellAt(read["sheets"][0], 0, column),
                  json({0, column, "error", 0x24, DefaultXf}));
}

TEST_F(XlsWriterTest, TextsBooleansAndFormattedBlanksComeBack)
{
    // The texts cover characters outside Latin-1, characters needing UTF-16 surrogate pairs, the
    // empty string, control characters and trailing space. Each must survive the shared string
    // table unchanged.
    const char* texts[] = {"abc", "挖方量",  "是",    "Grün über é", "😀 表 ok",
                           "",    "a\tb\nc", "Ω≈ç√∫", "𠀀𠀁",        "trailing space "};
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Text");
    TXlsFormat boxed;
    boxed.Border = TXlsBorderStyle::Thin;
    // The border format's index is used both for a boolean and for a blank, so one XF serves two
    // kinds of record.
    int format = book.AddFormat(boxed);
    for (std::size_t i = 0; i < std::size(texts); ++i)
        sheet.WriteText(static_cast<int>(i), 0, texts[i]);
    // A repeated text is stored once in the shared string table but counted twice, which the total
    // and unique counts below check.
    sheet.WriteText(0, 1, "abc");  // a second reference to the same string
    sheet.WriteBoolean(0, 2, true);
    sheet.WriteBoolean(1, 2, false, format);
    sheet.WriteBlank(2, 2, format);
    // A blank without a format is still written and reads back as a blank with the default XF.
    sheet.WriteBlank(3, 2);

    json read = SaveAndRead(book);
    const json& back = read["sheets"][0];
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(CellAt(back, static_cast<int>(i), 0), json({i, 0, "text", texts[i], DefaultXf}));
    EXPECT_EQ(CellAt(back, 0, 1), json({0, 1, "text", "abc", DefaultXf}));
    EXPECT_EQ(CellAt(back, 0, 2), json({0, 2, "bool", true, DefaultXf}));
    EXPECT_EQ(CellAt(back, 1, 2), json({1, 2, "bool", false, DefaultXf + format}));
    EXPECT_EQ(CellAt(back, 2, 2), json({2, 2, "blank", "", DefaultXf + format}));
    EXPECT_EQ(CellAt(back, 3, 2), json({3, 2, "blank", "", DefaultXf}));
    // A thin border reads back as line style 1 on the bottom edge.
    EXPECT_EQ(read["xfs"][DefaultXf + format]["border"]["bottom"], 1);
    // Worked count: the table has 10 texts plus the second "abc", giving 11 references, but only
    // 10 distinct strings.
    EXPECT_EQ(read["sst"]["total"], std::size(texts) + 1);
    EXPECT_EQ(read["sst"]["unique"], std::size(texts));
}

// ---------------------------------------------------------------------------------------
// Formats

struct TFormatCase {
    TXlsFormat Format;
    // Only the keys listed in Expected are compared. A nested object compares only its own listed
    // fields, so each case names just what it changes.
    json Expected;  // the fields of the XF that must read back so
};

// Starts from a default-constructed format and applies one lambda to it. Each case then states
// only its differences from the default.
TXlsFormat With(void (*change)(TXlsFormat&))
{
    TXlsFormat format;
    change(format);
    return format;
}

TEST_F(XlsWriterTest, FontsAlignmentsFillsBordersAndNumberFormatsComeBack)
{
    using H = TXlsHorizontalAlignment;
    using V = TXlsVerticalAlignment;
    // The default format reads back as Arial at height 200, which is 10 points in twentieths of a
    // point, with no fill and the General number format.
    const TFormatCase cases[] = {
        {TXlsFormat(),
         {{"font", {{"name", "Arial"}, {"height", 200}, {"bold", false}}},
          {"hor_align", 0},
          {"vert_align", 2},
          {"fill_rgb", nullptr},
          {"format", "General"}}},
        {With([](TXlsFormat& f) {
             f.FontName = "宋体";
             f.FontSize = 12;
             f.Bold = true;
         }),
         {{"font", {{"name", "宋体"}, {"height", 240}, {"bold", true}, {"italic", false}}}}},
        {With([](TXlsFormat& f) {
             f.FontName = "Times New Roman";
             f.FontSize = 10.5;
             f.Italic = true;
             f.Underline = true;
             f.StrikeOut = true;
         }),
         {{"font",
           {{"name", "Times New Roman"},
            {"height", 210},
            {"bold", false},
            {"italic", true},
            {"underline", true},
            {"struck_out", true}}}}},
        {With([](TXlsFormat& f) {
             f.HorizontalAlignment = H::Left;
             f.VerticalAlignment = V::Top;
         }),
         {{"hor_align", 1}, {"vert_align", 0}}},
        {With([](TXlsFormat& f) {
             f.HorizontalAlignment = H::Centre;
             f.VerticalAlignment = V::Centre;
         }),
         {{"hor_align", 2}, {"vert_align", 1}}},
        {With([](TXlsFormat& f) {
             f.HorizontalAlignment = H::Right;
             f.VerticalAlignment = V::Justify;
         }),
         {{"hor_align", 3}, {"vert_align", 3}}},
        {With([](TXlsFormat& f) { f.Fill = 0xF0F0F0; }), {{"fill_rgb", "FFFFFF"}}},
        {With([](TXlsFormat& f) { f.Fill = 0xFFFFFF; }), {{"fill_rgb", "FFFFFF"}}},
        {With([](TXlsFormat& f) { f.Fill = 0xFF9901; }), {{"fill_rgb", "FF9900"}}},
        {With([](TXlsFormat& f) { f.Fill = 0x3366FF; }), {{"fill_rgb", "3366FF"}}},
        {With([](TXlsFormat& f) { f.Fill = 0xC8C8C8; }), {{"fill_rgb", "C0C0C0"}}},
        {With([](TXlsFormat& f) { f.Fill = 0x000081; }), {{"fill_rgb", "000080"}}},
        {With([](TXlsFormat& f) {
             f.Border = TXlsBorderStyle::Thin;
             f.BorderColor = 0xC0C0C0;
         }),
         {{"border",
           {{"left", 1}, {"right", 1}, {"top", 1}, {"bottom", 1}, {"color_rgb", "C0C0C0"}}}}},
        {With([](TXlsFormat& f) {
             f.Border = TXlsBorderStyle::Medium;
             f.BorderColor = 0xC0C0C0;
         }),
         {{"border",
           {{"left", 2}, {"right", 2}, {"top", 2}, {"bottom", 2}, {"color_rgb", "C0C0C0"}}}}},
        {With([](TXlsFormat& f) {
             f.Border = TXlsBorderStyle::Thick;
             // The border colour is snapped to the palette the same way as the fill: 0xC1BFC0
             // reads back as C0C0C0.
             f.BorderColor = 0xC1BFC0;
         }),
         {{"border",
           {{"left", 5}, {"right", 5}, {"top", 5}, {"bottom", 5}, {"color_rgb", "C0C0C0"}}}}},
        {With([](TXlsFormat& f) { f.NumberFormat = "0.000"; }), {{"format", "0.000"}}},
        {With([](TXlsFormat& f) { f.NumberFormat = "#,##0.00\" m³\""; }),
         {{"format", "#,##0.00\" m³\""}}},
    };
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Formats");
    std::vector<int> formats;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Every case gets its own row holding 1.5 with that format, so the cell's XF index
        // identifies which case it tests.
        formats.push_back(book.AddFormat(cases[i].Format));
        sheet.WriteNumber(static_cast<int>(i), 0, 1.5, formats.back());
    }
    json read = SaveAndRead(book);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        json cell = CellAt(read["sheets"][0], static_cast<int>(i), 0);
        // The cell must carry exactly the XF that the format index maps to. Otherwise the field
        // checks would inspect the wrong XF.
        ASSERT_EQ(cell[4], DefaultXf + formats[i]);
        const json& xf = read["xfs"][cell[4].get<int>()];
        for (const auto& [key, value] : cases[i].Expected.items()) {
            if (value.is_object()) {
                for (const auto& [field, expected] : value.items())
                    EXPECT_EQ(xf[key][field], expected) << key << "." << field;
            } else {
                EXPECT_EQ(xf[key], value) << key;
            }
        }
    }
}

TEST_F(XlsWriterTest, EqualFontsAreWrittenOnceAndIndexFourIsSkipped)
{
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Fonts");
    TXlsFormat bold;
    bold.Bold = true;
    TXlsFormat boldFilled = bold;
    boldFilled.Fill = 0xFF0000;
    TXlsFormat italic;
    italic.Italic = true;
    TXlsFormat filled;  // the default font
    filled.Fill = 0x00FF00;
    // bold and boldFilled share a font, and filled uses the default font. Only bold and italic
    // therefore need new FONT records.
    int formats[] = {book.AddFormat(bold), book.AddFormat(boldFilled), book.AddFormat(italic),
                     book.AddFormat(filled)};
    for (int i = 0; i < 4; ++i) sheet.WriteNumber(0, i, i, formats[i]);
    json read = SaveAndRead(book);

    int fonts = 0;
    for (const auto& [type, data] : BiffRecords(ReadWorkbookStreamBack(Path)))
        fonts += type == FontRecord;
    // The four default fonts plus the two distinct new ones give 6. A duplicated bold font, or a
    // fill that produced its own font, would raise the count.
    EXPECT_EQ(fonts, 4 + 2);  // the default four, bold, italic
    EXPECT_EQ(read["xfs"][DefaultXf + formats[1]]["font"]["bold"], true);
    EXPECT_EQ(read["xfs"][DefaultXf + formats[2]]["font"]["italic"], true);
    EXPECT_EQ(read["xfs"][DefaultXf + formats[3]]["font"]["bold"], false);
}

// ---------------------------------------------------------------------------------------
// Sheet layout

TEST_F(XlsWriterTest, MergedAreasFillOneRecordAndThenAnother)
{
    // Each pair is the number of merged areas and the MERGEDCELLS records expected. With 1026
    // areas to a record, 1027 needs two records, and 2500 splits as 1026 + 1026 + 448 across
    // three.
    const std::pair<int, int> cases[] = {{1, 1}, {1026, 1}, {1027, 2}, {2500, 3}};
    TXlsWorkbook book;
    std::vector<std::vector<TXlsMergedArea>> written;
    for (auto [count, records] : cases) {
        TXlsSheet& sheet = book.AddSheet("Merged " + std::to_string(count));
        written.emplace_back();
        for (int i = 0; i < count; ++i) {
            // Rows advance by two and each area spans two rows, so the areas never overlap.
            // Columns vary, and i % 3 gives widths of one to three columns.
            TXlsMergedArea area{i * 2 % 60000, i % 200, i * 2 % 60000 + 1, i % 200 + i % 3};
            sheet.Merge(area);
            written.back().push_back(area);
        }
    }
    json read = SaveAndRead(book);
    for (std::size_t s = 0; s < std::size(cases); ++s) {
        const json& sheet = read["sheets"][s];
        EXPECT_EQ(CountRecords(sheet, MergedCellsRecord), cases[s].second) << sheet["name"];
        // The read-back lists areas as first row, last row, first column, last column, in the
        // order they were merged across all records.
        ASSERT_EQ(sheet["merged"].size(), written[s].size());
        for (std::size_t i = 0; i < written[s].size(); ++i) {
            const TXlsMergedArea& a = written[s][i];
            EXPECT_EQ(sheet["merged"][i],
                      json({a.FirstRow, a.LastRow, a.FirstColumn, a.LastColumn}));
        }
    }
}

TEST_F(XlsWriterTest, ColumnWidthsInCharacterUnitsAndHiddenColumnsAtTheDefaultWidth)
{
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Columns");
    // Widths are given in the sheet's own units and read back in 1/256 of a character. For
    // example, 64 becomes 2341. Hidden columns are stored at the default 2048, which is 8
    // characters, whatever width was asked for. Column 4, with width 0 and not hidden, must
    // produce no entry.
    sheet.SetColumn(0, 64, false);
    sheet.SetColumn(1, 100, false);
    sheet.SetColumn(2, 0, true);
    sheet.SetColumn(3, 80, true);
    sheet.SetColumn(4, 0, false);
    sheet.SetColumn(5, 70, false);
    sheet.SetColumn(6, 70, false);
    // 2000 is beyond the largest width the format holds, so it comes back capped at 65280, which
    // is 255 characters.
    sheet.SetColumn(7, 2000, false);
    sheet.WriteNumber(0, 0, 1);

    json read = SaveAndRead(book);
    const json& back = read["sheets"][0];
    json expected = {
        {"0", {{"width", 2341}, {"hidden", false}}}, {"1", {{"width", 3657}, {"hidden", false}}},
        {"2", {{"width", 2048}, {"hidden", true}}},  {"3", {{"width", 2048}, {"hidden", true}}},
        {"5", {{"width", 2560}, {"hidden", false}}}, {"6", {{"width", 2560}, {"hidden", false}}},
        {"7", {{"width", 65280}, {"hidden", false}}}};
    EXPECT_EQ(back["columns"], expected);
    // Worked count: columns 0 and 1 are separate, 2 and 3 are equal hidden neighbours, 5 and 6
    // have equal widths, and 7 is on its own, giving 5 records.
    EXPECT_EQ(CountRecords(back, ColInfoRecord), 5);  // equal neighbours share a record
    EXPECT_EQ(back["default_col_width"], 8);
}

TEST_F(XlsWriterTest, RowHeightsOutlineLevelsAndWhereSummaryRowsLie)
{
    TXlsWorkbook book;
    for (bool below : {true, false}) {
        TXlsSheet& sheet = book.AddSheet(below ? "Below" : "Above");
        // The same layout is built twice, once with summary rows below and once above, so only the
        // WSBOOL flag should differ between the two sheets.
        sheet.SetSummaryRowsBelow(below);
        sheet.SetRowHeight(0, 30);
        sheet.WriteNumber(1, 0, 1);
        // Grouping 4 to 5 inside 2 to 7 nests a second level. Rows 2, 3, 6 and 7 end at level 1,
        // and rows 4 and 5 at level 2.
        sheet.GroupRows(2, 7);
        sheet.GroupRows(4, 5);
    }
    book.AddSheet("Flat").WriteNumber(0, 0, 1);

    json read = SaveAndRead(book);
    for (int s = 0; s < 2; ++s) {
        const json& sheet = read["sheets"][s];
        SCOPED_TRACE(sheet["name"].get<std::string>());
        // A height of 30 reads back as 450 with the custom-height flag. A row given only a cell
        // keeps the default 255 and no custom flag.
        EXPECT_EQ(sheet["rows"]["0"],
                  json({{"height", 450}, {"outline_level", 0}, {"custom_height", true}}));
        EXPECT_EQ(sheet["rows"]["1"],
                  json({{"height", 255}, {"outline_level", 0}, {"custom_height", false}}));
        const int levels[] = {1, 1, 2, 2, 1, 1};
        for (int row = 2; row <= 7; ++row)
            EXPECT_EQ(sheet["rows"][std::to_string(row)]["outline_level"], levels[row - 2]) << row;
        // The third GUTS value is the deepest level plus one, so two levels give 3. The Flat
        // sheet, with no grouping, gets 0.
        EXPECT_EQ(sheet["guts"][2], 3);
        EXPECT_EQ(sheet["wsbool"].get<int>() & 0x0400, 0x0400);  // outline symbols shown
    }
    // Bit 0x40 of WSBOOL is set only on the sheet whose summary rows lie below.
    EXPECT_EQ(read["sheets"][0]["wsbool"].get<int>() & 0x40, 0x40);
    EXPECT_EQ(read["sheets"][1]["wsbool"].get<int>() & 0x40, 0);
    EXPECT_EQ(read["sheets"][2]["guts"][2], 0);
}

TEST_F(XlsWriterTest, SheetsKeepTheirNamesCellsWindowsAndFrozenRows)
{
    TXlsWorkbook book;
    // Sheet names with CJK characters and with a superscript must survive the BOUNDSHEET records.
    TXlsSheet& first = book.AddSheet("土方量");
    first.SetFrozenRows(2);
    first.SetGridlines(false);
    first.WriteText(0, 0, "挖方");
    TXlsSheet& second = book.AddSheet("填方 (m³)");
    second.WriteNumber(3, 1, 2.5);
    book.AddSheet("Sheet 3");

    json read = SaveAndRead(book);
    const json& sheets = read["sheets"];
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0]["name"], "土方量");
    EXPECT_EQ(sheets[1]["name"], "填方 (m³)");
    EXPECT_EQ(sheets[2]["name"], "Sheet 3");
    EXPECT_EQ(sheets[0]["cells"], json::array({{0, 0, "text", "挖方", DefaultXf}}));
    EXPECT_EQ(sheets[1]["cells"], json::array({{3, 1, "number", 2.5, DefaultXf}}));
    EXPECT_EQ(sheets[2]["cells"], json::array());

    EXPECT_EQ(sheets[0]["frozen_rows"], 2);
    EXPECT_EQ(sheets[1]["frozen_rows"], 0);
    // A sheet with no frozen rows must not get a PANE record at all, not just a PANE with zero
    // rows.
    EXPECT_EQ(CountRecords(sheets[1], PaneRecord), 0);
    const int window[] = {sheets[0]["window2"], sheets[1]["window2"], sheets[2]["window2"]};
    EXPECT_EQ(window[0] & 0x0002, 0);  // no gridlines
    EXPECT_EQ(window[1] & 0x0002, 0x0002);
    // Only the first sheet is selected and shown. Each other sheet must have both bits clear, or
    // more than one tab would open selected.
    EXPECT_EQ(window[0] & 0x0600, 0x0600);  // selected and shown
    EXPECT_EQ(window[1] & 0x0600, 0);
    EXPECT_EQ(window[2] & 0x0600, 0);
}

TEST_F(XlsWriterTest, DimensionsFollowTheSheetSizeEvenWhenItsEndIsEmpty)
{
    TXlsWorkbook book;
    TXlsSheet& sized = book.AddSheet("Sized");
    // The declared size sets DIMENSIONS even though only row 0 holds a cell. xlrd's nrows still
    // follows the cells actually present.
    sized.SetSize(100, 10);
    sized.WriteNumber(0, 0, 1);
    book.AddSheet("Empty");
    json read = SaveAndRead(book);
    EXPECT_EQ(read["sheets"][0]["dimensions"], json({0, 100, 0, 10}));
    EXPECT_EQ(read["sheets"][0]["nrows"], 1);
    // An empty sheet reports all-zero dimensions rather than a one-cell range.
    EXPECT_EQ(read["sheets"][1]["dimensions"], json({0, 0, 0, 0}));
}

// ---------------------------------------------------------------------------------------
// Size limits: long string tables, large and tiny files, the last row

std::string Repeated(const std::string& piece, int times)
{
    // Builds a string by repeating a UTF-8 piece, so character counts and byte counts differ for
    // non-ASCII pieces.
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

TEST_F(XlsWriterTest, ALongStringTableRunsOnInContinueRecordsWithoutLosingACharacter)
{
    std::vector<std::string> texts;
    const char* pieces[] = {"a", "土", "é", "😀"};
    for (int i = 0; i < 20000; ++i) {
        // Lengths and forms vary so that record ends fall at every place in a string.
        std::string text = std::to_string(i);
        // Only every seventh string draws from all four pieces. The rest repeat "a". Lengths cycle
        // with i % 13, so CONTINUE boundaries fall before, inside and after multibyte characters.
        for (int k = 0; k < i % 13; ++k) text += pieces[(i / 13 + k) % (i % 7 == 0 ? 4 : 1)];
        texts.push_back(text);
    }
    for (int shift = 0; shift < 4; ++shift) {
        // Each shift adds one character, moving the point where the string crosses the 8224-byte
        // record limit. A string can be stored with one byte per character, as here, or in UTF-16,
        // as with the CJK text on the next line. The emoji strings test that surrogate pairs are
        // not split between records.
        texts.push_back(Repeated("é", 10000 + shift));                   // compressed, > 8224 bytes
        texts.push_back(Repeated("挖", 6000 + shift));                   // UTF-16, > 8224 bytes
        texts.push_back(std::string(shift, 'x') + Repeated("😀", 5000));  // pairs across records
    }
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Strings");
    for (std::size_t i = 0; i < texts.size(); ++i)
        sheet.WriteText(static_cast<int>(i), 0, texts[i]);

    json read = SaveAndRead(book);
    // More than 20 CONTINUE records shows the table really spanned many records. Otherwise the
    // boundary cases would not have been reached.
    EXPECT_GT(read["sst"]["continue_records"].get<int>(), 20);
    EXPECT_EQ(read["sst"]["unique"], texts.size());
    const json& cells = read["sheets"][0]["cells"];
    ASSERT_EQ(cells.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(cells[i], json({i, 0, "text", texts[i], DefaultXf})) << "string " << i;
}

TEST_F(XlsWriterTest, AWorkbookOverSevenMegabytesNeedsTheDifatAndReadsBack)
{
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Large");
    // Each value has a seventh part plus 0.001, so it fits no RK form and needs a NUMBER record.
    // 420000 such cells push the stream past 7.5 MB and thus past the FAT that the header slots
    // alone can address.
    const int rows = 60000, columns = 7;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            sheet.WriteNumber(row, column, row + column / 7.0 + 0.001);
    }
    book.Save(Path, TXlsFileFormat::Excel97);

    TCompoundLayout layout = InspectCompoundFile(Path);
    EXPECT_EQ(layout.Problems, std::vector<std::string>());
    EXPECT_GT(layout.StreamSize, 7'500'000u);
    EXPECT_GE(layout.DifatSectors, 1u);
    // The second argument makes the read-back report cells only from that row on. The cell count
    // is therefore 3 × columns, and the last row can be checked without transferring every cell.
    json read = ReadXlsBack(Path, rows - 3);
    ExpectSound(read);
    const json& back = read["sheets"][0];
    EXPECT_EQ(back["nrows"], rows);
    ASSERT_EQ(back["cells"].size(), 3u * columns);
    for (int column = 0; column < columns; ++column)
        EXPECT_EQ(CellAt(back, rows - 1, column)[3], rows - 1 + column / 7.0 + 0.001);
}

TEST_F(XlsWriterTest, ATinyWorkbookFillsTheSmallestStreamAllowedOutsideTheMiniStream)
{
    TXlsWorkbook book;
    book.AddSheet("Tiny").WriteText(0, 0, "x");
    json read = SaveAndRead(book);
    EXPECT_EQ(read["sheets"][0]["cells"], json::array({{0, 0, "text", "x", DefaultXf}}));
    TCompoundLayout layout = InspectCompoundFile(Path);
    EXPECT_EQ(layout.Problems, std::vector<std::string>());
    EXPECT_EQ(layout.StreamSize, 4096u);
    // Worked count: one header sector, eight 512-byte sectors for the 4096-byte stream, one FAT
    // sector and one directory sector make 11 sectors, or 5632 bytes.
    EXPECT_EQ(fs::file_size(Path), 512u * (1 + 8 + 1 + 1));  // header, stream, FAT, directory
}

TEST_F(XlsWriterTest, TheLastOfTheSixtyFiveThousandFiveHundredThirtySixRowsIsWritten)
{
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Full");
    sheet.WriteNumber(0, 0, 1);
    // Row 65535 and column 255 are the last cell a BIFF8 sheet can hold. The dimensions must then
    // report 65536 rows and 256 columns, one past the last index.
    sheet.WriteText(65535, 255, "last");
    json read = SaveAndRead(book);
    const json& back = read["sheets"][0];
    EXPECT_EQ(back["nrows"], 65536);
    EXPECT_EQ(back["dimensions"], json({0, 65536, 0, 256}));
    EXPECT_EQ(CellAt(back, 65535, 255), json({65535, 255, "text", "last", DefaultXf}));

    TXlsWorkbook tooLong;
    // The model accepts row 65536, so the limit is enforced only when saving. Both Save and the
    // direct BIFF8 writer must refuse it.
    tooLong.AddSheet("Over").WriteNumber(65536, 0, 1);
    std::string overPath = Folder.File("over.xls");
    EXPECT_THROW(tooLong.Save(overPath, TXlsFileFormat::Excel97), EXlsError);
    EXPECT_THROW(WriteXlsBiff8(tooLong, overPath), EXlsError);
    // The refusal happens before the target is created, so no partial file is left.
    EXPECT_FALSE(fs::exists(overPath));
}

TEST_F(XlsWriterTest, AMergedAreaBeyondTheLastRowIsRefusedBeforeTheFileIsTouched)
{
    TXlsWorkbook book;
    // The area's last row, 65536, is one past the last row. Validation must fail before any
    // compound file or temporary file is opened.
    book.AddSheet("Merged").Merge({65530, 0, 65536, 1});
    EXPECT_THROW(WriteXlsBiff8(book, Path), EXlsError);
    EXPECT_TRUE(FilesIn(Folder.Path()).empty());
}

// ---------------------------------------------------------------------------------------
// Failures while writing

TEST_F(XlsWriterTest, AnUnwritablePathRaisesTheSystemsReasonAndCreatesNothing)
{
    TXlsWorkbook book;
    book.AddSheet("Sheet").WriteNumber(0, 0, 1);
    try {
        // The folder does not exist, so the error must name ENOENT's reason. The folder check
        // afterwards confirms no temporary file was created beside it.
        book.Save(Folder.File("no such folder/table.xls"), TXlsFileFormat::Excel97);
        FAIL() << "no error";
    } catch (const EXlsError& error) {
        EXPECT_NE(std::string(error.what()).find(std::strerror(ENOENT)), std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(FilesIn(Folder.Path()).empty());
}

TEST_F(XlsWriterTest, AWriteThatFailsHalfwayKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    {
        std::FILE* old = std::fopen(Path.c_str(), "wb");
        ASSERT_TRUE(old);
        std::fputs("the previous export", old);
        std::fclose(old);
    }
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Big");
    // 20000 rows of values that need NUMBER records make a stream of a few hundred kilobytes, well
    // over the 64 KB limit the child imposes.
    for (int row = 0; row < 20000; ++row) sheet.WriteNumber(row, 0, row + 0.123456789);

    // A child whose files may not grow past 64 KB fails in the middle of the stream.
    pid_t child = fork();
    // The child ignores SIGXFSZ so that exceeding the file-size limit makes the write fail with
    // EFBIG instead of killing the process. The save must then throw an error carrying that
    // reason.
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            book.Save(Path, TXlsFileFormat::Excel97);
        } catch (const EXlsError& error) {
            // _exit skips the test framework's exit handlers and the parent's inherited state in
            // the child. The exit code tells the parent which outcome occurred.
            _exit(std::string(error.what()).find(std::strerror(EFBIG)) != std::string::npos ? 0
                                                                                            : 3);
        }
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no error, 3: an error without the system's reason";
    // After the failed save, the old contents are intact and only table.xls remains, so the
    // temporary file was removed even though writing stopped partway.
    EXPECT_EQ(ReadFileBytes(Path), "the previous export");
    EXPECT_EQ(FilesIn(Folder.Path()), std::vector<std::string>{"table.xls"});

    // The same workbook saved in the parent without the limit must succeed and replace the old
    // file. The read-back from row 19999 checks that its last value arrived.
    book.Save(Path, TXlsFileFormat::Excel97);  // without the limit it replaces the old file
    EXPECT_EQ(ReadXlsBack(Path, 19999)["sheets"][0]["cells"][0][3], 19999.123456789);
}

// ---------------------------------------------------------------------------------------
// The workbook model's own rules

TEST(XlsWorkbookTest, AnEighthGroupingLevelIsRefusedAndChangesNothing)
{
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Groups");
    // Seven nested groups over rows 5 to 10 bring them to level 7. Rows 0 to 4 get level 1 from a
    // separate group.
    for (int level = 0; level < 7; ++level) sheet.GroupRows(5, 10);
    sheet.GroupRows(0, 4);
    try {
        // Grouping 0 to 12 would raise rows 5 to 10 to level 8, so the whole call is refused.
        sheet.GroupRows(0, 12);
        FAIL() << "no error";
    } catch (const EXlsError& error) {
        EXPECT_STREQ(error.what(), "Row grouping level more than 7.");
    }
    for (int row = 0; row <= 12; ++row)
        EXPECT_EQ(sheet.RowData()[row].OutlineLevel, row <= 4 ? 1 : row <= 10 ? 7 : 0) << row;
    EXPECT_EQ(sheet.MaxRowOutlineLevel(), 7);
}

TEST(XlsWorkbookTest, EqualFormatsShareAnIndexAndDifferentOnesDoNot)
{
    TXlsWorkbook book;
    TXlsFormat bold;
    bold.Bold = true;
    TXlsFormat alsoBold;
    alsoBold.Bold = true;
    TXlsFormat boldRed = bold;
    boldRed.Fill = 0xFF0000;
    // The default format is the first one added and gets index 0. That is why index n reads back
    // as XF DefaultXf + n.
    EXPECT_EQ(book.AddFormat(TXlsFormat()), 0);
    int first = book.AddFormat(bold);
    EXPECT_EQ(book.AddFormat(alsoBold), first);
    EXPECT_NE(book.AddFormat(boldRed), first);
    // Default, bold and bold-with-fill make three entries. alsoBold matched bold and added
    // nothing.
    EXPECT_EQ(book.Formats().size(), 3u);
}

TEST_F(XlsWriterTest, AReplacedCellAndColumnsWrittenOutOfOrderReachTheFileRight)
{
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("Order");
    sheet.WriteNumber(0, 5, 5);
    sheet.WriteNumber(0, 2, 2);
    sheet.WriteText(0, 9, "nine");
    sheet.WriteNumber(0, 0, 0);
    // Writing the same cell again replaces it in place rather than adding a second cell, whether
    // the kind stays the same or changes.
    sheet.WriteNumber(0, 2, 20);  // replaces the 2
    sheet.WriteText(1, 1, "first");
    // A boolean replacing text must leave no orphan shared string behind. ExpectSound's
    // string-table checks would catch one.
    sheet.WriteBoolean(1, 1, true);  // replaces the text

    json read = SaveAndRead(book);
    const json& back = read["sheets"][0];
    EXPECT_EQ(back["cells"], json::array({{0, 0, "number", 0, DefaultXf},
                                          {0, 2, "number", 20, DefaultXf},
                                          {0, 5, "number", 5, DefaultXf},
                                          {0, 9, "text", "nine", DefaultXf},
                                          {1, 1, "bool", true, DefaultXf}}));
    // The cell records follow the columns, so DBCELL finds each row's first cell.
    EXPECT_EQ(CellRecordTypes(back),
              std::vector<int>({RkRecord, RkRecord, RkRecord, LabelSstRecord, BoolErrRecord}));
    std::vector<int> columns;
    // The model keeps each row's cells sorted by column even though they were written as 5, 2, 9
    // and 0.
    for (const TXlsCell& cell : sheet.RowData()[0].Cells) columns.push_back(cell.Column);
    EXPECT_EQ(columns, std::vector<int>({0, 2, 5, 9}));
}

// ---------------------------------------------------------------------------------------
// A second reader, when one is installed

TEST_F(XlsWriterTest, AnOfficeSuiteOpensTheFileWhenOneIsInstalled)
{
    // Skips unless the office suite's command is on the PATH, so the test passes on machines
    // without it.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soffice is not installed";
    TXlsWorkbook book;
    TXlsSheet& sheet = book.AddSheet("土方");
    sheet.WriteText(0, 0, "挖方量");
    sheet.WriteNumber(0, 1, 12.5);
    book.Save(Path, TXlsFileFormat::Excel97);
    // The CSV filter's options: field separator, text quote and character set (76, UTF-8).
    std::string command =
        "cd '" + Folder.Path().string() +
        "' && soffice --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' "
        "table.xls >/dev/null 2>&1";
    // The conversion runs inside the temporary folder, so table.csv is written beside table.xls.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The CSV must hold the CJK text and 12.5 exactly, showing that a second reader decodes both
    // the shared string and the RK number.
    EXPECT_EQ(ReadFileBytes(Folder.File("table.csv")), "挖方量,12.5\n");
}

}  // namespace
