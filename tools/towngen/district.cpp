#include "tools/towngen/district.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/hash.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "tools/common/gltf_writer.h"
#include "tools/towngen/ladders.h"
#include "tools/towngen/surfaces.h"

namespace towngen {

std::vector<Rect2> subtract_holes(const Rect2& base, const std::vector<Rect2>& holes) {
    std::vector<Rect2> clipped;
    for (const Rect2& h : holes) {
        const Rect2 c{std::max(h.u0, base.u0), std::max(h.v0, base.v0), std::min(h.u1, base.u1), std::min(h.v1, base.v1)};
        if (c.u1 > c.u0 && c.v1 > c.v0) clipped.push_back(c);
    }
    std::vector<double> vs = {base.v0, base.v1};
    for (const Rect2& c : clipped) vs.insert(vs.end(), {c.v0, c.v1});
    std::sort(vs.begin(), vs.end());
    vs.erase(std::unique(vs.begin(), vs.end()), vs.end());
    std::vector<Rect2> out;
    for (size_t i = 0; i + 1 < vs.size(); ++i) {
        const double v0 = vs[i], v1 = vs[i + 1], vm = (v0 + v1) * 0.5;
        std::vector<std::pair<double, double>> cuts;
        for (const Rect2& c : clipped)
            if (c.v0 < vm && vm < c.v1) cuts.push_back({c.u0, c.u1});
        std::sort(cuts.begin(), cuts.end());
        double u = base.u0;
        for (const auto& [a, b] : cuts) {
            if (a > u) out.push_back({u, v0, a, v1});
            u = std::max(u, b);
        }
        if (u < base.u1) out.push_back({u, v0, base.u1, v1});
    }
    // Merge a band into the one below when they span the same stretch (fewer boxes and faces).
    std::vector<Rect2> merged;
    for (const Rect2& r : out) {
        bool joined = false;
        for (Rect2& m : merged)
            if (m.u0 == r.u0 && m.u1 == r.u1 && m.v1 == r.v0) {
                m.v1 = r.v1;
                joined = true;
                break;
            }
        if (!joined) merged.push_back(r);
    }
    return merged;
}

std::vector<Box> roof_collision(const NearRoof& roof, bool enterable) {
    const Rect& r = roof.rect;
    const double h = roof.h;
    std::vector<Box> boxes;
    if (enterable) boxes.push_back({{r.cx(), h - 0.075, r.cz()}, {r.w, 0.35, r.d}});  // slab h-0.25..h+0.1
    else boxes.push_back({{r.cx(), (h + DECK - 2.0) * 0.5, r.cz()}, {r.w, h + DECK + 2.0, r.d}});
    const double py = h + DECK + (PARAPET_TOP - DECK) * 0.5, ph = PARAPET_TOP - DECK;
    boxes.push_back({{r.cx(), py, r.z + PARAPET_T * 0.5}, {r.w, ph, PARAPET_T}});
    boxes.push_back({{r.cx(), py, r.z1() - PARAPET_T * 0.5}, {r.w, ph, PARAPET_T}});
    boxes.push_back({{r.x + PARAPET_T * 0.5, py, r.cz()}, {PARAPET_T, ph, r.d}});
    boxes.push_back({{r.x1() - PARAPET_T * 0.5, py, r.cz()}, {PARAPET_T, ph, r.d}});
    for (const Fixture& f : roof.fixtures) boxes.push_back(f.box);
    return boxes;
}

namespace {

struct WallFrame {
    Vec2 n;
    double plane;      // x of an E/W face, z of an N/S face
    double lo, hi;     // extent along
};

std::array<WallFrame, 4> _frames(const Rect& r) {
    return {{{{0, -1}, r.z, r.x, r.x1()}, {{0, 1}, r.z1(), r.x, r.x1()}, {{-1, 0}, r.x, r.z, r.z1()},
             {{1, 0}, r.x1(), r.z, r.z1()}}};
}

// The openings of one wall as holes in (along, y).
std::vector<Rect2> _wall_holes(const DiveBuilding& b, const WallFrame& f) {
    std::vector<Rect2> holes;
    for (const Opening& o : b.openings) {
        if (o.n.x != f.n.x || o.n.z != f.n.z) continue;
        const double along = f.n.x != 0 ? o.c.z : o.c.x;
        holes.push_back({along - o.w * 0.5, o.c.y - o.hgt * 0.5, along + o.w * 0.5, o.c.y + o.hgt * 0.5});
    }
    return holes;
}

}  // namespace

std::vector<Box> dive_collision(const DiveBuilding& b) {
    std::vector<Box> boxes;
    const double t = DiveBuilding::WALL, top = b.h + DECK;
    for (const WallFrame& f : _frames(b.rect)) {
        // N and S walls run the full width; W and E walls fit between them.
        const bool ns = f.n.z != 0;
        const Rect2 base{ns ? f.lo : f.lo + t, -2.0, ns ? f.hi : f.hi - t, top};
        const double mid = f.plane - (f.n.x + f.n.z) * t * 0.5;
        for (const Rect2& p : subtract_holes(base, _wall_holes(b, f))) {
            const double cu = (p.u0 + p.u1) * 0.5, su = p.u1 - p.u0, cv = (p.v0 + p.v1) * 0.5, sv = p.v1 - p.v0;
            if (ns) boxes.push_back({{cu, cv, mid}, {su, sv, t}});
            else boxes.push_back({{mid, cv, cu}, {t, sv, su}});
        }
    }
    const Rect in = b.rect.grown(-t);
    for (const DiveFloor& fl : b.floors) {
        std::vector<Rect2> holes;
        if (fl.hole.w > 0) holes.push_back({fl.hole.x, fl.hole.z, fl.hole.x1(), fl.hole.z1()});
        for (const Rect2& p : subtract_holes({in.x, in.z, in.x1(), in.z1()}, holes))
            boxes.push_back({{(p.u0 + p.u1) * 0.5, fl.y - DiveBuilding::SLAB * 0.5, (p.v0 + p.v1) * 0.5},
                             {p.u1 - p.u0, DiveBuilding::SLAB, p.v1 - p.v0}});
    }
    return boxes;
}

std::vector<std::vector<int>> building_groups(const Town& town) {
    // Near buildings that are neither singled out nor enterable are drawn in groups by block.
    std::map<int, std::vector<int>> by_block;
    for (int i = 0; i < int(town.near.size()); ++i) {
        const NearRoof& n = town.near[size_t(i)];
        if (!n.btype.empty()) continue;
        switch (n.role) {
            case Role::Plain: by_block[int(std::floor(n.rect.x / 30.0))].push_back(i); break;
            default: break;
        }
    }
    std::vector<std::vector<int>> groups;
    for (auto& [block, members] : by_block) groups.push_back(members);
    return groups;
}

namespace {

using engine::Vector3;

// Far facade materials are named "facade_far_<wall material>".
constexpr const char* FAR_PREFIX = "facade_far_";

struct Palette {
    std::map<std::string, std::shared_ptr<engine::StandardMaterial>> mats;

