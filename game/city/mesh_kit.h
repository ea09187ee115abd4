#pragma once
// The routines every town builder puts its man-made pieces together with: primitives with optional
// collision, a bare collider, cached materials and cloth meshes, and merge_static, which fuses the
// primitives under a node into one mesh per material and shadow setting. Materials and meshes are
// shared through the main node's `mat_cache` for the whole launch.
#include <memory>
#include <string>

#include "engine/core/math_types.h"

namespace engine {
class AudioPlayer3D;
class Material;
class Mesh;
class MeshInstance3D;
class Node;
class StandardMaterial;
class StaticBody3D;
class Texture;
}  // namespace engine

namespace game {

class Main;

// A texture of the town by name: a bare file name is looked up in Main::TEX, a name with a folder
// as a resource path. Null (logged by the loader) when the file is missing.
std::shared_ptr<engine::Texture> town_texture(const std::string& name);

// A plain material: an opaque colour over the grime texture (object-space triplanar), a translucent
// one bare (invisible collision boxes use alpha 0).
std::shared_ptr<engine::StandardMaterial> _flat(Main& m, const engine::Color& c, float rough = 0.85f, float metal = 0.0f);
// A textured material projected in world space; cached by name, scale and tint (not roughness).
std::shared_ptr<engine::StandardMaterial> _tex_mat(Main& m, const std::string& name, float scale,
                                                   const engine::Color& tint = engine::Color(1, 1, 1, 1),
                                                   float rough = 0.9f);
std::shared_ptr<engine::StandardMaterial> _tarp(Main& m, const engine::Color& c);
std::shared_ptr<engine::StandardMaterial> held_wood(Main& m);

// A sagging cloth of size.x by size.y (along x and z), hanging between its two z edges; at most four
// variants (seed modulo 4) per size and sag.
std::shared_ptr<engine::Mesh> draped_sheet(Main& m, const engine::Vector2& size, float sag, int seed);
// A quilted sleeping bag lying along z, shown at `pos` lowered by half its height.
engine::MeshInstance3D* soft_bag(Main& m, const engine::Vector3& size, const engine::Vector3& pos,
                                 std::shared_ptr<engine::Material> material, engine::Node* parent);

// Hangs a looping rain-on-tarp sound on `host`, or on a new point under it at `point` (in the host's
// frame); it plays from the moment it is in the scene and is listed in `_tarps`. Null without the
// game's audio service.
engine::AudioPlayer3D* _tarp_rain(Main& m, engine::Node* host, const engine::Vector3* point = nullptr);

// A box of `size` centred at `pos` under `parent` (the main node when null), with a matching
// static collider when `collide`.
engine::MeshInstance3D* box(Main& m, const engine::Vector3& size, const engine::Vector3& pos,
                            std::shared_ptr<engine::Material> material, bool collide = true,
                            engine::Node* parent = nullptr, bool shadow = true);
// An upright cylinder of `sides` segments; its collider is a cylinder of the same size.
engine::MeshInstance3D* cyl(Main& m, float radius, float height, const engine::Vector3& pos,
                            std::shared_ptr<engine::Material> material, bool collide = true,
                            engine::Node* parent = nullptr, int sides = 16);
// A bare static box collider centred at `pos`.
engine::StaticBody3D* _solid_box(Main& m, const engine::Vector3& pos, const engine::Vector3& size, engine::Node* parent);

// Fuses the primitive meshes under `parent` (boxes, cylinders, planes, tori; spheres and prisms with
// `extra`; generated meshes with `include_array`) into one "Merged" mesh per (material override,
// shadow setting), keeping their colliders under `parent`. Hidden meshes, meshes without an override
// and children of a node tagged `no_merge` stay as they are. Nothing happens with NOMERGE set.
// Returns the number of merged meshes made.
int merge_static(Main& m, engine::Node* parent, bool include_array = false, float vis_end = 0.0f, bool extra = false);

}  // namespace game
