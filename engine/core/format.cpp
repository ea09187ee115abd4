/*
 * Formats text from printf-like placeholders and typed arguments, with its own decimal rounding.
 * format_checked walks the format string, parses each placeholder into a Spec and passes the
 * matching argument to a put function, which builds the digits or text and lets pad apply sign and
 * width. Misfits never stop the output: they clear the result's ok flag, and format logs them.
 * format_translated first compares the placeholder signatures of source and translation, and falls
 * back to the source when they differ.
 */
#include "engine/core/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "engine/core/log.h"

namespace engine {

namespace {

// Widths and precisions above this are refused as malformed, so a damaged catalogue entry such
// as "%999999999d" cannot ask for a giant string.
constexpr int MAX_FIELD = 1000;
constexpr int MAX_REAL_DECIMALS = 100;

struct Spec {
    bool left = false, zero = false, plus = false;
    int width = 0;
    int precision = -1;  // -1: none given
    char conv = 0;       // d, i, f, s or %
    size_t begin = 0, end = 0;  // the placeholder's bytes in the format string
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads digits from fmt[i] and leaves i just after them. No digits at all gives 0, so "%d" has
// width 0 and "%.f" has precision 0. The limit is tested after each digit, so v cannot overflow
// before the number is refused.
std::optional<int> parse_number(std::string_view fmt, size_t& i) {
    int v = 0;
    while (i < fmt.size() && is_digit(fmt[i])) {
        v = v * 10 + (fmt[i++] - '0');
        if (v > MAX_FIELD) return std::nullopt;
    }
    return v;
}

// Parses the placeholder starting at fmt[i] == '%'; nullopt when malformed.
std::optional<Spec> parse_spec(std::string_view fmt, size_t i) {
    Spec s;
    s.begin = i++;
    // Flags come in any order and may repeat. A leading 0 is taken here, before the width is read:
    // "%05d" is the zero flag and width 5.
    for (; i < fmt.size(); ++i) {
        if (fmt[i] == '-') s.left = true;
        else if (fmt[i] == '0') s.zero = true;
        else if (fmt[i] == '+') s.plus = true;
        else break;
    }
    const auto width = parse_number(fmt, i);
    if (!width) return std::nullopt;
    s.width = *width;
    if (i < fmt.size() && fmt[i] == '.') {
        ++i;
        const auto precision = parse_number(fmt, i);
        if (!precision) return std::nullopt;
        s.precision = *precision;
    }
    if (i >= fmt.size()) return std::nullopt;
    const char c = fmt[i];
    if (c != 'd' && c != 'i' && c != 'f' && c != 's' && c != '%') return std::nullopt;
    if (c == '%' && i != s.begin + 1) return std::nullopt;  // "%5%" is no placeholder of ours
    s.conv = c;
    s.end = i + 1;
    return s;
}

// Byte offset of the code point `count` code points into text (or its size).
size_t utf8_offset(std::string_view text, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a code point, so only the others are counted. For a
        // two-byte letter followed by "a", count 1 returns offset 2, and a cut there never splits
        // a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count) return i;
            ++seen;
        }
    }
    return text.size();
}

// Appends `body` padded to the conversion's width; zero padding goes between the sign and the digits.
void pad(std::string& out, const Spec& spec, std::string_view sign, std::string_view body, bool numeric) {
    // Width counts code points, not bytes, so accented text lines up with plain text as long as
    // each character is one code point.
    const size_t len = sign.size() + utf8_length(body);
    const size_t fill = spec.width > 0 && static_cast<size_t>(spec.width) > len ? spec.width - len : 0;
    if (spec.left) {
        out.append(sign).append(body).append(fill, ' ');
    } else if (spec.zero && numeric) {
        // "%06d" of -42 has a length of 3 and a fill of 3, giving "-00042". The '-' flag is tested
        // first and so wins over '0'.
        out.append(sign).append(fill, '0').append(body);
    } else {
        out.append(fill, ' ').append(sign).append(body);
    }
}

std::string_view sign_of(bool negative, const Spec& spec) { return negative ? "-" : (spec.plus ? "+" : ""); }

void put_int(std::string& out, const Spec& spec, int64_t v) {
    const bool negative = v < 0;
    // The magnitude in unsigned arithmetic: -INT64_MIN does not fit an int64.
    const uint64_t mag = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::array<char, 24> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), mag);
    std::string digits(buf.data(), res.ptr);
    if (spec.precision == 0 && mag == 0) digits.clear();  // printf: "%.0d" of 0 prints nothing
    // Precision is a minimum number of digits and leaves the sign out: "%8.5d" of -42 makes the
    // digits "00042", then pads with spaces to "  -00042".
    if (spec.precision > 0 && digits.size() < static_cast<size_t>(spec.precision)) {
        digits.insert(0, spec.precision - digits.size(), '0');
    }
    // With a precision the '0' flag is ignored, as in printf.
    Spec s = spec;
    if (spec.precision >= 0) s.zero = false;
    pad(out, s, sign_of(negative, spec), digits, true);
}

