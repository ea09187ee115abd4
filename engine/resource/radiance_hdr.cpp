/*
 * Turns RGBE bytes into floats in one pass: signature, header lines up to the blank one, size
 * line, then the scanlines. A single Reader cursor is shared by all these steps, so they must run
 * in file order. Flat and run-length scanlines both end up in the same reused row buffer, which
 * leaves one conversion for either kind. The size is checked against the limits and the bytes left
 * before the picture is allocated, and each refusal leaves through fail() with its reason.
 */
#include "engine/resource/radiance_hdr.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/render/image_decode.h"

namespace engine {

namespace {

// Run-length scanlines exist for these widths only; others are always flat.
constexpr int RLE_MIN_WIDTH = 8;
constexpr int RLE_MAX_WIDTH = 0x7fff;
// Float pixels take 16 bytes: 4096 x 4096 at most (the sky is 2048 x 1024).
constexpr int64_t HDR_MAX_PIXELS = int64_t(1) << 24;
// Longest header line read; real ones are a few dozen characters.
constexpr size_t MAX_HEADER_LINE = 4096;

bool starts_with(std::span<const uint8_t> bytes, std::string_view s) {
    return bytes.size() >= s.size() && std::memcmp(bytes.data(), s.data(), s.size()) == 0;
}

// A cursor over the file that never steps past its end.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> b) : _b(b) {}
    size_t left() const { return _b.size() - _pos; }
    // The next line without its '\n'; false at the end of the data or for an overlong line.
    bool line(std::string_view& out) {
        // The extra 1 is room for the newline: a line of 4096 characters is still found, one of
        // 4097 is not. On failure neither the cursor nor the output moves.
        const size_t end = std::min(_b.size(), _pos + MAX_HEADER_LINE + 1);
        for (size_t i = _pos; i < end; ++i) {
            if (_b[i] != '\n') continue;
            out = {reinterpret_cast<const char*>(_b.data() + _pos), i - _pos};
            if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
            _pos = i + 1;
            return true;
        }
        return false;
    }
    const uint8_t* take(size_t n) {
        // Comparing with what is left, not adding n to the position, keeps a huge n from wrapping
        // round. A refused take leaves the cursor where it was.
        if (left() < n) return nullptr;
        const uint8_t* p = _b.data() + _pos;
        _pos += n;
        return p;
    }

private:
    std::span<const uint8_t> _b;
    size_t _pos = 0;
};

bool parse_int(std::string_view& s, int& out) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // A minus sign is accepted here, so "-1" parses and the range check in the decoder refuses it.
    // A number too big for int fails at once.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc() || end == s.data()) return false;
    s.remove_prefix(size_t(end - s.data()));
    return true;
}

bool parse_resolution(std::string_view s, int& w, int& h) {
    if (!s.starts_with("-Y ")) return false;
    s.remove_prefix(3);
    if (!parse_int(s, h)) return false;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (!s.starts_with("+X ")) return false;
    s.remove_prefix(3);
    if (!parse_int(s, w)) return false;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // Trailing spaces pass; other text after the width refuses the line.
    return s.empty();
}

void rgbe_to_float(const uint8_t* rgbe, float* out) {
    if (rgbe[3] == 0) {
        out[0] = out[1] = out[2] = 0.0f;
    } else {
        // The exponent is stored with 128 added, and 8 more come off because the mantissa is a
        // byte counted in 256ths. Byte 0x20 with exponent 0x81 gives 32 * 2^(129 - 136) = 0.25.
        const float f = std::ldexp(1.0f, int(rgbe[3]) - (128 + 8));
        for (int c = 0; c < 3; ++c) out[c] = float(rgbe[c]) * f;
    }
    out[3] = 1.0f;
}

