// The survivor on foot: walking, running, wading and falling (LAND and WADE).
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/math.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/ground_plane.h"
#include "game/survivor/player.h"
#include "game/survivor/player_world.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

// Moves the horizontal velocity toward the target by at most rate times delta and leaves the
// vertical part alone. With accel 9, decel 14 and a step of 0.1 s, going from 1 to 3 gives 1.9 and
// from 3 to 1 gives 1.6.
void Player::_steer_xz(const Vector3& target, float accel, float decel, double delta) {
    const Vector3 cur = ground(velocity);
    const Vector3 tg = ground(target);
    const float dot = glm::dot(tg, cur);
    // The 0.01 margin lets a turn at unchanged speed count as speeding up.
    float rate = (glm::length(tg) >= glm::length(cur) - 0.01f && dot >= 0.0f) ? accel : decel;
    // Reversing brakes at double rate: from 3 toward -3 the same step gives 0.2. A target of 0.1
    // or less is close to a released stick and keeps plain decel.
    if (glm::length(tg) > 0.1f && dot < 0.0f) rate = 2.0f * decel;
    const Vector3 next = engine::move_toward(cur, tg, rate * float(delta));
    velocity.x = next.x;
    velocity.z = next.z;
}

// Height of the first body below, searched from 1 m above the origin to 39 m under it. -100 means
// none was found, and _physics_ground turns that into a depth of 99.
float Player::_probe_floor() const {
    engine::PhysicsWorld* w = get_world();
    if (!w) return -100.0f;
    const Vector3 from = get_global_position() + Vector3(0.0f, 1.0f, 0.0f);
    const std::array<engine::BodyId, 1> self = {get_body_id()};
    const engine::RayHit hit = w->intersect_ray(from, from - Vector3(0.0f, 40.0f, 0.0f), {.exclude = self});
    return hit.hit ? hit.position.y : -100.0f;
}

void Player::_ripples(double delta, float speed) {
    ripple_t -= float(delta);
    if (ripple_t > 0.0f || !world) return;
    ripple_t = speed < 0.3f ? 0.5f : 0.28f;
    const Vector3 p = get_global_position();
    world->ripple(Vector3(p.x, water_y, p.z), speed);
}

// One step on foot: measures the floor and depth, sets the speed, steers, moves, turns, regains
// stamina, and only then picks the next state from where the body ended up.
void Player::_physics_ground(double delta) {
    const float dt = float(delta);
    const Vector2 inp = _input_vec();
    const Vector3 dir = _world_dir(inp);
    const float mag = engine::clampf(glm::length(inp), 0.0f, 1.0f);
    float speed = ground_speed(mag);

    ground_y = _probe_floor();
    depth = ground_y <= -100.0f ? 99.0f : std::max(0.0f, water_y - ground_y);
    const Vector3 pos = get_global_position();
    const bool in_water = pos.y < water_y - 0.15f;

    if (in_water) {
        speed *= wade_mult(depth);
        if (depth > 0.6f) speed = std::min(speed, 1.6f);
    } else {
        speed *= land_mult;
    }
    Vector3 target = mag > STICK_DEAD ? engine::safe_normalize(dir) * speed : Vector3(0.0f);

    // Pushing into a wall at a slant slides along it instead of grinding to a stop.
    if (is_on_wall() && target != Vector3(0.0f)) {
        Vector3 wn = ground(get_wall_normal());
        if (glm::length(wn) > 0.1f) {
            wn = glm::normalize(wn);
            const float into = glm::dot(target, wn);
            if (into < 0.0f) {
                const Vector3 along = target - wn * into;
                const float al = glm::length(along);
                // Keeps at least 1.2 m/s along the wall, or the full speed if that is lower: 0.5
                // m/s along it at speed 3.6 becomes 1.2. Nearly head-on, with 0.05 or less along
                // the wall, the target is left as it is and the wall stops the body.
                if (al > 0.05f) target = (along / al) * std::max(al, std::min(speed, 1.2f));
            }
        }
    }
    _steer_xz(target, ACCEL, in_water ? DECEL * 0.6f : DECEL, delta);

    Vector3 gust(0.0f);
    if (wind != Vector3(0.0f) && engine::is_finite(wind) && !in_water && (!rig || rig->indoor_k <= 0.5f)) {
        const float g = std::max(0.0f, float(std::sin(0.7 * wall_time())));
        // Squaring makes the gust swell and fade softly, up to a quarter of the wind. The negative
        // half of the sine is calm.
        gust = Vector3(wind.x, 0.0f, wind.z) * 0.25f * g * g;
    }
    if (!is_on_floor()) velocity.y -= get_gravity() * dt;
    velocity += gust;
    move_and_slide(delta);
    // The gust counts only for the move. Left in, it would add up step after step and also turn
    // the facing below.
    velocity -= gust;

    const Vector3 hv = ground(velocity);
    if (target != Vector3(0.0f)) {
        facing = engine::lerp_angle(facing, std::atan2(target.x, target.z), 1.0f - std::exp(-TURN_SPEED * 1.6f * dt));
    } else if (glm::length(hv) > 0.15f) {
        facing = engine::lerp_angle(facing, std::atan2(hv.x, hv.z), std::min(1.0f, TURN_SPEED * dt));
    }
    facing = engine::wrapf(facing, -3.14159265f, 3.14159265f);

    stamina = std::min(STAMINA_MAX, stamina + (in_water ? REGEN_WADE : REGEN_LAND) * _regen_mult() * dt);

    // A body that turns to swimming while off the floor has fallen in: a big splash. One that walks
    // in on the floor slips in quietly.
    const float y = get_global_position().y;
    const bool falling = !is_on_floor();
    const Vector3 p = get_global_position();
    if (y < water_y - 0.15f) {
        _set_state(WADE);
        _ripples(delta, glm::length(hv));
        // Deep water alone is not enough: the origin must also have sunk to about swimming height,
        // so a body falling in passes through WADE first.
        if (depth > ENTER_SWIM_DEPTH && y < water_y - (SWIM_ORIGIN - 0.05f)) {
            if (falling) splashed.emit(Vector3(p.x, water_y, p.z), true);
            _set_state(SWIM);
        }
    } else {
        _set_state(LAND);
    }
}

}  // namespace game
