// What the drawing compiles again after it is told of an edit: only the tiles holding the
// squares the edit changed, every tile when every square was recomputed, none when only
// the project's name changed; and a subdivision made or removed reshapes the cells.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GridChangeDispatcher.h"
#include "OffscreenView.h"
#include "SingleSquare.h"

namespace {

// Three rows of 70 squares: three tiles a row, the whole site in view.
constexpr int Rows = 3;
constexpr int Cols = 70;

class FollowChange : public testing::Test {
protected:
    void SetUp() override
    {
        OPEN_OFFSCREEN_VIEW(V, Rows, Cols);
        TSquareGrid& grid = *V.Grid.Grid;
        for (int i = 1; i <= Rows + 1; ++i) {
            for (int j = 1; j <= Cols + 1; ++j)
                grid.SetNodeNatural(i, j, std::to_string(10 + (i * 3 + j) % 4));
        }
        grid.SetH0("11");
        grid.CalculateAll();
        Dispatcher = std::make_unique<TGridChangeDispatcher>(grid);
        Drawing = Dispatcher->Subscribe(
            [this](const TGridChange& change) { V.Renderer->FollowChange(change); });
        V.View->ZoomToSite();
        V.Renderer->InvalidateGeometry();
        V.Frame();
    }

    // The tiles whose cell lists the next frame compiles again.
    std::set<int> StaleTiles() const
    {
        const TRenderTiles& tiles = V.Renderer->TileLists();
        std::set<int> stale;
        for (int t = 0; t < tiles.TileCount(); ++t) {
            if (tiles.IsStale(t, TRenderTiles::Cells))
                stale.insert(t);
        }
        return stale;
    }
    std::set<int> TilesOf(const std::vector<std::pair<int, int>>& squares) const
    {
        std::set<int> tiles;
        for (auto [r, c] : squares) tiles.insert(V.Renderer->TileLists().TileOf(r, c));
        return tiles;
    }
    TSquareGrid& Grid() const { return *V.Grid.Grid; }

    TOffscreenView V;
    std::unique_ptr<TGridChangeDispatcher> Dispatcher;
    TGridChangeSubscription Drawing;
};

TEST_F(FollowChange, OnlyTheTilesOfTheChangedSquaresAreCompiledAgain)
{
    ASSERT_TRUE(StaleTiles().empty()) << "the first frame compiled every tile in view";
    struct TCase {
        const char* Name;
        std::function<void(TSquareGrid&)> Edit;
        std::vector<std::pair<int, int>> Squares;  // whose tiles go stale
        bool Every = false;
    };
    const std::vector<TCase> cases = {
        // The node at the corner of four squares, two of them across a tile boundary.
        {"a natural node on a tile boundary",
         [](TSquareGrid& g) { g.SetNodeNatural(2, 33, "12.75"); },
         {{1, 32}, {1, 33}, {2, 32}, {2, 33}}},
        {"a design node in the last square",
         [](TSquareGrid& g) { g.SetNodeDesign(4, 71, "9.5"); },
         {{3, 70}}},
        {"a square taken out of the count",
         [](TSquareGrid& g) { g.SquareAt(2, 5)->SetNeedCalc(false); },
         {{2, 5}}},
        {"the soil of a square", [](TSquareGrid& g) { g.SquareAt(1, 64)->SetSoilComposition(2); },
         {{1, 64}}},
        {"the project's name", [](TSquareGrid& g) { g.SetName("另一个场地"); }, {}},
        {"the project's design elevation", [](TSquareGrid& g) { g.SetH0("10.5"); }, {}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            TGridChangeDispatcher::TBatch batch(*Dispatcher);
            c.Edit(Grid());
        }
        if (c.Every)
            EXPECT_EQ(static_cast<int>(StaleTiles().size()), V.Renderer->TileLists().TileCount());
        else
            EXPECT_EQ(StaleTiles(), TilesOf(c.Squares));
        V.Frame();
        ASSERT_TRUE(StaleTiles().empty());
    }
}

TEST_F(FollowChange, SubdivisionsMadeAndRemovedReshapeTheCells)
{
    TSquareGraphic& cell = *V.Renderer->Root().CellAt(2, 40);
    {
        TGridChangeDispatcher::TBatch batch(*Dispatcher);
        Grid().SquareAt(2, 40)->Subdivide(3);
    }
    ASSERT_EQ(cell.Cells.size(), 9u);
    EXPECT_EQ(cell.CellAt(3, 2)->LinkedSquare, Grid().SquareAt(2, 40)->ChildAt(3, 2));
    EXPECT_EQ(StaleTiles(), TilesOf({{2, 40}}));
    V.Frame();

    // A child selected when its subdivision goes leaves the selection on its square.
    V.Renderer->SelectSquare(2, 40, 2, 2);
    V.Frame();
    {
        TGridChangeDispatcher::TBatch batch(*Dispatcher);
        Grid().SquareAt(2, 40)->RemoveChildren();
        Grid().SquareAt(2, 40)->Calculate();
    }
    EXPECT_FALSE(cell.HasCells());
    EXPECT_EQ(V.Renderer->Selection(), &cell);
    EXPECT_EQ(StaleTiles(), TilesOf({{2, 40}}));
    V.Frame();
}

}  // namespace
