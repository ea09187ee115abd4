/*
 * Builds triangle meshes for simple solids and measures them. The box, lathe and loft append
 * vertices through _push and emit triangles through _tri, which settles the winding from an
 * outward direction, so their loops need not track vertex order. Their texture coordinates are
 * lengths along the surface times uv_scale. The sack instead deforms a ready-made sphere, fits it
 * to the requested size with the help of bounds_of and has its normals rebuilt. No state is kept
 * between calls; each result is returned by value.
 */
#include "tools/propgen/shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/render/primitives.h"
#include "engine/render/surface_tool.h"
#include "tools/texgen/noise.h"

namespace propgen {

namespace {

constexpr float PI = 3.14159265f;

uint32_t _push(SurfaceArrays& a, Vector3 p, Vector3 n, Vector2 uv) {
    a.positions.push_back(p);
    a.normals.push_back(n);
    a.uvs.push_back(uv);
    return uint32_t(a.positions.size() - 1);
}

// Adds a triangle turned so its face points along `outward`.
void _tri(SurfaceArrays& a, uint32_t i, uint32_t j, uint32_t k, Vector3 outward) {
    // The cross product follows the vertex order, so swapping the last two indices reverses the
    // face. A zero-area triangle gives a dot product of 0 and keeps the order it was passed in.
    const Vector3 n = glm::cross(a.positions[j] - a.positions[i], a.positions[k] - a.positions[i]);
    if (glm::dot(n, outward) >= 0.0f) a.indices.insert(a.indices.end(), {i, j, k});
    else a.indices.insert(a.indices.end(), {i, k, j});
}

}  // namespace

// The box is centred on the origin, so its base lies at -size.y / 2. Each face has its own 16
// vertices, and neighbouring faces meet halfway round the bevel with equal positions and normals,
// which hides the join.
SurfaceArrays bevel_box(Vector3 size, float bevel, float uv_scale) {
    const Vector3 h = size * 0.5f;
    // Staying below the smallest half extent keeps the inner box from collapsing: a size of 1 x 1
    // x 0.2 with bevel 0.2 gives b = 0.095.
    const float b = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}) * 0.95f);
    const Vector3 inner = h - Vector3(b);
    SurfaceArrays a;
    // Each face is a 3 x 3 grid of quads whose inner rows sit at the start of the bevel.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = -1; side <= 1; side += 2) {
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            const float coords_u[4] = {-h[ua], -inner[ua], inner[ua], h[ua]};
            const float coords_v[4] = {-h[va], -inner[va], inner[va], h[va]};
            Vector3 face_n(0.0f);
            face_n[axis] = float(side);
            uint32_t ids[4][4];
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    Vector3 v(0.0f);
                    v[axis] = h[axis] * float(side);
                    v[ua] = coords_u[i];
                    v[va] = coords_v[j];
                    // The nearest point of the inner box is the centre of the rounding. The offset
                    // d from it points straight out on the flat part, at 45 degrees on an edge and
                    // diagonally at a corner.
                    const Vector3 in = glm::clamp(v, -inner, inner);
                    const Vector3 d = v - in;
                    const float len = glm::length(d);
                    // With no bevel the offset is zero and can't be normalised, so the face normal
                    // stands in.
                    const Vector3 n = len > 1e-6f ? d / len : face_n;
                    // Moving exactly b from the inner box rounds the edges: with b = 0.1 an edge
                    // vertex moves about 0.071 along each of two axes instead of 0.1.
                    const Vector3 p = in + n * (b > 0.0f ? b : 0.0f) + (b > 0.0f ? Vector3(0.0f) : d);
                    ids[j][i] = _push(a, p, n, Vector2(coords_u[i], coords_v[j]) * uv_scale);
                }
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    _tri(a, ids[j][i], ids[j][i + 1], ids[j + 1][i + 1], face_n);
                    _tri(a, ids[j][i], ids[j + 1][i + 1], ids[j + 1][i], face_n);
                }
        }
    return a;
}

