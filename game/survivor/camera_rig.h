#pragma once
// CameraRig: the third-person camera over the survivor's right shoulder. It owns the game camera,
// turns look input (the HUD's drags, right-button mouse drags) into `yaw` and `pitch`, keeps the
// lens out of walls with sphere probes, drops low when the survivor swims, wades or dives under a
// roof (`indoor_k`), blends to an overview while `overlook` is set, keeps the lens out of the
// water surface except for a short blend when the head goes under, and adds shake and storm sway.
// `yaw` is also the frame of the survivor's move input.
//
// Placed in world coordinates and moved every frame (not at the physics rate), from the target's
// drawn (interpolated) position.
#include <array>
#include <limits>
#include <span>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/physics/physics_types.h"
#include "engine/render/camera_3d.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/node_ref.h"
#include "game/ui/hud_links.h"

namespace engine {
struct InputEvent;
class PhysicsWorld;
}  // namespace engine

namespace game {

class Player;
class Raft;

class CameraRig : public engine::Node3D, public HudRig {
public:
    static constexpr engine::Vector3 SHOULDER{0.42f, 1.58f, 0.0f};
    static constexpr float ARM_LENGTH = 2.3f;
    static constexpr float MIN_DIST = 0.45f;
    static constexpr float PROBE_RADIUS = 0.22f;
    static constexpr float PITCH_MIN = -55.0f, PITCH_MAX = 35.0f;  // degrees, out of the water
    static constexpr float DIVE_PITCH_MIN = -80.0f, DIVE_PITCH_MAX = 70.0f;
    static constexpr float FOV = 62.0f;
    static constexpr float LOOK_SENSITIVITY = 0.006f;  // rad per pixel
    static constexpr float OFF = std::numeric_limits<float>::infinity();
    // While diving the lens keeps this far from the drawn body's axis (from the feet to the top of
    // the head): behind a swimmer lying along the view, or looking up from under him, the arm
    // alone put the lens among his legs.
    static constexpr float DIVE_CLEARANCE = 1.1f;
    // The drawn body's axis in its carrier's frame: the feet and the top of the head.
    static constexpr engine::Vector3 BODY_FEET{0.0f, -0.95f, 0.0f};
    static constexpr engine::Vector3 BODY_HEAD{0.0f, 0.78f, 0.0f};

    struct Limb {
        engine::Vector3 a, b;
    };
    // `cam` moved, while nearer than `clearance` to any of the segments, straight away from the
    // nearest point to that distance (along `fallback` when it lies on a segment); a few passes,
    // so that leaving one limb does not leave the lens in another.
    static engine::Vector3 kept_clear(engine::Vector3 cam, std::span<const Limb> body, float clearance,
                                      const engine::Vector3& fallback);

    CameraRig();
    ~CameraRig() override;
    const char* get_class() const override { return "CameraRig"; }

    Player* target = nullptr;  // the followed survivor (both live as long as the main node)
    float yaw = 0.0f;
    float pitch = -0.17453293f;  // -10 degrees
    engine::Camera3D* camera = nullptr;
    float dist = ARM_LENGTH;
    float shoulder_y = SHOULDER.y;
    float indoor_k = 0.0f;
    float indoor_dist = ARM_LENGTH;
    engine::Vector3 overlook{OFF};
    float over_k = 0.0f;
    double shake = 0.0;  // 0..1, decaying; raise it as max(current, new)
    float sway = 0.0f;
    float surf_k = 0.0f;
    engine::Vector2 _look_accum{0.0f};
    engine::Vector2 _look_carry{0.0f};
    float _look_idle = 0.0f;
    double _shake_t = 0.0;
    // The settings the audio service keeps (read every frame when it exists).
    bool look_smooth = true;
    bool cam_follow = false;

    // Adds a look drag in pixels (x turns the yaw, y the pitch).
    void add_look(engine::Vector2 delta_px, double sensitivity = LOOK_SENSITIVITY) override;
    // Raises the shake to at least `amount`.
    void add_shake(float amount);
    bool overlook_on() const;
    double get_shake() const override { return shake; }
    void set_shake(double s) override;
    // Where a world point lands on the view; false without a camera.
    bool project(const engine::Vector3& world, ViewPoint& out) const override;

    void update(double delta);
    void _process(double delta) override { update(delta); }
    void _ready() override;
    void _unhandled_input(const engine::InputEvent& event) override;

private:
    std::vector<engine::BodyId> _exclude;
    engine::NodeRef<Raft> _excluded_raft;
    bool _placed = false;

    void _rebuild_exclusion(Raft* raft);
    // The diver's drawn limbs in the world (the skeleton's trunk and legs, else the carrier's axis).
    std::span<const Limb> _drawn_body(const Player& p);
    std::array<Limb, 9> _limbs{};
    engine::PhysicsWorld* _world() const;
};

}  // namespace game
