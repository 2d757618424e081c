/*
 * Tests the square earthwork calculation and its helpers: edge zero points, corner rotation,
 * corner classification and the cut and fill volumes that ComputeSquareVolumes writes into a
 * TSquareCalcRec. Each square goes through MakeRec, which copies four corner heights, a side and a
 * mode into a record, then through Compute, which runs the calculation on it. Fixed tables of
 * hand-worked results pin down exact cases. Seeded random heights then check bounds and
 * symmetries. The triangle modes are compared with an exact integration done by clipping each
 * triangle at the zero line.
 */
#include "VolumeCalculator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using TCorners = std::array<double, 4>;  // A, B, C, D

// Default side for every helper below; the hand-worked table values all assume a side of 20.
constexpr double kSide = 20.0;

// Corners map in order h[0..3] to A, B, C, D; every other field keeps its default, which the
// NoSolution test below relies on.
TSquareCalcRec MakeRec(const TCorners& h, int mode, double a = kSide)
{
    TSquareCalcRec rec;
    rec.HA = h[0];
    rec.HB = h[1];
    rec.HC = h[2];
    rec.HD = h[3];
    rec.SideLength = a;
    rec.CalcMode = mode;
    return rec;
}

// Builds a fresh record and runs the calculation on it once, so results from one case never leak
// into the next.
TSquareCalcRec Compute(const TCorners& h, int mode, double a = kSide)
{
    TSquareCalcRec rec = MakeRec(h, mode, a);
    ComputeSquareVolumes(rec);
    return rec;
}

// The tolerance is relative for large values and absolute below one: expected 400 allows 4e-11,
// while expected 0 or 0.5 allows 1e-13.
void ExpectClose(double actual, double expected, double relTol = 1e-13)
{
    EXPECT_NEAR(actual, expected, relTol * std::max(1.0, std::fabs(expected)));
}

// Gives one sign character per corner, for example {-1, 0, 2, 3} gives "-0++"; used to label
// failures.
std::string PatternName(const TCorners& h)
{
    std::string s;
    for (double v : h)
        s += v < 0 ? '-' : (v > 0 ? '+' : '0');
    return s;
}

// ---------------------------------------------------------------------------
// Whole squares against hand-worked values, side 20.

struct TSquareCase {
    const char* name;
    TCorners h;
    int mode;
    // -1 marks an edge the zero line does not cross.
    TCorners zero;  // AB, CB, CD, AD
    double cut;
    double fill;
    bool noSolution;
};

