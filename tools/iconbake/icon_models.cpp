#include "tools/iconbake/icon_models.h"

#include <algorithm>
#include <numbers>

#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/content/items.h"

namespace iconbake {

using engine::Color;
using engine::Vector3;

namespace {

constexpr float HALF_PI = std::numbers::pi_v<float> * 0.5f;
constexpr float LONG_TILT = 0.9f;  // radians about z: about 45 degrees on the picture in the fixed view
const Color WOOD(0.42f, 0.31f, 0.21f);
const Color STEEL(0.6f, 0.6f, 0.62f);

std::shared_ptr<engine::StandardMaterial> plain(Color c, float roughness = 0.85f, float metallic = 0.0f) {
    auto m = std::make_shared<engine::StandardMaterial>();
    m->albedo_color = c;
    m->roughness = roughness;
    m->metallic = metallic;
    return m;
}

// One primitive under the model, placed and turned (euler YXZ, radians).
void part(engine::Node3D* model, std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> mat,
          Vector3 pos, Vector3 rot = Vector3(0.0f), Vector3 scale = Vector3(1.0f)) {
    auto* mi = model->add_child(std::make_unique<engine::MeshInstance3D>("Part"));
    mi->mesh = std::move(mesh);
    mi->material_override = std::move(mat);
    mi->set_position(pos);
    mi->set_rotation(rot);
    mi->set_scale(scale);
}

std::shared_ptr<engine::Mesh> box(Vector3 size) { return engine::BoxMesh::make({.size = size}); }
std::shared_ptr<engine::Mesh> cyl(float r, float h, int sides = 16, float top = -1.0f) {
    return engine::CylinderMesh::make(
        {.top_radius = top < 0.0f ? r : top, .bottom_radius = r, .height = h, .radial_segments = sides});
}
std::shared_ptr<engine::Mesh> ball(float r) { return engine::SphereMesh::make({.radius = r, .height = 2.0f * r}); }

bool is_composed_item(std::string_view id) {
    return id == "plank" || id == "rope" || id == "scrap" || id == "axe" || id == "cloth";
}

Color scale(Color c, float k) { return Color(c.r * k, c.g * k, c.b * k, c.a); }

// A cylinder lying along +x (its upright axis turned onto x).
const Vector3 ALONG_X(0.0f, 0.0f, -HALF_PI);

// Shafts are drawn thicker than the world's so they still read at the bag's 62 px.
void spear(engine::Node3D* m) {
    const auto steel = plain(STEEL, 0.35f, 0.8f);
    part(m, cyl(0.045f, 1.4f, 8), plain(WOOD), {-0.05f, 0.03f, 0}, ALONG_X);
    // A leaf-shaped blade, flat towards the view, on a socket bound with cord.
    part(m, ball(0.5f), steel, {0.8f, 0.03f, 0}, Vector3(0.0f), {0.38f, 0.15f, 0.04f});
    part(m, cyl(0.055f, 0.1f, 10), plain(Color(0.25f, 0.25f, 0.27f), 0.5f, 0.6f), {0.62f, 0.03f, 0}, ALONG_X);
    part(m, cyl(0.052f, 0.08f, 10), plain(Color(0.55f, 0.42f, 0.25f)), {0.5f, 0.03f, 0}, ALONG_X);
}

void fishing_spear(engine::Node3D* m) {
    const auto steel = plain(STEEL, 0.35f, 0.8f);
    part(m, cyl(0.042f, 1.3f, 8), plain(Color(0.66f, 0.56f, 0.32f), 0.6f), {-0.1f, 0.03f, 0}, ALONG_X);
    for (float x : {-0.45f, -0.05f, 0.35f}) part(m, cyl(0.047f, 0.025f, 8), plain(Color(0.3f, 0.22f, 0.12f)), {x, 0.03f, 0}, ALONG_X);
    // Three tines spread across the shaft, each with a barb.
    part(m, box({0.04f, 0.3f, 0.04f}), steel, {0.56f, 0.03f, 0});
    for (float y : {-0.13f, 0.0f, 0.13f}) {
        part(m, cyl(0.022f, 0.3f, 6, 0.004f), steel, {0.72f, 0.03f + y, 0}, ALONG_X);
        part(m, box({0.07f, 0.018f, 0.018f}), steel, {0.76f, 0.03f + y + 0.025f, 0}, {0, 0, -0.7f});
    }
}

void lozenge(engine::Node3D* m, Color c, float metallic) {
    part(m, ball(0.5f), plain(c, 0.6f, metallic), {0, 0.035f, 0}, Vector3(0.0f), {0.34f, 0.07f, 0.1f});
}

void fish(engine::Node3D* m, bool cooked) {
    const Color c = cooked ? Color(0.45f, 0.3f, 0.16f) : Color(0.62f, 0.66f, 0.68f);
    lozenge(m, c, cooked ? 0.0f : 0.3f);
    // A tail fin and an eye make it read as a fish at 62 px.
    part(m, engine::PrismMesh::make({.size = {0.1f, 0.09f, 0.02f}}), plain(c, 0.6f), {-0.2f, 0.04f, 0},
         {0, 0, HALF_PI});
    part(m, ball(0.012f), plain(Color(0.05f, 0.05f, 0.05f)), {0.12f, 0.05f, 0.035f});
}

// The handheld radio: an upright yellow walkie-talkie with a stub aerial, grille and screen.
void radio(engine::Node3D* m) {
    part(m, box({0.09f, 0.2f, 0.045f}), plain(Color(0.95f, 0.7f, 0.08f), 0.55f), {0, 0.1f, 0});
    const auto black = plain(Color(0.08f, 0.08f, 0.09f), 0.6f);
    part(m, box({0.094f, 0.05f, 0.049f}), black, {0, 0.025f, 0});
    part(m, box({0.06f, 0.035f, 0.005f}), plain(Color(0.45f, 0.7f, 0.5f), 0.3f), {0, 0.15f, 0.024f});
    for (int i = 0; i < 4; ++i) part(m, box({0.06f, 0.006f, 0.004f}), black, {0, 0.07f + 0.014f * float(i), 0.024f});
    part(m, cyl(0.012f, 0.12f, 8, 0.008f), black, {-0.025f, 0.26f, 0});
    part(m, cyl(0.012f, 0.02f, 10), black, {0.025f, 0.21f, 0});
}

// The radio set: a wide olive transceiver with a tuning scale, two large knobs, a handset on top
// and a long aerial.
void radio_set(engine::Node3D* m) {
    const auto olive = plain(Color(0.3f, 0.34f, 0.2f), 0.75f);
    part(m, box({0.42f, 0.22f, 0.22f}), olive, {0, 0.11f, 0});
    part(m, box({0.4f, 0.2f, 0.01f}), plain(Color(0.14f, 0.15f, 0.12f)), {0, 0.11f, 0.111f});
    part(m, box({0.2f, 0.06f, 0.012f}), plain(Color(0.9f, 0.84f, 0.62f)), {-0.08f, 0.15f, 0.115f});
    part(m, box({0.006f, 0.05f, 0.014f}), plain(Color(0.8f, 0.1f, 0.08f)), {-0.1f, 0.15f, 0.117f});
    const auto knob = plain(Color(0.08f, 0.08f, 0.08f), 0.5f);
    part(m, cyl(0.035f, 0.03f, 16), knob, {-0.12f, 0.06f, 0.125f}, {HALF_PI, 0, 0});
    part(m, cyl(0.035f, 0.03f, 16), knob, {0.0f, 0.06f, 0.125f}, {HALF_PI, 0, 0});
    part(m, cyl(0.05f, 0.03f, 16), plain(Color(0.75f, 0.75f, 0.78f), 0.3f, 0.8f), {0.13f, 0.11f, 0.125f}, {HALF_PI, 0, 0});
    // The handset lies in a cradle on top.
    part(m, box({0.26f, 0.035f, 0.05f}), knob, {0, 0.245f, 0.03f});
    for (float x : {-0.12f, 0.12f}) part(m, box({0.06f, 0.05f, 0.07f}), knob, {x, 0.26f, 0.03f});
    part(m, cyl(0.01f, 0.28f, 6, 0.005f), plain(Color(0.7f, 0.7f, 0.72f), 0.3f, 0.8f), {0.17f, 0.36f, -0.07f});
}

void battery(engine::Node3D* m) {
    part(m, box({0.26f, 0.19f, 0.17f}), plain(Color(0.08f, 0.08f, 0.09f), 0.6f), {0, 0.095f, 0});
    part(m, cyl(0.02f, 0.03f), plain(Color(0.8f, 0.1f, 0.08f)), {-0.08f, 0.205f, 0});
    part(m, cyl(0.02f, 0.03f), plain(Color(0.25f, 0.25f, 0.27f)), {0.08f, 0.205f, 0});
}

void flare_pistol(engine::Node3D* m) {
    const auto orange = plain(Color(0.95f, 0.42f, 0.08f), 0.5f);
    part(m, cyl(0.032f, 0.2f), orange, {0.06f, 0.12f, 0}, ALONG_X);
    part(m, box({0.09f, 0.07f, 0.06f}), orange, {-0.06f, 0.12f, 0});
    part(m, box({0.05f, 0.12f, 0.045f}), plain(Color(0.12f, 0.12f, 0.12f)), {-0.08f, 0.05f, 0}, {0, 0, 0.25f});
}

void igniter(engine::Node3D* m, bool wet) {
    const Color tin = wet ? Color(0.3f, 0.31f, 0.33f) : Color(0.8f, 0.8f, 0.78f);
    part(m, cyl(0.07f, 0.05f, 24), plain(tin, 0.4f, 0.6f), {0, 0.025f, 0});
    part(m, box({0.1f, 0.004f, 0.025f}), plain(Color(0.8f, 0.1f, 0.08f)), {0, 0.052f, 0});
    if (!wet) return;
    const auto water = plain(Color(0.35f, 0.6f, 0.85f), 0.05f);
    for (const Vector3 p : {Vector3(-0.03f, 0.055f, 0.03f), Vector3(0.04f, 0.055f, -0.02f), Vector3(0.065f, 0.03f, 0.03f),
                            Vector3(-0.05f, 0.055f, -0.03f)})
        part(m, ball(0.012f), water, p, Vector3(0.0f), {1, 0.6f, 1});
}

void dry_bag(engine::Node3D* m) {
    part(m, cyl(0.08f, 0.3f, 20), plain(Color(0.95f, 0.78f, 0.1f), 0.7f), {0, 0.15f, 0});
    part(m, box({0.2f, 0.03f, 0.04f}), plain(Color(0.05f, 0.05f, 0.05f)), {0, 0.31f, 0});
}

void torch(engine::Node3D* m) {
    part(m, cyl(0.038f, 0.6f, 8), plain(WOOD), {0, 0.03f, 0}, ALONG_X);
    // A head of oily rag wound round the stick, charred at the end.
    part(m, cyl(0.07f, 0.16f, 12, 0.06f), plain(Color(0.55f, 0.45f, 0.3f)), {0.25f, 0.03f, 0}, ALONG_X);
    part(m, cyl(0.06f, 0.05f, 12, 0.035f), plain(Color(0.12f, 0.1f, 0.08f)), {0.35f, 0.03f, 0}, ALONG_X);
    for (float x : {0.2f, 0.28f}) part(m, cyl(0.074f, 0.015f, 12), plain(Color(0.35f, 0.27f, 0.18f)), {x, 0.03f, 0}, ALONG_X);
}

void flare(engine::Node3D* m) {
    part(m, cyl(0.045f, 0.28f, 14), plain(Color(0.8f, 0.12f, 0.08f), 0.5f), {0, 0.03f, 0}, ALONG_X);
    part(m, cyl(0.048f, 0.05f, 14), plain(Color(0.92f, 0.9f, 0.86f)), {0.16f, 0.03f, 0}, ALONG_X);
    part(m, cyl(0.03f, 0.03f, 14), plain(Color(0.15f, 0.12f, 0.1f)), {-0.155f, 0.03f, 0}, ALONG_X);
    part(m, box({0.12f, 0.012f, 0.05f}), plain(Color(0.95f, 0.85f, 0.2f)), {-0.02f, 0.077f, 0});
}

void pot(engine::Node3D* m, bool flood) {
    const auto metal = plain(Color(0.55f, 0.56f, 0.58f), 0.4f, 0.7f);
    part(m, cyl(0.12f, 0.14f, 24), metal, {0, 0.07f, 0});
    for (float x : {-0.14f, 0.14f}) part(m, box({0.05f, 0.015f, 0.03f}), metal, {x, 0.12f, 0});
    const Color top = flood ? Color(0.46f, 0.4f, 0.22f) : Color(0.12f, 0.12f, 0.13f);
    part(m, cyl(0.112f, 0.004f, 24), plain(top, 0.2f), {0, 0.142f, 0});
    if (!flood) return;
    // Flood water to the brim, a silt tide mark round the outside and a floating leaf.
    part(m, cyl(0.123f, 0.05f, 24), plain(Color(0.36f, 0.3f, 0.18f), 0.9f), {0, 0.045f, 0});
    part(m, ball(0.03f), plain(Color(0.25f, 0.4f, 0.15f)), {0.03f, 0.146f, 0.02f}, Vector3(0.0f), {1.2f, 0.12f, 0.7f});
}

void fishing_rod(engine::Node3D* m) {
    part(m, cyl(0.032f, 1.3f, 8, 0.012f), plain(Color(0.2f, 0.3f, 0.45f), 0.4f), {0.05f, 0.03f, 0}, ALONG_X);
    part(m, cyl(0.046f, 0.3f, 10), plain(Color(0.7f, 0.55f, 0.38f), 0.9f), {-0.5f, 0.03f, 0}, ALONG_X);
    // The reel under the handle, and the line hanging from the tip to a red and white float.
    const auto steel = plain(STEEL, 0.35f, 0.8f);
    part(m, cyl(0.09f, 0.05f, 18), steel, {-0.36f, -0.07f, 0}, {HALF_PI, 0, 0});
    part(m, box({0.025f, 0.08f, 0.025f}), steel, {-0.36f, -0.01f, 0});
    part(m, cyl(0.007f, 0.36f, 4), plain(Color(0.9f, 0.9f, 0.9f)), {0.7f, -0.15f, 0}, {0, 0, LONG_TILT});
    part(m, ball(0.04f), plain(Color(0.85f, 0.1f, 0.08f), 0.4f), {0.58f, -0.32f, 0});
    part(m, ball(0.041f), plain(Color(0.95f, 0.95f, 0.95f), 0.4f), {0.58f, -0.29f, 0}, Vector3(0.0f), {1, 0.5f, 1});
}

// Three sawn boards, stacked a little askew, each a shade of its own.
void planks(engine::Node3D* m) {
    const Color shades[3] = {Color(0.6f, 0.45f, 0.3f), Color(0.5f, 0.36f, 0.22f), Color(0.68f, 0.52f, 0.35f)};
    for (int i = 0; i < 3; ++i) {
        const Vector3 at(0.03f * float(i), 0.045f + 0.085f * float(i), 0.03f * float(i - 1));
        const Vector3 turn(0, 0.12f * float(i - 1), 0);
        part(m, box({0.8f, 0.08f, 0.2f}), plain(shades[i]), at, turn);
        // Darker end grain.
        part(m, box({0.81f, 0.082f, 0.025f}), plain(scale(shades[i], 0.75f)), at, turn);
    }
    part(m, cyl(0.025f, 0.006f, 10), plain(Color(0.3f, 0.2f, 0.12f)), {-0.15f, 0.258f, 0.0f});
}

// Cloth: three folded pieces of fabric stacked a little askew (a faded blue, a red check, a
// beige), each with its soft folded edge to the front and the top one's corner turned back. The
// world's black bin bag read as a ball, or a bomb, at the bag's 62 px.
void cloth(engine::Node3D* m) {
    const Color shades[3] = {Color(0.25f, 0.36f, 0.52f), Color(0.62f, 0.16f, 0.13f), Color(0.74f, 0.66f, 0.52f)};
    for (int i = 0; i < 3; ++i) {
        const Vector3 at(0.02f * float(i - 1), 0.04f + 0.075f * float(i), 0.025f * float(1 - i));
        const Vector3 turn(0, 0.1f * float(i - 1), 0);
        const auto fabric = plain(shades[i], 0.95f);
        part(m, box({0.56f, 0.07f, 0.4f}), fabric, at, turn);
        // The folded front edge rounds over; a darker crease runs along the top.
        part(m, cyl(0.035f, 0.56f, 12), fabric, at + Vector3(0.0f, 0.0f, 0.2f), turn + ALONG_X);
        part(m, box({0.5f, 0.004f, 0.012f}), plain(scale(shades[i], 0.7f), 0.95f), at + Vector3(0.0f, 0.036f, 0.05f), turn);
    }
    // Checks on the red piece's folded edge.
    for (int k = 0; k < 5; ++k)
        part(m, box({0.03f, 0.072f, 0.012f}), plain(Color(0.85f, 0.8f, 0.7f), 0.95f),
             {-0.2f + 0.1f * float(k), 0.115f, 0.2f + 0.03f}, {0, 0.0f, 0});
    // The top piece's corner turned back on itself.
    part(m, box({0.16f, 0.012f, 0.16f}), plain(scale(shades[2], 0.88f), 0.95f), {0.2f, 0.23f, 0.1f}, {0.0f, 0.785f, 0.0f});
}

// A coil of hemp rope with its end trailing.
void rope(engine::Node3D* m) {
    const auto hemp = plain(Color(0.76f, 0.62f, 0.4f), 0.95f);
    const auto dark = plain(Color(0.6f, 0.48f, 0.3f), 0.95f);
    for (int i = 0; i < 4; ++i)
        part(m, engine::TorusMesh::make({.inner_radius = 0.13f - 0.004f * float(i), .outer_radius = 0.19f - 0.004f * float(i),
                                         .rings = 32, .ring_segments = 8}),
             i % 2 ? dark : hemp, {0.004f * float(i), 0.03f + 0.045f * float(i), 0}, {0.0f, 0.0f, 0.05f});
    part(m, cyl(0.03f, 0.3f, 8), hemp, {0.26f, 0.03f, 0.1f}, {0.6f, 0.0f, -HALF_PI});
    part(m, cyl(0.034f, 0.03f, 8), plain(Color(0.25f, 0.2f, 0.15f)), {0.39f, 0.03f, 0.19f}, {0.6f, 0.0f, -HALF_PI});
}

// Salvage: a bent rusty sheet, a length of pipe, an angle bracket and a few nuts.
void scrap(engine::Node3D* m) {
    const auto rust = plain(Color(0.5f, 0.27f, 0.14f), 0.8f, 0.3f);
    const auto steel = plain(Color(0.55f, 0.56f, 0.58f), 0.4f, 0.8f);
    part(m, box({0.34f, 0.012f, 0.24f}), rust, {-0.04f, 0.05f, 0}, {0.2f, 0.3f, 0.25f});
    part(m, box({0.2f, 0.012f, 0.24f}), rust, {0.19f, 0.1f, 0.04f}, {0.2f, 0.3f, 1.0f});
    part(m, cyl(0.035f, 0.36f, 14), steel, {0.0f, 0.05f, 0.14f}, {0.4f, 0, -HALF_PI});
    part(m, box({0.16f, 0.01f, 0.04f}), plain(Color(0.35f, 0.36f, 0.38f), 0.5f, 0.7f), {-0.12f, 0.1f, -0.1f}, {0, 0.5f, 0});
    part(m, box({0.01f, 0.06f, 0.04f}), plain(Color(0.35f, 0.36f, 0.38f), 0.5f, 0.7f), {-0.195f, 0.13f, -0.06f}, {0, 0.5f, 0});
    for (const Vector3 p : {Vector3(0.12f, 0.015f, -0.1f), Vector3(0.18f, 0.015f, -0.04f)})
        part(m, cyl(0.025f, 0.02f, 6), steel, p);
}

// A hatchet: a steel head flaring to a bright ground edge, on a wooden haft at a slant.
void axe(engine::Node3D* m) {
    part(m, cyl(0.03f, 0.6f, 10), plain(WOOD), {0, 0.3f, 0});
    const auto steel = plain(Color(0.36f, 0.37f, 0.4f), 0.45f, 0.8f);
    part(m, box({0.1f, 0.08f, 0.06f}), steel, {0.0f, 0.55f, 0});
    part(m, box({0.08f, 0.13f, 0.035f}), steel, {0.09f, 0.55f, 0});
    part(m, box({0.05f, 0.18f, 0.025f}), steel, {0.15f, 0.55f, 0});
    part(m, box({0.02f, 0.19f, 0.027f}), plain(Color(0.88f, 0.89f, 0.9f), 0.25f, 0.9f), {0.18f, 0.55f, 0});
    m->set_rotation({0, 0, -0.4f});
}

void campfire(engine::Node3D* m) {
    const auto stone = plain(Color(0.5f, 0.5f, 0.48f), 0.9f);
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * std::numbers::pi_v<float> / 4.0f;
        part(m, ball(0.07f), stone, {0.3f * std::cos(a), 0.04f, 0.3f * std::sin(a)}, Vector3(0.0f), {1, 0.7f, 1});
    }
    for (int i = 0; i < 3; ++i)
        part(m, cyl(0.04f, 0.5f, 8), plain(WOOD), {0, 0.08f, 0}, {float(i) * 1.05f, 0, HALF_PI - 0.2f});
    auto flame = plain(Color(1.0f, 0.55f, 0.12f));
    flame->shading_mode = engine::ShadingMode::Unshaded;
    part(m, cyl(0.12f, 0.35f, 12, 0.0f), flame, {0, 0.25f, 0});
}

void lean_to(engine::Node3D* m) {
    const auto wood = plain(WOOD);
    for (float z : {-0.6f, 0.6f}) part(m, cyl(0.04f, 1.2f, 8), wood, {-0.45f, 0.6f, z});
    part(m, cyl(0.035f, 1.4f, 8), wood, {-0.45f, 1.2f, 0}, {HALF_PI, 0, 0});
    // The tarp slopes from the cross bar at the back down to the ground in front, its top toward
    // the view.
    part(m, box({1.35f, 0.02f, 1.35f}), plain(Color(0.2f, 0.42f, 0.55f), 0.7f), {0.05f, 0.6f, 0},
         {0, 0, -0.73f});
}

void raft(engine::Node3D* m) {
    const auto wood = plain(WOOD);
    for (int i = 0; i < 5; ++i) part(m, box({1.6f, 0.05f, 0.22f}), wood, {0, 0.3f, -0.48f + 0.24f * float(i)});
    const auto drum = plain(Color(0.15f, 0.35f, 0.7f), 0.6f);
    for (float z : {-0.4f, 0.4f}) part(m, cyl(0.14f, 1.4f, 20), drum, {0, 0.14f, z}, ALONG_X);
}

void tomatoes(engine::Node3D* m) {
    const auto red = plain(Color(0.78f, 0.12f, 0.08f), 0.35f);
    const auto leaf = plain(Color(0.2f, 0.45f, 0.15f));
    const Vector3 at[] = {{-0.05f, 0.045f, 0.02f}, {0.05f, 0.045f, 0.03f}, {0.0f, 0.045f, -0.06f}};
    for (const Vector3& p : at) {
        part(m, ball(0.05f), red, p, Vector3(0.0f), {1, 0.85f, 1});
        part(m, cyl(0.02f, 0.008f, 6), leaf, p + Vector3(0, 0.045f, 0));
    }
}

void honey(engine::Node3D* m) {
    part(m, cyl(0.05f, 0.11f, 20), plain(Color(0.85f, 0.55f, 0.1f), 0.25f), {0, 0.055f, 0});
    part(m, cyl(0.053f, 0.025f, 20), plain(Color(0.85f, 0.82f, 0.75f)), {0, 0.122f, 0});
}

void medicine(engine::Node3D* m) {
    part(m, box({0.12f, 0.05f, 0.08f}), plain(Color(0.92f, 0.92f, 0.9f)), {0, 0.025f, 0});
    part(m, box({0.122f, 0.052f, 0.02f}), plain(Color(0.2f, 0.45f, 0.75f)), {0, 0.025f, 0});
}

void tablets(engine::Node3D* m) {
    part(m, cyl(0.025f, 0.1f, 16), plain(Color(0.9f, 0.9f, 0.92f), 0.4f), {0, 0.05f, 0});
    part(m, cyl(0.027f, 0.02f, 16), plain(Color(0.15f, 0.55f, 0.35f)), {0, 0.11f, 0});
}

void golden_egg(engine::Node3D* m) {
    part(m, engine::SphereMesh::make({.radius = 0.05f, .height = 0.13f}), plain(Color(0.95f, 0.72f, 0.2f), 0.25f, 1.0f),
         {0, 0.065f, 0});
}

void compass(engine::Node3D* m) {
    part(m, cyl(0.08f, 0.02f, 32), plain(Color(0.72f, 0.55f, 0.25f), 0.35f, 0.9f), {0, 0.01f, 0});
    part(m, cyl(0.072f, 0.003f, 32), plain(Color(0.9f, 0.87f, 0.78f)), {0, 0.021f, 0});
    part(m, engine::PrismMesh::make({.left_to_right = 0.0f, .size = {0.07f, 0.05f, 0.006f}}),
         plain(Color(0.3f, 0.22f, 0.1f), 0.35f, 0.9f), {0, 0.045f, 0});
}

}  // namespace

