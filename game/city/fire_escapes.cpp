/*
 * Builds iron fire escapes for residential walls out of the facade list, the known ladders and the
 * near roofs. Windows are grouped into walls, a clear gap between two window columns is chosen,
 * and placements of landings, flights and roof ladders are gathered per holder node, then handed
 * over as instances. The mesh builders share one local frame, x along the wall, y up and z
 * outwards, so a placement needs only the wall's axes and a point. One seeded random stream drives
 * the choices, which makes the order of walls and draws part of the result.
 */
#include "game/city/fire_escapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/surface_tool.h"
#include "game/city/props.h"
#include "game/city/town_data.h"
#include "game/city/water_tanks.h"
#include "game/frame/main_node.h"
#include "game/life/mm_cells.h"
#include "game/threats/world_events.h"

namespace game {

namespace {

// Facade vectors lie on the ground plane, their second component being world z: a normal of (0, 1)
// becomes (0, 0, 1).
engine::Vector3 v3(const engine::Vector2& v) { return {v.x, 0.0f, v.y}; }
float ground_dist(const engine::Vector3& a, const engine::Vector3& b) { return glm::length(engine::Vector2(a.x - b.x, a.z - b.z)); }

engine::Transform3D frame(const engine::Vector3& x, const engine::Vector3& y, const engine::Vector3& z, const engine::Vector3& at) {
    return {engine::Basis(x, y, z), at};
}

std::shared_ptr<engine::Mesh> commit(engine::SurfaceTool& st) {
    st.generate_tangents();
    return st.commit();
}

const char* PLANT_PROPS[5] = {"potted_plant_04", "ceramic_pot", "plastic_crate_01", "plastic_monobloc_chair_01",
                              "wooden_bucket_01"};

}  // namespace

// The product of two uniform draws leans towards 0 (its mean is 0.25), so most pieces stay near
// the iron colour and only a few turn clearly rusty.
engine::Color FireEscapes::_tint(engine::Rng& rng) {
    const float k = float(rng.randf() * rng.randf());
    return IRON.lerp(RUST, k);
}

// Stretches a box from a to b with its local y on the beam's axis; w.x and w.y are the thicknesses
// along the two side axes derived here.
void FireEscapes::_beam(engine::SurfaceTool& st, const engine::Vector3& a, const engine::Vector3& b, engine::Vector2 w,
                        const engine::Color& c) {
    const engine::Vector3 d = b - a;
    const float len = glm::length(d);
    // Coincident ends have no direction, and dividing by their length would put NaN into the mesh.
    if (len < 1e-5f) return;
    const engine::Vector3 y = d / len;
    // The cross product with world z fades as the beam nears that axis, so beams within about 18
    // degrees of it (0.95 is the cosine) take world x as the helper instead.
    const engine::Vector3 x = std::abs(y.z) >= 0.95f ? glm::normalize(glm::cross(y, engine::Vector3(1, 0, 0)))
                                                     : glm::normalize(glm::cross(y, engine::Vector3(0, 0, 1)));
    const engine::Vector3 z = glm::cross(x, y);
    WaterTanks::_box(st, (a + b) * 0.5f, {w.x, len, w.y}, c, engine::Basis(x, y, z));
}

// The origin is at the wall on walking level, with the slat tops just below y = 0. The fixed seed
// gives the same tints on every call, so meshes built for different holders match.
std::shared_ptr<engine::Mesh> FireEscapes::_landing_mesh() {
    engine::Rng rng(3401);
    engine::SurfaceTool st;
    const float hw = W * 0.5f;
    // Slats 0.045 m wide at a 0.075 m pitch leave 0.03 m gaps; with a depth of 1.15 the loop runs
    // k = 0 to 14, the last slat centred at 1.13.
    for (int k = 0; 0.08f + 0.075f * float(k) < D; ++k) {
        WaterTanks::_box(st, {0.0f, -0.02f, 0.08f + 0.075f * float(k)}, {W, 0.025f, 0.045f}, _tint(rng));
    }
    WaterTanks::_box(st, {0.0f, -0.07f, D + 0.02f}, {W + 0.04f, 0.14f, 0.04f}, _tint(rng));
    for (float s : {-1.0f, 1.0f}) {
        WaterTanks::_box(st, {s * (hw + 0.02f), -0.07f, D * 0.5f}, {0.04f, 0.14f, D + 0.04f}, _tint(rng));
        _beam(st, {0.78f * s * hw, -0.75f, 0.02f}, {0.78f * s * hw, -0.08f, D}, {0.05f, 0.05f}, _tint(rng));
    }
    for (float y : {0.95f, 0.5f}) {
        WaterTanks::_box(st, {0.0f, y, D + 0.02f}, {W + 0.04f, 0.035f, 0.035f}, _tint(rng));
        for (float s : {-1.0f, 1.0f}) {
            WaterTanks::_box(st, {s * (hw + 0.02f), y, D * 0.5f + 0.05f}, {0.035f, 0.035f, D - 0.05f}, _tint(rng));
        }
    }
    // 4.6 m at a 0.23 m pitch gives 21 bars, one at each end. The extra 0.01 keeps the last bar
    // when the float sum lands slightly past hw.
    for (int k = 0; -hw + 0.23f * float(k) <= hw + 0.01f; ++k) {
        WaterTanks::_box(st, {-hw + 0.23f * float(k), 0.47f, D + 0.02f}, {0.022f, 0.95f, 0.022f}, _tint(rng));
    }
    for (float s : {-1.0f, 1.0f}) {
        for (float z : {0.3f, 0.58f, 0.86f, 1.14f}) {
            WaterTanks::_box(st, {s * (hw + 0.02f), 0.47f, z}, {0.022f, 0.95f, 0.022f}, _tint(rng));
        }
    }
    return commit(st);
}

// Climbs by r from x = -1.95 to x = 1.95. Because both ends are the same distance from the middle,
// a flight mirrored in x starts exactly where the one below it ended.
std::shared_ptr<engine::Mesh> FireEscapes::_flight_mesh(float r) {
    engine::Rng rng(3402);
    engine::SurfaceTool st;
    const float x0 = -W * 0.5f + 0.35f, x1 = W * 0.5f - 0.35f, z0 = 0.3f, z1 = 0.9f;
    for (float z : {z0, z1}) _beam(st, {x0, 0.0f, z}, {x1, r, z}, {0.035f, 0.16f}, _tint(rng));
    // The small addend stops a quotient such as 15.9999 from being cut to 15. A rise of 3.2 gives
    // n = 16 and 15 treads, since the sixteenth step is the landing itself.
    const int n = int(r / 0.2f + 1e-4f);
    for (int i = 1; i < n; ++i) {
        const float f = float(i) / float(n);
        WaterTanks::_box(st, {x0 + (x1 - x0) * f, r * f - 0.02f, (z0 + z1) * 0.5f}, {0.17f, 0.03f, z1 - z0}, _tint(rng));
    }
    _beam(st, {x0, 0.9f, z1 + 0.02f}, {x1, r + 0.9f, z1 + 0.02f}, {0.03f, 0.03f}, _tint(rng));
    WaterTanks::_box(st, {x0, 0.45f, z1 + 0.02f}, {0.03f, 0.9f, 0.03f}, _tint(rng));
    WaterTanks::_box(st, {x1, r + 0.45f, z1 + 0.02f}, {0.03f, 0.9f, 0.03f}, _tint(rng));
    return commit(st);
}

// The rails run from y = 0.45 to h + 1.35, then bend back over the wall line to z = -0.6. For h =
// 3.2 the top is at 4.55, the figure build_from divides by when it stretches the ladder.
std::shared_ptr<engine::Mesh> FireEscapes::_roof_ladder_mesh(float h) {
    engine::Rng rng(3403);
    engine::SurfaceTool st;
    const float x = W * 0.5f - 0.45f, z = 0.55f;
    for (float rx : {x - 0.22f, x + 0.22f}) {
        WaterTanks::_box(st, {rx, h * 0.5f + 0.9f, z}, {0.035f, h + 0.9f, 0.035f}, _tint(rng));
        _beam(st, {rx, h + 1.35f, z}, {rx, h + 1.35f, -0.6f}, {0.035f, 0.035f}, _tint(rng));
        _beam(st, {rx, 1.0f, z}, {rx, 1.0f, 0.0f}, {0.03f, 0.03f}, _tint(rng));
        _beam(st, {rx, 0.6f * h, z}, {rx, 0.6f * h, 0.0f}, {0.03f, 0.03f}, _tint(rng));
    }
    for (float y = 1.25f; y < h + 1.3f; y += 0.3f) WaterTanks::_box(st, {x, y, z}, {0.44f, 0.025f, 0.025f}, _tint(rng));
    return commit(st);
}

// The ladder feet are read from m at this moment, so ladders placed later are not avoided.
int FireEscapes::build(Main& m, engine::Node* parent) { return build_from(m, load_facades(), ladder_feet(m), parent); }

// At most one escape goes up per building. A null parent or an unread facade list gives 0 and
// changes nothing.
int FireEscapes::build_from(Main& m, const FacadeList& facades, const std::vector<engine::Vector3>& feet, engine::Node* parent) {
    if (!parent || !facades.ok) return 0;
    std::vector<engine::Vector3> units;
    std::map<std::string, std::vector<const FacadeEntry*>> walls;
    for (const FacadeEntry& e : facades.entries) {
        if (e.kind == FacadeEntry::Kind::WallUnit) units.push_back(e.p);
        if (e.kind != FacadeEntry::Kind::Window || e.style != "resi") continue;
        char key[192];
        // One key per building and facing direction, such as "0_-10|0,1". The sorted map then
        // visits the walls in a fixed order, which keeps the random draws repeatable.
        std::snprintf(key, sizeof key, "%s|%ld,%ld", e.b.c_str(), std::lround(e.n.x), std::lround(e.n.y));
        walls[key].push_back(&e);
    }
    engine::Rng rng(3434);
    std::set<std::string> done;
    // The ironwork of a building that may collapse hangs under that building's own node, so it goes
    // down with the walls; every other building's goes under `parent`.
    struct Pieces {
        std::vector<engine::Transform3D> landings, flights, ladders;
    };
    std::vector<std::pair<engine::Node*, Pieces>> holders{{parent, {}}};
    engine::Node* district = m.find_child("District", false);
    // The returned reference points into `holders`, and adding a holder may move its elements, so
    // it must not be kept past the next call.
    auto holder_of = [&](const std::string& building) -> std::pair<engine::Node*, Pieces>& {
        engine::Node* own = WorldEvents::is_candidate(building) && district ? district->find_child("Bld_" + building, false) : nullptr;
        if (!own) return holders.front();
        for (auto& h : holders)
            if (h.first == own) return h;
        return holders.emplace_back(own, Pieces{});
    };
    std::vector<engine::Transform3D> landings;
    const engine::Vector3 up(0.0f, 1.0f, 0.0f);
    for (const auto& [key, windows] : walls) {
        const std::string building = key.substr(0, key.find('|'));
        if (done.count(building)) continue;
        // One balcony window rules out the whole wall, but the building is not marked done, so
        // another of its walls may still qualify.
        if (std::any_of(windows.begin(), windows.end(), [](const FacadeEntry* w) { return w->bal; })) continue;
        const engine::Vector3 n = v3(windows.front()->n), t = v3(windows.front()->t);
        // Windows above one another fall on the same key and count as one column. The stored
        // height is that of the last window seen and is not used later.
        std::map<long, engine::Vector3> columns;  // by the projection on t in 0.1 m steps
        int top = 0;
        for (const FacadeEntry* w : windows) {
            columns[std::lround(glm::dot(w->p, t) / 0.1f)] = w->p;
            top = std::max(top, w->f);
        }
        if (top < 3 || columns.size() < 3) continue;
        std::vector<engine::Vector3> cols;
        for (const auto& [k, p] : columns) cols.push_back(p);
        const int last = int(cols.size()) - 1;
        // Gap i lies between columns i and i + 1. Five columns give mid = 1, so gaps 1, 2, 0 and 3
        // are tried in turn and -1 is skipped: the middle is preferred.
        const int mid = (int(cols.size()) - 2) / 2;
        bool found = false;
        engine::Vector3 c;
        for (int i : {mid, mid + 1, mid - 1, mid + 2, mid - 2}) {
            if (i < 0 || i + 1 > last) continue;
            const engine::Vector3 at = (cols[size_t(i)] + cols[size_t(i + 1)]) * 0.5f;
            // Half the landing's width plus a margin: 3.8 m from a ladder foot and 3.1 m from a
            // wall unit, measured on the ground so that height plays no part.
            const bool near_ladder = std::any_of(feet.begin(), feet.end(), [&](const engine::Vector3& f) { return ground_dist(f, at) < W * 0.5f + 1.5f; });
            const bool near_unit = std::any_of(units.begin(), units.end(), [&](const engine::Vector3& u) { return ground_dist(u, at) < W * 0.5f + 0.8f; });
            if (!near_ladder && !near_unit) {
                c = at;
                found = true;
                break;
            }
        }
        // The draw happens only once a gap is found. A wall that loses it leaves the building open
        // to its next wall.
        if (!found || rng.randf() > 0.8) continue;
        done.insert(building);
        auto& [holder, pieces] = holder_of(building);

        float floor_h = 3.2f;
        for (const FacadeEntry* w : windows) {
            if (w->f > 0) {
                // Windows are taken to sit 0.95 m above their floor: one on floor 1 at y = 4.15
                // gives (4.15 - 0.95) / 1 = 3.2.
                floor_h = (w->p.y - 0.95f) / float(w->f);
                break;
            }
        }
        const engine::Vector3 wall(c.x, 0.0f, c.z);
        for (int f = 1; f <= top; ++f) {
            const engine::Vector3 at = wall + up * (float(f) * floor_h) + n * 0.02f;
            landings.push_back(frame(t, up, n, at));
            pieces.landings.push_back(landings.back());
            if (f >= 2 && rng.randf() < 0.4) {
                const uint32_t pick = rng.whole(5);
                const float along = float(rng.randf_range(-0.32 * W, 0.32 * W));
                const float out = float(rng.randf_range(0.35, 0.6));
                const float yaw = float(rng.randf_range(0.0, 2.0 * std::numbers::pi));
                engine::Node3D* p = prop(m, PLANT_PROPS[pick], at + t * along + n * out, yaw, pick == 3 ? 0.85f : 1.0f, holder, 80.0f);
                // Kept off the list the flood floats.
                if (!m.all_props.empty() && m.all_props.back().get() == p) m.all_props.pop_back();
            }
            // Odd landings send their flight along t and even ones against it, which makes the
            // zig-zag; the top landing has none.
            if (f < top) pieces.flights.push_back(f % 2 == 1 ? frame(t, up, n, at) : frame(-t, up, n, at));
        }
        const float top_h = float(top) * floor_h;
        float roof_h = top_h + 3.2f;
        // Without a matching near roof the roof is taken to be 3.2 m above the top landing.
        for (const NearRoof& r : m.near_roofs) {
            if (roof_key(r.rect) == building) {
                roof_h = r.h;
                break;
            }
        }
        // Scales the 4.55 m ladder so that its top ends 1.15 m above the roof. With the default
        // 3.2 m that is 4.35 / 4.55 = 0.956; a roof level with the top landing gives 0.253, which
        // is raised to 0.5.
        const float sy = std::clamp((roof_h + 1.15f - top_h) / (3.2f + 1.35f), 0.5f, 2.5f);
        pieces.ladders.push_back(frame(t, up * sy, n, wall + up * top_h + n * 0.02f));
        // The street flight runs against t, ending where the flight from landing 1 begins. A
        // building with top = 4 thus has three flights between landings plus this one.
        pieces.flights.push_back(frame(-t, up, n, wall + n * 0.02f));
    }
    if (landings.empty()) return 0;
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->vertex_color_use_as_albedo = true;
    mat->vertex_color_is_srgb = true;
    mat->roughness = 0.62f;
    mat->metallic = 0.4f;
    // Either t or -t makes a mirrored frame, which reverses the triangles' winding; without
    // culling, both kinds of flight show their faces.
    mat->cull_mode = engine::CullMode::Disabled;
    for (const auto& [holder, pieces] : holders) {
        MMCells::make(holder, "FireEscapeLandings", _landing_mesh(), pieces.landings, 40.0f, 120.0f, engine::ShadowCasting::On, mat);
        MMCells::make(holder, "FireEscapeFlights", _flight_mesh(3.2f), pieces.flights, 40.0f, 120.0f, engine::ShadowCasting::On, mat);
        MMCells::make(holder, "FireEscapeRoofLadders", _roof_ladder_mesh(3.2f), pieces.ladders, 40.0f, 120.0f,
                      engine::ShadowCasting::On, mat);
    }
    // The tag lists the landings of all holders, in world order of building, even those drawn
    // under a building's own node.
    parent->set_meta("landings", transforms_to_tag(landings));
    return int(landings.size());
}

engine::Array transforms_to_tag(const std::vector<engine::Transform3D>& xforms) {
    engine::Array out;
    out.reserve(xforms.size());
    for (const engine::Transform3D& t : xforms) {
        out.push_back(engine::Array{t.origin, engine::Vector3(t.basis[0]), engine::Vector3(t.basis[1]), engine::Vector3(t.basis[2])});
    }
    return out;
}

// A tag that is not an array gives an empty list, and entries without exactly four values are
// skipped, so positions in the result need not match those in the tag.
std::vector<engine::Transform3D> transforms_from_tag(const engine::Variant& tag) {
    std::vector<engine::Transform3D> out;
    if (!tag.is_array()) return out;
    for (const engine::Variant& v : tag.as_array()) {
        if (!v.is_array() || v.as_array().size() != 4) continue;
        const engine::Array& a = v.as_array();
        out.push_back({engine::Basis(a[1].as_vector3({}), a[2].as_vector3({}), a[3].as_vector3({})), a[0].as_vector3({})});
    }
    return out;
}

std::vector<engine::Vector3> ladder_feet(const Main& m) {
    std::vector<engine::Vector3> out;
    for (const LadderRecord& l : m.ladders) out.push_back(l.wall);
    return out;
}

}  // namespace game
