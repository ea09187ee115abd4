/*
 * Builds the parts of a camp fire: flame and ember particles, the pit node that the game can
 * interact with, and the ring of sooted stones with its charred logs. _make_pit creates the flames
 * unlit and stores their instance id on the pit; set_fire_fx then switches flames and embers
 * together. The ring is one mesh put together stone by stone from a generator seeded by the
 * caller, so the same seed gives the same stones. New nodes go to the given parent, or to Main
 * when it is null, and the returned pointers do not own them.
 */
#include "game/scavenge/camp_pieces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/resource/resource_loader.h"
#include "engine/render/surface_tool.h"
#include "game/city/fx_kit.h"
#include "game/city/mesh_kit.h"
#include "game/city/rain.h"
#include "game/frame/main_node.h"
#include "game/scavenge/registry.h"

namespace game {

namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

engine::Node* parent_or(Main& m, engine::Node* parent) { return parent ? parent : static_cast<engine::Node*>(&m); }

}  // namespace

// Size scales the quad, the speeds and the emission radius without a limit, while the number of
// flames uses the clamped value. Size 0.5 gives 14 flames and 1.0 gives 18; size 2 still gives 18,
// only larger.
engine::Node3D* _fire_fx(Main& m, const engine::Vector3& point, engine::Node* parent, float size) {
    // One material serves every fire, so a change to it for one fire would show on all of them.
    static std::shared_ptr<engine::StandardMaterial> flame_mat;
    if (!flame_mat) {
        flame_mat = std::make_shared<engine::StandardMaterial>();
        flame_mat->shading_mode = engine::ShadingMode::Unshaded;
        flame_mat->blend_mode = engine::BlendMode::Add;
        flame_mat->transparency = engine::Transparency::Alpha;
        flame_mat->billboard_mode = engine::BillboardMode::Particles;
        // Lets the colour ramp tint and fade the flames; without it the ramp below would have no
        // effect on this material.
        flame_mat->vertex_color_use_as_albedo = true;
        flame_mat->albedo_color = engine::Color(1.6f, 1.25f, 1.0f, 1.0f);
        flame_mat->albedo_texture = engine::ResourceLoader::load_as<engine::Texture>("assets/fx/flame_sheet.png");
    }
    const float s = std::clamp(size, 0.0f, 1.0f);
    auto fx = std::make_unique<engine::Particles3D>("Flames");
    engine::Particles3D* f = fx.get();
    f->set_amount(int(10.0f + 8.0f * s));
    f->lifetime = 0.55f;
    f->local_coords = false;
    f->emission_shape = engine::EmissionShape::Sphere;
    f->emission_sphere_radius = 0.16f * size;
    f->direction = {0.0f, 1.0f, 0.0f};
    f->spread = 8.0f;
    f->initial_velocity_min = 0.25f * size + 0.1f;
    f->initial_velocity_max = 0.6f * size + 0.15f;
    f->gravity = {0.0f, 0.5f * size, 0.0f};
    f->scale_min = 0.7f;
    f->scale_max = 1.15f;
    f->angular_velocity_min = -8.0f;
    f->angular_velocity_max = 8.0f;
    f->anim_h_frames = 4;
    f->anim_v_frames = 4;
    f->anim_speed_min = 0.9f;
    f->anim_speed_max = 1.4f;
    // Flames start at different points of the 4 x 4 sheet, so they do not flicker in step.
    f->anim_offset_max = 1.0f;
    f->scale_curve.add(0.0f, 0.55f);
    f->scale_curve.add(0.25f, 1.0f);
    f->scale_curve.add(1.0f, 0.35f);
    // Alpha is zero at birth and at death, so flames fade in and out instead of popping. The peak
    // comes at 0.15 * 0.55 s, about 0.08 s.
    f->color_ramp.add(0.0f, {1.0f, 0.9f, 0.7f, 0.0f});
    f->color_ramp.add(0.15f, {1.0f, 0.85f, 0.6f, 1.0f});
    f->color_ramp.add(1.0f, {1.0f, 0.45f, 0.15f, 0.0f});
    engine::PlaneParams quad;
    quad.size = {0.42f * size, 0.62f * size};
    quad.orientation = engine::PlaneOrientation::FaceZ;
    // Raises the quad so that it stands on its particle instead of being centred on it: at size 1
    // it reaches from -0.05 to 0.57 m.
    quad.center_offset = {0.0f, 0.26f * size, 0.0f};
    f->draw_mesh = engine::PlaneMesh::make(quad);
    f->material_override = flame_mat;
    f->cast_shadow = engine::ShadowCasting::Off;
    f->set_position(point + engine::Vector3(0.0f, 0.1f * size, 0.0f));
    // A fire of camp size throws embers: a few hot sparks that drift up and about and cool out.
    if (size >= 0.8f) {
        static std::shared_ptr<engine::StandardMaterial> ember_mat;
        if (!ember_mat) {
            ember_mat = particle_material(_soft_dot(), {2.0f, 1.6f, 1.2f, 1.0f});
            ember_mat->blend_mode = engine::BlendMode::Add;
        }
        // Hung under the flames, so the embers are freed with them and set_fire_fx can find them
        // by this name.
        auto* e = f->add_child(std::make_unique<engine::Particles3D>("Embers"));
        e->set_amount(10);
        e->lifetime = 1.6f;
        e->local_coords = false;
        e->emission_shape = engine::EmissionShape::Sphere;
        e->emission_sphere_radius = 0.2f;
        e->direction = {0.0f, 1.0f, 0.0f};
        e->spread = 25.0f;
        e->initial_velocity_min = 0.6f;
        e->initial_velocity_max = 1.5f;
        e->gravity = {0.0f, 0.3f, 0.0f};
        e->turbulence_enabled = true;
        e->turbulence_strength = 0.6f;
        e->turbulence_scale = 1.5f;
        e->scale_min = 0.5f;
        e->scale_max = 1.0f;
        e->color_ramp.add(0.0f, {1.0f, 0.7f, 0.3f, 1.0f});
        e->color_ramp.add(1.0f, {0.8f, 0.2f, 0.05f, 0.0f});
        e->draw_mesh = particle_quad({0.025f, 0.025f}, ember_mat);
        e->cast_shadow = engine::ShadowCasting::Off;
    }
    return parent_or(m, parent)->add_child(std::move(fx));
}

