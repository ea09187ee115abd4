#include "tools/towngen/surfaces.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/core/hash.h"
#include "tools/texgen/noise.h"
#include "tools/texgen/patterns.h"

namespace towngen {

using texgen::Canvas;
using texgen::Pattern;
using texgen::Rgba;

namespace {

constexpr int TILE_PX = 256;  // one 4 m tile

enum class Finish : uint8_t { Brick, Render, Concrete, Stone, Tile, Coping, Tar, Gravel };

struct SurfaceDef {
    const char* material;
    Finish finish;
    Rgba base;
};

// The wall colours live here, in the pictures; the materials' own colour is white.
const SurfaceDef SURFACES[] = {
    {"brick_red", Finish::Brick, {0.55f, 0.30f, 0.22f, 1}},     {"brick_dark", Finish::Brick, {0.40f, 0.24f, 0.18f, 1}},
    {"plaster_ochre", Finish::Render, {0.78f, 0.66f, 0.45f, 1}}, {"plaster_teal", Finish::Render, {0.45f, 0.60f, 0.58f, 1}},
    {"render_blue", Finish::Render, {0.40f, 0.50f, 0.65f, 1}},  {"concrete_grey", Finish::Concrete, {0.55f, 0.56f, 0.56f, 1}},
    {"stone_sand", Finish::Stone, {0.70f, 0.65f, 0.55f, 1}},    {"tile_white", Finish::Tile, {0.85f, 0.87f, 0.86f, 1}},
    {"coping_stone", Finish::Coping, {0.62f, 0.61f, 0.58f, 1}}, {"roof_tar", Finish::Tar, {0.25f, 0.25f, 0.26f, 1}},
    {"roof_gravel", Finish::Gravel, {0.35f, 0.34f, 0.32f, 1}},
};

const SurfaceDef* _find(const std::string& material) {
    for (const SurfaceDef& d : SURFACES)
        if (material == d.material) return &d;
    return nullptr;
}

// A pattern tiled `n` times across a square of `px` pixels.
Canvas _tiled(Pattern p, int px, int n, uint32_t seed, Rgba base) {
    const int cell = px / n;
    const texgen::TexMaps m = texgen::make_pattern(p, cell, seed, base);
    Canvas c(cell * n, cell * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) c.paste(m.albedo, i * cell, j * cell);
    return c;
}

// Weathering over a tile: broad dirt, rain streaks running down from the top of the tile's
// wall, and salt bloom in patches.
void _weather(Canvas& c, uint32_t seed, float amount) {
    const int w = c.width(), h = c.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
            const float dirt = texgen::smoothstep(0.4f, 0.8f, texgen::fbm(u, v, 2, 5, seed, 0.55f));
            const float streak = texgen::smoothstep(0.55f, 0.8f, texgen::fbm(u, v * 0.08f, 32, 3, seed + 1u)) *
                                 (0.6f + 0.4f * texgen::fbm(u, v, 4, 2, seed + 2u));
            const float salt = texgen::smoothstep(0.68f, 0.82f, texgen::fbm(u, v, 4, 4, seed + 3u));
            Rgba p = c.get(x, y);
            p = texgen::scale_rgb(p, 1.0f - amount * (0.28f * dirt + 0.22f * streak));
            p = texgen::mix(p, Rgba{0.82f, 0.82f, 0.78f, 1}, amount * 0.25f * salt);
            c.set(x, y, p);
        }
}

Canvas _surface_picture(const SurfaceDef& d) {
    const uint32_t seed = engine::hash32(d.material);
    Canvas c;
    switch (d.finish) {
        case Finish::Brick: c = _tiled(Pattern::Bricks, TILE_PX, 2, seed, d.base); break;
        case Finish::Render: {
            // Render over brick: where it has fallen away the brick shows, rimmed darker.
            c = _tiled(Pattern::Concrete, TILE_PX, 1, seed, d.base);
            const Canvas brick = _tiled(Pattern::Bricks, TILE_PX, 2, seed + 7u, {0.5f, 0.3f, 0.23f, 1});
            for (int y = 0; y < c.height(); ++y)
                for (int x = 0; x < c.width(); ++x) {
                    const float u = (float(x) + 0.5f) / float(c.width()), v = (float(y) + 0.5f) / float(c.height());
                    // A few large patches with ragged edges, rather than a spot in every tile.
                    const float f = texgen::fbm(u, v, 2, 5, seed + 9u) + 0.07f * (texgen::fbm(u, v, 24, 3, seed + 10u) - 0.5f);
                    const float bare = texgen::smoothstep(0.8f, 0.81f, f), rim = texgen::smoothstep(0.775f, 0.8f, f) - bare;
                    Rgba p = texgen::mix(c.get(x, y), texgen::mix(brick.get(x, y), c.get(x, y), 0.15f), bare);
                    c.set(x, y, texgen::scale_rgb(p, 1.0f - 0.3f * std::max(rim, 0.0f)));
                }
            break;
        }
        case Finish::Concrete: {
            // Painted concrete with the formwork's joints every metre.
            c = _tiled(Pattern::Concrete, TILE_PX, 2, seed, d.base);
            for (int y = 0; y < c.height(); ++y) {
                const float joint = std::fmod(float(y) / float(c.height()) * 4.0f, 1.0f);
                if (joint < 0.012f)
                    for (int x = 0; x < c.width(); ++x) c.set(x, y, texgen::scale_rgb(c.get(x, y), 0.72f));
            }
            break;
        }
        case Finish::Stone: c = _tiled(Pattern::Pavers, TILE_PX, 2, seed, d.base); break;
        case Finish::Tile: c = _tiled(Pattern::Pavers, TILE_PX, 8, seed, d.base); break;
        case Finish::Coping: c = _tiled(Pattern::Concrete, TILE_PX, 2, seed, d.base); break;
        case Finish::Tar: c = _tiled(Pattern::Bitumen, TILE_PX, 2, seed, d.base); break;
        case Finish::Gravel: {
            // Loose stones of mixed tone over a broad mottling, drawn once over the whole tile.
            // Four copies of a metre of concrete each carried that metre's one dark stain and its
            // big pores, a grid of dark dots a metre apart over every gravel deck.
            c = Canvas(TILE_PX, TILE_PX);
            for (int y = 0; y < TILE_PX; ++y)
                for (int x = 0; x < TILE_PX; ++x) {
                    const float u = (float(x) + 0.5f) / float(TILE_PX), v = (float(y) + 0.5f) / float(TILE_PX);
                    const float broad = texgen::fbm(u, v, 4, 4, seed);
                    const float stone = texgen::hash_unit(x / 2, y / 2, seed + 1u);
                    const float grit = texgen::hash_unit(x, y, seed + 2u);
                    c.set(x, y, texgen::scale_rgb(d.base, (0.82f + 0.3f * broad) * (0.8f + 0.28f * stone) * (0.94f + 0.1f * grit)));
                }
            break;
        }
    }
    const bool wall = d.finish != Finish::Tar && d.finish != Finish::Gravel;
    _weather(c, seed + 100u, wall ? 1.0f : 0.5f);
    return c;
}

engine::Image _image(const Canvas& c) {
    return engine::Image(c.width(), c.height(), engine::ImageFormat::RGB8, c.to_bytes(3));
}

Canvas _far_facade(const SurfaceDef* wall) {
    const Rgba base = wall ? wall->base : Rgba{0.6f, 0.6f, 0.58f, 1};
    const uint32_t seed = engine::hash32(std::string("far_") + (wall ? wall->material : "wall"));
    constexpr int CELL_W = 64, CELL_H = 59;  // a 3.4 m bay by a storey of about 3.15 m
    const int w = CELL_W * FAR_FACADE_BAYS, h = CELL_H * FAR_FACADE_STOREYS;
    Canvas c(w, h);
    const Rgba frame{0.86f, 0.84f, 0.78f, 1};
    const Rgba curtains[3] = {{0.62f, 0.5f, 0.36f, 1}, {0.42f, 0.46f, 0.52f, 1}, {0.7f, 0.64f, 0.55f, 1}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
            const int bay = x / CELL_W, storey = y / CELL_H;
            // Within the cell: across 0..3.4 m, up 0..3.15 m from the storey's floor (v grows down).
            const float cx = (float(x % CELL_W) + 0.5f) / float(CELL_W) * 3.4f;
            const float cy = (1.0f - (float(y % CELL_H) + 0.5f) / float(CELL_H)) * 3.15f;
            const float n = texgen::fbm(u, v, 8, 4, seed);
            Rgba p = texgen::scale_rgb(base, 0.8f + 0.3f * n);
            const float x0 = 1.7f - 0.65f, x1 = 1.7f + 0.65f, y0 = 0.95f, y1 = 2.45f;
            const bool in_frame = cx > x0 - 0.08f && cx < x1 + 0.08f && cy > y0 - 0.1f && cy < y1 + 0.08f;
            if (in_frame) {
                p = frame;
                if (cx > x0 && cx < x1 && cy > y0 && cy < y1 && std::abs(cx - 1.7f) > 0.03f) {
                    // Glass: the sky mirrored, lighter towards the top of the pane.
                    const float t = (cy - y0) / (y1 - y0);
                    p = texgen::mix(Rgba{0.12f, 0.15f, 0.19f, 1}, Rgba{0.5f, 0.58f, 0.66f, 1}, 0.25f + 0.55f * t);
                    const float r = texgen::hash_unit(bay, storey, seed + 1u);
                    if (r < 0.3f && cx < 1.7f) p = curtains[int(r * 10.0f) % 3];  // a drawn curtain
                    else if (r > 0.93f) p = Rgba{0.85f, 0.66f, 0.35f, 1};     // a lit room
                }
            } else if (cy > y0 - 0.16f && cy < y0 - 0.1f && cx > x0 - 0.14f && cx < x1 + 0.14f) {
                p = texgen::scale_rgb(frame, 0.9f);  // the sill
            }
            c.set(x, y, p);
        }
    _weather(c, seed + 2u, 0.8f);
    return c;
}

std::mutex _cache_mutex;

}  // namespace

