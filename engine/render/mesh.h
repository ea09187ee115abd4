#pragma once
// Mesh: CPU-side geometry made of surfaces, each with its vertex arrays, 32-bit indices and one
// material. The arrays stay readable after upload (tests and scripted runs inspect them).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/render/aabb.h"
#include "engine/render/resource.h"

namespace engine {

class Material;

enum class PrimitiveType : uint8_t { Triangles, Lines, Points };

// The vertex arrays of one surface. Every array other than `positions` is either empty (the
// attribute is absent) or exactly as long as `positions`. `indices` empty means non-indexed.
struct SurfaceArrays {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;  // xyz tangent, w = handedness (+1 or -1) of the bitangent
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    std::vector<Vector2> uv2s;
    std::vector<std::array<uint16_t, 4>> bones;  // skin: up to four bone indices per vertex
    std::vector<Vector4> weights;                // skin weights, summing to 1
    std::vector<uint32_t> indices;

    size_t vertex_count() const { return positions.size(); }
    // Count of primitives drawn (triangles for triangle surfaces).
    size_t primitive_count(PrimitiveType type = PrimitiveType::Triangles) const;
    // Attribute arrays all match the position count, every index is in range and a triangle list
    // holds whole triangles.
    bool is_valid(PrimitiveType type = PrimitiveType::Triangles) const;
    // Index of the i-th corner (i itself when non-indexed).
    uint32_t corner(size_t i) const { return indices.empty() ? uint32_t(i) : indices[i]; }
    size_t corner_count() const { return indices.empty() ? positions.size() : indices.size(); }
};

// One morph target of one surface: offsets added to the base arrays times the shape's weight.
// Empty arrays mean "no change" for that attribute.
struct BlendShapeDeltas {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector3> tangents;
};

struct Surface {
    SurfaceArrays arrays;
    std::vector<BlendShapeDeltas> blend_shapes;  // one entry per mesh blend shape, or none
    PrimitiveType primitive = PrimitiveType::Triangles;
    std::shared_ptr<Material> material;
    std::string name;
    AABB aabb;
    // A surface left out of drawing without touching its data (hidden hair layers and the like).
    bool skip = false;
};

// Which primitive generator made a mesh; None for meshes built from arrays or imported.
enum class PrimitiveKind : uint8_t { None, Box, Cylinder, Plane, Sphere, Torus, Prism };

class Mesh : public RenderResource {
public:
    Mesh() = default;
    Mesh(const Mesh&) = default;
    Mesh& operator=(const Mesh&) = default;
    ~Mesh() override;

    // Adds a surface and returns its index; an invalid array set is refused (-1, logged).
    int add_surface(SurfaceArrays arrays, std::shared_ptr<Material> material = nullptr, std::string name = {},
                    PrimitiveType primitive = PrimitiveType::Triangles);
    void clear_surfaces();
    int get_surface_count() const { return int(_surfaces.size()); }
    // Out-of-range indices read an empty surface.
    const Surface& surface(int i) const;
    const SurfaceArrays& surface_get_arrays(int i) const { return surface(i).arrays; }
    std::shared_ptr<Material> surface_get_material(int i) const { return surface(i).material; }
    void surface_set_material(int i, std::shared_ptr<Material> material);
    void surface_set_skip(int i, bool skip);
    // Index of the first surface of that name, or -1.
    int find_surface(const std::string& surface_name) const;
    // Replaces a surface's arrays (re-validated, bounds recomputed).
    bool surface_set_arrays(int i, SurfaceArrays arrays);

    // Blend shapes (morph targets) are named per mesh; each surface holds its deltas per shape.
    int add_blend_shape(std::string shape_name);
    int get_blend_shape_count() const { return int(_blend_shape_names.size()); }
    const std::string& get_blend_shape_name(int i) const;
    int find_blend_shape(const std::string& shape_name) const;
    // Sets a surface's deltas for a shape; arrays must be empty or match the vertex count.
    bool surface_set_blend_shape(int surface, int shape, BlendShapeDeltas deltas);
    bool has_blend_shapes() const { return !_blend_shape_names.empty(); }

    // Local bounds: the custom box when one is set, else the union of the surfaces' boxes.
    AABB get_aabb() const;
    void set_custom_aabb(const AABB& box) { _custom_aabb = box, _has_custom_aabb = true, changed(); }
    void clear_custom_aabb() { _has_custom_aabb = false, changed(); }

    virtual PrimitiveKind primitive_kind() const { return PrimitiveKind::None; }
    bool is_primitive() const { return primitive_kind() != PrimitiveKind::None; }

    // A new plain mesh with the same arrays; surface materials taken from `materials` where an
    // entry is non-null (index = surface), else kept.
    std::shared_ptr<Mesh> duplicate_with_materials(const std::vector<std::shared_ptr<Material>>& materials) const;

    // Totals over all surfaces (used for frame statistics and budgets).
    size_t get_vertex_count() const;
    size_t get_primitive_count() const;

protected:
    std::vector<Surface> _surfaces;

private:
    AABB _custom_aabb;
    bool _has_custom_aabb = false;
    std::vector<std::string> _blend_shape_names;
};

// The surface's arrays with the weighted blend shapes added (normals and tangents re-normalised).
// `out` is overwritten; its capacity is reused between calls.
void blend_surface_arrays(const Surface& surface, const std::vector<float>& weights, SurfaceArrays& out);

}  // namespace engine
