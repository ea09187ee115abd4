#pragma once
// Hud: the play screen and the owner of every in-run screen. A canvas layer (10) built in code:
// the need rings, status line, stamina and breath, water gauge, day and phase lines, toasts,
// banners and the run-over title, the touch controls (move stick on the left 45%, look drag on the
// rest, the action, secondary, ROTATE, BAG, CRAFT, MAP and gear buttons), the waypoint pin, the
// hurt, sleep and air overlays and photo mode. The style routines and colours here are shared by
// every screen of the game.
//
// The main node sets `main`, `rig` and `player` before the HUD joins the tree. The survivor and
// the camera rig are reached through `HudPlayer` and `HudRig` (hud_links.h); everything that needs
// neither works without them. Sizes are in UI units (720 to the window's height) before the text
// rule of `UiText`.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/signal.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/label.h"
#include "engine/ui/rects.h"
#include "engine/ui/style_box.h"
#include "game/ui/hud_links.h"
#include "game/ui/hud_rules.h"
#include "game/ui/language_watch.h"

namespace game {

class Main;
class FeatToast;
class MetaUI;
class FirstRunGuide;
class PlanCard;
class MapView;
class SettingsPanel;
class LandmarksPanel;
class BagView;
class CraftWheel;
class StashView;

// A control that draws through a routine of its owner and ignores the pointer.
class HudCanvas : public engine::Control {
public:
    HudCanvas() {
        set_name("HudCanvas");
        mouse_filter = engine::MouseFilter::Ignore;
    }
    const char* get_class() const override { return "HudCanvas"; }
    std::function<void(engine::Control&)> paint;
    void _draw() override {
        if (paint) paint(*this);
    }
};

class Hud : public engine::CanvasLayer {
public:
    static constexpr int LAYER = 10;
    static constexpr int PHOTO_LAYER = 11;

    // ---- Colours every screen shares ----
    static constexpr engine::Color AMBER{0.8f, 0.6f, 0.34f, 1.0f};
    static constexpr engine::Color AQUA{0.53f, 0.69f, 0.7f, 1.0f};
    static constexpr engine::Color RED{0.72f, 0.33f, 0.28f, 1.0f};
    static constexpr engine::Color SICK_GREEN{0.52f, 0.64f, 0.36f, 1.0f};
    static constexpr engine::Color HEAT{0.84f, 0.54f, 0.32f, 1.0f};
    static constexpr engine::Color ICE{0.58f, 0.74f, 0.88f, 1.0f};
    static constexpr engine::Color GLASS{0.05f, 0.12f, 0.13f, 0.78f};
    static constexpr engine::Color RIM{0.86f, 0.87f, 0.83f, 0.22f};
    static constexpr engine::Color INK{0.09f, 0.11f, 0.12f, 1.0f};
    static constexpr engine::Color LIGHT_TEXT{0.88f, 0.87f, 0.83f, 1.0f};
    static constexpr engine::Color WHITE_TEXT{0.95f, 0.94f, 0.9f, 1.0f};
    static constexpr float FIT_MARGIN = 8.0f;
    static constexpr float DAY_LINE_W = 420.0f;    // the widest the day line and the phase line under it
    static constexpr float PHASE_LINE_W = 520.0f;  // take in the top-left corner

    // ---- Touch controls ----
    static constexpr float JOY_RADIUS = hud::JOY_RADIUS;
    static constexpr engine::Vector2 JOY_REST = hud::JOY_REST;
    static constexpr double LOOK_SENS = 0.0065;
    static constexpr float STICK_SHARE = 0.45f;  // the stick takes touches left of this share of the width

    Hud();
    ~Hud() override;
    const char* get_class() const override { return "Hud"; }

    // ---- Links (set before the HUD joins the tree) ----
    Main* main = nullptr;
    engine::Node* rig = nullptr;
    engine::Node* player = nullptr;

