#pragma once
// Shape helpers of the prop generator on top of the engine's primitives: a bevelled box, a lathe
// (a profile turned about the vertical), a loft of rounded rectangles and a displaced sack. Each
// returns one surface's arrays (positions, normals, UVs in metres times `uv_scale`), centred as
// documented and facing outwards with counter-clockwise front faces, like the engine primitives.
#include <cstdint>
#include <vector>

#include "engine/render/mesh.h"

namespace propgen {

using engine::SurfaceArrays;
using engine::Vector2;
using engine::Vector3;

// A box of `size` centred on the origin whose twelve edges are cut back by `bevel` (clamped to
// just under half the smallest side), with rounded shading across the cut.
SurfaceArrays bevel_box(Vector3 size, float bevel, float uv_scale = 1.0f);

// A profile of (radius, height) points from bottom to top turned about +y with `segments`
// around. A point with radius 0 closes the shape there; an open end stays open. Each profile
// segment is its own band (sharp corners stay sharp).
SurfaceArrays lathe(const std::vector<Vector2>& profile, int segments, float uv_scale = 1.0f);

// One cross-section of a loft: a rounded rectangle in the x-z plane at height y, centred on
// (cx, cz), half extents hx, hz, corner radius r.
struct LoftSection {
    float y = 0.0f;
    float hx = 0.5f, hz = 0.5f;
    float r = 0.0f;
    float cx = 0.0f, cz = 0.0f;
};
// Skins consecutive sections (bottom to top) and caps both ends.
SurfaceArrays loft(const std::vector<LoftSection>& sections, int corner_segments = 3, float uv_scale = 1.0f);

// A soft sack: a sphere pushed about by seeded noise, flattened where it rests, and stretched to
// fill exactly `size` standing on y = 0 (centred in x and z). Smooth normals.
SurfaceArrays sack(Vector3 size, uint32_t seed, float lumpiness = 0.12f, float uv_scale = 1.0f);

// Bounds of the positions (min, max); zero when empty.
void bounds_of(const SurfaceArrays& a, Vector3& lo, Vector3& hi);
// Signed volume of a closed triangle surface: positive when its faces point outwards.
float signed_volume(const SurfaceArrays& a);

}  // namespace propgen