    std::shared_ptr<engine::StandardMaterial> get(const std::string& name) {
        auto it = mats.find(name);
        if (it != mats.end()) return it->second;
        struct Def {
            const char* name;
            float r, g, b, rough, metal;
        };
        static const Def defs[] = {
            {"brick_red", 0.55f, 0.30f, 0.22f, 0.9f, 0.0f},     {"plaster_ochre", 0.78f, 0.66f, 0.45f, 0.85f, 0.0f},
            {"concrete_grey", 0.55f, 0.56f, 0.56f, 0.9f, 0.0f}, {"stone_sand", 0.70f, 0.65f, 0.55f, 0.9f, 0.0f},
            {"plaster_teal", 0.45f, 0.60f, 0.58f, 0.85f, 0.0f}, {"tile_white", 0.85f, 0.87f, 0.86f, 0.4f, 0.0f},
            {"brick_dark", 0.40f, 0.24f, 0.18f, 0.9f, 0.0f},    {"render_blue", 0.40f, 0.50f, 0.65f, 0.85f, 0.0f},
            {"trim_cream", 0.85f, 0.80f, 0.70f, 0.8f, 0.0f},    {"trim_white", 0.90f, 0.90f, 0.88f, 0.8f, 0.0f},
            {"trim_dark", 0.32f, 0.33f, 0.34f, 0.8f, 0.0f},     {"pharmacy_green", 0.20f, 0.55f, 0.35f, 0.6f, 0.0f},
            {"hardware_orange", 0.85f, 0.45f, 0.15f, 0.6f, 0.0f}, {"glass_dark", 0.30f, 0.36f, 0.42f, 0.08f, 0.55f},
            {"roof_tar", 0.16f, 0.16f, 0.17f, 0.95f, 0.0f},     {"roof_gravel", 0.35f, 0.34f, 0.32f, 1.0f, 0.0f},
            {"coping_stone", 0.62f, 0.61f, 0.58f, 0.85f, 0.0f}, {"metal_fixture", 0.50f, 0.52f, 0.55f, 0.5f, 0.6f},
            {"door_wood", 0.30f, 0.20f, 0.12f, 0.8f, 0.0f},     {"balcony_concrete", 0.60f, 0.60f, 0.58f, 0.9f, 0.0f},
            {"railing_iron", 0.15f, 0.15f, 0.16f, 0.5f, 0.7f},  {"slab_concrete", 0.50f, 0.50f, 0.48f, 0.95f, 0.0f},
            {"interior_plaster", 0.70f, 0.68f, 0.62f, 0.9f, 0.0f}, {"curtain_fabric", 1.0f, 1.0f, 1.0f, 0.95f, 0.0f},
        };
        auto m = std::make_shared<engine::StandardMaterial>();
        m->name = name;
        for (const Def& d : defs)
            if (name == d.name) {
                m->albedo_color = {d.r, d.g, d.b, 1.0f};
                m->roughness = d.rough;
                m->metallic = d.metal;
            }
        // Walls, copings and roofs carry their colour in a tiling picture; the far facades are
        // named after the wall material they show.
        const bool far = name.rfind(FAR_PREFIX, 0) == 0;
        if (auto t = far ? far_facade_texture(name.substr(std::string(FAR_PREFIX).size())) : surface_texture(name)) {
            m->albedo_texture = t;
            m->albedo_color = {1.0f, 1.0f, 1.0f, 1.0f};
            m->roughness = far ? 0.8f : m->roughness;
        }
        mats[name] = m;
        return m;
    }
};

struct StyleLook {
    const char* wall;
    const char* trim;
};

StyleLook _look(Style s) {
    switch (s) {
        case Style::Brick: return {"brick_red", "trim_cream"};
        case Style::Plaster: return {"plaster_ochre", "trim_white"};
        case Style::Concrete: return {"concrete_grey", "trim_dark"};
        case Style::Stone: return {"stone_sand", "trim_cream"};
        case Style::Apartments: return {"plaster_teal", "trim_white"};
        case Style::Pharmacy: return {"tile_white", "pharmacy_green"};
        case Style::Hardware: return {"brick_dark", "hardware_orange"};
        case Style::Shop: return {"render_blue", "trim_white"};
    }
    return {"brick_red", "trim_cream"};
}

// Accumulates faces per material and commits one surface per material, in first-use order.
class MeshKit {
public:
    explicit MeshKit(Palette& palette) : _palette(palette) {}

