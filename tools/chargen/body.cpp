#include "tools/chargen/body.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "engine/core/math.h"
#include "engine/render/primitives.h"
#include "engine/render/surface_tool.h"
#include "game/content/rig_bones.h"

namespace chargen {

using engine::SurfaceTool;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float PI = 3.14159265f;

// ---- Skin weights ----

// A bone seen as a capsule along its rest segment; vertices take weights by their distance to it.
struct Influence {
    int bone;
    Vector3 a, b;
    float radius;
};

struct Skinner {
    std::vector<Influence> list;
    // Weigh a vertex as if it lay no further back than this (a thing strapped to the back takes
    // the weights of the back it rests on, so it follows the spine's bend instead of levering off it).
    float back_z = -1e9f;

    void add(const Rig& rig, int bone, float radius) {
        if (bone >= 0) list.push_back({bone, rig.rest(bone), rig.end(bone), radius});
    }

    // Inverse distance to each capsule's surface, to the fourth power; the four strongest kept.
    void weigh(const Vector3& at, std::array<uint16_t, 4>& bones, engine::Vector4& weights) const {
        const Vector3 p(at.x, at.y, std::max(at.z, back_z));
        std::vector<std::pair<float, int>> w;
        w.reserve(list.size());
        for (const Influence& in : list) {
            const Vector3 ab = in.b - in.a;
            const float len2 = glm::dot(ab, ab);
            const float t = len2 > 0.0f ? std::clamp(glm::dot(p - in.a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            const float d = std::max(glm::length(p - (in.a + ab * t)) - in.radius, 0.0f) + 0.008f;
            w.push_back({1.0f / (d * d * d * d), in.bone});
        }
        std::stable_sort(w.begin(), w.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        w.resize(std::min<size_t>(w.size(), 4));
        float sum = 0.0f;
        for (auto& e : w) sum += e.first;
        bones = {0, 0, 0, 0};
        weights = engine::Vector4(0.0f);
        for (size_t i = 0; i < w.size(); ++i) {
            const float share = w[i].first / sum;
            if (share < 0.01f) continue;
            bones[i] = uint16_t(w[i].second);
            weights[int(i)] = share;
        }
        const float total = weights.x + weights.y + weights.z + weights.w;
        weights /= total;
    }

    static Skinner single(int bone) {
        Skinner s;
        s.list.push_back({bone, Vector3(0.0f), Vector3(0.0f), 0.0f});
        return s;
    }
};

// ---- Surfaces by material ----

class Builder {
public:
    SurfaceTool& tool(const std::string& material) {
        auto it = _tools.find(material);
        if (it == _tools.end()) {
            _order.push_back(material);
            it = _tools.emplace(material, SurfaceTool()).first;
        }
        return it->second;
    }

    uint32_t vertex(SurfaceTool& st, const Vector3& p, const Vector2& uv, const Skinner& skin) {
        std::array<uint16_t, 4> b;
        engine::Vector4 w;
        skin.weigh(p, b, w);
        st.set_uv(uv);
        st.set_bones(b);
        st.set_weights(w);
        st.add_vertex(p);
        return uint32_t(st.vertex_count() - 1);
    }

    // A triangle facing away from `inside`.
    static void triangle(SurfaceTool& st, uint32_t a, uint32_t b, uint32_t c, const Vector3& inside) {
        const auto& v = st.vertices();
        const Vector3 n = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
        const Vector3 mid = (v[a].position + v[b].position + v[c].position) / 3.0f;
        if (glm::dot(n, mid - inside) >= 0.0f) st.add_triangle(a, b, c);
        else st.add_triangle(a, c, b);
    }

    void commit(engine::Mesh& mesh) {
        for (const std::string& name : _order) {
            SurfaceTool& st = _tools.at(name);
            if (st.index_count() == 0) continue;
            st.index();  // neighbouring quads made the same corner; weld them
            st.generate_normals();
            st.generate_tangents();
            st.commit(std::shared_ptr<engine::Mesh>(&mesh, [](engine::Mesh*) {}), nullptr, name);
        }
    }

private:
    std::map<std::string, SurfaceTool> _tools;
    std::vector<std::string> _order;
};

// ---- Lofts ----

struct Ring {
    Vector3 centre;
    float rx, ry;        // radii along the side axis and the other axis
    std::string material;  // of the band from this ring to the next
};

// Rings swept along their centres; `side` fixes the ring's first axis. Bands take the material
// of their first ring; the ends may be closed with a cap.
void loft(Builder& out, const std::vector<Ring>& rings, const Vector3& side_hint, int segs, const Skinner& skin,
          bool cap_start, bool cap_end) {
    const size_t n = rings.size();
    if (n < 2) return;
    std::vector<Vector3> tangent(n), side(n), other(n);
    for (size_t i = 0; i < n; ++i) {
        const Vector3 prev = rings[i == 0 ? 0 : i - 1].centre, next = rings[std::min(i + 1, n - 1)].centre;
        tangent[i] = engine::safe_normalize(next - prev);
        Vector3 s = side_hint - tangent[i] * glm::dot(side_hint, tangent[i]);
        side[i] = engine::safe_normalize(s);
        other[i] = glm::cross(tangent[i], side[i]);
    }
    auto at = [&](size_t i, int j) {
        const float a = 2.0f * PI * float(j) / float(segs);
        return rings[i].centre + side[i] * (rings[i].rx * std::cos(a)) + other[i] * (rings[i].ry * std::sin(a));
    };
    float along = 0.0f;
    for (size_t i = 0; i + 1 < n; ++i) {
        SurfaceTool& st = out.tool(rings[i].material);
        const float seg_len = glm::length(rings[i + 1].centre - rings[i].centre);
        std::vector<uint32_t> a(size_t(segs) + 1), b(size_t(segs) + 1);
        for (int j = 0; j <= segs; ++j) {
            const float u = 2.0f * float(j) / float(segs);
            a[size_t(j)] = out.vertex(st, at(i, j), {u, along * 2.0f}, skin);
            b[size_t(j)] = out.vertex(st, at(i + 1, j), {u, (along + seg_len) * 2.0f}, skin);
        }
        const Vector3 inside = (rings[i].centre + rings[i + 1].centre) * 0.5f;
        for (int j = 0; j < segs; ++j) {
            Builder::triangle(st, a[size_t(j)], b[size_t(j)], b[size_t(j) + 1], inside);
            Builder::triangle(st, a[size_t(j)], b[size_t(j) + 1], a[size_t(j) + 1], inside);
        }
        along += seg_len;
    }
    auto cap = [&](size_t i, float dir, const std::string& material) {
        SurfaceTool& st = out.tool(material);
        const Vector3 tip = rings[i].centre + tangent[i] * (dir * 0.35f * std::min(rings[i].rx, rings[i].ry));
        const uint32_t c = out.vertex(st, tip, {0.5f, 0.5f}, skin);
        std::vector<uint32_t> r(size_t(segs) + 1);
        for (int j = 0; j <= segs; ++j) {
            const float a = 2.0f * PI * float(j) / float(segs);
            r[size_t(j)] = out.vertex(st, at(i, j), {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}, skin);
        }
        const Vector3 inside = rings[i].centre - tangent[i] * (dir * 0.05f);
        for (int j = 0; j < segs; ++j) Builder::triangle(st, c, r[size_t(j)], r[size_t(j) + 1], inside);
    };
    if (cap_start) cap(0, -1.0f, rings[0].material);
    if (cap_end) cap(n - 1, 1.0f, rings[n - 2].material);
}

// Adds the triangles of a primitive's arrays through `xform` into a material, skinned by `skin`.
void add_arrays(Builder& out, const std::string& material, const engine::SurfaceArrays& a,
                const engine::Transform3D& xform, const Skinner& skin) {
    SurfaceTool& st = out.tool(material);
    const uint32_t base = uint32_t(st.vertex_count());
    for (size_t i = 0; i < a.positions.size(); ++i)
        out.vertex(st, xform.xform(a.positions[i]), a.uvs.size() == a.positions.size() ? a.uvs[i] : Vector2(0.0f), skin);
    const bool flip = engine::is_mirrored(xform.basis);
    for (size_t i = 0; i + 2 < a.corner_count(); i += 3) {
        const uint32_t i0 = base + a.corner(i), i1 = base + a.corner(i + 1), i2 = base + a.corner(i + 2);
        if (flip) st.add_triangle(i0, i2, i1);
        else st.add_triangle(i0, i1, i2);
    }
}

// ---- The head ----

struct HeadShape {
    Vector3 centre;
    Vector3 radius;
    float k;  // body scale
    HeadLook look;
};

HeadShape head_shape(const Rig& rig, const HeadLook& look) {
    const float k = rig.body.height / 1.75f;
    return {Vector3(0.0f, 1.635f, 0.012f) * k, Vector3(0.076f * look.width, 0.106f, 0.092f) * k, k, look};
}

float gauss2(const Vector3& p, float cx, float cy, float sx, float sy) {
    const float dx = (p.x - cx) / sx, dy = (p.y - cy) / sy;
    return std::exp(-(dx * dx + dy * dy));
}
float gauss_pair(const Vector3& p, float cx, float cy, float sx, float sy) {
    return gauss2(p, cx, cy, sx, sy) + gauss2(p, -cx, cy, sx, sy);
}

// How far the nose stands off the face at q (1.75 m body coordinates): a narrow bridge from
// between the eyes, widening to a rounded tip, the wings of the nostrils either side of it and
// an underside that turns back to the upper lip.
float nose_height(const HeadLook& f, const Vector3& q) {
    constexpr float ROOT = 1.652f;  // between the eyes
    const float tip_y = ROOT - 0.046f * f.nose_length;
    const float proj = 0.0165f * (0.75f + 0.25f * f.nose_length);
    const float root = 0.0035f * f.nose_bridge;
    const float t = std::clamp((ROOT - q.y) / (ROOT - tip_y), 0.0f, 1.0f);
    float h = engine::lerp(root, proj, std::pow(t, 1.4f));
    h *= engine::smoothstep(ROOT + 0.012f, ROOT, q.y);         // fades into the brow
    h *= engine::smoothstep(tip_y - 0.0085f, tip_y, q.y);      // the underside
    const float sigma = (0.0058f + 0.0055f * t) * f.nose_width;
    float out = h * std::exp(-(q.x * q.x) / (sigma * sigma));
    out += 0.0022f * gauss2(q, 0.0f, tip_y + 0.0005f, 0.008f * f.nose_width, 0.006f);                 // the tip's ball
    out += 0.0052f * gauss_pair(q, 0.0125f * f.nose_width, tip_y - 0.0035f, 0.0058f, 0.0052f);       // the wings
    return out;
}

// A point of the head's surface at latitude th (−π/2 chin side .. π/2 top) and longitude ph
// (0 straight ahead), with the jaw, nose, eye sockets, brows and lips shaped in.
Vector3 head_point(const HeadShape& h, float th, float ph, float inflate = 1.0f) {
    Vector3 d(std::cos(th) * std::sin(ph), std::sin(th), std::cos(th) * std::cos(ph));
    Vector3 r = h.radius * inflate;
    const HeadLook& f = h.look;
    // A skull rather than an egg: the jaw keeps its width down to its angle and then narrows to
    // the chin; the cranium is full at the back, and under it the head draws in above the nape,
    // where the neck enters behind the jaw.
    if (th < 0.0f) r.x *= 1.0f - (0.17f / f.jaw) * std::pow(-std::sin(th), 2.8f);
    if (th < 0.0f) r.y *= 1.08f;  // a longer jaw: the chin sits lower over a shorter neck
    if (th > 0.0f) r.x *= 1.0f + 0.05f * std::sin(2.0f * th);  // the temples' breadth
    if (d.z < 0.0f) r.z *= th > -0.2f ? 1.08f : engine::lerp(1.08f, 0.72f, std::min(1.0f, (-0.2f - th) / 0.9f));
    Vector3 p = h.centre + d * r;
    if (inflate == 1.0f && d.z > 0.0f) {
        const float k = h.k;
        const Vector3 q = p / k;
        float dz = nose_height(f, q);
        dz -= 0.0065f * gauss_pair(q, 0.033f, 1.645f, 0.016f, 0.011f);                        // eye sockets
        dz += 0.0038f * f.brow_ridge * gauss_pair(q, 0.029f, 1.667f, 0.021f, 0.0065f);       // brows
        dz += 0.0022f * f.brow_ridge * gauss2(q, 0.0f, 1.662f, 0.012f, 0.008f);               // between them
        dz += 0.0045f * f.cheekbones * gauss_pair(q, 0.046f, 1.621f, 0.017f, 0.011f);        // cheekbones
        dz -= 0.0025f * gauss_pair(q, 0.05f, 1.585f, 0.014f, 0.016f);                         // under them
        dz += 0.0046f * f.lips * gauss2(q, 0.0f, 1.5715f, 0.0195f, 0.0052f);                  // upper lip
        dz += 0.0052f * f.lips * gauss2(q, 0.0f, 1.5595f, 0.0175f, 0.0058f);                  // lower lip
        dz += 0.0018f * gauss2(q, 0.0f, 1.583f, 0.006f, 0.007f);                               // the groove's ridges
        dz -= 0.0022f * gauss2(q, 0.0f, 1.5495f, 0.016f, 0.004f);                              // under the lower lip
        dz += 0.0105f * f.chin * gauss2(q, 0.0f, 1.529f, 0.026f, 0.016f);                      // chin
        p.z += dz * k * d.z;
    }
    return p;
}

constexpr int HEAD_ROWS = 22, HEAD_COLS = 32;
float row_lat(int r) { return -PI / 2 + PI * float(r) / float(HEAD_ROWS); }
float col_lon(int c) { return -PI + 2.0f * PI * float(c) / float(HEAD_COLS); }
bool in_face(float th, float ph) { return std::abs(ph) < 1.2f && th > -1.25f && th < 0.62f; }

// Hair covers the scalp above a line that runs from the forehead down to the nape.
float hairline(float ph, float front, float back) { return engine::lerp(front, back, 0.5f - 0.5f * std::cos(ph)); }

// Quads of the head grid (rows × cols) whose centre passes `keep`, into one material.
template <class Keep>
void head_grid(Builder& out, const std::string& material, const HeadShape& h, float inflate, const Skinner& skin,
               Keep keep, Vector2 uv_scale = {1.0f, 1.0f}) {
    SurfaceTool& st = out.tool(material);
    for (int r = 0; r < HEAD_ROWS; ++r)
        for (int c = 0; c < HEAD_COLS; ++c) {
            const float th0 = row_lat(r), th1 = row_lat(r + 1), ph0 = col_lon(c), ph1 = col_lon(c + 1);
            if (!keep(0.5f * (th0 + th1), 0.5f * (ph0 + ph1))) continue;
            auto uv = [&](float th, float ph) {
                return Vector2((ph / (2.0f * PI) + 0.5f) * uv_scale.x, (0.5f - th / PI) * uv_scale.y);
            };
            const uint32_t a = out.vertex(st, head_point(h, th0, ph0, inflate), uv(th0, ph0), skin);
            const uint32_t b = out.vertex(st, head_point(h, th0, ph1, inflate), uv(th0, ph1), skin);
            const uint32_t cc = out.vertex(st, head_point(h, th1, ph1, inflate), uv(th1, ph1), skin);
            const uint32_t d = out.vertex(st, head_point(h, th1, ph0, inflate), uv(th1, ph0), skin);
            Builder::triangle(st, a, b, cc, h.centre);
            Builder::triangle(st, a, cc, d, h.centre);
        }
}

// The head grid between two latitudes that vary with longitude (`lo(ph)` .. `hi(ph)`), over the
// columns whose middle passes `keep_col`: the rows at the edge are cut to the bounds at each
// vertex, so a hairline or a hat's brim runs as a smooth curve instead of stepping by whole quads.
template <class Lo, class Hi, class KeepCol>
void head_band(Builder& out, const std::string& material, const HeadShape& h, float inflate, const Skinner& skin, Lo lo,
               Hi hi, KeepCol keep_col, Vector2 uv_scale = {1.0f, 1.0f}) {
    SurfaceTool& st = out.tool(material);
    for (int c = 0; c < HEAD_COLS; ++c) {
        const float ph0 = col_lon(c), ph1 = col_lon(c + 1);
        if (!keep_col(0.5f * (ph0 + ph1))) continue;
        const float lo0 = lo(ph0), lo1 = lo(ph1), hi0 = hi(ph0), hi1 = hi(ph1);
        for (int r = 0; r < HEAD_ROWS; ++r) {
            const float th0 = row_lat(r), th1 = row_lat(r + 1);
            if (th1 <= std::min(lo0, lo1) || th0 >= std::max(hi0, hi1)) continue;
            auto uv = [&](float th, float ph) {
                return Vector2((ph / (2.0f * PI) + 0.5f) * uv_scale.x, (0.5f - th / PI) * uv_scale.y);
            };
            auto corner = [&](float th, float ph, float l, float u) {
                const float t = std::clamp(th, l, std::max(l, u));
                return out.vertex(st, head_point(h, t, ph, inflate), uv(t, ph), skin);
            };
            const uint32_t a = corner(th0, ph0, lo0, hi0), b = corner(th0, ph1, lo1, hi1);
            const uint32_t cc = corner(th1, ph1, lo1, hi1), d = corner(th1, ph0, lo0, hi0);
            Builder::triangle(st, a, b, cc, h.centre);
            Builder::triangle(st, a, cc, d, h.centre);
        }
    }
}

// ---- Face skinning (named-joint family: jaw, mouth corners and lids have bones) ----

// The mouth's slit: one line of the face grid, cut open across the mouth so the jaw can part the
// lips. The lower edge's copies carry a tiny texture offset so they are not welded to the upper's.
constexpr float MOUTH_HALF_LON = 0.4f;  // rad either side of the middle
constexpr float LOWER_LIP_DV = 0.0005f;
float slit_lat() { return engine::lerp(-PI / 2 + PI * 6.0f / 22.0f, -PI / 2 + PI * 7.0f / 22.0f, 0.5f); }
float face_v(float th) { return (0.62f - th) / 1.87f; }

// 1 inside the face, falling to 0 at its edge, where it meets the head of the body mesh: a shape
// or the jaw may move the face only where the seam stays shut. q is on a 1.75 m body.
float face_edge_fade(const Vector3& q) {
    const Vector3 rel = (q - Vector3(0.0f, 1.635f, 0.012f)) / Vector3(0.076f, 0.106f, 0.092f);
    const float th = std::asin(std::clamp(rel.y, -1.0f, 1.0f));
    const float narrow = th < 0.0f ? 1.0f - 0.28f * std::pow(-std::sin(th), 1.6f) : 1.0f;  // as the jaw is shaped
    const float ph = std::atan2(rel.x / narrow, rel.z);
    return engine::smoothstep(1.15f, 0.85f, std::abs(ph)) * engine::smoothstep(-1.25f, -1.05f, th) *
           engine::smoothstep(0.62f, 0.45f, th);
}

float jaw_mask(const Vector3& q, Lip lip = Lip::None) {
    if (lip == Lip::Upper) return 0.0f;
    if (lip == Lip::Lower) return 1.0f;
    return engine::smoothstep(1.574f, 1.552f, q.y) * face_edge_fade(q);
}
float upper_lid_mask(const Vector3& q, float sx) {
    return gauss2(q, sx * 0.033f, 1.651f, 0.013f, 0.007f) * engine::smoothstep(1.641f, 1.647f, q.y);
}

struct FaceSkin {
    const Rig& rig;
    int head, jaw, corner[2], blink[2];
    float k;

    void weigh(const Vector3& p, Lip lip, std::array<uint16_t, 4>& bones, engine::Vector4& w) const {
        const Vector3 q = p / k;
        std::vector<std::pair<float, int>> list;
        float rest = 1.0f;
        auto take = [&](int bone, float share) {
            share = std::min(share, rest);
            if (bone < 0 || share < 0.01f) return;
            list.push_back({share, bone});
            rest -= share;
        };
        for (int s = 0; s < 2; ++s) take(corner[s], 0.85f * gauss2(q, (s == 0 ? 1.0f : -1.0f) * 0.024f, 1.566f, 0.012f, 0.01f));
        for (int s = 0; s < 2; ++s) take(blink[s], upper_lid_mask(q, s == 0 ? 1.0f : -1.0f));
        take(jaw, jaw_mask(q, lip));
        take(head, rest);
        bones = {0, 0, 0, 0};
        w = engine::Vector4(0.0f);
        for (size_t i = 0; i < list.size() && i < 4; ++i) bones[i] = uint16_t(list[i].second), w[int(i)] = list[i].first;
        w /= (w.x + w.y + w.z + w.w);
    }
};

// ---- Body parts ----

struct Parts : Limbs {
    const Rig& rig;
    const Look& look;
    float k;

    Parts(const Rig& r, const Look& l) : Limbs(r), rig(r), look(l), k(r.body.height / 1.75f) {}
};

Skinner torso_skinner(const Parts& P) {
    Skinner skin;
    const Rig& rig = P.rig;
    skin.add(rig, P.pelvis, 0.14f * P.k);
    skin.add(rig, P.spine1, 0.13f * P.k);
    skin.add(rig, P.spine2, 0.13f * P.k);
    skin.add(rig, P.neck, 0.035f * P.k);
    skin.add(rig, P.head, 0.04f * P.k);
    for (int s = 0; s < 2; ++s) {
        skin.add(rig, P.ua[s], 0.03f * P.k);
        skin.add(rig, P.th[s], 0.03f * P.k);
    }
    return skin;
}

void build_torso(Builder& out, const Parts& P) {
    const Skinner skin = torso_skinner(P);
    // Height, half width, half depth, depth offset (all for a 1.75 m body).
    struct Station { float y, rx, rz, z; };
    const float g = P.look.girth, hp = P.look.hips, ch = P.look.chest, nk = P.look.head.neck;
    const float w = P.look.waist, b = P.look.belly;  // a belly deepens the front of the waist
    const Station st[] = {
        {0.87f, 0.09f * hp, 0.055f, -0.02f},      {0.91f, 0.16f * hp, 0.092f, -0.01f},  // the seat, inside the thighs
        {0.98f, 0.165f * hp, 0.105f + 0.008f * b, -0.008f + 0.006f * b},
        {1.06f, 0.148f * g * w, 0.096f + 0.024f * b, -0.01f + 0.016f * b},
        {1.16f, 0.152f * g * w, 0.102f * ch + 0.018f * b, -0.005f + 0.012f * b}, {1.26f, 0.165f * g, 0.115f * ch, 0.0f},
        {1.34f, 0.172f * g, 0.112f * ch, -0.01f}, {1.4f, 0.172f * g, 0.096f, -0.022f},
        {1.43f, 0.162f * g, 0.084f, -0.025f},     {1.452f, 0.118f * g, 0.07f, -0.026f},  // the trapezius' slope
        {1.468f, 0.06f * nk, 0.056f * nk, -0.022f}, {1.5f, 0.052f * nk, 0.052f * nk, -0.015f},  // the neck leans forward
        {1.535f, 0.049f * nk, 0.05f * nk, -0.009f}, {1.57f, 0.042f, 0.042f, -0.012f},          // inside the head
    };
    std::vector<Ring> rings;
    for (const Station& s : st) {
        std::string m = s.y < P.look.top_hem ? P.look.bottoms.name : P.look.top.name;
        if (s.y >= 1.44f && (s.y >= 1.46f || P.look.sleeve <= 0.0f)) m = P.look.skin.name;
        rings.push_back({Vector3(0.0f, s.y, s.z) * P.k, s.rx * P.k, s.rz * P.k, m});
    }
    loft(out, rings, Vector3(1, 0, 0), 16, skin, true, false);
}

void build_leg(Builder& out, const Parts& P, int s) {
    const Rig& rig = P.rig;
    Skinner skin;
    skin.add(rig, P.pelvis, 0.1f * P.k);
    skin.add(rig, P.th[s], 0.07f * P.k);
    skin.add(rig, P.ca[s], 0.05f * P.k);
    skin.add(rig, P.ft[s], 0.03f * P.k);
    const Vector3 hip = rig.rest(P.th[s]), knee = rig.rest(P.ca[s]), ankle = rig.rest(P.ft[s]);
    struct Station { float t, r; };  // t: 0 hip, 1 knee, 2 ankle
    const float hp = P.look.hips, lm = P.look.limbs;
    const Station st[] = {{-0.1f, 0.07f * hp}, {0.15f, 0.086f * hp * lm}, {0.5f, 0.072f * lm}, {0.85f, 0.058f * lm},
                          {1.0f, 0.054f * lm}, {1.25f, 0.058f * lm},      {1.5f, 0.05f * lm},  {1.8f, 0.038f},
                          {2.0f, 0.034f},      {2.08f, 0.032f}};
    std::vector<Ring> rings;
    for (const Station& e : st) {
        const Vector3 c = e.t <= 1.0f ? glm::mix(hip, knee, e.t) : glm::mix(knee, ankle, e.t - 1.0f);
        const bool covered = e.t * 0.5f < P.look.legs;
        const std::string& m = covered ? P.look.bottoms.name : P.look.skin.name;
        const float r = e.r * P.k * (covered ? 1.06f : 1.0f);
        rings.push_back({c, r, r * 1.05f, m});
    }
    loft(out, rings, Vector3(1, 0, 0), 12, skin, false, false);

    // The foot, lofted from the heel to the toe tip.
    Skinner fs;
    fs.add(rig, P.ca[s], 0.03f * P.k);
    fs.add(rig, P.ft[s], 0.035f * P.k);
    fs.add(rig, P.toe[s], 0.02f * P.k);
    const float x = ankle.x;
    const std::string& fm = P.look.barefoot ? P.look.skin.name : P.look.shoes.name;
    const float shoe = P.look.barefoot ? 1.0f : 1.12f;
    struct FootStation { float z, y, rx, ry; };
    const FootStation fst[] = {{-0.06f, 0.05f, 0.035f, 0.04f}, {-0.01f, 0.062f, 0.042f, 0.058f},
                               {0.06f, 0.045f, 0.047f, 0.04f}, {0.125f, 0.03f, 0.046f, 0.026f},
                               {0.185f, 0.022f, 0.034f, 0.018f}, {0.205f, 0.02f, 0.016f, 0.01f}};
    std::vector<Ring> frings;
    for (const FootStation& f : fst)
        frings.push_back({Vector3(x, std::max(f.y * P.k, f.ry * P.k * shoe), f.z * P.k), f.rx * P.k * shoe,
                          f.ry * P.k * shoe, fm});
    loft(out, frings, Vector3(1, 0, 0), 10, fs, true, true);
}

void build_arm(Builder& out, const Parts& P, int s) {
    const Rig& rig = P.rig;
    Skinner skin;
    skin.add(rig, P.spine2, 0.09f * P.k);
    skin.add(rig, P.ua[s], 0.04f * P.k);
    skin.add(rig, P.fa[s], 0.035f * P.k);
    skin.add(rig, P.hand[s], 0.015f * P.k);
    const Vector3 sh = rig.rest(P.ua[s]), el = rig.rest(P.fa[s]), wr = rig.rest(P.hand[s]);
    struct Station { float t, rx, ry; };
    const float g = P.look.girth * P.look.limbs, lm = P.look.limbs;
    // The arm starts in a dome sunk into the torso, so a bare shoulder shows a rounded deltoid
    // and no cut end.
    const Station st[] = {{-0.13f, 0.018f, 0.014f}, {-0.09f, 0.036f * g, 0.028f * g}, {-0.03f, 0.047f * g, 0.04f * g},
                          {0.2f, 0.049f * g, 0.045f * g}, {0.7f, 0.043f * lm, 0.041f * lm},
                          {1.0f, 0.039f * lm, 0.038f * lm}, {1.3f, 0.042f * lm, 0.038f * lm}, {1.75f, 0.033f, 0.027f},
                          {2.0f, 0.028f, 0.02f}};
    std::vector<Ring> rings;
    for (const Station& e : st) {
        const Vector3 c = e.t <= 1.0f ? glm::mix(sh, el, e.t) : glm::mix(el, wr, e.t - 1.0f);
        const bool covered = P.look.sleeve > 0.0f && e.t * 0.5f < P.look.sleeve - 0.001f;
        // A sleeve stands off the arm, but not over the dome inside the torso (it would puff the shoulder).
        const float cloth = covered ? engine::lerp(1.0f, 1.08f, std::clamp(e.t / 0.2f, 0.0f, 1.0f)) : 1.0f;
        rings.push_back({c, e.rx * P.k * cloth, e.ry * P.k * cloth, covered ? P.look.top.name : P.look.skin.name});
    }
    loft(out, rings, Vector3(0, 0, 1), 10, skin, true, false);  // a rounded shoulder

    // Palm from the wrist to the knuckles, flattened across the hand.
    Skinner hs;
    hs.add(rig, P.fa[s], 0.015f * P.k);
    hs.add(rig, P.hand[s], 0.03f * P.k);
    const Vector3 knuckles = rig.end(P.hand[s]);
    const float h = P.k * rig.body.hand_scale;
    const std::string& skin_m = P.look.skin.name;
    // A palm with thickness: fuller at the heel of the hand, thinning to the knuckles.
    std::vector<Ring> palm = {{wr + (knuckles - wr) * -0.05f, 0.025f * h, 0.017f * h, skin_m},
                              {glm::mix(wr, knuckles, 0.4f), 0.043f * h, 0.022f * h, skin_m},
                              {knuckles + Vector3(0, 0, -0.004f) * h, 0.044f * h, 0.017f * h, skin_m},
                              {knuckles + (knuckles - wr) * 0.12f + Vector3(0, 0, -0.004f) * h, 0.038f * h, 0.013f * h, skin_m}};
    loft(out, palm, Vector3(0, 0, 1), 8, hs, false, true);

    // Fingers: thin tubes through their joints to the tip.
    // Finger radii (thumb first): thick enough to read as fingers, not tines.
    const float fr[5] = {0.0135f, 0.0114f, 0.0118f, 0.011f, 0.0096f};
    const float side_x = s == 0 ? 1.0f : -1.0f;  // the back of the hand faces away from the body
    for (int f = 0; f < 5; ++f) {
        Skinner fsk;
        fsk.add(rig, P.hand[s], 0.012f * P.k);
        std::vector<Ring> rr;
        int last = -1;
        for (int j = 0; j < rig.finger_joints(); ++j) {
            const int b = rig.find(Role::Finger, s, f, j);
            if (b < 0) continue;
            if (j < 3) fsk.add(rig, b, 0.004f * P.k);
            float taper = 1.0f - 0.1f * float(j);
            // The thumb's first bone lies in the ball of the thumb: thick where it leaves the palm.
            if (f == 0 && j == 0) taper = 1.9f;
            if (f == 0 && j == 1) taper = 1.2f;
            rr.push_back({rig.rest(b), fr[f] * h * taper, fr[f] * h * taper * 0.85f, skin_m});
            last = b;
        }
        if (last < 0) continue;
        if (rig.family == Family::Bip01) rr.push_back({rig.end(last), fr[f] * h * 0.6f, fr[f] * h * 0.55f, skin_m});
        // Start inside the palm so the finger meets it without a gap.
        const Vector3 back = rr[0].centre - engine::safe_normalize(rr[1].centre - rr[0].centre) * (0.012f * h);
        rr.insert(rr.begin(), Ring{back, rr[0].rx, rr[0].ry, skin_m});
        loft(out, rr, Vector3(0, 0, 1), 8, fsk, false, true);
        engine::SphereParams kp;
        kp.radius = 0.5f;
        kp.height = 1.0f;
        kp.radial_segments = 10;
        kp.rings = 6;
        if (f == 0) continue;
        // A knuckle on the back of the hand where the finger leaves the palm, low and broad.
        engine::Basis kb(1.0f);
        kb[0][0] = fr[f] * h * 0.9f, kb[1][1] = fr[f] * h * 1.9f, kb[2][2] = fr[f] * h * 2.1f;
        add_arrays(out, skin_m, engine::build_primitive(kp),
                   engine::Transform3D(kb, rr[1].centre + Vector3(side_x * 0.0065f * h, 0.0f, 0.0f)), hs);
    }
}

void build_head(Builder& body, Builder& face, const Parts& P) {
    const Rig& rig = P.rig;
    const HeadShape h = head_shape(rig, P.look.head);
    Skinner hs;
    hs.add(rig, P.neck, 0.03f * P.k);
    hs.add(rig, P.head, 0.07f * P.k);
    head_grid(body, P.look.skin.name, h, 1.0f, hs, [](float th, float ph) { return !in_face(th, ph); });

    // The face: the same grid's front, skinned to the head (and to the jaw, corners and lids when
    // the rig has them).
    FaceSkin fsk{rig,
                 P.head,
                 rig.find(Role::Jaw),
                 {rig.find(Role::Corner, 0), rig.find(Role::Corner, 1)},
                 {rig.find(Role::Blink, 0), rig.find(Role::Blink, 1)},
                 P.k};
    SurfaceTool& st = face.tool(P.look.face.name);
    const float slit = slit_lat();
    auto vert = [&](float th, float ph, Lip lip) {
        const Vector3 p = head_point(h, th, ph);
        std::array<uint16_t, 4> b;
        engine::Vector4 w;
        fsk.weigh(p, lip, b, w);
        // Face texture: the front of the head seen straight on.
        st.set_uv(Vector2(0.5f + ph / 2.4f, face_v(th) + (lip == Lip::Lower ? LOWER_LIP_DV : 0.0f)));
        st.set_bones(b);
        st.set_weights(w);
        st.add_vertex(p);
        return uint32_t(st.vertex_count() - 1);
    };
    for (int r = 0; r < HEAD_ROWS; ++r)
        for (int c = 0; c < HEAD_COLS; ++c) {
            const float th0 = row_lat(r), th1 = row_lat(r + 1), ph0 = col_lon(c), ph1 = col_lon(c + 1);
            if (!in_face(0.5f * (th0 + th1), 0.5f * (ph0 + ph1))) continue;
            // Split the face quads finer so the shapes have vertices to move.
            constexpr int SUB = 4;
            for (int i = 0; i < SUB; ++i)
                for (int j = 0; j < SUB; ++j) {
                    const float ta = engine::lerp(th0, th1, float(i) / SUB), tb = engine::lerp(th0, th1, float(i + 1) / SUB);
                    const float pa = engine::lerp(ph0, ph1, float(j) / SUB), pb = engine::lerp(ph0, ph1, float(j + 1) / SUB);
                    // Corners on the slit inside the mouth belong to the lip of this quad's side.
                    auto lip = [&](float th, float ph) {
                        if (std::abs(th - slit) > 1e-5f || std::abs(ph) >= MOUTH_HALF_LON - 1e-4f) return Lip::None;
                        return th == ta ? Lip::Upper : Lip::Lower;
                    };
                    const uint32_t a = vert(ta, pa, lip(ta, pa)), b = vert(ta, pb, lip(ta, pb));
                    const uint32_t cc = vert(tb, pb, lip(tb, pb)), d = vert(tb, pa, lip(tb, pa));
                    Builder::triangle(st, a, b, cc, h.centre);
                    Builder::triangle(st, a, cc, d, h.centre);
                }
        }

    // The mouth's inside: a dark shell behind the lips, seen when the slit opens.
    head_grid(body, P.look.mouth.name, h, 0.96f, hs, [&](float th, float ph) {
        return std::abs(ph) < 1.6f && th > slit - 0.5f && th < slit + 0.45f;
    });

    // Eyes: small balls on the eye bones, the iris painted at the front.
    for (int s = 0; s < 2; ++s) {
        if (P.eye[s] < 0) continue;
        engine::SphereParams sp;
        sp.radius = 0.0125f * P.k;
        sp.height = 0.025f * P.k;
        sp.radial_segments = 12;
        sp.rings = 8;
        engine::SurfaceArrays a = engine::build_primitive(sp);
        for (size_t i = 0; i < a.positions.size(); ++i)  // front view mapping: the iris sits at the centre
            a.uvs[i] = Vector2(0.5f + a.positions[i].x / (2.0f * sp.radius), 0.5f - a.positions[i].y / (2.0f * sp.radius));
        const Vector3 c = rig.rest(P.eye[s]) + Vector3(0.0f, 0.0f, 0.004f * P.k);
        add_arrays(body, P.look.eyes.name, a, engine::Transform3D(engine::Basis(1.0f), c), Skinner::single(P.eye[s]));
    }

    // Ears: a thin shell on each side from the brow's height down to the nose's base, set behind
    // the head's middle, facing out and a little forward so its back edge stands off the skull,
    // with a rolled rim round the top and back, a lobe below and the tragus in front.
    const float ear = P.look.head.ears;
    for (int s = 0; s < 2; ++s) {
        const float side = s == 0 ? 1.0f : -1.0f;
        const Vector3 n = engine::safe_normalize(Vector3(side, 0.0f, 0.3f));          // out of the ear
        const Vector3 u = engine::safe_normalize(Vector3(0.0f, 1.0f, -0.22f));        // up, leaning back
        const Vector3 fwd = engine::safe_normalize(glm::cross(n, u)) * side;          // forward in its plane
        const Vector3 on_head = head_point(h, 0.0f, side * (PI * 0.5f + 0.16f));
        const Vector3 c = Vector3(on_head.x + side * 0.004f * P.k, 1.633f * P.k, on_head.z);
        engine::SphereParams sp;
        sp.radius = 0.5f;
        sp.height = 1.0f;
        sp.radial_segments = 14;
        sp.rings = 8;
        const engine::SurfaceArrays shell = engine::build_primitive(sp);
        auto blob = [&](const Vector3& at, float thick, float tall, float wide) {
            engine::Basis b;
            b[0] = n * (thick * P.k), b[1] = u * (tall * P.k), b[2] = fwd * (wide * P.k);
            add_arrays(body, P.look.skin.name, shell, engine::Transform3D(b, at), hs);
        };
        const float H = 0.06f * ear, W = 0.034f * ear;
        blob(c, 0.008f, H, W);                                                                      // the shell
        blob(c - u * (0.024f * ear * P.k) + n * (0.001f * P.k), 0.011f, 0.02f * ear, 0.019f * ear);  // the lobe
        blob(c + fwd * (0.013f * ear * P.k) - u * (0.004f * P.k) - n * (0.001f * P.k), 0.008f, 0.012f, 0.008f);  // tragus
        std::vector<Ring> rim;
        for (int i = 0; i <= 10; ++i) {
            const float a = engine::lerp(1.2f, 4.5f, float(i) / 10.0f);  // from the front of the top, over and down the back
            const Vector3 at = c + (u * (0.46f * H * std::sin(a)) + fwd * (0.44f * W * std::cos(a))) * P.k + n * (0.0032f * P.k);
            const float r = 0.0034f * ear * P.k * (i == 0 || i == 10 ? 0.5f : 1.0f);
            rim.push_back({at, r, r * 1.2f, P.look.skin.name});
        }
        loft(body, rim, n, 6, hs, true, true);
    }
}

void build_hair(Builder& out, const Parts& P) {
    const Rig& rig = P.rig;
    const HeadShape h = head_shape(rig, P.look.head);
    const Skinner hs = Skinner::single(P.head);
    const Look& L = P.look;
    const std::string& hair = L.hair.name;
    if (L.beanie && !L.extras.empty()) {
        // Hair shows only below the hat's edge; the hat covers the crown.
        head_band(
            out, hair, h, 1.05f, hs, [](float ph) { return hairline(ph, 0.5f, -0.6f); },
            [](float ph) { return hairline(ph, 0.42f, 0.05f); }, [](float ph) { return std::abs(ph) > 0.7f; });
        head_band(
            out, L.extras[0].name, h, 1.13f, hs, [](float ph) { return hairline(ph, 0.38f, 0.0f); },
            [](float) { return PI / 2; }, [](float) { return true; }, {3.0f, 2.0f});
        return;
    }
    const float front = L.hair_style == HairStyle::Cropped ? 0.5f : 0.45f;
    const float back = L.hair_style == HairStyle::Long ? -0.75f : -0.55f;
    head_band(
        out, hair, h, 1.07f, hs, [&](float ph) { return hairline(ph, front, back); }, [](float) { return PI / 2; },
        [](float) { return true; }, {2.0f, 0.5f});
    if (L.hair_style == HairStyle::Bun) {
        engine::SphereParams sp;
        sp.radius = 0.042f * P.k;
        sp.height = 0.075f * P.k;
        sp.radial_segments = 10;
        sp.rings = 6;
        const Vector3 c = h.centre + Vector3(0.0f, 0.05f, -0.1f) * P.k;
        add_arrays(out, hair, engine::build_primitive(sp), engine::Transform3D(engine::Basis(1.0f), c), hs);
    }
    if (L.hair_style == HairStyle::Long || L.hair.cards) {
        // Cards rooted near the crown, all round the head. Each lies on the skull just over the
        // scalp shell down to a little past the shell's edge, so its ragged alpha tip softens the
        // hairline; long hair then falls straight from there. Over the forehead they stop short
        // of the hairline (a fringe would hide the brows) and lie a little higher, for volume.
        SurfaceTool& st = out.tool(hair);
        const bool long_hair = L.hair_style == HairStyle::Long;
        const bool cropped = L.hair_style == HairStyle::Cropped;
        const int count = long_hair ? 18 : (cropped ? 22 : 26);
        Skinner cs;
        cs.add(rig, P.head, 0.06f * P.k);
        cs.add(rig, P.neck, 0.01f * P.k);
        cs.add(rig, P.spine2, 0.01f * P.k);
        for (int i = 0; i < count; ++i) {
            const float reach = long_hair ? 1.95f : PI;  // long cards stop short of the temples
            const float ph = engine::lerp(-reach, reach, (float(i) + 0.5f) / float(count)) + PI;  // from behind, round to the sides
            const float front_share = engine::smoothstep(1.5f, 2.6f, std::abs(ph - PI));  // 1 over the forehead
            const float edge = hairline(ph, front, back);
            const float th0 = long_hair ? 0.95f : (cropped ? 0.9f : 1.0f);
            const float th1 = engine::lerp(edge - (long_hair ? 0.05f : 0.02f), edge + 0.1f, front_share);
            const float hang = long_hair ? 0.24f * P.k : 0.0f;
            const float width = (long_hair ? 0.042f : (cropped ? 0.036f : 0.042f)) * P.k;
            // Neighbours overlap at slightly different heights; a fuller cut stands further off.
            const float lift = (cropped ? 1.08f : 1.095f) + 0.01f * float(i % 3) + 0.012f * front_share;
            constexpr int SKULL = 5, FALL = 3;
            const int rows = SKULL + (long_hair ? FALL : 0);
            std::vector<uint32_t> l(size_t(rows) + 1), r(size_t(rows) + 1);
            for (int k = 0; k <= rows; ++k) {
                Vector3 c, across;
                if (k <= SKULL) {
                    const float th = engine::lerp(th0, th1, float(k) / SKULL);
                    // Short cards tuck their tips in to the scalp, so none stands off as a bristle.
                    const float at = long_hair ? lift : engine::lerp(lift, 1.072f, float(k) / SKULL);
                    c = head_point(h, th, ph, at);
                    const Vector3 down = head_point(h, th - 0.05f, ph, at) - head_point(h, th + 0.05f, ph, at);
                    const Vector3 normal = engine::safe_normalize(c - h.centre);
                    across = engine::safe_normalize(glm::cross(down, normal));
                } else {
                    const Vector3 base = head_point(h, th1, ph, lift);
                    const Vector3 out_dir = engine::safe_normalize(Vector3(base.x - h.centre.x, 0.0f, base.z - h.centre.z));
                    const float t = float(k - SKULL) / FALL;
                    c = base + out_dir * (0.012f * P.k * t) + Vector3(0, -1, 0) * (hang * t);
                    across = glm::cross(Vector3(0, 1, 0), out_dir);
                }
                const float t = float(k) / float(rows);
                const float half = width * (0.8f + 0.2f * std::sin(t * PI)) * (1.0f - 0.3f * t);
                l[size_t(k)] = out.vertex(st, c - across * half, {0.0f, t}, cs);
                r[size_t(k)] = out.vertex(st, c + across * half, {1.0f, t}, cs);
            }
            for (int k = 0; k < rows; ++k) {
                st.add_triangle(l[size_t(k)], l[size_t(k) + 1], r[size_t(k) + 1]);
                st.add_triangle(l[size_t(k)], r[size_t(k) + 1], r[size_t(k)]);
            }
        }
    }
}

void build_extras(Builder& out, const Parts& P) {
    const Rig& rig = P.rig;
    const Look& L = P.look;
    if (L.extras.empty()) return;
    const std::string& m = L.extras[0].name;
    if (L.backpack) {
        // A square delivery pack on the back, with a lid. It takes the weights of the back it
        // rests on, so it stays on the back however the spine bends (swimming flat, climbing).
        Skinner s = torso_skinner(P);
        s.back_z = -0.105f * P.k;
        // A box with rounded edges, in rings up its height so it bends with the back.
        auto rounded_box = [&](Vector3 centre, Vector3 size, float round, int rows) {
            SurfaceTool& st = out.tool(m);
            constexpr int PER = 4;  // points per rounded corner
            const float hx = size.x * 0.5f - round, hz = size.z * 0.5f - round;
            auto ring_point = [&](int i, float y, float shrink) {
                const int corner = i / PER;
                const float a = (float(corner) + float(i % PER) / float(PER - 1)) * PI * 0.5f;
                const float sx = corner == 0 || corner == 3 ? 1.0f : -1.0f, sz = corner < 2 ? 1.0f : -1.0f;
                const float r = round * shrink;
                return centre + Vector3(sx * (hx * shrink) + r * std::cos(a), y, sz * (hz * shrink) + r * std::sin(a));
            };
            std::vector<std::vector<uint32_t>> ring(size_t(rows) + 3);
            for (int k = 0; k <= rows + 2; ++k) {
                // rows + 1 rings up the sides, then one ring pulled in at each end for a soft lid edge
                const bool end = k == 0 || k == rows + 2;
                const float t = end ? (k == 0 ? 0.0f : 1.0f) : float(k - 1) / float(rows);
                const float y = engine::lerp(-size.y * 0.5f + (end ? 0.0f : round * 0.4f), size.y * 0.5f - (end ? 0.0f : round * 0.4f), t);
                for (int i = 0; i < 4 * PER; ++i) {
                    const Vector3 q = ring_point(i, y, end ? 0.8f : 1.0f);
                    ring[size_t(k)].push_back(out.vertex(st, q * P.k, {float(i) / (4 * PER), t}, s));
                }
            }
            const Vector3 inside = centre * P.k;
            for (int k = 0; k <= rows + 1; ++k)
                for (int i = 0; i < 4 * PER; ++i) {
                    const int j = (i + 1) % (4 * PER);
                    Builder::triangle(st, ring[size_t(k)][size_t(i)], ring[size_t(k + 1)][size_t(i)], ring[size_t(k + 1)][size_t(j)], inside);
                    Builder::triangle(st, ring[size_t(k)][size_t(i)], ring[size_t(k + 1)][size_t(j)], ring[size_t(k)][size_t(j)], inside);
                }
            for (int e : {0, rows + 2}) {  // flat ends
                const uint32_t c = out.vertex(st, (centre + Vector3(0.0f, e == 0 ? -size.y * 0.5f : size.y * 0.5f, 0.0f)) * P.k, {0.5f, 0.5f}, s);
                for (int i = 0; i < 4 * PER; ++i)
                    Builder::triangle(st, c, ring[size_t(e)][size_t(i)], ring[size_t(e)][size_t((i + 1) % (4 * PER))], inside);
            }
        };
        rounded_box(Vector3(0.0f, 1.235f, -0.19f), Vector3(0.34f, 0.39f, 0.16f), 0.03f, 6);
        rounded_box(Vector3(0.0f, 1.445f, -0.19f), Vector3(0.355f, 0.045f, 0.175f), 0.02f, 1);  // the lid
        // Straps from the lid over the shoulders and down the chest, lying on the body.
        const Skinner body_skin = torso_skinner(P);
        struct Point { float y, z; };
        const Point path[] = {{1.425f, -0.118f}, {1.452f, -0.075f}, {1.466f, -0.03f}, {1.46f, 0.01f},
                              {1.44f, 0.05f},    {1.40f, 0.074f},   {1.34f, 0.1f},    {1.26f, 0.11f},
                              {1.19f, 0.104f}};
        for (int side = 0; side < 2; ++side) {
            const float x = (side == 0 ? 1.0f : -1.0f) * 0.09f * P.look.girth;
            std::vector<Ring> strap;
            for (const Point& q : path) strap.push_back({Vector3(x, q.y, q.z) * P.k, 0.02f * P.k, 0.0045f * P.k, m});
            loft(out, strap, Vector3(1, 0, 0), 8, body_skin, true, true);
        }
    }
    if (L.fins) {
        for (int side = 0; side < 2; ++side) {
            Skinner s;
            s.add(rig, P.ft[side], 0.02f * P.k);
            s.add(rig, P.toe[side], 0.03f * P.k);
            const Vector3 toe = rig.rest(P.toe[side]);
            // The foot pocket: a rubber shell over the front of the foot, skinned as the foot is, so
            // the fin is worn and not a blade lying apart from the toes.
            Skinner fs;
            fs.add(rig, P.ca[side], 0.03f * P.k);
            fs.add(rig, P.ft[side], 0.035f * P.k);
            fs.add(rig, P.toe[side], 0.02f * P.k);
            struct Station { float z, y, rx, ry; };
            const Station pocket[] = {{0.0f, 0.052f, 0.046f, 0.052f}, {0.06f, 0.045f, 0.053f, 0.045f},
                                      {0.125f, 0.031f, 0.052f, 0.031f}, {0.19f, 0.024f, 0.042f, 0.022f},
                                      {0.215f, 0.02f, 0.02f, 0.012f}};
            std::vector<Ring> pr;
            for (const Station& st : pocket)
                pr.push_back({Vector3(toe.x, st.y * P.k, st.z * P.k), st.rx * P.k, st.ry * P.k, m});
            loft(out, pr, Vector3(1, 0, 0), 10, fs, false, true);
            // A blade from under the foot's ball out past the toes, widening and thinning.
            const float z0 = toe.z - 0.08f * P.k, z1 = toe.z + 0.34f * P.k;
            const float y = 0.012f * P.k;
            std::vector<Ring> rr;
            for (int i = 0; i <= 4; ++i) {
                const float t = float(i) / 4.0f;
                rr.push_back({Vector3(toe.x, y + 0.006f * (1.0f - t) * P.k, engine::lerp(z0, z1, t)),
                              engine::lerp(0.05f, 0.1f, t) * P.k, engine::lerp(0.012f, 0.004f, t) * P.k, m});
            }
            loft(out, rr, Vector3(1, 0, 0), 8, s, true, true);
        }
    }
}

}  // namespace

Vector3 face_shape_delta(const Rig& rig, const std::string& shape, const Vector3& p, Lip lip) {
    const float k = rig.body.height / 1.75f;
    const Vector3 q = p / k;
    if (q.z < -0.02f) return Vector3(0.0f);
    std::string base = shape;
    float sx = 0.0f;  // +1 the character's left (+x), −1 the right, 0 both
    if (base.ends_with("Left")) base.resize(base.size() - 4), sx = 1.0f;
    else if (base.ends_with("Right")) base.resize(base.size() - 5), sx = -1.0f;
    // The side mask keeps a paired shape on its own half, fading across the middle.
    const float side = sx == 0.0f ? 1.0f : engine::smoothstep(-0.006f, 0.006f, q.x * sx);
    const float ex = sx * 0.033f, cx = sx * 0.024f;
    Vector3 d(0.0f);
    if (base == "EyeBlink") {
        d = Vector3(0.0f, -0.011f, 0.005f) * upper_lid_mask(q, sx) + Vector3(0, 0.002f, 0.001f) * gauss2(q, ex, 1.637f, 0.012f, 0.004f);
    } else if (base == "EyeSquint") {
        d = Vector3(0.0f, 0.004f, 0.002f) * gauss2(q, ex, 1.636f, 0.013f, 0.005f) +
            Vector3(0.0f, -0.002f, 0.0f) * upper_lid_mask(q, sx);
    } else if (base == "CheekSquint") {
        d = Vector3(0.0f, 0.005f, 0.003f) * gauss2(q, sx * 0.04f, 1.612f, 0.02f, 0.014f);
    } else if (base == "EyeWide") {
        d = Vector3(0.0f, 0.004f, 0.0f) * upper_lid_mask(q, sx);
    } else if (base == "BrowDown") {
        d = Vector3(-sx * 0.002f, -0.005f, 0.001f) * gauss2(q, sx * 0.028f, 1.668f, 0.02f, 0.008f);
    } else if (base == "BrowOuterUp") {
        d = Vector3(0.0f, 0.006f, 0.0f) * gauss2(q, sx * 0.046f, 1.668f, 0.014f, 0.009f);
    } else if (base == "BrowInnerUp") {
        d = Vector3(0.0f, 0.006f, 0.0f) * (gauss2(q, 0.013f, 1.667f, 0.014f, 0.009f) + gauss2(q, -0.013f, 1.667f, 0.014f, 0.009f));
    } else if (base == "NoseSneer") {
        d = Vector3(0.0f, 0.004f, 0.001f) * gauss2(q, sx * 0.012f, 1.612f, 0.009f, 0.01f);
    } else if (base == "MouthStretch") {
        d = Vector3(sx * 0.006f, -0.002f, -0.002f) * gauss2(q, cx, 1.566f, 0.013f, 0.01f);
    } else if (base == "MouthPress") {
        d = Vector3(0.0f, 0.0015f, 0.0f) * gauss2(q, sx * 0.01f, 1.559f, 0.012f, 0.005f) +
            Vector3(0.0f, -0.0015f, 0.0f) * gauss2(q, sx * 0.01f, 1.574f, 0.012f, 0.005f);
    } else if (base == "MouthFrown") {
        d = Vector3(0.0f, -0.005f, 0.0f) * gauss2(q, cx, 1.564f, 0.012f, 0.01f);
    } else if (base == "MouthLowerDown") {
        d = Vector3(0.0f, -0.005f, 0.001f) * gauss2(q, sx * 0.012f, 1.557f, 0.011f, 0.006f);
    } else if (base == "MouthUpperUp") {
        d = Vector3(0.0f, 0.004f, 0.001f) * gauss2(q, sx * 0.012f, 1.577f, 0.011f, 0.006f);
    } else if (base == "MouthSmile") {
        d = Vector3(sx * 0.004f, 0.006f, -0.002f) * gauss2(q, cx, 1.567f, 0.014f, 0.011f);
    } else if (base == "MouthDimple") {
        d = Vector3(sx * 0.002f, 0.0f, -0.004f) * gauss2(q, sx * 0.032f, 1.566f, 0.01f, 0.01f);
    } else if (base == "JawOpen") {
        const Vector3 pivot(0.0f, 1.585f, 0.012f);
        const Vector3 turned = glm::angleAxis(0.22f, Vector3(1, 0, 0)) * (q - pivot) + pivot;
        d = (turned - q) * jaw_mask(q, lip);
    } else if (base == "MouthClose") {
        d = Vector3(0.0f, 0.006f, 0.0f) * gauss2(q, 0.0f, 1.557f, 0.02f, 0.007f);
    } else if (base == "MouthFunnel") {
        d = Vector3(-q.x * 0.3f, 0.0f, 0.006f) * gauss2(q, 0.0f, 1.567f, 0.016f, 0.012f);
    } else if (base == "MouthRollLower") {
        d = Vector3(0.0f, 0.002f, -0.004f) * gauss2(q, 0.0f, 1.558f, 0.014f, 0.005f);
    } else if (base == "MouthRollUpper") {
        d = Vector3(0.0f, -0.002f, -0.004f) * gauss2(q, 0.0f, 1.576f, 0.014f, 0.005f);
    } else if (base == "CheekPuff") {
        d = Vector3(q.x > 0 ? 0.006f : -0.006f, 0.0f, 0.004f) *
            (gauss2(q, 0.042f, 1.585f, 0.02f, 0.018f) + gauss2(q, -0.042f, 1.585f, 0.02f, 0.018f));
    }
    // Shapes of one lip leave the other lip's edge of the slit alone.
    const bool lower_lip_shape = base == "MouthLowerDown" || base == "MouthRollLower" || base == "MouthClose";
    const bool upper_lip_shape = base == "MouthUpperUp" || base == "MouthRollUpper";
    if ((lower_lip_shape && lip == Lip::Upper) || (upper_lip_shape && lip == Lip::Lower)) return Vector3(0.0f);
    return d * (side * face_edge_fade(q) * k);
}

BodyMeshes build_body(const Rig& rig, const Look& look) {
    const Parts P(rig, look);
    Builder body, face;
    build_torso(body, P);
    for (int s = 0; s < 2; ++s) {
        build_leg(body, P, s);
        build_arm(body, P, s);
    }
    build_head(body, face, P);
    build_hair(body, P);
    build_extras(body, P);

    BodyMeshes out;
    body.commit(out.body);
    face.commit(out.face);
    const engine::SurfaceArrays& fa = out.face.surface_get_arrays(0);
    // Which vertices are the slit's two edges, told apart by their texture offset.
    std::vector<Lip> lips(fa.positions.size(), Lip::None);
    const float v_slit = face_v(slit_lat());
    for (size_t v = 0; v < fa.uvs.size(); ++v) {
        if (std::abs((fa.uvs[v].x - 0.5f) * 2.4f) >= MOUTH_HALF_LON - 1e-4f) continue;
        if (std::abs(fa.uvs[v].y - v_slit) < 1e-6f) lips[v] = Lip::Upper;
        if (std::abs(fa.uvs[v].y - v_slit - LOWER_LIP_DV) < 1e-6f) lips[v] = Lip::Lower;
    }
    for (const std::string& name : game::rig::face_shape_names()) {
        BlendShape bs;
        bs.name = name;
        bs.deltas.reserve(fa.positions.size());
        for (size_t v = 0; v < fa.positions.size(); ++v) bs.deltas.push_back(face_shape_delta(rig, name, fa.positions[v], lips[v]));
        out.shapes.push_back(std::move(bs));
    }
    return out;
}

}  // namespace chargen
