/*
 * Converts a Variant to notation text, reads that text back, and builds a separate one-line
 * display form. Writing and display walk the value recursively and append to one output string,
 * and both get their digits from the same shortest-form helper. Reading is a single forward pass
 * by recursive descent: a position moves through the text, a counter tracks the values read, and
 * the first failure travels up as false until the caller gets nullopt. The escapes, the ".0"
 * suffix and the constructor words that the writer emits must stay within what the reader accepts,
 * so change the two together.
 */
#include "engine/core/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace engine {

namespace {

// Instantiated for float and double on purpose: the shortest digits depend on the type. 0.1f gives
// "0.1" as a float, but widened to double first it would give "0.10000000149011612".
template <class Real>
std::string _shortest(Real v) {
    // Non-finite values are named here, so the spelling does not depend on to_chars and a NaN's
    // sign is dropped.
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    // Without a format argument to_chars picks the shorter of fixed and scientific form. The
    // longest doubles need about 24 characters, as in "-1.7976931348623157e+308", so the buffer
    // cannot run out.
    const auto res = std::to_chars(buf, buf + sizeof(buf), v);
    return std::string(buf, res.ptr);
}

// A double in the notation: always with '.' or an exponent; non-finite values become 0.0.
std::string _real_token(double v) {
    if (!std::isfinite(v)) return "0.0";
    std::string s = _shortest(v);
    // 30.0 comes back as "30" and becomes "30.0", while "1e+300" already has its 'e' and stays.
    // Without the suffix -0.0 would be written "-0", which reads back as the Int 0 and loses both
    // type and sign.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// A float component of a vector or colour; the constructor already says it is real.
std::string _component_token(float v) {
    return std::isfinite(v) ? _shortest(v) : std::string("0");
}

// Escapes only what the notation needs: the quote, the backslash and control characters. Each
// escape produced here has a matching case in _Parser::_string.
void _append_quoted(std::string& out, const std::string& s) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char ch : s) {
        // Where char is signed, bytes from 0x80 up are negative. They would pass the c < 0x20 test
        // below and index HEX out of bounds, so the comparison is made on the unsigned value.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u00";
                    out += HEX[c >> 4];
                    out += HEX[c & 0xf];
                } else {
                    out += ch;  // UTF-8 passes through as it is
                }
        }
    }
    out += '"';
}

// `open` must already contain the word and its opening bracket, such as "Vector2(". The parts must
// be floats and at least one is needed, since the loop runs over a braced list of them.
template <class... F>
std::string _constructor_text(const char* open, F... parts) {
    std::string out = open;
    bool first = true;
    for (const float f : {parts...}) {
        if (!first) out += ", ";
        out += _component_token(f);
        first = false;
    }
    out += ')';
    return out;
}

// Decides the layout of a list in _write_array. Vectors and colours do not count, so a list of
// them stays on one line.
bool _is_container(const Variant& v) {
    return v.is_array() || v.is_dictionary();
}

// --- writer ---

void _write(std::string& out, const Variant& v, int indent);

// `indent` counts nesting levels, not spaces: level 3 gives six spaces.
void _newline(std::string& out, int indent) {
    out += '\n';
    out.append(static_cast<size_t>(indent) * 2, ' ');
}

// `indent` is the level of the line the opening bracket stands on; elements go one level deeper
// and the closing bracket returns to it.
void _write_array(std::string& out, const Array& a, int indent) {
    if (a.empty()) {
        out += "[]";
        return;
    }
    // The layout is settled before anything is written, because one nested container puts every
    // element on its own line. [1, 2] stays flat, while a list holding an empty list becomes three
    // lines.
    bool flat = true;
    for (const Variant& e : a) flat = flat && !_is_container(e);
    out += '[';
    for (size_t i = 0; i < a.size(); ++i) {
        if (flat) {
            if (i > 0) out += ", ";
        } else {
            if (i > 0) out += ',';
            _newline(out, indent + 1);
        }
        _write(out, a[i], indent + 1);
    }
    if (!flat) _newline(out, indent);
    out += ']';
}

// Entries always get a line each, even when there is only one. The order is that of iteration over
// the dictionary, so equal insertion order gives equal text.
void _write_dictionary(std::string& out, const Dictionary& d, int indent) {
    if (d.empty()) {
        out += "{}";
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& [k, v] : d) {
        if (!first) out += ',';
        first = false;
        _newline(out, indent + 1);
        // Keys go through the same writer as values, so the type shows in the text: the Int key 3
        // is written bare and the String key "3" in quotes.
        _write(out, k, indent + 1);
        out += ": ";
        _write(out, v, indent + 1);
    }
    _newline(out, indent);
    out += '}';
}

