#pragma once
// The district's surface pictures and weathering: tiling textures for walls, copings and roofs
// (one picture covers a 4 m tile, the model's UVs being a quarter per metre), the far blocks'
// window-grid facades, and the shading by height that the walls carry in their vertex colours
// (the flood's stain band and tide marks, grime under the cornice).
#include <memory>
#include <string>

#include "engine/core/math_types.h"
#include "engine/render/texture.h"

namespace towngen {

// The tiling picture of a district material, or null for the plainly coloured ones (trims,
// glass, metal). Made once per material and shared.
std::shared_ptr<engine::Texture> surface_texture(const std::string& material);

// The far blocks' facade: a grid of BAYS x STOREYS windows (frames, glass with the sky in it,
// curtains, the odd lit room) on the wall material's texture, mip-mapped by the renderer, so a
// distant wall stays a window grid instead of thin geometry.
inline constexpr int FAR_FACADE_BAYS = 4;
inline constexpr int FAR_FACADE_STOREYS = 4;
inline constexpr double FAR_BAY = 3.4;  // the town's window column spacing
std::shared_ptr<engine::Texture> far_facade_texture(const std::string& wall_material);

// The stain heights, in world metres: wet and dark below WET_TOP, fading to the tide line at
// TIDE_LINE (a sharp dark mark with clean wall above), and an older, fainter mark at OLD_MARK.
inline constexpr double WET_TOP = 5.3;
inline constexpr double TIDE_LINE = 6.55;
inline constexpr double OLD_MARK = 7.7;
// The heights at which a wall's shading changes slope, below a building top `top`, ascending.
std::vector<double> wall_shade_breaks(double top);
// The multiplier of a wall's colour at height y on a building whose walls end at `top`.
engine::Color wall_shade(double y, double top);

}  // namespace towngen
