/*
 * Follows a look from authored settings to finished colour: an Environment is read from a record,
 * brought into range, flattened into one frame's EnvironmentData, and from there turned into
 * ToneParams for the colour curve. The WorldEnvironment tests add nodes to a SceneTree; where a
 * Renderer is attached, a change is read from its last list after process_frame has run. Panorama
 * sampling, render scale and tone mapping are checked as plain functions with worked numbers. The
 * tests share two builders and no state, so each can run alone.
 */
#include "engine/render/environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/json.h"
#include "engine/render/post_shaders.h"
#include "engine/render/render_scale.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/world_environment.h"
#include "engine/scene/scene_tree.h"

using namespace engine;

namespace {

// Tests below repeat several of these numbers literally (exposure 0.86, fog height 4.2, fog height
// density 0.15, ambient green 0.5, saturation 0.9), so a change here needs the same change in
// their checks.
Environment _town_look() {
    Environment e;
    e.background_mode = BackgroundMode::Sky;
    e.sky_energy = 0.85f;
    e.sky_rotation = Vector3(0.0f, 150.0f, 0.0f);
    e.ambient_source = AmbientSource::Color;
    e.ambient_color = Color(0.35f, 0.5f, 0.46f);
    e.reflection_source = ReflectionSource::None;
    e.fog_enabled = true;
    e.fog_light_color = Color(0.64f, 0.67f, 0.69f);
    e.fog_sky_affect = 0.55f;
    e.fog_height = 4.2f;
    e.fog_height_density = 0.15f;
    e.exposure = 0.86f;
    e.glow_enabled = true;
    e.glow_threshold = 1.1f;
    e.adjustments_enabled = true;
    e.saturation = 0.9f;
    e.contrast = 1.05f;
    return e;
}

// A panorama whose one column band (around u = 0.5, straight ahead along -Z) is bright.
Image _banded_panorama() {
    // Float pixels are needed because the band's 4.0 and 2.0 lie above 1. At u = 0.5 the sample
    // point is 0.5 * 64 = 32, the border between columns 31 and 32; with two bright columns on
    // each side, a filtered read there mixes in no dark pixel.
    Image img(64, 32, ImageFormat::RGBAF);
    img.fill(Color(0.1f, 0.1f, 0.1f, 1.0f));
    for (int y = 0; y < 32; ++y)
        for (int x = 30; x < 34; ++x) img.set_pixel(x, y, Color(4.0f, 2.0f, 1.0f, 1.0f));
    return img;
}

}  // namespace

// The record goes through JSON text and not just through a Dictionary, so a value that the text
// form cannot carry would show as a difference.
TEST(Environment, RecordRoundTripsThroughJson) {
    Environment e = _town_look();
    // The texture has a path but no pixels: the path alone has to survive the round trip.
    e.sky_panorama = std::make_shared<Texture>();
    e.sky_panorama->path = "sky/overcast_2k.hdr";
    const std::string text = to_json(Variant(e.to_record()));
    const auto parsed = parse_json_object(text);
    ASSERT_TRUE(parsed.has_value());
    const Environment back = Environment::from_record(*parsed);
    EXPECT_EQ(back.to_record(), e.to_record());
    ASSERT_TRUE(back.sky_panorama);
    EXPECT_EQ(back.sky_panorama->path, "sky/overcast_2k.hdr");
    // A texture slot left null has to come back null, not as an empty texture.
    EXPECT_EQ(back.color_correction, nullptr);
}

// Each damaged field falls back on its own; one bad entry must not reject the record or disturb
// its neighbours.
TEST(Environment, DamagedRecordFieldsTakeTheirDefaults) {
    Dictionary r = _town_look().to_record();
    r.set("exposure", "bright");                         // wrong kind
    r.set("fog_sky_affect", 3.0);                        // out of range
    r.set("tonemap", int64_t(7));                        // no such tone mapper
    // Infinity is a number of the right kind, so a check of the kind alone would let it through.
    r.set("glow_threshold", std::numeric_limits<double>::infinity());
    r.set("ambient_color", "teal");
    r.erase("fog_height");                               // absent
    const Environment e = Environment::from_record(r);
    // Expected values come from a default-built Environment instead of literals, so the test keeps
    // its meaning when a default is retuned.
    const Environment d;
    EXPECT_FLOAT_EQ(e.exposure, d.exposure);
    EXPECT_FLOAT_EQ(e.fog_sky_affect, d.fog_sky_affect);
    EXPECT_EQ(e.tonemap, d.tonemap);
    EXPECT_FLOAT_EQ(e.glow_threshold, d.glow_threshold);
    EXPECT_FLOAT_EQ(e.ambient_color.g, d.ambient_color.g);
    EXPECT_FLOAT_EQ(e.fog_height, d.fog_height);
    // Untouched fields keep their values.
    EXPECT_FLOAT_EQ(e.fog_height_density, 0.15f);
    EXPECT_FLOAT_EQ(e.saturation, 0.9f);
}

