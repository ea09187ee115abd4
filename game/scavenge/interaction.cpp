/*
 * Picks the one thing the action button offers. best_interaction goes through the grid cells
 * around the survivor, drops nodes that are hidden or out of reach, asks _action_for what each
 * remaining one offers, and keeps the nearest after two label offsets. _action_for decides by
 * kind, state, bag and tags, and hands some kinds to hooks kept in one table for the whole
 * process. The grid stores references by the cell they were in at the last rebuild, so a node that
 * moves stays in its old cell until the next.
 */
#include "game/scavenge/interaction.h"

#include <cmath>
#include <limits>
#include <map>

#include "engine/core/os.h"
#include "engine/scene/node_3d.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/run_records.h"
#include "game/frame/survival.h"
#include "game/scavenge/tags.h"
#include "game/survivor/player.h"

namespace game {

namespace {

// Created on first use, so hooks can be registered during static initialization, whatever order
// the source files are initialized in.
std::map<std::string, KindHooks>& hooks() {
    static std::map<std::string, KindHooks> table;
    return table;
}

constexpr float DEFAULT_RANGE = 1.6f;
constexpr float DEFAULT_HY = 0.3f;
constexpr float RAFT_REACH_BONUS = 0.6f;   // m added to every reach while rafting
constexpr float RAFT_MAX_ABOVE = 0.5f;     // m: higher aim points are out of a rafter's reach
constexpr float RAFT_LOOT_DEPTH = 1.2f;    // m below the water: too deep to grab from a raft
constexpr float SWITCH_OFF_BONUS = 1.2f;   // "SWITCH OFF" counts this much nearer
constexpr float ADD_PLANK_PENALTY = 2.5f;  // "ADD PLANK" counts this much farther
constexpr double FEED_BELOW = 0.4;         // of FIRE_FUEL: a fire this low takes a plank

// Rounds down so that negative coordinates get cells of the same width. The nine-cell search
// surely covers only one cell's width around the survivor, so a larger "range" tag does not
// guarantee an offer.
GridCell cell_of(const engine::Vector3& p) {
    return {int(std::floor(p.x / ScavengeFields::IGRID_CELL)), int(std::floor(p.z / ScavengeFields::IGRID_CELL))};
}

bool has(const Main& m, std::string_view id) { return m.survival && m.survival->count(id) > 0; }

std::string from_hook(Main& m, engine::Node3D& node, const Player& player, const std::string& kind) {
    const KindHooks* h = kind_hooks(kind);
    return h && h->offer ? h->offer(m, node, player) : std::string();
}

}  // namespace

// A second registration for the same kind replaces the first.
void register_kind_hooks(const std::string& kind, KindHooks h) { hooks()[kind] = std::move(h); }

// The pointer stays valid while other kinds are registered, but not past clear_kind_hooks.
const KindHooks* kind_hooks(const std::string& kind) {
    auto it = hooks().find(kind);
    return it == hooks().end() ? nullptr : &it->second;
}

void clear_kind_hooks() { hooks().clear(); }

void _rebuild_igrid(Main& m) {
    m._igrid.clear();
    m._igrid_ms = double(engine::OS::ticks_msec());
    // Counts the whole list, including entries skipped below, because best_interaction compares it
    // with the list's size. Counting only the placed nodes would force a rebuild on every call as
    // soon as one was skipped.
    m._igrid_n = int64_t(m.interactables.size());
    for (const auto& ref : m.interactables) {
        engine::Node3D* n = ref.get();
        if (!n || !n->is_inside_tree()) continue;
        m._igrid[cell_of(n->get_global_position())].push_back(ref);
    }
}

// Does not look at distance or visibility, apart from furniture, which must be visible; reach is
// the caller's job. Within a kind the order of the tests is the priority.
std::string _action_for(Main& m, engine::Node3D& node, const Player& p) {
    const std::string kind = tag_s(&node, "kind");
    const int s = p.state;
    const bool land = s == Player::LAND;
    const bool wet = s == Player::SWIM || s == Player::DIVE || s == Player::WADE;
    if (kind == "loot") {
        const double level = m.day ? m.day->level : 0.0;
        if (s == Player::RAFT && double(node.get_global_position().y) < level - RAFT_LOOT_DEPTH) return {};
        return "GRAB";
    }
    if (kind == "debris") return (s == Player::SWIM || s == Player::WADE || s == Player::RAFT) ? "GRAB" : "";
    if (kind == "scavenge") {
        if (tag_b(&node, "searched")) return {};
        if (s == Player::DIVE && !tag_b(&node, "dive_ok")) return {};
        if (Items::needs_axe(tag_s(&node, "prop"))) return has(m, "axe") ? "CHOP" : "";
        return "SEARCH";
    }
    if (kind == "furniture") return has(m, "axe") && node.is_visible() ? "CHOP" : "";
    if (kind == "firepit") {
        if (wet) return {};
        if (!tag_b(&node, "lit")) return "LIGHT FIRE";
        if (has(m, "pot_flood")) return "BOIL WATER";
        if (has(m, "raw_fish")) return "COOK";
        // A pit without a "fuel" tag counts as full and takes no plank.
        if (tag_f(&node, "fuel", FIRE_FUEL) < FEED_BELOW * FIRE_FUEL && has(m, "plank")) return "ADD PLANK";
        return {};
    }
    if (kind == "boiler") return !wet && tag_i(&node, "stock", 0) > 0 ? "COLLECT WATER" : "";
    if (kind == "stash") return land ? "STASH" : "";
    if (kind == "looter") return land || s == Player::WADE ? from_hook(m, node, p, kind) : "";
    if (kind == "rope") return land ? "CLIMB ROPE" : "";
    if (kind == "generator" || kind == "trap" || kind == "stranded" || kind == "cat") {
        return land ? from_hook(m, node, p, kind) : "";
    }
    if (kind == "landmark") return from_hook(m, node, p, kind);
    return {};
}

InteractionChoice best_interaction(Main& m, const Player& player) {
    if (!m.survival || m.survival->dead) return {};
    const engine::Vector3 chest = player.chest_pos();
    // The grid is rebuilt when it is too old or the list changed length. A node that only moved is
    // put in its new cell once the age limit passes.
    if (double(engine::OS::ticks_msec()) - m._igrid_ms > double(ScavengeFields::IGRID_STALE_MS) ||
        int64_t(m.interactables.size()) != m._igrid_n) {
        _rebuild_igrid(m);
    }
    const bool rafting = player.state == Player::RAFT;
    const GridCell c = cell_of(chest);
    InteractionChoice best;
    float best_d = std::numeric_limits<float>::infinity();
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dz = -1; dz <= 1; ++dz) {
            auto it = m._igrid.find({c.first + dx, c.second + dz});
            if (it == m._igrid.end()) continue;
            for (const auto& ref : it->second) {
                engine::Node3D* n = ref.get();
                // The grid can be a little old, so a node may have been freed, hidden or taken out
                // of the tree since.
                if (!n || !n->is_visible() || !n->is_inside_tree()) continue;
                const engine::Vector3 aim = n->get_global_position() + engine::Vector3(0.0f, float(tag_f(n, "hy", DEFAULT_HY)), 0.0f);
                float reach = float(tag_f(n, "range", DEFAULT_RANGE));
                float d = glm::length(aim - chest);
                if (rafting) {
                    // From a raft only the ground-plane distance counts, so height is limited by
                    // the check on points above the chest and, for loot, by the depth rule in
                    // _action_for.
                    d = glm::length(engine::Vector2(aim.x - chest.x, aim.z - chest.z));
                    reach += RAFT_REACH_BONUS;
                    if (aim.y > chest.y + RAFT_MAX_ABOVE) continue;
                }
                // Reach is tested on the true distance, before the offsets: a switch 2 m away with
                // a reach of 1.6 m is not offered, though it would count as 0.8 m.
                if (d > reach) continue;
                const std::string label = _action_for(m, *n, player);
                if (label.empty()) continue;
                if (label == "SWITCH OFF") d -= SWITCH_OFF_BONUS;
                if (label == "ADD PLANK") d += ADD_PLANK_PENALTY;
                // Strictly less, so a tie keeps the node met first: by cell, dx before dz, then by
                // order in the list.
                if (d < best_d) {
                    best_d = d;
                    best.action = label;
                    best.node = engine::NodeRef<engine::Node3D>(n);
                }
            }
        }
    }
    return best;
}

}  // namespace game
