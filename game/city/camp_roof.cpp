/*
 * Furnishes the camp's roof and scatters searchable props over the roofs near it. _dress_hero_roof
 * hangs one root node at zero under the main node and passes it to a row of builders, which place
 * their pieces from the camp's fixed points or as heights over the deck. Along the way they leave
 * the main node what other code looks up: the fire light, the pit, the lantern light, the stash
 * barrel and the positions of the painted sign and the paint can. _dress_neighbour_roofs works on
 * its own from the list of near roofs, which must be filled first, and draws from a fixed seed so
 * its layout repeats.
 */
#include "game/city/camp_roof.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/render/image_gen.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "game/city/mesh_kit.h"
#include "game/city/props.h"
#include "game/city/water_tanks.h"
#include "game/content/items.h"
#include "game/city/rain.h"
#include "game/frame/main_node.h"
#include "game/scavenge/camp_pieces.h"
#include "game/scavenge/reflections.h"
#include "game/scavenge/registry.h"

namespace game {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
const engine::Vector3 UP(0.0f, 1.0f, 0.0f);
using camp::Y0;

// Takes the height over the deck, not a world height. Boxes and cylinders are placed by their
// centre, so a piece standing on the deck needs half its height: the 2.8 m hut goes in at 1.4.
engine::Vector3 at(float x, float dy, float z) { return {x, Y0 + dy, z}; }

// What lies flat on the deck (the painted sign, the ground sheet, the fire's ash) lies this far
// over it: a centimetre or two up, its face shimmered through the deck's in the depth buffer.
constexpr float LAID = 0.035f;

// The parent takes ownership; the returned pointer is only borrowed and lasts as long as the node
// stays in the tree. The same holds for the other helpers here.
engine::Node3D* plain(engine::Node* parent, const char* name, const engine::Vector3& pos) {
    auto node = std::make_unique<engine::Node3D>(name);
    node->set_position(pos);
    return parent->add_child(std::move(node));
}

// A mesh instance of `mesh` under `parent`.
engine::MeshInstance3D* shape(engine::Node* parent, std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> mat,
                              const engine::Transform3D& xf, bool shadow = true, const char* name = "Shape") {
    auto node = std::make_unique<engine::MeshInstance3D>(name);
    node->mesh = std::move(mesh);
    node->material_override = std::move(mat);
    node->set_transform(xf);
    if (!shadow) node->cast_shadow = engine::ShadowCasting::Off;
    return parent->add_child(std::move(node));
}

// The yaw is in radians about the vertical and turns the piece in place, since the position is
// applied after it.
engine::Transform3D turned(const engine::Vector3& pos, float yaw) {
    return engine::Transform3D(engine::basis_from_axis_angle(UP, yaw), pos);
}

engine::MeshInstance3D* flat_sheet(engine::Node* parent, const engine::Vector2& size, std::shared_ptr<engine::Material> mat,
                                   const engine::Vector3& pos, float yaw, bool shadow) {
    engine::PlaneParams p;
    p.size = size;
    return shape(parent, engine::PlaneMesh::make(p), std::move(mat), turned(pos, yaw), shadow, "Sheet");
}

engine::MeshInstance3D* torus(engine::Node* parent, float inner, float outer, int rings, int segments,
                              std::shared_ptr<engine::Material> mat, const engine::Transform3D& xf) {
    engine::TorusParams p;
    p.inner_radius = inner;
    p.outer_radius = outer;
    p.rings = rings;
    p.ring_segments = segments;
    return shape(parent, engine::TorusMesh::make(p), std::move(mat), xf, true, "Torus");
}

engine::OmniLight3D* point_light(engine::Node* parent, const char* name, const engine::Color& c, float energy, float range,
                                 const engine::Vector3& pos) {
    auto light = std::make_unique<engine::OmniLight3D>(name);
    light->color = c;
    light->energy = energy;
    light->range = range;
    light->set_position(pos);
    return parent->add_child(std::move(light));
}

// For props whose finds go by their name. No reach or height is passed, unlike for the pallet, the
// stash and the neighbours' props, which set their own.
void scavenge(Main& m, engine::Node3D* node, const std::string& prop_name) {
    engine::Dictionary data;
    data.set("prop", prop_name);
    _register(m, node, "scavenge", data);
}

// Of an air-conditioning unit only the rusted casing shows, moved onto the model's axis (the model
// stands its two casings side by side, each under a holder node of its own that carries the offset).
void rusted_only(engine::Node* node) {
    for (engine::Node* c : node->get_children()) {
        auto* part = dynamic_cast<engine::Node3D*>(c);
        // The test is on each node's own name. A mesh without the word is hidden even below a
        // rusted holder, so a casing that is to stay must carry it too. Whatever matches has its x
        // set to zero within its parent, which drops the side-by-side offset.
        if (part && c->get_name().find("rusted") != std::string::npos) {
            engine::Vector3 p = part->get_position();
            p.x = 0.0f;
            part->set_position(p);
        } else if (auto* mesh = dynamic_cast<engine::MeshInstance3D*>(c)) {
            mesh->set_visible(false);
        }
        // The walk goes on below matched and hidden nodes alike, because the meshes sit under
        // holders and not directly under the unit.
        rusted_only(c);
    }
}

void hut_and_plant(Main& m, engine::Node3D* root) {
    const auto concrete = _tex_mat(m, "concrete", 0.4f, {0.74f, 0.73f, 0.70f, 1.0f});
    const auto rust = _flat(m, {0.30f, 0.22f, 0.17f, 1.0f}, 0.7f, 0.4f);
    const auto steel = _flat(m, {0.36f, 0.37f, 0.38f, 1.0f}, 0.55f, 0.6f);
    box(m, {3.4f, 2.8f, 3.0f}, at(-7.0f, 1.4f, -5.0f), concrete, true, root);
    // The hut's front wall is at z = -5 + 1.5 = -3.5, and the door is 0.06 m thick about -3.47, so
    // its back touches the wall and the whole thickness stands out.
    box(m, {1.0f, 2.1f, 0.06f}, at(-7.0f, 1.05f, -3.47f), _flat(m, {0.24f, 0.22f, 0.20f, 1.0f}, 0.55f, 0.5f), false, root);
    // The slab reaches from 2.80 to 2.92 m, resting on the hut's top, and sticks out 0.1 m on all
    // four sides.
    box(m, {3.6f, 0.12f, 3.2f}, at(-7.0f, 2.86f, -5.0f), _tex_mat(m, "concrete", 0.4f, {0.85f, 0.84f, 0.80f, 1.0f}), false, root);
    for (float x : {4.8f, 7.2f}) {
        engine::Node3D* unit = prop(m, "exterior_aircon_unit", at(x, 0.0f, -6.6f), 0.0f, 1.0f, root);
        rusted_only(unit);
        _solid(m, unit, {0.85f, 0.95f, 0.4f});
    }
    box(m, {7.0f, 0.5f, 0.6f}, at(1.5f, 0.62f, 8.0f), steel, true, root);
    box(m, {0.7f, 0.95f, 0.7f}, at(-2.0f, 0.47f, 8.0f), steel, true, root);
    // The duct's underside is at 0.62 - 0.25 = 0.37 m, which is the height of these feet. Raising
    // the duct means making them taller as well.
    for (float x : {-0.5f, 2.0f, 4.5f}) box(m, {0.08f, 0.37f, 0.5f}, at(x, 0.18f, 8.0f), rust, false, root);
    const engine::Vector3 T = camp::TANK_FOOT;
    // The four legs are solid one by one and not as a single block, so the space under the tank
    // stays open: 1.7 m between centres less 0.16 m of leg leaves 1.54 m. They are 2.3 m tall and
    // centred at 1.15, so they start at the tank's foot.
    for (float sx : {-0.85f, 0.85f}) {
        for (float sz : {-0.85f, 0.85f}) _solid_box(m, T + engine::Vector3(sx, 1.15f, sz), {0.16f, 2.3f, 0.16f}, root);
    }
    WaterTanks::build(m, {TankRecord{T, 1.3f, 0}}, root);
    const auto vent = _flat(m, {0.50f, 0.52f, 0.53f, 1.0f}, 0.5f, 0.6f);
    cyl(m, 0.12f, 1.5f, at(-2.0f, 0.75f, -7.6f), vent, true, root, 8);
    cyl(m, 0.12f, 1.5f, at(-1.2f, 0.75f, -7.8f), vent, true, root, 8);
    prop(m, "power_box_01", at(-9.2f, 0.0f, -1.0f), PI / 2.0f, 1.0f, root);
    prop(m, "utility_box_01", at(-9.3f, 0.0f, -2.3f), PI / 2.0f, 1.0f, root);

    // These repeat by hand the centres and footprints of the pieces above, so a piece that is
    // moved needs its entry moved too. The last entry serves both wall boxes: z = -1.65 is halfway
    // between -1.0 and -2.3.
    _ao_rings(m,
              {{at(-7.0f, 0.0f, -5.0f), {3.4f, 3.0f}, 0.6f, 0.55f},
               {at(4.8f, 0.0f, -6.6f), {1.6f, 0.5f}, 0.45f, 0.6f},
               {at(7.2f, 0.0f, -6.6f), {1.6f, 0.5f}, 0.45f, 0.6f},
               {at(1.5f, 0.0f, 8.0f), {7.0f, 0.6f}, 0.4f, 0.7f},
               {at(-2.0f, 0.0f, 8.0f), {0.7f, 0.7f}, 0.4f, 0.6f},
               {at(6.6f, 0.0f, 5.6f), {2.0f, 2.0f}, 0.5f, 0.72f},
               {at(-9.25f, 0.0f, -1.65f), {0.5f, 2.0f}, 0.4f, 0.62f}},
              root);
}

// The opacity falls from 1 at the centre through 0.95 and 0.6 to 0 at the rim, so the square sheet
// that carries it shows no edge on the deck.
std::shared_ptr<engine::Texture> ash_texture() {
    const engine::Gradient g{{0.0f, {0.30f, 0.29f, 0.27f, 1.0f}},
                             {0.5f, {0.22f, 0.21f, 0.20f, 0.95f}},
                             {0.75f, {0.08f, 0.075f, 0.07f, 0.6f}},
                             {1.0f, {0.05f, 0.05f, 0.05f, 0.0f}}};
    return engine::Texture::from_image(engine::make_radial_gradient(64, 64, g));
}

void camp_fire(Main& m, engine::Node3D* root) {
    const engine::Vector3 C = camp::FIRE;
    _rubble_ring(m, C, 10, 0.58f, {0.3f, 0.2f, 0.24f}, root, 77);
    const auto charred = _flat(m, {0.05f, 0.045f, 0.04f, 1.0f}, 0.95f);
    for (int i = 0; i < 4; ++i) {
        // The logs are stacked 0.04 m apart, at 0.12, 0.16, 0.20 and 0.24 m over the fire's foot.
        // That is less than their 0.14 m thickness, so they sink into one another like a settled
        // pile.
        engine::MeshInstance3D* log = cyl(m, 0.07f, 0.95f, C + engine::Vector3(0.0f, 0.12f + 0.04f * float(i), 0.0f), charred, false, root, 8);
        // The right-hand turn acts first and lays the upright cylinder flat; the left one then
        // swings it round by 0, 0.8, 1.6 or 2.4 radians. In the other order the swing would only
        // spin each log about its own axis and all four would lie parallel.
        log->set_basis(engine::basis_from_axis_angle(UP, float(i) * 0.8f) * engine::basis_from_axis_angle({1, 0, 0}, PI / 2.0f));
    }
    auto ash = std::make_shared<engine::StandardMaterial>();
    ash->albedo_texture = ash_texture();
    ash->transparency = engine::Transparency::Alpha;
    ash->roughness = 1.0f;
    ash->render_priority = -1;
    flat_sheet(root, {1.5f, 1.5f}, ash, C + engine::Vector3(0.0f, LAID, 0.0f), 0.0f, false)->set_name("Ash");
    auto ember = std::make_shared<engine::StandardMaterial>();
    ember->albedo_color = {0.10f, 0.04f, 0.02f, 1.0f};
    ember->emission_enabled = true;
    ember->emission = {1.0f, 0.32f, 0.06f, 1.0f};
    ember->emission_energy_multiplier = 4.0f;
    engine::Rng& any = engine::global_rng();  // the embers lie differently at every launch
    // Every ember takes two draws from the shared generator, twelve in all, so changing their
    // number also shifts what later users of that generator get.
    for (int i = 0; i < 6; ++i) {
        const float u = float(any.randf_range(-0.25, 0.25)), v = float(any.randf_range(-0.25, 0.25));
        box(m, {0.12f, 0.05f, 0.10f}, C + engine::Vector3(u, 0.1f, v), ember, false, root, false);
    }
    // One light serves twice: the main node keeps it as the fire light and the pit is made with
    // it, so it has to exist before _make_pit is called. The tree owns it.
    engine::OmniLight3D* light = point_light(root, "FireLight", {1.0f, 0.5f, 0.2f, 1.0f}, 1.2f, 4.5f, C + engine::Vector3(0.0f, 0.45f, 0.0f));
    m.fire_light = light;
    m.camp_pit = _make_pit(m, C, light, root);
    _build_smoke(m, C + engine::Vector3(0.0f, 0.3f, 0.0f), root);
}

void pallet(Main& m, engine::Node3D* root) {
    const auto planks = _tex_mat(m, "brown_planks_03", 0.6f, {0.85f, 0.80f, 0.75f, 1.0f}, 0.85f);
    engine::Node3D* node = plain(root, "CampPallet", camp::PALLET);
    // Set before anything is hung under the node, this mark is what keeps the pallet apart from
    // the rest of the roof.
    node->set_meta("no_merge", true);
    // Two identical layers, 0.15 m apart. In the lower one the bearers fill 0 to 0.10 m and the
    // boards lie at 0.115 to 0.145 m; the upper boards end at 0.295 m. Five boards 0.16 m wide at
    // steps of 0.2 leave gaps of 0.04 m.
    for (int k = 0; k < 2; ++k) {
        for (int j = 0; j < 5; ++j) box(m, {1.2f, 0.03f, 0.16f}, {0.0f, 0.13f + 0.15f * float(k), -0.4f + 0.2f * float(j)}, planks, false, node);
        for (int j = 0; j < 3; ++j) box(m, {0.1f, 0.1f, 1.0f}, {-0.55f + 0.55f * float(j), 0.05f + 0.15f * float(k), 0.0f}, planks, false, node);
    }
    // One plain box round the whole pallet, 0.3 m high against the boards' 0.295, stands in for
    // the sixteen separate pieces, which are all made with that flag off. It is hidden, so only
    // the boards are seen.
    engine::MeshInstance3D* blocker = box(m, {1.2f, 0.3f, 1.0f}, {0.0f, 0.15f, 0.0f}, _flat(m, {0.0f, 0.0f, 0.0f, 0.0f}), true, node);
    blocker->set_name("Blocker");
    blocker->set_visible(false);
    // The boards are one mesh under the pallet's own node (held apart from the roof's merge), so
    // searching the pallet still takes all of it away at once.
    merge_static(m, node);
    // The finds are a list of rows, so even a single row has to be wrapped in an outer array. The
    // cast keeps the 4 a 64-bit integer in the row, between a string and a floating-point value.
    engine::Array give;
    engine::Array row;
    row.push_back("plank");
    row.push_back(int64_t(4));
    row.push_back(1.0);
    give.push_back(row);
    engine::Dictionary data;
    data.set("give", give);
    data.set("range", 1.8);
    data.set("hy", 0.4);
    _register(m, node, "scavenge", data);
}

void crates_and_lantern(Main& m, engine::Node3D* root) {
    const engine::Vector3 S = camp::CRATES;
    prop(m, "wooden_crate_02", S, 0.1f, 1.0f, root);
    prop(m, "wooden_crate_01", S + engine::Vector3(0.1f, 0.47f, 0.0f), -0.2f, 1.0f, root);
    // The lantern's place is reckoned from the crates' foot: the upper crate starts at 0.47 m and
    // the lantern stands at 0.82 m. Its light is 0.18 m higher again, so moving the crates' point
    // carries the whole stack along, light included.
    const engine::Vector3 L = S + engine::Vector3(0.25f, 0.82f, 0.05f);
    prop(m, "Lantern_01", L, 0.3f, 1.0f, root);
    m.lantern_light = point_light(root, "LanternLight", {1.0f, 0.7f, 0.38f, 1.0f}, 0.9f, 4.5f, L + engine::Vector3(0.0f, 0.18f, 0.0f));
}

void stores(Main& m, engine::Node3D* root) {
    const engine::Vector3 C = camp::FIRE;
    // Everything in this function is measured from the fire and not from the deck's origin, so
    // moving the fire takes the chairs, stores and bedding with it, while the hut, plant and
    // clutter stay put.
    const auto here = [&](float x, float y, float z) { return C + engine::Vector3(x, y, z); };
    _solid(m, prop(m, "plastic_monobloc_chair_01", here(-1.4f, 0.0f, 0.9f), 2.3f, 1.0f, root), {0.6f, 0.85f, 0.6f});
    prop(m, "plastic_monobloc_chair_01", here(1.1f, 0.0f, 1.4f), -2.6f, 1.0f, root);
    // The barrel plays three parts: it is solid, it is the node the main node remembers as the
    // stash, and it is registered under the kind "stash" instead of "scavenge".
    engine::Node3D* barrel = prop(m, "barrel_03", here(-2.2f, 0.0f, -0.9f), 0.4f, 1.0f, root);
    _solid(m, barrel, {0.62f, 0.93f, 0.62f});
    m.stash_node = barrel;
    engine::Dictionary stash;
    stash.set("range", 1.9);
    stash.set("hy", 0.6);
    _register(m, barrel, "stash", stash);
    scavenge(m, prop(m, "metal_jerrycan", here(-2.2f, 0.0f, 0.0f), 1.2f, 1.0f, root), "metal_jerrycan");
    scavenge(m, prop(m, "plastic_jerrycan", here(-1.8f, 0.0f, -1.6f), 0.3f, 1.0f, root), "plastic_jerrycan");
    // The bottles go in a slight zigzag: x steps 1.9, 2.1, 2.3 while z goes 1.0, 1.15, 1.0, each
    // turned 0.7 radians more than the one before.
    for (int k = 0; k < 3; ++k) {
        prop(m, "plastic_bottle_gallon", here(1.9f + 0.2f * float(k), 0.0f, 1.0f + 0.15f * float(k % 2)), 0.7f * float(k), 1.0f, root);
    }
    prop(m, "medical_box", here(0.9f, 0.0f, -1.3f), 0.4f, 1.0f, root);
    prop(m, "propane_tank", here(-1.0f, 0.0f, -1.7f), 0.0f, 1.0f, root);
    scavenge(m, prop(m, "cardboard_box_01", here(3.4f, 0.0f, 0.8f), 0.6f, 1.0f, root), "cardboard_box_01");
    prop(m, "cardboard_box_01", here(3.5f, 0.34f, 0.85f), 1.4f, 1.0f, root);

    engine::MeshInstance3D* sheet = flat_sheet(root, {1.6f, 2.4f}, _tarp(m, {0.13f, 0.22f, 0.29f, 1.0f}), here(0.3f, LAID, 2.4f), 0.15f, true);
    sheet->set_name("GroundSheet");
    _tarp_rain(m, sheet);
    // The sleeping bag lies on the sheet.
    engine::MeshInstance3D* bag = soft_bag(m, {0.82f, 0.22f, 1.95f}, here(0.35f, LAID + 0.11f, 2.4f), _flat(m, {0.20f, 0.30f, 0.22f, 1.0f}, 0.9f), root);
    // The same yaw as the sheet's, so the two stay parallel; change them together. The bag is 0.22
    // m thick and its centre is 0.11 m above the sheet, which puts its underside right on it.
    bag->set_rotation({0.0f, 0.15f, 0.0f});
}

// Scenery only: nothing here is registered for searching or remembered by the main node.
void clutter(Main& m, engine::Node3D* root) {
    prop(m, "portable_generator", at(-6.8f, 0.0f, -1.4f), 0.5f, 1.0f, root);
    prop(m, "small_lpg_tank", at(-6.0f, 0.0f, -2.3f), 0.0f, 1.0f, root);
    prop(m, "planter_box_02", at(-9.6f, 0.0f, 6.8f), PI / 2.0f, 1.0f, root);
    prop(m, "planter_box_02", at(-9.6f, 0.0f, 4.8f), PI / 2.0f, 1.0f, root);
    prop(m, "potted_plant_01", at(-9.4f, 0.0f, 7.9f), 0.0f, 1.0f, root);
    prop(m, "potted_plant_02", at(-8.6f, 0.0f, 8.2f), 0.8f, 1.0f, root);
    engine::Rng& any = engine::global_rng();  // the bags lie differently at every launch
    // Three bags within about a metre of each other form one heap; the draw varies only their yaw,
    // so the places are the same at each launch.
    for (const engine::Vector2 p : {engine::Vector2(9.0f, -7.7f), engine::Vector2(9.6f, -7.0f), engine::Vector2(8.6f, -6.9f)}) {
        prop(m, "trashbag", at(p.x, 0.0f, p.y), float(any.randf_range(0.0, 2.0 * PI)), 1.0f, root);
    }
    prop(m, "old_tyre", at(3.2f, 0.0f, 7.6f), 0.0f, 1.0f, root);
    prop(m, "metal_trash_can", at(-4.0f, 0.0f, -8.1f), 0.0f, 1.0f, root);
}

// A file that does not exist gives null instead of a failed load, so the caller has to allow for a
// missing texture.
std::shared_ptr<engine::Texture> load_texture(const char* path) {
    if (!engine::ResourceLoader::exists(path)) return nullptr;
    return engine::ResourceLoader::load_as<engine::Texture>(path);
}

}  // namespace

