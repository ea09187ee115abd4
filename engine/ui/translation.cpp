/*
 * Loads gettext .po catalogues and looks up source texts in the one for the current locale.
 * Everything is kept in a single process-wide State, whose `active` pointer resolve_active sets
 * again after a load or a locale change. Loading takes two passes: damage_of checks the whole text
 * first, then load_checked collects entries, filters them and stores the catalogue. tr and
 * tr_format both ask find, where an empty view means there is no translation, and can turn the
 * text into an accented, padded pseudo-translation.
 */
#include "engine/ui/translation.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/log.h"
#include "engine/ui/font.h"

namespace engine {

namespace {

using Catalogue = std::map<std::string, std::string, std::less<>>;

// `active` points into `catalogues`. A std::map does not move its elements when others are added,
// so the pointer survives further loads, but it must be reset when the map is cleared.
struct State {
    std::map<std::string, Catalogue, std::less<>> catalogues;  // by locale
    std::vector<std::string> load_order;                        // locales as first loaded
    std::string locale = TranslationServer::DEFAULT_LOCALE;
    const Catalogue* active = nullptr;
    bool pseudo = false;
    std::string pseudo_scratch;
};

State& state() {
    static State s;
    return s;
}

void resolve_active() {
    // Bumped even if the same catalogue is found again, so text cached under the old generation is
    // redone.
    bump_text_generation();
    State& s = state();
    s.active = nullptr;
    if (auto it = s.catalogues.find(s.locale); it != s.catalogues.end()) {
        s.active = &it->second;
        return;
    }
    // Falls back from a regional locale to its language: "pt_BR" uses "pt" when only that is
    // loaded. It does not work the other way, so "pt" will not pick up "pt_BR".
    const size_t us = s.locale.find_first_of("_-");
    if (us != std::string::npos) {
        if (auto it = s.catalogues.find(std::string_view(s.locale).substr(0, us)); it != s.catalogues.end()) {
            s.active = &it->second;
        }
    }
}

// The text inside one quoted .po string, escapes resolved; false when it is not quoted, the closing
// quote is missing or anything but blanks follows it.
bool parse_quoted(std::string_view line, std::string& out) {
    // The outermost quotes count, so a keyword in front is passed over and the same call reads
    // both msgid "Play" and a bare continuation line.
    const size_t a = line.find('"');
    const size_t b = line.rfind('"');
    if (a == std::string_view::npos || b <= a) return false;
    if (line.find_first_not_of(" \t\r", b + 1) != std::string_view::npos) return false;
    // An odd run of backslashes escapes the last quote. One slash before it leaves the string
    // open; two are an escaped slash, and the quote closes.
    size_t slashes = 0;
    for (size_t k = b; k > a + 1 && line[k - 1] == '\\'; --k) ++slashes;
    if (slashes % 2 == 1) return false;  // the last quote is escaped: the string never closes
    for (size_t i = a + 1; i < b; ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < b) {
            const char e = line[++i];
            switch (e) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                default: c = e; break;  // \" \\ and anything else stand for themselves
            }
        }
        // Appends and does not clear `out`, which is how a text spread over several quoted lines
        // is joined.
        out.push_back(c);
    }
    return true;
}

// Takes "\r" off as well, so files with Windows line ends read the same.
std::string trim(std::string_view s) {
    size_t a = 0;
    size_t b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return std::string(s.substr(a, b - a));
}

bool valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xC3 shifted right by 5 is 6, so two bytes. 0 marks a
        // byte that cannot start a character, such as 0xFF or a lone continuation byte. The check
        // after it also catches a character cut off at the end.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Only texts with a well-formed placeholder are format strings; "50% off" is plain text.
bool is_format(std::string_view s) { return s.find('%') != std::string_view::npos && placeholders_match(s, s); }

}  // namespace

namespace {
// Why a catalogue's text is refused, empty when it reads well: a catalogue is read whole or not at
// all, so a damaged or cut-off file never leaves half a language behind.
std::string damage_of(std::string_view text);
// Declared ahead because load_po_text calls it before its definition. `name` serves only the log
// messages.
bool load_checked(std::string_view text, std::string_view locale_hint, const std::string& name);
}  // namespace

bool TranslationServer::load_po_text(std::string_view text, std::string_view locale_hint) {
    return load_checked(text, locale_hint, "'" + std::string(locale_hint) + "'");
}