// Accepts null, and a fire too small to have embers. Embers are given no visibility of their own
// here, only their emission is switched.
void set_fire_fx(engine::Particles3D* flames, bool on) {
    if (!flames) return;
    flames->emitting = on;
    flames->set_visible(on);
    if (auto* embers = dynamic_cast<engine::Particles3D*>(flames->find_child("Embers", false))) embers->emitting = on;
}

// The pit starts unlit in every respect: light at zero, flames off and "lit" false. Whoever wants
// a burning fire has to light it afterwards.
engine::Node3D* _make_pit(Main& m, const engine::Vector3& pos, engine::OmniLight3D* light, engine::Node* parent) {
    auto node = std::make_unique<engine::Node3D>("FirePit");
    node->set_position(pos);
    engine::Node3D* pit = parent_or(m, parent)->add_child(std::move(node));
    auto* flames = dynamic_cast<engine::Particles3D*>(_fire_fx(m, {0.0f, 0.0f, 0.0f}, pit));
    if (light) {
        // The light stays where the caller put it; the pit keeps only its instance id, not a
        // pointer that could outlive it.
        pit->set_meta("light", light->get_instance_id());
        light->energy = 0.0f;
    }
    pit->set_meta("flames", flames->get_instance_id());
    set_fire_fx(flames, false);
    engine::Dictionary data;
    data.set("range", 2.0);
    data.set("hy", 0.3);
    data.set("lit", false);
    _register(m, pit, "firepit", data);
    // Callers pick up the new pit as m.structures.back(), so it has to be the last entry added
    // here.
    m.structures.emplace_back(pit);
    return pit;
}

