// Where a grid stands in the world, and the routines between its nodes and world
// coordinates. The first node (row 1, column 1) is the top-left node of the drawing; at
// rotation 0 columns run east and rows run south, and a rotation turns the grid
// counter-clockwise about its first node.
//
// Survey coordinates are large (a false easting of 500 km is common), so positions are
// worked out relative to a local origin near the site: differences of large numbers are
// taken once, and everything after them is small numbers in doubles.
#pragma once

struct TWorldPoint {
    double Easting = 0;
    double Northing = 0;
};

// Metres east (X) and north (Y) of a local origin.
struct TLocalPoint {
    double X = 0;
    double Y = 0;
};

// A node's place in the grid: row I from the top, column J from the left, both from 1;
// fractions lie between nodes.
struct TNodePosition {
    double I = 1;
    double J = 1;
};

struct TGridPlacement {
    double OriginEasting = 0;
    double OriginNorthing = 0;
    double RotationDegrees = 0;
    double SideLength = 1;
};

// The cosine and sine of an angle in degrees, exact at multiples of 90 degrees, where
// the library's functions of radians are not.
struct TTurn {
    double Cos = 1;
    double Sin = 0;
};
TTurn TurnOfDegrees(double degrees);

class TGridFrame {
public:
    // Positions relative to localOrigin.
    TGridFrame(const TGridPlacement& placement, TWorldPoint localOrigin);
    // Positions relative to the grid's first node.
    explicit TGridFrame(const TGridPlacement& placement);

    const TGridPlacement& Placement() const { return Grid; }
    const TWorldPoint& LocalOrigin() const { return Origin; }

    TLocalPoint ToLocal(TWorldPoint point) const;
    TWorldPoint ToWorld(TLocalPoint point) const;

    TLocalPoint NodeLocal(TNodePosition node) const;
    TWorldPoint NodeWorld(TNodePosition node) const;
    // The inverse of NodeLocal: the fractional row and column at a point.
    TNodePosition NodeAt(TLocalPoint point) const;
    TNodePosition NodeAtWorld(TWorldPoint point) const;

private:
    TGridPlacement Grid;
    TWorldPoint Origin;
    TTurn Turn;
    TLocalPoint FirstNode;  // the grid's first node, relative to the local origin
};
