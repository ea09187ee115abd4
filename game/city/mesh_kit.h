#pragma once
// The routines every town builder puts its man-made pieces together with: primitives with optional
// collision, a bare collider, cached materials and cloth meshes, and merge_static, which fuses the
// primitives under a node into one mesh per material and shadow setting. Materials and meshes are
// shared through the main node's `mat_cache` for the whole launch.
#include <cstdint>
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

// A fingerprint of everything a standard material draws with: its textures' pixels and sampling,
// its colours, factors and modes. Two materials with one fingerprint look the same.
uint64_t material_look(const engine::StandardMaterial& mat);
// Whether two materials draw alike: the same object; two standard materials (neither with a next
// pass) of one fingerprint; or two shader materials of one shader with equal parameters.
bool same_look(const engine::Material& a, const engine::Material& b);

// Fuses the primitive meshes under `parent` (boxes, cylinders, planes, tori; spheres and prisms with
// `extra`; generated meshes with `include_array`) into one "Merged" mesh per material look (see
// same_look) and shadow setting, keeping their colliders under `parent`. Hidden meshes, meshes
// without an override and the children of a node below `parent` whose `no_merge` tag is true stay
// as they are. With `models`, a model below `parent` tagged `fuse` (true) joins too, with every
// surface of its meshes in the material that draws it; its meshes' draw ranges and small-mesh range
// factors part the groups as the shadow setting does, and the merged mesh keeps them. A mesh of such
// a model that is hidden, skinned, blended, or has per-node shader values, an overlay or other
// layers stays; the model's own node stays, with whatever else hangs under it (colliders, lights,
// tags). Without `models` tagged models are left whole. Nothing happens with NOMERGE set. Returns the
// number of merged meshes made.
int merge_static(Main& m, engine::Node* parent, bool include_array = false, float vis_end = 0.0f, bool extra = false,
                 bool models = false);

}  // namespace game
