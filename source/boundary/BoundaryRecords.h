// The boundary and the side-slope settings as a project file keeps them: the vertices in
// the table BoundaryVertex (ring 0 the boundary, 1, 2 … the keep-outs, each in the order
// of its records), the slopes on the project record.
#pragma once

#include <optional>

#include "KDMInterface.h"
#include "SiteBoundary.h"

struct TSlopeSettings {
    double Cut = 0;   // m of a cut slope 1:m, 0 for none
    double Fill = 0;  // of a fill slope
    bool InTotals = true;

    bool operator==(const TSlopeSettings&) const = default;
};

// Raises EKDMEngine for a ring number that is not 0, 1, 2 … in turn, naming the record.
TSiteBoundary ReadSiteBoundary(IKDMModel& model);
// Takes the place of the boundary kept before.
void WriteSiteBoundary(IKDMModel& model, const TSiteBoundary& boundary);

TSlopeSettings ReadSlopeSettings(IKDMModel& model);
void WriteSlopeSettings(IKDMModel& model, const TSlopeSettings& slopes);
