// The environment drawn on the GL device, checked by pixel statistics: sky rotation, fog by
// distance and height, exposure, glow and an environment swap. Skipped without a GLES 3.0 context.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_post.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/render/reflection_probe.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/world_environment.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

using gl_internal::has_gl_extension;

constexpr int W = 320, H = 240;

float luma(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

Color mean_in(const Image& img, int x0, int y0, int x1, int y1) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, img.get_height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, img.get_width()); ++x) {
            const Color c = img.get_pixel(x, y);
            r += c.r, g += c.g, b += c.b, ++n;
        }
    if (n == 0) return Color(0, 0, 0, 1);
    return Color(float(r / n), float(g / n), float(b / n), 1.0f);
}

Color mean_around(const Image& img, Vector2 p, int r = 2) {
    return mean_in(img, int(p.x) - r, int(p.y) - r, int(p.x) + r + 1, int(p.y) + r + 1);
}

// The centre of the bright feature along a row: the mean column of the pixels above half the
// row's brightest.
int brightest_column(const Image& img, int row) {
    float top = 0.0f;
    for (int x = 0; x < img.get_width(); ++x) top = std::max(top, luma(img.get_pixel(x, row)));
    double sum = 0;
    int n = 0;
    for (int x = 0; x < img.get_width(); ++x)
        if (luma(img.get_pixel(x, row)) > top * 0.5f) sum += x, ++n;
    return n ? int(sum / n) : -1;
}

std::shared_ptr<StandardMaterial> flat(Color c) {
    auto m = std::make_shared<StandardMaterial>();
    m->albedo_color = c;
    m->roughness = 1.0f;
    return m;
}

class GlEnvironmentTest : public ::testing::Test {
protected:
    std::unique_ptr<GlContext> gl;
    SceneTree tree;
    Renderer renderer;
    Camera3D* cam = nullptr;
    WorldEnvironment* world_env = nullptr;
    std::shared_ptr<Environment> env = std::make_shared<Environment>();

    void SetUp() override {
        gl = std::make_unique<GlContext>(W, H);
        if (!gl->ok()) GTEST_SKIP() << "no GL context can be made here (" << gl->error << ")";
        renderer.viewport_size = [] { return Vector2i(W, H); };
        if (!renderer.attach(tree, true)) GTEST_SKIP() << "the GLES 3.0 device did not start on this context";
        cam = tree.get_root()->add_child(std::make_unique<Camera3D>("Cam"));
        cam->fov = 70.0f;
        cam->near = 0.1f;
        cam->far = 500.0f;
        cam->set_position({0, 1, 0});
        cam->look_at({0, 1, -10});
        world_env = tree.get_root()->add_child(std::make_unique<WorldEnvironment>());
        env->background_mode = BackgroundMode::Color;
        env->background_color = Color(0, 0, 0, 1);
        env->ambient_source = AmbientSource::Color;
        env->ambient_color = Color(0.6f, 0.6f, 0.6f);
        env->tonemap = ToneMapper::Linear;
        world_env->environment = env;
    }

    MeshInstance3D* add_box(Vector3 at, Vector3 size, std::shared_ptr<Material> mat) {
        auto box = std::make_unique<MeshInstance3D>();
        box->mesh = BoxMesh::make(BoxParams{size});
        box->material_override = std::move(mat);
        box->set_position(at);
        return tree.get_root()->add_child(std::move(box));
    }

    // A sky of one colour.
    void flat_sky(Color c) {
        Image pano(64, 32, ImageFormat::RGBAF);
        pano.fill(c);
        env->background_mode = BackgroundMode::Sky;
        env->sky_panorama = Texture::from_image(pano);
    }

    // Draws one frame and reads it back.
    Image frame() { return tree.process_frame(1.0 / 60.0) ? renderer.capture() : Image(); }
    Color at(const Image& img, Vector3 p, int r = 2) { return mean_around(img, cam->unproject_position(p), r); }
};

