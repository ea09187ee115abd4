// The render device's 2D pass as the UI uses it: the GL device against the software rasteriser (the
// same panel drawn both ways must agree), custom shaders, frame pacing, one texture cache with the 3D
// passes, and the null device headless. The GL cases need a GLES 3.0 context (SDL's offscreen
// driver over EGL) and are skipped where none can be made.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/platform/gl_context.h"
#include "engine/render/camera_3d.h"
#include "engine/render/gl_device.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/render_device.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/ui_test_scene.h"

namespace engine {
namespace {

// The GL device, or a skip where it does not start on this context.
std::unique_ptr<RenderDevice> gl_device() {
    std::string error;
    return create_gl_device(false, &error);
}

TEST(UiCanvasPass, DrawsThePanelAsTheSoftwareRasteriserDoes) {
    if (!Theme::get_default_font()) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    GlContext gl(CaptureScene::W, CaptureScene::H, GlContextBuffers::game_window());
    if (!gl.ok()) GTEST_SKIP() << gl.error;
    CaptureScene scene;
    CanvasDrawList list;  // built once the canvas has uploaded its glyph page

    GLuint fbo = 0, rb = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, CaptureScene::W, CaptureScene::H);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    const Color bg = CaptureScene::BACKGROUND;
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    {
        std::unique_ptr<RenderDevice> device = gl_device();
        ASSERT_NE(device, nullptr);
        // First a frame without the label's new glyphs, so the page is uploaded once and then only
        // gains rows (the partial upload path).
        CanvasDrawList early;
        early.add_string(*Theme::get_default_font(), {0, -100}, "x", 24, Color(1, 1, 1, 1));
        device->draw_canvas(early.batch(), {CaptureScene::W, CaptureScene::H});
        const uint64_t uploads = device->get_stats().texture_uploads;
        EXPECT_GE(uploads, 1u);  // the glyph page
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glClear(GL_COLOR_BUFFER_BIT);
        scene.gui->build_draw_list(list);
        device->draw_canvas(list.batch(), {CaptureScene::W, CaptureScene::H});
        EXPECT_GT(device->get_stats().canvas_draw_calls, 0u);
        EXPECT_GE(device->get_stats().texture_uploads, uploads);
    }
    Image gpu(CaptureScene::W, CaptureScene::H, ImageFormat::RGBA8);
    glReadPixels(0, 0, CaptureScene::W, CaptureScene::H, GL_RGBA, GL_UNSIGNED_BYTE, gpu.data_mut().data());
    gpu.flip_y();
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &rb);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gpu.save_png(std::string(BF_UI_TEST_OUT) + "/ui_capture_gl.png");

    Image cpu(CaptureScene::W, CaptureScene::H, ImageFormat::RGBA8);
    cpu.fill(bg);
    rasterize_canvas(list, cpu);
    // Edges may differ by a pixel's coverage; the bulk must match.
    double total = 0.0;
    int far_off = 0;
    for (int y = 0; y < CaptureScene::H; ++y) {
        for (int x = 0; x < CaptureScene::W; ++x) {
            const Color a = gpu.get_pixel(x, y), b = cpu.get_pixel(x, y);
            const float d = std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
            total += d;
            if (d > 0.3f) ++far_off;
        }
    }
    const double mean = total / (CaptureScene::W * CaptureScene::H);
    EXPECT_LT(mean, 0.01);
    EXPECT_LT(far_off, CaptureScene::W * CaptureScene::H / 200);
    EXPECT_NEAR(gpu.get_pixel(160, 125).b, scene.box->bg_color.b, 0.02f);
}

