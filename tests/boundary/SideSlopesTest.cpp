// Side slopes against closed forms worked out here. A level pad with slopes all round is
// a prismatoid between the pad (height h) and its outline moved out by m h with mitred
// corners (height 0), so its slopes hold h / 6 (A(0) + 4 A(m h / 2) + A(m h)) - A(0) h,
// whatever the corners; the outlines moved out are built here by meeting the moved edges.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "SideSlopes.h"

namespace {

using TRing = std::vector<TFlatPoint>;

double Area(const TRing& ring)
{
    double twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& p = ring[i];
        const auto& q = ring[(i + 1) % ring.size()];
        twice += p.x() * q.y() - q.x() * p.y();
    }
    return twice / 2;
}

// Each edge of a counter-clockwise ring moved out by d, the new corners where the moved
// edges meet.
TRing MovedOut(const TRing& ring, double d)
{
    const std::size_t n = ring.size();
    struct TLine {
        double Px, Py, Dx, Dy;
    };
    std::vector<TLine> lines;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % n];
        const double dx = b.x() - a.x(), dy = b.y() - a.y(), l = std::hypot(dx, dy);
        lines.push_back({a.x() + d * dy / l, a.y() - d * dx / l, dx, dy});
    }
    TRing moved;
    for (std::size_t i = 0; i < n; ++i) {
        const TLine& p = lines[(i + n - 1) % n];
        const TLine& q = lines[i];
        const double t =
            ((q.Px - p.Px) * q.Dy - (q.Py - p.Py) * q.Dx) / (p.Dx * q.Dy - p.Dy * q.Dx);
        moved.emplace_back(p.Px + t * p.Dx, p.Py + t * p.Dy);
    }
    return moved;
}

double PadSlopesByPrismatoid(const TRing& pad, double m, double h)
{
    const double top = Area(pad);
    const double d = m * std::fabs(h);
    return std::fabs(h) / 6 * (top + 4 * Area(MovedOut(pad, d / 2)) + Area(MovedOut(pad, d))) -
           top * std::fabs(h);
}

struct TPadCase {
    const char* Name;
    TRing Pad;
};

TRing Regular(int sides, double radius)
{
    TRing ring;
    for (int k = 0; k < sides; ++k) {
        const double t = 2 * std::numbers::pi * k / sides;
        ring.emplace_back(radius * std::cos(t), radius * std::sin(t));
    }
    return ring;
}

class LevelPadTest : public testing::TestWithParam<TPadCase> {};

TEST_P(LevelPadTest, SlopesAllRoundEqualThePrismatoid)
{
    const TRing& pad = GetParam().Pad;
    for (double h : {1.5, -2.0}) {
        SCOPED_TRACE(h);
        const double mCut = 0.75, mFill = 1.5;
        const TSideSlopes slopes = ComputeSideSlopes(
            pad,
            [&](std::size_t) {
                return std::vector<TSlopeSample>{{0, h}, {1, h}};
            },
            mCut, mFill);
        const double expected = PadSlopesByPrismatoid(pad, h > 0 ? mFill : mCut, h);
        if (h > 0) {
            EXPECT_NEAR(slopes.Total.Fill, expected, 1e-9 * expected);
            EXPECT_EQ(slopes.Total.Cut, 0);
        } else {
            EXPECT_NEAR(slopes.Total.Cut, -expected, 1e-9 * expected);
            EXPECT_EQ(slopes.Total.Fill, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pads, LevelPadTest,
    testing::Values(TPadCase{"Rectangle", {{0, 0}, {40, 0}, {40, 25}, {0, 25}}},
                    TPadCase{"Triangle", Regular(3, 30)}, TPadCase{"Hexagon", Regular(6, 20)},
                    TPadCase{"Skewed", {{0, 0}, {50, 5}, {42, 33}, {-6, 21}}},
                    // Two concave corners.
                    TPadCase{"LShape", {{0, 0}, {60, 0}, {60, 20}, {25, 20}, {25, 50}, {0, 50}}},
                    TPadCase{"Notch",
                             {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {15, 22}, {10, 30}, {0, 30}}}),
    [](const testing::TestParamInfo<TPadCase>& info) { return std::string(info.param.Name); });

TEST(SideSlopes, RightAngleCornerIsTheSquarePyramid)
{
    // m² h³ / 3 at a convex right angle; taken off at a concave one.
    const TSlopeVolumes convex = SlopeCorner(1, 2, 1.5, std::numbers::pi / 2);
    EXPECT_NEAR(convex.Fill, 4 * 3.375 / 3, 1e-12);
    const TSlopeVolumes concave = SlopeCorner(1, 2, 1.5, -std::numbers::pi / 2);
    EXPECT_NEAR(concave.Fill, -4 * 3.375 / 3, 1e-12);
    const TSlopeVolumes cut = SlopeCorner(0.5, 2, -3, std::numbers::pi / 2);
    EXPECT_NEAR(cut.Cut, -0.25 * 27 / 3, 1e-12);
    EXPECT_EQ(SlopeCorner(1, 1, 2, 0).Fill, 0);
}

TEST(SideSlopes, StretchThatChangesSignIsSplitAtItsZero)
{
    // h from 2 to -1 over 3 m: zero at 2 m. Fill 1.5 × 2 × 4 / 6, cut 1 × 1 × 1 / 6.
    const TSlopeVolumes v = SlopeStretch(1, 1.5, 3, 2, -1);
    EXPECT_NEAR(v.Fill, 2, 1e-12);
    EXPECT_NEAR(v.Cut, -1.0 / 6, 1e-12);
    // One sign throughout: the prismoid.
    EXPECT_NEAR(SlopeStretch(1, 2, 10, 1, 3).Fill, 2 * 10 * (1 + 3 + 9) / 6.0, 1e-12);
    EXPECT_NEAR(SlopeStretch(1, 2, 10, -1, -3).Cut, -10 * 13 / 6.0, 1e-12);
    EXPECT_EQ(SlopeStretch(1, 2, 10, 0, 0).Fill, 0);
}

TEST(SideSlopes, HeightsAlongAnEdgeAreSummedStretchByStretch)
{
    // A 20 m edge of a pad whose height runs 1 → 3 → -1 at T 0, 0.5, 1; the other edges'
    // heights are not known, and neither are their corners.
    const TRing pad{{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    const TSideSlopes slopes = ComputeSideSlopes(
        pad,
        [](std::size_t i) {
            return i == 0 ? std::vector<TSlopeSample>{{0, 1}, {0.5, 3}, {1, -1}}
                          : std::vector<TSlopeSample>{};
        },
        1, 1);
    const TSlopeVolumes second = SlopeStretch(1, 1, 10, 3, -1);
    EXPECT_NEAR(slopes.Edges[0].Fill, 10 * 13 / 6.0 + second.Fill, 1e-12);
    EXPECT_NEAR(slopes.Edges[0].Cut, second.Cut, 1e-12);
    // The corner at the first vertex: a right angle at height 1.
    EXPECT_NEAR(slopes.Corners[0].Fill, 1.0 / 3, 1e-12);
    EXPECT_NEAR(slopes.Total.Fill, slopes.Edges[0].Fill + 1.0 / 3, 1e-12);
    EXPECT_EQ(slopes.Lengths[1], 20);
}

}  // namespace
