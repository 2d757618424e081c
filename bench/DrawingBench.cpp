// Frames of the drawing in an offscreen framebuffer of a project window's size: while
// the view is dragged (what is kept between frames kept), the first frame after one
// square changed, the first frame after all squares changed, and the frame after a
// natural elevation of one square was edited (what the drawing keeps after it is told of
// the change, against throwing everything away), over surveyed grids
// with zero lines, prism diagonals, excluded and subdivided squares, from the whole site
// to 2000 %, with details and the cut/fill map off and on; and the memory the drawing
// keeps for a million squares. Each frame ends with glFinish, so the rasterising counts
// too. The target is 33 ms a frame (30 frames a second) on the software renderer.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "ChildSquare.h"
#include "GLCommonAPI.h"
#include "GLUnit.h"
#include "GridChangeDispatcher.h"
#include "KDMEngineUtils.h"
#include "OffscreenContext.h"
#include "ProjectSchema.h"
#include "Render.h"
#include "SingleSquare.h"
#include "SquareGrid.h"
#include "SquareGridGraphicData.h"
#include "SquareNames.h"
#include "SurveyedSite.h"

namespace {

constexpr int ClientWidth = 1016;
constexpr int ClientHeight = 709;

// Building a 500 x 500 site takes seconds: each size is built once for the whole run.
// Released by main while the engine library is still loaded.
std::map<int, std::unique_ptr<TSurveyedSite>> Sites;

TSurveyedSite& Site(int side)
{
    auto& site = Sites[side];
    if (!site)
        site = MakeSurveyedSite(side);
    return *site;
}

// An offscreen context with a framebuffer of the window's size, and the view over a site.
class TBenchView {
public:
    // zoom: a scale in thousandths, or 0 for the whole site.
    bool Open(TSurveyedSite& site, int zoom, bool details, bool map = false)
    {
        if (!Context.Open(ClientWidth, ClientHeight))
            return false;
        TSquareGrid& grid = *site.Grid;
        auto renderer = std::make_unique<TSGRender>(grid.RowCount(), grid.ColCount(), grid);
        Renderer = renderer.get();
        View = std::make_unique<TGLGraphic>(nullptr, std::move(renderer));
        View->SetClientSize(ClientWidth, ClientHeight);
        View->InitGL();
        if (zoom == 0)
            View->ZoomToSite();
        else
            View->SetScale(zoom / 1000.0);
        Renderer->SetShowZeroLine(true);
        Renderer->SetShowScaleBar(true);
        Renderer->SetShowMap(map);
        Renderer->SetShowDetail(details);
        return true;
    }

    ~TBenchView()
    {
        Context.MakeCurrent();
        View.reset();
    }

    void DrawFrame()
    {
        View->Draw();
        glFinish();
    }

    // Squares of the grid under the window in the last frame, from the plane points at
    // its corners.
    double SquaresInView() const
    {
        const TSquareGraphic& root = Renderer->Root();
        double xMin = root.XMax, xMax = root.XMin, yMin = root.YMax, yMax = root.YMin;
        for (auto [x, y] :
             {std::pair{0, 0}, {ClientWidth, 0}, {0, ClientHeight}, {ClientWidth, ClientHeight}}) {
            TPlanePoint p = ScreenToPlane(Renderer->View, x, y);
            xMin = std::min(xMin, p.X);
            xMax = std::max(xMax, p.X);
            yMin = std::min(yMin, p.Y);
            yMax = std::max(yMax, p.Y);
        }
        const double w = std::min(xMax, root.XMax) - std::max(xMin, root.XMin);
        const double h = std::min(yMax, root.YMax) - std::max(yMin, root.YMin);
        return std::max(w, 0.0) * std::max(h, 0.0);
    }

