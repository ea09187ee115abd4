#include "game/city/environment_builder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/math.h"
#include "engine/render/environment.h"
#include "engine/render/image_gen.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/render/world_environment.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/rects.h"
#include "game/city/looks.h"
#include "game/city/mesh_kit.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"

namespace game {

namespace {

constexpr const char* SKY = "assets/sky/overcast_2k.hdr";
constexpr const char* WATER_TEX = "assets/fx/water/";
constexpr const char* WATERLINE = "assets/city/waterline.png";

std::shared_ptr<engine::Texture> load_texture(const std::string& path) {
    if (!engine::ResourceLoader::exists(path)) return nullptr;
    return engine::ResourceLoader::load_as<engine::Texture>(path);
}

float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// What lies under the surface sinks into the water's colour as the shader draws its body between
// the deep and the murky colour, decoded to linear light as the environment takes its colours.
engine::Color sunk_colour(const engine::Color& deep, const engine::Color& murk) {
    const float k = WATER_BODY_MURK;
    auto at = [k](float a, float b) { return srgb_to_linear(a + (b - a) * k); };
    return {at(deep.r, murk.r), at(deep.g, murk.g), at(deep.b, murk.b), 1.0f};
}

}  // namespace

std::shared_ptr<engine::Environment> town_environment(const Look& look) {
    auto env = std::make_shared<engine::Environment>();
    env->background_mode = engine::BackgroundMode::Sky;
    env->sky_panorama = load_texture(SKY);
    env->sky_energy = 0.85f;
    env->sky_rotation = {0.0f, 150.0f, 0.0f};
    env->sky_radiance_size = 128;
    env->ambient_source = engine::AmbientSource::Sky;
    env->ambient_energy = 1.0f;
    env->reflection_source = engine::ReflectionSource::Sky;
    env->tonemap = engine::ToneMapper::AgX;
    env->exposure = 0.86f;
    env->fog_enabled = true;
    env->fog_light_color = {0.64f, 0.67f, 0.69f, 1.0f};
    env->fog_light_energy = 1.0f;
    env->fog_density = look.fog;
    env->fog_aerial_perspective = look.aerial;
    env->fog_sky_affect = 0.75f;
    env->fog_sun_scatter = SUN_SCATTER;
    env->fog_height = 4.2f;
    env->fog_height_density = 0.05f;
    env->water_enabled = true;
    env->water_color = sunk_colour(look.deep, look.murk);
    env->water_density = WATER_CLARITY;
    env->glow_enabled = true;
    env->glow_intensity = 0.5f;
    env->glow_bloom = 0.04f;
    env->glow_threshold = 1.1f;
    env->adjustments_enabled = true;
    env->saturation = look.sat;
    env->contrast = look.contrast;
    env->color_correction = _grade_curve(look.grade);
    return env;
}

std::unique_ptr<engine::DirectionalLight3D> town_sun() {
    auto sun = std::make_unique<engine::DirectionalLight3D>("Sun");
    sun->set_rotation({engine::deg_to_rad(-50.0f), engine::deg_to_rad(150.0f), 0.0f});
    sun->color = {0.88f, 0.9f, 0.94f, 1.0f};
    sun->energy = 0.45f;
    sun->shadow_enabled = true;
    sun->shadow_blur = 3.0f;
    sun->shadow_opacity = 0.7f;
    sun->shadow_max_distance = 40.0f;
    return sun;
}

void _build_environment(Main& m) {
    m.look = look_from_env();
    auto env = town_environment(LOOKS[size_t(m.look)]);
    m.env = env;

    auto world = std::make_unique<engine::WorldEnvironment>();
    world->environment = env;
    m.world_env = m.add_child(std::move(world));

    engine::DirectionalLight3D* placed = m.add_child(town_sun());
    m.sun = placed;

    m.day_light.environment = env;
    m.day_light.sun = placed;
}

float _vignette_opacity(float t) {
    // Through the three stops 0 at the centre, 0.08 at 0.55 of the way out and 0.55 at the corners.
    // Straight pieces between them have a slope that jumps sevenfold at 0.55, and the eye reads
    // that kink as a bright ring round the picture, plain against the sky. One power curve,
    // 0.55 t^p, meets the same three stops with no kink anywhere (flat at the centre).
    static const float p = std::log(0.08f / 0.55f) / std::log(0.55f);
    return 0.55f * std::pow(std::clamp(t, 0.0f, 1.0f), p);
}

engine::Image _vignette_picture() {
    const engine::Color edge{0.01f, 0.03f, 0.035f, 0.0f};
    engine::Gradient g;
    for (int k = 0; k <= 64; ++k) {
        const float t = float(k) / 64.0f;
        g.add_stop(t, {edge.r, edge.g, edge.b, _vignette_opacity(t)});
    }
    // From the centre to the picture point (1.05, 1.05).
    const float radius = glm::length(engine::Vector2(0.55f, 0.55f));
    return engine::make_radial_gradient(256, 256, g, {0.5f, 0.5f}, radius);
}

void _build_vignette(Main& m) {
    auto tex = engine::Texture::from_image(_vignette_picture());
    tex->repeat = false;

    auto layer = std::make_unique<engine::CanvasLayer>(5);
    layer->set_name("Vignette");
    auto rect = std::make_unique<engine::TextureRect>();
    rect->texture = tex;
    rect->stretch_mode = engine::StretchMode::Scale;
    rect->mouse_filter = engine::MouseFilter::Ignore;
    rect->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    engine::TextureRect* placed = layer->add_child(std::move(rect));
    m.add_child(std::move(layer));
    m.vignette = placed;
}

engine::Image _foam_noise() {
    engine::CellularNoiseParams p;
    p.seed = 41;
    p.cells = std::max(1, int(256 * 0.06f + 0.5f));  // frequency 0.06 over 256 texels
    p.octaves = 2;
    return engine::make_cellular_noise(256, 256, p);
}

void _build_water(Main& m) {
    engine::PlaneParams p;
    p.size = {WATER_SIZE, WATER_SIZE};
    p.subdivide_width = WATER_LINES;
    p.subdivide_depth = WATER_LINES;
    auto node = std::make_unique<engine::MeshInstance3D>("WaterPlane");
    node->mesh = engine::PlaneMesh::make(p);
    node->cast_shadow = engine::ShadowCasting::Off;
    node->set_physics_interpolation(false);
    const float level = m.day ? float(m.day->level) : float(DayCycle::BASE_LEVEL);
    node->set_position({WATER_CENTRE.x, level, WATER_CENTRE.z});

    auto shader = engine::ResourceLoader::exists(WATER_SHADER) ? engine::ResourceLoader::load_as<engine::Shader>(WATER_SHADER) : nullptr;
    if (shader) {
        auto mat = std::make_shared<engine::ShaderMaterial>();
        mat->shader = shader;
        const std::string dir = WATER_TEX;
        mat->set_shader_parameter("wave_a", load_texture(dir + "wave_a.png"));
        mat->set_shader_parameter("wave_b", load_texture(dir + "wave_b.png"));
        mat->set_shader_parameter("macro", load_texture(dir + "macro.png"));
        mat->set_shader_parameter("foam_noise", load_texture(dir + "foam.png"));
        mat->set_shader_parameter("waterline", load_texture(WATERLINE));
        // Drawn first of the see-through things and writing its depth, so what is sorted after it
        // (wake, rings, foam) lies on it and nothing under the surface shows over it.
        mat->render_priority = -2;
        node->material_override = mat;
    } else {
        node->material_override = _flat(m, LOOKS[size_t(std::clamp(m.look, 0, 2))].deep, 0.1f);
    }
    // The see-through surface needs something under it wherever the town has no street floor
    // (the sky showed through): a plain floor a few metres down, carried by the plane so it moves
    // and hides with it, which the environment sinks wholly into the water's colour.
    auto floor = std::make_unique<engine::MeshInstance3D>("WaterFloor");
    engine::PlaneParams fp;
    fp.size = {WATER_SIZE, WATER_SIZE};
    floor->mesh = engine::PlaneMesh::make(fp);
    auto fmat = std::make_shared<engine::StandardMaterial>();
    fmat->shading_mode = engine::ShadingMode::Unshaded;
    fmat->albedo_color = LOOKS[size_t(std::clamp(m.look, 0, 2))].deep;
    floor->material_override = fmat;
    floor->cast_shadow = engine::ShadowCasting::Off;
    floor->set_physics_interpolation(false);
    floor->set_position({0.0f, -WATER_FLOOR_DEPTH, 0.0f});
    node->add_child(std::move(floor));
    m.water_plane = m.add_child(std::move(node));
    const Look& look = LOOKS[size_t(std::clamp(m.look, 0, 2))];
    set_water_colours(m, look.deep, look.murk);
}

void set_water_colours(Main& m, const engine::Color& deep, const engine::Color& murk) {
    if (engine::ShaderMaterial* mat = water_material(m)) {
        mat->set_shader_parameter("deep", deep);
        mat->set_shader_parameter("murk", murk);
    }
    if (m.env) m.env->water_color = sunk_colour(deep, murk);
}

engine::ShaderMaterial* water_material(Main& m) {
    engine::MeshInstance3D* plane = m.water_plane.get();
    if (!plane) return nullptr;
    auto* mat = dynamic_cast<engine::ShaderMaterial*>(plane->material_override.get());
    return mat && mat->shader ? mat : nullptr;
}

void set_water_height(Main& m, float y) {
    if (engine::MeshInstance3D* plane = m.water_plane.get()) {
        engine::Vector3 p = plane->get_position();
        p.y = y;
        plane->set_position(p);
    }
    if (m.env) m.env->water_level = y;
}

DiveRects dive_rects(const std::vector<DiveBuilding>& dives) {
    DiveRects out;
    for (const DiveBuilding& d : dives) {
        if (out.count >= 4) break;
        const GroundRect& r = d.rect;
        out.rects[size_t(out.count++)] = {r.x + 0.3f, r.z + 0.3f, r.x + r.w - 0.3f, r.z + r.d - 0.3f};
    }
    return out;
}

void give_water_dive_rects(Main& m) {
    engine::ShaderMaterial* mat = water_material(m);
    if (!mat) return;
    const DiveRects r = dive_rects(m.dives);
    mat->set_shader_parameter("dive_rects", std::vector<engine::Vector4>(r.rects.begin(), r.rects.end()));
    mat->set_shader_parameter("dive_count", r.count);
}

}  // namespace game