// Three treatments are covered: a value that is not finite is replaced, a number outside its range
// is clamped to the nearest end, and an angle is wrapped.
TEST(Environment, SanitizeBringsFieldsIntoRange) {
    Environment e;
    // NaN fails every comparison, so a plain clamp would hand it back unchanged; it needs a test
    // of its own.
    e.exposure = std::nanf("");
    e.fog_density = -1.0f;
    e.ambient_sky_contribution = 2.0f;
    // Whole turns are taken off and the sign is kept: 510 - 360 = 150, and -400 + 360 = -40, not
    // 320.
    e.sky_rotation = Vector3(0.0f, 510.0f, -400.0f);
    e.background_color = Color(std::numeric_limits<float>::infinity(), 0, 0, 1);
    e.sanitize();
    EXPECT_FLOAT_EQ(e.exposure, 1.0f);
    EXPECT_FLOAT_EQ(e.fog_density, 0.0f);
    EXPECT_FLOAT_EQ(e.ambient_sky_contribution, 1.0f);
    EXPECT_NEAR(e.sky_rotation.y, 150.0f, 1e-4f);
    EXPECT_NEAR(e.sky_rotation.z, -40.0f, 1e-4f);
    EXPECT_FLOAT_EQ(e.background_color.r, Environment().background_color.r);
}

TEST(Environment, RenderDataCarriesFogAmbientAndItsCopy) {
    Environment e = _town_look();
    e.fog_light_energy = 0.5f;
    const EnvironmentData data = e.to_render_data();
    EXPECT_TRUE(data.fog.enabled);
    // The light's energy is already multiplied into the fog colour: 0.64 * 0.5 = 0.32.
    EXPECT_FLOAT_EQ(data.fog.color.r, 0.32f);
    EXPECT_FLOAT_EQ(data.fog.height, 4.2f);
    EXPECT_FLOAT_EQ(data.fog.height_density, 0.15f);
    EXPECT_FLOAT_EQ(data.exposure, 0.86f);
    EXPECT_FLOAT_EQ(data.ambient_color.g, 0.5f);  // colour ambient
    const Environment* copy = environment_of(data);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->glow_enabled);
    // The copy is a snapshot: later edits reach the next frame's data only.
    e.exposure = 1.1f;
    EXPECT_FLOAT_EQ(copy->exposure, 0.86f);
    // Frame data that was not made from an Environment has no copy behind it, so callers of
    // environment_of must be ready for null.
    EXPECT_EQ(environment_of(EnvironmentData{}), nullptr);
}

TEST(Environment, AmbientFromSkyMixesTheSkyAverageByItsShare) {
    Environment e;
    Image sky(8, 4, ImageFormat::RGBAF);
    // With one colour everywhere, the average is that colour however the rows near the poles are
    // weighted.
    sky.fill(Color(2.0f, 1.0f, 0.0f, 1.0f));
    e.sky_panorama = Texture::from_image(sky);
    e.sky_energy = 0.5f;
    e.ambient_source = AmbientSource::Sky;
    e.ambient_color = Color(0, 0, 1, 1);
    const struct {
        float share;
        Color expected;
    } rows[] = {{1.0f, Color(1.0f, 0.5f, 0.0f)}, {0.0f, Color(0, 0, 1)}, {0.5f, Color(0.5f, 0.25f, 0.5f)}};
    // Energy scales the sky before the mix: (2, 1, 0) * 0.5 = (1, 0.5, 0). Share 1 gives just
    // that, share 0 gives the flat blue, and share 0.5 gives halfway, (0.5, 0.25, 0.5).
    for (const auto& row : rows) {
        e.ambient_sky_contribution = row.share;
        const Color a = e.to_render_data().ambient_color;
        EXPECT_NEAR(a.r, row.expected.r, 1e-4f) << row.share;
        EXPECT_NEAR(a.g, row.expected.g, 1e-4f) << row.share;
        EXPECT_NEAR(a.b, row.expected.b, 1e-4f) << row.share;
    }
}

