// The theme recipes: the fixed list of pieces that makes a roof a vegetable garden, a terrace, a
// lived-on roof, a green roof, a lightly planted one or the party roof. Each piece is wanted at a
// point given as fractions of the roof; the spiral search moves it to the nearest free ground or
// leaves it out, so small roofs simply get fewer pieces. The order of the steps matters: earlier
// pieces take the ground first, and every random choice comes from the roof's generator in order.
#include <cmath>
#include <cstdio>

#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/scene/node_3d.h"
#include "game/life/roof_frame.h"
#include "game/life/roof_life.h"

namespace game {

namespace {

using namespace roof;
using engine::Vector2;
using engine::Vector3;

// Indexed by pick(4) in _lite, so the order of the letters decides which side a given draw lands
// on. Reordering them would move ivy and pots on roofs whose random draws stay the same.
const char* const SIDES[4] = {"N", "S", "E", "W"};

}  // namespace

// The six beds are asked for first because they need the most ground, and the small props then
// settle in what is left between them. Moving a prop ahead of the beds could push a bed aside or
// off the roof.
void RoofLife::_garden() {
    const float xs[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    const char* crops[4] = {"veg", "tomato", "veg", "tomato"};
    for (int i = 0; i < 4; ++i) bed(xs[i], 0.32f, 3.0f, 1.1f, false, crops[i]);
    bed(0.35f, 0.72f, 3.4f, 1.0f, true, "veg");
    bed(0.65f, 0.72f, 3.4f, 1.0f, true, "tomato");
    // The size handed to place is half the footprint, as the party deck shows: it asks for 3.0 by
    // 2.4 and lays a layer of 6.0 by 4.8. The result must pass found before use, since the search
    // can fail.
    if (const Vector3 c = place(0.85f, 0.8f, {1.3f, 0.9f}, 0.4f); found(c)) cold_frame(c, PI_F);
    if (const Vector3 c = place(0.9f, 0.12f, {0.4f, 0.4f}, 0.1f); found(c)) water_butt(c);
    put("watering_can_metal_01", 0.3f, 0.55f, {0.15f, 0.25f}, 0.4f);
    put("compost_bags", 0.75f, 0.12f, {0.4f, 0.5f}, 1.2f);
    put("wooden_bucket_01", 0.6f, 0.55f, {0.2f, 0.2f});
    put("garden_gnome", 0.1f, 0.55f, {0.15f, 0.15f}, 0.8f);
    put("folding_wooden_stool", 0.45f, 0.55f, {0.3f, 0.3f}, 0.5f);
    put("wicker_basket_01", 0.55f, 0.45f, {0.2f, 0.15f}, 0.2f);
    tree_planter(0.1f, 0.1f);
    tree_planter(0.9f, 0.45f);
    pot_row("N", 0.1f, 0.9f, 8);
    pot_row("W", 0.15f, 0.85f, 5);
    pot_row("E", 0.15f, 0.6f, 4);
    ivy("N", 0.3f, 3.0f);
    ivy("W", 0.6f, 2.4f);
    ivy("E", 0.4f, 2.0f);
}

void RoofLife::_terrace() {
    // Laid at the old y, before the next line raises it. The deck leaves 1 m free at each end of
    // the width and covers 0.6 of the depth, so a roof 12 m by 10 m gets one of 10 m by 6 m.
    layer({rect.w - 2.0f, 0.07f, rect.d * 0.6f}, P(0.5f, 0.45f), y, tex("brown_planks_03", 0.45f, {0.62f, 0.52f, 0.42f, 1}, 0.5f));
    y += 0.07f;  // everything after stands on the deck
    // Pergola, table, lamp, hook and candles are all offset from this one point, so they shift
    // together when the search moves it and are all left out when it fails.
    if (const Vector3 s = place(0.5f, 0.32f, {rect.w * 0.28f, 1.7f}, 0.2f); found(s)) {
        _focus(detail_root, s);
        pergola(s, rect.w * 0.5f, 3.2f, 0.0f);
        prop("outdoor_table_chair_set_01", s, 0.3f);
        prop("vintage_oil_lamp", s + Vector3(0, 0.75f, 0), 0.0f);
        hook(s + Vector3(0, 0.8f, 0), "life_lamp");
        // The jars stand in a row at x -0.15, -0.03 and 0.09 from the table's centre, 0.76 m up,
        // level with the lamp to within a centimetre.
        for (int i = 0; i < 3; ++i) candle_jar(s + Vector3(-0.15f + 0.12f * float(i), 0.76f, 0.2f));
    }
    if (const Vector3 c = place(0.3f, 0.62f, {0.3f, 0.3f}, 0.6f); found(c)) parasol(c, {0.75f, 0.42f, 0.22f, 1});
    put("sofa_02", 0.62f, 0.62f, {0.95f, 0.45f}, PI_F + 0.15f);
    put("plastic_monobloc_chair_01", 0.4f, 0.68f, {0.35f, 0.35f}, 2.4f);
    if (const Vector3 c = place(0.82f, 0.5f, {0.35f, 0.35f}, 0.2f); found(c)) kettle_bbq(c);
    tree_planter(0.15f, 0.9f);
    tree_planter(0.85f, 0.9f);
    pot_row("W", 0.08f, 0.9f, 7);
    pot_row("E", 0.08f, 0.9f, 7);
    pot_row("S", 0.15f, 0.85f, 4);
    // The three light strings share the two corners at depth 0.1 and run along that side and down
    // both flanks. The side at depth 0.85 stays open.
    const Vector3 lift(0.0f, 2.3f, 0.0f);
    festoon(P(0.1f, 0.1f) + lift, P(0.9f, 0.1f) + lift);
    festoon(P(0.9f, 0.1f) + lift, P(0.9f, 0.85f) + lift);
    festoon(P(0.1f, 0.1f) + lift, P(0.1f, 0.85f) + lift);
    ivy("S", 0.5f, 4.0f);
    ivy("E", 0.3f, 2.0f);
    ivy("W", 0.7f, 3.0f);
}

void RoofLife::_life() {
    for (float fz : {0.2f, 0.4f, 0.6f}) {
        // The half width of 3.2 covers the 6 m line, which runs 3.0 m either way from s, and
        // leaves 0.2 m beyond each end.
        if (const Vector3 s = place(0.35f, fz, {3.2f, 0.35f}, 0.3f); found(s)) {
            washing_line(s - Vector3(3.0f, 0, 0), s + Vector3(3.0f, 0, 0));
        }
    }
    const float dish_x[3] = {0.7f, 0.79f, 0.88f};
    for (int i = 0; i < 3; ++i) {
        // The dishes face nearly the same way, at about 153, 156 and 159 degrees, so they look
        // aimed at one point in the sky without being exact copies.
        if (const Vector3 c = place(dish_x[i], 0.1f, {0.4f, 0.4f}, 0.1f); found(c)) dish(c, 0.85f * PI_F + 0.05f * float(i));
    }
    if (const Vector3 c = place(0.92f, 0.35f, {0.3f, 0.3f}, 0.3f); found(c)) aerial(c);
    if (const Vector3 c = place(0.6f, 0.85f, {0.3f, 0.3f}, 0.3f); found(c)) aerial(c);
    if (const Vector3 c = place(0.82f, 0.7f, {1.4f, 0.95f}, 0.3f); found(c)) pigeon_loft(c, PI_F);
    if (const Vector3 c = place(0.3f, 0.78f, {1.0f, 1.0f}, 0.3f); found(c)) paddling_pool(c);
    put("plastic_monobloc_chair_01", 0.45f, 0.72f, {0.35f, 0.35f}, 2.4f);
    put("plastic_monobloc_chair_01", 0.52f, 0.8f, {0.35f, 0.35f}, 3.1f);
    put("wicker_basket_01", 0.2f, 0.4f, {0.2f, 0.15f}, 0.4f);
    put("wooden_stool_01", 0.6f, 0.45f, {0.25f, 0.25f});
    if (const Vector3 c = place(0.06f, 0.9f, {0.3f, 0.3f}, 0.15f); found(c)) {
        // The centre height is half the barrel's 0.85 m, which puts its foot on the roof. The
        // wider lid below spans 0.845 to 0.895 m, sinking 5 mm into the barrel so that no gap
        // shows.
        cyl(0.28f, 0.28f, 0.85f, 12, c + Vector3(0, 0.425f, 0), flat({0.32f, 0.34f, 0.33f, 1}, 0.45f, 0.6f));
        cyl(0.31f, 0.31f, 0.05f, 12, c + Vector3(0, 0.87f, 0), flat({0.3f, 0.32f, 0.31f, 1}, 0.45f, 0.6f));
    }
    if (const Vector3 c = place(0.42f, 0.62f, {0.2f, 0.2f}, 0.2f); found(c)) parasol(c, {0.2f, 0.35f, 0.6f, 1}, false);
    put("plastic_crate_02", 0.7f, 0.45f, {0.3f, 0.25f}, 0.3f);
    put("plastic_crate_01", 0.72f, 0.5f, {0.2f, 0.25f}, 1.1f);
    put("old_tyre", 0.2f, 0.9f, {0.35f, 0.35f});
    put("cardboard_box_01", 0.48f, 0.12f, {0.3f, 0.3f}, 0.5f);
    if (const Vector3 s = place(0.5f, 0.88f, {1.2f, 0.9f}, 0.2f); found(s)) {
        // Tilting the sheet by 0.25 rad lowers its +z edge. At 0.85 m from the middle it is about
        // 2.02 m high at the back and 1.58 m at the front, which is why the poles below are 2.0
        // and 1.55 m long. Change the tilt and the poles must follow.
        box({2.4f, 0.02f, 1.9f}, s + Vector3(0, 1.8f, 0), tarp({0.2f, 0.38f, 0.55f, 1}), false, about_x(0.25f));
        auto pole = flat({0.4f, 0.4f, 0.38f, 1}, 0.4f, 0.7f);
        for (float sx : {-1.1f, 1.1f}) {
            cyl(0.025f, 0.025f, 2.0f, 6, s + Vector3(sx, 1.0f, -0.85f), pole);
            cyl(0.025f, 0.025f, 1.55f, 6, s + Vector3(sx, 0.775f, 0.85f), pole);
        }
        prop("ArmChair_01", s + Vector3(-0.5f, 0, 0), PI_F + 0.3f);
        prop("plastic_monobloc_chair_01", s + Vector3(0.6f, 0, 0.1f), PI_F - 0.4f);
        prop("wooden_crate_01", s + Vector3(0.05f, 0, 0.55f), 0.1f);
    }
    pot_row("S", 0.55f, 0.95f, 4);
    pot_row("W", 0.6f, 0.95f, 3);
    pot_row("N", 0.05f, 0.4f, 4);
    banner("E", 0.35f, "banner_0.png", 3.2f, 1.6f);
    banner("S", 0.3f, "banner_1.png", 2.6f, 1.3f);
    ivy("N", 0.2f, 2.0f);
}

void RoofLife::_green() {
    // A 1.4 m margin is kept on each side, so a roof no wider or deeper than 2.8 m gives a field
    // without area and the mat is skipped.
    const GroundRect field{rect.x + 1.4f, rect.z + 1.4f, rect.w - 2.8f, rect.d - 2.8f};
    if (field.w > 0.0f && field.d > 0.0f) {
        const GroundRect mat{field.x, field.z, field.w, field.d * 0.58f};
        sedum(mat);
        // The mat is laid without a place call, so its ground is entered by hand, as minimum and
        // maximum corners and not as a size. It ends before 0.58 of the depth, and the pieces
        // below ask for 0.62 or more.
        taken.push_back({mat.x, mat.z, mat.x + mat.w, mat.z + mat.d});
    }
    for (float fz : {0.75f, 0.85f, 0.95f}) {
        if (const Vector3 c = place(0.5f, fz, {2.2f, 0.85f}, 0.2f); found(c)) {
            solar_row(c, 4, 0.0f);
            _focus(detail_root, c);
        }
    }
    static constexpr engine::Color HIVES[3] = {{0.86f, 0.84f, 0.72f, 1}, {0.92f, 0.82f, 0.45f, 1}, {0.6f, 0.72f, 0.68f, 1}};
    const float hx[3] = {0.12f, 0.2f, 0.28f};
    for (int i = 0; i < 3; ++i) {
        if (const Vector3 c = place(hx[i], 0.68f, {0.3f, 0.3f}, 0.25f); found(c)) {
            beehive(c, 0.1f * float(i), HIVES[i]);
            // The hook belongs to the first hive alone. If that one finds no ground, the other two
            // still stand but no hook is set here.
            if (i == 0) hook(c + Vector3(0, 0.8f, 0), "life_hive");
        }
    }
    if (const Vector3 c = place(0.75f, 0.66f, {0.9f, 0.3f}, 0.3f); found(c)) bench(c, PI_F);
    put("watering_can_metal_01", 0.62f, 0.68f, {0.15f, 0.25f}, 1.0f);
    tree_planter(0.9f, 0.62f);
    tree_planter(0.45f, 0.66f);
    pot_row("E", 0.62f, 0.95f, 3);
    ivy("W", 0.3f, 3.0f);
    ivy("S", 0.15f, 2.0f);
}

// Draws are made whether or not the piece they describe finds ground, so the sequence does not
// depend on the tree positions being usable.
void RoofLife::_lite() {
    const int trees = chance(0.5f) ? 2 : 1;
    for (int i = 0; i < trees; ++i) {
        // Both values are drawn in one declaration, which fixes fx before fz. Written as two rand
        // calls inside the argument list, their order would be up to the compiler and the layout
        // could differ between builds.
        const float fx = rand(0.2f, 0.8f), fz = rand(0.2f, 0.8f);
        tree_planter(fx, fz);
    }
    if (chance(0.6f)) {
        const char* side = SIDES[pick(4)];
        const float along = rand(0.25f, 0.75f), w = rand(1.6f, 3.2f);
        ivy(side, along, w);
    }
    // The pot-row chance is drawn on every roof, near or far.
    const bool pots = chance(0.5f);
    const float cx = rect.x + rect.w * 0.5f, cz = rect.z + rect.d * 0.5f;
    // The distance runs from the origin to the roof's centre. The side is drawn only if both tests
    // pass, and as it is the last choice made here, skipping it shifts no other choice in this
    // method.
    if (pots && std::sqrt(cx * cx + cz * cz) < 1.2f * NEAR) pot_row(SIDES[pick(4)], 0.2f, 0.8f, 3);
}

void RoofLife::_party() {
    Vector3 spot = place(0.5f, 0.45f, {3.0f, 2.4f}, 0.2f);
    // A roof that cannot give the full footprint gets a second try with a smaller one and a
    // narrower gap. Only when both fail does the party give way to _lite.
    if (!found(spot)) spot = place(0.5f, 0.45f, {2.4f, 2.0f}, 0.1f);
    // Printed before the fallback is decided, so a roof where both searches failed is reported
    // too.
    if (engine::OS::env_flag("LIFESTATS")) {
        std::printf("PARTY (%.1f, %.1f, %.1f, %.1f) h %.1f deck (%.2f, %.2f, %.2f)\n", double(rect.x), double(rect.z),
                    double(rect.w), double(rect.d), double(h), double(spot.x), double(spot.y), double(spot.z));
    }
    if (!found(spot)) {
        _lite();
        return;
    }
    _focus(detail_root, spot);
    layer({6.0f, 0.14f, 4.8f}, spot, spot.y, tex("brown_planks_03", 0.5f, {0.8f, 0.72f, 0.6f, 1}, 0.6f));
    // The middle of the deck's upper surface, 0.14 m above the spot. The party pieces down to the
    // bunting are offset from it, so they move with the deck.
    const Vector3 T = spot + Vector3(0, 0.14f, 0);

    // The gazebo.
    auto metal = flat({0.55f, 0.56f, 0.55f, 1}, 0.4f, 0.7f);
    auto canvas = tarp({0.62f, 0.6f, 0.55f, 1});
    // Four posts form a 3 m square whose middle lies at z -0.6, between -2.1 and 0.9. The canvas
    // is centred on that same z, and the beams join the post tops at 2.2 m.
    for (float sx : {-1.5f, 1.5f}) {
        for (float sz : {-2.1f, 0.9f}) cyl(0.025f, 0.025f, 2.2f, 6, T + Vector3(sx, 1.1f, sz), metal);
    }
    for (float sz : {-2.1f, 0.9f}) beam(T + Vector3(-1.5f, 2.2f, sz), T + Vector3(1.5f, 2.2f, sz), 0.035f, metal);
    for (float sx : {-1.5f, 1.5f}) beam(T + Vector3(sx, 2.2f, -2.1f), T + Vector3(sx, 2.2f, 0.9f), 0.035f, metal);
    {
        engine::PlaneParams p;
        p.size = {3.1f, 3.1f};
        p.subdivide_width = p.subdivide_depth = 6;
        mesh(engine::PlaneMesh::make(p), engine::Transform3D{about_x(0.08f) * about_z(-0.1f), T + Vector3(0.3f, 2.17f, -0.6f)},
             canvas);
    }
    // quad_v can return null, hence the test. The extra turn is multiplied on the left, so it
    // tilts the flap as already oriented instead of tilting it before it is faced outward.
    if (engine::MeshInstance3D* flap = quad_v({1.2f, 0.9f}, T + Vector3(-1.52f, 1.75f, -0.2f), Vector3(-1, 0, 0), canvas)) {
        flap->set_basis(about_z(0.15f) * flap->get_basis());
    }

    // The drinks table.
    box({1.6f, 0.04f, 0.7f}, T + Vector3(0, 0.75f, -1.4f), flat({0.85f, 0.85f, 0.82f, 1}, 0.5f));
    auto legs = flat({0.4f, 0.4f, 0.4f, 1}, 0.4f, 0.7f);
    for (float sx : {-0.7f, 0.7f}) {
        for (float sz : {-0.3f, 0.3f}) cyl(0.015f, 0.015f, 0.75f, 6, T + Vector3(sx, 0.375f, -1.4f + sz), legs);
    }
    auto cup = flat({0.75f, 0.1f, 0.1f, 1}, 0.5f);
    // The ranges stay 0.1 m inside the table's edges. Each cup's foot is at 0.765 m and the
    // table's surface at 0.77 m, so the cups sink in slightly and do not hover.
    for (int i = 0; i < 7; ++i) {
        const float x = rand(-0.7f, 0.7f);
        const float z = rand(-0.25f, 0.25f);
        cyl(0.04f, 0.04f, 0.11f, 8, T + Vector3(x, 0.82f, -1.4f + z), cup);
    }

    // Cool boxes, the find, crates, chairs and a bag of rubbish.
    const std::pair<Vector3, engine::Color> coolers[2] = {{{-1.8f, 0.2f, 1.4f}, {0.15f, 0.4f, 0.75f, 1}},
                                                          {{1.4f, 0.2f, 1.4f}, {0.85f, 0.3f, 0.2f, 1}}};
    // Each offset is the middle of a 0.4 m high box, so its y of 0.2 rests it on the deck. The lid
    // sits 0.23 m above that middle and spans 0.40 to 0.46 m.
    for (const auto& cb : coolers) {
        box({0.6f, 0.4f, 0.4f}, T + cb.first, flat(cb.second, 0.4f));
        box({0.62f, 0.06f, 0.42f}, T + cb.first + Vector3(0, 0.23f, 0), flat({0.92f, 0.92f, 0.9f, 1}, 0.4f));
    }
    hook(T + Vector3(-1.8f, 0.6f, 1.4f), "life_party");
    prop("plastic_crate_02", T + Vector3(0.4f, 0, 1.5f), 0.3f);
    prop("plastic_crate_02", T + Vector3(0.45f, 0.25f, 1.5f), 0.1f);
    for (int i = 0; i < 2; ++i) {
        const float x = rand(-2.4f, 2.4f);
        const float z = rand(-0.6f, 0.9f);
        // Position and yaw are drawn into named values one after another, which keeps the
        // generator's order fixed for both chairs.
        const float yaw = rand(0.0f, 2.0f * PI_F);
        prop("plastic_monobloc_chair_01", T + Vector3(x, 0, z), yaw);
    }
    prop("trashbag", T + Vector3(2.6f, 0, 2.0f), 0.5f);

    // Bunting along both long sides.
    static constexpr engine::Color FLAGS[5] = {
        {0.8f, 0.15f, 0.15f, 1}, {0.95f, 0.8f, 0.2f, 1}, {0.15f, 0.45f, 0.8f, 1}, {0.9f, 0.9f, 0.88f, 1}, {0.2f, 0.6f, 0.3f, 1}};
    auto pole = flat({0.5f, 0.5f, 0.48f, 1}, 0.4f, 0.7f);
    auto string = flat({0.8f, 0.8f, 0.78f, 1}, 0.6f);
    for (float z : {-2.3f, 2.3f}) {
        const Vector3 a = T + Vector3(-3.0f, 2.3f, z), b = T + Vector3(3.0f, 2.3f, z);
        cyl(0.03f, 0.03f, 2.3f, 6, a - Vector3(0, 1.15f, 0), pole);
        cyl(0.03f, 0.03f, 2.3f, 6, b - Vector3(0, 1.15f, 0), pole);
        beam(a, b, 0.01f, string);
        for (int i = 0; i < 16; ++i) {
            const float t = (float(i) + 0.5f) / 16.0f;
            // Flags hang at the middles of 16 equal steps. The sine lowers them by about 0.03 m at
            // the ends and 0.35 m near the middle, and 0.13 is half a flag's height, bringing its
            // upper edge to the curve.
            const Vector3 at = a + (b - a) * t - Vector3(0, 0.35f * std::sin(PI_F * t) + 0.13f, 0);
            engine::PrismParams pp;
            pp.size = {0.22f, 0.26f, 0.004f};
            mesh(engine::PrismMesh::make(pp), engine::Transform3D{about_z(PI_F), at},
                 _cloth_mat(FLAGS[i % 5], "", 0.05f), false);
        }
    }

    // The hammock beside the deck, at the roof's own base height.
    if (const Vector3 s = place(0.85f, 0.85f, {1.6f, 0.4f}, 0.2f); found(s)) {
        auto wood = tex("brown_planks_03", 0.6f, {0.5f, 0.42f, 0.34f, 1}, 0.6f);
        // The posts' outer faces reach 1.56 m from s, just inside the 1.6 m half width that was
        // asked for.
        for (float sx : {-1.5f, 1.5f}) box({0.12f, 1.6f, 0.12f}, s + Vector3(sx, 0.8f, 0), wood);
        auto cloth = _cloth_mat({0.75f, 0.55f, 0.3f, 1}, "", 0.02f);
        Vector3 prev = s + Vector3(-1.5f, 1.35f, 0);
        // Eight flat strips follow a sine dip from 1.35 m at the posts to 0.6 m in the middle. The
        // first runs from (-1.5, 1.35) to about (-1.125, 1.06), so it is 0.47 m long and slopes
        // down about 37 degrees.
        for (int i = 1; i <= 8; ++i) {
            const Vector3 q = s + Vector3(-1.5f + 3.0f * float(i) / 8.0f, 1.35f - 0.75f * std::sin(PI_F * float(i) / 8.0f), 0);
            const Vector3 d = q - prev;
            engine::PlaneParams p;
            // The extra 2 cm makes neighbouring strips overlap, which closes the cracks where the
            // slope changes.
            p.size = {glm::length(d) + 0.02f, 0.8f};
            mesh(engine::PlaneMesh::make(p), engine::Transform3D{about_z(std::atan2(d.y, d.x)), (prev + q) * 0.5f}, cloth, false);
            prev = q;
        }
    }
    pot_row("W", 0.1f, 0.9f, 4);
    ivy("S", 0.6f, 2.4f);
}

}  // namespace game
