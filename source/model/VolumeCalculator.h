#pragma once

#include <cstdint>

// Zero points and cut/fill volumes of one grid square from the construction
// heights (design minus natural) at its corners A, B, C, D.
//
// Signs: a positive height needs fill, a negative one cut; a height of exactly
// zero sorts with the non-negative ones. Cut volumes are zero or negative, fill
// volumes zero or positive.

// A zero point that does not exist.
inline constexpr double kNoZeroPoint = -1.0;

struct TSquareCalcRec {
    double HA = 0.0;  // construction heights at the corners (m)
    double HB = 0.0;
    double HC = 0.0;
    double HD = 0.0;
    double SideLength = 0.0;      // side a (m)
    double ExcavationPart = 0.0;  // cut (m³), zero or negative
    double FillingPart = 0.0;     // fill (m³), zero or positive
    double ZeroPointAB = kNoZeroPoint;  // distance from A
    double ZeroPointCB = kNoZeroPoint;  // distance from C
    double ZeroPointCD = kNoZeroPoint;  // distance from C
    double ZeroPointAD = kNoZeroPoint;  // distance from A
    // 0 four-corner prisms; 1 two triangular prisms split along A–C; 2 split
    // along B–D; any other value computes no volumes.
    std::int32_t CalcMode = 0;
    bool NoSolution = false;  // the four-corner formulas do not apply
};

// Distance of the zero point on an edge from the corner with the lower height.
// Not for two zero heights.
double ZeroDistance(double h1, double h2, double a);

// Zero point on the edge from corner 1 to corner 2, measured from corner 1, or
// kNoZeroPoint. Exactly 0 when h1 is zero and exactly a when h2 is zero.
double EdgeZeroPoint(double h1, double h2, double a);

// A zero point on a corner is found on both edges meeting there; keep one.
void DropCornerDuplicates(TSquareCalcRec& rec);

// Rotate the heights until the negative ones come first. Saddles (alternating
// signs) have no such order and come back as they were.
void RotateFour(double& A, double& B, double& C, double& D);
void RotateThree(double& h1, double& h2, double& h3);

// Case 0 … 4 of the four-corner method, for heights already rotated.
int ClassifyCorners(double A, double B, double C, double D);

// Four-corner prism volumes into the record's parts. Returns true when the
// pattern has no solution; the parts are then left untouched.
bool FourCornerVolumes(TSquareCalcRec& rec, double A, double B, double C, double D);

// Adds the cut and fill over a right triangle of legs SideLength.
void TrianglePrismVolumes(TSquareCalcRec& rec, double h1, double h2, double h3);

// Entry point. The caller fills HA … HD, SideLength and CalcMode, sets
// NoSolution false and both parts 0; reads back the zero points, the parts
// and NoSolution.
void ComputeSquareVolumes(TSquareCalcRec& rec);
