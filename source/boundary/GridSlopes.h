// The side slopes of a project: along its boundary, or along the grid's outer edge when
// it has none, with the construction heights of the squares (linear over each square's
// triangles along its mode's diagonal, A–C for the four-corner mode; the square's own
// corners, a subdivision left aside). An edge with a point off the grid or a height
// missing has no slope.
#pragma once

#include "BoundaryRecords.h"
#include "SideSlopes.h"

class TSquareGrid;

TSideSlopes ComputeGridSlopes(const TSquareGrid& grid, const TSiteBoundary& boundary,
                              const TSlopeSettings& slopes);

// Writes the totals into the project's slope volumes when the project has slopes (or had
// them), from the boundary and settings its records hold.
void UpdateSlopeVolumes(TSquareGrid& grid);
