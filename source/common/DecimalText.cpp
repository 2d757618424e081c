#include "DecimalText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

// Everything here works on the characters themselves or through std::from_chars /
// std::to_chars, which never consult the C locale: a program that sets a locale with a
// decimal comma still reads and writes "1.5".

namespace {

constexpr std::int64_t MaxPlainDigits = 400;
// Exponents are read exactly up to this magnitude; larger ones are kept at the bound and
// flagged. Any realistic digit count added to it still fits an int64.
constexpr std::int64_t ExponentBound = 100'000'000'000'000'000;  // 1e17
// The fast path of DecimalSubtract keeps aligned operands in a uint64 below 1e18.
constexpr std::int64_t FastDigits = 18;

constexpr std::uint64_t Pow10[20] = {
    1ULL,
    10ULL,
    100ULL,
    1'000ULL,
    10'000ULL,
    100'000ULL,
    1'000'000ULL,
    10'000'000ULL,
    100'000'000ULL,
    1'000'000'000ULL,
    10'000'000'000ULL,
    100'000'000'000ULL,
    1'000'000'000'000ULL,
    10'000'000'000'000ULL,
    100'000'000'000'000ULL,
    1'000'000'000'000'000ULL,
    10'000'000'000'000'000ULL,
    100'000'000'000'000'000ULL,
    1'000'000'000'000'000'000ULL,
    10'000'000'000'000'000'000ULL,
};

constexpr bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// A decimal text taken apart: [sign] Integer [. Fraction] [e Exponent].
struct TDecimalParts {
    bool Negative = false;
    std::string_view Unsigned;  // the trimmed text after the sign
    std::string_view Integer;   // digits before the point (may be empty)
    std::string_view Fraction;  // digits after the point (may be empty)
    std::int64_t Exponent = 0;  // clamped to +-ExponentBound
    bool ExponentClamped = false;
};

bool SplitDecimal(std::string_view text, TDecimalParts& parts) {
    text = Trim(text);
    std::size_t i = 0;
    const std::size_t n = text.size();
    parts.Negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        parts.Negative = text[i] == '-';
        ++i;
    }
    parts.Unsigned = text.substr(i);
    std::size_t start = i;
    while (i < n && IsDigit(text[i])) {
        ++i;
    }
    parts.Integer = text.substr(start, i - start);
    parts.Fraction = {};
    if (i < n && text[i] == '.') {
        ++i;
        start = i;
        while (i < n && IsDigit(text[i])) {
            ++i;
        }
        parts.Fraction = text.substr(start, i - start);
    }
    if (parts.Integer.empty() && parts.Fraction.empty()) {
        return false;
    }
    parts.Exponent = 0;
    parts.ExponentClamped = false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        if (i == n || !IsDigit(text[i])) {
            return false;
        }
        std::int64_t exponent = 0;
        for (; i < n && IsDigit(text[i]); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > ExponentBound) {
                exponent = ExponentBound;
                parts.ExponentClamped = true;
            }
        }
        parts.Exponent = negativeExponent ? -exponent : exponent;
    }
    return i == n;
}

// The significant digits of a split decimal: the digit run between the first and the
// last non-zero digit of Integer + Fraction, and the decimal exponent of its last digit.
struct TSignificand {
    bool Negative = false;  // never set for zero
    std::string_view Integer;
    std::string_view Fraction;
    std::int64_t First = 0;  // index of the first significant digit in Integer + Fraction
    std::int64_t Count = 0;  // number of significant digits; 0 for zero
    std::int64_t Low = 0;    // power of ten of the last significant digit
    std::int64_t Top = 0;    // one above the power of ten of the first significant digit
    bool Clamped = false;

    char DigitAt(std::int64_t index) const {  // index into Integer + Fraction
        const auto integerSize = static_cast<std::int64_t>(Integer.size());
        return index < integerSize ? Integer[static_cast<std::size_t>(index)]
                                   : Fraction[static_cast<std::size_t>(index - integerSize)];
    }
};

TSignificand Significand(const TDecimalParts& parts) {
    TSignificand s;
    s.Integer = parts.Integer;
    s.Fraction = parts.Fraction;
    s.Clamped = parts.ExponentClamped;
    const auto integerSize = static_cast<std::int64_t>(parts.Integer.size());
    const std::int64_t length = integerSize + static_cast<std::int64_t>(parts.Fraction.size());
    std::int64_t first = 0;
    while (first < length && s.DigitAt(first) == '0') {
        ++first;
    }
    if (first == length) {
        return s;  // zero
    }
    std::int64_t last = length - 1;
    while (s.DigitAt(last) == '0') {
        --last;
    }
    s.Negative = parts.Negative;
    s.First = first;
    s.Count = last - first + 1;
    s.Low = parts.Exponent + integerSize - 1 - last;
    s.Top = s.Low + s.Count;
    return s;
}

