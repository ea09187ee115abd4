#include "game/scavenge/scavenge_routines.h"

#include "game/frame/main_node.h"
#include "game/frame/main_run_world.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/world_reset.h"

namespace game {

WaterFx& water_fx() {
    static WaterFx fx;
    return fx;
}

void register_scavenge_routines() {
    Main::register_routine("_reset_world", [](Main& m, double) { _reset_world(m); });
    RunSaveHooks& hooks = run_save_hooks();
    hooks.set_prop_present = [](Main& m, engine::Node3D* node, bool present) { set_prop_present(m, node, present); };
    hooks.set_camp_fire = [](Main& m, bool lit, double fuel) {
        engine::Node3D* pit = m.camp_pit.get();
        if (!pit) return;
        _set_fire(m, pit, lit);
        pit->set_meta("fuel", fuel);
    };
}

}  // namespace game
