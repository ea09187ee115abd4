/*
 * Keeps an image as tightly packed rows of pixels and converts, flips, resizes and encodes it.
 * Filling, format conversion and resizing go through the two pixel accessors, which translate
 * between the stored format and a float colour, so the format rules live there. Flipping moves raw
 * rows instead. The PNG and JPEG writers first pass the image through a shared step that turns
 * float formats into 8-bit ones, and they refuse an empty image.
 */
#include "engine/render/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

int image_format_channels(ImageFormat f) {
    switch (f) {
        case ImageFormat::R8: return 1;
        case ImageFormat::RG8: return 2;
        case ImageFormat::RGB8: return 3;
        case ImageFormat::RGBA8: return 4;
        case ImageFormat::RF: return 1;
        case ImageFormat::RGBAF: return 4;
    }
    // Reached for a value that no case names, which then counts as four channels.
    return 4;
}

// Bytes per pixel, with 4 per channel for float formats and 1 otherwise: RGB8 gives 3 and RGBAF
// gives 16.
int image_format_pixel_size(ImageFormat f) {
    const bool is_float = f == ImageFormat::RF || f == ImageFormat::RGBAF;
    return image_format_channels(f) * (is_float ? 4 : 1);
}

// Negative sizes become 0, and all bytes start at zero, so a new RGBA8 image is transparent black.
Image::Image(int width, int height, ImageFormat format)
    : _width(std::max(width, 0)), _height(std::max(height, 0)), _format(format) {
    _data.assign(size_t(_width) * size_t(_height) * size_t(image_format_pixel_size(format)), 0);
}

Image::Image(int width, int height, ImageFormat format, std::vector<uint8_t> data) : _format(format) {
    const size_t want = size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * size_t(image_format_pixel_size(format));
    // The byte count must match exactly, 12 for a 2x2 RGB8 image. The size is set only after this
    // check, so it never describes pixels that were not taken over.
    if (data.size() != want) {
        log_error("Image: pixel data does not match its size and format; the image is empty");
        return;
    }
    _width = width;
    _height = height;
    _data = std::move(data);
}

namespace {
// Values outside 0 to 1 saturate and the rest round to the nearest step: 0.5 becomes 127.5 and is
// stored as 128. A byte read as v / 255 returns to the same byte.
uint8_t to_byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

// Outside the image this reads as transparent black. Float formats come back unclamped.
Color Image::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return {0, 0, 0, 0};
    const int ch = image_format_channels(_format);
    const size_t at = (size_t(y) * size_t(_width) + size_t(x)) * size_t(image_format_pixel_size(_format));
    // Channels the format lacks keep these defaults, so an RG8 pixel reads with blue 0 and alpha
    // 1.
    float v[4] = {0, 0, 0, 1};
    if (_format == ImageFormat::RF || _format == ImageFormat::RGBAF) {
        std::memcpy(v, &_data[at], size_t(ch) * 4);
    } else {
        for (int i = 0; i < ch; ++i) v[i] = _data[at + size_t(i)] / 255.0f;
    }
    if (ch == 1) v[1] = v[2] = v[0];
    return {v[0], v[1], v[2], v[3]};
}

// Writes outside the image are ignored. Only the channels the format has are stored, from red
// onwards: (0.2, 0.9, 0.4) in an R8 image keeps just the red, as 51.
void Image::set_pixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    const int ch = image_format_channels(_format);
    const size_t at = (size_t(y) * size_t(_width) + size_t(x)) * size_t(image_format_pixel_size(_format));
    const float v[4] = {c.r, c.g, c.b, c.a};
    if (_format == ImageFormat::RF || _format == ImageFormat::RGBAF) {
        std::memcpy(&_data[at], v, size_t(ch) * 4);
    } else {
        for (int i = 0; i < ch; ++i) _data[at + size_t(i)] = to_byte(v[i]);
    }
}

void Image::fill(const Color& c) {
    for (int y = 0; y < _height; ++y)
        for (int x = 0; x < _width; ++x) set_pixel(x, y, c);
}

// Each pixel passes through a float colour. R8 to RGB8 therefore gives grey, and a float format
// going to 8 bits loses whatever lies outside 0 to 1.
Image Image::converted(ImageFormat to) const {
    if (to == _format) return *this;
    Image out(_width, _height, to);
    for (int y = 0; y < _height; ++y)
        for (int x = 0; x < _width; ++x) out.set_pixel(x, y, get_pixel(x, y));
    return out;
}