namespace {

// Reads the text with the same line rules as load_checked but stores nothing. Lines are counted
// from 1 for the messages, and the first problem ends the check.
std::string damage_of(std::string_view text) {
    if (!valid_utf8(text)) return "not UTF-8 text";
    std::istringstream in{std::string(text)};
    std::string raw;
    int n = 0;
    bool open_id = false;  // a msgid still waiting for its msgstr
    int id_line = 0;
    std::string scratch;
    while (std::getline(in, raw)) {
        ++n;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        auto starts = [&](const char* kw) { return line.rfind(kw, 0) == 0; };
        // These are prefixes, so "msgid" also covers msgid_plural and "msgstr" covers msgstr[0]
        // and the other plural forms.
        const bool keyword = starts("msgctxt") || starts("msgid") || starts("msgstr");
        if (!keyword && line[0] != '"') return "line " + std::to_string(n) + " is not catalogue text";
        scratch.clear();
        if (!parse_quoted(line, scratch)) return "line " + std::to_string(n) + " has an unclosed or stray quote";
        // A plural line belongs to the msgid already open, so it must not count as a second one.
        if (starts("msgid") && !starts("msgid_plural")) {
            if (open_id) return "the entry at line " + std::to_string(id_line) + " has no msgstr";
            open_id = true;
            id_line = n;
        } else if (starts("msgstr")) {
            open_id = false;
        }
    }
    if (open_id) return "it ends inside the entry at line " + std::to_string(id_line);
    return {};
}

bool load_checked(std::string_view text, std::string_view locale_hint, const std::string& name) {
    // Checked before anything is parsed, so the calls to parse_quoted below can leave its result
    // unused.
    if (const std::string damage = damage_of(text); !damage.empty()) {
        log_warning("translation catalogue " + name + " refused, damaged: " + damage);
        return false;
    }
    // One entry as read, before any filtering; `has_id` tells an entry with an empty msgid, the
    // header, from one that has not started.
    struct Entry {
        std::string ctx, id, plural, str;
        bool fuzzy = false;
        bool has_id = false;
    };
    std::vector<Entry> entries;
    Entry cur;
    // The field of `cur` that continuation lines are added to; null means they are skipped.
    std::string* target = nullptr;
    auto finish = [&] {
        if (cur.has_id) entries.push_back(cur);
        cur = Entry{};
        // `cur` is reused for the next entry, so a target left standing would let a stray string
        // run into it.
        target = nullptr;
    };

    std::istringstream in{std::string(text)};
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = trim(raw);
        if (line.empty()) continue;
        auto starts = [&](const char* kw) { return line.rfind(kw, 0) == 0; };
        if (line[0] == '#') {
            // The old entry has to be closed before the flag is read; otherwise "#, fuzzy" would
            // mark the entry above it and not the one below.
            if (cur.has_id) finish();  // comments open the next entry
            if (starts("#,") && line.find("fuzzy") != std::string::npos) cur.fuzzy = true;
            continue;
        }
        if (line[0] == '"') {
            if (target) parse_quoted(line, *target);
            continue;
        }
        if (starts("msgctxt")) {
            // The context comes before its msgid. Closing the old entry here leaves has_id false,
            // so the msgid that follows does not close again and the context is kept.
            if (cur.has_id) finish();
            target = &cur.ctx;
            parse_quoted(line, *target);
        } else if (starts("msgid_plural")) {
            // Tested ahead of "msgid", whose prefix it shares; the other way round the plural
            // would open a new entry.
            target = &cur.plural;
            parse_quoted(line, *target);
        } else if (starts("msgid")) {
            if (cur.has_id) finish();
            cur.has_id = true;
            target = &cur.id;
            parse_quoted(line, *target);
        } else if (starts("msgstr[")) {
            // Only the first plural form is kept: callers choose plurals themselves.
            target = starts("msgstr[0]") ? &cur.str : nullptr;
            // For the other forms the target is null, so their continuation lines are dropped too.
            if (target) parse_quoted(line, *target);
        } else if (starts("msgstr")) {
            target = &cur.str;
            parse_quoted(line, *target);
        } else {
            target = nullptr;  // an unknown keyword: skip its strings
        }
    }
    // No later line closes the last entry, so it is closed here.
    finish();

