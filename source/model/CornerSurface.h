// The bilinear surface through a square's four corner elevations, which fills the nodes
// of a new subdivision until the user types them, and the marks of such filled values.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "SquareBase.h"

class TCornerSurface {
public:
    // No surface: a corner is missing.
    TCornerSurface() = default;
    // Values at A, B, C, D.
    explicit TCornerSurface(const std::array<double, 4>& corners) : Corners(corners) {}
    // From the texts of the four corners; none unless all four are numbers.
    static TCornerSurface FromTexts(const std::array<std::string, 4>& texts);

    explicit operator bool() const { return Corners.has_value(); }
    // The value at node (p, q) of an n x n subdivision, p rows down from A and q columns
    // right, as elevation text rounded to the millimetre ("101.25").
    std::string At(int p, int q, int n) const;

private:
    std::optional<std::array<double, 4>> Corners;
};

// The child square field holding the marks: bits 0 … 3 natural A … D, 4 … 7 design.
inline const std::string InterpolatedField = "InterpolatedCorners";
inline int InterpolatedBit(TCorner corner, bool isNatural)
{
    return 1 << (static_cast<int>(corner) + (isNatural ? 0 : 4));
}

// True when the record's field is a corner elevation ("NaturalHB", "DesignHD") marked as
// filled in; false for any other field, and in a table without marks.
bool IsInterpolatedField(IKDMRecord& record, const std::string& fieldName);
