/*
 * Chooses the label of the second action button, carries it out, and runs a rod cast over time.
 * alt_action_for turns the survivor's state, bag and surroundings into a label, and alt_interact
 * matches that same string, so the two must agree on the exact spelling. A cast lives in
 * m.fishing: CAST fills it, _update_fishing takes it from waiting to biting, and each way it ends
 * goes through _end_fishing. Spear and rod share the cooldown m.fish_cool and the catch counts in
 * m.fish_taken, which lower the odds of the one and lengthen the wait of the other.
 */
#include "game/scavenge/fishing.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/node_3d.h"
#include "engine/ui/translation.h"
#include "game/city/ladders.h"
#include "game/city/mesh_kit.h"
#include "game/city/sleep.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/build_mode.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/scavenge_hooks.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/survivor/player.h"
#include "game/ui/hud.h"

namespace game {

namespace {

bool has(const Main& m, std::string_view id) { return m.survival && m.survival->count(id) > 0; }

bool in_water(const Player& p) { return p.state == Player::SWIM || p.state == Player::WADE || p.state == Player::RAFT; }

// The point `d` metres along the facing, at the height the caller gives. Facing 0 looks toward +z
// and pi toward -z, so 4.5 m at pi from the origin gives z = -4.5.
engine::Vector3 ahead(const Player& p, float d, double y) {
    const engine::Vector3 at = p.get_global_position();
    return {at.x + std::sin(p.facing) * d, float(y), at.z + std::cos(p.facing) * d};
}

void play_at(Main& m, const char* id, const engine::Vector3& at, double db, double reach = 40.0) {
    if (GameAudio* a = service<GameAudio>(&m)) a->play_at(id, at, db, reach);
}

}  // namespace

// Rounds down instead of toward zero: x = -0.5 belongs to cell -1. A plain int cast would put it
// in cell 0 and make the cells at the origin twice as wide.
GridCell _fish_cell(const engine::Vector3& at) {
    return {int(std::floor(at.x / ScavengeFields::FISH_CELL)), int(std::floor(at.z / ScavengeFields::FISH_CELL))};
}

// A cell with no entry has its full stock of 1. Three catches leave 0.4; a fourth would give 0.2,
// which the floor raises to 0.25.
double _fish_stock(const Main& m, const engine::Vector3& at) {
    auto it = m.fish_taken.find(_fish_cell(at));
    const int caught = it == m.fish_taken.end() ? 0 : it->second;
    return std::max(FISH_STOCK_FLOOR, 1.0 - 0.2 * caught);
}

void _fish_caught(Main& m, const engine::Vector3& at) { ++m.fish_taken[_fish_cell(at)]; }

// The first roof whose height and outline fit the survivor decides the answer. Its height must lie
// within 1.5 m of the feet, and it may be at most 0.5 m under the water level.
bool _near_roof_edge(Main& m, const Player& p) {
    const engine::Vector3 at = p.get_global_position();
    const double level = m.day ? m.day->level : 0.0;
    for (const RoofRow& r : _roof_list(m)) {
        if (std::abs(r.h + 0.1f - at.y) > 1.5f) continue;
        const GroundRect& g = r.rect;
        if (at.x < g.x - 0.2f || at.x > g.x + g.w + 0.2f || at.z < g.z - 0.2f || at.z > g.z + g.d + 0.2f) continue;
        // Distance to the nearest of the four edges. It goes down to -0.2 for a survivor just
        // outside the outline, which still counts as near; 5 m from every edge is too far in.
        const float side = std::min({at.x - g.x, g.x + g.w - at.x, at.z - g.z, g.z + g.d - at.z});
        return side < 1.8f && double(r.h) > level - 0.5;
    }
    return false;
}

// Builds rod, line and float under one holder node, which _end_fishing later frees. Keep the order
// rod, line, float: _update_fishing finds the float as the holder's third child.
engine::Node3D* _cast_line(Main& m, const Player& p, const engine::Vector3& bob) {
    auto holder = std::make_unique<engine::Node3D>("FishingLine");
    engine::Node3D* line = m.add_child(std::move(holder));
    const engine::Vector3 feet = p.get_global_position();
    const engine::Vector3 hand = feet + engine::Vector3(0.0f, 1.3f, 0.0f);
    engine::Vector3 flat = bob - hand;
    flat.y = 0.0f;
    // A float straight above or below the hand leaves no horizontal direction, and normalizing a
    // zero vector would give NaN, so +z stands in.
    const engine::Vector3 dir = glm::length(flat) > 1e-4f ? glm::normalize(flat) : engine::Vector3(0.0f, 0.0f, 1.0f);
    const engine::Vector3 tip = hand + dir * 1.9f + engine::Vector3(0.0f, 0.9f, 0.0f);
    // The box gets its length along z and is then turned to look from its middle toward `b`, so it
    // spans both points. The 1e-3 minimum keeps it from becoming flat when they coincide.
    const auto stick = [&](const engine::Vector3& a, const engine::Vector3& b, float thick, const engine::Color& c) {
        const float len = glm::length(b - a);
        engine::MeshInstance3D* s = box(m, {thick, thick, std::max(len, 1e-3f)}, (a + b) * 0.5f, _flat(m, c), false, line, false);
        s->set_global_transform(engine::looking_at(engine::Transform3D(engine::Basis(1.0f), (a + b) * 0.5f), b));
    };
    stick(hand, tip, 0.02f, {0.15f, 0.13f, 0.12f, 1.0f});
    stick(tip, bob, 0.004f, {0.85f, 0.85f, 0.8f, 1.0f});
    cyl(m, 0.04f, 0.06f, bob + engine::Vector3(0.0f, 0.02f, 0.0f), _flat(m, {0.85f, 0.2f, 0.15f, 1.0f}), false, line, 12);
    _small_splash(m, bob);
    play_at(m, "splash_small", bob, -8.0, 30.0);
    return line;
}

// The order of the tests is the priority. A line that is out hides everything but its own two
// labels. While fish_cool runs, FISH and CAST drop out and the later labels get their turn, so a
// swimmer with a spear may see DRINK between throws.
std::string alt_action_for(Main& m, const Player& p) {
    if (!m.survival || m.survival->dead) return {};
    if (m.fishing.active) return m.fishing.biting ? "HOOK!" : "REEL IN";
    if (m.bridge_mode || (m.build && m.build->active)) return "CANCEL";
    const int s = p.state;
    if (s == Player::LAND && !bridge_key(p._bridge).empty()) return "BRIDGE";
    const double surface = m.day ? m.day->surface() : 0.0;
    if (has(m, "fishing_spear") && m.fish_cool <= 0.0) {
        if (in_water(p)) return "FISH";
        if (s == Player::LAND && double(p.get_global_position().y) - surface < 1.6 && !jump_spot(m, p.get_global_position()).empty()) {
            return "FISH";
        }
    }
    if (has(m, "fishing_rod") && m.fish_cool <= 0.0 && (s == Player::RAFT || (s == Player::LAND && _near_roof_edge(m, p)))) {
        return "CAST";
    }
    if (can_sleep(m)) return "SLEEP";
    // The pot goes before the drink, so a thirsty swimmer carrying one is offered FILL POT.
    if (in_water(p) && has(m, "pot")) return "FILL POT";
    if (in_water(p) && m.survival->thirst < 95.0) return "DRINK";
    return {};
}

// Branches that leave `text` to be shown fall through to the single _feedback at the end; the
// others return early.
void alt_interact(Main& m, const std::string& action, Player& p) {
    if (!m.survival) return;
    Survival& s = *m.survival;
    const double level = m.day ? m.day->level : 0.0;
    std::string text;
    if (action == "BRIDGE") {
        enter_bridge_mode(m, p._bridge);
        return;
    }
    if (action == "CANCEL") {
        if (m.build && m.build->active) {
            m.build->cancel(false);
        } else {
            exit_bridge_mode(m);
        }
        return;
    }
    if (action == "JUMP IN") {
        p._start_leap();
        return;
    }
    if (action == "SLEEP") {
        _start_sleep(m);
        return;
    }
    if (action == "DRINK") {
        text = s.drink_floodwater();
        if (!m._warned_flood) {
            m._warned_flood = true;
            text += "\n" + engine::tr("Floodwater can make you sick. Collect rain, or boil it at a lit fire.");
        }
        const engine::Vector3 at = p.get_global_position();
        if (GameAudio* a = service<GameAudio>(&m)) a->play("splash_small", -10.0);
        if (water_fx().ripple) water_fx().ripple(m, {at.x, float(m.day ? m.day->surface() : 0.0), at.z}, 0.2f);
    } else if (action == "FILL POT") {
        // The empty pot leaves the bag first, so nothing is added when there was none to take.
        if (s.remove("pot", 1)) {
            s.add("pot_flood", 1, true);
            text = engine::tr("Pot filled with floodwater: boil it at a lit fire");
            if (GameAudio* a = service<GameAudio>(&m)) a->play("splash_small", -10.0);
        }
    } else if (action == "CAST") {
        s.wear("fishing_rod");
        const engine::Vector3 bob = ahead(p, CAST_REACH, level);
        // Wipes the timer and the bite flag of an earlier cast before the new one is filled in.
        m.fishing = {};
        m.fishing.active = true;
        m.fishing.bob = bob;
        m.fishing.from = p.get_global_position();
        // Thin stock stretches the wait: a roll of 10 s stays 10 s in a fresh cell and becomes 40
        // s at the floor of 0.25.
        m.fishing.bite = m.scav_rng.randf_range(8.0, 20.0) / std::max(_fish_stock(m, bob), FISH_STOCK_FLOOR);
        m.fishing.node = engine::NodeRef<engine::Node3D>(_cast_line(m, p, bob));
        text = engine::tr("Line out\u2026 wait for a bite");
    } else if (action == "REEL IN") {
        _end_fishing(m, "You reel the line in");
        return;
    } else if (action == "HOOK!") {
        if (!m.fishing.active || !m.fishing.biting) return;
        const engine::Vector3 bob = m.fishing.bob;
        // Only a fish that went into the bag thins the stock. With a full bag the cast still ends
        // below.
        if (s.add("raw_fish", 1) > 0) {
            text = engine::tr("Hooked it!  +1 Raw fish");
            _fish_caught(m, bob);
        } else {
            text = engine::tr("Your bag is full");
        }
        _small_splash(m, bob);
        _end_fishing(m, "");
    } else if (action == "FISH") {
        // Cooldown and wear are charged before the roll, so a miss costs as much as a catch.
        m.fish_cool = SPEAR_COOL;
        s.wear("fishing_spear");
        const engine::Vector3 aim = ahead(p, 1.2f, level);
        // After two catches in the cell the odds are 0.45 x 0.6 = 27 %.
        if (m.scav_rng.randf() < SPEAR_CHANCE * _fish_stock(m, aim)) {
            if (s.add("raw_fish", 1) > 0) {
                text = engine::tr("Caught a fish!  +1 Raw fish");
                _fish_caught(m, aim);
            } else {
                text = engine::tr("Your bag is full");
            }
        } else {
            text = engine::tr("Missed\u2026");
        }
        _small_splash(m, aim);
    }
    _feedback(m, text);
}

// Ends a cast from whatever stage. `text` is the untranslated message, since tr is applied here;
// "" ends it silently. The active flag is read before the reset, so a call with no line out leaves
// the cooldown alone.
void _end_fishing(Main& m, const std::string& text) {
    if (engine::Node3D* n = m.fishing.node.get()) n->queue_free();
    const bool was = m.fishing.active;
    m.fishing = {};
    if (was) m.fish_cool = CAST_COOL;
    if (!text.empty() && m.hud) m.hud->toast(engine::tr(text));
}

void _update_fishing(Main& m, double delta) {
    // A reference into the main node: _end_fishing resets what it refers to, so nothing may go on
    // using the cast after that call.
    ScavengeFields::FishingCast& c = m.fishing;
    if (!c.active) return;
    const Player* p = m.player;
    if (!p || (m.survival && m.survival->dead) || glm::length(p->get_global_position() - c.from) > CAST_LEASH ||
        (p->state != Player::LAND && p->state != Player::RAFT)) {
        _end_fishing(m, "");
        return;
    }
    c.t += delta;
    engine::Node3D* line = c.node.get();
    engine::Node3D* bob = nullptr;
    if (line && line->get_child_count() >= 3) bob = dynamic_cast<engine::Node3D*>(line->get_child(2));
    const auto bob_at = [&](double dy) {
        if (bob) bob->set_global_position(c.bob + engine::Vector3(0.0f, float(dy), 0.0f));
    };
    if (!c.biting) {
        bob_at(0.02 + 0.015 * std::sin(2.0 * c.t));
        if (c.t >= c.bite) {
            c.biting = true;
            // The same timer now measures the time since the bite, which is compared with
            // BITE_WINDOW.
            c.t = 0.0;
            _small_splash(m, c.bob);
            play_at(m, "splash_small", c.bob, -4.0, 30.0);
            if (Haptics* h = service<Haptics>(&m)) h->pulse("hit", 0.5);
            if (m.hud) m.hud->toast(engine::tr("A bite! HOOK it!"));
        }
    } else {
        // The float is pulled to between 0.04 and 0.12 m under, against 0.005 to 0.035 m above
        // while waiting.
        bob_at(-0.08 + 0.04 * std::sin(18.0 * c.t));
        if (c.t > BITE_WINDOW) _end_fishing(m, "It got away\u2026");
    }
}

}  // namespace game