TEST_F(GlEnvironmentTest, SkyRotationMovesTheHorizonFeatures) {
    // A dim panorama with one bright vertical band straight ahead (-Z).
    Image pano(256, 128, ImageFormat::RGBAF);
    pano.fill(Color(0.05f, 0.06f, 0.08f, 1.0f));
    for (int y = 0; y < 128; ++y)
        for (int x = 124; x < 132; ++x) pano.set_pixel(x, y, Color(3.0f, 3.0f, 3.0f, 1.0f));
    env->background_mode = BackgroundMode::Sky;
    env->sky_panorama = Texture::from_image(pano);
    env->sky_energy = 0.85f;
    const int row = H / 2;
    const int ahead = brightest_column(frame(), row);
    EXPECT_NEAR(ahead, W / 2, 6);
    env->sky_rotation.y = -20.0f;  // turns the band towards +X: to the right on screen
    const int turned = brightest_column(frame(), row);
    EXPECT_GT(turned, ahead + 30);
    env->sky_rotation.y = 20.0f;
    EXPECT_LT(brightest_column(frame(), row), ahead - 30);
    // The sky is lit by its energy: a dimmer sky reads darker.
    const float bright = luma(mean_in(frame(), 0, 0, W, H));
    env->sky_energy = 0.2f;
    EXPECT_LT(luma(mean_in(frame(), 0, 0, W, H)), bright * 0.7f);
}

TEST_F(GlEnvironmentTest, FogThickensWithDistanceAndBelowTheHeightFog) {
    const auto grey = flat(Color(0.5f, 0.5f, 0.5f));
    add_box({-2.0f, 1.0f, -6.0f}, Vector3(1.5f), grey);
    add_box({6.0f, 1.0f, -40.0f}, Vector3(8.0f), grey);
    env->fog_enabled = true;
    env->fog_light_color = Color(1.0f, 0.0f, 0.0f);
    env->fog_density = 0.03f;
    const Image img = frame();
    const Color near_box = at(img, {-2.0f, 1.0f, -5.25f});
    const Color far_box = at(img, {6.0f, 1.0f, -36.0f});
    const float near_red = near_box.r - near_box.g, far_red = far_box.r - far_box.g;
    EXPECT_GT(near_red, 0.05f);
    EXPECT_GT(far_red, near_red + 0.2f);

    // Height fog: two boxes at the same distance, one below the fog's height and one above it.
    env->fog_density = 0.001f;
    env->fog_height = 1.0f;
    env->fog_height_density = 0.8f;
    auto* low = add_box({-3.0f, -2.0f, -20.0f}, Vector3(3.0f), grey);
    auto* high = add_box({3.0f, 5.0f, -20.0f}, Vector3(3.0f), grey);
    cam->look_at({0, 1.5f, -20});
    const Image hf = frame();
    const Color below = at(hf, low->get_position() + Vector3(0, 0, 1.5f));
    const Color above = at(hf, high->get_position() + Vector3(0, 0, 1.5f));
    EXPECT_GT(below.r - below.g, above.r - above.g + 0.15f);
}

TEST_F(GlEnvironmentTest, TheSkyUnderItsFogLightsTheScene) {
    // A grey sky with a blue fog over half of it: a near box lit by the sky alone (the fog itself
    // too thin to reach it) takes the blue of the sky the view shows, by the fog's share.
    flat_sky(Color(0.4f, 0.4f, 0.4f, 1.0f));
    env->ambient_source = AmbientSource::Sky;
    env->ambient_energy = 1.0f;
    env->fog_enabled = true;
    env->fog_light_color = Color(0.05f, 0.15f, 0.6f);
    env->fog_density = 1e-5f;
    add_box({0.0f, 1.0f, -4.0f}, Vector3(2.0f), flat(Color(0.8f, 0.8f, 0.8f)));
    const auto blue = [&] {
        const Color c = at(frame(), {0.0f, 1.0f, -3.0f});
        return c.b - c.r;
    };
    env->fog_sky_affect = 0.0f;
    EXPECT_NEAR(blue(), 0.0f, 0.02f) << "the bare grey sky lights it grey";
    env->fog_sky_affect = 0.5f;
    const float half = blue();
    EXPECT_GT(half, 0.08f) << "the fogged sky does not light the scene";
    env->fog_sky_affect = 1.0f;
    EXPECT_GT(blue(), half + 0.04f);
    env->fog_enabled = false;  // no fog: the panorama alone again
    EXPECT_NEAR(blue(), 0.0f, 0.02f);
}

