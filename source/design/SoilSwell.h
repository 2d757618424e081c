// Soil swell: the volumes of the cut as dug (bank), as hauled (loose) and as placed again
// (compacted), and what the balance of cut and fill asks of them.
#pragma once

#include "DesignPlane.h"
#include "EarthworkSnapshot.h"

struct TSwellTotals {
    double CutBank = 0;       // 挖方自然方
    double CutLoose = 0;      // 松方: bank x Ks
    double CutCompacted = 0;  // 压实方: bank x Ks'
    double Fill = 0;          // compacted, as the squares compute it
    double Haul = 0;          // loose volume to move: bank x Ks
    // Compacted cut plus import minus export, less the fill: 0 at balance, positive for
    // soil left over.
    double Surplus = 0;
};

TSwellTotals SwellTotals(const TEarthworkTotals& totals, const TSoilSwell& swell);

// Raises std::invalid_argument for a factor that is not a positive finite number or a
// planned volume that is negative or not finite; the message names the value.
void CheckSoilSwell(const TSoilSwell& swell);
