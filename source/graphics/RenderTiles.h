// Display lists that keep the static part of a grid's drawing between frames. The grid is
// cut into tiles of one row and up to TileCols squares; calling the tiles row by row, left
// to right, draws the squares in the same order as one pass over the grid would, so the
// lists change nothing in the picture. A tile's list is compiled when it is first drawn
// after a change, so a change costs only the tiles in view.
#pragma once

#include <functional>
#include <vector>

class TRenderTiles {
public:
    static constexpr int TileCols = 32;
    enum TKind { ZeroLines = 0, Cells = 1, KindCount = 2 };

    // A grid of rows x cols squares; forgets every list without deleting it.
    void Reset(int rows, int cols);
    // The tile of square (row, col), both 1-based.
    int TileOf(int row, int col) const;

    void InvalidateAll();
    void InvalidateSquare(int row, int col);

    // Calls the tile's list, compiling it from emit first when it is stale. Needs the
    // context the lists were made in.
    void Call(int tile, TKind kind, const std::function<void()>& emit);

    // Deletes the lists in the current context.
    void Release();
    // The context, and the lists with it, are gone.
    void Forget();

private:
    struct TTile {
        unsigned List[KindCount] = {0, 0};
        bool Stale[KindCount] = {true, true};
    };
    std::vector<TTile> Tiles;
    int Rows = 0;
    int PerRow = 0;
};
