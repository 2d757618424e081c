/*
 * Builds the bilinear surface from corner texts and evaluates it at subdivision nodes as elevation
 * text, and reads whether a corner field is marked as filled in.
 */
#include "CornerSurface.h"

#include "DecimalText.h"
#include "GridChangeDispatcher.h"
#include "ResultLabels.h"

TCornerSurface TCornerSurface::FromTexts(const std::array<std::string, 4>& texts)
{
    std::array<double, 4> corners{};
    for (std::size_t k = 0; k < texts.size(); ++k) {
        auto value = ParseFloatText(texts[k]);
        // One corner that is not a number leaves the whole surface empty.
        if (!value)
            return {};
        corners[k] = *value;
    }
    return TCornerSurface(corners);
}

std::string TCornerSurface::At(int p, int q, int n) const
{
    const auto& c = *Corners;
    // u is the column fraction and v the row fraction; at n = 2, p = q = 1 both are 0.5 and the
    // value is the mean of the four corners.
    const double u = static_cast<double>(q) / n, v = static_cast<double>(p) / n;
    const double value =
        c[cnA] * (1 - u) * (1 - v) + c[cnB] * u * (1 - v) + c[cnC] * u * v + c[cnD] * (1 - u) * v;
    std::string text = FormatThreeDecimals(value);
    // As a surveyor writes it: no trailing zeros, no point without decimals.
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

bool IsInterpolatedField(IKDMRecord& record, const std::string& fieldName)
{
    // Positions 0 to 3 are the natural corners A to D and 4 to 7 the design corners, so position %
    // 4 gives the corner and position < 4 selects natural.
    const int position = RecomputePosition(fieldName);
    if (position >= 8)
        return false;
    auto marks = record.FindField(InterpolatedField);
    return marks &&
           (marks->AsInteger() & InterpolatedBit(static_cast<TCorner>(position % 4), position < 4));
}
