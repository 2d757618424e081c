#include "FloatInputText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TFloatCase {
    const char* Text;
    bool PlacementOk;  // the check run when a typed value is committed
    bool Accepted;     // the whole rule for a value arriving as text
    friend void PrintTo(const TFloatCase& c, std::ostream* out) { *out << '"' << c.Text << '"'; }
};

const TFloatCase FloatCases[] = {
    {"-", false, false},
    {"5-", false, false},
    {"--5", false, false},
    {".5", false, false},
    {"-.5", false, false},
    {"1.2.3", false, false},
    {"1.-2", false, false},
    {"-12.5", true, true},
    {"0.75", true, true},
    {"12.", true, true},
    {"", true, true},
    {"   ", true, true},
    // Characters the field's key filter keeps out pass the placement check alone.
    {"1e3", true, false},
    {"1,5", true, false},
    {"12a", true, false},
    {"+5", true, false},
    {" 101.25 ", true, true},
    {"007", true, true},
};

class FloatInputTextTest : public ::testing::TestWithParam<TFloatCase> {};

TEST_P(FloatInputTextTest, SignAndPointInTheirPlaces)
{
    const TFloatCase& c = GetParam();
    EXPECT_EQ(FloatTextPlacementOk(c.Text), c.PlacementOk) << '"' << c.Text << '"';
    EXPECT_EQ(IsFloatInputText(c.Text), c.Accepted) << '"' << c.Text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, FloatInputTextTest, ::testing::ValuesIn(FloatCases));

TEST(FloatInputText, FieldCharacters)
{
    std::string allowed;
    for (int c = 0; c < 256; ++c) {
        if (IsSignedDecimalChar(static_cast<char>(c)))
            allowed += static_cast<char>(c);
    }
    EXPECT_EQ(allowed, "-.0123456789");
}

}  // namespace