// The nearest double, saturating like strtod: +-infinity above the range, +-0 below it.
double SaturatingDouble(const TDecimalParts& parts, const TSignificand& significand) {
    double value = 0.0;
    const std::string_view text = parts.Unsigned;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        value = significand.Top > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return parts.Negative ? -value : value;
}

// Writes [-] digits with the decimal point placed so that the last digit has the power
// of ten `low`, dropping trailing fraction zeros. The digits have no leading zeros.
std::string FormatPlain(bool negative, const char* digits, std::int64_t count, std::int64_t low) {
    while (count > 0 && low < 0 && digits[count - 1] == '0') {
        --count;
        ++low;
    }
    if (count == 0) {
        return "0";
    }
    const std::int64_t top = low + count;  // digits before the point when positive
    std::size_t size = static_cast<std::size_t>(count) + (negative ? 1 : 0);
    if (low >= 0) {
        size += static_cast<std::size_t>(low);
    } else if (top > 0) {
        size += 1;
    } else {
        size += 2 + static_cast<std::size_t>(-top);
    }
    std::string out(size, '0');
    char* p = out.data();
    if (negative) {
        *p++ = '-';
    }
    if (low >= 0) {
        std::copy(digits, digits + count, p);  // the remaining characters stay '0'
    } else if (top > 0) {
        p = std::copy(digits, digits + top, p);
        *p++ = '.';
        std::copy(digits + top, digits + count, p);
    } else {
        p[1] = '.';
        p += 2 + (-top);
        std::copy(digits, digits + count, p);
    }
    return out;
}

bool SameValue(const TSignificand& a, const TSignificand& b) {
    if (a.Count != b.Count || a.Negative != b.Negative || a.Low != b.Low) {
        return false;
    }
    for (std::int64_t i = 0; i < a.Count; ++i) {
        if (a.DigitAt(a.First + i) != b.DigitAt(b.First + i)) {
            return false;
        }
    }
    return true;
}

// The significant digits as an integer; the caller guarantees Count <= FastDigits.
std::uint64_t SignificandValue(const TSignificand& s) {
    std::uint64_t value = 0;
    for (std::int64_t i = 0; i < s.Count; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(s.DigitAt(s.First + i) - '0');
    }
    return value;
}

// Places the digits of s, least significant first, into digits[] at index (power - low).
void Scatter(const TSignificand& s, std::int64_t low, unsigned char* digits) {
    for (std::int64_t i = 0; i < s.Count; ++i) {
        const std::int64_t power = s.Top - 1 - i;
        digits[power - low] = static_cast<unsigned char>(s.DigitAt(s.First + i) - '0');
    }
}

// The common shape [sign] digits [. digits] with at most FastDigits digits in all, read
// in one pass: false (not an error) for anything else, which takes the general path.
struct TQuickDecimal {
    bool Negative = false;
    std::uint64_t Digits = 0;  // all digits as one integer
    int IntegerDigits = 0;
    int FractionDigits = 0;
};

bool QuickParse(std::string_view text, TQuickDecimal& q) {
    text = Trim(text);
    const char* p = text.data();
    const char* const end = p + text.size();
    q.Negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        q.Negative = *p == '-';
        ++p;
    }
    std::uint64_t digits = 0;
    const char* start = p;
    for (; p != end && IsDigit(*p); ++p) {
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    q.IntegerDigits = static_cast<int>(p - start);
    q.FractionDigits = 0;
    if (q.IntegerDigits > FastDigits) {
        return false;
    }
    if (p != end && *p == '.') {
        ++p;
        start = p;
        const std::int64_t room = FastDigits - q.IntegerDigits;
        for (; p != end && IsDigit(*p) && p - start < room; ++p) {
            digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        }
        q.FractionDigits = static_cast<int>(p - start);
    }
    q.Digits = digits;
    return p == end && q.IntegerDigits + q.FractionDigits > 0;
}

// Typical elevations ("10.235", "-2.5") fit one uint64 each once aligned: a - b as the
// integer difference * 10^-fraction. False when the texts take the general path.
bool QuickDifference(std::string_view a, std::string_view b, std::int64_t& difference,
                     int& fraction) {
    TQuickDecimal qa;
    TQuickDecimal qb;
    if (!QuickParse(a, qa) || !QuickParse(b, qb)) {
        return false;
    }
    fraction = std::max(qa.FractionDigits, qb.FractionDigits);
    if (std::max(qa.IntegerDigits, qb.IntegerDigits) + fraction > FastDigits) {
        return false;
    }
    const auto va = static_cast<std::int64_t>(qa.Digits * Pow10[fraction - qa.FractionDigits]);
    const auto vb = static_cast<std::int64_t>(qb.Digits * Pow10[fraction - qb.FractionDigits]);
    difference = (qa.Negative ? -va : va) - (qb.Negative ? -vb : vb);
    return true;
}

}  // namespace

