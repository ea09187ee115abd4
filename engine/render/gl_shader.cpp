/*
 * Builds GL programs from GLSL source: each stage is compiled on its own, then a pair is linked. A
 * failure at either step deletes the object it made and returns 0, copying the driver's log out
 * first.
 */
#include "engine/render/gl_shader.h"

#include <algorithm>
#include <cstddef>

namespace engine {

namespace {

// The info log of a shader or program, read with the matching pair of GL queries.
template <typename GetParam, typename GetLog>
std::string _info_log(GLuint id, GetParam get_param, GetLog get_log) {
    GLint len = 0;
    get_param(id, GL_INFO_LOG_LENGTH, &len);
    // The reported length is 0 when there is no log; at least one byte keeps room for the closing
    // NUL.
    std::string text(size_t(std::max(len, 1)), '\0');
    GLsizei written = 0;
    get_log(id, GLsizei(text.size()), &written, text.data());
    text.resize(size_t(std::max(written, 0)));  // the count leaves out the closing NUL
    return text;
}

}  // namespace

GLuint compile_shader(GLenum stage, const char* src, std::string* log) {
    const GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log belongs to the shader object, so it is read before the delete.
        if (log) *log = _info_log(s, glGetShaderiv, glGetShaderInfoLog);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link_program(GLuint vs, GLuint fs, std::string* log) {
    const GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // An attached shader is only marked for deletion, so both disappear together with prog, also
    // when linking fails.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (log) *log = _info_log(prog, glGetProgramiv, glGetProgramInfoLog);
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

}  // namespace engine
