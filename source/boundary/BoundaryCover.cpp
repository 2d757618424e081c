/*
 * Classifies each square of a rows × cols grid as Whole, Outside or Partial for a site area given
 * in grid units. Square (row, col) spans x from col − 1 to col and y from −row to −(row − 1). The
 * constructor runs three passes in order: MarkCrossed flags every square an edge passes through,
 * SideOfCentres gives each remaining square the side of its centre, and ClipCrossed cuts the area
 * by recursive halving. That cutting keeps each crossed square's inside piece in the square's own
 * units and reclassifies squares it only touches. Pieces of subdivided squares are cut lazily from
 * their parent's piece and cached.
 */
#include "BoundaryCover.h"

#include <algorithm>
#include <cmath>

#include "ClippedVolumes.h"

namespace {

// A crossing found this close to a grid line marks the squares on both sides: a square
// marked but not crossed is clipped to itself or to nothing and sorted out by its share,
// while one crossed but not marked would be counted whole.
constexpr double kMargin = 1e-9;
// Shares this close to 0 or 1 are squares the boundary only touches.
constexpr double kShareTolerance = 1e-12;

// Marks a square not yet classified; it must differ from every TCoverKind code, since
// SideOfCentres only fills squares still holding it.
constexpr std::uint8_t kUnknown = 0xff;

std::uint8_t Code(TCoverKind kind)
{
    return static_cast<std::uint8_t>(kind);
}

struct TEdge {
    // V is the negated y, so rows count downward from the grid's top edge.
    double U0, V0, U1, V1;  // columns to the right, rows down, in squares
};

// Rings are closed, so pairs i, i + 1 over all but the last point include the closing edge.
template <class Visit>
void ForEachEdge(const TFlatArea& area, Visit visit)
{
    auto ring = [&](const TFlatRing& points) {
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            visit(TEdge{points[i].x(), -points[i].y(), points[i + 1].x(), -points[i + 1].y()});
    };
    for (const auto& polygon : area) {
        ring(polygon.outer());
        for (const auto& inner : polygon.inners()) ring(inner);
    }
}

TFlatBox BoxOf(int r0, int r1, int c0, int c1)
{
    // BoxOf(2, 3, 1, 1) spans x 0 to 1 and y −3 to −1: rows 2 and 3 of column 1.
    return {{static_cast<double>(c0 - 1), -static_cast<double>(r1)},
            {static_cast<double>(c1), -static_cast<double>(r0 - 1)}};
}

// Moves and scales a piece: x' = scale x + dx, y' = scale y + dy.
TFlatArea Moved(const TFlatArea& area, double scale, double dx, double dy)
{
    TFlatArea moved = area;
    auto ring = [&](TFlatRing& points) {
        for (auto& p : points) p = TFlatPoint(scale * p.x() + dx, scale * p.y() + dy);
    };
    for (auto& polygon : moved) {
        ring(polygon.outer());
        for (auto& inner : polygon.inners()) ring(inner);
    }
    return moved;
}

TCoverKind KindOfShare(double share)
{
    // A piece's area equals its share, because it lies in a unit square.
    if (share <= kShareTolerance)
        return TCoverKind::Outside;
    if (share >= 1 - kShareTolerance)
        return TCoverKind::Whole;
    return TCoverKind::Partial;
}

}  // namespace

TBoundaryCover::TBoundaryCover(const TFlatArea& siteArea, int rows, int cols)
    : Rows(rows), Cols(cols), Kinds(static_cast<std::size_t>(rows) * cols, kUnknown)
{
    MarkCrossed(siteArea);
    SideOfCentres(siteArea);
    ClipCrossed(siteArea);
}

