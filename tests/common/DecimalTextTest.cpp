/*
 * Tests the locale-independent decimal text routines. IsDecimalText decides what counts as a
 * number, and ParseFloatText and ParseIntegerText read it. FormatGeneral writes a double to 15
 * significant digits. DecimalSubtract subtracts two texts exactly, digit by digit;
 * DecimalDifference gives the nearest double of that exact difference; DecimalRound rounds text
 * half away from zero. Fixed tables pin the edge cases. Seeded random runs compare against strtod,
 * snprintf and an __int128 reference, and check that the functions agree with one another.
 */
#include "DecimalText.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Used only for the INF and -INF rows of the FormatGeneral table.
constexpr double Inf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------------------
// IsDecimalText / ParseFloatText / ParseIntegerText

struct TFloatCase {
    const char* Text;
    std::optional<double> Expected;
};

// Leading and trailing whitespace is allowed, and a digit on one side of the point is enough. The
// exponent may have any length, even one no double can hold, because this checks only the shape.
TEST(DecimalTextTest, IsDecimalTextAccepts) {
    for (const char* text : {"0", "12", "-3", "+4", "1.5", "-1.5", ".5", "5.", "-.5", "+5.",
                             "1e5", "1E5", "1e+5", "1e-5", "1.5e-3", ".5e2", "5.e2", "  7  ",
                             "\t-2.25\n", "007", "0.000", "1e0005", "123456789012345678901234567890",
                             "1e99999999999999999999999"}) {
        EXPECT_TRUE(IsDecimalText(text)) << '"' << text << '"';
    }
}

TEST(DecimalTextTest, IsDecimalTextRefuses) {
    // Refused: signs without digits, doubled signs, inner blanks, commas, bare or dangling
    // exponents, special values, hexadecimal, suffixes, underscores and characters outside ASCII.
    for (const char* text :
         {"", " ", ".", "-", "+", "+-1", "--1", "- 1", "1 2", "1.2.3", "1,5", "1,000", "e5",
          ".e5", "1e", "1e+", "1e-", "1e1.5", "1e 5", "1 e5", "nan", "NaN", "inf", "-inf",
          "Infinity", "0x10", "0x1p3", "1f", "1d", "1_000", "١٢", "12a", "a12", "\xC2\xA0" "1"}) {
        EXPECT_FALSE(IsDecimalText(text)) << '"' << text << '"';
    }
}

TEST(DecimalTextTest, ParseFloatTextTable) {
    // Results are compared as bit patterns below, so each expected value must be the exact double,
    // subnormals included. A text that rounds to infinity or to zero is refused, yet a zero
    // mantissa with a huge exponent is still 0.
    const TFloatCase cases[] = {
        {"0", 0.0},
        {"12.5", 12.5},
        {" -3.25 ", -3.25},
        {"+4", 4.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E-3", 0.001},
        {"0.1", 0.1},
        {"0.30000000000000004", 0.30000000000000004},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {"3e-324", std::numeric_limits<double>::denorm_min()},
        {"1e-310", 1e-310},
        {"0e99999999999999999999", 0.0},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"1.7976931348623159e308", std::nullopt},  // rounds to infinity
        {"1e-400", std::nullopt},
        {"2e-324", std::nullopt},  // rounds to zero
        {"1e99999999999999999999999", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1,5", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1.5.", std::nullopt},
        // 2^53 + 1 is a tie between 2^53 and 2^53 + 2: ties to even, then just above.
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740993.0000000000000000000001", 9007199254740994.0},
    };
    for (const TFloatCase& c : cases) {
        const auto parsed = ParseFloatText(c.Text);
        ASSERT_EQ(parsed.has_value(), c.Expected.has_value()) << '"' << c.Text << '"';
        if (parsed) {
            // Bits rather than ==, so that 0.0 and -0.0 differ and an error of one unit in the
            // last place is caught.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*parsed), std::bit_cast<std::uint64_t>(*c.Expected))
                << '"' << c.Text << '"';
        }
    }
    // Parsing keeps the sign of zero: "-0" gives negative zero.
    EXPECT_TRUE(std::signbit(*ParseFloatText("-0")));
}

