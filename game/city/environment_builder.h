#pragma once
// The town's light and air and its sea: the environment with the sun (from the chosen look), the
// screen vignette, and the water plane with the water shader (game/city/water.glsl, loaded as
// "scripts/water"). The day cycle takes the environment and the sun over from the first frame; the
// per-frame loop moves the water plane with set_water_height.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/math_types.h"
#include "game/city/town_data.h"

namespace engine {
class DirectionalLight3D;
class Environment;
class Image;
class ShaderMaterial;
}  // namespace engine

namespace game {

class Main;

inline constexpr const char* WATER_SHADER = "scripts/water.glsl";
inline constexpr float WATER_SIZE = 900.0f;  // m on a side
inline constexpr int WATER_LINES = 64;       // inner grid lines each way
inline const engine::Vector3 WATER_CENTRE{0.0f, 0.0f, -150.0f};
// The flood's clarity: what lies under the surface sinks into the water's colour by this much per
// metre of the light's path (down to it and back up the view), so a body a hand under the surface
// shows, a leg's length down it is mostly gone, and the street floor is the water's colour.
inline constexpr float WATER_CLARITY = 0.75f;
// How far under the surface the water plane carries its plain floor.
inline constexpr float WATER_FLOOR_DEPTH = 4.0f;
// Where between its deep (0) and murky (1) colour the water's body lies on average, as the shader
// mixes them.
inline constexpr float WATER_BODY_MURK = 0.27f;

struct Look;

// How strongly the fog glows in the sun's light looking toward the sun: the low warm sun of dawn
// and dusk colours its side of the sky and the far fog.
inline constexpr float SUN_SCATTER = 5.0f;

// The town's environment for a look, and its sun as first built (the day cycle drives both after).
std::shared_ptr<engine::Environment> town_environment(const Look& look);
std::unique_ptr<engine::DirectionalLight3D> town_sun();
void _build_environment(Main& m);
void _build_vignette(Main& m);
// The vignette's opacity at t of the way from the centre (0) to the corners (1), and its
// 256 x 256 radial picture (its dark colour at that opacity).
float _vignette_opacity(float t);
engine::Image _vignette_picture();
void _build_water(Main& m);
// A 256 x 256 seamless cellular noise for foam.
engine::Image _foam_noise();

// The water material, when the water plane exists and carries the water shader.
engine::ShaderMaterial* water_material(Main& m);
// Puts the water plane's surface, and the level under which the environment sinks things into the
// water's colour, at height y (the per-frame loop's move).
void set_water_height(Main& m, float y);
// The water's deep and murky colours: the shader's, and the colour things under the surface sink into.
void set_water_colours(Main& m, const engine::Color& deep, const engine::Color& murk);

// The enterable buildings' footprints as the water shader takes them: each shrunk by 0.3 m as
// (least x, least z, greatest x, greatest z), the first four in order, zero vectors after.
struct DiveRects {
    std::array<engine::Vector4, 4> rects{};
    int count = 0;
};
DiveRects dive_rects(const std::vector<DiveBuilding>& dives);
// Hands the dive rectangles to the water shader (when it is there).
void give_water_dive_rects(Main& m);

}  // namespace game
