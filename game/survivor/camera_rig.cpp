/*
 * Turns look input and the survivor's movement into one camera transform per update. Input
 * collects in _look_accum between updates; update() spends it on yaw and pitch, places the rig at
 * the shoulder, and probes the world with spheres to shorten the arm. Later steps (overview, low
 * roof camera, diver clearance, waterline, shake) each adjust the position and basis left by the
 * one before, so their order matters. Blend factors and distances persist in members, which is
 * what makes the changes smooth. Non-finite values are dropped on input or replaced before the
 * camera is written.
 */
#include "game/survivor/camera_rig.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/skeleton_3d.h"
#include "engine/core/input_event.h"
#include "engine/core/math.h"
#include "engine/physics/physics_space.h"
#include "engine/render/camera_3d.h"
#include "engine/ui/input_state.h"
#include "game/scavenge/raft.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/survivor/player.h"
#include "game/survivor/player_world.h"

namespace game {

using engine::Basis;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr Vector3 UP{0.0f, 1.0f, 0.0f};

inline float deg(float d) { return engine::deg_to_rad(d); }

inline float step_toward(float v, float to, float by) { return engine::move_toward(v, to, by); }

// The wanted arm length along a probe: the whole arm without a hit, else up to the hit less 5 cm.
float probe_arm(const engine::PhysicsWorld* w, const Vector3& from, const Vector3& dir, float arm,
                const engine::QueryFilter& f) {
    // Without a physics world nothing can block the arm.
    if (!w) return arm;
    const engine::SweepHit hit = w->cast_sphere(from, from + dir * arm, CameraRig::PROBE_RADIUS, f);
    if (!hit.hit || hit.safe_fraction >= 1.0f) return arm;
    // An arm of 3 m with a safe fraction of 0.5 gives 1.45 m. MIN_DIST is the floor, so a hit
    // right at the start does not give a zero or negative arm.
    return std::max(arm * hit.safe_fraction - 0.05f, CameraRig::MIN_DIST);
}

}  // namespace

CameraRig::CameraRig() : engine::Node3D("CameraRig") {
    // update() writes global transforms for the rig and the camera, so neither may inherit its
    // parent's movement.
    set_top_level(true);
    // update() reads the body's interpolated transform itself. Interpolating the result again
    // would make the view trail the drawn body.
    set_physics_interpolation(false);
    auto cam = std::make_unique<engine::Camera3D>("Camera");
    cam->fov = FOV;
    cam->near = 0.08f;
    cam->far = 400.0f;
    cam->set_top_level(true);
    cam->set_physics_interpolation(false);
    camera = add_child(std::move(cam));
}

CameraRig::~CameraRig() = default;

void CameraRig::_ready() {
    camera->make_current();
    if (target) {
        set_global_position(target->get_global_position() + Vector3(0.0f, SHOULDER.y, 0.0f));
        // Tells update() that the rig has a real position to ease from. Without a target here, the
        // first update with one places the rig instead.
        _placed = true;
    }
}

void CameraRig::add_look(Vector2 delta_px, double sensitivity) {
    const Vector2 d = delta_px * float(sensitivity);
    // A non-finite step is dropped whole, since adding it once would spoil the accumulated sum.
    if (engine::is_finite(d)) _look_accum += d;
}

void CameraRig::add_shake(float amount) {
    // Takes the stronger of the two shakes instead of adding them, so many small knocks do not
    // pile up. Adding 0.3 while 0.5 is running leaves 0.5.
    if (std::isfinite(amount)) shake = std::max(shake, double(engine::clampf(amount, 0.0f, 1.0f)));
}

void CameraRig::set_shake(double s) {
    // Unlike add_shake(), this replaces the value and can lower it.
    if (std::isfinite(s)) shake = engine::clampf(s, 0.0, 1.0);
}

// Gives the position as a fraction of the viewport, 0 to 1 on screen. A point behind the camera
// can still return true, so callers must look at out.behind as well.
bool CameraRig::project(const Vector3& world, ViewPoint& out) const {
    if (!camera || !camera->is_inside_tree()) return false;
    const engine::Vector2i vp = engine::Camera3D::get_viewport_size();
    if (vp.x <= 0 || vp.y <= 0) return false;
    out.behind = camera->is_position_behind(world);
    const Vector2 px = camera->unproject_position(world);
    out.at = Vector2(px.x / float(vp.x), px.y / float(vp.y));
    return engine::is_finite(out.at);
}

