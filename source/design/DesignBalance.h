// The earthwork balance: the vertical shift of the design surface at which the project's
// cut, compacted and with the planned import and export, equals its fill.
#pragma once

#include <optional>

#include "DesignPlane.h"
#include "EarthworkSnapshot.h"

struct TBalanceResult {
    double Shift = 0;         // metres the plane is raised (negative: lowered)
    int Evaluations = 0;      // computations of the whole site it took
    TEarthworkTotals Totals;  // at the shift
};

// Solves cut x Ks' + import - export = fill for the shift under each square's own volume
// method, with a bracketing root finder on the snapshot: the surplus falls as the plane
// rises, so a bracket is widened from the heights' range until it changes sign, then
// closed to well below 0.1 mm. With the four-corner method the volumes jump where a corner
// crosses zero; the shift is then the jump's place. None when no corner follows the plane
// or no shift within a kilometre balances.
std::optional<TBalanceResult> BalanceShift(const TEarthworkSnapshot& site, const TSoilSwell& swell);
