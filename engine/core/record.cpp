/*
 * Reads a Variant as a plain C++ value by testing its kind first and its numbers second, so a
 * refusal ends in the default handed in. rec_field and elem_at do the lookups and answer the
 * shared NIL when there is nothing to find. The header's field and element forms pass that
 * reference on to the var_ readers, so an absent value and one of the wrong kind take the same
 * route.
 */
#include "engine/core/record.h"

#include <cmath>
#include <initializer_list>

namespace engine {

namespace {

// Lives at namespace scope because rec_field and elem_at return references to it that outlast
// their calls.
const Variant NIL;

// Fills `out` with the n components of a list of finite numbers; false on any other shape.
bool _numbers(const Array& a, float* out, size_t n) {
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!a[i].is_number()) return false;
        const double d = a[i].to_float();
        // The range is tested before the cast below, since converting a double beyond float's
        // range is undefined; 1e300 is refused here.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
        // On a later failure `out` stays partly filled, so callers use it only when the result is
        // true.
        out[i] = static_cast<float>(d);
    }
    return true;
}

bool _finite(std::initializer_list<float> parts) {
    for (const float f : parts)
        if (!std::isfinite(f)) return false;
    return true;
}

}  // namespace

int64_t var_int(const Variant& v, int64_t def, int64_t lo, int64_t hi) {
    // to_int answers its default only when it refuses the value; two different defaults tell a
    // refusal apart from a real value.
    const int64_t i = v.to_int(0);
    // A refused value reads 0 and then 1, which differ; a stored 0 reads 0 both times and is kept.
    if (i != v.to_int(1)) return def;
    // Out of range means the default, not the nearest bound. `def` itself is not checked against
    // lo and hi.
    return (i < lo || i > hi) ? def : i;
}

double var_float(const Variant& v, double def, double lo, double hi) {
    if (!v.is_number()) return def;
    const double d = v.to_float();
    // NaN compares false with both bounds, so it needs the isfinite test.
    return (!std::isfinite(d) || d < lo || d > hi) ? def : d;
}

bool var_bool(const Variant& v, bool def) {
    return v.as_bool(def);
}

std::string var_string(const Variant& v, std::string_view def) {
    return v.as_string(def);
}

Vector2 var_vector2(const Variant& v, Vector2 def) {
    if (v.is_vector2()) {
        const Vector2 p = v.as_vector2();
        return _finite({p.x, p.y}) ? p : def;
    }
    float c[2];
    return _numbers(v.as_array(), c, 2) ? Vector2(c[0], c[1]) : def;
}

Vector3 var_vector3(const Variant& v, Vector3 def) {
    if (v.is_vector3()) {
        const Vector3 p = v.as_vector3();
        return _finite({p.x, p.y, p.z}) ? p : def;
    }
    float c[3];
    return _numbers(v.as_array(), c, 3) ? Vector3(c[0], c[1], c[2]) : def;
}

Color var_color(const Variant& v, Color def) {
    if (v.is_color()) {
        const Color c = v.as_color();
        return _finite({c.r, c.g, c.b, c.a}) ? c : def;
    }
    float c[4];
    const Array& a = v.as_array();
    if (_numbers(a, c, 4)) return Color(c[0], c[1], c[2], c[3]);
    // The length must match exactly, so a list fits one form at most, and this try rewrites c from
    // its start.
    if (_numbers(a, c, 3)) return Color(c[0], c[1], c[2]);
    return def;
}

const Array& var_array(const Variant& v) {
    return v.as_array();
}

const Dictionary& var_dict(const Variant& v) {
    return v.as_dictionary();
}

const Variant& rec_field(const Dictionary& d, const Variant& key) {
    const Variant* v = d.find(key);
    return v ? *v : NIL;
}

const Variant& elem_at(const Array& a, int64_t i) {
    // Index -1 is missing here, not the last element.
    if (i < 0 || static_cast<uint64_t>(i) >= a.size()) return NIL;
    return a[static_cast<size_t>(i)];
}

}  // namespace engine
