/*
 * Assembles a helicopter from meshes made in code. Rounded shells start as short tables of
 * cross-sections, which are smoothed along a curve, swept into a tube and coloured by height;
 * boxes, cylinders and spheres fill in the rest. Everything hangs from one root node, with y up
 * and the nose toward +z. The rotors sit on nodes of their own, so each can be turned as a unit,
 * and the result hands back those nodes and the search light beside the root.
 */
#include "game/threats/heli_model.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "engine/core/math.h"
#include "engine/render/image_gen.h"
#include "engine/render/label_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/sdf_font.h"
#include "engine/render/surface_tool.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/node_3d.h"
#include "engine/ui/translation.h"

namespace game {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

using Mat = std::shared_ptr<engine::StandardMaterial>;

Mat paint(engine::Color c, float rough, float metal = 0.0f) {
    auto m = std::make_shared<engine::StandardMaterial>();
    m->albedo_color = c;
    m->roughness = rough;
    m->metallic = metal;
    return m;
}

// The helicopter's paint: white above, a red band along the belly, taken from the height of each
// lofted vertex (its vertex colour).
Mat livery() {
    auto m = paint(engine::Color(1, 1, 1, 1), 0.32f, 0.1f);
    m->vertex_color_use_as_albedo = true;
    return m;
}

// Three bands by height: red below -0.2, near-black from there up to -0.08, white above, so y =
// -0.1 falls in the dark stripe. Lofts store this colour on each vertex, but it shows only with
// the livery material; the plain white and red lofts keep their flat paint.
engine::Color livery_at(float y) {
    const engine::Color white(0.88f, 0.88f, 0.86f, 1.0f);
    const engine::Color red(0.70f, 0.08f, 0.05f, 1.0f);
    return y < -0.2f ? red : (y < -0.08f ? engine::Color(0.1f, 0.1f, 0.11f, 1.0f) : white);
}

engine::MeshInstance3D* add_mesh(engine::Node3D* parent, std::shared_ptr<engine::Mesh> mesh, Mat mat,
                                 const engine::Vector3& pos, const engine::Vector3& rot = engine::Vector3(0.0f),
                                 const char* name = "Part") {
    auto mi = std::make_unique<engine::MeshInstance3D>(name);
    mi->mesh = std::move(mesh);
    mi->material_override = std::move(mat);
    mi->set_position(pos);
    mi->set_rotation(rot);
    return parent->add_child(std::move(mi));
}

engine::MeshInstance3D* part_box(engine::Node3D* parent, const engine::Vector3& size, const engine::Vector3& pos,
                                 Mat mat, const engine::Vector3& rot = engine::Vector3(0.0f)) {
    engine::BoxParams p;
    p.size = size;
    return add_mesh(parent, std::make_shared<engine::BoxMesh>(p), std::move(mat), pos, rot);
}

// The cylinder stands along y until turned; a quarter turn about z lays it along x, as the wheels
// and the tail rotor hub need.
engine::MeshInstance3D* part_cyl(engine::Node3D* parent, float radius, float height, int sides,
                                 const engine::Vector3& pos, Mat mat, const engine::Vector3& rot = engine::Vector3(0.0f)) {
    engine::CylinderParams p;
    p.top_radius = p.bottom_radius = radius;
    p.height = height;
    p.radial_segments = sides;
    return add_mesh(parent, std::make_shared<engine::CylinderMesh>(p), std::move(mat), pos, rot);
}

engine::MeshInstance3D* part_sphere(engine::Node3D* parent, float radius, const engine::Vector3& pos, Mat mat) {
    engine::SphereParams p;
    p.radius = radius;
    p.height = 2.0f * radius;
    p.radial_segments = 12;
    p.rings = 6;
    return add_mesh(parent, std::make_shared<engine::SphereMesh>(p), std::move(mat), pos);
}

// A lofted part: the stations refined and ringed, coloured by the livery when `painted`.
engine::MeshInstance3D* part_loft(engine::Node3D* parent, const std::vector<HeliStation>& st, int rings, float q,
                                  Mat mat, const engine::Vector3& pos = engine::Vector3(0.0f)) {
    engine::SurfaceTool tool;
    HeliModel::_loft(tool, st, rings, q);
    return add_mesh(parent, tool.commit(), std::move(mat), pos, engine::Vector3(0.0f), "Loft");
}

// The rotor's blur: a soft grey ring, see-through at the hub and beyond the tips.
Mat blur_material() {
    const engine::Gradient g{{0.0f, engine::Color(0.1f, 0.1f, 0.1f, 0.0f)},
                             {0.25f, engine::Color(0.1f, 0.1f, 0.1f, 0.03f)},
                             {0.85f, engine::Color(0.1f, 0.1f, 0.1f, 0.08f)},
                             {0.97f, engine::Color(0.2f, 0.2f, 0.2f, 0.12f)},
                             {1.0f, engine::Color(0.1f, 0.1f, 0.1f, 0.0f)}};
    auto m = std::make_shared<engine::StandardMaterial>();
    m->albedo_texture = engine::Texture::from_image(engine::make_radial_gradient(128, 128, g));
    m->shading_mode = engine::ShadingMode::Unshaded;
    m->transparency = engine::Transparency::Alpha;
    // Both faces are drawn, so the disc shows from the ground as well as from above.
    m->cull_mode = engine::CullMode::Disabled;
    return m;
}

void nav_light(engine::Node3D* root, const engine::Vector3& at, engine::Color c) {
    auto bulb = paint(c, 0.4f);
    bulb->emission_enabled = true;
    bulb->emission = c;
    bulb->emission_energy_multiplier = 4.0f;
    part_sphere(root, 0.05f, at, bulb);
    auto light = std::make_unique<engine::OmniLight3D>("Nav");
    light->color = c;
    light->energy = 0.8f;
    light->range = 1.1f;
    const float len = glm::length(at);
    // The light sits 0.25 further out from the model's origin than the bulb, clear of the bulb's
    // 0.05 radius: a bulb at (1.72, -0.85, -0.3) gets its light at about (1.94, -0.96, -0.34). The
    // length test avoids dividing by zero for a bulb at the origin.
    light->set_position(len > 0.0f ? at + at / len * 0.25f : at);
    root->add_child(std::move(light));
}

}  // namespace