    // ---- Widgets ----
    engine::Control* root = nullptr;
    hud::Insets safe_inset;
    engine::Label* day_label = nullptr;
    engine::Label* phase_label = nullptr;
    engine::Label* fps_label = nullptr;
    engine::Label* toast_label = nullptr;
    engine::Label* banner_title = nullptr;
    engine::Label* banner_sub = nullptr;
    engine::Label* drown_label = nullptr;
    engine::Label* drown_sub = nullptr;
    engine::ColorRect* run_over_backdrop = nullptr;
    engine::Label* hint = nullptr;
    engine::Label* status_label = nullptr;
    engine::Label* state_label = nullptr;
    engine::Button* action_btn = nullptr;
    engine::Button* alt_btn = nullptr;
    engine::Button* rotate_btn = nullptr;
    engine::Button* bag_btn = nullptr;
    engine::Button* craft_btn = nullptr;
    engine::Button* map_btn = nullptr;
    engine::Button* gear_btn = nullptr;
    engine::Control* bag_panel = nullptr;
    engine::Control* craft_panel = nullptr;
    engine::Control* stash_panel = nullptr;  // made on first use
    engine::ShaderRect* air_rect = nullptr;
    engine::TextureRect* vignette = nullptr;
    engine::ColorRect* sleep_rect = nullptr;
    engine::TextureRect* hurt_rect = nullptr;
    HudCanvas* stick_draw = nullptr;
    HudCanvas* rings_draw = nullptr;
    HudCanvas* gauge_draw = nullptr;
    HudCanvas* body_draw = nullptr;  // stamina bar and breath disc
    HudCanvas* waypoint_draw = nullptr;
    HudCanvas* build_draw = nullptr;
    FeatToast* feat_pill = nullptr;
    engine::CanvasLayer* photo_layer = nullptr;

    // The screens other parts of the interface make; null until they exist (counted as closed).
    MetaUI* meta_ui = nullptr;
    FirstRunGuide* guide = nullptr;
    PlanCard* plan_card = nullptr;
    MapView* map_view = nullptr;
    SettingsPanel* settings_panel = nullptr;
    LandmarksPanel* landmarks_panel = nullptr;
    BagView* bag_view = nullptr;
    CraftWheel* craft_wheel = nullptr;
    StashView* stash_view = nullptr;

    // ---- State ----
    double toast_t = -1.0;
    double banner_t = -1.0;
    std::string last_toast;
    std::string next_toast;  // waiting for the toast on screen to end
    std::string last_banner;
    std::string last_banner_line;
    double hint_time = 6.0;
    double sleep_k = 0.0;
    double hurt_flash = 0.0;
    double air_fx_k = 0.0;
    double air_beat = 0.0;
    double overlay_a = 0.0;
    bool summary_on = false;
    bool run_over_shown = false;
    bool photo_on = false;
    bool show_fps = false;
    int gauge_style = 3;
    int status_style = 2;
    double stamina_shown = 0.0;
    double breath_shown = 0.0;
    hud::TopColumn column;  // where the stamina bar, state line, breath disc and boon pill sit this frame
    std::string _statusdemo;
    double slow_t = 0.0;
    bool slow_tick = false;
    double frame_acc = 0.0;
    int frame_count = 0;
    double worst = 0.0;
    std::string fps_text;
    double seconds = 0.0;  // HUD time while not paused (throbs and pulses)

    int joy_index = -1;
    engine::Vector2 joy_center = JOY_REST;
    engine::Vector2 joy_vec{0.0f};
    int look_index = -1;

    // ---- Style routines (shared by every screen) ----
    static std::shared_ptr<engine::StyleBoxFlat> _style(engine::Color fill, float radius, engine::Color rim = RIM,
                                                        float rim_width = 2.0f);
    static std::unique_ptr<engine::Label> _label(int size, engine::Color colour);
    static std::unique_ptr<engine::Button> _round_button(std::string_view text, float size, engine::Color fill,
                                                         int font_size = 18);
    void _shadow_text(engine::Control& canvas, engine::Vector2 pos, std::string_view text, int size, engine::Color colour,
                      engine::HAlign align = engine::HAlign::Left, float width = -1.0f) const;
    // Sets a control's text in the body font with the symbol fallback (for "✕", "✓" ...).
    static void _symbols(engine::Control& c);
    // The HUD's font (the day label's theme font), which every screen draws text with.
    std::shared_ptr<engine::Font> font() const;

