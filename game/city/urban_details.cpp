/*
 * Adds spray-painted marks to the facades and sagging wires between neighbouring roofs, and
 * reports how many of each were placed. For the marks, points to keep free are gathered first,
 * then each building gets at most one mark beside a window. For the wires, pairs of roofs facing
 * each other across a gap are strung with thin tubes, collected into one mesh per holder node.
 * Each half draws from its own fixed seed, so the same input gives the same result and a change in
 * one half leaves the other's draws alone.
 */
#include "game/city/urban_details.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/surface_tool.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "game/city/collapse_holder.h"
#include "game/city/fire_escapes.h"
#include "game/city/mesh_kit.h"
#include "game/city/town_data.h"
#include "game/frame/main_node.h"
#include "game/life/mm_cells.h"

namespace game {

namespace {

const engine::Vector3 UP(0.0f, 1.0f, 0.0f);

// Lays a plan vector on the ground: its second component becomes z and the height is 0.
engine::Vector3 v3(const engine::Vector2& v) { return {v.x, 0.0f, v.y}; }

// Lower edges included, upper edges excluded.
bool in_footprint_above(const std::vector<RoofRow>& rects, const engine::Vector3& p, float min_h) {
    for (const RoofRow& r : rects) {
        const GroundRect& g = r.rect;
        if (p.x >= g.x && p.x < g.x + g.w && p.z >= g.z && p.z < g.z + g.d && r.h > min_h) return true;
    }
    return false;
}

// Without the shader there is no material at all, and the caller passes that null on; a missing
// atlas only leaves the parameter unset.
std::shared_ptr<engine::Material> spray_material() {
    std::shared_ptr<engine::Shader> shader;
    if (engine::ResourceLoader::exists(SPRAY_SHADER)) shader = engine::ResourceLoader::load_as<engine::Shader>(SPRAY_SHADER);
    if (!shader) return nullptr;
    auto mat = std::make_shared<engine::ShaderMaterial>();
    mat->shader = shader;
    if (engine::ResourceLoader::exists(SPRAY_ATLAS)) mat->set_shader_parameter("atlas", engine::ResourceLoader::load_as<engine::Texture>(SPRAY_ATLAS));
    return mat;
}

}  // namespace

std::pair<int, int> UrbanDetails::build(Main& m, engine::Node* parent) {
    const int marks = _markings(m, parent);
    const int wires = _cables(m, parent);
    return {marks, wires};
}

int UrbanDetails::_markings(Main& m, engine::Node* parent) {
    const FacadeList facades = load_facades();
    std::vector<engine::Vector3> clear = ladder_feet(m);
    for (const FacadeEntry& e : facades.entries) {
        if (e.kind == FacadeEntry::Kind::WallUnit) clear.push_back(e.p);
    }
    // The landings are read from the node's meta, so the fire escapes have to be built before the
    // marks. Without the node no landing is kept free.
    if (engine::Node* escapes = m.find_child("FireEscapes", false)) {
        for (const engine::Transform3D& t : transforms_from_tag(escapes->get_meta("landings"))) clear.push_back(t.origin);
    }
    return _markings_from(m, facades, clear, parent);
}

int UrbanDetails::_markings_from(Main& m, const FacadeList& facades, const std::vector<engine::Vector3>& clear, engine::Node* parent) {
    if (!parent || !facades.ok) return 0;
    // The sorted order also fixes which building gets which random draws. The pointers lead into
    // `facades`, which has to outlive this map.
    std::map<std::string, std::vector<const FacadeEntry*>> buildings;  // sorted by identifier
    for (const FacadeEntry& e : facades.entries) {
        if (e.kind == FacadeEntry::Kind::Window && e.f >= 1 && e.f <= 3 && !e.bal) buildings[e.b].push_back(&e);
    }
    engine::Rng rng(3636);
    std::vector<engine::Transform3D> xforms;
    std::vector<engine::Color> colors;
    std::vector<engine::Vector4> custom;
    const engine::Color messages[4] = {RED, WHITE, BLACK, RED};
    for (const auto& [id, windows] : buildings) {
        // Leaves about 15 % of the buildings bare.
        if (rng.randf() > 0.85) continue;
        // The first free spot wins, and a building whose ten tries are all blocked stays bare.
        // Failed tries use up draws too, so a new obstacle at one building can change the marks on
        // those after it.
        for (int attempt = 0; attempt < 10; ++attempt) {
            const FacadeEntry& w = *windows[rng.whole(uint32_t(windows.size()))];
            const float side = rng.randf() < 0.5 ? -1.0f : 1.0f;
            const bool message = rng.randf() < 0.4;
            const float size = message ? 1.5f : 1.2f;
            const engine::Vector3 t = v3(w.t), n = v3(w.n);
            // Places the mark beside the window with a gap of 0.12: for a `w.w` of 1.2 and a
            // message of 1.5 the shift is 0.6 + 0.12 + 0.75 = 1.47. The 0.03 along `n` keeps the
            // paint from flickering against the wall.
            const engine::Vector3 centre =
                w.p + t * (side * (w.w * 0.5f + 0.12f + size * 0.5f)) + UP * (message ? 0.6f : 0.75f) + n * 0.03f;
            bool blocked = false;
            // Probes up to 6 m straight out from the wall. A roof there that rises above 1.5 m
            // below the mark's centre rules the spot out, as the mark would face a wall close by.
            for (float k : {1.5f, 3.0f, 4.5f, 6.0f}) {
                if (in_footprint_above(m.rects, centre + n * k, centre.y - 1.5f)) blocked = true;
            }
            for (const engine::Vector3& p : clear) {
                // The free zone is an upright cylinder: within 2.6 m on the ground plan and less
                // than 6 m up or down.
                if (glm::length(engine::Vector2(p.x - centre.x, p.z - centre.z)) < 2.6f && std::abs(p.y - centre.y) < 6.0f) {
                    blocked = true;
                }
            }
            if (blocked) continue;
            const int cell = int(message ? rng.randi_range(4, 7) : rng.randi_range(0, 3));
            // Red stands twice in `messages`, so it comes up twice as often as white or black.
            engine::Color col = message ? messages[rng.whole(4)] : ORANGE;
            const float bright = float(rng.randf_range(0.85, 1.0));
            const float alpha = float(rng.randf_range(0.82, 0.95));
            const float tilt = float(rng.randf_range(-0.06, 0.06));
            col = {col.r * bright, col.g * bright, col.b * bright, alpha};
            // For `n` along +z this gives +x, so the picture is not mirrored when seen from
            // outside. `n` has no height component, so the cross product cannot vanish through `n`
            // being vertical.
            const engine::Vector3 right = glm::normalize(glm::cross(UP, n));
            const engine::Basis axes(right * size, UP * size, n);
            // The tilt, at most 0.06 rad or about 3.4 degrees, turns about the wall's normal, so
            // the mark stays flat against the wall.
            xforms.push_back({engine::basis_from_axis_angle(n, tilt) * axes, centre});
            colors.push_back(col);
            custom.push_back({float(cell), 0.0f, 0.0f, 0.0f});
            break;
        }
    }
    // With no marks, neither the cells nor the "spray" meta are made.
    if (xforms.empty()) return 0;
    engine::PlaneParams quad;
    quad.size = {1.0f, 1.0f};
    quad.orientation = engine::PlaneOrientation::FaceZ;
    make_cells_by_building(m, parent, "SprayPaint", engine::PlaneMesh::make(quad), xforms, 0.6f, 50.0f, 110.0f,
                           engine::ShadowCasting::Off, spray_material(), colors, custom);
    parent->set_meta("spray", transforms_to_tag(xforms));
    return int(xforms.size());
}

// Builds a separate five-sided, open-ended prism for each pair of neighbouring points. Two points
// in a row must differ, or the direction cannot be normalised; fewer than two points add nothing.
void UrbanDetails::_tube(engine::SurfaceTool& st, const std::vector<engine::Vector3>& pts, float radius) {
    constexpr int SIDES = 5;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const engine::Vector3 a = pts[i], b = pts[i + 1];
        const engine::Vector3 d = glm::normalize(b - a);
        engine::Vector3 u = glm::cross(d, UP);
        // A vertical segment is parallel to UP and has no cross product, so x serves as its side
        // axis.
        u = glm::length(u) < 1e-5f ? engine::Vector3(1, 0, 0) : glm::normalize(u);
        const engine::Vector3 v = glm::cross(u, d);
        for (int k = 0; k < SIDES; ++k) {
            const float a0 = 2.0f * std::numbers::pi_v<float> * float(k) / SIDES;
            const float a1 = 2.0f * std::numbers::pi_v<float> * float(k + 1) / SIDES;
            const engine::Vector3 o0 = (u * std::cos(a0) + v * std::sin(a0)) * radius;
            const engine::Vector3 o1 = (u * std::cos(a1) + v * std::sin(a1)) * radius;
            const std::pair<engine::Vector3, engine::Vector3> corners[6] = {
                {a + o0, o0}, {b + o0, o0}, {b + o1, o1}, {a + o0, o0}, {b + o1, o1}, {a + o1, o1}};
            for (const auto& [p, o] : corners) {
                // Normals point out from the axis rather than square to each face, which makes
                // five sides shade as a round wire.
                st.set_normal(glm::normalize(o));
                st.add_vertex(p);
            }
        }
    }
}

