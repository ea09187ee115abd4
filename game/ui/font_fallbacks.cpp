/*
 * Picks the fonts that the game's fonts turn to for characters they lack, according to the locale.
 * `setup` settles the locale, `for_locale` filters the loaded fallbacks by the file names in
 * BY_LANG, and the result is set on the default, body, title and symbol fonts. Loaded fonts are
 * kept in static storage for the life of the process, and a file that failed to load is not tried
 * again.
 */
#include "game/ui/font_fallbacks.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/core/os.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/font.h"
#include "engine/ui/theme.h"
#include "engine/ui/translation.h"

namespace game {

namespace {
// These names must equal those in the header's lists: `for_locale` matches by file name, and a
// name that differs would drop the font without an error.
constexpr const char* CYR = "noto-sans-cyrillic-600-normal.woff2";
constexpr const char* CYR_EXT = "noto-sans-cyrillic-ext-600-normal.woff2";
constexpr const char* GREEK = "noto-sans-greek-600-normal.woff2";
constexpr const char* GREEK_EXT = "noto-sans-greek-ext-600-normal.woff2";
constexpr const char* VIET = "noto-sans-vietnamese-600-normal.woff2";
constexpr const char* ARAB = "noto-sans-arabic-arabic-600-normal.woff2";
constexpr const char* HEB = "noto-sans-hebrew-hebrew-600-normal.woff2";
constexpr const char* DEVA = "noto-sans-devanagari-devanagari-600-normal.woff2";
constexpr const char* THAI = "noto-sans-thai-thai-600-normal.woff2";
constexpr const char* JP = "NotoSansCJK-JP-Medium-subset.woff2";
constexpr const char* SC = "NotoSansCJK-SC-Medium-subset.woff2";
constexpr const char* TC = "NotoSansCJK-TC-Medium-subset.woff2";
constexpr const char* KR = "NotoSansCJK-KR-Medium-subset.woff2";

}  // namespace

std::shared_ptr<engine::Font> FontFallbacks::load_font(const std::string& path) {
    // Each path is opened once and the font kept, so that every user shares the one instance whose
    // fallbacks `setup` sets. Without the font importer (tools, tests) the file is opened here.
    static std::map<std::string, std::shared_ptr<engine::Font>, std::less<>> opened;
    // A null result is kept as well, so a missing file is looked up once and stays null.
    if (auto it = opened.find(path); it != opened.end()) return it->second;
    std::shared_ptr<engine::Font> f = engine::ResourceLoader::load_as<engine::Font>(path);
    if (!f) {
        const std::filesystem::path file = engine::ResourceLoader::globalize_path(path);
        // With an error code, `exists` reports a failure as false instead of throwing.
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) f = engine::Font::load(file.string());
    }
    opened.emplace(path, f);
    return f;
}

// An exact match comes before the bare language, so "zh_TW" and "zh_HK" get the TC file, while a
// locale such as "zh_SG" falls back to "zh" and the SC file.
const std::array<FontFallbacks::LangRow, 20> FontFallbacks::BY_LANG = {{
    {"ru", {CYR, CYR_EXT}}, {"uk", {CYR, CYR_EXT}}, {"bg", {CYR, CYR_EXT}}, {"sr", {CYR, CYR_EXT}},
    {"el", {GREEK, GREEK_EXT}}, {"vi", {VIET, nullptr}},  {"ar", {ARAB, nullptr}}, {"fa", {ARAB, nullptr}},
    {"ur", {ARAB, nullptr}},    {"he", {HEB, nullptr}},   {"hi", {DEVA, nullptr}}, {"mr", {DEVA, nullptr}},
    {"ne", {DEVA, nullptr}},    {"th", {THAI, nullptr}},  {"ja", {JP, nullptr}},   {"zh", {SC, nullptr}},
    {"zh_CN", {SC, nullptr}},   {"zh_TW", {TC, nullptr}}, {"zh_HK", {TC, nullptr}}, {"ko", {KR, nullptr}},
}};

std::shared_ptr<engine::Font> FontFallbacks::_load(std::string_view file) {
    return load_font(std::string(DIR) + std::string(file));
}

