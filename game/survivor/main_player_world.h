#pragma once
// MainPlayerWorld: the survivor's view of the main node (PlayerWorld over game::Main). It answers
// from the components the main node has: the HUD's toasts, the build mode, the bag's planks, the
// raft "PlayerRaft". The town's, scavenging's and threats' routines (interactions, jump spots,
// ladders, bridge gaps, step-off spots, flares, the jab, ripples) are forwarded here as they land
// on the main node; until then they offer nothing.
#include "engine/scene/node.h"
#include "game/survivor/player_world.h"

namespace game {

class Main;

class MainPlayerWorld : public engine::Node, public PlayerWorld {
public:
    explicit MainPlayerWorld(Main& main) : engine::Node("PlayerWorld"), main(&main) {}
    const char* get_class() const override { return "MainPlayerWorld"; }

    Main* main;

    JumpSpot jump_spot(const engine::Vector3& at) override;
    LadderRecord nearest_ladder(const engine::Vector3& at, float radius) override;
    bool inside_building(const engine::Vector3& at, float pad) override;
    std::string alt_action_for(const Player& p) override;
    void alt_interact(const std::string& label, Player& p) override;
    bool has_build_mode() const override;
    bool build_active() const override;
    void build_confirm() override;
    // Plank bridges (game/scavenge).
    BridgeSpot bridge_spot(const engine::Vector3& at, float facing) override;
    std::string bridge_key(const BridgeSpot& spot) override;
    bool bridge_mode() const override;
    std::string bridge_mode_key() const override;
    int bridge_cost() const override;
    bool place_bridge(const BridgeSpot& spot) override;
    void exit_bridge_mode() override;
    bool has_threats() const override;
    bool has_events() const override;
    bool toast(const std::string& text) override;
    // Scavenging's choice of interaction and its deeds (game/scavenge).
    InteractionChoice best_interaction(const Player& player) override;
    void interact(const std::string& label, engine::Node3D* node) override;
    double torch_left() const override;
    engine::Node3D* torch_holder() override;
    Raft* raft() override;
    RaftStepSpot raft_step_spot(const engine::Vector3& at) override;

    // The shark's JAB, through the world events.
    bool can_jab() override;
    void jab() override;
    // The signal flare, through the threats component.
    bool can_fire_flare() override;
    std::string fire_flare() override;
};

}  // namespace game