    std::string locale(locale_hint);
    Catalogue cat;
    for (const Entry& e : entries) {
        if (e.id.empty()) {
            // The header: "Language: de\n" among its lines.
            const size_t at = e.str.find("Language:");
            if (at != std::string::npos) {
                const size_t end = e.str.find('\n', at);
                // 9 is the length of "Language:". With "Language: de\n" at 0 the line ends at 12,
                // so 3 characters are taken and trimmed to "de". If no line break follows, the
                // count becomes huge and substr stops at the end of the text.
                const std::string lang = trim(std::string_view(e.str).substr(at + 9, end - at - 9));
                // The header wins over the hint; an empty value leaves the hint in place.
                if (!lang.empty()) locale = lang;
            }
            continue;
        }
        // Entries with a context are for callers that ask by context, which tr() does not.
        if (e.fuzzy || e.str.empty() || !e.ctx.empty()) continue;
        // The entry is left out, so tr shows the source text instead of one whose placeholders do
        // not match.
        if (is_format(e.id) && !placeholders_match(e.id, e.str)) {
            log_once("po-placeholders:" + e.id,
                     "translation dropped, its placeholders differ from the source: \"" + e.id + "\"");
            continue;
        }
        // If a msgid occurs twice, the later translation wins.
        cat[e.id] = e.str;
    }
    if (locale.empty()) {
        log_warning("translation catalogue without a language skipped");
        return false;
    }
    // Asks about entries read, not kept: a catalogue with nothing translated yet still loads and
    // is listed, while one with only a header is refused.
    const bool any = std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return !e.id.empty(); });
    if (!any) {
        log_warning("translation catalogue for '" + locale + "' holds no entries");
        return false;
    }
    State& st = state();
    if (st.catalogues.count(locale)) {
        // The first catalogue of a locale stays; a later one for the same locale is left out.
        log_info("translation catalogue for '" + locale + "' already loaded; this one is skipped");
        return false;
    }
    st.catalogues[locale] = std::move(cat);
    st.load_order.push_back(locale);
    // The new catalogue may be the one the current locale was waiting for, so the order of
    // set_locale and loading does not matter.
    resolve_active();
    return true;
}

}  // namespace

bool TranslationServer::load_po_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_warning("translation catalogue not readable: " + path);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The file's stem is the hint: "pt_BR.po" gives "pt_BR" unless the header names a language. An
    // empty file passes as an empty text and is refused for having no entries.
    return load_checked(ss.str(), std::filesystem::path(path).stem().string(), path);
}

int TranslationServer::load_catalogues(const std::string& dir) {
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".po") files.push_back(e.path().string());
    }
    // The first catalogue of a locale wins, and directory order is unspecified, so sorting makes
    // the winner the same each time. A missing directory gives no files and a result of 0.
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const std::string& f : files) loaded += load_po_file(f) ? 1 : 0;
    return loaded;
}

void TranslationServer::clear() {
    State& s = state();
    s.catalogues.clear();
    s.load_order.clear();
    s.locale = DEFAULT_LOCALE;
    // The catalogue it pointed to has just been destroyed.
    s.active = nullptr;
    s.pseudo = false;
}

void TranslationServer::set_locale(std::string_view locale) {
    // The locale need not be loaded: `active` is then null and source texts are shown until a
    // catalogue for it arrives.
    state().locale = locale.empty() ? std::string(DEFAULT_LOCALE) : std::string(locale);
    resolve_active();
}

const std::string& TranslationServer::get_locale() { return state().locale; }

std::vector<std::string> TranslationServer::get_loaded_locales() {
    return state().load_order;
}

std::string TranslationServer::get_locale_name(std::string_view locale) {
    static const std::map<std::string, std::string, std::less<>> NAMES = {
        {"ar", "العربية"}, {"bg", "Български"}, {"cs", "Čeština"}, {"da", "Dansk"}, {"de", "Deutsch"},
        {"el", "Ελληνικά"}, {"en", "English"}, {"es", "Español"}, {"fa", "فارسی"}, {"fi", "Suomi"},
        {"fr", "Français"}, {"he", "עברית"}, {"hi", "हिन्दी"}, {"hu", "Magyar"}, {"id", "Bahasa Indonesia"},
        {"it", "Italiano"}, {"ja", "日本語"}, {"ko", "한국어"}, {"mr", "मराठी"}, {"ne", "नेपाली"},
        {"nl", "Nederlands"}, {"no", "Norsk"}, {"pl", "Polski"}, {"pt", "Português"},
        {"pt_BR", "Português (Brasil)"}, {"ro", "Română"}, {"ru", "Русский"}, {"sr", "Српски"},
        {"sv", "Svenska"}, {"th", "ไทย"}, {"tr", "Türkçe"}, {"uk", "Українська"}, {"ur", "اردو"},
        {"vi", "Tiếng Việt"}, {"zh", "中文"}, {"zh_CN", "简体中文"}, {"zh_HK", "繁體中文（香港）"},
        {"zh_TW", "繁體中文"},
    };
    // Tries the full code, then the language alone, and last gives back the code itself: "de_AT"
    // becomes "Deutsch", an unlisted "xx" stays "xx".
    if (auto it = NAMES.find(locale); it != NAMES.end()) return it->second;
    const size_t us = locale.find_first_of("_-");
    if (us != std::string_view::npos) {
        if (auto it = NAMES.find(locale.substr(0, us)); it != NAMES.end()) return it->second;
    }
    return std::string(locale);
}

