/*
 * Keeps a per-square colour image of the grid in tiles of TileSquares × TileSquares squares and
 * draws each tile as one textured quad. Each tile holds the squares' kept states, a chain of texel
 * images that halve in side down to one texel, and a GL texture that mirrors them.
 * InvalidateSquare, InvalidateAll and Recolour only mark a tile. Draw refreshes each marked tile
 * that is in view, reading states through the reader and colouring them through the colourer. A
 * whole re-upload happens when a whole tile is marked or the dirty list grows long; otherwise only
 * the changed texels and their parent blocks are uploaded.
 */
#include "RenderLod.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Counts sides from TileSquares down to 1: with 256 that is 256, 128, …, 1, nine levels.
constexpr int LevelCount = [] {
    int n = 1;
    for (int side = TRenderLod::TileSquares; side > 1; side /= 2) ++n;
    return n;
}();

int LevelSide(int level)
{
    // Level 8 of a 256 tile is one texel.
    return TRenderLod::TileSquares >> level;
}

std::uint8_t KindOf(std::uint32_t texel)
{
    // The kind sits in the top byte, where Texel puts it.
    return static_cast<std::uint8_t>(texel >> 24);
}

// So many changed texels are sent as whole images rather than one by one.
constexpr std::size_t WholeUploadAt = 2048;

}  // namespace

std::uint32_t TRenderLod::Texel(std::uint8_t r, std::uint8_t g, std::uint8_t b, TKind kind)
{
    // Red fills bits 0–7, green 8–15, blue 16–23 and the kind 24–31, so comparing KindOf values
    // compares priorities.
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b) << 16 | static_cast<std::uint32_t>(kind) << 24;
}

// Square rows and columns are 1-based. With 300 rows there are two tile rows, the second with Row0
// 257 and Rows 44. Assigning fresh tiles drops their texture names without deleting them.
void TRenderLod::Reset(int rows, int cols)
{
    RowCount = std::max(rows, 0);
    ColCount = std::max(cols, 0);
    TileRows = (RowCount + TileSquares - 1) / TileSquares;
    TileCols = (ColCount + TileSquares - 1) / TileSquares;
    Tiles.assign(static_cast<std::size_t>(TileRows) * static_cast<std::size_t>(TileCols), TTile{});
    for (int i = 0; i < TileRows; ++i) {
        for (int j = 0; j < TileCols; ++j) {
            TTile& tile = Tiles[static_cast<std::size_t>(i * TileCols + j)];
            tile.Row0 = i * TileSquares + 1;
            tile.Col0 = j * TileSquares + 1;
            tile.Rows = std::min(TileSquares, RowCount - i * TileSquares);
            tile.Cols = std::min(TileSquares, ColCount - j * TileSquares);
        }
    }
}

void TRenderLod::InvalidateAll()
{
    // A tile that is read again in full needs no list of single squares.
    for (TTile& tile : Tiles) {
        tile.ReadAll = true;
        tile.Dirty.clear();
    }
}

void TRenderLod::InvalidateSquare(int row, int col)
{
    // Squares outside the grid are ignored.
    if (row < 1 || col < 1 || row > RowCount || col > ColCount)
        return;
    // For row 300 and column 5 this is tile (1, 0), and the index below is (300 − 257) × 256 + 4 =
    // 11012.
    TTile& tile = Tiles[static_cast<std::size_t>((row - 1) / TileSquares * TileCols +
                                                 (col - 1) / TileSquares)];
    if (tile.ReadAll)
        return;
    if (tile.Dirty.size() >= WholeUploadAt) {
        // So many that reading the tile again is as quick.
        tile.ReadAll = true;
        tile.Dirty.clear();
        return;
    }
    // A square marked twice is listed twice; Refresh just reads it twice.
    tile.Dirty.push_back((row - tile.Row0) * TileSquares + (col - tile.Col0));
}

void TRenderLod::Recolour()
{
    // The kept states stay valid, so Refresh only runs the colourer again.
    for (TTile& tile : Tiles) tile.ColourAll = true;
}

void TRenderLod::ReduceAll(TTile& tile)
{
    // Levels run upward, since each level is built from the one below it.
    for (int level = 1; level < LevelCount; ++level)
        for (int y = 0; y < LevelSide(level); ++y)
            for (int x = 0; x < LevelSide(level); ++x) Reduce(tile, level, x, y);
}

