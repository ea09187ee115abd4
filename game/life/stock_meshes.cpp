/*
 * Builds the stock shapes in code and hands them out as shared meshes. near() and far() reduce a
 * shape name to a known key and look it up in a cache of their own. On a miss, round shapes go
 * through _lathe, which spins a side profile about the y axis, and box-like ones through
 * _chamfer_box. Both send their quads to _quad for winding and zone data, then index, add tangents
 * and commit. The profiles are namespace-scope vectors, so the first request must come after they
 * have been constructed.
 */
#include "game/life/stock_meshes.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "engine/render/surface_tool.h"

namespace game {

namespace {

using engine::Vector2;
using engine::Vector3;
using Z = StockZone;
using LP = StockMeshes::LathePoint;

// Profiles run from the centre of the base outwards, up the wall and back to the axis at the top.
// _lathe derives its normals from that direction, so a reversed list would turn the shape inside
// out. Here the rim climbs to 1.0 and drops to 0.975, which leaves the lid recessed.
const std::vector<LP> NEAR_CAN = {{0, 0, Z::METAL},      {0.42f, 0, Z::METAL},     {0.47f, 0.012f, Z::METAL},
                                  {0.5f, 0.035f, Z::METAL}, {0.5f, 0.06f, Z::LABEL},  {0.5f, 0.94f, Z::LABEL},
                                  {0.5f, 0.965f, Z::METAL}, {0.485f, 0.99f, Z::METAL}, {0.47f, 1.0f, Z::METAL},
                                  {0.44f, 0.99f, Z::METAL}, {0.42f, 0.975f, Z::METAL}, {0, 0.975f, Z::METAL}};
// The rim steps out to 0.515, slightly wider than the 0.5 wall, and the lid lies 0.015 below its
// top.
const std::vector<LP> NEAR_TIN = {{0, 0, Z::METAL},       {0.47f, 0, Z::METAL},     {0.5f, 0.02f, Z::METAL},
                                  {0.5f, 0.07f, Z::LABEL},  {0.5f, 0.9f, Z::LABEL},   {0.5f, 0.93f, Z::METAL},
                                  {0.515f, 0.95f, Z::METAL}, {0.515f, 1.0f, Z::METAL}, {0.45f, 1.0f, Z::METAL},
                                  {0.45f, 0.985f, Z::METAL}, {0, 0.985f, Z::METAL}};
const std::vector<LP> NEAR_BOTTLE = {{0, 0, Z::BODY},        {0.4f, 0, Z::BODY},      {0.47f, 0.015f, Z::BODY},
                                     {0.5f, 0.05f, Z::BODY},  {0.5f, 0.22f, Z::LABEL}, {0.5f, 0.58f, Z::LABEL},
                                     {0.5f, 0.64f, Z::BODY},  {0.46f, 0.7f, Z::BODY},  {0.33f, 0.79f, Z::BODY},
                                     {0.2f, 0.85f, Z::BODY},  {0.17f, 0.88f, Z::BODY}, {0.19f, 0.885f, Z::CAP},
                                     {0.2f, 0.9f, Z::CAP},    {0.2f, 0.99f, Z::CAP},   {0.18f, 1.0f, Z::CAP},
                                     {0, 1.0f, Z::CAP}};
const std::vector<LP> FAR_BOTTLE = {{0, 0, Z::BODY},       {0.5f, 0, Z::BODY},     {0.5f, 0.22f, Z::LABEL}, {0.5f, 0.6f, Z::LABEL},
                                    {0.2f, 0.85f, Z::BODY}, {0.2f, 1.0f, Z::CAP},   {0, 1.0f, Z::CAP}};
const std::vector<LP> FAR_CAN = {{0, 0, Z::METAL},        {0.5f, 0, Z::METAL}, {0.5f, 0.06f, Z::LABEL},
                                 {0.5f, 0.94f, Z::LABEL},  {0.5f, 1.0f, Z::METAL}, {0, 1.0f, Z::METAL}};

// make runs only on a miss, and the map then keeps the mesh alive. It is a plain function pointer,
// so the lambdas passed in cannot capture and work from the key alone.
std::shared_ptr<engine::Mesh> cached(std::map<std::string, std::shared_ptr<engine::Mesh>>& cache, const std::string& key,
                                     std::shared_ptr<engine::Mesh> (*make)(const std::string&)) {
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    return cache[key] = make(key);
}

// Zero counts as positive, so the result can never wipe out the coordinate it multiplies in
// face_uv.
float sgn(float v) { return v < 0.0f ? -1.0f : 1.0f; }

}  // namespace

engine::Color StockMeshes::zone_color(StockZone z) {
    switch (z) {
        case StockZone::LABEL: return {1, 0, 0, 1};
        case StockZone::METAL: return {0, 1, 0, 1};
        case StockZone::CAP: return {0, 0, 1, 1};
        case StockZone::BODY: break;
    }
    // BODY leaves the switch and ends here as black. With no default case, a compiler can warn
    // when a new zone is not handled.
    return {0, 0, 0, 1};
}

// Derived from zone_color so that the two cannot drift apart: BODY gives 0, LABEL 1, METAL 2 and
// CAP 4.
float StockMeshes::zone_code(StockZone z) {
    const engine::Color c = zone_color(z);
    return c.r + 2.0f * c.g + 4.0f * c.b;
}

// The corners must go round the quad in order, in either direction: the winding is chosen by
// comparing the geometric normal with the sum of the given ones. Those need not have unit length.
void StockMeshes::_quad(engine::SurfaceTool& st, const Vector3 (&c)[4], const Vector3 (&n)[4], const Vector2 (&uv)[4],
                        StockZone zone) {
    const Vector3 side = n[0] + n[1] + n[2] + n[3];
    Vector3 cross = glm::cross(c[1] - c[0], c[2] - c[0]);
    // Where a lathe segment starts on the axis, c[0] and c[1] coincide and the first triangle has
    // no area, so the second one decides the facing.
    if (glm::length(cross) < 1e-9f) cross = glm::cross(c[2] - c[0], c[3] - c[0]);
    const bool forward = glm::dot(cross, side) >= 0.0f;
    // Both rows split the quad along the 0-2 diagonal; the second reverses each triangle.
    const int order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
    st.set_color(zone_color(zone));
    st.set_uv2({zone_code(zone), 0.0f});
    for (int i : order[forward ? 0 : 1]) {
        st.set_normal(engine::safe_normalize(n[i]));
        st.set_uv(uv[i]);
        st.add_vertex(c[i]);
    }
}

// Makes a ring of quads for each pair of neighbouring profile points. A first pass finds the
// height range of the segments with LABEL at both ends, because v on the label is measured against
// the whole range.
std::shared_ptr<engine::Mesh> StockMeshes::_lathe(const std::vector<LathePoint>& profile, int sides) {
    float l0 = 1e9f, l1 = -1e9f;
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        if (profile[i].zone == StockZone::LABEL && profile[i + 1].zone == StockZone::LABEL) {
            l0 = std::min(l0, profile[i].y);
            l1 = std::max(l1, profile[i + 1].y);
        }
    }
    // With no such segment l1 - l0 is negative, and the floor of 0.001 keeps the divisor positive.
    const float span = std::max(l1 - l0, 0.001f);
    engine::SurfaceTool st;
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const LathePoint& p0 = profile[i];
        const LathePoint& p1 = profile[i + 1];
        // Two coincident points have no direction to take a normal from.
        if (std::abs(p0.r - p1.r) < 1e-5f && std::abs(p0.y - p1.y) < 1e-5f) continue;
        // The later point decides the zone, so the near can's strip from 0.035 to 0.06 is LABEL
        // although it starts at a METAL point. It lies below l0 = 0.06, and with a span of 0.88
        // its lower v is 1 + 0.025 / 0.88 = 1.0284.
        const StockZone zone = p1.zone;
        // The profile direction turned a quarter clockwise: a wall going up gives (1, 0),
        // outwards, and a base going outwards gives (0, -1), down.
        const Vector2 pn = engine::safe_normalize(Vector2(p1.y - p0.y, -(p1.r - p0.r)));
        for (int s = 0; s < sides; ++s) {
            // The half turn starts the ring at -z, so the label's seam is at the back and u = 0.5
            // faces +z.
            const float a0 = 2.0f * float(engine::PI) * float(s) / float(sides) + float(engine::PI);
            const float a1 = 2.0f * float(engine::PI) * float(s + 1) / float(sides) + float(engine::PI);
            const Vector3 d0(std::sin(a0), 0, std::cos(a0)), d1(std::sin(a1), 0, std::cos(a1));
            const Vector3 c[4] = {d0 * p0.r + Vector3(0, p0.y, 0), d1 * p0.r + Vector3(0, p0.y, 0),
                                  d1 * p1.r + Vector3(0, p1.y, 0), d0 * p1.r + Vector3(0, p1.y, 0)};
            const Vector3 up(0, 1, 0);
            const Vector3 n[4] = {d0 * pn.x + up * pn.y, d1 * pn.x + up * pn.y, d1 * pn.x + up * pn.y, d0 * pn.x + up * pn.y};
            Vector2 uv[4];
            if (zone == StockZone::LABEL) {
                const float u0 = float(s) / float(sides), u1 = float(s + 1) / float(sides);
                const float v0 = 1.0f - (p0.y - l0) / span, v1 = 1.0f - (p1.y - l0) / span;
                uv[0] = {u0, v0}, uv[1] = {u1, v0}, uv[2] = {u1, v1}, uv[3] = {u0, v1};
            } else {
                for (Vector2& u : uv) u = {0.5f, 0.02f};
            }
            _quad(st, c, n, uv, zone);
        }
    }
    st.index();
    st.generate_tangents();
    return st.commit();
}

