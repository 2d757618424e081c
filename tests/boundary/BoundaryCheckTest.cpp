// Boundaries refused, each with a message that says where.
#include <gtest/gtest.h>

#include "BoundaryCheck.h"

namespace {

// One refused boundary, named for the generated test name.
struct TBadCase {
    const char* Name;
    TSiteBoundary Boundary;
    // Matched as a substring of what(), so a case may give only the start of the message.
    const char* Message;  // a part of the message
};

class BadBoundaryTest : public testing::TestWithParam<TBadCase> {};

TEST_P(BadBoundaryTest, IsRefusedSayingWhere)
{
    const TBadCase& c = GetParam();
    try {
        // Only EBoundary is caught; any other exception escapes and gtest reports it as an error.
        CheckSiteBoundary(c.Boundary);
        // FAIL() returns from the test without throwing, so the catch below cannot swallow it.
        FAIL() << "accepted";
    } catch (const EBoundary& e) {
        EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
}

// The outline that the keep-out cases are measured against.
const TWorldRing Square100{{0, 0}, {100, 0}, {100, 100}, {0, 100}};

// Vertices in messages are numbered from 1; in RepeatedVertex the second and third points coincide
// at (10, 0). FoldBack runs edge 2–3 back along edge 1–2, so only the prefix of its message is
// given.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, BadBoundaryTest,
    testing::Values(
        TBadCase{"TwoVertices", {{{0, 0}, {1, 1}}, {}}, "边界至少需要 3 个顶点，只有 2 个"},
        TBadCase{"RepeatedVertex",
                 {{{0, 0}, {10, 0}, {10, 0}, {0, 10}}, {}},
                 "边界第 2 点与第 3 点重合，位于 (10.000, 0.000)"},
        TBadCase{"BowTie",
                 {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {}},
                 "边界自相交：第 1–2 边与第 3–4 边相交于 (5.000, 5.000)"},
        TBadCase{"FoldBack",
                 {{{0, 0}, {10, 0}, {5, 0}, {5, 5}}, {}},
                 "边界自相交：第 1–2 边与第 2–3 边"},
        TBadCase{"Collinear", {{{0, 0}, {1, 1}, {3, 3}}, {}}, "边界面积为零"},
        TBadCase{"KeepOutOutside",
                 {Square100, {{{90, 90}, {120, 90}, {120, 120}}}},
                 "保留区 1不完全在边界以内"},
        TBadCase{"KeepOutsOverlap",
                 {Square100, {{{10, 10}, {30, 10}, {30, 30}}, {{20, 5}, {40, 5}, {40, 25}}}},
                 "保留区 2与保留区 1相交或重叠"},
        TBadCase{"KeepOutSelfIntersecting",
                 {Square100, {{{10, 10}, {20, 20}, {20, 10}, {10, 20}}}},
                 "保留区 1自相交：第 1–2 边与第 3–4 边相交于 (15.000, 15.000)"},
        TBadCase{"KeepOutWithoutBoundary", {{}, {{{10, 10}, {20, 20}, {20, 10}}}}, "没有边界"}),
    [](const testing::TestParamInfo<TBadCase>& info) { return std::string(info.param.Name); });

// A concave outline with a notch reaching (500050, 3000040) at large projected coordinates, with
// one keep-out in each arm.
TEST(BoundaryCheck, ConcaveBoundaryWithKeepOutsPasses)
{
    const TSiteBoundary boundary{{{500000, 3000000},
                                  {500100, 3000000},
                                  {500100, 3000100},
                                  {500050, 3000040},
                                  {500000, 3000100}},
                                 {{{500010, 3000010}, {500020, 3000010}, {500020, 3000020}},
                                  {{500080, 3000010}, {500090, 3000010}, {500090, 3000020}}}};
    EXPECT_NO_THROW(CheckSiteBoundary(boundary));
    // A boundary with no outline and no keep-outs passes, unlike KeepOutWithoutBoundary.
    EXPECT_NO_THROW(CheckSiteBoundary(TSiteBoundary{}));
}

}  // namespace