bool CameraRig::overlook_on() const {
    // The overview is on when all three components are finite. One non-finite component switches
    // it off.
    return std::isfinite(overlook.x) && std::isfinite(overlook.y) && std::isfinite(overlook.z);
}

void CameraRig::_unhandled_input(const engine::InputEvent& e) {
    // A mouse drag with the right button held turns the view.
    if (e.type != engine::InputType::MouseMotion || e.emulated) return;
    if (!engine::InputState::get().is_mouse_button_pressed(engine::MouseButton::Right)) return;
    add_look(e.relative);
}

engine::PhysicsWorld* CameraRig::_world() const {
    engine::PhysicsSpace* space = engine::PhysicsSpace::of(this);
    return space ? &space->world : nullptr;
}

void CameraRig::_rebuild_exclusion(Raft* raft) {
    _exclude.clear();
    // The probes start within or next to the survivor and often near the raft. Unless both are
    // ignored, they would hit at once and collapse the arm.
    if (target && !target->get_body_id().is_null()) _exclude.push_back(target->get_body_id());
    if (raft && !raft->get_body_id().is_null()) _exclude.push_back(raft->get_body_id());
    _excluded_raft = raft;
}

void CameraRig::update(double delta) {
    if (!target) return;
    // A negative delta counts as zero, so no timer or blend runs backwards.
    const float dt = float(std::max(0.0, delta));
    // The settings are read again each update, so a change applies at once. Without the service
    // the last values stay.
    if (GameAudio* audio = service<GameAudio>(this)) {
        look_smooth = audio->look_smooth;
        cam_follow = audio->cam_follow;
    }
    const Player& p = *target;

    // 1-2. Look input, smoothed: fast swipes turn up to half as far again.
    Vector2 pending = _look_accum;
    if (look_smooth && dt > 0.0f) {
        const float rate = glm::length(pending) / dt;
        // Fast swipes are boosted before smoothing. The factor is 1 up to a rate of 3, 1.25 at 6
        // and 1.5 from 9 on.
        _look_carry += pending * (1.0f + 0.5f * engine::smoothstep(3.0f, 9.0f, rate));
        pending = _look_carry * engine::exp_decay(30.0f, dt);
        // What is released now leaves the carry, so the rest of a swipe is spread over later
        // frames and none of it is lost or counted twice.
        _look_carry -= pending;
    } else {
        // Dropping the remainder keeps an old swipe from being replayed when smoothing is switched
        // on again.
        _look_carry = Vector2(0.0f);
    }
    // The smoothed tail of a swipe also counts as looking, so the follow delay starts after the
    // view has come to rest.
    if (glm::length(pending) > 0.00001f) _look_idle = 0.0f;
    yaw -= pending.x;
    _look_idle += dt;

    // 3. Camera follow.
    const Vector3 tv = p.get_real_velocity();
    const float hs = engine::is_finite(tv) ? std::hypot(tv.x, tv.z) : 0.0f;
    const int st = p.state;
    // Following waits for 1.5 s without look input, and over_k must be back at exactly 0.
    if (cam_follow && _look_idle > 1.5f && over_k == 0.0f &&
        (st == Player::LAND || st == Player::WADE || st == Player::SWIM || st == Player::RAFT)) {
        // No pull up to 0.6 m/s and full pull from 1.6 m/s. At 1.1 m/s the factor is 0.5, which
        // limits the turn to 0.4 radians per second.
        const float fk = engine::clampf((hs - 0.6f) / 1.0f, 0.0f, 1.0f);
        if (fk > 0.0f) {
            const float goal = p.facing + 3.14159265f;
            // Wrapping picks the short way round. With a goal of 3.0 and a yaw of -3.0 the plain
            // difference is 6.0, but the view turns by about -0.28.
            const float diff = engine::wrapf(goal - yaw, -3.14159265f, 3.14159265f);
            yaw += engine::clampf(diff, -0.8f * fk * dt, 0.8f * fk * dt);
        }
    }
    yaw = engine::wrapf(yaw, -3.14159265f, 3.14159265f);

    // 4-7. Pitch.
    const bool diving = st == Player::DIVE || ((st == Player::DROWN || st == Player::LEAP) && p.head_under);
    if (st == Player::LEAP && p.leap.valid) {
        if (p.leap.ph == 5) pitch = engine::ease_toward(pitch, deg(-38.0f), 3.0f, dt);
        if (p.leap.ph >= 6) pitch = engine::ease_toward(pitch, deg(-8.0f), 2.2f, dt);
    }
    const float lo = diving ? deg(DIVE_PITCH_MIN) : deg(PITCH_MIN);
    const float hi = diving ? deg(DIVE_PITCH_MAX) : deg(PITCH_MAX);
    // Look input is applied after the leap's easing, so the player can still steer, and the clamp
    // comes last so that neither can leave the allowed range.
    pitch = engine::clampf(pitch - pending.y, lo, hi);
    // Clamping does not reliably remove a NaN, and pitch carries over to the next frame, so it is
    // reset here.
    if (!std::isfinite(pitch)) pitch = deg(-10.0f);
    // Each step of input is spent once. The early return without a target skips this, so input
    // keeps collecting until there is one.
    _look_accum = Vector2(0.0f);

    // 8-9. The body and what the probes ignore.
    const Vector3 body = p.get_global_transform_interpolated().origin;
    Raft* raft = p.world ? p.world->raft() : nullptr;
    // The list is rebuilt when it is empty or the raft differs from the one it was made for, not
    // every frame.
    if (_exclude.empty() || _excluded_raft.get() != raft) _rebuild_exclusion(raft);
    const engine::QueryFilter filter{.exclude = _exclude};
    engine::PhysicsWorld* w = _world();

    // 10. Under a roof (in the water states only).
    if (diving || st == Player::SWIM || st == Player::WADE) {
        // The ray starts 0.3 m above the body's origin and ends at 3.2 m, so a higher roof does
        // not count.
        const bool roof = w && w->intersect_ray(body + Vector3(0.0f, 0.3f, 0.0f), body + Vector3(0.0f, 3.2f, 0.0f), filter).hit;
        // At 3 per second the full change takes a third of a second.
        indoor_k = step_toward(indoor_k, roof ? 1.0f : 0.0f, 3.0f * dt);
    } else {
        indoor_k = step_toward(indoor_k, 0.0f, 3.0f * dt);
    }

    // 11-12. Shoulder height and the rig's place.
    shoulder_y = engine::ease_toward(shoulder_y, engine::lerp(1.58f, 0.75f, diving ? 1.0f : indoor_k), 5.0f, dt);
    // The first placement goes straight to the shoulder instead of easing in from wherever the
    // node happened to be.
    Vector3 rp = _placed ? get_global_position() : body + Vector3(0.0f, shoulder_y, 0.0f);
    _placed = true;
    // Late in a leap the height is followed much faster, so the rig keeps up with the body.
    const float y_rate = (st == Player::LEAP && p.leap.valid && p.leap.ph >= 4) ? 40.0f : 12.0f;
    // x and z stick to the body and the height alone is eased. Steps are softened without the view
    // lagging sideways.
    rp = Vector3(body.x, engine::ease_toward(rp.y, body.y + shoulder_y, y_rate, dt), body.z);
    if (!engine::is_finite(rp)) rp = body + Vector3(0.0f, shoulder_y, 0.0f);
    set_global_position(rp);

    // 13-18. View basis, shoulder point, probes, camera position.
    const Basis view = engine::basis_from_euler_yxz({pitch, yaw, 0.0f});
    const Vector3 back = view * Vector3(0.0f, 0.0f, 1.0f);
    // The offset to the right shrinks from 0.42 m to about 0.17 m under a roof, where there is
    // less room.
    Vector3 shoulder = rp + view * Vector3(0.42f * (1.0f - 0.6f * indoor_k), 0.0f, 0.0f);
    const Vector3 low = body + Vector3(0.0f, 0.35f, 0.0f);
    if (w) {
        // The arm probe starts at the shoulder point, so that point must be on the near side of
        // any wall first. This sweep goes to it from low on the body.
        const engine::SweepHit hit = w->cast_sphere(low, shoulder, PROBE_RADIUS, filter);
        // The 0.05 here is a share of the path, not metres: a fraction of 0.5 keeps 45% of the
        // way.
        if (hit.hit && hit.safe_fraction < 1.0f) shoulder = low + (shoulder - low) * std::max(hit.safe_fraction - 0.05f, 0.0f);
    }
    const float arm = engine::lerp(diving ? 1.7f : ARM_LENGTH, 2.0f, indoor_k);
    const float want = probe_arm(w, shoulder, back, arm, filter);
    // The arm shortens at once, so the lens does not spend frames inside a wall, and grows back
    // gradually so the view does not jump out.
    dist = want < dist ? want : engine::ease_toward(dist, want, 4.0f, dt);
    Vector3 cam_pos = shoulder + back * dist;
    Basis cam_basis = view;

    // 19. The overview of a spot.
    over_k = step_toward(over_k, overlook_on() ? 1.0f : 0.0f, 2.5f * dt);
    // The blend needs a valid spot to aim at, so it eases in over 0.4 s. Once the spot is cleared
    // the normal camera applies straight away, while over_k runs down and holds back the follow.
    if (over_k > 0.0f && overlook_on()) {
        Vector3 to = overlook - body;
        to.y = 0.0f;
        const float tl = glm::length(to);
        // When the body stands within 10 cm of the spot there is no usable direction, so a fixed
        // axis avoids dividing by nearly zero.
        const Vector3 tn = tl > 0.1f ? to / tl : Vector3(1.0f, 0.0f, 0.0f);
        const Vector3 side = tl > 0.1f ? glm::cross(tn, UP) : Vector3(1.0f, 0.0f, 0.0f);
        // The viewpoint lies 6 m past the spot as seen from the body, 2.5 m to the side and 6.5 m
        // up, looking back down at the spot.
        const Vector3 over_pos = overlook + tn * 6.0f + side * 2.5f + UP * 6.5f;
        const engine::Transform3D over_t{engine::looking_along(overlook - over_pos, UP), over_pos};
        const engine::Transform3D normal_t{cam_basis, cam_pos};
        const engine::Transform3D t = engine::interpolate_transform(normal_t, over_t, engine::smoothstep(0.0f, 1.0f, over_k));
        camera->set_global_transform({engine::orthonormalize(t.basis), t.origin});
        // The overview skips everything below, so the waterline, shake, sway and field of view
        // keep their last state until it ends.
        return;
    }

    // 20. The low camera under a roof.
    if (indoor_k > 0.01f) {
        Vector3 flat(back.x, 0.0f, back.z);
        // With the view almost straight up or down, the arm has hardly any horizontal part. The
        // view's down axis then supplies the direction, and plain yaw is the last resort.
        if (glm::length(flat) < 0.05f) {
            const Vector3 down = view * Vector3(0.0f, -1.0f, 0.0f);
            flat = Vector3(down.x, 0.0f, down.z);
            if (glm::length(flat) < 0.5f) flat = Vector3(std::sin(yaw), 0.0f, std::cos(yaw));
        }
        flat = engine::safe_normalize(flat);
        float iwant = arm;
        if (w) {
            const engine::SweepHit hit = w->cast_sphere(shoulder, shoulder + flat * arm, PROBE_RADIUS, filter);
            // Unlike probe_arm(), the 5 cm margin comes off even without a hit.
            iwant = std::max(arm * (hit.hit ? hit.safe_fraction : 1.0f) - 0.05f, MIN_DIST);
        }
        indoor_dist = iwant < indoor_dist ? iwant : engine::ease_toward(indoor_dist, iwant, 4.0f, dt);
        Vector3 ip = shoulder + flat * indoor_dist;
        // Takes 80% of the arm's rise or fall, so pitching still moves the lens while the arm
        // itself stays level.
        float y = shoulder.y + back.y * arm * 0.8f;
        bool has_ceil = false, has_floor = false;
        float ceil_y = 0.0f, floor_y = 0.0f;
        if (w) {
            const engine::RayHit c = w->intersect_ray(ip, ip + Vector3(0.0f, 3.0f, 0.0f), filter);
            const engine::RayHit f = w->intersect_ray(ip, ip - Vector3(0.0f, 3.0f, 0.0f), filter);
            // Keeps the lens 30 cm below the ceiling, and the next line keeps it 30 cm above the
            // floor.
            if (c.hit) has_ceil = true, ceil_y = c.position.y - 0.3f;
            if (f.hit) has_floor = true, floor_y = f.position.y + 0.3f;
        }
        // In a gap of 60 cm or less both margins cannot hold, so the lens goes to the middle. A
        // ceiling at 2.0 and a floor at 1.5 give limits of 1.7 and 1.8, and a height of 1.75.
        if (has_ceil && has_floor && ceil_y <= floor_y) {
            y = 0.5f * (ceil_y + floor_y);
        } else {
            if (has_ceil) y = std::min(y, ceil_y);
            if (has_floor) y = std::max(y, floor_y);
        }
        ip.y = y;
        // Aims at a point 3 m ahead of the shoulder along the normal view, so the low camera still
        // looks where the player is aiming.
        const Vector3 look = shoulder - back * 3.0f - ip;
        Basis ib = view;
        const Vector3 ln = engine::safe_normalize(look);
        // A direction almost parallel to UP gives no stable sideways axis, so the normal view is
        // kept in that case.
        if (glm::length(ln) > 0.5f && std::abs(ln.y) < 0.98f) ib = engine::looking_along(ln, UP);
        cam_pos = engine::lerp(cam_pos, ip, indoor_k);
        cam_basis = engine::basis_from_quat(engine::slerp(engine::quat_from_basis(view), engine::quat_from_basis(ib), indoor_k));
    } else {
        // Tracking the normal arm out here lets the low camera start from the current distance at
        // the next roof.
        indoor_dist = dist;
    }

    // The diver's own body: the lens keeps its clearance from the drawn body's axis.
    if (diving && p.pivot) {
        // The pivot is required because _drawn_body() falls back to it when no bones are found.
        const Vector3 kept = kept_clear(cam_pos, _drawn_body(p), DIVE_CLEARANCE, back);
        // kept_clear() returns its input unchanged when nothing is too near, so an exact
        // comparison works here.
        if (kept != cam_pos) {
            float f = 1.0f;
            if (w) {
                const engine::SweepHit hit = w->cast_sphere(cam_pos, kept, PROBE_RADIUS, filter);
                // The push away from the body is cut short by walls, so it cannot move the lens
                // through one.
                if (hit.hit) f = std::max(hit.safe_fraction - 0.05f, 0.0f);
            }
            cam_pos += (kept - cam_pos) * f;
        }
    }

    // 21. The waterline: the lens never rests in the surface.
    surf_k = step_toward(surf_k, diving && p.head_under ? 1.0f : 0.0f, dt / 0.2f);
    const float W = p.water_y;
    // One candidate is at least 35 cm above the water and the other at least 30 cm below it.
    // surf_k moves between them in 0.2 s, so the lens crosses the surface quickly and settles on
    // one side.
    const float up_y = std::max(cam_pos.y, W + 0.35f), down_y = std::min(cam_pos.y, W - 0.3f);
    cam_pos.y = engine::lerp(up_y, down_y, engine::smoothstep(0.0f, 1.0f, surf_k));

    // 22. Shake and storm sway.
    _shake_t += dt;
    // Wrapping the time keeps the sine arguments small enough for float precision in long
    // sessions.
    const float t = float(std::fmod(_shake_t, 1000.0));
    float roll = 0.0f, jitter = 0.0f;
    if (shake > 0.0f) {
        shake = std::max(0.0, shake - 2.5 * dt);
        // Squaring makes the shake die off softly: at 0.5 it has a quarter of its full strength.
        // From 1 it lasts 0.4 s.
        const float a = float(shake * shake);
        // Two mixed frequencies hide the repetition. The weights add up to 1, so the offset stays
        // within 8 cm on each axis.
        const float nx = 0.6f * std::sin(71.0f * t) + 0.4f * std::sin(113.0f * t + 1.3f);
        const float ny = 0.6f * std::sin(83.0f * t + 2.1f) + 0.4f * std::sin(127.0f * t + 0.4f);
        cam_pos += cam_basis * Vector3(nx, ny, 0.0f) * (a * 0.08f);
        roll += std::sin(59.0f * t + 0.7f) * a * deg(1.5f);
        jitter = std::sin(67.0f * t + 2.9f) * a * deg(1.0f);
    }
    if (sway > 0.0f) roll += std::sin(0.9f * t) * std::sin(0.37f * t + 1.0f) * sway * deg(0.6f);
    // Multiplying on the right applies the tilt and roll about the camera's own axes, whatever way
    // it faces.
    if (roll != 0.0f || jitter != 0.0f) cam_basis = cam_basis * engine::basis_from_axis_angle({1, 0, 0}, jitter) * engine::basis_from_axis_angle({0, 0, 1}, roll);

    // 23. Field of view.
    float fov = FOV;
    if ((st == Player::DIVE || st == Player::DROWN) && p.head_under) {
        fov = 58.0f;
    } else if (st == Player::LEAP) {
        fov = 64.0f;
    } else if (st == Player::LAND && hs > 3.0f) {
        // Widens with speed, by 2 degrees at 3.3 m/s and by the full 4 from 3.6 m/s.
        fov = FOV + 4.0f * engine::clampf((hs - 3.0f) / 0.6f, 0.0f, 1.0f);
    }
    camera->fov = engine::ease_toward(camera->fov, fov, 4.0f, dt);

    // 24.
    if (!engine::is_finite(cam_pos)) cam_pos = body + Vector3(0.0f, 1.6f, 2.3f);
    // Blending and repeated products can leave the axes slightly skewed, so they are squared up
    // before the camera gets them.
    Basis b = engine::orthonormalize(cam_basis);
    if (!engine::is_finite(b)) b = Basis(1.0f);
    camera->set_global_transform({b, cam_pos});
}

