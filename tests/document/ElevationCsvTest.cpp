/*
 * Tests the reader for node elevations from CSV files and from a clipboard block. Each accepted
 * input becomes a matrix of trimmed text cells. Each refusal throws EElevationCsv holding a
 * 1-based line and cell, and its message starts with the source name and that place. For files the
 * caller fixes the shape; for blocks the first line sets it.
 */
#include "ElevationCsv.h"

#include <gtest/gtest.h>

#include "HostileFiles.h"
#include "LocalFiles.h"

namespace {

TEST(ElevationCsv, ReadsWhatSpreadsheetsWrite)
{
    // Byte-order mark, CRLF, quoted cells with blanks, empty cells, a final line end.
    std::string text =
        "\xEF\xBB\xBF"
        "100.25, \"101.5\" ,102\r\n"
        ",,-3.\r\n"
        "\" 7 \",0,\"\"\r\n";
    // The byte-order mark is dropped, and blanks are trimmed both outside and inside quotes. Cells
    // stay text, so "-3." is kept as written, and a quoted empty cell is an empty string.
    TElevationMatrix m = ParseElevationCsv(text, 3, 3, "n.csv");
    TElevationMatrix expected = {{"100.25", "101.5", "102"}, {"", "", "-3."}, {"7", "0", ""}};
    EXPECT_EQ(m, expected);
}

TEST(ElevationCsv, TrailingBlankLinesAreIgnored)
{
    // Of the four lines, the empty one and the blank-only one at the end are not counted, so 2
    // lines remain.
    EXPECT_EQ(ParseElevationCsv("1,2\n3,4\n\n \n", 2, 2, "n.csv").size(), 2u);
}

// A Cell of 0 marks a fault about a whole line, such as a wrong line count. PrintTo lets gtest
// print the case by its name.
struct TBadCsv {
    const char* Name;
    const char* Text;
    int Line, Cell;
    const char* Says;
    friend void PrintTo(const TBadCsv& bad, std::ostream* out) { *out << bad.Name; }
};

const TBadCsv BadCsvCases[] = {
    {"TooFewCells", "1,2,3\n4,5\n", 2, 3, "2 cells where a grid of 2 columns has 3"},
    {"TooManyCells", "1,2,3\n4,5,6,7\n", 2, 4, "4 cells"},
    {"TooFewLines", "1,2,3\n", 2, 0, "1 lines where a grid of 1 rows has 2"},
    {"TooManyLines", "1,2,3\n4,5,6\n7,8,9\n", 3, 0, "more than the 2 lines"},
    {"BlankLineInside", "1,2,3\n\n4,5,6\n", 2, 2, "1 cells"},
    {"Letters", "1,2,3\n4,abc,6\n", 2, 2, "\"abc\" is not an elevation"},
    {"Exponent", "1,2,1e3\n4,5,6\n", 1, 3, "\"1e3\""},
    {"MisplacedMinus", "1,2,3\n4,5,6-\n", 2, 3, "\"6-\""},
    {"SecondPoint", "1,2.5.1,3\n4,5,6\n", 1, 2, "\"2.5.1\""},
    {"DecimalComma", "1;2;3\n4;5;6\n", 1, 2, "1 cells"},
    {"UnclosedQuote", "1,\"2,3\n4,5,6\n", 1, 2, "not closed"},
    {"TextAfterQuote", "1,\"2\"x,3\n4,5,6\n", 1, 2, "after the closing quote"},
    {"Empty", "", 1, 0, "0 lines"},
};

class BadElevationCsvTest : public ::testing::TestWithParam<TBadCsv> {};

TEST_P(BadElevationCsvTest, NamesThePlaceOfTheFault)
{
    const TBadCsv& bad = GetParam();
    try {
        ParseElevationCsv(bad.Text, 2, 3, "site.csv");
        FAIL() << "accepted";
    } catch (const EElevationCsv& e) {
        EXPECT_EQ(e.Line(), bad.Line);
        EXPECT_EQ(e.Cell(), bad.Cell);
        // The place reads "site.csv:2:3: " when a cell is given and "site.csv:2: " when Cell is 0.
        // The rfind at position 0 tests that the message starts with it.
        std::string place = "site.csv:" + std::to_string(bad.Line) +
                            (bad.Cell ? ":" + std::to_string(bad.Cell) : "") + ": ";
        EXPECT_EQ(std::string(e.what()).rfind(place, 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find(bad.Says), std::string::npos) << e.what();
    }
}

// Case names become test names, so they must stay unique and be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Files, BadElevationCsvTest, ::testing::ValuesIn(BadCsvCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ElevationCsv, MissingFileSaysSo)
{
    try {
        // The whole message is the path followed by a fixed phrase, with no line or cell.
        ReadElevationCsv("/nonexistent/n.csv", 2, 2);
        FAIL() << "read a missing file";
    } catch (const EElevationCsv& e) {
        EXPECT_STREQ(e.what(), "/nonexistent/n.csv: cannot be read");
    }
}

TEST(ElevationCsv, OnlyRegularFilesOfBoundedSizeAreRead)
{
    TTempFolder folder("terrava-csv");
    // The limit plus one makes the oversized file just one byte too large. Checking that the list
    // is not empty keeps the loop from passing on nothing.
    const auto files = MakeHostileFiles(folder.Path(), MaxElevationCsvBytes + 1);
    ASSERT_FALSE(files.empty());
    for (const THostileFile& file : files) {
        SCOPED_TRACE(file.Name);
        try {
            ReadElevationCsv(file.Path, 2, 2);
            ADD_FAILURE() << "read";
        } catch (const EElevationCsv& e) {
            EXPECT_EQ(std::string(e.what()).rfind(file.Path + ": ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(file.Says), std::string::npos) << e.what();
        }
    }
}

// A block copied from a spreadsheet: tabs between cells, or commas when there is no tab.
TEST(ElevationBlock, ReadsTabOrCommaSeparatedRectangles)
{
    struct TCase {
        const char* Name;
        const char* Text;
        TElevationMatrix Block;
    };
    // Tabs take precedence over commas. Blanks around comma cells are trimmed, and trailing empty
    // lines are dropped, as in "Column".
    const TCase cases[] = {
        {"Tabs", "100.5\t101\r\n99\t\r\n", {{"100.5", "101"}, {"99", ""}}},
        {"Commas", "1,2,3\n4, 5 ,6", {{"1", "2", "3"}, {"4", "5", "6"}}},
        // With tabs a comma is no separator, and so no elevation either: see below.
        {"OneValue", "-2.75\n", {{"-2.75"}}},
        {"Column", "1\n2\n3\n\n", {{"1"}, {"2"}, {"3"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseElevationBlock(c.Text), c.Block) << c.Name;
}

TEST(ElevationBlock, RefusesWithThePlaceOfTheFault)
{
    struct TCase {
        const char* Name;
        const char* Text;
        int Line, Cell;
        const char* Says;
    };
    // An all-empty text has no place, so line and cell are both 0.
    const TCase cases[] = {
        {"Ragged", "1\t2\n3\n", 2, 0, "1 cells where the first line has 2"},
        {"Letters", "1\t2\n3\tx\n", 2, 2, "\"x\" is not an elevation"},
        {"CommaInsideTabs", "1,5\t2\n", 1, 1, "\"1,5\""},
        {"Empty", "\n\n", 0, 0, "no values"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ParseElevationBlock(c.Text);
            ADD_FAILURE() << "accepted";
        } catch (const EElevationCsv& e) {
            EXPECT_EQ(e.Line(), c.Line);
            EXPECT_EQ(e.Cell(), c.Cell);
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
            // Clipboard messages start with the fixed prefix 剪贴板 where file messages start with
            // the path.
            EXPECT_EQ(std::string(e.what()).rfind("剪贴板", 0), 0u) << e.what();
        }
    }
}

}  // namespace
