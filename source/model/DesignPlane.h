// The project's design surface: a plane through a reference point with slopes along the
// grid's columns and rows. A node without a design elevation of its own (and without its
// square's H0) takes the plane's height at its position. A level plane is the plain
// project H0 of older projects, and is given back as its very text.
//
// Positions are metres from the grid's first node: X along the columns (towards higher
// column numbers), Y along the rows (towards higher row numbers). A slope in per mille is
// positive when the plane rises in that direction.
#pragma once

#include <string>

#include "KDMInterface.h"
#include "ProjectSchema.h"

// A place in the grid, metres from its first node.
struct TSitePoint {
    double X = 0;
    double Y = 0;
};

// How the project's plane was chosen; the plane itself is what counts.
enum TDesignKind { dkLevel = 0, dkSlopes = 1, dkBestFit = 2 };

struct TDesignPlane {
    std::string H0;     // the height at the reference point as typed; blank: no design
    double SlopeX = 0;  // per mille along the columns
    double SlopeY = 0;  // per mille along the rows
    double RefX = 0;    // the reference point
    double RefY = 0;

    bool IsLevel() const { return SlopeX == 0 && SlopeY == 0; }
    // The plane's height at (x, y) as text: H0 itself on a level plane or when H0 is not
    // a number (the computation then reports it), else the general format of the height,
    // computed in the same order of operations as the engine's formula for the
    // construction heights so both give the same text.
    std::string At(double x, double y) const;
    std::string At(TSitePoint point) const { return At(point.X, point.Y); }
};

// The plane of a project record; a record of an older version without the fields is a
// level plane at its H0.
TDesignPlane ReadDesignPlane(IKDMRecord& project);

// Soil swell: Ks the loose volume per bank volume, KsFinal the compacted volume per bank
// volume, and the volumes planned to be brought in and taken away (compacted, m³).
struct TSoilSwell {
    double Ks = 1;
    double KsFinal = 1;
    double Import = 0;
    double Export = 0;
};

// Everything the project keeps of its design surface.
struct TProjectDesign {
    TDesignKind Kind = dkLevel;
    TDesignPlane Plane;
    double MinSlope = 0;  // per mille, for a best fit
    TSoilSwell Swell;
};

// A record of an older version reads as a level plane at its H0 without swell.
TProjectDesign ReadProjectDesign(IKDMRecord& project);
// Writes every value; H0 as text, an empty one emptied.
void WriteProjectDesign(IKDMRecord& project, const TProjectDesign& design);