// The sky's average is kept per texture: an image painted over in place (and marked changed, as
// the device needs too), another texture, or another energy all show in the next frame's data.
TEST(Environment, KeptSkyAverageFollowsTheTextureAndTheEnergy) {
    Environment e;
    e.ambient_source = AmbientSource::Sky;
    e.ambient_sky_contribution = 1.0f;
    Image sky(8, 4, ImageFormat::RGBAF);
    sky.fill(Color(2.0f, 1.0f, 0.0f, 1.0f));
    e.sky_panorama = Texture::from_image(sky);
    EXPECT_NEAR(e.to_render_data().ambient_color.r, 2.0f, 1e-4f);
    // Only the energy changes here, with no call to changed(), and the next data must already
    // follow it: 2.0 * 0.25 = 0.5.
    e.sky_energy = 0.25f;
    EXPECT_NEAR(e.to_render_data().ambient_color.r, 0.5f, 1e-4f);
    e.sky_panorama->image->fill(Color(0.0f, 0.0f, 4.0f, 1.0f));
    // The texture object is still the same one after its pixels are overwritten, so this call is
    // what marks the kept average as stale.
    e.sky_panorama->changed();
    EXPECT_NEAR(e.to_render_data().ambient_color.b, 1.0f, 1e-4f);
    // Red is checked as well as blue because a stale average would still give 0.5 here.
    EXPECT_NEAR(e.to_render_data().ambient_color.r, 0.0f, 1e-4f);
    for (int i = 0; i < 6; ++i) {  // more textures than the few kept, each its own
        Image other(8, 4, ImageFormat::RGBAF);
        other.fill(Color(float(i), 0.0f, 0.0f, 1.0f));
        // Assigning drops this Environment's hold on the previous texture, so a later one may land
        // at the same address. The reds differ on each turn (0, 0.25, 0.5 and so on up to 1.25),
        // which would expose an average remembered for the wrong texture.
        e.sky_panorama = Texture::from_image(other);
        EXPECT_NEAR(e.to_render_data().ambient_color.r, 0.25f * float(i), 1e-4f) << i;
    }
    // Kept or not, the figure is the one panorama_average gives.
    const Color direct = panorama_average(e.sky_panorama->image.get(), e.sky_energy);
    EXPECT_FLOAT_EQ(e.to_render_data().ambient_color.r, direct.r);
}

TEST(Environment, AerialPerspectiveTintsTheFogTowardsTheSky) {
    Environment e;
    e.fog_enabled = true;
    e.fog_light_color = Color(1, 0, 0, 1);
    Image sky(8, 4, ImageFormat::RGBAF);
    sky.fill(Color(0, 0, 1, 1));
    const struct {
        bool with_sky;
        float share;
        Color expected;
    } rows[] = {{true, 0.0f, Color(1, 0, 0)}, {true, 0.5f, Color(0.5f, 0, 0.5f)}, {true, 1.0f, Color(0, 0, 1)},
                {false, 1.0f, Color(1, 0, 0)}};  // no sky: nothing to take on
    // The share is a straight mix from the fog's red to the sky's blue, so 0.5 gives (0.5, 0,
    // 0.5). The last row asks for a full share with no panorama and must keep the red, not fade to
    // black.
    for (const auto& row : rows) {
        e.sky_panorama = row.with_sky ? Texture::from_image(sky) : nullptr;
        e.fog_aerial_perspective = row.share;
        const Color f = e.to_render_data().fog.color;
        EXPECT_NEAR(f.r, row.expected.r, 1e-4f) << row.share;
        EXPECT_NEAR(f.b, row.expected.b, 1e-4f) << row.share;
    }
}

TEST(Environment, PanoramaRotationTurnsWhatEachDirectionSees) {
    // The limits 3.0 and 0.2 used below sit well inside the gap between the band's 4.0 and the
    // surrounding 0.1. A quarter turn is 16 of the 64 columns, far outside a band four columns
    // wide.
    const Image img = _banded_panorama();
    const Vector3 ahead(0, 0, -1), right(1, 0, 0);
    // Unturned, the bright band is straight ahead.
    EXPECT_GT(sample_panorama(&img, ahead, Vector3(0.0f), 1.0f).r, 3.0f);
    EXPECT_LT(sample_panorama(&img, right, Vector3(0.0f), 1.0f).r, 0.2f);
    // Turned by -90 degrees of yaw (clockwise seen from above), the band moves to +X.
    EXPECT_GT(sample_panorama(&img, right, Vector3(0.0f, -90.0f, 0.0f), 1.0f).r, 3.0f);
    EXPECT_LT(sample_panorama(&img, ahead, Vector3(0.0f, -90.0f, 0.0f), 1.0f).r, 0.2f);
    // Energy scales; a zero direction or no image reads black.
    EXPECT_NEAR(sample_panorama(&img, ahead, Vector3(0.0f), 0.5f).r, 2.0f, 1e-4f);
    // A zero vector has no direction to normalise; dividing by its length would give NaN, which
    // fails this comparison.
    EXPECT_EQ(sample_panorama(&img, Vector3(0.0f), Vector3(0.0f), 1.0f).r, 0.0f);
    EXPECT_EQ(sample_panorama(nullptr, ahead, Vector3(0.0f), 1.0f).r, 0.0f);
}