TEST_F(GlEnvironmentTest, ExposureChangesMeanBrightness) {
    add_box({0.0f, 1.0f, -5.0f}, Vector3(3.0f), flat(Color(0.6f, 0.6f, 0.6f)));
    float last = -1.0f;
    for (ToneMapper tm : {ToneMapper::Linear, ToneMapper::AgX}) {
        env->tonemap = tm;
        last = -1.0f;
        for (float exposure : {0.5f, 0.86f, 1.1f, 1.6f}) {
            env->exposure = exposure;
            const float l = luma(at(frame(), {0.0f, 1.0f, -3.5f}, 6));
            EXPECT_GT(l, last + 0.01f) << "tone mapper " << int(tm) << " exposure " << exposure;
            last = l;
        }
    }
}

TEST_F(GlEnvironmentTest, GlowBrightensAroundAnEmissiveObject) {
    if (!has_gl_extension("GL_EXT_color_buffer_half_float") && !has_gl_extension("GL_EXT_color_buffer_float"))
        GTEST_SKIP() << "this driver renders into no half-float target, so there is no glow";
    auto hot = flat(Color(0, 0, 0));
    hot->emission_enabled = true;
    hot->emission = Color(1.0f, 0.8f, 0.5f);
    hot->emission_energy_multiplier = 6.0f;
    add_box({0.0f, 1.0f, -6.0f}, Vector3(0.8f), hot);
    env->ambient_color = Color(0, 0, 0);
    env->glow_enabled = true;
    env->glow_intensity = 0.8f;
    env->glow_threshold = 1.1f;
    env->glow_bloom = 0.0f;
    frame();  // the camera learns the viewport's size in the first frame
    const Vector2 centre = cam->unproject_position({0.0f, 1.0f, -6.0f});
    const Vector2 beside = centre + Vector2(24.0f, 0.0f);  // dark background next to the box
    const Image on = frame();
    env->glow_enabled = false;
    const Image off = frame();
    EXPECT_LT(luma(mean_around(off, beside)), 0.02f);
    EXPECT_GT(luma(mean_around(on, beside)), luma(mean_around(off, beside)) + 0.05f);
    // Far from the box the background stays dark either way.
    EXPECT_LT(luma(mean_around(on, Vector2(8.0f, 8.0f))), 0.02f);
}

TEST_F(GlEnvironmentTest, ABrokenPixelDoesNotSpreadThroughTheGlow) {
    if (!has_gl_extension("GL_EXT_color_buffer_half_float") && !has_gl_extension("GL_EXT_color_buffer_float"))
        GTEST_SKIP() << "this driver renders into no half-float target, so there is no glow";
    // A lit grey wall, and in front of it a small box whose shader divides by zero (not a number),
    // as a stray shading fault would: that box's own pixels may go wrong, the wall beside it not.
    add_box({0.0f, 1.0f, -8.0f}, Vector3(20.0f, 20.0f, 0.5f), flat(Color(0.6f, 0.6f, 0.6f)));
    auto broken = std::make_shared<ShaderMaterial>();
    broken->shader = std::make_shared<Shader>(
        "render_mode unshaded;\nuniform float zero = 0.0;\nvoid fragment() { ALBEDO = vec3(zero / zero); }", "broken");
    add_box({0.0f, 1.0f, -4.0f}, Vector3(0.05f), broken);
    env->ambient_color = Color(0.8f, 0.8f, 0.8f);
    env->glow_enabled = true;
    env->glow_intensity = 0.8f;
    env->glow_threshold = 1.1f;
    env->glow_bloom = 0.1f;
    frame();
    const Vector2 centre = cam->unproject_position({0.0f, 1.0f, -4.0f});
    const Image img = frame();
    for (const Vector2 off : {Vector2(12, 0), Vector2(-12, 0), Vector2(0, 12), Vector2(0, -12), Vector2(30, 30)}) {
        SCOPED_TRACE(testing::Message() << "offset " << off.x << ", " << off.y);
        EXPECT_GT(luma(mean_around(img, centre + off)), 0.1f);
    }
}

