#pragma once
// Small pieces the threats' effects share: a camera-facing quad for particles and glows, and the
// soft round dot material they are drawn with.
#include <memory>

#include "engine/core/math_types.h"

namespace engine {
class Material;
class Mesh;
class StandardMaterial;
}  // namespace engine

namespace game {

// A square of side `size` facing +z, for billboarded particles, drawn with `mat`.
std::shared_ptr<engine::Mesh> billboard_quad(float size, std::shared_ptr<engine::Material> mat);
// Unshaded, alpha-blended (added with `additive`), billboarded as particles, coloured by the
// particle's colour, with the town's soft dot.
std::shared_ptr<engine::StandardMaterial> soft_dot_material(bool additive);

}  // namespace game
