#pragma once
// Compiling GLSL ES shaders and linking them into programs, for every GL pass of the engine (the
// 3D device, its post passes and the UI canvas). Needs a current GLES 3.0 context.
#include <GLES3/gl3.h>

#include <string>

namespace engine {

// Compiles one stage (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER). Returns 0 when it fails, with the
// driver's info log in `*log` (when `log` is given).
GLuint compile_shader(GLenum stage, const char* src, std::string* log);

// Links a program from two compiled shaders and deletes both (they live on inside the program).
// Returns 0 when linking fails, with the driver's info log in `*log` (when `log` is given).
GLuint link_program(GLuint vs, GLuint fs, std::string* log);

}  // namespace engine