    // A quad from four corners in order around it; the winding follows `normal`. `colours`
    // (one per corner, in the same order) shade it; `uvs` replace the world-aligned coordinates.
    void quad(const std::string& mat, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 normal,
              const engine::Color* colours = nullptr, const engine::Vector2* uvs = nullptr) {
        engine::SurfaceArrays& s = _surface(mat);
        std::array<Vector3, 4> p{a, b, c, d};
        std::array<int, 4> order{0, 1, 2, 3};
        if (glm::dot(glm::cross(b - a, c - a), normal) < 0) std::swap(order[1], order[3]);
        const bool coloured = colours || !s.colors.empty();
        if (coloured) s.colors.resize(s.positions.size(), engine::Color(1, 1, 1, 1));  // the surface's earlier faces
        if (colours) _palette.get(mat)->vertex_color_use_as_albedo = true;
        const auto base = uint32_t(s.positions.size());
        for (int k : order) {
            s.positions.push_back(p[size_t(k)]);
            s.normals.push_back(normal);
            if (uvs) s.uvs.push_back(uvs[k]);
            // World-aligned texture coordinates, a quarter per metre, on the face's own plane.
            else if (std::abs(normal.y) > 0.5) s.uvs.push_back({p[size_t(k)].x * 0.25f, p[size_t(k)].z * 0.25f});
            else if (std::abs(normal.x) > 0.5) s.uvs.push_back({p[size_t(k)].z * 0.25f, -p[size_t(k)].y * 0.25f});
            else s.uvs.push_back({p[size_t(k)].x * 0.25f, -p[size_t(k)].y * 0.25f});
            if (coloured) s.colors.push_back(colours ? colours[k] : engine::Color(1, 1, 1, 1));
        }
        s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    // A box whose side faces darken towards its foot (ambient occlusion where it meets the deck).
    void shaded_box(const std::string& mat, const Box& bx, float foot) {
        const Vector3 c(float(bx.c.x), float(bx.c.y), float(bx.c.z));
        const Vector3 h(float(bx.s.x * 0.5), float(bx.s.y * 0.5), float(bx.s.z * 0.5));
        const Vector3 lo = c - h, hi = c + h;
        const engine::Color dark(foot, foot, foot, 1.0f), lit(1, 1, 1, 1);
        const engine::Color side[4] = {dark, dark, lit, lit};
        quad(mat, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {1, 0, 0}, side);
        quad(mat, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {-1, 0, 0}, side);
        const engine::Color top[4] = {lit, lit, lit, lit};
        quad(mat, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 1, 0}, top);
        quad(mat, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 0, 1}, side);
        quad(mat, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {0, 0, -1}, side);
    }

