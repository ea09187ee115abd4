/*
 * Encodes known pixels, decodes them again and compares: exactly for PNG, by mean error for JPEG,
 * which is lossy. Files come from the engine's own writers or, for kinds those do not make,
 * straight from libpng and libjpeg. The last test cuts and alters real files and expects failures
 * to carry a reason. Pixels come from formulas and the random changes from a fixed seed.
 */
#include "engine/render/image_decode.h"

#include <gtest/gtest.h>
#include <png.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/rng.h"
#include "engine/core/user_files.h"

namespace engine {
namespace {

// Neighbouring bytes differ, so swapped channels or shifted rows show up in a comparison. Values
// wrap at 256: byte 8 is 8 * 37 + 1 = 297, stored as 41.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 37 + (i >> 3));
    return v;
}

// A PNG written by libpng's simple writer (palettes and 16-bit samples, which the engine's own
// writer does not make).
std::vector<uint8_t> png_of(uint32_t format, int w, int h, const void* pixels, const void* colormap = nullptr,
                            int colors = 0) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(w);
    img.height = png_uint_32(h);
    img.format = format;
    img.colormap_entries = png_uint_32(colors);
    png_alloc_size_t size = 0;
    // The first call only asks for the size, the second writes. A row stride of 0 means tightly
    // packed rows, and the 0 before pixels keeps 16-bit samples from being reduced to 8.
    EXPECT_TRUE(png_image_write_get_memory_size(img, size, 0, pixels, 0, colormap));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, pixels, 0, colormap));
    out.resize(size);
    return out;
}

// save_jpg writes only to a file, so the bytes take a detour through the temporary directory. The
// process id in the name keeps test processes running side by side apart.
std::vector<uint8_t> jpeg_of(const Image& img) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("bf_decode_" + std::to_string(getpid()) + ".jpg");
    EXPECT_TRUE(img.save_jpg(file.string(), 95));
    const std::string bytes = read_file(file).value_or("");
    std::filesystem::remove(file);
    return {bytes.begin(), bytes.end()};
}

TEST(ImageDecode, PngChannelsFollowTheFile) {
    // An odd width makes row padding visible: 5 RGB pixels are 15 bytes, not a multiple of 4.
    constexpr int W = 5, H = 3;
    struct Row {
        const char* name;
        std::vector<uint8_t> file;
        ImageFormat format;
        std::vector<uint8_t> pixels;
    };
    std::vector<Row> rows;
    for (const ImageFormat f : {ImageFormat::R8, ImageFormat::RG8, ImageFormat::RGB8, ImageFormat::RGBA8}) {
        const std::vector<uint8_t> px = pattern(size_t(W * H * image_format_channels(f)));
        rows.push_back({"8-bit", Image(W, H, f, px).encode_png(), f, px});
    }
    // A palette with a transparency chunk reads as colour + alpha, one without as colour.
    const uint8_t rgba_map[] = {10, 20, 30, 0, 200, 100, 50, 128, 1, 2, 3, 255};
    // Both palettes hold three colours, so the indices stay within 0..2.
    const uint8_t index[W * H] = {0, 1, 2, 1, 0, 2, 2, 1, 0, 0, 1, 1, 2, 2, 0};
    std::vector<uint8_t> rgba, rgb;
    for (const uint8_t i : index) {
        // Works out the expected pixels by hand: index 1 copies the four bytes at offset 4, which
        // are 200, 100, 50, 128. The RGB list takes the first three of them.
        rgba.insert(rgba.end(), rgba_map + i * 4, rgba_map + i * 4 + 4);
        rgb.insert(rgb.end(), rgba_map + i * 4, rgba_map + i * 4 + 3);
    }
    rows.push_back({"palette + tRNS", png_of(PNG_FORMAT_RGBA_COLORMAP, W, H, index, rgba_map, 3), ImageFormat::RGBA8,
                    rgba});
    const uint8_t rgb_map[] = {10, 20, 30, 200, 100, 50, 1, 2, 3};
    rows.push_back({"palette", png_of(PNG_FORMAT_RGB_COLORMAP, W, H, index, rgb_map, 3), ImageFormat::RGB8, rgb});
    // 16-bit samples keep their high byte.
    std::vector<uint16_t> wide(W * H);
    std::vector<uint8_t> high(W * H);
    for (size_t i = 0; i < wide.size(); ++i) {
        // For i = 3 this is 12304, or 0x3010, so 0x30 is expected. The largest, 57393 at i = 14,
        // still fits 16 bits.
        wide[i] = uint16_t(i * 4099 + 7);
        high[i] = uint8_t(wide[i] >> 8);
    }
    rows.push_back({"16-bit grey", png_of(PNG_FORMAT_LINEAR_Y, W, H, wide.data()), ImageFormat::R8, high});

    for (const Row& r : rows) {
        // Starts non-empty to show that a successful decode clears the caller's text.
        std::string error = "stale";
        const std::optional<Image> img = decode_png_or_jpeg(r.file, &error);
        ASSERT_TRUE(img) << r.name << ": " << error;
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(img->get_width(), W);
        EXPECT_EQ(img->get_height(), H);
        EXPECT_EQ(img->get_format(), r.format) << r.name;
        EXPECT_EQ(img->get_data(), r.pixels) << r.name;
    }
}