// One run-length scanline's four channels into `rgbe` (width * 4 bytes); false when a run
// overshoots the line or the data ends.
bool read_rle_line(Reader& r, int width, uint8_t* rgbe) {
    // The file holds a whole line of one channel after another, while the row buffer is
    // interleaved, hence the stride of 4.
    for (int c = 0; c < 4; ++c) {
        int x = 0;
        while (x < width) {
            const uint8_t* count = r.take(1);
            if (!count) return false;
            int n = *count;
            // Above 128 the count means a repeated value: 0x88 is 136, so 8 copies of the next
            // byte. From 1 to 128 it means that many literal bytes.
            if (n > 128) {
                n -= 128;
                const uint8_t* v = r.take(1);
                if (!v || x + n > width) return false;
                for (int i = 0; i < n; ++i) rgbe[size_t(x + i) * 4 + size_t(c)] = *v;
            } else {
                // A zero count would not advance x, so it is refused as damage.
                if (n == 0 || x + n > width) return false;
                const uint8_t* v = r.take(size_t(n));
                if (!v) return false;
                for (int i = 0; i < n; ++i) rgbe[size_t(x + i) * 4 + size_t(c)] = v[i];
            }
            x += n;
        }
    }
    return true;
}

std::optional<Image> fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

}  // namespace

bool is_radiance_hdr(std::span<const uint8_t> bytes) {
    return starts_with(bytes, "#?RADIANCE\n") || starts_with(bytes, "#?RGBE\n");
}

std::optional<Image> decode_radiance_hdr(std::span<const uint8_t> bytes, std::string* error) {
    if (!is_radiance_hdr(bytes)) return fail(error, "not a Radiance HDR file");
    Reader r(bytes);
    std::string_view line;
    // The result can be ignored, because the signature check has already seen this line's end.
    r.line(line);  // the signature
    for (;;) {
        if (!r.line(line)) return fail(error, "HDR header cut short");
        if (line.empty()) break;
        // A header without a FORMAT line is accepted; one naming another format is not.
        if (line.starts_with("FORMAT=") && line != "FORMAT=32-bit_rle_rgbe") return fail(error, "HDR format not RGBE");
    }
    int w = 0, h = 0;
    if (!r.line(line) || !parse_resolution(line, w, h)) return fail(error, "HDR size line missing or not -Y h +X w");
    if (w <= 0 || h <= 0 || w > IMAGE_DECODE_MAX_SIDE || h > IMAGE_DECODE_MAX_SIDE ||
        int64_t(w) * int64_t(h) > HDR_MAX_PIXELS)
        return fail(error, "HDR image size out of range");
    // The fewest bytes a scanline can take: runs of 127 in each channel, or flat pixels.
    const bool rle_width = w >= RLE_MIN_WIDTH && w <= RLE_MAX_WIDTH;
    // Width 300 needs three runs per channel, so at least 4 + 4 * 2 * 3 = 28 bytes. A flat line of
    // such a width takes more, so this bound holds for both kinds.
    const size_t least_line = rle_width ? 4 + 4 * 2 * size_t((w + 126) / 127) : 4 * size_t(w);
    // This comes before the allocation so a tiny file cannot claim a huge picture. Dividing is
    // fine here, as h is known to be positive.
    if (r.left() / size_t(h) < least_line) return fail(error, "HDR pixel data cut short");

    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4 * sizeof(float));
    std::vector<uint8_t> rgbe(size_t(w) * 4);
    float* px = reinterpret_cast<float*>(out.data());
    for (int y = 0; y < h; ++y) {
        const uint8_t* head = r.take(4);
        if (!head) return fail(error, "HDR pixel data cut short");
        // The encoding is chosen per line. Without this marker the four bytes already taken are
        // the first pixel of a flat line, even at a run-length width.
        if (rle_width && head[0] == 2 && head[1] == 2 && !(head[2] & 0x80)) {
            if (((int(head[2]) << 8) | int(head[3])) != w) return fail(error, "HDR scanline of the wrong width");
            if (!read_rle_line(r, w, rgbe.data())) return fail(error, "HDR scanline damaged or cut short");
        } else {
            std::memcpy(rgbe.data(), head, 4);
            // At width 1 this takes zero bytes, which succeeds even at the end of the data.
            const uint8_t* rest = r.take(size_t(w - 1) * 4);
            if (!rest) return fail(error, "HDR pixel data cut short");
            std::memcpy(rgbe.data() + 4, rest, size_t(w - 1) * 4);
        }
        for (int x = 0; x < w; ++x) rgbe_to_float(&rgbe[size_t(x) * 4], px + (size_t(y) * size_t(w) + size_t(x)) * 4);
    }
    return Image(w, h, ImageFormat::RGBAF, std::move(out));
}

}  // namespace engine
