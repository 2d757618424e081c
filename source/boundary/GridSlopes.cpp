/*
 * Finds the side slopes of a grid project. It builds the edge ring in grid units, from the site
 * boundary or from the grid's outer rectangle, and turns it counter-clockwise. It scales the ring
 * to metres and hands it to ComputeSideSlopes. A callback samples the construction heights at
 * every point where an edge enters a new linear piece of the surface. UpdateSlopeVolumes reads the
 * settings and boundary from the model, computes the totals and stores them in the project record.
 */
#include "GridSlopes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "DecimalText.h"
#include "SingleSquare.h"
#include "SquareGrid.h"

namespace {

// The points where an edge crosses a grid line or a diagonal: within them the height is
// linear. a and b in the grid's units.
std::vector<double> Breaks(const TFlatPoint& a, const TFlatPoint& b)
{
    // Returns the edge parameter t at each crossing of an integer value of x, y, x + y (the A–C
    // diagonals) or x − y (the B–D diagonals). For example, a (0.5, 0) to b (2.5, 0) gives {0,
    // 0.25, 0.75, 1}; the x + y and x − y crossings repeat the x ones and are removed by unique.
    std::vector<double> ts{0, 1};
    const std::array<std::array<double, 2>, 4> ends{{{a.x(), b.x()},
                                                     {a.y(), b.y()},
                                                     {a.x() + a.y(), b.x() + b.y()},
                                                     {a.x() - a.y(), b.x() - b.y()}}};
    for (const auto& [fa, fb] : ends) {
        if (fa == fb)
            continue;
        const double lo = std::min(fa, fb), hi = std::max(fa, fb);
        for (double k = std::floor(lo) + 1; k < hi; ++k) ts.push_back((k - fa) / (fb - fa));
    }
    std::sort(ts.begin(), ts.end());
    ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
    return ts;
}

std::optional<double> HeightAt(const TSquareGrid& grid, const TFlatPoint& p)
{
    const double down = -p.y();
    // A point off the grid has no height.
    if (p.x() < 0 || p.x() > grid.ColCount() || down < 0 || down > grid.RowCount())
        return std::nullopt;
    // Clamping puts a point on the grid's right or bottom edge into the last column or row.
    const int c = std::clamp(static_cast<int>(std::floor(p.x())) + 1, 1, grid.ColCount());
    const int r = std::clamp(static_cast<int>(std::floor(down)) + 1, 1, grid.RowCount());
    const TSingleSquare* square = grid.SquareAt(r, c);
    double h[4];
    for (TCorner corner : {cnA, cnB, cnC, cnD}) {
        // A corner whose text does not parse leaves the height unknown.
        auto value = ParseFloatText(square->ConstructH(corner));
        if (!value)
            return std::nullopt;
        h[corner] = *value;
    }
    // u runs right and v downward from corner A, each from 0 to 1.
    const double u = p.x() - (c - 1), v = down - (r - 1);
    // Mode 2 splits along B–D, so u + v ≤ 1 is triangle A B D. Other modes split along A–C, where
    // u ≥ v is triangle A B C.
    if (square->CalcMode() == 2) {
        if (u + v <= 1)
            return h[cnA] + (h[cnB] - h[cnA]) * u + (h[cnD] - h[cnA]) * v;
        return h[cnC] + (h[cnD] - h[cnC]) * (1 - u) + (h[cnB] - h[cnC]) * (1 - v);
    }
    if (u >= v)
        return h[cnA] + (h[cnB] - h[cnA]) * u + (h[cnC] - h[cnB]) * v;
    return h[cnA] + (h[cnD] - h[cnA]) * v + (h[cnC] - h[cnD]) * u;
}

}  // namespace

TSideSlopes ComputeGridSlopes(const TSquareGrid& grid, const TSiteBoundary& boundary,
                              const TSlopeSettings& slopes)
{
    const double side = grid.SideLength();
    std::vector<TFlatPoint> ring;
    if (boundary.Empty()) {
        const double cols = grid.ColCount(), rows = grid.RowCount();
        // This rectangle is already counter-clockwise: for 2 × 1 squares the shoelace sum is +4.
        ring = {{0, 0}, {0, -rows}, {cols, -rows}, {cols, 0}};
    } else {
        const TGridFrame frame(
            {grid.OriginEasting(), grid.OriginNorthing(), grid.Rotation(), side});
        for (const auto& point : boundary.Outline) ring.push_back(GridUnitsOf(frame, point));
    }
    // Twice the signed area by the shoelace formula. A negative sum means clockwise, and the ring
    // is reversed to the counter-clockwise order ComputeSideSlopes needs.
    double twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % ring.size()];
        twice += p.x() * q.y() - q.x() * p.y();
    }
    if (twice < 0)
        std::reverse(ring.begin(), ring.end());
    std::vector<TFlatPoint> metres;
    // Scales by the side so lengths and volumes come out in metres. The heights stay sampled in
    // grid units.
    for (const auto& p : ring) metres.emplace_back(p.x() * side, p.y() * side);
    auto heights = [&](std::size_t i) {
        const TFlatPoint& a = ring[i];
        const TFlatPoint& b = ring[(i + 1) % ring.size()];
        std::vector<TSlopeSample> samples;
        for (double t : Breaks(a, b)) {
            auto h = HeightAt(grid, {a.x() + t * (b.x() - a.x()), a.y() + t * (b.y() - a.y())});
            // One missing height empties the whole edge's samples, so that edge, and the corner at
            // its first vertex, add nothing.
            if (!h)
                return std::vector<TSlopeSample>{};
            samples.push_back({t, *h});
        }
        return samples;
    };
    return ComputeSideSlopes(metres, heights, slopes.Cut, slopes.Fill);
}

void UpdateSlopeVolumes(TSquareGrid& grid)
{
    IKDMModel& model = *grid.ProjectModel();
    const TSlopeSettings slopes = ReadSlopeSettings(model);
    auto project = grid.ProjectTable()->RecordAt(0);
    auto cut = project->FieldByName("SlopeExcavationVolume");
    auto fill = project->FieldByName("SlopeFillingVolume");
    TSlopeVolumes total;
    // With both ratios zero, the totals stay zero and overwrite slope volumes stored earlier.
    if (slopes.Cut > 0 || slopes.Fill > 0)
        total = ComputeGridSlopes(grid, ReadSiteBoundary(model), slopes).Total;
    // A field is set only when its value changes, so an unchanged total leaves the record
    // untouched.
    if (cut->AsFloat() != total.Cut)
        cut->SetAsFloat(total.Cut);
    if (fill->AsFloat() != total.Fill)
        fill->SetAsFloat(total.Fill);
}
