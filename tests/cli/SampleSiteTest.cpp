// The sample site run through the tool's commands, against totals and square results
// worked out independently of this code (see tests/data/sample-site/README.md).
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "CliTestSupport.h"
#include "DecimalText.h"
#include "SampleSiteProject.h"

namespace {

// Both folders come from compile-time definitions. The first holds commands.txt, the CSV files and
// expected.json.
const std::string DataFolder = TERRAVA_SAMPLE_DATA;
const std::string SampleFolder = TERRAVA_SHIPPED_SAMPLE;

class SampleSite : public ::testing::Test, protected TCliFixture {
protected:
    // Read again for each test. It holds a tolerance block and one entry per scenario, each with
    // Project figures and Square and ChildSquare records.
    nlohmann::json Expected = nlohmann::json::parse(ReadBytes(DataFolder + "/expected.json"));

    // Runs a scenario's commands but the summary.
    void Replay(const TSampleScenario& scenario)
    {
        const std::string failure = ReplaySampleScenario(scenario, DataFolder, File("site.ewcdb"));
        ASSERT_TRUE(failure.empty()) << failure;
    }

    void ExpectNear(double actual, double expected, const std::string& what) const
    {
        // The bound is the larger of an absolute and a relative tolerance. For instance, with
        // absolute 0.001 and relative 1e-9, an expected volume of 5000 allows 0.001, because 5e-6
        // is smaller.
        double tolerance =
            std::max(Expected["tolerance"]["absolute"].get<double>(),
                     Expected["tolerance"]["relative"].get<double>() * std::fabs(expected));
        EXPECT_NEAR(actual, expected, tolerance) << what;
    }

    // Every member of an expected record against the tool's JSON record of the same name.
    void ExpectRecords(const nlohmann::json& expected, const nlohmann::json& actual,
                       const char* table)
    {
        // ASSERT ends the comparison of this table on a count mismatch, so the indexed lookups
        // below never go past the tool's array.
        ASSERT_EQ(actual[table].size(), expected[table].size()) << table;
        for (std::size_t k = 0; k < expected[table].size(); ++k) {
            const auto& want = expected[table][k];
            const auto& got = actual[table][k];
            std::string name = want["Name"];
            // Records are matched by position, and the names must agree before any member is
            // compared.
            ASSERT_EQ(got["Name"], name);
            for (const auto& [key, value] : want.items()) {
                std::string what = name + "." + key;
                // Only floating-point members get the tolerance. Integers, strings, booleans and
                // nulls must match exactly.
                if (value.is_number_float()) {
                    // Construction heights are stored as exact decimal text.
                    double number = got[key].is_string()
                                        ? ParseFloatText(got[key].get<std::string>()).value()
                                        : got[key].get<double>();
                    ExpectNear(number, value.get<double>(), what);
                } else {
                    EXPECT_EQ(got[key], value) << what;
                }
            }
        }
    }
};

TEST_F(SampleSite, EveryScenarioMatchesTheIndependentFigures)
{
    auto scenarios = SampleScenarios(DataFolder);
    // The scenario count from commands.txt must equal the expected list, so that each index s has
    // its own expected entry.
    ASSERT_EQ(scenarios.size(), Expected["scenarios"].size());
    for (std::size_t s = 0; s < scenarios.size(); ++s) {
        SCOPED_TRACE("scenario " + std::to_string(s + 1));
        // Every scenario writes the same project file. Removing it first means no scenario starts
        // from the file the previous one left.
        std::filesystem::remove(File("site.ewcdb"));
        Replay(scenarios[s]);
        auto summary = Cli({"summary", "@site.ewcdb", "--json"});
        ASSERT_EQ(summary.Status, 0) << summary.Err;
        auto actual = nlohmann::json::parse(summary.Out);
        const auto& expected = Expected["scenarios"][s];

        const auto& project = expected["Project"];
        ExpectNear(actual["Project"]["ExcavationVolume"], project["ExcavationVolume"], "cut");
        ExpectNear(actual["Project"]["FillingVolume"], project["FillingVolume"], "fill");
        ExpectNear(actual["Project"]["Area"], project["Area"], "area");
        // H0 is compared as the JSON value itself, which is text, not as a number within a
        // tolerance.
        EXPECT_EQ(actual["Project"]["H0"], project["H0"]);
        ExpectRecords(expected, actual, "Square");
        ExpectRecords(expected, actual, "ChildSquare");
    }
}

TEST_F(SampleSite, ShippedSampleIsTheTestedOne)
{
    for (const char* name : {"natural.csv", "design.csv", "commands.txt"}) {
        EXPECT_FALSE(ReadBytes(DataFolder + "/" + name).empty()) << name;
        // The data files in the two folders must be identical byte for byte. The non-empty check
        // above guards against two empty results passing as equal.
        EXPECT_EQ(ReadBytes(SampleFolder + "/" + name), ReadBytes(DataFolder + "/" + name)) << name;
    }
}

}  // namespace
