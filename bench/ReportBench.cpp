// The quantity report of surveyed sites as the report window builds it: the shipped
// template over the project's tables, laid out into pages by the report engine, and the
// pages written as a PDF. The application object comes from ExportBench's main.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "KDMReportDataSource.h"
#include "LVXEngineUtils.h"
#include "LVXReportObjects.h"
#include "SurveyedSite.h"

namespace {

// A surveyed site with the shipped template over it; the site outlives the report.
struct TReport {
    explicit TReport(int side) : Site(MakeSurveyedSite(side))
    {
        Objects.MetaData->LoadFromFile(QCoreApplication::applicationDirPath().toStdString() +
                                       "/report.xml");
        FillReportDataStore(Objects.Store.Get(), Site->Model.Get());
    }

    std::unique_ptr<TSurveyedSite> Site;
    TLVXReportObjects Objects{LVXEngine()};
};

void BM_BuildReport(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    TReport report(side);
    for (auto _ : state) benchmark::DoNotOptimize(report.Objects.Build());
    state.counters["squares"] = side * side;
    state.counters["pages"] = report.Objects.Pages->PageCount();
}

void BM_ReportToPdf(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    TReport report(side);
    report.Objects.Build();
    const std::string target =
        (std::filesystem::temp_directory_path() / "terrava-report-bench.pdf").string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            report.Objects.NewExporter()->Export("provider=pdfwriter; path=" + target));
    }
    state.counters["pages"] = report.Objects.Pages->PageCount();
    state.counters["MB"] = std::filesystem::file_size(target) / 1e6;
    std::filesystem::remove(target);
}

}  // namespace

BENCHMARK(BM_BuildReport)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReportToPdf)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);