// Example: OneCutCorner has its zero points at the midpoints of AB and AD, 10 from A, and a cut of
// -50/3, which is the 10×10/2 = 50 triangle times a mean height of -1/3.
const TSquareCase kSquareCases[] = {
    // Four-corner cases 0 to 4.
    {"AllFill", {1, 1, 1, 1}, 0, {-1, -1, -1, -1}, 0, 400, false},
    {"AllZero", {0, 0, 0, 0}, 0, {-1, -1, -1, -1}, 0, 0, false},
    {"OneCutCorner", {-1, 1, 1, 1}, 0, {10, -1, -1, 10}, -50.0 / 3, 210, false},
    {"OneCutCornerUneven", {-1, 2, 3, 4}, 0, {20.0 / 3, -1, -1, 4}, -40.0 / 9, 696, false},
    {"CutAlongAB", {-1, -1, 1, 1}, 0, {-1, 10, -1, 10}, -100, 100, false},
    {"CutAlongABUneven", {-1, -3, 1, 1}, 0, {-1, 5, -1, 10}, -250, 75, false},
    {"CutAlongBC", {1, -1, -1, 1}, 0, {10, -1, 10, -1}, -100, 100, false},
    {"OneFillCorner", {-1, -1, -1, 1}, 0, {-1, -1, 10, 10}, -210, 50.0 / 3, false},
    {"OneFillCornerUneven", {-1, -2, -3, 1}, 0, {-1, -1, 15, 10}, -450, 25.0 / 3, false},
    {"AllCut", {-2, -2, -2, -2}, 0, {-1, -1, -1, -1}, -800, 0, false},
    // A zero point on a corner is kept on one edge only.
    {"ZeroAtA", {0, 1, 1, -1}, 0, {-1, -1, 10, 0}, -25, 150, false},
    {"ZeroAtB", {-1, 0, 1, 1}, 0, {20, -1, -1, 10}, -25, 150, false},
    {"ZeroAtC", {1, -1, 0, 1}, 0, {10, 0, -1, -1}, -25, 150, false},
    {"ZeroAtD", {-1, 1, 1, 0}, 0, {10, -1, 20, -1}, -100.0 / 3, 120, false},
    // Saddles: no four-corner solution, every zero point kept.
    {"Saddle", {-1, 1, -1, 1}, 0, {10, 10, 10, 10}, 0, 0, true},
    {"SaddleTurned", {1, -1, 1, -1}, 0, {10, 10, 10, 10}, 0, 0, true},
    {"SaddleOfZeroesUp", {0, 1, 0, 1}, 0, {0, 0, 0, 0}, 0, 0, true},
    {"SaddleOfZeroesDown", {0, -1, 0, -1}, 0, {0, 0, 0, 0}, 0, 0, true},
    {"SaddleOfZeroesFlat", {1, 0, 1, 0}, 0, {20, 20, 20, 20}, 0, 0, true},
    {"SaddleMode1", {-1, 1, -1, 1}, 1, {10, 10, 10, 10}, -500.0 / 3, 100.0 / 3, false},
    {"SaddleMode2", {-1, 1, -1, 1}, 2, {10, 10, 10, 10}, -100.0 / 3, 500.0 / 3, false},
    {"SaddleOfZeroesMode1", {0, 1, 0, 1}, 1, {0, 0, 0, 0}, 0, 400.0 / 3, false},
    // Cut corner beside two zero corners: no four-corner solution.
    {"CutCornerBesideZeroes", {-1, 0, 0, 1}, 0, {20, -1, 0, 10}, 0, 0, true},
    {"CutCornerBesideZeroesMode1", {-1, 0, 0, 1}, 1, {20, -1, 0, 10}, -100, 100.0 / 3, false},
    // Triangular prisms.
    {"OneCutCornerMode1", {-1, 1, 1, 1}, 1, {10, -1, -1, 10}, -100.0 / 3, 500.0 / 3, false},
    {"OneCutCornerMode2", {-1, 1, 1, 1}, 2, {10, -1, -1, 10}, -50.0 / 3, 850.0 / 3, false},
    // A warped square: the diagonal chosen changes the volume.
    {"WarpedFillMode1", {1, 2, 3, 4}, 1, {-1, -1, -1, -1}, 0, 2800.0 / 3, false},
    {"WarpedFillMode2", {1, 2, 3, 4}, 2, {-1, -1, -1, -1}, 0, 3200.0 / 3, false},
    {"WarpedFillMode0", {1, 2, 3, 4}, 0, {-1, -1, -1, -1}, 0, 1000, false},
    // Other modes: zero points only.
    {"ModeThree", {-1, 1, 1, 1}, 3, {10, -1, -1, 10}, 0, 0, false},
    {"ModeNegative", {-1, 1, 1, 1}, -1, {10, -1, -1, 10}, 0, 0, false},
    {"SaddleOtherMode", {-1, 1, -1, 1}, 7, {10, 10, 10, 10}, 0, 0, false},
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const TSquareCase& c, std::ostream* os)
{
    *os << c.name;
}

class SquareVolumes : public testing::TestWithParam<TSquareCase> {};

