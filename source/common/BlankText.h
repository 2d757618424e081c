// The one rule for a value typed as text that counts as not entered: empty, or only
// spaces and tabs. The engine's fallbacks and the model's must agree on it.
#pragma once

#include <string_view>

// The text without the spaces and tabs around it.
std::string_view TrimBlanks(std::string_view text);

inline bool IsBlankText(std::string_view text)
{
    return TrimBlanks(text).empty();
}
