#include "game/frame/shading_values.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace game {
namespace {

// Every handle names one declared value of its kind, in block order, under a name of its own.
TEST(ShadingValues, EachValueIsDeclaredOnceInBlockOrder) {
    engine::ShaderGlobals store;
    ShadingValues values(store);
    ASSERT_EQ(store.get_count(), int(ShadingValues::COUNT));
    std::set<std::string> names;
    for (size_t i = 0; i < ShadingValues::COUNT; ++i) {
        const ShadingValue v = ShadingValue(i);
        EXPECT_EQ(store.find(ShadingValues::name(v)), int(i)) << ShadingValues::name(v);
        EXPECT_EQ(store.entries()[i].type, ShadingValues::type(v));
        EXPECT_TRUE(names.insert(std::string(ShadingValues::name(v))).second) << ShadingValues::name(v);
    }
    EXPECT_EQ(ShadingValues::name(ShadingValue::WaterLevel), "water_level");
    EXPECT_EQ(ShadingValues::type(ShadingValue::WindVec), engine::ShaderGlobalType::Vec4);

    // A second writer over the same store finds the same places and declares nothing new.
    ShadingValues again(store);
    EXPECT_EQ(store.get_count(), int(ShadingValues::COUNT));
}

// Writes by handle reach the block; an unchanged value changes nothing, so the block is not re-sent.
TEST(ShadingValues, WritesByHandleGoThroughTheStoresOneChangeCheck) {
    engine::ShaderGlobals store;
    store.declare("engine_value", engine::ShaderGlobalType::Float);  // the handles do not assume slot 0
    ShadingValues values(store);
    EXPECT_TRUE(values.set(ShadingValue::WaterLevel, 6.5));
    EXPECT_TRUE(values.set(ShadingValue::SurgeFront, engine::Vector2(1.0f, -2.0f)));
    EXPECT_TRUE(values.set(ShadingValue::WindVec, engine::Vector4(0.6f, 0.8f, 0.3f, 0.0f)));
    EXPECT_FLOAT_EQ(store.get_float("water_level"), 6.5f);
    EXPECT_FLOAT_EQ(values.get_float(ShadingValue::WaterLevel), 6.5f);
    EXPECT_EQ(store.get("surge_front"), engine::Vector4(1.0f, -2.0f, 0.0f, 0.0f));
    EXPECT_EQ(store.get("wind_vec"), engine::Vector4(0.6f, 0.8f, 0.3f, 0.0f));
    EXPECT_FLOAT_EQ(store.get_float("engine_value"), 0.0f);

    const uint64_t version = store.version();
    EXPECT_FALSE(values.set(ShadingValue::WaterLevel, 6.5));
    EXPECT_EQ(store.version(), version);
    EXPECT_FALSE(values.set(ShadingValue::Count, 1.0));  // not a value
    EXPECT_EQ(store.version(), version);
}

TEST(ShadingValues, StartUpDeclaresThemInTheRenderersStore) {
    declare_shading_values();
    for (size_t i = 0; i < ShadingValues::COUNT; ++i)
        EXPECT_GE(engine::shader_globals().find(ShadingValues::name(ShadingValue(i))), 0);
}

}  // namespace
}  // namespace game
