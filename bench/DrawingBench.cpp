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

namespace {

constexpr int ClientWidth = 1016;
constexpr int ClientHeight = 709;
constexpr int SubdivisionCount = 3;

// Natural elevation at a point of the grid in node units (1 … rows + 1 down, 1 … cols + 1
// across): a slope of 4 m from corner to corner through the design elevation of 10 m,
// with ripples of 0.6 m, so that zero lines run through a wide band across the site.
// Smooth, so that the nodes of a subdivision agree with their parent's corners.
double Natural(double i, double j, int rows, int cols)
{
    const double slope = 2.0 * ((i - 1) / rows + (j - 1) / cols - 1.0);
    return 10.0 + slope + 0.6 * std::sin(0.9 * j + 0.4 * i) * std::cos(0.7 * i - 0.3 * j);
}

std::string Text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// A few squares of each kind the drawing marks, spread evenly over the grid so that any
// part of it in view has its share.
bool Prism(int r, int c)
{
    return (7 * r + 3 * c) % 23 == 0;
}
bool Excluded(int r, int c)
{
    return r % 11 == 2 && c % 5 == 1;
}
bool Subdivided(int r, int c)
{
    return r % 7 == 3 && c % 9 == 4;
}

struct TSite {
    TKDMPtr<IKDMModel> Model;
    std::unique_ptr<TSquareGrid> Grid;
};

std::unique_ptr<TSite> MakeSite(int side)
{
    auto site = std::make_unique<TSite>();
    site->Model = KDMEngine()->CreateModel(true, 0);
    DefineProjectSchema(site->Model.Get());
    site->Grid = TSquareGrid::CreateNew(site->Model, "bench", side, side, 20);
    TSquareGrid& grid = *site->Grid;
    // The node copies go straight into the records, which is what the node setters end
    // with; the whole grid is computed once at the end.
    site->Model->BeginUpdate();
    for (int r = 1; r <= side; ++r) {
        for (int c = 1; c <= side; ++c) {
            IKDMRecord* record = grid.SquareAt(r, c)->DataRecord();
            const int nodes[4][2] = {{r, c}, {r, c + 1}, {r + 1, c + 1}, {r + 1, c}};
            for (int k = 0; k < 4; ++k)
                record->FieldByName(NaturalFieldName(static_cast<TCorner>(k)))
                    ->SetAsString(Text(Natural(nodes[k][0], nodes[k][1], side, side)));
        }
    }
    site->Model->EndUpdate();
    for (int r = 1; r <= side; ++r) {
        for (int c = 1; c <= side; ++c) {
            TSingleSquare& square = *grid.SquareAt(r, c);
            if (Prism(r, c))
                square.SetCalcMode(1);
            if (Excluded(r, c))
                square.SetNeedCalc(false);
            if (!Subdivided(r, c))
                continue;
            square.Subdivide(SubdivisionCount);
            TChildSquare& first = *square.ChildAt(1, 1);
            for (int i = 1; i <= SubdivisionCount + 1; ++i) {
                for (int j = 1; j <= SubdivisionCount + 1; ++j) {
                    const double at = r + (i - 1.0) / SubdivisionCount;
                    const double across = c + (j - 1.0) / SubdivisionCount;
                    first.SetNodeValue(i, j, true, Text(Natural(at, across, side, side)));
                }
            }
        }
    }
    grid.SetH0("10");
    grid.CalculateAll();
    return site;
}

// Building a 500 x 500 site takes seconds: each size is built once for the whole run.
// Released by main while the engine library is still loaded.
std::map<int, std::unique_ptr<TSite>> Sites;

TSite& Site(int side)
{
    auto& site = Sites[side];
    if (!site)
        site = MakeSite(side);
    return *site;
}

// An offscreen context with a framebuffer of the window's size, and the view over a site.
class TBenchView {
public:
    bool Open(TSite& site, int zoomLevel, bool details)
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
    TSite& site = Site(side);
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
