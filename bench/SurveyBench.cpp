// Survey data onto a 1000 x 1000 grid (1,002,001 nodes): a million random survey points,
// the whole import (parse, merge, triangulate, interpolate, write in one command and
// recompute) beside the bare Delaunay triangulation of the same points by CGAL in the
// same run; and a 4000 x 4000 GeoTIFF sampled onto the grid.
#include <benchmark/benchmark.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <gdal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "EditCommands.h"
#include "KDMEngineUtils.h"
#include "LocalFiles.h"
#include "PointImport.h"
#include "ProjectDocument.h"
#include "ProjectSchema.h"
#include "RasterImport.h"
#include "SquareGrid.h"

namespace fs = std::filesystem;

namespace {

constexpr int GridSide = 1000;  // squares a side, of 1 m
// E0 and N0 place the grid's first node; the grid runs east from E0 and south from N0, which is
// why every point and raster row below subtracts from N0.
constexpr double E0 = 512000, N0 = 3312000;
constexpr int PointCount = 1000000;

// Refuses every save dialog and answers No to every question, so no call during a run waits on a
// user.
class TBenchHost : public IProjectDocumentHost {
public:
    std::optional<std::string> ChooseSaveFile(const TSaveFileRequest&) override
    {
        return std::nullopt;
    }
    TQuestionAnswer AskYesNoCancel(const std::string&, const std::string&) override
    {
        return TQuestionAnswer::No;
    }
};

// The same smooth ground is given to both the points and the raster, so both imports write
// comparable heights; it stays within 45 to 55 m, e.g. at the first node 50 + 0 + 2 = 52.
double Ground(double e, double n)
{
    return 50 + 3 * std::sin((e - E0) / 97) + 2 * std::cos((n - N0) / 53);
}

struct TPoint3 {
    double E, N, H;
};

// Random points over the grid (from the first node east and south), its corners among
// them so every node lies inside the hull.
const std::vector<TPoint3>& Points()
{
    // Built on the first call and shared by both point benchmarks and the bare triangulation, so
    // each of them works on the identical list.
    static const std::vector<TPoint3> points = [] {
        std::vector<TPoint3> list;
        list.reserve(PointCount);
        // de in {-1, 1001} and dn in {1, -1001} give the four points 1 m outside each corner of
        // the 1000 m square.
        for (double de : {-1.0, GridSide + 1.0})
            for (double dn : {1.0, -GridSide - 1.0}) list.push_back({E0 + de, N0 + dn, 0});
        // A fixed seed makes the list the same in every run.
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> along(-1, GridSide + 1);
        while (list.size() < PointCount)
            list.push_back({E0 + along(random), N0 - along(random), 0});
        for (auto& p : list) p.H = Ground(p.E, p.N);
        return list;
    }();
    return points;
}

const std::string& PointFile(const TTempFolder& folder)
{
    // Written on the first call only; later calls get the same path whatever folder they pass.
    static const std::string file = [&] {
        std::string name = folder.File("points.csv");
        std::ofstream out(name);
        out << "点名,编码,Y,X,H\n";
        char line[128];
        int k = 0;
        for (const auto& p : Points()) {
            // Points are named P1 to P1000000 with an empty code, easting in the Y column and
            // northing in X; the longest line is about 40 characters, well within 128.
            std::snprintf(line, sizeof line, "P%d,,%.3f,%.3f,%.3f\n", ++k, p.E, p.N, p.H);
            out << line;
        }
        return name;
    }();
    return file;
}

TDocumentPlaces BenchPlaces(const TTempFolder& folder)
{
    return {ProgramFolder() + ProjectTemplateName, folder.File("")};
}

std::unique_ptr<TProjectDocument> PlacedProject(const TTempFolder& folder, TBenchHost& host)
{
    // 1000 x 1000 squares of side 1.
    auto document =
        TProjectDocument::New(host, BenchPlaces(folder), "bench", GridSide, GridSide, 1);
    TProjectSettings placement;
    placement.OriginEasting = E0;
    placement.OriginNorthing = N0;
    placement.Rotation = 0;
    // The placement goes through a command before any import, so the grid's coordinates match the
    // survey's easting and northing; rotation 0 keeps the grid axes along east and north.
    TSetProjectSettings command(placement);
    document->Execute(command);
    return document;
}

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TDelaunay = CGAL::Delaunay_triangulation_2<TKernel>;

// The library alone: the same points, relative to the grid's first node, inserted as a
// range.
double BareTriangulationSeconds()
{
    std::vector<TKernel::Point_2> points;
    points.reserve(Points().size());
    // Relative coordinates run from -1 to 1001 instead of values in the hundreds of thousands.
    for (const auto& p : Points()) points.emplace_back(p.E - E0, p.N - N0);
    // The clock starts after the copy, so only the insertion is measured.
    const auto start = std::chrono::steady_clock::now();
    TDelaunay triangulation;
    triangulation.insert(points.begin(), points.end());
    // Reading the face count keeps the optimizer from discarding the triangulation.
    benchmark::DoNotOptimize(triangulation.number_of_faces());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BareTriangulation(benchmark::State& state)
{
    // Manual time reports only the triangulation seconds, not building the point vector.
    for (auto _ : state) state.SetIterationTime(BareTriangulationSeconds());
    state.counters["points"] = PointCount;
}
BENCHMARK(BM_BareTriangulation)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_WholePointImport(benchmark::State& state)
{
    TTempFolder folder("terrava-bench");
    TBenchHost host;
    // The CSV is written before the loop, outside any timed region.
    const std::string& file = PointFile(folder);
    double seconds = 0, prepare = 0;
    std::size_t nodes = 0;
    for (auto _ : state) {
        // Creating the project is paused so the timing covers the import alone.
        state.PauseTiming();
        auto document = PlacedProject(folder, host);
        state.ResumeTiming();
        // A separate clock splits the import into preparation and command execution.
        const auto start = std::chrono::steady_clock::now();
        TPointImport import = PreparePointImport(document->Grid(), file, {});
        const auto prepared = std::chrono::steady_clock::now();
        document->Execute(*import.Command);
        const auto end = std::chrono::steady_clock::now();
        // Each iteration overwrites these; with one iteration they describe that run.
        seconds = std::chrono::duration<double>(end - start).count();
        prepare = std::chrono::duration<double>(prepared - start).count();
        nodes = import.Summary.NodesSet;
        state.PauseTiming();
        // The working copy is removed and the document destroyed while paused, so the next
        // iteration starts from a fresh project.
        fs::remove(document->WorkingCopy());
        document.reset();
        state.ResumeTiming();
    }
    // Triangulating in the same run lets times_bare compare like with like, e.g. a 12 s import
    // against a 3 s triangulation gives 4.
    const double bare = BareTriangulationSeconds();
    state.counters["nodes_set"] = static_cast<double>(nodes);
    // Parse, merge, triangulate and interpolate; then the command: points kept, nodes
    // written, recomputation.
    state.counters["prepare_s"] = prepare;
    state.counters["execute_s"] = seconds - prepare;
    state.counters["bare_s"] = bare;
    state.counters["times_bare"] = seconds / bare;
}
BENCHMARK(BM_WholePointImport)->Iterations(1)->Unit(benchmark::kMillisecond);

// 4000 x 4000 cells over the grid.
std::string GeoTiff(const TTempFolder& folder)
{
    const std::string name = folder.File("dem.tif");
    constexpr int size = 4000;
    GDALAllRegister();
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("GTiff"), name.c_str(), size, size, 1, GDT_Float32, nullptr);
    // Cells of a little more than 0.25 m, so the raster covers every node.
    double transform[6] = {E0 - 0.1, 0.2505, 0, N0 + 0.1, 0, -0.2505};
    // 4000 cells of 0.2505 m span 1002 m from 0.1 m outside the first node, past the grid's 1000 m
    // in both directions.
    GDALSetGeoTransform(dataset, transform);
    std::vector<float> row(size);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c)
            row[c] = static_cast<float>(Ground(E0 + c * 0.2505, N0 - r * 0.2505));
        // Each row is written as one strip; a failed write aborts, since a partial raster would
        // distort the benchmark.
        if (GDALRasterIO(band, GF_Write, 0, r, size, 1, row.data(), size, 1, GDT_Float32, 0, 0) !=
            CE_None)
            std::abort();
    }
    // Closing the dataset flushes it to disk before the import reads the file.
    GDALClose(dataset);
    return name;
}

void BM_RasterImport(benchmark::State& state)
{
    TTempFolder folder("terrava-bench");
    TBenchHost host;
    const std::string file = GeoTiff(folder);
    std::size_t nodes = 0;
    double prepare = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = PlacedProject(folder, host);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        TRasterImport import = PrepareRasterImport(document->Grid(), file, true);
        // Only the preparation is kept separately; execution time is left to the benchmark's own
        // measure.
        prepare = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        document->Execute(*import.Command);
        nodes = import.Summary.NodesSet;
        state.PauseTiming();
        fs::remove(document->WorkingCopy());
        document.reset();
        state.ResumeTiming();
    }
    state.counters["nodes_set"] = static_cast<double>(nodes);
    state.counters["prepare_s"] = prepare;  // reading and sampling the raster
}
BENCHMARK(BM_RasterImport)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
