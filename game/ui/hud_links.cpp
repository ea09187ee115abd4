/*
 * Finds the HUD's interfaces by cross-casting a node, giving null when absent.
 */
#include "game/ui/hud_links.h"

#include "engine/scene/node.h"

namespace game {

HudPlayer* hud_player_of(engine::Node* node) { return dynamic_cast<HudPlayer*>(node); }
HudRig* hud_rig_of(engine::Node* node) { return dynamic_cast<HudRig*>(node); }

}  // namespace game