// Hull sections from nose to tail, each {z, half width, half height, centre height}. The list is
// built once and the returned reference stays valid. Keep z falling along the list: _loft takes
// its triangle winding from that order, and a reversed list would turn the surface inside out.
const std::vector<HeliStation>& HeliModel::stations() {
    static const std::vector<HeliStation> ST = {
        {3.75f, 0.08f, 0.1f, -0.35f}, {3.45f, 0.55f, 0.55f, -0.28f}, {3.0f, 0.95f, 0.95f, -0.15f},
        {2.3f, 1.18f, 1.12f, -0.04f}, {1.4f, 1.25f, 1.18f, 0.0f},    {0.0f, 1.27f, 1.2f, 0.02f},
        {-1.2f, 1.2f, 1.12f, 0.08f},  {-2.0f, 0.85f, 0.82f, 0.3f},   {-2.7f, 0.42f, 0.45f, 0.55f},
        {-5.0f, 0.3f, 0.33f, 0.68f},  {-7.1f, 0.22f, 0.26f, 0.78f},  {-7.5f, 0.05f, 0.08f, 0.8f}};
    return ST;
}

// Inserts points along a Catmull-Rom curve, treating all four numbers of a station alike. Each
// span yields s stations starting with its own first one, and the final station is added at the
// end, so the given stations survive exactly: 12 stations with s = 3 become 11 * 3 + 1 = 34. At
// the ends the missing neighbour is replaced by the end station itself. In the hull's first span
// the half width goes from 0.08 to 0.55 and passes about 0.20 at t = 1/3.
std::vector<HeliStation> HeliModel::_refine(const std::vector<HeliStation>& st, int s) {
    std::vector<HeliStation> out;
    if (st.empty() || s < 1) return st;
    const int last = int(st.size()) - 1;
    for (int k = 0; k < last; ++k) {
        const HeliStation& p0 = st[size_t(std::max(k - 1, 0))];
        const HeliStation& p1 = st[size_t(k)];
        const HeliStation& p2 = st[size_t(k + 1)];
        const HeliStation& p3 = st[size_t(std::min(k + 2, last))];
        for (int j = 0; j < s; ++j) {
            const float t = float(j) / float(s);
            HeliStation r{};
            for (size_t c = 0; c < 4; ++c) {
                r[c] = 0.5f * (2.0f * p1[c] + (p2[c] - p0[c]) * t + (2.0f * p0[c] - 5.0f * p1[c] + 4.0f * p2[c] - p3[c]) * t * t +
                               (3.0f * p1[c] - p0[c] - 3.0f * p2[c] + p3[c]) * t * t * t);
            }
            // The curve can overshoot below zero beside a narrow section, and a negative half size
            // would mirror the ring.
            r[1] = std::max(r[1], 0.0f);
            r[2] = std::max(r[2], 0.0f);
            out.push_back(r);
        }
    }
    out.push_back(st.back());
    return out;
}

