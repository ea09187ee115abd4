#pragma once
// FontFallbacks: the game's own fonts cover Latin only; per language they get the fallback fonts
// of the scripts that language needs (Cyrillic, Greek, Vietnamese, Arabic, Hebrew, Devanagari,
// Thai and the four CJK sets), and only those, so that a Latin line is never set in a fallback.
// `setup` runs at start and at every language change.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
class Font;
}

namespace game {

class FontFallbacks {
public:
    static constexpr const char* DIR = "assets/fonts/fallback/";
    static constexpr const char* BODY_FONT = "assets/fonts/Barlow-SemiBold.ttf";
    static constexpr const char* TITLE_FONT = "assets/fonts/BigShoulders-Black.ttf";

    static constexpr std::array<const char*, 6> LATINISH = {
        "noto-sans-latin-ext-600-normal.woff2",   "noto-sans-vietnamese-600-normal.woff2",
        "noto-sans-cyrillic-600-normal.woff2",    "noto-sans-cyrillic-ext-600-normal.woff2",
        "noto-sans-greek-600-normal.woff2",       "noto-sans-greek-ext-600-normal.woff2"};
    static constexpr std::array<const char*, 4> SCRIPTS = {
        "noto-sans-arabic-arabic-600-normal.woff2", "noto-sans-hebrew-hebrew-600-normal.woff2",
        "noto-sans-devanagari-devanagari-600-normal.woff2", "noto-sans-thai-thai-600-normal.woff2"};
    static constexpr std::array<std::pair<const char*, const char*>, 4> CJK = {{
        {"NotoSansCJK-JP-Medium-subset.woff2", "ja"},
        {"NotoSansCJK-SC-Medium-subset.woff2", "zh_CN"},
        {"NotoSansCJK-TC-Medium-subset.woff2", "zh_TW"},
        {"NotoSansCJK-KR-Medium-subset.woff2", "ko"},
    }};
    struct LangRow {
        const char* lang;
        std::array<const char*, 2> files;  // null where a row has one file
    };
    static const std::array<LangRow, 20> BY_LANG;

    // The loaded fallback fonts, built on the first call and kept for the process.
    static const std::vector<std::shared_ptr<engine::Font>>& fallbacks();
    // A font by resource path ("assets/fonts/..."): the imported resource, else the file itself.
    static std::shared_ptr<engine::Font> load_font(const std::string& path);
    // One fallback file from DIR, or null.
    static std::shared_ptr<engine::Font> _load(std::string_view file);
    // The fallbacks one locale needs ("ru_RU" through "ru"); all of them when FONTS is "all".
    static std::vector<std::shared_ptr<engine::Font>> for_locale(std::string_view locale);
    // Gives the engine's default font and the game's two fonts the fallbacks of `locale` (empty:
    // the current one).
    static void setup(std::string_view locale = {});
    // The body font for the few lines that carry symbols the game's fonts lack (the close cross,
    // the summary's ticks and rings): its own instance, with the language's fallbacks and then
    // SYMBOLS, so that other lines stay free of the symbol font. Null without the fonts.
    static constexpr const char* SYMBOLS = "DejaVuSans.ttf";
    static std::shared_ptr<engine::Font> symbol_font();

    // The files `for_locale` wants (the row of the locale, else of its language part).
    static std::vector<std::string> wanted_files(std::string_view locale);

private:
    static inline std::vector<std::shared_ptr<engine::Font>> _list;
    static inline bool _built = false;
    static inline std::shared_ptr<engine::Font> _symbol_font;
    static inline bool _symbol_tried = false;
    static void _set_symbol_fallbacks(const std::vector<std::shared_ptr<engine::Font>>& list);
};

}  // namespace game
