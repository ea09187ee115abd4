// The land overlay: layers over the clip pose on land and in wading water, run by the hand rig
// just before it curls the fingers. Idle layers (a shivering hug when cold, a hand to the side when
// hurt, hands on the knees when winded) and the reaches of the timed acts (search, chop, hit).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/math.h"
#include "engine/ui/translation.h"
#include "game/frame/survival.h"
#include "game/survivor/hand_grip.h"
#include "game/survivor/player.h"
#include "game/survivor/player_world.h"

namespace game {

using engine::Vector3;

namespace {

const Vector3 UP(0.0f, 1.0f, 0.0f);

// One hand's goal for this frame, in world space. The weight w blends from wherever the wrist
// already is towards target; without has_pole the elbow gets the default direction picked in the
// final loop.
struct Reach {
    int s;  // +1 left hand, -1 right hand
    Vector3 target;
    float w;
    bool has_pole = false;
    Vector3 pole{0.0f};
};

}  // namespace

// Turns the hand about its wrist until the knuckle line lies along axis, which is in skeleton
// space. A missing rig, an unknown bone or a near-zero axis leaves the hand as it is.
void Player::_align_wrist(int side, int hand, const Vector3& axis) {
    if (!skel || !hand_grip || hand < 0 || hand >= skel->get_bone_count() || glm::length(axis) < 0.0001f) return;
    const Vector3 cur = hand_grip->knuckle_axis(*skel, side);
    Vector3 des = glm::normalize(axis);
    if (glm::dot(cur, des) < 0.0f) des = -des;  // a bar has no preferred direction
    engine::Quaternion q = engine::shortest_arc(cur, des);
    // q and -q are the same turn, so the absolute w gives the short angle. The clamp stops a w
    // rounded just above 1 from making acos return NaN.
    const float angle = 2.0f * std::acos(engine::clampf(std::abs(q.w), 0.0f, 1.0f));
    // After the flip the turn is at most 90 degrees, so this cap of 1.3 rad (about 74 degrees)
    // trims just the last stretch. The vector part is negated along with a negative w, or the
    // capped turn would go the wrong way.
    if (angle > 1.3f) {
        const Vector3 ax = engine::safe_normalize(Vector3(q.x, q.y, q.z) * (q.w < 0.0f ? -1.0f : 1.0f));
        if (glm::length(ax) > 0.5f) q = glm::angleAxis(1.3f, ax);
    }
    engine::Transform3D pose = skel->get_bone_global_pose(hand);
    pose.basis = engine::basis_from_quat(q) * pose.basis;
    if (engine::is_finite(pose.basis)) skel->set_bone_global_pose(hand, pose);
}

// Brings the palm's grip point, not the wrist, to target_w. Target and axis are in world space,
// but pole goes to _ik unchanged and so must already be in skeleton space.
void Player::_grip_ik(int s, const Vector3& target_w, const Vector3& axis_w, const Vector3& pole) {
    if (!skel) return;
    const engine::Transform3D gi = skel->get_global_transform().affine_inverse();
    const std::array<int, 3> arm = _arm(s);
    const Vector3 t = gi.xform(target_w);
    const int side = s > 0 ? 0 : 1;
    // Without a hand rig, or for a hand it does not know, the wrist goes to the target.
    if (!hand_grip || hand_grip->palm[size_t(side)][0] < 0 || arm[2] < 0) {
        _ik(arm[0], arm[1], arm[2], t, pole);
        return;
    }
    // The first pass puts the wrist on the target and turns the hand, which shows how far the grip
    // point sits from the wrist. The second pass shifts the wrist by that offset and aligns again,
    // because the arm has moved.
    Vector3 off(0.0f);
    for (int pass = 0; pass < 2; ++pass) {
        _ik(arm[0], arm[1], arm[2], t - off, pole);
        _align_wrist(side, arm[2], gi.basis * axis_w);
        off = hand_grip->grip_point(*skel, side) - skel->get_bone_global_pose(arm[2]).origin;
    }
}

void Player::_set_grip(float l, float r) {
    if (!hand_grip) return;
    hand_grip->grip_l = l;
    hand_grip->grip_r = r;
}

void Player::_land_overlay() {
    ++overlay_runs;
    torch_held = false;
    _hold_torch();
    if ((state != LAND && state != WADE) || !skel) {
        // Dropping the weights here makes the idle layers fade in from nothing when the survivor
        // is back on land.
        _cold_k = _hurt_k = _wind_k = 0.0f;
        return;
    }
    const float dt = _last_dt;
    const bool acting = !act.empty();
    const float t = acting ? float(act.t) : 0.0f;
    float lean = 0.0f, twist = 0.0f, crouch = 0.0f;
    std::vector<Reach> reaches;
    const engine::Transform3D g = skel->get_global_transform();
    const engine::Transform3D gi = g.affine_inverse();
    const Vector3 f = engine::yaw_direction(vis_yaw);
    const Vector3 left(std::cos(vis_yaw), 0.0f, -std::sin(vis_yaw));
    const Vector3 down = -UP;
    const auto wpos = [&](int b) { return b >= 0 ? g.xform(skel->get_bone_global_pose(b).origin) : get_global_position(); };
    const Vector3 v = engine::is_finite(velocity) ? velocity : Vector3(0.0f);
    const float hv = std::hypot(v.x, v.z);
    const float y = get_global_position().y;
    const double torch = world ? world->torch_left() : 0.0;
    if (!acting) {
        // Two thresholds keep the flag from flickering: at a stamina of 40 it stays whatever it
        // was, and a winded survivor must recover past 65.
        if (stamina < 20.0f) _winded = true;
        if (stamina > 65.0f) _winded = false;
        const float warmth = survival ? float(survival->warmth) : 100.0f;
        const float health = survival ? float(survival->health) : 100.0f;
        // Cold starts below a warmth of 38 and is full at 16, so 27 gives 0.5. The weight moves by
        // at most 0.8 per second, so a full change takes 1.25 seconds.
        _cold_k = engine::move_toward(_cold_k, engine::clampf((38.0f - warmth) / 22.0f, 0.0f, 1.0f), 0.8f * dt);
        _hurt_k = engine::move_toward(_hurt_k, engine::clampf((38.0f - health) / 23.0f, 0.0f, 1.0f), 0.8f * dt);
        _wind_k = engine::move_toward(_wind_k, _winded && hv < 0.3f && state == LAND ? 1.0f : 0.0f, 2.5f * dt);
        if (_cold_k + _hurt_k + _wind_k < 0.01f) return;
        const float still = 1.0f - engine::smoothstep(1.2f, 2.6f, hv);
        const float w = float(wall_time());
        lean = 0.1f * _cold_k + 0.16f * _hurt_k + 0.55f * _wind_k;
        // Two sines of unrelated speed keep the shiver from looking like a regular swing. Together
        // they stay within 0.034 rad, about 2 degrees.
        twist = (0.022f * std::sin(41.0f * w) + 0.012f * std::sin(29.0f * w + 1.3f)) * _cold_k;
        crouch = 0.12f * _wind_k;
        // Being winded takes precedence over the hug and the hurt side. The knee targets are fixed
        // in world space now, before the crouch and lean move the body; the reaches at the end
        // bring the hands back to them.
        if (_wind_k > 0.05f) {
            reaches.push_back({1, wpos(bone("L Calf")) + f * 0.08f + UP * 0.07f, _wind_k});
            reaches.push_back({-1, wpos(bone("R Calf")) + f * 0.08f + UP * 0.07f, _wind_k});
        } else if (torch <= 0.0) {
            // Walking faster and being hurt both loosen the hug. Standing still with cold and hurt
            // at 1 gives 0.5, which leaves the side reach below a weight of 0.5 as well.
            const float hug = _cold_k * still * (1.0f - 0.5f * _hurt_k);
            if (hug > 0.05f) {
                reaches.push_back({1, wpos(bone("R UpperArm")) + down * 0.27f + f * 0.17f + left * 0.06f, hug, true,
                                   f * 0.9f + down * 0.5f + left * 0.3f});
                reaches.push_back({-1, wpos(bone("L UpperArm")) + down * 0.22f + f * 0.22f - left * 0.06f, hug, true,
                                   f * 0.9f + down * 0.5f - left * 0.3f});
                const float gr = engine::lerp(0.3f, 0.9f, hug);
                _set_grip(gr, gr);
            }
            if (_hurt_k > 0.05f) {
                // This can be the left hand's second reach in one frame. Reaches run in list order
                // from the current wrist, so it blends on top of the hug, and its grip replaces
                // the hug's.
                reaches.push_back({1, wpos(find_game_bone("Pelvis")) + UP * 0.34f + left * 0.17f + f * 0.07f,
                                   _hurt_k * (1.0f - hug), true, f * 0.2f + left * 0.9f + down * 0.4f});
                _set_grip(0.55f, 0.38f);
            }
        }
    } else {
        _cold_k = _hurt_k = _wind_k = 0.0f;
        const Vector3 shp = wpos(bone("R UpperArm"));
        if (act.action == engine::tr_noop("SEARCH")) {
            const float k = engine::smoothstep(0.0f, 0.3f, t) * (1.0f - engine::smoothstep(0.5f, 0.7f, t));
            Vector3 tp = act.node ? act.node->get_global_position() : get_global_position() + f * 0.6f;
            tp.y = engine::clampf(tp.y + 0.25f, y + 0.3f, y + 1.1f);
            // Low targets bend the body more. For a node at foot level tp.y is y + 0.3, low clamps
            // to 1, and at full k the lean is 0.7 and the crouch 0.32.
            const float low = engine::clampf((y + 0.95f - tp.y) / 0.6f, 0.0f, 1.0f);
            lean = (0.25f + 0.45f * low) * k;
            crouch = 0.32f * low * k;
            const Vector3 me = get_global_position();
            Vector3 d(tp.x - me.x, 0.0f, tp.z - me.z);
            // The hands go at most 0.55 sideways from the body, so a distant node gives a reach in
            // its direction instead of a locked, stretched arm. The height is kept.
            if (glm::length(d) > 0.55f) {
                d = glm::normalize(d) * 0.55f;
                tp = Vector3(me.x + d.x, tp.y, me.z + d.z);
            }
            reaches.push_back({1, tp + left * 0.12f, k});
            reaches.push_back({-1, tp - left * 0.12f, k});
            const float gr = engine::lerp(0.3f, 0.8f, k);
            _set_grip(gr, gr);
        } else if (act.action == engine::tr_noop("CHOP")) {
            // Two swings of 0.42 seconds, then u holds at 1. Within a swing the hands rise until u
            // = 0.62 (0.26 s) and drop by 0.8 (0.08 s). Both ends have raise at 0, so the swings
            // join without a jump.
            const float u = t < 0.84f ? std::fmod(t, 0.42f) / 0.42f : 1.0f;
            const float sw = 1.0f - engine::smoothstep(0.0f, 0.62f, u) + engine::smoothstep(0.62f, 0.8f, u);
            const float raise = 1.0f - sw;
            const float k = engine::smoothstep(0.0f, 0.12f, t) * (1.0f - engine::smoothstep(0.85f, 1.0f, t));
            lean = (0.35f * (1.0f - raise) - 0.08f * raise) * k;
            twist = -0.25f * raise * k;
            const Vector3 hp = engine::lerp(shp + f * 0.6f + down * 0.55f + left * 0.15f, shp + UP * 0.4f + f * 0.05f - left * 0.15f, raise);
            reaches.push_back({-1, hp, k});
            reaches.push_back({1, hp + left * 0.1f + down * 0.08f, k});
            _set_grip(1.0f, 1.0f);
        } else if (act.action == engine::tr_noop("HIT")) {
            // Between 0.24 and 0.3 seconds the wind-up fades exactly as the strike grows. At 0.27
            // both are 0.5, and there the target switches from behind the shoulder to in front of
            // it.
            const float wind = engine::smoothstep(0.0f, 0.22f, t) * (1.0f - engine::smoothstep(0.24f, 0.3f, t));
            const float strike = engine::smoothstep(0.24f, 0.3f, t) * (1.0f - engine::smoothstep(0.38f, 0.6f, t));
            const float k = std::max(wind, strike);
            twist = 0.35f * wind - 0.3f * strike;
            lean = 0.12f * strike;
            reaches.push_back({-1, wind >= strike ? shp - f * 0.18f + UP * 0.02f + left * 0.1f : shp + f * 0.62f + left * 0.12f + UP * 0.02f, k});
            _set_grip(0.3f, 1.0f);
        }
    }
    // Crouch: the pelvis down, the feet kept where they were.
    const int pelvis = find_game_bone("Pelvis");
    if (crouch > 0.005f && pelvis >= 0) {
        // The feet must be read before the pelvis moves, since the legs hang from it; the leg IK
        // then puts them back on these points.
        const std::array<int, 3> ll = _leg(1), rl = _leg(-1);
        const Vector3 fl = ll[2] >= 0 ? skel->get_bone_global_pose(ll[2]).origin : Vector3(0.0f);
        const Vector3 fr = rl[2] >= 0 ? skel->get_bone_global_pose(rl[2]).origin : Vector3(0.0f);
        engine::Transform3D pp = skel->get_bone_global_pose(pelvis);
        pp.origin += gi.basis * (down * crouch);
        skel->set_bone_global_pose(pelvis, pp);
        const Vector3 pole = gi.basis * (f + UP * 0.2f);
        _ik(ll[0], ll[1], ll[2], fl, pole);
        _ik(rl[0], rl[1], rl[2], fr, pole);
    }
    // Lean and twist at the lower spine.
    const int spine = bone("Spine1");
    if ((std::abs(lean) > 0.001f || std::abs(twist) > 0.001f) && spine >= 0) {
        // The twist is applied first, then the lean, about the body's axes expressed in skeleton
        // space. This must precede the reaches, because turning the spine carries the arms along.
        const engine::Basis r = engine::basis_from_axis_angle(body_to_skel[0], lean) * engine::basis_from_axis_angle(body_to_skel[1], twist);
        engine::Transform3D sp = skel->get_bone_global_pose(spine);
        sp.basis = r * sp.basis;
        if (engine::is_finite(sp.basis)) skel->set_bone_global_pose(spine, sp);
    }
    // The reaches.
    for (const Reach& r : reaches) {
        const std::array<int, 3> arm = _arm(r.s);
        // Recorded before the weight test so that a right-hand reach too weak to run still leaves
        // the hand's current height; it is read again once the IK has moved the arm.
        if (r.s < 0) act_hand_y = wpos(arm[2]).y;
        if (r.w <= 0.01f) continue;
        const Vector3 pole = r.has_pole ? r.pole : down * 0.8f + left * (0.5f * float(r.s)) - f * 0.2f;
        _ik(arm[0], arm[1], arm[2], gi.xform(engine::lerp(wpos(arm[2]), r.target, r.w)), gi.basis * pole);
        if (r.s < 0) act_hand_y = wpos(arm[2]).y;
    }
}

}  // namespace game
