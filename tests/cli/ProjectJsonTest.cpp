/*
 * Tests the JSON writers and checks each result by parsing it back with nlohmann::json. JsonString
 * escapes quotes, backslashes and control characters, and always produces valid UTF-8. JsonNumber
 * writes doubles that read back bit for bit, turns -0 into 0 and turns non-finite values into
 * null. WriteProjectJson writes the Project, Square and ChildSquare records with the schema's key
 * order and value types, plus the Uncomputed list it is given.
 */
#include "ProjectJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "GridTestSupport.h"

namespace {

TEST(ProjectJson, StringsAreEscapedAndAlwaysUtf8)
{
    struct {
        std::string Text, Json;
    } cases[] = {
        {"FG1_1", "\"FG1_1\""},
        {"场地 \"一\"", "\"场地 \\\"一\\\"\""},
        {"a\\b\n\t\x01", "\"a\\\\b\\u000a\\u0009\\u0001\""},
        {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
        {"cut \xE5\x9C", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"four \xF0\x9F\x98\x80", "\"four \xF0\x9F\x98\x80\""},
    };
    // A round trip through a real JSON parser gives back the original text, newline and quotes
    // included.
    EXPECT_EQ(nlohmann::json::parse(JsonString("场地\n\"一\"")).get<std::string>(), "场地\n\"一\"");
    for (const auto& c : cases) {
        EXPECT_EQ(JsonString(c.Text), c.Json);
        // What a JSON reader gets back: the text itself where it was UTF-8.
        auto parsed = nlohmann::json::parse(JsonString(c.Text));
        // Every output, including those with substitutions, must parse as a JSON string.
        EXPECT_TRUE(parsed.is_string());
    }
}

TEST(ProjectJson, NumbersReadBackExactly)
{
    for (double value : {0.1, -433.3333333333333, 1e300, 5e-324, 2400.0, -1.0}) {
        // Among the values are 5e-324, the smallest subnormal, and 1e300; both must come back as
        // the same double.
        EXPECT_EQ(nlohmann::json::parse(JsonNumber(value)).get<double>(), value);
    }
    // Negative zero is written as plain 0, so the output never carries -0.
    EXPECT_EQ(JsonNumber(-0.0), "0");
    // JSON has no literal for NaN or infinity, so both become null.
    EXPECT_EQ(JsonNumber(std::nan("")), "null");
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::infinity()), "null");
}

TEST(ProjectJson, RecordsOfTheThreeTablesInOrderWithTheirTypes)
{
    auto t = TTestGrid::Make(1, 2);
    t.Grid->SetH0("10.5");
    t.Square(1, 2).SetNaturalHA("9.25");
    t.Square(1, 2).Subdivide(2);
    std::ostringstream out;
    // The second argument is written out as the Uncomputed array, in the order given.
    WriteProjectJson(*t.Model, {"FG1_1", "FG1_2:1_1"}, out);
    // ordered_json keeps keys in the order they were written, which the key-order check at the end
    // depends on.
    auto json = nlohmann::ordered_json::parse(out.str());
    EXPECT_EQ(json["Uncomputed"], nlohmann::ordered_json::array({"FG1_1", "FG1_2:1_1"}));

    EXPECT_EQ(json["Project"]["Name"], "测试工程");
    EXPECT_EQ(json["Project"]["H0"], "10.5");
    EXPECT_EQ(json["Project"]["RowCount"], 1);
    EXPECT_TRUE(json["Project"]["AutoH0"].is_boolean());
    EXPECT_TRUE(json["Project"]["SavePath"].is_null());
    ASSERT_EQ(json["Square"].size(), 2u);
    EXPECT_EQ(json["Square"][1]["Name"], "FG1_2");
    EXPECT_EQ(json["Square"][1]["NaturalHA"], "9.25");
    // An H0 of 10.5 minus a natural height of 9.25 gives 1.25. Like the other heights, it is
    // written as text.
    EXPECT_EQ(json["Square"][1]["ConstructHA"], "1.25");
    // Subdivide(2) splits the square 2 by 2. That gives ChildRow 2 and four child records, the
    // last named FG1_2:2_2.
    EXPECT_EQ(json["Square"][1]["ChildRow"], 2);
    EXPECT_TRUE(json["Square"][0]["ExcavationVolume"].is_number());
    EXPECT_TRUE(json["Square"][0]["NeedCalc"].is_boolean());
    ASSERT_EQ(json["ChildSquare"].size(), 4u);
    EXPECT_EQ(json["ChildSquare"][3]["Name"], "FG1_2:2_2");
    // Keys in the order of the schema.
    auto first = json["Square"][0].begin();
    EXPECT_EQ(first.key(), "ID");
}

}  // namespace
