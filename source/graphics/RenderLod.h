// The drawing at a distance, where a square covers a few pixels or less: one texel per
// square in textures of TileSquares x TileSquares squares, drawn as one quad per texture,
// so that a frame costs the pixels on screen and not the squares in view. A square's
// texel shows, by priority: the selection, an incomputable or excluded square, a zero
// line, the map colour, nothing. The smaller images of each texture keep the texel of
// the highest priority in their block, so that a single excluded square still shows when
// a pixel covers many squares. A change of one square updates its texel and the blocks
// above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

class TRenderLod {
public:
    static constexpr int TileSquares = 256;

    // What the drawing knows of a square between frames.
    enum TFlag : std::uint8_t {
        lfSelected = 1,
        lfExcluded = 2,
        lfIncomputable = 4,
        lfZeroLine = 8,
    };
    struct TSquareState {
        // Mean construction height of the corners; NaN when one is missing.
        float Height = std::numeric_limits<float>::quiet_NaN();
        std::uint8_t Flags = 0;
    };
    // The kinds of texel, in rising priority; a texel's alpha holds its kind.
    enum TKind : std::uint8_t { lkEmpty, lkMap, lkZeroLine, lkExcluded, lkIncomputable, lkSelected };

    using TReader = std::function<TSquareState(int row, int col)>;
    // RGBA bytes in memory order, A the kind.
    using TColourer = std::function<std::uint32_t(const TSquareState&)>;

    static std::uint32_t Texel(std::uint8_t r, std::uint8_t g, std::uint8_t b, TKind kind);

    // A grid of rows x cols squares; forgets every texture without deleting it.
    void Reset(int rows, int cols);
    // Every square is read again before it is drawn next.
    void InvalidateAll();
    void InvalidateSquare(int row, int col);
    // Only the colours change (the map or the zero lines were switched, the range moved):
    // the texels are made again from the squares' kept states.
    void Recolour();

    // Brings the textures over rows firstRow … lastRow and columns firstCol … lastCol up
    // to date and draws them as quads: square (r, c) covers x from x0 + (c - 1) w to
    // x0 + c w and y from y0 - r h to y0 - (r - 1) h, squarePixels wide on screen. Needs
    // the context of the textures.
    void Draw(int firstRow, int lastRow, int firstCol, int lastCol, double x0, double y0,
              double w, double h, double squarePixels, const TReader& read,
              const TColourer& colour);

    // Deletes the textures in the current context.
    void Release();
    // The context, and the textures with it, are gone.
    void Forget();
    // Bytes kept in memory for the tiles that were drawn (the textures' copies included).
    std::size_t MemoryBytes() const;

private:
    struct TTile {
        int Row0 = 0, Col0 = 0, Rows = 0, Cols = 0;
        std::vector<TSquareState> States;
        // Level 0 is one texel a square; each next level halves both sides.
        std::vector<std::vector<std::uint32_t>> Levels;
        std::vector<int> Dirty;  // level-0 texels to read again
        bool ReadAll = true;
        bool ColourAll = true;
        unsigned Texture = 0;
        bool Uploaded = false;
    };

    void Refresh(TTile& tile, const TReader& read, const TColourer& colour);
    void ReduceAll(TTile& tile);
    // The texel of level k at (x, y) from its block in level k - 1.
    void Reduce(TTile& tile, int level, int x, int y);

    std::vector<TTile> Tiles;
    int RowCount = 0, ColCount = 0, TileRows = 0, TileCols = 0;
};
