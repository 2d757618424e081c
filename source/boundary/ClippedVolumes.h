// Cut and fill of a square over the part of it inside the site.
//
// The construction height is taken as linear over each of the square's two triangles
// (along its mode's diagonal). Each triangle is split at height zero into the part that
// needs fill and the part that needs cut; each part is clipped by the piece of the site
// inside the square, and every polygon of the result adds its area times the height at
// its centroid, which is exact for a linear height.
//
// The four-corner mode assumes a surface its formulas integrate only over whole squares.
// A clipped square of that mode is computed over the two triangles along A–C instead:
// exact for that surface, and the square is marked as clipped in the table.
#pragma once

#include "BoundaryGeometry.h"
#include "VolumeCalculator.h"

// piece: the part inside, in the square's own units (A (0, 0), B (1, 0), C (1, -1),
// D (0, -1)). Reads the heights, side length and mode of rec and adds to its parts.
void ClippedSquareVolumes(const TFlatArea& piece, TSquareCalcRec& rec);

// The part of the triangle p1 p2 p3 where sign × height >= 0 (sign +1 or -1), for the
// heights h1 … h3 at its corners; counter-clockwise, empty when there is none.
TFlatPolygon TriangleSide(const TFlatPoint& p1, const TFlatPoint& p2, const TFlatPoint& p3,
                          double h1, double h2, double h3, int sign);
