// terrava-cli design on project files: the surface written and read back by summary, the
// balance against levels worked out here, and command lines refused without a change.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CliTestSupport.h"
#include "DecimalText.h"
#include "DesignCliCommand.h"

namespace {

using nlohmann::json;

class DesignCliTest : public testing::Test, public TCliFixture {
protected:
    static void SetUpTestSuite() { RegisterDesignCommand(); }

    // 2 x 3 squares of 10 m on ground z = Ground(x, y), x along the columns, y the rows;
    // the squares by triangular prisms.
    template <class Ground>
    void MakeSite(Ground ground)
    {
        ASSERT_EQ(Cli({"new", "@site.ewcdb", "--rows", "2", "--cols", "3", "--side", "10"}).Status,
                  0);
        std::string csv;
        for (int i = 0; i <= 2; ++i) {
            for (int j = 0; j <= 3; ++j)
                csv += (j ? "," : "") + FormatGeneral(ground(j * 10.0, i * 10.0));
            csv += "\n";
        }
        Write("natural.csv", csv);
        ASSERT_EQ(Cli({"import", "@site.ewcdb", "--natural", "@natural.csv"}).Status, 0);
        for (const char* square : {"FG1_1", "FG1_2", "FG1_3", "FG2_1", "FG2_2", "FG2_3"})
            ASSERT_EQ(Cli({"set", "@site.ewcdb", "--mode", square, "1"}).Status, 0);
    }

