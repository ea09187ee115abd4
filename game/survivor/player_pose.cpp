// The survivor's per-frame look: the shown body's height and tilt, the wetness on its materials,
// the shown yaw, and in the procedural states (swimming, drowning, diving, the leap, the ladder,
// the raft) a pose built from scratch each frame. On land and wading the clips play.
#include <algorithm>
#include <cmath>

#include "engine/anim/animation.h"
#include "engine/anim/animation_player.h"
#include "engine/anim/skeleton_3d.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/scene/scene_tree.h"
#include "game/survivor/hand_grip.h"
#include "game/survivor/player.h"
#include "game/survivor/player_world.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float TAU = 6.2831853f;

// In the body frame x points left, so negating it turns a left limb's direction into the right
// limb's.
Vector3 mirror(const Vector3& v) { return {-v.x, v.y, v.z}; }

bool procedural(int s) { return s != Player::LAND && s != Player::WADE; }

}  // namespace

// ---- Pose routines ----

PoseRecord Player::_blend(const PoseRecord& a, const PoseRecord& b, float w) {
    // The result has the keys and the grip of a: a key found just in b is dropped, and one missing
    // from b keeps a's direction. Swapping the arguments is therefore not the same as using 1 - w.
    PoseRecord out;
    out.grip = a.grip;
    for (const auto& [k, da] : a.keys) {
        const Vector3* db = b.find(k);
        const Vector3 na = engine::safe_normalize(da);
        // Both sides are normalized so that w weighs directions and not lengths. Halfway from
        // (0,-1,0) to (0,0,1) gives (0,-0.5,0.5), which is 45 degrees but shorter than 1; _aim
        // normalizes it later.
        out.keys.emplace_back(k, db ? engine::lerp(na, engine::safe_normalize(*db), w) : na);
    }
    return out;
}

// Builds a full record from the left side. The foot and neck directions are not mirrored, so a
// sideways x in ft would point both feet the same way.
PoseRecord Player::_sym(const Vector3& ua, const Vector3& fa, const Vector3& th, const Vector3& ca, const Vector3& ft,
                        const Vector3& neck) {
    PoseRecord p;
    p.keys = {{"neck", neck},       {"ua_l", ua},         {"fa_l", fa},         {"th_l", th},
              {"ca_l", ca},         {"ft_l", ft},         {"ua_r", mirror(ua)}, {"fa_r", mirror(fa)},
              {"th_r", mirror(th)}, {"ca_r", mirror(ca)}, {"ft_r", ft}};
    return p;
}

// Catmull-Rom through timed poses, which must be sorted by time. Outside the range the first or
// last pose holds, and an empty list gives an empty record. The keys and grip come from the pose
// that starts the segment.
PoseRecord Player::_spline_pose(const TimedKeys& keys, float t) {
    if (keys.empty()) return {};
    const size_t n = keys.size();
    if (t <= keys.front().first) return keys.front().second;
    if (t >= keys.back().first) return keys.back().second;
    size_t i = 0;
    while (i + 2 < n && t > keys[i + 1].first) ++i;
    const float u = engine::clampf((t - keys[i].first) / std::max(keys[i + 1].first - keys[i].first, 0.0001f), 0.0f, 1.0f);
    // At either end the missing neighbour is replaced by the end pose itself, so a two-key list
    // works too.
    const PoseRecord& p0 = keys[i > 0 ? i - 1 : 0].second;
    const PoseRecord& p1 = keys[i].second;
    const PoseRecord& p2 = keys[i + 1].second;
    const PoseRecord& p3 = keys[std::min(i + 2, n - 1)].second;
    PoseRecord out;
    out.grip = p1.grip;
    const float u2 = u * u, u3 = u2 * u;
    for (const auto& entry : p1.keys) {
        const auto& k = entry.first;
        const Vector3& d1 = entry.second;
        const auto dir = [&](const PoseRecord& p) {
            const Vector3* d = p.find(k);
            return engine::safe_normalize(d ? *d : d1);
        };
        const Vector3 a0 = dir(p0), a1 = engine::safe_normalize(d1), a2 = dir(p2), a3 = dir(p3);
        // At u = 0 this gives a1 and at u = 1 it gives a2, so the key poses are hit exactly. In
        // between it may swing slightly past them, and the result is not unit length.
        out.keys.emplace_back(k, 0.5f * (2.0f * a1 + (a2 - a0) * u + (2.0f * a0 - 5.0f * a1 + 4.0f * a2 - a3) * u2 +
                                         (3.0f * a1 - a0 - 3.0f * a2 + a3) * u3));
    }
    return out;
}