// Returns the body as line segments in world space. The span points into _limbs, so the next call
// overwrites it.
std::span<const CameraRig::Limb> CameraRig::_drawn_body(const Player& p) {
    static constexpr std::array<std::array<std::string_view, 2>, 9> LIMBS = {{
        {"Pelvis", "Head"},
        {"L Thigh", "L Calf"},
        {"L Calf", "L Foot"},
        {"L Foot", "L Toe0"},
        {"R Thigh", "R Calf"},
        {"R Calf", "R Foot"},
        {"R Foot", "R Toe0"},
        {"Pelvis", "L Thigh"},
        {"Pelvis", "R Thigh"},
    }};
    size_t n = 0;
    if (p.skel) {
        const engine::Transform3D sk = p.skel->get_global_transform_interpolated();
        for (const auto& limb : LIMBS) {
            const int a = p.bone(limb[0]), b = p.bone(limb[1]);
            // A limb with a missing bone is left out, and the remaining ones still form the body.
            if (a < 0 || b < 0) continue;
            // Bone poses are relative to the skeleton, so its interpolated transform brings them
            // to where the body is drawn this frame.
            _limbs[n++] = {sk.xform(p.skel->get_bone_global_pose(a).origin), sk.xform(p.skel->get_bone_global_pose(b).origin)};
        }
    }
    // With no usable limb a single line from feet to head stands in, placed by the pivot. The
    // pivot must not be null here.
    if (n == 0) {
        const engine::Transform3D drawn = p.get_global_transform_interpolated() * p.pivot->get_transform();
        _limbs[n++] = {drawn.xform(BODY_FEET), drawn.xform(BODY_HEAD)};
    }
    return {_limbs.data(), n};
}