void TRenderLod::Reduce(TTile& tile, int level, int x, int y)
{
    const std::vector<std::uint32_t>& below = tile.Levels[static_cast<std::size_t>(level - 1)];
    const int side = LevelSide(level - 1);
    // Starts at lkEmpty, the lowest kind, so any other texel in the block replaces it.
    std::uint32_t best = 0;
    int r = 0, g = 0, b = 0, maps = 0;
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            const std::uint32_t texel =
                below[static_cast<std::size_t>((2 * y + dy) * side + 2 * x + dx)];
            // On equal kinds the first texel found is kept.
            if (KindOf(texel) > KindOf(best))
                best = texel;
            // Only map texels are summed, so a block with two map texels and two empty ones
            // averages just those two.
            if (KindOf(texel) == lkMap) {
                r += static_cast<int>(texel & 0xff);
                g += static_cast<int>(texel >> 8 & 0xff);
                b += static_cast<int>(texel >> 16 & 0xff);
                ++maps;
            }
        }
    }
    // Map colours are averaged; a mark of higher priority is kept as it is.
    if (KindOf(best) == lkMap)
        best = Texel(static_cast<std::uint8_t>((r + maps / 2) / maps),
                     static_cast<std::uint8_t>((g + maps / 2) / maps),
                     static_cast<std::uint8_t>((b + maps / 2) / maps), lkMap);
    // When the best kind is lkMap, maps is at least one, so the averaging above never divides by
    // zero.
    tile.Levels[static_cast<std::size_t>(level)][static_cast<std::size_t>(y * LevelSide(level) + x)] =
        best;
}

void TRenderLod::Refresh(TTile& tile, const TReader& read, const TColourer& colour)
{
    // The images are made on first refresh, so tiles never drawn cost no texel memory.
    if (tile.Levels.empty()) {
        tile.Levels.resize(LevelCount);
        for (int level = 0; level < LevelCount; ++level)
            tile.Levels[static_cast<std::size_t>(level)].assign(
                static_cast<std::size_t>(LevelSide(level)) * LevelSide(level), 0);
        tile.States.assign(static_cast<std::size_t>(TileSquares) * TileSquares, TSquareState{});
    }
    // A texture that was never uploaded, or was forgotten, must get every level before single
    // texels can be replaced.
    const bool whole = tile.ReadAll || tile.ColourAll || !tile.Uploaded ||
                       tile.Dirty.size() >= WholeUploadAt;
    std::vector<std::uint32_t>& level0 = tile.Levels[0];
    // Only Rows × Cols of the tile are read; at the grid's edge the rest of the image stays 0,
    // which is an empty texel.
    if (tile.ReadAll) {
        for (int i = 0; i < tile.Rows; ++i)
            for (int j = 0; j < tile.Cols; ++j)
                tile.States[static_cast<std::size_t>(i * TileSquares + j)] =
                    read(tile.Row0 + i, tile.Col0 + j);
    } else {
        for (int index : tile.Dirty)
            tile.States[static_cast<std::size_t>(index)] =
                read(tile.Row0 + index / TileSquares, tile.Col0 + index % TileSquares);
    }
    // After a full read every texel is coloured again, not just the dirty ones.
    if (tile.ReadAll || tile.ColourAll) {
        for (int i = 0; i < tile.Rows; ++i)
            for (int j = 0; j < tile.Cols; ++j) {
                const auto k = static_cast<std::size_t>(i * TileSquares + j);
                level0[k] = colour(tile.States[k]);
            }
    } else {
        for (int index : tile.Dirty)
            level0[static_cast<std::size_t>(index)] =
                colour(tile.States[static_cast<std::size_t>(index)]);
    }

    // A texture is made on first use or after Forget or Release, and must then be uploaded whole.
    if (tile.Texture == 0) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        tile.Texture = texture;
        tile.Uploaded = false;
    }
    // Rows of 4-byte texels are always 4-aligned, matching this unpack alignment.
    glBindTexture(GL_TEXTURE_2D, tile.Texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (whole) {
        ReduceAll(tile);
        // The kinds in the alpha bytes stay here: the drawing's pixels are opaque.
        for (int level = 0; level < LevelCount; ++level)
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGB8, LevelSide(level), LevelSide(level), 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, tile.Levels[static_cast<std::size_t>(level)].data());
        // Nearest filtering keeps each square's texel sharp and never mixes a mark into a
        // neighbour.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        tile.Uploaded = true;
    } else {
        // Each changed texel climbs its chain: its parent at each level is rebuilt from that
        // parent's four children and uploaded. A square at (x 10, y 6) touches (5, 3), then (2,
        // 1), and so on up to (0, 0).
        for (int index : tile.Dirty) {
            int x = index % TileSquares, y = index / TileSquares;
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                            &level0[static_cast<std::size_t>(index)]);
            for (int level = 1; level < LevelCount; ++level) {
                x /= 2;
                y /= 2;
                Reduce(tile, level, x, y);
                glTexSubImage2D(GL_TEXTURE_2D, level, x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                &tile.Levels[static_cast<std::size_t>(level)]
                                            [static_cast<std::size_t>(y * LevelSide(level) + x)]);
            }
        }
    }
    // Done last, so a Draw that follows finds the tile clean and only binds it.
    tile.ReadAll = tile.ColourAll = false;
    tile.Dirty.clear();
}