void Image::flip_y() {
    const size_t row = size_t(_width) * size_t(image_format_pixel_size(_format));
    std::vector<uint8_t> tmp(row);
    // Swaps rows from both ends inwards. With 5 rows, 0 trades with 4 and 1 with 3, while row 2
    // stays.
    for (int y = 0; y < _height / 2; ++y) {
        uint8_t* a = &_data[size_t(y) * row];
        uint8_t* b = &_data[size_t(_height - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

Image Image::cover_resized(int width, int height) const {
    if (is_empty() || width < 1 || height < 1) return {};
    // The source area kept: the largest of the new aspect, centred.
    const double k = std::min(double(_width) / width, double(_height) / height);
    // k is the number of source pixels per new pixel, the same on both axes, so nothing is
    // stretched. From 200x100 to 50x50, k is min(4, 2) = 2, which keeps a 100x100 area starting at
    // x 50, y 0.
    const double x0 = (_width - k * width) * 0.5, y0 = (_height - k * height) * 0.5;
    Image out(width, height, _format);
    for (int y = 0; y < height; ++y) {
        const double ya = y0 + y * k, yb = ya + k;
        for (int x = 0; x < width; ++x) {
            const double xa = x0 + x * k, xb = xa + k;
            // Each source pixel weighs by how much of it lies under the new one.
            double r = 0.0, g = 0.0, b = 0.0, a = 0.0, total = 0.0;
            // int() cuts toward zero, so a start slightly below 0 from rounding still gives row 0,
            // and the _height test stops an end that rounds past the last row.
            for (int sy = int(ya); sy < int(std::ceil(yb)) && sy < _height; ++sy) {
                const double wy = std::min(yb, sy + 1.0) - std::max(ya, double(sy));
                for (int sx = int(xa); sx < int(std::ceil(xb)) && sx < _width; ++sx) {
                    // The overlap in x times the overlap in y. With k 1.5 and x0 0, new column 1
                    // spans 1.5 to 3, so source column 1 weighs 0.5 and column 2 weighs 1.
                    const double w = wy * (std::min(xb, sx + 1.0) - std::max(xa, double(sx)));
                    if (w <= 0.0) continue;
                    const Color c = get_pixel(sx, sy);
                    r += c.r * w, g += c.g * w, b += c.b * w, a += c.a * w;
                    total += w;
                }
            }
            // Dividing by the weight actually gathered keeps the brightness right when the span
            // was cut at an edge.
            if (total > 0.0) out.set_pixel(x, y, Color(float(r / total), float(g / total), float(b / total), float(a / total)));
        }
    }
    return out;
}

namespace {

// 8-bit data ready for the encoder: float formats are converted, one- and two-channel data kept.
const Image& eight_bit(const Image& img, Image& scratch) {
    // Returns either img itself or the caller's scratch, so scratch must outlive the use of the
    // result.
    if (img.get_format() == ImageFormat::RF) return scratch = img.converted(ImageFormat::R8);
    if (img.get_format() == ImageFormat::RGBAF) return scratch = img.converted(ImageFormat::RGBA8);
    return img;
}

// The encoder's write callback: ctx is the output vector, and appending keeps the bytes in order
// however many pieces they arrive in.
void append_bytes(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

bool Image::save_png(const std::string& file) const {
    if (is_empty()) return false;
    Image scratch;
    const Image& img = eight_bit(*this, scratch);
    const int ch = image_format_channels(img.get_format());
    return stbi_write_png(file.c_str(), _width, _height, ch, img.get_data().data(), _width * ch) != 0;
}

bool Image::save_jpg(const std::string& file, int quality) const {
    if (is_empty()) return false;
    Image scratch;
    const Image& img = eight_bit(*this, scratch);
    const int ch = image_format_channels(img.get_format());
    // The quality is clamped to 1 to 100. JPEG holds no alpha, so that channel is lost here.
    return stbi_write_jpg(file.c_str(), _width, _height, ch, img.get_data().data(), std::clamp(quality, 1, 100)) != 0;
}

// Encodes to memory instead of a file; an empty image gives an empty vector.
std::vector<uint8_t> Image::encode_png() const {
    std::vector<uint8_t> out;
    if (is_empty()) return out;
    Image scratch;
    const Image& img = eight_bit(*this, scratch);
    const int ch = image_format_channels(img.get_format());
    stbi_write_png_to_func(append_bytes, &out, _width, _height, ch, img.get_data().data(), _width * ch);
    return out;
}

}  // namespace engine
