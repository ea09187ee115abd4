// The facades' own dressing: life on the balconies (pot plants, bicycles, clothes airers, side
// tables, ivy over the rail), wall and roof units with brackets and rust streaks, notices on doors.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/city/collapse_holder.h"
#include "game/frame/main_node.h"
#include "game/life/mm_cells.h"
#include "game/life/roof_frame.h"
#include "game/life/street_life.h"

namespace game {

namespace {

using engine::Vector3;

constexpr const char* AC_MODEL = "assets/props/exterior_aircon_unit.glb";

// One mesh of the wall unit, ready to instance: _ac_units multiplies each unit's place by local.
struct Harvested {
    std::shared_ptr<engine::Mesh> mesh;
    engine::Transform3D local;  // the mesh's place in the model
};

// The wall unit's meshes by variant: copied, each standard surface material darkened and roughened.
void harvest(std::vector<Harvested>& clean, std::vector<Harvested>& rusted) {
    // Every early return leaves both lists empty. _ac_units still works then, placing brackets and
    // rust streaks but no units.
    if (!engine::ResourceLoader::exists(AC_MODEL)) return;
    auto scene = engine::ResourceLoader::load_as<engine::PackedScene>(AC_MODEL);
    if (!scene || !scene->can_instantiate()) return;
    // The instance is thrown away when the function ends; what is kept are mesh copies and
    // finished transforms.
    std::unique_ptr<engine::Node> inst = scene->instantiate();
    auto* root = dynamic_cast<engine::Node3D*>(inst.get());
    if (!root) return;
    const engine::Transform3D to_root = root->get_global_transform().affine_inverse();
    root->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
        if (!mi->mesh) return;
        const std::string parent = mi->get_parent() ? mi->get_parent()->get_name() : "";
        // The name of the mesh or of its parent decides; anything without "rusted" in either
        // counts as clean.
        const bool rust = mi->get_name().find("rusted") != std::string::npos || parent.find("rusted") != std::string::npos;
        const engine::Color k = rust ? engine::Color(0.8f, 0.78f, 0.75f) : engine::Color(0.66f, 0.64f, 0.6f);
        std::vector<std::shared_ptr<engine::Material>> mats;
        for (int s = 0; s < mi->mesh->get_surface_count(); ++s) {
            auto* st = dynamic_cast<engine::StandardMaterial*>(mi->get_active_material(s).get());
            if (!st) {
                // A null entry keeps the surface's place in the list, so that index and surface
                // still agree.
                mats.push_back(nullptr);
                continue;
            }
            // Works on a copy so that the loaded model's own material keeps its colour.
            auto copy = st->duplicate_standard();
            copy->albedo_color = engine::Color(st->albedo_color.r * k.r, st->albedo_color.g * k.g, st->albedo_color.b * k.b,
                                               st->albedo_color.a);
            copy->roughness = std::min(1.0f, st->roughness * 1.15f);
            mats.push_back(copy);
        }
        // The two variants stand side by side in the model: each is placed from its own group's
        // origin, so every unit stands on its own axis.
        engine::Transform3D from = to_root;
        auto* group = dynamic_cast<engine::Node3D*>(mi->get_parent());
        // A mesh marked by its own name alone, or lying directly under the root, is measured from
        // the root instead.
        if (group && group != root && parent.find(rust ? "rusted" : "clean") != std::string::npos) {
            from = group->get_global_transform().affine_inverse();
        }
        (rust ? rusted : clean).push_back({mi->mesh->duplicate_with_materials(mats), from * mi->get_global_transform()});
    });
}

}  // namespace

