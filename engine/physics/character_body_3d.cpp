/*
 * Wraps a CharacterBody in a scene node, so that collide-and-slide works on the node's own
 * velocity and transform. The mover lives from tree attach to detach, while settings and velocity
 * stay in the node and outlast it. Each move hands the node's transform and velocity to the mover,
 * then takes the results back.
 */
#include "engine/physics/character_body_3d.h"

#include <cmath>

#include "engine/physics/physics_space.h"

namespace engine {

CharacterBody3D::CharacterBody3D(std::string name, const CharacterBodySettings& settings)
    : CollisionObject3D(BodyType::KINEMATIC, std::move(name)), _settings(settings) {}

void CharacterBody3D::set_settings(const CharacterBodySettings& settings) {
    _settings = settings;
    if (_mover) _mover->set_settings(settings);
}

void CharacterBody3D::set_motion_mode(MotionMode mode) {
    // Edits a copy and goes through set_settings, so a live mover gets the change as well.
    CharacterBodySettings s = _settings;
    s.motion_mode = mode;
    set_settings(s);
}

void CharacterBody3D::set_floor_snap_length(float metres) {
    CharacterBodySettings s = _settings;
    s.floor_snap_length = metres;
    set_settings(s);
}

void CharacterBody3D::set_floor_max_angle(float radians) {
    CharacterBodySettings s = _settings;
    s.max_floor_angle_rad = radians;
    set_settings(s);
}

float CharacterBody3D::get_gravity() const {
    const PhysicsSpace* space = PhysicsSpace::of(this);
    return space ? space->world.gravity : DEFAULT_GRAVITY;
}

bool CharacterBody3D::move_and_slide(double delta) {
    if (!_mover || !get_world()) {
        // No world to collide with: move freely, so scripted tests without physics still run.
        const bool ok = std::isfinite(delta) && delta > 0.0 && std::isfinite(velocity.x) &&
                        std::isfinite(velocity.y) && std::isfinite(velocity.z);
        // Bad input stores zero, so get_position_delta() doesn't repeat an earlier move. Velocity
        // (3, 0, 0) over 0.5 s stores (1.5, 0, 0).
        _free_delta = ok ? velocity * float(delta) : Vector3(0.0f);
        if (ok) set_global_position(get_global_position() + _free_delta);
        return false;
    }
    sync_transform();  // a placement made this step counts before the move
    _mover->velocity = velocity;
    _mover->move_and_slide(delta);
    // Takes back the slid velocity, so speed lost against a surface isn't fed into the next move.
    velocity = _mover->velocity;
    _pull_transform();
    return _mover->get_collision_count() > 0;
}

void CharacterBody3D::teleport(const Vector3& global_position) {
    if (!std::isfinite(global_position.x) || !std::isfinite(global_position.y) || !std::isfinite(global_position.z))
        return;
    set_global_position(global_position);
    sync_transform();
    if (_mover && get_world()) _mover->teleport(get_global_position());
    velocity = Vector3(0.0f);
    reset_physics_interpolation();
}

void CharacterBody3D::_on_tree_attach() {
    CollisionObject3D::_on_tree_attach();
    // Runs after the base attach, since it needs the world and body id.
    if (PhysicsWorld* w = get_world()) _mover.emplace(*w, get_body_id(), _settings);
}

void CharacterBody3D::_on_tree_detach() {
    // Dropped before the base detaches, because the mover keeps a raw pointer to the world.
    _mover.reset();
    CollisionObject3D::_on_tree_detach();
}

}  // namespace engine