// Profile points are (radius, height), and their order decides which side faces out. A segment
// going up, d = (0, 1), gets the normal (1, 0) away from the axis; one going down faces the axis.
// A closed solid therefore starts on the axis at the bottom and ends on it at the top.
SurfaceArrays lathe(const std::vector<Vector2>& profile, int segments, float uv_scale) {
    SurfaceArrays a;
    segments = std::clamp(segments, 3, 256);
    float run = 0.0f;
    for (size_t s = 0; s + 1 < profile.size(); ++s) {
        const Vector2 p0 = profile[s], p1 = profile[s + 1];
        const Vector2 d = p1 - p0;
        const float len = glm::length(d);
        // Repeated points have no direction and would divide by zero below.
        if (len < 1e-6f) continue;
        // Outward normal of the segment in the (radius, height) plane.
        const Vector2 n2(d.y / len, -d.x / len);
        // Every segment gets fresh vertices, so the profile's corners stay sharp while shading
        // around the axis is smooth.
        std::vector<uint32_t> lo, hi;
        // The last step repeats the first position with the full texture width; sharing the first
        // vertex would run the texture backwards across the last quad.
        for (int k = 0; k <= segments; ++k) {
            const float t = float(k) / float(segments);
            const float ang = t * 2.0f * PI;
            const float c = std::cos(ang), sn = -std::sin(ang);
            const Vector3 n(n2.x * c, n2.y, n2.x * sn);
            const float circ = std::max(std::max(p0.x, p1.x), 0.05f) * 2.0f * PI;
            lo.push_back(_push(a, {p0.x * c, p0.y, p0.x * sn}, n, Vector2(t * circ, run) * uv_scale));
            hi.push_back(_push(a, {p1.x * c, p1.y, p1.x * sn}, n, Vector2(t * circ, run + len) * uv_scale));
        }
        for (int k = 0; k < segments; ++k) {
            const float mid = (float(k) + 0.5f) / float(segments) * 2.0f * PI;
            const Vector3 out(n2.x * std::cos(mid), n2.y, -n2.x * std::sin(mid));
            // A point on the axis closes the band into a fan of single triangles.
            if (p0.x > 1e-6f) _tri(a, lo[size_t(k)], lo[size_t(k) + 1], hi[size_t(k) + 1], out);
            if (p1.x > 1e-6f) _tri(a, lo[size_t(k)], hi[size_t(k) + 1], hi[size_t(k)], out);
        }
        run += len;
    }
    return a;
}

// All rings have 4 * (corner_segments + 1) points, so point k of one ring joins point k of the
// next. Sections should run from bottom to top, because the first cap faces down and the last
// faces up.
SurfaceArrays loft(const std::vector<LoftSection>& sections, int corner_segments, float uv_scale) {
    SurfaceArrays a;
    if (sections.size() < 2) return a;
    corner_segments = std::clamp(corner_segments, 1, 16);
    // Points of a rounded rectangle, counter-clockwise seen from above (+y), starting at +x.
    auto ring = [&](const LoftSection& s) {
        std::vector<Vector3> pts;
        const float r = std::clamp(s.r, 0.0f, std::min(s.hx, s.hz) * 0.999f);
        // Quadrant q spans the angles q·90° to (q + 1)·90° around its corner's centre.
        const float sx[4] = {1, -1, -1, 1}, sz[4] = {1, 1, -1, -1};
        for (int q = 0; q < 4; ++q)
            for (int k = 0; k <= corner_segments; ++k) {
                // With 4 corner segments, q = 1 and k = 2 give (1 + 0.5) * 90 = 135 degrees.
                const float ang = (float(q) + float(k) / float(corner_segments)) * 0.5f * PI;
                pts.push_back({s.cx + sx[q] * (s.hx - r) + r * std::cos(ang), s.y, s.cz + sz[q] * (s.hz - r) + r * std::sin(ang)});
            }
        return pts;
    };
    std::vector<std::vector<Vector3>> rings;
    for (const auto& s : sections) rings.push_back(ring(s));
    const size_t n = rings[0].size();
    float run = 0.0f;
    for (size_t s = 0; s + 1 < rings.size(); ++s) {
        const float len = std::max(1e-4f, std::fabs(sections[s + 1].y - sections[s].y));
        std::vector<uint32_t> lo, hi;
        float along = 0.0f;
        for (size_t k = 0; k <= n; ++k) {
            const Vector3 p0 = rings[s][k % n], p1 = rings[s + 1][k % n];
            // Both rings take their u from the perimeter of the lower one, so the texture columns
            // stay aligned. At k = n this adds the closing edge back to point 0.
            if (k > 0) along += glm::length(rings[s][k % n] - rings[s][k - 1]);
            const Vector3 c0(sections[s].cx, p0.y, sections[s].cz);
            Vector3 out = p0 - c0;
            out.y = 0.0f;
            out = glm::length(out) > 1e-6f ? glm::normalize(out) : Vector3(1, 0, 0);
            lo.push_back(_push(a, p0, out, Vector2(along, run) * uv_scale));
            hi.push_back(_push(a, p1, out, Vector2(along, run + len) * uv_scale));
        }
        for (size_t k = 0; k < n; ++k) {
            const Vector3 mid = (a.positions[lo[k]] + a.positions[lo[k + 1]]) * 0.5f;
            Vector3 out = mid - Vector3(sections[s].cx, mid.y, sections[s].cz);
            _tri(a, lo[k], lo[k + 1], hi[k + 1], out);
            _tri(a, lo[k], hi[k + 1], hi[k], out);
        }
        run += len;
    }
    // Caps: fans from the centres.
    for (int end = 0; end < 2; ++end) {
        const LoftSection& s = end == 0 ? sections.front() : sections.back();
        const auto& pts = end == 0 ? rings.front() : rings.back();
        const Vector3 up(0, end == 0 ? -1.0f : 1.0f, 0);
        // Caps have their own vertices because they need vertical normals, while the walls have
        // horizontal ones.
        const uint32_t c = _push(a, {s.cx, s.y, s.cz}, up, Vector2(s.cx, s.cz) * uv_scale);
        std::vector<uint32_t> ids;
        for (const Vector3& p : pts) ids.push_back(_push(a, p, up, Vector2(p.x, p.z) * uv_scale));
        for (size_t k = 0; k < ids.size(); ++k) _tri(a, c, ids[k], ids[(k + 1) % ids.size()], up);
    }
    return a;
}