void StreetLife::_balcony_life(const Vector3& F, const Vector3& t, const Vector3& n, float W) {
    // Three places along the balcony and at most three items, so no two share one. With W = 2.4
    // they lie at -0.72, 0 and 0.72 m.
    std::array<float, 3> slots = {-0.3f * W, 0.0f, 0.3f * W};
    // The order comes from the global generator, not from the rng seeded in build.
    engine::Rng& shuffle = engine::global_rng();
    for (size_t i = slots.size(); i > 1; --i) std::swap(slots[i - 1], slots[shuffle.pick(i)]);
    const int items = int(rng.randi_range(1, 3));
    const float yaw = std::atan2(n.x, n.z);
    for (int k = 0; k < items; ++k) {
        const float slot = slots[size_t(k)];
        const Vector3 c = F + t * slot + n * float(rng.randf_range(0.3, 0.55));
        // Six outcomes with two for the pot, so a pot plant is twice as likely as each of the
        // others.
        switch (rng.pick(6)) {
            case 0:
            case 1: {
                static constexpr engine::Color POTS[3] = {{0.62f, 0.32f, 0.2f}, {0.2f, 0.2f, 0.2f}, {0.75f, 0.73f, 0.68f}};
                cyl(0.17f, 0.26f, 10, c + Vector3(0, 0.13f, 0), flat(POTS[rng.pick(3)], 0.7f));
                const float s = float(rng.randf_range(0.5, 0.9));
                // Two cards turned 1.57 rad, a right angle, from each other, so the plant does not
                // vanish when seen edge on.
                card("shrub_card.png", c + Vector3(0, 0.25f, 0), s, s, yaw + 0.3f, 1.0f, 0.03f);
                card("shrub_card.png", c + Vector3(0, 0.25f, 0), s, s, yaw + 1.87f, 1.0f, 0.03f);
                break;
            }
            case 2: _bike(F + t * slot + n * 0.82f, t); break;
            // The airer's bar is 0.9 m long. The 1.4 m garment cannot fit and ends the hanging
            // when drawn, so the airer holds two pieces at most and sometimes none.
            case 3: {
                auto m = flat({0.85f, 0.85f, 0.85f}, 0.4f, 0.5f);
                const Vector3 a = c - t * 0.45f + Vector3(0, 1.0f, 0), b = c + t * 0.45f + Vector3(0, 1.0f, 0);
                beam(a, b, 0.015f, m);
                for (float s : {-1.0f, 1.0f}) {
                    const Vector3 top = s < 0 ? a : b;
                    for (float side : {-0.2f, 0.2f}) beam(c + t * (0.45f * s) + n * side, top, 0.015f, m);
                }
                hang_clothes(a, b, 1.0f);
                break;
            }
            case 4: {
                box({0.42f, 0.04f, 0.42f}, c + Vector3(0, 0.45f, 0), flat({0.55f, 0.42f, 0.3f}, 0.6f));
                auto leg = flat({0.12f, 0.12f, 0.12f}, 0.5f, 0.5f);
                for (float x : {-0.18f, 0.18f}) {
                    for (float z : {-0.18f, 0.18f}) beam(c + Vector3(x, 0, z), c + Vector3(x, 0.45f, z), 0.03f, leg);
                }
                break;
            }
            default: {
                const float len = float(rng.randf_range(1.2, 2.4));
                // Pin 0 makes the card hang down from this point, which lies 0.97 m out from the
                // wall and 1.05 m above the floor.
                card("ivy_card.png", F + t * slot + n * 0.97f + Vector3(0, 1.05f, 0), 0.9f, len, yaw, 0.0f, 0.05f);
            }
        }
    }
}

void StreetLife::_bike(const Vector3& c, const Vector3& t) {
    static constexpr engine::Color FRAMES[4] = {{0.6f, 0.1f, 0.1f}, {0.1f, 0.25f, 0.5f}, {0.15f, 0.15f, 0.15f}, {0.2f, 0.45f, 0.3f}};
    auto frame = flat(FRAMES[rng.pick(4)], 0.4f, 0.5f);
    auto tyre = flat({0.05f, 0.05f, 0.05f}, 0.8f);
    const Vector3 up(0, 1, 0);
    // The hubs stand 0.33 m above c, the wheel's larger radius, so the tyres just touch the ground
    // there.
    const Vector3 rear = c - t * 0.52f + up * 0.33f, front = c + t * 0.52f + up * 0.33f;
    engine::TorusParams wheel{0.30f, 0.33f, 16, 6};
    // Upright in the plane of t and up: the torus's own axis (y) turned onto t x up.
    const Vector3 axis = engine::safe_normalize(glm::cross(t, up));
    // The third column is the cross product of the first two, so this is a pure rotation without
    // mirroring. For a level t it points straight down.
    const engine::Basis stand(engine::safe_normalize(t), axis, glm::cross(engine::safe_normalize(t), axis));
    for (const Vector3& at : {rear, front}) {
        auto node = std::make_unique<engine::MeshInstance3D>("Wheel");
        node->mesh = engine::TorusMesh::make(wheel);
        node->material_override = tyre;
        node->set_transform({stand, at});
        dress->add_child(std::move(node));
    }
    const Vector3 crank = c + up * 0.32f, seat = c - t * 0.15f + up * 0.82f, head = c + t * 0.38f + up * 0.86f;
    // Six tubes between five points; each pair gives the ends of one.
    for (const auto& [a, b] : {std::pair{rear, crank}, std::pair{crank, seat}, std::pair{seat, rear}, std::pair{crank, head},
                               std::pair{seat, head}, std::pair{head, front}}) {
        beam(a, b, 0.03f, frame);
    }
    engine::MeshInstance3D* saddle = box({0.1f, 0.05f, 0.22f}, seat + up * 0.04f, flat({0.08f, 0.08f, 0.08f}, 0.6f));
    // box builds along the world's axes, so the saddle's long side, z, is turned onto the
    // bicycle's direction.
    saddle->set_basis(engine::looking_along(t, up, true));
    const Vector3 bar = head + up * 0.05f;
    beam(bar - axis * 0.25f, bar + axis * 0.25f, 0.025f, flat({0.6f, 0.6f, 0.6f}, 0.3f, 0.8f));
}

