#include "engine/render/mesh_instance_3d.h"

namespace engine {

void MeshInstance3D::set_surface_override_material(int surface, std::shared_ptr<Material> material) {
    if (surface < 0 || !mesh || surface >= mesh->get_surface_count()) return;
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
    if (auto m = get_surface_override_material(surface)) return m;
    return mesh->surface_get_material(surface);
}

}  // namespace engine
