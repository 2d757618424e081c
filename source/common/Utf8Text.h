// Whether bytes from outside are well-formed UTF-8, as every text inside the program is.
#pragma once

#include <string_view>

// Shortest forms only; no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);
