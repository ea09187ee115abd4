// Washing lines strung across the streets between facing windows, and the plates, glasses and
// bottles laid on the picnic tables.
#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitives.h"
#include "game/city/mesh_kit.h"
#include "game/frame/main_node.h"
#include "game/life/roof_frame.h"
#include "game/life/street_life.h"

namespace game {

namespace {

using engine::Vector3;

// w is also the length of line the garment takes up, and amp is handed to cloth.
struct Garment {
    float w, h, amp;
};
constexpr Garment GARMENTS[4] = {{0.5f, 0.65f, 0.1f}, {0.8f, 0.55f, 0.1f}, {1.4f, 1.2f, 0.16f}, {0.35f, 0.45f, 0.1f}};

}  // namespace

// Drop of the line at fraction u: none at the ends, most in the middle. The depth grows with the
// length between limits: 0.07 m up to 2 m, 0.175 m at 5 m, 0.35 m from 10 m. The line and the
// clothes both use it, so they stay together.
float StreetLife::sag(float length, float u) {
    return 0.35f * std::sin(u * float(engine::PI)) * std::clamp(length / 10.0f, 0.2f, 1.0f);
}

void StreetLife::sagging_line(const Vector3& a, const Vector3& b, engine::Node* parent) {
    auto mat = flat({0.82f, 0.82f, 0.8f}, 0.6f);
    const float L = glm::length(b - a);
    Vector3 prev = a;
    for (int i = 1; i <= 6; ++i) {
        const float u = float(i) / 6.0f;
        const Vector3 q = a + (b - a) * u - Vector3(0, sag(L, u), 0);
        beam(prev, q, 0.012f, mat, parent);
        // Each piece starts where the last ended, so the six straight beams join up.
        prev = q;
    }
}

void StreetLife::hang_clothes(const Vector3& a, const Vector3& b, float fill, engine::Node* parent) {
    const float L = glm::length(b - a);
    // Guards the divisions by L below.
    if (L <= 0.0f) return;
    const Vector3 dir = (b - a) / L;
    // The garment's width runs along x, so a line along +x needs a yaw of 0 and the quarter turn
    // is taken off.
    const float yaw = std::atan2(dir.x, dir.z) - float(engine::PI) * 0.5f;
    float u = float(rng.randf_range(0.02, 0.12));
    while (u < 0.95f) {
        const Garment& g = GARMENTS[rng.pick(4)];
        // Ends the line at the first garment too wide for the rest, though a narrower one might
        // fit. On 10 m the 1.4 m garment takes 0.14 and can start no later than 0.83.
        if (u + g.w / L > 0.97f) break;
        if (rng.randf() < fill) {
            const float m = u + g.w / (2.0f * L);
            const engine::Color c = CLOTHES[rng.pick(CLOTHES.size())];
            engine::PlaneParams p;
            p.size = {g.w, g.h};
            p.subdivide_width = p.subdivide_depth = 3;
            p.orientation = engine::PlaneOrientation::FaceZ;
            // Moves the mesh down by half its height, so the node sits at the top edge, on the
            // line.
            p.center_offset = Vector3(0, -g.h * 0.5f, 0);
            auto node = std::make_unique<engine::MeshInstance3D>("Garment");
            node->mesh = engine::PlaneMesh::make(p);
            node->material_override = cloth(c, g.amp);
            node->cast_shadow = engine::ShadowCasting::Off;
            node->set_transform({roof::yaw_basis(yaw), a + (b - a) * m - Vector3(0, sag(L, m), 0)});
            (parent ? parent : dress)->add_child(std::move(node));
        }
        // Moves on even when nothing was hung, which leaves a gap of that garment's width.
        u += g.w / L + float(rng.randf_range(0.02, 0.08));
    }
}

int StreetLife::_laundry_across(const std::vector<FacadeEntry>& windows) {
    std::vector<const FacadeEntry*> cands;
    for (const FacadeEntry& e : windows) {
        if (e.street && e.p.y > 5.0f && !e.bal) cands.push_back(&e);
    }
    engine::Rng& shuffle = engine::global_rng();
    for (size_t i = cands.size(); i > 1; --i) std::swap(cands[i - 1], cands[shuffle.pick(i)]);
    int lines = 0;
    for (const FacadeEntry* e : cands) {
        if (lines >= MAX_LINES) break;
        const Vector3 p = e->p, n = V2(e->n);
        const Vector3 along = glm::cross(n, Vector3(0, 1, 0));
        const FacadeEntry* partner = nullptr;
        float best = 0.0f;
        for (const FacadeEntry* o : cands) {
            // A partner faces the other way, within about 26 degrees, and has a different b. The
            // tests below ask for a height within 0.3 m, 5 to 22 m across and less than 1.5 m
            // sideways; the least sideways offset wins.
            if (glm::dot(V2(o->n), n) > -0.9f || o->b == e->b) continue;
            const Vector3 d = o->p - p;
            if (std::abs(d.y) > 0.3f) continue;
            const float across = glm::dot(d, n);
            if (across < 5.0f || across > 22.0f) continue;
            const float side = std::abs(glm::dot(d, along));
            if (side >= 1.5f) continue;
            if (!partner || side < best) partner = o, best = side;
        }
        if (!partner) continue;
        if (rng.randf() < 0.35) continue;
        const Vector3 A = p + n * 0.12f + Vector3(0, 1.75f, 0);
        const Vector3 B = partner->p + V2(partner->n) * 0.12f + Vector3(0, 1.75f, 0);
        sagging_line(A, B);
        hang_clothes(A, B, 0.75f);
        _focus("laundry", (A + B) * 0.5f, along);
        auto bracket = flat({0.15f, 0.15f, 0.15f}, 0.5f, 0.6f);
        beam(A - n * 0.12f, A, 0.03f, bracket);
        beam(B - V2(partner->n) * 0.12f, B, 0.03f, bracket);
        ++lines;
    }
    return lines;
}

void StreetLife::_tables() {
    if (!main) return;
    for (const auto& ref : main->all_props) {
        engine::Node3D* table = ref.get();
        if (!table || table->get_meta("pname").as_string() != "wooden_picnic_table") continue;
        const engine::Transform3D xf = table->get_global_transform();
        const Vector3 T = xf.origin + Vector3(0, 0.76f, 0);
        const engine::Basis& B = xf.basis;
        // Each table's tableware goes under a holder of the table's own, so that whatever hides the
        // table (chopped for wood, taken by the water) hides its plates with it.
        auto* holder = table->add_child(std::make_unique<engine::Node3D>("Tableware"));
        // The mark is lifted just for the merge below and set again after it.
        holder->set_meta("no_merge", true);
        const engine::Transform3D to_table = xf.affine_inverse();
        // Positions are worked out in the world with the table's basis and turned back here, since
        // the holder is the table's child.
        auto at = [&](const Vector3& world) { return to_table.xform(world); };
        auto plate = flat({0.92f, 0.92f, 0.9f}, 0.3f), glass = flat({0.8f, 0.82f, 0.85f}, 0.15f);
        const int settings = int(rng.randi_range(2, 4));
        for (int i = 0; i < settings; ++i) {
            const float ox = float(rng.randf_range(-0.35, 0.35));
            const float oz = float(rng.randf_range(-1.0, 1.0));
            const Vector3 o = B * Vector3(ox, 0, oz);
            cyl(0.12f, 0.015f, 14, at(T + o), plate, holder);
            if (rng.randf() < 0.6) cyl(0.04f, 0.1f, 8, at(T + o + B * Vector3(0.18f, 0.05f, 0.1f)), glass, holder);
        }
        // 0.14 is half the bottle's height, as cyl places by the centre, so it stands on the table
        // top.
        cyl(0.035f, 0.28f, 8, at(T + B * Vector3(0.05f, 0.14f, 0.2f)), flat({0.12f, 0.3f, 0.15f}, 0.15f), holder);
        // One small mesh per material for the whole setting.
        holder->set_meta("no_merge", false);
        merge_static(*main, holder);
        holder->set_meta("no_merge", true);
    }
}

}  // namespace game
