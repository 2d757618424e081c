// What one edit of a project changed, as its views are told once the edit and the
// recomputations it caused are done: the squares whose values changed and how, the squares
// subdivided or merged, and the fields of the project record that changed.
#pragma once

#include <string>
#include <vector>

#include "SquareNames.h"

// What changed in a square, as bits: its natural or design elevations, a value the
// computation reads (H0, the method, the extra volumes, whether it counts), or anything
// else (results, soil, names).
enum TSquareChangeKind : unsigned {
    sckNatural = 1u << 0,
    sckDesign = 1u << 1,
    sckComputation = 1u << 2,
    sckOther = 1u << 3,
};

struct TSquareChange {
    TSquareAddress Square;  // ChildRow 0 for a top-level square
    unsigned Kinds = 0;
};

struct TGridChange {
    // Each square or child square once, in the order it first changed.
    std::vector<TSquareChange> Squares;
    // Every square was recomputed: the squares whose results alone changed are not
    // listed one by one.
    bool AllSquares = false;
    // Top-level squares whose subdivision was made or removed, each once.
    std::vector<TSquareAddress> Subdivisions;
    // Fields of the project record, each once, as the schema spells them.
    std::vector<std::string> ProjectFields;

    bool Empty() const
    {
        return Squares.empty() && !AllSquares && Subdivisions.empty() && ProjectFields.empty();
    }
    bool ProjectFieldChanged(const std::string& name) const;
};
