#include "VolumeCalculator.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kSquares = 1'000'000;

// One million squares of random construction heights, a tenth of them with a
// corner exactly on zero, as on a site where design and ground meet.
const std::vector<TSquareCalcRec>& Squares()
{
    static const std::vector<TSquareCalcRec> squares = [] {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> height(-3.0, 3.0);
        std::uniform_int_distribution<int> onZero(0, 39);
        std::vector<TSquareCalcRec> v(kSquares);
        for (TSquareCalcRec& r : v) {
            for (double* h : {&r.HA, &r.HB, &r.HC, &r.HD})
                *h = onZero(rng) == 0 ? 0.0 : height(rng);
            r.SideLength = 20;
        }
        return v;
    }();
    return squares;
}

void BM_ComputeSquareVolumes(benchmark::State& state)
{
    std::vector<TSquareCalcRec> work = Squares();
    const auto mode = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        double total = 0;
        for (TSquareCalcRec& r : work) {
            r.CalcMode = mode;
            r.NoSolution = false;
            r.ExcavationPart = 0;
            r.FillingPart = 0;
            ComputeSquareVolumes(r);
            total += r.FillingPart + r.ExcavationPart;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kSquares);
    // Time per square, printed with its unit (e.g. 35ns).
    state.counters["per_square"] = benchmark::Counter(
        kSquares, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ComputeSquareVolumes)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
