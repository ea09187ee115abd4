/*
 * Builds smooth, layered and cellular noise from one integer hash of a lattice point and a seed.
 * Tiling comes from wrapping cell indices before they are hashed, so the last cell shares its far
 * corners with the first. There is no stored state, so a result depends on the arguments alone.
 */
#include "tools/texgen/noise.h"

#include <cmath>

namespace texgen {

namespace {

// The C++ remainder takes the sign of i, so -1 % 4 is -1 and becomes 3 here. n must be positive.
int _wrap(int i, int n) {
    const int m = i % n;
    return m < 0 ? m + n : m;
}

}  // namespace

uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Dropping 8 bits leaves 24, which a float holds exactly, so the largest result is 16777215 /
// 16777216, still below 1.
float hash_unit(int32_t x, int32_t y, uint32_t seed) { return float(hash3(x, y, seed) >> 8) * (1.0f / 16777216.0f); }

float value_noise(float u, float v, int period, uint32_t seed) {
    if (period < 1) period = 1;
    const float x = u * float(period), y = v * float(period);
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    float tx = x - fx, ty = y - fy;
    // The curve is flat at 0 and 1, which hides creases along cell borders.
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const int x0 = _wrap(ix, period), x1 = _wrap(ix + 1, period);
    const int y0 = _wrap(iy, period), y1 = _wrap(iy + 1, period);
    const float a = hash_unit(x0, y0, seed), b = hash_unit(x1, y0, seed);
    const float c = hash_unit(x0, y1, seed), d = hash_unit(x1, y1, seed);
    return lerp(lerp(a, b, tx), lerp(c, d, tx), ty);
}

float fbm(float u, float v, int period, int octaves, uint32_t seed, float gain) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        // Each octave gets its own seed, or the layers would repeat the same lattice values.
        sum += amp * value_noise(u, v, period, seed + uint32_t(o) * 7919u);
        norm += amp;
        amp *= gain;
        period *= 2;
    }
    return norm > 0.0f ? sum / norm : 0.0f;
}

Cellular worley(float u, float v, int period, uint32_t seed) {
    if (period < 1) period = 1;
    const float x = u * float(period), y = v * float(period);
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    Cellular out;
    out.f1 = out.f2 = 1e9f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int gx = cx + dx, gy = cy + dy;
            // Only the hash uses the wrapped cell. With period 4, cell -1 takes the jitter of cell
            // 3 but stays at -1, so distances across the edge remain short.
            const int wx = _wrap(gx, period), wy = _wrap(gy, period);
            const float px = float(gx) + hash_unit(wx, wy, seed);
            const float py = float(gy) + hash_unit(wx, wy, seed ^ 0x5bd1e995u);
            const float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < out.f1) {
                // The old nearest point becomes the second nearest before it is overwritten.
                out.f2 = out.f1;
                out.f1 = d;
                out.id = hash3(wx, wy, seed ^ 0x27d4eb2du);
            } else if (d < out.f2) {
                out.f2 = d;
            }
        }
    return out;
}

}  // namespace texgen