// Lays the painted sign round `c`, with the open paint can, its lid and the brush beside it. The
// root must already hang in the tree, because the sign's global position is read back here.
void _paint_sos(Main& m, engine::Node3D* root, const engine::Vector3& c) {
    auto sos = std::make_shared<engine::StandardMaterial>();
    sos->albedo_texture = load_texture("assets/props/sos_paint_bc.png");
    sos->albedo_color = {0.80f, 0.79f, 0.74f, 1.0f};
    sos->transparency = engine::Transparency::Alpha;
    sos->normal_texture = load_texture("assets/props/sos_paint_nm.png");
    // Normal mapping is switched on only when the map was found, so the material does not ask for
    // a texture it lacks.
    sos->normal_enabled = sos->normal_texture != nullptr;
    sos->normal_scale = 0.8f;
    sos->roughness = 0.42f;
    sos->metallic_specular = 0.45f;
    engine::MeshInstance3D* sign = flat_sheet(root, {6.2f, 2.42f}, sos, c + engine::Vector3(0.0f, LAID, 0.0f), 0.0f, false);
    sign->set_name("SOS");
    // The stored point is 0.47 m to the left of the sheet's centre. It is a global position,
    // whereas the can's point below is in the root's space; the two agree only while the root and
    // the main node stand at zero.
    m.set_meta("sos_pos", sign->get_global_position() + engine::Vector3(-0.47f, 0.0f, 0.0f));

    const engine::Vector3 K = c + engine::Vector3(2.667f, 0.0f, 0.605f);
    m.set_meta("paint_can_pos", K);
    const auto tin = _flat(m, {0.50f, 0.50f, 0.48f, 1.0f}, 0.38f, 0.85f);
    const auto label = _flat(m, {0.20f, 0.32f, 0.42f, 1.0f}, 0.7f);
    const auto paint = _flat(m, {0.86f, 0.85f, 0.80f, 1.0f}, 0.25f);
    const auto k = [&](float x, float y, float z) { return K + engine::Vector3(x, y, z); };
    cyl(m, 0.084f, 0.19f, k(0, 0.095f, 0), tin, false, root, 20)->set_name("PaintCan");
    // The label is 0.8 mm wider in radius than the tin, and the band over it 0.4 mm wider still.
    // With equal radii the surfaces would coincide and flicker through one another.
    cyl(m, 0.0848f, 0.105f, k(0, 0.085f, 0), label, false, root, 20);
    cyl(m, 0.0852f, 0.03f, k(0, 0.1f, 0), _flat(m, {0.82f, 0.80f, 0.72f, 1.0f}, 0.7f), false, root, 20);
    // The ring runs from 0.077 to 0.087 m, so it straddles the tin's wall at 0.084 and reads as a
    // rolled rim at the top.
    torus(root, 0.077f, 0.087f, 20, 6, tin, engine::Transform3D(engine::Basis(1.0f), k(0, 0.19f, 0)));
    cyl(m, 0.078f, 0.004f, k(0, 0.176f, 0), paint, false, root, 20);
    const float jitter[5] = {0.03f, -0.06f, 0.05f, -0.02f, 0.07f};
    const float length[5] = {0.06f, 0.12f, 0.045f, 0.1f, 0.075f};
    // The drips sit about 19 degrees apart, with a fixed jitter so the row looks uneven yet is the
    // same at each launch. For i = 1 the angle is 0.5 + 0.33 - 0.06 = 0.77 radians.
    for (int i = 0; i < 5; ++i) {
        const float a = 0.5f + 0.33f * float(i) + jitter[i], ln = length[i];
        engine::MeshInstance3D* drip =
            box(m, {0.0065f, ln, 0.003f}, k(std::sin(a) * 0.0858f, 0.19f - ln / 2.0f, std::cos(a) * 0.0858f), paint, false, root, false);
        // Turning by the same angle that placed the drip makes its thin side face straight out
        // from the can. Its centre is half its length below 0.19 m, so every drip starts at the
        // rim whatever its length.
        drip->set_basis(engine::basis_from_axis_angle(UP, a));
    }
    cyl(m, 0.088f, 0.012f, k(-0.17f, 0.006f, 0.2f), tin, false, root, 20)->set_basis(engine::basis_from_axis_angle({0, 0, 1}, 0.05f));
    // The lid is 0.012 m thick and lies on the deck; this disc fills 0.012 to 0.015 m, as paint
    // left on its upper face.
    cyl(m, 0.06f, 0.003f, k(-0.17f, 0.0135f, 0.2f), paint, false, root, 16);
    engine::Basis bail = engine::basis_from_axis_angle({1, 0, 0}, 1.25f);
    // Scaling a column of the basis squeezes the ring along its own z axis before the tilt
    // applies, which turns the round wire into an oval handle without skewing it.
    bail[2] *= 0.55f;
    torus(root, 0.083f, 0.089f, 20, 4, _flat(m, {0.35f, 0.34f, 0.33f, 1.0f}, 0.4f, 0.9f), engine::Transform3D(bail, k(0, 0.14f, 0.03f)));

    // The brush's parts are given in this node's space, so the one yaw turns handle, ferrule and
    // bristles together.
    engine::Node3D* brush = plain(root, "PaintBrush", c + engine::Vector3(2.92f, 0.0f, 0.98f));
    brush->set_rotation({0.0f, -0.35f, 0.0f});
    engine::MeshInstance3D* handle = cyl(m, 0.013f, 0.17f, {0.0f, 0.016f, -0.1f}, _flat(m, {0.42f, 0.27f, 0.15f, 1.0f}, 0.55f), false, brush, 10);
    engine::Basis hb = engine::basis_from_axis_angle({1, 0, 0}, PI / 2.0f);
    // The handle is tipped to lie along z, after which its own x is still its width and its own z
    // its height. The factors make it oval, about 0.035 m wide and 0.020 m high; its length, along
    // the middle column, is left alone.
    hb[0] *= 1.35f;
    hb[2] *= 0.75f;
    handle->set_basis(hb);
    box(m, {0.104f, 0.026f, 0.04f}, {0.0f, 0.016f, 0.0f}, _flat(m, {0.60f, 0.58f, 0.55f, 1.0f}, 0.3f, 0.9f), false, brush);
    // The bristles are two boxes, each thinner and lower than the part behind it: the tops drop
    // from 0.029 m at the ferrule to 0.023 and 0.018 m, so the brush tapers towards the deck. The
    // last one has the paint's colour.
    box(m, {0.1f, 0.02f, 0.035f}, {0.0f, 0.013f, 0.037f}, _flat(m, {0.30f, 0.25f, 0.20f, 1.0f}, 0.8f), false, brush);
    box(m, {0.098f, 0.016f, 0.03f}, {0.0f, 0.01f, 0.068f}, paint, false, brush);
}

