#include "RenderTiles.h"

#include <GL/gl.h>

void TRenderTiles::Reset(int rows, int cols)
{
    Rows = rows > 0 ? rows : 0;
    PerRow = cols > 0 ? (cols + TileCols - 1) / TileCols : 0;
    Tiles.assign(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(PerRow), TTile{});
}

int TRenderTiles::TileOf(int row, int col) const
{
    return (row - 1) * PerRow + (col - 1) / TileCols;
}

void TRenderTiles::InvalidateAll()
{
    for (TTile& tile : Tiles) tile.Stale[ZeroLines] = tile.Stale[Cells] = true;
}

void TRenderTiles::InvalidateSquare(int row, int col)
{
    if (row < 1 || row > Rows || col < 1 || col > PerRow * TileCols)
        return;
    TTile& tile = Tiles[static_cast<std::size_t>(TileOf(row, col))];
    tile.Stale[ZeroLines] = tile.Stale[Cells] = true;
}

void TRenderTiles::Call(int index, TKind kind, const std::function<void()>& emit)
{
    TTile& tile = Tiles[static_cast<std::size_t>(index)];
    if (tile.List[kind] == 0)
        tile.List[kind] = glGenLists(1);
    if (tile.List[kind] == 0) {
        // No list to keep it in: draw it directly.
        emit();
        return;
    }
    if (tile.Stale[kind]) {
        glNewList(tile.List[kind], GL_COMPILE);
        emit();
        glEndList();
        tile.Stale[kind] = false;
    }
    glCallList(tile.List[kind]);
}

void TRenderTiles::Release()
{
    for (TTile& tile : Tiles) {
        for (int kind = 0; kind < KindCount; ++kind) {
            if (tile.List[kind] != 0)
                glDeleteLists(tile.List[kind], 1);
            tile.List[kind] = 0;
            tile.Stale[kind] = true;
        }
    }
}

void TRenderTiles::Forget()
{
    for (TTile& tile : Tiles) {
        for (int kind = 0; kind < KindCount; ++kind) {
            tile.List[kind] = 0;
            tile.Stale[kind] = true;
        }
    }
}
