/*
 * Carries pictures from drawing to file bytes: a float RGBA canvas is painted, blended, resampled
 * and encoded, while one-channel fields hold heights and text coverage. Colour is stored without
 * alpha multiplied in, so blending and shrinking weight it by alpha and divide afterwards. Heights
 * become a canvas through normal_from_height. For text, find_font gives a path that render_text
 * can turn into a coverage field, and draw_text blends that field onto a canvas.
 */
#include "tools/texgen/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <stb_image_write.h>

#include "tools/common/png_writer.h"
#include "tools/texgen/noise.h"

namespace texgen {

// t is not clamped, so values outside 0 to 1 extrapolate.
Rgba mix(const Rgba& a, const Rgba& b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// Results may pass 1; the clamp comes only when to_bytes quantises them.
Rgba scale_rgb(const Rgba& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// The size of _px is read from _w and _h, so the class must declare those two before it.
Canvas::Canvas(int width, int height, Rgba fill)
    : _w(std::max(0, width)), _h(std::max(0, height)), _px(size_t(_w) * size_t(_h), fill) {}

Rgba Canvas::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return {0, 0, 0, 0};
    return _px[size_t(y) * size_t(_w) + size_t(x)];
}

void Canvas::set(int x, int y, const Rgba& c) {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    _px[size_t(y) * size_t(_w) + size_t(x)] = c;
}

// Adding the size after the first remainder brings negatives into range: -1 on a width of 8 gives
// 7. The canvas must not be empty, as the remainder divides by its size.
Rgba& Canvas::at_wrap(int x, int y) {
    x = ((x % _w) + _w) % _w;
    y = ((y % _h) + _h) % _h;
    return _px[size_t(y) * size_t(_w) + size_t(x)];
}

void Canvas::blend(int x, int y, const Rgba& c, float cover) {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    const float a = clamp01(c.a * cover);
    if (a <= 0.0f) return;
    Rgba& d = _px[size_t(y) * size_t(_w) + size_t(x)];
    // Source-over blending: the old pixel counts only for the share the new one leaves uncovered.
    // An opaque colour at cover 0.5 over an opaque pixel gives alpha 1 and the average colour;
    // over a transparent pixel it keeps its own colour with alpha 0.5.
    const float out_a = a + d.a * (1.0f - a);
    if (out_a <= 0.0f) return;
    d.r = (c.r * a + d.r * d.a * (1.0f - a)) / out_a;
    d.g = (c.g * a + d.g * d.a * (1.0f - a)) / out_a;
    d.b = (c.b * a + d.b * d.a * (1.0f - a)) / out_a;
    d.a = out_a;
}

// Replaces pixels, alpha included, rather than blending; set drops whatever falls outside.
void Canvas::paste(const Canvas& src, int x, int y) {
    for (int j = 0; j < src.height(); ++j)
        for (int i = 0; i < src.width(); ++i) set(x + i, y + j, src.get(i, j));
}

Canvas Canvas::resized(int width, int height) const {
    Canvas out(width, height);
    if (_w == 0 || _h == 0 || width <= 0 || height <= 0) return out;
    const float sx = float(_w) / float(width), sy = float(_h) / float(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgba acc{0, 0, 0, 0};
            // If either axis shrinks, source pixels are averaged over a box; otherwise four
            // neighbours are interpolated.
            if (sx > 1.0f || sy > 1.0f) {
                // From 10 to 4 pixels, sx is 2.5 and output pixel 1 averages source pixels 2 to 4.
                // The lower limit of x0 + 1 keeps the box from being empty on an axis that grows.
                const int x0 = int(float(x) * sx), x1 = std::max(x0 + 1, int(float(x + 1) * sx));
                const int y0 = int(float(y) * sy), y1 = std::max(y0 + 1, int(float(y + 1) * sy));
                int n = 0;
                for (int j = y0; j < y1 && j < _h; ++j)
                    for (int i = x0; i < x1 && i < _w; ++i, ++n) {
                        const Rgba& p = _px[size_t(j) * size_t(_w) + size_t(i)];
                        // Weighting by alpha keeps the hidden colour of transparent pixels from
                        // bleeding into the edges.
                        acc.r += p.r * p.a, acc.g += p.g * p.a, acc.b += p.b * p.a, acc.a += p.a;
                    }
                if (acc.a > 0.0f) acc.r /= acc.a, acc.g /= acc.a, acc.b /= acc.a;
                acc.a /= float(std::max(n, 1));
            } else {
                // The half-pixel shifts line up pixel centres. Going from 2 to 4 pixels, x = 0
                // maps to -0.25, and the clamp below turns column -1 into 0.
                const float fx = (float(x) + 0.5f) * sx - 0.5f, fy = (float(y) + 0.5f) * sy - 0.5f;
                const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
                const float tx = fx - float(ix), ty = fy - float(iy);
                auto g = [&](int i, int j) { return get(std::clamp(i, 0, _w - 1), std::clamp(j, 0, _h - 1)); };
                acc = mix(mix(g(ix, iy), g(ix + 1, iy), tx), mix(g(ix, iy + 1), g(ix + 1, iy + 1), tx), ty);
            }
            out.set(x, y, acc);
        }
    return out;
}

// channels must be 1 to 4, the entries of c; a single channel is taken from red.
std::vector<uint8_t> Canvas::to_bytes(int channels) const {
    std::vector<uint8_t> out(_px.size() * size_t(channels));
    // Clamping comes before the cast, since a value such as 1.2 would otherwise wrap round in a
    // byte.
    auto q = [](float f) { return uint8_t(std::lround(clamp01(f) * 255.0f)); };
    for (size_t i = 0; i < _px.size(); ++i) {
        const Rgba& p = _px[i];
        const float c[4] = {p.r, p.g, p.b, p.a};
        for (int k = 0; k < channels; ++k) out[i * size_t(channels) + size_t(k)] = q(channels == 1 ? c[0] : c[k]);
    }
    return out;
}

std::vector<uint8_t> Canvas::encode_png(int channels) const {
    return tools::encode_png(_w, _h, channels, to_bytes(channels));
}

namespace {

// The image writer may deliver its output in several chunks, so each is added at the end of the
// vector passed as ctx.
void _append(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

std::vector<uint8_t> Canvas::encode_jpg(int quality) const {
    std::vector<uint8_t> out;
    const std::vector<uint8_t> rgb = to_bytes(3);
    // An empty canvas yields no bytes, which run_jobs counts as a failure when a job returns them.
    if (_w > 0 && _h > 0) stbi_write_jpg_to_func(_append, &out, _w, _h, 3, rgb.data(), quality);
    return out;
}

std::vector<uint8_t> Canvas::encode_hdr() const {
    std::vector<uint8_t> out;
    std::vector<float> rgb(_px.size() * 3);
    for (size_t i = 0; i < _px.size(); ++i) {
        // Only negatives are cut; values above 1 are kept, unlike in to_bytes. Alpha is dropped.
        rgb[i * 3 + 0] = std::max(0.0f, _px[i].r);
        rgb[i * 3 + 1] = std::max(0.0f, _px[i].g);
        rgb[i * 3 + 2] = std::max(0.0f, _px[i].b);
    }
    if (_w > 0 && _h > 0) stbi_write_hdr_to_func(_append, &out, _w, _h, 3, rgb.data());
    return out;
}

void Field::normalise() {
    if (v.empty()) return;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    // lo and hi point into v, which the loop overwrites, so their values are copied first. A flat
    // field becomes 0.5 instead of dividing by zero.
    const float a = *lo, span = *hi - *lo;
    for (float& x : v) x = span > 1e-9f ? (x - a) / span : 0.5f;
}

Canvas normal_from_height(const Field& height, float strength) {
    Canvas out(height.w, height.h);
    for (int y = 0; y < height.h; ++y)
        for (int x = 0; x < height.w; ++x) {
            // Texture v runs down the rows, so the slope along +v (image down) is flipped for +y.
            const float dx = (height.at(x + 1, y) - height.at(x - 1, y)) * 0.5f * strength;
            // Border pixels ask for row -1 or row h, so Field::at has to accept coordinates
            // outside the field.
            const float dy = (height.at(x, y + 1) - height.at(x, y - 1)) * 0.5f * strength;
            float nx = -dx, ny = dy, nz = 1.0f;
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= len, ny /= len, nz /= len;
            // Maps each component from -1..1 to 0..1, so flat ground is stored as (0.5, 0.5, 1).
            out.set(x, y, {nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, nz * 0.5f + 0.5f, 1.0f});
        }
    return out;
}

// Averages along rows, then along columns of that result, which equals a square box average.
// Radius 2 costs 10 reads a pixel instead of 25.
Field blur(const Field& f, int radius) {
    if (radius <= 0) return f;
    Field tmp(f.w, f.h), out(f.w, f.h);
    const float k = 1.0f / float(2 * radius + 1);
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            float s = 0.0f;
            for (int i = -radius; i <= radius; ++i) s += f.at(x + i, y);
            tmp.at(x, y) = s * k;
        }
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            float s = 0.0f;
            for (int i = -radius; i <= radius; ++i) s += tmp.at(x, y + i);
            out.at(x, y) = s * k;
        }
    return out;
}

Field render_text(const std::string& font_file, const std::string& text, int pixel_size, int pad) {
    FT_Library lib = nullptr;
    // FreeType calls return zero on success, so a non-zero result takes the failure path.
    if (FT_Init_FreeType(&lib)) return {};
    FT_Face face = nullptr;
    if (FT_New_Face(lib, font_file.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        return {};
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(4, pixel_size)));
    // Decode UTF-8 into code points.
    std::vector<uint32_t> cps;
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = uint8_t(text[i]);
        uint32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The mask strips the length marker from the lead byte. For the bytes C3 A9, extra is 1,
        // the lead leaves 3, and (3 << 6) | 0x29 gives 0xE9. A sequence cut off by the end of the
        // text just stops early.
        if (extra) cp = c & (0x3Fu >> extra);
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i) cp = (cp << 6) | (uint8_t(text[i]) & 0x3Fu);
        cps.push_back(cp);
    }
    // FreeType metrics are in 1/64 pixel, hence the shift by 6. The descender is negative below
    // the baseline, so its sign is flipped.
    const int ascent = int(face->size->metrics.ascender >> 6);
    const int descent = int(-(face->size->metrics.descender >> 6));
    int pen = 0;
    // This first pass only adds up advances to size the field. Characters that fail to load are
    // skipped here and in the drawing pass.
    for (uint32_t cp : cps)
        if (!FT_Load_Char(face, cp, FT_LOAD_DEFAULT)) pen += int(face->glyph->advance.x >> 6);
    Field out(pen + 2 * pad, ascent + descent + 2 * pad);
    pen = pad;
    for (uint32_t cp : cps) {
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int x = pen + g->bitmap_left + int(col);
                // bitmap_top is the height of the glyph's top row above the baseline: with pad 2,
                // ascent 20 and top 15, drawing starts at row 7.
                const int y = pad + ascent - g->bitmap_top + int(row);
                if (x < 0 || y < 0 || x >= out.w || y >= out.h) continue;
                const float a = float(g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col]) / 255.0f;
                float& d = out.v[size_t(y) * size_t(out.w) + size_t(x)];
                // Taking the maximum keeps a glyph's empty corner from erasing a neighbour it
                // overlaps.
                d = std::max(d, a);
            }
        pen += int(g->advance.x >> 6);
    }
    // The face goes first, because closing the library also destroys the faces it still owns.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return out;
}

// A missing bold font falls back to the regular one; the result is empty if neither exists.
std::string find_font(bool bold) {
    const char* candidates[] = {
        bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    for (const char* c : candidates)
        if (std::filesystem::exists(c)) return c;
    return {};
}

void draw_text(Canvas& canvas, const Field& text, int cx, int cy, const Rgba& c, int max_w) {
    if (text.w == 0 || text.h == 0) return;
    // Text is only ever shrunk, and a max_w of 0 or less means no limit. Text 300 wide with max_w
    // 150 gets s = 0.5, which halves its height too.
    const float s = max_w > 0 && text.w > max_w ? float(max_w) / float(text.w) : 1.0f;
    const int w = std::max(1, int(float(text.w) * s)), h = std::max(1, int(float(text.h) * s));
    const int x0 = cx - w / 2, y0 = cy - h / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Takes the nearest source pixel to the output pixel's centre; the minimum guards the
            // last column against rounding.
            const int sx = std::min(text.w - 1, int((float(x) + 0.5f) / s));
            const int sy = std::min(text.h - 1, int((float(y) + 0.5f) / s));
            canvas.blend(x0 + x, y0 + y, c, text.v[size_t(sy) * size_t(text.w) + size_t(sx)]);
        }
}

}  // namespace texgen
