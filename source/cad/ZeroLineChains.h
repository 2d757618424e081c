// The zero line of a grid as a CAD user wants it: the pieces of the squares joined end to
// end into polylines, so one line across the site is one entity.
#pragma once

#include <vector>

#include "CadDrawing.h"

struct TCadSegment {
    TCadPoint From;
    TCadPoint To;
};

// Joins segments whose ends lie within tolerance of each other, where exactly two ends
// meet (a fork stays a fork). A chain that comes back to its start is closed.
std::vector<TCadPolyline> ChainSegments(const std::vector<TCadSegment>& segments, int layer,
                                        double tolerance);
