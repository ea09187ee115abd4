// The water shader drawn offscreen on the GLES 3.0 device: a storm's swell makes a rougher sea than
// a calm day's, and a body just under the surface shows through it. Skipped without a GL context.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/shader_globals.h"
#include "engine/render/texture.h"
#include "engine/render/world_environment.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "game/city/environment_builder.h"
#include "game/city/looks.h"
#include "game/frame/shading_values.h"

namespace game {
namespace {

// The GL context, the viewport and the loops that read pixels all use this one size, so a point
// projected by the camera indexes the captured image directly.
constexpr int W = 200, H = 150;

// The weights add up to 1, so a grey pixel keeps its own value.
float luma(const engine::Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// Builds one small scene for a test: camera, sky, sun, water plane and floor. The constructor
// returns early on failure and leaves ok false, with values possibly null, so a test checks
// gl->ok() and then ok before it touches anything else. The context is declared first and so is
// destroyed last, after the tree and the renderer that draw with it.
struct WaterScene {
    std::unique_ptr<engine::GlContext> gl = std::make_unique<engine::GlContext>(W, H);
    engine::SceneTree tree;
    engine::Renderer renderer;
    std::shared_ptr<engine::Environment> env = std::make_shared<engine::Environment>();
    std::shared_ptr<engine::ShaderMaterial> water;
    std::unique_ptr<ShadingValues> values;
    bool ok = false;

    // A missing file gives null instead of failing, so the scene still builds without that
    // texture.
    std::shared_ptr<engine::Texture> tex(const std::string& path) {
        return engine::ResourceLoader::exists(path) ? engine::ResourceLoader::load_as<engine::Texture>(path) : nullptr;
    }

    WaterScene() {
        if (!gl->ok()) return;
        declare_shading_values();
        values = std::make_unique<ShadingValues>(engine::shader_globals());
        renderer.viewport_size = [] { return engine::Vector2i(W, H); };
        if (!renderer.attach(tree, true) || !engine::ResourceLoader::exists(WATER_SHADER)) return;
        auto* root = tree.get_root();
        auto* cam = root->add_child(std::make_unique<engine::Camera3D>("Cam"));
        cam->set_position({0.0f, 3.0f, 0.0f});
        // From 3 m up towards a point 6 m ahead, the middle of the view looks about 27 degrees
        // down, so the lower half of the picture holds nothing but water.
        cam->look_at({0.0f, 0.0f, -6.0f});
        // A sky brighter overhead than at the horizon, so a tilted surface mirrors it differently.
        engine::Image pano(64, 32, engine::ImageFormat::RGBAF);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                // Row 0 is straight up and row 16 the horizon. Row 0 gives 1, row 8 gives 0.5 (red
                // 0.3 + 1.25 = 1.55), and from row 16 down it stays 0. Values above 1 are why the
                // image is in a float format.
                const float up = std::max(0.0f, 1.0f - float(y) / 16.0f);
                pano.set_pixel(x, y, engine::Color(0.3f + 2.5f * up, 0.32f + 2.5f * up, 0.35f + 2.5f * up, 1.0f));
            }
        env->background_mode = engine::BackgroundMode::Sky;
        env->sky_panorama = engine::Texture::from_image(pano);
        env->reflection_source = engine::ReflectionSource::Sky;
        // A flat ambient colour keeps the sky's gradient out of the fill light; it reaches the
        // water through reflection.
        env->ambient_source = engine::AmbientSource::Color;
        env->ambient_color = engine::Color(0.6f, 0.6f, 0.6f);
        env->tonemap = engine::ToneMapper::Linear;
        env->water_enabled = true;
        // Matches the water plane, which is left at height 0.
        env->water_level = 0.0f;
        env->water_color = engine::Color(0.01f, 0.012f, 0.008f);
        env->water_density = WATER_CLARITY;
        root->add_child(std::make_unique<engine::WorldEnvironment>())->environment = env;
        auto* sun = root->add_child(std::make_unique<engine::DirectionalLight3D>("Sun"));
        sun->set_rotation({-0.9f, 2.6f, 0.0f});
        sun->energy = 0.45f;

        water = std::make_shared<engine::ShaderMaterial>();
        water->shader = engine::ResourceLoader::load_as<engine::Shader>(WATER_SHADER);
        for (const char* name : {"wave_a", "wave_b", "macro", "foam_noise"}) {
            // Three parameters share their name with their file; only foam_noise reads a
            // differently named one, foam.png.
            const std::string file = std::string(name) == "foam_noise" ? "foam" : name;
            water->set_shader_parameter(name, tex("assets/fx/water/" + file + ".png"));
        }
        water->set_shader_parameter("waterline", tex("assets/city/waterline.png"));
        water->set_shader_parameter("deep", LOOKS[1].deep);
        water->set_shader_parameter("murk", LOOKS[1].murk);
        engine::PlaneParams p;
        p.size = {80.0f, 80.0f};
        p.subdivide_width = p.subdivide_depth = 40;
        auto* plane = root->add_child(std::make_unique<engine::MeshInstance3D>("Water"));
        plane->mesh = engine::PlaneMesh::make(p);
        plane->material_override = water;
        // The street floor far down.
        auto floor_mat = std::make_shared<engine::StandardMaterial>();
        floor_mat->albedo_color = engine::Color(0.5f, 0.5f, 0.5f);
        auto* floor = root->add_child(std::make_unique<engine::MeshInstance3D>("Floor"));
        floor->mesh = engine::PlaneMesh::make({.size = {80.0f, 80.0f}});
        floor->material_override = floor_mat;
        floor->set_position({0.0f, -6.0f, 0.0f});
        values->set(ShadingValue::GfxDetail, 1.0);
        // Set once and left alone by both tests, so two frames of one scene show the waves at the
        // same moment and differ only by what the test changed.
        values->set(ShadingValue::WaveT, 3.0);
        // Reached only when every step above went through.
        ok = true;
    }

    // Steps the tree once and reads the picture back; an empty image comes back when process_frame
    // returns false.
    engine::Image frame() { return tree.process_frame(1.0 / 60.0) ? renderer.capture() : engine::Image(); }

    // The spread of brightness over the water in the lower part of the view.
    float roughness_seen(double swell) {
        // The swell must be set before the frame is drawn, and it stays in force for later frames.
        values->set(ShadingValue::WaveSwell, swell);
        const engine::Image img = frame();
        double sum = 0.0, sum2 = 0.0;
        int n = 0;
        // Rows 75 to 149, which makes 15000 pixels.
        for (int y = H / 2; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double l = luma(img.get_pixel(x, y));
                sum += l, sum2 += l * l, ++n;
            }
        const double mean = sum / std::max(n, 1);
        // Standard deviation, as the root of the mean square less the squared mean. Lumas of 0.2
        // and 0.4 give 0.1 - 0.09 = 0.01, so 0.1. On an even picture rounding can push the
        // difference just below zero, and the clamp keeps the root from becoming NaN.
        return float(std::sqrt(std::max(0.0, sum2 / std::max(n, 1) - mean * mean)));
    }
};

TEST(WaterLook, AStormSwellRoughensTheSeaDrawnOverACalmOne) {
    WaterScene s;
    if (!s.gl->ok()) GTEST_SKIP() << "no GL context can be made here (" << s.gl->error << ")";
    if (!s.ok) GTEST_SKIP() << "no GLES 3.0 device or no water shader here";
    const float calm = s.roughness_seen(0.06), storm = s.roughness_seen(0.22);
    // Without this floor a perfectly flat calm sea would let almost any storm pass the ratio check
    // below.
    EXPECT_GT(calm, 0.002f) << "a calm day still ripples";
    EXPECT_GT(storm, calm * 1.5f) << "calm " << calm << ", storm " << storm;
}

TEST(WaterLook, ABodyJustUnderTheSurfaceShowsThroughItAndTheFloorDoesNot) {
    WaterScene s;
    if (!s.gl->ok()) GTEST_SKIP() << "no GL context can be made here (" << s.gl->error << ")";
    if (!s.ok) GTEST_SKIP() << "no GLES 3.0 device or no water shader here";
    s.values->set(ShadingValue::WaveSwell, 0.06);
    // Taken before the slab is added, as the baseline for the same pixel.
    const engine::Image before = s.frame();
    // A bright orange slab a hand under the surface, 4 m ahead of the eye.
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->albedo_color = engine::Color(1.0f, 0.45f, 0.1f);
    // Unshaded, so the slab's colour does not hang on the sun or the ambient light.
    mat->shading_mode = engine::ShadingMode::Unshaded;
    auto* body = s.tree.get_root()->add_child(std::make_unique<engine::MeshInstance3D>("Body"));
    body->mesh = engine::BoxMesh::make({.size = {1.2f, 0.1f, 1.2f}});
    body->material_override = mat;
    // The slab is 0.1 thick, so its top face lies at -0.15, the height projected below.
    body->set_position({0.0f, -0.2f, -4.0f});
    const engine::Image after = s.frame();
    auto* cam = engine::current_camera(&s.tree);
    ASSERT_NE(cam, nullptr);
    const engine::Vector2 at = cam->unproject_position({0.0f, -0.15f, -4.0f});
    const engine::Color was = before.get_pixel(int(at.x), int(at.y)), is = after.get_pixel(int(at.x), int(at.y));
    // Red less blue measures the orange tint and ignores any grey added equally to both channels.
    // The slab's own colour has 0.9 of it, and 0.1 more than before is enough to pass.
    EXPECT_GT(is.r - is.b, was.r - was.b + 0.1f) << "the orange shows through the water";
    // Where the view meets only the floor 6 m down the water keeps its own dark colour.
    const engine::Vector2 floor_at = cam->unproject_position({2.5f, 0.0f, -4.0f});
    // The slab reaches only 0.6 m to the side, and this pixel looks at the surface 2.5 m over.
    // Carried on straight, the view line from (0, 3, 0) meets the floor at (7.5, -6, -12), well
    // inside the plane.
    EXPECT_LT(luma(after.get_pixel(int(floor_at.x), int(floor_at.y))), 0.3f);
}

}  // namespace
}  // namespace game
