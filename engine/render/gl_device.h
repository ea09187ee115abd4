#pragma once
// The OpenGL ES 3.0 device. Only its own gl_*.cpp files include GL headers.
#include <memory>
#include <string>

#include "engine/render/render_device.h"

namespace engine {

// Needs a current GLES 3.0 context on the calling thread. Returns null (and sets *error) when the
// context is not GLES 3.0 or the built-in programs do not compile.
std::unique_ptr<RenderDevice> create_gl_device(bool compat, std::string* error);

}  // namespace engine
