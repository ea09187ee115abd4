/*
 * Hands out shader ids counted up from 1 and keeps shader parameters in a list searched in order,
 * where setting an existing key overwrites its value.
 */
#include "engine/render/canvas_batch.h"

#include <atomic>

namespace engine {

uint64_t canvas_shader_next_id() {
    // Relaxed ordering suffices because ids only need to be unique.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void CanvasShader::set_param(std::string_view key, float value) {
    for (auto& [k, v] : params) {
        if (k == key) {
            v = value;
            return;
        }
    }
    params.emplace_back(std::string(key), value);
}

float CanvasShader::get_param(std::string_view key, float def) const {
    for (const auto& [k, v] : params) {
        if (k == key) return v;
    }
    return def;
}

}  // namespace engine