TEST_P(SquareVolumes, MatchesHandWorkedValues)
{
    const TSquareCase& c = GetParam();
    const TSquareCalcRec rec = Compute(c.h, c.mode);
    ExpectClose(rec.ZeroPointAB, c.zero[0]);
    ExpectClose(rec.ZeroPointCB, c.zero[1]);
    ExpectClose(rec.ZeroPointCD, c.zero[2]);
    ExpectClose(rec.ZeroPointAD, c.zero[3]);
    ExpectClose(rec.ExcavationPart, c.cut);
    ExpectClose(rec.FillingPart, c.fill);
    EXPECT_EQ(rec.NoSolution, c.noSolution);
}

// Names each instance after its case, so a failure reads as
// Table/SquareVolumes.MatchesHandWorkedValues/Saddle rather than an index.
INSTANTIATE_TEST_SUITE_P(Table, SquareVolumes, testing::ValuesIn(kSquareCases),
                         [](const testing::TestParamInfo<TSquareCase>& info) {
                             return std::string(info.param.name);
                         });

// Expects a record that arrives already marked NoSolution to be left as it is: preset values stay,
// and untouched fields keep their defaults.
TEST(SquareVolumesCaller, NoSolutionOnEntryLeavesEverythingAlone)
{
    TSquareCalcRec rec = MakeRec({-1, 1, 1, 1}, 0);
    rec.NoSolution = true;
    rec.ZeroPointAB = 3;
    rec.ExcavationPart = -7;
    ComputeSquareVolumes(rec);
    EXPECT_EQ(rec.ZeroPointAB, 3);
    EXPECT_EQ(rec.ZeroPointAD, kNoZeroPoint);
    EXPECT_EQ(rec.ExcavationPart, -7);
    EXPECT_EQ(rec.FillingPart, 0);
}

// Parts start at -7 and 9 to show which paths write them. Mode 0 overwrites them when it finds a
// solution. Mode 1 adds its volumes to them, so 9 + 400 gives 409. The saddle, unsolvable and
// unknown-mode cases keep both values.
TEST(SquareVolumesCaller, PartsAreAssignedInModeZeroAndKeptInOtherModesOrWithoutSolution)
{
    struct {
        TCorners h;
        int mode;
        double cut, fill;
    } const cases[] = {
        {{1, 1, 1, 1}, 0, 0, 400},       // four-corner cases assign
        {{-1, 1, -1, 1}, 0, -7, 9},      // saddle: untouched
        {{-1, 0, 0, 1}, 0, -7, 9},       // no four-corner solution: untouched
        {{-1, 1, 1, 1}, 5, -7, 9},       // unknown mode: untouched
        {{1, 1, 1, 1}, 1, -7, 409},      // triangles add
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(PatternName(c.h) + " mode " + std::to_string(c.mode));
        TSquareCalcRec rec = MakeRec(c.h, c.mode);
        rec.ExcavationPart = -7;
        rec.FillingPart = 9;
        ComputeSquareVolumes(rec);
        ExpectClose(rec.ExcavationPart, c.cut);
        ExpectClose(rec.FillingPart, c.fill);
    }
}

// ---------------------------------------------------------------------------
// Zero points.

TEST(EdgeZeroPoint, Table)
{
    // Expected values are distances from the first corner, a·|h1|/(|h1|+|h2|): for example (-1, 3,
    // 20) gives 20·1/4 = 5. Heights of the same sign, or two zeros, give -1. A zero first height
    // gives 0, and a zero second height gives a. The 1e-300 pair must still give the midpoint 4
    // without underflow.
    struct {
        double h1, h2, a, expected;
    } const cases[] = {
        {1, 2, 20, -1},     {-1, -2, 20, -1},  {0, 0, 20, -1},   {-1, 1, 20, 10},
        {1, -1, 20, 10},    {-1, 3, 20, 5},    {3, -1, 20, 15},  {0, 5, 20, 0},
        {0, -5, 20, 0},     {5, 0, 20, 20},    {-5, 0, 20, 20},  {-0.1, 0.3, 3, 0.75},
        {1e-300, -1e-300, 8, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.h1) + ", " + std::to_string(c.h2));
        EXPECT_DOUBLE_EQ(EdgeZeroPoint(c.h1, c.h2, c.a), c.expected);
    }
}

