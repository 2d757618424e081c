// A running sum of doubles kept exactly, so that adding and later removing a term
// leaves no trace of rounding, and the total read after any sequence of changes equals
// the correctly rounded sum of the terms present, in any order.
#pragma once

#include <cstdint>

class TExactSum {
public:
    TExactSum();

    void Add(double value);
    // Removes a term added before; the same as adding its negation.
    void Subtract(double value);
    void Clear();

    // The exact sum rounded to the nearest double (ties to even). Infinite and NaN terms
    // are counted apart so that they can be removed again: any NaN, or both infinities
    // present, gives NaN; one kind of infinity gives that infinity.
    double Value() const;

private:
    // Implementation state; see ExactSum.cpp. The sum is a fixed-point number with its
    // lowest bit worth 2^-1075, held in chunks of 32 bits (chunk i weighs 2^(32 i - 1075))
    // whose 64-bit storage leaves room for lazy carries.
    static constexpr int ChunkCount = 67;
    void Accumulate(double value, bool remove);
    void PropagateCarries() const;

    mutable std::int64_t Chunks[ChunkCount];
    mutable int Pending;  // additions since carries were last propagated
    std::int64_t PositiveInfinities = 0;
    std::int64_t NegativeInfinities = 0;
    std::int64_t NaNs = 0;
};