// Random decimal texts of many shapes agree with glibc's correctly rounded strtod.
TEST(DecimalTextTest, ParseFloatTextMatchesStrtod) {
    // Fixed seed: the same 20000 texts on every run.
    std::mt19937_64 random(12345);
    auto digits = [&](int count) {
        std::string s;
        for (int i = 0; i < count; ++i) {
            s += static_cast<char>('0' + random() % 10);
        }
        return s;
    };
    // Each text has a sign, 0 to 29 integer digits, an optional fraction of 1 to 30 digits and an
    // optional exponent. The long digit strings exercise rounding close to ties.
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (random() % 2) {
            text += '-';
        }
        text += digits(static_cast<int>(random() % 30));
        // A fraction is forced when there are no integer digits, so "" and "-" never reach strtod.
        // The point is always followed by at least one digit.
        if (random() % 2 || text.empty() || text == "-") {
            text += '.';
            text += digits(1 + static_cast<int>(random() % 30));
        }
        if (random() % 2) {
            text += 'e';
            // Exponents run from -350 to 349, enough to reach overflow, subnormals and underflow
            // to zero.
            text += std::to_string(static_cast<int>(random() % 700) - 350);
        }
        errno = 0;
        const double expected = std::strtod(text.c_str(), nullptr);
        // strtod sets ERANGE on overflow and on underflow. The text counts as out of range only
        // when strtod also returns infinity or zero; a finite nonzero result with ERANGE is still
        // a number.
        const bool outOfRange = errno == ERANGE && (std::isinf(expected) || expected == 0.0);
        const auto parsed = ParseFloatText(text);
        if (outOfRange) {
            EXPECT_FALSE(parsed.has_value()) << text;
        } else {
            ASSERT_TRUE(parsed.has_value()) << text;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*parsed), std::bit_cast<std::uint64_t>(expected))
                << text;
        }
    }
}

TEST(DecimalTextTest, ParseIntegerTextTable) {
    struct TCase {
        const char* Text;
        std::optional<std::int64_t> Expected;
    };
    // The full int64 range is accepted, and one past either end is refused. The sign must touch
    // the digits, and a point or exponent is refused even when the value is whole.
    const TCase cases[] = {
        {"12", 12},
        {" -3 ", -3},
        {"+7", 7},
        {"0", 0},
        {"-0", 0},
        {"0042", 42},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"1.5", std::nullopt},
        {"1.", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"+-5", std::nullopt},
        {"-+5", std::nullopt},
        {"- 5", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"1,000", std::nullopt},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ParseIntegerText(c.Text), c.Expected) << '"' << c.Text << '"';
    }
}

// ---------------------------------------------------------------------------------------
// FormatGeneral

