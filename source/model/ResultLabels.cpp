#include "ResultLabels.h"

#include <charconv>
#include <cmath>

#include "DecimalText.h"
#include "SquareGrid.h"

std::string FormatThreeDecimals(double value)
{
    if (!std::isfinite(value))
        return FormatGeneral(value);
    char text[400];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    std::string formatted(text, result.ptr);
    if (formatted == "-0.000")
        formatted.erase(0, 1);
    return formatted;
}

TResultLabels ResultLabelsOf(const TSquareGrid& grid)
{
    return {FormatThreeDecimals(std::fabs(grid.ExcavationVolume())),
            FormatThreeDecimals(std::fabs(grid.FillingVolume())), FormatGeneral(grid.Area()),
            grid.H0()};
}
