/*
 * Moves, rocks and draws a raft whose heading, speed and water level carry over from one step to
 * the next. Each step splits the stored velocity into forward and sideways speeds, turns the
 * heading toward `drive`, eases both speeds, rebuilds the velocity on the new heading and lets the
 * physics slide the body. The height then comes from the water, not from the slide, and the
 * rocking goes to the `visual` child. `main` must be set before _ready runs, because the planks
 * and drums are built from it there.
 */
#include "game/scavenge/raft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "game/city/currents.h"
#include "game/city/mesh_kit.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/threats/threats.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float WIND_SHARE = 0.5f;     // of the storm wind
constexpr float CURRENT_SHARE = 0.8f;  // of the street current, while someone is aboard

engine::MeshInstance3D* torus(const engine::TorusParams& p, const Vector3& pos, const engine::Basis& basis,
                              std::shared_ptr<engine::Material> mat, engine::Node* parent) {
    auto node = std::make_unique<engine::MeshInstance3D>("Ring");
    node->mesh = engine::TorusMesh::make(p);
    node->material_override = std::move(mat);
    node->set_transform({basis, pos});
    return parent->add_child(std::move(node));
}

}  // namespace

Raft::Raft() : engine::CharacterBody3D("PlayerRaft") {
    engine::CharacterBodySettings s;
    s.motion_mode = engine::MotionMode::FLOATING;
    set_settings(s);
    set_collision_layer(1);
    set_collision_mask(MASK);
    auto shape = std::make_unique<engine::CollisionShape3D>(engine::ShapeDesc::box(SIZE * 0.5f), "Box");
    // The box centre sits at 0.42 - 0.3 = 0.12 and its half height is 0.3, so its top lies flush
    // with the deck at 0.42.
    shape->set_position({0.0f, DECK - 0.3f, 0.0f});
    add_child(std::move(shape));
    auto v = std::make_unique<engine::Node3D>("Visual");
    visual = add_child(std::move(v));
}

Vector3 Raft::forward() const { return engine::yaw_direction(yaw); }

Vector3 Raft::drift() const {
    Vector3 d(0.0f);
    if (!main) return d;
    // A negative storm_t leaves the wind out altogether.
    if (main->threats && main->threats->storm_t >= 0.0) {
        Vector3 w = main->threats->wind_now();
        w.y = 0.0f;
        d += w * WIND_SHARE;
    }
    if (occupied) d += current_at(*main, get_global_position()) * CURRENT_SHARE;
    d.y = 0.0f;
    return d;
}

void Raft::step(double delta) {
    const float dt = float(delta);
    // Written as !(dt > 0) so that NaN is refused too; a bad delta would otherwise stay in yaw,
    // velocity and bob_t for good.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    const DayCycle* day = main ? main->day : nullptr;
    if (day) level = float(day->surface());

    const Vector3 up(0.0f, 1.0f, 0.0f);
    Vector3 fwd = forward();
    Vector3 side = glm::cross(fwd, up);
    float fs = glm::dot(velocity, fwd);
    float ss = glm::dot(velocity, side);
    Vector3 want_dir = drive;
    want_dir.y = 0.0f;
    const float strength = glm::length(want_dir);
    if (strength > 0.05f) {
        const float goal = std::atan2(want_dir.x, want_dir.z);
        // Wrapping picks the short way round: from yaw 3.0 to goal -3.0 the error is about 0.28,
        // not -6.
        const float err = engine::wrapf(goal - yaw, -PI, PI);
        // The raft turns faster when slow: 1.6 x 1.3 = 2.08 rad/s at rest, 1.6 x 0.8 = 1.28 at top
        // speed.
        const float rate = TURN * engine::lerp(1.3f, 0.8f, engine::clampf(std::abs(fs) / SPEED, 0.0f, 1.0f));
        yaw = engine::wrapf(yaw + std::clamp(err, -rate * dt, rate * dt), -PI, PI);
        const float align = engine::clampf(std::cos(err), -0.2f, 1.0f);
        const float pulse = 1.0f + 0.5f * std::sin(2.0f * PI * stroke);
        // The wanted speed falls with the heading error, so the raft turns before it runs: 60
        // degrees off asks for 0.95 m/s, 90 or more for none.
        const float want = SPEED * std::min(strength, 1.0f) * std::max(align, 0.0f);
        fs = fs < want ? engine::move_toward(fs, want, ACCEL * pulse * dt) : engine::move_toward(fs, want, DRAG * dt);
    } else {
        fs = engine::move_toward(fs, 0.0f, DRAG * dt);
    }
    ss = engine::move_toward(ss, 0.0f, SIDE_DRAG * dt);

    // The paddled velocity follows the new heading; the drift moves the raft but never becomes speed.
    fwd = forward();
    side = glm::cross(fwd, up);
    const Vector3 d = drift();
    const float y0 = get_global_position().y;
    // The new heading is set before the slide, so the box meets walls as it will lie afterwards.
    set_global_transform({engine::basis_from_euler_yxz({0.0f, yaw, 0.0f}), get_global_position()});
    velocity = fwd * fs + side * ss + d;
    move_and_slide(delta);
    velocity -= d;
    velocity.y = 0.0f;

    bob_t += dt;
    const float s = main && main->threats ? float(std::clamp(main->threats->_storm_k(), 0.0, 1.0)) : 0.0f;
    const float amp = 0.035f + 0.09f * s;
    Vector3 p = get_global_position();
    const float wave = day ? float(day->wave_at(p.x, p.z)) : 0.0f;
    // The bob reaches 0.0175 m either way in calm water and 0.0625 m in a full storm. Without a
    // finite level the height from before the slide is kept.
    p.y = std::isfinite(level) ? level + wave + 0.5f * amp * std::sin(1.7f * bob_t) : y0;
    set_global_transform({engine::basis_from_euler_yxz({0.0f, yaw, 0.0f}), p});
    sync_transform();
    if (visual) {
        // Pitch and roll run at different rates so that they do not rock in step.
        const float pitch = (0.025f + 0.06f * s) * std::sin(1.3f * bob_t);
        const float roll = (0.03f + 0.07f * s) * std::sin(1.1f * bob_t + 1.0f);
        visual->set_rotation({pitch, 0.0f, roll});
    }
}