void TranslationServer::set_pseudolocalization(bool on) {
    state().pseudo = on;
    // The switch changes what tr returns without touching a catalogue, so cached text has to be
    // told.
    bump_text_generation();
}
bool TranslationServer::is_pseudolocalization() { return state().pseudo; }

// Empty translations are left out on loading, so an empty view can only mean "none". The view
// points into the stored catalogue and must not be kept past clear().
std::string_view TranslationServer::find(std::string_view source) {
    const Catalogue* c = state().active;
    if (!c) return {};
    auto it = c->find(source);
    return it == c->end() ? std::string_view{} : std::string_view(it->second);
}

std::string tr(std::string_view source) {
    const std::string_view t = TranslationServer::find(source);
    const std::string_view base = t.empty() ? source : t;
    // A text that is already a pseudo-translation (a label showing what the code translated) is
    // translated once, not wrapped again.
    if (!TranslationServer::is_pseudolocalization() || is_pseudolocalized(base)) return std::string(base);
    return pseudolocalize(base);
}

bool is_pseudolocalized(std::string_view text) {
    // "[" + the accented text + at least one "~" of padding + "]".
    return text.size() >= 3 && text.front() == '[' && text.back() == ']' && text[text.size() - 2] == '~';
}

bool has_translation(std::string_view source) { return !TranslationServer::find(source).empty(); }

std::string tr_format(std::string_view source, const std::vector<FormatArg>& args) {
    std::string fmt(TranslationServer::find(source));
    // The source stands in when there is no translation. Placeholders pass through pseudolocalize
    // unchanged, so the result still takes the same arguments.
    if (TranslationServer::is_pseudolocalization()) fmt = pseudolocalize(fmt.empty() ? source : std::string_view(fmt));
    return format_translated(source, fmt, args);
}

std::string tr_format(std::string_view source, std::initializer_list<FormatArg> args) {
    return tr_format(source, std::vector<FormatArg>(args));
}

std::string pseudolocalize(std::string_view text) {
    static const char* const UPPER[26] = {"Å", "Ɓ", "Ç", "Đ", "É", "Ƒ", "Ĝ", "Ĥ", "Î", "Ĵ", "Ķ", "Ĺ", "Ṁ",
                                          "Ñ", "Ö", "Þ", "Ǫ", "Ŕ", "Š", "Ŧ", "Û", "Ṽ", "Ŵ", "Ẋ", "Ý", "Ž"};
    static const char* const LOWER[26] = {"á", "ƀ", "ç", "đ", "é", "ƒ", "ĝ", "ĥ", "î", "ĵ", "ķ", "ĺ", "ṁ",
                                          "ñ", "ö", "þ", "ǫ", "ŕ", "š", "ŧ", "û", "ṽ", "ŵ", "ẋ", "ý", "ž"};
    std::string out = "[";
    // Goes byte by byte: the bytes of a multi-byte character lie outside a-z and A-Z and are
    // copied as they are, so accented or non-Latin text stays whole.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Keep a placeholder whole: flags, width, precision and the conversion letter.
            out.push_back(c);
            // For "%-5.2f" this copies "-5.2" and stops after "f", which would otherwise be
            // accented into a broken placeholder. "%%" ends at its second sign.
            while (i + 1 < text.size()) {
                const char d = text[++i];
                out.push_back(d);
                if (!(d == '-' || d == '+' || d == '.' || (d >= '0' && d <= '9'))) break;
            }
        } else if (c >= 'a' && c <= 'z') {
            out += LOWER[c - 'a'];
        } else if (c >= 'A' && c <= 'Z') {
            out += UPPER[c - 'A'];
        } else {
            out.push_back(c);
        }
    }
    // Counts characters, not bytes, and rounds up: a product of 2.1 gives 3 tildes and 2.0 gives
    // 2.
    const auto pad = static_cast<size_t>(static_cast<double>(utf8_length(text)) * TranslationServer::PSEUDO_EXPANSION + 0.999);
    out.append(pad, '~');
    out += "]";
    return out;
}

}  // namespace engine
