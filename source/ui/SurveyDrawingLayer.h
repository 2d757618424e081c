// The drawing's survey layer from the points a project keeps: each point placed on the
// drawing's plane through the grid's place in the world, and, when asked for, the edges
// of each surface's triangulation.
#pragma once

#include <memory>

class TSquareGraphic;
class TSquareGrid;
struct TSurveyLayer;

std::shared_ptr<TSurveyLayer> BuildSurveyLayer(const TSquareGrid& grid, const TSquareGraphic& root,
                                               bool withEdges);
