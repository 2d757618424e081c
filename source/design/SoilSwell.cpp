/*
 * Turns the bank cut and the fill into loose and compacted volumes and the balance surplus, and
 * checks the swell inputs before they are used.
 */
#include "SoilSwell.h"

#include <cmath>
#include <stdexcept>
#include <string>

TSwellTotals SwellTotals(const TEarthworkTotals& totals, const TSoilSwell& swell)
{
    TSwellTotals s;
    s.CutBank = totals.Cut;
    s.CutLoose = totals.Cut * swell.Ks;
    s.CutCompacted = totals.Cut * swell.KsFinal;
    s.Fill = totals.Fill;
    s.Haul = s.CutLoose;
    // Cut 1000, Ks' 1.05, import 50, export 0 and fill 1100 give 1050 + 50 - 0 - 1100 = 0, which
    // is a balance.
    s.Surplus = s.CutCompacted + swell.Import - swell.Export - s.Fill;
    return s;
}

void CheckSoilSwell(const TSoilSwell& swell)
{
    auto factor = [](double value, const char* name) {
        if (!std::isfinite(value) || value <= 0)
            throw std::invalid_argument(std::string(name) + " 应为正数");
    };
    auto volume = [](double value, const char* name) {
        if (!std::isfinite(value) || value < 0)
            throw std::invalid_argument(std::string(name) + " 应为非负数");
    };
    factor(swell.Ks, "最初可松性系数 Ks");
    factor(swell.KsFinal, "最终可松性系数 Ks'");
    volume(swell.Import, "借土量");
    volume(swell.Export, "弃土量");
}
