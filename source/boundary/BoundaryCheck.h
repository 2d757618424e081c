// The checks a boundary passes before it is used: each polygon closed, simple and with an
// area, every keep-out inside the boundary and clear of the others.
#pragma once

#include "SiteBoundary.h"

// Raises EBoundary naming the polygon, the vertex or the edges at fault and where they
// lie in world coordinates. An empty boundary passes.
void CheckSiteBoundary(const TSiteBoundary& boundary);

// The polygon's name in messages: "边界" or "保留区 k" (k from 1).
std::string BoundaryRingName(int ring);
