// Text shaping, fallbacks, bidi and line breaking, headless.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/format.h"
#include "engine/core/rng.h"
#include "engine/ui/font.h"
#include "engine/ui/translation.h"

namespace engine {
namespace {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Each test gets DejaVu Sans as its main font. A skip raised in SetUp also keeps the test body
// from running, so the tests may use `font` without a null check.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Locale, catalogues and the pseudo-translation switch are process-wide, so a test that
        // ran earlier could otherwise leak into this one.
        TranslationServer::clear();
        font = Font::load(DEJAVU);
        if (!font) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    }
    // `face` picks one font out of the .ttc collection. The result is null when the file is
    // missing, and the caller has to do the skipping, because GTEST_SKIP returns from the function
    // it stands in.
    std::shared_ptr<Font> cjk(int face = 0) {
        auto f = Font::load(NOTO_CJK, face);
        return f;
    }
    std::shared_ptr<Font> font;
};

TEST_F(TextTest, WidthIsLinearInSizeAndSumsAdvances) {
    const ShapedText a = shape_text(*font, "Harbour", 16);
    const ShapedText b = shape_text(*font, "Harbour", 32);
    // One glyph per letter: no ligature may merge two of the seven.
    ASSERT_EQ(a.glyphs.size(), 7u);
    float sum = 0.0f;
    for (const ShapedGlyph& g : a.glyphs) sum += g.advance;
    EXPECT_FLOAT_EQ(a.width, sum);
    // Doubling the size doubles the width only while advances are not rounded to whole pixels.
    EXPECT_NEAR(b.width, 2.0f * a.width, 1e-3f);
    EXPECT_NEAR(a.height(), font->get_height(16), 1e-4f);
    EXPECT_GT(a.ascent, a.descent);
}

TEST_F(TextTest, EmptyAndMalformedTextNeverCrash) {
    EXPECT_EQ(shape_text(*font, "", 16).width, 0.0f);
    // Three kinds of damage: a two-byte lead (C3) followed by "(", a byte that UTF-8 does not use
    // (FF), and a three-byte character cut after two bytes. The literal is split before "cd"
    // because c and d are hex digits and would be read as part of the \xFF escape.
    const std::string bad = "ab\xC3\x28\xFF" "cd\xE2\x82";
    const ShapedText t = shape_text(*font, bad, 16);
    EXPECT_GT(t.width, 0.0f);
    // Only the bad lead byte becomes U+FFFD; the "(" after it is kept, not swallowed with it.
    EXPECT_EQ(utf8_to_u32("\xC3\x28"), std::u32string(U"\uFFFD("));
    EXPECT_FALSE(wrap_text(*font, bad, 16, 10.0f).empty());
}

TEST_F(TextTest, ArabicShapesRightToLeft) {
    const std::string text = "مرحبا";  // five letters, joined
    const ShapedText t = shape_text(*font, text, 20);
    EXPECT_TRUE(t.rtl);
    ASSERT_GE(t.glyphs.size(), 2u);
    // Visual order is left to right, so the first letter of the word is drawn last (rightmost).
    EXPECT_GT(t.glyphs.front().cluster, t.glyphs.back().cluster);
    // Clusters are byte offsets into the source text, so 0 is the first letter of the word.
    EXPECT_EQ(t.glyphs.back().cluster, 0u);
    // Joining forms: the same letter takes another glyph inside a word than alone.
    const ShapedText alone = shape_text(*font, "ب", 20);
    const ShapedText joined = shape_text(*font, "ببب", 20);
    // In a run of three the glyph at index 1 is the middle letter whichever way the run is
    // ordered, and it joins on both sides.
    ASSERT_EQ(joined.glyphs.size(), 3u);
    EXPECT_NE(joined.glyphs[1].glyph, alone.glyphs[0].glyph);
}

TEST_F(TextTest, MixedDirectionKeepsLatinInReadingOrder) {
    const std::string text = "go مرحبا now";
    const ShapedText t = shape_text(*font, text, 16);
    // `rtl` tells the direction of the text as a whole, which the Arabic word inside it does not
    // change.
    EXPECT_FALSE(t.rtl);
    ASSERT_FALSE(t.glyphs.empty());
    EXPECT_EQ(t.glyphs.front().cluster, 0u);                // "g" leftmost
    EXPECT_EQ(t.glyphs.back().cluster, text.size() - 1);    // "w" rightmost
    // Inside the Arabic run the clusters fall from left to right.
    std::vector<uint32_t> arabic;
    for (const ShapedGlyph& g : t.glyphs) {
        // "go " takes 3 bytes and the five Arabic letters 2 bytes each, so their clusters lie in 3
        // to 12 and the blank before "now" is at 13.
        if (g.cluster >= 3 && g.cluster < 3 + 10) arabic.push_back(g.cluster);
    }
    ASSERT_GE(arabic.size(), 2u);
    EXPECT_GT(arabic.front(), arabic.back());
}