const std::vector<std::shared_ptr<engine::Font>>& FontFallbacks::fallbacks() {
    if (_built) return _list;
    // Set before loading, so that even an empty result counts as final.
    _built = true;
    for (const char* f : LATINISH) {
        // Files that do not load are left out, so the list may be shorter than the tables. Its
        // order is kept by `for_locale`.
        if (auto font = _load(f)) _list.push_back(font);
    }
    for (const char* f : SCRIPTS) {
        if (auto font = _load(f)) _list.push_back(font);
    }
    static constexpr const char* LANGS[] = {"ja", "zh", "zh_CN", "zh_TW", "zh_HK", "ko"};
    for (const auto& [file, home] : CJK) {
        auto font = _load(file);
        if (!font) continue;
        const std::string_view h = home;
        for (const char* lang : LANGS) {
            const std::string_view l = lang;
            // The CJK sets share code points whose shapes differ by region, so each font is told
            // which languages it serves. The SC file is on for "zh_CN" and "zh", the TC file for
            // "zh_TW" and "zh_HK", and the others for their own language only.
            const bool on = l == h || (h == "zh_CN" && l == "zh") || (h == "zh_TW" && l == "zh_HK");
            font->set_language_support(l, on);
        }
        _list.push_back(font);
    }
    return _list;
}

std::vector<std::string> FontFallbacks::wanted_files(std::string_view locale) {
    auto row_of = [](std::string_view lang) -> const LangRow* {
        for (const LangRow& r : BY_LANG) {
            if (lang == r.lang) return &r;
        }
        return nullptr;
    };
    // A locale with no row under either form, such as "pt_BR", yields no files, and the game's
    // fonts then stand alone.
    const LangRow* row = row_of(locale);
    if (!row) {
        const size_t cut = locale.find('_');
        if (cut != std::string_view::npos) row = row_of(locale.substr(0, cut));
    }
    std::vector<std::string> out;
    if (row) {
        for (const char* f : row->files) {
            if (f) out.emplace_back(f);
        }
    }
    return out;
}

std::vector<std::shared_ptr<engine::Font>> FontFallbacks::for_locale(std::string_view locale) {
    const auto& all = fallbacks();
    if (engine::OS::get_env("FONTS") == "all") return all;
    const std::vector<std::string> wanted = wanted_files(locale);
    std::vector<std::shared_ptr<engine::Font>> out;
    // Walks the loaded fonts, not the wanted names, so a wanted file that did not load is simply
    // absent.
    for (const auto& f : all) {
        if (std::find(wanted.begin(), wanted.end(), f->get_file_name()) != wanted.end()) out.push_back(f);
    }
    return out;
}

void FontFallbacks::setup(std::string_view locale) {
    const std::string loc = locale.empty() ? engine::TranslationServer::get_locale() : std::string(locale);
    const std::vector<std::shared_ptr<engine::Font>> list = for_locale(loc);
    // `load_font` returns the shared instances, so text already using them gets the new fallbacks
    // too.
    std::shared_ptr<engine::Font> fonts[3] = {engine::Theme::get_default_font(), load_font(BODY_FONT),
                                              load_font(TITLE_FONT)};
    for (const auto& f : fonts) {
        // An empty list is set as well; otherwise a change from Japanese to English would keep the
        // Japanese font.
        if (f) f->set_fallbacks(list);
    }
    _set_symbol_fallbacks(list);
}

void FontFallbacks::_set_symbol_fallbacks(const std::vector<std::shared_ptr<engine::Font>>& list) {
    // Null until `symbol_font` has been called, which then applies the fallbacks itself.
    if (!_symbol_font) return;
    std::vector<std::shared_ptr<engine::Font>> with_symbols = list;
    // Goes last, so a language's own font is preferred for characters that both contain.
    if (auto sym = _load(SYMBOLS)) with_symbols.push_back(sym);
    _symbol_font->set_fallbacks(with_symbols);
}

std::shared_ptr<engine::Font> FontFallbacks::symbol_font() {
    if (_symbol_tried) return _symbol_font;
    _symbol_tried = true;
    // Opened directly, because `load_font` would return the shared body font and the symbols would
    // then reach every line set in it.
    const std::filesystem::path file = engine::ResourceLoader::globalize_path(BODY_FONT);
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) _symbol_font = engine::Font::load(file.string());
    // `setup` may have run before this font existed, so it catches up with the current locale
    // here.
    _set_symbol_fallbacks(for_locale(engine::TranslationServer::get_locale()));
    return _symbol_font;
}

}  // namespace game