void put_real(std::string& out, const Spec& spec, double v) {
    const int decimals = spec.precision < 0 ? 6 : spec.precision;
    std::string text = format_fixed(v, std::min(decimals, MAX_REAL_DECIMALS));
    // The sign is read from the rounded text rather than from v, because format_fixed drops the
    // minus when everything rounds to zero: "%+.0f" of -0.4 gives "+0".
    const bool negative = !text.empty() && text[0] == '-';
    std::string_view body(text);
    if (negative) body.remove_prefix(1);
    // Infinity and NaN are padded with spaces even under the '0' flag, since zeros in front of
    // "inf" would make no sense.
    const bool finite = std::isfinite(v);
    pad(out, spec, sign_of(negative, spec), body, finite);
}

void put_text(std::string& out, const Spec& spec, std::string_view text) {
    // For text, precision is a maximum number of code points. It also cuts numbers printed through
    // %s: "%.2s" of 123 gives "12".
    if (spec.precision >= 0) text = text.substr(0, utf8_offset(text, static_cast<size_t>(spec.precision)));
    pad(out, spec, "", text, false);
}

// The shortest digits that read back as the same double, so 0.1 prints as "0.1". Very large or
// small values come out in exponent form, and 32 characters hold the longest result.
std::string shortest_real(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
    std::array<char, 32> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return std::string(buf.data(), res.ptr);
}

void log_misfit(std::string_view fmt) {
    log_once(std::string("format:") + std::string(fmt),
             "format \"" + std::string(fmt) + "\" does not fit its arguments; printed as well as possible");
}

// The conversions of a format in order ('d' stands for %i too); nullopt when one is malformed.
std::optional<std::string> signature(std::string_view fmt) {
    std::string sig;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') continue;
        const auto spec = parse_spec(fmt, i);
        if (!spec) return std::nullopt;
        // Flags, width and precision are left out, so a translation may change "%5.2f" to "%f".
        // Order counts: "%s %d" gives "sd" and does not match "%d %s", because arguments are taken
        // by position.
        if (spec->conv != '%') sig.push_back(spec->conv == 'i' ? 'd' : spec->conv);
        i = spec->end - 1;
    }
    return sig;
}

}  // namespace

size_t utf8_length(std::string_view text) {
    size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Rounds halves away from zero on the double's exact value, so 2.5 with no decimals gives "3". The
// literal 1.005 is stored slightly below 1.005, so two decimals give "1.00".
std::string format_fixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    decimals = std::clamp(decimals, 0, MAX_REAL_DECIMALS);
    const bool negative = std::signbit(value);
    const double mag = std::fabs(value);
    // Print enough fraction digits to hold the double's exact value (it is m * 2^(e-53), so 53 - e
    // digits suffice), then round that exact decimal expansion by hand.
    int e = 0;
    std::frexp(mag, &e);
    const int exact = std::clamp(53 - e, 0, 1100);
    // At least one digit beyond the kept ones is printed, so the rounding digit and the decimal
    // point are there even with 0 decimals.
    const int digits_wanted = std::max(decimals + 1, exact);
    std::array<char, 1500> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), mag, std::chars_format::fixed, digits_wanted);
    if (res.ec != std::errc()) return "nan";  // cannot happen with this buffer; never read past it
    std::string_view full(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
    const size_t dot = full.find('.');
    std::string kept(full.substr(0, dot));                    // integer digits
    kept += full.substr(dot + 1, static_cast<size_t>(decimals));  // plus the kept fraction digits
    const char next = full[dot + 1 + static_cast<size_t>(decimals)];
    if (next >= '5') {
        // The dropped part is at least half a unit of the last kept digit: away from zero.
        size_t k = kept.size();
        // Carries the round-up leftwards through nines. For 9.96 with one decimal, kept is "99"
        // and the next digit 6: both nines turn to 0 and a 1 goes in front, giving "100".
        while (k > 0) {
            --k;
            if (kept[k] == '9') {
                kept[k] = '0';
            } else {
                ++kept[k];
                break;
            }
            if (k == 0) kept.insert(kept.begin(), '1');
        }
    }
    // Counted from the right because a carry may have added an integer digit: "100" with one
    // decimal splits into "10" and "0", printed as "10.0".
    const size_t int_len = kept.size() - static_cast<size_t>(decimals);
    std::string out;
    const bool all_zero = kept.find_first_not_of('0') == std::string::npos;
    if (negative && !all_zero) out.push_back('-');
    out.append(kept, 0, int_len);
    if (decimals > 0) out.append(".").append(kept, int_len, std::string::npos);
    return out;
}