TEST_F(GlEnvironmentTest, UnderwaterSwapChangesTheColourCast) {
    add_box({0.0f, 1.0f, -6.0f}, Vector3(3.0f), flat(Color(0.7f, 0.7f, 0.7f)));
    env->fog_enabled = true;
    env->fog_light_color = Color(0.64f, 0.67f, 0.69f);
    env->fog_density = 0.02f;
    const Color above = mean_in(frame(), 0, 0, W, H);
    auto under = std::make_shared<Environment>(*env);
    under->background_color = Color(0.05f, 0.2f, 0.18f);
    under->ambient_color = Color(0.35f, 0.5f, 0.46f);
    under->fog_light_color = Color(0.1f, 0.35f, 0.3f);
    under->fog_density = 0.15f;
    under->fog_sky_affect = 0.55f;
    world_env->environment = under;
    const Color below = mean_in(frame(), 0, 0, W, H);
    EXPECT_GT(below.g - below.r, above.g - above.r + 0.05f);
    world_env->environment = env;  // and back
    const Color again = mean_in(frame(), 0, 0, W, H);
    EXPECT_NEAR(again.g - again.r, above.g - above.r, 0.01f);
}

TEST_F(GlEnvironmentTest, WaterSinksWhatLiesUnderItsLevelByThePathThroughIt) {
    // Three grey boxes at one distance: one standing out of the water, one just under the level,
    // one deep; the water is blue.
    const auto grey = flat(Color(0.5f, 0.5f, 0.5f));
    add_box({-2.0f, 1.6f, -6.0f}, Vector3(0.8f), grey);
    add_box({0.0f, 0.6f, -6.0f}, Vector3(0.6f), grey);
    add_box({2.0f, -2.5f, -6.0f}, Vector3(0.8f), grey);
    cam->set_position({0.0f, 3.0f, 0.0f});
    cam->look_at({0.0f, 0.0f, -6.0f});
    const Vector3 dry_top{-2.0f, 2.0f, -6.0f}, shallow_top{0.0f, 0.9f, -6.0f}, deep_top{2.0f, -2.1f, -6.0f};
    const Image plain = frame();
    env->water_enabled = true;
    env->water_level = 1.0f;
    env->water_color = Color(0.0f, 0.0f, 1.0f);
    env->water_density = 0.6f;
    const Image wet = frame();
    const Color dry = at(wet, dry_top), shallow = at(wet, shallow_top), deep = at(wet, deep_top);
    const Color shallow0 = at(plain, shallow_top), deep0 = at(plain, deep_top);
    EXPECT_NEAR(dry.r, at(plain, dry_top).r, 0.01f) << "out of the water nothing changes";
    EXPECT_NEAR(dry.b, at(plain, dry_top).b, 0.01f);
    // Just under the surface the box still shows, a little blue; deep down it is the water's colour.
    EXPECT_GT(shallow.r, shallow0.r * 0.6f);
    EXPECT_GT(shallow.b - shallow.r, 0.03f);
    EXPECT_LT(deep.r, deep0.r * 0.1f);
    EXPECT_GT(deep.b, 0.5f);
    EXPECT_GT(shallow.r, deep.r + 0.3f);
    // From under the level the water adds nothing (the underwater look is the environment's fog).
    cam->set_position({0.0f, -0.5f, 0.0f});
    cam->look_at({0.0f, -1.0f, -6.0f});
    const Image below = frame();
    env->water_enabled = false;
    const Image below_plain = frame();
    EXPECT_NEAR(at(below, deep_top).b, at(below_plain, deep_top).b, 0.01f);
    EXPECT_NEAR(at(below, deep_top).r, at(below_plain, deep_top).r, 0.01f);
}

