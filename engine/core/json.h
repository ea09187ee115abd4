#pragma once
// JSON <-> Variant. Parsing never throws: a fault gives ok = false and a reason. Objects keep the
// order of their keys in the text.
//
// Numbers: JSON integers become Int (integers beyond int64 become Float), numbers with a fraction or
// exponent become Float; a field that should be whole but reads "30.0" is taken with to_int().
// Writing: Int stays whole, Float keeps its fraction (30.0 prints "30.0", 0.7 prints "0.7"), a
// non-finite real prints null, Vector2/Vector3/Color print as arrays of numbers, Object handles as
// null, and a non-string dictionary key as its display text (3 -> "3").
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace engine {

struct JsonResult {
    Variant value;
    bool ok = false;
    std::string error;  // why parsing failed; empty when ok
};

// Nesting deeper than this is refused while parsing, before the deeper containers are read.
inline constexpr int JSON_MAX_DEPTH = 256;

// Limits enforced while parsing: a text that passes one is refused at that point, before the rest
// is read ("nested too deeply", "more than N entries in one list or object").
struct JsonLimits {
    int max_depth = JSON_MAX_DEPTH;                            // open lists and objects at once
    size_t max_entries = std::numeric_limits<size_t>::max();  // elements of one list or keys of one object
};

JsonResult parse_json(std::string_view text, const JsonLimits& limits = {});

// The top-level object of `text`. nullopt when the text is not JSON or holds something other than an
// object; `error` (when given) then tells which: "not an object" or the parse failure.
std::optional<Dictionary> parse_json_object(std::string_view text, std::string* error = nullptr,
                                            const JsonLimits& limits = {});

// Compact, or indented by two spaces when `pretty`.
std::string to_json(const Variant& value, bool pretty = false);

}  // namespace engine
