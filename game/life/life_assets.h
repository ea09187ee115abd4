#pragma once
// The dressing's textures and shaders by name, and the number text its material cache keys use.
#include <memory>
#include <string>

namespace engine {
class Shader;
class Texture;
}  // namespace engine

namespace game {

// The texture dir + file; without the picture a texture that only names it, so pieces still batch
// by their texture.
std::shared_ptr<engine::Texture> life_texture(const std::string& dir, const std::string& file);
// The game shader "scripts/NAME.glsl"; an empty shader of that name when the file is missing.
std::shared_ptr<engine::Shader> life_shader(const std::string& name);
// A number as "%g" writes it.
std::string life_num(float v);

}  // namespace game
