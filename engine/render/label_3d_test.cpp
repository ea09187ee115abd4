#include "engine/render/label_3d.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/user_files.h"

namespace engine {
namespace {

// A font from the system's DejaVu package (the project installs it); the tests that need one
// skip without it.
std::shared_ptr<SdfFont> test_font() {
    const char* file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(file)) return nullptr;
    return SdfFont::load(file);
}

TEST(Utf8, DecodesAndReplacesMalformedBytes) {
    struct Row {
        std::string in;
        std::u32string out;
    };
    const Row rows[] = {
        {"abc", U"abc"},
        {"\xE2\x86\x91", U"\u2191"},         // an arrow
        {"\xF0\x9F\x90\x9F", U"\U0001F41F"},  // four bytes
        {"a\xC3", U"a\uFFFD"},                // cut short
        {"\xFF" "b", U"\uFFFDb"},             // not a lead byte
        {"\xE2\x28\xA1", U"\uFFFD(\uFFFD"},   // bad continuation
    };
    for (const Row& r : rows) EXPECT_EQ(utf8_to_utf32(r.in), r.out) << r.in;
}

TEST(SdfFont, RefusesWhatIsNotAFont) {
    LogCapture log;
    EXPECT_EQ(SdfFont::from_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "junk"), nullptr);
    EXPECT_EQ(SdfFont::from_bytes({}, "empty"), nullptr);
    EXPECT_EQ(SdfFont::load("/no/such/font.ttf"), nullptr);
}

// A cut or scrambled font file must be refused or draw safely: never read past its bytes (the
// sanitizer build catches an overread). Cut to 300 bytes the font is refused with a reason.
TEST(SdfFont, DamagedFontsAreRefusedOrDrawSafely) {
    const char* file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    const std::string whole = read_file(file).value_or("");
    ASSERT_GT(whole.size(), 100000u);
    LogCapture log;
    {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 300);
        EXPECT_EQ(SdfFont::from_bytes(cut, "cut300"), nullptr);
        EXPECT_EQ(log.count(LogLevel::Warning, "cut300"), 1u);
    }
    std::vector<std::vector<uint8_t>> damaged;
    for (const size_t n : {size_t(12), size_t(1000), size_t(20000), whole.size() / 2, whole.size() - 1})
        damaged.emplace_back(whole.begin(), whole.begin() + std::ptrdiff_t(n));
    for (const size_t step : {size_t(101), size_t(7919)}) {  // every step-th byte scrambled
        std::vector<uint8_t> b(whole.begin(), whole.end());
        for (size_t i = 0; i < b.size(); i += step) b[i] = uint8_t(b[i] * 31 + 7);
        damaged.push_back(std::move(b));
    }
    for (const std::vector<uint8_t>& bytes : damaged) {
        std::shared_ptr<SdfFont> f = SdfFont::from_bytes(bytes, "damaged");
        if (!f) continue;
        for (const char32_t cp : U"AgW\u00e9\u2191 ") f->get_glyph(cp);
        (void)f->get_kerning(U'A', U'V');
        EXPECT_GE(f->get_line_height(), 0.0f);
    }
}

TEST(Label3D, BuildsCentredQuadsPerLine) {
    auto font = test_font();
    if (!font) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    Label3D label;
    label.font = font;
    label.font_size = 96;
    label.pixel_size = 0.0075f;
    EXPECT_EQ(label.get_text_mesh(), nullptr);  // no text yet
    label.text = "HI";
    auto one = label.get_text_mesh();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->get_primitive_count(), 4u);  // two glyphs, two triangles each
    const AABB a = label.get_aabb();
    EXPECT_NEAR(a.get_center().x, 0.0f, 0.05f);
    EXPECT_GT(a.size.x, 0.3f);  // two capitals at 96 px * 0.0075 m
    EXPECT_LT(a.size.x, 1.2f);
    EXPECT_EQ(label.get_text_mesh(), one);  // unchanged text: the same mesh

    label.text = "HI\nHI";
    const AABB two = label.get_aabb();
    EXPECT_GT(two.size.y, a.size.y * 1.8f);
    EXPECT_NEAR(two.get_center().y, 0.0f, 0.1f);

    label.text = "a b";  // a space has an advance but no quad
    EXPECT_EQ(label.get_text_mesh()->get_primitive_count(), 4u);

    ASSERT_NE(label.get_render_material(0), nullptr);
    EXPECT_TRUE(label.get_render_material(0)->is_transparent());
    EXPECT_EQ(label.get_render_material(3), nullptr);
}

TEST(Label3D, MissingGlyphsUseFallbacks) {
    auto font = test_font();
    if (!font) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    Label3D label;
    label.font = font;
    const char32_t missing = 0x10FFFD;  // private use: no font has it
    ASSERT_FALSE(font->has_glyph(missing));
    label.text = "\xF4\x8F\xBF\xBD";  // U+10FFFD
    label.fallback_text = "\xE2\x86\x91";  // an arrow drawn in its place
    ASSERT_NE(label.get_text_mesh(), nullptr);
    EXPECT_EQ(label.get_text_mesh()->get_primitive_count(), 2u);
    label.fallback_text = "";
    EXPECT_EQ(label.get_text_mesh(), nullptr);  // nothing left to draw
}

}  // namespace
}  // namespace engine
