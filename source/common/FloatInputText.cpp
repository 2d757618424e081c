/*
 * Checks hand-typed signed decimals in two stages: IsFloatInputText trims blanks, requires only
 * field characters and at least one digit, then FloatTextPlacementOk checks where the sign and the
 * point stand.
 */
#include "FloatInputText.h"

#include <algorithm>

#include "BlankText.h"

bool IsSignedDecimalChar(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool FloatTextPlacementOk(std::string_view text)
{
    if (IsBlankText(text))
        return true;
    auto minus = text.find('-');
    if (minus != std::string_view::npos) {
        if (minus > 0)
            return false;
        auto rest = text.substr(1);
        // A lone "-" fails here, and so does a second minus anywhere after the first.
        if (rest.empty() || rest.find('-') != std::string_view::npos)
            return false;
    }
    auto point = text.find('.');
    if (point != std::string_view::npos) {
        if (point == 0)
            return false;
        // The point must follow a digit, so "-.5" fails while "-0.5" passes.
        char before = text[point - 1];
        if (before < '0' || before > '9')
            return false;
        if (text.find('.', point + 1) != std::string_view::npos)
            return false;
    }
    return true;
}

bool IsFloatInputText(std::string_view text)
{
    text = TrimBlanks(text);
    if (text.empty())
        return true;
    return std::all_of(text.begin(), text.end(), IsSignedDecimalChar) &&
           std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           FloatTextPlacementOk(text);
}
