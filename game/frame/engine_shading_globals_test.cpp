/*
 * Declares the shading values, writes a few through EngineShadingGlobals and reads them back from
 * the shared store, checking that float, Vector2 and Color arrive converted and that a string is
 * dropped.
 */
#include "game/frame/engine_shading_globals.h"

#include <gtest/gtest.h>

#include "engine/render/shader_globals.h"

namespace game {
namespace {

TEST(EngineShadingGlobals, WritesReachTheRenderersBlock) {
    declare_shading_values();
    engine::ShaderGlobals& store = engine::shader_globals();
    for (const char* name : {"water_level", "wave_t", "daylight", "surge_front", "wind_vec", "wind_drift"})
        EXPECT_GE(store.find(name), 0) << name;

    EngineShadingGlobals sink;
    sink.set_global("water_level", 6.5);
    sink.set_global("surge_front", engine::Vector2(1.0f, -2.0f));
    sink.set_global("wind_vec", engine::Color(0.6f, 0.8f, 0.3f, 0.0f));
    EXPECT_FLOAT_EQ(store.get_float("water_level"), 6.5f);
    // A Vector2 fills x and y, and the two components it lacks read back as zero.
    EXPECT_EQ(store.get("surge_front"), engine::Vector4(1.0f, -2.0f, 0.0f, 0.0f));
    EXPECT_EQ(store.get("wind_vec"), engine::Vector4(0.6f, 0.8f, 0.3f, 0.0f));

    // A kind the block cannot hold changes nothing.
    const uint64_t before = store.version();
    sink.set_global("water_level", engine::Variant("six"));
    // The version covers the whole store, while the value check below sees water_level alone.
    EXPECT_EQ(store.version(), before);
    EXPECT_FLOAT_EQ(store.get_float("water_level"), 6.5f);
}

}  // namespace
}  // namespace game
