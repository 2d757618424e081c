#include "VolumeCalculator.h"

#include <cmath>
#include <utility>

namespace {

// Distance from corner `from` to the zero point on its edge towards `to`, for
// heights of opposite sign (or one of them zero, not both).
//
// Written as a × (|from| / (|from| + |to|)) so that the ends are exact: the
// ratio is exactly 0 or 1 when one height is zero, and never exceeds 1, so the
// result stays within [0, a]. The plain a × |from| / sum gives 3.0000000000000004
// for a = 3, |from| = 0.1, to = 0, and the corner tests would miss it. Taking the
// distance from the wanted corner directly, rather than a minus the distance from
// the other one, also keeps a short distance accurate to its last digit.
double DistanceToZero(double from, double to, double a)
{
    const double f = std::fabs(from);
    return a * (f / (f + std::fabs(to)));
}

bool SameStrictSign(double h1, double h2)
{
    return (h1 > 0 && h2 > 0) || (h1 < 0 && h2 < 0);
}

bool IsSaddle(double A, double B, double C, double D)
{
    return (A < 0 && C < 0 && B >= 0 && D >= 0) || (A >= 0 && C >= 0 && B < 0 && D < 0) ||
           (A <= 0 && C <= 0 && B > 0 && D > 0) || (A > 0 && C > 0 && B <= 0 && D <= 0);
}

// Volumes over a triangle with one corner O on one side of zero and P, Q on the
// other; o, p, q are the magnitudes of the heights, o > 0 or p, q > 0.
// `odd` is the small triangle cut off at O, `rest` the quadrilateral beyond the
// zero line. The rest is summed from two triangles with non-negative terms only,
// so a thin sliver keeps its relative accuracy instead of vanishing in
// cancellation between the whole triangle and the corner.
struct TTriangleSplit {
    double odd;
    double rest;
};

TTriangleSplit SplitTriangle(double o, double p, double q)
{
    const double op = o + p;
    const double oq = o + q;
    const double tp = o / op;  // share of the edge O–P on O's side
    const double tq = o / oq;
    const double sp = p / op;  // share on P's side
    const double sq = q / oq;
    return {o * tp * tq, sq * (p + q) + tq * sp * p};
}

}  // namespace

double ZeroDistance(double h1, double h2, double a)
{
    return h1 < h2 ? DistanceToZero(h1, h2, a) : DistanceToZero(h2, h1, a);
}

double EdgeZeroPoint(double h1, double h2, double a)
{
    if (SameStrictSign(h1, h2) || (h1 == 0 && h2 == 0))
        return kNoZeroPoint;
    return DistanceToZero(h1, h2, a);
}

void DropCornerDuplicates(TSquareCalcRec& rec)
{
    const double a = rec.SideLength;
    if (rec.ZeroPointAB == 0 && rec.ZeroPointAD == 0)
        rec.ZeroPointAB = kNoZeroPoint;
    if (rec.ZeroPointCB == 0 && rec.ZeroPointCD == 0)
        rec.ZeroPointCD = kNoZeroPoint;
    if (rec.ZeroPointAB == a && rec.ZeroPointCB == a)
        rec.ZeroPointCB = kNoZeroPoint;
    if (rec.ZeroPointAD == a && rec.ZeroPointCD == a)
        rec.ZeroPointAD = kNoZeroPoint;
}

void RotateFour(double& A, double& B, double& C, double& D)
{
    // Three turns reach every order; a saddle would spin for ever.
    for (int turn = 0; turn < 4; ++turn) {
        if (!((A >= 0 && B < 0) || (B >= 0 && C < 0) || (C >= 0 && D < 0)))
            return;
        const double last = D;
        D = C;
        C = B;
        B = A;
        A = last;
    }
}

void RotateThree(double& h1, double& h2, double& h3)
{
    for (int turn = 0; turn < 3; ++turn) {
        if (!((h1 >= 0 && h2 < 0) || (h2 >= 0 && h3 < 0)))
            return;
        const double last = h3;
        h3 = h2;
        h2 = h1;
        h1 = last;
    }
}

int ClassifyCorners(double A, double B, double C, double D)
{
    if (A >= 0)
        return 0;
    if (!(B > 0 || C > 0 || D > 0))
        return 4;
    if (B != 0 && C != 0 && D != 0) {
        if (B > 0)
            return 1;
        return C > 0 ? 2 : 3;
    }
    // Only the zero at D leaves a single cut corner: the zero line then runs
    // from the zero point on AB to corner D.
    if (B > 0 && C > 0 && D == 0)
        return 1;
    return 2;
}