// Distance is measured from whichever corner is negative, so (3, -1) also gives 5. Equal heights
// give the midpoint, and a zero end gives exactly a or 0.
TEST(ZeroDistance, MeasuresFromTheLowerCorner)
{
    EXPECT_DOUBLE_EQ(ZeroDistance(-1, 3, 20), 5);
    EXPECT_DOUBLE_EQ(ZeroDistance(3, -1, 20), 5);
    EXPECT_DOUBLE_EQ(ZeroDistance(2, 2, 20), 10);
    EXPECT_EQ(ZeroDistance(-0.1, 0, 3), 3);
    EXPECT_EQ(ZeroDistance(0, 0.1, 3), 0);
}

// The corner tests compare with 0 and a exactly, so the ends of an edge must
// come out exact for any height and side, not just for friendly numbers.
TEST(EdgeZeroPoint, CornersAreExactAndPointsStayOnTheEdge)
{
    // Fixed seed keeps failures reproducible. Heights are a mantissa in [0.5, 1) times 2^e for e
    // in [-30, 30], which spans about eighteen orders of magnitude.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> mantissa(0.5, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    auto draw = [&] { return std::ldexp(mantissa(rng), exponent(rng)); };

    EXPECT_EQ(EdgeZeroPoint(0.1, 0, 3), 3);
    for (int i = 0; i < 20000; ++i) {
        // Odd steps use whole-number sides from 1 upward, and even steps use arbitrary sides drawn
        // like the heights.
        const double a = i % 2 ? std::floor(draw() * 100) + 1 : draw();
        const double h = (i % 3 ? 1 : -1) * draw();
        ASSERT_EQ(EdgeZeroPoint(0, h, a), 0) << h << " " << a;
        ASSERT_EQ(EdgeZeroPoint(h, 0, a), a) << h << " " << a;
        if (h < 0) {
            ASSERT_EQ(ZeroDistance(h, 0, a), a) << h << " " << a;
            ASSERT_EQ(ZeroDistance(0, -h, a), 0) << h << " " << a;
        }
        // The second height always has the opposite sign to h, so a crossing exists and must land
        // inside [0, a].
        const double z = EdgeZeroPoint(h, -draw() * (h > 0 ? 1 : -1), a);
        ASSERT_GE(z, 0);
        ASSERT_LE(z, a);
    }
}

// A zero at B lies on both AB and CB. The expectation is that it is reported once, as exactly a on
// AB, and that CB gets no zero point for any side or heights.
TEST(ComputeSquareVolumes, CornerDuplicateIsDroppedWhateverTheNumbers)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> height(0.001, 9.999);
    for (int i = 0; i < 2000; ++i) {
        // Sides step from 0.1 to 9.7 so that a is rarely exact in binary.
        const double a = 0.1 * (1 + i % 97);
        // Zero at B with a cut at A and a fill at C.
        const TSquareCalcRec rec = Compute({-height(rng), 0, height(rng), height(rng)}, 0, a);
        ASSERT_EQ(rec.ZeroPointAB, a);
        ASSERT_EQ(rec.ZeroPointCB, kNoZeroPoint);
    }
}

// ---------------------------------------------------------------------------
// Rotations and classification.

std::vector<TCorners> AllSignPatterns()
{
    // One negative, one zero and one positive value give all 3^4 = 81 sign patterns.
    const double values[] = {-1.5, 0.0, 2.25};
    std::vector<TCorners> out;
    for (double a : values)
        for (double b : values)
            for (double c : values)
                for (double d : values)
                    out.push_back({a, b, c, d});
    return out;
}