    // A wall face from v0 up to v1 on a building whose walls end at `top`, cut at the heights
    // where its shading changes (the flood's stain band, the tide marks, the grime under the
    // cornice) and shaded by height through its vertex colours. With `storey` above 0 the face
    // shows the far facade's window grid, its bays on the town's column grid.
    void stained_wall(const std::string& mat, const WallFrame& f, double u0, double v0, double u1, double v1, double top,
                      double storey = 0.0) {
        std::vector<double> cuts = {v0};
        for (double y : wall_shade_breaks(top))
            if (y > v0 + 1e-3 && y < v1 - 1e-3) cuts.push_back(y);
        cuts.push_back(v1);
        const double p = f.plane;
        auto at = [&](double u, double v) {
            return f.n.x != 0 ? Vector3(float(p), float(v), float(u)) : Vector3(float(u), float(v), float(p));
        };
        auto uv = [&](double u, double v) {
            return engine::Vector2(float(u / (FAR_BAY * FAR_FACADE_BAYS)), float(-v / (storey * FAR_FACADE_STOREYS)));
        };
        const Vector3 n(float(f.n.x), 0.0f, float(f.n.z));
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            const engine::Color lo = wall_shade(cuts[i], top), hi = wall_shade(cuts[i + 1], top);
            const engine::Color cs[4] = {lo, lo, hi, hi};
            const engine::Vector2 uvs[4] = {uv(u0, cuts[i]), uv(u1, cuts[i]), uv(u1, cuts[i + 1]), uv(u0, cuts[i + 1])};
            quad(mat, at(u0, cuts[i]), at(u1, cuts[i]), at(u1, cuts[i + 1]), at(u0, cuts[i + 1]), n, cs,
                 storey > 0.0 ? uvs : nullptr);
        }
    }

    void box(const std::string& mat, const Box& bx, bool bottom = true) {
        const Vector3 c(float(bx.c.x), float(bx.c.y), float(bx.c.z));
        const Vector3 h(float(bx.s.x * 0.5), float(bx.s.y * 0.5), float(bx.s.z * 0.5));
        const Vector3 lo = c - h, hi = c + h;
        quad(mat, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {1, 0, 0});
        quad(mat, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {-1, 0, 0});
        quad(mat, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 1, 0});
        if (bottom) quad(mat, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {0, -1, 0});
        quad(mat, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 0, 1});
        quad(mat, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {0, 0, -1});
    }

    // A face on a wall plane moved `out` along the normal, spanning [u0, u1] along and [v0, v1] up.
    void wall_face(const std::string& mat, const WallFrame& f, double out, double u0, double v0, double u1, double v1,
                   bool facing_in = false, std::optional<std::array<engine::Color, 4>> colours = std::nullopt) {
        const double p = f.plane + (f.n.x + f.n.z) * out;
        auto at = [&](double u, double v) {
            return f.n.x != 0 ? Vector3(float(p), float(v), float(u)) : Vector3(float(u), float(v), float(p));
        };
        const float s = facing_in ? -1.0f : 1.0f;
        quad(mat, at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1), {s * float(f.n.x), 0, s * float(f.n.z)},
             colours ? colours->data() : nullptr);
    }

    // A horizontal face at height y over [x0, x1] x [z0, z1].
    void flat(const std::string& mat, double x0, double z0, double x1, double z1, double y, bool up = true) {
        const float fy = float(y);
        quad(mat, {float(x0), fy, float(z0)}, {float(x1), fy, float(z0)}, {float(x1), fy, float(z1)},
             {float(x0), fy, float(z1)}, {0, up ? 1.0f : -1.0f, 0});
    }

    bool empty() const { return _order.empty(); }

    std::shared_ptr<engine::Mesh> commit() {
        auto mesh = std::make_shared<engine::Mesh>();
        for (const std::string& name : _order)
            mesh->add_surface(std::move(_surfaces[name]), _palette.get(name), name);
        return mesh;
    }

private:
    engine::SurfaceArrays& _surface(const std::string& mat) {
        auto it = _surfaces.find(mat);
        if (it == _surfaces.end()) {
            _order.push_back(mat);
            it = _surfaces.emplace(mat, engine::SurfaceArrays{}).first;
        }
        return it->second;
    }

    Palette& _palette;
    std::map<std::string, engine::SurfaceArrays> _surfaces;
    std::vector<std::string> _order;
};

double _along(const WallFrame& f, const Vec3& p) { return f.n.x != 0 ? p.z : p.x; }

bool _on_frame(const WallFrame& f, const Vec3& p, const Vec2& n) {
    if (n.x != f.n.x || n.z != f.n.z) return false;
    const double plane = f.n.x != 0 ? p.x : p.z;
    const double a = _along(f, p);
    return std::abs(plane - f.plane) < 0.05 && a > f.lo && a < f.hi;
}

struct Drawing {
    const Town& town;
    std::map<std::string, std::vector<const Window*>> windows_by_key;

    explicit Drawing(const Town& t) : town(t) {
        for (const Window& w : town.facades.windows) windows_by_key[w.b].push_back(&w);
    }

