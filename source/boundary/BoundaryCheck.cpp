/*
 * Checks a site boundary and its keep-out polygons before use, raising EBoundary with a message
 * that names the ring, the vertex or the edges at fault and a world position. Every ring is first
 * moved into local coordinates around the outline's first vertex. CheckRing then tests it in a
 * fixed order: vertex count, finite coordinates, repeated neighbours, collinearity, self-crossing.
 * A ring that passes becomes a closed, oriented polygon. Keep-outs must then lie within the
 * outline's polygon and meet no earlier keep-out.
 */
#include "BoundaryCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

std::string WorldText(TWorldPoint point)
{
    char text[96];
    // Three decimals: (1234.5, 6.25) prints as "(1234.500, 6.250)".
    std::snprintf(text, sizeof text, "(%.3f, %.3f)", point.Easting, point.Northing);
    return text;
}

// Positions relative to one origin near the site, so that crossings are worked out in
// small numbers.
struct TLocalRing {
    std::vector<TFlatPoint> Points;
    TWorldPoint Origin;

    TWorldPoint World(const TFlatPoint& p) const
    {
        return {Origin.Easting + p.x(), Origin.Northing + p.y()};
    }
    // Edge i runs from vertex i to the next; the last edge wraps back to vertex 0, so n points
    // give n edges.
    TFlatSegment Edge(std::size_t i) const { return {Points[i], Points[(i + 1) % Points.size()]}; }
};

// Every ring of one boundary is given the same origin, so keep-outs and outline share one local
// frame for the within and intersects tests.
TLocalRing LocalRing(const TWorldRing& ring, TWorldPoint origin)
{
    TLocalRing local{{}, origin};
    local.Points.reserve(ring.size());
    for (const auto& p : ring)
        local.Points.emplace_back(p.Easting - origin.Easting, p.Northing - origin.Northing);
    return local;
}

std::string EdgeName(std::size_t i, std::size_t n)
{
    // For i = 4 of n = 5 this reads "第 5–1 边", the closing edge.
    return "第 " + std::to_string(i + 1) + "–" + std::to_string((i + 1) % n + 1) + " 边";
}

// Edges sorted by their least x and swept: only edges whose x ranges overlap are tested,
// which keeps a long ring of short edges near linear.
void CheckSimple(const TLocalRing& ring, const std::string& name)
{
    const std::size_t n = ring.Points.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    auto minX = [&](std::size_t i) {
        return std::min(ring.Edge(i).first.x(), ring.Edge(i).second.x());
    };
    auto maxX = [&](std::size_t i) {
        return std::max(ring.Edge(i).first.x(), ring.Edge(i).second.x());
    };
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return minX(a) < minX(b); });
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order[k];
        const double reach = maxX(i);
        // Edges are sorted by least x, so once a later edge starts right of this edge's greatest
        // x, none after it can overlap.
        for (std::size_t l = k + 1; l < n && minX(order[l]) <= reach; ++l) {
            const std::size_t j = order[l];
            // With n = 3 every pair of edges counts as adjacent.
            const bool adjacent = (i + 1) % n == j || (j + 1) % n == i;
            std::vector<TFlatPoint> meet;
            bg::intersection(ring.Edge(i), ring.Edge(j), meet);
            // Neighbours share their vertex; more than that is a fold back along the edge.
            if (meet.empty() || (adjacent && meet.size() < 2))
                continue;
            // The lower index comes first, so the message does not depend on the sort order.
            const std::size_t first = std::min(i, j), second = std::max(i, j);
            throw EBoundary(name + "自相交：" + EdgeName(first, n) + "与" + EdgeName(second, n) +
                            "相交于 " + WorldText(ring.World(meet.front())));
        }
    }
}

TFlatPolygon PolygonOf(const TLocalRing& ring)
{
    TFlatPolygon polygon;
    polygon.outer().assign(ring.Points.begin(), ring.Points.end());
    polygon.outer().push_back(ring.Points.front());
    // Puts the ring into the counter-clockwise order the polygon model expects.
    bg::correct(polygon);
    return polygon;
}

// Relies on CheckRing having already refused equal neighbours, so the first two points differ. The
// cross-product test is exact: only points lying exactly on the line through them count.
bool AllOnOneLine(const TLocalRing& ring)
{
    const TFlatPoint& a = ring.Points[0];
    const TFlatPoint& b = ring.Points[1];
    for (const auto& p : ring.Points) {
        if ((b.x() - a.x()) * (p.y() - a.y()) != (p.x() - a.x()) * (b.y() - a.y()))
            return false;
    }
    return true;
}

TFlatPolygon CheckRing(const TWorldRing& world, TWorldPoint origin, const std::string& name)
{
    if (world.size() < 3)
        throw EBoundary(name + "至少需要 3 个顶点，只有 " + std::to_string(world.size()) + " 个");
    for (std::size_t i = 0; i < world.size(); ++i) {
        if (!std::isfinite(world[i].Easting) || !std::isfinite(world[i].Northing))
            throw EBoundary(name + "第 " + std::to_string(i + 1) + " 点的坐标不是有限的数");
    }
    const TLocalRing ring = LocalRing(world, origin);
    const std::size_t n = world.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Consecutive vertices are compared exactly in world coordinates, including the last
        // vertex against the first.
        if (world[i] == world[(i + 1) % n])
            throw EBoundary(name + "第 " + std::to_string(i + 1) + " 点与第 " +
                            std::to_string((i + 1) % n + 1) + " 点重合，位于 " +
                            WorldText(world[i]));
    }
    if (AllOnOneLine(ring))
        throw EBoundary(name + "面积为零：各顶点在一条直线上，从 " + WorldText(world.front()) +
                        " 起");
    // Runs after the duplicate and collinear tests, which would otherwise surface as crossings of
    // zero-length or folded edges.
    CheckSimple(ring, name);
    return PolygonOf(ring);
}

}  // namespace

std::string BoundaryRingName(int ring)
{
    return ring == 0 ? "边界" : "保留区 " + std::to_string(ring);
}

void CheckSiteBoundary(const TSiteBoundary& boundary)
{
    // With no outline, keep-outs alone are refused.
    if (boundary.Empty()) {
        if (!boundary.KeepOuts.empty())
            throw EBoundary("没有边界时不能设置保留区");
        return;
    }
    const TWorldPoint origin = boundary.Outline.front();
    TFlatPolygon site = CheckRing(boundary.Outline, origin, BoundaryRingName(0));
    std::vector<TFlatPolygon> keepOuts;
    for (std::size_t k = 0; k < boundary.KeepOuts.size(); ++k) {
        const std::string name = BoundaryRingName(static_cast<int>(k + 1));
        TFlatPolygon keepOut = CheckRing(boundary.KeepOuts[k], origin, name);
        // Keep-outs are tested against the checked outline polygon, so the outline must pass
        // first.
        if (!bg::within(keepOut, site))
            throw EBoundary(name + "不完全在边界以内，从 " +
                            WorldText(boundary.KeepOuts[k].front()) + " 起");
        // Each keep-out is compared only with those before it, so every pair is tested once and
        // the later one is named first.
        for (std::size_t l = 0; l < keepOuts.size(); ++l) {
            if (bg::intersects(keepOut, keepOuts[l]))
                throw EBoundary(name + "与" + BoundaryRingName(static_cast<int>(l + 1)) +
                                "相交或重叠");
        }
        keepOuts.push_back(std::move(keepOut));
    }
}
