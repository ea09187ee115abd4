#pragma once
// Small fixtures for the physics tests: a world with a floor, boxes, ramps and one capsule.
#include <cmath>

#include "engine/physics/character_body.h"
#include "engine/physics/physics_world.h"

namespace engine::physics_test {

inline Transform3D at(const Vector3& p) { return {Basis(1.0f), p}; }

// Rotation about the z axis by `rad` (a ramp rising toward -x for positive angles).
inline Basis rot_z(float rad) {
    const float c = std::cos(rad), s = std::sin(rad);
    return Basis(Vector3(c, s, 0), Vector3(-s, c, 0), Vector3(0, 0, 1));
}

inline BodyId add_box(PhysicsWorld& w, const Vector3& centre, const Vector3& half, BodyType type = BodyType::STATIC,
                      uint32_t layer = 1, const Basis& basis = Basis(1.0f)) {
    const BodyId b = w.create_body({.type = type, .transform = {basis, centre}, .layer = layer, .mask = 0});
    w.add_shape(b, ShapeDesc::box(half));
    return b;
}

// A floor whose top is at y = top, 100 m square.
inline BodyId add_floor(PhysicsWorld& w, float top = 0.0f) {
    return add_box(w, {0, top - 0.5f, 0}, {50, 0.5f, 50});
}

constexpr float CAPSULE_RADIUS = 0.3f;
constexpr float CAPSULE_HEIGHT = 1.8f;

// A kinematic body with the survivor's land capsule, its origin at the feet.
inline BodyId add_capsule(PhysicsWorld& w, const Vector3& feet, uint32_t mask = 1) {
    const BodyId b = w.create_body({.type = BodyType::KINEMATIC, .transform = at(feet), .layer = 1, .mask = mask});
    w.add_shape(b, ShapeDesc::capsule(CAPSULE_RADIUS, CAPSULE_HEIGHT), at({0, CAPSULE_HEIGHT * 0.5f, 0}));
    return b;
}

inline bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Runs `steps` fixed steps of 1/60 s with a constant horizontal wish velocity and gravity while
// airborne, the way a game's ground step drives the body.
inline void walk(CharacterBody& c, const Vector3& horizontal, int steps, float gravity = DEFAULT_GRAVITY) {
    constexpr double dt = 1.0 / 60.0;
    for (int i = 0; i < steps; ++i) {
        c.velocity.x = horizontal.x;
        c.velocity.z = horizontal.z;
        if (!c.is_on_floor()) c.velocity.y -= gravity * float(dt);
        c.move_and_slide(dt);
    }
}

}  // namespace engine::physics_test
