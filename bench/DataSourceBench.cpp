// The database grid over a site of a million squares: building its model (one pass for
// the totals), reading one screen of cells at a random place, one edit with its change
// notification and total update, and the grid scrolled page by page in an offscreen
// window. Its own main makes the application object the widgets need.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <memory>
#include <random>
#include <string>

#include "KDMDBDataSource.h"
#include "KDMDBGrid.h"
#include "KDMEngineUtils.h"
#include "KDMGridSettings.h"
#include "ProjectSchema.h"
#include "SingleSquare.h"
#include "SquareGrid.h"

namespace {

constexpr int Side = 1000;
constexpr int ScreenRows = 40;

struct TSite {
    TKDMPtr<IKDMModel> Model;
    std::unique_ptr<TSquareGrid> Grid;
    std::unique_ptr<TKDMDBDataSource> Source;
};

const TKDMGridSettings& Settings()
{
    static const TKDMGridSettings settings =
        TKDMGridSettings::LoadFromFile(QCoreApplication::applicationDirPath() + "/EWC.kdf");
    return settings;
}

std::unique_ptr<TKDMDBDataSource> MakeSource(const TSquareGrid& grid)
{
    auto source = std::make_unique<TKDMDBDataSource>(grid.SquareTable(), grid.ChildSquareTable(),
                                                     grid.ProjectTable());
    source->ApplySettings(Settings());
    return source;
}

// A site with a design elevation, a few subdivided squares and volumes to sum.
TSite& LargeSite()
{
    static TSite site = [] {
        TSite s;
        s.Model = KDMEngine()->CreateModel(true, 0);
        DefineProjectSchema(s.Model.Get());
        s.Grid = TSquareGrid::CreateNew(s.Model, "bench", Side, Side, 20);
        s.Grid->SetH0("11");
        s.Model->BeginUpdate();
        for (int r = 1; r <= Side; r += 97) {
            for (int c = 1; c <= Side; c += 89) {
                s.Grid->SquareAt(r, c)->SetExtraExcavationVolume(r * 0.25 + c);
                if ((r + c) % 3 == 0)
                    s.Grid->SquareAt(r, c)->Subdivide(3);
            }
        }
        s.Model->EndUpdate();
        s.Source = MakeSource(*s.Grid);
        return s;
    }();
    return site;
}

void BM_BuildModel(benchmark::State& state)
{
    TSite& site = LargeSite();
    for (auto _ : state) {
        auto source = MakeSource(*site.Grid);
        benchmark::DoNotOptimize(source->rowCount());
    }
    state.counters["rows"] = site.Source->FlatRowCount();
}

// What a view asks of each visible cell when it paints.
void BM_ScreenOfCells(benchmark::State& state)
{
    TSite& site = LargeSite();
    TKDMDBDataSource& source = *site.Source;
    std::mt19937 random(42);
    std::uniform_int_distribution<int> start(0, Side * Side - ScreenRows);
    const int columns = source.columnCount();
    for (auto _ : state) {
        const int first = start(random);
        for (int row = first; row < first + ScreenRows; ++row) {
            for (int column = 0; column < columns; ++column) {
                QModelIndex index = source.index(row, column);
                benchmark::DoNotOptimize(index.data(Qt::DisplayRole));
                benchmark::DoNotOptimize(index.data(Qt::ForegroundRole));
                benchmark::DoNotOptimize(index.data(Qt::BackgroundRole));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * ScreenRows * columns);
}

// One summed value typed into a random square: the engine's notification, the repaint
// signal of the row and the total updated by difference.
void BM_EditWithTotal(benchmark::State& state)
{
    TSite& site = LargeSite();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> at(1, Side);
    double value = 0;
    for (auto _ : state) {
        value += 0.125;
        site.Grid->SquareAt(at(random), at(random))->SetExtraFillingVolume(value);
    }
    const int column = [&] {
        for (int c = 0; c < site.Source->columnCount(); ++c) {
            if (site.Source->ColumnFieldName(c) == "ExtraFillingVolume")
                return c;
        }
        return 0;
    }();
    state.counters["total"] = site.Source->Total(column);
}

// The table over the source in a window of a project window's size, shown.
std::unique_ptr<TKDMDBGrid> ShownGrid(TKDMDBDataSource& source)
{
    auto grid = std::make_unique<TKDMDBGrid>();
    grid->ApplySettings(Settings());
    grid->SetDataSource(&source);
    grid->resize(1016, 709);
    grid->show();
    QCoreApplication::processEvents();
    return grid;
}

// The grid window of a project window's size, scrolled down a page and painted.
void BM_ScrollPages(benchmark::State& state)
{
    auto grid = ShownGrid(*LargeSite().Source);
    QScrollBar* bar = grid->verticalScrollBar();
    for (auto _ : state) {
        int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        grid->viewport()->repaint();
    }
    state.counters["page_rows"] = bar->pageStep();
}

// Setting the model lays out every row once, in the view's own item list.
void BM_AttachView(benchmark::State& state)
{
    TSite& site = LargeSite();
    for (auto _ : state) ShownGrid(*site.Source)->viewport()->repaint();
}

// The whole grid recomputed after the project's design elevation changed, as the project
// window does it: alone (0), with the table's model listening (1), and with the table
// shown as well (2). Every square's volumes and zero points change and notify.
void BM_RecomputeWholeGrid(benchmark::State& state)
{
    constexpr int side = 300;
    TSite site;
    site.Model = KDMEngine()->CreateModel(true, 0);
    DefineProjectSchema(site.Model.Get());
    site.Grid = TSquareGrid::CreateNew(site.Model, "bench", side, side, 20);
    for (int i = 1; i <= side + 1; ++i)
        for (int j = 1; j <= side + 1; ++j)
            site.Grid->SetNodeNatural(i, j, std::to_string(10 + (i * 7 + j * 3) % 11 * 0.1));
    std::unique_ptr<TKDMDBGrid> view;
    if (state.range(0) >= 1)
        site.Source = MakeSource(*site.Grid);
    if (state.range(0) >= 2) {
        view = std::make_unique<TKDMDBGrid>();
        view->ApplySettings(Settings());
        view->SetDataSource(site.Source.get());
        view->resize(1016, 709);
        view->show();
        QCoreApplication::processEvents();
    }
    bool high = false;
    for (auto _ : state) {
        high = !high;
        site.Grid->SetH0(high ? "10.55" : "10.45");
        site.Grid->CalculateAll();
        QCoreApplication::processEvents();
    }
    state.counters["squares"] = side * side;
}

BENCHMARK(BM_RecomputeWholeGrid)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScreenOfCells)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditWithTotal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttachView)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
