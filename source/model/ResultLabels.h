// The project's figures as the main window's result labels show them: cut and fill as
// absolute values with three decimals, the area in the general format, H0 with three
// decimals (empty while there is none); the side slopes' cut and fill as absolute values
// with three decimals, both empty while the project has no slopes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class TSquareBase;
class TSquareGrid;

struct TResultLabels {
    std::string Excavation;
    std::string Filling;
    std::string Area;
    std::string H0;
    std::string SlopeExcavation;
    std::string SlopeFilling;
};

TResultLabels ResultLabelsOf(const TSquareGrid& grid);

// "0.000": at least one integer digit, exactly three decimals, no thousands separator, a
// point whatever the locale.
std::string FormatThreeDecimals(double value);

// The uncomputed squares for the user: how many, and each name with its reason, the first
// maxLines of them.
std::string UncomputedListText(const std::vector<const TSquareBase*>& squares,
                               std::size_t maxLines = 40);
