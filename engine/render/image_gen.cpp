/*
 * Computes images on the CPU from a colour ramp or from random feature points. Gradient sorts its
 * stops as they are added, and sample depends on that order. The linear and radial gradients each
 * give fill_rgba a function from pixel centre to colour, while the look-up table samples the ramp
 * directly so that it includes both ends. The noise adds its octaves up in float buffers and
 * writes pixels only after the final range is known.
 */
#include "engine/render/image_gen.h"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.h"

namespace engine {

// Goes through add_stop, so the list may be in any order.
Gradient::Gradient(std::initializer_list<Stop> stops) {
    for (const Stop& s : stops) add_stop(s.offset, s.color);
}

void Gradient::add_stop(float offset, Color color) {
    if (!std::isfinite(offset)) return;
    // upper_bound puts a stop after those with the same offset, so two stops at 0.5 make a hard
    // edge in the order they were added. A NaN would break the sorting, hence the check above.
    const auto at = std::upper_bound(_stops.begin(), _stops.end(), offset,
                                     [](float o, const Stop& s) { return o < s.offset; });
    _stops.insert(at, Stop{offset, color});
}

Color Gradient::sample(float t) const {
    if (_stops.empty()) return Color(0, 0, 0, 0);
    // A t that is not finite, plus infinity included, reads the first colour.
    if (!std::isfinite(t) || t <= _stops.front().offset) return _stops.front().color;
    if (t >= _stops.back().offset) return _stops.back().color;
    // Finds the first stop at or after t. With stops at 0, 0.5, 0.5 and 1, t = 0.5 gives the first
    // of the middle pair, and anything just above starts from the second.
    for (size_t i = 1; i < _stops.size(); ++i) {
        const Stop& b = _stops[i];
        if (t > b.offset) continue;
        const Stop& a = _stops[i - 1];
        const float span = b.offset - a.offset;
        return span > 0.0f ? a.color.lerp(b.color, (t - a.offset) / span) : b.color;
    }
    return _stops.back().color;
}

namespace {

template <class F>
Image fill_rgba(int width, int height, F colour_at) {
    Image img(width, height, ImageFormat::RGBA8);
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x) {
            // Samples at pixel centres: a width of 4 gives 0.125, 0.375, 0.625 and 0.875, never
            // exactly 0 or 1.
            const Vector2 uv((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height));
            img.set_pixel(x, y, colour_at(uv));
        }
    return img;
}

}  // namespace

Image make_linear_gradient(int width, int height, const Gradient& g, Vector2 from, Vector2 to) {
    const Vector2 d = to - from;
    const float len2 = glm::dot(d, d);
    return fill_rgba(width, height, [&](Vector2 uv) {
        // Dividing by the squared length gives 0 at from and 1 at to. If the two points coincide,
        // every pixel takes position 0.
        const float t = len2 > 0.0f ? glm::dot(uv - from, d) / len2 : 0.0f;
        return g.sample(t);
    });
}

Image make_radial_gradient(int width, int height, const Gradient& g, Vector2 centre, float radius) {
    // A radius of 0 or less becomes tiny instead of dividing by zero, so any pixel off the centre
    // lands far out on the ramp.
    const float r = radius > 0.0f ? radius : 1e-6f;
    return fill_rgba(width, height, [&](Vector2 uv) { return g.sample(glm::length(uv - centre) / r); });
}

Image make_gradient_lut(int width, const Gradient& g) {
    Image img(width, 1, ImageFormat::RGBA8);
    // Dividing by width - 1 reaches both ends: width 5 samples 0, 0.25, 0.5, 0.75 and 1. A single
    // pixel reads offset 0.
    for (int x = 0; x < img.get_width(); ++x) img.set_pixel(x, 0, g.sample(width > 1 ? float(x) / float(width - 1) : 0.0f));
    return img;
}

Image make_cellular_noise(int width, int height, const CellularNoiseParams& p) {
    Image img(width, height, ImageFormat::RF);
    if (img.is_empty()) return img;
    const int octaves = std::clamp(p.octaves, 1, 8);
    std::vector<float> sum(size_t(width) * size_t(height), 0.0f);
    // One generator serves all octaves, so each draws new points.
    Rng rng(p.seed);
    float amplitude = 1.0f;
    int cells = std::clamp(p.cells, 1, 256);
    for (int o = 0; o < octaves; ++o) {
        // One feature point per cell, in cell units.
        std::vector<Vector2> points(size_t(cells) * size_t(cells));
        for (Vector2& pt : points) pt = Vector2(float(rng.randf()), float(rng.randf()));
        std::vector<float> dist(sum.size());
        float lo = 1e9f, hi = -1e9f;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Vector2 q((float(x) + 0.5f) / float(width) * float(cells), (float(y) + 0.5f) / float(height) * float(cells));
                const int cx = int(q.x), cy = int(q.y);
                float best = 1e9f;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        // Wraps only the look-up, adding cells because % keeps the minus sign:
                        // with 8 cells, column -1 reads column 7. The point's position keeps the
                        // unwrapped nx and ny, so distances stay right across the border and the
                        // image tiles.
                        const int wx = ((nx % cells) + cells) % cells, wy = ((ny % cells) + cells) % cells;
                        const Vector2 f = Vector2(float(nx), float(ny)) + points[size_t(wy * cells + wx)];
                        best = std::min(best, glm::length(q - f));
                    }
                dist[size_t(y * width + x)] = best;
                lo = std::min(lo, best);
                hi = std::max(hi, best);
            }
        const float span = hi > lo ? hi - lo : 1.0f;
        // Each octave is stretched to 0..1 before weighting, so its share depends on the amplitude
        // alone. A flat octave adds 0.
        for (size_t i = 0; i < sum.size(); ++i) sum[i] += amplitude * (dist[i] - lo) / span;
        amplitude *= p.gain;
        // The cap limits the point table: a start of 256 gives 512 for the second octave and all
        // later ones.
        cells = std::min(cells * 2, 512);
    }
    float lo = 1e9f, hi = -1e9f;
    for (float v : sum) lo = std::min(lo, v), hi = std::max(hi, v);
    // With gain 0.5, three octaves can add up to 1.75, so the sum is normalised again. Inverting
    // afterwards stays within 0..1.
    const float span = hi > lo ? hi - lo : 1.0f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float v = (sum[size_t(y * width + x)] - lo) / span;
            if (p.invert) v = 1.0f - v;
            img.set_pixel(x, y, Color(v, v, v, 1.0f));
        }
    return img;
}

}  // namespace engine