std::vector<std::string> icon_ids() {
    std::vector<std::string> ids;
    auto add = [&](std::string_view id) {
        if (id.starts_with("trap_") || std::find(ids.begin(), ids.end(), id) != ids.end()) return;
        ids.emplace_back(id);
    };
    for (const game::ItemDef& d : game::Items::ITEMS) add(d.id);
    for (const game::RecipeDef& r : game::Items::RECIPES) add(r.id);
    return ids;
}

std::string model_path(std::string_view id) {
    std::string_view prop;
    if (id == "boiler") prop = "barrel_03";  // the rain collector is a barrel under a funnel
    // These items' world models stand in for them (a crate of planks, a can for scrap); their
    // pictures show the thing itself.
    else if (is_composed_item(id)) return "";
    else if (const game::ItemDef* d = game::Items::find(id)) prop = d->prop;
    if (prop.empty()) return "";
    if (prop.starts_with("assets/")) return std::string(prop);
    return "assets/props/" + std::string(prop) + ".glb";
}

std::unique_ptr<engine::Node3D> compose_model(std::string_view id) {
    auto m = std::make_unique<engine::Node3D>(std::string(id));
    if (id == "spear") spear(m.get());
    else if (id == "fishing_spear") fishing_spear(m.get());
    else if (id == "torch") torch(m.get());
    else if (id == "flare") flare(m.get());
    else if (id == "radio") radio(m.get());
    else if (id == "radio_set") radio_set(m.get());
    else if (id == "plank") planks(m.get());
    else if (id == "rope") rope(m.get());
    else if (id == "cloth") cloth(m.get());
    else if (id == "scrap") scrap(m.get());
    else if (id == "axe") axe(m.get());
    else if (id == "battery") battery(m.get());
    else if (id == "flare_pistol") flare_pistol(m.get());
    else if (id == "igniter" || id == "igniter_wet") igniter(m.get(), id == "igniter_wet");
    else if (id == "dry_bag") dry_bag(m.get());
    else if (id == "raw_fish" || id == "cooked_fish") fish(m.get(), id == "cooked_fish");
    else if (id == "pot" || id == "pot_flood") pot(m.get(), id == "pot_flood");
    else if (id == "fishing_rod") fishing_rod(m.get());
    else if (id == "campfire") campfire(m.get());
    else if (id == "lean_to") lean_to(m.get());
    else if (id == "raft") raft(m.get());
    else if (id == "tomatoes") tomatoes(m.get());
    else if (id == "honey") honey(m.get());
    else if (id == "medicine") medicine(m.get());
    else if (id == "tablets") tablets(m.get());
    else if (id == "golden_egg") golden_egg(m.get());
    else if (id == "compass") compass(m.get());
    else lozenge(m.get(), Color(0.62f, 0.66f, 0.68f), 0.0f);
    // Long things lying along x would show as a flat line across the picture: the icon raises
    // their tip so they run corner to corner.
    if (id == "spear" || id == "fishing_spear" || id == "fishing_rod" || id == "torch" || id == "flare")
        m->set_rotation({0, 0, LONG_TILT});
    return m;
}

std::unique_ptr<engine::Node3D> build_icon_model(std::string_view id) {
    const std::string path = model_path(id);
    if (path.empty()) return compose_model(id);
    const auto scene = engine::ResourceLoader::load_as<engine::PackedScene>(path);
    if (!scene) return nullptr;
    std::unique_ptr<engine::Node> node = scene->instantiate();
    if (!dynamic_cast<engine::Node3D*>(node.get())) return nullptr;
    return std::unique_ptr<engine::Node3D>(static_cast<engine::Node3D*>(node.release()));
}

}  // namespace iconbake
