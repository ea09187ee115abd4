#pragma once
// The game's shared shading values: named values every custom shader reads from the renderer's one
// uniform block (`engine::ShaderGlobals`). Each value is declared once, in the table of
// shading_values.cpp (its name, its kind, its place in the block); writers name it by its handle
// (`ShadingValue`), never by a string. A write goes straight to the store, whose own check keeps an
// unchanged value from re-sending the block; no writer keeps a cache of its own.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/math_types.h"
#include "engine/render/shader_globals.h"

namespace game {

// In block order. `wind_vec` is (direction x, direction y, strength, 0).
enum class ShadingValue : uint8_t {
    WaterLevel,
    WaveT,
    WaveSwell,
    RunupLevel,
    RunupWet,
    Daylight,
    SurgeFront,   // vec2
    PropFadeEnd,
    GfxDetail,
    RainAmount,
    SurfaceWet,
    WindVec,      // vec4
    WindDrift,    // vec2
    Count
};

class ShadingValues {
public:
    static constexpr size_t COUNT = size_t(ShadingValue::Count);

    // Declares every value in `store` (values already there keep their place) and keeps their handles.
    explicit ShadingValues(engine::ShaderGlobals& store);

    // The name the shaders read ("water_level") and the value's kind.
    static std::string_view name(ShadingValue v);
    static engine::ShaderGlobalType type(ShadingValue v);

    // Writes a value; returns true when the stored value changed. Components the value's kind does
    // not have are ignored.
    bool set(ShadingValue v, double x) { return set(v, engine::Vector4(float(x), 0.0f, 0.0f, 0.0f)); }
    bool set(ShadingValue v, engine::Vector2 x) { return set(v, engine::Vector4(x, 0.0f, 0.0f)); }
    bool set(ShadingValue v, engine::Vector4 x);
    engine::Vector4 get(ShadingValue v) const;
    float get_float(ShadingValue v) const { return get(v).x; }

    engine::ShaderGlobals& store() const { return *_store; }

private:
    engine::ShaderGlobals* _store;
    std::array<int, COUNT> _index{};
};

// Declares the values in the renderer's process-wide store; runs once at start-up, before any
// custom shader is built.
void declare_shading_values();

}  // namespace game
