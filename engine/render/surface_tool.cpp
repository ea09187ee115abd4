/*
 * Builds triangle geometry in one vertex list plus an optional index list, then exports it as
 * surface arrays or a mesh surface. Vertices arrive singly or from existing arrays and meshes; an
 * empty index list means they form triangles in order. The generating steps rewrite that shared
 * state in place, so order matters: tangents read normals and UVs, and flat normals drop the
 * indices. The format flags record which attributes are exported.
 */
#include "engine/render/surface_tool.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace engine {
namespace {

// A unit vector perpendicular to n.
Vector3 any_perpendicular(const Vector3& n) {
    // The axis must not be parallel to n, or the cross product vanishes: n = (1, 0, 0) picks Y and
    // gives (0, 0, -1).
    const Vector3 axis = std::abs(n.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    return safe_normalize(glm::cross(axis, n));
}

// Leaves out tangent, uv2, bones and weights, so vertices differing only there collide and Vertex
// equality has to tell them apart.
struct BytesHash {
    size_t operator()(const SurfaceTool::Vertex& in) const noexcept {
        // FNV-1a over the main fields; adding 0 turns -0 into +0 so equal vertices hash equally.
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](float f) {
            f += 0.0f;
            unsigned char b[4];
            std::memcpy(b, &f, 4);
            for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
        };
        for (int i = 0; i < 3; ++i) mix(in.position[i]), mix(in.normal[i]);
        mix(in.uv.x), mix(in.uv.y);
        mix(in.color.r), mix(in.color.g), mix(in.color.b), mix(in.color.a);
        return size_t(h);
    }
};

// Lets vertices at one position share a map entry even when their UVs or colors differ.
struct PosHash {
    size_t operator()(const Vector3& in) const noexcept {
        const Vector3 p = in + Vector3(0.0f);  // -0 hashes as +0
        uint32_t bits[3];
        std::memcpy(bits, &p, sizeof bits);
        return size_t(bits[0] * 73856093u ^ bits[1] * 19349663u ^ bits[2] * 83492791u);
    }
};

}  // namespace

void SurfaceTool::clear() {
    _vertices.clear();
    _indices.clear();
    _cur = Vertex{};
    _format = 0;
}

// Takes every attribute but the position from _cur, which stays set for the following vertices.
void SurfaceTool::add_vertex(const Vector3& position) {
    Vertex v = _cur;
    v.position = position;
    _vertices.push_back(v);
}

// Leaves the tool indexed once a triangle is added. Attributes missing from the arrays keep the
// Vertex defaults. The basis must be invertible, since normals go through its inverse transpose to
// stay perpendicular under uneven scale.
void SurfaceTool::append_arrays(const SurfaceArrays& a, const Transform3D& xform) {
    if (!a.is_valid()) return;
    // Indexing must be consistent: convert whichever side is non-indexed.
    if (_indices.empty() && !_vertices.empty()) {
        // Without these, the vertices already present would drop out of the triangles as soon as
        // the first index is added.
        for (uint32_t i = 0; i < _vertices.size(); ++i) _indices.push_back(i);
    }
    // Taken before any vertex is pushed, because incoming corners count from 0 and must be shifted
    // past the existing ones.
    const uint32_t base = uint32_t(_vertices.size());
    const Basis normal_basis = glm::transpose(glm::inverse(xform.basis));
    const bool mirrored = glm::determinant(xform.basis) < 0.0f;
    if (!a.normals.empty()) _format |= NORMAL;
    if (!a.tangents.empty()) _format |= TANGENT;
    if (!a.colors.empty()) _format |= COLOR;
    if (!a.uvs.empty()) _format |= UV;
    if (!a.uv2s.empty()) _format |= UV2;
    if (!a.bones.empty()) _format |= SKIN;
    for (size_t i = 0; i < a.positions.size(); ++i) {
        Vertex v;
        v.position = xform.xform(a.positions[i]);
        if (!a.normals.empty()) v.normal = safe_normalize(normal_basis * a.normals[i]);
        if (!a.tangents.empty()) {
            const Vector4& t = a.tangents[i];
            // Mirroring reverses the handedness of normal, tangent and bitangent, so w changes
            // sign with it.
            v.tangent = Vector4(safe_normalize(xform.basis * Vector3(t)), mirrored ? -t.w : t.w);
        }
        if (!a.colors.empty()) v.color = a.colors[i];
        if (!a.uvs.empty()) v.uv = a.uvs[i];
        if (!a.uv2s.empty()) v.uv2 = a.uv2s[i];
        if (!a.bones.empty()) v.bones = a.bones[i], v.weights = a.weights[i];
        _vertices.push_back(v);
    }
    const size_t n = a.corner_count();
    for (size_t i = 0; i + 2 < n; i += 3) {
        const uint32_t i0 = base + a.corner(i), i1 = base + a.corner(i + 1), i2 = base + a.corner(i + 2);
        // A scale of (-1, 1, 1) has determinant -1 and would turn faces inside out; swapping two
        // corners restores the winding.
        if (mirrored)
            add_triangle(i0, i2, i1);
        else
            add_triangle(i0, i1, i2);
    }
}

