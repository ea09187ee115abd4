#include "engine/render/reflection_probe.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/scene/scene_tree.h"

using namespace engine;

TEST(ReflectionProbe, CapturesOnceThenOnlyOnRequest) {
    ReflectionProbe probe;
    EXPECT_TRUE(probe.is_capture_pending());  // the first capture
    EXPECT_TRUE(probe.take_capture_request());
    EXPECT_FALSE(probe.take_capture_request());
    EXPECT_FALSE(probe.take_capture_request());
    // Several requests before the next draw make one capture.
    probe.request_capture();
    probe.request_capture();
    EXPECT_TRUE(probe.take_capture_request());
    EXPECT_FALSE(probe.take_capture_request());
    EXPECT_EQ(probe.get_capture_count(), 2u);
    // Changing the box is not a request.
    probe.size = Vector3(240, 70, 240);
    EXPECT_FALSE(probe.is_capture_pending());
}

TEST(ReflectionProbe, BoxInfluenceAndCaptureReach) {
    SceneTree tree;
    auto* probe = tree.get_root()->add_child(std::make_unique<ReflectionProbe>());
    probe->size = Vector3(240, 70, 240);
    probe->set_position(Vector3(10, 20, 0));
    const struct {
        Vector3 point;
        float expected;
    } rows[] = {{{10, 20, 0}, 1.0f}, {{130, 20, 0}, 1.0f}, {{130.5f, 20, 0}, 0.0f},
                {{10, 55, 0}, 1.0f}, {{10, 55.5f, 0}, 0.0f}, {{10, -15.5f, 0}, 0.0f}};
    for (const auto& row : rows) EXPECT_EQ(probe->get_influence(row.point), row.expected) << row.point.x << "," << row.point.y;
    probe->hide();
    EXPECT_EQ(probe->get_influence(Vector3(10, 20, 0)), 0.0f);
    probe->show();

    EXPECT_NEAR(probe->get_capture_far(), 0.5f * glm::length(Vector3(240, 70, 240)), 1e-3f);
    probe->max_distance = 320.0f;
    EXPECT_FLOAT_EQ(probe->get_capture_far(), 320.0f);
    probe->max_distance = std::numeric_limits<float>::quiet_NaN();
    probe->size = Vector3(std::numeric_limits<float>::infinity(), 1, 1);
    EXPECT_TRUE(std::isfinite(probe->get_capture_far()));
    EXPECT_TRUE(std::isfinite(probe->get_world_box().size.x));

    EXPECT_EQ(ReflectionProbe::probes_in(&tree).size(), 1u);
    SceneTree other;
    EXPECT_TRUE(ReflectionProbe::probes_in(&other).empty());
}
