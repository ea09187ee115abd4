#pragma once
// Distance culling for the town's many small meshes: one pass at the end of the build stops small
// things casting shadows and marks every small mesh (group "small_mesh", tag `range_k`) for the
// visibility end the quality preset sets; big features and the characters are left alone. For the
// batched dressing, which has no per-mesh range, `dither_out` fades whole material groups out by
// screen-door dither; `_vis_range` gives every mesh under a node one fixed end.
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Material;
class Node;
}  // namespace engine

namespace game {

class Main;

inline constexpr const char* SMALL_MESH_GROUP = "small_mesh";
inline constexpr const char* RANGE_K = "range_k";
// The main node's children whose meshes the culling never touches.
inline constexpr std::array<std::string_view, 7> _NO_CULL = {"District",   "LifeBig",     "LifeDetail", "Atmosphere",
                                                             "WaterTanks", "FireEscapes", "Landmarks"};

// Returns the number of meshes marked.
int _cull_small_meshes(Main& m);

// Every drawable under `root` draws the dithered copy of its material (override, else each
// surface's), fully drawn nearer than end - 12 m and gone beyond end - 1 m. Materials other than the
// standard kind are left as they are.
void dither_out(Main& m, engine::Node* root, float end, const std::string& tag);
std::shared_ptr<engine::Material> _dither_copy(Main& m, const std::shared_ptr<engine::Material>& material, float end,
                                               const std::string& tag);
// Every mesh under `node` is drawn to `distance` with a 4 m self-fading margin.
void _vis_range(engine::Node* node, float distance);

}  // namespace game
