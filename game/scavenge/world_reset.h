#pragma once
// World reset and prop presence. The town is built once per launch; a new run and the return to the
// menu put it back in place (`_reset_world`). Searching, taking and flooding hide a prop with its
// colliders and contact shadow rather than freeing it (`set_prop_present`), so the reset can show
// it again.
namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;

void set_prop_present(Main& m, engine::Node3D* node, bool present);
void _reset_world(Main& m);

}  // namespace game
