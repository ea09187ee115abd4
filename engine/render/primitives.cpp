/*
 * Generates meshes for boxes, cylinders, planes, spheres, tori and prisms from their parameters.
 * Each build_primitive() overload fills a Builder, either through the grid() and disc() helpers or
 * vertex by vertex, and finish() adds tangents and returns the arrays. Winding is worked out from
 * the vertex normals, so a generator must get its normals right but need not care about corner
 * order. PrimitiveMesh then keeps such arrays as its one surface and carries the material across
 * rebuilds.
 */
#include "engine/render/primitives.h"

#include <algorithm>
#include <cmath>

#include "engine/render/surface_tool.h"

namespace engine {
namespace {


// The lower bound depends on the shape: 3 for anything that closes round a circle, 1 for bands
// from pole to pole. It also keeps grid() from dividing by zero.
int clamp_segments(int n, int lo) { return std::clamp(n, lo, 256); }

// Collects vertices with their normals and UVs; triangles are oriented so their geometric
// normal agrees with the vertex normals (outward), which keeps every generator's winding right.
class Builder {
public:
    // Vertices are never merged. Callers reuse the returned index for smooth shading, and add a
    // second vertex at the same place for a hard edge or a texture seam.
    uint32_t vertex(const Vector3& p, const Vector3& n, const Vector2& uv) {
        _a.positions.push_back(p);
        _a.normals.push_back(n);
        _a.uvs.push_back(uv);
        return uint32_t(_a.positions.size() - 1);
    }
    // Swaps two corners when the cross product points against the summed normals. With normals +Y
    // and corners (0,0,0), (1,0,0), (0,0,1) the cross product is -Y, so the order becomes a, c, b.
    // A zero-area triangle gives a dot product of 0 and is added as it stands.
    void triangle(uint32_t a, uint32_t b, uint32_t c) {
        const Vector3& pa = _a.positions[a];
        const Vector3 g = glm::cross(_a.positions[b] - pa, _a.positions[c] - pa);
        const Vector3 n = _a.normals[a] + _a.normals[b] + _a.normals[c];
        if (glm::dot(g, n) < 0.0f) std::swap(b, c);
        _a.indices.insert(_a.indices.end(), {a, b, c});
    }
    // a-b-c-d around the quad.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        // Both halves share the a-c diagonal, so the corners must come in order round the edge; a
        // crossed order would make the halves overlap.
        triangle(a, b, c);
        triangle(a, c, d);
    }
    SurfaceArrays finish() {
        SurfaceTool st;
        st.append_arrays(_a, Transform3D());
        // Tangents come last because they depend on the finished positions, normals, UVs and
        // indices.
        st.generate_tangents();
        return st.commit_to_arrays();
    }

private:
    SurfaceArrays _a;
};

// A grid of (cols+1) x (rows+1) vertices; pos(u, v) and nrm(u, v) with u, v in 0..1.
template <class Pos, class Nrm>
void grid(Builder& b, int cols, int rows, Pos pos, Nrm nrm, Vector2 uv_scale = {1, 1}, Vector2 uv_off = {0, 0}) {
    // Vertices are stored row by row, so (r, c) sits at r × (cols + 1) + c. With 3 columns and 1
    // row there are 8 vertices, and the last cell uses 2, 3, 7 and 6. Both counts must be at least
    // 1.
    std::vector<uint32_t> ids;
    ids.reserve(size_t((cols + 1) * (rows + 1)));
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            const float u = float(c) / float(cols), v = float(r) / float(rows);
            // On shapes that close, the last column lies on the first but keeps u = 1. Sharing
            // those vertices would squeeze the whole texture backwards into the final strip.
            ids.push_back(b.vertex(pos(u, v), nrm(u, v), uv_off + Vector2(u, v) * uv_scale));
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const uint32_t i0 = ids[size_t(r * (cols + 1) + c)];
            const uint32_t i1 = ids[size_t(r * (cols + 1) + c + 1)];
            const uint32_t i2 = ids[size_t((r + 1) * (cols + 1) + c + 1)];
            const uint32_t i3 = ids[size_t((r + 1) * (cols + 1) + c)];
            b.quad(i0, i1, i2, i3);
        }
}

// A disc of `segments` wedges at height y facing `up` (+1) or down (-1).
void disc(Builder& b, float y, float radius, int segments, float facing) {
    // The cap has its own rim vertices with a flat normal, so the edge against a curved side stays
    // sharp.
    const Vector3 n(0, facing, 0);
    const uint32_t centre = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
    uint32_t prev = 0;
    // The loop runs one past the last wedge, and the repeated rim point closes the circle. The
    // first pass only sets `prev`, which is why it adds no triangle.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2.0f * PI * float(i) / float(segments);
        const float cx = std::cos(a), sz = std::sin(a);
        const uint32_t cur = b.vertex({cx * radius, y, sz * radius}, n, {0.5f + 0.5f * cx, 0.5f + 0.5f * sz});
        if (i > 0) b.triangle(centre, prev, cur);
        prev = cur;
    }
}

}  // namespace

