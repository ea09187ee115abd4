#include "tools/texgen/patterns.h"

#include <algorithm>
#include <cmath>

#include "tools/texgen/noise.h"

namespace texgen {

namespace {

using PixelFn = void (*)(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px);

// Grain at the scale of the material, never of the pixel: every noise layer of a pattern drawn
// `px` pixels across keeps its cells at least GRAIN_PX pixels wide. The layers too fine for the
// picture are left out (the coarser ones stay as they are), so the same pattern drawn large keeps
// all its detail and drawn small (a prop's texture) loses only what would show as static, and its
// mip levels step down evenly.
constexpr int GRAIN_PX = 4;

int finest(int px) { return std::max(1, px / GRAIN_PX); }

float fbm_px(int px, float u, float v, int period, int octaves, uint32_t seed, float gain = 0.5f) {
    const int top = finest(px);
    period = std::min(period, top);
    while (octaves > 1 && (period << (octaves - 1)) > top) --octaves;
    return fbm(u, v, period, octaves, seed, gain);
}

float noise_px(int px, float u, float v, int period, uint32_t seed) { return value_noise(u, v, std::min(period, finest(px)), seed); }

// Cells at least `cell_px` pixels wide (spots that are a fifth of a cell across want wider cells).
Cellular worley_px(int px, float u, float v, int period, uint32_t seed, int cell_px = GRAIN_PX) {
    return worley(u, v, std::max(1, std::min(period, px / cell_px)), seed);
}

void _planks(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const int rows = 6;
    const float fy = v * float(rows);
    const int row = int(std::floor(fy));
    const float in_row = fy - float(row);
    // Each board row has its own butt joint offset along u.
    const float shift = hash_unit(row, 0, seed);
    const float fu = u + shift;
    const float board_u = fu - std::floor(fu);
    const float tone = 0.82f + 0.3f * hash_unit(row, 1, seed);
    const float grain = fbm_px(px, fu - std::floor(fu), v, 2, 3, seed + 11u) * 0.5f +
                        0.5f * (0.5f + 0.5f * std::sin((v * float(rows) * 18.0f + 6.0f * noise_px(px, u, v, 4, seed)) * 3.14159f));
    const float seam_v = smoothstep(0.0f, 0.05f, in_row) * smoothstep(0.0f, 0.05f, 1.0f - in_row);
    const float seam_u = smoothstep(0.0f, 0.01f, board_u) * smoothstep(0.0f, 0.01f, 1.0f - board_u);
    const float seam = seam_v * seam_u;
    // A knot in about one cell in four: a small dark core in a faint ring, not a dot in every cell.
    const Cellular knot = worley_px(px, u, v, 5, seed + 3u);
    const float has_knot = knot.id % 4u == 0u ? 1.0f : 0.0f;
    const float knots = has_knot * (1.0f - smoothstep(0.02f, 0.06f, knot.f1) +
                                    0.3f * (smoothstep(0.07f, 0.1f, knot.f1) - smoothstep(0.1f, 0.14f, knot.f1)));
    const float k = tone * (0.75f + 0.35f * grain) * (1.0f - 0.35f * knots) * (0.35f + 0.65f * seam);
    out = scale_rgb(base, k);
    // Board edges meet at the bottom of the groove, so the boards' own relief fades out there.
    h = seam * (0.55f + 0.1f * grain - 0.1f * knots);
}

void _concrete(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const float n = fbm_px(px, u, v, 4, 5, seed);
    const float stain = smoothstep(0.5f, 0.8f, fbm_px(px, u, v, 2, 3, seed + 5u));
    const Cellular pores = worley_px(px, u, v, 48, seed + 9u, 16);
    const float pore = 1.0f - smoothstep(0.0f, 0.18f, pores.f1);
    const float k = (0.8f + 0.35f * n) * (1.0f - 0.3f * stain) * (1.0f - 0.25f * pore);
    out = scale_rgb(base, k);
    out.g *= 1.0f - 0.04f * stain;
    h = 0.6f * n - 0.4f * pore;
}

void _panels(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    // Two bays across and three storeys down; each bay carries a window in its middle.
    const float bx = u * 2.0f, by = v * 3.0f;
    const float fx = bx - std::floor(bx), fy = by - std::floor(by);
    const float joint = smoothstep(0.0f, 0.015f, fx) * smoothstep(0.0f, 0.015f, 1.0f - fx) *
                        smoothstep(0.0f, 0.02f, fy) * smoothstep(0.0f, 0.02f, 1.0f - fy);
    const bool window = fx > 0.22f && fx < 0.78f && fy > 0.25f && fy < 0.72f;
    const float n = fbm_px(px, u, v, 4, 4, seed);
    const float streak = fbm_px(px, u, v * 0.25f, 8, 2, seed + 7u);
    if (window) {
        const bool frame = fx < 0.25f || fx > 0.75f || fy < 0.28f || fy > 0.69f || std::fabs(fx - 0.5f) < 0.012f;
        out = frame ? Rgba{0.22f, 0.22f, 0.21f, 1} : Rgba{0.06f + 0.05f * n, 0.08f + 0.05f * n, 0.1f + 0.06f * n, 1};
        h = frame ? 0.35f : 0.1f;
        return;
    }
    const float k = (0.85f + 0.25f * n) * (0.4f + 0.6f * joint) * (1.0f - 0.2f * smoothstep(0.55f, 0.8f, streak));
    out = scale_rgb(base, k);
    h = 0.5f + 0.3f * joint + 0.1f * n;
}

void _bricks(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const int rows = 16, cols = 8;
    const float fy = v * float(rows);
    const int row = int(std::floor(fy));
    const float fx = u * float(cols) + (row % 2 ? 0.5f : 0.0f);
    const int col = int(std::floor(fx)) % cols;
    const float in_x = fx - std::floor(fx), in_y = fy - float(row);
    const float mortar = smoothstep(0.0f, 0.06f, in_x) * smoothstep(0.0f, 0.06f, 1.0f - in_x) *
                         smoothstep(0.0f, 0.12f, in_y) * smoothstep(0.0f, 0.12f, 1.0f - in_y);
    const float tone = 0.75f + 0.4f * hash_unit(col, row, seed);
    const float n = fbm_px(px, u, v, 8, 3, seed + 1u);
    const Rgba brick = scale_rgb(base, tone * (0.85f + 0.3f * n));
    out = mix(Rgba{0.55f, 0.53f, 0.5f, 1}, brick, mortar);
    h = 0.2f + 0.7f * mortar + 0.1f * n;
}

void _pavers(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const int n_tiles = 4;
    const float fx = u * float(n_tiles), fy = v * float(n_tiles);
    const int tx = int(std::floor(fx)), ty = int(std::floor(fy));
    const float ix = fx - float(tx), iy = fy - float(ty);
    const float gap = smoothstep(0.0f, 0.03f, ix) * smoothstep(0.0f, 0.03f, 1.0f - ix) *
                      smoothstep(0.0f, 0.03f, iy) * smoothstep(0.0f, 0.03f, 1.0f - iy);
    const float tone = 0.85f + 0.25f * hash_unit(tx, ty, seed);
    const float n = fbm_px(px, u, v, 8, 4, seed + 2u);
    const float grit = noise_px(px, u, v, 512, seed + 3u);
    out = scale_rgb(base, tone * (0.85f + 0.25f * n) * (0.92f + 0.1f * grit) * (0.3f + 0.7f * gap));
    h = 0.2f + 0.7f * gap + 0.1f * n;
}

void _soil(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const float n = fbm_px(px, u, v, 4, 5, seed);
    const Cellular leaf = worley_px(px, u, v, 14, seed + 4u);
    const float shape = 1.0f - smoothstep(0.25f, 0.38f, leaf.f1);
    const bool has_leaf = (leaf.id % 3u) != 0u;
    out = scale_rgb(base, 0.7f + 0.5f * n);
    h = n * 0.6f;
    if (has_leaf && shape > 0.0f) {
        const float t = float(leaf.id % 97u) / 97.0f;
        const Rgba leaf_col = mix(Rgba{0.42f, 0.28f, 0.12f, 1}, Rgba{0.3f, 0.32f, 0.12f, 1}, t);
        out = mix(out, leaf_col, shape);
        h = lerp(h, 0.8f, shape);
    }
}

void _bitumen(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const float fy = v * 4.0f;
    const float in_strip = fy - std::floor(fy);
    const float lap = smoothstep(0.0f, 0.04f, in_strip);
    const float grit = noise_px(px, u, v, 1024, seed);
    const float n = fbm_px(px, u, v, 4, 4, seed + 1u);
    out = scale_rgb(base, (0.75f + 0.4f * n) * (0.9f + 0.15f * grit) * (0.6f + 0.4f * lap));
    h = 0.3f * grit + 0.5f * lap * (1.0f - in_strip * 0.5f);
}

void _weave(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const int threads = std::min(64, px / 8);  // a thread at least 8 pixels wide
    const float fx = u * float(threads), fy = v * float(threads);
    const int tx = int(std::floor(fx)), ty = int(std::floor(fy));
    const float ix = fx - float(tx), iy = fy - float(ty);
    const bool warp_over = ((tx + ty) & 1) == 0;
    const float across = warp_over ? std::sin(ix * 3.14159f) : std::sin(iy * 3.14159f);
    const float along = warp_over ? std::sin(iy * 3.14159f) : std::sin(ix * 3.14159f);
    const float n = fbm_px(px, u, v, 4, 3, seed);
    // The thread on top rounds over; where one thread passes under the next the relief is low on
    // both sides of the crossing, so neighbouring cells meet without a step.
    h = 0.5f + 0.4f * across * along * (0.6f + 0.4f * along);
    out = scale_rgb(base, (0.8f + 0.25f * h) * (0.9f + 0.2f * n));
}

void _cardboard(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const float flute = 0.5f + 0.5f * std::sin(u * 3.14159f * 2.0f * 48.0f);
    const float n = fbm_px(px, u, v, 8, 4, seed);
    const float band = (v > 0.42f && v < 0.5f) ? 0.7f : 1.0f;
    const float tape = (u > 0.46f && u < 0.54f) ? 1.08f : 1.0f;
    out = scale_rgb(base, (0.85f + 0.25f * n) * band * tape * (0.96f + 0.04f * flute));
    h = 0.15f * flute + 0.2f * n;
}

void _plastic(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const float n = fbm_px(px, u, v, 8, 3, seed);
    // A few faint flecks in the moulding, each a soft dot a few pixels wide.
    const Cellular fleck = worley_px(px, u, v, 64, seed + 1u, 16);
    const float speck = fleck.id % 11u == 0u ? 1.0f - 0.15f * (1.0f - smoothstep(0.1f, 0.3f, fleck.f1)) : 1.0f;
    out = scale_rgb(base, (0.92f + 0.12f * n) * speck);
    h = 0.1f * n;
}

// A weathering mask in 0..1 (1 = worn through) from noise alone: a large, seed-placed density
// field decides where the wear gathers (so two draws, or two props on different parts of the
// tile, differ in how much and where), domain-warped detail breaks its edge into flakes, and
// runs hang below the worn patches where rain carried the rust down.
float _wear_mask(float u, float v, uint32_t seed, float amount, int px) {
    const float density = fbm_px(px, u, v, 2, 3, seed + 11u);
    const float wu = u + 0.06f * (fbm_px(px, u, v, 4, 3, seed + 12u) - 0.5f);
    const float wv = v + 0.06f * (fbm_px(px, u, v, 4, 3, seed + 13u) - 0.5f);
    const float detail = fbm_px(px, wu, wv, 16, 5, seed + 14u);
    const float field = detail + (density - 0.5f) * 0.8f;  // dense regions wear more, but stay patches
    const float threshold = 0.78f - 0.28f * amount;
    const float patch = smoothstep(threshold, threshold + 0.05f, field);
    // Streaks below: a coarser copy of the mask sampled a little higher up in small steps, so each
    // run is one unbroken line down from its patch (the fine mask in four steps left dotted
    // dashes that read as specks), narrowed to thin columns.
    float run = 0.0f;
    const float cols = fbm_px(px, u, 0.0f, 32, 2, seed + 15u);
    for (int k = 1; k <= 8; ++k) {
        const float up = v - 0.0125f * float(k);
        const float f = fbm_px(px, wu, up, 8, 2, seed + 16u) + (fbm_px(px, u, up, 2, 3, seed + 11u) - 0.5f) * 0.8f;
        run = std::max(run, smoothstep(threshold - 0.04f, threshold + 0.04f, f) * smoothstep(0.45f, 0.7f, cols) * (1.0f - 0.1f * float(k)));
    }
    return std::max(patch, 0.45f * run);
}

void _painted_metal(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const float n = fbm_px(px, u, v, 4, 5, seed);
    const float streak = fbm_px(px, u, v, 16, 2, seed + 5u);
    const float wear = _wear_mask(u, v, seed, 0.2f, px);
    // Worn paint shows primer at the rim of a chip and rust inside it.
    const float core = smoothstep(0.55f, 0.95f, wear);
    const Rgba primer{0.5f, 0.46f, 0.4f, 1};
    const Rgba rust = mix(Rgba{0.36f, 0.17f, 0.07f, 1}, Rgba{0.55f, 0.3f, 0.12f, 1}, fbm_px(px, u, v, 16, 3, seed + 7u));
    const Rgba paint = scale_rgb(base, 0.85f + 0.25f * n - 0.1f * streak);
    out = mix(mix(paint, primer, std::min(wear * 2.0f, 1.0f) * (1.0f - core)), scale_rgb(rust, 0.8f + 0.4f * n), core);
    h = 0.5f - 0.25f * wear - 0.1f * core + 0.1f * n;
}

void _rust(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const float n = fbm_px(px, u, v, 4, 6, seed);
    const Cellular flakes = worley_px(px, u, v, 24, seed + 1u);
    const float flake = smoothstep(0.0f, 0.3f, flakes.f2 - flakes.f1);
    const Rgba dark{0.2f, 0.1f, 0.05f, 1};
    // Scale-flaked heavy rust, with bare dark steel where the scale fell off and bright orange
    // bloom gathering in the wettest places.
    const float bare = _wear_mask(u, v, seed + 20u, 0.2f, px);
    const float bloom = smoothstep(0.62f, 0.8f, fbm_px(px, u, v, 4, 4, seed + 21u));
    out = mix(dark, base, 0.4f + 0.6f * n);
    out = mix(out, Rgba{0.7f, 0.36f, 0.12f, 1}, 0.45f * bloom);
    out = mix(out, Rgba{0.16f, 0.14f, 0.13f, 1}, 0.7f * bare);
    out = scale_rgb(out, 0.8f + 0.25f * flake);
    h = 0.5f * n + 0.3f * flake - 0.2f * bare;
}

void _rubber(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const float tread = 0.5f + 0.5f * std::sin(u * 3.14159f * 2.0f * 24.0f + 3.0f * std::sin(v * 6.2832f * 4.0f));
    const float n = fbm_px(px, u, v, 8, 3, seed);
    out = scale_rgb(base, (0.85f + 0.2f * n) * (0.85f + 0.15f * tread));
    h = 0.6f * tread + 0.1f * n;
}

void _ceramic(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const float n = fbm_px(px, u, v, 4, 4, seed);
    const float rings = 0.5f + 0.5f * std::sin(v * 6.2832f * 12.0f);
    const float glaze_loss = smoothstep(0.62f, 0.7f, fbm_px(px, u, v, 8, 3, seed + 2u));
    out = scale_rgb(base, (0.88f + 0.2f * n) * (0.95f + 0.05f * rings) * (1.0f - 0.15f * glaze_loss));
    h = 0.1f * rings + 0.2f * n;
}

void _leaves(float u, float v, uint32_t seed, const Rgba& base, Rgba& out, float& h, int px) {
    const Cellular c = worley_px(px, u, v, 12, seed);
    const float leaf = smoothstep(0.0f, 0.5f, c.f2 - c.f1);
    const float tone = 0.7f + 0.5f * float(c.id % 101u) / 101.0f;
    const float vein = 1.0f - 0.25f * (1.0f - smoothstep(0.0f, 0.05f, std::fabs(c.f2 - c.f1 - 0.35f)));
    out = scale_rgb(base, tone * (0.3f + 0.7f * leaf) * vein);
    h = leaf;
}

void _grime(float u, float v, uint32_t seed, const Rgba&, Rgba& out, float& h, int px) {
    const float n = fbm_px(px, u, v, 2, 5, seed, 0.55f);
    const float spots = fbm_px(px, u, v, 8, 3, seed + 1u);
    const float dirt = smoothstep(0.35f, 0.75f, n) * 0.7f + 0.3f * smoothstep(0.55f, 0.8f, spots);
    const float k = 1.0f - 0.55f * dirt;
    out = {k, k * 0.98f, k * 0.95f, 1.0f};
    h = dirt;
}

PixelFn _fn(Pattern p) {
    switch (p) {
        case Pattern::Planks: return _planks;
        case Pattern::Concrete: return _concrete;
        case Pattern::Panels: return _panels;
        case Pattern::Bricks: return _bricks;
        case Pattern::Pavers: return _pavers;
        case Pattern::Soil: return _soil;
        case Pattern::Bitumen: return _bitumen;
        case Pattern::Weave: return _weave;
        case Pattern::Cardboard: return _cardboard;
        case Pattern::Plastic: return _plastic;
        case Pattern::PaintedMetal: return _painted_metal;
        case Pattern::Rust: return _rust;
        case Pattern::Rubber: return _rubber;
        case Pattern::Ceramic: return _ceramic;
        case Pattern::Leaves: return _leaves;
        case Pattern::Grime: return _grime;
    }
    return _plastic;
}

}  // namespace

TexMaps make_pattern(Pattern p, int size, uint32_t seed, Rgba base) {
    TexMaps m{Canvas(size, size), Field(size, size)};
    const PixelFn fn = _fn(p);
    // Small pictures (a prop's texture, an atlas cell) are drawn at 2 x 2 points a pixel and
    // averaged, so the sharp edges of chips, joints and threads are filtered, not stair-stepped;
    // large ones have those edges several pixels wide already.
    const int ss = size <= 512 ? 2 : 1;
    const float w = 1.0f / float(ss * ss);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgba sum{0, 0, 0, 0};
            float hsum = 0.0f;
            for (int j = 0; j < ss; ++j)
                for (int i = 0; i < ss; ++i) {
                    Rgba c;
                    float h = 0.0f;
                    fn((float(x) + (float(i) + 0.5f) / float(ss)) / float(size), (float(y) + (float(j) + 0.5f) / float(ss)) / float(size),
                       seed, base, c, h, size);
                    sum.r += c.r * w, sum.g += c.g * w, sum.b += c.b * w;
                    hsum += h * w;
                }
            sum.a = 1.0f;
            m.albedo.set(x, y, sum);
            m.height.at(x, y) = hsum;
        }
    return m;
}

}  // namespace texgen
