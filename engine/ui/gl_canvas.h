#pragma once
// GlCanvas: the OpenGL ES 3.0 pass that draws a frame's CanvasDrawList over the 3D image.
//
//   engine::GlCanvas canvas;                      // with the GL context current
//   if (!canvas.is_ready()) ...                   // no GLES 3.0: UI stays undrawn (logged once)
//   gui->build_draw_list(list);
//   canvas.draw(list, window_size);               // into the bound framebuffer, blended
//
// Textures are uploaded lazily, keyed by the texture's rid and re-sent when its version changes
// (the glyph atlas pages grow as text appears); copies unused for a while are freed. Only this file
// pair talks to GL for the UI. Create, draw and destroy on the thread that owns the context.
//
// The UI pass is the last one of a frame, so it also keeps the frames the GPU has not finished to
// at most MAX_FRAMES_IN_FLIGHT: each draw() ends with a fence and waits for the fence of the frame
// that many frames back. Where the swap paces nothing (an offscreen context, a driver without
// vsync), the CPU would otherwise run thousands of frames ahead, and the first call that must wait
// for the GPU (a glyph page update of a texture still in use, a capture's read back) would pay for
// all of them at once. On a paced display the old fence has long signalled and the wait is free.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/draw_list.h"

namespace engine {

class GlCanvas {
public:
    static constexpr uint32_t UNUSED_FRAMES_BEFORE_FREE = 120;
    static constexpr size_t MAX_FRAMES_IN_FLIGHT = 2;
    // A fence that has not signalled after this long is given up (logged once), so a lost GPU
    // cannot hang the game.
    static constexpr uint64_t FENCE_TIMEOUT_NS = 2'000'000'000;

    GlCanvas();
    ~GlCanvas();
    GlCanvas(const GlCanvas&) = delete;
    GlCanvas& operator=(const GlCanvas&) = delete;

    bool is_ready() const { return _program != 0; }
    const std::string& get_error() const { return _error; }

    // Draws `list` (window pixels, top-left origin) into the bound framebuffer of `size` pixels.
    // Call once per frame, also when the list is empty: it ends the frame (see above).
    void draw(const CanvasDrawList& list, Vector2i size);

    size_t texture_count() const { return _textures.size(); }
    // Fences kept of the last frames, at most MAX_FRAMES_IN_FLIGHT after a draw.
    size_t frames_in_flight() const { return _fences.size(); }

private:
    struct Program {
        uint32_t id = 0;
        uint32_t version = 0;
        bool failed = false;
        int u_screen = -1;
        int u_screen_texture = -1;
        std::vector<std::pair<std::string, int>> params;
        uint64_t last_frame = 0;
    };
    struct GpuTexture {
        uint32_t id = 0;
        uint32_t version = 0;
        uint64_t last_frame = 0;
    };
    uint32_t _program = 0;
    uint32_t _vao = 0;
    uint32_t _vbo = 0;
    uint32_t _ibo = 0;
    uint32_t _white = 0;
    int _u_screen = -1;
    int _u_tex = -1;
    uint64_t _frame = 0;
    std::string _error;
    std::unordered_map<uint64_t, GpuTexture> _textures;
    std::unordered_map<uint64_t, Program> _programs;  // custom canvas shaders by id
    uint32_t _screen_tex = 0;
    Vector2i _screen_size{0, 0};
    std::deque<void*> _fences;  // GLsync of the last frames, oldest first

    uint32_t _texture_for(const Texture* tex);
    // The program of a custom shader (built on first use or after a change); null when it failed.
    const Program* _program_for(const CanvasShader& shader);
    void _copy_screen(Vector2i size);
    void _free_unused();
    // Fences this frame and waits until no more than MAX_FRAMES_IN_FLIGHT frames are unfinished.
    void _end_frame();
};

}  // namespace engine