TEST_F(TextTest, FallbackSuppliesGlyphTheMainFontLacks) {
    auto fb = cjk();
    if (!fb) GTEST_SKIP() << "Noto Sans CJK (fonts-noto-cjk) is not installed";
    // The test means something only if the main font lacks the character; with it present the
    // fallback would not be asked.
    ASSERT_FALSE(font->has_char(U'港'));
    const ShapedText without = shape_text(*font, "港", 16);
    ASSERT_EQ(without.glyphs.size(), 1u);
    EXPECT_EQ(without.glyphs[0].glyph, 0u);  // .notdef
    font->set_fallbacks({fb});
    const ShapedText with = shape_text(*font, "A港", 16);
    ASSERT_EQ(with.glyphs.size(), 2u);
    EXPECT_EQ(with.glyphs[0].font, font.get());  // Latin stays in the main font
    EXPECT_EQ(with.glyphs[1].font, fb.get());
    EXPECT_NE(with.glyphs[1].glyph, 0u);
    // Replaceable at run time: clearing the chain brings the missing glyph back.
    font->set_fallbacks({});
    EXPECT_EQ(shape_text(*font, "港", 16).glyphs[0].glyph, 0u);
}

TEST_F(TextTest, LanguageFlagsSteerTheFallback) {
    auto jp = cjk(0);
    auto sc = cjk(2);
    if (!jp || !sc) GTEST_SKIP() << "Noto Sans CJK (fonts-noto-cjk) is not installed";
    // Both faces hold the character, so the flags and the chain order alone decide which is used.
    // "zh_SG" is flagged on neither font and must be matched through its base language "zh"; "en"
    // is flagged nowhere and takes the first font in the chain.
    jp->set_language_support("ja", true);
    jp->set_language_support("zh_CN", false);
    sc->set_language_support("zh_CN", true);
    sc->set_language_support("zh", true);
    sc->set_language_support("ja", false);
    font->set_fallbacks({jp, sc});
    const struct {
        const char* lang;
        const Font* want;
    } rows[] = {{"ja", jp.get()}, {"zh_CN", sc.get()}, {"zh_SG", sc.get()}, {"en", jp.get()}};
    for (const auto& r : rows) {
        const ShapedText t = shape_text(*font, "语", 16, r.lang);
        ASSERT_EQ(t.glyphs.size(), 1u) << r.lang;
        EXPECT_EQ(t.glyphs[0].font, r.want) << r.lang;
    }
}

TEST_F(TextTest, CjkWrapsBetweenCharacters) {
    auto fb = cjk();
    if (!fb) GTEST_SKIP() << "Noto Sans CJK (fonts-noto-cjk) is not installed";
    font->set_fallbacks({fb});
    const std::string text = "洪水が町を呑み込む前に屋上へ逃げろ";  // no blanks anywhere
    const float em = text_width(*font, "洪", 20);
    // A full-width character is one em wide, so at most five fit into 5.5 em and the 17 characters
    // need at least four lines. The check asks for three.
    const std::vector<TextLine> lines = wrap_text(*font, text, 20, em * 5.5f);
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const TextLine& l : lines) {
        EXPECT_LE(l.width, em * 5.5f + 0.01f);
        EXPECT_GT(l.end, l.start);
        joined += text.substr(l.start, l.end - l.start);
    }
    // With no blanks to drop, the lines put end to end must give back the text byte for byte.
    EXPECT_EQ(joined, text);
}