TEST(UiCanvasPass, CustomShaderReadsTheFrameDrawnBeforeIt) {
    GlContext gl(64, 64, GlContextBuffers::game_window());
    if (!gl.ok()) GTEST_SKIP() << gl.error;
    auto invert = std::make_shared<CanvasShader>();
    invert->name = "invert";
    invert->fragment = R"(
uniform float strength;
void main() {
    vec3 below = texture(u_screen_texture, gl_FragCoord.xy / u_screen).rgb;
    frag = vec4(mix(below, vec3(1.0) - below, strength), 1.0);
}
)";
    invert->set_param("strength", 1.0f);
    auto broken = std::make_shared<CanvasShader>();
    broken->name = "broken";
    broken->fragment = "void main() { this is not glsl }";
    CanvasDrawList list;
    list.add_rect({0, 0, 64, 32}, Color(1, 0, 0, 1));       // red top half
    CanvasDrawList green;
    green.add_rect({0, 0, 64, 64}, Color(0, 1, 0, 1));
    const Rect2 clip(40.5f, 40.5f, 10.0f, 10.0f);           // a green square, clipped to whole pixels
    list.append(green, Transform2D(), Color(1, 1, 1, 1), &clip);
    list.add_shader_rect(invert.get(), {0, 0, 32, 64});     // left half inverted
    list.add_shader_rect(broken.get(), {32, 0, 32, 64});    // draws nothing, logged once
    ASSERT_EQ(list.commands.size(), 4u);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Image img(64, 64, ImageFormat::RGBA8);
    {
        LogCapture log;
        std::unique_ptr<RenderDevice> device = gl_device();
        ASSERT_NE(device, nullptr);
        glClear(GL_COLOR_BUFFER_BIT);  // as it was before the device started
        device->draw_canvas(list.batch(), {64, 64});
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, img.data_mut().data());
        EXPECT_EQ(log.count(LogLevel::Error, "broken"), 1u);
    }
    img.flip_y();
    const struct {
        int x, y;
        Color want;
    } rows[] = {
        {8, 8, Color(0, 1, 1, 1)},    // red inverted
        {8, 56, Color(1, 1, 0, 1)},   // blue inverted
        {56, 8, Color(1, 0, 0, 1)},   // untouched
        {56, 56, Color(0, 0, 1, 1)},
        {45, 45, Color(0, 1, 0, 1)},  // inside the clip
        {40, 45, Color(0, 1, 0, 1)},  // the partly covered edge pixel is kept
        {50, 45, Color(0, 1, 0, 1)},  // and on the far edge
        {52, 45, Color(0, 0, 1, 1)},  // outside it
    };
    for (const auto& r : rows) {
        const Color p = img.get_pixel(r.x, r.y);
        EXPECT_NEAR(p.r, r.want.r, 0.02f) << r.x << "," << r.y;
        EXPECT_NEAR(p.g, r.want.g, 0.02f) << r.x << "," << r.y;
        EXPECT_NEAR(p.b, r.want.b, 0.02f) << r.x << "," << r.y;
    }
}

