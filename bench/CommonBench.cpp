// Micro-benchmarks of the common helpers: decimal text subtraction (run on every read of
// a computed construction height), the general display format and the exact sum.
#include "DecimalText.h"
#include "ExactSum.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

// Both operands pass through DoNotOptimize every iteration, so the compiler cannot fold the
// subtraction of two constants; the result is kept for the same reason.
void BM_DecimalSubtract(benchmark::State& state) {
    std::string_view a = "10.235";
    std::string_view b = "12.5";
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        auto result = DecimalSubtract(a, b);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DecimalSubtract);

// Operands of 19 to 40 aligned digits take the digit-by-digit path.
void BM_DecimalSubtractLong(benchmark::State& state) {
    // With a's 18 fraction digits and b's 20, the aligned operands run to 23 digits, inside the
    // range named above.
    std::string_view a = "123.456789012345678901";
    std::string_view b = "-0.00000000000000000123";
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        auto result = DecimalSubtract(a, b);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DecimalSubtractLong);

void BM_FormatGeneral(benchmark::State& state) {
    // Fixed seeds here and below make every run time the same values.
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> height(-50.0, 250.0);
    std::vector<double> values(1024);
    for (double& v : values) {
        v = height(random);
    }
    // Two set values join the random heights: one third, whose fraction never ends, and one far
    // above the heights' range.
    values[0] = 1.0 / 3;
    values[1] = 1.5e20;
    std::size_t i = 0;
    for (auto _ : state) {
        // Masking with 1023 cycles the index over all 1024 values.
        auto text = FormatGeneral(values[i++ & 1023]);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FormatGeneral);

void BM_ExactSumAdd(benchmark::State& state) {
    std::mt19937_64 random(2);
    std::uniform_real_distribution<double> exponent(-300.0, 300.0);
    std::vector<double> values(1024);
    for (double& v : values) {
        // Powers of ten from 1e-300 to 1e300 with random signs, so the sum spans most of the
        // double exponent range.
        v = std::pow(10.0, exponent(random)) * (random() % 2 ? 1.0 : -1.0);
    }
    // One sum grows across every iteration and is never reset; the items counter is iterations
    // times 1024 additions.
    TExactSum sum;
    for (auto _ : state) {
        for (double v : values) {
            sum.Add(v);
        }
    }
    benchmark::DoNotOptimize(sum.Value());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_ExactSumAdd);

void BM_ExactSumValue(benchmark::State& state) {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> volume(-1e4, 1e4);
    TExactSum sum;
    // The 1000 additions happen before the loop, so only Value is timed.
    for (int i = 0; i < 1000; ++i) {
        sum.Add(volume(random));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(sum.Value());
    }
}
BENCHMARK(BM_ExactSumValue);

}  // namespace
