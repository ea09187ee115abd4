/*
 * Builds the sunken car park from CAR_PARK: the deck, six banded bollards, and a sign whose letter
 * is a 3D label. Heights are measured from the deck's top, so moving the water height or the drop
 * moves the whole set together.
 */
#include "game/city/shallows.h"

#include <memory>

#include "engine/render/label_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sdf_font.h"
#include "engine/resource/resource_loader.h"
#include "game/city/mesh_kit.h"
#include "game/frame/main_node.h"

namespace game {

// Each call appends another rectangle to m.shallows and another set of meshes, so run it once per
// Main.
void _build_shallows(Main& m) {
    const GroundRect r = CAR_PARK;
    m.shallows.push_back(r);
    const float top = float(Main::WATER_Y) - CAR_PARK_DROP;
    const float cx = r.x + r.w * 0.5f, cz = r.z + r.d * 0.5f;
    // The block reaches down to y = -2 whatever the top is: with the top at 5.3 it is 7.3 high and
    // centred at 1.65.
    engine::MeshInstance3D* deck = box(m, {r.w, top + 2.0f, r.d}, {cx, (top - 2.0f) * 0.5f, cz},
                                       _tex_mat(m, "concrete", 0.4f, {0.55f, 0.55f, 0.52f, 1.0f}), true, nullptr, false);
    deck->set_name("SunkenCarPark");

    const auto yellow = _flat(m, {0.85f, 0.70f, 0.10f, 1.0f}, 0.6f);
    const auto band = _flat(m, {0.12f, 0.12f, 0.12f, 1.0f}, 0.6f);
    const float x0 = r.x + 0.4f, x1 = r.x + r.w - 0.4f, z0 = r.z + 0.4f, z1 = r.z + r.d - 0.4f;
    const engine::Vector2 bollards[] = {{x0, z0}, {x1, z0}, {x0, z1}, {x1, z1}, {cx, z0}, {cx, z1}};
    for (const engine::Vector2& b : bollards) {
        cyl(m, 0.1f, 1.15f, {b.x, top + 0.575f, b.y}, yellow, true, nullptr, 10);
        // The band is 5 mm wider in radius than the post, so their surfaces do not coincide and
        // flicker.
        cyl(m, 0.105f, 0.12f, {b.x, top + 0.95f, b.y}, band, false, nullptr, 10);
    }
    const float sx = r.x + r.w - 1.2f;
    cyl(m, 0.07f, 4.2f, {sx, top + 2.1f, cz}, _flat(m, {0.35f, 0.36f, 0.37f, 1.0f}, 0.5f, 0.6f), true, nullptr, 8);
    box(m, {0.05f, 0.75f, 0.75f}, {sx, top + 3.6f, cz}, _flat(m, {0.10f, 0.25f, 0.60f, 1.0f}, 0.5f), false);

    // The "P" reads on the board's east face, toward the main street.
    auto label = std::make_unique<engine::Label3D>("CarParkSign");
    label->text = "P";
    label->font = engine::SdfFont::load(engine::ResourceLoader::globalize_path("assets/fonts/Barlow-SemiBold.ttf").string());
    label->font_size = 160;
    label->pixel_size = 0.004f;
    label->modulate = {0.95f, 0.95f, 0.95f, 1.0f};
    label->shaded = true;
    label->double_sided = true;
    // The board is 0.05 thick, so its east face is at sx + 0.025; the letter floats 5 mm in front
    // of it.
    label->set_position({sx + 0.03f, top + 3.6f, cz});
    // A quarter turn about y carries the label's +Z front to +X.
    label->set_basis(engine::basis_from_axis_angle({0.0f, 1.0f, 0.0f}, 1.5707963f));
    m.add_child(std::move(label));
}

void register_shallows() {
    Main::register_builder("_build_shallows", [](Main& m, engine::Node*) {
        _build_shallows(m);
        return Main::BuildResult{};
    });
}

}  // namespace game