TEST(DecimalTextTest, FormatGeneralTable) {
    struct TCase {
        double Value;
        const char* Expected;
    };
    // 1/3 gives 0.333333333333333, and 999999999999999.9 rounds up to 1E15, which switches to
    // exponent form. Plain form covers magnitudes from 1e-5 up to below 1e15, so 1e-6 already uses
    // E. The exponent has no plus sign and no leading zeros, and -0 prints as 0.
    const TCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {11.0, "11"},
        {-11.0, "-11"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {12.5, "12.5"},
        {-2.265, "-2.265"},
        {100000000000000.0, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        {999999999999999.9, "1E15"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {-2.5e-10, "-2.5E-10"},
        {1e-5, "0.00001"},
        {1.25e-5, "0.0000125"},
        {1e-6, "1E-6"},
        {1e-7, "1E-7"},
        {123456789.123456789, "123456789.123457"},
        {1e100, "1E100"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {std::numeric_limits<double>::min(), "2.2250738585072E-308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {Inf, "INF"},
        {-Inf, "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FormatGeneral(c.Value), c.Expected) << c.Expected;
    }
}

// The value rounded to 15 significant digits, as the C library does it.
double RoundTo15(double value) {
    // %.14e keeps one digit before the point and 14 after, 15 significant in all. Reading that
    // back gives the double FormatGeneral's text must parse to.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    return std::strtod(buffer, nullptr);
}

// The shapes FormatGeneral may produce (std::regex is avoided: with the sanitizers GCC 12
// warns inside <regex>):
//   plain     -?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?
//   exponent  -?[1-9](\.[0-9]*[1-9])?E-?[1-9][0-9]*
bool HasGeneralShape(const std::string& text, bool plain) {
    std::size_t i = 0;
    auto digit = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    if (!digit(i)) {
        return false;
    }
    if (text[i] == '0') {
        ++i;  // a lone leading zero, only in the plain form
        if (!plain) {
            return false;
        }
    } else {
        ++i;
        // Only the plain form allows more integer digits. The exponent form has exactly one digit
        // before the point.
        while (plain && digit(i)) {
            ++i;
        }
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digit(i)) {
            return false;
        }
        while (digit(i)) {
            ++i;
        }
        if (text[i - 1] == '0') {
            return false;  // trailing fraction zero
        }
    }
    if (plain) {
        return i == text.size();
    }
    if (i >= text.size() || text[i] != 'E') {
        return false;
    }
    ++i;
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    // The exponent starts with a nonzero digit, so E0 and E05 both fail.
    if (!digit(i) || text[i] == '0') {
        return false;
    }
    while (digit(i)) {
        ++i;
    }
    return i == text.size();
}

TEST(DecimalTextTest, FormatGeneralRoundTripsRandomDoubles) {
    std::mt19937_64 random(2024);
    // Even iterations take any bit pattern, odd ones magnitudes from 1e-8 to 1e17 of either sign.
    for (int i = 0; i < 20000; ++i) {
        double value = 0.0;
        if (i % 2 == 0) {
            // Random bits cover every exponent, including NaN and infinity, which the isfinite
            // check skips.
            value = std::bit_cast<double>(random());  // any exponent
        } else {
            // Magnitudes near the switch between the two notations.
            std::uniform_real_distribution<double> exponent(-8.0, 17.0);
            value = std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1);
        }
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = FormatGeneral(value);
        const auto parsed = ParseFloatText(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        const double expected = RoundTo15(value);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*parsed),
                  std::bit_cast<std::uint64_t>(expected == 0.0 ? 0.0 : expected))
            << text;
        const double magnitude = std::fabs(expected);
        // Between 1e-4 and 1e15, %.15g also writes plain notation, so the two texts must be
        // identical.
        if (magnitude >= 1e-4 && magnitude < 1e15) {
            // The plain range shared with %.15g: the same text.
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.15g", value);
            EXPECT_EQ(text, buffer);
        }
        // Plain shape is expected down to 1e-5, a decade lower than where %.15g switches, so from
        // 1e-5 to 1e-4 only the shape is checked.
        const bool plain = magnitude >= 1e-5 && magnitude < 1e15;
        EXPECT_TRUE(HasGeneralShape(text, plain)) << text;
    }
}

// ---------------------------------------------------------------------------------------
// DecimalSubtract

TEST(DecimalTextTest, DecimalSubtractTable) {
    struct TCase {
        const char* A;
        const char* B;
        std::optional<std::string> Expected;
    };
    // 1e300 - 1 written exactly is 300 nines.
    const std::string nines300(300, '9');
    // Results are exact decimal text without trailing zeros, a bare point or -0, and use only the
    // digits the operands need. If either operand is not a decimal the result is nullopt.
    const TCase cases[] = {
        {"10.5", "10.2", "0.3"},
        {"10.2", "10.5", "-0.3"},
        {"12.5", "10.235", "2.265"},
        {"10.235", "12.5", "-2.265"},
        {"12.5", "", std::nullopt},
        {"", "1", std::nullopt},
        {"abc", "1", std::nullopt},
        {"1", "nan", std::nullopt},
        {"1,5", "1", std::nullopt},
        {"1e2", "0.5", "99.5"},
        {" 7 ", "7.000", "0"},
        {"-0", "0", "0"},
        {"0", "-0", "0"},
        {"0.0", "0e10", "0"},
        {"123.456789012345678", "0", "123.456789012345678"},
        {"0", "123.456789012345678", "-123.456789012345678"},
        {"0.1", "0.3", "-0.2"},
        {"0.3", "0.1", "0.2"},
        {"1", "0.95", "0.05"},
        {"0.95", "1", "-0.05"},
        {"-1", "-1", "0"},
        {"-1", "1", "-2"},
        {"1", "-1", "2"},
        {"5", "5.5", "-0.5"},
        {"10", "0", "10"},
        {"1e3", "0", "1000"},
        {"100", "1", "99"},
        {"1.50", "0.25", "1.25"},
        {"+.5", "-.5", "1"},
        {"1E-3", "1e-4", "0.0009"},
        {"-1e-5", "0", "-0.00001"},
        {"1.000000000000000000001", "1", "0.000000000000000000001"},
        {"99999999999999999999", "-1", "100000000000000000000"},
        {"-99999999999999999999", "1", "-100000000000000000000"},
        {"100000000000000000000", "0.00000000000000000001",
         "99999999999999999999.99999999999999999999"},
        {"123456789012345678901234567890", "123456789012345678901234567889", "1"},
        {"0.1000000000000000000000000000000001", "0.1", "0.0000000000000000000000000000000001"},
        {"1e300", "1", nines300},
        {"999999999999999999", "-1", "1000000000000000000"},   // 18 digits, carry to 19
        {"-999999999999999999", "999999999999999999", "-1999999999999999998"},
        {"1e17", "-9e17", "1000000000000000000"},
        // Beyond 400 digits: the double difference in the general format.
        {"1e500", "1", "INF"},
        {"1e400", "1", "INF"},  // 1e400 reads as infinity, like strtod
        {"1e-500", "0", "0"},
        {"1e-398", "0", "0." + std::string(397, '0') + "1"},
        {"1e-400", "0", "0"},   // and 1e-400 as zero
        {"1e500", "1e500", "0"},
        {"-1e-500", "-1e-500", "0"},
        {"1e300", "1e-300", "1E300"},
        {"1e99999999999999999999", "1", "INF"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(DecimalSubtract(c.A, c.B), c.Expected) << '"' << c.A << "\" - \"" << c.B << '"';
    }
}

// A reference on a different model: operands m * 10^e with |m| < 1e12, e in [-12, 6],
// scaled to integers at 10^-12 in __int128, then printed.
std::string ReferenceDifference(std::int64_t ma, int ea, std::int64_t mb, int eb) {
    auto scaled = [](std::int64_t m, int e) {
        __int128 v = m;
        // Multiplying by 10^(e + 12) puts every operand on a common scale of 10^-12: m = 5, e = -1
        // becomes 5 * 10^11. The largest value, just under 10^12 * 10^18, fits in __int128.
        for (int i = 0; i < e + 12; ++i) {
            v *= 10;
        }
        return v;
    };
    // Exact integer subtraction at the common scale. The sign is split off so the digits are built
    // from a positive value.
    __int128 d = scaled(ma, ea) - scaled(mb, eb);
    const bool negative = d < 0;
    if (negative) {
        d = -d;
    }
    std::string digits;
    while (d > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(d % 10)));
        d /= 10;
    }
    if (digits.empty()) {
        return "0";
    }
    // Pads to 13 digits so at least one digit stands before the point: 5 becomes 0000000000005 and
    // then 0.000000000005.
    if (digits.size() <= 12) {
        digits.insert(0, 13 - digits.size(), '0');
    }
    std::string text = digits.substr(0, digits.size() - 12) + "." + digits.substr(digits.size() - 12);
    // Trailing zeros are dropped, and then a bare point, so 2.500000000000 becomes 2.5 and
    // 3.000000000000 becomes 3.
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return negative ? "-" + text : text;
}

// m * 10^e written in one of several equivalent ways.
std::string WriteDecimal(std::int64_t m, int e, std::mt19937_64& random) {
    // A plus sign is added to about a quarter of the non-negative mantissas, as with +.5 in the
    // table.
    std::string sign = m < 0 ? "-" : (random() % 4 == 0 ? "+" : "");
    std::string digits = std::to_string(m < 0 ? -m : m);
    // Style 0 writes the mantissa with an exponent. Styles 1 and 2 write a point and may pad it
    // with zeros.
    const int style = static_cast<int>(random() % 3);
    std::string body;
    if (style == 0) {
        body = digits + "e" + std::to_string(e);
    } else {
        // Plain: move the point, then pad with zeros on either side.
        int exponent = e;
        // Style 1 keeps every digit before the point. Style 2 moves the point left by up to 4
        // places and raises the exponent to match: 12345e-2 with a shift of 3 is written 12.345e1.
        const int shift = style == 1 ? 0 : static_cast<int>(random() % 5);
        exponent += shift;  // the text shows m * 10^-shift, written with exponent e + shift
        std::string d = digits;
        int point = static_cast<int>(d.size()) - shift;  // digits before the point
        // A shift longer than the digits adds leading zeros: 5 with a shift of 3 becomes 0.005.
        if (point <= 0) {
            d.insert(0, static_cast<std::size_t>(1 - point), '0');
            point = 1;
        }
        body = d.substr(0, static_cast<std::size_t>(point)) + "." + d.substr(static_cast<std::size_t>(point));
        if (random() % 2) {
            body += std::string(random() % 3, '0');
        }
        if (random() % 2) {
            body = std::string(random() % 3, '0') + body;
        }
        // An exponent of 0 may be left out, because the plain text alone then has the value.
        if (exponent != 0 || random() % 2) {
            body += random() % 2 ? 'E' : 'e';
            body += std::to_string(exponent);
        }
    }
    std::string text = sign + body;
    if (random() % 5 == 0) {
        text = " " + text + " ";
    }
    return text;
}

// Two decimal texts of up to 12 digits with exponents from -12 to 6, written in the
// forms a user might type, and their exact difference; sometimes equal mantissas or
// exponents, so that differences cancel.
struct TRandomPair {
    std::string A, B, Difference;
};

TRandomPair RandomPair(std::mt19937_64& random) {
    // limit is 10 raised to a power from 1 to 12, so mantissas have up to 12 digits.
    std::int64_t limit = 10;
    for (int digits = static_cast<int>(random() % 12); digits > 0; --digits) {
        limit *= 10;
    }
    std::uniform_int_distribution<std::int64_t> mantissa(-limit + 1, limit - 1);
    std::uniform_int_distribution<int> exponent(-12, 6);
    const std::int64_t ma = mantissa(random);
    // One pair in eight shares its mantissa and one in four its exponent. This exercises exact
    // cancellation to 0 and subtraction at the same scale.
    const std::int64_t mb = random() % 8 == 0 ? ma : mantissa(random);
    const int ea = exponent(random);
    const int eb = random() % 4 == 0 ? ea : exponent(random);
    std::string a = WriteDecimal(ma, ea, random);
    std::string b = WriteDecimal(mb, eb, random);
    return {std::move(a), std::move(b), ReferenceDifference(ma, ea, mb, eb)};
}

TEST(DecimalTextTest, DecimalSubtractMatchesReference) {
    std::mt19937_64 random(77);
    for (int i = 0; i < 20000; ++i) {
        const auto [a, b, expected] = RandomPair(random);
        EXPECT_EQ(DecimalSubtract(a, b), expected) << '"' << a << "\" - \"" << b << '"';
        // Swapping the operands must give exactly the negated text, with 0 left unsigned.
        const std::string negated =
            expected == "0" ? expected : (expected[0] == '-' ? expected.substr(1) : "-" + expected);
        EXPECT_EQ(DecimalSubtract(b, a), negated) << '"' << b << "\" - \"" << a << '"';
    }
}

// The double of a difference is the one nearest the exact decimal difference, whether it
// comes from the fast integer path or the general one (many digits, exponents, results
// beyond 2^53 units).
TEST(DecimalTextTest, DecimalDifferenceIsTheNearestDoubleOfTheExactDifference) {
    std::mt19937_64 random(78);
    for (int i = 0; i < 20000; ++i) {
        const auto [a, b, exact] = RandomPair(random);
        // ParseFloatText rounds correctly, so the exact difference it reads is the double the
        // result must equal bit for bit.
        const auto expected = ParseFloatText(exact);
        ASSERT_TRUE(expected.has_value());
        const auto difference = DecimalDifference(a, b);
        ASSERT_TRUE(difference.has_value()) << '"' << a << "\" - \"" << b << '"';
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*difference),
                  std::bit_cast<std::uint64_t>(*expected))
            << '"' << a << "\" - \"" << b << '"';
    }
    EXPECT_EQ(DecimalDifference("10.5", "10.2"), 0.3);
    EXPECT_EQ(DecimalDifference("11", "10.123"), 0.877);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*DecimalDifference("-0", "0")), 0u) << "no -0";
    EXPECT_EQ(DecimalDifference("1e3", " 1 "), 999.0);
    EXPECT_EQ(DecimalDifference("12,5", "1"), std::nullopt);
    EXPECT_EQ(DecimalDifference("1", ""), std::nullopt);
}

