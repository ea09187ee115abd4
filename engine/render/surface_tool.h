#pragma once
// SurfaceTool: builds one surface vertex by vertex, then welds, generates normals and tangents,
// and commits it to a Mesh. Also the merge step of batching: append_from() copies a surface in
// through a transform, flipping the triangle winding of mirrored parts (negative determinant) so
// they keep facing outwards.
//
//     SurfaceTool st;
//     st.set_uv({0, 0}); st.add_vertex({0, 0, 0});
//     ...
//     st.generate_normals();
//     st.generate_tangents();
//     st.commit(mesh, material);
#include <array>
#include <memory>
#include <vector>

#include "engine/render/mesh.h"

namespace engine {

class SurfaceTool {
public:
    enum Attribute : uint32_t {
        NORMAL = 1u << 0,
        TANGENT = 1u << 1,
        COLOR = 1u << 2,
        UV = 1u << 3,
        UV2 = 1u << 4,
        SKIN = 1u << 5,
    };

    struct Vertex {
        Vector3 position{0.0f};
        Vector3 normal{0.0f, 1.0f, 0.0f};
        Vector4 tangent{1.0f, 0.0f, 0.0f, 1.0f};
        Color color{1, 1, 1, 1};
        Vector2 uv{0.0f};
        Vector2 uv2{0.0f};
        std::array<uint16_t, 4> bones{0, 0, 0, 0};
        Vector4 weights{0.0f};
        friend bool operator==(const Vertex&, const Vertex&) = default;
    };

    // Starts over (keeps the buffers' capacity).
    void clear();

    // The current attributes, taken by every following add_vertex(). Setting an attribute once
    // puts it in the surface's format.
    void set_normal(const Vector3& n) { _cur.normal = n, _format |= NORMAL; }
    void set_tangent(const Vector4& t) { _cur.tangent = t, _format |= TANGENT; }
    void set_color(const Color& c) { _cur.color = c, _format |= COLOR; }
    void set_uv(const Vector2& uv) { _cur.uv = uv, _format |= UV; }
    void set_uv2(const Vector2& uv) { _cur.uv2 = uv, _format |= UV2; }
    void set_bones(const std::array<uint16_t, 4>& b) { _cur.bones = b, _format |= SKIN; }
    void set_weights(const Vector4& w) { _cur.weights = w, _format |= SKIN; }
    void add_vertex(const Vector3& position);
    // Indices refer to vertices added so far; once any index is added the surface is indexed.
    void add_index(uint32_t i) { _indices.push_back(i); }
    void add_triangle(uint32_t a, uint32_t b, uint32_t c) { _indices.insert(_indices.end(), {a, b, c}); }

    // Copies every triangle surface of `mesh` (or just `surface` when >= 0) through `xform`.
    // Normals go through the inverse transpose and are re-normalised; tangents keep their
    // handedness relative to the new normal; with det < 0 each triangle's winding is reversed.
    void append_from(const Mesh& mesh, int surface, const Transform3D& xform);
    void append_arrays(const SurfaceArrays& arrays, const Transform3D& xform);

    // Welds exactly equal vertices into one (all attributes equal) and makes the surface indexed.
    void index();
    // Expands indices so every corner has its own vertex.
    void deindex();
    // Smooth: each vertex gets the area-weighted mean of the faces meeting at its position
    // (seams in UV do not crease). Flat: every triangle gets its own three vertices and face normal.
    void generate_normals(bool flat = false);
    // Per-vertex tangents from UVs and normals, Gram-Schmidt orthogonalised, with the bitangent's
    // handedness in w (the MikkTSpace convention). Needs UV and normals; without UV the tangent is
    // any unit vector perpendicular to the normal.
    void generate_tangents();

    // Arrays of the surface in its format.
    SurfaceArrays commit_to_arrays() const;
    // Adds the surface to `mesh` (a new mesh when null) and returns the mesh.
    std::shared_ptr<Mesh> commit(std::shared_ptr<Mesh> mesh = nullptr, std::shared_ptr<Material> material = nullptr,
                                 std::string surface_name = {}) const;

    size_t vertex_count() const { return _vertices.size(); }
    size_t index_count() const { return _indices.size(); }
    const std::vector<Vertex>& vertices() const { return _vertices; }
    const std::vector<uint32_t>& indices() const { return _indices; }
    uint32_t format() const { return _format; }

private:
    std::vector<Vertex> _vertices;
    std::vector<uint32_t> _indices;
    Vertex _cur;
    uint32_t _format = 0;

    size_t _corner_count() const { return _indices.empty() ? _vertices.size() : _indices.size(); }
    uint32_t _corner(size_t i) const { return _indices.empty() ? uint32_t(i) : _indices[i]; }
};

}  // namespace engine