bool FourCornerVolumes(TSquareCalcRec& rec, double A, double B, double C, double D)
{
    const double a = rec.SideLength;
    RotateFour(A, B, C, D);
    if (A < 0 && C == 0 && ((B == 0 && D > 0) || (B > 0 && D == 0)))
        return true;

    switch (ClassifyCorners(A, B, C, D)) {
    case 0:
        rec.FillingPart = a * a * (A + B + C + D) / 4;
        rec.ExcavationPart = 0;
        break;
    case 1: {
        const double b = ZeroDistance(A, B, a);
        const double c = ZeroDistance(A, D, a);
        rec.FillingPart = (a * a - b * c / 2) * (B + C + D) / 5;
        rec.ExcavationPart = b * c * A / 6;
        break;
    }
    case 2: {
        // Cut side measured from A and B, fill side from D and C.
        const double b = ZeroDistance(A, D, a);
        const double c = ZeroDistance(B, C, a);
        const double bFill = DistanceToZero(D, A, a);  // a − b
        const double cFill = DistanceToZero(C, B, a);  // a − c
        rec.FillingPart = (bFill + cFill) * a * (C + D) / 8;
        rec.ExcavationPart = (b + c) * a * (A + B) / 8;
        break;
    }
    case 3: {
        const double b = DistanceToZero(D, A, a);  // a − ZeroDistance(A, D, a)
        const double c = DistanceToZero(D, C, a);  // a − ZeroDistance(C, D, a)
        rec.FillingPart = b * c * D / 6;
        rec.ExcavationPart = (a * a - b * c / 2) * (A + B + C) / 5;
        break;
    }
    default:
        rec.FillingPart = 0;
        rec.ExcavationPart = a * a * (A + B + C + D) / 4;
        break;
    }
    return false;
}

void TrianglePrismVolumes(TSquareCalcRec& rec, double h1, double h2, double h3)
{
    const double a = rec.SideLength;
    const double k = a * a / 6;
    const int below = (h1 < 0) + (h2 < 0) + (h3 < 0);
    RotateThree(h1, h2, h3);

    switch (below) {
    case 0:
        rec.FillingPart += k * (h1 + h2 + h3);
        break;
    case 1: {  // h1 is the cut corner
        const TTriangleSplit v = SplitTriangle(-h1, h2, h3);
        rec.FillingPart += k * v.rest;
        rec.ExcavationPart -= k * v.odd;
        break;
    }
    case 2: {  // h3 is the fill corner
        const TTriangleSplit v = SplitTriangle(h3, -h1, -h2);
        rec.FillingPart += k * v.odd;
        rec.ExcavationPart -= k * v.rest;
        break;
    }
    default:
        rec.ExcavationPart += k * (h1 + h2 + h3);
        break;
    }
}

void ComputeSquareVolumes(TSquareCalcRec& rec)
{
    if (rec.NoSolution)
        return;
    const double a = rec.SideLength;
    rec.ZeroPointAB = EdgeZeroPoint(rec.HA, rec.HB, a);
    rec.ZeroPointCB = EdgeZeroPoint(rec.HC, rec.HB, a);
    rec.ZeroPointCD = EdgeZeroPoint(rec.HC, rec.HD, a);
    rec.ZeroPointAD = EdgeZeroPoint(rec.HA, rec.HD, a);

    if (IsSaddle(rec.HA, rec.HB, rec.HC, rec.HD)) {
        // Only the four-corner method fails on a saddle; the triangles cope,
        // and every zero point is a real one.
        if (rec.CalcMode == 0)
            rec.NoSolution = true;
    } else {
        DropCornerDuplicates(rec);
    }
    if (rec.NoSolution)
        return;

    switch (rec.CalcMode) {
    case 0:
        rec.NoSolution = FourCornerVolumes(rec, rec.HA, rec.HB, rec.HC, rec.HD);
        break;
    case 1:
        TrianglePrismVolumes(rec, rec.HA, rec.HB, rec.HC);
        TrianglePrismVolumes(rec, rec.HA, rec.HC, rec.HD);
        break;
    case 2:
        TrianglePrismVolumes(rec, rec.HA, rec.HB, rec.HD);
        TrianglePrismVolumes(rec, rec.HB, rec.HC, rec.HD);
        break;
    default:
        break;
    }
}
