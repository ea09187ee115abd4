#include "engine/render/visibility.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/frustum.h"

namespace engine {
namespace {

TEST(VisibilityRange, EvaluatedAtDistances) {
    const VisibilityRange hard{.end = 70.0f, .end_margin = 5.0f};  // margin has no effect without fade
    const VisibilityRange fading{.end = 70.0f, .end_margin = 8.0f, .fade = VisibilityFade::Self};
    const VisibilityRange band{.begin = 9.0f, .begin_margin = 0.5f, .end = 20.0f, .end_margin = 0.5f,
                               .fade = VisibilityFade::Self};
    struct Row {
        const VisibilityRange* r;
        float d;
        bool visible;
        float opacity;
    };
    const Row rows[] = {
        {&hard, 0.0f, true, 1.0f},     {&hard, 69.99f, true, 1.0f},   {&hard, 70.0f, false, 0.0f},
        {&fading, 70.0f, true, 1.0f},  {&fading, 74.0f, true, 0.5f},  {&fading, 78.0f, false, 0.0f},
        {&band, 8.4f, false, 0.0f},    {&band, 8.75f, true, 0.5f},    {&band, 9.0f, true, 1.0f},
        {&band, 20.25f, true, 0.5f},   {&band, 20.5f, false, 0.0f},
    };
    for (const Row& r : rows) {
        const VisibilityResult v = evaluate_visibility(*r.r, r.d);
        EXPECT_EQ(v.visible, r.visible) << "distance " << r.d;
        EXPECT_NEAR(v.opacity, r.opacity, 1e-5f) << "distance " << r.d;
    }
    EXPECT_TRUE(evaluate_visibility(VisibilityRange{}, 1e6f).visible);  // no range: always drawn
}

TEST(VisibilityRange, MeasuredToNearestPointOfWorldBox) {
    // A batch spanning 120 m beside the camera: its centre is 60 m away but its near edge 2 m.
    const AABB batch({2, 0, -60}, {120, 10, 120});
    const Vector3 camera(0, 5, 0);
    EXPECT_FLOAT_EQ(visibility_distance(batch, camera), 2.0f);
    EXPECT_GT(glm::length(batch.get_center() - camera), 60.0f);
    const VisibilityRange low_big{.end = 70.0f};
    EXPECT_TRUE(evaluate_visibility(low_big, visibility_distance(batch, camera)).visible);
    // Inside the box the distance is 0.
    EXPECT_EQ(visibility_distance(batch, Vector3(50, 5, 0)), 0.0f);
    // A cell holder at the origin whose instances stand at (60, 60): ~85 m away from a camp at
    // the origin, beyond a 70 m range even though the holder itself sits at the camera.
    const AABB cell({55, 0, 55}, {10, 4, 10});
    EXPECT_NEAR(visibility_distance(cell, Vector3(0.0f)), std::sqrt(2.0f) * 55.0f, 1e-3f);
    EXPECT_FALSE(evaluate_visibility(low_big, visibility_distance(cell, Vector3(0.0f))).visible);
}

TEST(Frustum, PerspectiveCullsByBox) {
    const glm::mat4 proj = perspective_projection(60.0f, 16.0f / 9.0f, 0.08f, 400.0f);
    const glm::mat4 view(1.0f);  // camera at the origin looking down -z
    const Frustum f = Frustum::from_matrix(proj * view);
    struct Row {
        AABB box;
        bool inside;
        const char* what;
    };
    const Row rows[] = {
        {AABB({-1, -1, -11}, {2, 2, 2}), true, "ahead"},
        {AABB({-1, -1, 9}, {2, 2, 2}), false, "behind"},
        {AABB({-1, -1, -0.05f}, {2, 2, 0.04f}), false, "nearer than the near plane"},
        {AABB({-1, -1, -500}, {2, 2, 2}), false, "beyond the far plane"},
        {AABB({-1, -1, -401}, {2, 2, 2}), true, "straddling the far plane"},
        {AABB({200, -1, -11}, {2, 2, 2}), false, "far to the right"},
        {AABB({-100, -100, -20}, {200, 200, 1}), true, "larger than the view"},
        // Beside the camera, straddling its plane: every frustum plane has a corner of the box
        // inside, but the whole frustum lies on one side of the box.
        {AABB({9, -1, -1}, {2, 2, 2}), false, "beside the camera"},
        {AABB({-0.5f, 300, -300}, {1, 1, 1}), false, "above a far corner"},
    };
    for (const Row& r : rows) EXPECT_EQ(f.intersects_aabb(r.box), r.inside) << r.what;
    EXPECT_TRUE(f.contains_point({0, 0, -1}));
    EXPECT_FALSE(f.contains_point({0, 0, 1}));
    EXPECT_TRUE(f.intersects_sphere({0, 0, 1}, 2.0f));
}

TEST(Frustum, ProjectionMatchesFieldOfView) {
    // A point on the top edge of a 60° view at distance 10 projects to NDC y = 1.
    const glm::mat4 proj = perspective_projection(60.0f, 1.0f, 0.1f, 100.0f);
    const glm::vec4 clip = proj * glm::vec4(0.0f, 10.0f * std::tan(glm::radians(30.0f)), -10.0f, 1.0f);
    EXPECT_NEAR(clip.y / clip.w, 1.0f, 1e-5f);
    // Out-of-range fields of view are clamped rather than producing infinities.
    struct Bad {
        float fov, aspect, near, far;
    };
    const Bad bads[] = {{0.0f, 0.0f, 0.1f, 100.0f}, {60.0f, 1.0f, 0.0f, 100.0f}, {60.0f, 1.0f, -1.0f, 100.0f},
                        {60.0f, 1.0f, 1.0f, 0.5f}, {std::nanf(""), std::nanf(""), std::nanf(""), std::nanf("")}};
    for (const Bad& b : bads) {
        const glm::mat4 m = perspective_projection(b.fov, b.aspect, b.near, b.far);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(m[c][r])) << b.fov << " " << b.near << " " << b.far;
        // A point ahead of the camera still lands in front of the near plane.
        const glm::vec4 clip = m * glm::vec4(0, 0, -10, 1);
        EXPECT_GT(clip.w, 0.0f);
    }
}

}  // namespace
}  // namespace engine
