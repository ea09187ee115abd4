#pragma once
// The pick probe of the capture runs: which drawables lie under a point of the picture. A debugging
// aid for pictures ("what is that grey bar by the ladder?"): after each picture the character
// shots print, for the point PICKAT names, one "PICK" line per visible drawable whose screen
// rectangle holds the point (and per drawable reaching behind the camera), with the instances of
// an instanced set and the triangles of an array mesh that lie under the point beneath it.
//
// Lines:
//   "PICK <node path> <class> rect <rect> aabb <box>"  (rect "behind" when a corner of the box
//                                                      lies behind the camera)
//   "  INST <index> <origin>"                          (instanced sets)
//   "  TRI surf <surface> <centre> mat <name or -> <albedo texture path or nothing>"  (array meshes)
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math_types.h"

namespace engine {
class Camera3D;
class Node;
}  // namespace engine

namespace game::pick_probe {

// Drawables whose screen rectangle is this long across or longer (the sea, the sky dome, a whole
// district) are left out unless every size is asked for.
inline constexpr float MAX_DIAGONAL_PX = 900.0f;
// An instance of a set is under the point when its origin raised by this much lands this near it.
inline constexpr float INST_RAISE_M = 2.5f;
inline constexpr float INST_NEAR_PX = 45.0f;
// Triangles listed per surface.
inline constexpr int TRIS_PER_SURFACE = 3;

// PICKAT's text: two numbers separated by a comma ("640,360", spaces allowed), the point in
// viewport pixels from the top-left corner. Nothing for any other text.
std::optional<engine::Vector2> parse_point(std::string_view text);

// The lines for `point` as `camera` sees the drawables at or under `root` (only those of the
// camera's own world). `all`: drawables of any size are listed.
std::vector<std::string> list(engine::Node* root, const engine::Camera3D& camera, engine::Vector2 point,
                              bool all = false);

}  // namespace game::pick_probe
