#pragma once
// Test-only: the styled panel both capture tests draw (software rasteriser and GL pass).
#include <cmath>
#include <numbers>

#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rects.h"

namespace engine {

inline std::vector<Vector2> star(Vector2 c, float outer, float inner, int points) {
    std::vector<Vector2> out;
    for (int i = 0; i < points * 2; ++i) {
        const float a = -std::numbers::pi_v<float> / 2 +
                        std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(points);
        out.push_back(c + Vector2(std::cos(a), std::sin(a)) * (i % 2 ? inner : outer));
    }
    return out;
}

// A custom-draw control: an arc, a star and a circle.
class Gauge : public Control {
public:
    void _draw() override {
        draw_arc({60, 60}, 40, 0.0f, 1.5f * std::numbers::pi_v<float>, 48, Color(1.0f, 0.8f, 0.1f, 1.0f), 6.0f);
        draw_colored_polygon(star({170, 60}, 40, 17, 5), Color(0.2f, 0.8f, 1.0f, 1.0f));
        draw_circle({60, 60}, 10, Color(1, 1, 1, 1));
    }
};

// A 320 x 240 window with a rounded, bordered, shadowed panel holding a gauge and a label.
struct CaptureScene {
    static constexpr int W = 320, H = 240;
    static constexpr Color BACKGROUND{0.9f, 0.9f, 0.9f, 1.0f};
    SceneTree tree;
    Gui* gui = nullptr;
    std::shared_ptr<StyleBoxFlat> box = std::make_shared<StyleBoxFlat>();

    CaptureScene() {
        gui = tree.add_service(std::make_unique<Gui>());
        gui->set_window_size({W, H});  // 720 units high: content scale 1/3
        auto* layer = tree.get_root()->add_child(std::make_unique<CanvasLayer>(10));
        auto* root = layer->add_child(std::make_unique<Control>());
        root->scale = {3, 3};  // one unit per pixel again
        auto* panel = root->add_child(std::make_unique<Panel>());
        panel->set_rect({20, 20, 280, 200});
        box->bg_color = Color(0.15f, 0.2f, 0.3f, 1.0f);
        box->set_corner_radius_all(18);
        box->set_border_width_all(4);
        box->border_color = Color(0.9f, 0.5f, 0.1f, 1.0f);
        box->shadow_color = Color(0, 0, 0, 0.6f);
        box->shadow_size = 8;
        box->shadow_offset = {4, 4};
        panel->add_theme_stylebox_override("panel", box);
        panel->add_child(std::make_unique<Gauge>())->set_rect({10, 10, 240, 120});
        auto* label = panel->add_child(std::make_unique<Label>("Survive 7 days"));
        label->add_theme_font_size_override("font_size", 24);
        label->add_theme_color_override("font_color", Color(1, 1, 1, 1));
        label->set_position({20, 140});
    }
};

}  // namespace engine