void TBoundaryCover::MarkCrossed(const TFlatArea& siteArea)
{
    const std::uint8_t partial = Code(TCoverKind::Partial);
    auto mark = [&](int row, int col) {
        if (row >= 1 && row <= Rows && col >= 1 && col <= Cols)
            Kinds[Index(row, col)] = partial;
    };
    // Rows (or columns) whose open span meets the open interval (lo, hi).
    auto firstOf = [](double lo) { return static_cast<int>(std::floor(lo)) + 1; };
    auto lastOf = [](double hi) { return static_cast<int>(std::ceil(hi)); };
    ForEachEdge(siteArea, [&](const TEdge& e) {
        const double uLo = std::min(e.U0, e.U1), uHi = std::max(e.U0, e.U1);
        const double vLo = std::min(e.V0, e.V1), vHi = std::max(e.V0, e.V1);
        // An edge wholly beyond the grid marks nothing; mark also drops any row or column off the
        // grid.
        if (uHi < 0 || vHi < 0 || uLo > Cols || vLo > Rows)
            return;
        // An edge along a grid line crosses no square: the squares on its sides stay whole.
        if (e.U0 == e.U1 || e.V0 == e.V1) {
            const bool vertical = e.U0 == e.U1;
            const double across = vertical ? e.U0 : e.V0;
            // An edge lying exactly on a grid line is skipped. Otherwise, an axis-aligned edge at
            // u = 2.5 marks column 3 over the rows its v span meets.
            if (across == std::floor(across))
                return;
            const int line = static_cast<int>(std::floor(across)) + 1;
            const double lo = vertical ? vLo : uLo, hi = vertical ? vHi : uHi;
            // With lo = 2.3 and hi = 4.0, first is 3 and last is 4: rows 3 and 4, whose open spans
            // meet (2.3, 4.0).
            const int first = std::max(1, firstOf(lo)),
                      last = std::min(vertical ? Rows : Cols, lastOf(hi));
            for (int k = first; k <= last; ++k) vertical ? mark(k, line) : mark(line, k);
            return;
        }
        // The margin widens the span, so an edge ending on a column line also marks the column
        // beyond it.
        const int firstCol = std::max(1, firstOf(uLo - kMargin));
        const int lastCol = std::min(Cols, lastOf(uHi + kMargin));
        const double slope = (e.V1 - e.V0) / (e.U1 - e.U0);
        for (int col = firstCol; col <= lastCol; ++col) {
            const double a = std::max(uLo, static_cast<double>(col - 1));
            const double b = std::min(uHi, static_cast<double>(col));
            if (a > b)
                continue;
            // The edge's v at the two ends of its stretch in this column; the rows between them,
            // widened by the margin, are the squares it passes.
            const double va = e.V0 + (a - e.U0) * slope, vb = e.V0 + (b - e.U0) * slope;
            const int first = std::max(1, firstOf(std::min(va, vb) - kMargin));
            const int last = std::min(Rows, lastOf(std::max(va, vb) + kMargin));
            for (int row = first; row <= last; ++row) mark(row, col);
        }
    });
}

void TBoundaryCover::SideOfCentres(const TFlatArea& siteArea)
{
    // Crossings of each row's centre line, counted from the left: odd means inside. A
    // square no edge crosses is wholly on the side of its centre.
    std::vector<std::vector<double>> crossings(static_cast<std::size_t>(Rows));
    ForEachEdge(siteArea, [&](const TEdge& e) {
        const double vLo = std::min(e.V0, e.V1), vHi = std::max(e.V0, e.V1);
        // Covers every row whose centre line v = row − 0.5 can fall within the edge's v range.
        const int first = std::max(1, static_cast<int>(std::floor(vLo + 0.5)));
        const int last = std::min(Rows, static_cast<int>(std::ceil(vHi + 0.5)));
        for (int row = first; row <= last; ++row) {
            const double v = row - 0.5;
            // The half-open test counts a vertex lying on the centre line for only one of its two
            // edges. A horizontal edge is never counted.
            if ((e.V0 > v) == (e.V1 > v))
                continue;
            crossings[static_cast<std::size_t>(row - 1)].push_back(
                e.U0 + (v - e.V0) * (e.U1 - e.U0) / (e.V1 - e.V0));
        }
    });
    for (int row = 1; row <= Rows; ++row) {
        auto& xs = crossings[static_cast<std::size_t>(row - 1)];
        std::sort(xs.begin(), xs.end());
        std::size_t passed = 0;
        for (int col = 1; col <= Cols; ++col) {
            const double u = col - 0.5;
            while (passed < xs.size() && xs[passed] < u) ++passed;
            auto& kind = Kinds[Index(row, col)];
            // Squares marked Partial keep that mark here; ClipCrossed settles them.
            if (kind == kUnknown)
                kind = Code(passed % 2 == 1 ? TCoverKind::Whole : TCoverKind::Outside);
        }
    }
}

void TBoundaryCover::ClipCrossed(const TFlatArea& siteArea)
{
    std::vector<std::size_t> cells;
    for (std::size_t i = 0; i < Kinds.size(); ++i)
        if (Kinds[i] == Code(TCoverKind::Partial))
            cells.push_back(i);
    if (cells.empty())
        return;
    TFlatArea onGrid;
    // The area is cut to the whole grid first, so every later clip starts from pieces on the grid.
    bg::intersection(siteArea, BoxOf(1, Rows, 1, Cols), onGrid);
    Split(onGrid, 1, Rows, 1, Cols, cells);
}

void TBoundaryCover::Split(const TFlatArea& part, int r0, int r1, int c0, int c1,
                           std::vector<std::size_t>& cells)
{
    if (r0 == r1 && c0 == c1) {
        // Reached only with a non-empty list, since half skips empty halves; the list then holds
        // just this square.
        Keep(cells.front(), part);
        return;
    }
    // Halve the longer side; each half keeps its own crossed squares.
    const bool byRows = r1 - r0 >= c1 - c0;
    // For rows 1 to 5 and columns 1 to 2 the rows are halved at mid = 3, into rows 1–3 and 4–5.
    const int mid = byRows ? (r0 + r1) / 2 : (c0 + c1) / 2;
    std::vector<std::size_t> low, high;
    for (std::size_t cell : cells) {
        const int row = static_cast<int>(cell / static_cast<std::size_t>(Cols)) + 1;
        const int col = static_cast<int>(cell % static_cast<std::size_t>(Cols)) + 1;
        ((byRows ? row : col) <= mid ? low : high).push_back(cell);
    }
    // The parent's list is freed before recursing, since both halves now hold copies of its
    // entries.
    cells.clear();
    cells.shrink_to_fit();
    auto half = [&](std::vector<std::size_t>& inHalf, int hr0, int hr1, int hc0, int hc1) {
        if (inHalf.empty())
            return;
        TFlatArea clipped;
        bg::intersection(part, BoxOf(hr0, hr1, hc0, hc1), clipped);
        Split(clipped, hr0, hr1, hc0, hc1, inHalf);
    };
    if (byRows) {
        half(low, r0, mid, c0, c1);
        half(high, mid + 1, r1, c0, c1);
    } else {
        half(low, r0, r1, c0, mid);
        half(high, r0, r1, mid + 1, c1);
    }
}

