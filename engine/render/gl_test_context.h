#pragma once
// Tests and benchmarks only: a GLES 3.0 context on SDL's offscreen driver (over EGL; Mesa's
// llvmpipe on CI). Check ok() and skip the test with `error` when none can be made.
#include <SDL.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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
    explicit GlContext(int width = 320, int height = 240, GlContextBuffers buffers = {}) {
#if defined(__SANITIZE_ADDRESS__)
        // The GL driver keeps allocations for the life of the process and unloads its modules at
        // exit, so the leak checker cannot tell them apart: leave leak checking to the headless
        // tests (each test runs in its own process under CTest).
        __lsan_disable();
#endif
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = std::string("SDL video did not start: ") + SDL_GetError();
            return;
        }
        _started = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        if (buffers.double_buffered) SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        if (buffers.stencil_bits > 0) SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, buffers.stencil_bits);
        _window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL);
        if (!_window) {
            error = std::string("no offscreen window: ") + SDL_GetError();
            return;
        }
        _ctx = SDL_GL_CreateContext(_window);
        if (!_ctx) {
            error = std::string("no GLES 3.0 context: ") + SDL_GetError();
            return;
        }
        if (buffers.no_vsync) SDL_GL_SetSwapInterval(0);
    }
    ~GlContext() {
        if (_ctx) SDL_GL_DeleteContext(_ctx);
        if (_window) SDL_DestroyWindow(_window);
        if (_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool ok() const { return _ctx != nullptr; }
    // On this driver the swap neither flushes nor waits: nothing paces the frames.
    void swap() { SDL_GL_SwapWindow(_window); }
    std::string error;

private:
    bool _started = false;
    SDL_Window* _window = nullptr;
    SDL_GLContext _ctx = nullptr;
};

}  // namespace engine