Vector3 CameraRig::kept_clear(Vector3 cam, std::span<const Limb> body, float clearance, const Vector3& fallback) {
    // Pushing away from one limb can bring the camera close to another, so the nearest limb is
    // found again, up to three times.
    for (int pass = 0; pass < 3; ++pass) {
        float best = clearance;
        Vector3 q(0.0f), off(0.0f);
        for (const Limb& l : body) {
            const Vector3 ab = l.b - l.a;
            const float len2 = glm::dot(ab, ab);
            // Projects the camera onto the segment and clamps to its ends. A segment of almost no
            // length is treated as its first point.
            const float t = len2 > 1e-8f ? engine::clampf(glm::dot(cam - l.a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            const Vector3 at = l.a + ab * t;
            const float d = glm::length(cam - at);
            if (d < best) best = d, q = at, off = cam - at;
        }
        if (best >= clearance) break;
        // On the axis itself there is no direction to push in, so the fallback is used, and
        // straight up if that is zero too.
        Vector3 dir = best > 1e-4f ? off / best : engine::safe_normalize(fallback);
        if (glm::length(dir) < 0.5f) dir = Vector3(0.0f, 1.0f, 0.0f);
        // Moves out to exactly the clearance from the nearest point. With a clearance of 0.5, a
        // camera 0.2 away moves 0.3 further along the same line.
        cam = q + dir * clearance;
    }
    return cam;
}

}  // namespace game
