#include "SquareReadout.h"

#include <cmath>

#include "ResultLabels.h"
#include "SquareBase.h"
#include "SquareGridGraphicData.h"

namespace {

std::string OrNone(const std::string& text)
{
    return text.empty() ? std::string("无") : text;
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
        text += OrNone(square->ConstructH(corner));
    }
    text += "  挖方 " + FormatThreeDecimals(std::fabs(square->ExcavationVolume() +
                                                      square->ExtraExcavationVolume()));
    text += "  填方 " + FormatThreeDecimals(square->FillingVolume() + square->ExtraFillingVolume());
    // The corner nearest the point.
    TCorner nearest = cnA;
    double best = HUGE_VAL;
    for (TCorner corner : {cnA, cnB, cnC, cnD}) {
        const TPlanePoint p = cell.Corner(corner);
        const double d = std::hypot(p.X - x, p.Y - y);
        if (d < best) {
            best = d;
            nearest = corner;
        }
    }
    text += "  角点 ";
    text += CornerLetter(nearest);
    text += " 自然标高 " + OrNone(square->NaturalH(nearest));
    text += " 设计标高 " + OrNone(square->DesignH(nearest));
    return text;
}