// Adds one closed stone to st. It draws from rng for each of its points, so a changed number of
// draws here also alters every later stone of the ring.
void _rubble_chunk(engine::SurfaceTool& st, engine::Rng& rng, const engine::Vector3& centre, const engine::Vector3& size,
                   const engine::Basis& turn, const engine::Color& tint, const engine::Vector3& ring_centre) {
    // The 26 points of a 3 x 3 grid on each face of the unit cube, each point once, so that the
    // faces meeting at an edge move together and the stone stays closed.
    std::array<engine::Vector3, 27> pt{};
    // Maps coordinates from -1 to 1 onto 0 to 26: (1, -1, 0) gives 18 + 0 + 1 = 19. The cube's
    // middle, slot 13, stays unused.
    const auto slot = [](int x, int y, int z) { return size_t((x + 1) * 9 + (y + 1) * 3 + (z + 1)); };
    for (int x = -1; x <= 1; ++x) {
        for (int y = -1; y <= 1; ++y) {
            for (int z = -1; z <= 1; ++z) {
                // The middle has no direction, and normalizing it would divide by zero.
                if (x == 0 && y == 0 && z == 0) continue;
                engine::Vector3 p = engine::Vector3(x, y, z);
                // Pulls each point 45% of the way to a radius of 1.2: a corner comes in from 1.73
                // to about 1.49, a face's middle goes out from 1 to 1.09.
                p += (glm::normalize(p) * 1.2f - p) * 0.45f;  // rounded toward a sphere
                p += engine::Vector3(float(rng.randf_range(-0.16, 0.16)), float(rng.randf_range(-0.12, 0.12)),
                                     float(rng.randf_range(-0.16, 0.16)));
                // Catches exactly the bottom layer: its points end at -0.74 or lower even with the
                // jitter, and the middle layer stays within 0.12 of zero.
                if (p.y < -0.6f) p.y = -1.0f;  // a flat base to sit on
                pt[slot(x, y, z)] = p;
            }
        }
    }
    const engine::Vector3 half = size * 0.5f;
    // The flat base is half a height below mid, so it sinks 0.08 of the height into the ground,
    // about 1.4 cm for an 18 cm stone. This helps to hide the gap under a tipped stone.
    const engine::Vector3 mid = centre + engine::Vector3(0.0f, 0.42f * size.y, 0.0f);
    engine::Vector3 inward = ring_centre - centre;
    inward.y = 0.0f;
    // A stone right at the ring's centre has no inward side; a zero vector then leaves it with
    // soot on top only, where normalizing would fail.
    inward = glm::length(inward) > 1e-5f ? glm::normalize(inward) : engine::Vector3(0.0f);
    const engine::Color soot(0.06f, 0.055f, 0.05f, 1.0f);
    const auto place = [&](const engine::Vector3& p) { return mid + turn * (p * half); };
    // The fire blackens the faces turned to the ring's middle and the tops.
    const auto shade = [&](const engine::Vector3& p) {
        const engine::Vector3 out = turn * p;
        const float facing = std::clamp(glm::dot(glm::normalize(out), inward), 0.0f, 1.0f);
        // At most 85% soot, so some of the tint always shows. A side facing the fire squarely gets
        // 0.85 * 0.75 = 0.64, and a top at p.y = 1 that faces away gets 0.85 * 0.35 = 0.30.
        const float k = 0.85f * std::clamp(0.75f * facing + 0.35f * std::max(p.y, 0.0f), 0.0f, 1.0f);
        return engine::Color(tint.r + (soot.r - tint.r) * k, tint.g + (soot.g - tint.g) * k, tint.b + (soot.b - tint.b) * k, 1.0f);
    };
    const auto tri = [&](const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c) {
        engine::Vector3 pa = place(a), pb = place(b), pc = place(c);
        engine::Vector3 n = glm::cross(pb - pa, pc - pa);
        const float len = glm::length(n);
        // A triangle without area has no normal to divide out. Dropping one would also leave the
        // stone short of its usual 144 vertices.
        if (len < 1e-9f) return;
        n /= len;
        // A normal pointing toward the stone's middle is turned round, and b and c are swapped to
        // match. The face loops below can therefore ignore the winding, which is opposite on
        // opposite sides.
        const bool flip = glm::dot(n, (pa + pb + pc) / 3.0f - mid) < 0.0f;
        if (flip) n = -n;
        st.set_normal(n);
        const engine::Vector3* order[3] = {&a, flip ? &c : &b, flip ? &b : &c};
        for (const engine::Vector3* q : order) {
            st.set_color(shade(*q));
            st.add_vertex(place(*q));
        }
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (int side : {-1, 1}) {
            // Looks up the shared point at (u, v) on this face: c[axis] is fixed to the side and
            // the other two axes follow in cyclic order. Neighbouring faces read the same slots
            // along their common edge, so no cracks open.
            const auto at = [&](int u, int v) {
                int c[3];
                c[axis] = side;
                c[(axis + 1) % 3] = u;
                c[(axis + 2) % 3] = v;
                return pt[slot(c[0], c[1], c[2])];
            };
            for (int u = -1; u < 1; ++u) {
                for (int v = -1; v < 1; ++v) {
                    // Both triangles use the diagonal from (u, v) to (u + 1, v + 1), so together
                    // they cover the cell without a gap.
                    tri(at(u, v), at(u + 1, v), at(u + 1, v + 1));
                    tri(at(u, v), at(u + 1, v + 1), at(u, v + 1));
                }
            }
        }
    }
}

