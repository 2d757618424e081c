#include <gtest/gtest.h>

#include "Render.h"

TEST(ConstructionHeightText, IsExactOnTheDecimalDigitsAndInTheGeneralFormat)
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
        // More digits than a label carries: rounded to 15 significant digits.
        {"100.123456789012345678", "0", "100.123456789012"},
        {"", "10", std::nullopt},
        {"10", "", std::nullopt},
        {"abc", "1", std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ConstructionHeightText(c.Design, c.Natural), c.Text)
            << c.Design << " - " << c.Natural;
}
