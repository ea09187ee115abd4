#pragma once
// The shared shading values: named values that every shader can read by name (one uniform block
// bound to all programs). The game declares its values once at start-up; each write stores the
// value only when it differs from the current one (after snapping to the value's step), so the
// block is re-sent to the device only in frames where something really changed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"

namespace engine {

enum class ShaderGlobalType : uint8_t { Float, Vec2, Vec3, Vec4 };

class ShaderGlobals {
public:
    static constexpr int MAX_VALUES = 64;

    // Declares a value before first use; `snap` > 0 rounds every write to multiples of it, so
    // slow drifts do not re-send the block each frame. Declaring a name again changes nothing
    // and returns its index; past MAX_VALUES the declaration is refused (-1).
    int declare(std::string_view name, ShaderGlobalType type, float snap = 0.0f, Vector4 initial = Vector4(0.0f));
    int find(std::string_view name) const;
    int get_count() const { return int(_values.size()); }

    // Writes a value; returns true when it changed. Unknown names are ignored (logged once).
    bool set(std::string_view name, float v) { return set(name, Vector4(v, 0, 0, 0)); }
    bool set(std::string_view name, Vector2 v) { return set(name, Vector4(v, 0, 0)); }
    bool set(std::string_view name, Vector3 v) { return set(name, Vector4(v, 0)); }
    bool set(std::string_view name, Vector4 v);
    bool set_index(int index, Vector4 v);
    // Unused components are 0; unknown names read 0.
    Vector4 get(std::string_view name) const;
    float get_float(std::string_view name) const { return get(name).x; }

    // Rises with every real change; a device compares it with the version it last uploaded.
    uint64_t version() const { return _version; }
    // Writes that stored a new value / writes that changed nothing (for statistics and tests).
    uint64_t change_count() const { return _changes; }
    uint64_t unchanged_count() const { return _unchanged; }

    // The values laid out as a std140 uniform block, in declaration order: each value takes one
    // 16-byte slot (a vec4), the simplest layout that every declared type fits.
    const std::vector<float>& block_data() const { return _block; }
    // GLSL text of the block and of one #define per name, so shaders read `water_level` etc.
    std::string glsl_declaration(const std::string& block_name = "ShaderGlobals") const;

    struct Entry {
        std::string name;
        ShaderGlobalType type = ShaderGlobalType::Float;
        float snap = 0.0f;
    };
    const std::vector<Entry>& entries() const { return _values; }

private:
    std::vector<Entry> _values;
    std::vector<float> _block;
    uint64_t _version = 1;
    uint64_t _changes = 0;
    uint64_t _unchanged = 0;
};

// The process-wide store the renderer binds; game code writes the values through it.
ShaderGlobals& shader_globals();

}  // namespace engine