void StreetLife::_ac_units(const std::vector<FacadeEntry>& list) {
    std::vector<Harvested> clean, rusted;
    harvest(clean, rusted);
    std::vector<engine::Transform3D> clean_xf, rusted_xf;
    auto bracket = flat({0.25f, 0.22f, 0.2f}, 0.6f, 0.5f);
    auto drip = _mat("drip", [] {
        auto m = std::make_shared<engine::StandardMaterial>();
        const std::string path = std::string(FX) + "drip.png";
        if (engine::ResourceLoader::exists(path)) m->albedo_texture = engine::ResourceLoader::load_as<engine::Texture>(path);
        m->transparency = engine::Transparency::Alpha;
        m->roughness = 0.9f;
        return std::shared_ptr<engine::Material>(m);
    });
    // Collects the places first and builds later, as each mesh is instanced over the whole list.
    // The draws do not depend on the model being found.
    for (const FacadeEntry& e : list) {
        if (e.kind == FacadeEntry::Kind::WallUnit) {
            const Vector3 P = e.p, n = V2(e.n), t = V2(e.t);
            // The downward shift is multiplied by the same 1.05 as the basis; change both
            // together. Roof units do the same with 1.6.
            const engine::Transform3D xf{roof::yaw_basis(std::atan2(n.x, n.z)) * 1.05f, P + n * 0.3f - Vector3(0, 0.145f * 1.05f, 0)};
            (rng.randf() < 0.7 ? rusted_xf : clean_xf).push_back(xf);
            for (float s : {-0.25f, 0.25f}) {
                const Vector3 at = P + t * s - Vector3(0, 0.5f, 0);
                beam(at, at + n * 0.55f, 0.04f, bracket);
            }
            // The streak is 2.4 m tall and centred 1.55 m down, so it covers 0.35 to 2.75 m below
            // P. The 0.012 m gap keeps it from flickering against the wall.
            quad({0.75f, 2.4f}, P - Vector3(0, 1.55f, 0) + n * 0.012f, n, drip);
            if (P.y > 7.0f) _focus("ac", P, n);
        } else if (e.kind == FacadeEntry::Kind::RoofUnit) {
            // The placing uses no wall direction here, so one of four quarter turns is drawn.
            const int turn = int(rng.randi_range(0, 3));
            const engine::Transform3D xf{roof::yaw_basis(float(turn) * float(engine::PI) * 0.5f) * 1.6f,
                                         e.p + Vector3(0, 0.32f * 1.6f, 0)};
            (rng.randf() < 0.6 ? rusted_xf : clean_xf).push_back(xf);
        }
    }
    for (int v = 0; v < 2; ++v) {
        const std::vector<engine::Transform3D>& xfs = v == 0 ? clean_xf : rusted_xf;
        for (const Harvested& h : v == 0 ? clean : rusted) {
            if (xfs.empty()) break;
            std::vector<engine::Transform3D> placed;
            placed.reserve(xfs.size());
            // Order matters: local first puts the mesh on the unit's axis, then x sets the unit in
            // the street.
            for (const engine::Transform3D& x : xfs) placed.push_back(x * h.local);
            // The cells go under this node and not under dress, so neither the merge in build nor
            // apply_quality's ranges reach them.
            make_cells_by_building(*main, this, v == 0 ? "AC_clean" : "AC_rusted", h.mesh, placed, 1.2f, 40.0f, 110.0f,
                                   engine::ShadowCasting::Off);
        }
    }
}

void StreetLife::_doors(const std::vector<FacadeEntry>& doors) {
    // Five of the eight tiles in the sheet's 4 by 2 grid, counted row by row from 0.
    static constexpr int TILES[5] = {2, 3, 0, 7, 6};
    for (const FacadeEntry& d : doors) {
        if (rng.randf() < 0.5) continue;
        const int tile = TILES[rng.pick(5)];
        const float off = float(rng.randf_range(-0.15, 0.15));
        // The door entries carry no normal: every notice faces +z.
        quad({0.3f, 0.3f}, d.p + Vector3(off, 1.45f, 0.012f), Vector3(0, 0, 1), _atlas_mat("notices.png", 4, 2, tile));
    }
}

}  // namespace game
