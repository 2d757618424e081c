// The site's boundary: one closed simple polygon in world coordinates, and keep-outs
// (a building to stay, a pond) inside it that are not part of the site.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "BoundaryGeometry.h"
#include "GridPlacement.h"

// The vertices of one polygon in order, the last not repeating the first.
using TWorldRing = std::vector<TWorldPoint>;

struct TSiteBoundary {
    TWorldRing Outline;  // empty: the project has no boundary
    std::vector<TWorldRing> KeepOuts;

    bool Empty() const { return Outline.empty(); }
};

bool operator==(const TWorldPoint& a, const TWorldPoint& b);
bool operator==(const TSiteBoundary& a, const TSiteBoundary& b);

// A boundary that cannot be used; the message says which polygon and where.
class EBoundary : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The site's part of the plane in the grid's own units: x along the columns and y against
// the rows, one unit a square's side, the first node at (0, 0). Square (r, c) is then
// [c - 1, c] x [-r, -(r - 1)] and the frame keeps the world's turning sense.
TFlatPoint GridUnitsOf(const TGridFrame& frame, TWorldPoint point);
TFlatArea SiteAreaInGridUnits(const TSiteBoundary& boundary, const TGridPlacement& placement);