TEST_F(GlEnvironmentTest, ScaledAndMultisampledViewsGoThroughTheHdrTarget) {
    // A sky, a lit box and glow at half scale with 2x MSAA: the frame is whole and in place.
    flat_sky(Color(0.3f, 0.4f, 0.6f, 1.0f));
    env->glow_enabled = true;
    add_box({0.0f, 1.0f, -5.0f}, Vector3(2.0f), flat(Color(0.9f, 0.2f, 0.2f)));
    const Image full = frame();
    renderer.settings.render_scale = 0.5f;
    renderer.settings.msaa = 2;
    const Image scaled = frame();
    ASSERT_EQ(scaled.get_width(), W);
    ASSERT_EQ(scaled.get_height(), H);
    for (const Image* img : {&full, &scaled}) {
        const Color box = at(*img, {0.0f, 1.0f, -4.0f}, 4);
        const Color sky = mean_around(*img, Vector2(10.0f, 10.0f));
        EXPECT_GT(box.r, box.b + 0.2f);
        EXPECT_GT(sky.b, sky.r + 0.05f);
    }
    EXPECT_NEAR(luma(mean_in(full, 0, 0, W, H)), luma(mean_in(scaled, 0, 0, W, H)), 0.03f);
}

TEST_F(GlEnvironmentTest, SmoothMetalReflectsTheSkyOnlyWhenAsked) {
    // Behind the camera the sky is orange, ahead it is dark: a mirror facing the camera shows orange.
    Image pano(64, 32, ImageFormat::RGBAF);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            pano.set_pixel(x, y, x < 16 || x >= 48 ? Color(2.0f, 1.0f, 0.2f, 1.0f) : Color(0.02f, 0.02f, 0.02f, 1.0f));
    env->background_mode = BackgroundMode::Sky;
    env->sky_panorama = Texture::from_image(pano);
    env->ambient_color = Color(0, 0, 0);
    auto mirror = flat(Color(0.9f, 0.9f, 0.9f));
    mirror->metallic = 1.0f;
    mirror->roughness = 0.05f;
    add_box({0.0f, 1.0f, -5.0f}, Vector3(3.0f, 3.0f, 0.2f), mirror);
    frame();
    env->reflection_source = ReflectionSource::None;
    const Color plain = at(frame(), {0.0f, 1.0f, -4.9f}, 4);
    env->reflection_source = ReflectionSource::Sky;
    const Color shown = at(frame(), {0.0f, 1.0f, -4.9f}, 4);
    EXPECT_LT(luma(plain), 0.05f);
    EXPECT_GT(shown.r, plain.r + 0.3f);
    EXPECT_GT(shown.r, shown.b + 0.2f);
    // Turning the sky half a turn puts the dark side behind the camera.
    env->sky_rotation.y = 180.0f;
    EXPECT_LT(at(frame(), {0.0f, 1.0f, -4.9f}, 4).r, shown.r - 0.3f);
}

TEST_F(GlEnvironmentTest, ReflectionProbeShowsItsSurroundingsInAMirror) {
    // No sky reflections: a mirror ahead shows a green wall behind the camera only through the probe.
    env->reflection_source = ReflectionSource::None;
    env->ambient_color = Color(0, 0, 0);
    auto mirror = flat(Color(0.9f, 0.9f, 0.9f));
    mirror->metallic = 1.0f;
    mirror->roughness = 0.05f;
    add_box({0.0f, 1.0f, -5.0f}, Vector3(3.0f, 3.0f, 0.2f), mirror);
    auto green = flat(Color(0, 0, 0));
    green->emission_enabled = true;
    green->emission = Color(0.1f, 0.9f, 0.2f);
    add_box({0.0f, 1.0f, 8.0f}, Vector3(30.0f, 20.0f, 0.5f), green);
    frame();
    const Color plain = at(frame(), {0.0f, 1.0f, -4.9f}, 4);
    auto* probe = tree.get_root()->add_child(std::make_unique<ReflectionProbe>());
    probe->size = Vector3(40.0f, 20.0f, 40.0f);
    probe->box_projection = true;
    probe->set_position({0.0f, 1.0f, 0.0f});
    const Color shown = at(frame(), {0.0f, 1.0f, -4.9f}, 4);
    ASSERT_NE(probe->get_capture(), nullptr);
    EXPECT_EQ(probe->get_capture_count(), 1u);
    EXPECT_LT(luma(plain), 0.1f);
    EXPECT_GT(shown.g, plain.g + 0.25f);
    EXPECT_GT(shown.g, shown.r + 0.2f);
    // Hidden, it no longer reflects; the capture is kept for when it shows again.
    probe->hide();
    EXPECT_LT(at(frame(), {0.0f, 1.0f, -4.9f}, 4).g, plain.g + 0.05f);
    EXPECT_NE(probe->get_capture(), nullptr);
}

