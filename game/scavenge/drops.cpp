/*
 * Puts pickups into the world and moves items between the bag, the ground and the stash. Scattered
 * loot, bag drops and piles all go through _spawn_loot_node, which builds, registers and lists the
 * node; drops on water also join m.floating_drops, which _update_floating_drops moves with the
 * surface. Stash moves take whole slots through put_whole, and the source slot is removed only
 * after the target has accepted it. The main node owns the pickups, while the lists hold
 * references that can become empty.
 */
#include "game/scavenge/drops.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_space.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/scene/node_3d.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/city/props.h"
#include "game/scavenge/dive_block.h"
#include "game/scavenge/registry.h"
#include "game/scavenge/tags.h"
#include "game/survivor/player.h"
#include "game/ui/hud.h"

namespace game {

namespace {

constexpr const char* UNSTEALABLE[] = {"radio_set", "radio", "battery", "flare_kit", "flare_pistol",
                                       "igniter",   "igniter_wet", "flare", "dry_bag"};
constexpr float DROP_AHEAD = 0.7f;       // m ahead of the survivor's drawn facing
constexpr float FLOAT_BELOW = 0.05f;     // m below the surface
constexpr float WADE_FLOAT_DEPTH = 0.3f; // feet this far under: the drop floats
constexpr float ON_GROUND = 0.02f;       // m above the hit
constexpr float GLINT_SIZE = 0.55f;      // m, a pickup's glint ...
constexpr float GLINT_UP = 0.45f;        // ... this far above its point

// Leaves out the player's own body, since drop rays start above the feet and could strike it.
// Without a physics space the result is no hit, and the callers then use their fallback point.
engine::RayHit ray(const Main& m, const engine::Vector3& from, const engine::Vector3& to) {
    const engine::PhysicsSpace* space = engine::PhysicsSpace::of(&m);
    if (!space && m.player) space = engine::PhysicsSpace::of(m.player);
    if (!space) return {};
    engine::QueryFilter filter;
    if (m.player) filter.self = m.player->get_body_id();
    return space->world.intersect_ray(from, to, filter);
}

void set_visible_to(engine::Node3D* n, float end) {
    n->for_each_descendant<engine::GeometryInstance3D>([end](engine::GeometryInstance3D* g) { g->visibility_range.end = end; });
}

}  // namespace

bool is_unstealable(const std::string& item) {
    return std::find(std::begin(UNSTEALABLE), std::end(UNSTEALABLE), item) != std::end(UNSTEALABLE);
}

engine::Node3D* _spawn_loot_node(Main& m, const std::string& item, int count, const engine::Vector3& pos, int floor,
                                 const std::string& bld, engine::Rng* gen) {
    // A caller's generator keeps its draws apart from the shared one, which serves when none is
    // given.
    engine::Rng& rng = gen ? *gen : m.scav_rng;
    auto node = std::make_unique<engine::Node3D>("Loot");
    node->set_position(pos);
    node->set_meta("floor", int64_t(floor));
    engine::Node3D* n = m.add_child(std::move(node));
    // The item's own prop, or a small model of it, turned at random and brought to about half a metre.
    const float yaw = float(rng.randf_range(0.0, 6.283));
    const ItemDef* def = Items::find(item);
    engine::Node3D* model = nullptr;
    if (def && !def->prop.empty()) {
        model = prop(m, std::string(def->prop), engine::Vector3(0.0f), yaw, 1.0f, n);
    } else {
        model = _item_model(m, item, n);
        model->set_rotation({0.0f, yaw, 0.0f});
    }
    if (model) {
        const engine::AABB box = _visual_aabb(model);
        const float largest = std::max({box.size.x, box.size.y, box.size.z});
        // The size is measured at scale 1, so the new scale can simply replace the old: a 2 m
        // model gets 0.25.
        if (largest > 0.01f) model->set_scale(engine::Vector3(loot_model_scale(largest)));
    }
    if (m.glint_mat) _add_glint(m, n, GLINT_SIZE, {0.0f, GLINT_UP, 0.0f});
    // Has to follow the model and the glint, because it reaches only descendants that already
    // exist.
    set_visible_to(n, LOOT_VISIBLE);
    engine::Dictionary data;
    data.set("item", item);
    // A count of zero or less still makes a pickup of one.
    data.set("count", int64_t(std::max(1, count)));
    data.set("floor", int64_t(floor));
    if (!bld.empty()) data.set("bld", bld);
    data.set("range", 1.45);
    data.set("hy", 0.2);
    _register(m, n, "loot", data);
    m.loot.emplace_back(n);
    return n;
}

std::string drop_from_bag(Main& m, int i) {
    if (!m.survival || i < 0 || i >= int(m.survival->bag.size())) return {};
    // A copy, because drop_slot changes the bag while the id, count and wear are still needed
    // below.
    const BagSlot slot = m.survival->bag[size_t(i)];
    m.survival->drop_slot(i);
    engine::Vector3 at = m.player ? m.player->get_global_position() : engine::Vector3(0.0f);
    const float yaw = m.player ? m.player->vis_yaw : 0.0f;
    const engine::Vector3 p = at + engine::Vector3(std::sin(yaw), 0.0f, std::cos(yaw)) * DROP_AHEAD;
    const double surface = m.day ? m.day->surface() : 0.0;
    const int s = m.player ? m.player->state : Player::LAND;
    // A wader's drop floats only in deeper water: with the surface at 0, feet at -0.4 let it float
    // and feet at -0.2 let it lie on the ground.
    const bool afloat = s == Player::SWIM || s == Player::DIVE || s == Player::RAFT ||
                        (s == Player::WADE && double(at.y) < surface - WADE_FLOAT_DEPTH);
    engine::Node3D* n = nullptr;
    if (afloat) {
        n = _spawn_loot_node(m, slot.id, slot.n, {p.x, float(surface) - FLOAT_BELOW, p.z}, DROP_FLOOR);
        n->set_meta("float", true);
        m.floating_drops.emplace_back(n);
    } else {
        const engine::RayHit hit = ray(m, p + engine::Vector3(0.0f, 1.2f, 0.0f), p - engine::Vector3(0.0f, 2.5f, 0.0f));
        // With no ground found ahead, for instance past a high edge, the item lands at the
        // survivor's own feet.
        const engine::Vector3 ground = hit.hit ? hit.position : at;
        n = _spawn_loot_node(m, slot.id, slot.n, ground + engine::Vector3(0.0f, ON_GROUND, 0.0f), DROP_FLOOR);
    }
    n->set_meta("dropped", true);
    if (slot.dur > 0) n->set_meta("dur", int64_t(slot.dur));
    // Replaces the viewing distance that _spawn_loot_node set for ordinary loot.
    set_visible_to(n, DROP_VISIBLE);
    return engine::tr_format("Dropped %s", {Items::lower_name_of(slot.id)});
}

engine::Node3D* drop_pile(Main& m, const std::string& item, int count, const engine::Vector3& point) {
    const engine::RayHit hit = ray(m, point + engine::Vector3(0.0f, 1.5f, 0.0f), point - engine::Vector3(0.0f, 3.0f, 0.0f));
    // Without a hit the given point is used as it is, with no lift.
    return _spawn_loot_node(m, item, count, hit.hit ? hit.position + engine::Vector3(0.0f, ON_GROUND, 0.0f) : point, DROP_FLOOR);
}

void _update_floating_drops(Main& m) {
    // Drops picked up or freed leave empty references; they go first, as the loop below uses each
    // node unchecked.
    std::erase_if(m.floating_drops, [](const engine::NodeRef<engine::Node3D>& r) { return !r.get(); });
    const double surface = m.day ? m.day->surface() : 0.0;
    for (const auto& ref : m.floating_drops) {
        engine::Node3D* n = ref.get();
        // A fixed phase per node in [0, 6.28) from its registration number.
        const double phase = std::fmod(double(tag_i(n, "uid", 0)) * 2.39996, 6.28);
        engine::Vector3 p = n->get_global_position();
        // Computed from the surface each time, so nothing drifts and the drop follows a rising or
        // falling level. It bobs between 0.09 and 0.01 m below the surface.
        p.y = float(surface - FLOAT_BELOW + 0.04 * std::sin(1.3 * m.t + phase));
        n->set_global_position(p);
        n->set_rotation({0.0f, n->get_rotation().y, float(0.08 * std::sin(0.9 * m.t + phase))});
    }
}

namespace {

// Puts a whole slot into `into`: onto a slot of the same stacking item that takes it all, else into
// a new slot while fewer than `max_slots` are in use. False when it does not go in.
bool put_whole(const BagSlot& slot, std::vector<BagSlot>& into, int max_slots) {
    const ItemDef* def = Items::find(slot.id);
    const int stack = def ? def->stack : 1;
    // A slot is never split: with a stack of 5, adding 2 to a slot of 4 does not merge and needs a
    // new slot. An unknown item counts as stack 1 and never merges.
    auto merge = std::find_if(into.begin(), into.end(),
                              [&](const BagSlot& s) { return stack > 1 && s.id == slot.id && s.n + slot.n <= stack; });
    if (merge != into.end()) {
        merge->n += slot.n;
        return true;
    }
    // Checked after merging, so a full container still takes what fits onto an existing stack.
    if (int(into.size()) >= max_slots) return false;
    into.push_back(slot);
    return true;
}

}  // namespace

bool stash_put(Main& m, int i) {
    if (!m.survival || i < 0 || i >= int(m.survival->bag.size())) return false;
    if (!put_whole(m.survival->bag[size_t(i)], m.stash_items, Main::STASH_SLOTS)) return false;
    m.survival->drop_slot(i);
    return true;
}

bool stash_get(Main& m, int i) {
    if (!m.survival || i < 0 || i >= int(m.stash_items.size())) return false;
    if (!put_whole(m.stash_items[size_t(i)], m.survival->bag, m.survival->slots)) return false;
    // The bag was changed directly by put_whole, so its signal is emitted here by hand.
    m.stash_items.erase(m.stash_items.begin() + i);
    m.survival->changed.emit();
    return true;
}

bool stash_has_loot(const Main& m) {
    return std::any_of(m.stash_items.begin(), m.stash_items.end(), [](const BagSlot& s) { return !is_unstealable(s.id); });
}

// Takes up to `k` random slots, each with its whole count, and returns what was taken. Items on
// the unstealable list stay, so the result can be shorter than `k` or empty.
std::vector<std::pair<std::string, int>> stash_take_random(Main& m, int k) {
    std::vector<std::pair<std::string, int>> out;
    for (int n = 0; n < k; ++n) {
        // Rebuilt every round, since erasing a slot shifts the positions of those after it.
        std::vector<size_t> open;
        for (size_t i = 0; i < m.stash_items.size(); ++i) {
            if (!is_unstealable(m.stash_items[i].id)) open.push_back(i);
        }
        if (open.empty()) break;
        // `open` holds positions in the stash, so the draw is among stealable slots but the result
        // indexes the full list.
        const size_t pick = open[size_t(m.scav_rng.randi()) % open.size()];
        out.emplace_back(m.stash_items[pick].id, m.stash_items[pick].n);
        m.stash_items.erase(m.stash_items.begin() + long(pick));
    }
    if (m.hud) m.hud->refresh_stash();
    return out;
}

}  // namespace game
