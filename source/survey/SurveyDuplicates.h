// Points at the same place. A triangulation cannot hold two elevations at one place
// without a vertical face, so later points at the place of an earlier one are taken out
// and reported; where their elevations differ, the kept point takes the first elevation
// or the mean of them all, as the user picks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "SurveyPointFile.h"

enum class TDuplicatePolicy { KeepFirst, Mean };

struct TDuplicatePoint {
    int Line = 0;       // the point taken out
    int FirstLine = 0;  // the point kept
    std::string Name, FirstName;
    double Elevation = 0, FirstElevation = 0;
    bool DifferentElevation() const { return Elevation != FirstElevation; }
};

// Points closer than tolerance (in metres, along both axes) to a kept point are merged
// into it; the kept points stay in the order of the file.
std::vector<TDuplicatePoint> MergeDuplicatePoints(std::vector<TSurveyPoint>& points,
                                                  TDuplicatePolicy policy,
                                                  double tolerance = 0.001);
