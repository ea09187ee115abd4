#pragma once
// Reading an interactable's tags: a tag of the wrong type counts as missing and gives the default.
#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "engine/core/variant.h"

namespace game {

inline double tag_f(const engine::Object* n, const char* name, double def) {
    return n ? n->get_meta(name).to_float(def) : def;
}

inline int64_t tag_i(const engine::Object* n, const char* name, int64_t def) {
    if (!n) return def;
    const engine::Variant v = n->get_meta(name);
    if (v.is_int()) return v.as_int();
    if (v.is_float()) return int64_t(v.as_float());
    return def;
}

inline bool tag_b(const engine::Object* n, const char* name, bool def = false) {
    if (!n) return def;
    const engine::Variant v = n->get_meta(name);
    return v.is_bool() ? v.as_bool() : def;
}

inline std::string tag_s(const engine::Object* n, const char* name) {
    if (!n) return {};
    const engine::Variant v = n->get_meta(name);
    return v.is_string() ? v.as_string_ref() : std::string();
}

}  // namespace game