// Each face has four vertices of its own, 24 in all, so normals and UVs break at the edges.
// Negative sizes count as positive.
SurfaceArrays build_primitive(const BoxParams& p) {
    Builder b;
    const Vector3 h = glm::abs(p.size) * 0.5f;
    // Each face: normal axis, and the two in-plane axes.
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            Vector3 n(0.0f);
            n[axis] = sign;
            // The in-plane axes follow the normal axis in cyclic order: for X they are Y and Z,
            // for Y they are Z and X.
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            uint32_t ids[4];
            const float us[4] = {-1, 1, 1, -1}, vs[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                Vector3 pos(0.0f);
                pos[axis] = sign * h[axis];
                pos[ua] = us[k] * h[ua];
                pos[va] = vs[k] * h[va];
                // Multiplying by `sign` reverses U on the negative faces, so seen from outside
                // neither face of a pair shows its texture mirrored.
                ids[k] = b.vertex(pos, n, {0.5f + 0.5f * us[k] * sign, 0.5f - 0.5f * vs[k]});
            }
            b.quad(ids[0], ids[1], ids[2], ids[3]);
        }
    }
    return b.finish();
}

SurfaceArrays build_primitive(const CylinderParams& p) {
    Builder b;
    const int segs = clamp_segments(p.radial_segments, 3);
    // Rings are extra loops between the two ends, so 0 still gives one band.
    const int rows = std::clamp(p.rings, 0, 256) + 1;
    const float top = std::max(p.top_radius, 0.0f), bottom = std::max(p.bottom_radius, 0.0f);
    const float hh = std::abs(p.height) * 0.5f;
    const float slope = bottom - top;
    // Rows are built from bottom to top, and the UV scale of -1 with an offset of 1 turns V over,
    // so the top edge gets V = 0.
    grid(
        b, segs, rows,
        [&](float u, float v) {
            const float a = 2.0f * PI * u, r = bottom + (top - bottom) * v;
            return Vector3(std::cos(a) * r, -hh + 2.0f * hh * v, std::sin(a) * r);
        },
        [&](float u, float) {
            const float a = 2.0f * PI * u;
            // Perpendicular to the slanted side: the radius lost on the way up becomes the upward
            // part. With bottom 1, top 0 and height 2 the normal leans as 2 outward to 1 up. Zero
            // height with equal radii leaves no direction, and the fallback is straight up.
            const Vector3 n(std::cos(a) * 2.0f * hh, slope, std::sin(a) * 2.0f * hh);
            const float len = glm::length(n);
            return len > 0.0f ? n / len : Vector3(0, 1, 0);
        },
        {1.0f, -1.0f}, {0.0f, 1.0f});
    // An end of zero radius, as on a cone, gets no cap, since its wedges would have no area.
    if (p.cap_top && top > 0.0f) disc(b, hh, top, segs, 1.0f);
    if (p.cap_bottom && bottom > 0.0f) disc(b, -hh, bottom, segs, -1.0f);
    return b.finish();
}

SurfaceArrays build_primitive(const PlaneParams& p) {
    Builder b;
    const int cols = std::clamp(p.subdivide_width, 0, 1024) + 1;
    const int rows = std::clamp(p.subdivide_depth, 0, 1024) + 1;
    // Only the normal is flipped; Builder::triangle() then reverses the winding to match.
    const float flip = p.flip_faces ? -1.0f : 1.0f;
    auto place = [&](float u, float v) {
        const float x = (u - 0.5f) * p.size.x, d = (v - 0.5f) * p.size.y;
        switch (p.orientation) {
            case PlaneOrientation::FaceY: return Vector3(x, 0.0f, d) + p.center_offset;
            // Y uses -d because V grows downward, so the top edge of an upright plane gets V = 0.
            // The FaceX case also negates x along Z, so that seen from +X the texture runs left to
            // right.
            case PlaneOrientation::FaceZ: return Vector3(x, -d, 0.0f) + p.center_offset;
            case PlaneOrientation::FaceX: return Vector3(0.0f, -d, -x) + p.center_offset;
        }
        return Vector3(0.0f);
    };
    const Vector3 n = flip * (p.orientation == PlaneOrientation::FaceY   ? Vector3(0, 1, 0)
                              : p.orientation == PlaneOrientation::FaceZ ? Vector3(0, 0, 1)
                                                                         : Vector3(1, 0, 0));
    grid(b, cols, rows, place, [&](float, float) { return n; });
    return b.finish();
}

