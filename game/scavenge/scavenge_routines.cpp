/*
 * Connects scavenging to the rest of the game by filling three tables: the main node's routines
 * and builders, the build links, and the run save's hooks. The entries are thin adapters that drop
 * unused arguments or results and forward to the functions that do the work. Registration has to
 * run before anything calls through these tables, and again after the run save's hooks have been
 * cleared, as the save tests do.
 */
#include "game/scavenge/scavenge_routines.h"

#include "game/frame/main_node.h"
#include "game/frame/main_run_world.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/dive_block.h"
#include "game/scavenge/dive_signs.h"
#include "game/scavenge/drops.h"
#include "game/scavenge/fishing.h"
#include "game/scavenge/raft_spots.h"
#include "game/scavenge/reflections.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/scavenge/tags.h"
#include "game/survivor/player.h"
#include "game/threats/traps.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/torch.h"
#include "game/scavenge/world_reset.h"

namespace game {

// One object for the whole program, created on the first call with empty functions, so a caller
// has to test an entry before using it.
WaterFx& water_fx() {
    static WaterFx fx;
    return fx;
}

BuildLinks& build_links() {
    static BuildLinks links;
    return links;
}

void register_scavenge_routines() {
    Main::register_routine(MainRoutine::ResetWorld, [](Main& m, double) { _reset_world(m); });
    Main::register_routine(MainRoutine::UpdateStructures, [](Main& m, double delta) { _update_structures(m, delta); });
    Main::register_routine(MainRoutine::UpdateFishing, [](Main& m, double delta) { _update_fishing(m, delta); });
    // The run restart ends a cast silently and forgets the fish taken.
    Main::register_routine(MainRoutine::EndFishing, [](Main& m, double) {
        _end_fishing(m, "");
        m.fish_taken.clear();
    });
    Main::register_routine(MainRoutine::UpdateFloatingDrops, [](Main& m, double) { _update_floating_drops(m); });
    Main::register_routine(MainRoutine::UpdateTorch, [](Main& m, double delta) { _update_torch(m, delta); });
    Main::register_routine(MainRoutine::LightTorch, [](Main& m, double) { light_torch(m); });
    Main::register_routine(MainRoutine::FreeTorch, [](Main& m, double) { _free_torch(m); });
    Main::register_routine(MainRoutine::RemoveRaft, [](Main& m, double) { remove_raft(m); });
    Main::register_builder("_build_dive_block", [](Main& m, engine::Node*) {
        Main::BuildResult r;
        r.first = _build_dive_block(m);
        return r;
    });
    Main::register_builder("_build_reflections", [](Main& m, engine::Node*) {
        // The builder has no node to hand back; the probe is reached through the main node's own
        // reference.
        _build_reflections(m);
        return Main::BuildResult{};
    });
    Main::register_routine(MainRoutine::RecaptureReflections, [](Main& m, double) { recapture_reflections(m); });
    Main::register_routine(MainRoutine::SpawnLoot, [](Main& m, double) { _spawn_loot(m); });
    Main::register_routine(MainRoutine::DiveHint, [](Main& m, double) { _dive_hint(m); });
    BuildLinks& links = build_links();
    links.place_trap = [](Main& m, const std::string& id, const engine::Vector3& pos, float yaw) {
        // Without a traps object the request is dropped.
        if (m.traps) m.traps->place(id, pos, yaw);
    };
    links.raft_launch_spot = [](Main& m) { return _raft_launch_spot(m); };
    // The link returns nothing, so the new raft's pointer is dropped here; the main node's raft
    // reference still finds it.
    links.spawn_raft = [](Main& m, const engine::Vector3& pos, float yaw) { spawn_raft(m, pos, yaw); };
    RunSaveHooks& hooks = run_save_hooks();
    hooks.raft_state = [](const Main& m) { return raft_state(m); };
    // Unlike the build link of the same name, this one takes the saved record and goes through the
    // restore, which leaves things as they are when the position cannot be read.
    hooks.spawn_raft = [](Main& m, const engine::Dictionary& d) { restore_raft(m, d); };
    hooks.set_prop_present = [](Main& m, engine::Node3D* node, bool present) { set_prop_present(m, node, present); };
    hooks.set_camp_fire = [](Main& m, bool lit, double fuel) {
        engine::Node3D* pit = m.camp_pit.get();
        if (!pit) return;
        _set_fire(m, pit, lit);
        // Set after the fire is lit or put out, so the saved amount is the last one written.
        pit->set_meta("fuel", fuel);
    };
    hooks.spawn_loot = [](Main& m, const LootFind& f) {
        return _spawn_loot_node(m, f.item, f.count, f.pos, int(f.floor), f.bld.value_or(""));
    };
    // Rebuilds one saved structure by its kind and then puts its saved state back on it; a record
    // matching no branch places nothing.
    hooks.place_structure = [](Main& m, const StructRecord& r) {
        if (r.kind == "firepit") {
            engine::Node3D* root = _place_campfire(m, r.pos);
            for (const auto& ref : m.structures) {
                engine::Node3D* pit = ref.get();
                // The placing call returns the root, while the tags belong on the registered node
                // beneath it. Matching the parent picks out the new pit and leaves other
                // campfires' fuel alone.
                if (!pit || pit->get_parent() != root) continue;
                _set_fire(m, pit, r.lit);
                pit->set_meta("fuel", r.fuel);
            }
        } else if (r.kind == "boiler") {
            engine::Node3D* root = _place_boiler(m, r.pos);
            for (const auto& ref : m.structures) {
                // The same parent match as for the firepit: only the boiler just placed gets the
                // saved stock.
                if (ref.get() && ref.get()->get_parent() == root) ref.get()->set_meta("stock", r.stock);
            }
        } else if (r.is_bridge()) {
            place_bridge(m, bridge_from_record(r.spot), true);
        } else if (r.kind == "lean_to") {
            // A record without a yaw falls back to the way the survivor faces, and to 0 without a
            // survivor.
            _place_lean_to(m, r.pos, float(r.yaw.value_or(m.player ? double(m.player->facing) : 0.0)));
        }
    };
}

}  // namespace game
