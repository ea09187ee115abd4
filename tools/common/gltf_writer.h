#pragma once
// GltfWriter: turns the engine's CPU meshes into a glTF 2.0 scene and writes it as one binary GLB.
//
//     tools::GltfWriter w;
//     int root = w.add_node({.name = "District"});
//     int m = w.add_mesh(*mesh, "Bld_3_4");           // surfaces become primitives
//     w.add_node({.name = "Bld_3_4", .mesh = m, .parent = root});
//     w.add_node({.name = "Col_3_4", .parent = root, .extras = {{"boxes", boxes}}});
//     std::vector<uint8_t> glb = w.to_glb();
//
// Surfaces keep their material: a StandardMaterial becomes a named glTF PBR material (albedo
// colour, metallic, roughness, cull mode as double-sided, emission, alpha mode, and its albedo
// picture embedded as PNG with a repeating, mip-mapped sampler); materials are
// shared by pointer, and two different materials with the same name stay two glTF materials.
// Node extras are any JSON value (objects, arrays, numbers, strings) and land in the node's
// `extras` unchanged. The same calls in the same order give the same bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math_types.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace tinygltf {
class Model;
}

namespace tools {

struct GltfNodeDesc {
    std::string name;
    int mesh = -1;    // index from add_mesh(), or -1 for an empty node
    int parent = -1;  // index from add_node(), or -1 for a root of the scene
    engine::Vector3 translation{0.0f};
    engine::Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Vector3 scale{1.0f};
    nlohmann::json extras;  // null: no extras
};

class GltfWriter {
public:
    GltfWriter();
    ~GltfWriter();
    GltfWriter(const GltfWriter&) = delete;
    GltfWriter& operator=(const GltfWriter&) = delete;

    // Index of the glTF material for `material` (added on first use). Null gives a default grey.
    int add_material(const std::shared_ptr<engine::Material>& material);
    // Adds every triangle surface of `mesh` as one primitive each (positions, normals, UVs and
    // colours where present, 32-bit indices). Returns the mesh index, or -1 when no surface has
    // triangles.
    int add_mesh(const engine::Mesh& mesh, const std::string& name);
    int add_node(const GltfNodeDesc& desc);

    // Packing for writers that build parts of the glTF themselves (skins, animations, images):
    // add_view appends raw bytes to the one buffer (4-byte aligned) as a new buffer view,
    // add_accessor describes `count` elements of a view; both return the new index.
    // add_vec3s does both for a Vector3 array, with its min/max when `bounds` is set.
    int add_view(const void* data, size_t bytes, int target = 0);
    int add_accessor(int view, int component, int type, size_t count, std::vector<double> min = {},
                     std::vector<double> max = {});
    int add_vec3s(const std::vector<engine::Vector3>& values, bool bounds, int target);
    // The glTF being built, for what the calls above do not cover. to_glb() adds the scene with
    // every node from add_node() that has no parent.
    tinygltf::Model& model();

    int node_count() const;
    int mesh_count() const;

    std::vector<uint8_t> to_glb() const;
    // Writes to_glb() to `path`; false with a reason when the file cannot be written.
    bool save_glb(const std::string& path, std::string* error = nullptr) const;

private:
    int _embed(const engine::Image& image);
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace tools
