/*
 * Paints a material's albedo texel by texel from its colours, its pattern and hashed noise, and
 * hands the result to the PNG encoder. The noise is seeded from the material's name and depends on
 * nothing but seed and position, so repainting gives the same picture while renaming a material
 * changes its grain. For the face, a texel is first mapped to a point in metres on a 1.75 m body,
 * and the features are placed there as soft masks. Those masks are blended in sequence, so later
 * ones cover earlier ones.
 */
#include "tools/chargen/textures.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "tools/common/png_writer.h"

namespace chargen {

namespace {

constexpr float PI = 3.14159265f;

// Each step can be undone (a shifted xor, or a multiplication by an odd number), so different
// inputs give different results; 0 stays 0.
uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// FNV-1a over the bytes. Reading them as unsigned char keeps the seed the same whether or not
// plain char is signed.
uint32_t name_seed(const std::string& s) {
    uint32_t h = 2166136261U;
    for (unsigned char c : s) h = (h ^ c) * 16777619U;
    return h;
}

// White noise in [0, 1) on the integer lattice.
float lattice(uint32_t seed, int x, int y) {
    // 24 bits fit a float exactly, so the quotient cannot round up to 1. The unsigned casts make
    // negative coordinates and overflowing products wrap in a defined way.
    return float(hash32(seed ^ hash32(uint32_t(x) * 73856093U ^ uint32_t(y) * 19349663U)) & 0xffffff) / 16777216.0f;
}

// Smooth value noise that tiles over `period` cells.
float value_noise(uint32_t seed, float x, float y, int period) {
    // floor, not a plain cast, because the brow hairs can pass negative coordinates: -0.25 lies in
    // cell -1 at fraction 0.75.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    // With period 8, corner 8 reads the value of corner 0, which joins the picture's opposite
    // edges when the coordinate spans 8 cells.
    auto at = [&](int i, int j) { return lattice(seed, engine::pos_mod(i, period), engine::pos_mod(j, period)); };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    return engine::lerp(engine::lerp(at(x0, y0), at(x0 + 1, y0), sx), engine::lerp(at(x0, y0 + 1), at(x0 + 1, y0 + 1), sx), sy);
}

// Clamped while still an int: 1.2 becomes 306 and then 255, where narrowing first would give 50.
// Patterns may therefore brighten a colour past 1.
uint8_t to_byte(float v) { return uint8_t(std::clamp(int(std::lround(v * 255.0f)), 0, 255)); }

engine::Color scaled(const engine::Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Where a texel of the face texture lies on a 1.75 m body's face (x across, y up), the inverse of
// the face's texture mapping.
void face_point(float u, float v, float& x, float& y) {
    // v runs downwards, from y of about 1.697 at v = 0 to about 1.526 at v = 1; u covers 1.2 rad
    // to either side of the middle.
    const float th = 0.62f - v * 1.87f, ph = (u - 0.5f) * 2.4f;
    y = 1.635f + 0.106f * std::sin(th) * (th < 0.0f ? 1.08f : 1.0f);
    float rx = 0.076f;
    // Narrows the face toward the chin. The test on th also keeps the base of pow positive.
    if (th < 0.0f) rx *= 1.0f - 0.17f * std::pow(-std::sin(th), 2.8f);
    x = rx * std::cos(th) * std::sin(ph);
}

// A soft mask: 1 up to about 84% of the radius (0.7 is compared with a squared distance), then
// falling to 0 at the rim. The reversed edges make it fall outwards.
float ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return engine::smoothstep(1.0f, 0.7f, dx * dx + dy * dy);
}

}  // namespace

Picture paint_albedo(const MaterialSpec& spec, const engine::Color& brow) {
    Picture pic;
    pic.width = pic.height = 64;
    if (spec.pattern == Pattern::Face) pic.width = pic.height = 256;
    if (spec.pattern == Pattern::Eyes) pic.width = pic.height = 32;
    if (spec.pattern == Pattern::HairCap || spec.pattern == Pattern::HairCards) pic.width = pic.height = 256;
    // Hair cards alone carry alpha; the buffer size and the texel offset below both follow
    // `channels`.
    if (spec.pattern == Pattern::HairCards) pic.channels = 4;
    const uint32_t seed = name_seed(spec.name);
    pic.pixels.resize(size_t(pic.width * pic.height * pic.channels));
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            // Sampled at texel centres, so u and v stay strictly between 0 and 1.
            const float u = (float(x) + 0.5f) / float(pic.width), v = (float(y) + 0.5f) / float(pic.height);
            const float n = lattice(seed, x, y), lo = value_noise(seed, u * 8.0f, v * 8.0f, 8);
            engine::Color c = spec.color;
            float alpha = 1.0f;
            switch (spec.pattern) {
                case Pattern::Skin: c = scaled(c, 0.95f + 0.06f * lo + 0.02f * n); break;
                case Pattern::Face: {
                    float fx, fy;
                    face_point(u, v, fx, fy);
                    c = scaled(c, 0.965f + 0.045f * lo + 0.01f * n);
                    // Folding x paints paired features on both sides from one set of numbers.
                    const float ax = std::abs(fx);
                    // Cheeks and nose tip a little warmer, sockets and the lid's crease a little darker.
                    const float cheek = ellipse(ax, fy, 0.044f, 1.603f, 0.02f, 0.016f);
                    c = c.lerp(engine::Color(c.r * 1.05f, c.g * 0.9f, c.b * 0.88f), 0.35f * cheek);
                    const float tip = ellipse(fx, fy, 0.0f, 1.608f, 0.009f, 0.008f);
                    c = c.lerp(engine::Color(c.r * 1.04f, c.g * 0.92f, c.b * 0.9f), 0.3f * tip);
                    const float socket = ellipse(ax, fy, 0.033f, 1.646f, 0.02f, 0.012f);
                    c = c.lerp(scaled(c, 0.84f), 0.5f * socket);
                    const float crease = ellipse(ax, fy, 0.033f, 1.6565f, 0.014f, 0.0018f);
                    c = c.lerp(scaled(c, 0.78f), 0.45f * crease);
                    // The lash line is tilted: its centre height rises by 0.0012 at ax = 0.045,
                    // toward the outer corner.
                    const float lash = ellipse(ax, fy - 0.0012f * (ax - 0.033f) / 0.012f, 0.033f, 1.652f, 0.0125f, 0.0016f);
                    c = c.lerp(engine::Color(0.07f, 0.05f, 0.04f), 0.9f * lash);
                    // Nostrils under the tip.
                    const float nostril = ellipse(ax, fy, 0.006f, 1.6025f, 0.0036f, 0.0019f);
                    c = c.lerp(scaled(c, 0.45f), 0.6f * nostril);
                    // Beard shadow over the jaw, chin and upper lip.
                    if (spec.stubble > 0.0f) {
                        // Full below 1.572 and gone above 1.588. The second factor spares the
                        // middle around the mouth, but closes in under it: at fy = 1.547 the added
                        // 0.03 gives full shadow even at ax = 0.
                        const float jaw = engine::smoothstep(1.588f, 1.572f, fy) * engine::smoothstep(0.018f, 0.03f, ax + 2.0f * std::max(0.0f, 1.562f - fy));
                        const float chin = ellipse(fx, fy, 0.0f, 1.535f, 0.024f, 0.016f);
                        const float lip_top = ellipse(fx, fy, 0.0f, 1.5815f, 0.02f, 0.0045f);
                        const float grain = 0.7f + 0.6f * value_noise(seed ^ 0x5eedU, u * 96.0f, v * 96.0f, 96);
                        // The strongest of the three masks counts, not their sum, so overlaps do
                        // not darken twice. Brows and lips are painted afterwards and cover the
                        // shadow.
                        const float amount = std::clamp(spec.stubble * 0.3f * std::max({jaw, chin, 0.8f * lip_top}) * grain, 0.0f, 1.0f);
                        c = c.lerp(engine::Color(c.r * 0.72f, c.g * 0.72f, c.b * 0.78f).lerp(brow, 0.35f), amount);
                    }
                    // Brows: an arc, full at the inner end and tapering to the tail, of short
                    // hairs slanting outwards, soft at the edges.
                    const float t = std::clamp((ax - 0.011f) / 0.044f, 0.0f, 1.0f);
                    const float yc = 1.6645f + 0.0062f * std::sin(t * PI * 0.85f) - 0.002f * t;
                    const float half = engine::lerp(0.0031f, 0.0011f, std::pow(t, 1.3f));
                    const float span = engine::smoothstep(0.007f, 0.012f, ax) * engine::smoothstep(0.057f, 0.052f, ax);
                    // Adding part of the height to the sideways coordinate shears the noise into
                    // slanted hairs, much finer across than along.
                    const float hairs = value_noise(seed ^ 0xb10eU, (ax * 1.0f + (fy - yc) * 0.55f) * 2200.0f, fy * 90.0f, 4096);
                    const float brows = engine::smoothstep(half, half * 0.35f, std::abs(fy - yc)) * span * (0.55f + 0.6f * hairs);
                    // Clamped because full coverage with the densest hairs reaches 0.92 * 1.15 =
                    // 1.058.
                    c = c.lerp(brow, std::clamp(0.92f * brows, 0.0f, 1.0f));
                    // Lips with a bow on the upper one, darker where they meet.
                    const float bow = 0.0012f * std::exp(-fx * fx / 0.00004f);
                    const float upper = ellipse(fx, fy - 0.0005f + bow, 0.0f, 1.5705f, 0.022f, 0.0042f);
                    const float lower = ellipse(fx, fy, 0.0f, 1.5605f, 0.0195f, 0.005f);
                    c = c.lerp(spec.accent, 0.75f * std::max(upper, lower));
                    const float parting = ellipse(fx, fy, 0.0f, 1.5665f, 0.021f, 0.0011f);
                    c = c.lerp(scaled(spec.accent, 0.45f), 0.8f * parting);
                    break;
                }
                case Pattern::Eyes: {
                    const float r = std::hypot(u - 0.5f, v - 0.5f);
                    c = engine::Color(0.93f, 0.92f, 0.9f);
                    // White, iris and pupil overwrite one another from the outside in, so the
                    // order of these tests matters. The iris darkens toward its rim.
                    if (r < 0.33f) c = scaled(spec.accent, (0.75f + 0.4f * lo) * engine::lerp(1.0f, 0.55f, engine::smoothstep(0.24f, 0.33f, r)));
                    if (r < 0.13f) c = engine::Color(0.03f, 0.03f, 0.03f);
                    break;
                }
                // The absolute sine repeats every 4 texels, giving 16 ribs over the 64 texels and
                // no seam at the edge.
                case Pattern::Knit: c = scaled(c, 0.84f + 0.12f * std::abs(std::sin(float(x) * PI / 4.0f)) + 0.06f * n); break;
                case Pattern::Denim: {
                    // Diagonal bands, two texels light and two dark, moving one texel left per
                    // row.
                    const bool twill = ((x + y) & 3) < 2;
                    c = scaled(c, (twill ? 1.0f : 0.88f) + 0.08f * lo + 0.05f * n);
                    c = c.lerp(spec.accent, 0.12f * n);
                    break;
                }
                case Pattern::Canvas: {
                    // A weave at the scale of the cloth (a few threads to a texel would sparkle).
                    const float weave = 0.5f + 0.25f * (std::sin(u * 2.0f * PI * 16.0f) + std::sin(v * 2.0f * PI * 16.0f));
                    c = scaled(c, 0.92f + 0.05f * weave + 0.07f * lo);
                    break;
                }
                case Pattern::Leather: c = scaled(c, 0.82f + 0.22f * lo + 0.04f * n); break;
                case Pattern::Rubber: c = scaled(c, 0.95f + 0.05f * lo); break;
                case Pattern::Scrubs: c = scaled(c, 0.94f + 0.04f * n + 0.04f * lo); break;
                case Pattern::Flannel: {
                    const bool bx = (x / 8) % 2 == 0, by = (y / 8) % 2 == 0;
                    // Stripes 8 texels wide in both directions: 0.75 accent where two cross, 0.4
                    // on a single stripe, none between.
                    const float mix = bx && by ? 0.75f : (bx || by ? 0.4f : 0.0f);
                    c = c.lerp(spec.accent, mix);
                    c = scaled(c, 0.9f + 0.08f * n);
                    break;
                }
                case Pattern::HairCap:
                case Pattern::HairCards: {
                    // Strands along v: fine streaks over broader locks, darker in the gaps.
                    const float locks = value_noise(seed, u * 12.0f, v * 1.5f, 12);
                    const float strands = value_noise(seed ^ 0x51U, u * 96.0f, v * 3.0f, 96);
                    const float fine = value_noise(seed ^ 0x77U, u * 192.0f, v * 4.0f, 192);
                    const float strand = 0.45f * locks + 0.35f * strands + 0.2f * fine;
                    c = scaled(c, 0.62f + 0.62f * strand);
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