std::shared_ptr<engine::Texture> surface_texture(const std::string& material) {
    static std::map<std::string, std::shared_ptr<engine::Texture>> cache;
    const std::lock_guard<std::mutex> lock(_cache_mutex);
    if (auto it = cache.find(material); it != cache.end()) return it->second;
    const SurfaceDef* d = _find(material);
    std::shared_ptr<engine::Texture> t = d ? engine::Texture::from_image(_image(_surface_picture(*d))) : nullptr;
    return cache[material] = t;
}

std::shared_ptr<engine::Texture> far_facade_texture(const std::string& wall_material) {
    static std::map<std::string, std::shared_ptr<engine::Texture>> cache;
    const std::lock_guard<std::mutex> lock(_cache_mutex);
    if (auto it = cache.find(wall_material); it != cache.end()) return it->second;
    return cache[wall_material] = engine::Texture::from_image(_image(_far_facade(_find(wall_material))));
}

std::vector<double> wall_shade_breaks(double top) {
    std::vector<double> b = {WET_TOP,        TIDE_LINE - 0.12, TIDE_LINE, TIDE_LINE + 0.08,
                             OLD_MARK - 0.05, OLD_MARK,         OLD_MARK + 0.05};
    b.erase(std::remove_if(b.begin(), b.end(), [top](double y) { return y >= top - 1.6; }), b.end());
    b.push_back(top - 1.5);
    return b;
}