    TSGRender* Renderer = nullptr;
    std::unique_ptr<TGLGraphic> View;

private:
    TOffscreenContext Context;
};

enum class TMode { Pan, SquareChange, FirstFrame };

void Frames(benchmark::State& state, TMode mode)
{
    const int side = static_cast<int>(state.range(0));
    const int zoom = static_cast<int>(state.range(1));
    const bool details = state.range(2) != 0;
    const bool map = state.range(3) != 0;
    TSurveyedSite& site = Site(side);
    TBenchView view;
    if (!view.Open(site, zoom, details, map)) {
        state.SkipWithError("no OpenGL context here (run under a display or Xvfb)");
        return;
    }
    // What is kept between frames made, as after the first frame of the window.
    view.DrawFrame();
    const double squares = view.SquaresInView();
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // The square under the middle of the window, which the one-square change toggles.
    TSquareGraphic* middle = view.Renderer->CellAt(ClientWidth / 2.0, ClientHeight / 2.0);
    while (middle && middle->ParentCell && middle->ParentCell != &view.Renderer->Root())
        middle = middle->ParentCell;
    if (mode == TMode::SquareChange && (!middle || !middle->LinkedSquare)) {
        state.SkipWithError("no square in the middle of the window");
        return;
    }

    // A drag goes one way for a while and comes back, so the view stays over the same
    // part of the site however many frames are timed.
    constexpr int StrokeFrames = 50;
    int frame = 0;
    for (auto _ : state) {
        switch (mode) {
            case TMode::Pan: {
                const double sign = (frame++ / StrokeFrames) % 2 == 0 ? 1.0 : -1.0;
                view.View->Translate(0.05 * sign, 0.03 * sign, 0);
                break;
            }
            case TMode::SquareChange: {
                // Counted or not: the square's fill, zero line and map colour change.
                TSquareBase& square = *middle->LinkedSquare;
                square.SetNeedCalc(!square.NeedCalc());
                view.Renderer->InvalidateSquare(middle->CellRow, middle->CellCol);
                break;
            }
            case TMode::FirstFrame:
                view.Renderer->InvalidateGeometry();
                break;
        }
        view.DrawFrame();
    }
    if (mode == TMode::SquareChange && state.iterations() % 2 == 1)
        middle->LinkedSquare->SetNeedCalc(!middle->LinkedSquare->NeedCalc());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["squares_in_view"] = squares;
    state.counters["cache_MB"] = static_cast<double>(view.Renderer->CacheBytes()) / (1 << 20);
}

void BM_PanFrame(benchmark::State& state)
{
    Frames(state, TMode::Pan);
}

void BM_FrameAfterSquareChange(benchmark::State& state)
{
    Frames(state, TMode::SquareChange);
}

void BM_FirstFrameAfterChange(benchmark::State& state)
{
    Frames(state, TMode::FirstFrame);
}

// A natural elevation typed into the square in the middle of the view, as the table
// writes it (the dispatcher recomputes it and its neighbours), then the next frame; only
// the frame is timed. The drawing follows the change it is told of (follow 1), or, as the
// window did before it was told what changed, throws away everything it keeps (follow 0).
// With the map on, the frame takes the map's range from the data again.
void BM_FrameAfterSquareEdit(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    TSurveyedSite& site = Site(side);
    TBenchView view;
    if (!view.Open(site, static_cast<int>(state.range(1)), state.range(2) != 0,
                   state.range(4) != 0)) {
        state.SkipWithError("no OpenGL context here (run under a display or Xvfb)");
        return;
    }
    const bool follow = state.range(3) != 0;
    TGridChangeDispatcher dispatcher(*site.Grid);
    auto drawing = dispatcher.Subscribe([&view, follow](const TGridChange& change) {
        if (follow)
            view.Renderer->FollowChange(change);
        else
            view.Renderer->InvalidateGeometry();
    });
    view.DrawFrame();
    TSquareGraphic* middle = view.Renderer->CellAt(ClientWidth / 2.0, ClientHeight / 2.0);
    while (middle && middle->ParentCell && middle->ParentCell != &view.Renderer->Root())
        middle = middle->ParentCell;
    if (!middle || !middle->LinkedSquare) {
        state.SkipWithError("no square in the middle of the window");
        return;
    }
    TSquareBase& square = *middle->LinkedSquare;
    const std::string original = square.NaturalH(cnA);
    int edit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            TGridChangeDispatcher::TBatch batch(dispatcher);
            square.SetNaturalH(cnA, ++edit % 2 ? "10.25" : original);
        }
        state.ResumeTiming();
        view.DrawFrame();
    }
    if (edit % 2 == 1) {
        TGridChangeDispatcher::TBatch batch(dispatcher);
        square.SetNaturalH(cnA, original);
    }
    state.counters["squares_in_view"] = view.SquaresInView();
}

// Grid side; zoom in thousandths (0 the whole site, 50 = 5 %, 83 = 8.3 %, 1000 = 100 %,
// 20000 = 2000 %); details shown; map shown.
void Cases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"side", "zoom", "detail", "map"});
    for (int side : {500, 1000})
        for (int zoom : {0, 50, 83, 250, 1000, 20000})
            for (int detail : {0, 1})
                for (int map : {0, 1}) b->Args({side, zoom, detail, map});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
}

// Every square in view changed: every tile in view compiled again, at the zooms where
// squares are drawn one by one.
void WholeChangeCases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"side", "zoom", "detail", "map"});
    for (int side : {100, 500})
        for (int zoom : {1000, 20000})
            for (int detail : {0, 1}) b->Args({side, zoom, detail, 0});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.3);
}

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// The memory the drawing keeps for a million squares: the cell tree and the textures of
// the distant drawing (counted by the renderer), and the process's growth while the view
// is made, drawn whole with map and zero lines, and dragged over most of the site at 100 %.
void BM_DrawingMemory(benchmark::State& state)
{
    TSurveyedSite& site = Site(1000);
    const long before = ResidentBytes();
    TBenchView view;
    if (!view.Open(site, 0, false, true)) {
        state.SkipWithError("no OpenGL context here (run under a display or Xvfb)");
        return;
    }
    for (auto _ : state) {
        view.View->ZoomToSite();
        view.DrawFrame();
        // Back and forth over bands of the site, far enough to pass the tiles kept.
        view.View->SetScale(1.0);
        view.View->Translate(-300, 240, 0);
        for (int k = 0; k < 1480; ++k) {
            const double dx = (k / 40) % 2 == 0 ? 15 : -15;
            view.View->Translate(dx, k % 40 == 39 ? -13 : 0, 0);
            view.DrawFrame();
        }
    }
    state.counters["cache_MB"] = static_cast<double>(view.Renderer->CacheBytes()) / (1 << 20);
    state.counters["process_growth_MB"] = static_cast<double>(ResidentBytes() - before) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_PanFrame)->Apply(Cases);
BENCHMARK(BM_FrameAfterSquareChange)->Apply(Cases);
BENCHMARK(BM_FirstFrameAfterChange)->Apply(WholeChangeCases);
BENCHMARK(BM_FrameAfterSquareEdit)
    ->ArgNames({"side", "zoom", "detail", "follow", "map"})
    ->ArgsProduct({{500}, {0, 1000, 20000}, {0, 1}, {0, 1}, {0}})
    ->ArgsProduct({{500, 1000}, {0, 250, 1000, 20000}, {0, 1}, {1}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.3);
BENCHMARK(BM_DrawingMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    // Without a display the offscreen platform still gives a software context.
    if (!std::getenv("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    UseDrawingSurfaceFormat();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Sites.clear();
    return 0;
}
