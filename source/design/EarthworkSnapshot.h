// The project's earthwork as numbers in memory, for computing it again and again under a
// vertical shift of the design surface: every square (or child square) that counts, with
// its construction heights, its side and its volume method, and the volumes that do not
// move with the surface. Read once from the squares; evaluating a shift reads no record.
#pragma once

#include <cstdint>
#include <vector>

#include "DesignPlane.h"
#include "SquareCover.h"

class TSquareGrid;

// Cut and fill of the whole project as the engine totals them: magnitudes, extra volumes
// included.
struct TEarthworkTotals {
    double Cut = 0;
    double Fill = 0;
};

class TEarthworkSnapshot {
public:
    // The heights of a corner that follows the project's plane are taken against `plane`
    // (so a plane not yet written can be tried); corners with a design of their own or of
    // their square keep it. Raises EKDMException, as the recomputation does, for a
    // corner whose elevations are not numbers.
    TEarthworkSnapshot(const TSquareGrid& grid, const TDesignPlane& plane);

    // The totals with the plane raised by shift metres.
    TEarthworkTotals At(double shift) const;
    // Whether any computed corner follows the plane: without one no shift changes
    // anything.
    bool FollowsPlane() const { return Following > 0; }
    // The largest magnitude of a construction height, for bracketing a shift.
    double HeightRange() const { return Range; }
    std::size_t SquareCount() const { return Units.size(); }

private:
    struct TUnit {
        double H[4];            // construction heights at A … D with no shift
        std::uint8_t Follows;   // bit k: corner k moves with the plane
        std::uint8_t CalcMode;  // as stored; 3 and above compute nothing
        std::uint32_t Partial;  // 0 for a whole square, else 1 + its place in PartialSpots
        double Side;
    };
    std::vector<TUnit> Units;
    // The site boundary's cover, and the squares it clips: their volumes are those of the
    // part inside, as the recomputation counts them; squares outside are left out.
    const ISquareCover* Cover = nullptr;
    std::vector<TSquareSpot> PartialSpots;
    TEarthworkTotals Fixed;  // extra volumes
    bool SaddleByPrisms = false;
    std::size_t Following = 0;
    double Range = 0;

    void AddUnit(const class TSquareBase& square, const TDesignPlane& plane);
};
