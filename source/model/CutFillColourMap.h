// The colours of the cut/fill map, shared by the drawing and the report's grid plan: a
// diverging scale of the construction height, warm where the ground is cut (negative
// heights), cool where it is filled (positive), white at zero, over a symmetric range.
#pragma once

#include <cstdint>
#include <vector>

class TSquareGrid;

struct TMapColour {
    std::uint8_t R = 255, G = 255, B = 255;
    friend bool operator==(const TMapColour&, const TMapColour&) = default;
};

// The colour of a construction height on the range -range … +range; heights beyond the
// range take the end colours. A range that is not positive counts as 1 m.
TMapColour CutFillColour(double height, double range);

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least the value; 1 for
// a value that is not positive or not finite.
double NiceMapRange(double value);

// The range the data asks for: the given share of the heights' absolute values lies
// within it (so one outlier does not wash the map out), made nice. The heights are
// reordered.
double RobustMapRange(std::vector<double>& heights, double share = 0.98);

// The construction heights at the corners of the grid's top-level squares that have
// them, from a sample of at most about maxSquares squares spread evenly over the grid.
std::vector<double> SampleConstructionHeights(const TSquareGrid& grid, int maxSquares = 250000);
