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

// --fit-grid makes the grid anew over the points: a new file, or an old one keeping its
// name and settings; with --fit-turn the grid lies along the points' rectangle, here a
// 55 x 35 m site turned 25 degrees, which takes 6 x 4 squares of 10 m with 2.5 m to spare
// on every side.
TEST_F(SurveyCliTest, TheGridIsFittedToThePoints)
{
    const double turn = 25 * M_PI / 180;
    const auto world = [&](double u, double v) {
        return std::pair{E0 + u * std::cos(turn) - v * std::sin(turn),
                         N0 + u * std::sin(turn) + v * std::cos(turn)};
    };
    std::ostringstream points;
    points.precision(12);
    for (int i = 0; i <= 11; ++i)
        for (int j = 0; j <= 7; ++j) {
            const auto [e, n] = world(i * 5.0, j * 5.0);
            points << e << " " << n << " " << Plane(e, n) << "\n";
        }
    Write("rect.txt", points.str());

    TCliResult result =
        Cli({"points", "@fresh.ewcdb", "@rect.txt", "--fit-grid", "10", "--fit-turn"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find("fitted the grid: 4 x 6 squares of 10 m"), std::string::npos)
        << result.Out;
    EXPECT_NE(result.Out.find("已赋值节点: 15\n"), std::string::npos) << result.Out;
    json summary = Summary("fresh.ewcdb");
    EXPECT_EQ(summary["Project"]["RowCount"], 4);
    EXPECT_EQ(summary["Project"]["ColCount"], 6);
    // To the precision of the file's coordinates, a micrometre.
    EXPECT_NEAR(summary["Project"]["Rotation"].get<double>(), 25, 1e-6);
    const auto [e1, n1] = world(-2.5, 37.5);
    EXPECT_NEAR(summary["Project"]["OriginEasting"].get<double>(), e1, 1e-5);
    EXPECT_NEAR(summary["Project"]["OriginNorthing"].get<double>(), n1, 1e-5);
    // The nodes over the points read the plane; the outer ring lies beyond them.
    const auto nodes = NodesOf(summary);
    ASSERT_EQ(nodes.size(), 35u);
    for (const auto& node : nodes) {
        const bool inside = node.I >= 2 && node.I <= 4 && node.J >= 2 && node.J <= 6;
        ASSERT_EQ(node.Natural.has_value(), inside) << node.I << ", " << node.J;
        if (!inside)
            continue;
        const auto [e, n] = world(-2.5 + (node.J - 1) * 10.0, 37.5 - (node.I - 1) * 10.0);
        EXPECT_NEAR(*node.Natural, Plane(e, n), 1e-6) << node.I << ", " << node.J;
    }

    // Square to the map, into a project that had another grid, its name and a design.
    ASSERT_EQ(
        Cli({"new", "@old.ewcdb", "--rows", "2", "--cols", "2", "--side", "5", "--name", "旧工程"})
            .Status,
        0);
    ASSERT_EQ(Cli({"set", "@old.ewcdb", "--h0", "51.5"}).Status, 0);
    result = Cli({"points", "@old.ewcdb", "@rect.txt", "--fit-grid", "20"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    summary = Summary("old.ewcdb");
    EXPECT_EQ(summary["Project"]["Name"], "旧工程");
    EXPECT_EQ(summary["Project"]["H0"], "51.5");
    EXPECT_EQ(summary["Project"]["Rotation"], 0);
    EXPECT_EQ(summary["Project"]["SideLength"], 20);
    // The turned rectangle spans 55 cos 25 + 35 sin 25 = 64.6 m east and
    // 55 sin 25 + 35 cos 25 = 54.97 m north: 3 x 4 squares of 20 m.
    EXPECT_EQ(summary["Project"]["RowCount"], 3);
    EXPECT_EQ(summary["Project"]["ColCount"], 4);

    // Millimetres for metres: refused before anything is written. One great square is a
    // grid.
    const std::string before = Read("old.ewcdb");
    Write("far.txt", "0 0 1\n5000000 5000000 2\n");
    result = Cli({"points", "@old.ewcdb", "@far.txt", "--fit-grid", "1"});
    EXPECT_EQ(result.Status, 1);
    EXPECT_NE(result.Err.find("超过上限"), std::string::npos) << result.Err;
    EXPECT_EQ(Read("old.ewcdb"), before);
    result = Cli({"points", "@old.ewcdb", "@rect.txt", "--fit-grid", "1000000"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find("fitted the grid: 1 x 1 squares"), std::string::npos) << result.Out;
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
                       {"--fit-grid", "12.5"},
                       {"--fit-grid", "0"},
                       {"--fit-turn"},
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
