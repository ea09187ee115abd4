// The survivor in the water: swimming at the surface with exhaustion and sinking, diving steered
// where the camera looks, and the breath supply.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/ui/translation.h"
#include "game/frame/survival.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/survivor/player_world.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

// Exhaustion is settled first because speed, sinking and rest all depend on it. The state changes
// come last, and drowning returns early so that the wade and dive checks cannot replace DROWN.
void Player::_physics_swim(double delta) {
    const float dt = float(delta);
    const Vector2 inp = _input_vec();
    const Vector3 dir = _world_dir(inp);
    const float mag = engine::clampf(glm::length(inp), 0.0f, 1.0f);

    // Two limits keep the flag from flickering: it sets at 0 and clears only above 8, so a swimmer
    // must truly rest before swimming properly again.
    if (stamina <= 0.0f) _exhausted = true;
    if (stamina > 8.0f) _exhausted = false;
    const bool exhausted = _exhausted;

    float speed = 0.0f;
    // Between 0.1 and 0.9 the stick scales SWIM_SPEED, with a floor of 0.4: a stick of 0.5 gives
    // 0.5 / 0.7 = 0.71 of it, and 0.2 gives 0.4.
    if (mag > 0.1f) speed = exhausted ? 0.35f : (mag > 0.9f ? SWIM_SPRINT : SWIM_SPEED * engine::clampf(mag / 0.7f, 0.4f, 1.0f));
    Vector3 target = mag > 0.1f ? engine::safe_normalize(dir) * speed * swim_mult : Vector3(0.0f);
    // Added after the stick's part, so drift is not scaled by swim_mult and also carries a swimmer
    // who does nothing.
    if (engine::is_finite(wind)) target += wind;
    if (engine::is_finite(current)) target += current;
    _steer_xz(target, SWIM_ACCEL, SWIM_DECEL, delta);

    const bool still = mag <= 0.1f;
    if (exhausted && !still) {
        sink += SINK_RATE * dt;
    } else {
        sink = std::max(0.0f, sink - 0.8f * dt);
    }
    // The flag is set only when the toast was accepted, so a refused tip is tried again in the
    // next frame.
    if (exhausted && !_float_tip && world && world->toast(engine::tr_noop("Out of breath: let go of the stick to float and rest")))
        _float_tip = true;

    const float goal = water_y - SWIM_ORIGIN - sink + 0.03f * float(std::sin(2.0 * wall_time()));
    // The speed is proportional to the gap: 0.1 m below the goal gives 0.5 m/s upward, easing off
    // on arrival.
    velocity.y = 5.0f * (goal - get_global_position().y);
    move_and_slide(delta);

    const Vector3 hv(velocity.x, 0.0f, velocity.z);
    if (glm::length(hv) > 0.12f) facing = engine::lerp_angle(facing, std::atan2(hv.x, hv.z), std::min(1.0f, 4.0f * dt));

    // Chosen from the stick's speed before swim_mult and drift, so a strong current costs no
    // stamina.
    const float drain = speed >= 1.6f ? DRAIN_SPRINT : (speed > 0.5f ? DRAIN_SWIM : DRAIN_TREAD);
    if (still && sink < 0.3f) {
        stamina = std::min(STAMINA_MAX, stamina + FLOAT_REGEN * (exhausted ? 0.6f : 1.0f) * dt);
    } else {
        stamina = std::max(0.0f, stamina - drain * swim_drain_mult * dt);
    }

    if (sink > 0.95f) {
        under_time += dt;
        _struggle_t -= dt;
        // Outweighs the treading drain, so stamina climbs past 8 even while the stick is held,
        // which ends the exhaustion and lets the swimmer rise.
        if (exhausted) stamina = std::min(STAMINA_MAX, stamina + 4.0f * dt);
        const double dmg = SURFACE_DROWN_DMG * delta;
        // Damage that would use up the last health is not dealt here: the swimmer goes to DROWN
        // instead. With no survival object, time under decides.
        if (survival && survival->health - dmg > 0.0 && !survival->dead) {
            survival->hurt(dmg, engine::tr_noop("YOU DROWNED"));
            if (_struggle_t <= 0.0f) {
                _struggle_t = 0.8f;
                _pulse("hurt", 0.5);
                _sound("bubble", get_global_position() + Vector3(0.0f, 0.6f, 0.0f), -6.0, 15.0, 0.2);
            }
        } else if (survival || under_time > DROWN_AFTER) {
            _set_state(DROWN);
            drown_t = 0.0;
            drowned.emit();
            return;
        }
    } else {
        under_time = 0.0f;
    }

    _ripples(delta, glm::length(hv));

    ground_y = _probe_floor();
    // A floor at -100 or lower counts as none, and 99 keeps such water from ever being wadeable.
    depth = ground_y <= -100.0f ? 99.0f : water_y - ground_y;
    if (depth < LEAVE_SWIM_DEPTH) {
        _exhausted = false;
        _set_state(WADE);
        return;
    }
    // Something solid overhead blocks the way to the air, so the swimmer must become a diver. The
    // sink limit keeps an exhausted, sinking swimmer out of this.
    if (head_under && sink < 0.5f && !_open_above()) _set_state(DIVE);
}

// The downward speed is more than a flourish: _physics_dive returns to SWIM near the surface
// unless the body is moving down.
void Player::_start_dive() {
    velocity.x *= 0.5f;
    velocity.z *= 0.5f;
    velocity.y = -1.8f;
    _set_state(DIVE);
    const Vector3 p = get_global_position();
    splashed.emit(Vector3(p.x, water_y, p.z), false);
}

