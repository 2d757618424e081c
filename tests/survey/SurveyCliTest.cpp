#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CliTestSupport.h"
#include "DecimalText.h"
#include "SurveyCommands.h"

namespace {

using nlohmann::json;

// A plane in world coordinates with the large numbers of a real survey.
constexpr double E0 = 512345.25, N0 = 3312345.75;
double Plane(double e, double n)
{
    return 50 + 0.0125 * (e - E0) - 0.0375 * (n - N0);
}

struct TNodeValue {
    int I, J;
    std::optional<double> Natural;
};

// Every node's natural elevation as the squares hold it: corner A of square (r, c) is
// node (r, c), B (r, c + 1), C (r + 1, c + 1), D (r + 1, c).
std::vector<TNodeValue> NodesOf(const json& summary)
{
    std::map<std::pair<int, int>, std::optional<double>> nodes;
    for (const json& square : summary["Square"]) {
        const int r = square["Row"], c = square["Col"];
        const std::pair<int, int> at[] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}};
        const char* fields[] = {"NaturalHA", "NaturalHB", "NaturalHC", "NaturalHD"};
        for (int k = 0; k < 4; ++k) {
            const json& value = square[fields[k]];
            nodes[at[k]] =
                value.is_null() ? std::nullopt : ParseFloatText(value.get<std::string>());
        }
    }
    std::vector<TNodeValue> list;
    for (const auto& [at, value] : nodes) list.push_back({at.first, at.second, value});
    return list;
}

class SurveyCliTest : public testing::Test, public TCliFixture {
protected:
    static void SetUpTestSuite() { RegisterSurveyCommands(); }

    json Summary(const std::string& file)
    {
        TCliResult result = Cli({"summary", "@" + file, "--json"});
        EXPECT_EQ(result.Status, 0) << result.Err;
        return json::parse(result.Out);
    }
};

