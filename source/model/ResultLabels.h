// The project's figures as the main window's result labels show them: cut and fill as
// absolute values with three decimals, the area in the general format, H0 as stored.
#pragma once

#include <string>

class TSquareGrid;

struct TResultLabels {
    std::string Excavation;
    std::string Filling;
    std::string Area;
    std::string H0;
};

TResultLabels ResultLabelsOf(const TSquareGrid& grid);

// "0.000": at least one integer digit, exactly three decimals, no thousands separator, a
// point whatever the locale.
std::string FormatThreeDecimals(double value);