// True when no non-negative value is followed by a negative one; zero counts as non-negative.
bool NegativesFirst(const double* h, int n)
{
    for (int i = 1; i < n; ++i)
        if (h[i - 1] >= 0 && h[i] < 0)
            return false;
    return true;
}

// Checks every cyclic shift, so any order other than a pure turn of the corners fails.
bool IsRotationOf(const double* h, const double* original, int n)
{
    for (int shift = 0; shift < n; ++shift) {
        bool same = true;
        for (int i = 0; i < n; ++i)
            same = same && h[i] == original[(i + shift) % n];
        if (same)
            return true;
    }
    return false;
}

TEST(Rotate, EndsForEverySignPatternWithNegativesFirst)
{
    for (const TCorners& p : AllSignPatterns()) {
        SCOPED_TRACE(PatternName(p));
        // Distinct magnitudes so that a wrong shuffle shows.
        const TCorners in = {p[0] * 1.0, p[1] * 1.1, p[2] * 1.2, p[3] * 1.3};
        TCorners h = in;
        RotateFour(h[0], h[1], h[2], h[3]);
        EXPECT_TRUE(IsRotationOf(h.data(), in.data(), 4));
        // An alternating pattern such as -+-+ has no rotation with its negatives first, so it is
        // expected to stay as given. Every other pattern, and every three-corner prefix, must come
        // out with its negatives first.
        const bool alternating = (in[0] < 0) == (in[2] < 0) && (in[1] < 0) == (in[3] < 0) &&
                                 (in[0] < 0) != (in[1] < 0);
        if (alternating)
            EXPECT_EQ(h, in);
        else
            EXPECT_TRUE(NegativesFirst(h.data(), 4));

        std::array<double, 3> t = {in[0], in[1], in[2]};
        RotateThree(t[0], t[1], t[2]);
        EXPECT_TRUE(IsRotationOf(t.data(), in.data(), 3));
        EXPECT_TRUE(NegativesFirst(t.data(), 3));
    }
}

// Inputs already have their negatives first. Squares without a negative corner are class 0, and
// squares without a positive corner but with a negative one are class 4, whatever their zeros.
TEST(ClassifyCorners, Table)
{
    struct {
        TCorners h;
        int expected;
    } const cases[] = {
        {{1, 1, 1, 1}, 0},    {{0, 0, 0, 0}, 0},    {{0, 1, 2, 3}, 0},   {{-1, 1, 1, 1}, 1},
        {{-1, 1, 1, 0}, 1},   {{-1, -1, 1, 1}, 2},  {{-1, 0, 1, 1}, 2},  {{-1, -1, 0, 1}, 2},
        {{-1, 0, 1, 0}, 2},   {{-1, 1, 0, 1}, 2},   {{-1, -1, -1, 1}, 3}, {{-1, -1, -1, -1}, 4},
        {{-1, 0, 0, 0}, 4},   {{-1, -1, 0, 0}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(PatternName(c.h));
        EXPECT_EQ(ClassifyCorners(c.h[0], c.h[1], c.h[2], c.h[3]), c.expected);
    }
}

// ---------------------------------------------------------------------------
// Properties over many squares.

// Heights that exercise the awkward spots: exact zeros, repeated values and
// very unequal magnitudes next to ordinary ones.
class THeightSource {
public:
    explicit THeightSource(unsigned seed) : rng_(seed) {}

    double operator()()
    {
        // Kind 0 gives an exact zero, kind 1 repeats the previous value, kind 2 gives a tiny
        // magnitude and the remaining seven kinds give ordinary heights. That is 10%, 10%, 10% and
        // 70%.
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng_);
        const double sign = std::uniform_int_distribution<int>(0, 1)(rng_) ? 1.0 : -1.0;
        if (kind == 0)
            return 0.0;
        if (kind == 1)
            return last_;
        if (kind == 2)
            last_ = sign * std::uniform_real_distribution<double>(1e-4, 1e-2)(rng_);
        else
            last_ = sign * std::uniform_real_distribution<double>(0.01, 12.0)(rng_);
        return last_;
    }

    TCorners Square()
    {
        TCorners h;
        for (double& v : h)
            v = (*this)();
        return h;
    }

private:
    std::mt19937_64 rng_;
    // Starts at 1.0, so a repeat before any draw yields 1.0.
    double last_ = 1.0;
};

