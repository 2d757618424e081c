// The quantity report of surveyed sites as the report window builds it: the shipped
// template over the project's tables, laid out into pages by the report engine, and the
// pages written as a PDF. The application object comes from ExportBench's main.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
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

// The peak resident size of the process so far, in MB.
double PeakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

// A site's report from its project to the PDF file, as the batch tool makes it: build,
// lay out, write. The peak resident size counts the site as well; run this benchmark alone
// (--benchmark_filter=BM_LargeReportPdf) for a figure of its own.
void BM_LargeReportPdf(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    auto site = MakeSurveyedSite(side);
    const double siteMb = PeakResidentMb();
    const std::string target =
        (std::filesystem::temp_directory_path() / "terrava-large-report-bench.pdf").string();
    int pages = 0;
    for (auto _ : state) {
        TLVXReportObjects objects{LVXEngine()};
        objects.MetaData->LoadFromFile(QCoreApplication::applicationDirPath().toStdString() +
                                       "/report.xml");
        FillReportDataStore(objects.Store.Get(), site->Model.Get());
        objects.Build();
        pages = objects.NewExporter()->Export("provider=pdfwriter; path=" + target);
    }
    state.counters["pages"] = pages;
    state.counters["site_peak_MB"] = siteMb;
    state.counters["peak_MB"] = PeakResidentMb();
    state.counters["pdf_MB"] = std::filesystem::file_size(target) / 1e6;
    std::filesystem::remove(target);
}

}  // namespace

BENCHMARK(BM_LargeReportPdf)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_BuildReport)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReportToPdf)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);