TEST(GlEnvironmentCompat, ToneMapsInTheShadersWithoutGlow) {
    GlContext gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no GL context can be made here (" << gl.error << ")";
    SceneTree tree;
    Renderer renderer;
    renderer.viewport_size = [] { return Vector2i(W, H); };
    if (!renderer.attach(tree, true, RenderMethod::Compatibility)) GTEST_SKIP() << "no GLES 3.0 device here";
    auto* cam = tree.get_root()->add_child(std::make_unique<Camera3D>());
    cam->set_position({0, 1, 0});
    cam->look_at({0, 1, -10});
    auto hot = flat(Color(0, 0, 0));
    hot->emission_enabled = true;
    hot->emission = Color(1.0f, 0.8f, 0.5f);
    hot->emission_energy_multiplier = 6.0f;
    auto* box = tree.get_root()->add_child(std::make_unique<MeshInstance3D>());
    box->mesh = BoxMesh::make(BoxParams{Vector3(0.8f)});
    box->material_override = hot;
    box->set_position({0.0f, 1.0f, -6.0f});
    auto env = std::make_shared<Environment>();
    env->background_mode = BackgroundMode::Color;
    env->background_color = Color(0, 0, 0);
    env->ambient_color = Color(0, 0, 0);
    env->glow_enabled = true;
    env->exposure = 0.05f;
    tree.get_root()->add_child(std::make_unique<WorldEnvironment>())->environment = env;
    const auto grab = [&] {
        tree.process_frame(1.0 / 60.0);
        return renderer.capture();
    };
    grab();
    const Vector2 centre = cam->unproject_position({0.0f, 1.0f, -6.0f});
    const Image dim = grab();
    env->exposure = 1.0f;
    const Image bright = grab();
    EXPECT_GT(luma(mean_around(bright, centre)), luma(mean_around(dim, centre)) + 0.2f);
    EXPECT_LT(luma(mean_around(bright, centre + Vector2(24.0f, 0.0f))), 0.02f);  // no glow here
}

TEST_F(GlEnvironmentTest, ParticlesDrawAsCameraFacingQuadsInWorldSpace) {
    // Additive, unshaded, vertex-coloured billboards from a world-space emitter at the origin
    // holding points in front of the camera: the particles show where they are, not where the
    // emitter is.
    auto look = std::make_shared<StandardMaterial>();
    look->shading_mode = ShadingMode::Unshaded;
    look->transparency = Transparency::Alpha;
    look->blend_mode = BlendMode::Add;
    look->billboard_mode = BillboardMode::Particles;
    look->vertex_color_use_as_albedo = true;
    auto* p = tree.get_root()->add_child(std::make_unique<Particles3D>());
    p->material_override = look;
    p->local_coords = false;
    p->emission_shape = EmissionShape::Points;
    p->emission_points_world = true;
    p->emission_points = {Vector3(-1.5f, 1.0f, -8.0f), Vector3(1.5f, 1.0f, -8.0f)};
    p->gravity = Vector3(0.0f);
    p->lifetime = 10.0f;
    p->explosiveness = 1.0f;
    p->set_amount(40);
    p->scale_min = p->scale_max = 0.6f;
    p->color = Color(0.9f, 0.5f, 0.2f, 1.0f);
    p->set_position(Vector3(0.0f, -30.0f, 40.0f));  // far behind the camera and below
    frame();
    const Image img = frame();
    EXPECT_EQ(p->get_particle_count(), 40);
    EXPECT_GT(at(img, {-1.5f, 1.0f, -8.0f}).r, 0.5f);
    EXPECT_GT(at(img, {1.5f, 1.0f, -8.0f}).r, 0.5f);
    EXPECT_LT(at(img, {0.0f, 1.0f, -8.0f}).r, 0.05f);  // between the two points
    // Hidden: nothing drawn.
    Particles3D::set_all_visible(false);
    EXPECT_LT(at(frame(), {-1.5f, 1.0f, -8.0f}).r, 0.05f);
    Particles3D::set_all_visible(true);
}

