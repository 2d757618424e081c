/*
 * Checks that ParseElevationCsv turns spreadsheet-style text into a matrix of cell strings. That
 * text can carry a byte-order mark, CRLF line ends, quoted cells, blank cells and blanks around
 * values. Each malformed input must raise EElevationCsv, with a Line, a Cell and a message prefix
 * that locate the fault. A table of bad texts drives one parameterized test, and each text is
 * parsed as a grid of 2 rows and 3 columns. ReadElevationCsv is checked separately on a path that
 * does not exist.
 */
#include "ElevationCsv.h"

#include <gtest/gtest.h>

namespace {

TEST(ElevationCsv, ReadsWhatSpreadsheetsWrite)
{
    // Byte-order mark, CRLF, quoted cells with blanks, empty cells, a final line end.
    std::string text =
        "\xEF\xBB\xBF"
        "100.25, \"101.5\" ,102\r\n"
        ",,-3.\r\n"
        "\" 7 \",0,\"\"\r\n";
    // The cells stay text, so "-3." and empty cells pass unchanged. Blanks around a cell are
    // dropped, as are blanks inside its quotes: " 7 " becomes "7".
    TElevationMatrix m = ParseElevationCsv(text, 3, 3, "n.csv");
    TElevationMatrix expected = {{"100.25", "101.5", "102"}, {"", "", "-3."}, {"7", "0", ""}};
    EXPECT_EQ(m, expected);
}

TEST(ElevationCsv, TrailingBlankLinesAreIgnored)
{
    // Only the two data lines count as rows. The empty line and the line holding one blank after
    // them add none.
    EXPECT_EQ(ParseElevationCsv("1,2\n3,4\n\n \n", 2, 2, "n.csv").size(), 2u);
}

struct TBadCsv {
    const char* Name;
    const char* Text;
    int Line, Cell;
    const char* Says;
    friend void PrintTo(const TBadCsv& bad, std::ostream* out) { *out << bad.Name; }
};

// Every case is parsed as 2 rows by 3 columns. A Cell of 0 marks a fault in the line count rather
// than in one cell. Says is a fragment that the message must contain.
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
        // The expected prefix for TooFewCells is "site.csv:2:3: ". When Cell is 0 the cell part is
        // left out, so TooFewLines expects "site.csv:2: ".
        std::string place = "site.csv:" + std::to_string(bad.Line) +
                            (bad.Cell ? ":" + std::to_string(bad.Cell) : "") + ": ";
        // rfind from position 0 can only match at the very start, so this is a prefix test.
        EXPECT_EQ(std::string(e.what()).rfind(place, 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find(bad.Says), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadElevationCsvTest, ::testing::ValuesIn(BadCsvCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ElevationCsv, MissingFileSaysSo)
{
    try {
        // The whole message is compared exactly: a missing file gives only the path and the
        // reason, with no line or cell.
        ReadElevationCsv("/nonexistent/n.csv", 2, 2);
        FAIL() << "read a missing file";
    } catch (const EElevationCsv& e) {
        EXPECT_STREQ(e.what(), "/nonexistent/n.csv: cannot be read");
    }
}

}  // namespace
