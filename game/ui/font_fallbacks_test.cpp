// Font fallbacks per language: which files a locale wants, and with the built fonts that every
// listed language gets a font that sets its script (and a Latin language gets none).
#include "game/ui/font_fallbacks.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/ui/font.h"
#include "engine/ui/theme.h"

namespace game {
namespace {

TEST(FontFallbacks, LocalesWantTheFilesOfTheirLanguage) {
    struct Case {
        const char* locale;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"en", {}},
        {"id", {}},
        {"ru_RU", {"noto-sans-cyrillic-600-normal.woff2", "noto-sans-cyrillic-ext-600-normal.woff2"}},
        {"zh_HK", {"NotoSansCJK-TC-Medium-subset.woff2"}},
        {"zh_SG", {"NotoSansCJK-SC-Medium-subset.woff2"}},
        {"zh", {"NotoSansCJK-SC-Medium-subset.woff2"}},
        {"fa", {"noto-sans-arabic-arabic-600-normal.woff2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(FontFallbacks::wanted_files(c.locale), c.want) << c.locale;
}

TEST(FontFallbacks, EveryListedLanguageFindsAFontForItsScript) {
    if (FontFallbacks::fallbacks().empty()) GTEST_SKIP() << "the fallback fonts are not built";
    // One sample character of each language's script.
    const std::pair<const char*, char32_t> samples[] = {
        {"ru", U'Ж'}, {"uk", U'Ї'}, {"bg", U'Щ'}, {"sr", U'Ђ'}, {"el", U'Ω'},    {"vi", U'ệ'},    {"ar", U'ب'},
        {"fa", U'پ'}, {"ur", U'ٹ'}, {"he", U'ש'}, {"hi", U'ह'}, {"mr", U'ळ'},    {"ne", U'न'},    {"th", U'ก'},
        {"ja", U'の'}, {"zh", U'日'}, {"zh_CN", U'日'}, {"zh_TW", U'日'}, {"zh_HK", U'日'}, {"ko", U'한'},
    };
    ASSERT_EQ(std::size(samples), FontFallbacks::BY_LANG.size());
    for (const auto& [lang, cp] : samples) {
        const auto fonts = FontFallbacks::for_locale(lang);
        ASSERT_FALSE(fonts.empty()) << lang;
        bool found = false;
        for (const auto& f : fonts) found = found || f->has_char(cp);
        EXPECT_TRUE(found) << lang;
    }
    // The CJK fonts carry their languages' flags: the simplified set is on for zh, the traditional
    // one for zh_HK, and each is off for the other languages.
    for (const auto& f : FontFallbacks::fallbacks()) {
        if (f->get_file_name() == "NotoSansCJK-SC-Medium-subset.woff2") {
            EXPECT_EQ(f->get_language_support("zh"), std::optional<bool>(true));
            EXPECT_EQ(f->get_language_support("ja"), std::optional<bool>(false));
        }
        if (f->get_file_name() == "NotoSansCJK-TC-Medium-subset.woff2") {
            EXPECT_EQ(f->get_language_support("zh_HK"), std::optional<bool>(true));
            EXPECT_EQ(f->get_language_support("zh_CN"), std::optional<bool>(false));
        }
    }
    setenv("FONTS", "all", 1);
    EXPECT_EQ(FontFallbacks::for_locale("en").size(), FontFallbacks::fallbacks().size());
    unsetenv("FONTS");
}

TEST(FontFallbacks, SwitchingBackToEnglishClearsThem) {
    const auto body = FontFallbacks::load_font(FontFallbacks::BODY_FONT);
    if (!body || FontFallbacks::fallbacks().empty()) GTEST_SKIP() << "the game's fonts are not built";
    FontFallbacks::setup("ja");
    EXPECT_FALSE(body->get_fallbacks().empty());
    ASSERT_TRUE(engine::Theme::get_default_font());
    EXPECT_FALSE(engine::Theme::get_default_font()->get_fallbacks().empty());
    FontFallbacks::setup("en");
    EXPECT_TRUE(body->get_fallbacks().empty());
    EXPECT_TRUE(FontFallbacks::load_font(FontFallbacks::TITLE_FONT)->get_fallbacks().empty());
}

}  // namespace
}  // namespace game