// Samples the arms 0.05 s and the head 0.08 s behind the legs, so the upper body follows through.
// At the start the delayed times fall before the first key and hold its pose.
PoseRecord Player::_spline_overlap(const TimedKeys& keys, float t) {
    PoseRecord out = _spline_pose(keys, t);
    const PoseRecord arms = _spline_pose(keys, t - 0.05f);
    const PoseRecord head = _spline_pose(keys, t - 0.08f);
    for (std::string_view k : {"ua_l", "ua_r", "fa_l", "fa_r"})
        if (const Vector3* d = arms.find(k); d && out.has(k)) out.set(k, *d);
    if (const Vector3* d = head.find("neck"); d && out.has("neck")) out.set("neck", *d);
    return out;
}

// Adds small wandering offsets in place and returns the same record. The seed depends on a key's
// position in the list, so reordering keys changes their motion. With amp 0.35 an arm is scaled by
// 0.056 and other parts by 0.0245.
PoseRecord& Player::_jitter(PoseRecord& p, float t, float amp, float seed) {
    int i = 0;
    for (auto& [k, d] : p.keys) {
        ++i;
        const bool arm = k.starts_with("ua") || k.starts_with("fa");
        const float a = amp * (arm ? 0.16f : 0.07f);
        const float fi = float(i);
        d = engine::safe_normalize(d) +
            a * Vector3(_nz(t, seed + fi), _nz(0.9f * t, seed + 2.3f * fi), _nz(1.1f * t, seed + 3.7f * fi));
    }
    return p;
}

// ---- Applying a pose ----

Vector3 Player::_child_off(int bone, int child) {
    // The child's offset in the bone's own rest frame, cached per pair. The cache is emptied when
    // model_gen changes, since bone numbers and rest poses belong to one model.
    if (!skel) return Vector3(0.0f);
    if (_child_offs_gen != model_gen) {
        _child_offs.clear();
        _child_offs_gen = model_gen;
    }
    // Pairs stay distinct as long as child is below 4096: bone 2 with child 5 gives 8197.
    const int key = bone * 4096 + child;
    if (auto it = _child_offs.find(key); it != _child_offs.end()) return it->second;
    const engine::Transform3D b = skel->get_bone_global_rest(bone);
    const engine::Transform3D c = skel->get_bone_global_rest(child);
    // The transpose stands in for the inverse. That is exact for a pure rotation, and a uniform
    // scale alters just the length, which _aim normalizes away.
    Vector3 off = glm::transpose(b.basis) * (c.origin - b.origin);
    if (!engine::is_finite(off)) off = Vector3(0.0f);
    _child_offs[key] = off;
    return off;
}

// Swings a bone by the shortest arc so that its child lies along dir, in skeleton space, leaving
// the twist about the bone mostly as it was. A missing bone, a near-zero direction or a child
// without offset changes nothing.
void Player::_aim(int bone, int child, const Vector3& dir) {
    if (!skel || bone < 0 || child < 0) return;
    const int n = skel->get_bone_count();
    if (bone >= n || child >= n) return;
    if (!engine::is_finite(dir) || glm::dot(dir, dir) < 1e-6f) return;
    engine::Transform3D pose = skel->get_bone_global_pose(bone);
    const Vector3 cur = engine::safe_normalize(pose.basis * _child_off(bone, child));
    if (glm::length(cur) < 0.5f) return;
    const Vector3 tgt = glm::normalize(dir);
    // Within about 0.8 degrees the bone counts as aimed.
    if (glm::dot(cur, tgt) > 0.9999f) return;
    const engine::Quaternion q = engine::shortest_arc(cur, tgt);
    pose.basis = engine::basis_from_quat(q) * pose.basis;
    if (!engine::is_finite(pose.basis)) return;
    skel->set_bone_global_pose(bone, pose);
}

