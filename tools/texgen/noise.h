#pragma once
// Tileable procedural noise for the texture generator. Every function takes texture coordinates
// u, v in [0, 1) and a period in cells across the whole texture, so any whole period tiles
// seamlessly; the same seed gives the same values on every platform (integer hashing only).
#include <cstdint>

namespace texgen {

// A well-mixed 32-bit hash of a lattice point and a seed.
uint32_t hash3(int32_t x, int32_t y, uint32_t seed);
// The hash as a real in [0, 1).
float hash_unit(int32_t x, int32_t y, uint32_t seed);

// Value noise in [0, 1): smooth interpolation of random lattice values, `period` cells across.
float value_noise(float u, float v, int period, uint32_t seed);

// Fractal sum of value noise: `octaves` layers, each with twice the cells and `gain` times the
// amplitude of the one before; normalised to [0, 1).
float fbm(float u, float v, int period, int octaves, uint32_t seed, float gain = 0.5f);

// Worley (cellular) noise: distances, in cell units, from (u, v) to the nearest (f1) and second
// nearest (f2) feature point, one jittered point per cell; `id` is the nearest cell's hash.
struct Cellular {
    float f1 = 0.0f;
    float f2 = 0.0f;
    uint32_t id = 0;
};
Cellular worley(float u, float v, int period, uint32_t seed);

inline float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
inline float smoothstep(float a, float b, float x) {
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace texgen
