/*
 * Declares the named shading values in the renderer's global store and turns loosely typed writes
 * into typed ones. Both functions go through the one store that shader_globals() returns, so
 * writes land among the names declared there. The write path picks its setter from the variant's
 * own kind and does not compare it with the declared kind.
 */
#include "game/frame/engine_shading_globals.h"

#include "engine/core/log.h"
#include "engine/render/shader_globals.h"

namespace game {

void declare_shading_values() {
    using engine::ShaderGlobalType;
    struct Value {
        const char* name;
        ShaderGlobalType type;
    };
    // Rows are declared from top to bottom, so moving one changes the block order.
    static constexpr Value VALUES[] = {
        {"water_level", ShaderGlobalType::Float}, {"wave_t", ShaderGlobalType::Float},
        {"wave_swell", ShaderGlobalType::Float},  {"runup_level", ShaderGlobalType::Float},
        {"runup_wet", ShaderGlobalType::Float},   {"daylight", ShaderGlobalType::Float},
        {"surge_front", ShaderGlobalType::Vec2},  {"prop_fade_end", ShaderGlobalType::Float},
        {"gfx_detail", ShaderGlobalType::Float},  {"rain_amount", ShaderGlobalType::Float},
        {"surface_wet", ShaderGlobalType::Float}, {"wind_vec", ShaderGlobalType::Vec4},
        {"wind_drift", ShaderGlobalType::Vec2},
    };
    engine::ShaderGlobals& store = engine::shader_globals();
    for (const Value& v : VALUES) store.declare(v.name, v.type);
}

void EngineShadingGlobals::set_global(std::string_view name, const engine::Variant& value) {
    engine::ShaderGlobals& store = engine::shader_globals();
    switch (value.type()) {
        case engine::VariantType::Float:
        case engine::VariantType::Int: store.set(name, static_cast<float>(value.to_float(0.0))); break;
        case engine::VariantType::Vector2: store.set(name, value.as_vector2({})); break;
        case engine::VariantType::Vector3: store.set(name, value.as_vector3({})); break;
        // The only case here that yields four components, so wind_vec has to arrive as a Color.
        case engine::VariantType::Color: store.set(name, value.as_color({}).to_vec4()); break;
        default:
            // The key includes the name, so each misfed value gets its own message.
            engine::log_once("shading_kind_" + std::string(name),
                             "shading value " + std::string(name) + " given a " + value.type_name() + "; ignored");
            break;
    }
}

}  // namespace game
