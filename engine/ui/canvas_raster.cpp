/*
 * Draws a canvas draw list into an RGBA8 image on the CPU. Commands run in list order, so later
 * ones blend over earlier ones. A command's clip rect narrows the pixel range, and its indices are
 * read three at a time as triangles. A pixel whose centre lies in the triangle gets the
 * interpolated vertex colour, multiplied by a texel from sample() when there is a texture, and is
 * then blended straight into the target's bytes.
 */
#include "engine/ui/canvas_raster.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

struct Texel {
    float r, g, b, a;
};

Texel sample(const Image* img, Vector2 uv) {
    if (!img || img->is_empty()) return {1, 1, 1, 1};
    const float x = std::clamp(uv.x * static_cast<float>(img->get_width()) - 0.5f, 0.0f, static_cast<float>(img->get_width() - 1));
    const float y = std::clamp(uv.y * static_cast<float>(img->get_height()) - 0.5f, 0.0f, static_cast<float>(img->get_height() - 1));
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, img->get_width() - 1);
    const int y1 = std::min(y0 + 1, img->get_height() - 1);
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const Color a = img->get_pixel(x0, y0), b = img->get_pixel(x1, y0), c = img->get_pixel(x0, y1), d = img->get_pixel(x1, y1);
    auto mix = [&](float p, float q, float r, float s) { return (p * (1 - fx) + q * fx) * (1 - fy) + (r * (1 - fx) + s * fx) * fy; };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

}  // namespace

bool rasterize_canvas(const CanvasDrawList& list, Image& target) {
    if (target.get_format() != ImageFormat::RGBA8) return false;
    const int w = target.get_width();
    const int h = target.get_height();
    std::vector<uint8_t>& px = target.data_mut();
    for (const CanvasCommand& cmd : list.commands) {
        if (cmd.shader) continue;  // custom shaders run on the GPU only
        const Image* tex = cmd.texture ? cmd.texture->image.get() : nullptr;
        float cx0 = 0, cy0 = 0, cx1 = static_cast<float>(w), cy1 = static_cast<float>(h);
        if (cmd.clip) {
            // Whole pixels the clip rect touches, as the GL scissor does.
            cx0 = std::max(cx0, std::floor(cmd.clip_rect.position.x));
            cy0 = std::max(cy0, std::floor(cmd.clip_rect.position.y));
            cx1 = std::min(cx1, std::ceil(cmd.clip_rect.end().x));
            cy1 = std::min(cy1, std::ceil(cmd.clip_rect.end().y));
        }
        for (uint32_t t = 0; t + 2 < cmd.index_count; t += 3) {
            const CanvasVertex& A = list.vertices[list.indices[cmd.index_offset + t]];
            const CanvasVertex& B = list.vertices[list.indices[cmd.index_offset + t + 1]];
            const CanvasVertex& C = list.vertices[list.indices[cmd.index_offset + t + 2]];
            const float area = (B.pos.x - A.pos.x) * (C.pos.y - A.pos.y) - (B.pos.y - A.pos.y) * (C.pos.x - A.pos.x);
            // A triangle with almost no area covers nothing worth drawing, and the weights below
            // divide by the area.
            if (std::fabs(area) < 1e-8f) continue;
            // Pixel bounds of the triangle cut to the clip, end exclusive. A triangle wholly right
            // of the clip gives x0 == x1 == cx1, so the loop body never runs.
            const int x0 = std::max(static_cast<int>(std::floor(std::min({A.pos.x, B.pos.x, C.pos.x, cx1}))), static_cast<int>(cx0));
            const int x1 = std::min(static_cast<int>(std::ceil(std::max({A.pos.x, B.pos.x, C.pos.x, cx0}))), static_cast<int>(cx1));
            const int y0 = std::max(static_cast<int>(std::floor(std::min({A.pos.y, B.pos.y, C.pos.y, cy1}))), static_cast<int>(cy0));
            const int y1 = std::min(static_cast<int>(std::ceil(std::max({A.pos.y, B.pos.y, C.pos.y, cy0}))), static_cast<int>(cy1));
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const Vector2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                    // Barycentric weights taken at the pixel centre. Dividing by the signed area
                    // makes them positive inside for both windings, so triangles need no fixed
                    // vertex order.
                    const float wa = ((B.pos.x - p.x) * (C.pos.y - p.y) - (B.pos.y - p.y) * (C.pos.x - p.x)) / area;
                    const float wb = ((C.pos.x - p.x) * (A.pos.y - p.y) - (C.pos.y - p.y) * (A.pos.x - p.x)) / area;
                    const float wc = 1.0f - wa - wb;
                    if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
                    Color c(A.color.r * wa + B.color.r * wb + C.color.r * wc, A.color.g * wa + B.color.g * wb + C.color.g * wc,
                            A.color.b * wa + B.color.b * wb + C.color.b * wc, A.color.a * wa + B.color.a * wb + C.color.a * wc);
                    if (tex) {
                        const Texel s = sample(tex, A.uv * wa + B.uv * wb + C.uv * wc);
                        c = {c.r * s.r, c.g * s.g, c.b * s.b, c.a * s.a};
                    }
                    const float a = std::clamp(c.a, 0.0f, 1.0f);
                    if (a <= 0.0f) continue;
                    uint8_t* d = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
                    // Source-over with a colour that is not premultiplied. White at a = 0.5 over a
                    // 0 byte gives 127.5, stored as 128. The target's own alpha plays no part in
                    // the colour channels.
                    auto blend = [&](uint8_t& dst, float src) {
                        const float v = std::clamp(src, 0.0f, 1.0f) * a + (static_cast<float>(dst) / 255.0f) * (1.0f - a);
                        dst = static_cast<uint8_t>(std::lround(v * 255.0f));
                    };
                    blend(d[0], c.r);
                    blend(d[1], c.g);
                    blend(d[2], c.b);
                    // Coverage accumulates: an opaque target stays at 255, while a = 0.5 over
                    // alpha 0 stores 128.
                    d[3] = static_cast<uint8_t>(std::lround(std::min(1.0f, a + static_cast<float>(d[3]) / 255.0f * (1.0f - a)) * 255.0f));
                }
            }
        }
    }
    return true;
}

}  // namespace engine
