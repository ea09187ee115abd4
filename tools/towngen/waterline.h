#pragma once
// The water shader's waterline picture: a signed distance to the nearest building wall over the
// whole water plane (x -450..450, z -600..300), 1024 x 1024 grey levels, top row at z -600.
// 128 is a wall; outside, the level rises by 127 over WATERLINE_OUT metres; inside a footprint it
// falls by 128 over WATERLINE_IN metres. Wall foam reads the band near 128, calm alleys the low
// values just above it.
#include <cstdint>
#include <vector>

#include "tools/towngen/town.h"

namespace towngen {

constexpr int WATERLINE_SIZE = 1024;
constexpr double WATERLINE_X0 = -450.0, WATERLINE_Z0 = -600.0, WATERLINE_SPAN = 900.0;
constexpr double WATERLINE_OUT = 24.0, WATERLINE_IN = 8.0;

// Grey levels, row by row.
std::vector<uint8_t> waterline_pixels(const Town& town);
std::vector<uint8_t> waterline_png(const Town& town);

}  // namespace towngen
