/*
 * Keeps one display list per tile and kind, compiling it from the caller's drawing only while the
 * tile is stale and calling it otherwise. Kept holds each tile that has drawn, once, flagged by
 * InKept. Every tile outside Kept has all kinds stale, which is why InvalidateAll walks only Kept.
 * Trim, Release and Forget empty part or all of Kept, deleting lists through ReleaseTile or only
 * dropping their names.
 */
#include "RenderTiles.h"

#include <GL/gl.h>

#include <algorithm>

void TRenderTiles::Reset(int rows, int cols)
{
    Rows = rows > 0 ? rows : 0;
    // Tiles per row, rounded up: 100 columns give (100 + 31) / 32 = 4.
    PerRow = cols > 0 ? (cols + TileCols - 1) / TileCols : 0;
    Tiles.assign(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(PerRow), TTile{});
    Kept.clear();
}

int TRenderTiles::TileOf(int row, int col) const
{
    // No bounds check here; row 2, column 40 with 4 tiles per row gives 4 + 39 / 32 = 5.
    return (row - 1) * PerRow + (col - 1) / TileCols;
}

void TRenderTiles::InvalidateAll()
{
    for (int index : Kept)
        for (bool& stale : Tiles[static_cast<std::size_t>(index)].Stale) stale = true;
}

void TRenderTiles::InvalidateSquare(int row, int col)
{
    // Columns up to the rounded-up tile width pass, so column 120 of a 100-column grid still marks
    // the last tile of its row.
    if (row < 1 || row > Rows || col < 1 || col > PerRow * TileCols)
        return;
    TTile& tile = Tiles[static_cast<std::size_t>(TileOf(row, col))];
    for (bool& stale : tile.Stale) stale = true;
}

void TRenderTiles::Call(int index, TKind kind, const std::function<void()>& emit)
{
    TTile& tile = Tiles[static_cast<std::size_t>(index)];
    tile.LastFrame = Frame;
    if (!tile.InKept) {
        tile.InKept = true;
        Kept.push_back(index);
    }
    if (tile.List[kind] == 0)
        tile.List[kind] = glGenLists(1);
    if (tile.List[kind] == 0) {
        // No list to keep it in: draw it directly.
        emit();
        return;
    }
    // GL_COMPILE only records the list, so the glCallList below is what draws it, on the compiling
    // frame as on later ones.
    if (tile.Stale[kind]) {
        glNewList(tile.List[kind], GL_COMPILE);
        emit();
        glEndList();
        tile.Stale[kind] = false;
    }
    glCallList(tile.List[kind]);
}

void TRenderTiles::ReleaseTile(TTile& tile)
{
    for (int kind = 0; kind < KindCount; ++kind) {
        if (tile.List[kind] != 0)
            glDeleteLists(tile.List[kind], 1);
        tile.List[kind] = 0;
        tile.Stale[kind] = true;
    }
    tile.InKept = false;
}

void TRenderTiles::Trim()
{
    if (Kept.size() <= static_cast<std::size_t>(KeptTiles))
        return;
    // Down to three quarters, so that trimming does not come back at every frame.
    std::size_t keep = KeptTiles * 3 / 4;
    // With LastFrame newest first, the keep most recently drawn tiles come to the front; keep is
    // 4096 * 3 / 4 = 3072.
    std::nth_element(Kept.begin(), Kept.begin() + static_cast<std::ptrdiff_t>(keep), Kept.end(),
                     [&](int a, int b) {
                         return Tiles[static_cast<std::size_t>(a)].LastFrame >
                                Tiles[static_cast<std::size_t>(b)].LastFrame;
                     });
    for (std::size_t i = keep; i < Kept.size(); ++i) {
        TTile& tile = Tiles[static_cast<std::size_t>(Kept[i])];
        // Never the lists of the frame just drawn.
        if (tile.LastFrame == Frame) {
            // Moved into the front part, so the resize below keeps it.
            Kept[keep++] = Kept[i];
            continue;
        }
        ReleaseTile(tile);
    }
    Kept.resize(keep);
}

void TRenderTiles::Release()
{
    for (int index : Kept) ReleaseTile(Tiles[static_cast<std::size_t>(index)]);
    Kept.clear();
}

void TRenderTiles::Forget()
{
    // Only zeroes the names, without glDeleteLists, as the context that held the lists is gone.
    for (int index : Kept) {
        TTile& tile = Tiles[static_cast<std::size_t>(index)];
        for (int kind = 0; kind < KindCount; ++kind) {
            tile.List[kind] = 0;
            tile.Stale[kind] = true;
        }
        tile.InKept = false;
    }
    Kept.clear();
}
