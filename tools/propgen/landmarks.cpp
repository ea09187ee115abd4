/*
 * Generates the landmark meshes in code and converts surface arrays to and from Wavefront OBJ
 * text. build_landmark chooses a builder by name; the builders append simple shapes to one
 * SurfaceTool, generate the normals at the end and commit the arrays. to_obj writes such arrays as
 * text, and read_obj turns OBJ text into arrays again, with one vertex added per triangle corner.
 * The sizes in landmark_specs are written apart from the numbers in the builders, so the two have
 * to be changed together.
 */
#include "tools/propgen/landmarks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/core/hash.h"
#include "engine/render/surface_tool.h"
#include "tools/propgen/model.h"
#include "tools/propgen/shapes.h"
#include "tools/texgen/noise.h"

namespace propgen {

namespace {

constexpr float PI = 3.14159265f;

// A weathered stone block: a bevelled box whose corners are pushed about by seeded noise.
SurfaceArrays _stone(Vector3 size, float bevel, uint32_t seed) {
    SurfaceArrays a = bevel_box(size, bevel, 0.5f);
    for (Vector3& p : a.positions) {
        // Width and depth get separate noise, the second with seed + 1, so the two directions do
        // not move alike. An n of 0.5 widens the stone at that point by 6 percent.
        const float n = texgen::fbm(p.x / size.x + 0.5f, p.y / size.y + 0.5f, 3, 3, seed) - 0.5f;
        const float m = texgen::fbm(p.z / size.z + 0.5f, p.y / size.y + 0.5f, 3, 3, seed + 1u) - 0.5f;
        p.x *= 1.0f + 0.12f * n;
        p.z *= 1.0f + 0.12f * m;
    }
    // Stand it on y = 0, inside its nominal width and depth.
    Vector3 lo, hi;
    // Measured after the push, because the noise has changed the extents and moved the middle.
    bounds_of(a, lo, hi);
    for (Vector3& p : a.positions) {
        // Centres and rescales to the nominal width: with lo.x = -0.57, hi.x = 0.65 and a width of
        // 1.2, the outermost point becomes 0.61 * 1.2 / 1.22 = 0.6. The extent must not be zero.
        // Height is only shifted, since the noise left it alone.
        p.x = (p.x - (lo.x + hi.x) * 0.5f) * size.x / (hi.x - lo.x);
        p.z = (p.z - (lo.z + hi.z) * 0.5f) * size.z / (hi.z - lo.z);
        p.y -= lo.y;
    }
    engine::SurfaceTool st;
    st.append_arrays(a, {});
    // Needed after the reshaping, as the normals of the plain box would no longer fit the moved
    // corners.
    st.generate_normals();
    return st.commit_to_arrays();
}

void _add(engine::SurfaceTool& st, const SurfaceArrays& a, const Transform3D& t = {}) { st.append_arrays(a, t); }

// The parts are appended as overlapping pieces and not cut against each other; the ears are the
// same box at x = 0.66 and -0.66.
SurfaceArrays _moai() {
    engine::SurfaceTool st;
    // The head: a loft from the chest to the brow, then the long nose, the brow ridge and the ears.
    _add(st, loft({{0.0f, 0.8f, 0.75f, 0.3f}, {1.4f, 0.72f, 0.62f, 0.3f}, {2.2f, 0.62f, 0.55f, 0.28f},
                   {3.6f, 0.66f, 0.6f, 0.3f, 0.0f, 0.05f}, {4.4f, 0.6f, 0.5f, 0.25f, 0.0f, 0.0f}}, 4, 0.5f));
    _add(st, bevel_box({0.34f, 1.1f, 0.3f}, 0.08f, 0.5f), place({0, 2.85f, 0.52f}, 0, -0.12f));
    _add(st, bevel_box({1.2f, 0.25f, 0.3f}, 0.08f, 0.5f), place({0, 3.55f, 0.5f}));
    _add(st, bevel_box({0.16f, 1.2f, 0.4f}, 0.05f, 0.5f), place({0.66f, 3.0f, 0}));
    _add(st, bevel_box({0.16f, 1.2f, 0.4f}, 0.05f, 0.5f), place({-0.66f, 3.0f, 0}));
    st.generate_normals();
    return st.commit_to_arrays();
}

SurfaceArrays _liberty() {
    engine::SurfaceTool st;
    // She lies on her back along x, head towards +x; sections of the robe run from the feet.
    const Transform3D along_x{engine::Basis(glm::mat3(0, 1, 0, 1, 0, 0, 0, 0, 1)), {0, 0, 0}};
    // The transform swaps x and y, so the first number of each section, a height in the other
    // lofts, becomes the place along the body, from -5.25 at the feet to 3.5 at the neck.
    _add(st, loft({{-5.25f, 1.0f, 1.1f, 0.5f, 1.0f, 0.0f}, {-3.0f, 1.1f, 1.3f, 0.6f, 1.1f, 0.0f}, {0.0f, 1.2f, 1.4f, 0.7f, 1.2f, 0.0f},
                   {2.4f, 1.15f, 1.3f, 0.6f, 1.15f, 0.0f}, {3.2f, 0.8f, 0.8f, 0.35f, 1.1f, 0.0f}, {3.5f, 0.55f, 0.55f, 0.25f, 1.0f, 0.0f}},
                  4, 0.3f),
         along_x);
    // The head and its crown of rays.
    _add(st, sack({1.6f, 1.7f, 1.5f}, 1886u, 0.04f), place({4.3f, 0.2f, 0}));
    for (int k = 0; k < 7; ++k) {
        // Spreads seven rays evenly around the +x direction: k = 0 gives -1.14, k = 3 gives 0 and
        // k = 6 gives 1.14 radians.
        const float a = (float(k) - 3.0f) * 0.38f;
        _add(st, bevel_box({0.7f, 0.14f, 0.14f}, 0.03f), place({4.4f + 0.5f * std::cos(a), 1.15f, 0.5f * std::sin(a)}, -a));
    }
    // The raised arm with the torch, near x = +2.4, standing up from her body.
    _add(st, loft({{2.3f, 0.35f, 0.35f, 0.15f, 2.4f, 0.35f}, {3.6f, 0.3f, 0.3f, 0.14f, 2.4f, 0.35f}, {4.4f, 0.22f, 0.22f, 0.1f, 2.4f, 0.35f}}, 3, 0.3f));
    // The torch starts at 4.4, where the last section of the arm ends, and its top at 4.95 is the
    // height given in landmark_specs.
    _add(st, lathe({{0.0f, 4.4f}, {0.12f, 4.4f}, {0.35f, 4.85f}, {0.35f, 4.95f}, {0.0f, 4.95f}}, 16, 0.3f), place({2.4f, 0, 0.35f}));
    // The book in the other hand lies on her chest.
    _add(st, bevel_box({0.9f, 0.25f, 1.2f}, 0.04f), place({0.8f, 2.45f, -0.4f}));
    st.generate_normals();
    return st.commit_to_arrays();
}

SurfaceArrays _tower() {
    engine::SurfaceTool st;
    // Eight storeys of arcades: a drum per storey with a cornice ring, a narrower bell chamber on top.
    const float storey = 1.65f;
    // Eight storeys of 1.65 reach 13.2, the height at which the bell chamber below starts with
    // fixed numbers; a change of count or storey height must be carried over there.
    for (int s = 0; s < 8; ++s) {
        const float y0 = float(s) * storey;
        // The ground storey is as wide as the cornice, so its wall runs up flush; the walls above
        // stand back by 0.1.
        const float r = s == 0 ? 2.0f : 1.9f;
        _add(st, lathe({{0.0f, y0}, {r, y0}, {r, y0 + storey - 0.15f}, {2.0f, y0 + storey - 0.12f}, {2.0f, y0 + storey}, {0.0f, y0 + storey}}, 28, 0.4f));
        // The test on s leaves the ground storey without columns. The others get twelve, 30
        // degrees apart, each 1.5 high and so ending where the wall meets the cornice.
        for (int c = 0; c < 12 && s > 0; ++c) {
            const float a = float(c) / 12.0f * 2.0f * PI;
            _add(st, lathe({{0.0f, 0.0f}, {0.12f, 0.0f}, {0.1f, storey - 0.15f}, {0.0f, storey - 0.15f}}, 8, 0.4f),
                 place({1.98f * std::cos(a), y0, 1.98f * std::sin(a)}));
        }
    }
    _add(st, lathe({{0.0f, 13.2f}, {1.4f, 13.2f}, {1.4f, 14.5f}, {1.5f, 14.55f}, {1.5f, 14.7f}, {0.0f, 14.7f}}, 24, 0.4f));
    st.generate_normals();
    return st.commit_to_arrays();
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold references to its
// elements.
const std::vector<LandmarkSpec>& landmark_specs() {
    static const std::vector<LandmarkSpec> specs = {
        {"sarsen_a", "landmarks/sarsen_a.obj", {1.2f, 4.0f, 0.7f}}, {"sarsen_b", "landmarks/sarsen_b.obj", {1.2f, 4.0f, 0.7f}},
        {"sarsen_c", "landmarks/sarsen_c.obj", {1.2f, 4.0f, 0.7f}}, {"lintel_a", "landmarks/lintel_a.obj", {3.2f, 0.8f, 0.8f}},
        {"lintel_b", "landmarks/lintel_b.obj", {3.2f, 0.8f, 0.8f}}, {"moai", "landmarks/moai.obj", {1.6f, 4.4f, 1.5f}},
        {"liberty", "landmarks/liberty.obj", {10.5f, 4.95f, 2.8f}}, {"tower", "landmarks/tower.obj", {4.0f, 14.7f, 4.0f}},
    };
    return specs;
}

SurfaceArrays build_landmark(const std::string& name) {
    // The seed comes from the name, so stones of equal size differ from each other yet come out
    // the same on each run. Renaming a stone changes its shape.
    const uint32_t seed = engine::hash32(name);
    // Goes by the prefix, so a further sarsen needs just a new row in landmark_specs; the size
    // here must agree with that row.
    if (name.rfind("sarsen_", 0) == 0) return _stone({1.2f, 4.0f, 0.7f}, 0.12f, seed);
    if (name.rfind("lintel_", 0) == 0) return _stone({3.2f, 0.8f, 0.8f}, 0.08f, seed);
    if (name == "moai") return _moai();
    if (name == "liberty") return _liberty();
    if (name == "tower") return _tower();
    // An unknown name gives empty arrays and no error.
    return {};
}

std::string to_obj(const SurfaceArrays& a, const std::string& object_name) {
    std::string out = "# Brinefall landmark mesh\no " + object_name + "\n";
    char line[128];
    for (const Vector3& p : a.positions) {
        // Four decimals round coordinates to 0.0001, so the text does not hold the exact floats.
        std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", double(p.x), double(p.y), double(p.z));
        out += line;
    }
    for (const Vector2& t : a.uvs) {
        std::snprintf(line, sizeof line, "vt %.4f %.4f\n", double(t.x), double(t.y));
        out += line;
    }
    for (const Vector3& n : a.normals) {
        std::snprintf(line, sizeof line, "vn %.4f %.4f %.4f\n", double(n.x), double(n.y), double(n.z));
        out += line;
    }
    // Faces use one index for position, texture and normal, which works only if those arrays run
    // parallel to the positions.
    const bool uv = a.uvs.size() == a.positions.size(), nrm = a.normals.size() == a.positions.size();
    // Written as i + 2 < count so that an empty mesh gives no faces and leftover corners at the
    // end are dropped.
    for (size_t i = 0; i + 2 < a.corner_count(); i += 3) {
        out += "f";
        for (int k = 0; k < 3; ++k) {
            // OBJ counts from 1, the arrays from 0.
            const uint32_t v = a.corner(i + size_t(k)) + 1;
            if (uv && nrm) std::snprintf(line, sizeof line, " %u/%u/%u", v, v, v);
            else if (nrm) std::snprintf(line, sizeof line, " %u//%u", v, v);
            else std::snprintf(line, sizeof line, " %u", v);
            out += line;
        }
        out += "\n";
    }
    return out;
}

// Reads positions, normals, texture coordinates and faces, and ignores other tags. Faces become
// separate triangles in the SurfaceTool.
SurfaceArrays read_obj(const std::string& text, bool* ok) {
    std::vector<Vector3> pos, nrm;
    std::vector<Vector2> uv;
    engine::SurfaceTool st;
    bool any_face = false;
    std::istringstream in(text);
    std::string line;
    // Turns an OBJ index into one from 0; a negative one counts back from the latest element, so
    // with 8 positions -1 gives 7.
    auto resolve = [](long i, size_t n) -> long { return i < 0 ? long(n) + i : i - 1; };
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "v" || tag == "vn") {
            Vector3 p(0.0f);
            if (!(ls >> p.x >> p.y >> p.z)) continue;
            (tag == "v" ? pos : nrm).push_back(p);
        } else if (tag == "vt") {
            Vector2 t(0.0f);
            if (!(ls >> t.x >> t.y)) continue;
            uv.push_back(t);
        } else if (tag == "f") {
            struct Corner {
                long v = -1, t = -1, n = -1;
            };
            std::vector<Corner> corners;
            bool bad = false;
            for (std::string c; ls >> c;) {
                Corner k;
                // Zero stands for an absent field, which is possible because OBJ indices start at
                // 1.
                long parts[3] = {0, 0, 0};
                int idx = 0;
                std::string cur;
                // Runs one step past the end so that the last field is closed as well: "5//7"
                // gives 5, 0 and 7.
                for (size_t i = 0; i <= c.size(); ++i) {
                    if (i == c.size() || c[i] == '/') {
                        if (idx < 3) parts[idx] = cur.empty() ? 0 : std::strtol(cur.c_str(), nullptr, 10);
                        ++idx, cur.clear();
                    } else {
                        cur += c[i];
                    }
                }
                // Resolved against what has been read so far, so a face must come after the
                // positions it uses.
                k.v = parts[0] ? resolve(parts[0], pos.size()) : -1;
                k.t = parts[1] ? resolve(parts[1], uv.size()) : -1;
                k.n = parts[2] ? resolve(parts[2], nrm.size()) : -1;
                // A wrong position index discards the whole face, while a wrong texture or normal
                // index merely leaves that attribute unset in `put`.
                if (k.v < 0 || size_t(k.v) >= pos.size()) bad = true;
                corners.push_back(k);
            }
            if (bad || corners.size() < 3) continue;
            auto put = [&](const Corner& k) {
                if (k.n >= 0 && size_t(k.n) < nrm.size()) st.set_normal(nrm[size_t(k.n)]);
                if (k.t >= 0 && size_t(k.t) < uv.size()) st.set_uv(uv[size_t(k.t)]);
                st.add_vertex(pos[size_t(k.v)]);
            };
            // Splits a polygon into a fan around its first corner: corners 0 1 2 3 give the
            // triangles 0 1 2 and 0 2 3. This suits convex faces.
            for (size_t i = 1; i + 1 < corners.size(); ++i) put(corners[0]), put(corners[i]), put(corners[i + 1]);
            any_face = true;
        }
    }
    // `ok` may be null. It becomes false when the text held no usable face, and the result is then
    // empty.
    if (ok) *ok = any_face;
    return any_face ? st.commit_to_arrays() : SurfaceArrays{};
}

}  // namespace propgen
