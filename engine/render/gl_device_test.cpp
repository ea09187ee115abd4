// Draws a small scene offscreen (SDL's offscreen driver over EGL; Mesa's llvmpipe on CI) and
// checks pixel statistics, not exact images. Skipped where no GLES 3.0 context can be made.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_device.h"
#include "engine/render/label_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/render_test_scene.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/shader_globals.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/texture.h"
#include "engine/scene/scene_tree.h"

namespace engine {
namespace {

constexpr int W = 320, H = 240;

std::shared_ptr<StandardMaterial> flat(Color c) {
    auto m = std::make_shared<StandardMaterial>();
    m->albedo_color = c;
    m->roughness = 0.9f;
    return m;
}

// Mean colour of a 5x5 window around a pixel.
Color mean_at(const Image& img, Vector2 p) {
    Color sum(0, 0, 0, 0);
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const Color c = img.get_pixel(int(p.x) + dx, int(p.y) + dy);
            sum = Color(sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a);
            ++n;
        }
    return Color(sum.r / float(n), sum.g / float(n), sum.b / float(n), sum.a / float(n));
}

float luma(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// Pixels of two frames of one size whose colours differ by more than 3/255 summed over RGB.
int differing_pixels(const Image& a, const Image& b) {
    if (a.get_width() != b.get_width() || a.get_height() != b.get_height()) {
        ADD_FAILURE() << "the two frames differ in size";
        return a.get_width() * a.get_height();
    }
    int n = 0;
    for (int y = 0; y < a.get_height(); ++y)
        for (int x = 0; x < a.get_width(); ++x) {
            const Color p = a.get_pixel(x, y), q = b.get_pixel(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 3.0f / 255.0f) ++n;
        }
    return n;
}

class GlSceneTest : public ::testing::Test {
protected:
    std::unique_ptr<GlContext> gl;
    SceneTree tree;
    Renderer renderer;
    Camera3D* cam = nullptr;
    Node3D* world = nullptr;

    void SetUp() override {
        gl = std::make_unique<GlContext>();
        if (!gl->ok()) GTEST_SKIP() << "no GL context can be made here (" << gl->error << ")";
        renderer.viewport_size = [] { return Vector2i(W, H); };
        if (!renderer.attach(tree, true)) GTEST_SKIP() << "the GLES 3.0 device did not start on this context";
        world = tree.get_root()->add_child(std::make_unique<Node3D>("World"));
        cam = world->add_child(std::make_unique<Camera3D>("Cam"));
        cam->fov = 60.0f;
        cam->near = 0.1f;
        cam->far = 200.0f;
        cam->set_position({0, 5, 8});
        cam->look_at({0, 0, 0});
        renderer.environment.ambient_color = Color(0.15f, 0.15f, 0.15f);
        renderer.environment.background = Color(0, 0, 0, 1);
    }

    // A grey 40 m ground under a low sun that casts into both cascades (30 m of shadow).
    void add_sunlit_ground() {
        add_mesh(PlaneMesh::make({.size = {40, 40}}), {0, 0, 0}, flat(Color(0.8f, 0.8f, 0.8f)));
        auto* sun = world->add_child(std::make_unique<DirectionalLight3D>("Sun"));
        sun->shadow_enabled = true;
        sun->shadow_max_distance = 30.0f;
        sun->look_at(Vector3(-1.0f, -1.0f, -0.3f));
    }

    MeshInstance3D* add_mesh(std::shared_ptr<Mesh> mesh, Vector3 at, std::shared_ptr<Material> mat) {
        auto* m = world->add_child(std::make_unique<MeshInstance3D>());
        m->mesh = std::move(mesh);
        m->set_position(at);
        m->material_override = std::move(mat);
        return m;
    }

    Image frame() {
        tree.process_frame(1.0 / 60.0);
        return renderer.capture();
    }
    Color at(const Image& img, Vector3 world_point) { return mean_at(img, cam->unproject_position(world_point)); }

    // The scene drawn one item at a time, then with batching, each frame's statistics, and how
    // many pixels differ between the two frames.
    struct BatchingRun {
        Image one_by_one, batched;
        RenderStats plain, stats;
        int differing = 0;
    };
    BatchingRun draw_without_then_with_batching() {
        BatchingRun r;
        renderer.list_options.batching = false;
        r.one_by_one = frame();
        r.plain = renderer.get_stats();
        renderer.list_options.batching = true;
        r.batched = frame();
        r.stats = renderer.get_stats();
        r.differing = differing_pixels(r.batched, r.one_by_one);
        return r;
    }
};

TEST_F(GlSceneTest, LitShadowedBlendedAndGlobalsDrivenScene) {
    add_mesh(PlaneMesh::make({.size = {20, 20}}), {0, 0, 0}, flat(Color(0.8f, 0.8f, 0.8f)));
    add_mesh(BoxMesh::make({.size = {1, 1, 1}}), {0, 0.5f, 0}, flat(Color(0.9f, 0.9f, 0.9f)));
    auto* sun = world->add_child(std::make_unique<DirectionalLight3D>("Sun"));
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 30.0f;
    sun->energy = 1.0f;
    sun->look_at(Vector3(-1.0f, -1.0f, -0.2f));  // light travels down and towards -x

    // A red omni light low over the plane on the left.
    auto* omni = world->add_child(std::make_unique<OmniLight3D>("Lamp"));
    omni->color = Color(1, 0, 0);
    omni->energy = 4.0f;
    omni->range = 2.0f;
    omni->set_position({-3.5f, 0.3f, 2.5f});

    // A multimesh of green boxes.
    auto green = flat(Color(1, 1, 1));
    green->vertex_color_use_as_albedo = true;
    auto mm = std::make_shared<MultiMesh>();
    mm->mesh = BoxMesh::make({.size = {0.5f, 0.5f, 0.5f}});
    mm->use_colors = true;
    mm->set_instance_count(4);
    for (int i = 0; i < 4; ++i) {
        mm->set_instance_transform(i, Transform3D(Basis(1.0f), {-3.0f + 2.0f * float(i), 0.25f, -2.5f}));
        mm->set_instance_color(i, Color(0.1f, 1.0f, 0.1f));
    }
    auto* set = world->add_child(std::make_unique<MultiMeshInstance3D>("Set"));
    set->multimesh = mm;
    set->material_override = green;

    // A half-transparent red quad standing in front of the plane on the right.
    auto glass = flat(Color(1, 0, 0, 0.5f));
    glass->transparency = Transparency::Alpha;
    glass->shading_mode = ShadingMode::Unshaded;
    add_mesh(PlaneMesh::make({.size = {1.2f, 1.2f}, .orientation = PlaneOrientation::FaceZ}), {2.8f, 0.7f, 2.0f}, glass);

    // A quad whose colour comes from a shared shading value.
    shader_globals().declare("probe_value", ShaderGlobalType::Float);
    shader_globals().set("probe_value", 1.0f);
    auto probe = std::make_shared<ShaderMaterial>();
    probe->shader = std::make_shared<Shader>(
        "render_mode unshaded, cull_disabled;\n"
        "#define ONE 1.0\n"
        "struct Mix { float on; float off; };\n"
        "uniform float gain = 1.0;\n"
        "void fragment() { Mix m = Mix(probe_value * gain, ONE - probe_value); ALBEDO = vec3(m.on, 0.0, m.off); }\n",
        "probe");
    add_mesh(PlaneMesh::make({.size = {1, 1}, .orientation = PlaneOrientation::FaceZ}), {-2.0f, 2.2f, 1.0f}, probe);

    Image img = frame();
    ASSERT_FALSE(img.is_empty());
    EXPECT_GT(renderer.get_stats().draw_calls, 4u);
    EXPECT_GT(renderer.get_stats().shadow_draw_calls, 0u);
    EXPECT_GT(renderer.get_stats().primitives, 0u);
    EXPECT_GT(renderer.get_stats().vram_bytes, 0u);

    // Sun side against the box's shadow on the plane.
    const Color lit_plane = at(img, {1.6f, 0, 0.6f});
    const Color shadow_plane = at(img, {-1.0f, 0, 0.1f});
    EXPECT_GT(luma(lit_plane), luma(shadow_plane) + 0.15f) << "lit " << luma(lit_plane) << " shadow " << luma(shadow_plane);
    // The box's top faces the sun; its front face turns almost edge-on to it.
    const Color top = at(img, {0.0f, 1.0f, 0.0f});
    const Color front = at(img, {0.0f, 0.5f, 0.5f});
    EXPECT_GT(luma(top), luma(front) + 0.1f) << "top " << luma(top) << " front " << luma(front);

    // The omni light reddens the plane near it and not the mirrored spot.
    const Color near_lamp = at(img, {-3.5f, 0, 2.5f});
    const Color mirror = at(img, {3.5f, 0, -0.5f});
    EXPECT_GT(near_lamp.r - near_lamp.g, 0.1f);
    EXPECT_LT(std::abs(mirror.r - mirror.g), 0.05f);

    // The multimesh instances are drawn in their instance colour.
    const Color inst = at(img, {-1.0f, 0.5f, -2.5f});
    EXPECT_GT(inst.g, inst.r + 0.2f);

    // The transparent quad is blended: red over the grey plane, not opaque red.
    const Color blended = at(img, {2.8f, 0.7f, 2.0f});
    EXPECT_GT(blended.r, blended.g + 0.15f);
    EXPECT_GT(blended.g, 0.1f);

    // The shared value reaches the shader, and a change reaches it next frame.
    const Color probe_on = at(img, {-2.0f, 2.2f, 1.0f});
    EXPECT_GT(probe_on.r, 0.9f);
    EXPECT_LT(probe_on.b, 0.1f);
    shader_globals().set("probe_value", 0.0f);
    img = frame();
    const Color probe_off = at(img, {-2.0f, 2.2f, 1.0f});
    EXPECT_LT(probe_off.r, 0.1f);
    EXPECT_GT(probe_off.b, 0.9f);
    probe->set_shader_parameter("gain", 0.0f);

    // A capture asked for during a frame's update gets that frame once it is drawn.
    Image requested;
    renderer.capture_next_frame([&requested](const Image& i) { requested = i; });
    frame();
    ASSERT_EQ(requested.get_width(), W);
    EXPECT_LT(at(requested, {-2.0f, 2.2f, 1.0f}).r, 0.1f);

    const auto dir = std::filesystem::temp_directory_path() / ("bf_render_gl_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(renderer.save_capture((dir / "scene.png").string()));
    EXPECT_TRUE(renderer.save_capture((dir / "scene.jpg").string()));
    EXPECT_GT(std::filesystem::file_size(dir / "scene.png"), 1000u);
    if (const char* keep = std::getenv("BF_KEEP_CAPTURES")) {
        std::filesystem::copy_file(dir / "scene.png", std::filesystem::path(keep) / "gl_scene.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(GlSceneTest, VideoMemoryTallyFollowsWhatIsDrawn) {
    frame();
    const uint64_t bare = renderer.get_stats().vram_bytes;
    auto mat = flat(Color(1, 1, 1));
    mat->albedo_texture = Texture::from_image(Image(256, 256, ImageFormat::RGBA8));
    MeshInstance3D* box = add_mesh(BoxMesh::make({Vector3(1.0f)}), {0, 0.5f, 0}, mat);
    frame();
    const uint64_t drawn = renderer.get_stats().vram_bytes;
    const uint64_t texture = 256u * 256u * 4u * 4u / 3u;  // with its mip chain
    const uint64_t box_buffers = 24u * 12u * 4u;           // at least the box's positions and normals
    EXPECT_GE(drawn, bare + texture + box_buffers);
    EXPECT_NEAR(renderer.get_stats().vram_mb(), double(drawn) / (1024.0 * 1024.0), 1e-9);
    // Once nothing draws them, the box's buffers and texture are let go and leave the tally.
    box->queue_free();
    mat.reset();
    for (int i = 0; i < 800; ++i) tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(renderer.get_stats().vram_bytes, bare);
}

TEST_F(GlSceneTest, GpuTimeIsReportedOnlyOnceMeasured) {
    add_mesh(BoxMesh::make({.size = {1, 1, 1}}), {0, 0.5f, 0}, flat(Color(0.9f, 0.9f, 0.9f)));
    EXPECT_FALSE(renderer.get_stats().gpu_measured);
    frame();
    // The first frame's query has only just been submitted: nothing is known yet.
    EXPECT_FALSE(renderer.get_stats().gpu_measured);
    EXPECT_EQ(renderer.get_stats().gpu_ms, 0.0);
    for (int i = 0; i < 8; ++i) {
        glFinish();
        frame();
        const RenderStats& s = renderer.get_stats();
        if (!s.gpu_measured) {
            EXPECT_EQ(s.gpu_ms, 0.0);
            continue;
        }
        // A measured frame of this tiny scene: never a saturated or garbled read.
        EXPECT_GT(s.gpu_ms, 0.0);
        EXPECT_LT(s.gpu_ms, 1000.0) << "frame " << i + 2;
    }
}

TEST_F(GlSceneTest, FogDarkensTheFarObject) {
    cam->set_position({0, 2, 0});
    cam->look_at({0, 2, -10});
    auto* sun = world->add_child(std::make_unique<DirectionalLight3D>("Sun"));
    sun->look_at(Vector3(0.0f, -1.0f, -1.0f));
    add_mesh(BoxMesh::make({.size = {6, 6, 1}}), {0, 2, -60}, flat(Color(1, 1, 1)));
    renderer.environment.background = Color(0, 0, 0);
    Image clear = frame();
    const Color no_fog = at(clear, {0, 2, -59.5f});
    renderer.environment.fog.enabled = true;
    renderer.environment.fog.color = Color(0.02f, 0.02f, 0.03f);
    renderer.environment.fog.density = 0.03f;
    Image fogged = frame();
    const Color with_fog = at(fogged, {0, 2, -59.5f});
    EXPECT_GT(luma(no_fog), 0.2f);
    EXPECT_LT(luma(with_fog), luma(no_fog) * 0.6f) << "fog " << luma(with_fog) << " clear " << luma(no_fog);
}

TEST_F(GlSceneTest, BrokenShaderDrawsNothingAndLogsOnce) {
    LogCapture log;
    auto bad = std::make_shared<ShaderMaterial>();
    bad->shader = std::make_shared<Shader>("void fragment() { ALBEDO = undefined_thing; }", "broken");
    add_mesh(BoxMesh::make(), {0, 0.5f, 0}, bad);
    frame();
    frame();
    EXPECT_EQ(log.count(LogLevel::Error, "broken"), 1u);
    EXPECT_EQ(renderer.get_stats().objects, 0u);
    // A helper taking derivatives beside a vertex() compiles: it is kept out of the vertex stage.
    auto good = std::make_shared<ShaderMaterial>();
    good->shader = std::make_shared<Shader>(
        "float edge(float d) { return smoothstep(0.5 - fwidth(d), 0.5 + fwidth(d), d); }\n"
        "void vertex() { VERTEX.y += 0.01; }\n"
        "void fragment() { ALBEDO = vec3(edge(UV.x)); }\n",
        "derivatives");
    add_mesh(BoxMesh::make(), {2, 0.5f, 0}, good);
    frame();
    EXPECT_EQ(log.count(LogLevel::Error, "derivatives"), 0u);
    EXPECT_EQ(renderer.get_stats().objects, 1u);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(GlSceneTest, BlendShapesMoveTheDrawnGeometry) {
    cam->set_position({0, 0, 5});
    cam->look_at({0, 0, 0});
    auto unlit = flat(Color(1, 1, 1));
    unlit->shading_mode = ShadingMode::Unshaded;
    auto quad = PlaneMesh::make({.size = {1, 1}, .orientation = PlaneOrientation::FaceZ})->duplicate_with_materials({});
    const int up = quad->add_blend_shape("up");
    BlendShapeDeltas d;
    d.positions.assign(quad->surface_get_arrays(0).positions.size(), Vector3(0, 1.5f, 0));
    ASSERT_TRUE(quad->surface_set_blend_shape(0, up, d));
    auto* m = add_mesh(quad, {0, 0, 0}, unlit);
    Image rest = frame();
    EXPECT_GT(luma(at(rest, {0, 0, 0})), 0.9f);
    EXPECT_LT(luma(at(rest, {0, 1.5f, 0})), 0.1f);
    m->set_blend_shape_value(up, 1.0f);
    Image raised = frame();
    EXPECT_LT(luma(at(raised, {0, 0, 0})), 0.1f);
    EXPECT_GT(luma(at(raised, {0, 1.5f, 0})), 0.9f);
}

TEST_F(GlSceneTest, SubViewportRendersATransparentIcon) {
    auto* sv = world->add_child(std::make_unique<SubViewport>("Icon"));
    sv->size = {64, 48};
    sv->transparent_bg = true;
    sv->environment.ambient_color = Color(0.75f, 0.75f, 0.75f);
    auto* icon_cam = sv->add_child(std::make_unique<Camera3D>("IconCam"));
    icon_cam->fov = 30.0f;
    icon_cam->set_position({0, 0, 6});
    auto* key = sv->add_child(std::make_unique<DirectionalLight3D>("Key"));
    key->look_at({-0.5f, -0.6f, -1.0f});
    auto* box = sv->add_child(std::make_unique<MeshInstance3D>("Thing"));
    box->mesh = BoxMesh::make();
    box->material_override = flat(Color(0.2f, 0.8f, 0.3f));
    add_mesh(PlaneMesh::make({.size = {20, 20}}), {0, 0, 0}, flat(Color(0.8f, 0.8f, 0.8f)));
    Image main_view = frame();
    const Image& icon = sv->get_image();
    ASSERT_EQ(icon.get_width(), 64);
    ASSERT_EQ(icon.get_height(), 48);
    const Color centre = mean_at(icon, {32, 24});
    EXPECT_GT(centre.a, 0.99f);
    EXPECT_GT(centre.g, centre.r + 0.2f);
    EXPECT_EQ(icon.get_pixel(1, 1).a, 0.0f);  // clear to transparent
    // With 4x multisampling the icon's slanted edges soften.
    auto edges = [](const Image& i) {
        int n = 0;
        for (int y = 0; y < i.get_height(); ++y)
            for (int x = 0; x < i.get_width(); ++x) n += i.get_pixel(x, y).a > 0.05f && i.get_pixel(x, y).a < 0.95f;
        return n;
    };
    box->set_rotation({0.4f, 0.6f, 0});
    frame();
    const int hard = edges(sv->get_image());
    sv->msaa = 4;
    frame();
    EXPECT_GT(edges(sv->get_image()), hard + 10);
    // The icon's box is not in the main view, which still fills its whole frame.
    EXPECT_EQ(main_view.get_width(), W);
    EXPECT_EQ(renderer.get_stats().objects, 1u);
}

TEST_F(GlSceneTest, DitherFadesCoverTheirShareOfPixels) {
    cam->set_position({0, 0, 20});
    cam->look_at({0, 0, 0});
    auto white = flat(Color(1, 1, 1));
    white->shading_mode = ShadingMode::Unshaded;
    // A wall whose near face is 20 m away, half way through its 8 m self-fade margin beyond 16 m.
    auto* wall = add_mesh(PlaneMesh::make({.size = {6, 6}, .orientation = PlaneOrientation::FaceZ}), {0, 0, 0}, white);
    wall->visibility_range = {.end = 16.0f, .end_margin = 8.0f, .fade = VisibilityFade::Self};
    Image img = frame();
    float sum = 0.0f;
    int n = 0;
    const Vector2 c = cam->unproject_position({0, 0, 0});
    for (int y = -16; y < 16; ++y)
        for (int x = -16; x < 16; ++x, ++n) sum += luma(img.get_pixel(int(c.x) + x, int(c.y) + y));
    EXPECT_NEAR(sum / float(n), 0.5f, 0.07f);
    // Beyond end + margin it is gone.
    wall->visibility_range.end = 10.0f;
    img = frame();
    EXPECT_LT(luma(mean_at(img, c)), 0.01f);
}

TEST_F(GlSceneTest, BillboardTurnsToTheCamera) {
    cam->set_position({0, 0, 5});
    cam->look_at({0, 0, 0});
    auto white = flat(Color(1, 1, 1));
    white->shading_mode = ShadingMode::Unshaded;
    white->cull_mode = CullMode::Back;
    // A quad turned edge-on to the camera by its node: invisible unless it is a billboard, which
    // ignores the node's turn.
    auto* q = add_mesh(PlaneMesh::make({.size = {1, 1}, .orientation = PlaneOrientation::FaceZ}), {0, 0, 0}, white);
    q->set_rotation({0, 1.5707964f, 0});
    EXPECT_LT(luma(at(frame(), {0, 0, 0})), 0.05f);
    auto board = white->duplicate_standard();
    board->billboard_mode = BillboardMode::Enabled;
    q->material_override = board;
    EXPECT_GT(luma(at(frame(), {0, 0, 0})), 0.95f);
}

TEST_F(GlSceneTest, RenderScaleAndMultisampling) {
    cam->set_position({0, 0, 4});
    cam->look_at({0, 0, 0});
    auto white = flat(Color(1, 1, 1));
    white->shading_mode = ShadingMode::Unshaded;
    auto* q = add_mesh(PlaneMesh::make({.size = {1.5f, 1.5f}, .orientation = PlaneOrientation::FaceZ}), {0, 0, 0}, white);
    q->set_rotation({0, 0, 0.4f});  // slanted edges
    auto edge_pixels = [](const Image& img) {
        int n = 0;
        for (int y = 0; y < img.get_height(); ++y)
            for (int x = 0; x < img.get_width(); ++x) {
                const float l = luma(img.get_pixel(x, y));
                if (l > 0.1f && l < 0.9f) ++n;
            }
        return n;
    };
    const Image plain = frame();
    const int plain_edges = edge_pixels(plain);
    renderer.settings.msaa = 4;
    const Image smooth = frame();
    EXPECT_GT(edge_pixels(smooth), plain_edges + 50) << "multisampling softens the slanted edges";
    EXPECT_GT(luma(mean_at(smooth, {W / 2.0f, H / 2.0f})), 0.95f);
    renderer.settings.msaa = 0;
    renderer.settings.render_scale = 0.5f;
    const Image half = frame();
    ASSERT_EQ(half.get_width(), W);  // the frame keeps its size; the 3D view is scaled up into it
    EXPECT_GT(luma(mean_at(half, {W / 2.0f, H / 2.0f})), 0.95f);
    EXPECT_LT(luma(mean_at(half, {5, 5})), 0.05f);
    renderer.settings.render_scale = -3.0f;  // out of range: clamped, still draws
    EXPECT_GT(luma(mean_at(frame(), {W / 2.0f, H / 2.0f})), 0.9f);
}

TEST_F(GlSceneTest, SkinningMovesVerticesByTheirBones) {
    cam->set_position({0, 0, 5});
    cam->look_at({0, 0, 0});
    auto white = flat(Color(1, 1, 1));
    white->shading_mode = ShadingMode::Unshaded;
    SurfaceArrays a = PlaneMesh::make({.size = {1, 1}, .orientation = PlaneOrientation::FaceZ})->surface_get_arrays(0);
    a.bones.assign(a.positions.size(), {1, 0, 0, 0});
    a.weights.assign(a.positions.size(), Vector4(1, 0, 0, 0));
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface(a);
    auto* m = add_mesh(mesh, {0, 0, 0}, white);
    m->bone_matrices = {glm::mat4(1.0f), glm::mat4(1.0f)};
    Image rest = frame();
    EXPECT_GT(luma(at(rest, {0, 0, 0})), 0.9f);
    m->bone_matrices[1][3] = glm::vec4(0, 1.5f, 0, 1);  // bone 1 lifts by 1.5 m
    Image lifted = frame();
    EXPECT_LT(luma(at(lifted, {0, 0, 0})), 0.1f);
    EXPECT_GT(luma(at(lifted, {0, 1.5f, 0})), 0.9f);
}

TEST_F(GlSceneTest, PerInstanceValuesOfASharedShaderMaterial) {
    cam->set_position({0, 0, 5});
    cam->look_at({0, 0, 0});
    auto ripple = std::make_shared<ShaderMaterial>();
    ripple->shader = std::make_shared<Shader>(
        "render_mode unshaded;\n"
        "uniform vec4 tint : source_color = vec4(0.0, 0.0, 1.0, 1.0);\n"
        "instance uniform float age = 0.0;\n"
        "void fragment() { ALBEDO = vec3(age, 0.0, tint.b); }\n",
        "ripple");
    auto quad = PlaneMesh::make({.size = {1, 1}, .orientation = PlaneOrientation::FaceZ});
    auto* young = add_mesh(quad, {-1, 0, 0}, ripple);
    auto* old = add_mesh(quad, {1, 0, 0}, ripple);
    auto* plain = add_mesh(quad, {0, 1.2f, 0}, ripple);  // no instance value: the default
    young->set_instance_shader_parameter("age", 0.0f);
    old->set_instance_shader_parameter("age", 1.0f);
    (void)plain;
    Image img = frame();
    EXPECT_LT(at(img, {-1, 0, 0}).r, 0.1f);
    EXPECT_GT(at(img, {1, 0, 0}).r, 0.9f);
    EXPECT_LT(at(img, {0, 1.2f, 0}).r, 0.1f) << "a value set on another node must not leak into this one";
    EXPECT_GT(at(img, {0, 1.2f, 0}).b, 0.9f);  // the uniform's default applies
    ripple->set_shader_parameter("tint", Color(0, 0, 0, 1));
    img = frame();
    EXPECT_LT(at(img, {0, 1.2f, 0}).b, 0.1f);  // a changed material value is re-sent
}

// Copies of one mesh and material drawn as one instanced call look exactly as drawn one by one:
// each copy where its own transform puts it (turned and scaled), lit, and shadowed into both
// cascades. A copy with its own shader value keeps it.
TEST_F(GlSceneTest, BatchedCopiesDrawAsTheyDoOneByOne) {
    add_sunlit_ground();
    auto crate = BoxMesh::make({.size = {0.8f, 1.2f, 0.6f}});
    auto wood = flat(Color(0.7f, 0.5f, 0.2f));
    for (int i = 0; i < 6; ++i) {
        auto* c = add_mesh(crate, {-4.0f + 1.6f * float(i), 0.6f, -1.0f - 3.0f * float(i % 3)}, wood);
        c->set_rotation({0.0f, 0.4f * float(i), 0.0f});
        c->set_scale(Vector3(1.0f + 0.15f * float(i)));
    }
    auto tinted = std::make_shared<ShaderMaterial>();
    tinted->shader = std::make_shared<Shader>("instance uniform vec4 tint : source_color = vec4(1.0);\n"
                                              "void fragment() { ALBEDO = tint.rgb; }\n");
    auto tag = BoxMesh::make({.size = {0.5f, 0.5f, 0.5f}});
    add_mesh(tag, {-2.0f, 0.25f, 2.0f}, tinted);
    add_mesh(tag, {0.0f, 0.25f, 2.0f}, tinted)->set_instance_shader_parameter("tint", Color(1, 0, 0));
    add_mesh(tag, {2.0f, 0.25f, 2.0f}, tinted);
    // Lifted by where each copy stands, read from the vertex stage's MODEL_MATRIX (as floating
    // things bob by their place in the water).
    auto bobbing = std::make_shared<ShaderMaterial>();
    bobbing->shader = std::make_shared<Shader>("void vertex() { VERTEX.y += 0.4 * sin(MODEL_MATRIX[3].x * 1.3); }\n"
                                               "void fragment() { ALBEDO = vec3(0.2, 0.4, 0.9); }\n");
    for (int i = 0; i < 3; ++i) add_mesh(tag, {-3.0f + 1.5f * float(i), 0.25f, 3.5f}, bobbing);

    const BatchingRun run = draw_without_then_with_batching();
    const Image& batched = run.batched;
    const RenderStats &plain = run.plain, &stats = run.stats;
    EXPECT_LE(run.differing, 4) << "pixels that differ between the batched and the plain frame";
    EXPECT_GT(at(batched, {0.0f, 0.25f, 2.0f}).r, 0.5f);
    EXPECT_LT(at(batched, {0.0f, 0.25f, 2.0f}).g, 0.2f);
    EXPECT_EQ(stats.objects, plain.objects);
    EXPECT_EQ(stats.primitives, plain.primitives);
    EXPECT_GT(plain.shadow_primitives, 0u);
    EXPECT_EQ(stats.shadow_primitives, plain.shadow_primitives);
    EXPECT_LT(stats.draw_calls, plain.draw_calls);
    EXPECT_LT(stats.shadow_draw_calls, plain.shadow_draw_calls);
    // Colour pass: the ground, one crate batch, the two plain tags' batch, the tinted tag and the
    // bobbing tags' batch.
    EXPECT_EQ(stats.draw_calls - stats.shadow_draw_calls, 5u);
}

// Instanced sets of one mesh and material (turned, scaled and moved holders, each instance with
// its own transform, colour and custom value, one set drawing only its first instances) and a plain
// copy of the same mesh drawn as one call look as each set drawn on its own, shadows included.
TEST_F(GlSceneTest, InstancedSetsDrawnAsOneCallLookAsEachOnItsOwn) {
    add_sunlit_ground();
    auto crate = BoxMesh::make({.size = {0.6f, 0.9f, 0.5f}});
    auto painted = std::make_shared<ShaderMaterial>();
    painted->shader = std::make_shared<Shader>("void fragment() { ALBEDO = COLOR.rgb * (0.4 + INSTANCE_CUSTOM.x); }\n");
    for (int s = 0; s < 3; ++s) {
        auto mm = std::make_shared<MultiMesh>();
        mm->mesh = crate;
        mm->use_colors = true;
        mm->use_custom_data = true;
        mm->set_instance_count(4);
        for (int i = 0; i < 4; ++i) {
            const Basis turn = glm::mat3_cast(glm::angleAxis(0.5f * float(i + s), Vector3(0, 1, 0))) * (1.0f + 0.2f * float(i));
            mm->set_instance_transform(i, Transform3D(turn, Vector3(1.2f * float(i), 0.45f, 0.0f)));
            mm->set_instance_color(i, Color(0.3f + 0.2f * float(i), 0.9f - 0.25f * float(s), 0.2f + 0.3f * float(s)));
            mm->set_instance_custom_data(i, Vector4(0.15f * float(i), 0, 0, 0));
        }
        if (s == 2) mm->set_visible_instance_count(2);
        auto* set = world->add_child(std::make_unique<MultiMeshInstance3D>("Cell"));
        set->multimesh = mm;
        set->material_override = painted;
        set->set_position({-4.0f + 1.5f * float(s), 0.0f, 1.5f - 2.5f * float(s)});
        set->set_rotation({0.0f, 0.3f * float(s), 0.0f});
        set->set_scale(Vector3(1.0f + 0.1f * float(s)));
    }
    add_mesh(crate, {3.0f, 0.45f, 2.0f}, painted);

    const BatchingRun run = draw_without_then_with_batching();
    const RenderStats &plain = run.plain, &stats = run.stats;
    EXPECT_LE(run.differing, 4) << "pixels that differ between the batched and the plain frame";
    EXPECT_EQ(stats.objects, plain.objects);
    EXPECT_EQ(stats.primitives, plain.primitives);
    EXPECT_EQ(plain.draw_calls - plain.shadow_draw_calls, 5u);  // the ground, three sets, the copy
    EXPECT_EQ(stats.draw_calls - stats.shadow_draw_calls, 2u);  // the ground, one call for the rest
    EXPECT_LT(stats.shadow_draw_calls, plain.shadow_draw_calls);
}

// Crates of one mesh in different colours cast through one depth draw; a crate whose shader lifts
// its vertices and one whose shader cuts holes keep their own. The shadowed frame is the one the
// casters drawn one by one give.
TEST_F(GlSceneTest, CastersOfOneMeshInDifferentColoursShadowAsDrawnOneByOne) {
    add_sunlit_ground();
    auto crate = BoxMesh::make({.size = {0.8f, 1.2f, 0.6f}});
    for (int i = 0; i < 4; ++i) {
        auto* c = add_mesh(crate, {-4.0f + 1.7f * float(i), 0.6f, -1.0f - 2.0f * float(i % 2)},
                           flat(Color(0.2f + 0.2f * float(i), 0.7f - 0.15f * float(i), 0.3f)));
        c->set_rotation({0.0f, 0.45f * float(i), 0.0f});
    }
    auto lifted = std::make_shared<ShaderMaterial>();
    lifted->shader = std::make_shared<Shader>("void vertex() { VERTEX.y += 0.8; }\nvoid fragment() { ALBEDO = vec3(0.9, 0.2, 0.2); }\n");
    add_mesh(crate, {-2.0f, 0.6f, 2.0f}, lifted);
    auto holed = std::make_shared<ShaderMaterial>();
    holed->shader = std::make_shared<Shader>("void fragment() { if (fract(UV.x * 3.0) > 0.5) discard; ALBEDO = vec3(0.2, 0.3, 0.9); }\n");
    add_mesh(crate, {2.0f, 0.6f, 2.0f}, holed);

    const BatchingRun run = draw_without_then_with_batching();
    EXPECT_LE(run.differing, 4) << "pixels that differ between the batched and the plain frame";
    EXPECT_EQ(run.stats.draw_calls - run.stats.shadow_draw_calls, 7u);  // the ground and six materials
    EXPECT_EQ(run.plain.draw_calls - run.plain.shadow_draw_calls, 7u);
    EXPECT_LT(run.stats.shadow_draw_calls, run.plain.shadow_draw_calls);
}

// A post of three differently coloured surfaces (a block, a shaft and an arm) casts in one depth
// call per cascade for all its copies, a set of two included; a skipped pole surface casts
// nothing until it is shown again, when the mesh's depth copy is made anew.
TEST_F(GlSceneTest, AMeshOfSeveralSurfacesCastsInOneCallAsItsSurfacesDo) {
    add_sunlit_ground();
    auto post = std::make_shared<Mesh>();
    auto part = [&post](Vector3 size, Vector3 centre, Color c) {
        SurfaceArrays a = BoxMesh::make({.size = size})->surface_get_arrays(0);
        for (Vector3& p : a.positions) p += centre;
        return post->add_surface(std::move(a), flat(c));
    };
    part({1.0f, 0.5f, 1.0f}, {0, 0.25f, 0}, Color(0.6f, 0.4f, 0.2f));
    part({0.3f, 1.5f, 0.3f}, {0, 1.25f, 0}, Color(0.2f, 0.6f, 0.3f));
    part({1.2f, 0.2f, 0.2f}, {0.5f, 1.9f, 0}, Color(0.2f, 0.3f, 0.7f));
    const int pole = part({0.1f, 3.0f, 0.1f}, {-0.4f, 1.5f, 0.4f}, Color(0.9f, 0.9f, 0.1f));
    post->surface_set_skip(pole, true);
    for (int i = 0; i < 3; ++i) {
        auto* m = world->add_child(std::make_unique<MeshInstance3D>("Post"));
        m->mesh = post;
        m->set_position({-3.5f + 2.5f * float(i), 0.0f, -1.5f + 1.0f * float(i % 2)});
        m->set_rotation({0.0f, 0.6f * float(i), 0.0f});
        m->set_scale(Vector3(0.8f + 0.2f * float(i)));
    }
    auto mm = std::make_shared<MultiMesh>();
    mm->mesh = post;
    mm->set_instance_count(2);
    mm->set_instance_transform(0, Transform3D(Basis(1.0f), Vector3(-1.0f, 0.0f, 2.5f)));
    mm->set_instance_transform(1, Transform3D(glm::mat3_cast(glm::angleAxis(1.0f, Vector3(0, 1, 0))), Vector3(1.5f, 0.0f, 2.5f)));
    world->add_child(std::make_unique<MultiMeshInstance3D>("Pair"))->multimesh = mm;

    const BatchingRun run = draw_without_then_with_batching();
    EXPECT_LE(run.differing, 4) << "pixels that differ between the batched and the plain frame";
    EXPECT_LE(run.stats.shadow_draw_calls, 2u * 2u);  // per cascade: the ground and the posts
    EXPECT_GE(run.plain.shadow_draw_calls, 2u * (1u + 4u * 3u) - 2u);
    EXPECT_EQ(run.stats.objects, run.plain.objects);
    // One call for the whole mesh submits the triangles of its three drawn surfaces.
    EXPECT_GT(run.plain.shadow_primitives, 0u);
    EXPECT_EQ(run.stats.shadow_primitives, run.plain.shadow_primitives);

    post->surface_set_skip(pole, false);
    const BatchingRun shown = draw_without_then_with_batching();
    EXPECT_LE(shown.differing, 4) << "pixels that differ between the batched and the plain frame with the pole shown";
    EXPECT_GT(differing_pixels(shown.batched, run.batched), 100) << "the shown poles must cast (and draw)";
}

// A skinned body of three differently coloured surfaces casts in one depth call per cascade, its
// bones moving the depth copy as they move the surfaces: the shadow of a lifted arm falls where it
// falls with every surface cast on its own.
TEST_F(GlSceneTest, ASkinnedMeshOfSeveralSurfacesCastsInOneCallAsPosed) {
    add_sunlit_ground();
    auto body = std::make_shared<Mesh>();
    auto part = [&body](Vector3 size, Vector3 centre, uint16_t bone, Color c) {
        SurfaceArrays a = BoxMesh::make({.size = size})->surface_get_arrays(0);
        for (Vector3& p : a.positions) p += centre;
        a.bones.assign(a.positions.size(), {bone, 0, 0, 0});
        a.weights.assign(a.positions.size(), Vector4(1, 0, 0, 0));
        body->add_surface(std::move(a), flat(c));
    };
    part({0.6f, 1.2f, 0.4f}, {0, 0.6f, 0}, 0, Color(0.2f, 0.4f, 0.7f));
    part({0.3f, 0.3f, 0.3f}, {0, 1.4f, 0}, 0, Color(0.9f, 0.7f, 0.6f));
    part({1.2f, 0.2f, 0.2f}, {0.8f, 1.0f, 0}, 1, Color(0.7f, 0.3f, 0.2f));
    std::vector<MeshInstance3D*> people;
    for (int i = 0; i < 2; ++i) {
        auto* m = world->add_child(std::make_unique<MeshInstance3D>("Person"));
        m->mesh = body;
        m->set_position({-2.0f + 3.0f * float(i), 0.0f, -1.0f});
        m->bone_matrices = {glm::mat4(1.0f), glm::mat4(1.0f)};
        people.push_back(m);
    }
    const BatchingRun rest = draw_without_then_with_batching();
    EXPECT_LE(rest.differing, 4) << "pixels that differ between the batched and the plain frame at rest";
    for (MeshInstance3D* m : people) m->bone_matrices[1][3] = glm::vec4(0, 1.5f, 0, 1);  // the arms lift
    const BatchingRun lifted = draw_without_then_with_batching();
    EXPECT_LE(lifted.differing, 4) << "pixels that differ between the batched and the plain frame, arms lifted";
    EXPECT_GT(differing_pixels(lifted.batched, rest.batched), 100) << "the lifted arms must draw and cast elsewhere";
    EXPECT_GT(lifted.plain.shadow_primitives, 0u);
    EXPECT_EQ(lifted.stats.shadow_primitives, lifted.plain.shadow_primitives);
    EXPECT_LE(lifted.stats.shadow_draw_calls, 2u * (1u + 2u));  // per cascade: the ground and each body
    EXPECT_GE(lifted.plain.shadow_draw_calls, 2u * (1u + 2u * 3u) - 2u);
}

TEST_F(GlSceneTest, CompatibilityMethodDrawsWithoutShadowsOrMsaa) {
    Renderer compat;
    compat.viewport_size = [] { return Vector2i(W, H); };
    ASSERT_TRUE(compat.attach(tree, true, RenderMethod::Compatibility));
    EXPECT_TRUE(compat.is_compat());
    EXPECT_EQ(compat.get_method_name(), "compatibility");
    compat.settings.msaa = 4;
    add_mesh(PlaneMesh::make({.size = {10, 10}}), {0, 0, 0}, flat(Color(0.8f, 0.8f, 0.8f)));
    add_mesh(BoxMesh::make(), {0, 0.5f, 0}, flat(Color(0.8f, 0.8f, 0.8f)));
    auto* sun = world->add_child(std::make_unique<DirectionalLight3D>("Sun"));
    sun->shadow_enabled = true;
    sun->look_at({-1, -1, 0});
    tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(compat.get_stats().shadow_draw_calls, 0u);
    EXPECT_EQ(compat.get_stats().objects, 2u);
    EXPECT_GT(luma(mean_at(compat.capture(), cam->unproject_position({2, 0, 2}))), 0.2f);
}

TEST_F(GlSceneTest, Label3DDrawsSharpText) {
    const char* file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
    cam->set_position({0, 0, 3});
    cam->look_at({0, 0, 0});
    auto* label = world->add_child(std::make_unique<Label3D>("Sign"));
    label->font = SdfFont::load(file);
    label->font_size = 96;
    label->pixel_size = 0.01f;
    label->text = "\xE2\x96\xA0";  // a filled square: solid at its centre
    label->modulate = Color(1, 0.2f, 0.2f);
    Image img = frame();
    EXPECT_EQ(renderer.get_stats().objects, 1u);
    const Color c = at(img, label->get_world_aabb().get_center());
    EXPECT_GT(c.r, 0.9f);
    EXPECT_LT(c.g, 0.4f);
    EXPECT_LT(luma(mean_at(img, {3, 3})), 0.05f);
}

TEST_F(GlSceneTest, OverlayPassDrawsOverTheSameSurface) {
    cam->set_position({0, 0, 5});
    cam->look_at({0, 0, 0});
    auto base = flat(Color(0, 0, 1));
    base->shading_mode = ShadingMode::Unshaded;
    auto red = flat(Color(1, 0, 0));
    red->shading_mode = ShadingMode::Unshaded;
    auto* m = add_mesh(BoxMesh::make(), {0, 0, 0}, base);
    EXPECT_GT(at(frame(), {0, 0, 0.5f}).b, 0.9f);
    m->material_overlay = red;  // an opaque overlay at the same depth wins
    const Color c = at(frame(), {0, 0, 0.5f});
    EXPECT_GT(c.r, 0.9f);
    EXPECT_LT(c.b, 0.1f);
}

TEST_F(GlSceneTest, PostHookDrawsOverTheFrameInAPlainState) {
    add_mesh(BoxMesh::make(), {0, 0.5f, 0}, flat(Color(1, 1, 1)));
    bool depth_was_on = true, blend_was_on = true;
    GLint fbo = -1;
    renderer.get_device()->post_hook = [&](RenderDevice&, const RenderList&) {
        depth_was_on = glIsEnabled(GL_DEPTH_TEST);
        blend_was_on = glIsEnabled(GL_BLEND);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 8, 8);  // bottom-left corner of the window
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    };
    renderer.settings.render_scale = 0.5f;  // the 2D layer still draws at full size
    const Image img = frame();
    EXPECT_FALSE(depth_was_on);
    EXPECT_FALSE(blend_was_on);
    EXPECT_EQ(fbo, 0);
    const Color corner = img.get_pixel(2, H - 3);
    EXPECT_GT(corner.r, 0.99f);
    EXPECT_GT(corner.b, 0.99f);
    EXPECT_LT(img.get_pixel(12, H - 3).b, 0.99f);  // only the scissored square
}

// The test scene's sphere, close up, drawn as the HIGH preset draws (4x MSAA): its sun-facing
// half must look the same with the sun's shadows on as with them off. Self-shadowing stripes
// ("acne") on the curved surface darken scattered pixels there.
TEST_F(GlSceneTest, TestSceneSphereShowsNoShadowAcne) {
    auto* scene = world->add_child(std::make_unique<RenderTestScene>(&renderer));
    renderer.settings.msaa = 4;
    auto* sun = dynamic_cast<DirectionalLight3D*>(scene->find_child("Sun"));
    ASSERT_TRUE(sun);
    Camera3D* view = cam;
    view->set_position({1.2f, 1.9f, 5.4f});
    view->look_at({0, 0.7f, 3});
    view->make_current();
    Image shadowed;
    for (int i = 0; i < 3; ++i) shadowed = frame();
    sun->shadow_enabled = false;
    Image plain;
    for (int i = 0; i < 2; ++i) plain = frame();
    ASSERT_FALSE(shadowed.is_empty());
    ASSERT_FALSE(plain.is_empty());

    // Points of the sphere that face the sun and the camera; nothing else stands between them
    // and the sun.
    const Vector3 centre(0, 0.7f, 3), to_sun = -glm::normalize(Vector3(-0.55f, -0.77f, -0.3f));
    const Vector3 eye = view->get_global_transform().origin;
    int checked = 0, dark = 0;
    float worst = 0.0f;
    for (int a = 0; a < 48; ++a)
        for (int b = 1; b < 24; ++b) {
            const float th = float(a) / 48.0f * 6.2831853f, ph = float(b) / 24.0f * 3.1415927f;
            const Vector3 n(std::sin(ph) * std::cos(th), std::cos(ph), std::sin(ph) * std::sin(th));
            const Vector3 p = centre + n * 0.7f;
            if (glm::dot(n, to_sun) < 0.1f || glm::dot(n, glm::normalize(eye - p)) < 0.35f) continue;
            const Vector2 px = view->unproject_position(p);
            const Color lit = plain.get_pixel(int(px.x), int(px.y));
            const Color got = shadowed.get_pixel(int(px.x), int(px.y));
            const float drop = luma(lit) - luma(got);
            worst = std::max(worst, drop);
            ++checked;
            if (drop > 0.06f) ++dark;
        }
    if (const char* keep = std::getenv("BF_KEEP_CAPTURES")) {
        shadowed.save_png((std::filesystem::path(keep) / "sphere_shadowed.png").string());
        plain.save_png((std::filesystem::path(keep) / "sphere_plain.png").string());
    }
    ASSERT_GT(checked, 200);
    EXPECT_LE(dark, checked / 100) << dark << " of " << checked << " sun-facing points darkened; worst " << worst;
}

TEST_F(GlSceneTest, TestSceneCompilesEveryProgramAndDraws) {
    LogCapture log;
    world->add_child(std::make_unique<RenderTestScene>(&renderer, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    Image img;
    for (int i = 0; i < 3; ++i) img = frame();
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    EXPECT_GT(renderer.get_stats().objects, 8u);
    // Something other than the background colour fills the middle of the view.
    const Color mid = mean_at(img, {W / 2.0f, H * 0.7f});
    const Color bg = renderer.environment.background;
    EXPECT_GT(std::abs(mid.r - bg.r) + std::abs(mid.g - bg.g) + std::abs(mid.b - bg.b), 0.02f);
    if (const char* keep = std::getenv("BF_KEEP_CAPTURES"))
        img.save_png((std::filesystem::path(keep) / "render_test_scene.png").string());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Whatever blending other GL code (the UI pass) left on, the next frame's opaque pass draws unblended:
// the device forgets its state at the frame's start instead of taking "off" for granted.
TEST_F(GlSceneTest, OpaquePassIgnoresBlendingLeftOnByOtherCode) {
    cam->set_position({0, 0, 5});
    cam->look_at({0, 0, 0});
    auto blue = flat(Color(0, 0, 1));
    blue->shading_mode = ShadingMode::Unshaded;
    add_mesh(BoxMesh::make(), {0, 0, 0}, blue);
    EXPECT_GT(at(frame(), {0, 0, 0.5f}).b, 0.9f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);  // keeps what is there: a draw with this on leaves no trace
    EXPECT_GT(at(frame(), {0, 0, 0.5f}).b, 0.9f);
}

}  // namespace
}  // namespace engine
