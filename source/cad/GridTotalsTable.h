// The table of totals and the title block of the grid drawing: cut, fill and area of
// each row of squares and of the whole site, as the program totals them, and the
// project's name, side length, design elevation, method and date.
#pragma once

#include <string>
#include <vector>

#include "CadDrawing.h"

class TSquareGrid;

struct TRowTotals {
    double Cut = 0;   // zero or positive
    double Fill = 0;  // zero or positive
    double Area = 0;
};

// One entry a row of squares, as the project's totals count them: the counted squares'
// own and extra volumes, their child squares' extra volumes and their areas. The project's
// own extra volumes belong to no row.
std::vector<TRowTotals> RowTotalsOf(const TSquareGrid& grid);

// Draws the title block with its top left corner at topLeft and the table below it, on
// the title and totals layers (glTitle, glTotals), at text height `height`.
void AddGridTables(TCadDrawing& drawing, const TSquareGrid& grid, TCadPoint topLeft, double height,
                   const std::string& date);
