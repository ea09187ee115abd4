/*
 * Lays out a ring of box towers from fixed seeds and draws it with two instanced meshes, one for
 * the boxes and one for the beacons. skyline_layout only computes transforms, colours and beacon
 * points; _build_far_skyline passes the points to _build_beacons and then fills the box instances.
 * The layout repeats exactly because its random draws come in a fixed order, whereas the blink of
 * the beacons draws on the global generator.
 */
#include "game/city/skyline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/render/material.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/shader.h"
#include "engine/resource/resource_loader.h"
#include "game/city/mesh_kit.h"
#include "game/frame/main_node.h"

namespace game {

namespace {

// Null for a missing file lets the callers go on without the shader: the towers fall back to a
// plain material and the beacons get no override.
std::shared_ptr<engine::Shader> load_shader(const char* path) {
    return engine::ResourceLoader::exists(path) ? engine::ResourceLoader::load_as<engine::Shader>(path) : nullptr;
}

// Scales first and turns second, so the box stretches along its own axes. The other order would
// skew a turned box whose width and depth differ.
engine::Transform3D box_at(const engine::Vector3& centre, const engine::Vector3& size, float yaw) {
    const engine::Basis turn = engine::basis_from_axis_angle({0.0f, 1.0f, 0.0f}, yaw);
    const engine::Basis scale(engine::Vector3(size.x, 0, 0), engine::Vector3(0, size.y, 0), engine::Vector3(0, 0, size.z));
    return {turn * scale, centre};
}

}  // namespace

// The sector of the hue picks which channels get the chroma c and the middle value x, and mm lifts
// all three to the wanted value. For h 0.55, s 0.06, v 0.5: c is 0.03, hp 3.3, x 0.021, giving
// 0.47, 0.491, 0.5.
engine::Color hsv(float h, float s, float v, float a) {
    h = h - std::floor(h);
    const float c = v * s;
    const float hp = h * 6.0f;
    const float x = c * (1.0f - std::abs(std::fmod(hp, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    // A tiny negative hue can round to exactly 1 after the wrap, making hp 6; the remainder sends
    // it back to the red sector.
    switch (int(hp) % 6) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    const float mm = v - c;
    return {r + mm, g + mm, b + mm, a};
}

Skyline skyline_layout() {
    Skyline out;
    // Stream a draws place, size and shade; stream b draws finish, tiers and huts. A change to the
    // draws from b therefore leaves the towers where they are, while an extra draw from a shifts
    // the towers after it.
    engine::Rng a(2026), b(918);
    const double pi = std::numbers::pi;
    for (int i = 0; i < SKYLINE_TOWERS; ++i) {
        const double angle = a.randf_range(-pi, pi);
        const double r = a.randf_range(260.0, 520.0);
        const float x = float(10.0 + r * std::sin(angle)), z = float(-120.0 - r * std::cos(angle));
        // Separate declarators run left to right, so w always takes the first draw. As arguments
        // of one call their order would be up to the compiler.
        float w = float(a.randf_range(18.0, 40.0)), d = float(a.randf_range(18.0, 40.0));
        float h = float(a.randf_range(30.0, 70.0));
        // Without this extra no tower passes 70 m, so tiers and beacons appear only on towers that
        // got it.
        if (a.randf_range(0.0, 1.0) > 0.55) h += float(a.randf_range(30.0, 90.0));
        const float yaw = float(a.randf_range(-0.2, 0.2));
        const float v = float(a.randf_range(0.42, 0.62));
        engine::Color col = hsv(0.55f, 0.06f, v);
        // The body sinks 2 m below zero while its roof stays at h: for h 50 the box is 52 high,
        // centred at 24, and spans -2 to 50.
        out.boxes.push_back({box_at({x, (h - 2.0f) * 0.5f, z}, {w, h + 2.0f, d}, yaw), col});
        const size_t body = out.boxes.size() - 1;

        const uint32_t kind = b.whole(3);
        bool glass = false;
        // The second draw happens only when h is over 60, so changing that limit also shifts the
        // later draws from b.
        if (h > 60.0f && b.randf_range(0.0, 1.0) < 0.4) {
            col = {0.85f, 0.88f, 0.92f, 0.5f};
            glass = true;
        }
        if (!glass) {
            // Kind 2 keeps the blue-grey set above.
            if (kind == 0) col = hsv(0.05f, 0.22f, 0.95f * v);
            else if (kind == 1) col = hsv(0.1f, 0.08f, std::min(1.12f * v, 0.7f));
        }
        out.boxes[body].color = col;

        float top = h;
        if (h > 70.0f) {
            const int tiers = 1 + int(b.whole(2));
            for (int t = 0; t < tiers; ++t) {
                const float sw = w * float(b.randf_range(0.55, 0.8));
                const float sd = d * float(b.randf_range(0.55, 0.8));
                const float sh = float(b.randf_range(8.0, 22.0));
                const float ty = float(b.randf_range(-0.2, 0.2));
                out.boxes.push_back({box_at({x, top + sh * 0.5f, z}, {sw, sh, sd}, ty), col});
                top += sh;
                // The next tier shrinks from this one and not from the body: a width of 30 at 0.6
                // twice gives 18, then 10.8. The hut is sized from the last tier too.
                w = sw;
                d = sd;
            }
        }
        if (b.randf_range(0.0, 1.0) < 0.6) {
            const float ph = float(b.randf_range(3.0, 6.0));
            const float py = float(b.randf_range(-0.2, 0.2));
            const float fx = float(b.randf_range(0.2, 0.4)), fz = float(b.randf_range(0.2, 0.4));
            const float ox = float(b.randf_range(-3.0, 3.0)), oz = float(b.randf_range(-3.0, 3.0));
            out.boxes.push_back({box_at({x + ox, top + ph * 0.5f, z + oz}, {w * fx, ph, d * fz}, py), hsv(0.55f, 0.05f, 0.4f)});
            top += ph;
        }
        // The test uses the body's height but the beacon sits above whatever was stacked: a body
        // of 80 with a tier of 10 and a hut of 4 puts it at 97.5.
        if (h > 75.0f) out.beacons.push_back({x, top + 3.5f, z});
    }
    return out;
}

void _build_far_skyline(Main& m) {
    const Skyline sky = skyline_layout();
    _build_beacons(m, sky.beacons);

    auto mm = std::make_shared<engine::MultiMesh>();
    // A cube of side 1, so the scale in each instance transform is directly the box's size in
    // metres.
    mm->mesh = engine::BoxMesh::make({engine::Vector3(1.0f)});
    mm->use_colors = true;
    mm->set_instance_count(int(sky.boxes.size()));
    for (size_t i = 0; i < sky.boxes.size(); ++i) {
        mm->set_instance_transform(int(i), sky.boxes[i].xform);
        mm->set_instance_color(int(i), sky.boxes[i].color);
    }
    auto node = std::make_unique<engine::MultiMeshInstance3D>("FarSkyline");
    node->multimesh = mm;
    node->cast_shadow = engine::ShadowCasting::Off;
    if (auto shader = load_shader(FACADE_SHADER)) {
        auto mat = std::make_shared<engine::ShaderMaterial>();
        mat->shader = shader;
        mat->set_shader_parameter("albedo_tex", town_texture("concrete_panels_diff.jpg"));
        mat->set_shader_parameter("normal_tex", town_texture("concrete_panels_nor.jpg"));
        mat->set_shader_parameter("tex_scale", 0.15f);
        mat->set_shader_parameter("bay", 3.4f);
        node->material_override = mat;
    } else {
        auto mat = std::make_shared<engine::StandardMaterial>();
        // Instance colours reach the plain material through this flag; without it the towers would
        // lose their shades.
        mat->vertex_color_use_as_albedo = true;
        node->material_override = mat;
    }
    m.add_child(std::move(node));
}

// The culling box below is fixed, not computed from the points. The layout stays within x -510 to
// 530, z -640 to 400 and y up to 213.5, well inside it; points placed beyond it could vanish while
// in view.
void _build_beacons(Main& m, const std::vector<engine::Vector3>& points) {
    if (points.empty()) return;
    engine::PlaneParams quad;
    quad.size = {1.6f, 1.6f};
    quad.orientation = engine::PlaneOrientation::FaceZ;
    auto mm = std::make_shared<engine::MultiMesh>();
    mm->mesh = engine::PlaneMesh::make(quad);
    mm->use_custom_data = true;
    mm->set_instance_count(int(points.size()));
    engine::Rng& rng = engine::global_rng();
    for (size_t i = 0; i < points.size(); ++i) {
        mm->set_instance_transform(int(i), engine::Transform3D(engine::Basis(1.0f), points[i]));
        // Phase and rate travel in the first two channels of the custom data, so beacons sharing
        // one material can still blink out of step.
        const float phase = float(rng.randf());
        const float rate = float(rng.randf_range(0.3, 0.85));
        mm->set_instance_custom_data(int(i), {phase, rate, 0.0f, 0.0f});
    }
    // Every beacon lies in this box, so the set is never culled while in view.
    mm->set_custom_aabb(engine::AABB({-700.0f, 0.0f, -800.0f}, {1400.0f, 400.0f, 1400.0f}));
    auto node = std::make_unique<engine::MultiMeshInstance3D>("Beacons");
    node->multimesh = mm;
    node->cast_shadow = engine::ShadowCasting::Off;
    if (auto shader = load_shader(BEACON_SHADER)) {
        auto mat = std::make_shared<engine::ShaderMaterial>();
        mat->shader = shader;
        mat->set_shader_parameter("day", 1);
        // Kept so that `day` can be changed after the build; it is not set when the shader is
        // missing.
        m.beacon_mat = mat;
        node->material_override = mat;
    }
    m.add_child(std::move(node));
}

}  // namespace game
