// Elevations for the benchmark sites: between 8 and 14 m, typed with three decimals, the
// same for the same seed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string Elevation(std::uint64_t seed)
{
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL;
    x ^= x >> 29;
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", 8.0 + static_cast<double>(x % 6000) / 1000.0);
    return text;
}
