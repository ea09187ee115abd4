#include "tools/chargen/textures.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "tools/common/png_writer.h"

namespace chargen {

namespace {

constexpr float PI = 3.14159265f;

uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

uint32_t name_seed(const std::string& s) {
    uint32_t h = 2166136261U;
    for (unsigned char c : s) h = (h ^ c) * 16777619U;
    return h;
}

// White noise in [0, 1) on the integer lattice.
float lattice(uint32_t seed, int x, int y) {
    return float(hash32(seed ^ hash32(uint32_t(x) * 73856093U ^ uint32_t(y) * 19349663U)) & 0xffffff) / 16777216.0f;
}

// Smooth value noise that tiles over `period` cells.
float value_noise(uint32_t seed, float x, float y, int period) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) { return lattice(seed, engine::pos_mod(i, period), engine::pos_mod(j, period)); };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    return engine::lerp(engine::lerp(at(x0, y0), at(x0 + 1, y0), sx), engine::lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), sx), sy);
}

uint8_t to_byte(float v) { return uint8_t(std::clamp(int(std::lround(v * 255.0f)), 0, 255)); }

engine::Color scaled(const engine::Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Where a texel of the face texture lies on a 1.75 m body's face (x across, y up), the inverse of
// the face's texture mapping.
void face_point(float u, float v, float& x, float& y) {
    const float th = 0.62f - v * 1.87f, ph = (u - 0.5f) * 2.4f;
    y = 1.635f + 0.106f * std::sin(th);
    float rx = 0.076f;
    if (th < 0.0f) rx *= 1.0f - 0.28f * std::pow(-std::sin(th), 1.6f);
    x = rx * std::cos(th) * std::sin(ph);
}

float ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return engine::smoothstep(1.0f, 0.7f, dx * dx + dy * dy);
}

}  // namespace

Picture paint_albedo(const MaterialSpec& spec, const engine::Color& brow) {
    Picture pic;
    pic.width = pic.height = 64;
    if (spec.pattern == Pattern::Face) pic.width = pic.height = 128;
    if (spec.pattern == Pattern::Eyes) pic.width = pic.height = 32;
    if (spec.pattern == Pattern::HairCards) pic.height = 128, pic.channels = 4;
    const uint32_t seed = name_seed(spec.name);
    pic.pixels.resize(size_t(pic.width * pic.height * pic.channels));
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const float u = (float(x) + 0.5f) / float(pic.width), v = (float(y) + 0.5f) / float(pic.height);
            const float n = lattice(seed, x, y), lo = value_noise(seed, u * 8.0f, v * 8.0f, 8);
            engine::Color c = spec.color;
            float alpha = 1.0f;
            switch (spec.pattern) {
                case Pattern::Skin: c = scaled(c, 0.95f + 0.06f * lo + 0.02f * n); break;
                case Pattern::Face: {
                    float fx, fy;
                    face_point(u, v, fx, fy);
                    c = scaled(c, 0.96f + 0.05f * lo + 0.015f * n);
                    const float ax = std::abs(fx);
                    // Cheeks a little warmer, sockets a little darker.
                    const float cheek = ellipse(ax, fy, 0.042f, 1.605f, 0.02f, 0.014f);
                    c = c.lerp(engine::Color(c.r * 1.04f, c.g * 0.92f, c.b * 0.9f), 0.3f * cheek);
                    const float socket = ellipse(ax, fy, 0.033f, 1.647f, 0.019f, 0.012f);
                    c = c.lerp(scaled(c, 0.82f), 0.6f * socket);
                    const float lash = ellipse(ax, fy, 0.033f, 1.652f, 0.012f, 0.0022f);
                    c = c.lerp(engine::Color(0.08f, 0.06f, 0.05f), 0.85f * lash);
                    const float brows = ellipse(ax, fy + 0.002f * (ax - 0.03f) / 0.02f, 0.03f, 1.668f, 0.02f, 0.0032f);
                    c = c.lerp(brow, 0.9f * brows);
                    const float lips = ellipse(fx, fy, 0.0f, 1.566f, 0.023f, 0.0068f);
                    c = c.lerp(spec.accent, 0.8f * lips);
                    const float parting = ellipse(fx, fy, 0.0f, 1.5665f, 0.021f, 0.0011f);
                    c = c.lerp(scaled(spec.accent, 0.45f), 0.8f * parting);
                    break;
                }
                case Pattern::Eyes: {
                    const float r = std::hypot(u - 0.5f, v - 0.5f);
                    c = engine::Color(0.93f, 0.92f, 0.9f);
                    if (r < 0.26f) c = scaled(spec.accent, 0.8f + 0.4f * lo);
                    if (r < 0.11f) c = engine::Color(0.03f, 0.03f, 0.03f);
                    break;
                }
                case Pattern::Knit: c = scaled(c, 0.84f + 0.12f * std::abs(std::sin(float(x) * PI / 4.0f)) + 0.06f * n); break;
                case Pattern::Denim: {
                    const bool twill = ((x + y) & 3) < 2;
                    c = scaled(c, (twill ? 1.0f : 0.88f) + 0.08f * lo + 0.05f * n);
                    c = c.lerp(spec.accent, 0.12f * n);
                    break;
                }
                case Pattern::Canvas: c = scaled(c, 0.9f + 0.06f * float((x ^ y) & 1) + 0.06f * lo + 0.03f * n); break;
                case Pattern::Leather: c = scaled(c, 0.82f + 0.22f * lo + 0.04f * n); break;
                case Pattern::Rubber: c = scaled(c, 0.95f + 0.05f * lo); break;
                case Pattern::Scrubs: c = scaled(c, 0.94f + 0.04f * n + 0.04f * lo); break;
                case Pattern::Flannel: {
                    const bool bx = (x / 8) % 2 == 0, by = (y / 8) % 2 == 0;
                    const float mix = bx && by ? 0.75f : (bx || by ? 0.4f : 0.0f);
                    c = c.lerp(spec.accent, mix);
                    c = scaled(c, 0.9f + 0.08f * n);
                    break;
                }
                case Pattern::HairCap:
                case Pattern::HairCards: {
                    const float strand = value_noise(seed, u * 24.0f, v * 2.0f, 24);
                    c = scaled(c, 0.7f + 0.5f * strand + 0.08f * n);
                    if (spec.pattern == Pattern::HairCards) {
                        // Solid near the roots (the scalp cap uses that part), ragged at the tips.
                        const float tip = engine::smoothstep(1.0f, 0.45f + 0.35f * strand, v);
                        alpha = std::clamp((0.35f + 0.9f * strand) * tip * 1.3f, 0.0f, 1.0f);
                    }
                    break;
                }
            }
            uint8_t* px = &pic.pixels[size_t((y * pic.width + x) * pic.channels)];
            px[0] = to_byte(c.r), px[1] = to_byte(c.g), px[2] = to_byte(c.b);
            if (pic.channels == 4) px[3] = to_byte(alpha);
        }
    return pic;
}

std::vector<uint8_t> encode(const Picture& p) { return tools::encode_png(p.width, p.height, p.channels, p.pixels); }

}  // namespace chargen
