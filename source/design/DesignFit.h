// Planes made from the natural ground: the weighted least-squares plane, and the site's
// centre where a plane's reference point lies by default.
#pragma once

#include <optional>

#include "DesignPlane.h"

class TSquareGrid;

// The middle of the grid's extent.
TSitePoint SiteCentre(const TSquareGrid& grid);

// The plane z = c + a x + b y closest to the natural elevations of the counted squares
// with all four corners, each corner weighing 1 (a child corner its share of its parent),
// so a node of the grid weighs 1, 2, 3 or 4 as the squares around it: the weights of the
// average design elevation, of which this is the sloped form. Given through its height at
// `reference`. When the plane's steepest slope is below minSlope (per mille), the slope is
// raised to minSlope in the fitted direction (along the columns for a level fit) and only
// the height is fitted. None while no counted square has all its natural elevations.
std::optional<TDesignPlane> FitDesignPlane(const TSquareGrid& grid, TSitePoint reference,
                                           double minSlope = 0);
