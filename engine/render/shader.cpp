/*
 * Splits the source of a game shader into the text each stage compiles and the facts the renderer
 * asks about, with no GPU involved. The source constructor and set_code both lead to _parse, which
 * strips comments, walks the text once and fills the bodies, uniforms and render modes. The flags
 * for batching, depth and transparency come last, because they search the finished fragment body
 * and mode set. A parse problem does not stop the walk: it is kept in _error beside whatever text
 * was produced, and load_shader_file logs it.
 */
#include "engine/render/shader.h"

#include <cctype>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/user_files.h"

namespace engine {
namespace {

std::string strip_comments(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') ++i;
            out += '\n';
        } else if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            i += 2;
            while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
                if (s[i] == '\n') out += '\n';
                ++i;
            }
            ++i;
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

// Text of nothing but white space gives an empty string. The casts are needed because isspace is
// undefined for negative char values.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool starts_with_word(const std::string& s, const std::string& word) {
    return s.compare(0, word.size(), word) == 0 && (s.size() == word.size() || !is_ident_char(s[word.size()]));
}

// Parses "TYPE NAME[N] : hint = default" (the text after "uniform").
bool parse_uniform(const std::string& decl, ShaderUniform& u) {
    // The default is cut off before the hint is looked for, so a colon inside the default, as in a
    // ?: expression, is not read as a hint. "vec4 tint : source_color = vec4(1.0)" gives default
    // vec4(1.0), hint source_color, type vec4 and name tint.
    std::string rest = trim(decl);
    const size_t eq = rest.find('=');
    if (eq != std::string::npos) {
        u.default_text = trim(rest.substr(eq + 1));
        rest = trim(rest.substr(0, eq));
    }
    const size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        u.hint = trim(rest.substr(colon + 1));
        rest = trim(rest.substr(0, colon));
    }
    // Optional precision qualifier.
    for (const char* q : {"highp ", "mediump ", "lowp "})
        if (rest.rfind(q, 0) == 0) rest = trim(rest.substr(std::string(q).size()));
    const size_t sp = rest.find_first_of(" \t\n");
    if (sp == std::string::npos) return false;
    u.type = rest.substr(0, sp);
    std::string name = trim(rest.substr(sp));
    const size_t br = name.find('[');
    if (br != std::string::npos) {
        const size_t close = name.find(']', br);
        if (close == std::string::npos) return false;
        // atoi gives 0 for text that is not a number, so ripples[N] is refused together with zero
        // and negative sizes, while ripples[4] stores 4.
        u.array_size = std::atoi(name.substr(br + 1, close - br - 1).c_str());
        if (u.array_size <= 0) return false;
        name = trim(name.substr(0, br));
    }
    if (name.empty()) return false;
    // Catches what the cuts above left behind: "float a, b" arrives here with the name "a, b", and
    // its comma fails the test.
    for (char c : name)
        if (!is_ident_char(c)) return false;
    u.name = name;
    return true;
}

}  // namespace

Shader::Shader(std::string source_code, std::string shader_name) {
    name = std::move(shader_name);
    set_code(std::move(source_code));
}

void Shader::set_code(std::string source_code) {
    _code = std::move(source_code);
    _parse();
    // Comes last, so code that reacts to the change reads the new bodies and flags.
    changed();
}

namespace {

// `text` names `identifier` as a whole word.
bool names_word(const std::string& text, const std::string& identifier) {
    // A hit counts when no identifier character touches it on either side. ALPHA is thus not found
    // in ALPHA_SCISSOR_THRESHOLD: the underscore fails the right-hand test and the search goes on
    // behind the hit.
    size_t at = 0;
    while ((at = text.find(identifier, at)) != std::string::npos) {
        const bool left_ok = at == 0 || !is_ident_char(text[at - 1]);
        const size_t end = at + identifier.size();
        const bool right_ok = end >= text.size() || !is_ident_char(text[end]);
        if (left_ok && right_ok) return true;
        at = end;
    }
    return false;
}

}  // namespace

