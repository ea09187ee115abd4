/*
 * Stores geometry as a list of surfaces, checks new arrays before they are let in, and mixes blend
 * shapes into a surface on the CPU. Arrays are validated first, then their bounds are computed,
 * and then they are moved into the surface; refused input leaves the mesh as it was. Successful
 * edits end in changed(), so code that caches something from a mesh can notice them. Blend shape
 * names belong to the mesh while the deltas sit in its surfaces, and the two lists are matched by
 * index.
 */
#include "engine/render/mesh.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/render/material.h"

namespace engine {

// Integer division drops an incomplete primitive at the end: 36 corners make 12 triangles, and 7
// corners make 3 lines.
size_t SurfaceArrays::primitive_count(PrimitiveType type) const {
    const size_t n = corner_count();
    switch (type) {
        case PrimitiveType::Triangles: return n / 3;
        case PrimitiveType::Lines: return n / 2;
        case PrimitiveType::Points: return n;
    }
    return 0;
}

// Empty arrays pass, since zero corners divide evenly. With no positions at all, a single index is
// enough to fail, because no index is below zero.
bool SurfaceArrays::is_valid(PrimitiveType type) const {
    const size_t n = positions.size();
    auto fits = [n](size_t sz) { return sz == 0 || sz == n; };
    if (!fits(normals.size()) || !fits(tangents.size()) || !fits(colors.size()) || !fits(uvs.size()) ||
        !fits(uv2s.size()) || !fits(bones.size()) || !fits(weights.size()))
        return false;
    // Each of the two may be empty on its own under the length test above, so this catches bone
    // indices without weights and weights without bone indices.
    if (bones.size() != weights.size()) return false;
    for (uint32_t i : indices)
        if (i >= n) return false;
    // Eight corners in a triangle list leave 8 % 3 = 2 over and are refused.
    const size_t per = type == PrimitiveType::Triangles ? 3 : type == PrimitiveType::Lines ? 2 : 1;
    return corner_count() % per == 0;
}

Mesh::~Mesh() = default;

namespace {
const Surface& empty_surface() {
    // One static instance, so the reference handed out for a bad index stays valid after the call.
    static const Surface s;
    return s;
}
}  // namespace

int Mesh::add_surface(SurfaceArrays arrays, std::shared_ptr<Material> material, std::string surface_name,
                      PrimitiveType primitive) {
    if (!arrays.is_valid(primitive)) {
        log_error("Mesh::add_surface: the arrays do not match (attribute lengths, index range or whole "
                  "primitives); the surface was not added");
        return -1;
    }
    Surface s;
    // Gives the new surface an empty delta entry for each shape already named, so shapes may be
    // added before or after surfaces.
    s.blend_shapes.resize(_blend_shape_names.size());
    // Must come before the move below, which takes the positions away.
    s.aabb = aabb_of_points(arrays.positions);
    s.arrays = std::move(arrays);
    s.material = std::move(material);
    s.name = std::move(surface_name);
    s.primitive = primitive;
    _surfaces.push_back(std::move(s));
    changed();
    return int(_surfaces.size()) - 1;
}

void Mesh::clear_surfaces() {
    _surfaces.clear();
    changed();
}

// The reference points into the surface vector, so adding or clearing surfaces can leave it
// dangling; fetch it again after such a call.
const Surface& Mesh::surface(int i) const {
    if (i < 0 || i >= int(_surfaces.size())) return empty_surface();
    return _surfaces[size_t(i)];
}

void Mesh::surface_set_material(int i, std::shared_ptr<Material> material) {
    if (i < 0 || i >= int(_surfaces.size())) return;
    _surfaces[size_t(i)].material = std::move(material);
    changed();
}

void Mesh::surface_set_skip(int i, bool skip) {
    if (i < 0 || i >= int(_surfaces.size())) return;
    _surfaces[size_t(i)].skip = skip;
    changed();
}

int Mesh::find_surface(const std::string& surface_name) const {
    for (size_t i = 0; i < _surfaces.size(); ++i)
        if (_surfaces[i].name == surface_name) return int(i);
    return -1;
}

// The new arrays are checked against the surface's existing primitive type; its material, name and
// skip flag stay. Stored blend shape deltas stay too, and if the vertex count changes,
// blend_surface_arrays passes over those whose length no longer matches.
bool Mesh::surface_set_arrays(int i, SurfaceArrays arrays) {
    if (i < 0 || i >= int(_surfaces.size())) return false;
    Surface& s = _surfaces[size_t(i)];
    if (!arrays.is_valid(s.primitive)) {
        log_error("Mesh::surface_set_arrays: the arrays do not match; the surface was left as it was");
        return false;
    }
    s.aabb = aabb_of_points(arrays.positions);
    s.arrays = std::move(arrays);
    changed();
    return true;
}

// Surfaces marked skip still count towards the bounds, since only the positions are looked at.
AABB Mesh::get_aabb() const {
    if (_has_custom_aabb) return _custom_aabb;
    AABB box;
    bool first = true;
    for (const Surface& s : _surfaces) {
        if (s.arrays.positions.empty()) continue;
        // The first box is assigned rather than merged, so the default-constructed box does not
        // enter the union.
        box = first ? s.aabb : box.merge(s.aabb);
        first = false;
    }
    return box;
}

// The arrays are copied, while materials are shared pointers and stay shared with the source. A
// short list leaves the remaining surfaces with their own material, and entries past the last
// surface are ignored.
std::shared_ptr<Mesh> Mesh::duplicate_with_materials(const std::vector<std::shared_ptr<Material>>& materials) const {
    auto out = std::make_shared<Mesh>();
    out->name = name;
    out->path = path;
    out->_surfaces = _surfaces;
    for (size_t i = 0; i < out->_surfaces.size() && i < materials.size(); ++i)
        if (materials[i]) out->_surfaces[i].material = materials[i];
    if (_has_custom_aabb) out->set_custom_aabb(_custom_aabb);
    return out;
}

int Mesh::add_blend_shape(std::string shape_name) {
    _blend_shape_names.push_back(std::move(shape_name));
    // Keeps one delta entry per shape in every surface; existing deltas hold their index because
    // the list grows at the end.
    for (Surface& s : _surfaces) s.blend_shapes.resize(_blend_shape_names.size());
    changed();
    return int(_blend_shape_names.size()) - 1;
}

const std::string& Mesh::get_blend_shape_name(int i) const {
    static const std::string none;
    return i >= 0 && i < int(_blend_shape_names.size()) ? _blend_shape_names[size_t(i)] : none;
}

int Mesh::find_blend_shape(const std::string& shape_name) const {
    for (size_t i = 0; i < _blend_shape_names.size(); ++i)
        if (_blend_shape_names[i] == shape_name) return int(i);
    return -1;
}

// Replaces what the shape held before on this surface. Delta arrays are measured against the
// position count, and an empty one leaves that attribute unchanged.
bool Mesh::surface_set_blend_shape(int surface, int shape, BlendShapeDeltas deltas) {
    if (surface < 0 || surface >= int(_surfaces.size()) || shape < 0 || shape >= get_blend_shape_count()) return false;
    Surface& s = _surfaces[size_t(surface)];
    const size_t n = s.arrays.positions.size();
    auto fits = [n](size_t sz) { return sz == 0 || sz == n; };
    if (!fits(deltas.positions.size()) || !fits(deltas.normals.size()) || !fits(deltas.tangents.size())) {
        log_error("Mesh::surface_set_blend_shape: the deltas do not match the surface's vertex count");
        return false;
    }
    s.blend_shapes.resize(_blend_shape_names.size());
    s.blend_shapes[size_t(shape)] = std::move(deltas);
    changed();
    return true;
}

void blend_surface_arrays(const Surface& surface, const std::vector<float>& weights, SurfaceArrays& out) {
    out = surface.arrays;
    const size_t n = out.positions.size();
    bool touched_n = false, touched_t = false;
    // Stops at the shorter list, so a shape without a weight counts as weight zero.
    for (size_t k = 0; k < surface.blend_shapes.size() && k < weights.size(); ++k) {
        const float w = weights[k];
        // A NaN or infinite weight would spread to every vertex it touches, so it is treated like
        // zero.
        if (w == 0.0f || !std::isfinite(w)) continue;
        const BlendShapeDeltas& d = surface.blend_shapes[k];
        // Offsets add up across shapes: a base x of 1.0 with a delta of 0.5 at weight 0.4 becomes
        // 1.2.
        if (d.positions.size() == n)
            for (size_t i = 0; i < n; ++i) out.positions[i] += d.positions[i] * w;
        if (d.normals.size() == n && out.normals.size() == n) {
            for (size_t i = 0; i < n; ++i) out.normals[i] += d.normals[i] * w;
            touched_n = true;
        }
        if (d.tangents.size() == n && out.tangents.size() == n) {
            // The zero in the fourth component keeps the handedness in w out of the blend.
            for (size_t i = 0; i < n; ++i) out.tangents[i] += Vector4(d.tangents[i] * w, 0.0f);
            touched_t = true;
        }
    }
    // Normalising waits until all shapes are summed; doing it after each shape would make the
    // result depend on their order.
    if (touched_n)
        for (Vector3& v : out.normals) v = safe_normalize(v);
    if (touched_t)
        for (Vector4& t : out.tangents) t = Vector4(safe_normalize(Vector3(t)), t.w);
}

size_t Mesh::get_vertex_count() const {
    size_t n = 0;
    for (const Surface& s : _surfaces) n += s.arrays.vertex_count();
    return n;
}

// Each surface is counted by its own primitive type, so the total can mix triangles, lines and
// points. Skipped surfaces are included.
size_t Mesh::get_primitive_count() const {
    size_t n = 0;
    for (const Surface& s : _surfaces) n += s.arrays.primitive_count(s.primitive);
    return n;
}

}  // namespace engine
