// A design surface chosen by the user, worked out on the project as it stands without
// writing anything: the plane, the shift that balances it when asked, and the totals it
// gives in bank, loose and compacted terms. The settings dialog shows this before Apply,
// the batch tool prints it, and both write its Design with one command.
#pragma once

#include <optional>
#include <string>

#include "DesignBalance.h"
#include "DesignPlane.h"
#include "SoilSwell.h"

class TSquareGrid;

struct TDesignRequest {
    // None keeps the project's surface as it is.
    std::optional<TDesignKind> Kind;
    // Level: its height. Slopes: the height at the reference point; none keeps the
    // project's plane's height there.
    std::optional<std::string> H0;
    double SlopeX = 0, SlopeY = 0;        // per mille, for dkSlopes
    std::optional<TSitePoint> Reference;  // none: the site's centre
    double MinSlope = 0;                  // per mille, for dkBestFit
    bool Balance = false;
    // None keeps the project's values.
    std::optional<double> Ks, KsFinal, Import, Export;
};

struct TDesignSolution {
    TProjectDesign Design;                  // to be written
    std::optional<TBalanceResult> Balance;  // when asked
    TEarthworkTotals Totals;                // under Design
    TSwellTotals Swell;
    // The textbook design elevation, the weighted mean of the natural ground; none without
    // natural elevations.
    std::optional<double> AverageH0;
};

// Raises std::invalid_argument, with a message for the user, for values out of range, a
// best fit or a balance without natural elevations, a balance no shift reaches.
TDesignSolution SolveDesign(const TSquareGrid& grid, const TDesignRequest& request);
