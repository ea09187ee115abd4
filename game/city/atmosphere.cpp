/*
 * Surrounds the camera with clouds, rain curtains, mist, smoke, gulls and a moon, and puts strobes
 * and falling water on nearby roofs. Builder steps registered at the end create the nodes and
 * materials: the first makes the Atmosphere node, and the later ones do nothing while it is
 * absent. Each frame _process runs the strobes on the engine clock, then hands the camera position
 * through _update to _feed, which turns day, storm, rain and surface level into shader parameters,
 * positions and sounds. set_quality switches that second half on or off through _on. Nodes are
 * kept as references and tested for null before use, as some hang under buildings that may
 * collapse.
 */
#include "game/city/atmosphere.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>

#include "engine/audio/audio_player_3d.h"
#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/core/rng.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "game/city/collapse_holder.h"
#include "game/city/district.h"
#include "game/city/fx_kit.h"
#include "game/city/mesh_kit.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/game_audio.h"
#include "game/frame/view_settings.h"
#include "game/services/quality.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/threats/threats.h"

namespace game {

using engine::Vector3;

namespace {

constexpr float PI = 3.14159265358979f;
constexpr uint32_t SKY_LAYER = 1u << 1;  // layer 2: out of the reflection capture

// A missing file gives null instead of a load attempt, and the callers pass that null on as the
// parameter value.
std::shared_ptr<engine::Texture> fx_texture(const char* path) {
    return engine::ResourceLoader::exists(path) ? engine::ResourceLoader::load_as<engine::Texture>(path) : nullptr;
}

// Each call makes a new material, so nodes that should change together must share one result. The
// priorities in use run moon -11, clouds -10, smoke -5 and 0 for the rest.
std::shared_ptr<engine::ShaderMaterial> sky_material(const char* shader, int priority = 0) {
    auto mat = std::make_shared<engine::ShaderMaterial>();
    mat->shader = shader_at(shader);
    mat->render_priority = priority;
    return mat;
}

// A 1 x 1 quad standing up from its base, facing +z.
std::shared_ptr<engine::Mesh> standing_quad(int rows = 0) {
    engine::PlaneParams q;
    q.size = {1.0f, 1.0f};
    q.orientation = engine::PlaneOrientation::FaceZ;
    // Lifting the centre by half the height puts the lower edge at y = 0, so scaling by a height
    // grows the quad upwards and its foot stays where the node is placed.
    q.center_offset = {0.0f, 0.5f, 0.0f};
    q.subdivide_depth = rows;
    return engine::PlaneMesh::make(q);
}

// Layer and shadow flags are set while the node is still held here; the parent then takes
// ownership, and the returned pointer is only for reference.
template <class T>
T* sky_node(engine::Node* parent, std::unique_ptr<T> node) {
    node->layers = SKY_LAYER;
    node->cast_shadow = engine::ShadowCasting::Off;
    return parent->add_child(std::move(node));
}

float sky_energy(const Main& m) { return m.env ? m.env->sky_energy : 0.85f; }

// A null material is ignored, which lets _feed set parameters for layers whose build step has not
// run.
void param(const std::shared_ptr<engine::ShaderMaterial>& mat, const char* name, engine::ShaderValue v) {
    if (mat) mat->set_shader_parameter(name, std::move(v));
}

}  // namespace

// Gives a double flash every 1.6 seconds: on for the first 0.08, and again between 0.2 and 0.28.
// Clock 9.95 with offset 1.5 gives 11.45, remainder 0.25, so on. The sum must not be negative,
// because fmod keeps the sign and a negative remainder would count as on.
bool Atmosphere::strobe_on(double clock, float offset) {
    const double ph = std::fmod(clock + double(offset), 1.6);
    return ph < 0.08 || (ph > 0.2 && ph < 0.28);
}

// Dims the strobes as the sky brightens: sky energy 0.25 or less gives 1.0, 0.85 gives 0.28, and
// from 0.875 up the floor of 0.25 holds.
float Atmosphere::strobe_night(float dl) { return std::clamp(1.3f - 1.2f * dl, 0.25f, 1.0f); }

// The moon fades in over day fractions 0.72 to 0.8, stays full until 0.97 and is gone at 1.0. At
// 0.76 the first step is halfway, so the result is half of moon_light.
float Atmosphere::moon_k(double f, double moon_light) {
    const double night = engine::smoothstep(0.72, 0.8, f) * (1.0 - engine::smoothstep(0.97, 1.0, f));
    return float(moon_light * night);
}

// Meant to run once per node, since a second run would append another set of curtains and mist;
// the registered builder ensures this by calling it only when it has just created the node.
void Atmosphere::build() {
    const auto noise = fx_texture("assets/fx/cloud_noise.png");
    const auto streaks = fx_texture("assets/fx/rain_streaks.png");
    // The fixed seed repeats the same layout on each launch. Curtains and mist draw from this one
    // sequence, so an added or removed draw shifts all that follow it.
    engine::Rng rng(922);

    cloud_mat = sky_material("scripts/clouds.glsl", -10);
    param(cloud_mat, "noise", noise);
    auto c = std::make_unique<engine::MeshInstance3D>("Clouds");
    c->mesh = flat_quad({2000.0f, 2000.0f});
    c->material_override = cloud_mat;
    clouds = sky_node(this, std::move(c));

    curtain_mat = sky_material("scripts/rain_curtain.glsl");
    param(curtain_mat, "streaks", streaks);
    param(curtain_mat, "noise", noise);
    const auto quad = standing_quad();
    for (int i = 0; i < CURTAINS; ++i) {
        const float w = float(rng.randf_range(45.0, 80.0)), h = float(rng.randf_range(110.0, 170.0));
        // Curtains are spaced evenly round a circle, then shifted by up to 0.3 radians either way
        // so the spacing looks irregular.
        const float ang = 2.0f * PI * float(i) / float(CURTAINS) + float(rng.randf_range(-0.3, 0.3));
        const float rad = float(rng.randf_range(160.0, 300.0));
        // Drift in radians per second, with the sign giving the direction. _feed multiplies it by
        // up to 4 in a full storm: 0.004 becomes 0.016, or 4.8 units a second at radius 300.
        const float spd = float(rng.randf_range(-0.004, 0.004));
        auto n = std::make_unique<engine::MeshInstance3D>("RainCurtain");
        n->mesh = quad;
        n->material_override = curtain_mat;
        // Only the size is set here; _feed places the curtain around the camera on each update.
        n->set_scale({w, h, 1.0f});
        curtains.emplace_back(sky_node(this, std::move(n)));
        // Angle, radius and drift share their index with the entry just added to curtains, and
        // _feed walks both lists together, so they must grow in step.
        _ang.push_back({ang, rad, spd});
    }

    mist_mat = sky_material("scripts/mist.glsl");
    param(mist_mat, "noise", noise);
    // The mist has a parent of its own so that set_quality can hide it without touching the other
    // layers.
    mist_root = add_child(std::make_unique<engine::Node3D>("Mist"));
    auto mm = std::make_shared<engine::MultiMesh>();
    mm->mesh = flat_quad({1.0f, 1.0f});
    mm->set_instance_count(MIST_PLANES);
    for (int i = 0; i < MIST_PLANES; ++i) {
        // Drawing into named variables fixes the order of the draws. Inside a function call the
        // arguments may be evaluated in any order, which could change the layout between
        // compilers.
        const float x = float(rng.randf_range(-130.0, 150.0)), z = float(rng.randf_range(-170.0, 120.0));
        const float size = float(rng.randf_range(35.0, 80.0));
        const float turn = float(rng.randf_range(0.0, 2.0 * PI));
        const float ratio = float(rng.randf_range(0.6, 1.0));
        const float y = float(rng.randf_range(0.6, 3.5));
        // The scale stands on the right, so the plane is stretched along its own x and z first and
        // turned about y afterwards; the other way round it would be sheared.
        const engine::Basis b = engine::basis_from_axis_angle({0.0f, 1.0f, 0.0f}, turn) *
                                engine::Basis(Vector3(size, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, size * ratio));
        mm->set_instance_transform(i, {b, {x, y, z}});
    }
    mm->set_custom_aabb(engine::AABB({-200.0f, -10.0f, -250.0f}, {420.0f, 80.0f, 420.0f}));
    auto mn = std::make_unique<engine::MultiMeshInstance3D>("MistPlanes");
    mn->multimesh = mm;
    mn->material_override = mist_mat;
    mist = sky_node(mist_root.get(), std::move(mn));
}

void Atmosphere::build_smoke() {
    smoke_mat = sky_material("scripts/smoke_plume.glsl", -5);
    param(smoke_mat, "noise", fx_texture("assets/fx/cloud_noise.png"));
    const auto quad = standing_quad();
    // Each row is angle, distance, height and width. Angle 0 points to -z and grows towards +x, so
    // the first plume, at 0.55 and 205, stands near x 107, z -175. _feed moves clouds and curtains
    // with the camera but leaves these in place.
    const std::array<std::array<float, 4>, 3> plumes = {{{0.55f, 205.0f, 150.0f, 95.0f}, {2.55f, 240.0f, 130.0f, 80.0f}, {4.35f, 185.0f, 105.0f, 65.0f}}};
    for (const auto& p : plumes) {
        auto n = std::make_unique<engine::MeshInstance3D>("SmokePlume");
        n->mesh = quad;
        n->material_override = smoke_mat;
        n->set_transform({engine::Basis(Vector3(p[3], 0, 0), Vector3(0, p[2], 0), Vector3(0, 0, 1)),
                          {std::sin(p[0]) * p[1], 8.0f, -std::cos(p[0]) * p[1]}});
        n->extra_cull_margin = 200.0f;
        sky_node(this, std::move(n));
    }
}

// Picks at most four roofs and puts a base, a lamp and a light on each. The candidates are
// pointers into roofs, so that list must not change during the call.
void Atmosphere::build_strobes(const std::vector<NearRoof>& roofs) {
    if (!main) return;
    std::vector<const NearRoof*> cands;
    for (const NearRoof& r : roofs) {
        const float cx = r.rect.x + r.rect.w * 0.5f, cz = r.rect.z + r.rect.d * 0.5f;
        const float d = std::hypot(cx, cz);
        // Only roofs whose centre lies 25 to 90 units from the world origin and which are higher
        // than 9 units qualify.
        if (d > 25.0f && d < 90.0f && r.h > 9.0f) cands.push_back(&r);
    }
    engine::Rng& any = engine::global_rng();  // the chosen roofs change from launch to launch
    // A Fisher-Yates shuffle from the back: each step swaps the last open slot with one at or
    // before it. Cutting the list to four afterwards therefore leaves a random choice.
    for (size_t i = cands.size(); i > 1; --i) std::swap(cands[i - 1], cands[size_t(any.randi_range(0, int64_t(i) - 1))]);
    if (cands.size() > 4) cands.resize(4);
    // Flash offsets come from a fixed seed, apart from the random choice of roofs: the first
    // chosen roof gets the same offset on each launch, whichever roof it is.
    engine::Rng rng(923);
    const auto base_mat = _flat(*main, {0.08f, 0.08f, 0.08f, 1.0f}, 0.6f);
    for (const NearRoof* r : cands) {
        const float cx = r->rect.x + r->rect.w * 0.5f, cz = r->rect.z + r->rect.d * 0.5f;
        // Takes the corner nearest the origin, 0.4 in from both edges. A roof from x 30 to 40 gets
        // 30.4, and one from -40 to -30 gets -30.4.
        const float x = cx > 0.0f ? r->rect.x + 0.4f : r->rect.x + r->rect.w - 0.4f;
        const float z = cz > 0.0f ? r->rect.z + 0.4f : r->rect.z + r->rect.d - 0.4f;
        // On a building that may collapse the strobe hangs under the building's node and goes down with it.
        engine::Node* holder = collapse_holder(*main, {x, r->h, z}, 0.0f);
        engine::Node3D* root = (holder ? holder : static_cast<engine::Node*>(main))->add_child(std::make_unique<engine::Node3D>("Strobe"));
        // The same coordinates are used under either parent, which works only while the holder has
        // no offset of its own against main.
        root->set_position({x, r->h + 1.15f, z});
        engine::CylinderParams bp;
        bp.top_radius = 0.07f, bp.bottom_radius = 0.09f, bp.height = 0.12f, bp.radial_segments = 12;
        auto base = std::make_unique<engine::MeshInstance3D>("StrobeBase");
        base->mesh = engine::CylinderMesh::make(bp);
        base->material_override = base_mat;
        base->set_position({0.0f, 0.06f, 0.0f});
        root->add_child(std::move(base));
        engine::CylinderParams lp;
        lp.top_radius = 0.06f, lp.bottom_radius = 0.065f, lp.height = 0.12f, lp.radial_segments = 12;
        // Each lamp needs its own material, because _update_strobes changes the emission per
        // strobe; the base material never changes and is shared.
        auto lamp_mat = std::make_shared<engine::StandardMaterial>();
        lamp_mat->albedo_color = {0.9f, 0.5f, 0.08f, 0.85f};
        lamp_mat->transparency = engine::Transparency::Alpha;
        lamp_mat->emission_enabled = true;
        lamp_mat->emission = {1.0f, 0.55f, 0.1f, 1.0f};
        lamp_mat->emission_energy_multiplier = 0.2f;
        lamp_mat->roughness = 0.2f;
        auto lamp = std::make_unique<engine::MeshInstance3D>("StrobeLamp");
        lamp->mesh = engine::CylinderMesh::make(lp);
        lamp->material_override = lamp_mat;
        lamp->set_position({0.0f, 0.18f, 0.0f});
        root->add_child(std::move(lamp));
        auto light = std::make_unique<engine::OmniLight3D>("StrobeLight");
        light->color = {1.0f, 0.55f, 0.15f, 1.0f};
        light->range = 9.0f;
        // Starts dark; _update_strobes raises the energy during a flash.
        light->energy = 0.0f;
        light->set_position({0.0f, 0.2f, 0.0f});
        Strobe s;
        s.lamp = lamp_mat;
        s.light = root->add_child(std::move(light));
        s.offset = float(rng.randf_range(0.0, 3.0));
        strobes.push_back(s);
    }
}

// Tries one or two random spouts per roof, keeps those with free space in front, and draws them as
// instanced quads grouped by the building they hang on.
void Atmosphere::build_spouts(const std::vector<NearRoof>& roofs) {
    if (!main) return;
    engine::Rng rng(925);
    struct Spout {
        Vector3 top, facing;
        float width, custom;
    };
    std::vector<Spout> kept;
    for (const NearRoof& r : roofs) {
        const float x0 = r.rect.x, z0 = r.rect.z, x1 = r.rect.x + r.rect.w, z1 = r.rect.z + r.rect.d;
        const int count = int(rng.randi_range(1, 2));
        for (int i = 0; i < count; ++i) {
            const int side = int(rng.randi_range(0, 3));
            const float u = float(rng.randf_range(0.2, 0.8));
            Vector3 top, facing;
            switch (side) {
                case 0: top = {x0 + u * r.rect.w, r.h, z0 - 0.12f}, facing = {0, 0, -1}; break;
                case 1: top = {x0 + u * r.rect.w, r.h, z1 + 0.12f}, facing = {0, 0, 1}; break;
                case 2: top = {x0 - 0.12f, r.h, z0 + u * r.rect.d}, facing = {-1, 0, 0}; break;
                default: top = {x1 + 0.12f, r.h, z0 + u * r.rect.d}, facing = {1, 0, 0}; break;
            }
            const Vector3 out = top + facing * 0.6f;
            // Tests a point 0.6 out from the spout and drops it if a building stands there, as the
            // water would fall inside that building. A dropped spout skips the two draws below, so
            // changing one building also alters the spouts that come after it.
            if (_inside_building(*main, {out.x, out.z}, 0.1f)) continue;
            const float width = float(rng.randf_range(0.3, 0.45));
            const float custom = float(rng.randf_range(0.0, 1.0));
            kept.push_back({top, facing, width, custom});
        }
    }
    // With no spouts spout_mat stays null, and _feed takes that as the sign to skip both the water
    // and its sound.
    if (kept.empty()) return;
    spout_mat = sky_material("scripts/spout.glsl");
    param(spout_mat, "streaks", fx_texture("assets/fx/rain_streaks.png"));
    engine::PlaneParams q;
    q.size = {1.0f, 1.0f};
    q.orientation = engine::PlaneOrientation::FaceZ;
    q.center_offset = {0.0f, -0.5f, 0.0f};  // hanging down from its origin
    q.subdivide_depth = 5;                    // six rows down the fall
    const auto quad = engine::PlaneMesh::make(q);
    // The town's spouts in one set; those off a building that may collapse in a set of their own
    // under the building's node, so they go down with it.
    for (const Spout& s : kept) spout_pos.push_back(s.top);
    for (const auto& [holder, list] : group_by_building(*main, this, kept, 0.5f, [](const Spout& s) { return s.top; })) {
        if (list.empty()) continue;
        auto mm = std::make_shared<engine::MultiMesh>();
        mm->mesh = quad;
        mm->use_custom_data = true;
        mm->set_instance_count(int(list.size()));
        for (size_t i = 0; i < list.size(); ++i) {
            const Spout& s = list[i];
            // The quad faces +z at yaw 0, so atan2 of x over z turns it to the wall's outward
            // side: facing +x gives a quarter turn, facing -z a half turn.
            const float yaw = std::atan2(s.facing.x, s.facing.z);
            // The height is the roof height plus 1, hung from 0.1 above the roof edge. A roof at
            // 12 gets a quad 13 high, reaching from 12.1 down to -0.9, so its foot lies below zero
            // at whatever roof height.
            const engine::Basis b = engine::basis_from_axis_angle({0.0f, 1.0f, 0.0f}, yaw) *
                                    engine::Basis(Vector3(s.width, 0, 0), Vector3(0, s.top.y + 1.0f, 0), Vector3(0, 0, 1));
            mm->set_instance_transform(int(i), {b, s.top + Vector3(0.0f, 0.1f, 0.0f)});
            mm->set_instance_custom_data(int(i), {s.custom, 0.0f, 0.0f, 0.0f});
        }
        mm->set_custom_aabb(engine::AABB({-200.0f, -5.0f, -250.0f}, {420.0f, 80.0f, 420.0f}));
        auto n = std::make_unique<engine::MultiMeshInstance3D>("RoofSpouts");
        n->multimesh = mm;
        n->material_override = spout_mat;
        spouts.emplace_back(sky_node(holder, std::move(n)));
    }
}

void Atmosphere::build_gulls() {
    engine::SurfaceArrays a;
    // Corners are x and z on a flat plane. The first two triangles form the body, the others the
    // two wings, mirrored in x; the mirrored ones list their last two corners in swapped order to
    // keep the same winding.
    const std::array<std::array<engine::Vector2, 3>, 6> tris = {{
        {{{0.0f, 0.22f}, {0.05f, -0.05f}, {-0.05f, -0.05f}}},
        {{{0.05f, -0.05f}, {0.0f, -0.25f}, {-0.05f, -0.05f}}},
        {{{0.04f, 0.06f}, {0.62f, -0.08f}, {0.04f, -0.08f}}},
        {{{-0.04f, 0.06f}, {-0.04f, -0.08f}, {-0.62f, -0.08f}}},
        {{{0.3f, 0.0f}, {0.62f, -0.08f}, {0.04f, 0.06f}}},
        {{{-0.3f, 0.0f}, {-0.04f, 0.06f}, {-0.62f, -0.08f}}},
    }};
    for (const auto& t : tris) {
        for (const engine::Vector2& c : t) {
            a.positions.emplace_back(c.x, 0.0f, c.y);
            a.normals.emplace_back(0.0f, 1.0f, 0.0f);
            // Maps the outline to about 0 to 1: x runs from -0.62 to 0.62, a span of 1.24, and z
            // from -0.25 to 0.22, a span of 0.47. New corners outside that range need new
            // divisors.
            a.uvs.emplace_back(c.x / 1.24f + 0.5f, c.y / 0.47f + 0.53f);
        }
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(std::move(a));
    engine::Rng rng(926);
    auto mm = std::make_shared<engine::MultiMesh>();
    mm->mesh = mesh;
    mm->use_custom_data = true;
    mm->set_instance_count(GULLS);
    for (int i = 0; i < GULLS; ++i) {
        const float x = float(rng.randf_range(-80.0, 100.0)), y = float(rng.randf_range(24.0, 45.0)), z = float(rng.randf_range(-120.0, 80.0));
        const float c0 = float(rng.randf_range(0.0, 1.0)), c1 = float(rng.randf_range(0.0, 1.0));
        const float c2 = float(rng.randf_range(0.0, 1.0)), c3 = float(rng.randf_range(0.0, 1.0));
        mm->set_instance_transform(i, {engine::Basis(1.0f), {x, y, z}});
        mm->set_instance_custom_data(i, {c0, c1, c2, c3});
    }
    // One box serves the whole flock and is wider than the start positions on all sides: x spans
    // -200 to 220 against -80 to 100.
    mm->set_custom_aabb(engine::AABB({-200.0f, -10.0f, -250.0f}, {420.0f, 120.0f, 420.0f}));
    gull_mat = sky_material("scripts/gull.glsl");
    param(gull_mat, "hide", 0.0f);
    auto n = std::make_unique<engine::MultiMeshInstance3D>("Gulls");
    n->multimesh = mm;
    n->material_override = gull_mat;
    engine::MultiMeshInstance3D* g = sky_node(this, std::move(n));
    // The flag is remembered because _feed sets the flock's visibility on each update and would
    // otherwise show it again.
    _no_gulls = engine::OS::env_flag("NOGULLS");
    if (_no_gulls) g->set_visible(false);
    gulls = g;
}

void Atmosphere::set_quality(int preset) {
    // _on also gates _update and _feed, so at LOW the layers are hidden and keep their last state
    // until the preset rises.
    _on = _lights = preset != Quality::LOW;
    set_visible(_on);
    if (engine::Node3D* m = mist_root.get()) m->set_visible(preset == Quality::HIGH);
    // The layer stops updating at LOW: its pouring drains fall silent with it.
    if (!_on) _stop_drains();
    // Strobes hang under main or a building, not under this node, so hiding this node does not
    // reach their lights.
    for (Strobe& s : strobes)
        if (engine::OmniLight3D* l = s.light.get()) l->set_visible(_lights);
}

void Atmosphere::_update_strobes(double clock) {
    if (strobes.empty()) return;
    const float night = strobe_night(main ? sky_energy(*main) : 0.85f);
    engine::Camera3D* cam = get_tree() ? engine::current_camera(get_tree()) : nullptr;
    GameAudio* audio = main ? service<GameAudio>(main) : nullptr;
    for (Strobe& s : strobes) {
        const bool on = strobe_on(clock, s.offset);
        engine::OmniLight3D* light = s.light.get();
        // The tick plays only on the change from off to on, so twice per cycle and not on each lit
        // frame. The distance test uses the same 22 units that are passed to play_at.
        if (on && !s.on && light && cam && audio &&
            glm::length(cam->get_global_position() - light->get_global_position()) < 22.0f) {
            audio->play_at("strobe_tick", light->get_global_position(), -14.0, 22.0, 0.05);
        }
        // Stored after the edge test above; stored earlier, it would make the change from off to
        // on undetectable.
        s.on = on;
        // The lamp keeps a faint 0.2 glow between flashes and reaches 9.2 in full night. It still
        // blinks at LOW, where only the light is hidden.
        if (s.lamp) s.lamp->emission_energy_multiplier = (on ? 9.0f * night : 0.0f) + 0.2f;
        if (light) {
            light->energy = on ? 2.2f * night : 0.0f;
            light->set_visible(_lights);
        }
    }
}

void Atmosphere::_process(double delta) {
    // Runs ahead of the _on check inside _update, so the strobes keep flashing at every preset.
    _update_strobes(engine::OS::ticks_sec());
    _update(delta);
}

void Atmosphere::_update(double delta) {
    if (!_on || !main) return;
    engine::Camera3D* cam = get_tree() ? engine::current_camera(get_tree()) : nullptr;
    if (cam) _feed(delta, cam->get_global_position());
}

void Atmosphere::_feed(double delta, const Vector3& cp) {
    if (!_on || !main) return;
    Main& m = *main;
    DayCycle* day = m.day;
    const float surface = day ? float(day->surface()) : 3.0f;
    const float storm = day ? float(day->storm) : 0.0f;
    const bool under = m.underwater;
    Threats* th = m.threats;
    // Without a threats node the defaults stand for ordinary rain on wet ground: 0.55 is the value
    // that gives ra = 1 below.
    const float rain_k = th ? float(th->rain_k) : 0.55f;
    const float wet = th ? float(th->surface_wet) : 1.0f;
    const float indoor = m.rig ? m.rig->indoor_k : 0.0f;
    // Rain of 0.55 counts as full: 0.275 gives 0.5, and anything heavier stays at 1.
    const float ra = std::clamp(rain_k / 0.55f, 0.0f, 1.0f);

    if (engine::MeshInstance3D* c = clouds.get()) {
        c->set_visible(!under);
        // The sheet follows the camera sideways so its edge is never reached, and stays 230 above
        // the higher of camera and surface.
        c->set_global_position({cp.x, std::max(cp.y, surface) + 230.0f, cp.z});
        param(cloud_mat, "storm", storm);
        param(cloud_mat, "flash", day ? float(day->flash) : 0.0f);
        if (th) {
            param(cloud_mat, "drift", th->cloud_drift);
            // Coverage falls from 0.45 to 0.3 as dry goes from 0 to 1, and a full moon takes off
            // another 0.15, so a dry moonlit sky gets 0.15.
            param(cloud_mat, "coverage", engine::lerp(0.45f, 0.3f, float(day ? day->dry : 0.0)) - 0.15f * float(day ? day->moon : 0.0));
        }
    }
    _update_moon(cp, under);

    // Steady full rain outdoors gives 0.07 and a full storm on top 0.49; indoor_k fades both, down
    // to nothing at 1.
    const float curtain_amount = under ? 0.0f : (0.07f * ra + 0.42f * storm) * (1.0f - indoor);
    param(curtain_mat, "amount", curtain_amount);
    for (size_t i = 0; i < curtains.size() && i < _ang.size(); ++i) {
        _ang[i][0] += _ang[i][2] * float(delta) * (1.0f + 3.0f * storm);
        engine::MeshInstance3D* c = curtains[i].get();
        if (!c) continue;
        // A curtain of no rain draws nothing but costs its draw: it stands hidden.
        c->set_visible(!under && curtain_amount > 0.0f);
        c->set_global_position({cp.x + std::cos(_ang[i][0]) * _ang[i][1], surface - 2.0f, cp.z + std::sin(_ang[i][0]) * _ang[i][1]});
    }

    // Half a storm already hides the gulls completely, and so does a sky energy below 0.3, however
    // calm it is.
    float hide = std::clamp(2.0f * storm, 0.0f, 1.0f);
    if (sky_energy(m) < 0.3f) hide = 1.0f;
    param(gull_mat, "hide", hide);
    if (engine::MultiMeshInstance3D* g = gulls.get()) {
        // A flock faded out all the way is shrunk to nothing and clear: it stands hidden.
        g->set_visible(hide < 1.0f && !_no_gulls);
        Vector3 p = g->get_position();
        p.y = surface - 3.0f;
        g->set_position(p);
    }

    if (spout_mat) {
        // Full rain gives 0.55. After rain, surfaces wetter than 0.5 keep up to 0.25 running, and
        // a storm adds up to 0.45. The storm term belongs to the else branch, so underwater the
        // result is 0 even in a storm.
        const float amount = under ? 0.0f : std::max(0.55f * ra, 0.25f * engine::smoothstep(0.5f, 1.0f, wet)) + 0.45f * storm;
        param(spout_mat, "amount", amount);
        for (const auto& ref : spouts)
            if (engine::MultiMeshInstance3D* s = ref.get()) s->set_visible(amount > 0.0f);
        _drain_audio(delta, cp, under || amount <= 0.0f);  // nothing pours off a dry roof
    }
    _gull_calls(delta, cp, under);

    if (mist_mat) {
        const double fr = day ? day->t / DayCycle::DAY_LENGTH : 0.3;
        const double dawn = 1.0 - engine::smoothstep(0.02, 0.22, fr);
        const double dusk = 0.6 * engine::smoothstep(0.78, 0.95, fr);
        // Mist is 0.18 in the middle of the day, 0.68 at full dawn and 0.48 at full dusk. A full
        // storm leaves 30 percent of it. Since fog_extra counts twelvefold, 0.05 adds 0.6, and the
        // clamp below caps the sum at 0.75.
        const double amount = (0.18 + 0.5 * std::max(dawn, dusk) + 12.0 * (day ? day->fog_extra : 0.0)) * (1.0 - 0.7 * storm);
        param(mist_mat, "amount", under ? 0.0f : float(std::clamp(amount, 0.0, 0.75)));
        param(mist_mat, "tint", m.env ? m.env->fog_light_color : engine::Color(0.7f, 0.73f, 0.74f, 1.0f));
    }
}

void Atmosphere::_update_moon(const Vector3& cp, bool under) {
    DayCycle* day = main ? main->day : nullptr;
    const float k = day ? moon_k(day->fraction(), day->_moon_k) : 0.0f;
    // The moon node is made only when it first has light; until then this returns on each call
    // without building anything.
    if (!moon.get() && k <= 0.0f) return;
    if (!moon.get()) {
        moon_mat = sky_material("scripts/moon.glsl", -11);
        param(moon_mat, "noise", fx_texture("assets/fx/cloud_noise.png"));
        auto n = std::make_unique<engine::MeshInstance3D>("Moon");
        engine::PlaneParams q;
        q.size = {1.0f, 1.0f};
        q.orientation = engine::PlaneOrientation::FaceZ;
        n->mesh = engine::PlaneMesh::make(q);
        n->material_override = moon_mat;
        moon = sky_node(this, std::move(n));
    }
    engine::MeshInstance3D* mn = moon.get();
    const bool shown = k > 0.01f && !under;
    mn->set_visible(shown);
    if (!shown) return;
    // Always 360 units from the camera in one fixed direction, so walking does not shift the moon
    // against the sky. At a size of 115 it spans about 18 degrees.
    const Vector3 at = cp + glm::normalize(MOON_DIR) * 360.0f;
    engine::Transform3D t = engine::looking_at({engine::Basis(1.0f), at}, cp, {0.0f, 1.0f, 0.0f}, true);
    t.basis = t.basis * engine::Basis(115.0f);
    mn->set_global_transform(t);
    param(moon_mat, "amount", k);
}

void Atmosphere::_stop_drains() {
    for (const auto& ref : drain_snd)
        if (engine::AudioPlayer3D* e = ref.get(); e && e->is_playing()) e->stop();
}

// Moves three emitters among the spouts nearest the camera instead of giving each spout its own
// sound.
void Atmosphere::_drain_audio(double delta, const Vector3& cp, bool silent) {
    if (spout_pos.empty() || !main) return;
    GameAudio* audio = service<GameAudio>(main);
    if (drain_snd.empty()) {
        // Without an audio service the list stays empty, so the next call tries again.
        if (!audio) return;
        for (int i = 0; i < 3; ++i) {
            engine::Node3D* host = add_child(std::make_unique<engine::Node3D>("DrainHost"));
            drain_snd.emplace_back(audio->emitter(host, "drain_pour", -10.0, 3.0, 26.0));
        }
    }
    // Sorting and moving happen at most twice a second. Going silent waits for the same timer, so
    // the sound may run on for up to half a second.
    _drain_t -= delta;
    if (_drain_t > 0.0) return;
    _drain_t = 0.5;
    std::vector<size_t> order(spout_pos.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto dist = [&](size_t i) { return glm::length(spout_pos[i] - cp); };
    // Only the nearest three need ordering. The min keeps the middle iterator inside the list when
    // there are fewer spouts.
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(std::min<size_t>(3, order.size())), order.end(),
                      [&](size_t a, size_t b) { return dist(a) < dist(b); });
    Threats* th = main->threats;
    const float rain_k = th ? float(th->rain_k) : 0.55f;
    const float wet = th ? float(th->surface_wet) : 1.0f;
    const float storm = main->day ? float(main->day->storm) : 0.0f;
    const float surface = main->day ? float(main->day->surface()) : 3.0f;
    const float flow = std::max(std::clamp(rain_k / 0.55f, 0.0f, 1.0f), 0.45f * engine::smoothstep(0.5f, 1.0f, wet));
    // Full flow gives -10 dB and a storm adds up to 5. A flow of 0.1 gives -30, and the floor of
    // 0.02 keeps log10 away from zero and stops the fall near -44.
    const float vol = -10.0f + 5.0f * storm + 20.0f * std::log10(std::max(flow, 0.02f));
    for (size_t i = 0; i < drain_snd.size(); ++i) {
        engine::AudioPlayer3D* e = drain_snd[i].get();
        if (!e) continue;
        if (i >= order.size() || silent) {
            if (e->is_playing()) e->stop();
            continue;
        }
        const Vector3 s = spout_pos[order[i]];
        // The sound sits just above the surface, where the water lands, although the nearest
        // spouts were chosen by distance to the roof edge.
        if (auto* host = dynamic_cast<engine::Node3D*>(e->get_parent())) host->set_global_position({s.x, surface + 0.3f, s.z});
        e->volume_db = vol;
        // A random start position keeps the three emitters from playing the same sound in unison.
        if (!e->is_playing()) e->play(engine::global_rng().randf_range(0.0, 4.0));
    }
}

void Atmosphere::_gull_calls(double delta, const Vector3& cp, bool under) {
    if (!gulls.get() || under) return;
    _gull_t -= delta;
    if (_gull_t > 0.0) return;
    engine::Rng& any = engine::global_rng();
    // Reset before the checks below, so a hidden flock uses up its turn and the next try comes 7
    // to 18 seconds later. Underwater the timer stands still.
    _gull_t = any.randf_range(7.0, 18.0);
    float hide = 0.0f;
    if (gull_mat) {
        // Reads back what _feed wrote just before. The parameter must stay a float: with another
        // type get_if returns null, and the flock would count as visible.
        if (auto* h = std::get_if<float>(&gull_mat->get_shader_parameter("hide"))) hide = *h;
    }
    if (hide > 0.5f || !main) return;
    GameAudio* audio = service<GameAudio>(main);
    if (!audio) return;
    const double a = any.randf_range(0.0, 2.0 * PI);
    const double r1 = any.randf_range(25.0, 60.0), up = any.randf_range(15.0, 30.0), r2 = any.randf_range(25.0, 60.0);
    // The call comes from a random point 25 to 60 units away sideways and 15 to 30 above the
    // camera, not from one of the drawn gulls.
    audio->play_at("gull", cp + Vector3(float(std::cos(a) * r1), float(up), float(std::sin(a) * r2)), 2.0, 120.0, 0.12);
}

void register_atmosphere() {
    // The lambdas below capture this helper by value, because they run after this function has
    // returned.
    const auto with = [](Main& m, const std::function<void(Atmosphere&)>& f) {
        if (Atmosphere* a = m.atmos.get()) f(*a);
    };
    Main::register_builder("atmos.build", [](Main& m, engine::Node*) {
        if (!m.atmos.get()) {
            auto a = std::make_unique<Atmosphere>();
            // main is set before the node joins the tree, so the node never updates without it.
            a->main = &m;
            m.atmos = m.add_child(std::move(a));
            m.atmos.get()->build();
        }
        return Main::BuildResult{};
    });
    // Reads near_roofs when the step runs, so that list must be filled by then; an empty one gives
    // no strobes.
    Main::register_builder("atmos.build_strobes", [with](Main& m, engine::Node*) {
        with(m, [&m](Atmosphere& a) { a.build_strobes(m.near_roofs); });
        return Main::BuildResult{};
    });
    Main::register_builder("atmos.build_spouts", [with](Main& m, engine::Node*) {
        with(m, [&m](Atmosphere& a) { a.build_spouts(m.near_roofs); });
        return Main::BuildResult{};
    });
    Main::register_builder("atmos.build_gulls", [with](Main& m, engine::Node*) {
        with(m, [](Atmosphere& a) { a.build_gulls(); });
        return Main::BuildResult{};
    });
    Main::register_builder("atmos.build_smoke", [with](Main& m, engine::Node*) {
        with(m, [](Atmosphere& a) { a.build_smoke(); });
        return Main::BuildResult{};
    });
    Main::register_routine(MainRoutine::AtmosSetQuality, [with](Main& m, double) {
        with(m, [](Atmosphere& a) { a.set_quality(view_settings().preset); });
    });
}

}  // namespace game
