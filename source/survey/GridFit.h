// A grid placed over a set of survey points: the fewest rows and columns of squares of a
// given side that cover them, centred on them, either square to the map (rotation 0) or
// turned to the sides of the points' smallest-area bounding rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "GridPlacement.h"
#include "SurveyPointFile.h"

struct TGridFit {
    TGridPlacement Placement;  // the first node's easting and northing, the rotation, the side
    int Rows = 0;
    int Cols = 0;
};

// A mistaken side length (millimetres for metres) would ask for billions of squares.
inline constexpr std::int64_t MaxFittedSquares = 4'000'000;

// Raises std::invalid_argument, saying why in Chinese, for no points, a side that is not
// above 0 or a grid of more than MaxFittedSquares squares.
TGridFit FitGridToPoints(const std::vector<TSurveyPoint>& points, double side, bool turnToPoints);