// Every draw ends a frame with a fence, also a frame with nothing to draw, and no more than the
// limit stay pending: a canvas that skipped empty frames, or never waited, would let an unpaced
// context queue up work without bound.
TEST(UiCanvasPass, KeepsAtMostTheFrameLimitInFlight) {
    GlContext gl(64, 64, GlContextBuffers::game_window());
    if (!gl.ok()) GTEST_SKIP() << gl.error;
    CanvasDrawList full;
    full.add_rect({0, 0, 64, 64}, Color(0, 1, 0, 1));
    const CanvasDrawList empty;
    std::unique_ptr<RenderDevice> device = gl_device();
    ASSERT_NE(device, nullptr);
    constexpr size_t LIMIT = MAX_FRAMES_IN_FLIGHT;
    const struct {
        const CanvasDrawList* list;
        Vector2i size;
        size_t want;
    } rows[] = {
        {&empty, {64, 64}, std::min<size_t>(1, LIMIT)},
        {&full, {0, 64}, std::min<size_t>(2, LIMIT)},  // nothing drawable in a window of no width: still a frame
        {&full, {64, 64}, std::min<size_t>(3, LIMIT)},
        {&full, {64, 64}, LIMIT},
        {&empty, {64, 64}, LIMIT},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        device->draw_canvas(rows[i].list->batch(), rows[i].size);
        EXPECT_EQ(device->get_stats().frames_in_flight, rows[i].want) << "frame " << i;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The 3D pass and the UI draw from the device's one texture cache: a texture both use is sent to the
// GPU once, and not again while it stays the same.
TEST(UiCanvasPass, ATextureDrawnIn3DAndInTheUiIsUploadedOnce) {
    constexpr int W = 64, H = 64;
    GlContext gl(W, H, GlContextBuffers::game_window());
    if (!gl.ok()) GTEST_SKIP() << gl.error;
    SceneTree tree;
    Renderer renderer;
    renderer.viewport_size = [] { return Vector2i(W, H); };
    if (!renderer.attach(tree, true)) GTEST_SKIP() << "the GLES 3.0 device did not start on this context";
    renderer.environment.background = Color(0, 0, 0, 1);
    Image red(4, 4, ImageFormat::RGBA8);
    red.fill(Color(1, 0, 0, 1));
    std::shared_ptr<Texture> tex = Texture::from_image(std::move(red));
    tex->force_linear = true;  // sampled linearly by both passes: one copy serves them

    auto* cam = tree.get_root()->add_child(std::make_unique<Camera3D>("Cam"));
    cam->set_position({0, 0, 3});
    cam->look_at({0, 0, 0});
    auto* box = tree.get_root()->add_child(std::make_unique<MeshInstance3D>());
    box->mesh = BoxMesh::make();
    auto mat = std::make_shared<StandardMaterial>();
    mat->shading_mode = ShadingMode::Unshaded;
    mat->albedo_texture = tex;
    box->material_override = mat;

    CanvasDrawList ui;
    ui.add_texture_rect(tex.get(), {0, 0, 8, 8}, {0, 0, 1, 1}, Color(1, 1, 1, 1));
    RenderDevice* device = renderer.get_device();
    device->post_hook = [&ui](RenderDevice& d, const RenderList&) { d.draw_canvas(ui.batch(), {W, H}); };
    const uint64_t before = device->get_stats().texture_uploads;
    tree.process_frame(1.0 / 60.0);
    const RenderStats& stats = device->get_stats();
    EXPECT_GE(stats.objects, 1u);
    EXPECT_EQ(stats.canvas_draw_calls, 1u);
    EXPECT_EQ(stats.texture_uploads - before, 1u);
    const Image frame = renderer.capture();
    EXPECT_GT(frame.get_pixel(W / 2, H / 2).r, 0.9f);  // the box, in 3D
    EXPECT_GT(frame.get_pixel(3, 3).r, 0.9f);          // the UI's square
    tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(device->get_stats().texture_uploads - before, 1u);  // unchanged: not sent again
}

// Headless, the UI's frame goes to the null device, which counts what a GPU would draw.
TEST(UiCanvasPass, TheNullDeviceCountsTheUiHeadless) {
    SceneTree tree;
    Renderer renderer;
    renderer.viewport_size = [] { return Vector2i(320, 240); };
    ASSERT_FALSE(renderer.attach(tree, false));  // no GL: the null device
    RenderDevice* device = renderer.get_device();
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->get_name(), "null");
    CanvasDrawList ui;
    ui.add_rect({0, 0, 10, 10}, Color(1, 1, 1, 1));
    ui.add_texture_rect(nullptr, {20, 0, 10, 10}, {0, 0, 1, 1}, Color(1, 0, 0, 1));
    auto blur = std::make_shared<CanvasShader>();
    ui.add_shader_rect(blur.get(), {0, 20, 10, 10});
    device->post_hook = [&ui](RenderDevice& d, const RenderList&) { d.draw_canvas(ui.batch(), {320, 240}); };
    tree.process_frame(1.0 / 60.0);
    EXPECT_EQ(device->get_stats().canvas_draw_calls, uint32_t(ui.commands.size()));
    EXPECT_EQ(device->get_stats().canvas_primitives, uint64_t(ui.triangle_count()));
    device->draw_canvas(ui.batch(), {0, 240});  // a window of no width draws nothing
    EXPECT_EQ(device->get_stats().canvas_draw_calls, 0u);
}

}  // namespace
}  // namespace engine