engine::Node3D* _rubble_ring(Main& m, const engine::Vector3& centre, int count, float radius, const engine::Vector3& stone,
                             engine::Node* parent, int seed) {
    // A generator of its own keeps the stones independent of the game's random draws. Widening
    // before the addition avoids overflow for large seeds, and a negative sum converts to unsigned
    // in a defined way.
    engine::Rng rng(uint64_t(int64_t(seed) + 4011));
    engine::SurfaceTool st;
    // Stones are laid out around zero and the node is moved to centre at the end, so the mesh does
    // not depend on where the ring stands.
    const engine::Vector3 hub(0.0f);
    for (int i = 0; i < count; ++i) {
        // Nine stones are 0.70 rad apart; with 0.12 of jitter on each, neighbours stay at least
        // 0.46 rad apart.
        const float a = TWO_PI * float(i) / float(std::max(count, 1)) + float(rng.randf_range(-0.12, 0.12));
        const engine::Vector3 at(radius * float(rng.randf_range(0.92, 1.08)) * std::cos(a), 0.0f,
                                 radius * float(rng.randf_range(0.92, 1.08)) * std::sin(a));
        const engine::Vector3 size = stone * engine::Vector3(float(rng.randf_range(0.8, 1.25)), float(rng.randf_range(0.75, 1.2)),
                                                             float(rng.randf_range(0.8, 1.2)));
        const engine::Color base = rng.randf() < 0.35 ? engine::Color(0.46f, 0.3f, 0.24f, 1.0f) : engine::Color(0.42f, 0.41f, 0.39f, 1.0f);
        const float tone = float(rng.randf_range(0.85, 1.1));
        const engine::Color tint(base.r * tone, base.g * tone, base.b * tone, 1.0f);
        const float yaw = a + float(rng.randf_range(-0.4, 0.4));
        const float tip = float(rng.randf_range(-0.15, 0.15));
        // The tip is applied first, about the stone's own x axis, and the yaw after it, so the
        // lean turns with the stone.
        const engine::Basis turn = engine::basis_from_axis_angle(engine::Vector3(0, 1, 0), yaw) *
                                   engine::basis_from_axis_angle(engine::Vector3(1, 0, 0), tip);
        _rubble_chunk(st, rng, at, size, turn, tint, hub);
    }
    auto& cached = m.mat_cache["rubble_stone"];
    if (!cached) {
        // Works on a copy, so that turning on vertex colours does not alter the material _tex_mat
        // returned. Without that flag neither tint nor soot would show.
        auto mat = std::make_shared<engine::StandardMaterial>(*_tex_mat(m, "concrete", 2.2f, {1.0f, 1.0f, 1.0f, 1.0f}, 0.92f));
        mat->vertex_color_use_as_albedo = true;
        mat->roughness = 0.92f;
        cached = mat;
    }
    auto node = std::make_unique<engine::MeshInstance3D>("RubbleRing");
    node->mesh = st.commit();
    // The cast is unchecked and relies on this key holding nothing but the StandardMaterial stored
    // above.
    node->material_override = std::static_pointer_cast<engine::StandardMaterial>(cached);
    node->set_position(centre);
    return parent_or(m, parent)->add_child(std::move(node));
}

// The logs are children of the ring, so removing the ring takes them along, and their positions
// are relative to its centre.
engine::Node3D* _stone_ring(Main& m, const engine::Vector3& point, engine::Node* parent, int seed) {
    engine::Node3D* ring = _rubble_ring(m, point, 9, 0.5f, {0.26f, 0.18f, 0.2f}, parent, seed);
    const auto charred = _flat(m, {0.12f, 0.08f, 0.05f, 1.0f});
    for (int i = 0; i < 3; ++i) {
        // Each log lies 4 cm higher than the one before and is turned a further 1.1 rad, about 63
        // degrees, so the three cross in a pile. Each reaches 0.4 m from the middle, inside the
        // 0.5 m circle of stones.
        engine::MeshInstance3D* log = cyl(m, 0.07f, 0.8f, {0.0f, 0.12f + 0.04f * float(i), 0.0f}, charred, false, ring, 8);
        // The rightmost turn comes first: it lays the upright cylinder on its side, and only then
        // is it spun about the vertical. In the other order the spin would be lost on a round log.
        log->set_basis(engine::basis_from_euler_yxz({0.0f, 1.1f * float(i), 0.0f}) *
                       engine::basis_from_euler_yxz({0.0f, 0.0f, std::numbers::pi_v<float> * 0.5f}));
    }
    return ring;
}

}  // namespace game
