#pragma once
// Reads a written prop model back (GLB or .gltf with inline data) for the generator's checks:
// the node tree with names and translations, each mesh's bounds, and the materials with their
// textures. Not the game's importer (that lives in engine/resource).
#include <string>
#include <vector>

#include "engine/core/math_types.h"

namespace propgen {

struct ReadMaterial {
    std::string name;
    std::string alpha_mode;  // "OPAQUE" when unset
    bool has_albedo_texture = false;
    bool has_normal_texture = false;
    bool has_roughness_texture = false;  // the metallic-roughness map
    float roughness = 1.0f;              // the roughness factor
    size_t albedo_bytes = 0;  // size of the embedded albedo picture
    bool albedo_is_jpeg = false;
};

struct ReadNode {
    std::string name;
    int parent = -1;
    int mesh = -1;
    engine::Vector3 translation{0.0f};
};

struct ReadMesh {
    std::string name;
    engine::Vector3 lo{0.0f}, hi{0.0f};  // bounds in the mesh's frame
    std::vector<int> materials;           // per primitive
    size_t triangles = 0;
};

struct ReadModel {
    bool ok = false;
    std::string error;
    std::vector<ReadNode> nodes;
    std::vector<ReadMesh> meshes;
    std::vector<ReadMaterial> materials;

    // Bounds of the meshes under the nodes (and their children) selected by `pick` (all roots
    // when it is empty); false when no mesh is there.
    bool bounds(engine::Vector3& lo, engine::Vector3& hi, const std::vector<int>& pick = {}) const;
    int find_node(const std::string& name) const;
};

ReadModel read_prop_file(const std::string& file);
ReadModel read_prop_bytes(const std::vector<uint8_t>& bytes, bool gltf_text);

}  // namespace propgen
