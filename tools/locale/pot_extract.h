#pragma once
// Extraction of the translatable texts of the game's sources: every tr("...") and
// tr_format("...", ...) call whose first argument is a string literal (adjacent literals joined),
// with the places it appears, written as a gettext template (.pot). Translators copy it to
// locale/<lang>.po and fill in the msgstr lines.

#include <string>
#include <vector>

namespace potgen {

struct PotEntry {
    std::string msgid;                     // the English source text, unescaped
    std::vector<std::string> references;   // "file:line" of every call, in scan order
};

// Finds the tr("...") and tr_format("...", ...) calls in one source text. Comments, other string and character literals
// and names that merely end in "tr" (str, attr) are skipped; a call whose first argument is not a
// plain string literal is ignored. `file` is used for the references.
std::vector<PotEntry> extract_tr_strings(const std::string& source, const std::string& file);

// Joins entries with the same msgid, keeping the first-seen order and all references.
std::vector<PotEntry> merge_entries(const std::vector<PotEntry>& entries);

// The template text: a header (UTF-8, no dates, so the same sources give the same bytes), then one
// block per entry; a text with a printf-style placeholder is flagged c-format.
std::string write_pot(const std::vector<PotEntry>& entries);

// Escapes a text for a quoted .po string (backslash, quote, tab, newline).
std::string po_escape(const std::string& text);

}  // namespace potgen
