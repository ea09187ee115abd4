#pragma once
// The underwater look. When the camera dips below the surface the world swaps to a green, foggy
// environment, a plane shows the underside of the surface, a dark cylinder closes the view at
// 41 m, a lamp lights the way from the camera, silt drifts past and, by day, shafts of sunlight
// reach down. The same per-frame update makes the flood murkier as the week goes on and while a
// storm or a surge churns it (seen from above too), and tells the day cycle how indoor the camera is.
#include <array>

#include "engine/core/math_types.h"

namespace game {

class Main;

inline constexpr const char* WATER_UNDER_SHADER = "scripts/water_under.glsl";
inline constexpr const char* LIGHT_SHAFT_SHADER = "scripts/light_shaft.glsl";
inline constexpr float UNDER_FAR = 45.0f, ABOVE_FAR = 400.0f;
inline constexpr float MURK_RADIUS = 41.0f;

void _build_underwater(Main& m);
// The dive lamp, the silt and the light shafts (nothing without the rig's camera).
void _build_dive_fx(Main& m);
void _update_murk(Main& m, double delta);
void _update_underwater(Main& m, double delta);

// Whether a camera at height `cam_y` is under a local surface at `surface_y`.
inline bool camera_under(float cam_y, float surface_y) { return cam_y < surface_y - 0.02f; }

// The water's churn: 0.6 storm + 0.7 surge silt, in 0..1.
float water_churn(double storm, double surge_silt);
// The underwater fog density for a day and a churn.
float under_fog_density(int day, float churn);
// How strongly the sun's shafts show for a light level, indoor factor and storm.
float shaft_strength(float lum, float indoor, float storm);

void register_underwater();

}  // namespace game
