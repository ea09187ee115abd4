#pragma once
// Wet footprints and silt puffs. A survivor fresh out of the water leaves dark prints on the roofs
// that fade, faster in rain (a pool of 24, the oldest replaced first, drawn as one instanced mesh
// rewritten at most ten times a second); a diver stirs puffs of silt off the floor and at the
// doorways and windows of a building, one emitter serving every puff.
#include "engine/core/math_types.h"

namespace game {

class Main;

// A footfall heard on land: a print, when the survivor is wet enough, outdoors and the preset
// draws them.
void _on_stepped(Main& m, const engine::Vector3& at, float yaw, int foot);
void _update_prints(Main& m, double delta);
void _check_silt(Main& m, double delta);
void _silt_puff(Main& m, const engine::Vector3& at);

// How long a print lasts (s) at a rain strength.
float print_life_s(double rain_k);
// A print's opacity for its life left and the wetness it was made with.
float print_alpha(float life, float wet);

}  // namespace game
