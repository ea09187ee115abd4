#pragma once
// Small pieces the water and weather effects share: a camera-facing particle quad textured with the
// soft dot and tinted by each particle's colour, and a flat quad lying on the water.
#include <memory>

#include "engine/core/math_types.h"

namespace engine {
class Mesh;
class Shader;
class StandardMaterial;
class Texture;
}  // namespace engine

namespace game {

// An unshaded, alpha-blended material facing the camera as a particle billboard, coloured by the
// particle colour times `tint`, textured with `dot`.
std::shared_ptr<engine::StandardMaterial> particle_material(std::shared_ptr<engine::Texture> dot,
                                                            const engine::Color& tint = engine::Color(1, 1, 1, 1));
// A quad of `size` facing +z (the billboard turns it), carrying `material`.
std::shared_ptr<engine::Mesh> particle_quad(const engine::Vector2& size, std::shared_ptr<engine::StandardMaterial> material);
// A game shader by its script path, or null when the file is missing.
std::shared_ptr<engine::Shader> shader_at(const char* path);
// A flat `size` quad lying in the ground plane, facing up.
std::shared_ptr<engine::Mesh> flat_quad(const engine::Vector2& size, const engine::Vector3& centre = engine::Vector3(0.0f));

}  // namespace game
