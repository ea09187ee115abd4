/*
 * Resolves which material draws each surface of a mesh and keeps the node's own blend shape
 * weights. Overrides and weights live in the node, so nodes that share a mesh can look different;
 * the mesh itself is only read.
 */
#include "engine/render/mesh_instance_3d.h"

#include <cmath>

namespace engine {

void MeshInstance3D::set_surface_override_material(int surface, std::shared_ptr<Material> material) {
    if (surface < 0 || !mesh || surface >= mesh->get_surface_count()) return;
    // Grows just far enough for this index; the gaps are null, which means no override. Passing
    // null removes an override again.
    if (_surface_overrides.size() <= size_t(surface)) _surface_overrides.resize(size_t(surface) + 1);
    _surface_overrides[size_t(surface)] = std::move(material);
}

std::shared_ptr<Material> MeshInstance3D::get_surface_override_material(int surface) const {
    if (surface < 0 || size_t(surface) >= _surface_overrides.size()) return nullptr;
    return _surface_overrides[size_t(surface)];
}

std::shared_ptr<Material> MeshInstance3D::get_active_material(int surface) const {
    if (!mesh || surface < 0 || surface >= mesh->get_surface_count()) return nullptr;
    if (material_override) return material_override;
    // A null override falls through to the mesh surface's own material, which may itself be null.
    if (auto m = get_surface_override_material(surface)) return m;
    return mesh->surface_get_material(surface);
}

void MeshInstance3D::set_blend_shape_value(int shape, float weight) {
    if (!mesh || shape < 0 || shape >= mesh->get_blend_shape_count()) return;
    // The first write sizes the list for the whole mesh: setting shape 2 of 5 creates five
    // weights, the others zero.
    if (blend_shape_weights.size() <= size_t(shape)) blend_shape_weights.resize(size_t(mesh->get_blend_shape_count()), 0.0f);
    blend_shape_weights[size_t(shape)] = std::isfinite(weight) ? weight : 0.0f;
}

float MeshInstance3D::get_blend_shape_value(int shape) const {
    return shape >= 0 && size_t(shape) < blend_shape_weights.size() ? blend_shape_weights[size_t(shape)] : 0.0f;
}

bool MeshInstance3D::has_active_blend_shapes() const {
    if (!mesh || !mesh->has_blend_shapes()) return false;
    // Any non-zero weight counts, including a negative one.
    for (float w : blend_shape_weights)
        if (w != 0.0f) return true;
    return false;
}

// Returns a full copy of the surface's arrays on each call, so repeated use on large surfaces is
// costly.
SurfaceArrays MeshInstance3D::get_blended_arrays(int surface) const {
    SurfaceArrays out;
    if (!mesh || surface < 0 || surface >= mesh->get_surface_count()) return out;
    blend_surface_arrays(mesh->surface(surface), blend_shape_weights, out);
    return out;
}

}  // namespace engine
