/*
 * Fits a least-squares design plane to the natural corner elevations of the counted squares.
 * FitDesignPlane walks the grid and feeds each corner through AddSquare into TMoments. Elevations
 * are first shifted by the grid's natural mean so the moments stay small. It then solves the
 * centred normal equations, raises the slope to the minimum if needed, and returns the plane
 * through its height at the reference point. SiteCentre supplies the default reference.
 */
#include "DesignFit.h"

#include <cmath>

#include "ChildSquare.h"
#include "DecimalText.h"
#include "SingleSquare.h"
#include "SquareGrid.h"

namespace {

// Weighted sums about a shift near the data, so large coordinates and elevations do not
// cancel in the moments.
struct TMoments {
    double W = 0, X = 0, Y = 0, Z = 0;
    double XX = 0, XY = 0, YY = 0, XZ = 0, YZ = 0;

    void Add(double w, double x, double y, double z)
    {
        W += w;
        X += w * x;
        Y += w * y;
        Z += w * z;
        XX += w * x * x;
        XY += w * x * y;
        YY += w * y * y;
        XZ += w * x * z;
        YZ += w * y * z;
    }
};

void AddSquare(const TSquareBase& square, double weight, double zShift, TMoments& m)
{
    if (!square.AverageNatural())
        return;
    for (TCorner corner : {cnA, cnB, cnC, cnD}) {
        const TSitePoint p = square.CornerPlace(corner);
        const double z = *ParseFloatText(square.NaturalH(corner)) - zShift;
        m.Add(weight, p.X, p.Y, z);
    }
}

}  // namespace

TSitePoint SiteCentre(const TSquareGrid& grid)
{
    const double side = grid.SideLength();
    // Columns span x and rows span y: a 10 x 6 grid with 20 m sides centres at (100, 60).
    return {grid.ColCount() * side / 2, grid.RowCount() * side / 2};
}

std::optional<TDesignPlane> FitDesignPlane(const TSquareGrid& grid, TSitePoint reference,
                                           double minSlope)
{
    // Elevations are taken about the average design elevation's mean.
    const TNaturalMean mean = grid.NaturalMean();
    // The test is negated so that a NaN weight also yields none.
    if (!(mean.Weight > 0))
        return std::nullopt;
    const double zShift = mean.Sum.Value() / mean.Weight;
    TMoments m;
    for (int r = 1; r <= grid.RowCount(); ++r) {
        for (int c = 1; c <= grid.ColCount(); ++c) {
            const TSingleSquare& square = *grid.SquareAt(r, c);
            if (!square.NeedCalc())
                continue;
            const int n = square.GetChildRow();
            if (n > 1 && square.ChildAt(1, 1)) {
                // Each of the n x n children carries 1/(n*n), for example 1/9 for n = 3, so a
                // subdivided square weighs the same as a whole one.
                const double share = 1.0 / (n * n);
                square.ForEachChild(
                    [&](const TSquareBase& child) { AddSquare(child, share, zShift, m); });
            } else {
                AddSquare(square, 1, zShift, m);
            }
        }
    }
    if (!(m.W > 0))
        return std::nullopt;
    // The three normal equations, with x and y about their weighted means: the height at
    // the means is the mean, and the slopes solve the 2 x 2 system left.
    const double mx = m.X / m.W, my = m.Y / m.W, mz = m.Z / m.W;
    // These are centred sums: sxx = Σw(x-mx)² is computed as XX - W·mx², and the cross and z terms
    // follow the same pattern.
    const double sxx = m.XX - m.W * mx * mx, sxy = m.XY - m.W * mx * my;
    const double syy = m.YY - m.W * my * my;
    const double sxz = m.XZ - m.W * mx * mz, syz = m.YZ - m.W * my * mz;
    // det is zero when all the weighted corners lie on one line or one point; the slopes then stay
    // 0 and the fit is level.
    const double det = sxx * syy - sxy * sxy;
    double a = 0, b = 0;
    if (det > 0) {
        a = (sxz * syy - syz * sxy) / det;
        b = (syz * sxx - sxz * sxy) / det;
    }
    // minSlope is per mille, so 3 becomes 0.003 m per metre.
    const double least = minSlope / 1000;
    const double steepest = std::hypot(a, b);
    if (least > 0 && steepest < least) {
        // Scaling both slopes together keeps the fitted downhill direction; a level fit has no
        // direction, so the whole minimum slope goes along x.
        if (steepest > 0) {
            a *= least / steepest;
            b *= least / steepest;
        } else {
            a = least;
            b = 0;
        }
    }
    TDesignPlane plane;
    plane.SlopeX = a * 1000;
    plane.SlopeY = b * 1000;
    plane.RefX = reference.X;
    plane.RefY = reference.Y;
    // The fit passes through (mx, my, mz) in shifted elevations, so zShift is added back before
    // extrapolating to the reference point.
    plane.H0 = FormatGeneral(zShift + mz + a * (reference.X - mx) + b * (reference.Y - my));
    return plane;
}
