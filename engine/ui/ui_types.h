#pragma once
// 2D value types of the UI: rectangles and affine transforms (engine/core/rect2.h), colour helpers.
#include <algorithm>
#include <cmath>

#include "engine/core/math_types.h"
#include "engine/core/rect2.h"

namespace engine {

// ---- Colour helpers ----
inline Color color_lightened(const Color& c, float k) {
    return {c.r + (1.0f - c.r) * k, c.g + (1.0f - c.g) * k, c.b + (1.0f - c.b) * k, c.a};
}
inline Color color_darkened(const Color& c, float k) { return {c.r * (1.0f - k), c.g * (1.0f - k), c.b * (1.0f - k), c.a}; }
inline Color color_with_alpha(const Color& c, float a) { return {c.r, c.g, c.b, a}; }
// Rec. 709 luminance of the colour's channels as given.
inline float color_luminance(const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
inline Color color_mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// From 0xRRGGBBAA.
constexpr Color color_hex(uint32_t rgba) {
    return {static_cast<float>((rgba >> 24) & 0xFF) / 255.0f, static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 8) & 0xFF) / 255.0f, static_cast<float>(rgba & 0xFF) / 255.0f};
}

enum class Side : int { Left = 0, Top = 1, Right = 2, Bottom = 3 };
enum class Corner : int { TopLeft = 0, TopRight = 1, BottomRight = 2, BottomLeft = 3 };

}  // namespace engine
