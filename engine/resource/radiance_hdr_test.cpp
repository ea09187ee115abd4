#include "engine/resource/radiance_hdr.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <stb_image.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/resource/image_importer.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// A picture with smooth stretches (runs) and noisy ones (literals), in RGB floats.
std::vector<float> picture(int w, int h) {
    std::vector<float> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            const bool flat = x < (w + 1) / 2;
            p[0] = flat ? 0.25f : float((x * 7 + y * 13) % 50) / 10.0f;
            p[1] = flat ? 1.0f : float(x % 5) * 0.1f;
            p[2] = flat ? 3.5f : float(y + 1) * 0.01f;
        }
    }
    return rgb;
}

// The Radiance file the writer the asset tools use makes (run-length scanlines from width 8 on).
Bytes hdr_file(int w, int h) {
    Bytes out;
    const std::vector<float> rgb = picture(w, h);
    stbi_write_hdr_to_func(
        [](void* ctx, void* data, int size) {
            auto* o = static_cast<Bytes*>(ctx);
            o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, w, h, 3, rgb.data());
    return out;
}

Bytes bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(RadianceHdr, ReadsWhatTheWriterMakesAsTheReferenceReaderDoes) {
    // Width 4 is written flat, 8 and up run-length encoded; 300 needs more than one run per channel.
    for (const int w : {1, 4, 8, 33, 300}) {
        SCOPED_TRACE(w);
        const int h = 5;
        const Bytes file = hdr_file(w, h);
        std::string why;
        const std::optional<Image> img = decode_image(file, &why);
        ASSERT_TRUE(img) << why;
        ASSERT_EQ(img->get_format(), ImageFormat::RGBAF);
        ASSERT_EQ(img->get_width(), w);
        ASSERT_EQ(img->get_height(), h);
        int rw = 0, rh = 0, comp = 0;
        float* ref = stbi_loadf_from_memory(file.data(), int(file.size()), &rw, &rh, &comp, 4);
        ASSERT_TRUE(ref);
        EXPECT_EQ(std::memcmp(img->get_data().data(), ref, img->get_data().size()), 0);
        stbi_image_free(ref);
        // RGBE keeps 8 bits of mantissa: the flat half's 3.5 comes back near enough.
        EXPECT_NEAR(img->get_pixel(0, h - 1).b, 3.5f, 0.02f);
    }
}

// Every cut of a good file must be refused at once. The system stb_image spins for ever on most of
// these (a run count read past the end is 0 and never advances).
TEST(RadianceHdr, EveryCutOfAGoodFileIsRefused) {
    for (const int w : {4, 40}) {
        const Bytes file = hdr_file(w, 3);
        for (size_t n = 1; n < file.size(); ++n) {
            const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(n));
            EXPECT_FALSE(decode_image(cut)) << "width " << w << ", first " << n << " of " << file.size() << " bytes";
        }
    }
}

TEST(RadianceHdr, DamagedFilesAreRefusedWithAReason) {
    const std::string head = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";
    // One 8-pixel run-length scanline: each channel a run of 8 (0x88, value).
    const std::string rle_line = std::string("\x02\x02\x00\x08", 4) + "\x88\x10\x88\x20\x88\x30\x88\x81";
    struct Row {
        const char* name;
        std::string file;
    };
    const Row rows[] = {
        {"no blank line after the header", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n-Y 1 +X 8\n" + rle_line},
        {"another pixel format", "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 8\n" + rle_line},
        {"flipped orientation", head + "+Y 1 +X 8\n" + rle_line},
        {"size without numbers", head + "-Y +X 8\n" + rle_line},
        {"negative size", head + "-Y -1 +X 8\n" + rle_line},
        {"side over the limit", head + "-Y 1 +X 20000\n" + rle_line},
        {"too many pixels", head + "-Y 8000 +X 8000\n" + rle_line},
        {"a huge size the data cannot hold", head + "-Y 4000 +X 4000\n" + rle_line},
        {"scanline of another width", head + "-Y 1 +X 9\n" + rle_line + "\x88\x00"},
        {"run past the line's end", head + "-Y 1 +X 8\n" + std::string("\x02\x02\x00\x08\x89\x10", 6) + "\x88\x20\x88\x30\x88\x81"},
        {"zero count", head + "-Y 1 +X 8\n" + std::string("\x02\x02\x00\x08\x00\x10", 6) + "\x88\x20\x88\x30\x88\x81"},
        {"overlong header line", "#?RADIANCE\n" + std::string(5000, 'a') + "\n\n-Y 1 +X 8\n" + rle_line},
    };
    for (const Row& row : rows) {
        std::string why;
        EXPECT_FALSE(decode_radiance_hdr(bytes_of(row.file), &why)) << row.name;
        EXPECT_FALSE(why.empty()) << row.name;
    }
    // The same line with a proper header, and one with Windows line ends, are read.
    for (const std::string& good : {head + "-Y 1 +X 8\n" + rle_line,
                                    std::string("#?RGBE\nFORMAT=32-bit_rle_rgbe\r\n\r\n-Y 1 +X 8\r\n") + rle_line}) {
        std::string why;
        const std::optional<Image> img = decode_radiance_hdr(bytes_of(good), &why);
        ASSERT_TRUE(img) << why;
        EXPECT_NEAR(img->get_pixel(7, 0).g, float(0x20) / 256.0f * 2.0f, 1e-6f);
    }
}

}  // namespace
}  // namespace engine