void TBoundaryCover::Keep(std::size_t cell, TFlatArea area)
{
    const int row = static_cast<int>(cell / static_cast<std::size_t>(Cols)) + 1;
    const int col = static_cast<int>(cell % static_cast<std::size_t>(Cols)) + 1;
    // Shifts the square so its corner A sits at (0, 0). Square (2, 3) spans x 2 to 3 and y −2 to
    // −1, which becomes x 0 to 1 and y −1 to 0.
    TPiece piece{Moved(area, 1, -(col - 1), row - 1), 0};
    piece.Share = bg::area(piece.Area);
    const TCoverKind kind = KindOfShare(piece.Share);
    Kinds[cell] = Code(kind);
    // A crossed square whose piece proves to be all or nothing becomes Whole or Outside and keeps
    // no piece, so PartialCount counts only real pieces.
    if (kind == TCoverKind::Partial)
        Pieces.emplace(cell, std::move(piece));
}

bool TBoundaryCover::OnGrid(const TSquareSpot& spot) const
{
    return spot.Row >= 1 && spot.Row <= Rows && spot.Col >= 1 && spot.Col <= Cols;
}

const TBoundaryCover::TPiece* TBoundaryCover::ChildPiece(const TSquareSpot& spot) const
{
    const TChildKey key{spot.Row, spot.Col, spot.Division, spot.ChildRow, spot.ChildCol};
    auto found = ChildPieces.find(key);
    if (found != ChildPieces.end())
        return &found->second;
    // The parent must hold a piece; the callers reach this only for a parent square still marked
    // Partial.
    const auto& parent = Pieces.at(Index(spot.Row, spot.Col));
    const double n = spot.Division;
    // Child (r, c) of a division n spans x (c − 1)/n to c/n and y −r/n to −(r − 1)/n in the
    // parent's units. With n = 2, child (2, 1) spans x 0 to 0.5 and y −1 to −0.5. Scaling by 2
    // gives y −2 to −1, and the shift of +1 brings it to y −1 to 0.
    const TFlatBox box{{(spot.ChildCol - 1) / n, -spot.ChildRow / n},
                       {spot.ChildCol / n, -(spot.ChildRow - 1) / n}};
    TFlatArea inside;
    bg::intersection(parent.Area, box, inside);
    TPiece piece{Moved(inside, n, -(spot.ChildCol - 1), spot.ChildRow - 1), 0};
    piece.Share = bg::area(piece.Area);
    return &ChildPieces.emplace(key, std::move(piece)).first->second;
}

const TBoundaryCover::TPiece* TBoundaryCover::Piece(const TSquareSpot& spot) const
{
    // Squares off the grid, and squares the pass-level classification left Whole or Outside, have
    // no piece.
    if (!OnGrid(spot) || Kinds[Index(spot.Row, spot.Col)] != Code(TCoverKind::Partial))
        return nullptr;
    if (spot.Division > 1)
        return ChildPiece(spot);
    return &Pieces.at(Index(spot.Row, spot.Col));
}

TCoverKind TBoundaryCover::KindOf(const TSquareSpot& spot) const
{
    if (!OnGrid(spot))
        return TCoverKind::Outside;
    const auto kind = static_cast<TCoverKind>(Kinds[Index(spot.Row, spot.Col)]);
    if (kind != TCoverKind::Partial || spot.Division <= 1)
        return kind;
    // A child of a partial square can still lie wholly inside or outside its parent's piece.
    return KindOfShare(ChildPiece(spot)->Share);
}

double TBoundaryCover::InsideShare(const TSquareSpot& spot) const
{
    switch (KindOf(spot)) {
        case TCoverKind::Whole:
            return 1;
        case TCoverKind::Outside:
            return 0;
        default:
            // KindOf returns Partial only for an on-grid square marked Partial, so Piece finds one
            // here.
            return Piece(spot)->Share;
    }
}

const TFlatArea* TBoundaryCover::PieceOf(const TSquareSpot& spot) const
{
    if (KindOf(spot) != TCoverKind::Partial)
        return nullptr;
    return &Piece(spot)->Area;
}

void TBoundaryCover::PartialVolumes(const TSquareSpot& spot, TSquareCalcRec& rec) const
{
    // Squares without a piece add nothing to rec.
    if (const TPiece* piece = Piece(spot))
        ClippedSquareVolumes(piece->Area, rec);
}
