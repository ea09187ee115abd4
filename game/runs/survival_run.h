#pragma once
// SurvivalRun ("--survivetest="): a first day of survival at the camp, piece by piece: the needs
// drain, the starting kit, searching the camp pallet and a jerrycan, the camp fire lit and rested
// by, crafting tools and a flare, a rain collector and a lean-to, no building while swimming,
// floodwater, rain water, cooking and eating, spear fishing, chopping furniture, grabbing debris,
// the flooded camp, death by thirst and the new run. It keeps running while the game is paused (it
// opens the settings panel).
#include <string>

#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/runs/scenario_script.h"

namespace game {

class SurvivalRun : public ScenarioScript {
public:
    static inline const engine::Vector3 CAMP{-3.6f, 13.1f, 3.4f};  // the camp fire's place

    // Presses the main button when it offers `label`, and finishes a timed act in this frame.
    bool _ctx_do(const std::string& label);
    int _slot_of(const std::string& id) const;
    void _put(const engine::Vector3& at, float facing = 0.0f);
    int structure_count() const;
    // The first interactable of a kind that is visible (and above `min_y`), or null.
    engine::Node3D* first_interactable(const char* kind, float min_y) const;

protected:
    void _start() override;
    void _update(double delta) override;

private:
    void _done();  // the step's line, then the next step
    void _fishing_step();
    engine::NodeRef<engine::Node3D> _debris;
};

}  // namespace game
