/*
 * Scans C++ source text for marked strings and turns them into a gettext template.
 * extract_tr_strings drives a Scanner: skip_space passes over blanks and comments and gathers
 * translator notes on the way, and read_quoted consumes literals and resolves their escapes.
 * merge_entries then joins entries with equal texts, and write_pot escapes the texts again and
 * adds notes, references and flags. Position, line number and current note are shared by the
 * scanner's methods, so characters must be consumed through advance() for the references to stay
 * right.
 */
#include "tools/locale/pot_extract.h"

#include <algorithm>
#include <map>

namespace potgen {

namespace {

// Digits and the underscore count, so tr2 and tr_n are read as whole words and do not match tr.
bool _ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A scanner over one source text that keeps the line number.
void _append_utf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        // Two bytes carry 5 + 6 bits: U+00B7 gives 0xC0 | 2 = C2 and 0x80 | 0x37 = B7.
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Three bytes carry 4 + 6 + 6 bits: U+2014 gives E2 80 94.
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// The -1 also covers the '\0' that peek() returns past the end, which is what stops the escape
// loops at the end of the text.
int _hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Holds a reference, so the source text must outlive the scanner. `i` and `line` belong together:
// code that sets one back must set back the other.
struct Scanner {
    const std::string& s;
    size_t i = 0;
    int line = 1;
    std::string note;        // the translator note in force
    bool note_open = false;  // the last thing read was a note's comment line: a next one continues it

    bool done() const { return i >= s.size(); }
    char peek(size_t k = 0) const { return i + k < s.size() ? s[i + k] : '\0'; }
    // Has no bounds check; the caller must know that a character is left.
    void advance() {
        if (s[i] == '\n') ++line;
        ++i;
    }

    // Skips spaces and comments, keeping the translator note up to date; returns false at the end.
    bool skip_space() {
        // The count starts anew with each call, so the end of a code line is the first newline and
        // a blank line after it the second. Comments reset it, since a line holding a comment is
        // not blank.
        int newlines = 0;
        while (!done()) {
            char c = peek();
            if (c == '\n') {
                if (++newlines >= 2) {   // a blank line ends the note
                    note.clear();
                    note_open = false;
                }
                advance();
            } else if (c == ' ' || c == '\t' || c == '\r') {
                advance();
            } else if (c == '/' && peek(1) == '/') {
                newlines = 0;
                // The loop below stops before the newline, which the next round then counts as the
                // first of a possible blank line.
                const size_t from = i + 2;
                while (!done() && peek() != '\n') advance();
                _comment(s.substr(from, i - from));
            } else if (c == '/' && peek(1) == '*') {
                newlines = 0;
                // A block comment ends the continuation of a note, but the note itself stays in
                // force.
                note_open = false;
                advance();
                advance();
                while (!done() && !(peek() == '*' && peek(1) == '/')) advance();
                // An unterminated comment runs to the end of the text and has no closing pair to
                // step over.
                if (!done()) {
                    advance();
                    advance();
                }
            } else {
                return true;
            }
        }
        return false;
    }

    void _comment(std::string text) {
        size_t a = text.find_first_not_of(" \t");
        text = a == std::string::npos ? std::string() : text.substr(a);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
        static const std::string KEY = "TRANSLATORS:";
        // rfind with position 0 tests for a prefix, so the key counts only at the start of the
        // comment's text.
        if (text.rfind(KEY, 0) == 0) {
            note = text.substr(KEY.size());
            // When nothing but spaces follows the key, find_first_not_of gives npos and the erase
            // leaves an empty note, which is not attached to entries.
            note.erase(0, note.find_first_not_of(' '));
            note_open = true;
        } else if (note_open && !text.empty()) {
            note += " " + text;
        } else {
            // An ordinary or empty comment line stops the continuation without clearing the note,
            // so marks further down still receive it.
            note_open = false;
        }
    }

