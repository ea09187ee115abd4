#pragma once
// PlanRun ("--plantest="): the escape-plan card as a phone player uses it, by synthetic taps: its
// three sizes and their taps, its place under the MAP button, folding by itself, popping out on a
// new step, the ACHIEVEMENTS tab with the live feats and the feat toast; and a handful of HUD
// behaviours round it: the HUD margin, the vibration on a blow, photo mode, the settings pause and
// the smallest text. Also that the props share their weathering materials. It takes no shots and
// is paused with the game.
#include "engine/core/math_types.h"
#include "game/runs/scenario_script.h"

namespace engine {
class Control;
}

namespace game {

class PlanRun : public ScenarioScript {
public:
    // "ICON", "CARD" or "OPEN".
    static const char* mode_name(int mode);
    // A point in the control's own space (its centre when none is given) in window pixels.
    engine::Vector2 _win(const engine::Control* c) const;
    engine::Vector2 _win(const engine::Control* c, engine::Vector2 local) const;
    // One phone tap at a window point: touch press, mouse press, touch release, mouse release.
    void _tap(engine::Vector2 window_px);

protected:
    void _update(double delta) override;

private:
    void _tap_card();
    void _last_checks();
};

}  // namespace game
