// Undo of a whole imported matrix of node elevations as one command: the time to import,
// undo and redo it on a surveyed site, and the memory the command keeps for undo.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "EditCommands.h"
#include "KDMEngineUtils.h"
#include "LocalFiles.h"
#include "ProjectDocument.h"
#include "ProjectSchema.h"
#include "SquareGrid.h"
#include "SurveyElevation.h"

namespace {

// Refuses every save dialog and answers No to every question, so no call during a run waits on a
// user.
class TUndoBenchHost : public IProjectDocumentHost {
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

// One elevation per node: (n + 1) x (n + 1) strings for n x n squares. Node (i, j) draws seed +
// i*100003 + j, e.g. seed 7 at (1, 2) gives 100012; since j never exceeds 100002, no two nodes of
// one matrix share a draw.
std::vector<std::vector<std::string>> Matrix(int n, std::uint64_t seed)
{
    std::vector<std::vector<std::string>> matrix(n + 1);
    for (int i = 0; i <= n; ++i) {
        matrix[i].reserve(n + 1);
        for (int j = 0; j <= n; ++j)
            matrix[i].push_back(Elevation(seed + static_cast<std::uint64_t>(i) * 100003 + j));
    }
    return matrix;
}

struct TSurveyedSite {
    // Folder and Host are declared before Document, so they are built before it and destroyed
    // after it.
    TTempFolder Folder{"terrava-bench"};
    TUndoBenchHost Host;
    std::unique_ptr<TProjectDocument> Document;

    explicit TSurveyedSite(int n)
    {
        Document = TProjectDocument::New(Host, {ProgramFolder() + ProjectTemplateName,
                                                Folder.File("")},
                                         "bench", n, n, 20);
        TProjectSettings settings;
        // The design elevation is set by its own command before the first survey.
        settings.H0 = "11";
        TSetProjectSettings h0(settings);
        Document->Execute(h0);
        // The first survey uses seed 1; the benchmarks import seed 7, so the command replaces
        // existing values with other ones.
        auto survey = TSetNodeElevations::Matrix(true, Matrix(n, 1));
        Document->Execute(*survey);
    }
};

// A resurvey of every node, in one command (its journal entry flushed to disk included).
void BM_ImportAsOneCommand(benchmark::State& state)
{
    // With 100 and 1000, the matrix holds 10,201 and 1,002,001 nodes.
    int n = static_cast<int>(state.range(0));
    TSurveyedSite site(n);
    std::size_t memory = 0;
    for (auto _ : state) {
        // Building the string matrix lies inside the timed region, so its cost counts.
        auto command = TSetNodeElevations::Matrix(true, Matrix(n, 7));
        site.Document->Execute(*command);
        // Reading memory and undoing are paused; the undo returns the site to the seed 1 survey
        // for the next iteration.
        state.PauseTiming();
        memory = command->UndoMemory();
        site.Document->Undo(*command);
        command.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(n + 1) * (n + 1);
    state.counters["undo_MB"] = static_cast<double>(memory) / 1e6;
}
BENCHMARK(BM_ImportAsOneCommand)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoImport(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    TSurveyedSite site(n);
    // Executed once before the loop, so the first timed step has something to undo.
    auto command = TSetNodeElevations::Matrix(true, Matrix(n, 7));
    site.Document->Execute(*command);
    for (auto _ : state) {
        site.Document->Undo(*command);
        state.PauseTiming();
        // Redoing while paused restores the imported state before the next timed undo.
        site.Document->Execute(*command);
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(n + 1) * (n + 1);
    // Read after the loop, while the command stands executed.
    state.counters["undo_MB"] = static_cast<double>(command->UndoMemory()) / 1e6;
}
BENCHMARK(BM_UndoImport)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RedoImport(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    TSurveyedSite site(n);
    auto command = TSetNodeElevations::Matrix(true, Matrix(n, 7));
    site.Document->Execute(*command);
    for (auto _ : state) {
        state.PauseTiming();
        // The undo is paused, so only the second Execute of the same command, the redo, is timed.
        site.Document->Undo(*command);
        state.ResumeTiming();
        site.Document->Execute(*command);
    }
    state.counters["nodes"] = static_cast<double>(n + 1) * (n + 1);
}
BENCHMARK(BM_RedoImport)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
