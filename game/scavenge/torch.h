#pragma once
// The hand torch: lit from the bag, it burns in the survivor's right hand for its item's `dur`
// seconds with a small flame and a warm light, and goes out when it burns down, when the head goes
// under water (with a message) or when the survivor dies. One burns at a time.
namespace engine {
class Node3D;
}  // namespace engine

namespace game {

class Main;

// Lights a torch from the bag; refused with a message while one burns or with the head under water.
void light_torch(Main& m);
// Every frame once the world is built: burns it down, places its holder, puts it out.
void _update_torch(Main& m, double delta);
// Puts a burning torch out at once, without a message (a new run).
void _free_torch(Main& m);
// The free-standing holder (stick, head, flame and light) of the burning torch, or null.
engine::Node3D* torch_holder(Main& m);

}  // namespace game