// Recursion runs through the array and dictionary helpers, which call back here one level deeper.
// The switch has no default, so a compiler can warn when a new VariantType is not handled.
void _write(std::string& out, const Variant& v, int indent) {
    switch (v.type()) {
        case VariantType::Nil:
        // Both types share one text, so an Object handle reads back as Nil and not as an Object.
        case VariantType::Object: out += "null"; break;
        case VariantType::Bool: out += v.as_bool() ? "true" : "false"; break;
        case VariantType::Int: out += std::to_string(v.as_int()); break;
        case VariantType::Float: out += _real_token(v.as_float()); break;
        case VariantType::String: _append_quoted(out, v.as_string_ref()); break;
        case VariantType::Vector2: {
            const Vector2 p = v.as_vector2();
            out += _constructor_text("Vector2(", p.x, p.y);
            break;
        }
        case VariantType::Vector3: {
            const Vector3 p = v.as_vector3();
            out += _constructor_text("Vector3(", p.x, p.y, p.z);
            break;
        }
        case VariantType::Color: {
            const Color c = v.as_color();
            out += _constructor_text("Color(", c.r, c.g, c.b, c.a);
            break;
        }
        case VariantType::Array: _write_array(out, v.as_array(), indent); break;
        case VariantType::Dictionary: _write_dictionary(out, v.as_dictionary(), indent); break;
    }
}

// --- parser ---

class _Parser {
public:
    // Keeps a view and a reference, not copies, so the text and the limits must both outlive the
    // parser. parse_value_text meets this by using the parser within one expression.
    _Parser(std::string_view text, const ValueTextLimits& limits) : _s(text), _limits(limits) {}

    // Leading whitespace is skipped by _value, trailing whitespace here. Anything left after that
    // is an error, which is how "1 2" and "12abc" fail although each begins with a good number. A
    // partly filled value is dropped on failure.
    std::optional<Variant> parse_document() {
        Variant v;
        if (!_value(v, 0)) return std::nullopt;
        _skip_space();
        if (_pos != _s.size()) return std::nullopt;
        return v;
    }

private:
    std::string_view _s;
    const ValueTextLimits& _limits;
    // Next unread byte. It only moves forward and never passes the end of the text; a failed
    // method may leave it part way, which is fine because no caller tries another reading.
    size_t _pos = 0;
    // Values started so far over the whole text, never reset between containers.
    size_t _count = 0;

    bool _at_end() const { return _pos >= _s.size(); }
    // The end of the text reads as '\0'. Callers compare only with other characters, so they need
    // no bounds check of their own.
    char _peek() const { return _at_end() ? '\0' : _s[_pos]; }