// Random strings over the characters of numbers: the functions agree on what is a number
// and never misbehave (run under the sanitizers).
TEST(DecimalTextTest, RandomTextsAreConsistent) {
    std::mt19937_64 random(99);
    // 0 appears four times so that zeros come up often. The comma, x and blank make many texts
    // non-numbers.
    const std::string alphabet = "0123456789000.+-eE ,x";
    for (int i = 0; i < 50000; ++i) {
        std::string a;
        std::string b;
        for (std::string* text : {&a, &b}) {
            const int length = static_cast<int>(random() % 12);
            for (int k = 0; k < length; ++k) {
                *text += alphabet[random() % alphabet.size()];
            }
        }
        const bool numbers = IsDecimalText(a) && IsDecimalText(b);
        const auto difference = DecimalSubtract(a, b);
        // DecimalSubtract must answer exactly when both texts are decimals, whatever their size.
        ASSERT_EQ(difference.has_value(), numbers) << '"' << a << "\" - \"" << b << '"';
        // Beyond the range of a double there is no nearest one.
        const auto value = DecimalDifference(a, b);
        // DecimalDifference must be the exact difference text read as a double. It is nullopt when
        // either text is not a number or when ParseFloatText refuses that text.
        EXPECT_EQ(value, numbers ? ParseFloatText(*difference) : std::nullopt)
            << '"' << a << "\" - \"" << b << '"';
        auto plain = [](const std::optional<std::string>& t) {
            return t && t->find_first_of("EIN") == std::string::npos;
        };
        if (plain(difference)) {
            // A plain result is itself a number, and a - (a - b) - b is exactly zero.
            ASSERT_TRUE(IsDecimalText(*difference)) << *difference;
            const auto rest = DecimalSubtract(a, *difference);
            ASSERT_TRUE(plain(rest)) << '"' << a << "\" - \"" << *difference << '"';
            EXPECT_EQ(DecimalSubtract(*rest, b), "0") << '"' << a << "\" - \"" << b << '"';
        }
        const auto parsed = ParseFloatText(a);
        if (parsed) {
            EXPECT_TRUE(IsDecimalText(a));
        }
        // Every integer text must also parse as a float with the same value. Texts shorter than 12
        // characters keep that conversion exact.
        if (ParseIntegerText(a)) {
            EXPECT_TRUE(parsed.has_value()) << a;
            EXPECT_EQ(static_cast<double>(*ParseIntegerText(a)), *parsed) << a;
        }
    }
}

