#pragma once
// MainMenu: the first screen after loading and the place between runs. A canvas layer (20, above
// the HUD, running while paused) over a full-screen backdrop picture that continues the last
// loading picture: the title, the column of items (CONTINUE while a run save can be continued, NEW
// RUN, SURVIVORS, LEADERBOARDS where the native service runs, SETTINGS, STORY, CREDITS), the footer
// with the meta progress, the version, the crash guard's one-time notice and the cloud save offer.
// While the menu is visible the 3D world is not drawn (the backdrop covers it).
#include <functional>
#include <memory>
#include <string>

#include "engine/ui/canvas_layer.h"
#include "engine/ui/container.h"
#include "engine/ui/rects.h"
#include "game/ui/language_watch.h"

namespace engine {
class Button;
class Control;
class Label;
class Font;
}  // namespace engine

namespace game {

class Main;
class Hud;
class SettingsPanel;

class MainMenu : public engine::CanvasLayer {
public:
    static constexpr int LAYER = 20;
    static constexpr int BACK_LAYER = 5;  // the backdrop, under the HUD's layer
    static constexpr engine::Color INKC{0.92f, 0.91f, 0.87f, 1.0f};
    static constexpr const char* MENU_BACKS[4] = {"assets/ui/loading/menu_raft.jpg", "assets/ui/loading/menu_rescue.jpg",
                                                  "assets/ui/loading/menu_dusk.jpg", "assets/ui/loading/menu_camp.jpg"};
    static constexpr const char* SCREEN_FILE = "loading_screen.txt";

    MainMenu();
    ~MainMenu() override;
    const char* get_class() const override { return "MainMenu"; }

    Main* main = nullptr;
    Hud* hud = nullptr;
    engine::Control* root = nullptr;
    engine::VBoxContainer* col = nullptr;
    engine::CanvasLayer* back_layer = nullptr;
    engine::TextureRect* backdrop = nullptr;
    engine::Button* continue_btn = nullptr;
    engine::Label* continue_sub = nullptr;
    engine::Button* new_run_btn = nullptr;
    engine::Button* lb_item = nullptr;
    engine::Label* footer = nullptr;
    engine::Label* notice = nullptr;
    engine::Label* cloud_label = nullptr;  // "Cloud restore failed" while a failed restore's offer waits
    SettingsPanel* settings = nullptr;
    engine::PanelContainer* credits = nullptr;
    engine::PanelContainer* restore_panel = nullptr;
    std::shared_ptr<engine::Font> title_font, body_font;

    // The backdrop's index 0..3: LOADSCREEN modulo 4, else the loading screen's last picture, else 0.
    static int _screen_index();
    // Switches the window's 3D drawing (set by the program; none headless).
    static inline std::function<void(bool)> draw_3d_hook;
    void refresh();
    void show();
    void hide();
    void _show_restore();
    void _answer_restore(bool restore);

    void update(double dt);
    void _ready() override;
    void _process(double delta) override { update(delta); }

private:
    LanguageWatch _language;  // the footer and the continue line are filled again on a switch
    engine::Button* _item(const std::string& text);
    void _build_credits();
    void _draw_3d(bool on);
};

}  // namespace game
