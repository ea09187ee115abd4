#pragma once
// CharacterBody3D: a body node moved by collide-and-slide (see CharacterBody). Set `velocity`, call
// move_and_slide() from _physics_process, read the contacts:
//
//   class Walker : public engine::CharacterBody3D {
//       void _physics_process(double delta) override {
//           if (!is_on_floor()) velocity.y -= get_gravity() * float(delta);
//           move_and_slide(delta);
//       }
//   };
//
// The swept shape is the first CollisionShape3D child (settings.shape picks another). The node's
// position follows the body after each move; drawn interpolated between steps.
#include <optional>
#include <string>

#include "engine/physics/character_body.h"
#include "engine/physics/collision_object_3d.h"

namespace engine {

class CharacterBody3D : public CollisionObject3D {
public:
    explicit CharacterBody3D(std::string name = "CharacterBody3D", const CharacterBodySettings& settings = {});
    const char* get_class() const override { return "CharacterBody3D"; }

    Vector3 velocity{0.0f};  // m/s

    void set_settings(const CharacterBodySettings& settings);
    const CharacterBodySettings& get_settings() const { return _settings; }
    void set_motion_mode(MotionMode mode);
    void set_floor_snap_length(float metres);
    void set_floor_max_angle(float radians);

    float get_gravity() const;  // the space's gravity, or the engine default outside one

    // Moves by velocity * delta, sliding; returns whether anything was touched. Outside a space the
    // node moves freely.
    bool move_and_slide(double delta);
    // Places the node without collision; velocity zero, contacts forgotten, no blend from the old place.
    void teleport(const Vector3& global_position);

    bool is_on_floor() const { return _mover && _mover->is_on_floor(); }
    bool is_on_wall() const { return _mover && _mover->is_on_wall(); }
    bool is_on_ceiling() const { return _mover && _mover->is_on_ceiling(); }
    Vector3 get_floor_normal() const { return _mover ? _mover->get_floor_normal() : Vector3(0.0f); }
    float get_floor_angle() const { return _mover ? _mover->get_floor_angle() : 0.0f; }
    Vector3 get_wall_normal() const { return _mover ? _mover->get_wall_normal() : Vector3(0.0f); }
    Vector3 get_position_delta() const { return _mover ? _mover->get_position_delta() : _free_delta; }
    Vector3 get_real_velocity() const { return _mover ? _mover->get_real_velocity() : Vector3(0.0f); }
    Vector3 get_platform_velocity() const { return _mover ? _mover->get_platform_velocity() : Vector3(0.0f); }

protected:
    void _on_tree_attach() override;
    void _on_tree_detach() override;

private:
    CharacterBodySettings _settings;
    std::optional<CharacterBody> _mover;  // while the body exists
    Vector3 _free_delta{0.0f};
};

}  // namespace engine