TEST_F(GlEnvironmentTest, FogGlowsInTheSunsLightTowardTheSun) {
    // A flat grey sky fully under a grey fog and a low orange sun straight ahead: with sun scatter
    // the sky ahead and a far box ahead take the sun's colour, the sky behind keeps the fog's.
    flat_sky(Color(0.3f, 0.3f, 0.3f, 1.0f));
    env->fog_enabled = true;
    env->fog_light_color = Color(0.3f, 0.3f, 0.3f);
    env->fog_density = 0.5f;
    env->fog_sky_affect = 1.0f;
    auto* sun = tree.get_root()->add_child(std::make_unique<DirectionalLight3D>());
    sun->color = Color(1.0f, 0.5f, 0.2f);
    sun->energy = 0.6f;
    sun->set_position({0.0f, 1.0f, 0.0f});
    sun->look_at({0.0f, 0.9f, 10.0f});  // shines along +Z, a little down: the sun is low at -Z
    add_box({0.0f, 1.0f, -40.0f}, Vector3(4.0f), flat(Color(0.5f, 0.5f, 0.5f)));
    const auto warmth = [](Color c) { return c.r - c.b; };
    const Image plain = frame();
    env->fog_sun_scatter = 1.0f;
    const Image glow = frame();
    const Color sky_ahead = at(glow, {3.0f, 3.0f, -10.0f});
    EXPECT_NEAR(warmth(at(plain, {3.0f, 3.0f, -10.0f})), 0.0f, 0.02f);
    EXPECT_GT(warmth(sky_ahead), 0.15f);
    EXPECT_GT(warmth(at(glow, {0.0f, 1.0f, -40.0f})), 0.15f);  // the fogged box ahead
    // Looking away from the sun the sky keeps the fog's grey.
    cam->look_at({0.0f, 1.0f, 10.0f});
    EXPECT_NEAR(warmth(at(frame(), {3.0f, 3.0f, 10.0f})), 0.0f, 0.02f);
}

// A 4 × 4 flip-book sheet: cell (column, row) is painted (column / 3, row / 3, 0.5), so a sample
// tells which cell it came from by its red and green.
std::shared_ptr<Texture> numbered_sheet() {
    Image sheet(64, 64, ImageFormat::RGBA8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) sheet.set_pixel(x, y, Color(float(x / 16) / 3.0f, float(y / 16) / 3.0f, 0.5f, 1.0f));
    return Texture::from_image(sheet);
}

// One unshaded particle in the Particles billboard mode, 2 m across, 5 m ahead of the camera.
Particles3D* one_particle(SceneTree& tree, std::shared_ptr<Texture> sheet, Vector2 quad) {
    auto look = std::make_shared<StandardMaterial>();
    look->shading_mode = ShadingMode::Unshaded;
    look->billboard_mode = BillboardMode::Particles;
    look->albedo_texture = std::move(sheet);
    auto* p = tree.get_root()->add_child(std::make_unique<Particles3D>());
    p->material_override = look;
    p->local_coords = false;
    p->emission_shape = EmissionShape::Points;
    p->emission_points_world = true;
    p->emission_points = {Vector3(0.0f, 1.0f, -5.0f)};
    p->gravity = Vector3(0.0f);
    p->explosiveness = 1.0f;
    p->set_amount(1);
    p->scale_min = p->scale_max = 1.0f;
    PlaneParams plane;
    plane.size = quad;
    plane.orientation = PlaneOrientation::FaceZ;
    p->draw_mesh = PlaneMesh::make(plane);
    return p;
}