    // ---- Messages ----
    void toast(const std::string& text);
    // A toast that follows the one on screen, or the one shown later in this frame, once it has had
    // its time (at once when none comes); the latest asked for waits, one at a time.
    void toast_next(const std::string& text);
    void banner(const std::string& title, const std::string& line);
    void feat_toast(const std::string& text, int points, bool on_escape = false);
    void run_over(const std::string& title, const std::string& line);
    void clear_run_over();
    void boon_ready(bool open_now);
    void close_boon_pick();
    void show_summary();
    void hide_meta();

    // ---- Panels ----
    void _toggle(engine::Control* panel);
    void close_panels();
    bool any_panel_open() const;
    void _refresh_panels();
    void open_stash();
    void refresh_stash();
    void flash_bag_full();
    void _use_slot(int slot);

    // ---- Screen layout ----
    void apply_safe_area();
    void preview_margin();
    void _fit_panels();
    void set_photo(bool on);
    void apply_fps_visibility();
    void on_quality_changed();
    // The display's safe area in window px (width 0: none); set by the platform side.
    engine::Vector2 display_safe_pos{0.0f};
    engine::Vector2 display_safe_size{0.0f};

    // ---- Touch controls ----
    void release_sticks();
    void _push_stick();

    // ---- Per-frame ----
    void update(double dt);
    void _on_hit(double amount);
    void _update_survival_ui();
    void _build_plan_card();
    void _update_plan_card();
    bool _plan_card_wanted() const;
    void _hide_covered_plan_card();  // also while paused

    void _ready() override;
    void _process(double delta) override { update(delta); }
    void _input(const engine::InputEvent& e) override;
    void _unhandled_input(const engine::InputEvent& e) override;

    // The survivor's reading of this frame (defaults without a survivor).
    BodyReading body() const;
    // Look speed and invert from the settings (1.0 and off without them).
    double look_speed() const;
    bool invert_y() const;

private:
    double _flash_t = 0.0;         // bag-full flash countdown
    double _margin_preview_t = 0.0;
    HudCanvas* _margin_preview = nullptr;
    engine::Label* _photo_hint = nullptr;
    double _photo_hint_t = 0.0;
    bool _photo_day_paused = false;
    bool _photo_survival_paused = false;
    hud::Heartbeat _heart;
    bool _build_was_active = false;
    bool _body_was_shown = false;
    bool _waypoint_was_set = false;
    std::string _status_key;
    engine::Vector2 _status_root_size{0.0f};
    int _status_frames = 0;
    engine::Vector2 _last_viewport{0.0f};
    LanguageWatch _language;
    std::shared_ptr<engine::Theme> _theme;
    std::shared_ptr<engine::CanvasShader> _air_shader;
    engine::Connection _survival_changed;
    engine::Connection _survival_hit;

    std::vector<engine::Control*> _panels() const;  // bag, craft, settings, stash (those made)
    engine::Vector2 _to_root(engine::Vector2 window_px) const;
    void _build_widgets();
    void _draw_stick(engine::Control& c);
    void _draw_rings(engine::Control& c);
    void _draw_gauge(engine::Control& c);
    void _draw_body(engine::Control& c);
    void _draw_waypoint(engine::Control& c);
    void _place_top_column();
    void _draw_build_label(engine::Control& c);
    void _place_status(const std::string& text);
    // The per-frame steps of `update`, in its order (each beside the piece it updates).
    void _update_overlays(double dt);
    void _update_bag_flash(double dt);
    void _update_margin_preview(double dt);
    void _count_frame(double dt);
    void _update_body_fades(const BodyReading& b, bool player_here, double dt);
    void _update_messages(double dt);
    void _update_state_line(const BodyReading& b, bool player_here);
    void _update_run_over(double dt);
    void _update_banner(double dt);
    void _update_day_lines();
    void _update_fps_line();
    void _update_hint(double dt);
    void _update_photo_hint(double dt);
    void _update_buttons();
    void _fit_round_label(engine::Button* b, const std::string& text, int authored);
    float _gauge_top() const;
    void _connect_survival();
};

}  // namespace game
