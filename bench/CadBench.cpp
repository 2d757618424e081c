// The CAD drawing of a 300 x 300 surveyed site as the menu command and terrava-cli dxf
// make it: laying the drawing out from the grid, writing it as DXF through dxflib, and
// both. The target is some 3 s for the whole export.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DxfFileWriter.h"
#include "GridDrawing.h"
#include "SurveyedSite.h"

namespace {

constexpr int Side = 300;

TSurveyedSite& Site()
{
    static std::unique_ptr<TSurveyedSite> site = MakeSurveyedSite(Side);
    return *site;
}

TGridDrawingOptions Options()
{
    TGridDrawingOptions options;
    options.Date = "2026-12-15";
    return options;
}

std::string Target()
{
    return (std::filesystem::temp_directory_path() / "terrava-cad-bench.dxf").string();
}

void Counters(benchmark::State& state, const TCadDrawing& drawing)
{
    state.counters["texts"] = static_cast<double>(drawing.Texts.size());
    state.counters["lines"] = static_cast<double>(drawing.Lines.size());
    state.counters["polylines"] = static_cast<double>(drawing.Polylines.size());
}

void BM_LayOutDrawing(benchmark::State& state)
{
    Site();
    TCadDrawing drawing;
    for (auto _ : state) {
        drawing = GridDrawing(*Site().Grid, Options());
        benchmark::DoNotOptimize(drawing.Texts.data());
    }
    Counters(state, drawing);
}

void BM_WriteDxf(benchmark::State& state)
{
    const TCadDrawing drawing = GridDrawing(*Site().Grid, Options());
    const std::string path = Target();
    for (auto _ : state) WriteDxfFile(drawing, path);
    Counters(state, drawing);
    state.counters["MB"] = std::filesystem::file_size(path) / 1e6;
    std::filesystem::remove(path);
}

void BM_WholeDxfExport(benchmark::State& state)
{
    Site();
    const std::string path = Target();
    for (auto _ : state) WriteDxfFile(GridDrawing(*Site().Grid, Options()), path);
    state.counters["MB"] = std::filesystem::file_size(path) / 1e6;
    // Kept for a reader to open when asked to.
    if (std::getenv("TERRAVA_KEEP_DXF") == nullptr)
        std::filesystem::remove(path);
}

BENCHMARK(BM_LayOutDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteDxf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeDxfExport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