FormatResult format_checked(std::string_view fmt, std::span<const FormatArg> args) {
    FormatResult r;
    std::string& out = r.text;
    out.reserve(fmt.size() + 16 * args.size());
    size_t next_arg = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') {
            out.push_back(fmt[i]);
            continue;
        }
        const auto spec = parse_spec(fmt, i);
        if (!spec) {  // keep the stray '%' as text
            // Only the '%' is consumed and the characters after it are read as ordinary text, so
            // "100% done" comes out unchanged.
            out.push_back('%');
            r.ok = false;
            continue;
        }
        // Stops on the placeholder's last byte; the loop's own increment then moves past it.
        i = spec->end - 1;
        if (spec->conv == '%') {
            out.push_back('%');
            continue;
        }
        if (next_arg >= args.size()) {
            // With no argument left, the placeholder itself is printed so the gap shows in the
            // output.
            out.append(fmt.substr(spec->begin, spec->end - spec->begin));
            r.ok = false;
            continue;
        }
        const FormatArg& a = args[next_arg++];
        using K = FormatArg::Kind;
        switch (spec->conv) {
            case 'd':
            case 'i':
                if (a.kind == K::Int) {
                    put_int(out, *spec, a.i);
                } else if (a.kind == K::Real) {
                    r.ok = false;
                    const double t = std::trunc(a.d);
                    // The bounds lie just inside the int64 range, which ends near 9.223e18, so the
                    // cast is defined. NaN fails both comparisons and is printed as text instead.
                    if (t >= -9.2e18 && t <= 9.2e18) put_int(out, *spec, static_cast<int64_t>(t));
                    else put_text(out, Spec{}, format_fixed(t, 0));
                } else {
                    r.ok = false;
                    put_text(out, *spec, a.s);
                }
                break;
            case 'f':
                if (a.kind == K::Text) {
                    r.ok = false;
                    put_text(out, *spec, a.s);
                } else {
                    // An integer under %f is accepted without a misfit; above 2^53 the conversion
                    // to double may round it.
                    put_real(out, *spec, a.kind == K::Int ? static_cast<double>(a.i) : a.d);
                }
                break;
            default:  // 's'
                if (a.kind == K::Text) put_text(out, *spec, a.s);
                else if (a.kind == K::Int) put_text(out, *spec, std::to_string(a.i));
                else put_text(out, *spec, shortest_real(a.d));
                break;
        }
    }
    // Surplus arguments change nothing in the text but still count as a misfit.
    if (next_arg < args.size()) r.ok = false;
    return r;
}

std::string format(std::string_view fmt, std::initializer_list<FormatArg> args) {
    return format(fmt, std::vector<FormatArg>(args));
}

std::string format(std::string_view fmt, const std::vector<FormatArg>& args) {
    FormatResult r = format_checked(fmt, args);
    if (!r.ok) log_misfit(fmt);
    return std::move(r.text);
}

bool placeholders_match(std::string_view source, std::string_view translated) {
    const auto a = signature(source);
    const auto b = signature(translated);
    // A malformed format on either side never matches, even when both strings are identical.
    return a && b && *a == *b;
}

std::string format_translated(std::string_view source, std::string_view translated,
                              std::initializer_list<FormatArg> args) {
    return format_translated(source, translated, std::vector<FormatArg>(args));
}

std::string format_translated(std::string_view source, std::string_view translated,
                              const std::vector<FormatArg>& args) {
    // An empty translation counts as not translated: the source is used and no mismatch is logged.
    if (translated.empty()) return format(source, args);
    if (!placeholders_match(source, translated)) {
        log_once(std::string("format.translation:") + std::string(source),
                 "translation \"" + std::string(translated) + "\" has other placeholders than \"" +
                     std::string(source) + "\"; using the source");
        return format(source, args);
    }
    return format(translated, args);
}

}  // namespace engine
