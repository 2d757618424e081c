// Elevations of a grid's nodes read from a surface in the world (survey points or a
// raster), and the one document command that writes them.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GridPlacement.h"

class TSquareGrid;
class TSetNodeElevations;

// The grid's placement as its project record holds it.
TGridPlacement PlacementOf(const TSquareGrid& grid);

// Node values in row-major order, (rows + 1) x (cols + 1), NaN where nothing was read.
struct TNodeSamples {
    int Lines = 0;    // rows of nodes
    int Columns = 0;  // nodes in a row
    std::vector<double> Values;

    std::size_t SetCount() const;
};

// Reads each node at its local position (relative to the frame's local origin), in rows
// from the top; the reader gives none for a node it cannot read.
TNodeSamples SampleNodes(const TGridFrame& frame, int lines, int columns,
                         const std::function<std::optional<double>(TLocalPoint)>& read);

// An elevation as the node matrices hold it: fixed notation, at most nine decimals.
std::string NodeElevationText(double value);

// One command for all nodes read, natural or design; nodes not read are left as they are.
std::unique_ptr<TSetNodeElevations> NodeSamplesCommand(const TNodeSamples& samples, bool natural);
