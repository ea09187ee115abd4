#pragma once
// read_glb: a small reader of GLB files for the tools' own checks and tests (node tree, names,
// extras, triangle positions and material names). It does not build engine resources; the game's
// importer lives in the engine.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math_types.h"

namespace tools {

struct GltfReadNode {
    std::string name;
    int parent = -1;
    int mesh = -1;
    engine::Vector3 translation{0.0f};  // only translation is read; rotation and scale are ignored
    nlohmann::json extras;              // null when the node has none
    std::vector<int> children;
};

struct GltfReadPrimitive {
    std::vector<engine::Vector3> positions;  // in the mesh's own frame
    std::vector<uint32_t> indices;            // triangle list
    int material = -1;
};

struct GltfReadMesh {
    std::string name;
    std::vector<GltfReadPrimitive> primitives;
};

struct GltfDocument {
    bool ok = false;
    std::string error;
    std::vector<GltfReadNode> nodes;
    std::vector<GltfReadMesh> meshes;
    std::vector<std::string> materials;  // names, by index
    std::vector<int> roots;              // nodes of the default scene
};

GltfDocument read_glb(const std::vector<uint8_t>& bytes);

}  // namespace tools
