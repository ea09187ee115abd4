/*
 * Keeps a process-wide registry of the drawables that are in a tree, and caches each one's world
 * bounds. Attaching finds the owning world and takes a registry slot; detaching and destruction
 * both give it back, so no dead pointer stays listed. visual_aabb_of merges the cached boxes over
 * a subtree.
 */
#include "engine/render/geometry_instance_3d.h"

#include "engine/render/sub_viewport.h"

namespace engine {

RenderRegistry& render_registry() {
    static RenderRegistry r;
    return r;
}

GeometryInstance3D::~GeometryInstance3D() { render_registry().geometries.remove(_registry_slot); }

void GeometryInstance3D::_on_tree_attach() {
    Node3D::_on_tree_attach();
    _world = world_owner_of(this);
    render_registry().geometries.add(this, _registry_slot);
}

void GeometryInstance3D::_on_tree_detach() {
    render_registry().geometries.remove(_registry_slot);
    Node3D::_on_tree_detach();
}

void GeometryInstance3D::set_instance_shader_parameter(const std::string& name, ShaderValue value) {
    if (shader_value_is_nil(value))
        _instance_params.erase(name);
    else
        _instance_params[name] = std::move(value);
}

const ShaderValue& GeometryInstance3D::get_instance_shader_parameter(const std::string& name) const {
    // Callers get a reference, so the value for a missing name must outlive the call.
    static const ShaderValue nil;
    auto it = _instance_params.find(name);
    return it == _instance_params.end() ? nil : it->second;
}

AABB GeometryInstance3D::get_world_aabb() const {
    const AABB local = get_aabb();
    const uint32_t serial = global_transform_serial();
    // Both checks are needed: a new mesh can change the local box without a move, and a move
    // leaves the local box as it was.
    if (serial != _world_box_serial || local.position != _world_box_local.position || local.size != _world_box_local.size) {
        _world_box = local.transformed(get_global_transform());
        _world_box_local = local;
        _world_box_serial = serial;
    }
    return _world_box;
}

void GeometryInstance3D::set_layer_mask_value(int layer, bool on) {
    if (layer < 1 || layer > 32) return;
    const uint32_t bit = 1u << (layer - 1);
    layers = on ? (layers | bit) : (layers & ~bit);
}

AABB visual_aabb_of(Node* root) {
    AABB box;
    auto take = [&box](GeometryInstance3D* g) {
        // Hidden ancestors count only inside a tree; outside one, the node's own flag decides.
        if (!g->is_visible_in_tree() && g->is_inside_tree()) return;
        if (!g->is_visible()) return;
        const AABB local = g->get_aabb();
        if (local.is_empty()) return;
        box = box.merge(g->get_world_aabb());
    };
    if (!root) return box;
    if (auto* g = dynamic_cast<GeometryInstance3D*>(root)) take(g);
    root->for_each_descendant<GeometryInstance3D>(take);
    return box;
}

}  // namespace engine