engine::Color wall_shade(double y, double top) {
    // Piecewise linear between the breaks, so the model's vertex colours draw it exactly.
    auto ramp = [](double x, double x0, double x1, double a, double b) {
        return a + (b - a) * std::clamp((x - x0) / (x1 - x0), 0.0, 1.0);
    };
    double k = 1.0;
    if (y < WET_TOP) k = 0.62;
    else if (y < TIDE_LINE - 0.12) k = ramp(y, WET_TOP, TIDE_LINE - 0.12, 0.62, 0.8);
    else if (y < TIDE_LINE) k = ramp(y, TIDE_LINE - 0.12, TIDE_LINE, 0.8, 0.5);
    else if (y < TIDE_LINE + 0.08) k = ramp(y, TIDE_LINE, TIDE_LINE + 0.08, 0.5, 1.0);
    else if (y > OLD_MARK - 0.05 && y < OLD_MARK + 0.05) k = 1.0 - 0.12 * (1.0 - std::abs(y - OLD_MARK) / 0.05);
    // Grime gathers in the last metre and a half under the cornice, where the rain runs off.
    if (y > top - 1.5) k *= ramp(y, top - 1.5, top, 1.0, 0.78);
    // Below the tide the wall is green-grey with weed and silt; above, neutral.
    const double wet = std::clamp((TIDE_LINE - y) / 1.5, 0.0, 1.0);
    return engine::Color(float(k * (1.0 - 0.08 * wet)), float(k), float(k * (1.0 - 0.12 * wet)), 1.0f);
}

}  // namespace towngen
