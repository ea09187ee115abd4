#pragma once
// Everything that touches the water shows it: splashes of spray with a sound and spreading rings,
// a column of water and a patch of foam when the survivor plunges in from a roof, and a wake with
// a bow collar behind a swimmer, a wader and the raft. The pools are made once at start-up and
// reused in turn (three splash emitters, twelve rings); only the wake is made later, once.
#include "engine/core/math_types.h"

namespace game {

class Main;

inline constexpr int SPLASH_POOL = 3;
inline constexpr int RIPPLE_POOL = 12;
inline constexpr float RIPPLE_LIFE = 1.4f;  // s
inline constexpr float FOAM_LIFE = 2.4f;    // s
inline constexpr const char* RIPPLE_SHADER = "scripts/ripple.glsl";
inline constexpr const char* WAKE_SHADER = "scripts/wake.glsl";

void _build_water_fx(Main& m);

// A burst of spray at a point on the water, its sound and its rings; big for a jump, small for a
// wade or a dropped thing.
void splash(Main& m, const engine::Vector3& pos, bool big);
// The plunge of a body meeting the water at `speed` m/s: the column and the foam patch.
void splash_entry(Main& m, const engine::Vector3& pos, float speed);
// A ring spreading on the settled water at pos x, z; faster things make wider rings.
void ripple(Main& m, const engine::Vector3& pos, float speed);

void _update_ripples(Main& m, double delta);
void _update_entry_foam(Main& m, double delta);
void _update_wake(Main& m, double delta);

// Its final width for a speed: 1.2 + 0.6 speed, in 1.2..3.0 m.
float ripple_size(float speed);
// The plunge's strength for a speed: (speed - 4) / 10 in 0.25..1.
float plunge_k(float speed);
// The foam's opacity at its age (0..1).
float foam_alpha(float age);

void register_water_fx();

}  // namespace game
