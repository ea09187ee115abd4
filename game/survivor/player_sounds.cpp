// The survivor's own sounds, chosen every frame from the state: footfalls on land and in wading
// water (in time with the animated feet), swim splashes, dive bubbles, paddle strokes and raft
// creaks, ladder rungs, and a heartbeat with a vibration when the air runs out under water. And
// the grip on a lit torch: the right hand carries it in front of the shoulder.
#include <algorithm>
#include <cmath>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/core/rng.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/hand_grip.h"
#include "game/survivor/player.h"
#include "game/survivor/player_world.h"

namespace game {

using engine::Vector3;

namespace {
const Vector3 UP(0.0f, 1.0f, 0.0f);
}  // namespace

// Returns -1 when the feet cannot be read, 1 when a foot touches down in this frame and 0
// otherwise. Each foot keeps its own lowest height: it must rise 4.5 cm above that to count as
// lifted, then come back within 1.2 cm to count as landed. The gap between the two limits stops a
// jittering foot from stepping twice.
int Player::_foot_down() {
    if (!skel) return -1;
    const std::array<int, 2> feet = foot_bones();
    if (feet[0] < 0 || feet[1] < 0) return -1;
    const float oy = get_global_position().y;
    int out = 0;
    for (size_t i = 0; i < 2; ++i) {
        const float y = skel->get_bone_world_transform(feet[i]).origin.y - oy;
        // An infinite negative height would otherwise stay in the minimum for good.
        if (!std::isfinite(y)) continue;
        // The minimum creeps up by 2 cm a second, so one unusually low pose does not mute the foot
        // forever.
        _foot_min[i] = std::min(_foot_min[i] + 0.02f * _last_dt, y);
        if (_foot_up[i] && y < _foot_min[i] + 0.012f) {
            _foot_up[i] = false;
            out = 1;
            last_foot = int(i);
        } else if (!_foot_up[i] && y > _foot_min[i] + 0.045f) {
            _foot_up[i] = true;
        }
    }
    return out;
}

// Expects to run once a frame: the timers count down by delta, while strokes, paddle cycles and
// rungs are found by comparing with the last value that was stored.
void Player::_sounds(double delta) {
    const float dt = float(delta);
    const Vector3 v = engine::is_finite(velocity) ? velocity : Vector3(0.0f);
    const float spd = std::hypot(v.x, v.z);
    const Vector3 me = get_global_position();
    const Vector3 P = me + Vector3(0.0f, 0.3f, 0.0f);
    const Vector3 surf(P.x, water_y, P.z);
    switch (state) {
        case LAND:
        case WADE: {
            if (!is_on_floor() || spd <= 0.35f || frozen) break;
            int down = _foot_down();
            // Without readable feet, steps are counted by distance: at 1.5 m/s, one each 0.75 m,
            // or every half second.
            if (down < 0) {
                _snd_dist += spd * dt;
                down = _snd_dist >= (spd < 2.0f ? 0.75f : 1.05f) ? 1 : 0;
            }
            if (down != 1) break;
            _snd_dist = 0.0f;
            ++steps_heard;
            if (state == WADE) {
                // Deeper wading is louder: -18 dB at 0.15 m, -13 dB at 0.575 m, -8 dB from 1 m on.
                const float dk = engine::clampf((depth - 0.15f) / 0.85f, 0.0f, 1.0f);
                _sound("splash_small", surf, engine::lerp(-18.0f, -8.0f, dk), 20.0, 0.12);
            } else {
                const bool indoor = rig && rig->indoor_k > 0.5f;
                const double db = (spd < 2.0f ? -13.0 : -9.0) - (indoor ? 2.0 : 0.0);
                _sound(indoor ? "step" : "step_wet", P, db, 20.0, 0.1);
                // At yaw 0 the body faces +z and its left is +x. Foot 0 is the left one, so its
                // print lies 11 cm to that side.
                const Vector3 left(std::cos(vis_yaw), 0.0f, -std::sin(vis_yaw));
                stepped.emit(me + left * (last_foot == 0 ? 0.11f : -0.11f), vis_yaw, last_foot);
            }
            break;
        }
        case SWIM: {
            // Two splashes for each whole unit of stroke: the index changes at 0.5, 1.0, 1.5 and
            // so on.
            const int k = int(std::floor(stroke * 2.0f));
            if (k != _snd_stroke) {
                // Stored even when the blend is too low for a sound, so no late splash follows
                // when the blend rises.
                _snd_stroke = k;
                if (swim_blend > 0.3f) _sound("splash_small", surf, -15.0 + 5.0 * swim_blend, 20.0, 0.15);
            }
            break;
        }
        case DIVE:
            _snd_bub -= dt;
            if (_snd_bub <= 0.0f) {
                _snd_bub = float(engine::global_rng().randf_range(1.2, 2.6));
                _sound("bubble", me + Vector3(0.0f, 1.4f, 0.0f), -12.0, 15.0, 0.2);
            }
            break;
        case RAFT: {
            const int k = int(std::floor(paddle_c));
            if (k != _snd_paddle) {
                _snd_paddle = k;
                if (paddle_k > 0.5f) {
                    _sound("paddle", surf, -10.0, 25.0, 0.12);
                    if (engine::global_rng().randf() < 0.45) _sound("raft_creak", P, -16.0, 15.0, 0.12);
                }
            }
            break;
        }
        case CLIMB:
            // Measured from the height of the last sound, so climbing down sounds the same as
            // climbing up.
            if (std::abs(me.y - _snd_rung_y) > 0.32f) {
                _snd_rung_y = me.y;
                _sound("rung", P + UP, -10.0, 20.0, 0.1);
            }
            break;
        default: break;
    }
    // The heartbeat when the air runs low under water.
    if (state == DIVE && breath < 5.0f) {
        _snd_beat -= dt;
        if (_snd_beat <= 0.0f) {
            const bool out = breath <= 0.0f;
            // The beat quickens as the air goes: 0.9 s apart at 5 left, 0.7 s at 2.5, and 0.4 s
            // once it is gone.
            _snd_beat = out ? 0.4f : engine::lerp(0.5f, 0.9f, breath / 5.0f);
            _sound2d("heartbeat", out ? -4.0 : -7.0);
            if (out) {
                _pulse("hurt", 0.6);
            } else {
                _pulse("heartbeat", 1.0);
            }
            ++beats_heard;
        }
    } else {
        // A zero timer makes the first beat sound at once the next time the air runs low.
        _snd_beat = 0.0f;
    }
}

// The arm is posed first and the grip read afterwards, so the torch goes where the hand really
// ended up, even if it fell short of the target. Clearing torch_held at the top means that each
// early return reports no torch in the hand.
void Player::_hold_torch() {
    torch_held = false;
    if (!world || !skel || world->torch_left() <= 0.0 || (state != LAND && state != WADE)) return;
    engine::Node3D* holder = world->torch_holder();
    if (!holder) return;
    const Vector3 f = engine::yaw_direction(vis_yaw);
    const Vector3 left(std::cos(vis_yaw), 0.0f, -std::sin(vis_yaw));
    const int ua = bone("R UpperArm");
    const engine::Transform3D g = skel->get_global_transform();
    const Vector3 sh = ua >= 0 ? g.xform(skel->get_bone_global_pose(ua).origin) : get_global_position() + UP * 1.45f;
    const Vector3 v = engine::is_finite(velocity) ? velocity : Vector3(0.0f);
    // The remainder keeps the number small enough for a float to resolve single milliseconds. The
    // bob is 1.2 cm at most, about one swing a second, and fades out below 1 m/s.
    const float bob = std::sin(float(engine::OS::ticks_msec() % 1000000) * 0.006f) * 0.012f *
                      engine::clampf(std::hypot(v.x, v.z), 0.0f, 1.0f);
    const Vector3 target = sh + f * 0.34f - left * 0.1f + UP * (-0.2f + bob);
    const Vector3 axis = glm::normalize(UP * 0.94f + f * 0.3f - left * 0.08f);
    // The last argument is a direction down, to the right and back, turned from world space into
    // the skeleton's.
    _grip_ik(-1, target, axis, glm::inverse(g.basis) * (-UP * 0.8f - left * 0.5f - f * 0.2f));
    if (hand_grip) hand_grip->grip_r = 1.0f;
    const Vector3 gp = grip_world(-1);
    // Builds a right-handed basis whose y runs along the torch. A torch axis parallel to the
    // facing would leave x without a direction, which the length check below catches.
    const Vector3 x = engine::safe_normalize(glm::cross(axis, f));
    const Vector3 z = engine::safe_normalize(glm::cross(x, axis));
    if (!engine::is_finite(gp) || glm::length(x) < 0.5f) return;
    holder->set_global_transform(as_drawn({engine::Basis(x, axis, z), gp + axis * 0.42f}));
    torch_held = true;
}

}  // namespace game