// c is how far each face's edges are pulled in; it must stay below 0.5, where the faces shrink to
// nothing. All vertices come from face_point, so faces, bevels and corners meet exactly.
std::shared_ptr<engine::Mesh> StockMeshes::_chamfer_box(float c, bool pillow) {
    // A point on the face of axis k (signs s), relative to the box's centre.
    auto face_point = [&](int k, const Vector3& s) {
        // With c = 0.05 the +x face lies at x = 0.5 and spans -0.45 to 0.45 in y and z. A pillow
        // pulls the four upright faces in to 0.41 but keeps the full height.
        Vector3 p;
        for (int a = 0; a < 3; ++a) p[a] = s[a] * (0.5f - c);
        p[k] = s[k] * 0.5f * (pillow && k != 1 ? 0.82f : 1.0f);
        return p;
    };
    auto face_uv = [](int k, const Vector3& p) -> Vector2 {
        // p is still centred here, so v runs from 0 at the top to 1 at the bottom. The sign
        // mirrors x on the back, so the picture reads the right way round from both sides.
        if (k == 2) return {SIDE + (p.x * sgn(p.z) + 0.5f) * (1.0f - SIDE), 0.5f - p.y};
        if (k == 0) return {(-p.z * sgn(p.x) + 0.5f) * SIDE, 0.5f - p.y};
        return {0.6f, 0.03f};
    };
    const Vector3 lift(0, 0.5f, 0);
    engine::SurfaceTool st;
    // Six faces.
    for (int k = 0; k < 3; ++k) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        for (float sk : {-1.0f, 1.0f}) {
            Vector3 corner[4], normal[4];
            Vector2 uv[4];
            const float sa[4] = {-1, 1, 1, -1}, sb[4] = {-1, -1, 1, 1};
            for (int i = 0; i < 4; ++i) {
                Vector3 s;
                s[k] = sk, s[a] = sa[i], s[b] = sb[i];
                const Vector3 p = face_point(k, s);
                corner[i] = p + lift;
                normal[i] = Vector3(0.0f);
                normal[i][k] = sk;
                uv[i] = face_uv(k, p);
            }
            _quad(st, corner, normal, uv, StockZone::LABEL);
        }
    }
    // At c = 0 neighbouring faces already share their edges, and the strips and corner triangles
    // would have no area.
    if (c > 0.0f) {
        // A bevel strip along the third axis for every edge.
        for (int a = 0; a < 3; ++a) {
            for (int b = a + 1; b < 3; ++b) {
                // The axis indices add up to 3, so this is the remaining one: edges between x (0)
                // and z (2) run along y (1).
                const int t = 3 - a - b;
                for (float sa : {-1.0f, 1.0f}) {
                    for (float sb : {-1.0f, 1.0f}) {
                        Vector3 s;
                        s[a] = sa, s[b] = sb;
                        Vector3 nrm(0.0f);
                        nrm[a] = sa, nrm[b] = sb;
                        Vector3 corner[4], normal[4];
                        Vector2 uv[4];
                        const float ends[4] = {-1, 1, 1, -1};
                        for (int i = 0; i < 4; ++i) {
                            s[t] = ends[i];
                            // Corners 0 and 1 lie on face a, 2 and 3 on face b in the opposite
                            // direction, so the outline does not cross itself.
                            const int face = i < 2 ? a : b;
                            const Vector3 p = face_point(face, s);
                            corner[i] = p + lift;
                            normal[i] = nrm;
                            uv[i] = face_uv(face, p);
                        }
                        _quad(st, corner, normal, uv, StockZone::LABEL);
                    }
                }
            }
        }
        // A triangle at each of the eight corners.
        for (float sx : {-1.0f, 1.0f}) {
            for (float sy : {-1.0f, 1.0f}) {
                for (float sz : {-1.0f, 1.0f}) {
                    const Vector3 s(sx, sy, sz);
                    const Vector3 n = glm::normalize(s);
                    Vector3 p[3];
                    for (int k = 0; k < 3; ++k) p[k] = face_point(k, s);
                    int order[3] = {0, 1, 2};
                    // Swapping the order rather than the points keeps p[i] paired with axis i,
                    // which face_uv needs below.
                    if (glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), n) < 0.0f) std::swap(order[1], order[2]);
                    st.set_color(zone_color(StockZone::LABEL));
                    st.set_uv2({zone_code(StockZone::LABEL), 0.0f});
                    for (int i : order) {
                        st.set_normal(n);
                        st.set_uv(face_uv(i, p[i]));
                        st.add_vertex(p[i] + lift);
                    }
                }
            }
        }
    }
    st.index();
    st.generate_tangents();
    return st.commit();
}

