// Numbers held as decimal text: strict parsing, the general display format and exact
// decimal subtraction. Elevations are typed and stored as text, so arithmetic on them
// must not pass through binary floating point when the result is shown as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A finite decimal number written as [sign] digits [. digits] [e|E [sign] digits], with
// spaces allowed around it. At least one digit before or after the point. Anything else
// (empty text, "nan", "inf", hexadecimal, a comma, a second point) is not a number.
bool IsDecimalText(std::string_view text);

// The nearest double to a decimal text; none when the text is not a number or lies
// outside the range of a double.
std::optional<double> ParseFloatText(std::string_view text);

// A whole number in range; none otherwise. "12" and " -3 " pass, "1.5" and "1e3" do not.
std::optional<std::int64_t> ParseIntegerText(std::string_view text);

// The general format: the shortest text that reads back as the value rounded to 15
// significant digits, without trailing zeros: 11.0 -> "11", 1/3 -> "0.333333333333333",
// 0.1 + 0.2 -> "0.3". Exponent form for very large and small magnitudes ("1E-7",
// "1.5E20"). Negative zero prints "0"; infinities "INF" / "-INF" and NaN "NAN".
std::string FormatGeneral(double value);

// a - b computed exactly on the decimal digits, in plain (not exponent) notation with no
// trailing fraction zeros and no "-0": "10.5" - "10.2" -> "0.3". None when either text is
// not a number. When an exponent would need more than 400 digits the result falls back
// to FormatGeneral of the double difference.
std::optional<std::string> DecimalSubtract(std::string_view a, std::string_view b);

// a - b as the nearest double to the exact decimal difference: the same value as reading
// back DecimalSubtract(a, b), without building its text. None when either text is not a
// number or the difference lies beyond the range of a double.
std::optional<double> DecimalDifference(std::string_view a, std::string_view b);

// The decimal text rounded to a fixed number of decimals, half away from zero, exactly
// on its digits: "2.675", 2 -> "2.68"; "-0.0004", 3 -> "0.000". Plain notation, no "-0".
// None when the text is not a number or decimals is negative.
std::optional<std::string> DecimalRound(std::string_view text, int decimals);