// Compiles a German locale into a folder of its own when the locale sources are there,
// so that the test below does not depend on the locales a machine happens to have.
const char* BuildCommaLocale()
{
    // mkdtemp replaces the six X's with a unique name and creates the folder.
    char name[] = "/tmp/terrava-locale-XXXXXX";
    if (mkdtemp(name) == nullptr) return nullptr;
    const std::string folder = name;
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' > /dev/null 2>&1";
    // The exit status is ignored: whether the locale is usable is decided by setlocale below.
    [[maybe_unused]] int status = std::system(command.c_str());  // warnings give non-zero
    // LOCPATH is read when the locale is loaded, so it is set only around the setlocale call.
    setenv("LOCPATH", folder.c_str(), 1);
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    unsetenv("LOCPATH");
    // The locale stays loaded once set; its files are no longer needed.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return set;
}

// A Qt program may switch the C locale to one with a decimal comma; nothing here may
// notice. Skipped only where no such locale is installed or can be made.
TEST(DecimalTextTest, IndependentOfTheCLocale) {
    const char* used = nullptr;
    // Tried in order: German, French and Russian locales, each with a decimal comma, under the two
    // spellings of UTF-8.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            used = name;
            break;
        }
    }
    // One is built only when none is installed, and the label records that it was.
    if (used == nullptr && BuildCommaLocale() != nullptr) used = "de_DE.UTF-8 (built)";
    if (used == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    // Recorded so the test also fails when the chosen locale turns out not to use a comma. The
    // checks below would then prove nothing.
    const bool comma = std::localeconv()->decimal_point[0] == ',';
    EXPECT_EQ(FormatGeneral(1.5), "1.5");
    EXPECT_EQ(FormatGeneral(-2.5e-10), "-2.5E-10");
    EXPECT_EQ(ParseFloatText("1.5"), 1.5);
    EXPECT_EQ(ParseFloatText("1,5"), std::nullopt);
    EXPECT_EQ(DecimalSubtract("10.5", "10.2"), "0.3");
    // Set back to C so that the tests after this one run in the default locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(comma) << used;
}

}  // namespace