// Exact cut and fill of a linear surface over a triangle, found by clipping the
// triangle at the zero line and integrating each piece as area × mean height.
struct TPoint3 {
    // long double keeps the reference volumes more precise than the double results they check.
    long double x, y, h;
};

// Keeps the part of the polygon where h has the sign of side; vertices on zero are kept for both
// sides. Where an edge changes sign, a point with h = 0 is inserted at t = p.h/(p.h - q.h): p.h =
// -1 and q.h = 3 give t = 0.25. No point is inserted when either end is zero, because that end
// already lies on the line.
std::vector<TPoint3> ClipToSide(const std::vector<TPoint3>& poly, int side)
{
    std::vector<TPoint3> out;
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const TPoint3& p = poly[i];
        const TPoint3& q = poly[(i + 1) % n];
        const bool pIn = side * p.h >= 0;
        const bool qIn = side * q.h >= 0;
        if (pIn)
            out.push_back(p);
        if (pIn != qIn && p.h != 0 && q.h != 0) {
            const long double t = p.h / (p.h - q.h);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), 0});
        }
    }
    return out;
}

// Fans the polygon from its first vertex. Each triangle's area comes from the cross product, and
// area × mean height is exact for a linear surface. Fewer than three vertices give 0.
long double Integrate(const std::vector<TPoint3>& poly)
{
    long double v = 0;
    for (size_t i = 1; i + 1 < poly.size(); ++i) {
        const TPoint3 &p0 = poly[0], &p1 = poly[i], &p2 = poly[i + 1];
        const long double area =
            std::fabs((p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y)) / 2;
        v += area * (p0.h + p1.h + p2.h) / 3;
    }
    return v;
}

// Each part of the triangle is added separately, so cut and fill never cancel.
void AddClippedTriangle(const TPoint3& p, const TPoint3& q, const TPoint3& r, long double& cut,
                        long double& fill)
{
    const std::vector<TPoint3> tri = {p, q, r};
    fill += Integrate(ClipToSide(tri, +1));
    cut += Integrate(ClipToSide(tri, -1));
}

TEST(TrianglePrisms, EqualTheExactVolumesOfTheTwoTriangles)
{
    THeightSource heights(2024);
    for (int i = 0; i < 20000; ++i) {
        const TCorners h = heights.Square();
        const long double a = 1 + i % 40;
        // A, B, C and D run round the square from (0, a). Mode 1 is checked against the split
        // along diagonal AC, and mode 2 against the split along BD.
        const TPoint3 A{0, a, h[0]}, B{a, a, h[1]}, C{a, 0, h[2]}, D{0, 0, h[3]};
        // max|h|·a² sets an absolute floor on the tolerance, so a part that is nearly zero is not
        // held to a relative bound.
        long double scale = 0;
        for (double v : h)
            scale = std::max(scale, static_cast<long double>(std::fabs(v)));
        scale *= a * a;

        for (int mode : {1, 2}) {
            long double cut = 0, fill = 0;
            if (mode == 1) {
                AddClippedTriangle(A, B, C, cut, fill);
                AddClippedTriangle(A, C, D, cut, fill);
            } else {
                AddClippedTriangle(A, B, D, cut, fill);
                AddClippedTriangle(B, C, D, cut, fill);
            }
            const TSquareCalcRec rec = Compute(h, mode, static_cast<double>(a));
            SCOPED_TRACE(PatternName(h) + " mode " + std::to_string(mode));
            // The triangle modes are expected to give a result for every height pattern, including
            // saddles and zeros.
            ASSERT_FALSE(rec.NoSolution);
            ASSERT_NEAR(rec.ExcavationPart, cut, 1e-9 * std::fabs(cut) + 1e-15 * scale)
                << h[0] << " " << h[1] << " " << h[2] << " " << h[3];
            ASSERT_NEAR(rec.FillingPart, fill, 1e-9 * std::fabs(fill) + 1e-15 * scale)
                << h[0] << " " << h[1] << " " << h[2] << " " << h[3];
        }
    }
}