    // Windows: glass 2 cm proud of the wall, mirroring the sky (lighter towards the top of the
    // pane), in a frame with a mullion, over a stone sill and under a lintel; some have a curtain
    // drawn across one side. Balconies get a slab and a railing.
    void windows(MeshKit& kit, const Rect& r, const StyleLook& look) {
        auto it = windows_by_key.find(roof_key(r));
        if (it == windows_by_key.end()) return;
        for (const WallFrame& f : _frames(r)) {
            for (const Window* w : it->second) {
                if (!_on_frame(f, w->p, w->n)) continue;
                const double a = _along(f, w->p), hw = w->w * 0.5, y0 = w->p.y, y1 = w->p.y + w->wh;
                const double sgn = f.n.x + f.n.z;
                auto out_box = [&](double u, double v, double su, double sv, double out) {
                    const double c = f.plane + sgn * out * 0.5;
                    return f.n.x != 0 ? Box{{c, v, u}, {out, sv, su}} : Box{{u, v, c}, {su, sv, out}};
                };
                const engine::Color low(0.45f, 0.47f, 0.5f, 1.0f), high(1.0f, 1.0f, 1.0f, 1.0f);
                kit.wall_face("glass_dark", f, 0.02, a - hw, y0, a + hw, y1, false, std::array<engine::Color, 4>{low, low, high, high});
                const uint32_t pick = engine::hash32(roof_key(r)) ^ uint32_t(std::lround(a * 10.0) * 7919) ^
                                      uint32_t(std::lround(y0 * 10.0) * 104729);
                if (pick % 7 < 2) {
                    static const engine::Color cloth[4] = {{0.62f, 0.5f, 0.36f, 1}, {0.42f, 0.46f, 0.52f, 1},
                                                           {0.7f, 0.64f, 0.55f, 1}, {0.5f, 0.3f, 0.28f, 1}};
                    const engine::Color c = cloth[(pick >> 4) % 4];
                    const double side = (pick >> 8) % 2 ? 1.0 : -1.0, cw = w->w * (0.3 + 0.02 * double((pick >> 9) % 8));
                    const double c0 = side > 0 ? a + hw - cw : a - hw, c1 = side > 0 ? a + hw : a - hw + cw;
                    kit.wall_face("curtain_fabric", f, 0.025, c0, y0 + 0.02, c1, y1 - 0.02, false, std::array<engine::Color, 4>{c, c, c, c});
                }
                // The frame round the glass and a mullion over it.
                kit.wall_face(look.trim, f, 0.012, a - hw - 0.07, y0 - 0.02, a + hw + 0.07, y1 + 0.07);
                kit.wall_face(look.trim, f, 0.03, a - 0.025, y0, a + 0.025, y1);
                kit.box(look.trim, out_box(a, y0 - 0.05, w->w + 0.2, 0.1, 0.14), false);
                kit.box(look.trim, out_box(a, y1 + 0.08, w->w + 0.1, 0.16, 0.06), false);
                if (w->bal) {
                    const double floor_y = w->p.y - 0.95;
                    kit.box("balcony_concrete", out_box(a, floor_y - 0.08, w->w + 0.8, 0.16, 1.1));
                    railing(kit, f, a, floor_y, w->w + 0.8, 1.05);
                }
            }
        }
    }

    // A balcony's railing: a handrail and a foot rail on posts, with thin bars between them along
    // the front and down both sides, so the wall and the window show through it.
    void railing(MeshKit& kit, const WallFrame& f, double a, double floor_y, double width, double depth) {
        const double sgn = f.n.x + f.n.z;
        // A box centred at u along the wall, v up and d out from it, sized su, sv, sd.
        auto at = [&](double u, double v, double d, double su, double sv, double sd) {
            const double c = f.plane + sgn * d;
            return f.n.x != 0 ? Box{{c, v, u}, {sd, sv, su}} : Box{{u, v, c}, {su, sv, sd}};
        };
        constexpr double RAIL = 1.0, BAR = 0.022, GAP = 0.13;
        const double u0 = a - width * 0.5, u1 = a + width * 0.5;
        for (const double y : {floor_y + RAIL, floor_y + 0.1}) {
            const double t = y > floor_y + 0.5 ? 0.06 : 0.035;
            kit.box("railing_iron", at(a, y, depth, width + 0.06, t, 0.06));
            for (const double u : {u0, u1}) kit.box("railing_iron", at(u, y, depth * 0.5, 0.05, t, depth));
        }
        const int front = std::max(2, int(std::lround(width / GAP)));
        for (int i = 0; i <= front; ++i) {
            const double u = u0 + width * double(i) / double(front), post = i == 0 || i == front ? 0.05 : BAR;
            kit.box("railing_iron", at(u, floor_y + RAIL * 0.5, depth, post, RAIL, post));
        }
        const int side = std::max(2, int(std::lround(depth / GAP)));
        for (int i = 1; i < side; ++i)
            for (const double u : {u0, u1})
                kit.box("railing_iron", at(u, floor_y + RAIL * 0.5, depth * double(i) / double(side), BAR, RAIL, BAR));
    }

    void doors(MeshKit& kit, const Rect& r) {
        for (const Vec3& d : town.facades.doors) {
            for (const WallFrame& f : _frames(r)) {
                if (!_on_frame(f, d, f.n) || f.n.z != 1) continue;
                const double a = _along(f, d);
                kit.wall_face("door_wood", f, 0.02, a - 0.6, 0.0, a + 0.6, 2.3);
            }
        }
    }

