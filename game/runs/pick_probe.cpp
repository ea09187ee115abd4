/*
 * Works out what lies under a viewport point by projecting world-space geometry through the camera
 * and comparing in pixels. list walks the scene below a root, tests each drawable's projected
 * bounding box, and adds a PICK line for each one it keeps. The instance and triangle helpers then
 * append to the same vector, so details sit directly beneath their drawable. parse_point is
 * separate and turns text into such a point. Nothing is kept between calls, and lines follow the
 * order of the walk, not depth.
 */
#include "game/runs/pick_probe.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/render/camera_3d.h"
#include "engine/render/geometry_instance_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"
#include "game/runs/scenario_script.h"

namespace game::pick_probe {
namespace {

// One whole finite number, surrounding spaces allowed.
std::optional<float> number(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // strtod converts nothing from an empty string and leaves end at its start, which would pass
    // the whole-text check below as 0.
    if (text.empty()) return std::nullopt;
    const std::string s(text);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // Three refusals: trailing text ("640px" stops at the p), the "nan" and "inf" that strtod
    // accepts, and sizes such as 1e40 that are finite as a double but don't fit a float.
    if (end != s.c_str() + s.size() || !std::isfinite(v) || std::abs(v) > 1.0e7) return std::nullopt;
    return float(v);
}

std::string px_text(engine::Vector2 v) { return fmt("(%.0f, %.0f)", double(v.x), double(v.y)); }

// The 2D point lies in the triangle (either winding, edges included).
bool in_triangle(engine::Vector2 p, engine::Vector2 a, engine::Vector2 b, engine::Vector2 c) {
    auto side = [](engine::Vector2 o, engine::Vector2 u, engine::Vector2 v) {
        return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
    };
    // Each value tells which side of one edge p is on, and mixed signs mean outside. For (0,0),
    // (4,0), (0,4), the point (1,1) gives 4, 8, 4 and is inside; (5,5) gives 20, -24, 20 and is
    // not. A zero counts for neither sign, which keeps the edges in.
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    const bool neg = d1 < 0.0f || d2 < 0.0f || d3 < 0.0f;
    const bool pos = d1 > 0.0f || d2 > 0.0f || d3 > 0.0f;
    return !(neg && pos);
}

void instance_lines(const engine::MultiMeshInstance3D& set, const engine::Camera3D& cam, engine::Vector2 point,
                    std::vector<std::string>& out) {
    const engine::MultiMesh* mm = set.multimesh.get();
    if (!mm) return;
    const engine::Transform3D at = set.get_global_transform();
    const int count = mm->get_drawn_instance_count();
    for (int i = 0; i < count; ++i) {
        const engine::Vector3 origin = at.xform(mm->get_instance_transform(i).origin);
        if (cam.is_position_behind(origin)) continue;
        // The raise is added after the set's transform, so it is along world y whatever the set's
        // rotation or scale. The printed position stays the unraised origin.
        const engine::Vector2 s = cam.unproject_position(origin + engine::Vector3(0.0f, INST_RAISE_M, 0.0f));
        if (glm::length(s - point) < INST_NEAR_PX) out.push_back(fmt("  INST %d %s", i, vec_text(origin).c_str()));
    }
}

std::string material_text(const std::shared_ptr<engine::Material>& m) {
    std::string text = " mat " + (m && !m->name.empty() ? m->name : std::string("-"));
    if (m && m->kind() == engine::MaterialKind::Standard) {
        // The kind check above is what makes this static_cast valid.
        const auto* sm = static_cast<const engine::StandardMaterial*>(m.get());
        if (sm->albedo_texture && !sm->albedo_texture->path.empty()) text += " " + sm->albedo_texture->path;
    }
    return text;
}

void triangle_lines(const engine::MeshInstance3D& mi, const engine::Camera3D& cam, engine::Vector2 point,
                    std::vector<std::string>& out) {
    const engine::Mesh* mesh = mi.mesh.get();
    if (!mesh || mesh->is_primitive()) return;
    const engine::Transform3D at = mi.get_global_transform();
    for (int s = 0; s < mesh->get_surface_count(); ++s) {
        const engine::Surface& surf = mesh->surface(s);
        if (surf.skip || surf.primitive != engine::PrimitiveType::Triangles) continue;
        const engine::SurfaceArrays& a = surf.arrays;
        int found = 0;
        // Counting corners in threes with c + 2 ignores an incomplete last triangle. The cap
        // counts hits, not triangles tested, and starts afresh for each surface.
        for (size_t c = 0; c + 2 < a.corner_count() && found < TRIS_PER_SURFACE; c += 3) {
            std::array<engine::Vector3, 3> w;
            std::array<engine::Vector2, 3> px;
            bool front = true;
            for (size_t k = 0; k < 3 && front; ++k) {
                w[k] = at.xform(a.positions[a.corner(c + k)]);
                front = !cam.is_position_behind(w[k]);
                if (front) px[k] = cam.unproject_position(w[k]);
            }
            // front must be tested first: the loop stops at a corner behind the camera, leaving
            // later px entries unset.
            if (!front || !in_triangle(point, px[0], px[1], px[2])) continue;
            ++found;
            out.push_back(fmt("  TRI surf %d ", s) + vec_text((w[0] + w[1] + w[2]) / 3.0f) +
                          material_text(mi.get_active_material(s)));
        }
    }
}

}  // namespace

std::optional<engine::Vector2> parse_point(std::string_view text) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::optional<float> x = number(text.substr(0, comma));
    // Everything after the first comma goes to number, so "640,360,1" fails on "360,1".
    const std::optional<float> y = number(text.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return engine::Vector2(*x, *y);
}

std::vector<std::string> list(engine::Node* root, const engine::Camera3D& camera, engine::Vector2 point, bool all) {
    std::vector<std::string> out;
    if (!root) return out;
    root->for_each_descendant<engine::GeometryInstance3D>([&](engine::GeometryInstance3D* g) {
        if (!g->is_visible_in_tree() || g->get_world_owner() != camera.get_world_owner()) return;
        const engine::AABB local = g->get_aabb();
        if (local.is_empty()) return;  // draws nothing
        const engine::AABB box = g->get_world_aabb();
        bool behind = false;
        // Inverted start values let the first projected corner set both ends.
        engine::Vector2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (int i = 0; i < 8 && !behind; ++i) {
            // The bits of i pick the corner: 5 is binary 101, so far in x and z, near in y.
            const engine::Vector3 corner = box.position + box.size * engine::Vector3(float(i & 1), float((i >> 1) & 1),
                                                                                    float((i >> 2) & 1));
            behind = camera.is_position_behind(corner);
            if (behind) break;
            const engine::Vector2 s = camera.unproject_position(corner);
            lo = glm::min(lo, s);
            hi = glm::max(hi, s);
        }
        std::string rect = "behind";
        if (!behind) {
            const bool holds = point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y;
            // A box reaching behind the camera skips this test, so it is listed whatever the point
            // or its size.
            if (!holds || (!all && glm::length(hi - lo) >= MAX_DIAGONAL_PX)) return;
            // Corner and size are rounded separately, so their sum can be a pixel off the far
            // corner: 607.65 and 124.7 print as 608 and 125, while the far corner is 732.35.
            rect = px_text(lo) + " size " + px_text(hi - lo);
        }
        out.push_back("PICK " + g->get_path() + " " + g->get_class() + " rect " + rect + " aabb " +
                      vec_text(box.position) + " size " + vec_text(box.size));
        if (const auto* set = dynamic_cast<const engine::MultiMeshInstance3D*>(g)) instance_lines(*set, camera, point, out);
        if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(g)) triangle_lines(*mi, camera, point, out);
    });
    return out;
}

}  // namespace game::pick_probe
