#include "game/survivor/main_player_world.h"

#include "game/frame/main_node.h"
#include "game/scavenge/build_mode.h"
#include "game/scavenge/raft.h"
#include "game/ui/hud.h"

namespace game {

bool MainPlayerWorld::has_build_mode() const { return main->build != nullptr; }
bool MainPlayerWorld::build_active() const { return main->build && main->build->active; }
bool MainPlayerWorld::has_threats() const { return main->threats != nullptr; }
bool MainPlayerWorld::has_events() const { return main->events != nullptr; }

bool MainPlayerWorld::toast(const std::string& text) {
    if (!main->hud) return false;
    main->hud->toast(text);
    return true;
}

Raft* MainPlayerWorld::raft() { return dynamic_cast<Raft*>(main->find_child("PlayerRaft", false)); }

}  // namespace game