    // Storey bands and the cornice: thin ledges that read the floors from afar.
    void bands(MeshKit& kit, const Rect& r, double top, double storey_h, const StyleLook& look, bool every_storey) {
        auto ring = [&](double y, double hgt, double out) {
            kit.box(look.trim, {{r.cx(), y, r.z - out * 0.5}, {r.w + 2 * out, hgt, out}});
            kit.box(look.trim, {{r.cx(), y, r.z1() + out * 0.5}, {r.w + 2 * out, hgt, out}});
            kit.box(look.trim, {{r.x - out * 0.5, y, r.cz()}, {out, hgt, r.d}});
            kit.box(look.trim, {{r.x1() + out * 0.5, y, r.cz()}, {out, hgt, r.d}});
        };
        if (every_storey)
            for (double y = storey_h; y < top - 2.0; y += storey_h) ring(y, 0.16, 0.1);
        ring(top - 0.35, 0.3, 0.25);
    }

    void parapet(MeshKit& kit, const Rect& r, double h, const char* floor_mat) {
        const double t = PARAPET_T, y0 = h + DECK, y1 = h + PARAPET_TOP;
        const double py = (y0 + y1) * 0.5, ph = y1 - y0;
        const char* m = "coping_stone";
        kit.box(_wall_mat, {{r.cx(), py, r.z + t * 0.5}, {r.w, ph, t}}, false);
        kit.box(_wall_mat, {{r.cx(), py, r.z1() - t * 0.5}, {r.w, ph, t}}, false);
        kit.box(_wall_mat, {{r.x + t * 0.5, py, r.cz()}, {t, ph, r.d - 2 * t}}, false);
        kit.box(_wall_mat, {{r.x1() - t * 0.5, py, r.cz()}, {t, ph, r.d - 2 * t}}, false);
        // The coping overhangs the wall by 5 cm and ends at the building's drawn top.
        const double cy = h + (PARAPET_TOP + COPING_TOP) * 0.5, ch = COPING_TOP - PARAPET_TOP, ct = t + 0.1;
        kit.box(m, {{r.cx(), cy, r.z + t * 0.5}, {r.w + 0.1, ch, ct}});
        kit.box(m, {{r.cx(), cy, r.z1() - t * 0.5}, {r.w + 0.1, ch, ct}});
        kit.box(m, {{r.x + t * 0.5, cy, r.cz()}, {ct, ch, r.d - 2 * t - 0.1}});
        kit.box(m, {{r.x1() - t * 0.5, cy, r.cz()}, {ct, ch, r.d - 2 * t - 0.1}});
        kit.flat(floor_mat, r.x + t, r.z + t, r.x1() - t, r.z1() - t, h + DECK);
    }

    // Roof fixtures stand on a low concrete curb, darken towards their feet and leave a soft
    // dark ring on the deck around them, so they sit on the roof instead of floating over it. The
    // ring is a shallow apron: 5 cm up at the curb (or the wall), down to the deck at its outer
    // edge. Laid flat a few millimetres over the deck it flickered against it.
    void fixtures(MeshKit& kit, const NearRoof& roof, const char* deck_mat) {
        const double deck = roof.h + DECK;
        for (const Fixture& f : roof.fixtures) {
            const Box& b = f.box;
            const double x0 = b.c.x - b.s.x * 0.5, x1 = b.c.x + b.s.x * 0.5, z0 = b.c.z - b.s.z * 0.5, z1 = b.c.z + b.s.z * 0.5;
            if (f.kind != "stair_hut" && f.kind != "hatch") {
                const double curb = 0.06;
                kit.box("coping_stone", {{b.c.x, deck + curb * 0.5, b.c.z}, {b.s.x + 0.12, curb, b.s.z + 0.12}}, false);
            }
            const double ring = 0.45, rise = 0.05;
            const engine::Color dark(0.45f, 0.45f, 0.45f, 1.0f), clear(1, 1, 1, 1);
            const engine::Color cs[4] = {dark, dark, clear, clear};
            auto ao = [&](Vector3 a, Vector3 bb, Vector3 c, Vector3 d) { kit.quad(deck_mat, a, bb, c, d, {0, 1, 0}, cs); };
            const float fx0 = float(x0 - 0.06), fx1 = float(x1 + 0.06), fz0 = float(z0 - 0.06), fz1 = float(z1 + 0.06);
            const float rx0 = float(x0 - 0.06 - ring), rx1 = float(x1 + 0.06 + ring), rz0 = float(z0 - 0.06 - ring),
                        rz1 = float(z1 + 0.06 + ring), fy = float(deck + rise), ry = float(deck);
            ao({fx0, fy, fz0}, {fx1, fy, fz0}, {rx1, ry, rz0}, {rx0, ry, rz0});  // north
            ao({fx1, fy, fz1}, {fx0, fy, fz1}, {rx0, ry, rz1}, {rx1, ry, rz1});  // south
            ao({fx0, fy, fz1}, {fx0, fy, fz0}, {rx0, ry, rz0}, {rx0, ry, rz1});  // west
            ao({fx1, fy, fz0}, {fx1, fy, fz1}, {rx1, ry, rz1}, {rx1, ry, rz0});  // east
            if (f.kind == "stair_hut") kit.box(_wall_mat, f.box, false);
            else kit.shaded_box("metal_fixture", f.box, 0.55f);
            if (f.kind == "stair_hut") {
                // A door on its south face.
                const Box& b = f.box;
                const WallFrame face{{0, 1}, b.c.z + b.s.z * 0.5, b.c.x - b.s.x * 0.5, b.c.x + b.s.x * 0.5};
                const double y0 = b.c.y - b.s.y * 0.5;
                kit.wall_face("door_wood", face, 0.02, b.c.x - 0.45, y0, b.c.x + 0.45, y0 + 2.0);
            }
        }
    }

