// Display lists that keep the static part of a grid's drawing between frames. The grid is
// cut into tiles of one row and up to TileCols squares; calling the tiles row by row, left
// to right, draws the squares in the same order as one pass over the grid would, so the
// lists change nothing in the picture. A tile's list is compiled when it is first drawn
// after a change, so a change costs only the tiles in view. Only so many tiles keep their
// lists: those drawn longest ago give theirs up, so panning over a large grid does not
// grow the memory without end.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

class TRenderTiles {
public:
    static constexpr int TileCols = 32;
    enum TKind { ZeroLines = 0, Cells = 1, Map = 2, KindCount = 3 };
    // Tiles that keep their lists at most.
    static constexpr int KeptTiles = 4096;

    // A grid of rows x cols squares; forgets every list without deleting it.
    void Reset(int rows, int cols);
    // The tile of square (row, col), both 1-based.
    int TileOf(int row, int col) const;

    void InvalidateAll();
    void InvalidateSquare(int row, int col);
    // Whether the tile's list of that kind is compiled again when next drawn.
    bool IsStale(int tile, TKind kind) const
    {
        return Tiles[static_cast<std::size_t>(tile)].Stale[kind];
    }
    int TileCount() const { return static_cast<int>(Tiles.size()); }

    // Calls the tile's list, compiling it from emit first when it is stale. Needs the
    // context the lists were made in.
    void Call(int tile, TKind kind, const std::function<void()>& emit);

    // A new frame starts; after it, Trim gives up the lists of the tiles drawn longest ago
    // beyond KeptTiles, in the current context.
    void BeginFrame() { ++Frame; }
    void Trim();
    int KeptCount() const { return static_cast<int>(Kept.size()); }
    // Bytes of the tiles' bookkeeping, without the lists the driver holds.
    std::size_t MemoryBytes() const
    {
        return Tiles.capacity() * sizeof(TTile) + Kept.capacity() * sizeof(int);
    }

    // Deletes the lists in the current context.
    void Release();
    // The context, and the lists with it, are gone.
    void Forget();

private:
    struct TTile {
        unsigned List[KindCount] = {0, 0, 0};
        bool Stale[KindCount] = {true, true, true};
        bool InKept = false;
        unsigned LastFrame = 0;
    };
    void ReleaseTile(TTile& tile);

    std::vector<TTile> Tiles;
    // The tiles that hold lists.
    std::vector<int> Kept;
    unsigned Frame = 0;
    int Rows = 0;
    int PerRow = 0;
};
