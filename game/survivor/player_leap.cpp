// The roof-edge leap: walk to the edge, step up onto the parapet, crouch, push off, fly, enter the
// water, brake under it and rise to the swim line. The body is placed directly every step.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "game/survivor/ground_plane.h"
#include "game/survivor/player.h"

namespace game {

using engine::Vector3;

// A smooth, repeatable wobble: two sines whose weights add up to 1, so the result stays within -1
// and 1. The seed shifts both phases, and callers add different offsets to it so pitch, roll and
// yaw do not move together.
float Player::_nz(float t, float seed) {
    return 0.62f * std::sin(4.3f * t + 1.7f * seed) + 0.38f * std::sin(7.1f * t + 3.1f * seed);
}

// Each phase runs on its own clock from zero; time left over from the finished phase is dropped.
void Player::_leap_next(LeapState& L) {
    ++L.ph;
    L.t = 0.0f;
}

// Works out the whole leap from the stored spot and then enters LEAP. With no spot, or an edge
// normal without a horizontal direction, it returns and the state does not change.
void Player::_start_leap() {
    if (_jump_spot.empty()) return;
    const JumpSpot& j = _jump_spot;
    const Vector3 n = engine::safe_normalize(ground(j.n));
    if (glm::length(n) < 0.5f) return;
    const Vector3 pos = get_global_position();
    const Vector3 e = ground(j.edge);
    LeapState L;
    L.valid = true;
    L.n = n;
    L.from = pos;
    L.roof_y = pos.y;
    // The height the feet stand at on the parapet. An edge_y of 6.07 gives 6.0, and over water at
    // 3.0 a drop of 3.0, which is under 3.2 and so a head-first dive.
    L.pt = j.edge_y - 0.07f;
    L.drop = L.pt - water_y;
    L.head = L.drop < 3.2f;
    L.front = e - n * 0.55f + Vector3(0.0f, L.roof_y, 0.0f);
    L.top = e - n * 0.14f + Vector3(0.0f, L.pt, 0.0f);
    // Measured from the take-off stand, which is 0.14 inside the edge: a landing point 2.4 out
    // gives 2.54.
    L.out = engine::clampf(glm::dot(ground(j.land) - e, n) + 0.14f, 1.2f, 2.6f);
    // Walking pace up to the cap. From 1.0 behind the edge there is 0.45 to go, about 0.35 s; from
    // 3.0 the 2.45 would take 1.88 s and is squeezed into 0.6.
    L.walk = engine::clampf(glm::length(ground(L.front) - ground(pos)) / 1.3f, 0.0f, 0.6f);
    L.ph = 0;
    L.t = 0.0f;
    L.hoff = 0.95f;
    L.pitch = 0.0f;
    L.head_y = pos.y + 1.5f;
    leap = L;
    velocity = Vector3(0.0f);
    facing = std::atan2(n.x, n.z);
    _set_state(LEAP);
}

// One step of the leap. Phases 0 to 4 place the feet on fixed points; from phase 5 the hips point
// H is integrated and the body hangs below it by hoff. A phase hands over at most once per step,
// so none is skipped.
void Player::_physics_leap(double delta) {
    if (!leap.valid) {
        _set_state(SWIM);
        return;
    }
    LeapState& L = leap;
    const float dt = float(delta);
    const float g = get_gravity();
    L.t += dt;
    const float W = water_y;
    Vector3 body = get_global_position();
    switch (L.ph) {
        case 0: {  // walk-up
            // A zero walk time means standing at the front point already, and the test avoids
            // dividing by it.
            const float k = L.walk > 0.0f ? engine::smoothstep(0.0f, 1.0f, L.t / L.walk) : 1.0f;
            body = engine::lerp(L.from, L.front, k);
            L.hoff = 0.95f;
            L.pitch = 0.05f;
            if (L.t >= L.walk) _leap_next(L);
            break;
        }
        case 1: {  // step up
            const float k = engine::clampf(L.t / LEAP_STEP, 0.0f, 1.0f);
            const Vector3 h = engine::lerp(ground(L.front), ground(L.top), engine::smoothstep(0.25f, 0.9f, k));
            // The rise starts and ends a little after the forward motion, so the body leans in
            // before it climbs.
            body = h + Vector3(0.0f, engine::lerp(L.roof_y, L.pt, engine::smoothstep(0.3f, 0.95f, k)), 0.0f);
            L.hoff = 0.95f;
            // The lean peaks at 0.45 when k is 0.4 and is back to zero from k 0.8 on.
            L.pitch = 0.45f * std::sin(PI_F * std::min(1.25f * k, 1.0f));
            if (k >= 1.0f) _leap_next(L);
            break;
        }
        case 2:  // set
            body = L.top;
            L.pitch = L.head ? 0.12f : 0.06f;
            if (L.t >= LEAP_SET) _leap_next(L);
            break;
        case 3: {  // crouch
            const float k = engine::smoothstep(0.0f, 1.0f, L.t / LEAP_CROUCH);
            body = L.top;
            L.hoff = 0.95f - 0.17f * k;
            L.pitch = engine::lerp(0.06f, L.head ? 0.55f : 0.32f, k);
            if (L.t >= LEAP_CROUCH) _leap_next(L);
            break;
        }
        case 4: {  // push
            const float k = engine::smoothstep(0.0f, 1.0f, L.t / LEAP_PUSH);
            body = L.top;
            L.hoff = 0.78f + 0.17f * k;
            L.pitch = engine::lerp(L.head ? 0.55f : 0.32f, L.head ? 0.75f : 0.14f, k);
            if (L.t >= LEAP_PUSH) {
                const float vy = L.head ? 2.0f : 2.1f;
                // The time for the hips, 0.95 above the parapet, to rise and fall to the water.
                // Drop 3.0, vy 2.0 and g 9.8 give about 1.13 s; an out of 2.54 then needs about
                // 2.26 m/s forward.
                L.T = (vy + std::sqrt(vy * vy + 2.0f * g * std::max(0.0f, L.drop + 0.95f))) / std::max(g, 0.1f);
                const float vh = engine::clampf(L.out / std::max(L.T, 0.01f), 0.8f, 3.2f);
                L.v = L.n * vh + Vector3(0.0f, vy, 0.0f);
                // The hips start where the push left them, with hoff back at 0.95, so flight
                // begins without a jump.
                L.H = L.top + Vector3(0.0f, 0.95f, 0.0f);
                engine::Rng& rng = leap_rng ? *leap_rng : engine::global_rng();
                // The order of these three draws is part of the result: changing it gives a seeded
                // generator's leap another sign, style and seed.
                L.sign = rng.randf() < 0.5 ? -1.0f : 1.0f;
                L.style = int(rng.randi_range(0, 2));
                L.seed = float(rng.randf_range(0.0, 10.0));
                _leap_next(L);
            }
            break;
        }
        case 5: {  // flight
            L.v.y -= g * dt;
            L.H += L.v * dt;
            const float fl = L.t / std::max(L.T, 0.01f);
            float p;
            if (L.head) {
                // Angles are measured from straight up: level flight is a quarter turn and falling
                // straight down a half turn, so the diver tips over with the path.
                const float travel = std::atan2(glm::length(ground(L.v)), L.v.y);
                p = engine::lerp(0.75f, travel, engine::smoothstep(0.0f, 0.55f, fl));
            } else {
                p = engine::lerp(0.14f, 0.03f, engine::smoothstep(0.0f, 0.8f, fl));
            }
            L.pitch = p + (L.head ? 0.0f : 0.07f * _nz(L.t, L.seed + 3.0f));
            L.roll = 0.07f * _nz(0.8f * L.t, L.seed + 7.0f) * (L.head ? 0.4f : 1.0f);
            L.yaw = 0.12f * _nz(0.5f * L.t, L.seed + 11.0f) * (L.head ? 0.3f : 1.0f);
            L.hoff = 0.95f;
            body = L.H - Vector3(0.0f, 0.95f, 0.0f);
            // The part that meets the water first: 1.5 from the hips along the body for a dive,
            // the feet 0.95 below for a jump.
            const float lead = L.head ? L.H.y + 1.5f * std::cos(p) : L.H.y - 0.95f * std::cos(p);
            if (lead <= W) {
                L.vin = glm::length(L.v);
                const Vector3 at(L.H.x, W, L.H.z);
                splashed.emit(at, true);
                entered_water.emit(at, L.vin);
                _sound("bubble", L.H, -8.0, 15.0);
                // The probe takes no position, so the body is moved to the entry point first.
                _place(body);
                const float floor_y = _probe_floor();
                // A floor at or below -100 counts as none and allows 6 m. Otherwise 1.3 m is held
                // back: 3 m of water leaves 1.7.
                const float room = floor_y <= -100.0f ? 6.0f : (W - floor_y) - 1.3f;
                const float want = L.head ? engine::clampf(0.2f * L.vin, 1.1f, 2.2f) : engine::clampf(0.26f * L.vin, 0.9f, 3.6f);
                L.depth = engine::clampf(want, 0.6f, std::max(0.6f, room));
                // The surface height is fixed at entry, so the later phases do not follow a
                // changing water level.
                L.W = W;
                _leap_next(L);
            }
            break;
        }
        case 6: {  // braking under water
            // The steady braking that uses up the entry speed over the chosen depth: 8 m/s over 2
            // m needs 16 m/s². A dive brakes at 45% of that, keeping speed for the curve back up.
            float decel = L.vin * L.vin / (2.0f * std::max(L.depth, 0.01f));
            if (L.head) decel *= 0.45f;
            float spd = std::max(0.0f, glm::length(L.v) - decel * dt);
            Vector3 dir = engine::safe_normalize(L.v);
            if (glm::length(dir) < 0.5f) dir = Vector3(0.0f, -1.0f, 0.0f);
            if (L.head) {
                // Once begun, the arch stays on even after the hips rise above the starting depth.
                if (L.H.y < L.W - std::min(L.depth, 1.1f) || L.arch) {
                    L.arch = true;
                    const Vector3 goal = engine::safe_normalize(L.n + Vector3(0.0f, 0.35f, 0.0f));
                    // Turns by a share of the remaining angle each step, about 3% at 60 steps a
                    // second, so the curve eases toward the goal.
                    const engine::Quaternion q = engine::slerp(engine::Quaternion(1, 0, 0, 0), engine::shortest_arc(dir, goal),
                                                               engine::clampf(1.9f * dt, 0.0f, 1.0f));
                    dir = engine::safe_normalize(q * dir);
                }
                // Keeps a diver from stalling before the path turns upward. The goal direction
                // rises at about 0.33, so the 0.2 that ends this phase can be reached.
                if (dir.y < 0.25f) spd = std::max(spd, 0.9f);
                L.pitch = std::atan2(glm::length(ground(dir)), dir.y);
            } else {
                L.pitch = 0.05f;
            }
            L.roll = engine::move_toward(L.roll, 0.0f, dt);
            L.yaw = engine::move_toward(L.yaw, 0.0f, dt);
            L.v = dir * spd;
            L.H += L.v * dt;
            body = L.H - Vector3(0.0f, 0.95f, 0.0f);
            if ((!L.head && spd < 0.45f) || (L.head && (dir.y > 0.2f || spd < 0.45f))) _leap_next(L);
            break;
        }
        default: {  // rise
            const float hold = L.head ? 0.0f : 0.35f;
            // After the hold the wanted rise speed grows for half a second to its limit of 1.6.
            const float up_v = L.t < hold ? 0.0f : std::min(1.6f, 3.2f * (L.t - hold));
            L.v = engine::move_toward(L.v, Vector3(0.0f, up_v, 0.0f) + L.n * 0.2f, 4.0f * dt);
            L.H += L.v * dt;
            const float goal = L.W - 0.48f;
            // Runs from 0 at 0.9 below the goal to 1 at it. It shrinks hoff from 0.95 to 0.12, so
            // the body's origin reaches the swimming offset just as the hips arrive.
            const float near = engine::clampf(1.0f - (goal - L.H.y) / 0.9f, 0.0f, 1.0f);
            L.hoff = engine::lerp(0.95f, 0.12f, near);
            L.pitch = engine::move_toward(L.pitch, engine::lerp(0.12f, 0.22f, near), 2.5f * dt);
            body = L.H - Vector3(0.0f, L.hoff, 0.0f);
            if (L.H.y >= goal) {
                _place(Vector3(L.H.x, goal - 0.12f, L.H.z));
                velocity = L.n * 0.3f;
                _set_state(SWIM);
                // Returns early so the common placement below cannot overwrite the swim position
                // set here.
                return;
            }
            break;
        }
    }
    _place(body);
    L.head_y = body.y + L.hoff + 0.62f * std::cos(L.pitch);
}

}  // namespace game
