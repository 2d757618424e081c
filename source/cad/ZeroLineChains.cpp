/*
 * Joins zero-line segments into polylines by matching end points snapped to a grid of the
 * tolerance. Each segment end gets an index, 2k for From and 2k+1 for To, and is filed under its
 * snapped place. A chain grows from an unused segment in both directions through places where
 * exactly two ends meet, marking segments as used so each lands in one chain.
 */
#include "ZeroLineChains.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace {

using TKey = std::pair<std::int64_t, std::int64_t>;

TKey KeyOf(TCadPoint p, double tolerance)
{
    // Points that round to the same multiple of tolerance share a key; with 0.001, both 1.0002 and
    // 0.9998 give 1000.
    return {std::llround(p.X / tolerance), std::llround(p.Y / tolerance)};
}

}  // namespace

std::vector<TCadPolyline> ChainSegments(const std::vector<TCadSegment>& segments, int layer,
                                        double tolerance)
{
    // Ends by place: 2 * segment + 0 for From, + 1 for To.
    std::map<TKey, std::vector<std::size_t>> ends;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        ends[KeyOf(segments[k].From, tolerance)].push_back(2 * k);
        ends[KeyOf(segments[k].To, tolerance)].push_back(2 * k + 1);
    }
    auto endPoint = [&](std::size_t end) {
        const TCadSegment& s = segments[end / 2];
        return end % 2 ? s.To : s.From;
    };
    // The other end meeting this one, when exactly two meet there.
    auto partner = [&](std::size_t end) -> std::ptrdiff_t {
        const auto& here = ends[KeyOf(endPoint(end), tolerance)];
        if (here.size() != 2)
            return -1;
        return static_cast<std::ptrdiff_t>(here[0] == end ? here[1] : here[0]);
    };

    std::vector<bool> used(segments.size(), false);
    std::vector<TCadPolyline> chains;
    // Walks on from the far end of `end`'s segment, appending points.
    auto extend = [&](std::size_t end, std::vector<TCadPoint>& points) {
        for (;;) {
            // end ^ 1 is the other end of the same segment. A partner may be either end of its
            // segment, so joined segments need not share a direction.
            std::ptrdiff_t next = partner(end ^ 1);
            // The walk stops at a loose end, a fork, or a segment already used, which is how a
            // loop ends.
            if (next < 0 || used[static_cast<std::size_t>(next) / 2])
                return;
            used[static_cast<std::size_t>(next) / 2] = true;
            end = static_cast<std::size_t>(next);
            points.push_back(endPoint(end ^ 1));
        }
    };
    for (std::size_t k = 0; k < segments.size(); ++k) {
        if (used[k])
            continue;
        used[k] = true;
        // Forward from To, then backward from From, which reversed leads the chain.
        std::vector<TCadPoint> forward{segments[k].From, segments[k].To};
        extend(2 * k, forward);
        std::vector<TCadPoint> backward;
        extend(2 * k + 1, backward);
        TCadPolyline chain;
        chain.Layer = layer;
        chain.Points.assign(backward.rbegin(), backward.rend());
        chain.Points.insert(chain.Points.end(), forward.begin(), forward.end());
        const TCadPoint first = chain.Points.front(), last = chain.Points.back();
        // A loop walked forward repeats its start: segments A-B, B-C and C-A give A,B,C,A, closed
        // as A,B,C. Two segments A-B and B-A give only three points and stay open.
        if (chain.Points.size() > 3 && KeyOf(first, tolerance) == KeyOf(last, tolerance)) {
            chain.Points.pop_back();
            chain.Closed = true;
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}
