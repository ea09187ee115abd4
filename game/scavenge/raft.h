#pragma once
// Raft: the player's raft, a floating kinematic body named "PlayerRaft" under the main node. Until
// the building code lands it is this small stand-in: it rides the water line at `level`, turns
// toward and speeds along `drive` (what the survivor's paddling asks) and slows by drag when not
// driven. The survivor sets `occupied`, `drive` and `stroke` and calls `step` while aboard; the
// survivor kneels at `deck_point`.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/physics/collision_object_3d.h"

namespace game {

class Raft : public engine::AnimatableBody3D {
public:
    static constexpr float SPEED = 1.9f;   // m/s, top paddling speed
    static constexpr float ACCEL = 0.9f;   // m/s^2
    static constexpr float DRAG = 0.55f;   // m/s^2
    static constexpr float TURN = 1.6f;    // rad/s
    static constexpr float DECK = 0.42f;   // m, deck over the body origin (the water line)

    Raft() : engine::AnimatableBody3D("PlayerRaft") {}
    const char* get_class() const override { return "Raft"; }

    float level = 3.0f;              // water surface at the last step
    float stroke = 0.0f;             // paddle cycle phase, set by the survivor
    engine::Vector3 drive{0.0f};     // wanted heading x strength 0..1, set by the survivor
    bool occupied = false;
    float yaw = 0.0f;
    engine::Vector3 velocity{0.0f};  // m/s, its own motion

    engine::Vector3 deck_point() const { return get_global_position() + engine::Vector3(0.0f, DECK, 0.0f); }
    engine::Vector3 forward() const { return engine::yaw_direction(yaw); }

    void step(double delta) {
        const float dt = float(delta);
        if (!(dt > 0.0f)) return;
        const float want = std::min(1.0f, glm::length(drive));
        float speed = glm::dot(velocity, forward());
        if (want > 0.05f) {
            const float goal = std::atan2(drive.x, drive.z);
            yaw = engine::lerp_angle(yaw, goal, std::min(1.0f, TURN * dt));
            speed = engine::move_toward(speed, SPEED * want, ACCEL * dt);
        } else {
            speed = engine::move_toward(speed, 0.0f, DRAG * dt);
        }
        velocity = forward() * speed;
        engine::Vector3 p = get_global_position() + velocity * dt;
        p.y = level;
        set_global_transform({engine::basis_from_euler_yxz({0.0f, yaw, 0.0f}), p});
    }

    void _physics_process(double delta) override {
        if (!occupied) step(delta);
    }
};

}  // namespace game
