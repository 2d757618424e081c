#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DxfGroupCheck.h"
#include "DxfTextDecoding.h"
#include "DxfTextEncoding.h"
#include "SurveyFileError.h"
#include "ZeroLineChains.h"

namespace {

// The pieces of the zero line of neighbouring squares join into one polyline whatever
// their direction; a ring closes; where three pieces meet nothing is joined.
TEST(ZeroLineChainsTest, PiecesJoinEndToEnd)
{
    struct TCase {
        const char* Name;
        std::vector<TCadSegment> Segments;
        std::vector<std::size_t> Sizes;  // vertices of each chain, in order found
        std::vector<bool> Closed;
    };
    const double tiny = 1e-9;  // ends computed from either side of an edge
    const std::vector<TCase> cases = {
        {"reversed neighbour", {{{0, 0}, {1, 1}}, {{2, 1}, {1, 1 + tiny}}}, {3}, {false}},
        {"chain found from its middle",
         {{{1, 0}, {2, 0}}, {{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}},
         {4},
         {false}},
        {"ring",
         {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 1}}, {{0, 1}, {0, 0}}},
         {4},
         {true}},
        {"fork",
         {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{1, 0}, {1, 1}}},
         {2, 2, 2},
         {false, false, false}},
        {"apart", {{{0, 0}, {1, 0}}, {{5, 5}, {6, 5}}}, {2, 2}, {false, false}},
    };
    for (const auto& c : cases) {
        const auto chains = ChainSegments(c.Segments, 3, 1e-6);
        ASSERT_EQ(chains.size(), c.Sizes.size()) << c.Name;
        for (std::size_t k = 0; k < chains.size(); ++k) {
            EXPECT_EQ(chains[k].Points.size(), c.Sizes[k]) << c.Name;
            EXPECT_EQ(chains[k].Closed, c.Closed[k]) << c.Name;
            EXPECT_EQ(chains[k].Layer, 3);
        }
    }
    // The chain runs through the points in order.
    const auto chain =
        ChainSegments({{{1, 0}, {2, 0}}, {{0, 0}, {1, 0}}, {{3, 0}, {2, 0}}}, 0, 1e-6);
    ASSERT_EQ(chain.size(), 1u);
    std::vector<double> xs;
    for (const auto& p : chain[0].Points) xs.push_back(p.X);
    EXPECT_TRUE(xs == (std::vector<double>{0, 1, 2, 3}) || xs == (std::vector<double>{3, 2, 1, 0}))
        << xs[0] << " " << xs[1] << " " << xs[2] << " " << xs[3];
}

// Texts reach the file in the drawing's code page, GBK; what GBK lacks as an escape.
TEST(DxfTextEncoderTest, TextsInTheCodePage)
{
    struct TCase {
        std::string Utf8;
        std::string Written;
    };
    const std::vector<TCase> cases = {
        {"FG1_2 -0.35", "FG1_2 -0.35"},
        {"挖 12.5", "\xCD\xDA 12.5"},
        {"填方（m³）", "\xCC\xEE\xB7\xBD\xA3\xA8m\\U+00B3\xA3\xA9"},
        {"ก", "\\U+0E01"},  // Thai: not in GBK
        {"a\nb\tc", "a b c"},
        {"x\xFFy", "x?y"},                 // not UTF-8
        {"\xE6\x8C", "??"},                // a cut sequence
        {"\xF0\x9F\x98\x80", "\\U+FFFD"},  // beyond the basic plane
    };
    const TDxfTextEncoder encoder;
    for (const auto& c : cases) EXPECT_EQ(encoder.Encode(c.Utf8), c.Written) << c.Utf8;
}

// Names read back as UTF-8 whatever the drawing's version and code page.
TEST(DxfTextDecoderTest, NamesOfEveryCodePage)
{
    struct TCase {
        const char* Name;
        std::string Version, CodePage, Raw, Utf8;
    };
    const std::vector<TCase> cases = {
        {"GBK under ANSI_936", "AC1015", "ANSI_936", "\xB8\xDF\xB3\xCC\xB5\xE3", "高程点"},
        {"escapes", "AC1015", "ANSI_1252", "\\U+9ad8\\U+7A0B\\U+70B9-1", "高程点-1"},
        {"Big5 under ANSI_950", "AC1015", "ANSI_950", "\xB0\xAA", "高"},
        {"UTF-8 from 2007 on", "AC1021", "ANSI_936", "高程点", "高程点"},
        {"no code page, UTF-8", "AC1015", "", "高程点", "高程点"},
        {"no code page, GBK", "AC1015", "", "\xB8\xDF", "高"},
        {"a byte GBK lacks", "AC1015", "ANSI_936", "A\xFF", "A?"},
        {"ASCII", "AC1009", "ANSI_1252", "GCD", "GCD"},
        {"a broken escape stays", "AC1015", "ANSI_1252", "\\U+12", "\\U+12"},
    };
    for (const auto& c : cases) {
        TDxfTextDecoder decoder;
        decoder.SetVersion(c.Version);
        if (!c.CodePage.empty())
            decoder.SetCodePage(c.CodePage);
        EXPECT_EQ(decoder.Decode(c.Raw), c.Utf8) << c.Name;
    }
}

// A damaged file is refused at the line of its first fault, before dxflib would read
// its wrong values as 0.
TEST(DxfGroupCheckTest, DamagedFilesNameTheirLine)
{
    const std::string head = "0\nSECTION\n2\nENTITIES\n";
    struct TCase {
        const char* Name;
        std::string Bytes;
        int Line;  // 0 for the file as a whole
    };
    const std::vector<TCase> cases = {
        {"coordinate not a number", head + "0\nPOINT\n10\n1.5x\n20\n2\n0\nENDSEC\n0\nEOF\n", 8},
        {"integer not a number", head + "0\nPOINT\n70\n1.5\n0\nENDSEC\n0\nEOF\n", 8},
        {"code not a number", head + "0\nPOINT\nten\n1\n0\nEOF\n", 7},
        {"code out of range", head + "0\nPOINT\n5000\n1\n0\nEOF\n", 7},
        {"value missing", head + "0\nPOINT\n10", 7},
        {"no EOF", head + "0\nPOINT\n10\n1\n20\n2\n", 10},
        {"line too long", head + "1\n" + std::string(2000, 'x') + "\n0\nEOF\n", 6},
        {"no section", "999\ncomment\n0\nEOF\n", 4},
        {"binary", "AutoCAD Binary DXF\r\n\x1a", 0},
    };
    for (const auto& c : cases) {
        try {
            CheckDxfGroups(c.Bytes, "survey.dxf");
            ADD_FAILURE() << c.Name << " was taken";
        } catch (const ESurveyFile& e) {
            EXPECT_EQ(e.Line(), c.Line) << c.Name << ": " << e.what();
            EXPECT_EQ(e.File(), "survey.dxf") << c.Name;
        }
    }
    // Spaces around codes and values, CR LF line ends and a last empty line are DXF.
    EXPECT_NO_THROW(CheckDxfGroups(
        "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nPOINT\r\n 10\r\n 1.0E+3\r\n 0\r\nEOF\r\n\r\n",
        "survey.dxf"));
}

}  // namespace