    // A near building: walls from below the street to the deck, windows, storey bands, cornice,
    // parapet with coping, deck and fixtures.
    void near_building(MeshKit& kit, const NearRoof& roof) {
        const StyleLook look = _look(roof.style);
        _wall_mat = look.wall;
        const Rect& r = roof.rect;
        for (const WallFrame& f : _frames(r)) kit.stained_wall(look.wall, f, f.lo, -2.0, f.hi, roof.h + DECK, roof.h);
        windows(kit, r, look);
        doors(kit, r);
        bands(kit, r, roof.h, roof.storey_h, look, true);
        parapet(kit, r, roof.h, roof.hero ? "roof_gravel" : "roof_tar");
        fixtures(kit, roof, roof.hero ? "roof_gravel" : "roof_tar");
    }

    // A distant block: walls, a dark window strip per storey and a flat roof at h.
    void far_building(MeshKit& kit, const Footprint& fp) {
        const StyleLook look = _look(fp.style);
        const Rect& r = fp.rect;
        // Blocks near enough to carry facade windows show those; the rest get a strip a storey.
        const bool has_windows = windows_by_key.count(roof_key(r)) > 0;
        // Blocks without facade windows show the far facade's window grid (a mip-mapped picture
        // that stays a grid from afar); narrow walls stay blind.
        for (const WallFrame& f : _frames(r)) {
            if (has_windows || f.hi - f.lo < 5.0) kit.stained_wall(look.wall, f, f.lo, -2.0, f.hi, fp.h, fp.h);
            else kit.stained_wall(FAR_PREFIX + std::string(look.wall), f, f.lo, -2.0, f.hi, fp.h, fp.h, fp.storey_h);
        }
        windows(kit, r, look);
        bands(kit, r, fp.h, fp.storey_h, look, false);
        // Tar weathered grey, or gravel on about one block in three, so the roofscape is not one black.
        kit.flat(engine::hash32(roof_key(r)) % 3u == 0u ? "roof_gravel" : "roof_tar", r.x, r.z, r.x1(), r.z1(), fp.h);
    }

    // An enterable building's shell: walls with the openings cut through (outside and inside
    // faces), floor slabs with their stair voids, the roof slab, parapet and fixtures.
    void dive_building(MeshKit& kit, const DiveBuilding& b) {
        const NearRoof& roof = town.near[size_t(b.near)];
        const StyleLook look = _look(roof.style);
        _wall_mat = look.wall;
        const Rect& r = b.rect;
        const double t = DiveBuilding::WALL;
        for (const WallFrame& f : _frames(r)) {
            const std::vector<Rect2> holes = _wall_holes(b, f);
            for (const Rect2& p : subtract_holes({f.lo, -2.0, f.hi, b.h + DECK}, holes))
                kit.stained_wall(look.wall, f, p.u0, p.v0, p.u1, p.v1, b.h);
            const WallFrame inner{f.n, f.plane - (f.n.x + f.n.z) * t, f.lo + t, f.hi - t};
            for (const Rect2& p : subtract_holes({inner.lo, -0.25, inner.hi, b.h - 0.25}, holes))
                kit.wall_face("interior_plaster", inner, 0.0, p.u0, p.v0, p.u1, p.v1, true);
        }
        windows(kit, r, look);
        doors(kit, r);
        bands(kit, r, b.h, b.floor_h, look, true);
        // Shops carry a fascia board over the ground floor on their sign side, in the trim colour.
        if (b.type != "apartments") {
            for (const WallFrame& f : _frames(r)) {
                const char side = f.n.x > 0 ? 'E' : f.n.x < 0 ? 'W' : f.n.z > 0 ? 'S' : 'N';
                if (b.sign_side.empty() || side != b.sign_side[0]) continue;
                const double out = 0.12, c = f.plane + (f.n.x + f.n.z) * out * 0.5, len = f.hi - f.lo - 1.0;
                const double mid = (f.lo + f.hi) * 0.5;
                kit.box(look.trim, f.n.x != 0 ? Box{{c, 3.15, mid}, {out, 0.5, len}} : Box{{mid, 3.15, c}, {len, 0.5, out}});
            }
        }
        const Rect in = r.grown(-t);
        for (const DiveFloor& fl : b.floors) {
            std::vector<Rect2> holes;
            if (fl.hole.w > 0) holes.push_back({fl.hole.x, fl.hole.z, fl.hole.x1(), fl.hole.z1()});
            for (const Rect2& p : subtract_holes({in.x, in.z, in.x1(), in.z1()}, holes)) {
                kit.flat("slab_concrete", p.u0, p.v0, p.u1, p.v1, fl.y);
                if (fl.y > 0) kit.flat("interior_plaster", p.u0, p.v0, p.u1, p.v1, fl.y - DiveBuilding::SLAB, false);
            }
        }
        kit.flat("interior_plaster", in.x, in.z, in.x1(), in.z1(), b.h - 0.25, false);
        parapet(kit, r, b.h, "roof_tar");
        fixtures(kit, roof, "roof_tar");
    }

