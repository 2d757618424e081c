#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "LocalFiles.h"

#include "SurveyDuplicates.h"
#include "SurveyPointFile.h"

namespace {

struct TLayoutCase {
    const char* Name;
    std::string Text;
    TSurveyLayout Layout;  // asked for
    TSurveyLayout Read;    // as read
    bool Header;
    const char* Encoding;
    // The second point of the file, as it must be read.
    std::string PointName, Code;
    double Easting, Northing, Elevation;
    int Line;
};

class SurveyLayoutTest : public testing::TestWithParam<TLayoutCase> {};

TEST_P(SurveyLayoutTest, ReadsEveryPointWithEastingAndNorthingInPlace)
{
    const TLayoutCase& c = GetParam();
    TSurveyPointFile file = ParseSurveyPoints(c.Text, "pts.txt", {c.Layout, false});
    EXPECT_EQ(file.Layout, c.Read);
    EXPECT_EQ(file.Header, c.Header);
    EXPECT_EQ(file.Encoding, c.Encoding);
    EXPECT_TRUE(file.Skipped.empty());
    ASSERT_EQ(file.Points.size(), 2u);
    const TSurveyPoint& p = file.Points[1];
    EXPECT_EQ(p.Name, c.PointName);
    EXPECT_EQ(p.Code, c.Code);
    EXPECT_EQ(p.Easting, c.Easting);
    EXPECT_EQ(p.Northing, c.Northing);
    EXPECT_EQ(p.Elevation, c.Elevation);
    EXPECT_EQ(p.Line, c.Line);
}

using L = TSurveyLayout;
// The Chinese layouts give Y (east) before X (north): 500123.5 is the easting throughout.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SurveyLayoutTest,
    testing::Values(
        TLayoutCase{"Cn5Comma", "P1,K1,500100,3000100,10\nP2,K2,500123.5,3000456.25,12.75\n",
                    L::Auto, L::Cn5, false, "UTF-8", "P2", "K2", 500123.5, 3000456.25, 12.75, 2},
        TLayoutCase{"Cn5EmptyCode", "P1,,500100,3000100,10\r\nP2,,500123.5,3000456.25,12.75\r\n",
                    L::Auto, L::Cn5, false, "UTF-8", "P2", "", 500123.5, 3000456.25, 12.75, 2},
        TLayoutCase{
            "Cn5HeaderBom",
            "\xEF\xBB\xBF点名,编码,Y,X,H\nP1,K1,1,2,3\n\n路边1,路边,500123.5,3000456.25,12.75\n",
            L::Auto, L::Cn5, true, "UTF-8", "路边1", "路边", 500123.5, 3000456.25, 12.75, 4},
        TLayoutCase{"Cn5Gb18030",
                    "\xB5\xE3\xC3\xFB,\xB1\xE0\xC2\xEB,Y,X,H\nP1,K1,1,2,3\n"
                    "\xBF\xD8\xD6\xC6\xB5\xE3"
                    "2,\xC2\xB7\xB1\xDF"
                    ",500123.5,3000456.25,12.75\n",
                    L::Auto, L::Cn5, true, "GB18030", "控制点2", "路边", 500123.5, 3000456.25,
                    12.75, 3},
        TLayoutCase{"Cn5Tabs", "P1\tK1\t1\t2\t3\nP2\tK2\t500123.5\t3000456.25\t12.75", L::Cn5,
                    L::Cn5, false, "UTF-8", "P2", "K2", 500123.5, 3000456.25, 12.75, 2},
        TLayoutCase{"Cn5FullWidthComma", "P1，K1，1，2，3\nP2，K2，500123.5，3000456.25，12.75\n",
                    L::Auto, L::Cn5, false, "UTF-8", "P2", "K2", 500123.5, 3000456.25, 12.75, 2},
        TLayoutCase{"Cn4Spaces", "P1  1 2 3\n  P2   500123.5  3000456.25 12.75  \n", L::Auto,
                    L::Cn4, false, "UTF-8", "P2", "", 500123.5, 3000456.25, 12.75, 2},
        TLayoutCase{"Cn4NumericNames", "1,1,2,3\n2,500123.5,3000456.25,12.75,\n", L::Auto, L::Cn4,
                    false, "UTF-8", "2", "", 500123.5, 3000456.25, 12.75, 2},
        TLayoutCase{"XyzHeader", "E,N,Z\n1,2,3\n500123.5,3000456.25,12.75\n", L::Auto, L::Xyz, true,
                    "UTF-8", "", "", 500123.5, 3000456.25, 12.75, 3},
        TLayoutCase{"XyzNoHeaderSpaces", "1 2 3\n500123.5 3000456.25 -1.5e1\n", L::Xyz, L::Xyz,
                    false, "UTF-8", "", "", 500123.5, 3000456.25, -15, 2}),
    [](const testing::TestParamInfo<TLayoutCase>& info) { return std::string(info.param.Name); });