bool IsDecimalText(std::string_view text) {
    TDecimalParts parts;
    return SplitDecimal(text, parts);
}

std::optional<double> ParseFloatText(std::string_view text) {
    TDecimalParts parts;
    if (!SplitDecimal(text, parts)) {
        return std::nullopt;
    }
    double value = 0.0;
    const std::string_view digits = parts.Unsigned;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                        std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return parts.Negative ? -value : value;
}

std::optional<std::int64_t> ParseIntegerText(std::string_view text) {
    text = Trim(text);
    std::size_t start = 0;
    if (!text.empty() && text[0] == '+') {
        start = 1;  // from_chars takes '-' but not '+'
    }
    const std::size_t digitsStart = (!text.empty() && text[0] == '-') ? 1 : start;
    if (digitsStart == text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = digitsStart; i < text.size(); ++i) {
        if (!IsDigit(text[i])) {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data() + start, end, value);
    if (result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::string FormatGeneral(double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (value == 0.0) {
        return "0";  // also for -0.0
    }
    // d.dddddddddddddde[+-]x..: 15 significant digits, correctly rounded.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, 14);
    const char* p = buffer;
    const bool negative = *p == '-';
    p += negative ? 1 : 0;
    char digits[15];
    int count = 0;
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            digits[count++] = *p;
        }
    }
    ++p;  // 'e'
    const bool negativeExponent = *p == '-';
    ++p;
    int exponent = 0;
    for (; p != result.ptr; ++p) {
        exponent = exponent * 10 + (*p - '0');
    }
    if (negativeExponent) {
        exponent = -exponent;
    }
    while (count > 1 && digits[count - 1] == '0') {
        --count;
    }

    if (exponent >= -5 && exponent <= 14) {
        return FormatPlain(negative, digits, count, exponent - (count - 1));
    }
    char out[32];
    char* q = out;
    if (negative) {
        *q++ = '-';
    }
    *q++ = digits[0];
    if (count > 1) {
        *q++ = '.';
        q = std::copy(digits + 1, digits + count, q);
    }
    *q++ = 'E';
    q = std::to_chars(q, out + sizeof out, exponent).ptr;
    return std::string(out, q);
}

std::optional<std::string> DecimalSubtract(std::string_view a, std::string_view b) {
    std::int64_t difference = 0;
    int fraction = 0;
    if (QuickDifference(a, b, difference, fraction)) {
        if (difference == 0) {
            return std::string("0");
        }
        const bool negative = difference < 0;
        const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(difference)
                                                 : static_cast<std::uint64_t>(difference);
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
        return FormatPlain(negative, digits, end - digits, -fraction);
    }

    TDecimalParts partsA;
    TDecimalParts partsB;
    if (!SplitDecimal(a, partsA) || !SplitDecimal(b, partsB)) {
        return std::nullopt;
    }
    const TSignificand sa = Significand(partsA);
    const TSignificand sb = Significand(partsB);
    if (sa.Count == 0 && sb.Count == 0) {
        return std::string("0");
    }

    // The span of powers of ten the operands occupy, zero operands taking no room.
    std::int64_t low = 0;
    std::int64_t top = 0;
    if (sa.Count == 0) {
        low = sb.Low;
        top = sb.Top;
    } else if (sb.Count == 0) {
        low = sa.Low;
        top = sa.Top;
    } else {
        low = std::min(sa.Low, sb.Low);
        top = std::max(sa.Top, sb.Top);
    }
    // Digits the plain notation needs, counting "0." and leading fraction zeros.
    const std::int64_t plainDigits = std::max<std::int64_t>(top, 1) - std::min<std::int64_t>(low, 0);
    if (plainDigits > MaxPlainDigits || sa.Clamped || sb.Clamped) {
        if (!sa.Clamped && !sb.Clamped && SameValue(sa, sb)) {
            return std::string("0");
        }
        return FormatGeneral(SaturatingDouble(partsA, sa) - SaturatingDouble(partsB, sb));
    }

    const std::int64_t width = top - low;
    if (width <= FastDigits) {
        // Both operands, aligned at the power `low`, are integers below 1e18.
        const std::int64_t va =
            sa.Count == 0 ? 0 : static_cast<std::int64_t>(SignificandValue(sa) * Pow10[sa.Low - low]);
        const std::int64_t vb =
            sb.Count == 0 ? 0 : static_cast<std::int64_t>(SignificandValue(sb) * Pow10[sb.Low - low]);
        const std::int64_t difference = (sa.Negative ? -va : va) - (sb.Negative ? -vb : vb);
        const bool negative = difference < 0;
        const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(difference)
                                                 : static_cast<std::uint64_t>(difference);
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
        if (magnitude == 0) {
            return std::string("0");
        }
        return FormatPlain(negative, digits, end - digits, low);
    }

    // Digit by digit, least significant first, one spare place for a carry.
    unsigned char da[MaxPlainDigits + 1] = {};
    unsigned char db[MaxPlainDigits + 1] = {};
    unsigned char dr[MaxPlainDigits + 1] = {};
    Scatter(sa, low, da);
    Scatter(sb, low, db);
    const std::int64_t n = width + 1;
    bool negative = false;
    if (sa.Negative != sb.Negative || sa.Count == 0 || sb.Count == 0) {
        // a - b = sign(a) * (|a| + |b|) when the signs differ (a zero takes the other sign).
        negative = sa.Count == 0 ? !sb.Negative : sa.Negative;
        int carry = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            const int sum = da[i] + db[i] + carry;
            carry = sum >= 10 ? 1 : 0;
            dr[i] = static_cast<unsigned char>(sum - 10 * carry);
        }
    } else {
        // Same sign: subtract the smaller magnitude from the larger.
        std::int64_t i = n - 1;
        while (i >= 0 && da[i] == db[i]) {
            --i;
        }
        if (i < 0) {
            return std::string("0");
        }
        const bool aSmaller = da[i] < db[i];
        const unsigned char* big = aSmaller ? db : da;
        const unsigned char* small = aSmaller ? da : db;
        negative = sa.Negative != aSmaller;
        int borrow = 0;
        for (std::int64_t k = 0; k < n; ++k) {
            int d = big[k] - small[k] - borrow;
            borrow = d < 0 ? 1 : 0;
            dr[k] = static_cast<unsigned char>(d + 10 * borrow);
        }
    }
    char text[MaxPlainDigits + 1];
    std::int64_t count = 0;
    std::int64_t i = n - 1;
    while (i >= 0 && dr[i] == 0) {
        --i;
    }
    for (; i >= 0; --i) {
        text[count++] = static_cast<char>('0' + dr[i]);
    }
    return FormatPlain(negative, text, count, low);
}

