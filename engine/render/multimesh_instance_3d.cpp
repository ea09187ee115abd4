/*
 * Picks the material for one surface of an instanced mesh; a bad index yields null even when an
 * override is set.
 */
#include "engine/render/multimesh_instance_3d.h"

namespace engine {

std::shared_ptr<Material> MultiMeshInstance3D::get_active_material(int surface) const {
    if (!multimesh || !multimesh->mesh) return nullptr;
    if (surface < 0 || surface >= multimesh->mesh->get_surface_count()) return nullptr;
    if (material_override) return material_override;
    return multimesh->mesh->surface_get_material(surface);
}

}  // namespace engine
