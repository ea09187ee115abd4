// Draw lists: triangulation, anti-aliased strokes, composition, and an offscreen capture of a panel
// drawn by the software rasteriser, checked by pixel statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rects.h"
#include "engine/ui/ui_test_scene.h"

namespace engine {
namespace {

float poly_area(const std::vector<Vector2>& p) {
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vector2 u = p[i], v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return std::fabs(a) * 0.5f;
}

TEST(CanvasDraw, ConcavePolygonsTriangulateToTheirArea) {
    const std::vector<Vector2> arrow = {{0, 10}, {20, 10}, {20, 0}, {40, 20}, {20, 40}, {20, 30}, {0, 30}};
    const std::vector<Vector2> pin = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {15, 45}, {10, 30}, {0, 30}};
    for (const auto& shape : {star({50, 50}, 40, 16, 5), arrow, pin}) {
        for (bool reversed : {false, true}) {
            std::vector<Vector2> p = shape;
            if (reversed) std::reverse(p.begin(), p.end());
            std::vector<uint32_t> tris;
            ASSERT_TRUE(triangulate_polygon(p, tris));
            ASSERT_EQ(tris.size(), (p.size() - 2) * 3);
            float sum = 0.0f;
            for (size_t i = 0; i < tris.size(); i += 3) sum += poly_area({p[tris[i]], p[tris[i + 1]], p[tris[i + 2]]});
            EXPECT_NEAR(sum, poly_area(p), 1e-2f);
        }
    }
    std::vector<uint32_t> none;
    EXPECT_FALSE(triangulate_polygon(std::vector<Vector2>{{0, 0}, {1, 1}}, none));
    EXPECT_FALSE(triangulate_polygon(std::vector<Vector2>{{0, 0}, {1, 1}, {2, 2}}, none));  // flat
    CanvasDrawList list;
    list.add_polygon(std::vector<Vector2>{{0, 0}, {5, 5}, {10, 10}}, Color(1, 1, 1, 1));
    EXPECT_TRUE(list.empty());
}

TEST(CanvasDraw, AntiAliasedLinesFadeAtTheirEdges) {
    CanvasDrawList list;
    list.add_line({10, 10}, {90, 10}, Color(1, 1, 1, 1), 3.0f, true);
    float min_a = 1.0f, max_a = 0.0f, max_off = 0.0f;
    for (const CanvasVertex& v : list.vertices) {
        min_a = std::min(min_a, v.color.a);
        max_a = std::max(max_a, v.color.a);
        max_off = std::max(max_off, std::fabs(v.pos.y - 10.0f));
    }
    EXPECT_EQ(min_a, 0.0f);
    EXPECT_EQ(max_a, 1.0f);
    EXPECT_NEAR(max_off, 1.5f + 0.5f, 1e-4f);  // half width plus half the fringe
    // A list cleared keeps its capacity for the next frame.
    const size_t cap = list.vertices.capacity();
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.vertices.capacity(), cap);
}

TEST(CanvasDraw, RasteriserClipsToTheWholePixelsTheClipTouches) {
    CanvasDrawList green;
    green.add_rect({0, 0, 64, 64}, Color(0, 1, 0, 1));
    CanvasDrawList list;
    const Rect2 clip(40.5f, 40.5f, 10.0f, 10.0f);
    list.append(green, Transform2D(), Color(1, 1, 1, 1), &clip);
    Image img(64, 64, ImageFormat::RGBA8);
    ASSERT_TRUE(rasterize_canvas(list, img));
    const struct {
        int x, y;
        bool green;
    } rows[] = {{40, 40, true}, {50, 50, true}, {45, 45, true}, {39, 45, false}, {51, 45, false}, {45, 51, false}};
    for (const auto& r : rows) EXPECT_EQ(img.get_pixel(r.x, r.y).g > 0.5f, r.green) << r.x << "," << r.y;
    Image grey(4, 4, ImageFormat::R8);
    EXPECT_FALSE(rasterize_canvas(list, grey));  // only RGBA8 targets
}

