#pragma once
// Extraction of the translatable texts of the game's sources: every tr("..."), tr_format("...", ...)
// and tr_noop("...") call whose first argument is a string literal (adjacent literals joined),
// with the places it appears, written as a gettext template (.pot). tr_noop marks a text where it
// is written (a table row) for code that translates it later. Translators copy the template to
// locale/<lang>.po and fill in the msgstr lines.
//
// A comment that starts "TRANSLATORS:" is a note for the translator: it goes with every marked
// text after it up to the next blank line (so one note serves a whole table), and is written as
// an extracted comment ("#. ") above those entries.

#include <string>
#include <vector>

namespace potgen {

struct PotEntry {
    std::string msgid;                     // the English source text, unescaped
    std::vector<std::string> references;   // "file:line" of every call, in scan order
    std::vector<std::string> notes;        // translator notes, each once, in scan order
};

// Finds the tr("...") and tr_format("...", ...) calls in one source text. Comments, other string and character literals
// and names that merely end in "tr" (str, attr) are skipped; a call whose first argument is not a
// plain string literal is ignored. `file` is used for the references.
std::vector<PotEntry> extract_tr_strings(const std::string& source, const std::string& file);

// Joins entries with the same msgid, keeping the first-seen order and all references.
std::vector<PotEntry> merge_entries(const std::vector<PotEntry>& entries);

// The template text: a header (UTF-8, no dates, so the same sources give the same bytes), then one
// block per entry; a text with a printf-style placeholder is flagged c-format, and a line whose
// last %s follows a letter ("Need %d plank%s", filled by UiText::pl) says how its plural works.
std::string write_pot(const std::vector<PotEntry>& entries);

// True for a line whose %s right after a letter takes the English plural ending.
bool is_plural_line(const std::string& msgid);

// Escapes a text for a quoted .po string (backslash, quote, tab, newline).
std::string po_escape(const std::string& text);

}  // namespace potgen