// The root is hung before any builder runs, so the pieces are in place under the main node as they
// are made. The fire's embers draw from the shared generator before the trash bags do, so swapping
// those builders changes both.
void _dress_hero_roof(Main& m) {
    engine::Node3D* root = plain(&m, "HeroRoof", engine::Vector3(0.0f));
    hut_and_plant(m, root);
    camp_fire(m, root);
    pallet(m, root);
    crates_and_lantern(m, root);
    stores(m, root);
    clutter(m, root);
    _paint_sos(m, root, camp::SOS_CENTRE);
}

int _dress_neighbour_roofs(Main& m) {
    // All roofs share this one generator, so each draw depends on those before it: an added draw,
    // a new kit entry or one more roof within reach rearranges everything after it.
    engine::Rng rng(404);
    int placed = 0;
    for (const NearRoof& roof : m.near_roofs) {
        const GroundRect& r = roof.rect;
        const float cx = r.x + r.w * 0.5f, cz = r.z + r.d * 0.5f;
        // The reach is measured from the origin to the middle of the roof, not to its nearest
        // edge. Skipped roofs take no draws.
        if (roof.hero || std::hypot(cx, cz) > camp::NEIGHBOUR_REACH) continue;
        const int n = int(rng.randi_range(4, 8));
        for (int i = 0; i < n; ++i) {
            // The town data keep near roofs wider than 2.4 m, so these ranges never turn over.
            const float x = r.x + float(rng.randf_range(1.2, r.w - 1.2));
            // The margin of 1.2 m keeps each prop's origin off the roof's edge: with z = 30 and a
            // depth of 10, it falls between 31.2 and 38.8.
            const float z = r.z + float(rng.randf_range(1.2, r.d - 1.2));
            const std::string name(camp::NEIGHBOUR_KIT[rng.randi() % camp::NEIGHBOUR_KIT.size()]);
            const float yaw = float(rng.randf_range(0.0, 2.0 * PI));
            engine::Node3D* node = prop(m, name, {x, roof.h + 0.1f, z}, yaw, 1.0f, nullptr, 70.0f);
            // The spot was drawn without regard to what already stands there, so the prop is
            // cleared of the roof's fixtures afterwards, within the same rectangle.
            if (node) _clear_of_fixtures(m, node, r);
            ++placed;
            // Props with no scavenge rows stay as scenery. They have been counted by now, so the
            // result is the number of items drawn and not of those that can be searched.
            if (!Items::scavenge_rows(name)) continue;
            engine::Dictionary data;
            data.set("prop", name);
            data.set("range", 1.7);
            data.set("hy", 0.4);
            _register(m, node, "scavenge", data);
        }
    }
    return placed;
}

}  // namespace game
