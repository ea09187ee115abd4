#pragma once
// Translations: gettext .po catalogues, the current locale, tr() and pseudo-localisation.
//
//   engine::TranslationServer::load_catalogues("locale");   // every *.po, in sorted name order
//   engine::TranslationServer::set_locale("de_DE");          // falls back to "de"
//   label->set_text(engine::tr("NEW RUN"));                  // the English source is the key
//   engine::tr_format("Day %d", {day});                       // checked translated format
//
// A translation whose placeholders differ from its source's is dropped when the catalogue loads
// (logged once), and tr_format() falls back to the source at run time in the same case. Fuzzy and
// empty entries count as untranslated. Pseudo-localisation (for layout checks) accents letters,
// pads each text by 30 % and brackets it, leaving placeholders intact; a text already in that form
// passes through tr() unchanged, so a label showing translated text does not translate it twice.
// Main thread only.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/format.h"

namespace engine {

class TranslationServer {
public:
    static constexpr const char* DEFAULT_LOCALE = "en";
    static constexpr double PSEUDO_EXPANSION = 0.3;

    // Loads one catalogue; its locale comes from the header's "Language:" field, else the file's
    // name ("de.po"). False (logged) when the file cannot be read, holds no entries, or a catalogue
    // of the same locale was loaded before (the first one stays).
    static bool load_po_file(const std::string& path);
    // Parses catalogue text; `locale` is used when the header names none.
    static bool load_po_text(std::string_view text, std::string_view locale);
    // Loads every *.po of `dir` in sorted file-name order; returns how many loaded.
    static int load_catalogues(const std::string& dir);
    static void clear();  // forgets every catalogue; back to the default locale

    static void set_locale(std::string_view locale);
    static const std::string& get_locale();
    // The locales with a catalogue, in load order.
    static std::vector<std::string> get_loaded_locales();
    // The language's own name ("Deutsch", "日本語"); the code itself when unknown.
    static std::string get_locale_name(std::string_view locale);

    static void set_pseudolocalization(bool on);
    static bool is_pseudolocalization() ;

    // The translation in the current locale, or empty when there is none.
    static std::string_view find(std::string_view source);
};

std::string tr(std::string_view source);
// Marks a text for the template where it is written (a table row, a constant) without
// translating it there: whoever shows it later passes it through tr().
//   {.id = "plank", .name = tr_noop("Planks")}
constexpr const char* tr_noop(const char* source) { return source; }
bool has_translation(std::string_view source);
// Formats the translation of `source`, or `source` itself when the translation's placeholders
// do not match (logged once).
std::string tr_format(std::string_view source, std::initializer_list<FormatArg> args);
std::string tr_format(std::string_view source, const std::vector<FormatArg>& args);
// The pseudo-localised form of a text (see above).
std::string pseudolocalize(std::string_view text);
// True for a text in the pseudo-localised form ("[...~]"): tr() gives it back unchanged.
bool is_pseudolocalized(std::string_view text);

}  // namespace engine
