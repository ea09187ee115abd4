#include "game/ui/main_menu.h"

#include <memory>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rects.h"
#include "game/frame/main_node.h"
#include "game/frame/run_save.h"

namespace game {

namespace {

// Offsets (left, top, right, bottom) from the anchors, in UI units.
void place(engine::Control& c, float l, float t, float r, float b) {
    c.offset[0] = l;
    c.offset[1] = t;
    c.offset[2] = r;
    c.offset[3] = b;
}

}  // namespace

void MainMenu::_ready() {
    auto* wash = add_child(std::make_unique<engine::ColorRect>(engine::Color(0.03f, 0.05f, 0.07f, 0.55f)));
    wash->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    auto* title = add_child(std::make_unique<engine::Label>("BRINEFALL"));
    title->add_theme_font_size_override("font_size", 56);
    title->set_anchors_preset(engine::LayoutPreset::CenterTop);
    place(*title, -300.0f, 140.0f, 300.0f, 220.0f);
    title->horizontal_alignment = engine::HAlign::Center;

    const auto button = [this](const char* text, float top) {
        auto* b = add_child(std::make_unique<engine::Button>(text));
        b->add_theme_font_size_override("font_size", 30);
        b->set_anchors_preset(engine::LayoutPreset::Center);
        place(*b, -150.0f, top, 150.0f, top + 64.0f);
        return b;
    };
    new_run_button = button("NEW RUN", -20.0f);
    continue_button = button("CONTINUE", 64.0f);
    new_run_button->pressed.connect(*this, [this] {
        if (main) main->menu_new_run();
    });
    continue_button->pressed.connect(*this, [this] {
        if (main) main->menu_continue();
    });
    refresh();
}

void MainMenu::refresh() {
    if (continue_button) continue_button->set_visible(!RunSave::run_save_info().empty());
}

}  // namespace game