TEST(CanvasDraw, AppendCarriesTransformModulateAndClip) {
    CanvasDrawList local;
    local.add_rect({0, 0, 10, 10}, Color(1, 1, 1, 1));
    CanvasDrawList frame;
    const Rect2 clip(0, 0, 5, 5);
    frame.append(local, Transform2D::translation({100, 0}) * Transform2D::scaling({2, 2}), Color(1, 0, 0, 0.5f), &clip);
    ASSERT_EQ(frame.commands.size(), 1u);
    EXPECT_TRUE(frame.commands[0].clip);
    EXPECT_EQ(frame.vertices[2].pos, Vector2(120, 20));
    EXPECT_EQ(frame.vertices[0].color, Color(1, 0, 0, 0.5f));
}

TEST(CanvasDraw, TextIsRasterisedAtTheWindowsPixelSize) {
    if (!Theme::get_default_font()) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    SceneTree tree;
    Gui* gui = tree.add_service(std::make_unique<Gui>());
    auto* layer = tree.get_root()->add_child(std::make_unique<CanvasLayer>(10));
    auto* label = layer->add_child(std::make_unique<Label>("Hg"));
    label->set_position({10.3f, 20.0f});
    for (int window_h : {720, 1080}) {
        gui->set_window_size({window_h * 2, window_h});
        CanvasDrawList list;
        gui->build_draw_list(list);
        int quads = 0;
        for (const CanvasCommand& c : list.commands) {
            if (!c.texture) continue;
            for (uint32_t i = 0; i < c.index_count; i += 6) {
                const CanvasVertex& a = list.vertices[list.indices[c.index_offset + i]];
                const CanvasVertex& d = list.vertices[list.indices[c.index_offset + i + 2]];
                // On whole pixels, one texel per pixel: the bitmap was made for this size.
                EXPECT_NEAR(a.pos.x, std::round(a.pos.x), 1e-3f);
                EXPECT_NEAR(a.pos.y, std::round(a.pos.y), 1e-3f);
                EXPECT_NEAR(d.pos.x - a.pos.x, (d.uv.x - a.uv.x) * GlyphAtlas::PAGE_SIZE, 1e-2f);
                ++quads;
            }
        }
        EXPECT_EQ(quads, 2) << window_h;
    }
}

// Right-to-left lines start at the right: an Arabic label set to the left of a wide box, and an
// Arabic string drawn in a given width, sit flush right; an English one stays at the left.
TEST(CanvasDraw, RightToLeftTextIsSetFlushRight) {
    if (!Theme::get_default_font()) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    auto ink_x = [](const CanvasDrawList& list, float& lo, float& hi) {
        lo = 1e9f;
        hi = -1e9f;
        for (const CanvasCommand& c : list.commands) {
            if (!c.texture) continue;
            for (uint32_t i = 0; i < c.index_count; ++i) {
                const float x = list.vertices[list.indices[c.index_offset + i]].pos.x;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
    };
    for (const char* text : {"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", "Hello"}) {
        const bool rtl = text[0] != 'H';
        SceneTree tree;
        Gui* gui = tree.add_service(std::make_unique<Gui>());
        gui->set_window_size({1280, 720});
        auto* layer = tree.get_root()->add_child(std::make_unique<CanvasLayer>(10));
        auto* label = layer->add_child(std::make_unique<Label>(text));
        label->set_position({100.0f, 20.0f});
        label->set_size({600.0f, 40.0f});
        CanvasDrawList list;
        gui->build_draw_list(list);
        float lo = 0, hi = 0;
        ink_x(list, lo, hi);
        if (rtl) {
            EXPECT_GT(lo, 400.0f) << "label";
            EXPECT_NEAR(hi, 700.0f, 4.0f) << "label";
        } else {
            EXPECT_LT(lo, 110.0f) << "label";
        }
        CanvasDrawList direct;
        direct.add_string(*Theme::get_default_font(), {100.0f, 40.0f}, text, 16, Color(1, 1, 1, 1), HAlign::Left, 600.0f);
        ink_x(direct, lo, hi);
        if (rtl) EXPECT_GT(lo, 500.0f) << "string";
        else EXPECT_LT(lo, 110.0f) << "string";
    }
}

// A label's outline rings its glyphs in the outline colour: on a white ground, white text with a
// black outline leaves dark pixels round the letters, where without one nothing but white is drawn.
TEST(CanvasDraw, ALabelOutlineRingsTheText) {
    if (!Theme::get_default_font()) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    auto dark_pixels = [](int outline) {
        SceneTree tree;
        Gui* gui = tree.add_service(std::make_unique<Gui>());
        gui->set_window_size({1280, 720});  // one UI unit a pixel
        auto* layer = tree.get_root()->add_child(std::make_unique<CanvasLayer>(10));
        auto* label = layer->add_child(std::make_unique<Label>("Storm"));
        label->set_position({20.0f, 20.0f});
        label->add_theme_font_size_override("font_size", 32);
        label->add_theme_color_override("font_color", Color(1, 1, 1, 1));
        label->add_theme_color_override("font_outline_color", Color(0, 0, 0, 1));
        label->add_theme_constant_override("outline_size", outline);
        CanvasDrawList list;
        gui->build_draw_list(list);
        Image img(1280, 720, ImageFormat::RGBA8);
        img.fill(Color(1, 1, 1, 1));
        if (!rasterize_canvas(list, img)) return -1;
        int n = 0;
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 320; ++x) n += img.get_pixel(x, y).r < 0.5f;
        }
        return n;
    };
    EXPECT_EQ(dark_pixels(0), 0);
    EXPECT_GT(dark_pixels(2), 200);
}

