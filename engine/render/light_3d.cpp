/*
 * Keeps each light listed in the shared render registry while it is attached to the tree, and
 * records which viewport owns its world.
 */
#include "engine/render/light_3d.h"

#include "engine/core/math.h"
#include "engine/render/sub_viewport.h"

namespace engine {

// Covers a light destroyed while still listed, which would otherwise leave a dangling pointer.
Light3D::~Light3D() { render_registry().lights.remove(_registry_slot); }

void Light3D::_on_tree_attach() {
    Node3D::_on_tree_attach();
    _world = world_owner_of(this);
    render_registry().lights.add(this, _registry_slot);
}

void Light3D::_on_tree_detach() {
    render_registry().lights.remove(_registry_slot);
    Node3D::_on_tree_detach();
}

Vector3 Light3D::get_direction() const { return safe_normalize(-get_global_transform().basis[2]); }

}  // namespace engine
