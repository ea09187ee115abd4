#pragma once
// Test and benchmark only: a GLES 3.0 context on SDL's offscreen driver over EGL, with the game
// window's buffers (double buffered, 24-bit depth, 8-bit stencil) and no vsync. ok() is false where
// none can be made; callers skip then.
#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace engine {

class OffscreenGl {
public:
    OffscreenGl(int w, int h) {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();  // the GL driver's process-long allocations are not ours to check
#endif
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        _started = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        _window = SDL_CreateWindow("ui", 0, 0, w, h, SDL_WINDOW_OPENGL);
        if (_window) _ctx = SDL_GL_CreateContext(_window);
        if (_ctx) SDL_GL_SetSwapInterval(0);
    }
    ~OffscreenGl() {
        if (_ctx) SDL_GL_DeleteContext(_ctx);
        if (_window) SDL_DestroyWindow(_window);
        if (_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    bool ok() const { return _ctx != nullptr; }
    // On this driver the swap neither flushes nor waits: nothing paces the frames.
    void swap() { SDL_GL_SwapWindow(_window); }

private:
    bool _started = false;
    SDL_Window* _window = nullptr;
    SDL_GLContext _ctx = nullptr;
};

}  // namespace engine
