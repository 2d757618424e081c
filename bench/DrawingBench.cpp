// Frames of the drawing in an offscreen framebuffer of a project window's size: while
// the view is dragged (the display lists kept between frames) and the first frame after
// the squares changed (every tile in view compiled again), over surveyed grids with zero
// lines, prism diagonals, excluded and subdivided squares, at 100 % and 2000 % and with
// the whole site in view. Each frame ends with glFinish, so the rasterising counts too.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "ChildSquare.h"
#include "GLCommonAPI.h"
#include "GLUnit.h"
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
    bool Open(TSurveyedSite& site, int zoomLevel, bool details)
    {
        if (!Context.Open(ClientWidth, ClientHeight))
            return false;
        TSquareGrid& grid = *site.Grid;
        auto renderer = std::make_unique<TSGRender>(grid.RowCount(), grid.ColCount(), grid);
        Renderer = renderer.get();
        View = std::make_unique<TGLGraphic>(nullptr, std::move(renderer));
        View->SetClientSize(ClientWidth, ClientHeight);
        View->InitGL();
        View->SetZoomLevel(zoomLevel);
        Renderer->SetShowZeroLine(true);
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

enum class TMode { Pan, FirstFrame };

void Frames(benchmark::State& state, TMode mode)
{
    const int side = static_cast<int>(state.range(0));
    const int zoom = static_cast<int>(state.range(1));
    const bool details = state.range(2) != 0;
    TSurveyedSite& site = Site(side);
    TBenchView view;
    if (!view.Open(site, zoom, details)) {
        state.SkipWithError("no OpenGL context here (run under a display or Xvfb)");
        return;
    }
    // The tiles in view compiled, as after the first frame of the window.
    view.DrawFrame();
    const double squares = view.SquaresInView();
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    // A drag goes one way for a while and comes back, so the view stays over the same
    // part of the site however many frames are timed.
    constexpr int StrokeFrames = 50;
    int frame = 0;
    for (auto _ : state) {
        if (mode == TMode::Pan) {
            const double sign = (frame++ / StrokeFrames) % 2 == 0 ? 1.0 : -1.0;
            view.View->Translate(0.05 * sign, 0.03 * sign, 0);
        } else {
            view.Renderer->InvalidateGeometry();
        }
        view.DrawFrame();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["squares_in_view"] = squares;
}

void BM_PanFrame(benchmark::State& state)
{
    Frames(state, TMode::Pan);
}

void BM_FirstFrameAfterChange(benchmark::State& state)
{
    Frames(state, TMode::FirstFrame);
}

// Grid side, zoom level (0 = 8.3 %, 7 = 100 %, 18 = 2000 %), details shown.
void Cases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"side", "zoom", "detail"});
    for (int side : {100, 500})
        for (int zoom : {7, 18})
            for (int detail : {0, 1}) b->Args({side, zoom, detail});
    // The reference for close-ups: a close-up of a large site should cost no more.
    for (int detail : {0, 1}) b->Args({10, 18, detail});
    // The whole site at the smallest zoom.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The smallest zoom, a large part of the site in view; frames of most of a second, so
// more of them than the minimum time would take.
void WholeSite(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"side", "zoom", "detail"})->Args({500, 0, 0});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}

}  // namespace

BENCHMARK(BM_PanFrame)->Apply(Cases);
BENCHMARK(BM_FirstFrameAfterChange)->Apply(Cases);
BENCHMARK(BM_PanFrame)->Apply(WholeSite);
BENCHMARK(BM_FirstFrameAfterChange)->Apply(WholeSite);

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
