#include <gtest/gtest.h>

#include "Render.h"

TEST(ConstructionHeightText, IsExactOnTheDecimalDigitsToTheMillimetre)
{
    struct TCase {
        const char* Design;
        const char* Natural;
        std::optional<std::string> Text;
    } cases[] = {
        {"10.5", "10.2", "0.3"},  // a binary subtraction leaves noise in the 15th digit
        {"100", "100.45", "-0.45"},
        {"98.7", "98.7", "0"},
        {" 12 ", "2.25", "9.75"},
        {"1e2", "99.99", "0.01"},
        // More digits than a label carries: to the millimetre, rounded half away from 0.
        {"100.123456789012345678", "0", "100.123"},
        {"100.1234999", "100", "0.123"},
        {"100", "100.2345", "-0.235"},
        {"100", "99.9999996", "0.000"},
        {"", "10", std::nullopt},
        {"10", "", std::nullopt},
        {"abc", "1", std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ConstructionHeightText(c.Design, c.Natural), c.Text)
            << c.Design << " - " << c.Natural;
}

// Elevations at the nodes: as typed up to three decimals, an interpolated node's nine
// rounded to the millimetre; what is not a number is shown as it is.
TEST(NodeLabelText, KeepsWhatIsTypedAndRoundsWhatIsComputed)
{
    const std::pair<const char*, const char*> cases[] = {{"100.5", "100.5"},
                                                         {"100.250", "100.250"},
                                                         {"99.887178981", "99.887"},
                                                         {"99.8875", "99.888"},
                                                         {"-0.0004", "0.000"},
                                                         {"12", "12"},
                                                         {"", ""},
                                                         {"1.2345e2", "123.450"},
                                                         {"abc.12345", "abc.12345"}};
    for (const auto& [text, shown] : cases) EXPECT_EQ(NodeLabelText(text), shown) << text;
}