// The result rests on y = 0, centred in x and z, and its bounds match size whatever the lumpiness.
SurfaceArrays sack(Vector3 size, uint32_t seed, float lumpiness, float uv_scale) {
    engine::SphereParams sp;
    sp.radius = 0.5f;
    sp.height = 1.0f;
    sp.radial_segments = 24;
    sp.rings = 14;
    SurfaceArrays base = engine::build_primitive(sp);
    for (size_t i = 0; i < base.positions.size(); ++i) {
        Vector3& p = base.positions[i];
        const float u = base.uvs[i].x - std::floor(base.uvs[i].x), v = std::clamp(base.uvs[i].y, 0.0f, 0.999f);
        const float n = texgen::fbm(u, v, 4, 3, seed) - 0.5f;
        // No push at the poles, where the sphere's seam vertices meet.
        p *= 1.0f + lumpiness * 2.0f * n * std::sin(PI * v);
        // Resting: the lower part slumps outwards and flattens.
        if (p.y < -0.3f) {
            // k grows from 0 at y = -0.3 to 1 at -0.5, so a point at -0.4 moves outwards by 5%. It
            // must be taken before p.y is raised to the flat base at -0.42.
            const float k = (-0.3f - p.y) / 0.2f;
            p.x *= 1.0f + 0.1f * k, p.z *= 1.0f + 0.1f * k;
            p.y = std::max(p.y, -0.42f);
        }
        // Scaled only after the noise has read it, so uv_scale doesn't change the shape.
        base.uvs[i] *= uv_scale;
    }
    Vector3 lo, hi;
    bounds_of(base, lo, hi);
    // The lower limit avoids dividing by zero on a flat axis.
    const Vector3 span = glm::max(hi - lo, Vector3(1e-4f));
    const Vector3 centre((lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f);
    for (Vector3& p : base.positions) p = (p - centre) / span * size;
    engine::SurfaceTool st;
    st.append_arrays(base, {});
    // The sphere's normals no longer fit after the lumps and the uneven scaling.
    st.generate_normals();
    return st.commit_to_arrays();
}

void bounds_of(const SurfaceArrays& a, Vector3& lo, Vector3& hi) {
    if (a.positions.empty()) {
        lo = hi = Vector3(0.0f);
        return;
    }
    lo = hi = a.positions[0];
    for (const Vector3& p : a.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
}

// Sums the signed tetrahedra between the origin and each triangle. The result is the enclosed
// volume only for a closed mesh; it is positive when the triangles wind counter-clockwise seen
// from outside and negative when they are turned inwards.
float signed_volume(const SurfaceArrays& a) {
    double v = 0.0;
    for (size_t i = 0; i + 2 < a.corner_count(); i += 3) {
        const Vector3 p = a.positions[a.corner(i)], q = a.positions[a.corner(i + 1)], r = a.positions[a.corner(i + 2)];
        v += double(glm::dot(p, glm::cross(q, r)));
    }
    return float(v / 6.0);
}

}  // namespace propgen