TEST(CanvasDraw, OffscreenCaptureOfAStyledPanel) {
    if (!Theme::get_default_font()) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    CaptureScene scene;
    const std::shared_ptr<StyleBoxFlat>& box = scene.box;
    CanvasDrawList list;
    scene.gui->build_draw_list(list);
    Image img(CaptureScene::W, CaptureScene::H, ImageFormat::RGBA8);
    img.fill(CaptureScene::BACKGROUND);
    ASSERT_TRUE(rasterize_canvas(list, img));
    img.save_png(std::string(BF_UI_TEST_OUT) + "/ui_capture.png");

    auto near = [](const Color& a, const Color& b, float tol) {
        return std::fabs(a.r - b.r) < tol && std::fabs(a.g - b.g) < tol && std::fabs(a.b - b.b) < tol;
    };
    // Inside the panel: its fill; on its straight edges: the border; the very corner: rounded off.
    EXPECT_TRUE(near(img.get_pixel(160, 125), box->bg_color, 0.02f));
    EXPECT_TRUE(near(img.get_pixel(160, 22), box->border_color, 0.02f));
    EXPECT_TRUE(near(img.get_pixel(22, 120), box->border_color, 0.02f));
    EXPECT_FALSE(near(img.get_pixel(21, 21), box->border_color, 0.2f));
    // The shadow darkens the background below and right of the panel, not above-left.
    EXPECT_LT(img.get_pixel(160, 223).r, 0.8f);
    EXPECT_GT(img.get_pixel(160, 14).r, 0.89f);
    // The arc stroke (yellow) at angle 0 and the star's centre (cyan).
    EXPECT_TRUE(near(img.get_pixel(30 + 60 + 40, 30 + 60), Color(1.0f, 0.8f, 0.1f, 1), 0.05f));
    EXPECT_TRUE(near(img.get_pixel(30 + 170, 30 + 60), Color(0.2f, 0.8f, 1.0f, 1), 0.02f));
    // The star's notch between two points shows the panel.
    EXPECT_TRUE(near(img.get_pixel(30 + 170, 30 + 60 + 36), box->bg_color, 0.05f));
    // Anti-aliasing leaves partly covered pixels along the arc and the text has ink in its box.
    int white = 0, mixed = 0;
    for (int y = 160; y < 200; ++y) {
        for (int x = 40; x < 240; ++x) {
            const Color p = img.get_pixel(x, y);
            if (p.r > 0.9f && p.g > 0.9f) ++white;
            if (p.r > 0.3f && p.r < 0.85f) ++mixed;
        }
    }
    EXPECT_GT(white, 150);
    EXPECT_GT(mixed, 50);
}

}  // namespace
}  // namespace engine
