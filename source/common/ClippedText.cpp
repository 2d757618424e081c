/*
 * Keeps short texts whole and shortens long ones at a UTF-8 character start, then appends the full
 * length.
 */
#include "ClippedText.h"

#include <algorithm>

namespace {

bool ContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string ClippedText(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t cut = maxBytes;
    while (cut > 0 && ContinuationByte(text[cut])) --cut;
    auto characters = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !ContinuationByte(c); }));
    return std::string(text.substr(0, cut)) + "…（共 " + std::to_string(characters) + " 个字符）";
}