    std::string _wall_mat = "brick_red";
};

nlohmann::json _boxes_json(const std::vector<Box>& boxes) {
    nlohmann::json a = nlohmann::json::array();
    auto q = [](double v) {
        const double r = std::round(v * 1000.0) / 1000.0;
        return r == 0.0 ? 0.0 : r;
    };
    for (const Box& b : boxes) a.push_back({q(b.c.x), q(b.c.y), q(b.c.z), q(b.s.x), q(b.s.y), q(b.s.z)});
    return a;
}

}  // namespace

std::vector<DistrictPart> district_parts(const Town& town) {
    std::vector<DistrictPart> parts;
    Palette palette;
    Drawing draw(town);
    auto add_mesh_part = [&](MeshKit& kit, const std::string& name, nlohmann::json extras = nullptr) {
        if (kit.empty()) return;
        parts.push_back({name, kit.commit(), std::move(extras)});
    };
    std::vector<bool> grouped(town.near.size(), false);
    const auto groups = building_groups(town);
    for (const auto& g : groups)
        for (int i : g) grouped[size_t(i)] = true;
    // Single buildings first (the collapse candidates among them), then the groups.
    for (int i = 0; i < int(town.near.size()); ++i) {
        const NearRoof& n = town.near[size_t(i)];
        if (!n.btype.empty() || grouped[size_t(i)]) continue;
        MeshKit kit(palette);
        draw.near_building(kit, n);
        add_mesh_part(kit, "Bld_" + n.key());
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        MeshKit kit(palette);
        nlohmann::json keys = nlohmann::json::array();
        for (int i : groups[g]) {
            draw.near_building(kit, town.near[size_t(i)]);
            keys.push_back(town.near[size_t(i)].key());
        }
        add_mesh_part(kit, "BldGroup_" + std::to_string(g), {{"keys", keys}});
    }
    // Distant blocks, in chunks of a 100 m grid.
    std::map<std::pair<int, int>, std::vector<const Footprint*>> chunks;
    for (const Footprint& f : town.all)
        if (f.near < 0) chunks[{int(std::floor(f.rect.cx() / 100.0)), int(std::floor(f.rect.cz() / 100.0))}].push_back(&f);
    int chunk_n = 0;
    for (const auto& [cell, members] : chunks) {
        MeshKit kit(palette);
        for (const Footprint* f : members) draw.far_building(kit, *f);
        add_mesh_part(kit, "Chunk1_" + std::to_string(chunk_n++));
    }
    for (size_t i = 0; i < town.dives.size(); ++i) {
        MeshKit kit(palette);
        draw.dive_building(kit, town.dives[i]);
        add_mesh_part(kit, "DiveBlock_" + std::to_string(i), {{"btype", town.dives[i].type}});
    }
    // Collision: the near roofs, then the walls and floors of the enterable buildings.
    for (const NearRoof& n : town.near)
        parts.push_back({"Col_" + n.key(), nullptr,
                         {{"boxes", _boxes_json(roof_collision(n, !n.btype.empty()))}, {"layer", 1}}});
    for (const DiveBuilding& b : town.dives)
        parts.push_back({"DiveCol_" + town.near[size_t(b.near)].key(), nullptr,
                         {{"boxes", _boxes_json(dive_collision(b))}, {"layer", 1}}});
    return parts;
}

std::vector<uint8_t> district_glb(const Town& town) {
    tools::GltfWriter w;
    const int root = w.add_node({.name = "District"});
    for (const DistrictPart& p : district_parts(town)) {
        const int mesh = p.mesh ? w.add_mesh(*p.mesh, p.name) : -1;
        w.add_node({.name = p.name, .mesh = mesh, .parent = root, .extras = p.extras});
    }
    return w.to_glb();
}

}  // namespace towngen
