#include "engine/platform/gl_context.h"

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace engine {

GlContext::GlContext(int width, int height, GlContextBuffers buffers) {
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
    SDL_Window* window = SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (!window) {
        error = std::string("no offscreen window: ") + SDL_GetError();
        return;
    }
    _window = window;
    _ctx = SDL_GL_CreateContext(window);
    if (!_ctx) {
        error = std::string("no GLES 3.0 context: ") + SDL_GetError();
        return;
    }
    if (buffers.no_vsync) SDL_GL_SetSwapInterval(0);
}

GlContext::~GlContext() {
    if (_ctx) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_ctx));
    if (_window) SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
    if (_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlContext::swap() {
    if (_window) SDL_GL_SwapWindow(static_cast<SDL_Window*>(_window));
}

}  // namespace engine
