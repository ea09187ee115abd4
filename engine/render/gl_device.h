#pragma once
// The OpenGL ES 3.0 device. Only its own gl_*.cpp files include GL headers.
#include <memory>
#include <string>

#include "engine/render/render_device.h"

namespace engine {

// Needs a current GLES 3.0 context on the calling thread. Returns null (and sets *error) when the
// context is not GLES 3.0 or the built-in programs do not compile.
std::unique_ptr<RenderDevice> create_gl_device(bool compat, std::string* error);

// The current context's renderer ("unknown" when it does not say), for the shell's start-up line.
std::string gl_renderer_name();
// Clears the window's framebuffer of `size` to `color` and its depth: what the shell shows before
// a renderer is attached.
void gl_clear_window(Vector2i size, Color color);

}  // namespace engine
