/*
 * Keeps the shared shading values in two arrays that stay in step: entry i of _values describes a
 * value, and floats 4i to 4i+3 of _block hold it as the uniform block lays it out. Names are
 * resolved to that index by a linear search, and an index stays valid because entries are added
 * but not removed. A write is snapped, compared, and stored with a raised version when something
 * differs.
 */
#include "engine/render/shader_globals.h"

#include <cmath>

#include "engine/core/log.h"

namespace engine {
namespace {

int component_count(ShaderGlobalType t) {
    switch (t) {
        case ShaderGlobalType::Float: return 1;
        case ShaderGlobalType::Vec2: return 2;
        case ShaderGlobalType::Vec3: return 3;
        case ShaderGlobalType::Vec4: return 4;
    }
    return 4;
}

const char* glsl_type(ShaderGlobalType t) {
    switch (t) {
        case ShaderGlobalType::Float: return "float";
        case ShaderGlobalType::Vec2: return "vec2";
        case ShaderGlobalType::Vec3: return "vec3";
        case ShaderGlobalType::Vec4: return "vec4";
    }
    return "vec4";
}

const char* swizzle(ShaderGlobalType t) {
    switch (t) {
        case ShaderGlobalType::Float: return ".x";
        case ShaderGlobalType::Vec2: return ".xy";
        case ShaderGlobalType::Vec3: return ".xyz";
        case ShaderGlobalType::Vec4: return "";
    }
    return "";
}

}  // namespace

int ShaderGlobals::declare(std::string_view name, ShaderGlobalType type, float snap, Vector4 initial) {
    // Checked before the limit, so a known name still returns its index when the store is full.
    if (const int at = find(name); at >= 0) return at;
    if (int(_values.size()) >= MAX_VALUES) {
        log_error("ShaderGlobals: too many shared shading values; '" + std::string(name) + "' was not declared");
        return -1;
    }
    // A negative, NaN or infinite step turns into 0, which means no snapping.
    _values.push_back({std::string(name), type, std::isfinite(snap) && snap > 0.0f ? snap : 0.0f});
    _block.resize(_values.size() * 4, 0.0f);
    const int index = int(_values.size()) - 1;
    const float snap_step = _values.back().snap;
    for (int c = 0; c < 4; ++c) {
        float x = std::isfinite(initial[c]) ? initial[c] : 0.0f;
        if (snap_step > 0.0f) x = std::round(x / snap_step) * snap_step;
        _block[size_t(index) * 4 + size_t(c)] = x;
    }
    // A declaration counts as a change too, since the block has grown.
    ++_version;
    return index;
}

int ShaderGlobals::find(std::string_view name) const {
    for (size_t i = 0; i < _values.size(); ++i)
        if (_values[i].name == name) return int(i);
    return -1;
}

bool ShaderGlobals::set(std::string_view name, Vector4 v) {
    const int at = find(name);
    if (at < 0) {
        log_once("shader_globals_unknown:" + std::string(name),
                 "ShaderGlobals: '" + std::string(name) + "' was written before it was declared; ignored");
        return false;
    }
    return set_index(at, v);
}

bool ShaderGlobals::set_index(int index, Vector4 v) {
    if (index < 0 || index >= int(_values.size())) return false;
    const Entry& e = _values[size_t(index)];
    const int n = component_count(e.type);
    float* slot = &_block[size_t(index) * 4];
    bool differs = false;
    float next[4] = {0, 0, 0, 0};
    for (int c = 0; c < n; ++c) {
        float x = v[c];
        if (!std::isfinite(x)) x = slot[c];  // a NaN write keeps the old value
        // With a step of 0.25, 1.3 / 0.25 is 5.2, rounds to 5 and becomes 1.25; a later 1.2 lands
        // on 1.25 again and counts as no change.
        if (e.snap > 0.0f) x = std::round(x / e.snap) * e.snap;
        next[c] = x;
        if (x != slot[c]) differs = true;
    }
    if (!differs) {
        ++_unchanged;
        return false;
    }
    for (int c = 0; c < n; ++c) slot[c] = next[c];
    ++_changes;
    ++_version;
    return true;
}

Vector4 ShaderGlobals::get(std::string_view name) const {
    const int at = find(name);
    if (at < 0) return Vector4(0.0f);
    const float* slot = &_block[size_t(at) * 4];
    return {slot[0], slot[1], slot[2], slot[3]};
}

std::string ShaderGlobals::glsl_declaration(const std::string& block_name) const {
    std::string s = "layout(std140) uniform " + block_name + " {\n";
    // GLSL allows no empty block, so one placeholder member fills it until a value is declared.
    if (_values.empty()) s += "    vec4 _globals_unused;\n";
    for (size_t i = 0; i < _values.size(); ++i) s += "    vec4 _global_" + std::to_string(i) + ";\n";
    s += "};\n";
    for (size_t i = 0; i < _values.size(); ++i) {
        const Entry& e = _values[i];
        // A Vec3 named b at index 1 gives #define b (vec3(_global_1.xyz)). Being a macro, the name
        // is replaced wherever it appears later in the shader, so it must not equal an identifier
        // used there.
        s += "#define " + e.name + " (" + glsl_type(e.type) + "(_global_" + std::to_string(i) + swizzle(e.type) + "))\n";
    }
    return s;
}

ShaderGlobals& shader_globals() {
    // Built on the first call and kept until the program ends.
    static ShaderGlobals g;
    return g;
}

}  // namespace engine
