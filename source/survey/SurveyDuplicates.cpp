/*
 * Removes each later survey point lying within tolerance of an earlier kept point. It compacts the
 * vector in file order and returns one record per removed point. A hash map from grid cell to kept
 * index finds candidates in the 3×3 cells around a point, so each point is checked against a few
 * neighbours, not every kept point. Per-point sums and counts give the mean elevation under the
 * Mean policy.
 */
#include "SurveyDuplicates.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

struct TCell {
    std::int64_t X, Y;
    bool operator==(const TCell&) const = default;
};

struct TCellHash {
    std::size_t operator()(const TCell& cell) const
    {
        // Combines both cell numbers into one key by multiplying X by a fixed constant before the
        // xor.
        return std::hash<std::int64_t>()(cell.X * 0x9E3779B97F4A7C15LL ^ cell.Y);
    }
};

}  // namespace

std::vector<TDuplicatePoint> MergeDuplicatePoints(std::vector<TSurveyPoint>& points,
                                                  TDuplicatePolicy policy, double tolerance)
{
    std::vector<TDuplicatePoint> duplicates;
    if (points.empty())
        return duplicates;
    // Cells of the tolerance's size, relative to the first point so the cell numbers stay
    // small; a close point lies in the same cell or a neighbouring one.
    const double size = tolerance > 0 ? tolerance : 1e-9;
    const double x0 = points.front().Easting, y0 = points.front().Northing;
    auto cellOf = [&](const TSurveyPoint& p) {
        return TCell{static_cast<std::int64_t>(std::floor((p.Easting - x0) / size)),
                     static_cast<std::int64_t>(std::floor((p.Northing - y0) / size))};
    };
    std::unordered_map<TCell, std::size_t, TCellHash> kept;  // cell -> index in points
    kept.reserve(points.size());
    std::vector<double> sums(points.size()), counts(points.size());
    std::size_t write = 0;
    for (std::size_t read = 0; read < points.size(); ++read) {
        TSurveyPoint& p = points[read];
        const TCell cell = cellOf(p);
        // points.size() stands for "none found". The outer loop stops as soon as the inner break
        // has set found.
        std::size_t found = points.size();
        for (std::int64_t dx = -1; dx <= 1 && found == points.size(); ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                auto it = kept.find({cell.X + dx, cell.Y + dy});
                if (it == kept.end())
                    continue;
                const TSurveyPoint& q = points[it->second];
                // Only kept points are compared. A point close to a removed point but beyond
                // tolerance of every kept point is itself kept.
                if (std::abs(q.Easting - p.Easting) <= tolerance &&
                    std::abs(q.Northing - p.Northing) <= tolerance) {
                    found = it->second;
                    break;
                }
            }
        }
        if (found < points.size()) {
            const TSurveyPoint& q = points[found];
            duplicates.push_back({p.Line, q.Line, p.Name, q.Name, p.Elevation, q.Elevation});
            // The removed point's elevation joins its kept point's sum. Under KeepFirst these sums
            // are never used.
            sums[found] += p.Elevation;
            counts[found] += 1;
            continue;
        }
        if (write != read)
            points[write] = std::move(p);
        // sums and counts are indexed by write, the kept point's new place, so they still line up
        // with points after the resize.
        sums[write] = points[write].Elevation;
        counts[write] = 1;
        kept.emplace(cell, write);
        ++write;
    }
    points.resize(write);
    if (policy == TDuplicatePolicy::Mean) {
        for (std::size_t k = 0; k < points.size(); ++k) {
            // Example: a kept 10.0 with duplicates 10.2 and 10.4 becomes (10.0 + 10.2 + 10.4) / 3
            // = 10.2. Points without duplicates keep their own elevation.
            if (counts[k] > 1)
                points[k].Elevation = sums[k] / counts[k];
        }
    }
    return duplicates;
}