// A negative surface appends all triangle surfaces; an index past the last one appends nothing.
void SurfaceTool::append_from(const Mesh& mesh, int surface, const Transform3D& xform) {
    for (int s = 0; s < mesh.get_surface_count(); ++s) {
        if (surface >= 0 && s != surface) continue;
        const Surface& surf = mesh.surface(s);
        if (surf.primitive != PrimitiveType::Triangles) continue;
        append_arrays(surf.arrays, xform);
    }
}

// Merges equal vertices, keeping the first of each in order of appearance. Vertices no triangle
// uses are kept too.
void SurfaceTool::index() {
    std::unordered_map<Vertex, uint32_t, BytesHash> seen;
    seen.reserve(_vertices.size());
    std::vector<Vertex> out;
    out.reserve(_vertices.size());
    std::vector<uint32_t> remap(_vertices.size());
    for (size_t i = 0; i < _vertices.size(); ++i) {
        auto [it, inserted] = seen.emplace(_vertices[i], uint32_t(out.size()));
        if (inserted) out.push_back(_vertices[i]);
        remap[i] = it->second;
    }
    std::vector<uint32_t> idx;
    const size_t n = _corner_count();
    idx.reserve(n);
    // Reads corners through the old index list, so both lists are replaced only after this loop.
    for (size_t i = 0; i < n; ++i) idx.push_back(remap[_corner(i)]);
    _vertices = std::move(out);
    _indices = std::move(idx);
}

// Gives each corner its own vertex: a quad with 4 vertices and 6 indices becomes 6 vertices.
// Vertices without an index are dropped.
void SurfaceTool::deindex() {
    if (_indices.empty()) return;
    std::vector<Vertex> out;
    out.reserve(_indices.size());
    for (uint32_t i : _indices) out.push_back(_vertices[i]);
    _vertices = std::move(out);
    _indices.clear();
}

void SurfaceTool::generate_normals(bool flat) {
    _format |= NORMAL;
    // Rounds down to whole triangles, so 8 corners give 6 and the loops never read past the end.
    const size_t n = _corner_count() / 3 * 3;
    if (flat) {
        // Neighboring faces can't share a vertex here, as each corner needs its own face's normal.
        deindex();
        for (size_t t = 0; t + 2 < n; t += 3) {
            Vertex& a = _vertices[t];
            Vertex& b = _vertices[t + 1];
            Vertex& c = _vertices[t + 2];
            const Vector3 fn = safe_normalize(glm::cross(b.position - a.position, c.position - a.position));
            a.normal = b.normal = c.normal = fn;
        }
        return;
    }
    // Area-weighted face normals summed per distinct position.
    std::unordered_map<Vector3, Vector3, PosHash> sums;
    sums.reserve(_vertices.size());
    for (size_t t = 0; t < n; t += 3) {
        const Vector3& a = _vertices[_corner(t)].position;
        const Vector3& b = _vertices[_corner(t + 1)].position;
        const Vector3& c = _vertices[_corner(t + 2)].position;
        const Vector3 fn = glm::cross(b - a, c - a);  // length = twice the area
        for (const Vector3* p : {&a, &b, &c}) sums[*p] += fn;
    }
    for (Vertex& v : _vertices) {
        auto it = sums.find(v.position);
        // Vertices whose position is in no whole triangle point up.
        v.normal = it == sums.end() ? Vector3(0, 1, 0) : safe_normalize(it->second);
    }
}

