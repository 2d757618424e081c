/*
 * Adds up the earth in the side slopes along a ring. Each edge is cut into stretches between its
 * height samples, and each stretch's prismoid is split at any sign change. A vertex whose outgoing
 * edge has samples then gets a corner term, signed by the turn there. Finally the edges and
 * corners are summed into Total.
 */
#include "SideSlopes.h"

#include <cmath>

double PrismoidalSlopeVolume(double m, double length, double h1, double h2)
{
    // For example, m 1.5, length 10 and both heights 2 give 1.5 × 10 × 12 / 6 = 30. That equals
    // the cross-section 1.5 × 4 / 2 times 10.
    return m * length * (h1 * h1 + h1 * h2 + h2 * h2) / 6;
}

TSlopeVolumes SlopeStretch(double mCut, double mFill, double length, double h1, double h2)
{
    TSlopeVolumes v;
    auto add = [&](double l, double a, double b) {
        // After splitting, one end may be zero, so any positive end means fill. The prismoid is
        // positive either way and is subtracted to make cut negative. Two zero ends add nothing.
        if (a > 0 || b > 0)
            v.Fill += PrismoidalSlopeVolume(mFill, l, a, b);
        else if (a < 0 || b < 0)
            v.Cut -= PrismoidalSlopeVolume(mCut, l, a, b);
    };
    if ((h1 > 0 && h2 < 0) || (h1 < 0 && h2 > 0)) {
        // For example, h1 2, h2 -1 and length 9 put the zero at 6: fill over 6 and cut over 3.
        const double zero = length * (std::fabs(h1) / (std::fabs(h1) + std::fabs(h2)));
        add(zero, h1, 0);
        add(length - zero, 0, h2);
    } else {
        add(length, h1, h2);
    }
    return v;
}

TSlopeVolumes SlopeCorner(double mCut, double mFill, double h, double turn)
{
    TSlopeVolumes v;
    const double m = h > 0 ? mFill : mCut;
    // fabs keeps the pyramid positive whatever the sign of h. For example, m 1, h 2 and a
    // right-angle turn give 8 × tan(π/4) / 3 = 8/3.
    const double piece = m * m * std::fabs(h * h * h) * std::tan(std::fabs(turn) / 2) / 3;
    const double volume = turn >= 0 ? piece : -piece;
    if (h > 0)
        v.Fill = volume;
    else if (h < 0)
        v.Cut = -volume;
    return v;
}

TSideSlopes ComputeSideSlopes(const std::vector<TFlatPoint>& ring,
                              const std::function<std::vector<TSlopeSample>(std::size_t)>& heights,
                              double mCut, double mFill)
{
    TSideSlopes slopes;
    const std::size_t n = ring.size();
    slopes.Lengths.resize(n);
    slopes.Edges.resize(n);
    slopes.Corners.resize(n);
    std::vector<std::vector<TSlopeSample>> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        const TFlatPoint& a = ring[i];
        const TFlatPoint& b = ring[(i + 1) % n];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        slopes.Lengths[i] = length;
        // heights is called once per edge, in ring order.
        samples[i] = heights(i);
        const auto& s = samples[i];
        for (std::size_t k = 0; k + 1 < s.size(); ++k) {
            const TSlopeVolumes v =
                SlopeStretch(mCut, mFill, length * (s[k + 1].T - s[k].T), s[k].H, s[k + 1].H);
            slopes.Edges[i].Cut += v.Cut;
            slopes.Edges[i].Fill += v.Fill;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const TFlatPoint& before = ring[(i + n - 1) % n];
        const TFlatPoint& at = ring[i];
        const TFlatPoint& after = ring[(i + 1) % n];
        // The corner takes the height at the start of the edge leaving it. It is skipped when that
        // edge has no samples.
        if (samples[i].empty() || samples[i].front().T != 0)
            continue;
        // Counter-clockwise, a left turn is a convex corner, where the outward slopes
        // open a gap; a right turn is concave.
        const double inX = at.x() - before.x(), inY = at.y() - before.y();
        const double outX = after.x() - at.x(), outY = after.y() - at.y();
        // atan2 of the cross and dot products gives the signed turn in (−π, π], positive to the
        // left.
        const double leftTurn = std::atan2(inX * outY - inY * outX, inX * outX + inY * outY);
        slopes.Corners[i] = SlopeCorner(mCut, mFill, samples[i].front().H, leftTurn);
    }
    for (std::size_t i = 0; i < n; ++i) {
        slopes.Total.Cut += slopes.Edges[i].Cut + slopes.Corners[i].Cut;
        slopes.Total.Fill += slopes.Edges[i].Fill + slopes.Corners[i].Fill;
    }
    return slopes;
}
