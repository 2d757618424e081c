// An open project's file steps on sites up to a million squares: creating a project from
// the template, opening a surveyed one, saving it (project file and working copy), and
// importing a surveyed CSV matrix of node elevations the way terrava-cli does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ElevationCsv.h"
#include "KDMEngineUtils.h"
#include "LocalFiles.h"
#include "ProjectCommands.h"
#include "ProjectDocument.h"
#include "ProjectSchema.h"
#include "SquareGrid.h"
#include "SurveyElevation.h"

namespace fs = std::filesystem;

namespace {

// Answers the document's questions with no dialog: every save request gets Target and every
// yes/no/cancel question gets No.
class TBenchHost : public IProjectDocumentHost {
public:
    std::string Target;
    std::optional<std::string> ChooseSaveFile(const TSaveFileRequest&) override { return Target; }
    TQuestionAnswer AskYesNoCancel(const std::string&, const std::string&) override
    {
        return TQuestionAnswer::No;
    }
};

// The template from the program folder, and the temporary folder's own path, which File("") gives.
TDocumentPlaces BenchPlaces(const TTempFolder& folder)
{
    return {ProgramFolder() + ProjectTemplateName, folder.File("")};
}

// One line per node row with n + 1 values each, commas between and a newline after the last; the
// seed i * 100003 + j is the one MakeBenchSite uses, so the elevations match. For n = 2 that is 3
// lines of 3 values.
std::string SurveyCsv(int n)
{
    std::string csv;
    for (int i = 1; i <= n + 1; ++i) {
        for (int j = 1; j <= n + 1; ++j) {
            csv += Elevation(static_cast<std::uint64_t>(i) * 100003 + j);
            csv += j <= n ? ',' : '\n';
        }
    }
    return csv;
}

// A saved n x n project with every node surveyed and the site's H0 set.
std::string SurveyedProject(const TTempFolder& folder, TBenchHost& host, int n)
{
    auto document = TProjectDocument::New(host, BenchPlaces(folder), "bench", n, n, 20);
    TElevationMatrix matrix = ParseElevationCsv(SurveyCsv(n), n + 1, n + 1, "survey.csv");
    document->Grid().SetH0("11");
    SetElevationMatrix(*document, true, matrix);
    // Set just before the save because the host's ChooseSaveFile hands it back as the file name.
    host.Target = folder.File("site.ewcdb");
    document->SaveAsANewFile("另存为");
    // Any question CloseQuery asks is answered No by the host.
    document->CloseQuery();
    return host.Target;
}

void BM_NewProject(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    TTempFolder folder("terrava-bench");
    TBenchHost host;
    for (auto _ : state) {
        auto document = TProjectDocument::New(host, BenchPlaces(folder), "bench", n, n, 20);
        // Deleting the working copy and destroying the document are left out of the time, so only
        // creation is measured and no working copy is left behind for the next iteration.
        state.PauseTiming();
        fs::remove(document->WorkingCopy());
        document.reset();
        state.ResumeTiming();
    }
    state.counters["squares"] = static_cast<double>(n) * n;
}
// Sides of 100 and 1000 give 10,000 and a million squares.
BENCHMARK(BM_NewProject)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_OpenProject(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    TTempFolder folder("terrava-bench");
    TBenchHost host;
    // The surveyed project is built and saved once, outside the timed loop.
    std::string file = SurveyedProject(folder, host, n);
    for (auto _ : state) {
        auto document = TProjectDocument::Open(host, BenchPlaces(folder), file);
        state.PauseTiming();
        fs::remove(document->WorkingCopy());
        document.reset();
        state.ResumeTiming();
    }
    // The project file's size on disk, reported beside the time.
    state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_OpenProject)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_SaveProject(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    TTempFolder folder("terrava-bench");
    TBenchHost host;
    std::string file = SurveyedProject(folder, host, n);
    // Opened once: every iteration saves the same document with no change in between.
    auto document = TProjectDocument::Open(host, BenchPlaces(folder), file);
    for (auto _ : state) document->SaveFile();  // the project file, then the working copy
}
BENCHMARK(BM_SaveProject)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ImportSurvey(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    TTempFolder folder("terrava-bench");
    TBenchHost host;
    auto document = TProjectDocument::New(host, BenchPlaces(folder), "bench", n, n, 20);
    document->Grid().SetH0("11");
    std::string csv = SurveyCsv(n);
    for (auto _ : state) {
        // Parsing is inside the timed loop, so each iteration counts the CSV parse as well as
        // writing every node of the matrix.
        SetElevationMatrix(*document, true, ParseElevationCsv(csv, n + 1, n + 1, "survey.csv"));
    }
    state.counters["nodes"] = static_cast<double>(n + 1) * (n + 1);
}
BENCHMARK(BM_ImportSurvey)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
