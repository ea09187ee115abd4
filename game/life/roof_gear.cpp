// The household half of the rooftop kit: parasols, festoon lights, a kettle barbecue, washing lines,
// satellite dishes, aerials, a pigeon loft, a paddling pool, parapet banners, solar rows, beehives,
// a bench and candle jars.
#include <cmath>

#include "engine/core/math.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "engine/scene/node_3d.h"
#include "game/life/roof_frame.h"
#include "game/life/roof_life.h"
#include "game/life/street_life.h"

namespace game {

namespace {

using namespace roof;
using engine::Vector2;
using engine::Vector3;

}  // namespace

// `p` is the foot of the pole on the deck. The pieces are built inside `far`, so they land under
// `big_root` whatever `root` was, and `root` is put back afterwards.
void RoofLife::parasol(const Vector3& p, const engine::Color& c, bool open) {
    far([&] {
        cyl(0.025f, 0.025f, 2.4f, 6, p + Vector3(0, 1.2f, 0), flat({0.75f, 0.75f, 0.72f, 1}, 0.4f, 0.6f));
        cyl(0.25f, 0.25f, 0.05f, 10, p + Vector3(0, 0.025f, 0), flat({0.2f, 0.2f, 0.2f, 1}, 0.6f));
        // Open, the canopy is a cone from 1.95 m to 2.45 m, so its tip covers the pole's 2.4 m
        // end. Furled, it is a narrow sleeve from 0.9 m to 2.4 m. Neither has a bottom cap, which
        // leaves the underside hollow.
        if (open) cyl(0.02f, 1.4f, 0.5f, 8, p + Vector3(0, 2.2f, 0), tarp(c), engine::Basis(1.0f), false);
        else cyl(0.02f, 0.16f, 1.5f, 8, p + Vector3(0, 1.65f, 0), tarp(c), engine::Basis(1.0f), false);
    });
}

void RoofLife::festoon(const Vector3& a, const Vector3& b) {
    far([&] {
        auto wire = flat({0.05f, 0.05f, 0.05f, 1}, 0.5f);
        Vector3 prev = a;
        for (int i = 1; i <= 10; ++i) {
            const float u = float(i) / 10.0f;
            // Half a sine wave gives the sag: nothing at either anchor and the full 0.45 m at u =
            // 0.5. At i = 1 the drop is 0.45 * sin(18°), about 0.14 m.
            const Vector3 q = a + (b - a) * u - Vector3(0.0f, 0.45f * std::sin(PI_F * u), 0.0f);
            beam(prev, q, 0.012f, wire);
            // The tenth point is the anchor `b` itself, so bulbs hang at the nine inner points
            // only.
            if (i < 10) {
                mesh(engine::SphereMesh::make({0.045f, 0.11f, 8, 4, false}),
                     engine::Transform3D{engine::Basis(1.0f), q - Vector3(0, 0.07f, 0)}, _glass(), false);
            }
            prev = q;
        }
    });
}

void RoofLife::kettle_bbq(const Vector3& p) {
    mesh(engine::SphereMesh::make({0.3f, 0.6f, 16, 8, false}), engine::Transform3D{engine::Basis(1.0f), p + Vector3(0, 0.82f, 0)},
         flat({0.05f, 0.05f, 0.05f, 1}, 0.35f, 0.4f));
    auto leg = flat({0.3f, 0.3f, 0.3f, 1}, 0.4f, 0.7f);
    // Three legs 120° apart lean inwards from a radius of 0.32 m at the deck to 0.12 m at 0.72 m,
    // which is inside the bowl, so their upper ends are hidden.
    for (int i = 0; i < 3; ++i) {
        const float a = 2.0f * PI_F * float(i) / 3.0f;
        beam(p + Vector3(0.32f * std::cos(a), 0.0f, 0.32f * std::sin(a)),
             p + Vector3(0.12f * std::cos(a), 0.72f, 0.12f * std::sin(a)), 0.03f, leg);
    }
}

// `a` and `b` are the feet of the two posts on the deck. The clothes hang along the first of the
// two lines, the one straight between the posts.
void RoofLife::washing_line(const Vector3& a, const Vector3& b) {
    far([&] {
        auto post = flat({0.5f, 0.52f, 0.5f, 1}, 0.45f, 0.7f);
        cyl(0.03f, 0.03f, 1.9f, 6, a + Vector3(0, 0.95f, 0), post);
        cyl(0.03f, 0.03f, 1.9f, 6, b + Vector3(0, 0.95f, 0), post);
        auto line = flat({0.85f, 0.85f, 0.82f, 1}, 0.6f);
        const Vector3 up(0.0f, 1.85f, 0.0f);
        const Vector3 side = engine::safe_normalize(glm::cross(b - a, Vector3(0, 1, 0))) * 0.35f;
        beam(a + up, b + up, 0.012f, line);
        beam(a + up + side, b + up + side, 0.012f, line);

        const float L = glm::length(b - a);
        const Vector3 dir = engine::safe_normalize(Vector3(b.x - a.x, 0.0f, b.z - a.z));
        // A cloth's width runs along its local x, while atan2(x, z) measures from +z, hence the
        // quarter turn back. A line along +x gives 90° - 90° = 0, and one along +z gives -90°,
        // which carries local x onto +z.
        const float yaw = std::atan2(dir.x, dir.z) - PI_F * 0.5f;
        struct Kind {
            float w, h, amp;
        };
        static constexpr Kind KINDS[4] = {{0.55f, 0.7f, 0.1f}, {0.9f, 0.6f, 0.1f}, {1.6f, 1.35f, 0.18f}, {0.4f, 0.5f, 0.1f}};
        float t = 0.06f;
        // `t` is the fraction of the line already used. The test on `L` keeps a line of no length
        // from dividing by zero below.
        while (t < 0.94f && L > 0.0f) {
            const Kind& k = KINDS[pick(4)];
            // On a 5 m line at t = 0.7 the 1.6 m sheet would end at 1.02 and is redrawn, while the
            // 0.4 m piece ends at 0.78 and fits. A smaller kind that does not fit ends the line.
            // The address test works because `k` refers into the table itself.
            if (t + k.w / L > 0.96f) {
                if (&k == &KINDS[2]) continue;  // a big sheet that does not fit is drawn again
                break;
            }
            // The cloth hangs from the centre of its top edge, so half its width is added: on a 5
            // m line, t = 0.06 and a 0.9 m piece give 0.15, or 0.75 m from `a`.
            const Vector3 at = a + (b - a) * (t + k.w / (2.0f * L));
            const engine::Color c = StreetLife::CLOTHES[size_t(pick(int(StreetLife::CLOTHES.size())))];
            cloth_quad({k.w, k.h}, 4, engine::Transform3D{yaw_basis(yaw), Vector3(at.x, a.y + 1.84f, at.z)},
                       _cloth_mat(c, "", k.amp));
            // The gap is a fraction of the line too: 0.03 to 0.08 is 15 to 40 cm on 5 m. Kind,
            // colour and gap all draw from the roof's one generator, so adding or reordering a
            // draw changes what is picked later on this roof.
            t += k.w / L + rand(0.03f, 0.08f);
        }
    });
    // Placed once per line, at its middle, however many clothes were hung.
    hook((a + b) * 0.5f + Vector3(0.0f, 0.9f, 0.0f), "life_laundry");
}

void RoofLife::dish(const Vector3& p, float yaw) {
    far([&] {
        auto mast = flat({0.35f, 0.35f, 0.35f, 1}, 0.4f, 0.7f);
        cyl(0.03f, 0.03f, 1.1f, 6, p + Vector3(0, 0.55f, 0), mast);
        auto grey = flat({0.78f, 0.78f, 0.76f, 1}, 0.5f, 0.2f);
        cyl(0.42f, 0.06f, 0.12f, 16, p + Vector3(0, 1.2f, 0), grey, yaw_basis(yaw) * about_x(-1.05f));
        // The horizontal part has length 1 against a rise of 0.5, so the arm's end lies about 27°
        // above the dish centre, 0.45 m away in the `yaw` direction.
        const Vector3 f = engine::safe_normalize(Vector3(std::sin(yaw), 0.5f, std::cos(yaw)));
        beam(p + Vector3(0, 1.05f, 0), p + Vector3(0, 1.2f, 0) + f * 0.45f, 0.025f, grey);
    });
}

void RoofLife::aerial(const Vector3& p) {
    far([&] {
        auto m = flat({0.6f, 0.6f, 0.6f, 1}, 0.4f, 0.8f);
        cyl(0.025f, 0.025f, 3.2f, 6, p + Vector3(0, 1.6f, 0), m);
        beam(p + Vector3(0, 2.9f, -0.8f), p + Vector3(0, 2.9f, 0.8f), 0.025f, m);
        // Seven crossbars taper along the boom: the first is 1.10 m wide at z = -0.7, the last
        // 0.62 m at z = 0.68.
        for (int i = 0; i < 7; ++i) {
            const float z = -0.7f + 0.23f * float(i), w = 0.55f - 0.04f * float(i);
            beam(p + Vector3(-w, 2.9f, z), p + Vector3(w, 2.9f, z), 0.012f, m);
        }
        // Three stays run from 2.4 m up the mast to points 1.4 m out at the height of `p`, so the
        // deck should be level that far round.
        for (int i = 0; i < 3; ++i) {
            const float a = 2.0f * PI_F * float(i) / 3.0f;
            beam(p + Vector3(0, 2.4f, 0), p + Vector3(1.4f * std::cos(a), 0.0f, 1.4f * std::sin(a)), 0.006f, m);
        }
    });
}

void RoofLife::pigeon_loft(const Vector3& c, float yaw) {
    far([&] {
        const Frame f{c, yaw};
        auto wood = tex("brown_planks_03", 0.6f, {0.42f, 0.5f, 0.42f, 1}, 0.6f);
        // The body spans 0.4 m to 2.0 m, resting on the 0.4 m legs. It alone in this piece asks
        // for a collider.
        box({2.4f, 1.6f, 1.4f}, f.at(0, 1.2f, 0), wood, true, f.basis());
        for (float sx : {-1.1f, 1.1f}) {
            for (float sz : {-0.6f, 0.6f}) box({0.1f, 0.4f, 0.1f}, f.at(sx, 0.2f, sz), wood, false, f.basis());
        }
        // The tilt lifts the front edge (+z) about 16 cm and lowers the back as much, so the roof
        // slopes to the rear.
        box({2.7f, 0.06f, 1.8f}, f.at(0, 2.1f, 0.05f), flat({0.14f, 0.14f, 0.15f, 1}, 0.5f), false, f.basis(about_x(-0.18f)));
        // The body's front face is at z = 0.7; centring this 2 cm panel at 0.71 puts it just
        // outside, where the planks cannot cover it.
        box({2.0f, 0.9f, 0.02f}, f.at(0, 1.3f, 0.71f), flat({0.05f, 0.05f, 0.05f, 1}, 0.4f), false, f.basis());
        box({2.2f, 0.08f, 0.3f}, f.at(0, 0.78f, 0.85f), wood, false, f.basis());
    });
}

void RoofLife::paddling_pool(const Vector3& p) {
    cyl(0.9f, 0.9f, 0.3f, 20, p + Vector3(0, 0.15f, 0), flat({0.2f, 0.45f, 0.75f, 1}, 0.35f));
    // The water shows 3.5 cm over the pool's closed top (2 cm under it, it was hidden yet
    // flickered through); the duck floats on it.
    cyl(0.84f, 0.84f, 0.06f, 20, p + Vector3(0, 0.305f, 0), flat({0.2f, 0.25f, 0.22f, 1}, 0.04f));
    // The last argument is the yaw, not the scale, which stays at 1.
    prop("rubber_duck_toy", p + Vector3(0.3f, 0.335f, 0.1f), 0.6f);
}

// `along` is a fraction of the chosen side: with rect.x = 10, rect.w = 20 and 0.25, a banner on
// "S" is centred on x = 15. Any side other than "N", "S" or "W" is taken as east. Each `yaw` turns
// the cloth's local z to `out`, away from the roof.
void RoofLife::banner(const std::string& side, float along, const std::string& file, float w, float height) {
    far([&] {
        Vector3 top;
        float yaw = 0.0f;
        Vector3 out;
        if (side == "N") top = {rect.x + rect.w * along, h + 1.12f, rect.z - 0.32f}, yaw = PI_F, out = {0, 0, -1};
        else if (side == "S") top = {rect.x + rect.w * along, h + 1.12f, rect.z + rect.d + 0.32f}, yaw = 0.0f, out = {0, 0, 1};
        else if (side == "W") top = {rect.x - 0.32f, h + 1.12f, rect.z + rect.d * along}, yaw = -PI_F * 0.5f, out = {-1, 0, 0};
        else top = {rect.x + rect.w + 0.32f, h + 1.12f, rect.z + rect.d * along}, yaw = PI_F * 0.5f, out = {1, 0, 0};
        cloth_quad({w, height}, 6, engine::Transform3D{yaw_basis(yaw), top}, _cloth_mat({1, 1, 1, 1}, file, 0.06f));
        const Vector3 edge = glm::cross(out, Vector3(0, 1, 0));
        auto brick = tex("brick_4", 1.0f, {0.8f, 0.6f, 0.5f, 1});
        for (float s : {-0.45f, 0.45f}) {
            // Two bricks sit 0.23 m inside the roof's edge, at 45% of the width either side of
            // centre (1.44 m for a 3.2 m banner). The 0.04 m lift is half a brick's height, so its
            // underside is level with the cloth's top.
            box({0.22f, 0.08f, 0.11f}, top + Vector3(0, 0.04f, 0) - out * 0.55f + edge * (s * w), brick, false, yaw_basis(yaw));
        }
    });
}

void RoofLife::solar_row(const Vector3& c, int n, float yaw) {
    far([&] {
        const Frame f{c, yaw};
        auto leg = flat({0.55f, 0.57f, 0.58f, 1}, 0.4f, 0.8f);
        for (int i = 0; i < n; ++i) {
            // Centres the row on `c`: n = 3 gives -1.08, 0 and 1.08, leaving 8 cm between panels 1
            // m wide.
            const float x = (float(i) - float(n - 1) * 0.5f) * 1.08f;
            // This tilt lowers the +z edge and raises the -z edge, which is why the leg at z =
            // -0.6 is long and the one at 0.6 short. Change the angle and both leg heights must
            // follow.
            box({1.0f, 0.04f, 1.65f}, f.at(x, 0.75f, 0), _shader_mat("solar"), false, f.basis(about_x(0.55f)));
            box({0.04f, 1.05f, 0.04f}, f.at(x - 0.45f, 0.52f, -0.6f), leg, false, f.basis());
            box({0.04f, 0.4f, 0.04f}, f.at(x - 0.45f, 0.2f, 0.6f), leg, false, f.basis());
        }
        for (float sz : {-0.62f, 0.62f}) box({float(n) * 1.08f, 0.05f, 0.05f}, f.at(0, 0.05f, sz), leg, false, f.basis());
    });
}

void RoofLife::beehive(const Vector3& p, float yaw, const engine::Color& c) {
    const Frame f{p, yaw};
    auto paint = tex("brown_planks_03", 1.8f, {c.r * 1.35f, c.g * 1.35f, c.b * 1.35f, 1}, 0.75f);
    box({0.55f, 0.3f, 0.55f}, f.at(0, 0.15f, 0), _wood(), false, f.basis());
    // Two to four boxes are stacked from the stand's top at 0.3 m. Their 0.245 m step against a
    // height of 0.24 m leaves a thin seam; with three, `top` is 1.035 m and the lid rests there.
    const int n = 2 + pick(3);
    for (int i = 0; i < n; ++i) box({0.5f, 0.24f, 0.5f}, f.at(0, 0.42f + 0.245f * float(i), 0), paint, false, f.basis());
    const float top = 0.3f + 0.245f * float(n);
    box({0.58f, 0.08f, 0.58f}, f.at(0, top + 0.04f, 0), flat({0.45f, 0.47f, 0.47f, 1}, 0.4f, 0.8f), false, f.basis());
    box({0.36f, 0.03f, 0.08f}, f.at(0, 0.32f, 0.27f), flat({0.1f, 0.08f, 0.06f, 1}, 0.8f), false, f.basis());
}

void RoofLife::bench(const Vector3& p, float yaw) {
    const Frame f{p, yaw};
    auto frame = flat({0.08f, 0.09f, 0.09f, 1}, 0.5f, 0.6f);
    for (float sx : {-0.75f, 0.75f}) box({0.06f, 0.45f, 0.45f}, f.at(sx, 0.22f, 0), frame, false, f.basis());
    // Seat slats 9 cm deep at an 11 cm step leave 2 cm gaps.
    for (int i = 0; i < 4; ++i) box({1.7f, 0.04f, 0.09f}, f.at(0, 0.46f, -0.16f + 0.11f * float(i)), _wood(), false, f.basis());
    for (int i = 0; i < 3; ++i) {
        // Each back slat leans by itself about its own centre; all three stay at the same local z.
        box({1.7f, 0.09f, 0.03f}, f.at(0, 0.6f + 0.13f * float(i), -0.22f), _wood(), false, f.basis(about_x(-0.15f)));
    }
}

void RoofLife::candle_jar(const Vector3& p) {
    cyl(0.06f, 0.06f, 0.13f, 10, p + Vector3(0, 0.065f, 0), _glass());
    // The wax is 1 cm narrower than the jar all round and starts 5 mm above its base, so no
    // surfaces coincide.
    cyl(0.05f, 0.05f, 0.05f, 10, p + Vector3(0, 0.03f, 0), flat({0.9f, 0.86f, 0.75f, 1}, 0.6f));
}

}  // namespace game
