// The read-out of the square under the cursor: its name, the construction heights at its
// four corners, its cut and fill (with the extra volumes, three decimals as the table),
// and the natural and design elevations of the node nearest the point, all in metres to
// the millimetre.
#pragma once

#include <string>

class TSquareGraphic;

// One line of UTF-8; empty when the cell draws no square.
std::string SquareReadout(const TSquareGraphic& cell, double x, double y);