// Adds a cube with 0.1 m edges, two triangles a face with a flat normal each. `n` has to be a
// horizontal unit vector, as the callers' axis directions are, or `t` would lose its unit length
// and skew the box.
void UrbanDetails::_bracket(engine::SurfaceTool& st, const engine::Vector3& point, const engine::Vector3& n) {
    const engine::Vector3 c = point - n * 0.06f;
    const engine::Vector3 t = glm::cross(n, UP);
    const std::array<std::array<engine::Vector3, 3>, 6> faces = {{
        {n, t, UP}, {-n, -t, UP}, {t, -n, UP}, {-t, n, UP}, {UP, t, -n}, {-UP, t, n},
    }};
    for (const auto& [normal, s1, s2] : faces) {
        const engine::Vector3 fc = c + normal * 0.05f, e1 = s1 * 0.05f, e2 = s2 * 0.05f;
        const engine::Vector3 q[6] = {fc - e1 - e2, fc + e1 - e2, fc + e1 + e2, fc - e1 - e2, fc + e1 + e2, fc - e1 + e2};
        for (const engine::Vector3& p : q) {
            st.set_normal(normal);
            st.add_vertex(p);
        }
    }
}

int UrbanDetails::_cables(Main& m, engine::Node* parent) {
    if (!parent) return 0;
    engine::Rng rng(3637);
    // A wire with an end on a building that may collapse hangs under that building's node, so it
    // goes down with the walls instead of staying strung across the gap; the rest share one mesh.
    std::vector<std::pair<engine::Node*, engine::SurfaceTool>> meshes;
    // The holder at `pa` wins when both ends have one. The reference points into `meshes`, and a
    // later call may grow that vector and move its contents, so use it up before asking again.
    const auto tool_for = [&](const engine::Vector3& pa, const engine::Vector3& pb) -> engine::SurfaceTool& {
        engine::Node* holder = collapse_holder(m, pa, 0.3f);
        if (!holder) holder = collapse_holder(m, pb, 0.3f);
        if (!holder) holder = parent;
        auto it = std::find_if(meshes.begin(), meshes.end(), [holder](const auto& e) { return e.first == holder; });
        if (it == meshes.end()) it = meshes.insert(meshes.end(), {holder, engine::SurfaceTool{}});
        return it->second;
    };
    engine::Array ends;
    int wires = 0;
    const std::vector<NearRoof>& roofs = m.near_roofs;
    for (size_t ia = 0; ia < roofs.size(); ++ia) {
        // Both orders of a pair are visited, but the gap is positive only when `b` lies on the +x
        // or +z side of `a`, so a pair is strung once at most.
        for (size_t ib = 0; ib < roofs.size(); ++ib) {
            if (ia == ib) continue;
            const GroundRect& a = roofs[ia].rect;
            const GroundRect& b = roofs[ib].rect;
            bool east_west = false;
            float lo = 0.0f, hi = 0.0f;
            const float gap_x = b.x - (a.x + a.w), gap_z = b.z - (a.z + a.d);
            const float ov_z0 = std::max(a.z, b.z), ov_z1 = std::min(a.z + a.d, b.z + b.d);
            const float ov_x0 = std::max(a.x, b.x), ov_x1 = std::min(a.x + a.w, b.x + b.w);
            // Example: `a` spans x 0 to 10 and z 0 to 12, `b` starts at x 20 and spans z 4 to 20.
            // The gap is 10 and the shared stretch 4 to 12 is 8 long, so wires run along x.
            if (gap_x > 7.0f && gap_x < 24.0f && ov_z1 - ov_z0 > 5.0f) {
                east_west = true;
                lo = ov_z0, hi = ov_z1;
            } else if (gap_z > 7.0f && gap_z < 24.0f && ov_x1 - ov_x0 > 5.0f) {
                lo = ov_x0, hi = ov_x1;
            } else {
                continue;
            }
            if (rng.randf() > 0.8) continue;
            const float low = std::min(roofs[ia].h, roofs[ib].h);
            const int count = int(rng.randi_range(2, 4));
            // The shared stretch is over 5 m long, so a margin of 1 m at both ends still leaves
            // more than 3 m to choose from.
            const float base = float(rng.randf_range(lo + 1.0, hi - 1.0));
            for (int w = 0; w < count; ++w) {
                const float along = base + float(w) * float(rng.randf_range(0.25, 0.6));
                const float ya = low - float(rng.randf_range(1.2, 3.8)) + 0.35f * float(w);
                const float yb = ya + float(rng.randf_range(-1.2, 1.2));
                const float shift = float(rng.randf_range(-2.5, 2.5));
                engine::Vector3 pa, pb, n;
                if (east_west) {
                    pa = {a.x + a.w, ya, along};
                    pb = {b.x, yb, along + shift};
                    n = {1, 0, 0};
                } else {
                    pa = {along, ya, a.z + a.d};
                    pb = {along + shift, yb, b.z};
                    n = {0, 0, 1};
                }
                // The sag is 5 to 10 % of the span, so a 12 m wire hangs 0.6 to 1.2 m at its
                // middle.
                const float sag = glm::length(pb - pa) * float(rng.randf_range(0.05, 0.1));
                std::vector<engine::Vector3> pts;
                pts.reserve(17);
                for (int k = 0; k <= 16; ++k) {
                    const float f = float(k) / 16.0f;
                    // A parabola that is zero at both ends and reaches the full sag half way,
                    // where 4 * 0.5 * 0.5 = 1; a quarter of the way along it is 0.75 of the sag.
                    pts.push_back(engine::lerp(pa, pb, f) - UP * (4.0f * sag * f * (1.0f - f)));
                }
                engine::SurfaceTool& st = tool_for(pa, pb);
                _tube(st, pts, float(rng.randf_range(0.009, 0.018)));
                ends.push_back(engine::Array{pa, pb});
                _bracket(st, pa, n);
                _bracket(st, pb, -n);
                ++wires;
            }
        }
    }
    // Set even when no wire was strung, so a reader finds an empty list rather than no meta.
    parent->set_meta("cables", engine::Variant(std::move(ends)));
    if (wires == 0) return 0;
    const auto material = _flat(m, {0.05f, 0.05f, 0.05f}, 0.55f);
    // One node per holder, all sharing the one material. Adding the mesh under its holder is what
    // ties the wires to that building.
    for (auto& [holder, st] : meshes) {
        auto node = std::make_unique<engine::MeshInstance3D>("OverheadCables");
        node->mesh = st.commit();
        node->material_override = material;
        node->cast_shadow = engine::ShadowCasting::Off;
        node->visibility_range.end = 140.0f;
        holder->add_child(std::move(node));
    }
    return wires;
}

}  // namespace game
