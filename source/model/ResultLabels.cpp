/*
 * Turns the grid's totals and the project record's slope fields into the texts of the result
 * labels, and builds the message that lists the squares that could not be computed.
 */
#include "ResultLabels.h"

#include <charconv>
#include <cmath>

#include "DecimalText.h"
#include "SquareBase.h"
#include "SquareGrid.h"

std::string FormatThreeDecimals(double value)
{
    if (!std::isfinite(value))
        return FormatGeneral(value);
    char text[400];
    // Fixed format with precision 3 does not use the locale, so the point is always a dot; 400
    // bytes hold the widest finite double, 309 integer digits plus sign, point and three decimals.
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
    std::string formatted(text, result.ptr);
    // A tiny negative such as -0.0004 rounds to "-0.000"; the sign is dropped so that zero always
    // reads 0.000.
    if (formatted == "-0.000")
        formatted.erase(0, 1);
    return formatted;
}

TResultLabels ResultLabelsOf(const TSquareGrid& grid)
{
    // An automatic H0 is a mean of many digits; the bar rounds it as it does the volumes.
    std::string h0 = grid.H0();
    // Text that does not parse as a number is shown as it stands.
    if (auto value = ParseFloatText(h0))
        h0 = FormatThreeDecimals(*value);
    TResultLabels labels{FormatThreeDecimals(std::fabs(grid.ExcavationVolume())),
                         FormatThreeDecimals(std::fabs(grid.FillingVolume())),
                         FormatGeneral(grid.Area()),
                         h0,
                         {},
                         {}};
    auto project = grid.ProjectTable()->RecordAt(0);
    auto cutSlope = project->FindField("SlopeCut");
    auto fillSlope = project->FindField("SlopeFill");
    // Slope volumes are filled in only if both slope fields exist and at least one of them is
    // positive; otherwise both labels stay empty.
    if (cutSlope && fillSlope && (cutSlope->AsFloat() > 0 || fillSlope->AsFloat() > 0)) {
        labels.SlopeExcavation = FormatThreeDecimals(
            std::fabs(project->FieldByName("SlopeExcavationVolume")->AsFloat()));
        labels.SlopeFilling =
            FormatThreeDecimals(std::fabs(project->FieldByName("SlopeFillingVolume")->AsFloat()));
    }
    return labels;
}

std::string UncomputedListText(const std::vector<const TSquareBase*>& squares, std::size_t maxLines)
{
    std::string text =
        "以下 " + std::to_string(squares.size()) + " 个方格无法计算，其挖填方量按 0 计入合计：\n";
    for (std::size_t k = 0; k < squares.size() && k < maxLines; ++k)
        text += "\n" + squares[k]->Name() + "：" + squares[k]->UncomputedReason();
    // With 45 squares and maxLines 40, 40 lines are listed and a last line counts the other 5.
    if (squares.size() > maxLines)
        text += "\n……另有 " + std::to_string(squares.size() - maxLines) + " 个";
    return text;
}