// Run after the normals are final and UVs are set. Without the UV flag the sums stay zero and the
// tangents are arbitrary perpendiculars.
void SurfaceTool::generate_tangents() {
    _format |= TANGENT;
    const size_t nv = _vertices.size();
    std::vector<Vector3> tan(nv, Vector3(0.0f)), bit(nv, Vector3(0.0f));
    const size_t n = _corner_count() / 3 * 3;
    if (_format & UV) {
        for (size_t t = 0; t < n; t += 3) {
            const uint32_t i0 = _corner(t), i1 = _corner(t + 1), i2 = _corner(t + 2);
            const Vertex &a = _vertices[i0], &b = _vertices[i1], &c = _vertices[i2];
            const Vector3 e1 = b.position - a.position, e2 = c.position - a.position;
            const Vector2 d1 = b.uv - a.uv, d2 = c.uv - a.uv;
            const float det = d1.x * d2.y - d2.x * d1.y;
            // UVs that span no area give no direction and would make the division below blow up.
            if (std::abs(det) < 1e-20f) continue;
            const float r = 1.0f / det;
            // Solves the edges for the directions in which u and v grow. With edges (2,0,0) and
            // (0,2,0) and UV steps (1,0) and (0,1), det is 1, sdir (2,0,0) and tdir (0,2,0).
            const Vector3 sdir = (e1 * d2.y - e2 * d1.y) * r;
            const Vector3 tdir = (e2 * d1.x - e1 * d2.x) * r;
            for (uint32_t i : {i0, i1, i2}) {
                tan[i] += sdir;
                bit[i] += tdir;
            }
        }
    }
    for (size_t i = 0; i < nv; ++i) {
        Vertex& v = _vertices[i];
        const Vector3 nrm = safe_normalize(v.normal);
        // Removes the part along the normal, since the summed tangent need not lie at a right
        // angle to it.
        Vector3 t = safe_normalize(tan[i] - nrm * glm::dot(nrm, tan[i]));
        if (t == Vector3(0.0f)) t = any_perpendicular(nrm);
        // Stores which way the bitangent runs relative to cross(normal, tangent). In the example
        // above with normal +Z, w is 1; a second UV step of (0,-1) turns tdir around and gives -1.
        const float w = glm::dot(glm::cross(nrm, t), bit[i]) < 0.0f ? -1.0f : 1.0f;
        v.tangent = Vector4(t, w);
    }
}

SurfaceArrays SurfaceTool::commit_to_arrays() const {
    SurfaceArrays a;
    const size_t n = _vertices.size();
    a.positions.reserve(n);
    for (const Vertex& v : _vertices) a.positions.push_back(v.position);
    // Unflagged attributes stay empty, which append_arrays reads as absent; flagged ones match the
    // positions in length.
    auto fill = [&](uint32_t flag, auto& arr, auto get) {
        if (!(_format & flag)) return;
        arr.reserve(n);
        for (const Vertex& v : _vertices) arr.push_back(get(v));
    };
    fill(NORMAL, a.normals, [](const Vertex& v) { return v.normal; });
    fill(TANGENT, a.tangents, [](const Vertex& v) { return v.tangent; });
    fill(COLOR, a.colors, [](const Vertex& v) { return v.color; });
    fill(UV, a.uvs, [](const Vertex& v) { return v.uv; });
    fill(UV2, a.uv2s, [](const Vertex& v) { return v.uv2; });
    fill(SKIN, a.bones, [](const Vertex& v) { return v.bones; });
    fill(SKIN, a.weights, [](const Vertex& v) { return v.weights; });
    a.indices = _indices;
    return a;
}

// Adds a surface to the given mesh, or to a new one if null. The tool keeps its geometry, so it
// can commit again.
std::shared_ptr<Mesh> SurfaceTool::commit(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                                          std::string surface_name) const {
    if (!mesh) mesh = std::make_shared<Mesh>();
    mesh->add_surface(commit_to_arrays(), std::move(material), std::move(surface_name));
    return mesh;
}

}  // namespace engine