SurfaceArrays build_primitive(const SphereParams& p) {
    Builder b;
    const int segs = clamp_segments(p.radial_segments, 3);
    const int rings = clamp_segments(p.rings, 1);  // bands from pole to pole
    const float r = std::abs(p.radius);
    // Height is independent of radius, so the shape may be an ellipsoid. A hemisphere still spans
    // only half the height: with height 2 the dome rises from 0 to 1.
    const float hh = std::abs(p.height) * 0.5f;
    const float phi_end = p.is_hemisphere ? 0.5f * PI : PI;
    auto pos = [&](float u, float v) {
        const float a = 2.0f * PI * u, phi = phi_end * v;
        const float y = hh * std::cos(phi);
        return Vector3(std::cos(a) * std::sin(phi) * r, y, std::sin(a) * std::sin(phi) * r);
    };
    auto nrm = [&](float u, float v) {
        const Vector3 q = pos(u, v);
        // This is the gradient of the ellipsoid equation, because a direction from the centre is
        // not perpendicular to a stretched surface. Zero radius or height gets a fixed component
        // instead of a division by zero.
        const Vector3 n(r > 0 ? q.x / (r * r) : 0.0f, hh > 0 ? q.y / (hh * hh) : 1.0f, r > 0 ? q.z / (r * r) : 0.0f);
        const float len = glm::length(n);
        // Where the gradient vanishes, the normal points up in the upper half of the range and
        // down in the lower.
        if (len < 1e-12f) return Vector3(0, v < 0.5f ? 1.0f : -1.0f, 0);
        return n / len;
    };
    // All vertices of a pole row meet at one point but keep their own U, so the triangles along
    // that row have next to no area.
    grid(b, segs, rings, pos, nrm);
    // The dome ends at y = 0 and is open there; a downward disc closes it.
    if (p.is_hemisphere) disc(b, 0.0f, r, segs, -1.0f);
    return b.finish();
}

SurfaceArrays build_primitive(const TorusParams& p) {
    Builder b;
    const int rings = clamp_segments(p.rings, 3);
    const int segs = clamp_segments(p.ring_segments, 3);
    // The two radii may come in either order. Inner 0.5 and outer 1 give a centre circle of 0.75
    // and a tube of 0.25.
    const float inner = std::min(p.inner_radius, p.outer_radius), outer = std::max(p.inner_radius, p.outer_radius);
    const float centre = 0.5f * (inner + outer), tube = 0.5f * (outer - inner);
    // One function serves as the offset from the tube's centre line and as the normal, since on a
    // round tube both point the same way.
    auto dir = [&](float u, float v) {
        const float a = 2.0f * PI * u, t = 2.0f * PI * v;
        return Vector3(std::cos(a) * std::cos(t), std::sin(t), std::sin(a) * std::cos(t));
    };
    grid(
        b, rings, segs,
        [&](float u, float v) {
            const float a = 2.0f * PI * u;
            return Vector3(std::cos(a) * centre, 0.0f, std::sin(a) * centre) + dir(u, v) * tube;
        },
        dir);
    return b.finish();
}

SurfaceArrays build_primitive(const PrismParams& p) {
    Builder b;
    const Vector3 h = glm::abs(p.size) * 0.5f;
    // 0 puts the apex above the left corner, 0.5 in the middle and 1 above the right. With width
    // 2, 0.25 gives -1 + 0.25 × 2 = -0.5.
    const float apex_x = -h.x + std::clamp(p.left_to_right, 0.0f, 1.0f) * 2.0f * h.x;
    const Vector2 tri[3] = {{-h.x, -h.y}, {h.x, -h.y}, {apex_x, h.y}};
    // Front and back caps.
    for (float sign : {1.0f, -1.0f}) {
        uint32_t ids[3];
        for (int k = 0; k < 3; ++k) {
            // The small floor avoids 0 / 0 on a prism without width or height; its UVs then fall
            // on 0.5.
            const Vector2 uv(0.5f + 0.5f * tri[k].x / std::max(h.x, 1e-6f), 0.5f - 0.5f * tri[k].y / std::max(h.y, 1e-6f));
            ids[k] = b.vertex({tri[k].x, tri[k].y, sign * h.z}, {0, 0, sign}, uv);
        }
        b.triangle(ids[0], ids[1], ids[2]);
    }
    // Three sides, flat shaded.
    for (int k = 0; k < 3; ++k) {
        const Vector2 a = tri[k], c = tri[(k + 1) % 3];
        const Vector2 e = c - a;
        // The corners run counter-clockwise, so turning an edge clockwise points it outward: the
        // bottom edge (2, 0) gives (0, -2), straight down. An edge of zero length, such as the
        // base of a prism without width, falls back to down.
        Vector3 n(e.y, -e.x, 0.0f);
        const float len = glm::length(n);
        n = len > 0.0f ? n / len : Vector3(0, -1, 0);
        const uint32_t i0 = b.vertex({a.x, a.y, h.z}, n, {0, 0});
        const uint32_t i1 = b.vertex({c.x, c.y, h.z}, n, {1, 0});
        const uint32_t i2 = b.vertex({c.x, c.y, -h.z}, n, {1, 1});
        const uint32_t i3 = b.vertex({a.x, a.y, -h.z}, n, {0, 1});
        b.quad(i0, i1, i2, i3);
    }
    return b.finish();
}

// The material is kept even while there is no surface, and _set_arrays() applies it when one is
// built.
void PrimitiveMesh::set_material(std::shared_ptr<Material> material) {
    _material = std::move(material);
    if (get_surface_count() > 0) surface_set_material(0, _material);
}

void PrimitiveMesh::_set_arrays(SurfaceArrays arrays) {
    // Clearing first makes the new arrays surface 0, the index set_material() writes to.
    clear_surfaces();
    add_surface(std::move(arrays), _material);
}

}  // namespace engine
