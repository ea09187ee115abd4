#pragma once
// Scavenging's routines on the main node: the world reset, the run save's hooks for showing and
// hiding searched props and for the camp fire, registered by name at start-up.
namespace game {

void register_scavenge_routines();

}  // namespace game
