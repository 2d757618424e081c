// Texts from files are refused unless they are well-formed UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "Utf8Text.h"

namespace {

// One parameterised case: Name becomes the test's name, Bytes is the input handed to IsValidUtf8,
// and Valid is the verdict expected for it.
struct TUtf8Case {
    const char* Name;
    // Kept as std::string with its own length, so the EmbeddedNul case reaches IsValidUtf8 whole
    // instead of being cut at the NUL, as a const char* would be.
    std::string Bytes;
    bool Valid;
};

class Utf8TextTest : public ::testing::TestWithParam<TUtf8Case> {};

TEST_P(Utf8TextTest, TellsWellFormedFromMalformed)
{
    EXPECT_EQ(IsValidUtf8(GetParam().Bytes), GetParam().Valid);
}

const TUtf8Case Utf8Cases[] = {
    {"Empty", "", true},
    {"Ascii", "FG1_1 100.25", true},
    {"Chinese", "示例场地", true},
    {"FourBytes", "\xF0\x9F\x98\x80", true},
    {"LastCodePoint", "\xF4\x8F\xBF\xBF", true},
    {"EmbeddedNul", std::string("a\0b", 3), true},
    {"LoneContinuation", "a\x80", false},
    {"CutShort", "\xE7\xA4", false},
    {"CutShortAtTheEnd", "示例\xE5", false},
    {"OverlongSlash", "\xC0\xAF", false},
    {"OverlongThreeBytes", "\xE0\x80\xAF", false},
    {"OverlongFourBytes", "\xF0\x80\x80\xAF", false},
    {"Surrogate", "\xED\xA0\x80", false},
    {"AboveTheLastCodePoint", "\xF4\x90\x80\x80", false},
    {"LeadByteF5", "\xF5\x80\x80\x80", false},
    {"Latin1", "M\xFCller", false},
    {"BadSecondContinuation", "\xE7\xA4\x41", false},
};

// The lambda names each instance after its case, so every Name must be unique and made only of
// letters, digits and underscores, as gtest requires of test names.
INSTANTIATE_TEST_SUITE_P(Utf8, Utf8TextTest, ::testing::ValuesIn(Utf8Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
