#pragma once
// Pictures in memory for the texture generator: a float RGBA canvas with the few drawing
// operations the generated textures need, height fields, normal maps from height, text through
// FreeType, and the file encodings (PNG, JPEG, Radiance HDR). Encodings are deterministic: the
// same pixels give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace texgen {

struct Rgba {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

Rgba mix(const Rgba& a, const Rgba& b, float t);
Rgba scale_rgb(const Rgba& c, float k);

// A float RGBA picture, row by row, top row first.
class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, Rgba fill = {0, 0, 0, 0});

    int width() const { return _w; }
    int height() const { return _h; }
    // Out-of-range reads give transparent black; writes outside are ignored.
    Rgba get(int x, int y) const;
    void set(int x, int y, const Rgba& c);
    // Wrapping access (tiling textures).
    Rgba& at_wrap(int x, int y);
    const std::vector<Rgba>& pixels() const { return _px; }
    std::vector<Rgba>& pixels_mut() { return _px; }

    // Source-over blend of `c` with coverage `cover` (0..1) at a pixel.
    void blend(int x, int y, const Rgba& c, float cover);
    // Copies `src` with its top-left at (x, y), replacing pixels.
    void paste(const Canvas& src, int x, int y);
    // A resampled copy (box filter when shrinking, bilinear otherwise).
    Canvas resized(int width, int height) const;

    // 8-bit encodings; `channels` 1 takes red, 3 drops alpha, 4 keeps it.
    std::vector<uint8_t> to_bytes(int channels) const;
    std::vector<uint8_t> encode_png(int channels = 4) const;
    std::vector<uint8_t> encode_jpg(int quality = 90) const;
    // Linear float RGB as Radiance RGBE (run-length coded).
    std::vector<uint8_t> encode_hdr() const;

private:
    int _w = 0, _h = 0;
    std::vector<Rgba> _px;
};

// A scalar field (heights, masks), wrapping at the edges.
struct Field {
    int w = 0, h = 0;
    std::vector<float> v;

    Field() = default;
    Field(int width, int height, float fill = 0.0f) : w(width), h(height), v(size_t(width) * size_t(height), fill) {}
    float& at(int x, int y) { return v[size_t(((y % h) + h) % h) * size_t(w) + size_t(((x % w) + w) % w)]; }
    float at(int x, int y) const { return v[size_t(((y % h) + h) % h) * size_t(w) + size_t(((x % w) + w) % w)]; }
    // Stretches the values to 0..1.
    void normalise();
};

// A tangent-space normal map (+y up, glTF and GL convention) from heights in 0..1, wrapping at
// the edges so a tiling height gives a tiling normal map. `strength` scales the slopes.
Canvas normal_from_height(const Field& height, float strength);
// A separable box blur, `radius` pixels, wrapping.
Field blur(const Field& f, int radius);

// Text through FreeType: the coverage of `text` (UTF-8, single line) set in the font file at
// `pixel_size`, drawn into a field the size of the text's box plus `pad` on each side. An empty
// field when the font cannot be opened.
Field render_text(const std::string& font_file, const std::string& text, int pixel_size, int pad = 2);
// The first font file of the game's and the system's usual places that exists ("" when none).
std::string find_font(bool bold);
// Draws the coverage field into the canvas centred on (cx, cy) in colour `c`, scaled to fit
// `max_w` pixels when wider.
void draw_text(Canvas& canvas, const Field& text, int cx, int cy, const Rgba& c, int max_w = 0);

}  // namespace texgen
