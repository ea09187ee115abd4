/*
 * Blends shape offsets into a private copy of the base mesh and points mesh at that copy or at the
 * base. Setting a weight only marks the instance dirty. update_blend(), called by the post-process
 * hook while in a tree or by hand, then rebuilds from the base arrays. set_base() sizes the
 * weights, so writes made before it are ignored.
 */
#include "engine/anim/blend_shape_mesh_instance_3d.h"

namespace engine {

int BlendShapeData::find(std::string_view name) const {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return int(i);
    }
    return -1;
}

void BlendShapeMeshInstance3D::set_base(std::shared_ptr<Mesh> base, std::shared_ptr<BlendShapeData> shapes) {
    _base = std::move(base);
    _shapes = std::move(shapes);
    _blended.reset();
    _weights.assign(size_t(get_blend_shape_count()), 0.0f);
    mesh = _base;
    _dirty = false;
}

void BlendShapeMeshInstance3D::set_blend_shape_value(int index, float weight) {
    if (index < 0 || index >= int(_weights.size()) || _weights[size_t(index)] == weight) return;
    _weights[size_t(index)] = weight;
    _dirty = true;
}

float BlendShapeMeshInstance3D::get_blend_shape_value(int index) const {
    return index >= 0 && index < int(_weights.size()) ? _weights[size_t(index)] : 0.0f;
}

void BlendShapeMeshInstance3D::update_blend() {
    if (!_base || !_shapes) return;
    // The version check catches edits to the base mesh that come without a weight change.
    if (!_dirty && _base_version == _base->version()) return;
    _dirty = false;
    _base_version = _base->version();
    bool any = false;
    for (float w : _weights) any = any || w != 0.0f;
    if (!any) {
        mesh = _base;
        return;
    }
    if (!_blended) {
        _blended = std::make_shared<Mesh>(*_base);
        _blended->name = _base->name;
    }
    // The copy is made once and reused, so it is copied again if the base has since gained or lost
    // surfaces.
    if (_blended->get_surface_count() != _base->get_surface_count()) *_blended = *_base;
    for (int s = 0; s < _base->get_surface_count(); ++s) {
        // A local copy of the base arrays, so offsets start from the unblended surface on each
        // rebuild and never add up.
        SurfaceArrays arrays = _base->surface_get_arrays(s);
        if (size_t(s) < _shapes->surfaces.size()) {
            const BlendShapeData::SurfaceShapes& ss = _shapes->surfaces[size_t(s)];
            for (size_t k = 0; k < _weights.size(); ++k) {
                const float w = _weights[k];
                if (w == 0.0f) continue;
                // A list whose length differs from the vertex count, an empty one included, is
                // skipped. Weight 0.5 with offset (0, 2, 0) moves a vertex by (0, 1, 0).
                if (k < ss.positions.size() && ss.positions[k].size() == arrays.positions.size()) {
                    for (size_t v = 0; v < arrays.positions.size(); ++v) arrays.positions[v] += w * ss.positions[k][v];
                }
                if (k < ss.normals.size() && ss.normals[k].size() == arrays.normals.size()) {
                    for (size_t v = 0; v < arrays.normals.size(); ++v) arrays.normals[v] += w * ss.normals[k][v];
                }
            }
            // Adding offsets changes the length of normals. One that cancels out to zero is left
            // alone, since dividing by its length would give NaN.
            for (Vector3& n : arrays.normals) {
                const float len = glm::length(n);
                if (len > 0.0f) n /= len;
            }
        }
        _blended->surface_set_arrays(s, std::move(arrays));
        _blended->surface_set_material(s, _base->surface_get_material(s));
    }
    mesh = _blended;
}

void BlendShapeMeshInstance3D::_on_tree_attach() {
    MeshInstance3D::_on_tree_attach();
    _hook = get_tree()->add_post_process_hook([this](double) { update_blend(); }, this);
}

void BlendShapeMeshInstance3D::_on_tree_detach() {
    if (_hook) get_tree()->remove_hook(_hook);
    _hook = 0;
    MeshInstance3D::_on_tree_detach();
}

}  // namespace engine
