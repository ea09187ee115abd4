#pragma once
// Image: pixels in memory, no device involved. Texture (texture.h) pairs an Image with the
// device's uploaded copy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math_types.h"

namespace engine {

enum class ImageFormat : uint8_t {
    R8,     // one 8-bit channel
    RG8,    // two 8-bit channels
    RGB8,   // 8-bit sRGB or linear colour
    RGBA8,  // 8-bit colour with alpha
    RF,     // one 32-bit float channel (look-up tables, noise)
    RGBAF,  // 32-bit float colour (HDR sky)
};

int image_format_channels(ImageFormat f);
int image_format_pixel_size(ImageFormat f);  // bytes per pixel

class Image {
public:
    Image() = default;
    // A zero-filled image; sizes below 0 are treated as 0.
    Image(int width, int height, ImageFormat format);
    // Takes ownership of `data`; a size mismatch leaves the image empty (logged).
    Image(int width, int height, ImageFormat format, std::vector<uint8_t> data);

    int get_width() const { return _width; }
    int get_height() const { return _height; }
    ImageFormat get_format() const { return _format; }
    bool is_empty() const { return _width == 0 || _height == 0; }
    const std::vector<uint8_t>& get_data() const { return _data; }
    std::vector<uint8_t>& data_mut() { return _data; }

    // Pixel access in 0..1 (floats unclamped for float formats); out-of-range reads give
    // transparent black, out-of-range writes are ignored. Missing channels read G = B = R for
    // one-channel formats (grey) and alpha = 1.
    Color get_pixel(int x, int y) const;
    void set_pixel(int x, int y, const Color& c);
    void fill(const Color& c);

    // Converted copy; 8-bit targets clamp to 0..1 and round.
    Image converted(ImageFormat to) const;
    // Vertically flipped in place (GL reads rows bottom-up).
    void flip_y();
    // A copy of width x height that covers it as a picture scaled to cover an area does: scaled with
    // its aspect kept until both sides fill the size, the overhang cut off evenly on both sides, each
    // new pixel the average of the source area under it. Same format; empty for an empty image or a
    // size below 1.
    Image cover_resized(int width, int height) const;

    // Writes the image as a file (PNG keeps alpha; JPEG quality 1..100). Float images are
    // converted to 8 bits first. Returns false on a write error.
    bool save_png(const std::string& file) const;
    bool save_jpg(const std::string& file, int quality = 94) const;
    // Encodes to memory instead.
    std::vector<uint8_t> encode_png() const;

private:
    int _width = 0;
    int _height = 0;
    ImageFormat _format = ImageFormat::RGBA8;
    std::vector<uint8_t> _data;
};

}  // namespace engine