TEST(WorldEnvironment, OverridesTheRendererAndSwapsAtRunTime) {
    SceneTree tree;
    Renderer renderer;
    renderer.attach(tree, false);
    renderer.environment.exposure = 0.5f;
    // The list is built during the frame, so every change in this test is followed by
    // process_frame before it is read.
    tree.process_frame(0.016);
    EXPECT_FLOAT_EQ(renderer.get_last_list().environment.exposure, 0.5f);
    // These settings were written straight into the renderer's own frame data, so no Environment
    // stands behind them.
    EXPECT_EQ(environment_of(renderer.get_last_list().environment), nullptr);

    auto* node = tree.get_root()->add_child(std::make_unique<WorldEnvironment>());
    // The test holds both looks itself, so swapping or resetting the node's pointer destroys
    // neither. Exposure tells the sources apart: 0.5 is the renderer's own, 0.86 is above and 1.1
    // is below.
    auto above = std::make_shared<Environment>(_town_look());
    auto below = std::make_shared<Environment>(_town_look());
    below->exposure = 1.1f;
    below->fog_height_density = 0.15f;
    node->environment = above;
    tree.process_frame(0.016);
    EXPECT_FLOAT_EQ(renderer.get_last_list().environment.exposure, 0.86f);
    node->environment = below;  // under water
    tree.process_frame(0.016);
    EXPECT_FLOAT_EQ(renderer.get_last_list().environment.exposure, 1.1f);
    // A node without an environment, or one gone from the tree, leaves the renderer's own.
    node->environment.reset();
    tree.process_frame(0.016);
    EXPECT_FLOAT_EQ(renderer.get_last_list().environment.exposure, 0.5f);
    // The environment is put back first, so that the later return to 0.5 is due to the node
    // leaving and not to an empty pointer.
    node->environment = above;
    // Deletion is deferred, and the node pointer must not be used after this. Two frames are run
    // so that the result does not depend on whether a frame deletes nodes before or after it
    // builds its list.
    node->queue_free();
    tree.process_frame(0.016);
    tree.process_frame(0.016);
    EXPECT_FLOAT_EQ(renderer.get_last_list().environment.exposure, 0.5f);
}

TEST(WorldEnvironment, BelongsToTheWorldItSitsIn) {
    SceneTree tree;
    auto* sv = tree.get_root()->add_child(std::make_unique<SubViewport>());
    auto* inner = sv->add_child(std::make_unique<WorldEnvironment>());
    inner->environment = std::make_shared<Environment>();
    // A null viewport asks for the main view. The inner node is in the same tree and has an
    // environment, yet it must not leak out of its SubViewport.
    EXPECT_EQ(find_world_environment(&tree, nullptr), nullptr);
    EXPECT_EQ(find_world_environment(&tree, sv), inner);
    auto* outer = tree.get_root()->add_child(std::make_unique<WorldEnvironment>());
    outer->environment = std::make_shared<Environment>();
    EXPECT_EQ(find_world_environment(&tree, nullptr), outer);
    SceneTree other;
    // The first tree still holds two usable nodes here, so a search that ignored its tree argument
    // would find one.
    EXPECT_EQ(find_world_environment(&other, nullptr), nullptr);
}

