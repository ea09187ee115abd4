#pragma once
// The check of a translation catalogue against the template: every text of the template is
// translated (not empty, not fuzzy), each translation keeps the placeholders of its English text
// in the same order, and the catalogue holds no text the template no longer has. The build runs
// it over every shipped catalogue and stops on the first that drifts.
#include <string>
#include <vector>

namespace potgen {

struct PoEntry {
    std::string msgid;
    std::string msgstr;   // the first form
    bool fuzzy = false;
    int line = 0;         // of the msgid
};

// The entries of a .po or .pot text, escapes resolved; the header (empty msgid) is left out.
std::vector<PoEntry> read_po(const std::string& text);

// The printf-style placeholders of a text in order ("%d", "%.1f", "%s"); "%%" is none.
std::vector<std::string> placeholders(const std::string& text);

// One line per problem, "<name>:<line>: ..." (empty when the catalogue matches the template).
std::vector<std::string> check_catalogue(const std::string& pot_text, const std::string& po_text, const std::string& name);

}  // namespace potgen
