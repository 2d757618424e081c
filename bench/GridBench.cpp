// The grid model on the real engine: recomputing a site of a million squares next to the
// bare volume formulas over the same heights, writing one node on a small and a large
// grid, and one natural elevation typed with the automatic design elevation on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSite.h"
#include "DecimalText.h"
#include "GridChangeDispatcher.h"
#include "KDMEngineUtils.h"
#include "ProjectSchema.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "SurveyElevation.h"
#include "VolumeCalculator.h"

namespace {

using TSite = TBenchSite;

TSite MakeSite(int rows, int cols)
{
    return MakeBenchSite(rows, cols);
}

constexpr int LargeSide = 1000;

TSite& LargeSite()
{
    static TSite site = MakeSite(LargeSide, LargeSide);
    return site;
}

void PerSquare(benchmark::State& state, std::int64_t squares)
{
    state.SetItemsProcessed(state.iterations() * squares);
    state.counters["per_square"] = benchmark::Counter(
        static_cast<double>(squares),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole grid after the site's design elevation moved, as the change handling runs it:
// every height, zero point and volume changes.
void BM_CalculateAll(benchmark::State& state)
{
    TSite& site = LargeSite();
    const std::string designs[2] = {"11.25", "10.75"};
    int k = 0;
    for (auto _ : state) {
        site.Grid->SetH0(designs[k ^= 1]);
        site.Grid->CalculateAll();
    }
    PerSquare(state, std::int64_t{LargeSide} * LargeSide);
    state.counters["cut"] = site.Grid->ExcavationVolume();
}

// The formulas alone over the construction heights the engine derives for the same site.
void BM_BareKernel(benchmark::State& state)
{
    TSite& site = LargeSite();
    std::vector<TSquareCalcRec> heights;
    heights.reserve(std::size_t{LargeSide} * LargeSide);
    for (int r = 1; r <= LargeSide; ++r) {
        for (int c = 1; c <= LargeSide; ++c) {
            TSingleSquare* square = site.Grid->SquareAt(r, c);
            TSquareCalcRec rec;
            rec.HA = *ParseFloatText(square->ConstructHA());
            rec.HB = *ParseFloatText(square->ConstructHB());
            rec.HC = *ParseFloatText(square->ConstructHC());
            rec.HD = *ParseFloatText(square->ConstructHD());
            rec.SideLength = square->SideLength();
            heights.push_back(rec);
        }
    }
    for (auto _ : state) {
        double total = 0;
        for (TSquareCalcRec& rec : heights) {
            rec.NoSolution = false;
            rec.ExcavationPart = 0;
            rec.FillingPart = 0;
            ComputeSquareVolumes(rec);
            total += rec.ExcavationPart;
        }
        benchmark::DoNotOptimize(total);
    }
    PerSquare(state, std::int64_t{LargeSide} * LargeSide);
}

// One node in the middle of the grid, alternating between two texts so that every call
// changes the four copies.
void BM_SetNodeNatural(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    static std::unique_ptr<TSite> small;
    TSite* site = &LargeSite();
    if (side != LargeSide) {
        small = std::make_unique<TSite>(MakeSite(side, side));
        site = small.get();
    }
    const int node = side / 2 + 1;
    const std::string texts[2] = {"10.125", "10.25"};
    int k = 0;
    for (auto _ : state) site->Grid->SetNodeNatural(node, node, texts[k ^= 1]);
    small.reset();
}

struct TCountingListener {
    std::int64_t Modified = 0;
    std::int64_t Results = 0;
    void operator()(const TGridChange& change)
    {
        ++Modified;
        if (!change.ProjectFields.empty())
            ++Results;
    }
};

// One natural elevation typed into the matrix with AutoH0 on: the edited squares, the
// new average, and the whole grid again because H0 moved. With a batch, as the matrix
// brackets a node edit, and without.
void BM_NaturalEditWithAutoH0(benchmark::State& state)
{
    const bool batched = state.range(0) != 0;
    TSite site = MakeSite(100, 100);
    site.Grid->SetAutoH0(true);
    site.Grid->CalculateAll();
    TCountingListener listener;
    TGridChangeDispatcher dispatcher(*site.Grid);
    auto subscription = dispatcher.Subscribe(std::ref(listener));
    const std::string texts[2] = {"10.125", "10.25"};
    int k = 0;
    for (auto _ : state) {
        if (batched) {
            TGridChangeDispatcher::TBatch batch(dispatcher);
            site.Grid->SetNodeNatural(51, 51, texts[k ^= 1]);
        } else {
            site.Grid->SetNodeNatural(51, 51, texts[k ^= 1]);
        }
    }
    state.counters["results_per_edit"] =
        static_cast<double>(listener.Results) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_BareKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateAll)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_SetNodeNatural)
    ->ArgName("side")
    ->Arg(10)
    ->Arg(LargeSide)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NaturalEditWithAutoH0)
    ->ArgName("batch")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