void TRenderLod::Draw(int firstRow, int lastRow, int firstCol, int lastCol, double x0, double y0,
                      double w, double h, double squarePixels, const TReader& read,
                      const TColourer& colour)
{
    // An empty grid or an empty range draws nothing.
    if (Tiles.empty() || firstRow > lastRow || firstCol > lastCol)
        return;
    // The requested range is clamped to the grid before it is turned into tile indices.
    const int ti0 = (std::max(firstRow, 1) - 1) / TileSquares;
    const int ti1 = (std::min(lastRow, RowCount) - 1) / TileSquares;
    const int tj0 = (std::max(firstCol, 1) - 1) / TileSquares;
    const int tj1 = (std::min(lastCol, ColCount) - 1) / TileSquares;
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_SMOOTH);
    // The quads lie under what is drawn after them.
    glDepthMask(GL_FALSE);
    // Depth tests are off too, so nothing already drawn can hide the quads.
    glDisable(GL_DEPTH_TEST);
    // The image whose texels are about a pixel, chosen here rather than pixel by pixel,
    // which costs a software renderer dearly.
    int level = 0;
    while (level + 1 < LevelCount && squarePixels * (1 << (level + 1)) <= 1.5) ++level;
    // In the loop above, each level halves the detail, and a level is taken while its texel spans
    // at most 1.5 pixels. At 0.1 pixel a square that gives level 3, with texels of 8 squares, 0.8
    // pixel wide.
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    for (int ti = ti0; ti <= ti1; ++ti) {
        for (int tj = tj0; tj <= tj1; ++tj) {
            TTile& tile = Tiles[static_cast<std::size_t>(ti * TileCols + tj)];
            // Each marked tile is refreshed here, which also leaves its texture bound.
            if (tile.ReadAll || tile.ColourAll || !tile.Dirty.empty() || !tile.Uploaded)
                Refresh(tile, read, colour);
            else
                glBindTexture(GL_TEXTURE_2D, tile.Texture);
            // Pinning both base and max level makes the chosen image the only one sampled.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, level);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
            const double left = x0 + (tile.Col0 - 1) * w;
            const double right = left + tile.Cols * w;
            // Rows run downward: row 1's top edge is at y0.
            const double top = y0 - (tile.Row0 - 1) * h;
            const double bottom = top - tile.Rows * h;
            // Edge tiles use only part of their image, so the texture coordinates stop at Cols /
            // TileSquares and Rows / TileSquares.
            const double s = static_cast<double>(tile.Cols) / TileSquares;
            const double t = static_cast<double>(tile.Rows) / TileSquares;
            glBegin(GL_QUADS);
            glTexCoord2d(0, 0);
            glVertex2d(left, top);
            glTexCoord2d(s, 0);
            glVertex2d(right, top);
            glTexCoord2d(s, t);
            glVertex2d(right, bottom);
            glTexCoord2d(0, t);
            glVertex2d(left, bottom);
            glEnd();
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopAttrib();
}

void TRenderLod::Release()
{
    // Clearing Uploaded makes the next Draw create and upload each tile afresh.
    for (TTile& tile : Tiles) {
        if (tile.Texture != 0) {
            GLuint texture = tile.Texture;
            glDeleteTextures(1, &texture);
        }
        tile.Texture = 0;
        tile.Uploaded = false;
    }
}

void TRenderLod::Forget()
{
    // Texture names are dropped without a GL call, since their context no longer exists.
    for (TTile& tile : Tiles) {
        tile.Texture = 0;
        tile.Uploaded = false;
    }
}

std::size_t TRenderLod::MemoryBytes() const
{
    // Capacities, not sizes, give the bytes actually reserved.
    std::size_t bytes = Tiles.capacity() * sizeof(TTile);
    for (const TTile& tile : Tiles) {
        bytes += tile.States.capacity() * sizeof(TSquareState);
        std::size_t texels = 0;
        for (const auto& level : tile.Levels) texels += level.capacity();
        // The driver keeps its own copy of what was uploaded.
        bytes += texels * sizeof(std::uint32_t) * (tile.Uploaded ? 2 : 1);
        bytes += tile.Dirty.capacity() * sizeof(int);
    }
    return bytes;
}
