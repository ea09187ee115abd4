/*
 * Reads PO text into entries and compares a catalogue with its template in both directions.
 * check_catalogue runs both texts through read_po, looks up each template entry in the catalogue
 * by msgid, and then looks for catalogue entries the template lacks. The findings come back as
 * printable lines, and an empty list means the two agree.
 */
#include "tools/locale/po_check.h"

#include <map>
#include <set>
#include <sstream>

namespace potgen {

namespace {

// The text of one quoted line ("..."), escapes resolved.
std::string unquote(const std::string& line) {
    // First and last quote on the line, so a keyword in front is skipped and escaped quotes inside
    // stay part of the text.
    const size_t a = line.find('"');
    const size_t b = line.rfind('"');
    std::string out;
    if (a == std::string::npos || b <= a) return out;
    for (size_t i = a + 1; i < b; ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < b) {
            const char e = line[++i];
            // Any other escaped character stands for itself, which covers \" and \\. Taking the
            // pair together means an escaped backslash followed by n stays a backslash and an n,
            // not a newline.
            c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

// A small state machine over lines: target points at the field of cur that continuation lines
// extend, or is null while their text is to be dropped.
std::vector<PoEntry> read_po(const std::string& text) {
    std::vector<PoEntry> out;
    PoEntry cur;
    bool have = false, fuzzy_next = false;
    std::string* target = nullptr;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    auto finish = [&] {
        // The catalogue header has an empty msgid and is left out here.
        if (have && !cur.msgid.empty()) out.push_back(cur);
        cur = PoEntry{};
        have = false;
        target = nullptr;
    };
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The flag comment stands before its msgid, so it is remembered until that line starts the
        // entry.
        if (line.rfind("#,", 0) == 0 && line.find("fuzzy") != std::string::npos) fuzzy_next = true;
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '"') {
            if (target) *target += unquote(line);
        } else if (line.rfind("msgid_plural", 0) == 0) {
            // Must be tested before "msgid", which is a prefix of it and would start a new entry.
            target = nullptr;
        } else if (line.rfind("msgid", 0) == 0) {
            finish();
            have = true;
            cur.line = n;
            cur.fuzzy = fuzzy_next;
            fuzzy_next = false;
            cur.msgid = unquote(line);
            target = &cur.msgid;
        } else if (line.rfind("msgstr[0]", 0) == 0 || line.rfind("msgstr ", 0) == 0) {
            // Only the first plural form is kept; msgstr[1] and later fall to the last branch,
            // along with their continuation lines.
            cur.msgstr = unquote(line);
            target = &cur.msgstr;
        } else {
            target = nullptr;
        }
    }
    // No further msgid follows the last entry, so it is stored here.
    finish();
    return out;
}

// Lists the d, s and f placeholders in order, with sign, width and precision: "%+.1f of %d%%"
// gives "%+.1f" and "%d". A doubled percent is skipped as a pair, so its second half cannot begin
// a placeholder.
std::vector<std::string> placeholders(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (text[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && (text[j] == '+' || text[j] == '-' || text[j] == '.' || (text[j] >= '0' && text[j] <= '9'))) ++j;
        if (j < text.size() && (text[j] == 'd' || text[j] == 's' || text[j] == 'f')) {
            out.push_back(text.substr(i, j - i + 1));
            i = j;
        }
    }
    return out;
}

std::vector<std::string> check_catalogue(const std::string& pot_text, const std::string& po_text, const std::string& name) {
    std::vector<std::string> problems;
    std::map<std::string, const PoEntry*> by_id;
    const std::vector<PoEntry> po = read_po(po_text);
    // The map points into po, which must not change while it is in use. When a msgid occurs twice,
    // the later entry is the one compared.
    for (const PoEntry& e : po) by_id[e.msgid] = &e;
    std::set<std::string> wanted;
    for (const PoEntry& t : read_po(pot_text)) {
        wanted.insert(t.msgid);
        auto it = by_id.find(t.msgid);
        if (it == by_id.end()) {
            problems.push_back(name + ": missing \"" + t.msgid + "\"");
            continue;
        }
        const PoEntry& e = *it->second;
        const std::string where = name + ":" + std::to_string(e.line) + ": ";
        // At most one problem is reported per template entry, the first that applies.
        if (e.msgstr.empty()) problems.push_back(where + "not translated: \"" + t.msgid + "\"");
        else if (e.fuzzy) problems.push_back(where + "fuzzy: \"" + t.msgid + "\"");
        else if (placeholders(e.msgstr) != placeholders(t.msgid))
            problems.push_back(where + "placeholders differ from the English (same ones, same order): \"" + t.msgid + "\"");
    }
    for (const PoEntry& e : po) {
        if (!wanted.count(e.msgid)) problems.push_back(name + ":" + std::to_string(e.line) + ": not in the template: \"" + e.msgid + "\"");
    }
    return problems;
}

}  // namespace potgen
