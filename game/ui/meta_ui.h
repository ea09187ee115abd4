#pragma once
// MetaUI: the four screens between play and the meta progression, on the HUD's layer beside its
// root (so they ignore the safe-area inset and stay usable in the menu, where the root is hidden):
// the boon pick at nightfall with its "CHOOSE A BOON" button and the strip of boons owned this run,
// the run summary, the survivors screen and the revive offer. It keeps running while the tree is
// paused. The widget routines here (_lbl, _btn, _reward_btn, _panel ...) are shared by the four.
//
// Rewarded bonuses go through `show_rewarded` of Ads: "reroll" (new boon cards, once a day),
// "double" (double the run's Supplies, once a summary) and "revive" (once a run). Every grant
// routine checks its own state again, since a grant lands at the end of the frame it was asked in.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math_types.h"
#include "engine/ui/button.h"
#include "engine/ui/container.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"

namespace engine {
class Texture;
}

namespace game {

class Hud;
class Main;
class HudCanvas;
struct SurvivorDef;
class Meta;

// What a survivor card's button offers, tested in this order.
enum class SurvivorOffer { Soon, Playing, PlayAs, Unlock, TooDear };
SurvivorOffer survivor_offer(const SurvivorDef& def, const Meta& meta);
// The summary's line about the next survivor to unlock; empty when none is left.
std::string next_unlock_text(const Meta& meta);
// The whole seconds left on the revive countdown ("No thanks  (%d)"), taken up to the next second.
int revive_seconds_left(double counted);

class MetaUI : public engine::Control {
public:
    static constexpr engine::Color INKC{0.88f, 0.87f, 0.83f, 1.0f};
    static constexpr double REVIVE_WAIT = 12.0;
    static constexpr const char* SURVIVOR_PICTURES = "assets/ui/survivors/%s.png";

    MetaUI();
    ~MetaUI() override;
    const char* get_class() const override { return "MetaUI"; }

    Hud* hud = nullptr;
    Main* main = nullptr;

    // ---- Boon pick ----
    HudCanvas* owned_draw = nullptr;
    engine::Button* boon_btn = nullptr;
    engine::Control* boon_panel = nullptr;
    engine::VBoxContainer* boon_box = nullptr;
    engine::Label* boon_sub = nullptr;
    engine::HBoxContainer* boon_cards = nullptr;
    engine::Button* reroll_btn = nullptr;
    int reroll_day = -1;  // the day of the last reroll; one a day; -1 at every new run
    std::map<std::string, std::shared_ptr<engine::Texture>> portraits;

    // ---- Run summary ----
    engine::PanelContainer* summary_panel = nullptr;
    engine::VBoxContainer* summary_box = nullptr;
    engine::Label* summary_total_lbl = nullptr;
    engine::Label* summary_supplies_lbl = nullptr;
    engine::Button* double_btn = nullptr;
    bool summary_doubled = false;

    // ---- Survivors ----
    engine::PanelContainer* surv_panel = nullptr;
    engine::HBoxContainer* surv_row = nullptr;
    engine::Label* surv_supplies = nullptr;
    bool surv_back_to_summary = false;

    // ---- Revive offer ----
    engine::PanelContainer* revive_panel = nullptr;
    engine::Button* revive_btn = nullptr;
    engine::Button* revive_no = nullptr;
    double revive_t = 0.0;
    bool revive_open = false;  // the offer is up

    bool any_open() const;
    void open_boon_pick();
    void close_boon_pick();
    void show_summary();
    void open_survivors(bool from_summary = false, bool hold_pause = false);
    void close_survivors();
    // Redraws the survivors screen from the meta record (after Supplies or unlocks changed).
    void _refresh_survivors();
    void open_revive(const std::string& title = "");
    void close_revive();
    void hide_all();

    // Rewarded bonuses and what they grant.
    void _on_reroll();
    void _reroll_granted();
    void _on_double();
    void _double_granted();
    void _on_revive();
    void _revive_granted();
    void _revive_failed(const std::string& message);
    void _reward_failed(const std::string& message);

    // ---- Widget routines shared by the four screens ----
    std::unique_ptr<engine::Label> _lbl(std::string_view text, int size, engine::Color colour, bool wrap = false,
                                        engine::HAlign align = engine::HAlign::Left) const;
    std::unique_ptr<engine::Button> _btn(std::string_view text, float width, bool primary) const;
    std::unique_ptr<engine::Button> _reward_btn(std::string_view text, float width, bool primary);
    void _reward_label(engine::Button& b) const;
    engine::Rect2 _ad_pill_rect(const engine::Button& b) const;
    engine::PanelContainer* _panel(float width);
    engine::VBoxContainer* _margin(engine::Control& parent, int m = 22) const;
    std::unique_ptr<engine::Control> _icon_ctl(std::string_view id, float d, engine::Color colour, engine::Color ring) const;
    void _center(engine::Control* c) const;
    // The boon pick's box, the summary and the survivors screen centred at their content's size.
    void _place_screens();

    void update(double dt);
    void _ready() override;
    void _process(double delta) override { update(delta); }

private:
    bool _boon_built = false;
    bool _title_kept = false;
    float _title_off[4] = {0, 0, 0, 0};
    bool _surv_holds_pause = false;
    double _clock = 0.0;

    int _day() const;
    void _build_boon_pick();
    void _build_summary();
    void _build_survivors();
    void _build_revive();
    std::unique_ptr<engine::Control> _boon_card(const std::string& id);
    std::unique_ptr<engine::Control> _survivor_card(const SurvivorDef& def);
    void _after_pick();
    void _lift_title(float lift);
    void _place_revive();
    void _draw_owned(engine::Control& c);
    void _ask_reward(const std::string& placement, std::function<void()> grant,
                     std::function<void(const std::string&)> fail);
};

}  // namespace game