// Sweeps a superellipse through the stations, with 2 * rings points on each ring. q sets the
// squareness: 2 gives a plain ellipse, more gives flatter sides. For the hull's 3.2 the exponent
// is 0.625, so the point at 45 degrees reaches 0.81 of each half size instead of 0.71. q must not
// be zero.
void HeliModel::_loft(engine::SurfaceTool& tool, const std::vector<HeliStation>& stations, int rings, float q) {
    const std::vector<HeliStation> st = _refine(stations, 3);
    const int n = 2 * rings;
    const float e = 2.0f / q;
    for (const HeliStation& s : st) {
        for (int i = 0; i < n; ++i) {
            const float a = 2.0f * PI * float(i) / float(n);
            const float c = std::cos(a), sn = std::sin(a);
            // The power is taken of the absolute value and the sign put back after, since a
            // negative base with a fractional exponent gives NaN.
            const float x = std::copysign(std::pow(std::abs(c), e), c) * s[1];
            const float y = std::copysign(std::pow(std::abs(sn), e), sn) * s[2] + s[3];
            tool.set_color(livery_at(y));
            tool.add_vertex(engine::Vector3(x, y, s[0]));
        }
    }
    // Joins neighbouring rings with two triangles per side. The indices count on vertices having
    // been added ring by ring into an empty tool, and the modulo closes the last side onto point
    // 0. Writing the test as m + 1 keeps an empty list from wrapping the unsigned size.
    for (size_t m = 0; m + 1 < st.size(); ++m) {
        for (int i = 0; i < n; ++i) {
            const uint32_t a = uint32_t(m * size_t(n) + size_t(i));
            const uint32_t b = uint32_t((m + 1) * size_t(n) + size_t(i));
            const uint32_t a1 = uint32_t(m * size_t(n) + size_t((i + 1) % n));
            const uint32_t b1 = uint32_t((m + 1) * size_t(n) + size_t((i + 1) % n));
            tool.add_triangle(a, b, a1);
            tool.add_triangle(a1, b, b1);
        }
    }
    tool.index();
    tool.generate_normals();
}