void Player::_apply_pose(double delta) {
    if (!skel) return;
    // Back to the rest pose first: _aim turns bones from where they are, so without this, twist
    // would build up from frame to frame.
    skel->reset_bone_poses();
    ++poses_applied;
    if (state == CLIMB) {  // the ladder is posed by reaching for the rungs
        _apply_climb_ik(delta);
        return;
    }
    const PoseRecord rec = _state_pose();
    // A bone whose key is absent stays at rest. Turning a parent swings its children, so CHAINS
    // has to list a parent before the bones below it.
    for (const Chain& c : CHAINS) {
        const Vector3* d = rec.find(c.key);
        if (!d) continue;
        _aim(bone(c.bone), bone(c.child), body_to_skel * *d);
    }
    if (state == RAFT && paddle) {
        // A pose without arm keys leaves the arms to IK. The kneel shows the paddle and puts the
        // hands on it; the boarding pose sets grip, which hides the paddle and holds the board.
        paddle->set_visible(!rec.has("ua_l") && !rec.grip);
        if (rec.grip) {
            _apply_board_grip_ik();
        } else if (paddle->is_visible()) {
            _apply_paddle_ik();
        }
    }
}

PoseRecord Player::_state_pose() const {
    switch (state) {
        case SWIM:
        case DROWN: return _blend(_pose_tread(), _pose_breast(BREAST_KEYS), swim_blend);
        case DIVE: {
            PoseRecord p = _blend(_pose_tread(), _pose_breast(DIVE_KEYS), swim_blend);
            p.set("neck", {0.0f, 1.0f, -0.35f});
            return p;
        }
        case LEAP: return _pose_leap();
        case RAFT:
            // The legs trail for the first 72 percent of the boarding, then the kneel takes over:
            // with a duration of 2 s, at 1.44 s.
            if (raft_anim.kind == "board_water" && raft_anim.t < 0.72 * raft_anim.dur) return _pose_board_trail();
            return _pose_kneel();
        default: return {};
    }
}

PoseRecord Player::_pose_kneel() const {
    PoseRecord p = _sym({0, 0, 0}, {0, 0, 0}, {0.12f, -0.75f, 0.62f}, {0.06f, -0.15f, -1.0f}, {0.0f, 0.45f, -1.0f},
                        {0.0f, 1.0f, 0.18f});
    // The zero arm vectors above were placeholders. Erasing the keys is what tells _apply_pose
    // that the paddle IK owns the arms.
    for (std::string_view k : {"ua_l", "ua_r", "fa_l", "fa_r"}) p.erase(k);
    return p;
}

PoseRecord Player::_pose_board_trail() const {
    const float k = raft_anim.dur > 0.0 ? float(raft_anim.t / raft_anim.dur) : 0.0f;
    const PoseRecord trail = _sym({0, 0, 0}, {0, 0, 0}, {0.12f, -1.0f, -0.15f}, {0.08f, -1.0f, -0.3f}, {0.0f, -0.6f, -1.0f},
                                  {0.0f, 1.0f, -0.45f});
    PoseRecord p = _blend(_pose_tread(), trail, engine::smoothstep(0.15f, 0.5f, k));
    for (std::string_view key : {"ua_l", "ua_r", "fa_l", "fa_r"}) p.erase(key);
    // Set after the blend, because _blend copies grip from the treading pose.
    p.grip = true;
    return p;
}

// ---- Wetness ----

