#pragma once
// SettingsPanel: every setting of the settings record (held by GameAudio), Play Games and the ad
// privacy choices, and during a run the progress screens, the main menu, photo mode and the
// first-run tips. Two instances: the HUD's (in_game, pauses the game while shown unless it was
// paused already) and the main menu's own (never pauses, no PROGRESS column). A change applies at
// once and is saved: buttons on the press, sliders at the end of a drag (Look, HUD margin and Text
// size on every step too). `refresh` rewrites every text and puts every slider at the current value
// without firing its change routine, so both instances agree after a change in either.
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/container.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "game/ui/language_watch.h"

namespace game {

class Hud;
class Main;
class GameAudio;

// The slider rules, as the panel applies them.
namespace settings_rules {
double look_speed_at(double position);   // 0.4 + 1.6 × position, to the nearest 0.05
int hud_margin_at(double position);      // 40 × position, whole px (steps of 2)
double text_scale_at(double position);   // 0.9 + 0.4 × position, to the nearest 0.05
int next_vibration(int level);           // Full → Light → Off → Full
// The language after `current` among "" (the phone's) followed by `offered`, wrapping; a current
// value not among them moves to "".
std::string next_language(const std::string& current, const std::vector<std::string>& offered);
}  // namespace settings_rules

class SettingsPanel : public engine::PanelContainer {
public:
    static constexpr engine::Color INKC{0.88f, 0.87f, 0.83f, 1.0f};
    // The privacy policy's address, a setting of the build (none: the button opens nothing).
#ifdef BF_PRIVACY_URL
    static constexpr const char* PRIVACY_URL = BF_PRIVACY_URL;
#else
    static constexpr const char* PRIVACY_URL = "";
#endif

    SettingsPanel();
    ~SettingsPanel() override;
    const char* get_class() const override { return "SettingsPanel"; }

    Hud* hud = nullptr;
    Main* main = nullptr;
    bool in_game = true;

    std::vector<std::pair<engine::Button*, int>> quality_opts;
    engine::Button* fps_toggle = nullptr;
    engine::HSlider* music_slider = nullptr;
    engine::HSlider* sfx_slider = nullptr;
    engine::Button* cap_btn = nullptr;
    engine::Button* res_btn = nullptr;
    engine::Button* safe_btn = nullptr;
    engine::Button* vib_btn = nullptr;
    engine::HSlider* look_slider = nullptr;
    engine::Label* look_label = nullptr;
    engine::HSlider* margin_slider = nullptr;
    engine::Label* margin_label = nullptr;
    engine::Button* lang_btn = nullptr;
    engine::HSlider* text_slider = nullptr;
    engine::Label* text_label = nullptr;
    engine::Button* inv_btn = nullptr;
    engine::Button* feel_btn = nullptr;
    engine::Button* follow_btn = nullptr;
    engine::Button* pg_btn = nullptr;
    engine::Button* privacy_btn = nullptr;
    // Shown only where they can do something: the games service's two pages while the service is
    // there, the privacy policy while the build names its address.
    engine::Button* leaderboards_btn = nullptr;
    engine::Button* achievements_btn = nullptr;
    engine::Button* policy_btn = nullptr;
    engine::Label* ad_status = nullptr;
    engine::Button* crash_btn = nullptr;  // debug builds only
    engine::Button* survivors_btn = nullptr;
    engine::Button* menu_btn = nullptr;
    engine::Button* photo_btn = nullptr;
    engine::ScrollContainer* scroll = nullptr;
    engine::HBoxContainer* body = nullptr;
    bool _paused_it = false;

    void refresh();
    void update(double dt);
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override { update(delta); }

private:
    bool _built = false;
    engine::Label* _save_note = nullptr;  // the saving note with the version, filled by refresh
    LanguageWatch _language;              // refresh again after a language switch
    GameAudio* _audio() const;
    void _save() const;
    void _pause_with_me();
    engine::Label* _caption(engine::Control& col, std::string_view text);
    engine::Button* _plain(engine::Control& parent, std::string_view text, engine::Color rim);
    engine::HSlider* _slider(engine::Control& parent, std::string_view label, double value, engine::Label** label_out,
                             std::function<void(double)> on_change, bool save_each_step);
    void _build();
    // Sized to its content and centred in its parent.
    void _place();
};

}  // namespace game