TEST(DecimalTextTest, DecimalRoundTable) {
    struct TCase {
        const char* Text;
        int Decimals;
        std::optional<std::string> Expected;
    };
    // Rounds the decimal text half away from zero: 2.675 gives 2.68, -0.0005 gives -0.001, and
    // -0.0004 gives 0.000 without a sign. The result always has exactly Decimals places, and a
    // carry may add a digit, as 9.9996 becomes 10.000. A negative Decimals count is refused.
    const TCase cases[] = {
        {"2.675", 2, "2.68"},  // 2.675 as a double lies below; the text does not
        {"-2.675", 2, "-2.68"},
        {"0.0797226859581", 3, "0.080"},
        {"-0.0004", 3, "0.000"},
        {"-0.0005", 3, "-0.001"},
        {"9.9996", 3, "10.000"},
        {"999.5", 0, "1000"},
        {"12", 2, "12.00"},
        {".5", 0, "1"},
        {"5.", 1, "5.0"},
        {" 47.2797226859581 ", 3, "47.280"},
        {"1.25e2", 1, "125.0"},
        {"1.25e-2", 2, "0.01"},
        {"-1.5e-3", 2, "0.00"},
        {"00012.30", 1, "12.3"},
        {"abc", 2, std::nullopt},
        {"", 2, std::nullopt},
        {"1.5", -1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecimalRound(c.Text, c.Decimals), c.Expected) << c.Text << " " << c.Decimals;
    }
}
