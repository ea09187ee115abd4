// The plan card on the HUD: made with the widgets, shown while nothing covers it.
#include "game/ui/hud.h"

#include "game/frame/main_node.h"
#include "game/ui/hud_parts.h"
#include "game/ui/plan_card.h"

namespace game {

using namespace hud_parts;

namespace {

// Runs while the game is paused. The boon pick, the map and the in-run settings pause the game as
// they open, which stops the HUD's own update before its plan-card step could hide the card, so the
// card would stay drawn under them; this hides it at once (showing it again is left to the HUD's
// update, once the game runs).
class PlanCardGate : public engine::Node {
public:
    Hud* hud = nullptr;
    PlanCardGate() {
        set_name("PlanCardGate");
        set_process_mode(engine::ProcessMode::Always);
    }
    const char* get_class() const override { return "PlanCardGate"; }
    void _process(double) override {
        if (hud) hud->_hide_covered_plan_card();
    }
};

}  // namespace

void Hud::_build_plan_card() {
    if (plan_card || !root) return;
    auto card = std::make_unique<PlanCard>();
    card->hud = this;
    plan_card = root->add_child(std::move(card));
    plan_card->hide();
    auto gate = std::make_unique<PlanCardGate>();
    gate->hud = this;
    add_child(std::move(gate));
}

bool Hud::_plan_card_wanted() const {
    return main && main->plan && !summary_on && !any_panel_open() && !main->in_menu && !main->map_on;
}

void Hud::_hide_covered_plan_card() {
    if (plan_card && plan_card->is_visible() && !_plan_card_wanted()) plan_card->hide();
}

void Hud::_update_plan_card() {
    if (!plan_card) return;
    const bool shown = _plan_card_wanted();
    plan_card->set_visible(shown);
    if (shown) plan_card->refresh(main->plan->steps());
}

}  // namespace game
