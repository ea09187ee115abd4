#pragma once
// The typed-value text notation: a readable text form of a Variant that gives back exactly what it
// was given. The run save is written in it, and the cloud hands its text back to the parser, so the
// parser treats its input as hostile: it builds plain data only and reports any fault as nullopt.
//
//   null   true   false   -12   1.0   2.5e-07   "text with \"escapes\"\n"
//   Vector2(x, y)   Vector3(x, y, z)   Color(r, g, b, a)
//   [a, b, ...]     { key: value, ... }          (keys: any scalar; 3 and "3" are different keys)
//
// Reals always carry a '.' or an exponent, so an Int never reads back as a Float or the other way.
// Doubles and the float components of vectors and colours are written in the shortest form that
// reads back to the same bits. Object handles are written as null (a handle means nothing in a
// file), and non-finite reals as 0.0, so whatever the writer produces the parser accepts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace engine {

struct ValueTextLimits {
    int max_depth = 32;                      // nested lists/dictionaries; the top-level one counts as 1
    size_t max_bytes = 4u * 1024u * 1024u;   // longer text is refused unread
    size_t max_elements = 1'000'000;         // values read in total, keys included
};

// Deterministic: dictionaries in insertion order, two-space indentation, lists of scalars on one line.
std::string write_value_text(const Variant& value);

// nullopt for anything that is not exactly one well-formed value (surrounding whitespace allowed):
// unknown words or constructors, wrong constructor arity, NaN/inf, integers outside int64, reals that
// overflow, bad escapes, non-scalar keys, trailing text, or a limit exceeded. Never throws.
std::optional<Variant> parse_value_text(std::string_view text, const ValueTextLimits& limits = {});

// One-line form for diagnostic and check lines: null, true, 12, 2.5 (shortest, no forced ".0"),
// (1, 2.5, 3) for vectors and colours, [a, b], {k: v}. A string on its own is written as it is;
// strings inside lists and dictionaries are quoted.
std::string to_display_text(const Variant& value);

// Shortest decimal text that reads back to the same value; whole numbers have no ".0".
// Non-finite values give "nan", "inf" or "-inf".
std::string real_to_shortest(double v);
std::string real_to_shortest(float v);

}  // namespace engine
