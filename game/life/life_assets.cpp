/*
 * Turns file names into loaded textures and shaders, with named placeholders where a file is
 * absent, and turns floats into text.
 */
#include "game/life/life_assets.h"

#include <cstdio>

#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"

namespace game {

std::shared_ptr<engine::Texture> life_texture(const std::string& dir, const std::string& file) {
    const std::string path = dir + file;
    if (engine::ResourceLoader::exists(path)) {
        // A file that exists but gives no texture falls through to the same path-only texture as a
        // missing one, so the result is never null.
        if (auto t = engine::ResourceLoader::load_as<engine::Texture>(path)) return t;
    }
    auto t = std::make_shared<engine::Texture>();
    t->path = path;
    return t;
}

std::shared_ptr<engine::Shader> life_shader(const std::string& name) {
    const std::string path = "scripts/" + name + ".glsl";
    if (!engine::ResourceLoader::exists(path)) return std::make_shared<engine::Shader>("", name);
    return engine::ResourceLoader::load_as<engine::Shader>(path);
}

std::string life_num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
}

}  // namespace game
