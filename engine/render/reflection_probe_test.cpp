/*
 * Checks the probe's request flag, box and far plane on their own, then the panorama resampling
 * with painted faces, and last the whole path through a headless renderer. The panorama is read
 * back with sample_panorama, so the test holds the writing and the reading side to the same
 * layout. The headless test follows one request through several frames and makes sure that the
 * temporary camera leaves no trace.
 */
#include "engine/render/reflection_probe.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/renderer.h"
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
    // One for the capture a new probe starts with and one for the two merged requests; refused
    // calls don't count.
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
    // The box is centred on the node, so it spans -110..130 in X and -15..55 in Y. Points exactly
    // on the upper faces still count as inside.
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
    // NaN is not a usable distance and an infinite box has no finite diagonal, so the far plane
    // ends at its fallback of 1 and the box's X extent at 0.
    probe->max_distance = std::numeric_limits<float>::quiet_NaN();
    probe->size = Vector3(std::numeric_limits<float>::infinity(), 1, 1);
    EXPECT_TRUE(std::isfinite(probe->get_capture_far()));
    EXPECT_TRUE(std::isfinite(probe->get_world_box().size.x));

    EXPECT_EQ(ReflectionProbe::probes_in(&tree).size(), 1u);
    // Both trees exist at once and share one probe list, so this shows that the search filters by
    // tree.
    SceneTree other;
    EXPECT_TRUE(ReflectionProbe::probes_in(&other).empty());
}

TEST(ReflectionProbe, FacesResampleIntoThePanoramaTheSkyLayoutReads) {
    const Color colors[6] = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 1, 0), Color(0, 1, 1), Color(1, 0, 1)};
    std::array<Image, 6> faces;
    // Each face gets its own colour in the order of probe_faces(), so a swapped pair shows up as a
    // wrong colour.
    for (size_t f = 0; f < 6; ++f) {
        faces[f] = Image(16, 16, ImageFormat::RGBA8);
        faces[f].fill(colors[f]);
    }
    // The -Z face: its left half dark, its right half white (right of looking along -Z is +X).
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) faces[5].set_pixel(x, y, x < 8 ? Color(0, 0, 0) : Color(1, 1, 1));
    const Image pano = faces_to_panorama(faces, 64);
    ASSERT_EQ(pano.get_width(), 64);
    ASSERT_EQ(pano.get_height(), 32);
    // The last two directions catch a mirrored face: X = 0.3 lands in column 10, the white half,
    // and -0.3 in column 5, the dark half. The axis directions alone would miss that.
    const struct {
        Vector3 dir;
        Color expected;
    } rows[] = {{{1, 0, 0}, colors[0]},  {{-1, 0, 0}, colors[1]}, {{0, 1, 0}, colors[2]},
                {{0, -1, 0}, colors[3]}, {{0, 0, 1}, colors[4]},  {{0.3f, 0, -1}, Color(1, 1, 1)},
                {{-0.3f, 0, -1}, Color(0, 0, 0)}};
    for (const auto& row : rows) {
        const Color c = sample_panorama(&pano, row.dir, Vector3(0.0f), 1.0f);
        EXPECT_NEAR(c.r, row.expected.r, 0.01f) << row.dir.x << "," << row.dir.y << "," << row.dir.z;
        EXPECT_NEAR(c.g, row.expected.g, 0.01f) << row.dir.x << "," << row.dir.y << "," << row.dir.z;
        EXPECT_NEAR(c.b, row.expected.b, 0.01f) << row.dir.x << "," << row.dir.y << "," << row.dir.z;
    }
    // Missing faces read black instead of failing.
    const Image empty = faces_to_panorama({}, 8);
    // With width 8 the image is 8 x 4, so this pixel lies inside it.
    EXPECT_EQ(empty.get_pixel(3, 2).r, 0.0f);
}

TEST(ReflectionProbe, HeadlessCaptureTakesTheRequestAndLeavesTheTreeAsItWas) {
    SceneTree tree;
    // The scene's camera enters before the probe, so it is the current one and must still be after
    // the capture has added and removed its own.
    auto* cam = tree.get_root()->add_child(std::make_unique<Camera3D>());
    auto* probe = tree.get_root()->add_child(std::make_unique<ReflectionProbe>());
    Renderer renderer;
    renderer.attach(tree, false);
    tree.process_frame(0.016);
    EXPECT_FALSE(probe->is_capture_pending());
    EXPECT_EQ(probe->get_capture_count(), 1u);
    EXPECT_EQ(probe->get_capture(), nullptr);  // nothing drawn headless
    // The capture camera is removed even though no face was drawn.
    EXPECT_EQ(probe->get_child_count(), 0);
    EXPECT_TRUE(cam->is_current());
    tree.process_frame(0.016);
    // The second frame finds no request, so the count must not move.
    EXPECT_EQ(probe->get_capture_count(), 1u);  // not again without a request
    probe->request_capture();
    tree.process_frame(0.016);
    EXPECT_EQ(probe->get_capture_count(), 2u);
    // A hidden probe keeps its request until it shows again.
    probe->hide();
    probe->request_capture();
    tree.process_frame(0.016);
    // The frame passed over the hidden probe without using up its request.
    EXPECT_TRUE(probe->is_capture_pending());
}
