/*
 * Checks how ZeroLineSegments pairs the present corner points (AD, AB, CB, CD) into segments for
 * each mode. Each result is compared as "From-To" texts. With all four points present, mode 0
 * joins AD-AB and CB-CD, mode 1 joins AD-CD and AB-CB, mode 2 joins AD-AB and CD-CB, and mode 3
 * joins none.
 */
#include "ZeroLineSegments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The segments as "AD-AB" texts, for readable cases.
std::vector<std::string> Texts(const TZeroLineSegments& segments)
{
    // Indexed by each segment end's value cast to int, in the same AD, AB, CB, CD order the
    // Present arrays use.
    static const char* const names[] = {"AD", "AB", "CB", "CD"};
    std::vector<std::string> texts;
    for (int i = 0; i < segments.Count; ++i)
        texts.push_back(std::string(names[static_cast<int>(segments.Segments[i].From)]) + "-" +
                        names[static_cast<int>(segments.Segments[i].To)]);
    return texts;
}

}  // namespace

TEST(ZeroLineSegmentsTest, PairsByModeAndPoints)
{
    struct TCase {
        int Mode;
        std::array<bool, 4> Present;  // AD, AB, CB, CD
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {0, {true, true, false, false}, {"AD-AB"}},
        {0, {true, false, false, true}, {"AD-CD"}},
        {0, {true, true, true, true}, {"AD-AB", "CB-CD"}},
        {0, {true, true, true, false}, {"AD-AB"}},  // the odd point joins nothing
        {0, {false, false, false, false}, {}},
        {1, {true, true, true, true}, {"AD-CD", "AB-CB"}},
        {2, {true, true, true, true}, {"AD-AB", "CD-CB"}},
        {1, {false, true, false, true}, {"AB-CD"}},  // two points: across, whatever the mode
        {1, {true, true, true, false}, {"AB-CB"}},
        {2, {true, true, false, true}, {"AD-AB"}},
        {3, {true, true, true, true}, {}},
    };
    // The mode goes into the failure message because a mismatch otherwise shows only the two text
    // lists.
    for (const TCase& c : cases)
        EXPECT_EQ(Texts(ZeroLineSegments(c.Mode, c.Present)), c.Expected) << "mode " << c.Mode;
}