// A one-channel JPEG (the engine's writer always writes colour).
std::vector<uint8_t> grey_jpeg_of(const Image& img) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // A null buffer of size 0 makes libjpeg allocate the output itself. jpeg_destroy_compress does
    // not release it, hence the free once the bytes are copied.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(img.get_width());
    c.image_height = JDIMENSION(img.get_height());
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // The library's row type is not const although compression only reads from it. One byte
        // per pixel makes the row offset line times width.
        JSAMPROW row = const_cast<uint8_t*>(img.get_data().data()) + size_t(c.next_scanline) * size_t(img.get_width());
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

TEST(ImageDecode, JpegKeepsColourOrGrey) {
    for (const ImageFormat f : {ImageFormat::RGB8, ImageFormat::R8}) {
        Image src(32, 16, f);
        // Dividing by 31 and 15, the last indices, makes the gradients run over the full 0..1.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) src.set_pixel(x, y, Color(x / 31.0f, y / 15.0f, 0.5f, 1.0f));
        const std::optional<Image> img = decode_jpeg(f == ImageFormat::R8 ? grey_jpeg_of(src) : jpeg_of(src));
        ASSERT_TRUE(img);
        EXPECT_EQ(img->get_format(), f);
        // Has to stop the test on a mismatch, because the loop below indexes both buffers by the
        // source's size.
        ASSERT_EQ(img->get_data().size(), src.get_data().size());
        double err = 0.0;
        for (size_t i = 0; i < src.get_data().size(); ++i) err += std::abs(img->get_data()[i] - src.get_data()[i]);
        // The mean difference per byte, in steps of 0..255. For RGB8 that is 32 * 16 * 3 = 1536
        // bytes, so the differences must add up to less than 4608.
        EXPECT_LT(err / double(src.get_data().size()), 3.0);  // smooth gradients survive quality 95
    }
}

// Damaged and hostile files fail with a reason: every cut of a real file, bytes changed at random,
// headers claiming sizes no texture has, and data that is no image at all. Run under the
// sanitizers too.
TEST(ImageDecode, DamagedFilesFailWithAReason) {
    Image src(24, 24, ImageFormat::RGBA8, pattern(24 * 24 * 4));
    const std::vector<uint8_t> png = src.encode_png();
    const std::vector<uint8_t> jpg = jpeg_of(src.converted(ImageFormat::RGB8));
    for (const std::vector<uint8_t>* file : {&png, &jpg}) {
        // Starts with an empty file. A cut file may still decode, for instance when only bytes
        // after the PNG's pixel data are lost, so a reason is demanded only on failure.
        for (size_t cut = 0; cut < file->size(); cut += 7) {
            std::string error;
            const std::vector<uint8_t> part(file->begin(), file->begin() + ptrdiff_t(cut));
            if (!decode_png_or_jpeg(part, &error)) {
                EXPECT_FALSE(error.empty());
            }
        }
        Rng rng(5);
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> bad = *file;
            // Leaves the first four bytes alone, so a JPEG keeps its signature and reaches the
            // decoder. The upper half of a PNG's signature can still be hit.
            for (int k = 0; k < 4; ++k) bad[rng.pick(bad.size() - 4) + 4] = uint8_t(rng.randi_range(0, 255));
            // The result is ignored, as a changed file may well decode; what counts is that the
            // call returns.
            decode_png_or_jpeg(bad);
        }
    }
    // Headers that claim huge images: refused before any pixel memory is taken.
    std::vector<uint8_t> wide_png = png;
    const uint8_t huge[] = {0x00, 0x00, 0x4e, 0x20};  // 20000, big-endian
    // The width follows the 8-byte signature and the length and type of the first chunk, 4 bytes
    // each, so it sits at byte 16. 20000 is above the side limit of 16384.
    std::memcpy(&wide_png[16], huge, 4);
    std::vector<uint8_t> wide_jpg = jpg;
    for (size_t i = 2; i + 8 < wide_jpg.size(); ++i) {
        // Looks for the frame header, baseline (c0) or progressive (c2). After the marker come two
        // length bytes and one for the precision, which puts the height at +5 and the width at +7.
        // Only the high bytes change: 24 becomes 0xfd18, or 64792.
        if (wide_jpg[i] == 0xff && (wide_jpg[i + 1] == 0xc0 || wide_jpg[i + 1] == 0xc2)) {
            wide_jpg[i + 5] = wide_jpg[i + 7] = 0xfd;  // height and width near 65000
            break;
        }
    }
    const std::pair<std::vector<uint8_t>, const char*> refused[] = {
        {wide_png, "PNG"}, {wide_jpg, "out of range"}, {{}, "neither"}, {{'G', 'I', 'F', '8', '9', 'a'}, "neither"}};
    // For the PNG only the kind is checked, because its patched header no longer matches its
    // checksum and libpng may stop on that first.
    for (const auto& [bytes, reason] : refused) {
        std::string error;
        EXPECT_FALSE(decode_png_or_jpeg(bytes, &error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace engine
