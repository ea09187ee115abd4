#include "tools/locale/pot_extract.h"

#include <map>

namespace potgen {

namespace {

bool _ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A scanner over one source text that keeps the line number.
struct Scanner {
    const std::string& s;
    size_t i = 0;
    int line = 1;

    bool done() const { return i >= s.size(); }
    char peek(size_t k = 0) const { return i + k < s.size() ? s[i + k] : '\0'; }
    void advance() {
        if (s[i] == '\n') ++line;
        ++i;
    }

    // Skips spaces and comments; returns false at the end.
    bool skip_space() {
        while (!done()) {
            char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                advance();
            } else if (c == '/' && peek(1) == '/') {
                while (!done() && peek() != '\n') advance();
            } else if (c == '/' && peek(1) == '*') {
                advance();
                advance();
                while (!done() && !(peek() == '*' && peek(1) == '/')) advance();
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

    // Reads a quoted literal starting at the opening quote; unescapes into `out` when given.
    bool read_quoted(char quote, std::string* out) {
        advance();   // opening quote
        while (!done()) {
            char c = peek();
            if (c == '\n') return false;   // unterminated
            advance();
            if (c == quote) return true;
            if (c == '\\' && !done()) {
                char e = peek();
                advance();
                if (!out) continue;
                switch (e) {
                    case 'n': out->push_back('\n'); break;
                    case 't': out->push_back('\t'); break;
                    case 'r': out->push_back('\r'); break;
                    case '0': out->push_back('\0'); break;
                    default: out->push_back(e); break;   // \" \\ \' and anything else literally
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
        char c = sc.peek();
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
        if (word != "tr" && word != "tr_format") continue;
        int line = sc.line;
        size_t save_i = sc.i;
        int save_line = sc.line;
        if (!sc.skip_space() || sc.peek() != '(') continue;
        sc.advance();
        std::string text;
        bool any = false, ok = true;
        while (sc.skip_space() && sc.peek() == '"') {
            if (!sc.read_quoted('"', &text)) {
                ok = false;
                break;
            }
            any = true;
        }
        if (ok && any && !sc.done() && (sc.peek() == ')' || sc.peek() == ',')) {
            out.push_back({text, {file + ":" + std::to_string(line)}});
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
    std::map<std::string, size_t> index;
    for (const PotEntry& e : entries) {
        auto it = index.find(e.msgid);
        if (it == index.end()) {
            index[e.msgid] = out.size();
            out.push_back(e);
        } else {
            auto& refs = out[it->second].references;
            refs.insert(refs.end(), e.references.begin(), e.references.end());
        }
    }
    return out;
}

std::string po_escape(const std::string& text) {
    std::string out;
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
            ++i;
            continue;
        }
        while (j < s.size() && (s[j] == '.' || (s[j] >= '0' && s[j] <= '9'))) ++j;
        if (j < s.size() && (s[j] == 'd' || s[j] == 's' || s[j] == 'f')) return true;
    }
    return false;
}

std::string write_pot(const std::vector<PotEntry>& entries) {
    std::string out =
        "# Translatable texts of the game, gathered from its tr() calls by the build.\n"
        "# Copy to <language>.po (for example de.po or zh_CN.po) and fill in every msgstr; keep each\n"
        "# placeholder (%d, %s, %.1f, %%) of the English text.\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    for (const PotEntry& e : entries) {
        if (e.msgid.empty()) continue;   // the header's own key
        out += "\n";
        for (const std::string& r : e.references) out += "#: " + r + "\n";
        if (_has_placeholder(e.msgid)) out += "#, c-format\n";
        out += "msgid \"" + po_escape(e.msgid) + "\"\n";
        out += "msgstr \"\"\n";
    }
    return out;
}

}  // namespace potgen
