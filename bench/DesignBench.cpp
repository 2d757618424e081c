// The earthwork balance of a site of a million squares by triangular prisms, from the
// click to the written result, beside one recomputation of the same site in the same run:
// the balance must stay within three recomputations. The root finder alone is measured
// too, to show what the write costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "BenchSite.h"
#include "DesignBalance.h"
#include "DesignSolution.h"
#include "EarthworkSnapshot.h"
#include "KDMEngineUtils.h"
#include "KDMUpdateScope.h"
#include "ProjectSchema.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "SurveyElevation.h"

namespace {

using TSite = TBenchSite;

constexpr int LargeSide = 1000;

// Every node surveyed, every square by prisms along A-C, the design at 11 m, computed.
TSite& LargeSite()
{
    static TSite site = [] {
        TSite s = MakeBenchSite(LargeSide, LargeSide, 20, 1);
        s.Grid->CalculateAll();
        return s;
    }();
    return site;
}

void BM_CalculateAllMode1(benchmark::State& state)
{
    TSite& site = LargeSite();
    const std::string designs[2] = {"11.25", "10.75"};
    int k = 0;
    for (auto _ : state) {
        site.Grid->SetH0(designs[k ^= 1]);
        site.Grid->CalculateAll();
    }
    state.counters["cut"] = site.Grid->ExcavationVolume();
}

// What Apply on the design page does: the balance worked out on the squares' heights in
// memory, then the plane written once and the site computed on it.
void BM_BalanceMode1(benchmark::State& state)
{
    TSite& site = LargeSite();
    int evaluations = 0;
    double shift = 0;
    for (auto _ : state) {
        site.Grid->SetH0("11");
        TDesignRequest request;
        request.Balance = true;
        request.KsFinal = 1.05;
        const TDesignSolution solution = SolveDesign(*site.Grid, request);
        {
            TKDMUpdateScope batch(site.Model.Get());
            WriteProjectDesign(*site.Grid->ProjectTable()->RecordAt(0), solution.Design);
            site.Grid->CalculateAll();
        }
        evaluations = solution.Balance->Evaluations;
        shift = solution.Balance->Shift;
    }
    state.counters["evaluations"] = evaluations;
    state.counters["shift_mm"] = shift * 1000;
    state.counters["surplus"] = -site.Grid->ExcavationVolume() * 1.05 - site.Grid->FillingVolume();
}

// The root finder on a snapshot taken once: the in-memory steps alone.
void BM_BalanceStepsOnly(benchmark::State& state)
{
    TSite& site = LargeSite();
    const TEarthworkSnapshot snapshot(*site.Grid, {"11"});
    int evaluations = 0;
    for (auto _ : state) {
        auto result = BalanceShift(snapshot, {1, 1.05, 0, 0});
        benchmark::DoNotOptimize(result);
        evaluations = result->Evaluations;
    }
    state.counters["evaluations"] = evaluations;
}

// The snapshot of the site's heights, read once from the squares.
void BM_Snapshot(benchmark::State& state)
{
    TSite& site = LargeSite();
    for (auto _ : state) {
        TEarthworkSnapshot snapshot(*site.Grid, {"11"});
        benchmark::DoNotOptimize(snapshot.SquareCount());
    }
}

}  // namespace

BENCHMARK(BM_CalculateAllMode1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BalanceMode1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BalanceStepsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