void Player::_update_wet(double delta) {
    // Being in deep water soaks the body at once. Shallow wading raises the soak line just for
    // wet_style 2 and up; with lower styles it dries as on land.
    const bool deep_wade = state == WADE && depth > 0.9f;
    if (state == SWIM || state == DIVE || state == DROWN || deep_wade) {
        wet = 1.0f;
        soak_h = 2.0f;
    } else if (state == WADE && wet_style >= 2) {
        wet = 1.0f;
        soak_h = std::max(soak_h, depth + 0.08f);
    } else {
        // From full to dry takes 180 s at a dry_mult of 1. Drying stops at wet_floor, but the
        // floor does not lift a drier body: with wet at 0.1 and a floor of 0.3, wet stays 0.1.
        wet = std::max(std::min(wet_floor, wet), wet - float(delta) / 180.0f * dry_mult);
        if (wet <= 0.16f) soak_h = 0.0f;
    }
    if (!std::isfinite(wet)) wet = wet_floor;
    wet = engine::clampf(wet, 0.0f, 1.0f);
    const bool big = std::abs(wet - _wet_shown) > 0.02f;
    const engine::SceneTree* tree = get_tree();
    const bool tenth = tree && tree->get_frame() % 10 == 0;
    const bool small = std::abs(wet - _wet_shown) > 0.001f || std::abs(soak_h - _soak_shown) > 0.01f;
    // Writing materials is held back. A change above 0.02 goes out at once; smaller ones wait for
    // a tenth frame, and then just if there are shader materials.
    if (big || (!_wet_sh.empty() && tenth && small)) _write_wet();
}

void Player::_write_wet() {
    _wet_shown = wet;
    _soak_shown = soak_h;
    for (const auto& m : _wet_sh) {
        // From style 2 up, the range 0.15 to 1 is stretched to 0 to 1, so 0.575 becomes 0.5. A wet
        // of 0.16, where _update_wet drops the soak line, is then almost 0.
        m->set_shader_parameter("wet", wet_style < 2 ? wet : engine::clampf((wet - 0.15f) / 0.85f, 0.0f, 1.0f));
        m->set_shader_parameter("soak_h", soak_h);
    }
    for (const WetTint& row : wet_tints) {
        auto* m = dynamic_cast<engine::StandardMaterial*>(row.material.get());
        if (!m) continue;
        // Only the colour darkens: the alpha stays, or hair cards and lashes would thin out when wet.
        const float k = engine::lerp(1.0f, row.wet_albedo, wet);
        // Worked out from the stored dry values, not the current ones, so repeated writes do not
        // darken the material further.
        m->albedo_color = engine::Color(row.dry.r * k, row.dry.g * k, row.dry.b * k, row.dry.a);
        m->roughness = engine::lerp(row.dry_rough, row.wet_rough, wet);
    }
}

// ---- The clip layer ----

void Player::_play(const std::string& name) {
    // Asking for the clip that is already current does nothing, so _choose_clip can call this
    // every frame without restarting it.
    if (name == current_anim || !anim || !anim->has_animation(name)) return;
    anim->play(name, 0.25);
    current_anim = name;
}

void Player::_strip_root_travel(const std::string& name, engine::Animation& clip) {
    // The pelvis of either rig family first, then the first family's root bone.
    const std::vector<std::string> roots = {bone_name("Pelvis"), "Bip01"};
    // A negative natural_speed marks a clip not measured yet; the scaled speed is stored on that
    // first occasion.
    const bool fresh = clip.natural_speed < 0.0f;
    float ns = engine::strip_root_travel(clip, roots, name != "idle");
    if (fresh && ns > 0.0f && skel) {
        // Clip units are the skeleton's; the body may be scaled differently.
        const float ss = glm::length(skel->get_global_transform().basis[0]);
        const float bs = glm::length(get_global_transform().basis[0]);
        // With a skeleton scale of 0.01 under a body scale of 1, a clip speed of 150 becomes 1.5
        // in the body's units.
        if (ss > 1e-6f && bs > 1e-6f) ns *= ss / bs;
        clip.natural_speed = ns;
    }
    if (ns > 0.0f && name == "walk") natural_walk = ns;
    if (ns > 0.0f && name == "run") natural_run = ns;
}

