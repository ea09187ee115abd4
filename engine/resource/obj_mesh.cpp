/*
 * Reads OBJ text line by line into lists of positions, normals and texture coordinates, and
 * resolves each face against what those lists hold at that point, so a face must come after the
 * data it names. Faces are fanned into triangles in a SurfaceTool, which then indexes them,
 * generates normals if needed and yields the arrays. load_obj_mesh wraps this with file reading
 * and logging.
 */
#include "engine/resource/obj_mesh.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/user_files.h"
#include "engine/render/surface_tool.h"
#include "engine/resource/resource_loader.h"

namespace engine {

namespace {

// Cuts the next word off the front of s; an empty result means the line is used up. Carriage
// returns count as blanks, so CRLF files read the same. The word points into the original text,
// which must outlive it.
std::string_view next_word(std::string_view& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') ++j;
    const std::string_view w = s.substr(i, j - i);
    s.remove_prefix(j);
    return w;
}

bool read_float(std::string_view w, float& out) {
    if (w.empty()) return false;
    // std::from_chars does not accept a leading plus sign.
    if (w.front() == '+') w.remove_prefix(1);
    const auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
    // The whole word must be used up, so "1.5x" is refused rather than read as 1.5.
    return ec == std::errc() && p == w.data() + w.size();
}

// A missing number arrives as an empty word and fails. Words after the first n are ignored, such
// as a fourth coordinate.
bool read_floats(std::string_view rest, float* out, int n) {
    for (int i = 0; i < n; ++i)
        if (!read_float(next_word(rest), out[i])) return false;
    return true;
}

// A 1-based (or negative, from the end) index into a list of `count`; -1 when absent or out of range.
long corner_index(std::string_view w, size_t count) {
    // An absent index gives -1, which callers may accept; an unreadable, zero or out-of-range one
    // gives -2, which is an error.
    if (w.empty()) return -1;
    long v = 0;
    const auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || p != w.data() + w.size() || v == 0) return -2;
    // With a count of 3, "1" gives 0, "-1" gives 2 and "-3" gives 0, while "4" and "-4" fall
    // outside.
    const long i = v > 0 ? v - 1 : long(count) + v;
    return i >= 0 && i < long(count) ? i : -2;
}

}  // namespace

// out is assigned only on success; after a failure it keeps its old contents.
bool parse_obj(std::string_view text, SurfaceArrays& out, std::string* error) {
    std::vector<Vector3> pos, nor;
    std::vector<Vector2> uv;
    SurfaceTool st;
    // A single corner without a normal clears this for the whole text, and normals are then
    // generated for the surface as a whole.
    bool has_normals = true;
    int line_no = 0;
    auto fail = [&](const char* what) {
        if (error) *error = "line " + std::to_string(line_no) + ": " + what;
        return false;
    };
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // Counted before the line is parsed, so messages use 1-based line numbers.
        ++line_no;
        const std::string_view key = next_word(line);
        if (key == "v" || key == "vn") {
            float f[3];
            if (!read_floats(line, f, 3)) return fail("a position or normal does not read");
            (key == "v" ? pos : nor).emplace_back(f[0], f[1], f[2]);
        } else if (key == "vt") {
            float f[2];
            if (!read_floats(line, f, 2)) return fail("a texture coordinate does not read");
            // OBJ measures v from the bottom and the engine from the top, so 0 becomes 1.
            uv.emplace_back(f[0], 1.0f - f[1]);
        } else if (key == "f") {
            std::vector<SurfaceTool::Vertex> corners;
            for (std::string_view w = next_word(line); !w.empty(); w = next_word(line)) {
                // Splits the corner at its slashes: "3//2" has position 3, an empty texture part
                // and normal 2; "3" alone leaves both optional parts empty.
                const size_t s1 = w.find('/');
                const size_t s2 = s1 == std::string_view::npos ? s1 : w.find('/', s1 + 1);
                const long vi = corner_index(w.substr(0, s1), pos.size());
                const std::string_view wt = s1 == std::string_view::npos ? std::string_view() : w.substr(s1 + 1, s2 == std::string_view::npos ? std::string_view::npos : s2 - s1 - 1);
                const std::string_view wn = s2 == std::string_view::npos ? std::string_view() : w.substr(s2 + 1);
                const long ti = corner_index(wt, uv.size());
                const long ni = corner_index(wn, nor.size());
                if (vi < 0 || ti == -2 || ni == -2) return fail("a face refers to a corner that does not exist");
                SurfaceTool::Vertex v;
                v.position = pos[size_t(vi)];
                if (ti >= 0) v.uv = uv[size_t(ti)];
                if (ni >= 0) v.normal = nor[size_t(ni)];
                else has_normals = false;
                corners.push_back(v);
            }
            if (corners.size() < 3) return fail("a face has fewer than three corners");
            // Triangles share the first corner: a quad gives (0, 1, 2) and (0, 2, 3). The winding
            // is kept, but the fan suits convex faces only.
            for (size_t k = 1; k + 1 < corners.size(); ++k) {
                for (const SurfaceTool::Vertex* c : {&corners[0], &corners[k], &corners[k + 1]}) {
                    st.set_normal(c->normal);
                    st.set_uv(c->uv);
                    st.add_vertex(c->position);
                }
            }
        }
    }
    st.index();
    if (!has_normals) st.generate_normals();
    out = st.commit_to_arrays();
    return true;
}

std::shared_ptr<Mesh> load_obj_mesh(const std::string& path) {
    const std::optional<std::string> text = read_file(ResourceLoader::globalize_path(path));
    if (!text) {
        log_error("OBJ mesh '" + path + "' could not be read");
        return nullptr;
    }
    SurfaceArrays arrays;
    std::string error;
    if (!parse_obj(*text, arrays, &error)) {
        log_error("OBJ mesh '" + path + "' is damaged: " + error);
        return nullptr;
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface(std::move(arrays));
    return mesh;
}

}  // namespace engine
