#include "ExactSum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>

// A "small superaccumulator" in the manner of Radford Neal (arXiv:1505.05571).
//
// A finite double is m * 2^(e - 1075) with m < 2^53 an integer and e its biased exponent
// field (1 for subnormals, which have no hidden bit). In a fixed-point number whose lowest
// bit weighs 2^-1075 the term is m shifted left by e, e in [1, 2046]. With 32-bit chunks
// the term touches two chunks: e / 32 receives the low (32 - e % 32) bits of m and the
// next one the rest, at most 52 bits. Both go in as signed 64-bit additions, without
// carrying; a chunk therefore moves by less than 2^52 per term and, starting from a
// normalised value below 2^32, cannot overflow during CarryInterval additions. After that
// many additions (and before reading) the carries are propagated, which leaves chunks
// 0..ChunkCount-2 in [0, 2^32) and puts the sign in the top chunk.
//
// Chunks 0..64 receive terms; 65 and 66 are headroom for the carries of large sums.

namespace {

constexpr int ChunkBits = 32;
constexpr std::int64_t ChunkMask = (std::int64_t{1} << ChunkBits) - 1;
constexpr std::uint64_t FractionMask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t HiddenBit = std::uint64_t{1} << 52;
constexpr int CarryInterval = 1024;  // 2^32 + 1024 * 2^52 < 2^63
constexpr int FixedPointBias = 1075;  // the lowest bit weighs 2^-1075

}  // namespace

TExactSum::TExactSum() {
    Clear();
}

void TExactSum::Clear() {
    std::fill(std::begin(Chunks), std::end(Chunks), std::int64_t{0});
    Pending = 0;
    PositiveInfinities = 0;
    NegativeInfinities = 0;
    NaNs = 0;
}

void TExactSum::Add(double value) {
    Accumulate(value, false);
}

void TExactSum::Subtract(double value) {
    Accumulate(value, true);
}

void TExactSum::Accumulate(double value, bool remove) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int exponent = static_cast<int>(bits >> 52) & 0x7FF;
    if (exponent == 0x7FF) [[unlikely]] {
        const std::int64_t step = remove ? -1 : 1;
        if ((bits & FractionMask) != 0) {
            NaNs += step;
        } else if ((bits >> 63) != 0) {
            NegativeInfinities += step;
        } else {
            PositiveInfinities += step;
        }
        return;
    }
    // Branch-free: subnormals (exponent 0) have no hidden bit and sit at position 1.
    const std::uint64_t mantissa =
        (bits & FractionMask) | (static_cast<std::uint64_t>(exponent != 0) * HiddenBit);
    const int position = exponent + static_cast<int>(exponent == 0);
    const int shift = position & (ChunkBits - 1);
    const int index = position >> 5;
    // 0 for a positive term, -1 for a negative one; (x ^ s) - s negates when s is -1.
    const std::int64_t sign =
        static_cast<std::int64_t>(bits ^ (static_cast<std::uint64_t>(remove) << 63)) >> 63;
    const auto low = static_cast<std::int64_t>((mantissa << shift) & ChunkMask);
    const auto high = static_cast<std::int64_t>(mantissa >> (ChunkBits - shift));
    Chunks[index] += (low ^ sign) - sign;
    Chunks[index + 1] += (high ^ sign) - sign;
    if (++Pending >= CarryInterval) [[unlikely]] {
        PropagateCarries();
    }
}

void TExactSum::PropagateCarries() const {
    for (int i = 0; i < ChunkCount - 1; ++i) {
        const std::int64_t carry = Chunks[i] >> ChunkBits;  // floor division by 2^32
        Chunks[i] &= ChunkMask;
        Chunks[i + 1] += carry;
    }
    Pending = 0;
}

double TExactSum::Value() const {
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    const bool positiveInfinity = PositiveInfinities > 0 || NegativeInfinities < 0;
    const bool negativeInfinity = NegativeInfinities > 0 || PositiveInfinities < 0;
    if (NaNs != 0 || (positiveInfinity && negativeInfinity)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (positiveInfinity) {
        return Infinity;
    }
    if (negativeInfinity) {
        return -Infinity;
    }

    PropagateCarries();
    // The magnitude, with every chunk in [0, 2^32) except possibly the top one.
    const bool negative = Chunks[ChunkCount - 1] < 0;
    std::uint64_t magnitude[ChunkCount];
    if (negative) {
        std::int64_t carry = 0;
        for (int i = 0; i < ChunkCount - 1; ++i) {
            const std::int64_t v = carry - Chunks[i];
            magnitude[i] = static_cast<std::uint64_t>(v & ChunkMask);
            carry = v >> ChunkBits;
        }
        magnitude[ChunkCount - 1] = static_cast<std::uint64_t>(carry - Chunks[ChunkCount - 1]);
    } else {
        for (int i = 0; i < ChunkCount; ++i) {
            magnitude[i] = static_cast<std::uint64_t>(Chunks[i]);
        }
    }

    int top = ChunkCount - 1;
    while (top >= 0 && magnitude[top] == 0) {
        --top;
    }
    if (top < 0) {
        return 0.0;
    }
    const double signedInfinity = negative ? -Infinity : Infinity;
    if (top == ChunkCount - 1) {
        return signedInfinity;  // at least 2^(32 * 66 - 1075) = 2^1037
    }
    // The highest set bit; the value lies in [2^(msb - 1075), 2^(msb - 1074)).
    const int msb = top * ChunkBits + std::bit_width(magnitude[top]) - 1;
    if (msb - FixedPointBias >= 1024) {
        return signedInfinity;
    }
    // The last bit the double keeps: 52 below the highest for normal results, the bit
    // worth 2^-1074 for subnormal ones.
    const int keep = std::max(msb - 52, 1);
    auto chunk = [&](int i) -> std::uint64_t { return i < ChunkCount ? magnitude[i] : 0; };
    const int c = keep >> 5;
    const int s = keep & (ChunkBits - 1);
    const std::uint64_t window = chunk(c) | (chunk(c + 1) << 32);
    std::uint64_t kept = (window >> s) | (s != 0 ? chunk(c + 2) << (64 - s) : 0);
    kept &= (std::uint64_t{1} << 53) - 1;  // bits keep .. msb, at most 53 of them

    const int halfBit = keep - 1;
    const int hc = halfBit >> 5;
    const int hs = halfBit & (ChunkBits - 1);
    const bool half = ((magnitude[hc] >> hs) & 1) != 0;
    bool sticky = (magnitude[hc] & ((std::uint64_t{1} << hs) - 1)) != 0;
    for (int i = 0; i < hc && !sticky; ++i) {
        sticky = magnitude[i] != 0;
    }
    if (half && (sticky || (kept & 1) != 0)) {
        ++kept;  // may reach 2^53, which ldexp takes in its stride (or overflows to inf)
    }
    const double result = std::ldexp(static_cast<double>(kept), keep - FixedPointBias);
    return negative ? -result : result;
}
