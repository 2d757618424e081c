// A value quoted in a message, cut short when it is long: a file may hold a text of any
// length, and a message that repeats it whole helps nobody.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text itself when it has at most maxBytes bytes; else its first bytes, cut at a
// character boundary, then "…" and the full length in characters.
std::string ClippedText(std::string_view text, std::size_t maxBytes = 40);
