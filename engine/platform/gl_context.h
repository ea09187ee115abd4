#pragma once
// GlContext: a GLES 3.0 context on SDL's offscreen driver (over EGL; Mesa's llvmpipe on CI), current
// on the calling thread while the object lives: the one way tests, benchmarks and the asset tools
// get a context without a window. Check ok() (else `error` says why) and skip or fail.
#include <string>

namespace engine {

// The buffers of the context beyond its 24-bit depth; SDL's defaults where left alone.
struct GlContextBuffers {
    bool double_buffered = false;  // ask for a double-buffered window explicitly
    int stencil_bits = 0;          // 0 leaves the stencil size at SDL's default
    bool no_vsync = false;         // swaps never wait for the display

    // The game window's buffers: double buffered, 24-bit depth, 8-bit stencil, no vsync.
    static GlContextBuffers game_window() { return {true, 8, true}; }
};

class GlContext {
public:
    explicit GlContext(int width = 320, int height = 240, GlContextBuffers buffers = {});
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool ok() const { return _ctx != nullptr; }
    // On this driver the swap neither flushes nor waits: nothing paces the frames.
    void swap();
    std::string error;

private:
    bool _started = false;
    void* _window = nullptr;  // SDL_Window
    void* _ctx = nullptr;     // SDL_GLContext
};

}  // namespace engine
