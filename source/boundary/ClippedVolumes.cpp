/*
 * Works out the cut and fill of one grid square over only the part of it that lies inside the
 * site. ClippedSquareVolumes splits the unit square into two triangles along the diagonal its mode
 * picks, and passes each to AddTriangle. AddTriangle fits a plane through the triangle's corner
 * heights, and asks TriangleSide for the part where the height is at least zero, then the part
 * where it is at most zero. It clips each part by the site piece and adds area × height at the
 * centroid to fill or cut. The sums are scaled from square units to real area and added to the
 * record.
 */
#include "ClippedVolumes.h"

#include <array>

namespace {

struct TCornerHeight {
    TFlatPoint At;
    double H;
};

// h(x, y) = H0 + Hx x + Hy y through the three corners.
struct TPlane {
    double H0, Hx, Hy;

    double At(const TFlatPoint& p) const { return H0 + Hx * p.x() + Hy * p.y(); }
};

// Solves for the slopes by Cramer's rule on the offsets from a. For example, a (0, 0, 1), b (1, 0,
// 3) and c (1, -1, 2) give det -1, Hx 2, Hy 1 and H0 1. Collinear corners would make det zero.
TPlane PlaneThrough(const TCornerHeight& a, const TCornerHeight& b, const TCornerHeight& c)
{
    const double bx = b.At.x() - a.At.x(), by = b.At.y() - a.At.y();
    const double cx = c.At.x() - a.At.x(), cy = c.At.y() - a.At.y();
    const double db = b.H - a.H, dc = c.H - a.H;
    const double det = bx * cy - cx * by;
    const double hx = (db * cy - dc * by) / det;
    const double hy = (bx * dc - cx * db) / det;
    return {a.H - hx * a.At.x() - hy * a.At.y(), hx, hy};
}

void AddTriangle(const TFlatArea& piece, const TCornerHeight& a, const TCornerHeight& b,
                 const TCornerHeight& c, double& cut, double& fill)
{
    const TPlane plane = PlaneThrough(a, b, c);
    for (int sign : {1, -1}) {
        const TFlatPolygon side = TriangleSide(a.At, b.At, c.At, a.H, b.H, c.H, sign);
        // An empty part has no ring points, and a closed triangle needs at least four, so that
        // sign adds nothing.
        if (side.outer().size() < 4)
            continue;
        TFlatArea inside;
        bg::intersection(piece, side, inside);
        for (const auto& polygon : inside) {
            const double area = bg::area(polygon);
            // Also skips zero and NaN areas left by slivers of the intersection.
            if (!(area > 0))
                continue;
            TFlatPoint centre;
            bg::centroid(polygon, centre);
            // Over a polygon, a linear height integrates to exactly its area times the height at
            // the centroid.
            const double volume = area * plane.At(centre);
            // The centroid lies in the part, where the height has the part's sign; a
            // rounding that crosses zero must not move volume to the other side.
            if (sign > 0)
                fill += volume > 0 ? volume : 0;
            else
                cut += volume < 0 ? volume : 0;
        }
    }
}

}  // namespace

TFlatPolygon TriangleSide(const TFlatPoint& p1, const TFlatPoint& p2, const TFlatPoint& p3,
                          double h1, double h2, double h3, int sign)
{
    // Multiplying the heights by sign lets one walk find the h ≤ 0 part for sign -1.
    const std::array<TCornerHeight, 3> corners{{{p1, sign * h1}, {p2, sign * h2}, {p3, sign * h3}}};
    TFlatPolygon side;
    auto& ring = side.outer();
    for (std::size_t i = 0; i < 3; ++i) {
        const TCornerHeight& p = corners[i];
        const TCornerHeight& q = corners[(i + 1) % 3];
        if (p.H >= 0)
            ring.push_back(p.At);
        // A corner at exactly zero is already kept above, so a crossing is added only between
        // strictly opposite signs. For example, p.H 2 and q.H -1 give t = 2/3.
        if ((p.H > 0 && q.H < 0) || (p.H < 0 && q.H > 0)) {
            const double t = p.H / (p.H - q.H);
            ring.emplace_back(p.At.x() + t * (q.At.x() - p.At.x()),
                              p.At.y() + t * (q.At.y() - p.At.y()));
        }
    }
    // For example, heights (0, -1, -1) keep only the zero corner. Such a ring is emptied so
    // callers see no area.
    if (ring.size() < 3) {
        ring.clear();
        return side;
    }
    // Closes the ring. bg::correct then sets it to the orientation the polygon type declares.
    ring.push_back(ring.front());
    bg::correct(side);
    return side;
}

void ClippedSquareVolumes(const TFlatArea& piece, TSquareCalcRec& rec)
{
    const TCornerHeight A{{0, 0}, rec.HA}, B{{1, 0}, rec.HB}, C{{1, -1}, rec.HC},
        D{{0, -1}, rec.HD};
    // A mode outside 0 to 2 leaves the record's parts unchanged.
    if (rec.CalcMode < 0 || rec.CalcMode > 2)
        return;
    double cut = 0, fill = 0;
    // Mode 2 splits along B–D. Modes 0 and 1 split along A–C.
    if (rec.CalcMode == 2) {
        AddTriangle(piece, A, B, D, cut, fill);
        AddTriangle(piece, B, C, D, cut, fill);
    } else {
        AddTriangle(piece, A, B, C, cut, fill);
        AddTriangle(piece, A, C, D, cut, fill);
    }
    // The piece is in units of one side, so areas scale by the side squared: a side of 20 gives
    // 400.
    const double scale = rec.SideLength * rec.SideLength;
    rec.ExcavationPart += cut * scale;
    rec.FillingPart += fill * scale;
}