    // Reads a quoted literal starting at the opening quote; unescapes into `out` when given.
    bool read_quoted(char quote, std::string* out) {
        advance();   // opening quote
        while (!done()) {
            char c = peek();
            // The newline is left unread, so skip_space still counts it.
            if (c == '\n') return false;   // unterminated
            advance();
            if (c == quote) return true;
            if (c == '\\' && !done()) {
                char e = peek();
                advance();
                // Even when the text is not wanted, the escape is consumed as a pair; otherwise
                // the quote in \" would end the literal early.
                if (!out) continue;
                switch (e) {
                    case 'n': out->push_back('\n'); break;
                    case 't': out->push_back('\t'); break;
                    case 'r': out->push_back('\r'); break;
                    case 'u':
                    case 'U': {
                        // A universal character name: the text holds the character itself (UTF-8).
                        const int digits = e == 'u' ? 4 : 8;
                        unsigned long cp = 0;
                        int k = 0;
                        for (; k < digits && _hex(peek()) >= 0; ++k, advance()) cp = cp * 16 + unsigned(_hex(peek()));
                        if (k == digits) _append_utf8(*out, cp);
                        break;
                    }
                    case 'x': {
                        unsigned v = 0;
                        // Takes as many hex digits as follow, as C++ does; \xc3\xa9 gives two
                        // bytes because the backslash ends the first run.
                        while (_hex(peek()) >= 0) {
                            v = v * 16 + unsigned(_hex(peek()));
                            advance();
                        }
                        out->push_back(char(v));
                        break;
                    }
                    default:
                        if (e >= '0' && e <= '7') {
                            unsigned v = unsigned(e - '0');
                            // Up to two more octal digits follow the first: \303 is 3 * 64 + 0 * 8
                            // + 3 = 195, the byte C3.
                            for (int k = 0; k < 2 && peek() >= '0' && peek() <= '7'; ++k, advance()) v = v * 8 + unsigned(peek() - '0');
                            out->push_back(char(v));
                        } else {
                            out->push_back(e);   // \" \\ \' and anything else literally
                        }
                        break;
                }
            } else if (out) {
                out->push_back(c);
            }
        }
        return false;
    }
};

}  // namespace

std::vector<PotEntry> extract_tr_strings(const std::string& source, const std::string& file) {
    std::vector<PotEntry> out;
    Scanner sc{source};
    while (sc.skip_space()) {
        sc.note_open = false;   // code after a note's comment: the note is complete
        char c = sc.peek();
        // Other literals are consumed whole, so a tr( inside a string is not found and the quote
        // in '"' does not open one.
        if (c == '"' || c == '\'') {
            sc.read_quoted(c, nullptr);
            continue;
        }
        if (!_ident_char(c)) {
            sc.advance();
            continue;
        }
        // An identifier: read it whole.
        size_t start = sc.i;
        while (!sc.done() && _ident_char(sc.peek())) sc.advance();
        std::string word = source.substr(start, sc.i - start);
        if (word != "tr" && word != "tr_format" && word != "tr_noop") continue;
        // Taken at the mark's name, so a text that starts on a later line is still referenced by
        // the line of the call.
        int line = sc.line;
        // Remembers the place right behind the name. If no literal follows the parenthesis,
        // scanning resumes here, so a mark nested in the argument, as in tr(b ? tr("x") : y), is
        // still found.
        size_t save_i = sc.i;
        int save_line = sc.line;
        if (!sc.skip_space() || sc.peek() != '(') continue;
        sc.advance();
        std::string text;
        bool any = false, ok = true;
        // Each round appends to the same `text`, which joins adjacent literals; blanks and
        // comments between them are skipped.
        while (sc.skip_space() && sc.peek() == '"') {
            if (!sc.read_quoted('"', &text)) {
                ok = false;
                break;
            }
            any = true;
        }
        // The literal must be the complete first argument: in tr("a" + b) a plus sign follows, so
        // no entry is made.
        if (ok && any && !sc.done() && (sc.peek() == ')' || sc.peek() == ',')) {
            PotEntry e{text, {file + ":" + std::to_string(line)}, {}};
            if (!sc.note.empty()) e.notes.push_back(sc.note);
            out.push_back(std::move(e));
        } else if (!any) {
            // Not a literal argument: continue scanning right after "tr(" so nothing is skipped.
            sc.i = save_i;
            sc.line = save_line;
        }
    }
    return out;
}

std::vector<PotEntry> merge_entries(const std::vector<PotEntry>& entries) {
    std::vector<PotEntry> out;
    // Maps a msgid to its position in `out`; a position stays valid when the vector grows, where a
    // pointer might not.
    std::map<std::string, size_t> index;
    for (const PotEntry& e : entries) {
        auto it = index.find(e.msgid);
        if (it == index.end()) {
            // Stored before the push, so the size is exactly the position the new entry gets.
            index[e.msgid] = out.size();
            out.push_back(e);
        } else {
            auto& refs = out[it->second].references;
            refs.insert(refs.end(), e.references.begin(), e.references.end());
            auto& notes = out[it->second].notes;
            for (const std::string& n : e.notes) {
                // Notes are compared by text because one note often covers several marks;
                // references are appended without such a check.
                if (std::find(notes.begin(), notes.end(), n) == notes.end()) notes.push_back(n);
            }
        }
    }
    return out;
}

std::string po_escape(const std::string& text) {
    std::string out;
    // Works byte by byte, so UTF-8 sequences pass through unchanged.
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out.push_back(c); break;
        }
    }
    return out;
}

