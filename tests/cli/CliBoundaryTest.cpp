// The batch tool's boundary and slope options, and what summary --json tells of them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliTestSupport.h"
#include "ResultLabels.h"

namespace {

// The fixture's Cli, Write, Read and Load helpers come from TCliFixture; this class only adds the
// site set-up and the JSON summary shared by the tests below.
class CliBoundaryTest : public ::testing::Test, public TCliFixture {
protected:
    // 2 x 3 squares of 10 m from (0, 0), rows running south.
    void MakeSite()
    {
        ASSERT_EQ(Cli({"new", "@site.ewcdb", "--rows", "2", "--cols", "3", "--side", "10"}).Status,
                  0);
        // Nodes come as (rows + 1) × (cols + 1): three lines of four elevations for the 2 × 3
        // squares, falling by 0.5 per row and rising by 0.5 per column.
        Write("natural.csv", "10,10.5,11,11.5\n9.5,10,10.5,11\n9,9.5,10,10.5\n");
        ASSERT_EQ(Cli({"import", "@site.ewcdb", "--natural", "@natural.csv"}).Status, 0);
        // A design level of 10.25 lies inside the natural range 9 to 11.5, so the site holds both
        // cut and fill.
        ASSERT_EQ(Cli({"set", "@site.ewcdb", "--h0", "10.25"}).Status, 0);
    }
    nlohmann::json Summary()
    {
        // nlohmann::json::parse throws if the command prints anything but JSON, which fails the
        // test.
        return nlohmann::json::parse(Cli({"summary", "@site.ewcdb", "--json"}).Out);
    }
};

TEST_F(CliBoundaryTest, BoundaryAndKeepOutGiveEachSquareItsAreaInside)
{
    MakeSite();
    // The first two columns, with a header; the keep-out is square FG2_2, closed.
    Write("outline.csv", "E,N\n0,0\n20,0\n20,-20\n0,-20\n");
    // The keep-out ring repeats its first vertex and uses spaces, while the outline is open,
    // comma-separated and has a header; both forms are read.
    Write("pond.txt", "10 -10\n20 -10\n20 -20\n10 -20\n10 -10\n");
    auto r = Cli({"set", "@site.ewcdb", "--boundary", "@outline.csv", "--keep-out", "@pond.txt",
                  "--slope-cut", "1.5", "--slope-fill", "2", "--slopes-in-totals", "off"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    auto json = Summary();
    // The outline spans columns 1–2 of rows 1–2; the pond at x 10–20, y -10 to -20 is FG2_2. That
    // leaves three whole 10 × 10 squares, hence the area of 300.
    const std::map<std::string, double> inside = {{"FG1_1", 100}, {"FG1_2", 100}, {"FG1_3", 0},
                                                  {"FG2_1", 100}, {"FG2_2", 0},   {"FG2_3", 0}};
    for (const auto& square : json["Square"])
        EXPECT_EQ(square["InsideArea"].get<double>(), inside.at(square["Name"].get<std::string>()))
            << square["Name"];
    EXPECT_EQ(json["Project"]["Area"].get<double>(), 300);
    EXPECT_EQ(json["Project"]["SlopeCut"].get<double>(), 1.5);
    EXPECT_EQ(json["Project"]["SlopeFill"].get<double>(), 2);
    EXPECT_EQ(json["Project"]["SlopesInTotals"].get<bool>(), false);

    // The totals are those of the three squares inside.
    auto t = Load("site.ewcdb");
    double cut = 0, fill = 0;
    // The loop variable is r2 because r already holds the command's result.
    for (auto [r2, c] : {std::pair{1, 1}, {1, 2}, {2, 1}}) {
        cut += t.Square(r2, c).ExcavationVolume();
        fill += t.Square(r2, c).FillingVolume();
    }
    // Squares left out count for nothing, so the grid totals are just these three squares added
    // up; DOUBLE_EQ allows for a different summing order.
    EXPECT_DOUBLE_EQ(t.Grid->ExcavationVolume(), cut);
    EXPECT_DOUBLE_EQ(t.Grid->FillingVolume(), fill);

    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--no-boundary"}).Status, 0);
    // Without the boundary all six squares count again: 6 × 100 = 600.
    EXPECT_EQ(Summary()["Project"]["Area"].get<double>(), 600);
}

struct TBadFileCase {
    const char* Name;
    const char* Text;
    const char* Message;
};

class CliBadBoundaryTest : public CliBoundaryTest,
                           public ::testing::WithParamInterface<TBadFileCase> {};

TEST_P(CliBadBoundaryTest, IsRefusedSayingWhereAndLeavesTheFile)
{
    MakeSite();
    // The database's bytes are kept so the test can show that a refused command does not rewrite
    // it.
    const std::string before = Read("site.ewcdb");
    Write("outline.csv", GetParam().Text);
    auto r = Cli({"set", "@site.ewcdb", "--boundary", "@outline.csv"});
    EXPECT_NE(r.Status, 0);
    EXPECT_NE(r.Err.find(GetParam().Message), std::string::npos) << r.Err;
    EXPECT_EQ(Read("site.ewcdb"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CliBadBoundaryTest,
    testing::Values(
        TBadFileCase{"NotANumber", "0,0\n20,0\n20,x\n", "outline.csv 第 3 行：应为两个数"},
        TBadFileCase{"ThreeNumbers", "E,N\n0,0,1\n", "第 2 行：应为两个数"},
        TBadFileCase{"Empty", "E,N\n\n", "中没有顶点"},
        TBadFileCase{"BowTie", "0,0\n20,-20\n20,0\n0,-20\n", "边界自相交：第 1–2 边与第 3–4 边"}),
    [](const testing::TestParamInfo<TBadFileCase>& info) { return std::string(info.param.Name); });

TEST_F(CliBoundaryTest, SlopeOutOfRangeIsAUsageError)
{
    MakeSite();
    auto r = Cli({"set", "@site.ewcdb", "--slope-cut", "-1"});
    EXPECT_NE(r.Status, 0);
    // m of a slope 1:m may not be negative.
    EXPECT_NE(r.Err.find("--slope-cut takes m of a slope 1:m"), std::string::npos) << r.Err;
}

}  // namespace

namespace {

// A boundary across the sloping site of MakeSite: per segment the prismoids, per corner
// the pyramids, summed to the totals the project keeps.
TEST_F(CliBoundaryTest, SummaryListsTheSlopesOfEachSegment)
{
    MakeSite();
    // Four open vertices give four segments, each closed back to the first vertex.
    Write("outline.csv", "2,-2\n27,-3\n25,-17\n4,-15\n");
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--boundary", "@outline.csv", "--slope-cut", "1",
                   "--slope-fill", "1.5"})
                  .Status,
              0);
    auto json = Summary();
    const auto& slopes = json["Slopes"];
    ASSERT_EQ(slopes["Segments"].size(), 4u);
    double cut = 0, fill = 0, length = 0;
    for (const auto& segment : slopes["Segments"]) {
        // Each segment carries the corner at its start, so segments plus corners make up the whole
        // slope.
        cut += segment["Cut"].get<double>() + segment["Corner"]["Cut"].get<double>();
        fill += segment["Fill"].get<double>() + segment["Corner"]["Fill"].get<double>();
        length += segment["Length"].get<double>();
        EXPECT_LE(segment["Cut"].get<double>(), 0);
        EXPECT_GE(segment["Fill"].get<double>(), 0);
    }
    // The segment vectors are (25, -1), (-2, -14), (-21, 2) and (-2, 13).
    EXPECT_NEAR(length,
                std::hypot(25, 1) + std::hypot(2, 14) + std::hypot(21, 2) + std::hypot(2, 13),
                1e-9);
    EXPECT_NEAR(slopes["Cut"].get<double>(), cut, 1e-9);
    EXPECT_NEAR(slopes["Fill"].get<double>(), fill, 1e-9);
    // The heights run from -1.25 to +1.25 over the site: both kinds of slope are there.
    EXPECT_LT(cut, 0);
    EXPECT_GT(fill, 0);
    EXPECT_NEAR(json["Project"]["SlopeExcavationVolume"].get<double>(), cut, 1e-9);
    EXPECT_NEAR(json["Project"]["SlopeFillingVolume"].get<double>(), fill, 1e-9);

    // The text gives them as the result bar does: magnitudes to the third decimal.
    const auto text = Cli({"summary", "@site.ewcdb"}).Out;
    // Cut is kept negative, so -cut is the magnitude the text prints.
    EXPECT_NE(text.find("边坡挖方(m3): " + FormatThreeDecimals(-cut) + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("边坡填方(m3): " + FormatThreeDecimals(fill) + "\n"), std::string::npos)
        << text;
}

}  // namespace
