// The drawing's survey layer from the points a project keeps, and the site's outline: each point
// placed on the drawing's plane through the grid's place in the world, and, when asked for, the
// edges of each surface's triangulation.
#pragma once

#include <array>
#include <memory>
#include <vector>

class TSquareGraphic;
class TSquareGrid;
struct TSurveyLayer;

std::shared_ptr<TSurveyLayer> BuildSurveyLayer(const TSquareGrid& grid, const TSquareGraphic& root,
                                               bool withEdges);

// The site's boundary and keep-outs on the drawing's plane, the boundary first; none
// without a boundary.
std::vector<std::vector<std::array<float, 2>>> BuildSiteOutline(const TSquareGrid& grid,
                                                                const TSquareGraphic& root);
