// The earth in the side slopes around the site: a cut slope 1:m where the construction
// height is negative (the ground is higher than the formation) and a fill slope 1:m where
// it is positive, running outward from the site's edge to the toe at m × |h|.
//
// Along an edge the slope's cross-section is the triangle m h² / 2, so over a stretch of
// length l where h runs linearly from h1 to h2 (one sign) the volume is the prismoid
// m l (h1² + h1 h2 + h2²) / 6. A stretch whose height changes sign is split at its zero.
//
// At a corner the slopes of the two edges are extended until they meet. Where the edge
// turns outward by the angle t (a convex corner), the two planes leave a gap between the
// edges' perpendiculars: a pyramid of height h over the kite of area m² h² tan(t / 2),
// which adds m² h³ tan(t / 2) / 3 (m² h³ / 3 at a right angle). Where the edge turns
// inward by t (a concave corner), the strips of the two edges overlap in the same kite,
// under the lower of the two planes: the same pyramid, counted twice, is taken off once.
// That holds while each edge is at least m h tan(t / 2) long.
#pragma once

#include <functional>
#include <vector>

#include "BoundaryGeometry.h"

// Volumes are cut zero or negative, fill zero or positive, as on the squares.
struct TSlopeVolumes {
    double Cut = 0;
    double Fill = 0;
};

// The heights along one edge: at T from 0 (its first vertex) to 1 (the next), in order,
// the height linear between neighbours. Empty where the height is not known.
struct TSlopeSample {
    double T;
    double H;
};

struct TSideSlopes {
    std::vector<double> Lengths;         // each edge's length
    std::vector<TSlopeVolumes> Edges;    // the edge from vertex i to vertex i + 1
    std::vector<TSlopeVolumes> Corners;  // the corner at vertex i
    TSlopeVolumes Total;
};

// m l (h1² + h1 h2 + h2²) / 6, for heights of one sign; positive.
double PrismoidalSlopeVolume(double m, double length, double h1, double h2);
// The stretch's cut and fill, split at the zero of the height.
TSlopeVolumes SlopeStretch(double mCut, double mFill, double length, double h1, double h2);
// The corner's volume at height h, where the edge turns by turn radians (positive
// outward, negative inward; |turn| < pi).
TSlopeVolumes SlopeCorner(double mCut, double mFill, double h, double turn);

// ring: the site's edge, counter-clockwise, in metres, the last vertex not repeating the
// first. heights(i): the heights along the edge from vertex i.
TSideSlopes ComputeSideSlopes(const std::vector<TFlatPoint>& ring,
                              const std::function<std::vector<TSlopeSample>(std::size_t)>& heights,
                              double mCut, double mFill);
