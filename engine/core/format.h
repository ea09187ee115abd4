#pragma once
// The one formatter for player texts and printed check lines: a checked subset of printf.
//
//   format("Day %d of %d  ·  %s", {day, days, name})
//
// Conversions: %d %i (integers), %f (reals), %s (text), %% (a percent sign), with the '-' (left
// align), '0' (zero pad numbers) and '+' (always sign) flags, a width, and a precision ("%.1f",
// "%7.2f"; "%.3s" keeps three characters; "%.3d" at least three digits). Widths and precisions
// count code points, not bytes. %f rounds the exact value of the double half away from zero
// (12.5 -> "13", 0.125 at %.2f -> "0.13"); a result that rounds to zero prints no minus sign.
//
// Checked at run time. Lossless widenings are accepted: an integer for %f, anything for %s. Every
// other mismatch is a failure: a real or text for %d, text for %f, too few or too many arguments,
// an unknown conversion. A failure never crashes: the text is still produced as well as it can be
// (a real given to %d prints truncated toward zero, a missing argument leaves the placeholder as
// written) and format() logs the format string once.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

struct FormatArg {
    enum class Kind { Int, Real, Text };
    Kind kind = Kind::Int;
    int64_t i = 0;
    double d = 0.0;
    std::string s;

    template <class T>
        requires(std::is_integral_v<T>)
    FormatArg(T v) : kind(Kind::Int), i(static_cast<int64_t>(v)) {}
    template <class T>
        requires(std::is_floating_point_v<T>)
    FormatArg(T v) : kind(Kind::Real), d(static_cast<double>(v)) {}
    FormatArg(const char* v) : kind(Kind::Text), s(v ? v : "") {}
    FormatArg(std::string_view v) : kind(Kind::Text), s(v) {}
    FormatArg(const std::string& v) : kind(Kind::Text), s(v) {}
    FormatArg(std::string&& v) : kind(Kind::Text), s(std::move(v)) {}
};

struct FormatResult {
    std::string text;
    bool ok = true;  // false: a count or kind mismatch or a malformed placeholder
};

// Formats without logging; the caller sees whether the arguments fitted.
FormatResult format_checked(std::string_view fmt, std::span<const FormatArg> args);

std::string format(std::string_view fmt, std::initializer_list<FormatArg> args);
std::string format(std::string_view fmt, const std::vector<FormatArg>& args);

// %f on its own: `value` with `decimals` digits, rounded half away from zero.
std::string format_fixed(double value, int decimals);

// True when both strings hold the same conversions in the same order (%d and %i count as one;
// flags, widths and precisions may differ). A malformed placeholder on either side is a mismatch.
bool placeholders_match(std::string_view source, std::string_view translated);

// Fills `translated`, or the source when the translation is empty or its placeholders differ from
// the source's (logged once per source string).
std::string format_translated(std::string_view source, std::string_view translated,
                              std::initializer_list<FormatArg> args);
std::string format_translated(std::string_view source, std::string_view translated,
                              const std::vector<FormatArg>& args);

// Code points in a UTF-8 string (bytes that do not continue a sequence).
size_t utf8_length(std::string_view text);

}  // namespace engine