void Shader::_parse() {
    _uniforms.clear();
    _render_modes.clear();
    _body.clear();
    _vertex_body.clear();
    _fragment_body.clear();
    _error.clear();
    _has_vertex = _has_fragment = false;
    _stripped = strip_comments(_code);

    // Walk top-level statements; function bodies (brace depth > 0) are copied as they are.
    // vertex() goes to the vertex stage only, fragment() and helpers that take derivatives to the
    // fragment stage only, everything else to both; "varying" becomes "out" in the vertex stage
    // and "in" in the fragment stage.
    enum class Stage { Both, Vertex, Fragment };
    Stage stage = Stage::Both;
    // stage is captured by reference, so its value at the moment of the call decides which stage
    // bodies get the text.
    auto emit = [this, &stage](const std::string& text) {
        _body += text;
        if (stage != Stage::Fragment) _vertex_body += text;
        if (stage != Stage::Vertex) _fragment_body += text;
    };
    const std::string& s = _stripped;
    // At depth 0 characters gather in stmt until a ';' or '{'; inside braces they gather in block
    // until the matching brace closes it.
    int depth = 0;
    bool in_struct = false;
    std::string stmt;
    std::string block;  // a function or struct definition being collected
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (depth > 0) {
            block += c;
            if (c == '{') ++depth;
            if (c == '}' && --depth == 0) {
                // A helper that takes derivatives can only exist in the fragment stage.
                if (stage == Stage::Both && !in_struct &&
                    (block.find("dFdx") != std::string::npos || block.find("dFdy") != std::string::npos ||
                     block.find("fwidth") != std::string::npos))
                    stage = Stage::Fragment;
                // A struct gets no line break here because the text up to its ';' still follows.
                emit(in_struct ? block : block + "\n");
                block.clear();
                stage = Stage::Both;
            }
            continue;
        }
        if (c == '#' && trim(stmt).empty()) {
            // A preprocessor line at the top level: copied whole to both stages.
            const size_t eol = s.find('\n', i);
            const std::string line = s.substr(i, eol == std::string::npos ? std::string::npos : eol - i);
            // stmt holds nothing but white space here, and it is written out for its line break: a
            // directive has to start its own line, while a statement emitted before it ends at its
            // ';'.
            emit(stmt + line + "\n");
            stmt.clear();
            i = eol == std::string::npos ? s.size() : eol;
            continue;
        }
        if (c == '{') {
            // A function (or struct) definition starts: emit its header as is.
            std::string head;
            // White space is taken out so that "void vertex ( )" in any spacing compares equal to
            // voidvertex(). The block keeps the header as it was written.
            for (char h : stmt)
                if (!std::isspace(static_cast<unsigned char>(h))) head += h;
            // A struct's closing brace is followed by its ';' (and maybe variable names).
            in_struct = head.rfind("struct", 0) == 0;
            if (head == "voidvertex()") _has_vertex = true, stage = Stage::Vertex;
            if (head == "voidfragment()") _has_fragment = true, stage = Stage::Fragment;
            block = stmt + "{";
            stmt.clear();
            depth = 1;
            continue;
        }
        if (c == '}') {
            // The stray brace is dropped and the walk goes on; a later problem overwrites this
            // message.
            _error = "unbalanced '}'";
            continue;
        }
        if (c != ';') {
            stmt += c;
            continue;
        }
        const std::string t = trim(stmt);
        stmt.clear();
        // Has to come before the empty check: for a plain struct t is empty, and its ';' must
        // still be written. With "struct Wave { ... } w;" t is w.
        if (in_struct) {
            emit(t + ";\n");
            in_struct = false;
            continue;
        }
        if (t.empty() || starts_with_word(t, "shader_type")) continue;
        if (starts_with_word(t, "render_mode")) {
            std::string list = t.substr(11);
            size_t at = 0;
            // After a trailing comma, at equals the list's size, where substr still gives an empty
            // piece, which is skipped.
            while (at <= list.size()) {
                const size_t comma = list.find(',', at);
                const std::string m = trim(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                if (!m.empty()) _render_modes.insert(m);
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            continue;
        }
        const bool is_flat = starts_with_word(t, "flat");
        const std::string after_flat = is_flat ? trim(t.substr(4)) : t;
        // "flat varying int id" becomes "flat out int id" for the vertex stage and "flat in int
        // id" for the fragment stage. GLSL ES 3.00 demands flat on integer inputs of the fragment
        // stage.
        if (starts_with_word(after_flat, "varying")) {
            const std::string decl = trim(after_flat.substr(7));
            const std::string q = is_flat ? "flat " : "";
            _body += "\nvarying " + decl + ";";
            _vertex_body += "\n" + q + "out " + decl + ";";
            _fragment_body += "\n" + q + "in " + decl + ";";
            continue;
        }
        const bool inst = starts_with_word(t, "instance");
        const std::string after_inst = inst ? trim(t.substr(8)) : t;
        if (starts_with_word(after_inst, "uniform")) {
            ShaderUniform u;
            u.per_instance = inst;
            if (!parse_uniform(after_inst.substr(7), u)) {
                // A malformed uniform is left out of the bodies and the list, and the statements
                // after it are still handled.
                _error = "malformed uniform: " + t;
                continue;
            }
            // Rebuilt from the parsed parts, which leaves out default, hint and precision word.
            // GLSL ES allows no initialiser on a uniform, so the default lives on in default_text:
            // "instance uniform float age = 0.0" is written as "uniform float age;".
            std::string decl = "\nuniform " + u.type + " " + u.name;
            if (u.array_size > 0) decl += "[" + std::to_string(u.array_size) + "]";
            emit(decl + ";");
            _uniforms.push_back(std::move(u));
            continue;
        }
        emit("\n" + t + ";");
    }
    if (depth != 0) {
        _error = "unbalanced '{'";
        emit(block);
    }
    emit("\n");
    // A batched draw gives every copy its own INSTANCE_ID, and its fragments the identity as
    // MODEL_MATRIX (the vertex stage sees each copy's own).
    _batch_safe = !uses("INSTANCE_ID") && !names_word(_fragment_body, "MODEL_MATRIX");
    // Whether its depth is what the default vertex path writes: looked up once here, since the
    // shadow pass asks for every caster every frame.
    _default_depth = !_has_vertex && !uses("discard") && !uses("ALPHA_SCISSOR_THRESHOLD") &&
                     !has_render_mode("world_vertex_coords") && !has_render_mode("billboard_enabled") &&
                     !has_render_mode("billboard_fixed_y");
    // ALPHA with a scissor threshold cuts holes in an opaque surface instead of blending.
    _transparent = (uses("ALPHA") && !uses("ALPHA_SCISSOR_THRESHOLD")) || has_render_mode("blend_add") ||
                   has_render_mode("blend_sub") || has_render_mode("blend_mul") || has_render_mode("blend_mix");
    _draw_modes.cull_disabled = has_render_mode("cull_disabled");
    _draw_modes.cull_front = has_render_mode("cull_front");
    _draw_modes.blend_add = has_render_mode("blend_add");
    _draw_modes.blend_sub = has_render_mode("blend_sub");
    _draw_modes.blend_mul = has_render_mode("blend_mul");
    _draw_modes.depth_test_disabled = has_render_mode("depth_test_disabled");
    _draw_modes.depth_draw_always = has_render_mode("depth_draw_always");
    _draw_modes.depth_draw_never = has_render_mode("depth_draw_never");
}

const ShaderUniform* Shader::find_uniform(const std::string& uniform_name) const {
    // The result points into _uniforms, so the next set_code makes it invalid.
    for (const ShaderUniform& u : _uniforms)
        if (u.name == uniform_name) return &u;
    return nullptr;
}

bool Shader::uses(const std::string& identifier) const { return names_word(_stripped, identifier); }

std::shared_ptr<Shader> load_shader_file(const std::string& file) {
    const std::optional<std::string> text = read_file(file);
    if (!text) {
        log_once("shader_file:" + file, "Shader: could not read '" + file + "'");
        return nullptr;
    }
    auto s = std::make_shared<Shader>(*text, std::filesystem::path(file).stem().string());
    s->path = file;
    // A shader with a parse problem is still returned, so a caller that cares has to look at
    // get_error.
    if (!s->get_error().empty()) log_warning("Shader '" + file + "': " + s->get_error());
    return s;
}

}  // namespace engine
