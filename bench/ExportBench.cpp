// The table of a 300 x 300 surveyed site exported as the menu command exports it: reading the grid
// into a workbook, then writing it as Excel 97 with our writer and as Excel 2007 through
// libxlsxwriter, and both whole exports. Its own main makes the application object the
// grid widget needs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "KDMDBDataSource.h"
#include "KDMDBGrid.h"
#include "KDMDBGridUtils.h"
#include "SurveyedSite.h"

namespace {

constexpr int Side = 300;

// The surveyed site with the table of squares over it, laid out by the shipped settings.
struct TSite {
    std::unique_ptr<TSurveyedSite> Surveyed;
    std::unique_ptr<TKDMDBDataSource> Source;
    // Table is declared last so it is destroyed first; it holds a raw pointer to Source, which
    // must outlive it.
    std::unique_ptr<TKDMDBGrid> Table;
};

TSite& Site()
{
    // Built once, on the first call, as a function-local static that every benchmark shares. The
    // grid widget can only be made once main has created the QApplication, and its layout comes
    // from the settings file next to the executable.
    static TSite site = [] {
        TSite s;
        s.Surveyed = MakeSurveyedSite(Side);
        const TSquareGrid& grid = *s.Surveyed->Grid;
        s.Source = std::make_unique<TKDMDBDataSource>(grid.SquareTable(), grid.ChildSquareTable(),
                                                      grid.ProjectTable());
        s.Table = std::make_unique<TKDMDBGrid>();
        s.Table->LoadSettings(QCoreApplication::applicationDirPath() + "/EWC.kdf");
        s.Table->SetDataSource(s.Source.get());
        return s;
    }();
    return site;
}

// The name depends only on the extension, so every run of a benchmark overwrites the same file in
// the system temp folder.
std::string Target(const char* extension)
{
    return (std::filesystem::temp_directory_path() /
            ("terrava-export-bench." + std::string(extension)))
        .string();
}

// The format is fixed when the writer is made; Fill then copies the table's content into the
// writer's workbook, leaving out the fixed column.
std::unique_ptr<TKDMDBGridToExcel> Filled(TXlsFileFormat format)
{
    auto writer = std::make_unique<TKDMDBGridToExcel>(format);
    writer->IncludeFixedCol = false;
    writer->Fill(Site().Table->Content());
    return writer;
}

// Reads the size of the file the last iteration wrote, in units of 1e6 bytes, and then deletes it.
void ReportFile(benchmark::State& state, const std::string& path)
{
    state.counters["rows"] = Site().Source->FlatRowCount();
    state.counters["MB"] = std::filesystem::file_size(path) / 1e6;
    std::filesystem::remove(path);
}

void BM_ReadGridIntoWorkbook(benchmark::State& state)
{
    // Building the shared site before the loop keeps its one-time cost out of the first timed
    // iteration.
    Site();
    for (auto _ : state) {
        auto writer = Filled(TXlsFileFormat::Excel97);
        benchmark::DoNotOptimize(writer->Workbook().SheetCount());
    }
    state.counters["rows"] = Site().Source->FlatRowCount();
}

void BM_WriteWorkbook(benchmark::State& state, TXlsFileFormat format, const char* extension)
{
    // The workbook is filled once, outside the loop, so the loop times only the write.
    auto writer = Filled(format);
    const std::string path = Target(extension);
    for (auto _ : state) writer->SaveToFile(QString::fromStdString(path));
    ReportFile(state, path);
}

void BM_WholeExport(benchmark::State& state, const char* extension)
{
    Site();
    const std::string path = Target(extension);
    for (auto _ : state) {
        TKDMDBGridToExcel::ExportContentToFile(Site().Table->Content(),
                                               QString::fromStdString(path), true, true, false);
    }
    ReportFile(state, path);
}

BENCHMARK(BM_ReadGridIntoWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WriteWorkbook, Excel97_own, TXlsFileFormat::Excel97, "xls")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_WriteWorkbook, Excel2007_libxlsxwriter, TXlsFileFormat::Excel2007, "xlsx")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_WholeExport, Excel97_own, "xls")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WholeExport, Excel2007_libxlsxwriter, "xlsx")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen is used only when no platform is set, so the widget needs no display while an
    // explicit choice still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Replacing the static site with an empty one frees the grid, source and site while the
    // QApplication still exists, not after main returns.
    Site() = TSite();
    return 0;
}
