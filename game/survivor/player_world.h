#pragma once
// PlayerWorld: what the survivor asks of the world around it. Every call into the town, the bag,
// the build mode, the threats and the water effects goes through here, so the survivor runs with
// the main node (MainPlayerWorld) or with a small fake in tests. Every answer defaults to "nothing
// here": a world that offers nothing leaves the survivor walking, swimming and diving.
#include <string>

#include "engine/core/math_types.h"
#include "game/survivor/player_records.h"

namespace game {

class Player;
class Raft;
class Survival;

class PlayerWorld {
public:
    virtual ~PlayerWorld() = default;

    // ---- What lies around the survivor (scanned at the context refresh) ----
    virtual InteractionChoice best_interaction(const Player&) { return {}; }
    virtual std::string alt_action_for(const Player&) { return {}; }
    virtual JumpSpot jump_spot(const engine::Vector3& /*at*/) { return {}; }
    virtual LadderRecord nearest_ladder(const engine::Vector3& /*at*/, float /*radius*/) { return {}; }
    virtual BridgeSpot bridge_spot(const engine::Vector3& /*at*/, float /*facing*/) { return {}; }
    virtual std::string bridge_key(const BridgeSpot& spot) { return spot.key; }
    virtual RaftStepSpot raft_step_spot(const engine::Vector3& /*at*/) { return {}; }
    // Whether a ground point lies inside a building footprint grown by `pad`.
    virtual bool inside_building(const engine::Vector3& /*at*/, float /*pad*/) { return false; }

    // ---- Carrying actions out ----
    virtual void interact(const std::string& /*label*/, engine::Node3D* /*node*/) {}
    virtual void alt_interact(const std::string& /*label*/, Player&) {}

    // Bridge mode (entered through the second button's "BRIDGE").
    virtual bool bridge_mode() const { return false; }
    virtual std::string bridge_mode_key() const { return {}; }
    virtual int bridge_cost() const { return 2; }
    virtual bool place_bridge(const BridgeSpot&) { return false; }
    virtual void exit_bridge_mode() {}

    // Build mode: its preview is up, and a press places it.
    virtual bool has_build_mode() const { return false; }
    virtual bool build_active() const { return false; }
    virtual void build_confirm() {}

    // Threats and world events; without them their labels are never offered.
    virtual bool has_threats() const { return false; }
    virtual bool can_fire_flare() { return false; }
    virtual std::string fire_flare() { return {}; }
    virtual bool has_events() const { return false; }
    virtual bool can_jab() { return false; }
    virtual void jab() {}

    // The HUD's passing message; false when there is no HUD.
    virtual bool toast(const std::string& /*text*/) { return false; }

    // Seconds of a lit torch left (0 when none burns).
    virtual double torch_left() const { return 0.0; }
    // The lit torch's free-standing holder (stick, flame and light), or null.
    virtual engine::Node3D* torch_holder() { return nullptr; }

    // The player's raft, or null.
    virtual Raft* raft() { return nullptr; }

    // Water effects.
    virtual void ripple(const engine::Vector3& /*at*/, float /*speed*/) {}
};

}  // namespace game
