#include "game/scavenge/camp_pieces.h"

#include <algorithm>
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
#include "game/frame/main_node.h"
#include "game/scavenge/registry.h"

namespace game {

namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

engine::Node* parent_or(Main& m, engine::Node* parent) { return parent ? parent : static_cast<engine::Node*>(&m); }

// A quad a, b, c, d (counter-clockwise seen from its front) with one colour per corner.
void quad(engine::SurfaceTool& st, const engine::Vector3 (&p)[4], const engine::Color (&c)[4], const engine::Vector3& n) {
    st.set_normal(n);
    for (int i : {0, 1, 2, 0, 2, 3}) {
        st.set_color(c[i]);
        st.add_vertex(p[i]);
    }
}

}  // namespace

engine::Node3D* _fire_fx(Main& m, const engine::Vector3& point, engine::Node* parent, float size) {
    static std::shared_ptr<engine::StandardMaterial> flame_mat;
    if (!flame_mat) {
        flame_mat = std::make_shared<engine::StandardMaterial>();
        flame_mat->shading_mode = engine::ShadingMode::Unshaded;
        flame_mat->blend_mode = engine::BlendMode::Add;
        flame_mat->transparency = engine::Transparency::Alpha;
        flame_mat->billboard_mode = engine::BillboardMode::Particles;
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
    f->anim_offset_max = 1.0f;
    f->scale_curve.add(0.0f, 0.55f);
    f->scale_curve.add(0.25f, 1.0f);
    f->scale_curve.add(1.0f, 0.35f);
    f->color_ramp.add(0.0f, {1.0f, 0.9f, 0.7f, 0.0f});
    f->color_ramp.add(0.15f, {1.0f, 0.85f, 0.6f, 1.0f});
    f->color_ramp.add(1.0f, {1.0f, 0.45f, 0.15f, 0.0f});
    engine::PlaneParams quad;
    quad.size = {0.42f * size, 0.62f * size};
    quad.orientation = engine::PlaneOrientation::FaceZ;
    quad.center_offset = {0.0f, 0.26f * size, 0.0f};
    f->draw_mesh = engine::PlaneMesh::make(quad);
    f->material_override = flame_mat;
    f->cast_shadow = engine::ShadowCasting::Off;
    f->set_position(point + engine::Vector3(0.0f, 0.1f * size, 0.0f));
    f->emitting = false;
    f->set_visible(false);
    (void)f;
    return parent_or(m, parent)->add_child(std::move(fx));
}

engine::Node3D* _make_pit(Main& m, const engine::Vector3& pos, engine::OmniLight3D* light, engine::Node* parent) {
    auto node = std::make_unique<engine::Node3D>("FirePit");
    node->set_position(pos);
    engine::Node3D* pit = parent_or(m, parent)->add_child(std::move(node));
    auto* flames = dynamic_cast<engine::Particles3D*>(_fire_fx(m, {0.0f, 0.0f, 0.0f}, pit));
    if (light) {
        pit->set_meta("light", light->get_instance_id());
        light->energy = 0.0f;
    }
    pit->set_meta("flames", flames->get_instance_id());
    engine::Dictionary data;
    data.set("range", 2.0);
    data.set("hy", 0.3);
    data.set("lit", false);
    _register(m, pit, "firepit", data);
    m.structures.emplace_back(pit);
    return pit;
}

engine::Node3D* _rubble_ring(Main& m, const engine::Vector3& centre, int count, float radius, const engine::Vector3& stone,
                             engine::Node* parent, int seed) {
    engine::Rng rng(uint64_t(seed + 4011));
    engine::SurfaceTool st;
    for (int i = 0; i < count; ++i) {
        const float a = TWO_PI * float(i) / float(std::max(count, 1)) + float(rng.randf_range(-0.12, 0.12));
        const float r = radius * float(rng.randf_range(0.9, 1.1));
        const engine::Vector3 s = stone * float(rng.randf_range(0.8, 1.2));
        const bool brick = rng.randf() < 0.33;
        const float tone = float(rng.randf_range(0.85, 1.1));
        const engine::Color c = brick ? engine::Color(0.42f * tone, 0.2f * tone, 0.15f * tone, 1.0f)
                                      : engine::Color(0.4f * tone, 0.39f * tone, 0.37f * tone, 1.0f);
        const engine::Vector3 o(r * std::cos(a), s.y * 0.5f, r * std::sin(a));
        const engine::Basis turn = engine::basis_from_axis_angle(engine::Vector3(0, 1, 0), -a);
        // A rough stone: a box whose eight corners are pulled in by different amounts.
        engine::Vector3 k[8];
        for (int j = 0; j < 8; ++j) {
            const engine::Vector3 sign((j & 1) ? 0.5f : -0.5f, (j & 2) ? 0.5f : -0.5f, (j & 4) ? 0.5f : -0.5f);
            const float pull = float(rng.randf_range(0.7, 1.0));
            k[j] = o + turn * (sign * s * ((j & 2) ? pull : 1.0f));
        }
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            const engine::Vector3 p[4] = {k[f[0]], k[f[1]], k[f[2]], k[f[3]]};
            const engine::Vector3 n = glm::normalize(glm::cross(p[1] - p[0], p[2] - p[0]));
            const engine::Color cc[4] = {c, c, c, c};
            quad(st, p, cc, n);
        }
    }
    auto mat = std::make_shared<engine::StandardMaterial>();
    mat->vertex_color_use_as_albedo = true;
    mat->roughness = 0.95f;
    auto node = std::make_unique<engine::MeshInstance3D>("RubbleRing");
    node->mesh = st.commit();
    node->material_override = mat;
    node->set_position(centre);
    (void)m;
    return parent_or(m, parent)->add_child(std::move(node));
}

}  // namespace game
