#pragma once
// Wires every part of the game into the main node: the builders of the town and the survivor and
// the per-frame and lifecycle routines. The game calls it once at start; the checks and benchmarks
// that build the whole world call the same function, so they build and run what the game does.
namespace game {

void wire_game();

}  // namespace game