std::optional<double> DecimalDifference(std::string_view a, std::string_view b) {
    std::int64_t difference = 0;
    int fraction = 0;
    // Both the integer and the power of ten are exact doubles here, so the one division
    // rounds the exact quotient correctly.
    constexpr std::int64_t ExactLimit = std::int64_t{1} << 53;
    if (QuickDifference(a, b, difference, fraction) && difference > -ExactLimit &&
        difference < ExactLimit && fraction <= 22) {
        if (difference == 0) {
            return 0.0;
        }
        return static_cast<double>(difference) / static_cast<double>(Pow10[fraction]);
    }
    auto text = DecimalSubtract(a, b);
    if (!text) {
        return std::nullopt;
    }
    return ParseFloatText(*text);
}

std::optional<std::string> DecimalRound(std::string_view text, int decimals) {
    TDecimalParts parts;
    if (decimals < 0 || !SplitDecimal(text, parts)) {
        return std::nullopt;
    }
    // Beyond this the digits would be absurdly long; such values are not quantities.
    constexpr std::int64_t Reach = 400;
    if (parts.ExponentClamped || parts.Exponent > Reach || parts.Exponent < -Reach ||
        decimals > Reach) {
        const auto value = ParseFloatText(text);
        if (!value) {
            return std::nullopt;
        }
        return FormatGeneral(*value);
    }
    std::string digits(parts.Integer);
    digits += parts.Fraction;
    std::int64_t point = static_cast<std::int64_t>(parts.Integer.size()) + parts.Exponent;
    if (point < 1) {
        digits.insert(0, static_cast<std::size_t>(1 - point), '0');
        point = 1;
    }
    const std::size_t kept = static_cast<std::size_t>(point + decimals);
    if (digits.size() < kept + 1) {
        digits.append(kept + 1 - digits.size(), '0');
    }
    const bool up = digits[kept] >= '5';
    digits.resize(kept);
    if (up) {
        std::size_t i = kept;
        while (i > 0 && digits[i - 1] == '9') {
            digits[--i] = '0';
        }
        if (i == 0) {
            digits.insert(0, 1, '1');
            ++point;
        } else {
            ++digits[i - 1];
        }
    }
    std::size_t lead = 0;
    while (static_cast<std::int64_t>(lead) + 1 < point && digits[lead] == '0') {
        ++lead;
    }
    std::string result = digits.substr(lead, static_cast<std::size_t>(point) - lead);
    if (decimals > 0) {
        result += '.';
        result += digits.substr(static_cast<std::size_t>(point));
    }
    const bool zero = result.find_first_of("123456789") == std::string::npos;
    if (parts.Negative && !zero) {
        result.insert(0, 1, '-');
    }
    return result;
}
