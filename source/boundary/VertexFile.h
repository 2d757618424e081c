// A text file of polygon vertices: one "x,y" (easting, northing) pair a line in world
// coordinates, in order, with an optional header line first. Blank lines are skipped;
// commas, tabs or spaces separate the two numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "SiteBoundary.h"

inline constexpr std::uint64_t MaxVertexFileBytes = 64ull << 20;
inline constexpr std::size_t MaxVertexCount = 1000000;

// Raises EBoundary naming the file and the line at fault.
TWorldRing ReadVertexFile(const std::string& fileName);
TWorldRing ParseVertexText(std::string_view text, const std::string& fileName);
