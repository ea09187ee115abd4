#pragma once
// What the HUD reads and drives of the survivor and of the camera rig. The survivor's `Player` and
// the `CameraRig` implement these (as a second base class); the HUD finds them on its `player` and
// `rig` nodes and does without them while they are missing, so every piece of the HUD that does not
// need them already works.
#include <string>

#include "engine/core/math_types.h"

namespace engine {
class Node;
}

namespace game {

// The survivor's states as far as the HUD tells them apart.
enum class BodyState { Other, Walk, Swim, Wade, Climb, Dive, Raft, Drown };

// One reading of the survivor for a frame of the HUD.
struct BodyReading {
    BodyState state = BodyState::Other;
    double stamina = 100.0;
    double stamina_max = 100.0;
    double breath = 10.0;       // seconds of air left
    double breath_max = 10.0;
    double ground_y = 0.0;      // height of the floor under the survivor (m)
    bool head_under = false;    // the head is under water (while drowning)
    engine::Vector3 position{0.0f};
    std::string context_action;  // the action button's label; empty: no action
    std::string alt_action;      // the secondary button's label; empty: none
};

class HudPlayer {
public:
    virtual ~HudPlayer() = default;
    virtual BodyReading hud_reading() const = 0;
    // The move stick's vector: x to the right, y toward the player, length 0..1 (`move_input`).
    virtual void set_move_input(engine::Vector2 v) = 0;
    virtual void do_context() = 0;
    virtual void do_alt() = 0;
};

// Where a world point lands on the 3D view.
struct ViewPoint {
    engine::Vector2 at{0.0f};  // fraction of the view's width and height, from its top-left
    bool behind = false;       // behind the camera (`at` is then mirrored through the centre)
};

class HudRig {
public:
    virtual ~HudRig() = default;
    // Adds look input: `pixels` moved, turned by `sensitivity` radians per pixel (`add_look`).
    virtual void add_look(engine::Vector2 pixels, double sensitivity) = 0;
    // Camera shake 0..1 (`shake`).
    virtual double get_shake() const = 0;
    virtual void set_shake(double s) = 0;
    // False while there is no camera.
    virtual bool project(const engine::Vector3& world, ViewPoint& out) const = 0;
};

// The links of a node, or null (dynamic_cast; null-safe).
HudPlayer* hud_player_of(engine::Node* node);
HudRig* hud_rig_of(engine::Node* node);

}  // namespace game