    json Run(std::initializer_list<std::string> words)
    {
        TCliResult result = Cli(words);
        EXPECT_EQ(result.Status, 0) << result.Err;
        return json::parse(result.Out);
    }
};

// Ground rising 0.1 m a metre along the columns: with Ks' = 1.44 the level splits the 30 m
// at x = 30 x 1.2 / 2.2 (cut x 1.44 = fill for wedges (30 - x)^2 and x^2).
TEST_F(DesignCliTest, BalanceWithSwellIsWrittenAndSummed)
{
    MakeSite([](double x, double) { return 100 + 0.1 * x; });
    const json result = Run({"design", "@site.ewcdb", "--level", "110", "--balance", "--ks", "1.25",
                             "--ks-final", "1.44", "--json"});
    const double level = 100 + 0.1 * (30 * 1.2 / 2.2);
    EXPECT_NEAR(result["shift"].get<double>(), level - 110, 1e-4);
    EXPECT_NEAR(std::stod(result["surface"]["H0"].get<std::string>()), level, 1e-4);
    EXPECT_EQ(result["surface"]["kind"], "level");
    EXPECT_NEAR(result["averageH0"].get<double>(), 101.5, 1e-9);
    const json& totals = result["totals"];
    const double cut = totals["cutBank"];
    EXPECT_NEAR(cut, 20 * 0.1 * std::pow(30 - 30 * 1.2 / 2.2, 2) / 2, 1e-6);
    EXPECT_NEAR(totals["cutLoose"].get<double>(), cut * 1.25, 1e-9);
    EXPECT_NEAR(totals["haul"].get<double>(), cut * 1.25, 1e-9);
    EXPECT_NEAR(totals["cutCompacted"].get<double>(), totals["fill"].get<double>(), 1e-6);
    EXPECT_NEAR(totals["surplus"].get<double>(), 0, 1e-6);

    const json summary = Run({"summary", "@site.ewcdb", "--json"});
    EXPECT_EQ(summary["Design"]["H0"], result["surface"]["H0"]);
    EXPECT_EQ(summary["Design"]["ksFinal"], 1.44);
    EXPECT_EQ(summary["Design"]["ks"], 1.25);
    const double storedCut = -summary["Project"]["ExcavationVolume"].get<double>();
    EXPECT_NEAR(storedCut * 1.44, summary["Project"]["FillingVolume"].get<double>(), 1e-6);
}

// Under a site boundary the balance counts what the recomputation counts: squares outside
// nothing, a clipped square the part inside. The boundary keeps x from 0 to 25 of the
// ramp, so the level that balances is the ground's mean there, at x = 12.5.
TEST_F(DesignCliTest, BalanceCountsOnlyWhatLiesInsideTheBoundary)
{
    MakeSite([](double x, double) { return 100 + 0.1 * x; });
    Write("boundary.csv", "0,0\n25,0\n25,-20\n0,-20\n");
    ASSERT_EQ(Cli({"set", "@site.ewcdb", "--boundary", "@boundary.csv"}).Status, 0);
    const json result = Run({"design", "@site.ewcdb", "--level", "110", "--balance", "--json"});
    EXPECT_NEAR(std::stod(result["surface"]["H0"].get<std::string>()), 101.25, 1e-4);
    EXPECT_NEAR(result["totals"]["surplus"].get<double>(), 0, 1e-6);
    // Wedges of 12.5 m by 20 m, 1.25 m high at their ends.
    EXPECT_NEAR(result["totals"]["cutBank"].get<double>(), 20 * 12.5 * 1.25 / 2, 1e-6);
    const json summary = Run({"summary", "@site.ewcdb", "--json"});
    EXPECT_NEAR(-summary["Project"]["ExcavationVolume"].get<double>(),
                summary["Project"]["FillingVolume"].get<double>(), 1e-6);
    EXPECT_NEAR(summary["Project"]["Area"].get<double>(), 500, 1e-9);
}

// Sloped through the site's centre by default, or through a point given; the engine's
// construction heights follow the plane.
TEST_F(DesignCliTest, SlopesThroughTheCentreReachTheSquares)
{
    MakeSite([](double, double) { return 100.0; });
    const TCliResult text = Cli({"design", "@site.ewcdb", "--slopes", "2", "-5", "--h0", "100.5"});
    ASSERT_EQ(text.Status, 0) << text.Err;
    EXPECT_NE(text.Out.find("行向坡度 iy(‰): -5\n"), std::string::npos) << text.Out;
    json summary = Run({"summary", "@site.ewcdb", "--json"});
    const json& design = summary["Design"];
    EXPECT_EQ(design["kind"], "slopes");
    EXPECT_EQ(design["ix"], 2);
    EXPECT_EQ(design["iy"], -5);
    EXPECT_EQ(design["reference"]["x"], 15);
    EXPECT_EQ(design["reference"]["y"], 10);
    // Corner C of FG2_3 lies at (30, 20): 100.5 + 0.002 x 15 - 0.005 x 10 above ground 100.
    int seen = 0;
    for (const json& square : summary["Square"]) {
        if (square["Name"] == "FG2_3") {
            EXPECT_EQ(square["ConstructHC"], "0.48");
            ++seen;
        }
    }
    EXPECT_EQ(seen, 1);
}

// Ground that is a plane is fitted exactly: nothing to cut or fill.
TEST_F(DesignCliTest, BestFitOfAPlaneLeavesNoEarthwork)
{
    MakeSite([](double x, double y) { return 80 + 0.004 * x - 0.0125 * y; });
    const json result = Run({"design", "@site.ewcdb", "--best-fit", "--json"});
    EXPECT_EQ(result["surface"]["kind"], "best-fit");
    EXPECT_NEAR(result["surface"]["ix"].get<double>(), 4, 1e-9);
    EXPECT_NEAR(result["surface"]["iy"].get<double>(), -12.5, 1e-9);
    EXPECT_NEAR(result["totals"]["cutBank"].get<double>(), 0, 1e-6);
    EXPECT_NEAR(result["totals"]["fill"].get<double>(), 0, 1e-6);
    // Raised to a slope of 20 per mille at least, in the fitted direction.
    const json steeper =
        Run({"design", "@site.ewcdb", "--best-fit", "--min-slope", "20", "--json"});
    const double ix = steeper["surface"]["ix"], iy = steeper["surface"]["iy"];
    EXPECT_NEAR(std::hypot(ix, iy), 20, 1e-9);
    EXPECT_NEAR(ix / iy, 4 / -12.5, 1e-9);
}

// Command lines that are not understood (2) or cannot be carried out (1) leave the file
// as it was.
TEST_F(DesignCliTest, RefusedLinesChangeNothing)
{
    MakeSite([](double x, double) { return 100 + 0.1 * x; });
    const std::string before = Read("site.ewcdb");
    const struct {
        std::vector<std::string> Words;
        int Status;
    } cases[] = {
        {{"--level", "abc"}, 2},
        {{"--level"}, 2},
        {{"--slopes", "1"}, 2},
        {{"--slopes", "1", "x"}, 2},
        {{"--min-slope", "2"}, 2},
        {{"--level", "100", "--best-fit"}, 2},
        {{"--best-fit", "--h0", "5"}, 2},
        {{"--frobnicate"}, 2},
        {{"--balance", "--ks-final", "0"}, 1},
        {{"--import", "-3"}, 1},
        {{"--best-fit", "--min-slope", "-1"}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"design", File("site.ewcdb")};
        args.insert(args.end(), c.Words.begin(), c.Words.end());
        std::ostringstream out, err;
        EXPECT_EQ(RunCli(args, out, err), c.Status) << c.Words[0];
        EXPECT_FALSE(err.str().empty()) << c.Words[0];
        EXPECT_EQ(Read("site.ewcdb"), before) << c.Words[0];
    }
}

}  // namespace