void Player::_choose_clip(float hv) {
    if (!anim || !anim->active) return;
    // Running starts above 2.4 but lasts down to 2.1, so a speed near the limit does not flip
    // between clips.
    const float run_from = current_anim == "run" ? 2.1f : 2.4f;
    if (hv > run_from && anim->has_animation("run")) {
        _play("run");
        // Playback follows ground speed to keep the feet from sliding, within limits: at speed 2.5
        // and a natural run of 5 the ratio 0.5 is raised to 0.8. A missing run clip falls through
        // to the walk.
        anim->speed_scale = engine::clampf(hv / std::max(natural_run, 0.1f), 0.8f, 1.5f);
    } else if (hv > 0.15f && anim->has_animation("walk")) {
        _play("walk");
        anim->speed_scale = engine::clampf(hv / std::max(natural_walk, 0.1f), 0.6f, 1.8f);
    } else {
        _play("idle");
        anim->speed_scale = 1.0f;
    }
}

// ---- The per-frame update ----

void Player::_pose_frame(double delta) {
    const float dt = float(delta);
    // Kept for the overlay later in the frame; a zero, negative or non-finite step becomes 1/60 so
    // its fades still advance.
    _last_dt = dt > 0.0f && std::isfinite(dt) ? dt : 1.0f / 60.0f;
    const Vector3 v = engine::is_finite(velocity) ? velocity : Vector3(0.0f);
    const float spd = std::hypot(v.x, v.z);
    const float y = get_global_position().y;

    // Hip height and pitch for the state.
    float hip = PIVOT_H, pitch = 0.0f;
    switch (state) {
        case SWIM:
        case DROWN:
            swim_blend = engine::move_toward(swim_blend, engine::clampf((spd - 0.25f) / 0.6f, 0.0f, 1.0f), 2.5f * dt);
            // This pull of 3.0 per second outweighs the 2.5 above, so the stroke fades into
            // treading even while the drowning body still moves.
            if (state == DROWN) swim_blend = engine::move_toward(swim_blend, 0.0f, 3.0f * dt);
            // Counts strokes, from 0.55 per second at rest to 1.05 at sprint speed; _pose_breast
            // uses the fractional part.
            stroke += dt * engine::lerp(0.55f, 1.05f, engine::clampf(spd / SWIM_SPRINT, 0.0f, 1.0f));
            // Heights are relative to the body's origin. The hip hangs 0.48 below the surface when
            // treading and 0.2 when swimming, with a bob tied to the stroke.
            hip = engine::lerp((water_y - 0.48f) - y, (water_y - 0.2f) - y, swim_blend) +
                  0.07f * swim_blend * std::sin(stroke * TAU - 1.2f);
            pitch = engine::lerp(0.22f, 1.05f, swim_blend);
            break;
        case DIVE: {
            const float sp = glm::length(v);
            swim_blend = engine::move_toward(swim_blend, engine::clampf((sp - 0.25f) / 0.6f, 0.0f, 1.0f), 2.5f * dt);
            stroke += dt * engine::lerp(0.5f, 1.0f, engine::clampf(sp / DIVE_SPRINT, 0.0f, 1.0f));
            hip = 0.45f;
            // The angle of travel from straight up: 0 when rising, about 1.57 when level, about
            // 3.14 when sinking. Below 0.3 the direction is unreliable and 0.9 is used.
            const float travel = sp > 0.3f ? std::atan2(spd, v.y) : 0.9f;
            pitch = engine::lerp(0.5f, travel, swim_blend);
            break;
        }
        case LEAP:
            hip = leap.valid ? leap.hoff : PIVOT_H;
            pitch = leap.valid ? leap.pitch : 0.0f;
            break;
        case RAFT:
            if (raft_anim.kind == "board_water") {
                // Three stretches of the boarding, whose end values must match: hip 0.12 and pitch
                // 0.45 at 0.3, hip 0.22 and pitch 1.15 at 0.7.
                const float k = engine::clampf(float(raft_anim.t / std::max(raft_anim.dur, 1e-6)), 0.0f, 1.0f);
                if (k < 0.3f) {
                    hip = 0.12f;
                    pitch = 0.45f;
                } else if (k < 0.7f) {
                    const float e = engine::smoothstep(0.3f, 0.7f, k);
                    hip = engine::lerp(0.12f, 0.22f, e);
                    pitch = engine::lerp(0.45f, 1.15f, e);
                } else {
                    const float e = engine::smoothstep(0.7f, 1.0f, k);
                    hip = engine::lerp(0.22f, KNEEL_HIP, e);
                    pitch = engine::lerp(1.15f, 0.22f, e);
                }
            } else {
                hip = KNEEL_HIP;
                pitch = 0.24f + paddle_k * (0.1f + 0.1f * std::sin(paddle_c * TAU + 0.6f));
            }
            break;
        case CLIMB:
            if (climb.phase == 0) {
                // Mounting starts from where the body was, kneeling on the raft or hanging in the
                // water, and mount carries it from 0 there to 1 upright on the ladder.
                const float low = climb.from_raft ? KNEEL_HIP : (water_y - 0.48f) - y;
                hip = engine::lerp(low, PIVOT_H, climb.mount);
                pitch = engine::lerp(0.5f, 0.0f, climb.mount);
            } else if (climb.phase == 2) {
                pitch = climb.lean;
            } else {
                pitch = CLIMB_LEAN;
            }
            break;
        default: break;
    }
    if (!std::isfinite(hip)) hip = PIVOT_H;
    if (!std::isfinite(pitch)) pitch = 0.0f;

    // Pivot height.
    if (state == LEAP) {
        // The leap sets its own height, so easing would lag behind it. On land the height snaps to
        // PIVOT_H, while the other states ease towards theirs.
        hip_h = hip;
    } else if (procedural(state)) {
        hip_h = engine::ease_toward(hip_h, hip, 10.0f, dt);
    } else {
        hip_h = PIVOT_H;
    }

    _update_wet(delta);

    // Facing and the pivot's rotation: yaw outermost, then the pitch, then the roll.
    vis_yaw = engine::lerp_angle(vis_yaw, facing, engine::exp_decay(state == LAND ? 22.0f : 12.0f, dt));
    if (!std::isfinite(vis_yaw)) vis_yaw = facing;
    shown_pitch = engine::ease_toward(shown_pitch, pitch, state == LEAP ? 18.0f : 8.0f, dt);
    const float roll = state == LEAP && leap.valid ? leap.roll : 0.0f;
    shown_roll = engine::ease_toward(shown_roll, roll, 10.0f, dt);
    // The leap's extra yaw goes into the pivot alone; vis_yaw stays free of it, so it does not
    // feed back into the next frame's turn.
    const float yaw = vis_yaw + (state == LEAP && leap.valid ? leap.yaw : 0.0f);
    // These values feed their own easing, so one bad number would stay for good if it were not
    // cleared here.
    if (!std::isfinite(shown_pitch)) shown_pitch = 0.0f;
    if (!std::isfinite(shown_roll)) shown_roll = 0.0f;
    kneel_side = engine::ease_toward(kneel_side, state == RAFT && raft_anim.empty() ? KNEEL_OUT : 0.0f, 6.0f, dt);
    const Vector3 out(-std::cos(vis_yaw), 0.0f, std::sin(vis_yaw));
    pivot->set_transform({engine::basis_from_euler_yxz({shown_pitch, yaw, shown_roll}), Vector3(0.0f, hip_h, 0.0f) + out * kneel_side});

    // Grip targets (the ladder, the paddle and the overlay may set others later this frame).
    if (hand_grip) {
        float g = 0.38f;
        switch (state) {
            case SWIM:
            case DIVE:
            case DROWN: g = 0.12f; break;
            case LEAP: g = 0.3f; break;
            case CLIMB: g = climb.phase == 2 ? 0.15f : 1.0f; break;
            case RAFT: g = 0.25f; break;
            default: g = current_anim == "run" ? 0.5f : 0.38f; break;
        }
        // A burning torch needs a closed right hand, whatever the left is doing.
        const bool torch = (state == LAND || state == WADE) && world && world->torch_left() > 0.0;
        _set_grip(g, torch ? 1.0f : g);
    }

    _face_step(spd);

    // Posing comes after the pivot is placed, so reaches towards world points see this frame's
    // skeleton transform.
    if (procedural(state)) _apply_pose(delta);
}

}  // namespace game
