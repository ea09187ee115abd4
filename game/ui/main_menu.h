#pragma once
// MainMenu: created by the main node on first need. Until the interface lands it is a plain
// placeholder screen over the town: the game's name, NEW RUN, and CONTINUE while a run save can be
// continued. The buttons make the same calls the full menu makes (menu_new_run, menu_continue).
#include "engine/ui/canvas_layer.h"

namespace engine {
class Button;
class Control;
}  // namespace engine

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
    engine::Control* settings = nullptr;  // the menu's settings panel (none yet)
    engine::Control* credits = nullptr;   // the credits panel (none yet)
    engine::Button* new_run_button = nullptr;
    engine::Button* continue_button = nullptr;

    void _ready() override;
    // Shows CONTINUE only while a valid run save exists.
    void refresh();
    void show() { visible = true; }
    void hide() { visible = false; }
};

}  // namespace game
