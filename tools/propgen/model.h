#pragma once
// A prop model being built: a small node tree whose mesh nodes are put together from shapes,
// each shape in one of the library's materials, and its file form (GLB, or a single-file .gltf
// with the buffer and pictures inline) with every material's albedo and normal texture embedded.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/surface_tool.h"
#include "tools/propgen/materials.h"
#include "tools/propgen/shapes.h"

namespace propgen {

using engine::Transform3D;

// A transform from a position and turns in radians about y (yaw), then x (pitch), then z (roll).
Transform3D place(Vector3 position, float yaw = 0.0f, float pitch = 0.0f, float roll = 0.0f);

// Collects shapes per material and makes one mesh with a surface per material, in the order the
// materials were first used.
class MeshBuilder {
public:
    explicit MeshBuilder(MaterialLibrary& lib) : _lib(lib) {}

    void add(const std::string& material, const SurfaceArrays& arrays, const Transform3D& xform = {});
    // Boxes and bevelled boxes centred on the transform's origin.
    void box(const std::string& material, Vector3 size, const Transform3D& xform, float bevel = 0.0f);
    // An upright (along the transform's y) capped cylinder or cone standing on the origin.
    void cylinder(const std::string& material, float r_bottom, float r_top, float height, const Transform3D& xform,
                  int segments = 16);
    // A profile of (radius, height) points turned about the transform's y.
    void lathe(const std::string& material, const std::vector<Vector2>& profile, const Transform3D& xform,
               int segments = 20);
    void loft(const std::string& material, const std::vector<LoftSection>& sections, const Transform3D& xform,
              int corner_segments = 3);
    // A ring about the transform's y: `radius` to the tube's centre, `tube` the tube's radius.
    void torus(const std::string& material, float radius, float tube, const Transform3D& xform, int rings = 24,
               int sides = 8);
    // A sack filling `size` and standing on the origin.
    void sack(const std::string& material, Vector3 size, const Transform3D& xform, uint32_t seed, float lumpiness = 0.12f);

    bool empty() const { return _parts.empty(); }
    // Added to the texture coordinates of every shape but `add`'s own arrays: props sharing a
    // material each show another part of its tiling texture (another spread of rust and wear).
    engine::Vector2 uv_offset{0.0f};
    std::shared_ptr<engine::Mesh> finish() const;

private:
    MaterialLibrary& _lib;
    struct Part {
        std::string material;
        engine::SurfaceTool tool;
    };
    std::vector<Part> _parts;
    engine::SurfaceTool& _tool(const std::string& material);
    void _add_shape(const std::string& material, SurfaceArrays arrays, const Transform3D& xform);
};

struct PropNode {
    std::string name;
    int parent = -1;
    Vector3 translation{0.0f};
    std::shared_ptr<engine::Mesh> mesh;  // null: an empty node
};

class PropModel {
public:
    explicit PropModel(MaterialLibrary& lib) : _lib(lib) {}

    MaterialLibrary& library() { return _lib; }
    // Adds a node (its mesh from builder.finish() when the builder has shapes); returns its index.
    int add_node(const std::string& name, const MeshBuilder* builder = nullptr, int parent = -1,
                 Vector3 translation = Vector3(0.0f));
    const std::vector<PropNode>& nodes() const { return _nodes; }

    // Bounds of every mesh under the nodes whose index is in `roots` (all nodes when empty), in
    // the model's frame.
    void bounds(Vector3& lo, Vector3& hi, const std::vector<int>& roots = {}) const;

    // The file bytes: GLB, or .gltf text with the data inline.
    std::vector<uint8_t> to_file(bool gltf_text);

private:
    MaterialLibrary& _lib;
    std::vector<PropNode> _nodes;
};

// Adds the textures of `lib`'s materials to a GLB written by tools::GltfWriter (materials matched
// by name), and returns it as GLB or as .gltf text with a base64 buffer. Empty when the input is
// not a GLB.
std::vector<uint8_t> embed_textures(const std::vector<uint8_t>& glb, MaterialLibrary& lib, bool gltf_text);

}  // namespace propgen
