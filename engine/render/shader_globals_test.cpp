/*
 * Checks the shared shading values without a GPU: when a write counts as a change, how snapping
 * and bad input behave, and what block layout and GLSL text come out. Each test builds its own
 * store, so indices and counters start fresh.
 */
#include "engine/render/shader_globals.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"

namespace engine {
namespace {

TEST(ShaderGlobals, WritesOnlyOnChange) {
    ShaderGlobals g;
    g.declare("level", ShaderGlobalType::Float);
    g.declare("front", ShaderGlobalType::Vec2);
    // The two declarations have raised the version already, so the test compares against this
    // value and not a constant.
    const uint64_t v0 = g.version();
    EXPECT_TRUE(g.set("level", 1.5f));
    const uint64_t v1 = g.version();
    EXPECT_GT(v1, v0);
    EXPECT_FALSE(g.set("level", 1.5f));
    EXPECT_FALSE(g.set("level", Vector4(1.5f, 9.0f, 9.0f, 9.0f)));  // unused components are not compared
    EXPECT_EQ(g.version(), v1);
    EXPECT_TRUE(g.set("front", Vector2(1, 2)));
    EXPECT_EQ(g.get("front"), Vector4(1, 2, 0, 0));
    // Two writes stored something (level and front); the two repeats of 1.5 did not.
    EXPECT_EQ(g.change_count(), 2u);
    EXPECT_EQ(g.unchanged_count(), 2u);
}

TEST(ShaderGlobals, SnappingAbsorbsSmallDrifts) {
    ShaderGlobals g;
    g.declare("rain", ShaderGlobalType::Float, 0.01f);
    g.declare("wind", ShaderGlobalType::Vec4, 0.01f);
    struct Row {
        const char* name;
        Vector4 value;
        bool changes;
    };
    // The order matters: each row is compared with the value the rows before it left.
    const Row rows[] = {
        {"rain", {0.5f, 0, 0, 0}, true},
        {"rain", {0.5031f, 0, 0, 0}, false},  // rounds to 0.50 again
        {"rain", {0.506f, 0, 0, 0}, true},    // rounds to 0.51
        {"wind", {0.7f, -0.7f, 3.0f, 0}, true},
        {"wind", {0.701f, -0.699f, 3.004f, 0}, false},
    };
    for (const Row& r : rows) EXPECT_EQ(g.set(r.name, r.value), r.changes) << r.name << " " << r.value.x;
    // 51 steps of 0.01 in float need not equal the literal 0.51 exactly.
    EXPECT_NEAR(g.get_float("rain"), 0.51f, 1e-6f);
}

TEST(ShaderGlobals, BadWritesAreIgnored) {
    LogCapture log;
    ShaderGlobals g;
    g.declare("daylight", ShaderGlobalType::Float, 0.0f, Vector4(1.0f));
    EXPECT_FALSE(g.set("unknown", 1.0f));
    EXPECT_FALSE(g.set("daylight", std::nanf("")));
    EXPECT_EQ(g.get_float("daylight"), 1.0f);
    EXPECT_EQ(g.declare("daylight", ShaderGlobalType::Vec4), 0);  // a second declare keeps the first
    EXPECT_EQ(g.get_count(), 1);
    // Starts at 1 because daylight already fills one place; v1 to v63 bring the store to its limit
    // of 64.
    for (int i = 1; i < ShaderGlobals::MAX_VALUES; ++i) g.declare("v" + std::to_string(i), ShaderGlobalType::Float);
    EXPECT_EQ(g.declare("one_too_many", ShaderGlobalType::Float), -1);
    EXPECT_EQ(log.count(LogLevel::Warning, "unknown"), 1u);
}

TEST(ShaderGlobals, BlockLayoutIsOneVec4PerValue) {
    ShaderGlobals g;
    g.declare("a", ShaderGlobalType::Float);
    g.declare("b", ShaderGlobalType::Vec3);
    g.set("b", Vector3(1, 2, 3));
    // Two values of four floats each: b begins at float 4, so its z is float 6.
    ASSERT_EQ(g.block_data().size(), 8u);
    EXPECT_EQ(g.block_data()[4], 1.0f);
    EXPECT_EQ(g.block_data()[6], 3.0f);
    const std::string glsl = g.glsl_declaration();
    EXPECT_NE(glsl.find("#define b (vec3(_global_1.xyz))"), std::string::npos) << glsl;
    EXPECT_NE(glsl.find("#define a (float(_global_0.x))"), std::string::npos) << glsl;
}

}  // namespace
}  // namespace engine