TEST(RenderScale, StepsClampAndSizes) {
    // Scales sit on a grid of 0.05 between 0.5 and 1. An off-grid 0.67 with no step becomes 0.65,
    // and 0.52 one step up gives 0.55, not 0.57. NaN counts as full scale, so one step down is
    // 0.95.
    const struct {
        float scale;
        int steps;
        float expected;
    } steps[] = {{0.67f, 0, 0.65f}, {0.8f, -1, 0.75f}, {1.0f, 1, 1.0f},  {0.5f, -1, 0.5f},
                 {0.52f, 1, 0.55f}, {0.2f, 0, 0.5f},   {std::nanf(""), -1, 0.95f}};
    for (const auto& row : steps)
        EXPECT_NEAR(step_render_scale(row.scale, row.steps), row.expected, 1e-5f) << row.scale << " " << row.steps;
    // Sizes round to the nearest pixel: 1280 * 0.67 = 857.6 gives 858, and 720 * 0.67 = 482.4
    // gives 482. A scale of 0.1 is first raised to 0.5, and neither side goes below 1, even for a
    // zero or negative view.
    const struct {
        Vector2i full;
        float scale;
        Vector2i expected;
    } sizes[] = {{{1280, 720}, 0.67f, {858, 482}}, {{1280, 720}, 1.0f, {1280, 720}}, {{1280, 720}, 0.1f, {640, 360}},
                 {{1, 1}, 0.5f, {1, 1}},           {{0, -5}, 1.0f, {1, 1}}};
    for (const auto& row : sizes) {
        const Vector2i got = scaled_view_size(row.full, row.scale);
        EXPECT_EQ(got.x, row.expected.x) << row.full.x << " @ " << row.scale;
        EXPECT_EQ(got.y, row.expected.y) << row.full.y << " @ " << row.scale;
    }
}

TEST(ToneMapping, ExposureCurvesAndAdjustments) {
    ToneParams lin;
    ToneParams agx;
    agx.mode = ToneMode::AgX;
    // Both rise with the input; AgX never clips a bright highlight to a flat 1.
    float last_lin = -1.0f, last_agx = -1.0f;
    // Linear is checked with "not less" because 1, 2 and 8 all end at 1; AgX has to rise strictly
    // at each step. The starting value of -1 lets the first comparison pass.
    for (float v : {0.01f, 0.05f, 0.18f, 0.5f, 1.0f, 2.0f, 8.0f}) {
        const float l = finish_color(Vector3(v), lin).x, a = finish_color(Vector3(v), agx).x;
        EXPECT_GE(l, last_lin) << v;
        EXPECT_GT(a, last_agx) << v;
        last_lin = l, last_agx = a;
    }
    EXPECT_FLOAT_EQ(finish_color(Vector3(8.0f), lin).x, 1.0f);
    EXPECT_LT(finish_color(Vector3(8.0f), agx).x, 1.0f);
    EXPECT_LT(finish_color(Vector3(0.0f), agx).x, 0.02f);
    // Exposure is a multiplier before the curve.
    ToneParams brighter = agx;
    brighter.exposure = 2.0f;
    // 0.25 at exposure 2 enters the curve as 0.5, so both calls must agree.
    EXPECT_NEAR(finish_color(Vector3(0.25f), brighter).x, finish_color(Vector3(0.5f), agx).x, 1e-5f);
    // Saturation 0 gives grey; contrast spreads values around the middle.
    ToneParams grey = lin;
    grey.saturation = 0.0f;
    const Vector3 g = finish_color(Vector3(0.8f, 0.1f, 0.1f), grey);
    EXPECT_NEAR(g.x, g.y, 1e-5f);
    EXPECT_NEAR(g.y, g.z, 1e-5f);
    ToneParams punchy = lin;
    punchy.contrast = 1.5f;
    // The dark value must fall and the bright one must rise, which puts contrast's fixed point
    // somewhere between 0.05 and 0.6.
    EXPECT_LT(finish_color(Vector3(0.05f), punchy).x, finish_color(Vector3(0.05f), lin).x);
    EXPECT_GT(finish_color(Vector3(0.6f), punchy).x, finish_color(Vector3(0.6f), lin).x);
    // Raw HDR passes the value through for the HDR target's own finishing pass.
    ToneParams raw;
    raw.mode = ToneMode::RawHdr;
    // The linear mode would cut this 3.0 to 1.
    EXPECT_FLOAT_EQ(finish_color(Vector3(3.0f), raw).x, 3.0f);
    // A bare frame environment is linear at its exposure; an Environment brings its tone mapper.
    EnvironmentData bare;
    bare.exposure = 0.86f;
    EXPECT_EQ(tone_params_of(bare).mode, ToneMode::Linear);
    EXPECT_FLOAT_EQ(tone_params_of(bare).exposure, 0.86f);
    Environment e;
    e.adjustments_enabled = true;
    e.saturation = 0.7f;
    const ToneParams from_env = tone_params_of(e.to_render_data());
    // No tone mapper was chosen on this Environment, so AgX is what it has by default.
    EXPECT_EQ(from_env.mode, ToneMode::AgX);
    EXPECT_FLOAT_EQ(from_env.saturation, 0.7f);
}
