// The green half of the rooftop kit: ivy over a parapet, raised beds, a cold frame, a water butt, a
// pergola, tree planters, pot plants and a sedum mat. Each piece draws its random choices from the
// roof's generator in a fixed order, so the same roof comes out the same at every start.
#include <cmath>
#include <cstdio>

#include "engine/core/math.h"
#include "engine/core/os.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/node_3d.h"
#include "game/life/roof_frame.h"
#include "game/life/roof_life.h"

namespace game {

namespace {

using namespace roof;
using engine::Vector2;
using engine::Vector3;

constexpr float TAU = float(2.0 * engine::PI);
constexpr float HALF_PI = float(engine::PI * 0.5);


}  // namespace

// Hangs ivy over one edge in three parts: strands down the outer wall, coping cards across the
// parapet, and a planter on the roof behind it. All of it depends on the planter finding free
// ground, so a second call for the same stretch adds nothing. Any side other than "N", "S" or "W"
// is taken as the east edge.
void RoofLife::ivy(const std::string& side, float along, float w, float drop) {
    // A negative drop asks for a length from the roof height: a 10 m roof gives 6 m, while a 6 m
    // roof would give 2 m and is raised to 3 m.
    if (drop < 0.0f) drop = std::clamp(h - 4.0f, 3.0f, 9.0f);
    Vector3 line;
    float yaw = 0.0f;
    Vector3 out;
    // Each case sets a point 0.25 m outside the edge, the outward direction, and the yaw that
    // turns a card's local -z outward. The tilts below rely on that sign on all four sides.
    if (side == "N") line = {rect.x + rect.w * along, h + 1.2f, rect.z - 0.25f}, yaw = 0.0f, out = {0, 0, -1};
    else if (side == "S") line = {rect.x + rect.w * along, h + 1.2f, rect.z + rect.d + 0.25f}, yaw = float(engine::PI), out = {0, 0, 1};
    else if (side == "W") line = {rect.x - 0.25f, h + 1.2f, rect.z + rect.d * along}, yaw = HALF_PI, out = {-1, 0, 0};
    else line = {rect.x + rect.w + 0.25f, h + 1.2f, rect.z + rect.d * along}, yaw = -HALF_PI, out = {1, 0, 0};
    // Unit vector along the edge; for "N" it is (1, 0, 0). Offsets along it work for every side
    // without further cases.
    const Vector3 edge = glm::cross(out, Vector3(0, 1, 0));

    // The line lies 0.25 m outside the edge, so stepping back 0.85 m puts the planter's centre 0.6
    // m inside it.
    const Vector3 ground = Vector3(line.x, y, line.z) - out * 0.85f;
    const Vector2 half = std::abs(edge.x) > 0.5f ? Vector2(w * 0.5f + 0.2f, 0.22f) : Vector2(0.22f, w * 0.5f + 0.2f);
    const bool ok = is_free(ground, half, 0.3f);
    if (engine::OS::env_flag("LIFESTATS")) {
        std::printf("IVY %s %s (%.2f, %.2f, %.2f)\n", ok ? "ok" : "rejected", side.c_str(), double(ground.x),
                    double(ground.y), double(ground.z));
    }
    // Leaving here, before any random number is drawn in this method, means a rejected ivy does
    // not shift the choices of later pieces.
    if (!ok) return;
    // Records the bare footprint, without the 0.3 m clearance used in the test above, so that
    // later pieces apply their own clearance to it.
    taken.push_back({ground.x - half.x, ground.z - half.y, ground.x + half.x, ground.z + half.y});

    // Pieces made inside far go under big_root, whose batches stay visible further away than those
    // of detail_root.
    far([&] {
        // A 3 m ivy gives ceil(3.75) = 4 strands, centred at -1.125, -0.375, 0.375 and 1.125 m
        // along the edge before the jitter.
        const int n = int(std::ceil(w / 0.8f));
        for (int i = 0; i < n; ++i) {
            // The draws go into locals one statement at a time because C++ leaves the evaluation
            // order of call arguments open. Reordering, adding or removing one changes the rest of
            // the roof.
            const float o = (float(i) - float(n - 1) * 0.5f) * 0.75f + rand(-0.15f, 0.15f);
            const float d = drop * rand(0.55f, 1.1f);
            const float t = 0.5f + rand(0.0f, 0.08f);
            const float up = rand(-0.05f, 0.15f);
            const float width = rand(0.8f, 1.15f);
            // The line is already 0.25 m out, so subtracting that makes t the strand's real
            // distance from the roof edge, 0.5 to 0.58 m.
            const Vector3 top = line + edge * o + out * (t - 0.25f) + Vector3(0.0f, up, 0.0f);
            engine::MeshInstance3D* c = card("ivy_card.png", top, width, d, yaw, 0.0f, 0.06f);
            // Tipped toward the wall so that its foot hangs about 0.1 m out from it.
            engine::Basis b = yaw_basis(yaw) * about_x(-std::atan2(t - 0.1f, d));
            // The mirror is the rightmost factor, so it flips the picture in the card's own plane
            // and leaves the tilt toward the wall unchanged.
            if (chance(0.5f)) b = b * MIRROR_X;
            c->set_basis(b);
            // The coping lies over the parapet.
            const Vector3 cop = Vector3(line.x, h + 1.25f, line.z) + edge * o - out * 0.35f;
            // Starts 0.1 m inside the edge and is tilted 1.35 rad, almost flat. Its 0.62 m then
            // reaches about 0.6 m outward, ending some 0.5 m outside the edge, where the strands
            // begin.
            engine::MeshInstance3D* k = card("ivy_card.png", cop, 0.9f, 0.62f, yaw, 0.0f, 0.0f);
            k->set_basis(yaw_basis(yaw) * about_x(1.35f));
        }
        const Vector3 pc = ground + Vector3(0.0f, 0.22f, 0.0f);
        // The box is not rotated; its long side is swapped between x and z to follow the edge
        // instead.
        box(std::abs(edge.x) > 0.5f ? Vector3(w, 0.45f, 0.45f) : Vector3(0.45f, 0.45f, w), pc, _wood());
        for (int i = 0; i < n; ++i) {
            const Vector3 at = ground + edge * ((float(i) - float(n - 1) * 0.5f) * 0.75f) + Vector3(0.0f, 0.45f, 0.0f);
            // Pin 1 makes these cards stand on the planter's top, where the pin 0 cards above hang
            // from their point.
            card("ivy_card.png", at, 0.9f, 0.9f, yaw, 1.0f, 0.04f);
        }
    });
}

// Finds room for a bed near the wanted fractions of the roof, then builds it there. The footprint
// is swapped by along_x to match the yaw, because raised_bed runs its length along local z.
// Without room nothing is built.
void RoofLife::bed(float fx, float fz, float length, float width, bool along_x, const std::string& crop) {
    const Vector2 half = along_x ? Vector2(length * 0.5f, width * 0.5f) : Vector2(width * 0.5f, length * 0.5f);
    const Vector3 c = place(fx, fz, half, 0.5f);
    if (!found(c)) return;
    raised_bed(c, length, width, along_x ? HALF_PI : 0.0f, crop);
}

// Builds a bed centred on c without testing or reserving ground, so the caller must have done
// that, as bed does through place. Tomatoes grow as one row of crossed plants; any other crop
// becomes a grid of veg cards.
void RoofLife::raised_bed(const Vector3& c, float length, float width, float yaw, const std::string& crop) {
    const Frame f{c, yaw};
    for (float s : {-1.0f, 1.0f}) box({0.06f, 0.42f, length}, f.at(s * width * 0.5f, 0.21f, 0.0f), _wood(), false, f.basis());
    for (float s : {-1.0f, 1.0f}) box({width, 0.42f, 0.06f}, f.at(0.0f, 0.21f, s * length * 0.5f), _wood(), false, f.basis());
    // The soil's top is at 0.36 m, 6 cm below the top of the boards, and the plants below are set
    // at that height.
    box({width - 0.08f, 0.36f, length - 0.08f}, f.at(0.0f, 0.18f, 0.0f), _soil(), false, f.basis());
    if (crop == "tomato") {
        // A 3 m bed gives floor(5.45) = 5 plants, and each crossed plant is two cards, so 10
        // cards.
        const int k = int(std::floor(length / 0.55f));
        for (int i = 0; i < k; ++i) {
            const float ox = rand(-0.1f, 0.1f);
            const float ht = rand(1.5f, 1.85f);
            crossed("tomato_card.png", f.at(ox, 0.36f, (float(i) - float(k - 1) * 0.5f) * 0.55f), 1.0f, ht, 0.04f);
        }
        _focus(detail_root, c);
    } else {
        // Two cards run the length of the bed, a quarter of its width either side of the middle.
        // The loop after them sets shorter cards across: a 3.4 m bed gets 5, so 7 in all.
        for (int i = 0; i < 2; ++i) {
            const float ht = rand(0.75f, 0.95f);
            card("veg_card.png", f.at((i == 0 ? -0.25f : 0.25f) * width, 0.36f, 0.0f), length - 0.15f, ht,
                 yaw + HALF_PI, 1.0f, 0.025f);
        }
        const int k = int(std::floor(length / 0.6f));
        for (int i = 0; i < k; ++i) {
            const float ht = rand(0.6f, 0.85f);
            card("veg_card.png", f.at(0.0f, 0.36f, (float(i) - float(k - 1) * 0.5f) * 0.6f), width - 0.1f, ht, yaw, 1.0f,
                 0.025f);
        }
    }
    hook(c + Vector3(0.0f, 0.5f, 0.0f), crop == "tomato" ? "life_tomato" : "life_veg");
}

// A lean-to of glass on metal posts, 1.6 m high at local +z and 2.2 m at -z. It reserves no
// ground, so the caller must pick a clear spot.
void RoofLife::cold_frame(const Vector3& c, float yaw) {
    far([&] {
        const Frame f{c, yaw};
        auto metal = flat({0.62f, 0.64f, 0.64f, 1}, 0.4f, 0.8f);
        for (float sx : {-1.2f, 1.2f}) {
            box({0.05f, 1.6f, 0.05f}, f.at(sx, 0.8f, 0.8f), metal, false, f.basis());
            box({0.05f, 2.2f, 0.05f}, f.at(sx, 1.1f, -0.8f), metal, false, f.basis());
        }
        box({2.4f, 0.05f, 0.05f}, f.at(0.0f, 1.6f, 0.8f), metal, false, f.basis());
        box({2.4f, 0.05f, 0.05f}, f.at(0.0f, 2.2f, -0.8f), metal, false, f.basis());
        // The pane's tilt comes from the 0.6 m rise over 1.6 m of depth, about 20.6 degrees, and
        // its centre sits halfway between the rails at 1.9 m.
        box({2.4f, 0.02f, 1.6f}, f.at(0.0f, 1.9f, 0.0f), _glass(), false, f.basis(about_x(std::atan2(0.6f, 1.6f))));
        box({2.4f, 1.6f, 0.02f}, f.at(0.0f, 0.8f, 0.8f), _glass(), false, f.basis());
        box({2.4f, 2.2f, 0.02f}, f.at(0.0f, 1.1f, -0.8f), _glass(), false, f.basis());
        for (float sx : {-1.2f, 1.2f}) box({0.02f, 1.6f, 1.6f}, f.at(sx, 0.8f, 0.0f), _glass(), false, f.basis());
        box({2.2f, 0.05f, 0.6f}, f.at(0.0f, 0.8f, -0.35f), _wood(), false, f.basis());
        for (int i = 0; i < 3; ++i) prop("seeding_tray_01", f.at(-0.7f + 0.7f * float(i), 0.83f, -0.35f), yaw, 1.0f, 60.0f);
        for (int i = 0; i < 4; ++i) crossed("veg_card.png", f.at(-0.8f + 0.55f * float(i), 0.0f, 0.35f), 0.5f, 0.45f, 0.0f);
    });
}

void RoofLife::water_butt(const Vector3& p) {
    far([&] {
        cyl(0.32f, 0.32f, 0.95f, 14, p + Vector3(0, 0.48f, 0), flat({0.09f, 0.2f, 0.12f, 1}, 0.4f));
        cyl(0.33f, 0.33f, 0.04f, 14, p + Vector3(0, 0.97f, 0), flat({0.07f, 0.07f, 0.07f, 1}, 0.5f));
        cyl(0.035f, 0.035f, 2.0f, 6, p + Vector3(0.2f, 1.9f, -0.25f), flat({0.08f, 0.08f, 0.08f, 1}, 0.45f));
    });
    // The hook is made outside far because it is not one of the drawn pieces that belong under
    // big_root.
    hook(p + Vector3(0.0f, 0.8f, 0.0f), "life_butt");
}

// W runs along the local x axis and D along local z. The layers build upward from the beams, so a
// change to one height has to be carried through the slats, mats and hanging ivy. No ground is
// reserved here.
void RoofLife::pergola(const Vector3& c, float W, float D, float yaw) {
    far([&] {
        const Frame f{c, yaw};
        auto wood = tex("brown_planks_03", 0.6f, {0.55f, 0.45f, 0.36f, 1}, 0.55f);
        for (float sx : {-1.0f, 1.0f}) {
            for (float sz : {-1.0f, 1.0f}) {
                box({0.12f, 2.5f, 0.12f}, f.at(sx * W * 0.5f, 1.25f, sz * D * 0.5f), wood, true, f.basis());
                card("ivy_card.png", f.at(sx * W * 0.5f, 2.6f, sz * D * 0.5f + 0.08f), 0.6f, 2.5f, yaw, 0.0f, 0.03f,
                     {0.95f, 1.05f, 0.9f, 1});
            }
        }
        for (float sz : {-1.0f, 1.0f}) box({W + 0.5f, 0.18f, 0.07f}, f.at(0.0f, 2.5f, sz * D * 0.5f), wood, false, f.basis());
        // A 3 m span gives 6 gaps and, with the loop's inclusive end, 7 slats. The minimum of 1
        // keeps the division by k valid when W is under 0.5 m.
        const int k = std::max(1, int(std::floor(W / 0.5f)));
        for (int i = 0; i <= k; ++i) {
            // The slats' undersides are at 2.59 m, exactly the top of the beams they rest on.
            box({0.06f, 0.12f, D + 0.5f}, f.at(-W * 0.5f + float(i) * W / float(k), 2.65f, 0.0f), wood, false, f.basis());
        }
        for (int i = 0; i < 7; ++i) {
            const float x = rand(-0.4f * W, 0.4f * W), z = rand(-0.35f * D, 0.35f * D);
            const Vector2 size(rand(1.4f, 2.2f), rand(1.4f, 2.2f));
            const float vy = rand(0.0f, TAU);
            // Each mat 3.5 cm over the one before: closer, two crossing mats flicker.
            flat_card("vine_mat.png", f.at(x, 2.73f + 0.035f * float(i), z), size, yaw + vy);
        }
        for (int i = 0; i < 6; ++i) {
            const float x = rand(-0.45f * W, 0.45f * W);
            const float ht = rand(0.6f, 1.3f);
            // The strands alternate between the two long sides, hanging 2 cm outside the beams'
            // centre line.
            card("ivy_card.png", f.at(x, 2.7f, (i % 2 == 0 ? -1.0f : 1.0f) * (D * 0.5f + 0.02f)), 0.8f, ht, yaw, 0.0f, 0.05f);
        }
    });
}

// Places a tree made of crossed cards in one of three planters. It returns before its own draws
// when there is no room.
void RoofLife::tree_planter(float fx, float fz) {
    const Vector3 c = place(fx, fz, {0.6f, 0.6f}, 0.3f);
    if (!found(c)) return;
    far([&] {
        static constexpr const char* TEX[5] = {"tree_card.png", "tree_column.png", "tree_olive.png", "tree_fig.png",
                                               "tree_storm.png"};
        static constexpr float RATIO[5] = {0.5f, 0.25f, 0.5f, 0.5f, 0.5f};
        const int kind = pick(5);
        float heights[5];
        // All five heights are drawn although one is used, so this step takes the same number of
        // draws whichever tree was picked.
        heights[0] = rand(2.8f, 3.8f);
        heights[1] = rand(3.2f, 4.4f);
        heights[2] = rand(2.4f, 3.2f);
        heights[3] = rand(2.2f, 3.0f);
        heights[4] = rand(2.8f, 3.6f);
        const float ht = heights[kind];
        // The soil slab's top never lies in (or a hair under) the planter's own top: the two
        // would flicker. On the square planters it heaps 3.5 cm proud of the rim (its foot 5 mm
        // inside); in the round pot, whose square slab would stick out of the rim, it stays 4 cm down.
        float soil_top = 0.815f;
        switch (pick(3)) {
            case 0: box({1.1f, 0.8f, 1.1f}, c + Vector3(0, 0.4f, 0), _wood()); break;
            case 1:
                box({1.0f, 0.7f, 1.0f}, c + Vector3(0, 0.35f, 0), tex("concrete", 1.0f, {0.72f, 0.7f, 0.66f, 1}, 0.85f));
                soil_top = 0.715f;
                break;
            default: {
                static constexpr engine::Color POTS[3] = {{0.22f, 0.3f, 0.33f, 1}, {0.5f, 0.28f, 0.18f, 1}, {0.3f, 0.28f, 0.26f, 1}};
                cyl(0.55f, 0.38f, 0.75f, 14, c + Vector3(0, 0.375f, 0), flat(POTS[pick(3)], 0.35f));
                soil_top = 0.69f;
            }
        }
        // Despite its name, soil_top is the height of the slab's centre. On the wooden planter
        // 0.815 m with a 4 cm slab spans 0.795 to 0.835 m around the 0.8 m rim.
        box({0.95f, 0.04f, 0.95f}, c + Vector3(0, soil_top, 0), _soil());
        const float yaw = rand(0.0f, float(engine::PI));
        const int n = kind == 1 ? 2 : 3;
        for (int i = 0; i < n; ++i) {
            const float width = ht * RATIO[kind] * rand(0.9f, 1.1f);
            // The cards are spread over half a turn, since a card turned by 180 degrees lies in
            // the same plane again: three stand 60 degrees apart, two stand 90.
            const float cy = yaw + float(i) * float(engine::PI) / float(n);
            engine::MeshInstance3D* k = card(TEX[kind], c + Vector3(0, soil_top, 0), width, ht, cy, 1.0f, 0.035f);
            engine::Basis b = yaw_basis(cy) * about_z(rand(-0.06f, 0.06f));
            if (chance(0.5f)) b = b * MIRROR_X;
            k->set_basis(b);
        }
        _focus(big_root, c);
    });
}

// Everything scales from the top radius r: at 0.2 m the pot is 0.28 m high and narrows to 0.144 m
// at its foot. The rim ring is 6 percent wider and ends level with the pot's top.
void RoofLife::_pot(const Vector3& c, float r) {
    static constexpr engine::Color POTS[4] = {
        {0.62f, 0.32f, 0.2f, 1}, {0.55f, 0.3f, 0.2f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.75f, 0.73f, 0.68f, 1}};
    auto m = flat(POTS[pick(4)], 0.7f);
    cyl(r, 0.72f * r, 1.4f * r, 10, c + Vector3(0, 0.7f * r, 0), m);
    cyl(1.06f * r, 1.06f * r, 0.04f, 10, c + Vector3(0, 1.4f * r - 0.02f, 0), m);
    cyl(0.95f * r, 0.95f * r, 0.02f, 10, c + Vector3(0, 1.38f * r, 0), _soil());
}

void RoofLife::pot_plant(float fx, float fz) {
    // The style is drawn before the search for room, so a plant that finds none still uses up this
    // draw. Out of ten values, two give a ceramic pot, three a shrub, two a tuft and three a
    // trough.
    const int style = pick(10);
    const Vector3 c = place(fx, fz, {0.32f, 0.32f}, 0.1f);
    if (!found(c)) return;
    if (style <= 1) {
        const float yaw = rand(0.0f, TAU);
        prop("ceramic_pot", c, yaw);
        crossed("shrub_card.png", c + Vector3(0, 0.3f, 0), 0.9f, 0.9f, 0.03f);
    } else if (style <= 4) {
        const float r = rand(0.16f, 0.24f);
        const float s = rand(0.6f, 1.1f);
        const bool flower = chance(0.35f);
        _pot(c, r);
        crossed(flower ? "shrub_flower.png" : "shrub_card.png", c + Vector3(0, 0.3f, 0), s, s, 0.03f);
    } else if (style <= 6) {
        const float r = rand(0.14f, 0.2f);
        const float th = rand(0.4f, 0.6f);
        _pot(c, r);
        tuft(c + Vector3(0, 0.27f, 0), th);
    } else {
        float yaw = rand(-0.2f, 0.2f);
        // Half of the troughs are turned a quarter turn, on top of the slight skew.
        if (chance(0.5f)) yaw += HALF_PI;
        const float s0 = rand(0.5f, 0.75f), s1 = rand(0.5f, 0.75f);
        const Frame f{c, yaw};
        box({1.0f, 0.38f, 0.38f}, f.at(0, 0.19f, 0), _wood(), false, f.basis());
        // The trough's soil stands 3.5 cm proud of its rim (and 3 cm down inside), not 5 mm.
        box({0.94f, 0.065f, 0.32f}, f.at(0, 0.3825f, 0), _soil(), false, f.basis());
        crossed("shrub_card.png", f.at(-0.25f, 0.36f, 0), s0, s0, 0.03f);
        crossed("shrub_card.png", f.at(0.25f, 0.36f, 0), s1, s1, 0.03f);
    }
}

// Splits the stretch from a0 to a1 into n equal slots and asks for a plant in the middle of each:
// 0.2 to 0.8 with three plants gives 0.3, 0.5 and 0.7. A plant without room is skipped, so the row
// can come out shorter.
void RoofLife::pot_row(const std::string& side, float a0, float a1, int n) {
    for (int i = 0; i < n; ++i) {
        const float t = a0 + (a1 - a0) * (float(i) + 0.5f) / float(n);
        // The fraction 0 or 1 aims at the very edge and leaves it to place to find a spot that
        // fits.
        if (side == "N") pot_plant(t, 0.0f);
        else if (side == "S") pot_plant(t, 1.0f);
        else if (side == "W") pot_plant(0.0f, t);
        else pot_plant(1.0f, t);
    }
}

// Covers r with a planted mat and frames it with gravel that reaches 0.5 m beyond r on every side.
// Ground is neither tested nor reserved here, so the caller has to allow for the border as well.
void RoofLife::sedum(const GroundRect& r) {
    const Vector3 c(r.x + r.w * 0.5f, y, r.z + r.d * 0.5f);
    layer({r.w, 0.12f, r.d}, c, y, _shader_mat("sedum"))->cast_shadow = engine::ShadowCasting::Off;
    // The gravel border is 10 cm deep: its top keeps clear of the 6 cm curbs of the roof's fixtures
    // it runs over, and of the mat's top.
    auto gravel = tex("concrete_pavement", 2.5f, {0.72f, 0.7f, 0.65f, 1}, 0.7f);
    constexpr float G = 0.10f;
    // These two strips are 1 m longer than the mat and fill the corners; the side strips stop at
    // the mat's depth, so no two strips overlap.
    layer({r.w + 1.0f, G, 0.5f}, c + Vector3(0, 0, -r.d * 0.5f - 0.25f), y, gravel);
    layer({r.w + 1.0f, G, 0.5f}, c + Vector3(0, 0, r.d * 0.5f + 0.25f), y, gravel);
    layer({0.5f, G, r.d}, c + Vector3(-r.w * 0.5f - 0.25f, 0, 0), y, gravel);
    layer({0.5f, G, r.d}, c + Vector3(r.w * 0.5f + 0.25f, 0, 0), y, gravel);
    // One tuft for each 1.6 square metres, rounded down: a 4 by 5 m mat gets 12.
    const int n = int(std::floor(r.w * r.d / 1.6f));
    for (int i = 0; i < n; ++i) {
        const float x = rand(r.x, r.x + r.w);
        const float z = rand(r.z, r.z + r.d);
        const int k = pick(3);
        // Two tufts in three are short. Both branches draw exactly once, so the choice does not
        // shift the draws that follow.
        const float th = k < 2 ? rand(0.25f, 0.45f) : rand(0.35f, 0.7f);
        tuft(Vector3(x, y + 0.1f, z), th);
    }
}

}  // namespace game
