/*
 * Fills a scene with one sample of many things the renderer can draw, then circles a camera round
 * it. _ready sets the renderer's environment and adds the camera, lights and meshes as children,
 * which the node tree then owns. From there on _process moves the camera and nothing else; the
 * pulsing panel is animated by its own shader. The camera pointer is the state the two share, and
 * it stays null until _ready has run.
 */
#include "engine/render/render_test_scene.h"

#include <cmath>

#include "engine/render/camera_3d.h"
#include "engine/render/image_gen.h"
#include "engine/render/label_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// Makes a new material on each call, so a caller can go on to change the result, as the glass and
// the fence do, without touching another piece.
std::shared_ptr<StandardMaterial> colour(Color c, float rough = 0.8f, float metal = 0.0f) {
    auto m = std::make_shared<StandardMaterial>();
    m->albedo_color = c;
    m->roughness = rough;
    m->metallic = metal;
    return m;
}

}  // namespace

// The renderer is kept as a bare pointer that the scene does not own. It is used in _ready alone,
// so it has to live at least until then.
RenderTestScene::RenderTestScene(Renderer* renderer, std::string font_file)
    : Node3D("RenderTestScene"), _renderer(renderer), _font_file(std::move(font_file)) {}

// Builds the scene in one go. Each call adds a full set of children, so a second call would put a
// duplicate on top of the first.
void RenderTestScene::_ready() {
    if (_renderer) {
        _renderer->environment.background = Color(0.42f, 0.5f, 0.58f);
        _renderer->environment.ambient_color = Color(0.35f, 0.38f, 0.45f);
        _renderer->environment.ambient_energy = 0.6f;
        _renderer->environment.fog.enabled = true;
        // Same colour as the background above, so distant pieces fade into the backdrop. Change
        // the two together, or far objects will show as tinted shapes against it.
        _renderer->environment.fog.color = Color(0.42f, 0.5f, 0.58f);
        _renderer->environment.fog.density = 0.02f;
    }
    _camera = add_child(std::make_unique<Camera3D>("Camera"));
    _camera->fov = 60.0f;
    _camera->near = 0.08f;
    _camera->far = 400.0f;
    _camera->make_current();

    auto* sun = add_child(std::make_unique<DirectionalLight3D>("Sun"));
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 40.0f;
    sun->energy = 1.2f;
    sun->color = Color(1.0f, 0.95f, 0.85f);
    // The sun has not been moved from the origin, so this target point doubles as the direction of
    // its light: steeply down, leaning towards negative x and z.
    sun->look_at(Vector3(-0.55f, -0.77f, -0.3f));

    // Adds one mesh piece and returns a bare pointer for further changes, such as the torus scale.
    // The tree holds the node, so the pointer must not be deleted.
    auto add = [this](std::shared_ptr<Mesh> mesh, Vector3 at, std::shared_ptr<Material> mat) {
        auto* m = add_child(std::make_unique<MeshInstance3D>());
        m->mesh = std::move(mesh);
        m->material_override = std::move(mat);
        m->set_position(at);
        return m;
    };
    add(PlaneMesh::make({.size = {60, 60}}), {0, 0, 0}, colour(Color(0.45f, 0.47f, 0.45f), 0.95f));
    // Pieces are placed by their centre, so a y of half the height stands them on the ground at y
    // 0: this 1.5 high box goes at 0.75, the 2 high cylinder at 1.
    add(BoxMesh::make({.size = {1.5f, 1.5f, 1.5f}}), {0, 0.75f, 0}, colour(Color(0.8f, 0.35f, 0.2f)));
    add(CylinderMesh::make({.top_radius = 0.5f, .bottom_radius = 0.5f, .height = 2.0f, .radial_segments = 16}),
        {3, 1, 0}, colour(Color(0.3f, 0.5f, 0.8f), 0.4f, 0.6f));
    // A top radius of 0 closes the cylinder to a point, which makes a cone.
    add(CylinderMesh::make({.top_radius = 0.0f, .bottom_radius = 0.7f, .height = 1.5f, .radial_segments = 12}),
        {-3, 0.75f, 0}, colour(Color(0.9f, 0.8f, 0.3f)));
    add(SphereMesh::make({.radius = 0.7f, .height = 1.4f}), {0, 0.7f, 3}, colour(Color(0.9f, 0.9f, 0.9f), 0.2f));
    auto* torus = add(TorusMesh::make({.inner_radius = 0.3f, .outer_radius = 0.7f, .rings = 16, .ring_segments = 6}),
                      {0, 0.2f, -3}, colour(Color(0.3f, 0.7f, 0.4f)));
    torus->set_scale({1, 0.6f, 1});
    add(PrismMesh::make({.size = {1.2f, 1, 1}}), {3, 0.5f, 3}, colour(Color(0.7f, 0.4f, 0.7f)));

    auto glass = colour(Color(0.6f, 0.85f, 1.0f, 0.35f), 0.1f);
    // The 0.35 alpha in the colour needs this mode to blend with what lies behind the quad.
    glass->transparency = Transparency::Alpha;
    add(PlaneMesh::make({.size = {2, 1.5f}, .orientation = PlaneOrientation::FaceZ}), {-3, 1, 3}, glass);

    // A ring of crates in one multimesh, tinted per instance.
    auto mm = std::make_shared<MultiMesh>();
    mm->mesh = BoxMesh::make({.size = {0.6f, 0.6f, 0.6f}});
    mm->use_colors = true;
    // The count is set before the loop, which writes to instances 0 to 47. Keep it equal to the
    // loop's limit and divisor, or the ring will have gaps or overlaps.
    mm->set_instance_count(48);
    for (int i = 0; i < 48; ++i) {
        // Spreads the crates evenly over a full turn in radians. Crate 12 gets 12 / 48 of it,
        // about 1.571, which puts it at (0, 0.3, 7) with the colour (0.5, 0.6, 1.0).
        const float a = float(i) / 48.0f * 6.2831853f;
        mm->set_instance_transform(i, Transform3D(Basis(1.0f), {std::cos(a) * 7.0f, 0.3f, std::sin(a) * 7.0f}));
        mm->set_instance_color(i, Color(0.5f + 0.5f * std::cos(a), 0.6f, 0.5f + 0.5f * std::sin(a)));
    }
    auto* ring = add_child(std::make_unique<MultiMeshInstance3D>("Crates"));
    ring->multimesh = mm;
    // White, so the tint of each instance comes through unchanged once vertex colours are used as
    // albedo.
    auto tinted = colour(Color(1, 1, 1));
    tinted->vertex_color_use_as_albedo = true;
    ring->material_override = tinted;

    // A shader material: a pulsing, glowing panel.
    auto panel = std::make_shared<ShaderMaterial>();
    // Brightness swings between 0.2 and 1.0 of the tint. UV.x * 6.0 shifts the phase by 6 radians,
    // nearly one full wave, from one side to the other, so the glow travels across the panel.
    // Culling is off because the camera passes behind it.
    panel->shader = std::make_shared<Shader>(
        "render_mode unshaded, cull_disabled;\n"
        "uniform vec4 tint = vec4(1.0, 0.55, 0.15, 1.0);\n"
        "void vertex() { VERTEX.y += 0.1 * sin(TIME * 2.0); }\n"
        "void fragment() { ALBEDO = tint.rgb * (0.6 + 0.4 * sin(TIME * 3.0 + UV.x * 6.0)); }\n",
        "test_panel");
    add(PlaneMesh::make({.size = {1.5f, 1}, .orientation = PlaneOrientation::FaceZ}), {3, 2.6f, 0}, panel);

    auto* lamp = add_child(std::make_unique<OmniLight3D>("Lamp"));
    lamp->color = Color(1.0f, 0.6f, 0.3f);
    lamp->energy = 3.0f;
    lamp->range = 4.0f;
    lamp->set_position({-1.5f, 0.6f, 1.5f});
    auto* spot = add_child(std::make_unique<SpotLight3D>("Spot"));
    spot->color = Color(0.4f, 0.7f, 1.0f);
    spot->energy = 6.0f;
    spot->range = 12.0f;
    spot->spot_angle = 20.0f;
    spot->set_position({5, 5, 5});
    // Aimed after it is placed, because the direction depends on the position. The target is the
    // ground beneath the prism, about 5.7 units away and well within the range of 12.
    spot->look_at({3, 0, 3});
    // Textured pieces: triplanar noise with a normal map, an alpha-scissored fence, a billboard
    // and a crate that dithers away with distance.
    auto noise = Texture::from_image(make_cellular_noise(64, 64, {.seed = 3, .cells = 4, .octaves = 2}));
    auto stone = colour(Color(0.8f, 0.75f, 0.7f));
    stone->albedo_texture = noise;
    stone->normal_enabled = true;
    stone->normal_texture = noise;
    stone->normal_scale = 0.8f;
    stone->uv1_triplanar = true;
    stone->uv1_world_triplanar = true;
    stone->uv1_scale = Vector3(0.5f);
    stone->rim_enabled = true;
    stone->rim = 0.6f;
    add(BoxMesh::make({.size = {2, 0.6f, 2}}), {-5, 0.3f, -4}, stone);
    auto fence = colour(Color(0.9f, 0.9f, 0.9f));
    // Alpha is 1 out to 0.7 of the gradient and 0 from 0.71, so the 0.42 threshold cuts a crisp
    // disc out of each tile.
    fence->albedo_texture = Texture::from_image(make_radial_gradient(
        32, 32, Gradient{{0.0f, Color(1, 1, 1, 1)}, {0.7f, Color(1, 1, 1, 1)}, {0.71f, Color(1, 1, 1, 0)}}));
    fence->transparency = Transparency::AlphaScissor;
    fence->alpha_scissor_threshold = 0.42f;
    fence->cull_mode = CullMode::Disabled;
    // Four by two repeats on a 4 by 2 panel make each tile one unit square, so the discs stay
    // round.
    fence->uv1_scale = Vector3(4, 2, 1);
    add(PlaneMesh::make({.size = {4, 2}, .orientation = PlaneOrientation::FaceZ}), {5, 1, -4}, fence);
    auto sign = colour(Color(1.6f, 1.2f, 0.4f));
    sign->shading_mode = ShadingMode::Unshaded;
    sign->billboard_mode = BillboardMode::FixedY;
    sign->billboard_keep_scale = true;
    add(PlaneMesh::make({.size = {0.8f, 0.8f}, .orientation = PlaneOrientation::FaceZ}), {0, 3.2f, 0}, sign);
    auto fading = colour(Color(0.6f, 0.6f, 0.9f));
    fading->distance_fade_mode = DistanceFadeMode::PixelDither;
    fading->distance_fade_min_distance = 13.0f;
    fading->distance_fade_max_distance = 6.0f;
    add(BoxMesh::make(), {-5, 0.5f, 4}, fading);
    // Shares its x and z with the lamp, which hangs just above it, so the warm light on the ground
    // seems to come from the ember.
    auto* ember = add(SphereMesh::make({.radius = 0.25f, .height = 0.5f}), {-1.5f, 0.25f, 1.5f}, colour(Color(0.1f, 0.1f, 0.1f)));
    auto hot = colour(Color(0.2f, 0.1f, 0.05f));
    hot->emission_enabled = true;
    hot->emission = Color(1.0f, 0.4f, 0.1f);
    hot->emission_energy_multiplier = 2.0f;
    ember->material_override = hot;

    if (!_font_file.empty()) {
        // A font that cannot be loaded gives null, and the scene is then built without the sign.
        if (auto font = SdfFont::load(_font_file)) {
            auto* sign = add_child(std::make_unique<Label3D>("Sign"));
            sign->font = font;
            sign->font_size = 96;
            sign->pixel_size = 0.006f;
            // \xC2\xB7 is the UTF-8 form of the middle dot. Keep a space or another non-hex
            // character after it, since a hex digit there would be read as part of the escape.
            sign->text = "RENDER TEST\nshadows \xC2\xB7 lights \xC2\xB7 fog";
            sign->modulate = Color(1.0f, 0.85f, 0.4f);
            sign->billboard = BillboardMode::FixedY;
            sign->set_position({0, 4.2f, 0});
        }
    }

    // A far tower to show the fog.
    add(BoxMesh::make({.size = {4, 16, 4}}), {-10, 8, -40}, colour(Color(0.7f, 0.7f, 0.7f)));
}

void RenderTestScene::_process(double delta) {
    _t += delta;
    if (!_camera) return;
    // The angle comes from the total time. At 0.15 radians per second, 10 seconds give 1.5 radians
    // and a full circle takes about 42 seconds. Changing orbit_speed while running therefore moves
    // the camera to a new angle at once.
    const float a = float(_t) * orbit_speed;
    _camera->set_position({std::sin(a) * orbit_radius, 4.5f, std::cos(a) * orbit_radius});
    _camera->look_at({0, 0.8f, 0});
}

}  // namespace engine
