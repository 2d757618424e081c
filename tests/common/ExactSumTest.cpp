/*
 * Checks TExactSum, an accumulator whose Value() should be the correctly rounded exact sum of the
 * terms added minus those subtracted, with infinities and NaNs kept apart from the finite part.
 * Fixed tables cover rounding ties, subnormals and overflow. Property tests cover order
 * independence and exact undoing by Subtract. Random tests feed the same terms to TExactSum and to
 * TReferenceSum, a slow big-integer sum, and compare the two results bit for bit.
 */
#include "ExactSum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double Max = std::numeric_limits<double>::max();
// MinNormal is 2^-1022 and MinSubnormal is 2^-1074, the unit in which TReferenceSum counts.
constexpr double MinNormal = std::numeric_limits<double>::min();
constexpr double MinSubnormal = std::numeric_limits<double>::denorm_min();

// Comparing bit patterns tells +0.0 from -0.0, which a plain == on doubles would treat as equal.
std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

double Sum(std::initializer_list<double> terms) {
    TExactSum sum;
    for (double term : terms) {
        sum.Add(term);
    }
    return sum.Value();
}

// ---------------------------------------------------------------------------------------
// An independent reference: a two's complement integer of 80 32-bit words counting units of
// 2^-1074, summed term by term; the exact total is then written in decimal and rounded by
// glibc's strtod, which rounds correctly (ties to even, subnormals, overflow to infinity).

class TReferenceSum {
public:
    // Zero terms add nothing, so both +0.0 and -0.0 are skipped before frexp.
    void Add(double value) {
        if (value == 0.0) {
            return;
        }
        int exponent = 0;
        // For example, frexp(1.0) gives fraction 0.5 and exponent 1, so the mantissa is 2^52 and
        // the shift is 1022, which puts the top bit at position 1074, that is 2^1074 units, or
        // 1.0.
        const double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
        // |value| = mantissa * 2^(exponent - 53), as an integer count of 2^-1074 units.
        auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
        int shift = exponent - 53 + 1074;
        // frexp normalizes subnormals too. For MinSubnormal the exponent is -1073, so the shift
        // starts at -52, and the mantissa 2^52 is shifted down to 1 at position 0.
        while (shift < 0) {  // subnormals: the low bits shifted out are zero
            mantissa >>= 1;
            ++shift;
        }
        std::array<std::uint32_t, Words> term{};
        // The highest position reached is 2045 + 52 = 2097, for Max, which is well inside the 2560
        // bits.
        for (int bit = 0; bit < 64; ++bit) {
            if ((mantissa >> bit) & 1) {
                const int position = shift + bit;
                term[position / 32] |= std::uint32_t{1} << (position % 32);
            }
        }
        // Negative terms become two's complement, so one addition loop serves both signs.
        if (value < 0) {
            Negate(term);
        }
        // The carry out of the top word is dropped. The arithmetic is modulo 2^2560 and stays
        // correct while the true total fits in 2559 bits plus sign.
        std::uint64_t carry = 0;
        for (int i = 0; i < Words; ++i) {
            const std::uint64_t s = std::uint64_t{Total[i]} + term[i] + carry;
            Total[i] = static_cast<std::uint32_t>(s);
            carry = s >> 32;
        }
    }

