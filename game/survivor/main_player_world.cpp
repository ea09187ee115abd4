/*
 * Answers the survivor's questions about the world and carries out its deeds, by passing calls on
 * to game routines or by reading members of the main node. The object keeps nothing but a pointer
 * to that node, so an answer reflects the node's state at the moment of the call. The HUD, build
 * mode, threats and events may be absent; their calls then return false or an empty string, or do
 * nothing.
 */
#include "game/survivor/main_player_world.h"

#include "game/city/district.h"
#include "game/city/ladders.h"
#include "game/frame/main_node.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/build_mode.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/fishing.h"
#include "game/scavenge/interaction.h"
#include "game/scavenge/raft.h"
#include "game/scavenge/raft_spots.h"
#include "game/scavenge/torch.h"
#include "game/threats/threats.h"
#include "game/threats/world_events.h"
#include "game/ui/hud.h"

namespace game {

// The game:: prefix is needed here and in the forwards below: without it the name would find the
// member itself, which hides the free function of the same name.
JumpSpot MainPlayerWorld::jump_spot(const engine::Vector3& at) { return game::jump_spot(*main, at); }
LadderRecord MainPlayerWorld::nearest_ladder(const engine::Vector3& at, float radius) { return game::nearest_ladder(*main, at, radius); }
// Only x and z are passed on, so the height of the point has no influence on the answer.
bool MainPlayerWorld::inside_building(const engine::Vector3& at, float pad) { return _inside_building(*main, {at.x, at.z}, pad); }

// The second button: cancelling, fishing, sleep by a cosy camp, filling the pot, drinking (game/scavenge).
std::string MainPlayerWorld::alt_action_for(const Player& p) { return game::alt_action_for(*main, p); }
void MainPlayerWorld::alt_interact(const std::string& label, Player& p) { game::alt_interact(*main, label, p); }

bool MainPlayerWorld::has_build_mode() const { return main->build != nullptr; }
bool MainPlayerWorld::build_active() const { return main->build && main->build->active; }
void MainPlayerWorld::build_confirm() {
    if (main->build) main->build->confirm();
}

BridgeSpot MainPlayerWorld::bridge_spot(const engine::Vector3& at, float facing) { return game::bridge_spot(*main, at, facing); }
std::string MainPlayerWorld::bridge_key(const BridgeSpot& spot) { return game::bridge_key(spot); }
bool MainPlayerWorld::bridge_mode() const { return main->bridge_mode; }
std::string MainPlayerWorld::bridge_mode_key() const { return main->bridge_mode_key; }
int MainPlayerWorld::bridge_cost() const { return main->bridge_cost; }
bool MainPlayerWorld::place_bridge(const BridgeSpot& spot) { return game::place_bridge(*main, spot); }
void MainPlayerWorld::exit_bridge_mode() { game::exit_bridge_mode(*main); }
bool MainPlayerWorld::has_threats() const { return main->threats != nullptr; }
bool MainPlayerWorld::has_events() const { return main->events != nullptr; }

bool MainPlayerWorld::toast(const std::string& text) {
    // False tells the caller that there was no HUD to show the text.
    if (!main->hud) return false;
    main->hud->toast(text);
    return true;
}

InteractionChoice MainPlayerWorld::best_interaction(const Player& player) { return game::best_interaction(*main, player); }
void MainPlayerWorld::interact(const std::string& label, engine::Node3D* node) { game::interact(*main, label, node); }

bool MainPlayerWorld::can_jab() { return main->events && main->events->can_jab(); }
void MainPlayerWorld::jab() {
    // Only the missing component is guarded against here; can_jab() is a separate question that
    // the caller asks.
    if (main->events) main->events->jab();
}
bool MainPlayerWorld::can_fire_flare() { return main->threats && main->threats->can_fire_flare(); }

std::string MainPlayerWorld::fire_flare() { return main->threats ? main->threats->fire_flare() : std::string(); }

// The cast gives null both for an empty slot and for a node of another type, so callers need just
// one test.
Raft* MainPlayerWorld::raft() { return dynamic_cast<Raft*>(main->raft.get()); }

RaftStepSpot MainPlayerWorld::raft_step_spot(const engine::Vector3& at) { return game::raft_step_spot(*main, at); }

double MainPlayerWorld::torch_left() const { return main->torch_left; }
engine::Node3D* MainPlayerWorld::torch_holder() { return game::torch_holder(*main); }

}  // namespace game