TEST(SquareVolumes, CutNeverPositiveAndFillNeverNegative)
{
    THeightSource heights(7);
    const std::vector<TCorners> patterns = AllSignPatterns();
    for (int i = 0; i < 30000; ++i) {
        TCorners h = heights.Square();
        // The first 162 squares use each of the 81 patterns twice. The factor is at least 0.1 and
        // positive, so signs and zeros survive while magnitudes differ per corner.
        if (i < 2 * static_cast<int>(patterns.size())) {
            // Every sign pattern, with magnitudes that vary per corner.
            h = patterns[i % patterns.size()];
            for (double& v : h)
                v *= 0.1 + std::fabs(heights());
        }
        for (int mode : {0, 1, 2}) {
            const TSquareCalcRec rec = Compute(h, mode, 0.5 + i % 30);
            ASSERT_LE(rec.ExcavationPart, 0) << PatternName(h) << " mode " << mode;
            ASSERT_GE(rec.FillingPart, 0) << PatternName(h) << " mode " << mode;
        }
    }
}

// The four-corner method does not depend on which corner is called A, nor on
// the direction the corners are named in; turning cut into fill mirrors the
// volumes. Corners on zero are left out: zero sorts with the fills.
TEST(FourCornerPrisms, SymmetricUnderTurnsMirrorsAndSignFlip)
{
    THeightSource heights(99);
    // The four turns of ABCD followed by the four mirrored orders, which covers all eight ways of
    // naming the same square.
    const int turns[8][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2},
                             {0, 3, 2, 1}, {3, 2, 1, 0}, {2, 1, 0, 3}, {1, 0, 3, 2}};
    for (int i = 0; i < 5000; ++i) {
        TCorners h = heights.Square();
        // Zeros become 0.5, because a zero sorts with the fills and would therefore not mirror
        // under the sign flip.
        for (double& v : h)
            if (v == 0)
                v = 0.5;
        const TSquareCalcRec ref = Compute(h, 0);
        SCOPED_TRACE(PatternName(h));
        for (const auto& t : turns) {
            const TSquareCalcRec rec = Compute({h[t[0]], h[t[1]], h[t[2]], h[t[3]]}, 0);
            ASSERT_EQ(rec.NoSolution, ref.NoSolution);
            // Tolerance is 1e-12 scaled by one plus the size of the part, and ExcavationPart is
            // never positive.
            ASSERT_NEAR(rec.ExcavationPart, ref.ExcavationPart, 1e-12 * (1 - ref.ExcavationPart));
            ASSERT_NEAR(rec.FillingPart, ref.FillingPart, 1e-12 * (1 + ref.FillingPart));
        }
        // Negating every height should swap the roles of cut and fill: the new cut is minus the
        // old fill, and the new fill is minus the old cut.
        const TSquareCalcRec flipped = Compute({-h[0], -h[1], -h[2], -h[3]}, 0);
        ASSERT_EQ(flipped.NoSolution, ref.NoSolution);
        ASSERT_NEAR(flipped.ExcavationPart, -ref.FillingPart, 1e-12 * (1 + ref.FillingPart));
        ASSERT_NEAR(flipped.FillingPart, -ref.ExcavationPart, 1e-12 * (1 - ref.ExcavationPart));
    }
}

}  // namespace
