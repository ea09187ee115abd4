/*
 * Puts the player's raft into the world, takes it out, saves and restores it, and finds where it
 * can be launched or left for a roof. `m.raft` is the one handle these functions share, and
 * spawning first removes the raft it holds. A restored raft goes through the same spawn, so its
 * height comes from the present water and not from the record. The two spot searches only read the
 * world and report failure by an empty result.
 */
#include "game/scavenge/raft_spots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/core/record.h"
#include "game/city/district.h"
#include "game/city/ladders.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/scavenge/raft.h"
#include "game/survivor/player.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float LAUNCH_AHEAD = 1.9f;      // m beside a swimmer
constexpr float LAUNCH_SWIM_PAD = 1.3f;   // m of clearance from a footprint
constexpr float LAUNCH_EDGE_PAD = 1.2f;   // m, off a roof edge
constexpr float STEP_REACH = 1.9f;        // m from the raft to a roof it can be stepped onto
constexpr float STEP_INSET = 0.9f;        // m inside the roof's edges where the hop lands
constexpr float STEP_TOO_HIGH = 1.25f;    // m above the deck
constexpr float STEP_TOO_LOW = 0.15f;     // m under the water

float surface(const Main& m) { return float(m.day ? m.day->surface() : DayCycle::BASE_LEVEL); }
float level(const Main& m) { return float(m.day ? m.day->level : DayCycle::BASE_LEVEL); }

Raft* raft_of(const Main& m) { return dynamic_cast<Raft*>(m.raft.get()); }

// Horizontal distance from a point to a rectangle (0 inside).
float rect_distance(const GroundRect& r, float x, float z) {
    // One of the outer terms is positive only outside the span: for x from 0 to 10, a point at 12
    // gives max(-12, 0, 2) = 2.
    const float dx = std::max({r.x - x, 0.0f, x - (r.x + r.w)});
    const float dz = std::max({r.z - z, 0.0f, z - (r.z + r.d)});
    return std::hypot(dx, dz);
}

}  // namespace

Raft* spawn_raft(Main& m, const Vector3& point, float yaw) {
    remove_raft(m);
    auto made = std::make_unique<Raft>();
    made->main = &m;
    made->yaw = yaw;
    const float y = surface(m);
    made->level = y;
    made->set_transform({engine::basis_from_euler_yxz({0.0f, yaw, 0.0f}), Vector3(point.x, y, point.z)});
    Raft* raft = m.add_child(std::move(made));
    raft->set_name("PlayerRaft");
    // Keeps the raft and the survivor from blocking each other, as when the survivor stands on it.
    if (m.player) raft->add_collision_exception_with(m.player);
    raft->sync_transform();
    m.raft = raft;
    if (water_fx().splash) water_fx().splash(m, {point.x, y, point.z}, true);
    return raft;
}

void remove_raft(Main& m) {
    Raft* raft = raft_of(m);
    if (!raft) {
        m.raft = nullptr;
        return;
    }
    // A survivor aboard is put back to swimming first, so that the raft state does not outlive the
    // raft.
    if (m.player && m.player->state == Player::RAFT) {
        m.player->raft_anim = {};
        m.player->_set_state(Player::SWIM);
    }
    raft->set_name("PlayerRaftGone");  // the survivor's world finds rafts by name; this one is leaving
    raft->queue_free();
    m.raft = nullptr;
}

engine::Dictionary raft_state(const Main& m) {
    engine::Dictionary d;
    const Raft* raft = raft_of(m);
    // The empty record means no raft, and restore_raft returns early on it.
    if (!raft || raft->is_queued_for_deletion()) return d;
    d.set("pos", raft->get_global_position());
    d.set("yaw", double(raft->yaw));
    return d;
}

void restore_raft(Main& m, const engine::Dictionary& state) {
    if (state.empty()) return;
    // A missing position falls back to NaN and fails the check below, so no raft appears at the
    // origin by mistake.
    const Vector3 nan(std::numeric_limits<float>::quiet_NaN());
    const Vector3 pos = engine::rec_vector3(state, "pos", nan);
    if (!std::isfinite(pos.x) || !std::isfinite(pos.z)) return;
    const double yaw = engine::rec_float(state, "yaw", 0.0, -100.0, 100.0);
    spawn_raft(m, pos, float(yaw));
}

std::optional<LaunchSpot> _raft_launch_spot(Main& m) {
    const Player* p = m.player;
    if (!p) return std::nullopt;
    const Vector3 at = p->get_global_position();
    if (p->state == Player::SWIM || p->state == Player::WADE) {
        // Straight ahead is tried first, then wider to both sides, and behind the swimmer last.
        for (float a : {0.0f, 1.2f, -1.2f, 2.4f, -2.4f, PI}) {
            const float yaw = p->facing + a;
            const Vector3 q = at + engine::yaw_direction(yaw) * LAUNCH_AHEAD;
            if (_inside_building(m, {q.x, q.z}, LAUNCH_SWIM_PAD)) continue;
            return LaunchSpot{{q.x, surface(m), q.z}, yaw};
        }
        return std::nullopt;
    }
    if (p->state != Player::LAND) return std::nullopt;
    const JumpSpot js = jump_spot(m, at);
    if (js.empty()) return std::nullopt;
    // The farthest point wins; the nearer ones serve where another building stands close.
    for (float out : {2.0f, 1.0f, 0.4f}) {
        const Vector3 q = js.land + js.n * out;
        if (_inside_building(m, {q.x, q.z}, LAUNCH_EDGE_PAD)) continue;
        // A quarter turn from the edge's outward normal lays the raft along the wall: a normal of
        // +x gives yaw PI, facing -z.
        return LaunchSpot{{q.x, surface(m), q.z}, std::atan2(js.n.x, js.n.z) + PI / 2.0f};
    }
    return std::nullopt;
}

RaftStepSpot raft_step_spot(Main& m, const Vector3& point) {
    const float deck = surface(m) + Raft::DECK;
    const float lv = level(m);
    const RoofRow* best = nullptr;
    float best_d = STEP_REACH;
    for (const RoofRow& roof : _roof_list(m)) {
        // With still water at 3.0 the deck is at 3.42, so roofs from 2.85 to 4.67 qualify.
        if (roof.h < lv - STEP_TOO_LOW || roof.h > deck + STEP_TOO_HIGH) continue;
        const GroundRect& r = roof.rect;
        if (r.x <= point.x && point.x <= r.x + r.w && r.z <= point.z && point.z <= r.z + r.d) continue;
        const float d = rect_distance(r, point.x, point.z);
        // A roof at exactly STEP_REACH counts, and of two equally near the earlier one stays.
        if (d > STEP_REACH || (best && !(d < best_d))) continue;
        best = &roof;
        best_d = d;
    }
    if (!best) return {};
    const GroundRect& r = best->rect;
    const auto inset = [](float v, float lo, float len) {
        // On a roof narrower than 1.8 m the inset shrinks to half the width and both limits meet
        // in the middle. Otherwise the lower limit would pass the upper one, which std::clamp does
        // not allow.
        const float a = lo + std::min(STEP_INSET, len * 0.5f), b = lo + len - std::min(STEP_INSET, len * 0.5f);
        return std::clamp(v, a, b);
    };
    RaftStepSpot s;
    s.valid = true;
    s.to = {inset(point.x, r.x, r.w), best->h + 0.12f, inset(point.z, r.z, r.d)};
    // The hop's top clears the landing roof by 1.35 m and is never less than 0.35 m above the
    // deck.
    s.peak = std::max(best->h + 1.35f, deck + 0.35f);
    return s;
}

}  // namespace game
