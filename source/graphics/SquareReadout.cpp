/*
 * Builds the one-line read-out from the linked square's values, passing each height and elevation
 * through Millimetres. That helper rounds numeric text to three decimals, keeps other text as it
 * is and shows a fixed placeholder for empty text.
 */
#include "SquareReadout.h"

#include <charconv>
#include <cmath>

#include "ResultLabels.h"
#include "SquareBase.h"
#include "SquareGridGraphicData.h"

namespace {

// Heights and elevations to the millimetre: interpolated nodes carry nine decimals, which
// a read-out on the move cannot be read by.
std::string Millimetres(const std::string& text)
{
    if (text.empty())
        return "无";
    double value = 0;
    // The whole text must parse as a number, so "12.5 m" or text with leading spaces comes back
    // unchanged.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return text;
    return FormatThreeDecimals(value);
}

}  // namespace

std::string SquareReadout(const TSquareGraphic& cell, double x, double y)
{
    const TSquareBase* square = cell.LinkedSquare;
    if (!square)
        return {};
    std::string text = "方格 " + square->Name() + "  施工高度";
    for (TCorner corner : {cnA, cnB, cnC, cnD}) {
        text += ' ';
        text += CornerLetter(corner);
        text += ' ';
        text += Millimetres(square->ConstructH(corner));
    }
    // The cut total is shown as its magnitude, the fill total as summed.
    text += "  挖方 " + FormatThreeDecimals(std::fabs(square->ExcavationVolume() +
                                                      square->ExtraExcavationVolume()));
    text += "  填方 " + FormatThreeDecimals(square->FillingVolume() + square->ExtraFillingVolume());
    // The corner nearest the point.
    TCorner nearest = cnA;
    double best = HUGE_VAL;
    for (TCorner corner : {cnA, cnB, cnC, cnD}) {
        const TPlanePoint p = cell.Corner(corner);
        const double d = std::hypot(p.X - x, p.Y - y);
        // Strict <, so a tie keeps the earlier corner in A, B, C, D order; the cell's centre
        // yields A.
        if (d < best) {
            best = d;
            nearest = corner;
        }
    }
    text += "  角点 ";
    text += CornerLetter(nearest);
    text += " 自然标高 " + Millimetres(square->NaturalH(nearest));
    text += " 设计标高 " + Millimetres(square->DesignH(nearest));
    return text;
}
