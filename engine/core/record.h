#pragma once
// Typed, bounds-checked reads of stored and outside records (saves, settings, town data, cloud
// records). The one rule: a field that is absent, of the wrong kind, not finite or out of range
// counts as missing, and the caller's default applies. Nothing here throws or logs.
//
//   const int64_t day = rec_int(save, "day", 1, 1, 999);
//   for (const Variant& e : rec_array(save, "loot")) {
//       if (!stats.keep(e.is_dictionary())) continue;   // a malformed entry is skipped and counted
//       ...
//   }
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace engine {

inline constexpr int64_t REC_INT_MIN = std::numeric_limits<int64_t>::min();
inline constexpr int64_t REC_INT_MAX = std::numeric_limits<int64_t>::max();
inline constexpr double REC_REAL_MIN = -std::numeric_limits<double>::max();
inline constexpr double REC_REAL_MAX = std::numeric_limits<double>::max();

// --- one value ---
// Int, or a finite Float within int64 whose fraction is dropped (a whole field written "30.0" reads 30).
int64_t var_int(const Variant& v, int64_t def, int64_t lo = REC_INT_MIN, int64_t hi = REC_INT_MAX);
// Int or finite Float.
double var_float(const Variant& v, double def, double lo = REC_REAL_MIN, double hi = REC_REAL_MAX);
bool var_bool(const Variant& v, bool def);
std::string var_string(const Variant& v, std::string_view def = {});
// A vector, or a list of exactly 2 (3) finite numbers as JSON writes vectors; components must be finite.
Vector2 var_vector2(const Variant& v, Vector2 def = Vector2(0.0f));
Vector3 var_vector3(const Variant& v, Vector3 def = Vector3(0.0f));
// A colour, or a list of 3 (alpha 1) or 4 finite numbers.
Color var_color(const Variant& v, Color def = Color());
const Array& var_array(const Variant& v);            // a shared empty list on a wrong kind
const Dictionary& var_dict(const Variant& v);        // a shared empty dictionary on a wrong kind

// --- a dictionary field ---
inline int64_t rec_int(const Dictionary& d, const Variant& key, int64_t def, int64_t lo = REC_INT_MIN,
                       int64_t hi = REC_INT_MAX);
inline double rec_float(const Dictionary& d, const Variant& key, double def, double lo = REC_REAL_MIN,
                        double hi = REC_REAL_MAX);
inline bool rec_bool(const Dictionary& d, const Variant& key, bool def);
inline std::string rec_string(const Dictionary& d, const Variant& key, std::string_view def = {});
inline Vector2 rec_vector2(const Dictionary& d, const Variant& key, Vector2 def = Vector2(0.0f));
inline Vector3 rec_vector3(const Dictionary& d, const Variant& key, Vector3 def = Vector3(0.0f));
inline Color rec_color(const Dictionary& d, const Variant& key, Color def = Color());
inline const Array& rec_array(const Dictionary& d, const Variant& key);
inline const Dictionary& rec_dict(const Dictionary& d, const Variant& key);

// --- a list element (a negative or past-the-end index counts as missing) ---
inline int64_t elem_int(const Array& a, int64_t i, int64_t def, int64_t lo = REC_INT_MIN, int64_t hi = REC_INT_MAX);
inline double elem_float(const Array& a, int64_t i, double def, double lo = REC_REAL_MIN, double hi = REC_REAL_MAX);
inline bool elem_bool(const Array& a, int64_t i, bool def);
inline std::string elem_string(const Array& a, int64_t i, std::string_view def = {});
inline Vector2 elem_vector2(const Array& a, int64_t i, Vector2 def = Vector2(0.0f));
inline Vector3 elem_vector3(const Array& a, int64_t i, Vector3 def = Vector3(0.0f));
inline Color elem_color(const Array& a, int64_t i, Color def = Color());
inline const Array& elem_array(const Array& a, int64_t i);
inline const Dictionary& elem_dict(const Array& a, int64_t i);

// Counts the entries of a list that a reader kept and skipped.
struct RecordStats {
    int64_t kept = 0;
    int64_t skipped = 0;
    // Counts one entry and passes `ok` through: `if (!stats.keep(ok)) continue;`
    bool keep(bool ok) {
        ++(ok ? kept : skipped);
        return ok;
    }
};

// --- implementation of the field and element forms ---

// The value under `key`, or a shared Nil.
const Variant& rec_field(const Dictionary& d, const Variant& key);
// Element i, or a shared Nil.
const Variant& elem_at(const Array& a, int64_t i);

inline int64_t rec_int(const Dictionary& d, const Variant& key, int64_t def, int64_t lo, int64_t hi) {
    return var_int(rec_field(d, key), def, lo, hi);
}
inline double rec_float(const Dictionary& d, const Variant& key, double def, double lo, double hi) {
    return var_float(rec_field(d, key), def, lo, hi);
}
inline bool rec_bool(const Dictionary& d, const Variant& key, bool def) { return var_bool(rec_field(d, key), def); }
inline std::string rec_string(const Dictionary& d, const Variant& key, std::string_view def) {
    return var_string(rec_field(d, key), def);
}
inline Vector2 rec_vector2(const Dictionary& d, const Variant& key, Vector2 def) {
    return var_vector2(rec_field(d, key), def);
}
inline Vector3 rec_vector3(const Dictionary& d, const Variant& key, Vector3 def) {
    return var_vector3(rec_field(d, key), def);
}
inline Color rec_color(const Dictionary& d, const Variant& key, Color def) { return var_color(rec_field(d, key), def); }
inline const Array& rec_array(const Dictionary& d, const Variant& key) { return var_array(rec_field(d, key)); }
inline const Dictionary& rec_dict(const Dictionary& d, const Variant& key) { return var_dict(rec_field(d, key)); }

inline int64_t elem_int(const Array& a, int64_t i, int64_t def, int64_t lo, int64_t hi) {
    return var_int(elem_at(a, i), def, lo, hi);
}
inline double elem_float(const Array& a, int64_t i, double def, double lo, double hi) {
    return var_float(elem_at(a, i), def, lo, hi);
}
inline bool elem_bool(const Array& a, int64_t i, bool def) { return var_bool(elem_at(a, i), def); }
inline std::string elem_string(const Array& a, int64_t i, std::string_view def) {
    return var_string(elem_at(a, i), def);
}
inline Vector2 elem_vector2(const Array& a, int64_t i, Vector2 def) { return var_vector2(elem_at(a, i), def); }
inline Vector3 elem_vector3(const Array& a, int64_t i, Vector3 def) { return var_vector3(elem_at(a, i), def); }
inline Color elem_color(const Array& a, int64_t i, Color def) { return var_color(elem_at(a, i), def); }
inline const Array& elem_array(const Array& a, int64_t i) { return var_array(elem_at(a, i)); }
inline const Dictionary& elem_dict(const Array& a, int64_t i) { return var_dict(elem_at(a, i)); }

}  // namespace engine