HeliParts HeliModel::build(Main& /*m*/) {
    HeliParts parts;
    auto root = std::make_unique<engine::Node3D>("Helicopter");
    // Borrowed pointer for adding children; it stays good after root is moved into the result,
    // because only the ownership moves.
    engine::Node3D* r = root.get();

    const Mat dark = paint(engine::Color(0.1f, 0.1f, 0.11f, 1.0f), 0.45f, 0.5f);
    const Mat white = paint(engine::Color(0.85f, 0.85f, 0.83f, 1.0f), 0.35f);
    const Mat red = paint(engine::Color(0.62f, 0.07f, 0.05f, 1.0f), 0.35f);
    const Mat suit = paint(engine::Color(0.08f, 0.1f, 0.14f, 1.0f), 0.8f);
    const Mat helmet = paint(engine::Color(0.85f, 0.85f, 0.82f, 1.0f), 0.4f);
    const Mat body = livery();

    part_loft(r, stations(), 20, 3.2f, body);
    part_loft(r, {{1.3f, 0.05f, 0.05f, 1.2f}, {1.0f, 0.55f, 0.32f, 1.32f}, {-0.6f, 0.62f, 0.38f, 1.35f},
                  {-1.6f, 0.5f, 0.3f, 1.25f}, {-2.1f, 0.1f, 0.08f, 1.05f}},
              14, 2.8f, white);
    for (float sx : {-1.0f, 1.0f}) {
        // The z turn changes sign with the side, so the two cylinders splay as mirror images.
        part_cyl(r, 0.13f, 0.5f, 10, {0.55f * sx, 1.3f, -1.55f}, dark, {PI / 2.0f - 0.3f, 0.0f, 0.4f * sx});
    }
    part_loft(r, {{-6.3f, 0.09f, 0.3f, 1.1f}, {-6.9f, 0.08f, 0.75f, 1.45f}, {-7.35f, 0.06f, 0.8f, 1.6f}, {-7.6f, 0.03f, 0.6f, 1.55f}},
              8, 2.2f, red);
    part_box(r, {2.4f, 0.06f, 0.55f}, {0.0f, 0.82f, -6.5f}, white);
    for (float sx : {-1.0f, 1.0f}) part_box(r, {0.05f, 0.42f, 0.4f}, {1.2f * sx, 0.95f, -6.5f}, red);
    for (const engine::Vector3& w : {engine::Vector3(-0.95f, -1.35f, -0.4f), engine::Vector3(0.95f, -1.35f, -0.4f),
                                     engine::Vector3(0.0f, -1.32f, 2.4f)}) {
        part_cyl(r, 0.24f, 0.16f, 14, w, dark, {0.0f, 0.0f, PI / 2.0f});
        // The strut's lower end is 0.025 above the wheel's centre, inside the 0.24 radius, so no
        // gap shows.
        part_cyl(r, 0.05f, 0.45f, 6, w + engine::Vector3(0.0f, 0.25f, 0.0f), dark);
    }
    for (float sx : {-1.0f, 1.0f}) {
        // Only x is offset, so the heights used for colouring match the model's own. These pods
        // lie wholly below -0.2 and come out red.
        part_loft(r, {{0.6f, 0.05f, 0.05f, -0.9f}, {0.3f, 0.32f, 0.25f, -0.95f}, {-1.0f, 0.34f, 0.27f, -0.95f}, {-1.4f, 0.05f, 0.05f, -0.9f}},
                  10, 2.4f, body, {1.3f * sx, 0.0f, 0.0f});
    }
    part_box(r, {0.85f, 0.12f, 0.14f}, {-1.55f, 1.0f, 0.4f}, dark);
    part_cyl(r, 0.13f, 0.32f, 10, {-1.95f, 0.93f, 0.4f}, white);
    part_box(r, {0.05f, 1.3f, 1.45f}, {-1.29f, 0.0f, -1.25f}, white);
    part_box(r, {0.03f, 0.06f, 1.5f}, {-1.31f, -0.66f, -0.55f}, dark);
    // Shares x and z with the drum above and the hook below and overlaps both: it spans y 0.155 to
    // 0.805, while the drum's bottom is at 0.77 and the hook's top at 0.18. Move the three
    // together.
    part_cyl(r, 0.012f, 0.65f, 5, {-1.95f, 0.48f, 0.4f}, dark);
    part_box(r, {0.08f, 0.12f, 0.05f}, {-1.95f, 0.12f, 0.4f}, dark);

    // The crew member in the open door.
    auto crew_node = std::make_unique<engine::Node3D>("Crew");
    crew_node->set_position({-1.0f, -0.62f, 0.35f});
    engine::Node3D* crew = r->add_child(std::move(crew_node));
    // A positive z turn tips the torso's top toward -x, out through the door. Positions here are
    // local to the crew node.
    part_cyl(crew, 0.17f, 0.62f, 10, {-0.12f, 0.42f, 0.0f}, suit, {0.0f, 0.0f, 0.45f});
    part_sphere(crew, 0.15f, {-0.32f, 0.78f, 0.0f}, helmet);
    part_box(crew, {0.12f, 0.08f, 0.2f}, {-0.42f, 0.74f, 0.0f}, dark);
    part_cyl(crew, 0.055f, 0.6f, 8, {-0.5f, 0.82f, 0.05f}, suit, {0.0f, 0.0f, -0.95f});
    part_cyl(crew, 0.055f, 0.55f, 8, {-0.38f, 0.4f, -0.12f}, suit, {0.0f, 0.0f, 0.9f});
    for (float sz : {-1.0f, 1.0f}) part_cyl(crew, 0.075f, 0.6f, 8, {0.15f, 0.1f, 0.12f * sz}, suit, {0.0f, 0.0f, PI / 2.0f});

    // "RESCUE" on both sides of the tail boom.
    const auto font = engine::SdfFont::load((engine::ResourceLoader::get_asset_dir() / "fonts/BigShoulders-Black.ttf").string());
    for (float sx : {-1.0f, 1.0f}) {
        auto label = std::make_unique<engine::Label3D>("Rescue");
        label->text = engine::tr_noop("RESCUE");
        label->font = font;
        label->font_size = 96;
        label->pixel_size = 0.004f;
        label->modulate = engine::Color(0.95f, 0.95f, 0.93f, 1.0f);
        label->shaded = true;
        label->double_sided = false;
        // At 0.36 the text stands just off the boom, whose half width is roughly 0.33 here. Each
        // single-sided label is turned to face outward on its own side.
        label->set_position({0.36f * sx, 0.68f, -4.4f});
        label->set_rotation({0.0f, sx * PI / 2.0f, 0.0f});
        r->add_child(std::move(label));
    }

    // Main rotor with its blur disc.
    auto rotor_node = std::make_unique<engine::Node3D>("Rotor");
    rotor_node->set_position({0.0f, 2.2f, -0.1f});
    engine::Node3D* rotor = r->add_child(std::move(rotor_node));
    part_cyl(rotor, 0.13f, 0.75f, 12, {0.0f, -0.37f, 0.0f}, dark);
    part_cyl(rotor, 0.32f, 0.07f, 16, {0.0f, -0.3f, 0.0f}, dark);
    part_cyl(rotor, 0.36f, 0.18f, 16, {0.0f, 0.0f, 0.0f}, dark);
    part_cyl(rotor, 0.12f, 0.16f, 12, {0.0f, 0.16f, 0.0f}, dark);
    for (int k = 0; k < 5; ++k) {
        auto arm = std::make_unique<engine::Node3D>("Blade");
        arm->set_rotation({0.0f, float(k) * 2.0f * PI / 5.0f, 0.0f});
        engine::Node3D* a = rotor->add_child(std::move(arm));
        // The blade spans 0.1 to 6.5 from the hub and droops by 0.025 rad. At x = 6.45 that lowers
        // it by about 0.08, from -0.05 to -0.13, which is the height given to the white tip below;
        // change the droop and the tip must follow.
        part_box(a, {6.4f, 0.035f, 0.42f}, {3.3f, -0.05f, 0.0f}, dark, {0.0f, 0.0f, -0.025f});
        part_box(a, {0.35f, 0.04f, 0.44f}, {6.45f, -0.13f, 0.0f}, white);
    }
    {
        engine::CylinderParams p;
        // Close to the blades' reach, as the tips end at 6.45 + 0.175 = 6.625.
        p.top_radius = p.bottom_radius = 6.6f;
        p.height = 0.01f;
        p.radial_segments = 32;
        auto* disc = add_mesh(rotor, std::make_shared<engine::CylinderMesh>(p), blur_material(), {0.0f, -0.08f, 0.0f},
                              engine::Vector3(0.0f), "RotorBlur");
        // The faint disc could otherwise throw a shadow over the whole rotor circle.
        disc->cast_shadow = engine::ShadowCasting::Off;
    }

    // Tail rotor.
    auto tail_node = std::make_unique<engine::Node3D>("TailRotor");
    // This rotor's axle runs along x, unlike the main rotor's along y, so its blades are set by
    // turns about x.
    tail_node->set_position({0.18f, 1.45f, -7.2f});
    engine::Node3D* tail = r->add_child(std::move(tail_node));
    part_cyl(tail, 0.08f, 0.18f, 8, {0.0f, 0.0f, 0.0f}, dark, {0.0f, 0.0f, PI / 2.0f});
    for (int k = 0; k < 4; ++k) part_box(tail, {0.03f, 1.25f, 0.14f}, {0.06f, 0.0f, 0.0f}, dark, {float(k) * PI / 2.0f, 0.0f, 0.0f});

    // Search light under the nose, pointing down ahead.
    part_cyl(r, 0.16f, 0.18f, 12, {0.0f, -1.05f, 2.6f}, dark);
    auto spot = std::make_unique<engine::SpotLight3D>("SearchLight");
    spot->color = engine::Color(1.0f, 0.97f, 0.9f, 1.0f);
    spot->energy = 9.0f;
    spot->range = 80.0f;
    spot->spot_angle = 12.0f;
    // The housing's underside is at -1.05 - 0.09 = -1.14, so the light starts just below it and is
    // not boxed in.
    spot->set_position({0.0f, -1.15f, 2.6f});
    spot->set_rotation({-PI / 2.0f, 0.0f, 0.0f});

    nav_light(r, {-1.72f, -0.85f, -0.3f}, engine::Color(1.0f, 0.1f, 0.1f, 1.0f));
    nav_light(r, {1.72f, -0.85f, -0.3f}, engine::Color(0.1f, 1.0f, 0.2f, 1.0f));
    nav_light(r, {0.0f, 1.66f, -1.0f}, engine::Color(1.0f, 0.15f, 0.1f, 1.0f));

    // The spot, rotor and tail rotor pointers do not own their nodes. They belong to the tree
    // under parts.node and are good only while that tree lives.
    parts.spot = r->add_child(std::move(spot));
    parts.rotor = rotor;
    parts.tail_rotor = tail;
    parts.node = std::move(root);
    return parts;
}

}  // namespace game
