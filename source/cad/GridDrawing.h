// The earthwork drawing of a project's grid as a CAD user expects it: grid lines, square
// names, the four labels around each node, zero lines, cut and fill in each square,
// diagonals of triangular-prism squares, subdivisions, hatched excluded squares, a table
// of totals per row of squares and a title block. World coordinates in metres, from the
// grid's placement.
#pragma once

#include <string>

#include "CadDrawing.h"

class TSquareGrid;

struct TGridDrawingOptions {
    double TextHeight = 0;  // the node labels' height in metres; 0 for DefaultTextHeight
    std::string Date;       // for the title block, e.g. "2026-12-15"
};

// The layers, in the order the drawing adds them (their indexes in TCadDrawing::Layers).
enum TGridDrawingLayer {
    glGrid,
    glSquareNames,
    glNodeLabels,
    glZeroLines,
    glVolumes,
    glDiagonals,
    glSubdivisions,
    glExcluded,
    glTotals,
    glTitle,
    glLayerCount
};

// A node label height that leaves two labels side by side within half a square.
double DefaultTextHeight(double sideLength);

TCadDrawing GridDrawing(const TSquareGrid& grid, const TGridDrawingOptions& options);
