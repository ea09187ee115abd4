/*
 * Makes recipes into bag items, structures, traps or the raft. `craft` finds the place by itself,
 * through `_build_spot` or the launch hook, while `place_built` takes the point and yaw it is
 * handed. Both then run the same sequence: `pay`, the journal note, the node if there is one to
 * place, and the toast with the note at its end. No path gives a cost back, so a new test belongs
 * before `pay`.
 */
#include "game/scavenge/crafting.h"

#include <cmath>
#include <limits>

#include "engine/physics/physics_space.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/scavenge/structures.h"
#include "game/survivor/player.h"
#include "game/ui/hud.h"

namespace game {

namespace {

constexpr float AHEAD = 1.5f;          // m: the spot ahead of the survivor
constexpr float DRY_ABOVE = 0.3f;      // m above the water the survivor must stand
constexpr float LEVEL_WITHIN = 0.35f;  // m: the spot's floor within this of the feet
constexpr float ROOM = 1.4f;           // m clear of every built structure

void toast(Main& m, const std::string& text) {
    if (m.hud && !text.empty()) m.hud->toast(text);
}

bool is_trap(const RecipeDef& r) { return r.cat == "trap"; }

// Called after the raft has been spawned, so the wording follows the survivor's state at that
// moment; with no player it falls to the second text.
std::string raft_text(const Main& m) {
    return m.player && m.player->state == Player::LAND ? engine::tr("Raft lowered into the water below: JUMP IN and BOARD it")
                                                       : engine::tr("Raft lashed together: BOARD it");
}

bool pay(Main& m, const RecipeDef& r) {
    if (!m.survival->craft(r)) return false;
    m._craft_sound(std::string(r.id));
    return true;
}

// Ids are matched one by one and the callers have paid by now: a new placed recipe needs its own
// line here, or nothing would appear.
void build(Main& m, const std::string& id, const engine::Vector3& at, float yaw) {
    if (id == "campfire") _place_campfire(m, at);
    if (id == "boiler") _place_boiler(m, at);
    if (id == "lean_to") _place_lean_to(m, at, yaw);
}

}  // namespace

const RecipeDef* _recipe(const std::string& id) { return Items::find_recipe(id); }

engine::Vector3 _build_spot(Main& m) {
    const engine::Vector3 none(std::numeric_limits<float>::infinity());
    Player* p = m.player;
    if (!p || p->state != Player::LAND) return none;
    const engine::Vector3 feet = p->get_global_position();
    if (m.day && double(feet.y) < m.day->level + DRY_ABOVE) return none;
    // Facing 0 looks along +z and a quarter turn along +x, so the spot lies 1.5 m that way at foot
    // height.
    const engine::Vector3 spot = feet + engine::Vector3(std::sin(p->facing), 0.0f, std::cos(p->facing)) * AHEAD;
    const engine::PhysicsSpace* space = engine::PhysicsSpace::of(p);
    if (!space) return none;
    engine::QueryFilter filter;
    filter.self = p->get_body_id();
    const engine::Vector3 up1(0.0f, 1.0f, 0.0f);
    // Cast 1 m above the feet, this ray refuses a spot behind a wall; the filter leaves out the
    // survivor's own body.
    if (space->world.intersect_ray(feet + up1, spot + up1, filter).hit) return none;
    // With feet at y 10 the ray runs from 11.2 down to 9: a floor at 9.75 passes, while one at 9.6
    // is hit but lies 0.4 off and is refused.
    const engine::RayHit floor = space->world.intersect_ray(spot + engine::Vector3(0.0f, 1.2f, 0.0f), spot - up1, filter);
    if (!floor.hit || std::abs(floor.position.y - feet.y) > LEVEL_WITHIN) return none;
    for (const auto& ref : m.structures) {
        const engine::Node3D* n = ref.get();
        if (n && glm::length(n->get_global_position() - floor.position) < ROOM) return none;
    }
    return floor.position;
}

void craft(Main& m, const std::string& id) {
    const RecipeDef* r = _recipe(id);
    // Traps are set through build mode; given here they are refused before anything is paid.
    if (!r || !m.survival || is_trap(*r)) return;
    if (!m.survival->can_craft(*r)) {
        toast(m, m.survival->missing_text(*r));
        return;
    }
    const std::string name = engine::tr(r->name);
    if (id == "raft") {
        if (m.raft.get()) {
            toast(m, engine::tr("You already have a raft (it's where you left it)"));
            return;
        }
        // The launch spot is settled before paying; an unset hook gives no spot and ends in the
        // same refusal.
        const std::optional<LaunchSpot> spot = build_links().raft_launch_spot ? build_links().raft_launch_spot(m) : std::nullopt;
        if (!spot) {
            toast(m, engine::tr("Launch a raft from a roof edge over open water, or while you're in the water"));
            return;
        }
        if (!pay(m, *r)) return;
        const std::string note = m._journal(id);
        if (build_links().spawn_raft) build_links().spawn_raft(m, spot->pos, spot->yaw);
        toast(m, raft_text(m) + note);
        return;
    }
    if (r->place) {
        const engine::Vector3 at = _build_spot(m);
        // Testing x is enough, since a failed `_build_spot` sets its three components to infinity.
        if (!std::isfinite(at.x)) {
            toast(m, engine::tr("Build it on a dry roof, with space in front of you"));
            return;
        }
        if (!pay(m, *r)) return;
        const std::string note = m._journal(id);
        build(m, id, at, m.player ? m.player->facing : 0.0f);
        toast(m, engine::tr_format("Built: %s", {name}) + note);
        return;
    }
    if (!pay(m, *r)) return;
    const std::string note = m._journal(id);
    toast(m, engine::tr_format("Crafted: %s", {name}) + note);
    if (id == "radio" && build_links().radio_built) build_links().radio_built(m);
}

// The point is taken as given, with no test of ground, water or clearance, so choosing it is the
// caller's part; missing materials end the call without a toast.
void place_built(Main& m, const std::string& id, const engine::Vector3& point, float yaw) {
    const RecipeDef* r = _recipe(id);
    if (!r || !m.survival || !m.survival->can_craft(*r)) return;
    if (!pay(m, *r)) return;
    const std::string note = m._journal(id);
    const std::string name = engine::tr(r->name);
    if (is_trap(*r)) {
        if (build_links().place_trap) build_links().place_trap(m, id, point, yaw);
        toast(m, engine::tr_format("Set: %s", {name}) + note);
        return;
    }
    if (id == "raft") {
        if (build_links().spawn_raft) build_links().spawn_raft(m, point, yaw);
        toast(m, raft_text(m) + note);
        return;
    }
    build(m, id, point, yaw);
    toast(m, engine::tr_format("Built: %s", {name}) + note);
}

}  // namespace game
