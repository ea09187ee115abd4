#pragma once
// glTF 2.0 scenes (.glb and .gltf) to PackedScene records. Outside data: every buffer view,
// accessor and image range is checked before it is read; images are decoded by libpng and
// libjpeg-turbo (engine/render/image_decode.h).
//
// The scene root is a Node3D named after the file; the glTF scene's root nodes are its children.
// Nodes keep their names (made unique among siblings, '/' and ':' replaced), their transforms and
// their `extras`: the members of an extras object become tags (Variant values: JSON integers stay
// Int, reals Float, arrays Array, objects Dictionary); extras of another kind land in the tag
// "extras".
//
// Colliders: a node whose name starts with "Col_" and whose `extras.boxes` lists boxes
// ([[cx, cy, cz, sx, sy, sz], ...]: centre and full size in the node's space) becomes a
// StaticBody3D with one box CollisionShape3D child per valid entry, in the list's order (so shape
// index i is box i); it keeps the "boxes" tag. Malformed entries are skipped.
//
// Meshes become one shared Mesh per glTF mesh, a surface per primitive (strips and fans become
// lists), with shared, named StandardMaterials; morph targets become the mesh's blend shapes,
// named from the mesh's extras.targetNames ("shape_N" when absent). The joints of the skins become the bones of a
// Skeleton3D (one per set of skins that share joints) placed where the top joint's parent was; a skinned mesh node sits
// under that skeleton, and plain nodes under a joint hang from a BoneAttachment3D. Clips go to one AnimationPlayer
// under the root: bone tracks address the skeleton and the bone, node tracks the node, morph weights one BlendShape
// track per shape. Cubic-spline keys keep their values and play linearly.
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"

namespace engine {

// Called for every clip as it is imported, on the loader's worker, before the clip is shared:
// the place to make clips play in place once (strip_root_travel stores the natural speed on the
// clip). Set it before the first load; it must be safe to call from worker threads.
void set_gltf_clip_hook(std::function<void(Animation&)> hook);

// Null with `error` set when the file cannot be read or is not valid glTF.
std::shared_ptr<PackedScene> load_gltf_scene(const std::filesystem::path& file, const std::string& path,
                                             std::string* error = nullptr);
ImportResult import_gltf(const std::filesystem::path& file, const std::string& path);
// The same from bytes in memory (`binary`: .glb, else .gltf text). Nothing outside the bytes is
// read: a file naming outside buffers or images fails.
std::shared_ptr<PackedScene> load_gltf_scene_from_memory(std::span<const uint8_t> bytes, bool binary,
                                                         const std::string& path, std::string* error = nullptr);

}  // namespace engine