void Raft::_ready() { _build_mesh(); }

void Raft::_physics_process(double delta) {
    if (main && !main->built) return;
    if (occupied) return;  // the survivor steps it
    // Clears what the last paddler asked for, so an empty raft slows down and only drifts.
    drive = Vector3(0.0f);
    step(delta);
}

void Raft::_build_mesh() {
    if (!main || !visual || visual->get_child_count() > 0) return;
    Main& m = *main;
    // The fixed seed gives each raft the same uneven planks.
    engine::Rng rng(696);
    const float deck = DECK;
    auto planks = _tex_mat(m, "brown_planks_03", 0.6f, engine::Color(0.66f, 0.56f, 0.46f, 1.0f), 0.88f);
    for (int i = 0; i < 7; ++i) {
        const float len = 2.3f + float(rng.randf_range(-0.12, 0.08));
        const float shift = float(rng.randf_range(-0.05, 0.05));
        const float turn = float(rng.randf_range(-0.02, 0.02));
        // Plank centres run from -0.6 to 0.6 in steps of 0.2, which leaves 1 cm between planks
        // 0.19 wide.
        engine::MeshInstance3D* b = box(m, {PLANK_W, 0.05f, len}, {0.5f * PLANK_W - DECK_HALF_W + 0.2f * float(i), deck - 0.025f, shift}, planks, false, visual);
        b->set_rotation({0.0f, turn, 0.0f});
    }
    for (float z : {-0.78f, 0.0f, 0.78f}) box(m, {2.0f * BEAM_HALF_W, 0.06f, 0.16f}, {0.0f, deck + 0.03f - BEAM_DEPTH, z}, planks, false, visual);
    auto drum = _flat(m, engine::Color(0.07f, 0.11f, 0.14f, 1.0f), 0.6f);
    auto rope = _flat(m, engine::Color(0.52f, 0.45f, 0.33f, 1.0f), 0.95f);
    const engine::Basis along_z = engine::basis_from_euler_yxz({PI / 2.0f, 0.0f, 0.0f});
    for (float x : {-0.4f, 0.4f}) {
        // The drum's top is at 0.42 - 0.38 + 0.27 = 0.31, just where the beams' undersides are.
        engine::MeshInstance3D* c = cyl(m, 0.27f, 1.9f, {x, deck - 0.38f, 0.0f}, drum, false, visual, 14);
        c->set_rotation({PI / 2.0f, 0.0f, 0.0f});
        for (float z : {-0.78f, 0.0f, 0.78f}) {
            engine::TorusParams tp;
            tp.inner_radius = 0.27f;
            tp.outer_radius = 0.3f;
            tp.rings = 14;
            engine::Basis b = along_z;
            b[1] *= 1.25f;  // stretched along the drum's length
            torus(tp, {x, deck - 0.38f, z}, b, rope, visual);
        }
    }
    engine::MeshInstance3D* spare = box(m, {0.18f, 0.04f, 1.2f}, {0.5f, deck + 0.02f, -0.55f}, planks, false, visual);
    spare->set_rotation({0.0f, 0.15f, 0.0f});
    engine::TorusParams coil;
    coil.inner_radius = 0.06f;
    coil.outer_radius = 0.13f;
    engine::Basis flat(1.0f);
    flat[1] *= 0.6f;
    torus(coil, {-0.45f, deck + 0.03f, -0.8f}, flat, _flat(m, engine::Color(0.3f, 0.26f, 0.19f, 1.0f), 0.95f), visual);
}

}  // namespace game
