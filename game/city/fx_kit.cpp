/*
 * Makes the materials and quads that effects draw with and looks shaders up by path. The result of
 * particle_material can go straight into particle_quad, which sets it on the mesh, whereas
 * flat_quad returns its mesh with no material set here.
 */
#include "game/city/fx_kit.h"

#include "engine/render/material.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"

namespace game {

std::shared_ptr<engine::StandardMaterial> particle_material(std::shared_ptr<engine::Texture> dot, const engine::Color& tint) {
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->albedo_texture = std::move(dot);
    mat->albedo_color = tint;
    mat->shading_mode = engine::ShadingMode::Unshaded;
    mat->transparency = engine::Transparency::Alpha;
    // Lets each particle's own colour reach the albedo; without it the particles would show just
    // the tint and the texture.
    mat->vertex_color_use_as_albedo = true;
    mat->billboard_mode = engine::BillboardMode::Particles;
    return mat;
}

std::shared_ptr<engine::Mesh> particle_quad(const engine::Vector2& size, std::shared_ptr<engine::StandardMaterial> material) {
    engine::PlaneParams p;
    p.size = size;
    p.orientation = engine::PlaneOrientation::FaceZ;
    auto mesh = engine::PlaneMesh::make(p);
    mesh->set_material(std::move(material));
    return mesh;
}

std::shared_ptr<engine::Shader> shader_at(const char* path) {
    // Checking first turns a missing file into null instead of a failed load, so callers must test
    // the result.
    return engine::ResourceLoader::exists(path) ? engine::ResourceLoader::load_as<engine::Shader>(path) : nullptr;
}

std::shared_ptr<engine::Mesh> flat_quad(const engine::Vector2& size, const engine::Vector3& centre) {
    engine::PlaneParams p;
    p.size = size;
    p.center_offset = centre;
    p.orientation = engine::PlaneOrientation::FaceY;
    return engine::PlaneMesh::make(p);
}

}  // namespace game
