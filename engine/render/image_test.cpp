/*
 * Exercises the image class on tiny pictures whose results can be worked out by hand: pixel access
 * per format, construction from bad sizes, flipping, file encoding and cover resizing. Expected
 * values allow one 8-bit step where a colour has been quantised, and are exact where the
 * arithmetic leaves no rounding.
 */
#include "engine/render/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "engine/core/log.h"

namespace engine {
namespace {

TEST(Image, PixelsRoundTripAndOutOfRangeIsSafe) {
    Image img(4, 3, ImageFormat::RGBA8);
    img.set_pixel(3, 2, Color(1.0f, 0.5f, 0.0f, 0.25f));
    const Color c = img.get_pixel(3, 2);
    // 0.5 * 255 is 127.5, which no byte can hold, so the value read back may differ by up to one
    // step.
    EXPECT_NEAR(c.g, 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR(c.a, 0.25f, 1.0f / 255.0f);
    img.set_pixel(4, 0, Color(1, 1, 1));  // ignored
    img.set_pixel(-1, 0, Color(1, 1, 1));
    // A read outside the image gives transparent black, while the two ignored writes must leave
    // pixel (0, 0) at its initial zero.
    EXPECT_EQ(img.get_pixel(4, 0), Color(0, 0, 0, 0));
    EXPECT_EQ(img.get_pixel(0, 0), Color(0, 0, 0, 0));

    Image grey(1, 1, ImageFormat::R8);
    grey.set_pixel(0, 0, Color(0.6f, 0.1f, 0.1f));
    // A single-channel image repeats its one value in red, green and blue and reads as opaque.
    EXPECT_EQ(grey.get_pixel(0, 0).b, grey.get_pixel(0, 0).r);
    EXPECT_EQ(grey.get_pixel(0, 0).a, 1.0f);

    Image hdr(1, 1, ImageFormat::RGBAF);
    hdr.set_pixel(0, 0, Color(4.0f, 2.0f, 0.5f));
    EXPECT_EQ(hdr.get_pixel(0, 0).r, 4.0f);  // floats keep values above 1
    EXPECT_EQ(hdr.converted(ImageFormat::RGBA8).get_pixel(0, 0).r, 1.0f);
}

TEST(Image, WrongDataSizeGivesEmptyImage) {
    LogCapture log;
    // 4 x 4 pixels of three bytes need 48 bytes, so a buffer of 10 is rejected as a whole.
    Image img(4, 4, ImageFormat::RGB8, std::vector<uint8_t>(10));
    EXPECT_TRUE(img.is_empty());
    EXPECT_TRUE(img.encode_png().empty());
    Image negative(-3, 5, ImageFormat::RGBA8);
    EXPECT_TRUE(negative.is_empty());
}

TEST(Image, FlipAndEncode) {
    Image img(2, 2, ImageFormat::RGBA8);
    img.set_pixel(0, 0, Color(1, 0, 0));
    img.flip_y();
    EXPECT_EQ(img.get_pixel(0, 1).r, 1.0f);
    EXPECT_EQ(img.get_pixel(0, 0).r, 0.0f);
    const std::vector<uint8_t> png = img.encode_png();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');

    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const auto dir = std::filesystem::temp_directory_path() / ("bf_render_image_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(img.save_png((dir / "a.png").string()));
    EXPECT_TRUE(img.save_jpg((dir / "a.jpg").string(), 94));
    EXPECT_GT(std::filesystem::file_size(dir / "a.jpg"), 0u);
    EXPECT_FALSE(img.save_png((dir / "no_such_dir" / "b.png").string()));
    std::filesystem::remove_all(dir);
}

TEST(Image, CoverResizedCutsTheOverhangEvenlyAndAverages) {
    // A wide picture made square: the side bands go, the middle stays.
    Image wide(8, 4, ImageFormat::RGBA8);
    wide.fill(Color(0, 1, 0));
    for (int y = 0; y < 4; ++y)
        for (int x : {0, 1}) {
            wide.set_pixel(x, y, Color(1, 0, 0));
            wide.set_pixel(7 - x, y, Color(0, 0, 1));
        }
    // Covering 2 x 2 from 8 x 4 keeps the central 4 x 4 block, columns 2 to 5, which are all
    // green.
    const Image square = wide.cover_resized(2, 2);
    ASSERT_EQ(square.get_width(), 2);
    ASSERT_EQ(square.get_height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(square.get_pixel(x, y), Color(0, 1, 0)) << x << "," << y;

    // A cut through the middle of a pixel weighs each source pixel by the part of it kept.
    Image ramp(3, 1, ImageFormat::RGBAF);
    for (int x = 0; x < 3; ++x) ramp.set_pixel(x, 0, Color(0.5f * float(x), 0, 0));
    // The height already fits, so the scale is 1 and the cut keeps x from 0.5 to 2.5. The first
    // result is half of 0 plus half of 0.5 = 0.25, the second half of 0.5 plus half of 1 = 0.75.
    const Image two = ramp.cover_resized(2, 1);
    EXPECT_NEAR(two.get_pixel(0, 0).r, 0.25f, 1e-5f);
    EXPECT_NEAR(two.get_pixel(1, 0).r, 0.75f, 1e-5f);

    // Shrinking averages: a black-and-white checker becomes grey, not one of its pixels.
    Image checker(4, 2, ImageFormat::RGBA8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) checker.set_pixel(x, y, (x + y) % 2 ? Color(1, 1, 1) : Color(0, 0, 0));
    // Each result pixel covers a 2 x 2 block with two white and two black pixels.
    const Image grey = checker.cover_resized(2, 1);
    EXPECT_EQ(grey.get_format(), ImageFormat::RGBA8);
    EXPECT_NEAR(grey.get_pixel(0, 0).r, 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR(grey.get_pixel(1, 0).g, 0.5f, 1.0f / 255.0f);

    EXPECT_TRUE(Image().cover_resized(4, 4).is_empty());
    EXPECT_TRUE(wide.cover_resized(0, 4).is_empty());
}

}  // namespace
}  // namespace engine
