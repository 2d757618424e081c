#include "DesignBalance.h"

#include <boost/math/tools/toms748_solve.hpp>
#include <cmath>
#include <cstdint>

#include "SoilSwell.h"

std::optional<TBalanceResult> BalanceShift(const TEarthworkSnapshot& site, const TSoilSwell& swell)
{
    if (!site.FollowsPlane())
        return std::nullopt;
    TBalanceResult result;
    // Rises with the shift: more fill, less cut.
    auto shortfall = [&](double shift) {
        ++result.Evaluations;
        return -SwellTotals(site.At(shift), swell).Surplus;
    };
    double reach = site.HeightRange() + 1;
    double low = -reach, high = reach;
    double fLow = shortfall(low), fHigh = shortfall(high);
    constexpr double kFarthest = 1000;
    while (fLow > 0 || fHigh < 0) {
        if (reach > kFarthest)
            return std::nullopt;
        reach *= 4;
        if (fLow > 0) {
            high = low;
            fHigh = fLow;
            low = -reach;
            fLow = shortfall(low);
        } else {
            low = high;
            fLow = fHigh;
            high = reach;
            fHigh = shortfall(high);
        }
    }
    if (fLow == 0 || fHigh == 0) {
        result.Shift = fLow == 0 ? low : high;
    } else {
        // Closed to a few units in the last place of an elevation of some hundred metres:
        // far below the 0.1 mm asked, and the finest the design's text can carry.
        auto closeEnough = [](double a, double b) {
            return std::fabs(b - a) <= 1e-12 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
        };
        std::uintmax_t iterations = 200;
        auto [a, b] = boost::math::tools::toms748_solve(shortfall, low, high, fLow, fHigh,
                                                        closeEnough, iterations);
        // The end nearer balance.
        result.Shift = std::fabs(shortfall(a)) <= std::fabs(shortfall(b)) ? a : b;
    }
    result.Totals = site.At(result.Shift);
    return result;
}