static bool _has_placeholder(const std::string& s) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '%') continue;
        size_t j = i + 1;
        if (s[j] == '%') {
            // Steps over both signs, so the second one cannot start a placeholder: "100%% sure"
            // gives false.
            ++i;
            continue;
        }
        while (j < s.size() && (s[j] == '.' || (s[j] >= '0' && s[j] <= '9'))) ++j;
        if (j < s.size() && (s[j] == 'd' || s[j] == 's' || s[j] == 'f')) return true;
    }
    return false;
}

bool is_plural_line(const std::string& msgid) {
    // Looks at the last %s alone. In "Need %d plank%s" it follows the k of "plank", so the line is
    // plural; in "Need %s" it follows a space.
    const size_t at = msgid.rfind("%s");
    // In "100%%s" the match begins at the second sign of an escaped percent, so it is no
    // placeholder.
    if (at == std::string::npos || at == 0 || msgid[at - 1] == '%') return false;
    if (at >= 2 && msgid[at - 2] == '%') return false;   // "%s%s": the letter closes a placeholder
    const char c = msgid[at - 1];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string write_pot(const std::vector<PotEntry>& entries) {
    std::string out =
        "# Translatable texts of the game, gathered from its tr(), tr_format() and tr_noop() marks by\n"
        "# the build. Copy to <language>.po (for example de.po or zh_CN.po) and fill in every msgstr;\n"
        "# keep each placeholder (%d, %s, %.1f, %%) of the English text, in the same order.\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    for (const PotEntry& e : entries) {
        // A second entry with an empty msgid would clash with the header written above.
        if (e.msgid.empty()) continue;   // the header's own key
        out += "\n";
        for (const std::string& n : e.notes) out += "#. " + n + "\n";
        if (is_plural_line(e.msgid)) {
            out += "#. Plural: the last %s holds the English plural ending (\"s\") and is empty once the line "
                   "is translated; keep it, and write the form your language needs for the number.\n";
        }
        for (const std::string& r : e.references) out += "#: " + r + "\n";
        // The flag goes between the references and the msgid, and tells gettext tools to check the
        // translation's format.
        if (_has_placeholder(e.msgid)) out += "#, c-format\n";
        out += "msgid \"" + po_escape(e.msgid) + "\"\n";
        out += "msgstr \"\"\n";
    }
    return out;
}

}  // namespace potgen
