/*
 * Binds the shading value handles to the renderer's uniform store. One constant table gives each
 * handle its name and kind; constructing the class declares every row and records the index the
 * store returned. Writes then go by that index, while reads go by name.
 */
#include "game/frame/shading_values.h"

namespace game {

namespace {

using engine::ShaderGlobalType;

// The handle in each row is used only by the order check below; lookups go by row position.
struct Declared {
    ShadingValue value;
    std::string_view name;
    ShaderGlobalType type;
};

// The one place the values are spelled, in block order.
constexpr std::array<Declared, ShadingValues::COUNT> VALUES = {{
    {ShadingValue::WaterLevel, "water_level", ShaderGlobalType::Float},
    {ShadingValue::WaveT, "wave_t", ShaderGlobalType::Float},
    {ShadingValue::WaveSwell, "wave_swell", ShaderGlobalType::Float},
    {ShadingValue::RunupLevel, "runup_level", ShaderGlobalType::Float},
    {ShadingValue::RunupWet, "runup_wet", ShaderGlobalType::Float},
    {ShadingValue::Daylight, "daylight", ShaderGlobalType::Float},
    {ShadingValue::SurgeFront, "surge_front", ShaderGlobalType::Vec2},
    {ShadingValue::PropFadeEnd, "prop_fade_end", ShaderGlobalType::Float},
    {ShadingValue::GfxDetail, "gfx_detail", ShaderGlobalType::Float},
    {ShadingValue::RainAmount, "rain_amount", ShaderGlobalType::Float},
    {ShadingValue::SurfaceWet, "surface_wet", ShaderGlobalType::Float},
    {ShadingValue::WindVec, "wind_vec", ShaderGlobalType::Vec4},
    {ShadingValue::WindDrift, "wind_drift", ShaderGlobalType::Vec2},
}};

// Row i must hold handle i because name and type index the table directly. Evaluated at compile
// time, so a misplaced row stops the build.
constexpr bool in_enum_order() {
    for (size_t i = 0; i < VALUES.size(); ++i)
        if (size_t(VALUES[i].value) != i) return false;
    return true;
}
static_assert(in_enum_order(), "the table lists the values in ShadingValue order");

}  // namespace

ShadingValues::ShadingValues(engine::ShaderGlobals& store) : _store(&store) {
    // A store that already holds other values returns indices that differ from the handle's
    // number, hence the separate index array.
    for (size_t i = 0; i < COUNT; ++i) _index[i] = store.declare(VALUES[i].name, VALUES[i].type);
}

// The remainder keeps the lookup inside the table: Count is 13, and 13 % 13 gives row 0,
// "water_level".
std::string_view ShadingValues::name(ShadingValue v) { return VALUES[size_t(v) % COUNT].name; }
engine::ShaderGlobalType ShadingValues::type(ShadingValue v) { return VALUES[size_t(v) % COUNT].type; }

bool ShadingValues::set(ShadingValue v, engine::Vector4 x) {
    if (size_t(v) >= COUNT) return false;
    return _store->set_index(_index[size_t(v)], x);
}

engine::Vector4 ShadingValues::get(ShadingValue v) const {
    // Without this check Count would wrap in name and read the water level.
    if (size_t(v) >= COUNT) return engine::Vector4(0.0f);
    return _store->get(name(v));
}

void declare_shading_values() { ShadingValues values(engine::shader_globals()); }

}  // namespace game