    void _skip_space() {
        while (!_at_end()) {
            const char c = _s[_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++_pos;
        }
    }

    bool _expect(char c) {
        _skip_space();
        if (_peek() != c) return false;
        ++_pos;
        return true;
    }

    // `depth` is the number of containers already open around this value.
    bool _value(Variant& out, int depth) {
        // Counted on entry, before the value is known to be good, so containers, keys and values
        // all use up the limit: "[1, 2, 3]" counts as 4. Vector and colour components are not
        // counted.
        if (++_count > _limits.max_elements) return false;
        _skip_space();
        if (_at_end()) return false;
        const char c = _s[_pos];
        if (c == '[' || c == '{') {
            // Checked before descending, so hostile nesting never deepens the stack past the limit.
            if (depth + 1 > _limits.max_depth) return false;
            ++_pos;
            return c == '[' ? _array(out, depth + 1) : _dictionary(out, depth + 1);
        }
        if (c == '"') {
            std::string s;
            if (!_string(s)) return false;
            out = Variant(std::move(s));
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) return _number(out);
        // Any other character ends up here too. A stray ']' after a comma yields an empty word,
        // which is refused, and that is why "[1, 2,]" fails.
        return _word(out);
    }

    bool _array(Variant& out, int depth) {
        // Turns `out` into a list at once and fills it in place. The reference stays good because
        // nested calls write only to the new last element, not to `out` itself.
        Array& a = out.array();
        _skip_space();
        if (_peek() == ']') {
            ++_pos;
            return true;
        }
        while (true) {
            // The slot is added first so that the element is parsed straight into it, without a
            // temporary to move.
            a.emplace_back();
            if (!_value(a.back(), depth)) return false;
            _skip_space();
            if (_peek() == ',') {
                ++_pos;
                continue;
            }
            return _expect(']');
        }
    }

    bool _dictionary(Variant& out, int depth) {
        Dictionary& d = out.dictionary();
        _skip_space();
        if (_peek() == '}') {
            ++_pos;
            return true;
        }
        while (true) {
            Variant key;
            // The key is parsed as a full value and judged afterwards, so a container key such as
            // "{[1]: 2}" is read to its end and then refused.
            if (!_value(key, depth) || !key.is_scalar()) return false;
            if (!_expect(':')) return false;
            Variant value;
            if (!_value(value, depth)) return false;
            d.set(key, std::move(value));  // a repeated key: the later value wins
            _skip_space();
            if (_peek() == ',') {
                ++_pos;
                continue;
            }
            return _expect('}');
        }
    }

    static bool _is_digit(char c) { return c >= '0' && c <= '9'; }

    size_t _digits() {
        const size_t start = _pos;
        while (!_at_end() && _is_digit(_s[_pos])) ++_pos;
        return _pos - start;
    }

    // Scans -?D+(.D+)?([eE][+-]?D+)? and reports whether it had a fraction or exponent.
    bool _scan_number(std::string_view& token, bool& real) {
        const size_t start = _pos;
        real = false;
        if (_peek() == '-') ++_pos;
        // At least one digit is required in each part, so "-", ".5", "1." and "1e" all fail.
        // Leading zeros are let through.
        if (_digits() == 0) return false;
        if (_peek() == '.') {
            ++_pos;
            if (_digits() == 0) return false;
            real = true;
        }
        if (_peek() == 'e' || _peek() == 'E') {
            ++_pos;
            if (_peek() == '+' || _peek() == '-') ++_pos;
            if (_digits() == 0) return false;
            real = true;
        }
        token = _s.substr(start, _pos - start);
        return true;
    }

    // Needs the whole token to be used up, not just a valid start. from_chars ignores the locale,
    // so '.' is the decimal point everywhere.
    template <class T>
    static bool _convert(std::string_view token, T& out) {
        const char* first = token.data();
        const char* last = first + token.size();
        const auto res = std::from_chars(first, last, out);
        return res.ec == std::errc() && res.ptr == last;
    }

    // The spelling picks the type: "2" gives an Int, while "2.0" and "2e0" give a Float. "-0" is
    // therefore the Int 0.
    bool _number(Variant& out) {
        std::string_view token;
        bool real = false;
        if (!_scan_number(token, real)) return false;
        if (real) {
            double d = 0.0;
            if (!_convert(token, d) || !std::isfinite(d)) return false;
            out = Variant(d);
        } else {
            int64_t i = 0;
            if (!_convert(token, i)) return false;  // overflow fails here
            out = Variant(i);
        }
        return true;
    }

    // Whole numbers are fine here, as the writer emits "Vector3(1, 2, 3)". The token is converted
    // straight to float, which avoids rounding twice through double and makes "1e39" fail as too
    // large.
    bool _component(float& out) {
        _skip_space();
        std::string_view token;
        bool real = false;
        if (!_scan_number(token, real)) return false;
        return _convert(token, out) && std::isfinite(out);
    }

    // "(a, b, ...)" with exactly n components.
    bool _components(float* dst, int n) {
        if (!_expect('(')) return false;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && !_expect(',')) return false;
            if (!_component(dst[i])) return false;
        }
        // Extra components stop here: after two values "Vector2(1, 2,)" has a comma where the
        // bracket must be.
        return _expect(')');
    }

    bool _word(Variant& out) {
        const size_t start = _pos;
        while (!_at_end()) {
            const char c = _s[_pos];
            const bool ident = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || _is_digit(c);
            if (!ident) break;
            ++_pos;
        }
        const std::string_view w = _s.substr(start, _pos - start);
        // Sized for Color, the constructor with the most components.
        float f[4] = {};
        if (w == "null") {
            out = Variant();
        } else if (w == "true" || w == "false") {
            out = Variant(w == "true");
        } else if (w == "Vector2") {
            // _components skips whitespace before the bracket, so "Vector2 (1, 2)" is accepted as
            // well.
            if (!_components(f, 2)) return false;
            out = Variant(Vector2(f[0], f[1]));
        } else if (w == "Vector3") {
            if (!_components(f, 3)) return false;
            out = Variant(Vector3(f[0], f[1], f[2]));
        } else if (w == "Color") {
            if (!_components(f, 4)) return false;
            out = Variant(Color(f[0], f[1], f[2], f[3]));
        } else {
            return false;  // an unknown word or constructor: data only, nothing else is built
        }
        return true;
    }

    bool _hex4(uint32_t& out) {
        // _pos never exceeds the size, so the unsigned subtraction cannot wrap.
        if (_s.size() - _pos < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = _s[_pos++];
            uint32_t d = 0;
            if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
            else return false;
            // Each digit shifts the earlier ones up by four bits: "00e9" gives 14 * 16 + 9 = 233,
            // or U+00E9.
            out = out * 16 + d;
        }
        return true;
    }

    // Expects a code point up to U+10FFFF that is no surrogate; _unicode_escape guarantees both.
    // U+00E9 takes the two-byte branch: 0xc0 | 3 and 0x80 | 0x29 give the bytes c3 a9.
    static void _append_utf8(std::string& s, uint32_t cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xc0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xe0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            s += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            s += static_cast<char>(0xf0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            s += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }

    // \uXXXX, with a surrogate pair for code points above U+FFFF; a lone surrogate is an error.
    bool _unicode_escape(std::string& s) {
        uint32_t cp = 0;
        if (!_hex4(cp)) return false;
        if (cp >= 0xdc00 && cp <= 0xdfff) return false;
        if (cp >= 0xd800 && cp <= 0xdbff) {
            uint32_t low = 0;
            // substr cannot throw since _pos is at most the size; near the end it returns a
            // shorter view, which simply compares unequal.
            if (_s.substr(_pos, 2) != "\\u") return false;
            _pos += 2;
            if (!_hex4(low) || low < 0xdc00 || low > 0xdfff) return false;
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
        }
        _append_utf8(s, cp);
        return true;
    }

    // Must be called with _pos on the opening quote, which it skips unchecked; on success _pos is
    // just past the closing one.
    bool _string(std::string& s) {
        ++_pos;  // opening quote
        while (true) {
            if (_at_end()) return false;
            const char c = _s[_pos++];
            if (c == '"') return true;
            if (c != '\\') {
                // Other bytes are copied unchecked, including raw line breaks and bytes that are
                // not valid UTF-8.
                s += c;
                continue;
            }
            if (_at_end()) return false;
            const char e = _s[_pos++];
            switch (e) {
                case '"': s += '"'; break;
                case '\\': s += '\\'; break;
                case '/': s += '/'; break;
                case 'n': s += '\n'; break;
                case 't': s += '\t'; break;
                case 'r': s += '\r'; break;
                case 'b': s += '\b'; break;
                case 'f': s += '\f'; break;
                case 'u':
                    if (!_unicode_escape(s)) return false;
                    break;
                default: return false;
            }
        }
    }
};

