// Ladder climbing out of the water (mount, rungs, over the parapet), death, drowning and respawn.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "game/survivor/ground_plane.h"
#include "game/survivor/player.h"

namespace game {

using engine::Vector3;

// Carries the survivor up a ladder by script and handles his death, drowning and return.
// _start_climb copies the ladder into climb and enters CLIMB; _physics_climb then steps through
// climb.phase 0, 1 and 2 (mount, rungs, parapet), restarting script_t on each change, and ends in
// LAND. Separately, die() turns the water states into DROWN, where _physics_drown sinks the body
// until respawn() resets it.
void Player::_start_climb() {
    if (_ladder.empty()) return;
    climb = {};
    climb.ladder = _ladder;
    climb.ladder.n = engine::safe_normalize(ground(_ladder.n));
    if (glm::length(climb.ladder.n) < 0.5f) climb.ladder.n = Vector3(0.0f, 0.0f, 1.0f);
    // The floor keeps the rung phase from dividing by zero, as it divides speed by step.
    climb.ladder.step = std::max(0.05f, _ladder.step);
    climb.from = get_global_position();
    climb.rise = mount_rise(climb.ladder, climb.from.y);
    climb.from_raft = state == RAFT;
    climb.phase = 0;
    script_t = 0.0;
    velocity = Vector3(0.0f);
    const Vector3& n = climb.ladder.n;
    facing = std::atan2(-n.x, -n.z);
    raft_anim = {};
    _set_state(CLIMB);
}

void Player::_physics_climb(double delta) {
    if (climb.empty()) {
        _set_state(LAND);
        return;
    }
    const float dt = float(delta);
    script_t += delta;
    const float st = float(script_t);
    const LadderRecord& L = climb.ladder;
    const Vector3 n = L.n;
    const Vector3 at = ground(L.wall) + n * (L.out + CLIMB_HANG);
    if (climb.phase == 0) {
        const float t = engine::smoothstep(0.0f, 1.0f, engine::clampf(st / 0.8f, 0.0f, 1.0f));
        const Vector3& f = climb.from;
        // Squaring t delays the lift: at t = 0.5 he is halfway to the wall but only a quarter of
        // the way up.
        _place({engine::lerp(f.x, at.x, t), engine::lerp(f.y, f.y + climb.rise, t * t), engine::lerp(f.z, at.z, t)});
        climb.mount = t;
        if (st >= 0.8f) {
            climb.phase = 1;
            script_t = 0.0;
            climb.y0 = get_global_position().y;
            climb.cyc = 0.0f;
            climb.xz = get_global_position();
        }
        return;
    }
    if (climb.phase == 1) {
        const float spd = stamina <= 0.0f ? CLIMB_SPEED * 0.5f : CLIMB_SPEED;
        const float u = climb.cyc + dt * spd / L.step;
        climb.cyc = u;
        const float m = std::floor(u), x = u - m;
        // Uneven pull within a rung: e still runs from 0 to 1, so rungs join without a jump and
        // the average speed holds. It rises fastest at x = 0.8.
        const float e = x + 0.35f * (std::sin(2.0f * PI_F * (x - 0.8f)) - std::sin(-1.6f * PI_F)) / (2.0f * PI_F);
        const float climb_end = L.top_y - 0.9f;
        const float h = std::min(climb_end, climb.y0 + L.step * (m + e));
        // The sway is added to the fixed climb.xz, so it never accumulates; it changes side with
        // every rung.
        _place(Vector3(climb.xz.x, h, climb.xz.z) + L.tan * (-0.035f * std::sin(PI_F * u)));
        stamina = std::max(0.0f, stamina - DRAIN_CLIMB * dt);
        if (h >= climb_end - 0.01f) {
            climb.phase = 2;
            script_t = 0.0;
            climb.over_from = get_global_position();
        }
        return;
    }
    // Over the top, in three moves.
    const float s = st;
    const float pt = L.inside.y + 0.93f;
    const Vector3 on = ground(L.wall) - n * 0.18f;
    const Vector3 a_in = at - n * 0.12f;
    Vector3 p;
    // Each move starts at the position and lean where the last one ended. With inside.y = 10,
    // height goes to 11.23, then 10.95, then 10.
    if (s < 0.85f) {
        const float t = engine::smoothstep(0.0f, 1.0f, s / 0.85f);
        p = at - n * (0.12f * t);
        p.y = engine::lerp(climb.over_from.y, pt + 0.3f, t);
        climb.lean = 0.6f * std::sin(t * PI_F * 0.5f);
    } else if (s < 1.55f) {
        const float t = engine::smoothstep(0.0f, 1.0f, (s - 0.85f) / 0.7f);
        p = engine::lerp(a_in, on, t);
        p.y = engine::lerp(pt + 0.3f, pt + 0.02f, t) + 0.1f * std::sin(t * PI_F);
        climb.lean = 0.6f * (1.0f - t) + 0.1f * std::sin(t * PI_F);
    } else {
        const float t = engine::clampf((s - 1.55f) / 0.5f, 0.0f, 1.0f);
        p = engine::lerp(on, ground(L.inside), engine::smoothstep(0.0f, 1.0f, t));
        p.y = engine::lerp(pt + 0.02f, L.inside.y, engine::smoothstep(0.15f, 0.85f, t)) + 0.08f * std::sin(t * PI_F);
        climb.lean = 0.12f * std::sin(t * PI_F);
    }
    climb.over_t = s;
    _place(p);
    if (s >= 2.05f) {
        _place(L.inside);
        velocity = Vector3(0.0f);
        _set_state(LAND);
    }
}

void Player::die() {
    act = {};
    // Other states are kept and only frozen. A second call while in DROWN does not restart the
    // timer.
    if (state == SWIM || state == DIVE || state == WADE) {
        _set_state(DROWN);
        drown_t = 0.0;
    }
    frozen = true;
    move_input = engine::Vector2(0.0f);
}

void Player::_physics_drown(double delta) {
    drown_t += delta;
    // Placed directly, without using velocity: 0.4 m/s for 2.4 s sinks him about 0.96 m before
    // respawn.
    _place(get_global_position() - Vector3(0.0f, 0.4f * float(delta), 0.0f));
    if (drown_t > 2.4 && auto_respawn) respawn();
}

// Works from any state; drown_t is left alone because die() zeroes it on entering DROWN.
void Player::respawn() {
    teleport(spawn_point);
    vis_yaw = facing;
    velocity = Vector3(0.0f);
    stamina = STAMINA_MAX;
    breath = breath_max;
    frozen = false;
    sink = 0.0f;
    under_time = 0.0f;
    act = {};
    raft_anim = {};
    _float_tip = false;
    _exhausted = false;
    _struggle_t = 0.0f;
    _was_under = false;
    _set_state(LAND);
    reset_physics_interpolation();
}

}  // namespace game
