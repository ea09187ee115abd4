/*
 * Reads the state of a run out of the main node for saving and puts it back when the run is
 * continued. Main::save_run and Main::load_run each build a short-lived RunSave that works through
 * this one object, both as the world and as the services for progress. Work such as spawning loot,
 * a raft or a structure goes through the functions in run_save_hooks(); where one is not set, the
 * method falls back to something simpler or does nothing. Town objects are found again by kind,
 * prop and spot, or by uid, never by pointer.
 */
#include "game/frame/main_run_world.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/record.h"
#include "engine/scene/node_3d.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/run_save.h"
#include "game/services/play_games.h"
#include "game/services/service_lookup.h"
#include "game/services/telemetry.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/landmarks.h"
#include "game/threats/live_wires.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/rescue_score.h"
#include "game/threats/threats.h"
#include "game/threats/traps.h"
#include "game/threats/world_events.h"
#include "game/ui/hud.h"

namespace game {

// One set of hooks for the process, created on the first call, so it exists however early a part
// asks for it. Callers get a reference and assign their functions straight into it.
RunSaveHooks& run_save_hooks() {
    static RunSaveHooks hooks;
    return hooks;
}

namespace {

constexpr double PI = 3.14159265358979323846;

constexpr float SAME_SPOT = 0.05f;  // m: a saved object's spot and this launch's, apart

// Used both when saving and when continuing, so the two sides agree on which objects count. A kind
// added here is at once written by used_entries() and accepted by mark_used().
bool saved_kind(const std::string& kind) { return kind == "debris" || kind == "furniture" || kind == "scavenge"; }

// Wash-up pieces and the supply crate come and go within a run: a continued run has none of them.
bool of_the_town(const Main& m, const engine::Node3D* n) { return !n->has_meta("washed") && n != m._supply.get(); }

std::string tag_text(const engine::Node* n, const char* name) {
    const engine::Variant v = n->get_meta(name);
    return v.is_string() ? v.as_string_ref() : std::string();
}

// An Int is accepted too, so a fuel tag set as the whole number 40 reads as 40.0. Any other type
// gives the default.
double tag_real(const engine::Node* n, const char* name, double def) {
    const engine::Variant v = n->get_meta(name);
    if (v.type() == engine::VariantType::Float) return v.as_float();
    if (v.type() == engine::VariantType::Int) return double(v.as_int());
    return def;
}

// Stricter than tag_real: a Float is not rounded, so a stock tag of 2.0 gives the default.
int64_t tag_int(const engine::Node* n, const char* name, int64_t def) {
    const engine::Variant v = n->get_meta(name);
    return v.type() == engine::VariantType::Int ? v.as_int() : def;
}

// "prop" wins over "pname". Saving and matching both ask here, so an object gets the same name
// each time.
std::string prop_of(const engine::Node* n) {
    const std::string prop = tag_text(n, "prop");
    return prop.empty() ? tag_text(n, "pname") : prop;
}

// Where a piece stands when the run starts: a drifting one's home, else where it is.
engine::Vector3 home_of(const engine::Node3D* n) {
    // Drifting moves the node, and its present position would not match the spot where the next
    // launch puts it.
    const engine::Variant home = n->get_meta("home");
    return home.is_vector3() ? home.as_vector3() : n->get_global_position();
}

}  // namespace

// ---- read when saving ----

bool MainRunWorld::run_live() const { return _m.run_over_t < 0.0 && !_m.in_menu; }
std::string MainRunWorld::run_survivor() const { return _m.run_survivor; }
std::vector<std::string> MainRunWorld::run_boons() const { return _m.run_boons; }
int64_t MainRunWorld::boon_day() const { return _m.boon_day; }
bool MainRunWorld::revive_used() const { return _m.revive_used; }
double MainRunWorld::run_clock() const { return _m.run_clock; }
std::vector<BagSlot> MainRunWorld::stash() const { return _m.stash_items; }
bool MainRunWorld::camp_pit_exists() const { return _m.camp_pit.get() != nullptr; }

bool MainRunWorld::camp_lit() const {
    const engine::Node3D* pit = _m.camp_pit.get();
    return pit && pit->get_meta("lit", false).as_bool();
}

// A camp without a pit, or a pit without a usable fuel tag, reads as FIRE_FUEL.
double MainRunWorld::camp_fuel() const {
    const engine::Node3D* pit = _m.camp_pit.get();
    return pit ? tag_real(pit, "fuel", FIRE_FUEL) : FIRE_FUEL;
}

std::vector<StructRecord> MainRunWorld::built_structures() const {
    std::vector<StructRecord> out;
    for (const auto& ref : _m.structures) {
        const engine::Node3D* n = ref.get();
        // The "built" tag is read from the parent, not from the listed node itself, so a node
        // without a parent is left out as well.
        if (!n || !n->get_parent() || !n->get_parent()->get_meta("built", false).as_bool()) continue;
        StructRecord r;
        r.kind = tag_text(n, "kind");
        // The kind has to be set before this question. A bridge is described by its spot
        // dictionary alone; everything else by position and tags.
        if (r.is_bridge()) {
            const engine::Variant spot = n->get_meta("spot");
            if (spot.is_dictionary()) r.spot = spot.as_dictionary();
        } else {
            r.pos = n->get_global_position();
            r.lit = n->get_meta("lit", false).as_bool();
            r.fuel = tag_real(n, "fuel", FIRE_FUEL);
            r.stock = tag_int(n, "stock", 0);
            r.yaw = tag_real(n, "yaw", 0.0);
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<LootFind> MainRunWorld::loose_loot() const {
    std::vector<LootFind> out;
    for (const auto& ref : _m.loot) {
        const engine::Node3D* n = ref.get();
        // The list holds references that can outlive their node; get() is null for those.
        if (!n) continue;
        LootFind f;
        f.item = tag_text(n, "item");
        f.count = int(tag_int(n, "count", 1));
        f.pos = n->get_global_position();
        f.floor = tag_int(n, "floor", 0);
        f.bld = tag_text(n, "bld");
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<UsedEntry> MainRunWorld::used_entries() const {
    std::vector<UsedEntry> out;
    const auto add = [&](const engine::Node3D* n, const std::string& kind, const engine::Vector3& at) {
        if (!n || !saved_kind(kind) || !of_the_town(_m, n)) return;
        const bool searched = n->get_meta("searched", false).as_bool();
        // A piece that is neither searched nor hidden is as the town made it, so it gets no entry.
        // A searched piece still in view is saved, and so is a hidden one that was never searched.
        if (!searched && n->is_visible()) return;
        // -1 stands for no uid; mark_used() never matches by a negative one.
        out.push_back({tag_int(n, "uid", -1), searched, n->is_visible(), kind, prop_of(n), at});
    };
    // A floated prop is named as it stood before the water lifted it (a searched one has left
    // the interactables).
    for (const Main::FloatedProp& f : _m.floated) add(f.node.get(), f.kind, f.xform.origin);
    // Pieces tagged "floated" are skipped here because the loop above has already added them, with
    // their spot before the flood. Without the check they could be listed twice, the second time
    // with another spot.
    for (const auto& ref : _m.interactables) {
        const engine::Node3D* n = ref.get();
        if (n && !n->has_meta("floated")) add(n, tag_text(n, "kind"), home_of(n));
    }
    return out;
}

std::map<int64_t, double> MainRunWorld::storm_at() const { return _m.threats ? _m.threats->storm_at : std::map<int64_t, double>{}; }
int64_t MainRunWorld::looters_driven() const { return _m.threats ? _m.threats->looters_driven : 0; }

// Without a hook the result is an empty dictionary.
engine::Dictionary MainRunWorld::raft_state() const {
    return run_save_hooks().raft_state ? run_save_hooks().raft_state(_m) : engine::Dictionary{};
}

engine::Vector3 MainRunWorld::player_pos() const { return _m.player ? _m.player->get_global_position() : engine::Vector3(0.0f); }
double MainRunWorld::player_facing() const { return _m.player ? _m.player->facing : 0.0; }

// The switch has no default, so a compiler that checks enum switches can point out a SavePart
// without a case. The return after it covers values outside the enum.
SaveComponent* MainRunWorld::component(SavePart part) {
    switch (part) {
    case SavePart::Events: return _m.events;
    case SavePart::Wires: return _m.wires;
    case SavePart::Traps: return _m.traps;
    case SavePart::Landmarks: return _m.landmarks;
    case SavePart::Plan: return _m.plan;
    case SavePart::Score: return _m.score;
    }
    return nullptr;
}

// ---- called when continuing ----

void MainRunWorld::mark_interaction_grid_stale() { _m._igrid_ms = -100000.0; }
void MainRunWorld::restart_run() { _m.restart_run(); }

void MainRunWorld::set_player_water_y(double y) {
    if (_m.player) _m.player->water_y = y;
}

void MainRunWorld::set_run_boons(const std::vector<std::string>& boons, int64_t boon_day) {
    _m.run_boons = boons;
    _m.boon_day = int(boon_day);
}

void MainRunWorld::apply_run_mods() { _m._apply_run_mods(); }
void MainRunWorld::set_stash(const std::vector<BagSlot>& slots) { _m.stash_items = slots; }

void MainRunWorld::set_storm_at(const std::map<int64_t, double>& storms) {
    if (_m.threats) _m.threats->storm_at = storms;
}

void MainRunWorld::set_looters_driven(int64_t n) {
    if (_m.threats) _m.threats->looters_driven = n;
}

void MainRunWorld::spawn_raft(const engine::Dictionary& raft) {
    if (run_save_hooks().spawn_raft) run_save_hooks().spawn_raft(_m, raft);
}

// A hook takes over the whole job. Without one, just the two tags are written, the same ones
// camp_lit() and camp_fuel() read; without a pit nothing happens.
void MainRunWorld::set_camp_fire(bool lit, double fuel) {
    if (run_save_hooks().set_camp_fire) {
        run_save_hooks().set_camp_fire(_m, lit, fuel);
        return;
    }
    if (engine::Node3D* pit = _m.camp_pit.get()) {
        pit->set_meta("lit", lit);
        pit->set_meta("fuel", fuel);
    }
}

void MainRunWorld::replace_loot(const std::vector<LootFind>& loot) {
    for (const auto& ref : _m.loot) {
        engine::Node3D* n = ref.get();
        if (!n) continue;
        // queue_free() deletes later, so the node would stay reachable through the interactables
        // for a while. It is taken out of that list first.
        std::erase_if(_m.interactables, [n](const engine::NodeRef<engine::Node3D>& r) { return r.get() == n; });
        n->queue_free();
    }
    _m.loot.clear();
    // The old finds are already gone at this point, so without a spawn hook the run goes on with
    // no loose loot.
    if (!run_save_hooks().spawn_loot) return;
    for (const LootFind& f : loot) {
        engine::Node3D* n = run_save_hooks().spawn_loot(_m, f);
        if (!n) continue;
        // Set after spawning, so the find lies exactly where it was saved, wherever the hook put
        // it.
        n->set_global_position(f.pos);
        if (f.bld) n->set_meta("bld", *f.bld);
    }
}

int64_t MainRunWorld::interactable_count() const { return int64_t(_m.interactables.size()); }

// The tag is written before the hook runs, so the hook already sees the new searched state.
// Without a hook, plain visibility does the job.
void MainRunWorld::_mark(engine::Node3D* node, bool searched, bool visible) {
    node->set_meta("searched", searched);
    if (run_save_hooks().set_prop_present) {
        run_save_hooks().set_prop_present(_m, node, visible);
    } else {
        node->set_visible(visible);
    }
}

// Looks for the live object a saved entry means. Same kind, prop and spot is the sure match and
// ends the search; same kind and prop with the same uid is kept as second choice. Returns false,
// with nothing changed, when neither turns up.
bool MainRunWorld::mark_used(const UsedEntry& u) {
    engine::Node3D* by_uid = nullptr;
    for (const auto& ref : _m.interactables) {
        engine::Node3D* n = ref.get();
        if (!n || !of_the_town(_m, n)) continue;
        const std::string kind = tag_text(n, "kind");
        if (!saved_kind(kind)) continue;  // never a find restored from the save, nor a structure
        const bool same_uid = u.uid >= 0 && tag_int(n, "uid", -1) == u.uid;
        // An entry without a kind can only be matched by its uid, so the first object carrying it
        // is taken and the spot is not looked at.
        if (u.kind.empty()) {
            if (!same_uid) continue;
            by_uid = n;
            break;
        }
        if (kind != u.kind || prop_of(n) != u.prop) continue;
        // SAME_SPOT allows for small differences: a crate 0.03 m from its saved spot matches here,
        // one 0.20 m away does not and can only be found by uid.
        if (glm::length(home_of(n) - u.at) <= SAME_SPOT) {
            _mark(n, u.searched, u.visible);
            return true;
        }
        // The search goes on after a uid match, because a later object may still stand on the
        // saved spot, and that one wins.
        if (same_uid && !by_uid) by_uid = n;  // placed elsewhere this launch (the rescue crates)
    }
    if (!by_uid) return false;
    _mark(by_uid, u.searched, u.visible);
    return true;
}

// The index means the same object only while the interactables stand in the order they had when it
// was taken. Indexes outside the list and nodes that are gone are ignored.
void MainRunWorld::mark_used_at(int64_t index, bool searched, bool visible) {
    if (index < 0 || index >= int64_t(_m.interactables.size())) return;
    if (engine::Node3D* n = _m.interactables[size_t(index)].get()) _mark(n, searched, visible);
}

void MainRunWorld::set_revive_used(bool used) { _m.revive_used = used; }
void MainRunWorld::set_run_clock(double seconds) { _m.run_clock = seconds; }

void MainRunWorld::place_structure(const StructRecord& record) {
    if (!run_save_hooks().place_structure) return;
    // Works on a copy, as the record is const and the yaw may have to be filled in. The facing is
    // the one the player has at this call, so a later place_player() does not turn the structure;
    // without a player it is 0.
    StructRecord r = record;
    if (!r.is_bridge() && !r.yaw) r.yaw = player_facing();  // an unsaved lean-to faces the survivor's way
    run_save_hooks().place_structure(_m, r);
}

void MainRunWorld::place_player(const engine::Vector3& pos, double facing) {
    if (Player* p = _m.player) {
        // The velocity is cleared along with the move, or the survivor would carry the old motion
        // into the new place.
        p->teleport(pos);
        p->facing = facing;
        p->velocity = engine::Vector3(0.0f);
    }
    // The camera's yaw is half a turn from the survivor's facing: facing 0 gives about 3.14. The
    // sum is not wrapped, so facing 3 gives about 6.14.
    if (_m.rig) _m.rig->yaw = facing + PI;
}

void MainRunWorld::show_resumed_banner(int day) {
    if (_m.hud) _m.hud->banner(engine::tr_format("DAY %d", {day}), engine::tr("Run resumed at dawn"));
}

// Runs two of the registered routines, props first and wash-up second. Neither is given the day,
// so the parameter stays unnamed.
void MainRunWorld::refloat_and_wash_up(int /*day*/) {
    _m._routine(MainRoutine::FloatFloodedProps);
    _m._routine(MainRoutine::WashUp);
}

// ---- progress ----

void MainRunWorld::event(std::string_view name, const engine::Dictionary& params) {
    // The service is looked up at each call; when the tree has none, the event is dropped and the
    // run goes on. The Play Games calls below work the same way.
    if (Telemetry* tel = service<Telemetry>(&_m)) tel->event(std::string(name), params);
}

void MainRunWorld::check_meta(const Meta& meta) {
    if (PlayGames* pg = service<PlayGames>(&_m)) pg->check_meta(meta);
}

void MainRunWorld::check_days(int days_survived) {
    if (PlayGames* pg = service<PlayGames>(&_m)) pg->check_days(days_survived);
}

void MainRunWorld::request_save() {
    if (PlayGames* pg = service<PlayGames>(&_m)) pg->request_save();
}

// ---- the main node's two calls ----

namespace {
// Fills a RunSave with borrowed pointers into the main node, so it must not outlive that node.
// Building it anew for each call means it holds the current day, survival and town version, not
// those of an earlier moment.
RunSave run_save_of(Main& m, MainRunWorld& world) {
    RunSave rs;
    rs.day_cycle = m.day;
    rs.survival = m.survival;
    rs.meta = &m.meta;
    rs.world = &world;
    rs.services = &world;
    rs.town_version = m.town_version;
    return rs;
}
}  // namespace

// Both calls dereference _run_world without a check, so it has to exist before a run is saved or
// loaded.
void Main::save_run() { run_save_of(*this, *_run_world).save_run(); }
bool Main::load_run() { return run_save_of(*this, *_run_world).load_run(); }

}  // namespace game