TEST_F(TextTest, ThaiBreaksBetweenClustersNeverBeforeAMark) {
    const std::string text = "สวัสดีครับเพื่อน";  // "hello friend", no spaces
    const BreakPoints bp = find_breaks(text, "th");
    ASSERT_FALSE(bp.allowed.empty());
    // Positions are byte offsets, and each Thai character takes 3 bytes. In this text a break at 6
    // would cut a vowel mark off its consonant, and one at 33 would part the leading vowel at 30
    // from its own.
    for (size_t pos : bp.allowed) {
        size_t i = pos;
        // utf8_next moves the index it is given, so a copy is passed and `pos` stays usable for
        // the messages.
        const char32_t next = utf8_next(text, i);
        // Above/below vowels and tone marks (U+0E31, U+0E34..0E3A, U+0E47..0E4E) belong to the cluster before.
        const bool mark = next == 0x0E31 || (next >= 0x0E34 && next <= 0x0E3A) || (next >= 0x0E47 && next <= 0x0E4E);
        EXPECT_FALSE(mark) << "break before a combining mark at byte " << pos;
        // Never after a leading vowel (U+0E40..0E44): it is written before its consonant.
        size_t j = 0;
        char32_t prev = 0;
        while (j < pos) prev = utf8_next(text, j);
        // `prev` is found by decoding from the start up to `pos`, since utf8_next only steps
        // forward.
        EXPECT_FALSE(prev >= 0x0E40 && prev <= 0x0E44) << "break after a leading vowel at byte " << pos;
    }
}

TEST_F(TextTest, WrapKeepsParagraphsAndBreaksOverlongWords) {
    const std::vector<TextLine> paras = wrap_text(*font, "one\n\ntwo", 16, 500.0f);
    ASSERT_EQ(paras.size(), 3u);
    EXPECT_EQ(paras[1].start, paras[1].end);  // the empty line stays
    const std::string word = "Unsinkableharbourmaster";
    // Room for six letters of a 23-letter word without a blank, so the word has to be split
    // inside, and more than once.
    const float limit = text_width(*font, "Unsink", 16);
    const std::vector<TextLine> lines = wrap_text(*font, word, 16, limit);
    ASSERT_GE(lines.size(), 3u);
    for (const TextLine& l : lines) EXPECT_LE(l.width, limit + 0.01f);
    // A trailing blank is not part of a line and does not count against its width.
    const std::vector<std::string> two = wrap_text_lines(*font, "rope plank", 16, text_width(*font, "rope plan", 16));
    // The limit is the width of nine of the ten characters. The whole text misses it by one
    // letter, so the break falls at the blank.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], "rope");
    EXPECT_EQ(two[1], "plank");
}

// Seeded random texts of mixed scripts: wrapping keeps every character, in order, and only drops
// blanks and line breaks between lines; no line is wider than allowed unless it is one cluster.
TEST_F(TextTest, WrapInvariantsOnRandomMixedText) {
    // The fallback is optional here: without it the Japanese characters shape as missing glyphs,
    // and the rules on lines hold all the same.
    auto fb = cjk();
    if (fb) font->set_fallbacks({fb});
    const char* pieces[] = {"a", "W", " ", "  ", "\n", "é", "e\u0301", "日", "本", "ก", "ั", "ม", "ب", "ر", "—", "·", "1", "\xFF"};
    // A fixed seed gives the same 300 texts on each run, so a failure can be repeated.
    Rng rng(6);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int n = static_cast<int>(rng.randi_range(0, 40));
        for (int i = 0; i < n; ++i) text += pieces[rng.whole(sizeof(pieces) / sizeof(pieces[0]))];
        const float width = static_cast<float>(rng.randi_range(1, 200));
        const std::vector<TextLine> lines = wrap_text(*font, text, 16, width);
        // `n` can be 0, and even an empty text must give a line.
        ASSERT_FALSE(lines.empty());
        // `at` is the end of the line before. For "a  W" broken at the blanks the lines are 0 to 1
        // and 3 to 4, and the loop below checks that bytes 1 and 2 are blanks.
        size_t at = 0;
        for (const TextLine& l : lines) {
            ASSERT_LE(at, l.start) << text;
            ASSERT_LE(l.start, l.end) << text;
            for (size_t k = at; k < l.start; ++k) {
                EXPECT_TRUE(text[k] == ' ' || text[k] == '\n') << "lost byte " << k << " of '" << text << "'";
            }
            if (l.width > width + 0.01f) {
                // Only a single character with its marks may stick out.
                int bases = 0;
                // Marks do not count, so "e" with a combining acute is one base and may be too
                // wide by itself. Two bases on a line that is too wide mean that a possible break
                // was missed.
                for (char32_t c : utf8_to_u32(std::string_view(text).substr(l.start, l.end - l.start))) {
                    const bool mark = (c >= 0x0300 && c <= 0x036F) || c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) ||
                                      (c >= 0x0E47 && c <= 0x0E4E);
                    bases += mark ? 0 : 1;
                }
                EXPECT_LE(bases, 1) << "line [" << text.substr(l.start, l.end - l.start) << "] " << l.width << " > "
                                    << width;
            }
            at = l.end;
        }
        // What is left after the last line may also hold nothing but blanks and line breaks.
        for (size_t k = at; k < text.size(); ++k) EXPECT_TRUE(text[k] == ' ' || text[k] == '\n') << text;
    }
}

