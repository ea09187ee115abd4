#pragma once
// A character moved by collide-and-slide: the velocity goes in, the body is swept through the world
// shape by shape contact, sliding along what it touches, and the moved position and slid velocity
// come out, with the floor, wall and ceiling it touched.
//
//   CharacterBody body(world, id, {.floor_snap_length = 0.3f});
//   body.velocity = wish;
//   body.move_and_slide(delta);
//   if (body.is_on_floor()) ...
//
// The body is a kinematic body of `world` whose shape `settings.shape` (a convex shape, normally a
// capsule) is swept. It collides with the bodies whose layers are in its mask, minus its collision
// exceptions. Standing on a kinematic body that moves carries the character with it.
#include <cmath>
#include <numbers>

#include "engine/physics/physics_world.h"

namespace engine {

enum class MotionMode : uint8_t {
    GROUNDED,  // floors, walls and ceilings; snaps down to floors it was standing on
    FLOATING,  // every surface is a wall: no floor, no snap (a raft on water)
};

struct CharacterBodySettings {
    MotionMode motion_mode = MotionMode::GROUNDED;
    float floor_snap_length = 0.3f;  // m: how far down a floor is followed after walking off a step
    float max_floor_angle_rad = 50.0f * std::numbers::pi_v<float> / 180.0f;  // steeper is a wall
    int max_slides = 4;              // sweeps per move; the move ends early when nothing is left
    int max_recoveries = 4;          // penetration pushes per move
    int shape = 0;                   // index of the body's shape that is swept
    Vector3 up{0.0f, 1.0f, 0.0f};
};

class CharacterBody {
public:
    CharacterBody(PhysicsWorld& world, BodyId body, const CharacterBodySettings& settings = {});

    Vector3 velocity{0.0f};  // m/s; read and written by move_and_slide

    void set_settings(const CharacterBodySettings& settings);
    const CharacterBodySettings& get_settings() const { return _settings; }
    BodyId get_body() const { return _body; }

    // Moves by velocity * delta with collide-and-slide and floor snap. A non-finite velocity counts
    // as zero; a non-positive or non-finite delta moves nothing. With the body's collision or its
    // swept shape switched off (as applied), it moves through everything and touches nothing.
    void move_and_slide(double delta);

    // Places the body without collision and forgets its contacts; the velocity becomes zero and the
    // drawn transform does not blend from the old place.
    void teleport(const Vector3& position);
    // Places the body without collision, keeping velocity and contacts (scripted motion).
    void set_position(const Vector3& position);
    Vector3 get_position() const;

    // ---- State after the last move ----
    bool is_on_floor() const { return _on_floor; }
    bool is_on_wall() const { return _on_wall; }
    bool is_on_ceiling() const { return _on_ceiling; }
    Vector3 get_floor_normal() const { return _floor_normal; }  // zero when not on a floor
    float get_floor_angle() const;                              // radians from up; 0 when not on a floor
    BodyId get_floor_body() const { return _floor_body; }
    Vector3 get_wall_normal() const { return _wall_normal; }    // zero when the move touched no wall
    Vector3 get_position_delta() const { return _position_delta; }  // displacement of the last move
    Vector3 get_real_velocity() const { return _real_velocity; }    // that displacement per second
    Vector3 get_platform_velocity() const { return _platform_velocity; }  // carried by the floor body
    int get_collision_count() const { return _collisions; }

private:
    PhysicsWorld* _world;
    BodyId _body;
    CharacterBodySettings _settings;
    float _floor_cos = 0.0f;  // cos of the steepest floor, stored once

    bool _on_floor = false;
    bool _on_wall = false;
    bool _on_ceiling = false;
    Vector3 _floor_normal{0.0f};
    Vector3 _wall_normal{0.0f};
    BodyId _floor_body{};
    Transform3D _floor_transform;  // the floor body's transform when the character last stood on it
    Vector3 _position_delta{0.0f};
    Vector3 _real_velocity{0.0f};
    Vector3 _platform_velocity{0.0f};
    int _collisions = 0;

    enum class Surface : uint8_t { FLOOR, WALL, CEILING };
    Surface _classify(const Vector3& normal) const;
    void _touch(Surface s, const Vector3& normal, BodyId body);
    Vector3 _carry(const Vector3& pos, double delta, const QueryFilter& filter, BodyId floor);
    Vector3 _recover(Vector3 pos, const QueryFilter& filter);
    Vector3 _slide(Vector3 pos, Vector3 motion, const QueryFilter& filter, bool was_on_floor, bool touch);
    Vector3 _snap(const Vector3& pos, const QueryFilter& filter);
    Transform3D _at(const Vector3& pos) const;
};

}  // namespace engine
