/*
 * Maps construction heights to the cut/fill colours and finds the range of the scale. Colours are
 * interpolated between five stops on each side; the range is a nice round value at the given share
 * of the heights' sorted absolute values, taken from an even sample of the grid's squares.
 */
#include "CutFillColourMap.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "DecimalText.h"
#include "SingleSquare.h"
#include "SquareGrid.h"

namespace {

// From white at zero to the deepest colour at the end of the range, on each side.
constexpr std::array<TMapColour, 5> CutStops = {
    {{255, 255, 255}, {253, 219, 199}, {244, 165, 130}, {214, 96, 77}, {178, 24, 43}}};
constexpr std::array<TMapColour, 5> FillStops = {
    {{255, 255, 255}, {209, 229, 240}, {146, 197, 222}, {67, 147, 195}, {33, 102, 172}}};

// The difference is taken in int, so a stop darker than the one before (b < a) interpolates
// downwards correctly; the result is rounded to the nearest level.
std::uint8_t Mix(std::uint8_t a, std::uint8_t b, double t)
{
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

}  // namespace

TMapColour CutFillColour(double height, double range)
{
    if (!(range > 0) || !std::isfinite(range))
        range = 1;
    // A height that is not a number gets the default colour, which is white.
    if (std::isnan(height))
        return {};
    const auto& stops = height < 0 ? CutStops : FillStops;
    // E.g. height -1.5 on range 2: t = 0.75 · 4 = 3, i = 3, f = 0, the fourth cut stop. At or
    // beyond the range t is 4, i is held at 3 and f is 1, giving the last stop.
    const double t = std::min(std::fabs(height) / range, 1.0) * (stops.size() - 1);
    const auto i = std::min(static_cast<std::size_t>(t), stops.size() - 2);
    const double f = t - static_cast<double>(i);
    const TMapColour& a = stops[i];
    const TMapColour& b = stops[i + 1];
    return {Mix(a.R, b.R, f), Mix(a.G, b.G, f), Mix(a.B, b.B, f)};
}

double NiceMapRange(double value)
{
    if (!(value > 0) || !std::isfinite(value))
        return 1;
    // E.g. 0.3: power 0.1, steps 0.1, 0.2 and 0.25 are too small, 0.5 is taken; 7: none of 1, 2,
    // 2.5 and 5 suffices, so power becomes 10 and 10 is returned.
    double power = std::pow(10.0, std::floor(std::log10(value)));
    for (;;) {
        for (double step : {1.0, 2.0, 2.5, 5.0})
            // A tolerance keeps an exact 0.3 at 0.3 and not the next step up.
            if (step * power >= value * (1 - 1e-12))
                return step * power;
        power *= 10;
    }
}

double RobustMapRange(std::vector<double>& heights, double share)
{
    for (double& h : heights) h = std::fabs(h);
    std::erase_if(heights, [](double h) { return !std::isfinite(h); });
    if (heights.empty())
        return 1;
    share = std::clamp(share, 0.0, 1.0);
    // The k-th smallest absolute value, e.g. 100 heights at 0.98: k = 98, index 97; nth_element
    // puts that value in place without sorting everything.
    const auto k = static_cast<std::size_t>(std::ceil(share * static_cast<double>(heights.size())));
    const std::size_t index = std::min(k == 0 ? 0 : k - 1, heights.size() - 1);
    std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(index),
                     heights.end());
    return NiceMapRange(heights[index]);
}

std::vector<double> SampleConstructionHeights(const TSquareGrid& grid, int maxSquares)
{
    const long long count = static_cast<long long>(grid.RowCount()) * grid.ColCount();
    // E.g. a 1000 x 1000 grid with the default limit: count 1 000 000, stride 4, so the squares at
    // flat indexes 0, 4, 8 … are read.
    const long long stride = std::max(1LL, count / std::max(1, maxSquares));
    std::vector<double> heights;
    heights.reserve(static_cast<std::size_t>(4 * (count / stride + 1)));
    for (long long k = 0; k < count; k += stride) {
        // The flat index runs row by row: row k / ColCount + 1, column k % ColCount + 1; an empty
        // grid has count 0 and never reaches the division.
        const TSingleSquare* square =
            grid.SquareAt(static_cast<int>(k / grid.ColCount()) + 1,
                          static_cast<int>(k % grid.ColCount()) + 1);
        if (!square)
            continue;
        for (TCorner corner : {cnA, cnB, cnC, cnD})
            if (auto h = ParseFloatText(square->ConstructH(corner)))
                heights.push_back(*h);
    }
    return heights;
}
