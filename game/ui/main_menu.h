#pragma once
// MainMenu: created by the main node on first need. Until the interface lands it is a plain
// placeholder view: the game's name over a dark wash, and no buttons.
#include <memory>

#include "engine/ui/canvas_layer.h"
#include "engine/ui/label.h"
#include "engine/ui/rects.h"

namespace game {

class Main;
class Hud;

class MainMenu : public engine::CanvasLayer {
public:
    static constexpr int LAYER = 10;

    MainMenu() : engine::CanvasLayer(LAYER) { set_name("MainMenu"); }
    const char* get_class() const override { return "MainMenu"; }

    Main* main = nullptr;
    Hud* hud = nullptr;

    void _ready() override {
        auto* wash = add_child(std::make_unique<engine::ColorRect>(engine::Color(0.03f, 0.05f, 0.07f, 0.85f)));
        wash->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
        auto* title = add_child(std::make_unique<engine::Label>("BRINEFALL"));
        title->add_theme_font_size_override("font_size", 56);
        title->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
        title->horizontal_alignment = engine::HAlign::Center;
        title->vertical_alignment = engine::VAlign::Center;
    }
    void refresh() {}
};

}  // namespace game