TEST_F(GlEnvironmentTest, AParticleShowsOneFrameOfItsFlipBookAdvancingOverItsLife) {
    Particles3D* p = one_particle(tree, numbered_sheet(), {2.0f, 2.0f});
    p->anim_h_frames = p->anim_v_frames = 4;
    p->lifetime = 1.0f;
    p->anim_speed_min = p->anim_speed_max = 1.0f;  // one pass of the sheet per life
    p->anim_offset_min = p->anim_offset_max = 5.5f / 16.0f;  // born on frame 5: column 1, row 1
    // Samples over the inner 70% of the quad: one cell of the sheet shows on all of them.
    const auto cell_shown = [&](const Image& img, Color& seen) {
        float spread = 0.0f;
        seen = at(img, {0.0f, 1.0f, -5.0f});
        for (float dy : {-0.7f, 0.0f, 0.7f})
            for (float dx : {-0.7f, 0.0f, 0.7f}) {
                const Color c = at(img, {dx, 1.0f + dy, -5.0f});
                spread = std::max({spread, std::abs(c.r - seen.r), std::abs(c.g - seen.g)});
            }
        return spread;
    };
    frame();
    Color seen;
    EXPECT_LT(cell_shown(frame(), seen), 0.04f) << "the quad shows more than one cell of the sheet";
    EXPECT_GT(seen.r, 0.1f);
    EXPECT_NEAR(seen.r, seen.g, 0.04f);  // column 1, row 1
    EXPECT_LT(seen.r, 0.6f);
    // Half a life later the frame has moved on some 8 cells, to the one the simulation holds.
    for (int i = 0; i < 30; ++i) tree.process_frame(1.0 / 60.0);
    Color later;
    EXPECT_LT(cell_shown(frame(), later), 0.04f);
    const int f = int(p->get_particle(0).frame);
    EXPECT_GE(f, 13);
    EXPECT_NEAR(later.r, float(f % 4) / 3.0f, 0.04f);
    EXPECT_NEAR(later.g, float(f / 4) / 3.0f, 0.04f);
}

TEST_F(GlEnvironmentTest, AParticleQuadTurnsWithItsSpin) {
    // A tall thin quad that spins a quarter turn each 1/60 s step: once turned it lies across.
    auto white = Image(4, 4, ImageFormat::RGBA8);
    white.fill(Color(1, 1, 1, 1));
    Particles3D* p = one_particle(tree, Texture::from_image(white), {0.3f, 2.4f});
    p->lifetime = 10.0f;
    p->angular_velocity_min = p->angular_velocity_max = 90.0f * 60.0f;
    const Image upright = frame();  // born this step: not yet turned
    EXPECT_GT(at(upright, {0.0f, 1.9f, -5.0f}).r, 0.8f);
    EXPECT_LT(at(upright, {0.9f, 1.0f, -5.0f}).r, 0.1f);
    const Image across = frame();
    ASSERT_NEAR(p->get_particle(0).angle, 90.0f, 1.0f);
    EXPECT_LT(at(across, {0.0f, 1.9f, -5.0f}).r, 0.1f);
    EXPECT_GT(at(across, {0.9f, 1.0f, -5.0f}).r, 0.8f);
}

TEST_F(GlEnvironmentTest, AStreakAlignedToItsMotionLeansAlongItsFall) {
    // A tall thin streak in the FixedY billboard mode falling down and to the right at 45°: aligned
    // to its motion it lies along the diagonal; without that it stands upright whatever its path.
    auto white = Image(4, 4, ImageFormat::RGBA8);
    white.fill(Color(1, 1, 1, 1));
    Particles3D* p = one_particle(tree, Texture::from_image(white), {0.12f, 2.4f});
    std::static_pointer_cast<StandardMaterial>(p->material_override)->billboard_mode = BillboardMode::FixedY;
    p->lifetime = 10.0f;
    p->direction = glm::normalize(Vector3(1.0f, -1.0f, 0.0f));
    p->spread = 0.0f;
    p->initial_velocity_min = p->initial_velocity_max = 0.01f;
    const Vector3 c(0.0f, 1.0f, -5.0f);
    const Vector3 up_end = c + Vector3(0.0f, 0.85f, 0.0f), lean_end = c + Vector3(-0.6f, 0.6f, 0.0f);
    frame();
    const Image upright = frame();
    EXPECT_GT(at(upright, up_end, 1).r, 0.8f);
    EXPECT_LT(at(upright, lean_end, 1).r, 0.1f);
    p->align_y_to_velocity = true;
    const Image leaning = frame();
    EXPECT_LT(at(leaning, up_end, 1).r, 0.1f) << "the streak still stands upright";
    EXPECT_GT(at(leaning, lean_end, 1).r, 0.8f) << "the streak does not lie along its fall";
    EXPECT_GT(at(leaning, c + Vector3(0.6f, -0.6f, 0.0f), 1).r, 0.8f);
}

}  // namespace
}  // namespace engine