// The direction comes from steer_3d if set, else from the stick. auto_surface then overrides it,
// but a stick push that is used has already cleared that flag.
void Player::_physics_dive(double delta) {
    const float dt = float(delta);
    const Vector2 inp = _input_vec();
    float mag = engine::clampf(glm::length(inp), 0.0f, 1.0f);
    Vector3 dir(0.0f);
    if (steer_3d != Vector3(0.0f) && engine::is_finite(steer_3d)) {
        dir = engine::safe_normalize(steer_3d);
        mag = engine::clampf(glm::length(steer_3d), 0.0f, 1.0f);
    } else if (mag > 0.1f) {
        // Pitch about x (a positive angle turns +z toward -y), then yaw about y.
        const float pitch = rig ? rig->pitch : 0.0f;
        const float cp = std::cos(pitch), sp = std::sin(pitch);
        const Vector3 v(inp.x, 0.0f, inp.y);
        // Forward on the stick is -z. With a pitch of -1, looking down, it becomes y = sin(-1) =
        // -0.84, so the dive heads down.
        const Vector3 pitched(v.x, -v.z * sp, v.z * cp);
        const float yaw = rig ? rig->yaw : 0.0f;
        const float cy = std::cos(yaw), sy = std::sin(yaw);
        dir = engine::safe_normalize(Vector3(pitched.x * cy + pitched.z * sy, pitched.y, -pitched.x * sy + pitched.z * cy));
        auto_surface = false;
    }
    if (auto_surface) {
        dir = Vector3(0.0f, 1.0f, 0.0f);
        // 0.8 lies below the sprint limit and above 0.7, so it gives the full DIVE_SPEED.
        mag = 0.8f;
    }
    float speed = 0.0f;
    if (mag > 0.1f) speed = (mag > 0.9f ? DIVE_SPRINT : DIVE_SPEED * engine::clampf(mag / 0.7f, 0.4f, 1.0f)) * swim_mult;
    const Vector3 target = mag > 0.1f ? dir * speed : Vector3(0.0f, BUOYANCY, 0.0f);
    velocity = engine::move_toward(velocity, target, DIVE_ACCEL * dt);
    move_and_slide(delta);

    const float s = water_y - SWIM_ORIGIN;
    Vector3 p = get_global_position();
    // The speed check lets a fresh dive leave the surface instead of ending in its first frame.
    if (p.y >= s - 0.05f && velocity.y >= -0.05f) {
        if (p.y > s) {
            p.y = s;
            _place(p);
        }
        velocity.y = 0.0f;
        _set_state(SWIM);
        return;
    }
    const Vector3 hv(velocity.x, 0.0f, velocity.z);
    if (glm::length(hv) > 0.15f) facing = engine::lerp_angle(facing, std::atan2(hv.x, hv.z), std::min(1.0f, 4.0f * dt));
    stamina = std::max(0.0f, stamina - (glm::length(velocity) > 0.3f ? 0.6f : 0.15f) * dt);
    ground_y = _probe_floor();
    depth = ground_y <= -100.0f ? 99.0f : water_y - ground_y;
}

// Air drains only in DIVE with the head under, and refills whenever the head is out. With the head
// under in another state it does neither.
void Player::_update_breath(double delta) {
    const float dt = float(delta);
    const float y = get_global_position().y;
    float head;
    if (state == DIVE) {
        head = y + 0.85f;
    } else if (state == SWIM) {
        head = y + SWIM_ORIGIN + 0.25f - sink;
    } else if (state == LEAP) {
        head = leap.valid ? leap.head_y : y + 1.5f;
    } else {
        head = y + 1.5f;
    }
    head_under = head < water_y - 0.05f;
    // Placed after head_under, which therefore stays current while drowning.
    if (state == DROWN) return;
    if (state == DIVE && head_under) {
        breath = std::max(0.0f, breath - dt * (glm::length(velocity) > DIVE_SPEED + 0.2f ? 1.4f : 1.0f));
        if (breath <= 0.0f) {
            under_time += dt;
            if (survival) {
                survival->hurt(10.0 * delta, engine::tr_noop("OUT OF AIR"));
            } else if (under_time > DROWN_AFTER) {
                _set_state(DROWN);
                drown_t = 0.0;
                drowned.emit();
                return;
            }
        }
    } else if (!head_under) {
        // Set only by diving and cleared here, so each surfacing can gasp just once.
        if (_was_under) {
            _was_under = false;
            if (breath < breath_max * 0.25f) {
                _sound("gasp", get_global_position() + Vector3(0.0f, 0.5f, 0.0f), -4.0, 18.0, 0.08);
                // Costs 10 but does not push stamina below 5, nor raise it: 50 becomes 40, 12
                // becomes 5, and 3 stays 3.
                stamina = std::max(std::min(stamina, 5.0f), stamina - 10.0f);
            }
        }
        // The refill rate moves from 6 a second when empty to BREATH_REFILL when full. The inner
        // maximum avoids a division by zero.
        breath = std::min(breath_max, breath + engine::lerp(6.0f, BREATH_REFILL, breath / std::max(breath_max, 1.0f)) * dt);
    }
    if (state == DIVE && head_under) _was_under = true;
}

}  // namespace game