struct TFaultCase {
    const char* Name;
    std::string Text;
    TSurveyLayout Layout;
    int Line;            // of the first fault
    std::string Field;   // named by it, empty for none
    std::string Reason;  // part of the message
};

class SurveyFaultTest : public testing::TestWithParam<TFaultCase> {};

// A bad line refuses the file with its place; skipping bad lines reads the rest and lists
// the line.
TEST_P(SurveyFaultTest, NamesFileLineAndField)
{
    const TFaultCase& c = GetParam();
    try {
        ParseSurveyPoints(c.Text, "site.csv", {c.Layout, false});
        FAIL() << "read a file with a fault";
    } catch (const ESurveyFile& e) {
        EXPECT_EQ(e.File(), "site.csv");
        EXPECT_EQ(e.Line(), c.Line);
        EXPECT_EQ(e.Field(), c.Field);
        const std::string what = e.what();
        EXPECT_NE(what.find("site.csv 第 " + std::to_string(c.Line) + " 行"), std::string::npos)
            << what;
        EXPECT_NE(what.find(c.Reason), std::string::npos) << what;
    }
    TSurveyPointFile skipped = ParseSurveyPoints(c.Text, "site.csv", {c.Layout, true});
    ASSERT_EQ(skipped.Skipped.size(), 1u);
    EXPECT_EQ(skipped.Skipped[0].Line, c.Line);
    EXPECT_NE(skipped.Skipped[0].Reason.find(c.Reason), std::string::npos);
    EXPECT_EQ(skipped.Points.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SurveyFaultTest,
    testing::Values(
        TFaultCase{"BadEasting", "P1,K,1,2,3\nP2,K,1O0,2,3\nP3,K,4,5,6\n", L::Auto, 2, "Y",
                   "“1O0”不是数"},
        TFaultCase{"BadElevation", "1,2,3\n4,5,6\n7,8,abc\n", L::Xyz, 3, "Z", "不是数"},
        TFaultCase{"CommaDecimal", "P1 1 2 3\nP2 4 5 6,5\nP3 7 8 9\n", L::Cn4, 2, "",
                   "有 2 个字段，应为 4 个"},
        TFaultCase{"ShortLine", "P1,K,1,2,3\nP2,K,1,2\nP3,K,4,5,6\n", L::Auto, 2, "",
                   "有 4 个字段，应为 5 个"},
        TFaultCase{"LongLine", "1,2,3\n4,5,6\n7,8,9,10\n", L::Xyz, 3, "", "应为 3 个"},
        TFaultCase{"EmptyNorthing", "P1,K,1,,3\nP2,K,1,2,3\nP3,K,4,5,6\n", L::Cn5, 1, "X",
                   "缺少数值"},
        TFaultCase{"MissingName", "P1,1,2,3\n,4,5,6\nP3,7,8,9\n", L::Cn4, 2, "点名", "缺少点名"},
        TFaultCase{"NotFinite", "P1,1,2,3\nP2,4,inf,6\nP3,7,8,9\n", L::Cn4, 2, "X", "不是数"}),
    [](const testing::TestParamInfo<TFaultCase>& info) { return std::string(info.param.Name); });

// Faults of the file as a whole.
TEST(SurveyPointFileTest, RefusesFilesWithoutPointsOrOfUnknownLayoutOrEncoding)
{
    auto lineOf = [](const std::string& text, bool skip = false) {
        try {
            ParseSurveyPoints(text, "f.txt", {TSurveyLayout::Auto, skip});
        } catch (const ESurveyFile& e) {
            return e.Line();
        }
        return -1;
    };
    EXPECT_EQ(lineOf(""), 0);
    EXPECT_EQ(lineOf("\n  \n"), 0);
    EXPECT_EQ(lineOf("E,N,Z\n"), 0) << "a header alone";
    EXPECT_EQ(lineOf("1,2\n3,4\n"), 1) << "two fields are no layout";
    EXPECT_EQ(lineOf("1,2,3\nx,y,z\n", true), -1) << "one good point is enough";
    EXPECT_EQ(lineOf("x,y,z\n1,2,a\n", true), 0) << "nothing left after skipping";
    // Neither UTF-8 nor GB18030: a lone lead byte at the end of the second line.
    EXPECT_EQ(lineOf("1,2,3\n4,5,6\x81\n"), 2);
}

// The preview reads whole lines only: a cut inside a line, even inside a two-byte GB18030
// name, leaves that line out rather than reading it as a bad one.
TEST(SurveyPointFileTest, PreviewReadsTheWholeLinesOfTheFirstBytes)
{
    TTempFolder folder("terrava-survey-preview");
    // 点 in GB18030; each line is 25 bytes.
    std::string gb;
    for (int k = 1; k <= 9; ++k)
        gb += "\xB5\xE3" + std::to_string(k) + ",,500000.5,3380000,1" + std::to_string(k) + "\n";
    const std::string file = folder.File("gb.txt");
    std::ofstream(file, std::ios::binary) << gb << "\xB5\xE3"
                                          << "10,,1,2,3";
    struct TCase {
        std::size_t MaxBytes;
        std::size_t Points;
    };
    // Cut after three lines, inside the fourth's name, just before and after its newline;
    // a file shorter than the limit is read whole, its last line without a newline too.
    for (const TCase& c :
         {TCase{75, 3}, TCase{76, 3}, TCase{87, 3}, TCase{99, 3}, TCase{100, 4}, TCase{4096, 10}}) {
        SCOPED_TRACE(c.MaxBytes);
        TSurveyPointFile head = PreviewSurveyPoints(file, TSurveyLayout::Auto, c.MaxBytes);
        EXPECT_EQ(head.Layout, TSurveyLayout::Cn5);
        EXPECT_EQ(head.Encoding, "GB18030");
        EXPECT_TRUE(head.Skipped.empty());
        ASSERT_EQ(head.Points.size(), c.Points);
        EXPECT_EQ(head.Points.back().Name, "点" + std::to_string(c.Points));
        EXPECT_EQ(head.Points.back().Line, static_cast<int>(c.Points));
    }
    try {
        PreviewSurveyPoints(folder.File("missing.txt"), TSurveyLayout::Auto);
        ADD_FAILURE() << "a missing file previewed";
    } catch (const ESurveyFile& e) {
        EXPECT_EQ(e.File(), folder.File("missing.txt"));
    }
}

TEST(SurveyPointFileTest, LayoutNames)
{
    for (auto layout :
         {TSurveyLayout::Auto, TSurveyLayout::Cn5, TSurveyLayout::Cn4, TSurveyLayout::Xyz})
        EXPECT_EQ(SurveyLayoutNamed(SurveyLayoutName(layout)), layout);
    EXPECT_THROW(SurveyLayoutNamed("cn6"), std::invalid_argument);
}

// Points at one place: the later ones are taken out and reported, the kept one has the
// first elevation or the mean; points apart by more than the tolerance stay.
TEST(SurveyDuplicatesTest, LaterPointsAtOnePlaceAreMergedAndReported)
{
    const std::string text =
        "A,,100,200,10\n"
        "B,,100.0004,200,13\n"  // within 1 mm of A
        "C,,150,250,5\n"
        "D,,100,200.0005,16\n"  // A again
        "E,,150,250,5\n"        // C again, same elevation
        "F,,100.002,200,20\n";  // 2 mm off: a point of its own
    for (auto policy : {TDuplicatePolicy::KeepFirst, TDuplicatePolicy::Mean}) {
        auto points = ParseSurveyPoints(text, "d.csv", {}).Points;
        auto duplicates = MergeDuplicatePoints(points, policy);
        ASSERT_EQ(points.size(), 3u);
        EXPECT_EQ(points[0].Name, "A");
        EXPECT_EQ(points[1].Name, "C");
        EXPECT_EQ(points[2].Name, "F");
        EXPECT_EQ(points[0].Elevation, policy == TDuplicatePolicy::Mean ? 13.0 : 10.0);
        EXPECT_EQ(points[1].Elevation, 5.0);
        ASSERT_EQ(duplicates.size(), 3u);
        EXPECT_EQ(duplicates[0].Line, 2);
        EXPECT_EQ(duplicates[0].FirstLine, 1);
        EXPECT_TRUE(duplicates[0].DifferentElevation());
        EXPECT_EQ(duplicates[1].Line, 4);
        EXPECT_EQ(duplicates[1].FirstName, "A");
        EXPECT_EQ(duplicates[2].Line, 5);
        EXPECT_FALSE(duplicates[2].DifferentElevation());
    }
}

}  // namespace
