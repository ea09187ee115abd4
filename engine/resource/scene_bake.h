#pragma once
// The scene bake: our own versioned binary file for a built subtree (shop fit-outs built once on a
// desktop and loaded on phones). It keeps nodes (Node, Node3D, MeshInstance3D,
// MultiMeshInstance3D, Label3D, StaticBody3D, AnimatableBody3D, CollisionShape3D) with names,
// transforms, visibility, render layers, shadow casting and visibility ranges, collision layers and
// masks, shapes, label texts and their fonts (by file) and tags, plus the meshes (every surface
// array and blend shape, bit for bit), multimeshes (instance transforms, colours and custom data with the
// switches that send them, a fixed bounding box) and materials (standard ones field by field, shader ones with their code and plain
// parameters; textures embedded as pixels) they share; shared data is written once. Other node
// classes are kept as Node3D / Node. The tag holding an instance's source path is left out: a
// bake stands on its own. Floats are written as their bits, so a bake made on a desktop reads the
// same on a phone.
//
// Layout (little endian): "BFBAKE" magic, u32 format version, u64 unpacked size, then one zlib
// stream holding the tables of textures, materials, meshes, multimeshes and nodes. Strings are u32 length + bytes; tags
// are the typed-value text notation. A file of another version or one that is damaged anywhere loads as nothing (with a
// reason), never as a partial scene. Loading gives a PackedScene, cached and instanced like a glTF scene (extension
// .bake, so "assets/city/fitout_x_2" finds it).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"

namespace engine {

inline constexpr uint32_t BAKE_FORMAT_VERSION = 3;

std::vector<uint8_t> encode_scene_bake(Node& root);
// Written whole and atomically; false with a reason when the file cannot be written.
bool save_scene_bake(Node& root, const std::filesystem::path& file, std::string* error = nullptr);
std::shared_ptr<PackedScene> decode_scene_bake(std::span<const uint8_t> bytes, const std::string& path,
                                               std::string* error = nullptr);
ImportResult import_bake(const std::filesystem::path& file, const std::string& path);

}  // namespace engine