// Needs no font, hence no fixture. The rows pin two special cases: "ß" stays as it is and does not
// grow into "SS", and the final sigma "ς" becomes the ordinary "Σ".
TEST(TextCase, UpperCaseAcrossScripts) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {{"plank", "PLANK"},           {"élan çà", "ÉLAN ÇÀ"},   {"straße", "STRAßE"},
                {"łódź", "ŁÓDŹ"},             {"ąčęėįšųūž", "ĄČĘĖĮŠŲŪŽ"}, {"νερό ς", "ΝΕΡΌ Σ"},
                {"вода ёж", "ВОДА ЁЖ"},        {"nước", "NƯỚC"},          {"日本 ok", "日本 OK"}};
    for (const auto& r : rows) EXPECT_EQ(utf8_to_upper(r.in), r.out) << r.in;
}

TEST_F(TextTest, FitFontSizeFindsTheLargestThatFits) {
    const std::string name = "FISHING ROD";
    for (float width : {50.0f, 160.0f, 400.0f}) {
        const int s = fit_font_size(*font, name, 14, 160, width);
        ASSERT_GE(s, 14);
        ASSERT_LE(s, 160);
        // At 14 the result may still be too wide, as the floor is returned even when nothing fits;
        // at 160 no larger size is allowed. So each bound is left out of one of the two checks.
        if (s > 14) {
            EXPECT_LE(text_width(*font, name, s), width) << width;
        }
        if (s < 160) {
            EXPECT_GT(text_width(*font, name, s + 1), width) << width;
        }
    }
    EXPECT_EQ(fit_font_size(*font, name, 14, 160, 1.0f), 14);    // nothing fits: the floor
    EXPECT_EQ(fit_font_size(*font, "", 14, 160, 10.0f), 160);    // empty text fits any size
}

TEST_F(TextTest, GlyphInkBoxes) {
    const GlyphInk dot = char_ink(*font, U'.', 40);
    const GlyphInk t = char_ink(*font, U'T', 40);
    // The full stop sits on the baseline; the T reaches cap height above it.
    EXPECT_NEAR(dot.offset.y + dot.size.y, 0.0f, 1.0f);
    // Offsets are measured from the baseline with y pointing down, so ink above it has a negative
    // y.
    EXPECT_LT(t.offset.y, -25.0f);
    EXPECT_GT(t.size.x, dot.size.x);
    EXPECT_NEAR(t.advance, text_width(*font, "T", 40), 0.05f);
    for (char32_t c : {U'…', U'·', U'—', U'−', U'↑', U'✕'}) {
        // The cast prints a failing character as its code point number.
        EXPECT_TRUE(font->has_char(c)) << static_cast<uint32_t>(c);
    }
}

TEST_F(TextTest, LoadsWoff2AndRejectsNonFonts) {
    // Both a missing path and bytes that are no font must give null and not throw.
    EXPECT_EQ(Font::load("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(Font::load_memory({'n', 'o', 'p', 'e'}, "nope"), nullptr);
    const std::filesystem::path dir = std::filesystem::path(BF_UI_ASSET_DIR) / "fonts" / "fallback";
    std::error_code ec;
    std::string woff2;
    // With `ec` a missing directory yields an empty loop and the test is skipped. The order of
    // entries is unspecified, so any one of the fonts there may be picked.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".woff2") {
            woff2 = e.path().string();
            break;
        }
    }
    if (woff2.empty()) GTEST_SKIP() << "no WOFF2 font in the build's assets (the font step has not run)";
    auto f = Font::load(woff2);
    ASSERT_NE(f, nullptr) << woff2;
    EXPECT_GT(f->get_height(16), 0.0f);
    // Its tables reach HarfBuzz through FreeType's decompression: a character it has shapes.
    bool shaped = false;
    for (const char* sample : {"A", "あ", "ا", "ก", "अ", "Ж"}) {
        // The font may cover just one script, so the first sample it has is the one shaped.
        if (!f->has_char(utf8_to_u32(sample)[0])) continue;
        const ShapedText t = shape_text(*f, sample, 16);
        ASSERT_EQ(t.glyphs.size(), 1u);
        EXPECT_NE(t.glyphs[0].glyph, 0u);
        EXPECT_GT(t.width, 0.0f);
        shaped = true;
        break;
    }
    // Fails when the font has none of the samples; a font for another script needs its own letter
    // in the list.
    EXPECT_TRUE(shaped) << woff2;
}

}  // namespace
}  // namespace engine
