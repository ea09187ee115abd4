#pragma once
// TrapRun ("--traptest="): the four looter traps against a walking looter. The craft wheel's TRAPS
// page and the build preview, what setting a trap costs, that the survivor never sets off its own
// trap, what each trap does to him (the tripwire throws him down, the nail board hurts and lames
// him, the snare holds him, the decoy draws him off the real stash), RESET TRAP and PICK UP, traps
// in the run save, on the map and taken by the flood, and the looter days. It keeps running under
// pausing screens and turns the automatic restart off.
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/frame/bag_slot.h"
#include "game/runs/scenario_script.h"

namespace game {

class TrapRun : public ScenarioScript {
protected:
    void _start() override;
    void _update(double delta) override;

private:
    // The point at fraction k of the looter's way from his ladder's top to the stash barrel, on the
    // camp roof; and that way's heading.
    engine::Vector3 _path(double k) const;
    float _path_yaw() const;
    // A looter at his ladder's top, walking in on day 3's evening (the day's raid counted as done).
    void _looter_walking();
    // The survivor swimming off the camp, out of every trap's and the looter's way.
    void _player_away();
    // Sets a trap and returns it (the last one listed).
    engine::Node3D* _set(const char* id, const engine::Vector3& at, float yaw);
    // The named trap's action, or "" when it is gone.
    std::string _action(engine::Node3D* trap) const;
    bool _armed(engine::Node3D* trap) const;
    void _remove(engine::NodeRef<engine::Node3D>& trap);
    void _pick_up_save_and_flood();
    // The camera's overview of a trap while the looter walks to it (none: back behind the survivor),
    // so the trap pictures show the trap and him.
    void _watch(engine::Node3D* trap);
    void _first_checks();
    engine::NodeRef<engine::Node3D> _trip, _nails, _snare, _decoy;
    std::vector<BagSlot> _stash;
};

}  // namespace game
