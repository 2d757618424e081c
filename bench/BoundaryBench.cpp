// A site boundary over a million squares: recomputing the grid with and without a
// boundary of 10,000 vertices that crosses some 4,000 squares, and finding how the
// boundary covers the squares, which is done once when the boundary or the grid's place
// changes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>

#include "BenchSite.h"
#include "BoundaryCover.h"
#include "KDMEngineUtils.h"
#include "ProjectSchema.h"
#include "SingleSquare.h"
#include "SiteBoundary.h"
#include "SquareGrid.h"
#include "SurveyElevation.h"

namespace {

constexpr int Side = 1000;
constexpr int Metres = 20;

using TSite = TBenchSite;

// Every node surveyed and H0 at 11 m, as the grid benchmarks have it.
TSite& LargeSite()
{
    static TSite site = MakeBenchSite(Side, Side, Metres);
    return site;
}

// A circle of 10,000 vertices just inside the grid: it crosses about 4,000 squares.
TSiteBoundary Circle()
{
    TSiteBoundary boundary;
    const double centre = Side * Metres / 2.0, radius = (Side / 2.0 - 1) * Metres;
    for (int k = 0; k < 10000; ++k) {
        const double t = 2 * std::numbers::pi * k / 10000;
        boundary.Outline.push_back({centre + radius * std::cos(t), -centre + radius * std::sin(t)});
    }
    return boundary;
}

std::shared_ptr<TBoundaryCover> CircleCover()
{
    const TGridPlacement placement{0, 0, 0, Metres};
    return std::make_shared<TBoundaryCover>(SiteAreaInGridUnits(Circle(), placement), Side, Side);
}

void Recompute(benchmark::State& state, std::shared_ptr<const ISquareCover> cover)
{
    TSite& site = LargeSite();
    site.Grid->SetCover(std::move(cover));
    // The first computation under a new cover writes each square's cover once.
    site.Grid->CalculateAll();
    const std::string designs[2] = {"11.25", "10.75"};
    int k = 0;
    for (auto _ : state) {
        site.Grid->SetH0(designs[k ^= 1]);
        site.Grid->CalculateAll();
    }
    state.counters["cut"] = site.Grid->ExcavationVolume();
    state.counters["area"] = site.Grid->Area();
    site.Grid->SetCover(nullptr);
}

void BM_CalculateAllWithoutBoundary(benchmark::State& state)
{
    Recompute(state, nullptr);
}

void BM_CalculateAllWithBoundary(benchmark::State& state)
{
    auto cover = CircleCover();
    state.counters["partial"] = static_cast<double>(cover->PartialCount());
    Recompute(state, cover);
}

void BM_CoverOfBoundary(benchmark::State& state)
{
    std::size_t partial = 0;
    for (auto _ : state) partial = CircleCover()->PartialCount();
    state.counters["partial"] = static_cast<double>(partial);
}

BENCHMARK(BM_CalculateAllWithoutBoundary)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_CalculateAllWithBoundary)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_CoverOfBoundary)->Unit(benchmark::kMillisecond);

}  // namespace
