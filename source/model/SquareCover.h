// How much of each square lies inside the site. Without a cover every square is whole and
// is computed as it always was; a cover (the site boundary's, built above the model) can
// leave squares out or clip them, and then computes the volumes of the part inside.
#pragma once

#include "VolumeCalculator.h"

// A square of the grid (Division 0) or a child (ChildRow, ChildCol) of square (Row, Col)
// divided into Division x Division children.
struct TSquareSpot {
    int Row = 1;
    int Col = 1;
    int Division = 0;
    int ChildRow = 0;
    int ChildCol = 0;
};

enum class TCoverKind { Whole, Outside, Partial };

class ISquareCover {
public:
    virtual ~ISquareCover() = default;
    virtual TCoverKind KindOf(const TSquareSpot& spot) const = 0;
    // The part of the square's area inside, from 0 to 1.
    virtual double InsideShare(const TSquareSpot& spot) const = 0;
    // Cut and fill over the inside part of a partial square into rec's parts, for the
    // corner heights, side length and mode in rec. Zero points are not touched.
    virtual void PartialVolumes(const TSquareSpot& spot, TSquareCalcRec& rec) const = 0;
};
