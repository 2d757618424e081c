// How a site boundary covers the squares of a grid: which squares lie wholly inside (and
// are computed as without a boundary), which wholly outside (not counted), and the piece
// inside of each square the boundary crosses.
//
// Only crossed squares are clipped. They are found by walking each edge of the boundary
// across the grid; the others take the side of their centre, counted along their row.
// The pieces come from halving the site's area down to single squares, so each clip
// works on the little of the boundary that lies in its part of the grid.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "BoundaryGeometry.h"
#include "SquareCover.h"

class TBoundaryCover : public ISquareCover {
public:
    // siteArea in the grid's units (see SiteAreaInGridUnits).
    TBoundaryCover(const TFlatArea& siteArea, int rows, int cols);

    TCoverKind KindOf(const TSquareSpot& spot) const override;
    double InsideShare(const TSquareSpot& spot) const override;
    void PartialVolumes(const TSquareSpot& spot, TSquareCalcRec& rec) const override;

    int RowCount() const { return Rows; }
    int ColCount() const { return Cols; }
    // The number of squares of the grid the boundary crosses.
    std::size_t PartialCount() const { return Pieces.size(); }
    // The part inside of a partial square in its own units (A (0, 0), B (1, 0),
    // C (1, -1), D (0, -1)); none for a square that is not partial.
    const TFlatArea* PieceOf(const TSquareSpot& spot) const;

private:
    struct TPiece {
        TFlatArea Area;
        double Share = 0;
    };
    using TChildKey = std::tuple<int, int, int, int, int>;

    std::size_t Index(int row, int col) const
    {
        return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(Cols) +
               static_cast<std::size_t>(col - 1);
    }
    bool OnGrid(const TSquareSpot& spot) const;
    void MarkCrossed(const TFlatArea& siteArea);
    void SideOfCentres(const TFlatArea& siteArea);
    void ClipCrossed(const TFlatArea& siteArea);
    void Split(const TFlatArea& part, int r0, int r1, int c0, int c1,
               std::vector<std::size_t>& cells);
    void Keep(std::size_t cell, TFlatArea area);
    // The child's piece, worked out from its parent's on first use.
    const TPiece* ChildPiece(const TSquareSpot& spot) const;
    const TPiece* Piece(const TSquareSpot& spot) const;

    int Rows = 0;
    int Cols = 0;
    std::vector<std::uint8_t> Kinds;  // TCoverKind per square, row-major
    std::unordered_map<std::size_t, TPiece> Pieces;
    mutable std::map<TChildKey, TPiece> ChildPieces;
};