// A turned grid placed among survey points of a plane: every node reads the plane at its
// own world position; the summary counts the bad line and the duplicate.
TEST_F(SurveyCliTest, PointsOfAPlaneFillATurnedGrid)
{
    ASSERT_EQ(Cli({"new", "@site.ewcdb", "--rows", "4", "--cols", "5", "--side", "10", "--origin",
                   "512345.25", "3312345.75", "--rotation", "30"})
                  .Status,
              0);
    std::ostringstream points;
    points << "点名,编码,Y,X,H\n";
    int n = 0;
    for (double e = E0 - 40; e <= E0 + 80; e += 7.5) {
        for (double north = N0 - 60; north <= N0 + 40; north += 7.5) {
            points.precision(12);
            points << "P" << ++n << ",," << e << "," << north << "," << Plane(e, north) << "\n";
        }
    }
    points << "BAD,,1x,2,3\n";
    points << "P1b,," << E0 - 40 << "," << N0 - 60 << ",99\n";  // at P1, another elevation
    Write("points.csv", points.str());

    TCliResult result = Cli({"points", "@site.ewcdb", "@points.csv", "--skip-bad-lines"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find("读入测量点: " + std::to_string(n + 1)), std::string::npos)
        << result.Out;
    EXPECT_NE(result.Out.find("跳过的行: 1\n"), std::string::npos);
    EXPECT_NE(result.Out.find("重复点: 1\n"), std::string::npos);
    EXPECT_NE(result.Out.find("已赋值节点: 30\n"), std::string::npos);
    EXPECT_NE(result.Out.find("未赋值节点: 0\n"), std::string::npos);
    EXPECT_NE(result.Out.find("跳过第 " + std::to_string(n + 2) + " 行"), std::string::npos);

    json summary = Summary("site.ewcdb");
    // The points are kept, merged: the duplicate is not among them.
    EXPECT_EQ(summary["SurveyPoints"], json({{"natural", n}, {"design", 0}}));
    EXPECT_EQ(summary["Project"]["OriginEasting"], 512345.25);
    EXPECT_EQ(summary["Project"]["OriginNorthing"], 3312345.75);
    EXPECT_EQ(summary["Project"]["Rotation"], 30);
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    auto nodes = NodesOf(summary);
    ASSERT_EQ(nodes.size(), 30u);
    for (const auto& node : nodes) {
        const double along = (node.J - 1) * 10.0, down = (node.I - 1) * 10.0;
        const double e = E0 + along * c + down * s, north = N0 + along * s - down * c;
        ASSERT_TRUE(node.Natural) << node.I << ", " << node.J;
        EXPECT_NEAR(*node.Natural, Plane(e, north), 1e-6) << node.I << ", " << node.J;
    }
}

// Nodes beyond the points are not entered and keep what they had; the design surface
// and natural neighbours are chosen by their options.
TEST_F(SurveyCliTest, NodesBeyondThePointsStayAsTheyWere)
{
    ASSERT_EQ(Cli({"new", "@site.ewcdb", "--rows", "4", "--cols", "5", "--side", "10"}).Status, 0);
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--origin", "1000", "2000"}).Status, 0);
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--natural", "FG1_5", "B", "7.5"}).Status, 0);
    // Columns 1 to 3 of nodes lie inside, up to easting 1025.
    Write("points.txt", "995 1950 10\n1025 1950 10\n1025 2005 10\n995 2005 10\n1012 1983 10\n");
    TCliResult result = Cli({"points", "@site.ewcdb", "@points.txt", "--layout", "xyz", "--method",
                             "natural-neighbour", "--surface", "natural"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find("已赋值节点: 15\n"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("未赋值节点: 15\n"), std::string::npos);
    for (const auto& node : NodesOf(Summary("site.ewcdb"))) {
        if (node.J <= 3)
            EXPECT_EQ(node.Natural, 10.0) << node.I << ", " << node.J;
        else if (node.I == 1 && node.J == 6)
            EXPECT_EQ(node.Natural, 7.5) << "kept";
        else
            EXPECT_FALSE(node.Natural) << node.I << ", " << node.J;
    }

    // The longest edge allowed shorter than every triangle's: nothing is entered.
    result =
        Cli({"points", "@site.ewcdb", "@points.txt", "--surface", "design", "--max-edge", "5"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find("已赋值节点: 0\n"), std::string::npos) << result.Out;
    EXPECT_EQ(Summary("site.ewcdb")["SurveyPoints"], json({{"natural", 5}, {"design", 5}}));

    // A new import of a surface takes the place of its points.
    Write("two.txt", "995 1950 10\n1025 1950 10\n1025 2005 10\n");
    ASSERT_EQ(Cli({"points", "@site.ewcdb", "@two.txt"}).Status, 0);
    EXPECT_EQ(Summary("site.ewcdb")["SurveyPoints"], json({{"natural", 3}, {"design", 5}}));
}

// A file with a bad line changes nothing unless bad lines are skipped; the error names
// the file, the line and the field. Options that are not understood are usage errors.
TEST_F(SurveyCliTest, BadFilesAndOptionsChangeNothing)
{
    ASSERT_EQ(Cli({"new", "@site.ewcdb", "--rows", "2", "--cols", "2", "--side", "10"}).Status, 0);
    const std::string before = Read("site.ewcdb");
    Write("bad.csv", "P1,,0,0,1\nP2,,30,0,abc\nP3,,0,-30,1\n");
    TCliResult result = Cli({"points", "@site.ewcdb", "@bad.csv"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find(File("bad.csv") + " 第 2 行 字段“H”"), std::string::npos)
        << result.Err;
    EXPECT_EQ(Read("site.ewcdb"), before);

    for (auto words : {std::vector<std::string>{"--layout", "cn6"},
                       {"--method", "kriging"},
                       {"--max-edge", "-1"},
                       {"--surface", "both"},
                       {"--fast"}}) {
        std::vector<std::string> args = {"points", File("site.ewcdb"), File("bad.csv")};
        args.insert(args.end(), words.begin(), words.end());
        std::ostringstream out, err;
        EXPECT_EQ(RunCli(args, out, err), 2) << words[0];
    }
    EXPECT_EQ(Cli({"set", "@site.ewcdb", "--origin", "1", "north"}).Status, 2);
    EXPECT_EQ(Read("site.ewcdb"), before);
}

}  // namespace
