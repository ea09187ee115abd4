#pragma once
// A frame's 2D layer as the render device draws it: vertices in window pixels (top-left origin),
// indices and draw commands (a texture or a custom shader, and a clip). The UI builds it
// (CanvasDrawList in engine/ui) and hands it to RenderDevice::draw_canvas, inside the post hook.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math_types.h"
#include "engine/core/rect2.h"

namespace engine {

class Texture;

struct CanvasVertex {
    Vector2 pos{0.0f};
    Vector2 uv{0.0f};
    Color color;
};

// A custom fragment shader for a rectangle of the canvas (full-screen effects such as a blur over
// the 3D image). `fragment` is GLSL ES 3.00 code defining main(); it is given
//   in vec2 v_uv;            // 0..1 across the rectangle
//   in vec4 v_color;         // the rectangle's colour, modulate applied
//   uniform sampler2D u_screen_texture;  // the frame drawn so far (when uses_screen)
//   uniform vec2 u_screen;   // the frame's size in pixels (screen uv = gl_FragCoord.xy / u_screen)
//   uniform float <name>;    // each entry of `params`
//   out vec4 frag;
// Bump `version` after changing `fragment`. The software rasteriser does not run shaders.
uint64_t canvas_shader_next_id();

struct CanvasShader {
    uint64_t id = canvas_shader_next_id();  // what the device keys its program by
    std::string name;
    std::string fragment;
    std::vector<std::pair<std::string, float>> params;
    bool uses_screen = true;
    uint32_t version = 1;

    void set_param(std::string_view key, float value);
    float get_param(std::string_view key, float def = 0.0f) const;
};

struct CanvasCommand {
    const Texture* texture = nullptr;  // null: untextured (white); valid while the frame is drawn
    const CanvasShader* shader = nullptr;  // null: the plain textured pass
    uint32_t index_offset = 0;
    uint32_t index_count = 0;
    bool clip = false;
    Rect2 clip_rect;  // in the list's coordinates (window pixels for the frame list)
};

// A view of one frame's 2D layer; the data stays owned by the list it was taken from.
struct CanvasBatch {
    std::span<const CanvasVertex> vertices;
    std::span<const uint32_t> indices;
    std::span<const CanvasCommand> commands;

    bool empty() const { return indices.empty(); }
};

}  // namespace engine
