/*
 * Builds the quad mesh and dot material that threat effects draw particles with. The two are
 * independent: the quad takes whichever material the caller hands it.
 */
#include "game/threats/threat_fx.h"

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/primitives.h"
#include "game/city/rain.h"

namespace game {

std::shared_ptr<engine::Mesh> billboard_quad(float size, std::shared_ptr<engine::Material> mat) {
    engine::PlaneParams q;
    q.size = {size, size};
    q.orientation = engine::PlaneOrientation::FaceZ;
    auto mesh = std::make_shared<engine::PlaneMesh>(q);
    mesh->set_material(std::move(mat));
    return mesh;
}

// Makes a new material per call, so a caller may change its copy without touching other effects.
std::shared_ptr<engine::StandardMaterial> soft_dot_material(bool additive) {
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->albedo_texture = _soft_dot();
    mat->shading_mode = engine::ShadingMode::Unshaded;
    mat->transparency = engine::Transparency::Alpha;
    // Lets one white-based material serve differently tinted particles.
    mat->vertex_color_use_as_albedo = true;
    mat->billboard_mode = engine::BillboardMode::Particles;
    if (additive) mat->blend_mode = engine::BlendMode::Add;
    return mat;
}

}  // namespace game