    double Value() const {
        // The total is copied so that Value stays const and can be read any number of times.
        std::array<std::uint32_t, Words> magnitude = Total;
        const bool negative = (magnitude[Words - 1] >> 31) != 0;
        if (negative) {
            Negate(magnitude);
        }
        // Binary to decimal, base 1e9, least significant group first.
        std::vector<std::uint32_t> decimal;
        // Each pass divides the whole number by 1e9 from the top word down, and the remainder
        // becomes the next decimal group. The intermediate value stays below 1e9 * 2^32, which is
        // under 2^62, so it fits in 64 bits.
        while (std::any_of(magnitude.begin(), magnitude.end(), [](std::uint32_t w) { return w != 0; })) {
            std::uint64_t remainder = 0;
            for (int i = Words - 1; i >= 0; --i) {
                const std::uint64_t current = (remainder << 32) | magnitude[i];
                magnitude[i] = static_cast<std::uint32_t>(current / 1'000'000'000);
                remainder = current % 1'000'000'000;
            }
            decimal.push_back(static_cast<std::uint32_t>(remainder));
        }
        // No digits means the total is exactly zero, and the reference then answers +0.0.
        if (decimal.empty()) {
            return 0.0;
        }
        // n * 2^-1074 = n * 5^1074 * 10^-1074.
        for (int i = 0; i < 1074; ++i) {
            // Each of the 1074 passes multiplies the decimal number by 5. Each product is at most
            // (1e9-1)*5+4, and the carry is at most 4; a new top group is appended when the carry
            // is nonzero.
            std::uint64_t carry = 0;
            for (std::uint32_t& group : decimal) {
                const std::uint64_t p = std::uint64_t{group} * 5 + carry;
                group = static_cast<std::uint32_t>(p % 1'000'000'000);
                carry = p / 1'000'000'000;
            }
            if (carry != 0) {
                decimal.push_back(static_cast<std::uint32_t>(carry));
            }
        }
        std::string text = negative ? "-" : "";
        // The leading group is written without padding, and every lower group is padded to nine
        // digits.
        text += std::to_string(decimal.back());
        for (auto it = decimal.rbegin() + 1; it != decimal.rend(); ++it) {
            const std::string group = std::to_string(*it);
            text += std::string(9 - group.size(), '0') + group;
        }
        text += "e-1074";
        return std::strtod(text.c_str(), nullptr);
    }

private:
    static constexpr int Words = 80;  // 2560 bits: room for 2^400 terms of 2^1024

    // Two's complement negation: every word is inverted and 1 is added, carrying upward.
    static void Negate(std::array<std::uint32_t, Words>& words) {
        std::uint64_t carry = 1;
        for (std::uint32_t& w : words) {
            const std::uint64_t s = std::uint64_t{static_cast<std::uint32_t>(~w)} + carry;
            w = static_cast<std::uint32_t>(s);
            carry = s >> 32;
        }
    }

    std::array<std::uint32_t, Words> Total{};
};

// Finite doubles with a uniformly random exponent over the whole range, random sign,
// random mantissa; a share of subnormals and of exact zeros.
double WildDouble(std::mt19937_64& random) {
    const std::uint64_t fraction = random() & ((std::uint64_t{1} << 52) - 1);
    // Exponent field 2047 is never drawn, so the result is never infinite or NaN. Field 0 gives
    // subnormals, or zero when the fraction bits are also zero.
    const std::uint64_t exponent = random() % 2047;  // 0 (subnormal) .. 2046
    const std::uint64_t sign = random() & 1;
    // All four draws happen before this check, so every call advances the generator by the same
    // four values.
    if (random() % 50 == 0) {
        return 0.0;
    }
    return std::bit_cast<double>((sign << 63) | (exponent << 52) | fraction);
}

// Doubles within a chosen band of magnitudes, so that carries and cancellation matter.
double BandDouble(std::mt19937_64& random, int lowExponent, int highExponent) {
    std::uniform_real_distribution<double> fraction(0.5, 1.0);
    std::uniform_int_distribution<int> exponent(lowExponent, highExponent);
    // A fraction in [0.5, 1) scaled by 2^e gives a magnitude in [2^(e-1), 2^e). At the lowest
    // exponents ldexp rounds the result to a subnormal.
    const double value = std::ldexp(fraction(random), exponent(random));
    return random() % 2 ? value : -value;
}

// ---------------------------------------------------------------------------------------

TEST(ExactSumTest, EmptyAndClear) {
    TExactSum sum;
    // A fresh sum reads as +0.0, not -0.0.
    EXPECT_EQ(Bits(sum.Value()), Bits(0.0));
    sum.Add(1.5);
    sum.Add(Inf);
    sum.Add(std::numeric_limits<double>::quiet_NaN());
    // NaN wins over both the infinity and the finite part.
    EXPECT_TRUE(std::isnan(sum.Value()));
    sum.Clear();
    // Clear forgets the NaN and the infinity as well as the finite part.
    EXPECT_EQ(Bits(sum.Value()), Bits(0.0));
    sum.Add(2.0);
    EXPECT_EQ(sum.Value(), 2.0);
}

TEST(ExactSumTest, Table) {
    struct TCase {
        const char* Name;
        std::vector<double> Terms;
        double Expected;
    };
    // eps = 2^-52 is the spacing of doubles in [1, 2), so 2^-53 is half an ulp at 1.0.
    const double eps = std::ldexp(1.0, -52);
    // Worked ties: 1 + 2^-53 lies halfway between 1 and 1+eps and goes to the even 1.0. 1+eps is
    // odd, so the tie goes up to 1+2eps. The ulp of Max is 2^971, so adding 2^970 is an exact tie
    // whose even neighbour is 2^1024, which is infinity.
    const TCase cases[] = {
        {"single", {1.25}, 1.25},
        {"negative single", {-3.5}, -3.5},
        {"0.1 + 0.2 correctly rounded", {0.1, 0.2}, 0.30000000000000004},
        {"0.1 + 0.2 - 0.3", {0.1, 0.2, -0.3}, 2.7755575615628914e-17},
        {"cancellation", {1e100, 1.0, -1e100}, 1.0},
        {"cancellation of tiny", {1e308, MinSubnormal, -1e308}, MinSubnormal},
        {"ties to even, down", {1.0, std::ldexp(1.0, -53)}, 1.0},
        {"ties to even, up", {1.0 + eps, std::ldexp(1.0, -53)}, 1.0 + 2 * eps},
        {"sticky bit far below", {1.0, std::ldexp(1.0, -53), std::ldexp(1.0, -105)}, 1.0 + eps},
        {"sticky bit at the bottom", {1.0, std::ldexp(1.0, -53), MinSubnormal}, 1.0 + eps},
        {"just below a tie", {1.0, std::ldexp(1.0, -53), -MinSubnormal}, 1.0},
        {"negative ties to even", {-1.0, -std::ldexp(1.0, -53)}, -1.0},
        {"negative sticky", {-1.0, -std::ldexp(1.0, -53), -std::ldexp(1.0, -105)}, -1.0 - eps},
        {"subnormal sum", {MinSubnormal, MinSubnormal}, 2 * MinSubnormal},
        {"largest subnormal", {MinNormal, -MinSubnormal}, MinNormal - MinSubnormal},
        {"subnormal difference", {3 * MinSubnormal, -2 * MinSubnormal}, MinSubnormal},
        {"subnormals to normal", {MinNormal / 2, MinNormal / 2}, MinNormal},
        {"normal to subnormal", {MinNormal, -MinNormal / 4}, MinNormal * 0.75},
        {"negative subnormal", {-MinSubnormal}, -MinSubnormal},
        {"max", {Max}, Max},
        {"overflow", {Max, Max}, Inf},
        {"negative overflow", {-Max, -Max}, -Inf},
        {"overflow then back", {Max, Max, -Max}, Max},
        {"half an ulp above max ties up to infinity", {Max, std::ldexp(1.0, 970)}, Inf},
        {"below half an ulp above max", {Max, std::ldexp(1.0, 970), -MinSubnormal}, Max},
        {"quarter ulp above max", {Max, std::ldexp(1.0, 969)}, Max},
        {"opposite zeros", {0.0, -0.0}, 0.0},
        {"exact zero", {5.0, -5.0}, 0.0},
    };
    for (const TCase& c : cases) {
        TExactSum sum;
        for (double term : c.Terms) {
            sum.Add(term);
        }
        EXPECT_EQ(Bits(sum.Value()), Bits(c.Expected)) << c.Name << ": " << sum.Value();
        // The same through Subtract of the negated terms, in reverse order.
        TExactSum reversed;
        // Subtract(-x) must act like Add(x). Walking the terms backwards also checks that order
        // does not matter.
        for (auto it = c.Terms.rbegin(); it != c.Terms.rend(); ++it) {
            reversed.Subtract(-*it);
        }
        EXPECT_EQ(Bits(reversed.Value()), Bits(c.Expected)) << c.Name << " (reversed)";
    }
}

TEST(ExactSumTest, InfinityAndNaNAreCounted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TExactSum sum;
    sum.Add(2.5);
    sum.Add(Inf);
    // One infinity outweighs any finite part.
    EXPECT_EQ(sum.Value(), Inf);
    sum.Add(Inf);
    // Infinities are counted: two +Inf added and one removed still leave one +Inf.
    sum.Subtract(Inf);
    EXPECT_EQ(sum.Value(), Inf);
    sum.Add(-Inf);
    // +Inf and -Inf present together give NaN.
    EXPECT_TRUE(std::isnan(sum.Value()));
    sum.Subtract(Inf);
    // Removing the only +Inf leaves just the -Inf.
    EXPECT_EQ(sum.Value(), -Inf);
    sum.Subtract(-Inf);
    EXPECT_EQ(sum.Value(), 2.5);  // finite again
    sum.Add(nan);
    sum.Add(nan);
    EXPECT_TRUE(std::isnan(sum.Value()));
    // Two NaNs were added, so removing one still leaves NaN.
    sum.Subtract(nan);
    EXPECT_TRUE(std::isnan(sum.Value()));
    sum.Subtract(-nan);  // the sign of a NaN is not looked at
    EXPECT_EQ(sum.Value(), 2.5);
    // Finite overflow is dominated by an infinite term of either sign.
    sum.Add(Max);
    sum.Add(Max);
    EXPECT_EQ(sum.Value(), Inf);
    // The finite part, 2.5 + 2 Max, now overflows, but the -Inf term decides the sign.
    sum.Add(-Inf);
    EXPECT_EQ(sum.Value(), -Inf);
    sum.Subtract(-Inf);
    EXPECT_EQ(sum.Value(), Inf);
    // Removing an infinity never added acts as adding the opposite one.
    TExactSum lone;
    lone.Subtract(Inf);
    EXPECT_EQ(lone.Value(), -Inf);
}

TEST(ExactSumTest, AddThenSubtractLeavesExactlyZero) {
    // Fixed seeds make every random test repeatable.
    std::mt19937_64 random(1);
    std::vector<double> terms(20000);
    for (double& term : terms) {
        // About one term in three comes from a narrow band, where carries and cancellation between
        // terms are common.
        term = random() % 3 == 0 ? BandDouble(random, -60, 60) : WildDouble(random);
    }
    TExactSum sum;
    sum.Add(0.75);
    for (double term : terms) {
        sum.Add(term);
    }
    // Confirms that the terms really moved the sum, so the later check that 0.75 comes back is not
    // trivial.
    EXPECT_NE(sum.Value(), 0.75);
    std::shuffle(terms.begin(), terms.end(), random);
    for (std::size_t i = 0; i < terms.size(); ++i) {
        sum.Subtract(terms[i]);
        // Reads at i = 0, 4999, 9998, 14997 and 19996.
        if (i % 4999 == 0) {
            (void)sum.Value();  // reading in the middle changes nothing
        }
    }
    EXPECT_EQ(Bits(sum.Value()), Bits(0.75));
    sum.Subtract(0.75);
    // Exact cancellation ends as +0.0.
    EXPECT_EQ(Bits(sum.Value()), Bits(0.0));
}

TEST(ExactSumTest, OrderIndependent) {
    std::mt19937_64 random(2);
    for (int round = 0; round < 20; ++round) {
        std::vector<double> terms(3000);
        for (double& term : terms) {
            // Even rounds draw from the band, odd rounds from the whole range.
            term = round % 2 ? WildDouble(random) : BandDouble(random, -80, 80);
        }
        TExactSum first;
        for (double term : terms) {
            first.Add(term);
        }
        const double expected = first.Value();
        for (int shuffle = 0; shuffle < 5; ++shuffle) {
            std::shuffle(terms.begin(), terms.end(), random);
            TExactSum again;
            for (double term : terms) {
                again.Add(term);
            }
            EXPECT_EQ(Bits(again.Value()), Bits(expected));
        }
    }
}

TEST(ExactSumTest, MatchesReferenceOnRandomInputs) {
    std::mt19937_64 random(3);
    // The sizes include counts just below, at and just above 1024.
    const int sizes[] = {1, 2, 3, 10, 100, 1023, 1024, 1025, 3000};
    for (int round = 0; round < 300; ++round) {
        const int count = sizes[round % std::size(sizes)];
        TExactSum sum;
        TReferenceSum reference;
        // The kind changes every nine rounds and cycles through all five: rounds 0 to 8 use kind
        // 0, rounds 9 to 17 use kind 1, and rounds 45 to 53 use kind 0 again.
        const int kind = (round / static_cast<int>(std::size(sizes))) % 5;
        for (int i = 0; i < count; ++i) {
            double term = 0.0;
            switch (kind) {
                case 0: term = WildDouble(random); break;
                case 1: term = BandDouble(random, -30, 30); break;
                case 2: term = BandDouble(random, -1074, -1000); break;  // subnormal results
                // Magnitudes up to just below 2^1024, so sums of a few terms exceed Max.
                case 3: term = BandDouble(random, 1000, 1024); break;   // overflow
                default:
                    // Terms that nearly cancel: a value and a slightly changed negation.
                    term = BandDouble(random, -5, 5);
                    if (i % 2 == 1) {
                        // Odd-index terms are stepped one ulp in a random direction and then
                        // negated.
                        term = -std::nextafter(term, random() % 2 ? Inf : -Inf);
                    }
                    break;
            }
            sum.Add(term);
            reference.Add(term);
        }
        const double expected = reference.Value();
        // Any zero from the reference is compared as +0.0.
        EXPECT_EQ(Bits(sum.Value()), Bits(expected == 0.0 ? 0.0 : expected))
            << "round " << round << ": " << sum.Value() << " vs " << expected;
    }
}

// Near-ties: 1 + k * 2^-53 + tiny, checked against the reference in the normal range and
// at the bottom of the normal range, where halfway cases meet subnormal spacing.
TEST(ExactSumTest, MatchesReferenceNearTies) {
    const double scales[] = {1.0, MinNormal, std::ldexp(1.0, 1000), std::ldexp(1.0, -1000)};
    const double tails[] = {0.0, MinSubnormal, -MinSubnormal, 1e-300, -1e-300};
    for (double scale : scales) {
        for (int k = -3; k <= 3; ++k) {
            for (double tail : tails) {
                // For a power-of-two scale, half is half an ulp of scale, so odd k lands on an
                // exact tie and even k on a representable value. The tails then push the sum just
                // above or just below those points.
                const double half = scale * std::ldexp(1.0, -53);
                TExactSum sum;
                TReferenceSum reference;
                for (double term : {scale, k * half, tail}) {
                    sum.Add(term);
                    reference.Add(term);
                }
                EXPECT_EQ(Bits(sum.Value()), Bits(reference.Value()))
                    << "scale " << scale << " k " << k << " tail " << tail;
            }
        }
    }
}

TEST(ExactSumTest, ManyEqualTerms) {
    // 1e6 additions of the same value exercise the lazy carries thousands of times.
    TExactSum sum;
    for (int i = 0; i < 1'000'000; ++i) {
        // 0.1 is not exact in binary, so the error of each term accumulates.
        sum.Add(0.1);
    }
    // 1e6 * 0.1 (binary) = 100000.0000000000055..., less than half an ulp above 100000.
    EXPECT_EQ(sum.Value(), 100000.0);
    for (int i = 0; i < 1'000'000; ++i) {
        // The true total, about -1e6 * Max, is far outside the double range, and the result must
        // still read -Inf.
        sum.Add(-Max);
    }
    EXPECT_EQ(sum.Value(), -Inf);
    for (int i = 0; i < 1'000'000; ++i) {
        // Removing the same million terms must bring back the exact earlier value.
        sum.Subtract(-Max);
    }
    EXPECT_EQ(sum.Value(), 100000.0);
    // Max and -Max cancel exactly, leaving the 1.0 untouched.
    EXPECT_EQ(Sum({Max, -Max, 1.0}), 1.0);
}

}  // namespace
