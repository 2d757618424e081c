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
#include "SurveyedSite.h"

namespace {

// The engine's objects for one site; the site itself outlives them.
struct TReport {
    explicit TReport(int side) : Site(MakeSurveyedSite(side))
    {
        MetaData->LoadFromFile(QCoreApplication::applicationDirPath().toStdString() +
                               "/report.xml");
        FillReportDataStore(Store.Get(), Site->Model.Get());
    }

    bool Build()
    {
        auto builder = Engine->CreateBuilder();
        builder->SetMetaData(MetaData.Get());
        builder->SetDataStore(Store.Get());
        builder->SetParameters(Parameters.Get());
        builder->SetPageContainer(Pages.Get());
        Pages->Clear();
        auto result = builder->BuildResult();
        return builder->Paginate(result.Get());
    }

    std::unique_ptr<TSurveyedSite> Site;
    TLVXPtr<ILVXEngine> Engine = LVXEngine();
    TLVXPtr<ILVXMetaData> MetaData = Engine->CreateMetaData(true);
    TLVXPtr<ILVXDataStore> Store = Engine->CreateDataStore();
    TLVXPtr<ILVXParameters> Parameters = Engine->CreateParameters();
    TLVXPtr<ILVXPageContainer> Pages = Engine->CreatePageContainer();
};

void BM_BuildReport(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    TReport report(side);
    for (auto _ : state) benchmark::DoNotOptimize(report.Build());
    state.counters["squares"] = side * side;
    state.counters["pages"] = report.Pages->PageCount();
}

void BM_ReportToPdf(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    TReport report(side);
    report.Build();
    const std::string target =
        (std::filesystem::temp_directory_path() / "terrava-report-bench.pdf").string();
    for (auto _ : state) {
        auto exporter = report.Engine->CreateExporter();
        exporter->SetMetaData(report.MetaData.Get());
        exporter->SetDataStore(report.Store.Get());
        exporter->SetParameters(report.Parameters.Get());
        exporter->SetPageContainer(report.Pages.Get());
        benchmark::DoNotOptimize(exporter->Export("provider=pdfwriter; path=" + target));
    }
    state.counters["pages"] = report.Pages->PageCount();
    state.counters["MB"] = std::filesystem::file_size(target) / 1e6;
    std::filesystem::remove(target);
}

}  // namespace

BENCHMARK(BM_BuildReport)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReportToPdf)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);