// Unknown names become "bottle" before the lookup, so they share its mesh and the cache holds at
// most five entries.
std::shared_ptr<engine::Mesh> StockMeshes::near(const std::string& shape) {
    static std::map<std::string, std::shared_ptr<engine::Mesh>> _near;
    const std::string key = shape == "box" || shape == "sack" || shape == "can" || shape == "tin" ? shape : "bottle";
    return cached(_near, key, [](const std::string& k) {
        if (k == "box") return _chamfer_box(0.05f, false);
        if (k == "sack") return _chamfer_box(0.22f, true);
        if (k == "can") return _lathe(NEAR_CAN, 14);
        if (k == "tin") return _lathe(NEAR_TIN, 14);
        return _lathe(NEAR_BOTTLE, 12);
    });
}

// The fallback is the can here, so "tin" shares its mesh. "box" and "sack" have separate entries
// with equal geometry.
std::shared_ptr<engine::Mesh> StockMeshes::far(const std::string& shape) {
    static std::map<std::string, std::shared_ptr<engine::Mesh>> _far;
    const std::string key = shape == "box" || shape == "sack" || shape == "bottle" ? shape : "can";
    return cached(_far, key, [](const std::string& k) {
        if (k == "box" || k == "sack") return _chamfer_box(0.0f, false);
        if (k == "bottle") return _lathe(FAR_BOTTLE, 6);
        return _lathe(FAR_CAN, 6);
    });
}

}  // namespace game