// --- display form ---

void _display(std::string& out, const Variant& v, bool nested) {
    switch (v.type()) {
        case VariantType::Nil: out += "null"; break;
        case VariantType::Bool: out += v.as_bool() ? "true" : "false"; break;
        case VariantType::Int: out += std::to_string(v.as_int()); break;
        case VariantType::Float: out += _shortest(v.as_float()); break;
        case VariantType::String:
            if (nested) _append_quoted(out, v.as_string_ref());
            else out += v.as_string_ref();
            break;
        case VariantType::Vector2: {
            const Vector2 p = v.as_vector2();
            out += "(" + _shortest(p.x) + ", " + _shortest(p.y) + ")";
            break;
        }
        case VariantType::Vector3: {
            const Vector3 p = v.as_vector3();
            out += "(" + _shortest(p.x) + ", " + _shortest(p.y) + ", " + _shortest(p.z) + ")";
            break;
        }
        case VariantType::Color: {
            const Color c = v.as_color();
            out += "(" + _shortest(c.r) + ", " + _shortest(c.g) + ", " + _shortest(c.b) + ", " + _shortest(c.a) + ")";
            break;
        }
        case VariantType::Array: {
            out += '[';
            bool first = true;
            for (const Variant& e : v.as_array()) {
                if (!first) out += ", ";
                first = false;
                _display(out, e, true);
            }
            out += ']';
            break;
        }
        case VariantType::Dictionary: {
            out += '{';
            bool first = true;
            for (const auto& [k, e] : v.as_dictionary()) {
                if (!first) out += ", ";
                first = false;
                _display(out, k, true);
                out += ": ";
                _display(out, e, true);
            }
            out += '}';
            break;
        }
        case VariantType::Object: {
            const ObjectId id = v.as_object();
            // A null handle gets angle brackets to keep it apart from Nil, which is plain "null".
            if (id.is_null()) out += "<null>";
            else out += "<Object#" + std::to_string(id.slot) + ":" + std::to_string(id.generation) + ">";
            break;
        }
    }
}

}  // namespace

std::string write_value_text(const Variant& value) {
    std::string out;
    _write(out, value, 0);
    return out;
}

std::optional<Variant> parse_value_text(std::string_view text, const ValueTextLimits& limits) {
    // Tested before a byte is read. Text of exactly max_bytes is still accepted.
    if (text.size() > limits.max_bytes) return std::nullopt;
    return _Parser(text, limits).parse_document();
}

std::string to_display_text(const Variant& value) {
    std::string out;
    _display(out, value, false);
    return out;
}

std::string real_to_shortest(double v) {
    return _shortest(v);
}

// A separate overload keeps float callers from widening to double, which would print digits the
// float never had.
std::string real_to_shortest(float v) {
    return _shortest(v);
}

}  // namespace engine
