/*
 * Checks the probe's life through building, a rise of the water and the LOW preset, then the
 * geometry and alpha of one skirt mesh. The probe test takes each capture request before the next
 * step, so a pending one can only come from the latest call. It also changes the environment and
 * the shared view settings, which later tests would otherwise see.
 */
#include <gtest/gtest.h>

#include "engine/render/mesh_instance_3d.h"
#include "engine/render/reflection_probe.h"
#include "game/frame/test_env.h"
#include "game/frame/view_settings.h"
#include "game/scavenge/reflections.h"
#include "game/scavenge/scavenge_test_scene.h"

namespace game {
namespace {

TEST(Reflections, ProbeFollowsTheWaterAndStaysOffWithNoProbe) {
    {
        EnvGuard env;
        env.set("NOPROBE", "1");
        test::ScavengeScene s;
        _build_reflections(s.m);
        EXPECT_EQ(s.m.refl_probe.get(), nullptr);
        recapture_reflections(s.m);  // nothing to capture
        EXPECT_EQ(s.m.find_child("DistrictReflections", false), nullptr);
    }
    EnvGuard env;
    // Clears the flag, so the probe is built even if the surrounding environment sets it.
    env.set("NOPROBE", nullptr);
    test::ScavengeScene s;
    s.day.level = 6.0;
    _build_reflections(s.m);
    auto* probe = dynamic_cast<engine::ReflectionProbe*>(s.m.refl_probe.get());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->get_name(), "DistrictReflections");
    EXPECT_TRUE(probe->box_projection);
    EXPECT_EQ(probe->cull_mask, 1u);
    EXPECT_NEAR(probe->get_position().y, 8.0f, 1e-4f) << "2 m over the water";
    EXPECT_TRUE(probe->is_capture_pending());
    // Taking the request clears the pending state; without this the check after the rise to 8
    // would pass on the old request.
    EXPECT_TRUE(probe->take_capture_request());
    s.day.level = 8.0;
    recapture_reflections(s.m);
    EXPECT_NEAR(probe->get_position().y, 10.0f, 1e-4f);
    EXPECT_TRUE(probe->is_capture_pending());
    EXPECT_TRUE(probe->take_capture_request());
    ViewSettings& v = view_settings();
    // The settings object is shared, so the old value is put back at the end. The checks in
    // between are EXPECTs, which carry on after a failure, so the restore is reached.
    const bool was_low = v.low;
    v.low = true;
    recapture_reflections(s.m);
    EXPECT_FALSE(probe->is_visible()) << "no probe at the LOW preset";
    EXPECT_FALSE(probe->is_capture_pending());
    v.low = was_low;
}

TEST(Reflections, GroundSkirtsFadeOutwardFromEachFootprint) {
    test::ScavengeScene s;
    engine::MeshInstance3D* mi = _ao_rings(s.m, {{{0.0f, 10.0f, 0.0f}, {2.0f, 1.0f}, 0.3f, 0.25f}}, nullptr);
    ASSERT_NE(mi, nullptr);
    ASSERT_TRUE(mi->mesh);
    const engine::SurfaceArrays& a = mi->mesh->surface_get_arrays(0);
    ASSERT_EQ(a.positions.size(), 16u) << "four strips of four corners";
    EXPECT_EQ(a.indices.size(), 24u);
    for (size_t i = 0; i < a.positions.size(); ++i) {
        EXPECT_NEAR(a.positions[i].y, 10.032f, 1e-5f);
        // A vertex is an inner one when it sits on a footprint corner, |x| = 1 and |z| = 0.5; the
        // outer ones lie at 1.3 and 0.8. Inner alpha is 1 - 0.25 = 0.75.
        const bool inner = std::abs(std::abs(a.positions[i].x) - 1.0f) < 1e-4f && std::abs(std::abs(a.positions[i].z) - 0.5f) < 1e-4f;
        EXPECT_FLOAT_EQ(a.colors[i].a, inner ? 0.75f : 0.0f);
    }
    EXPECT_EQ(mi->material_override, _ao_mat(s.m)) << "one shared material";
    EXPECT_EQ(mi->material_override->render_priority, -1);
}

}  // namespace
}  // namespace game
