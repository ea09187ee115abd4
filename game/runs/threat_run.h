#pragma once
// ThreatRun ("--threattest="): the threats of the middle and the end of a run. A storm (sky, waves,
// wind, lightning) that puts out an exposed campfire but not one under a lean-to; a looter who
// raids the unguarded stash and one who fights a guarding survivor until two axe blows drive him
// off; the rescue helicopter called down by a flare from the landing zone and boarded by its rope
// ladder; and, in the next run, the helicopter leaving without a flare. Automatic restart stays on.
#include "engine/core/math_types.h"
#include "game/runs/scenario_script.h"

namespace game {

class ThreatRun : public ScenarioScript {
protected:
    void _start() override;
    void _update(double delta) override;

private:
    // Places the survivor (position, no velocity) and sets its facing.
    void _put(const engine::Vector3& at, float facing = 0.0f);
    void _set_up(double delta);
    void _storm(double delta);
    void _raid();
    void _fight(double delta);
    void _rescue(double delta);
    void _missed();
    // The camera looks from `from` towards `to`.
    void _look(const engine::Vector3& from, const engine::Vector3& to);
    // Loot pickups still in the world.
    int _loot_count() const;
    engine::Vector3 _swim0{0.0f};
    engine::Vector3 _hold{0.0f};
};

}  // namespace game
