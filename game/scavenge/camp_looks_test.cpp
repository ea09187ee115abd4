// How the camp pieces are shaped: the rain collector's tarp funnel, the fire's embers and the
// sooted stones of a fire ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/particles.h"
#include "game/scavenge/camp_pieces.h"
#include "game/scavenge/scavenge_test_scene.h"
#include "game/scavenge/structures.h"
#include "game/scavenge/torch.h"

namespace game {
namespace {

using test::ScavengeScene;

// Takes the funnel by its child name from the placed collector, then checks its extent in the
// collector's space and its vertices in the mesh's own space.
TEST(CampLooks, TheCollectorsFunnelIsAnOpenTwoSidedConeAboveTheBarrel) {
    ScavengeScene s;
    engine::Node3D* root = _place_boiler(s.m, {0.0f, 0.0f, 0.0f});
    auto* funnel = dynamic_cast<engine::MeshInstance3D*>(root->find_child("Funnel", false));
    ASSERT_NE(funnel, nullptr);
    ASSERT_NE(funnel->mesh, nullptr);
    // Mouth 0.9 m wide-radius at the top, spout 0.12 m at the bottom, 0.45 m tall round 1.2 m:
    // the spout sits just over the barrel's lid (0.93 m) and the rim under the poles' tops.
    const engine::AABB box = funnel->mesh->get_aabb().transformed(funnel->get_transform());
    // The mesh is centred on its node, so the ends are 1.2 - 0.225 = 0.975 and 1.2 + 0.225 =
    // 1.425.
    EXPECT_NEAR(box.position.y, 0.975f, 1e-3f);
    EXPECT_NEAR(box.end().y, 1.425f, 1e-3f);
    // A cone built from flat segments can fall slightly short of the full 1.8 m across, so the
    // width gets a looser tolerance than the height.
    EXPECT_NEAR(box.size.x, 1.8f, 0.02f);
    EXPECT_NEAR(box.size.z, 1.8f, 0.02f);
    // Open at both ends: no vertex nearer the axis than the spout (a cap would put one on it), and
    // the top ring is the wide one.
    for (int i = 0; i < funnel->mesh->get_surface_count(); ++i) {
        // Heights here run from -0.225 to 0.225 about the mesh's centre, so p.y > 0.2 picks out
        // the top ring.
        for (const engine::Vector3& p : funnel->mesh->surface_get_arrays(i).positions) {
            const float r = std::hypot(p.x, p.z);
            EXPECT_GT(r, 0.11f);
            if (p.y > 0.2f) {
                EXPECT_GT(r, 0.85f);
            }
        }
    }
    auto* mat = dynamic_cast<engine::StandardMaterial*>(funnel->material_override.get());
    ASSERT_NE(mat, nullptr);
    // The cone has no thickness: with back faces culled, its inside would vanish when seen from
    // above.
    EXPECT_EQ(mat->cull_mode, engine::CullMode::Disabled);
}

// Embers hang under the flames node by name. A null flames or a fire without embers both give
// null, so callers can test for absence.
engine::Particles3D* embers_of(engine::Node* flames) {
    return flames ? dynamic_cast<engine::Particles3D*>(flames->find_child("Embers", false)) : nullptr;
}

// Advances the one particle system directly in steps of 1/30 s, without a running tree. The total
// is never less than the time asked for, apart from rounding.
void run(engine::Particles3D* p, double seconds) {
    for (double t = 0.0; t < seconds; t += 1.0 / 30.0) p->advance(1.0 / 30.0);
}

// The limit of 0.8 is inclusive: 0.8 has embers and 0.79 has none.
TEST(CampLooks, OnlyAFireOfCampSizeThrowsEmbers) {
    ScavengeScene s;
    const struct {
        float size;
        bool embers;
    } cases[] = {{1.0f, true}, {0.8f, true}, {0.79f, false}, {0.38f, false}};
    for (const auto& c : cases) {
        engine::Node3D* flames = _fire_fx(s.m, {0.0f, 0.0f, 0.0f}, s.world, c.size);
        EXPECT_EQ(embers_of(flames) != nullptr, c.embers) << "size " << c.size;
    }
}

TEST(CampLooks, EmbersRiseWanderAndCoolOut) {
    ScavengeScene s;
    // Leaves the size to its default, which therefore has to be at least 0.8 for embers to exist.
    engine::Particles3D* e = embers_of(_fire_fx(s.m, {0.0f, 0.0f, 0.0f}, s.world));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->get_amount(), 10);
    EXPECT_FLOAT_EQ(e->lifetime, 1.6f);
    EXPECT_EQ(e->emission_shape, engine::EmissionShape::Sphere);
    EXPECT_FLOAT_EQ(e->emission_sphere_radius, 0.2f);
    EXPECT_FLOAT_EQ(e->spread, 25.0f);
    EXPECT_FLOAT_EQ(e->initial_velocity_min, 0.6f);
    EXPECT_FLOAT_EQ(e->initial_velocity_max, 1.5f);
    EXPECT_GT(e->gravity.y, 0.0f) << "embers are pulled up, not down";
    EXPECT_TRUE(e->turbulence_enabled);
    EXPECT_FLOAT_EQ(e->turbulence_strength, 0.6f);
    EXPECT_FLOAT_EQ(e->turbulence_scale, 1.5f);
    EXPECT_FALSE(e->local_coords);
    // Hot orange at birth, fading out dark red.
    const engine::Color born = e->color_ramp.sample(0.0f, {}), gone = e->color_ramp.sample(1.0f, {});
    // Sums the differences of all four channels, so the tolerance covers the whole colour, alpha
    // included.
    const auto near = [](const engine::Color& a, const engine::Color& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.a - b.a) < 1e-4f;
    };
    EXPECT_TRUE(near(born, {1.0f, 0.7f, 0.3f, 1.0f}));
    EXPECT_TRUE(near(gone, {0.8f, 0.2f, 0.05f, 0.0f}));
    // Tiny additive quads over the soft dot.
    ASSERT_NE(e->draw_mesh, nullptr);
    EXPECT_NEAR(e->draw_mesh->get_aabb().size.x, 0.025f, 1e-4f);
    auto* mat = dynamic_cast<engine::StandardMaterial*>(e->draw_mesh->surface_get_material(0).get());
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->blend_mode, engine::BlendMode::Add);
    EXPECT_NE(mat->albedo_texture, nullptr);
    // Once going, the sparks climb well above where they were born.
    run(e, 1.2);
    ASSERT_GT(e->get_particle_count(), 0);
    float top = 0.0f;
    for (int i = 0; i < e->get_particle_count(); ++i) top = std::max(top, e->get_particle(i).position.y);
    EXPECT_GT(top, 0.8f);
}

TEST(CampLooks, AFireThatBurnsOutStopsItsEmbersAndRelightingStartsThem) {
    ScavengeScene s;
    s.m.player = &s.player;
    s.at({20.0f, 0.0f, 0.0f});
    _place_campfire(s.m, {0.0f, 0.0f, 0.0f});
    // The lit state, the fuel and the flames are on the pit, the last entry in m.structures, and
    // not on the root that _place_campfire returns.
    engine::Node3D* pit = s.m.structures.back().get();
    auto* flames = dynamic_cast<engine::Particles3D*>(pit->find_child("Flames", false));
    engine::Particles3D* e = embers_of(flames);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(flames->emitting);
    EXPECT_TRUE(e->emitting) << "a built campfire is lit at once";
    run(e, 1.0);
    EXPECT_GT(e->get_particle_count(), 0);
    // So little fuel is left that a single update of 0.1 s uses it up and puts the fire out.
    pit->set_meta("fuel", 0.01);
    _update_structures(s.m, 0.1);
    // The default of true makes a missing "lit" entry fail here instead of passing as burnt out.
    ASSERT_FALSE(pit->get_meta("lit", true).as_bool());
    EXPECT_FALSE(e->emitting);
    // Longer than the 1.6 s lifetime, so a spark born just before the fire went out has died too;
    // any particle left would be a new one.
    run(e, 1.7);
    EXPECT_EQ(e->get_particle_count(), 0) << "the last sparks die and none follow";
    _set_fire(s.m, pit, true);
    EXPECT_TRUE(e->emitting);
    s.m.player = nullptr;
}

TEST(CampLooks, ALitTorchBurnsWithItsFlame) {
    ScavengeScene s;
    s.m.player = &s.player;
    s.survival.add("torch", 1);
    light_torch(s.m);
    ASSERT_NE(torch_holder(s.m), nullptr);
    auto* flames = dynamic_cast<engine::Particles3D*>(torch_holder(s.m)->find_child("Flames", false));
    ASSERT_NE(flames, nullptr);
    EXPECT_TRUE(flames->emitting);
    // Fires are switched by both emission and visibility, so a lit flame needs both.
    EXPECT_TRUE(flames->is_visible());
    // The torch's flame is below the size at which _fire_fx adds embers.
    EXPECT_EQ(embers_of(flames), nullptr);
    _free_torch(s.m);
    s.m.player = nullptr;
}

// The ring's stones, one vertex block of 48 flat triangles each.
struct Stones {
    // Six faces of 2 x 2 cells with two triangles each give 48 triangles, and 48 * 3 = 144
    // vertices.
    static constexpr size_t PER_STONE = 144;
    std::vector<engine::Vector3> pos, normal;
    std::vector<engine::Color> colour;
    // A null ring, another node type or a mesh without exactly one surface leaves the lists empty;
    // the size and count checks in the tests then fail instead of reading past the end.
    explicit Stones(engine::Node3D* ring) {
        auto* mi = dynamic_cast<engine::MeshInstance3D*>(ring);
        if (!mi || !mi->mesh || mi->mesh->get_surface_count() != 1) return;
        const engine::SurfaceArrays& a = mi->mesh->surface_get_arrays(0);
        // An indexed mesh is unrolled into plain triangles, so the blocks of 144 hold whichever
        // way the mesh stores its vertices.
        if (!a.indices.empty()) {
            for (uint32_t i : a.indices) pos.push_back(a.positions[i]), normal.push_back(a.normals[i]), colour.push_back(a.colors[i]);
        } else {
            pos = a.positions, normal = a.normals, colour = a.colors;
        }
    }
    size_t count() const { return pos.size() / PER_STONE; }
    // The mean of the block's vertices. Shared corners count once per triangle, so this is close
    // to the stone's centre but not exact.
    engine::Vector3 middle(size_t stone) const {
        engine::Vector3 c(0.0f);
        for (size_t i = 0; i < PER_STONE; ++i) c += pos[stone * PER_STONE + i];
        return c / float(PER_STONE);
    }
};

TEST(CampLooks, AStoneRingIsTheSameFromTheSameSeedAndNineLumpyStones) {
    ScavengeScene s;
    const Stones a(_rubble_ring(s.m, {0.0f, 0.0f, 0.0f}, 9, 0.5f, {0.26f, 0.18f, 0.2f}, s.world, 40));
    const Stones b(_rubble_ring(s.m, {0.0f, 0.0f, 0.0f}, 9, 0.5f, {0.26f, 0.18f, 0.2f}, s.world, 40));
    // Only the seed differs from the first two rings, so any difference in shape comes from it.
    const Stones c(_rubble_ring(s.m, {0.0f, 0.0f, 0.0f}, 9, 0.5f, {0.26f, 0.18f, 0.2f}, s.world, 41));
    ASSERT_EQ(a.pos.size(), 9 * Stones::PER_STONE);
    EXPECT_EQ(a.pos, b.pos) << "a loaded campfire keeps its stones";
    EXPECT_EQ(a.colour.size(), b.colour.size());
    EXPECT_NE(a.pos, c.pos);
    for (size_t k = 0; k < a.count(); ++k) {
        const engine::Vector3 mid = a.middle(k);
        // On the circle, about the stone's size, sitting on the ground.
        EXPECT_NEAR(std::hypot(mid.x, mid.z), 0.5f, 0.06f) << "stone " << k;
        // Tracks the stone's lowest and highest vertex for the ground and height checks after the
        // loop.
        float low = 1e9f, high = -1e9f;
        for (size_t i = 0; i < Stones::PER_STONE; ++i) {
            const size_t v = k * Stones::PER_STONE + i;
            low = std::min(low, a.pos[v].y), high = std::max(high, a.pos[v].y);
            // Flat shading facing out of the stone.
            const size_t t0 = v - v % 3;
            const engine::Vector3 centroid = (a.pos[t0] + a.pos[t0 + 1] + a.pos[t0 + 2]) / 3.0f;
            EXPECT_GT(glm::dot(a.normal[v], centroid - mid), 0.0f) << "stone " << k << " vertex " << i;
            EXPECT_EQ(a.normal[v], a.normal[t0]);
            // Wound counter-clockwise seen from outside, so back-face culling keeps the outside.
            const engine::Vector3 wound = glm::cross(a.pos[t0 + 1] - a.pos[t0], a.pos[t0 + 2] - a.pos[t0]);
            EXPECT_GT(glm::dot(wound, a.normal[v]), 0.0f);
        }
        EXPECT_LT(std::abs(low), 0.06f) << "stone " << k << " sits on the ground";
        EXPECT_GT(high - low, 0.1f);
        EXPECT_LT(high - low, 0.3f);
    }
}

TEST(CampLooks, ACampfireTakesItsStonesFromWhereItStands) {
    // A loaded run rebuilds its campfires at their saved places: the same place, the same stones,
    // whatever the game's own generator has done in between.
    ScavengeScene s;
    // Copies the vertices out, so the result does not depend on the ring afterwards. They are
    // relative to the ring's own centre, so two places differ only if the stones differ, not
    // because the ring moved.
    const auto ring_of = [&](const engine::Vector3& at) {
        engine::Node3D* root = _place_campfire(s.m, at);
        return Stones(dynamic_cast<engine::Node3D*>(root->find_child("RubbleRing", false))).pos;
    };
    const auto first = ring_of({3.0f, 0.0f, 5.0f});
    // Draws from the game's generator between the two builds; stones taken from it would now come
    // out different.
    s.m.scav_rng.randf();
    ASSERT_EQ(first.size(), 9 * Stones::PER_STONE);
    EXPECT_EQ(ring_of({3.0f, 0.0f, 5.0f}), first);
    EXPECT_NE(ring_of({-6.0f, 0.0f, 2.0f}), first);
}

TEST(CampLooks, TheFireSootsTheStonesOnTheInsideAndOnTop) {
    ScavengeScene s;
    const Stones r(_rubble_ring(s.m, {0.0f, 0.0f, 0.0f}, 9, 0.5f, {0.26f, 0.18f, 0.2f}, s.world, 7));
    ASSERT_EQ(r.count(), 9u);
    const auto bright = [](const engine::Color& c) { return c.r + c.g + c.b; };
    for (size_t k = 0; k < r.count(); ++k) {
        const engine::Vector3 mid = r.middle(k);
        // The ring is centred on the origin, so the direction to the fire is the stone's own
        // position reversed, with the height dropped.
        const engine::Vector3 in = glm::normalize(engine::Vector3(-mid.x, 0.0f, -mid.z));
        float inner = 0.0f, outer = 0.0f, top = 0.0f, foot = 0.0f;
        int n_in = 0, n_out = 0, n_top = 0, n_foot = 0;
        for (size_t i = 0; i < Stones::PER_STONE; ++i) {
            const size_t v = k * Stones::PER_STONE + i;
            const engine::Vector3 d = r.pos[v] - mid;
            const float b = bright(r.colour[v]);
            // Only vertices within 4 cm of mid-height count as sides; otherwise the soot on top
            // would blur the comparison of inner and outer faces.
            if (std::abs(d.y) < 0.04f) {
                if (glm::dot(d, in) > 0.05f) inner += b, ++n_in;
                if (glm::dot(d, in) < -0.05f) outer += b, ++n_out;
            }
            if (d.y > 0.06f) top += b, ++n_top;
            if (d.y < -0.06f) foot += b, ++n_foot;
        }
        // Every group must have vertices, or the averages below would divide by zero.
        ASSERT_TRUE(n_in && n_out && n_top && n_foot) << "stone " << k;
        // Both averages come from the same stone and share its tint, so a light or dark stone does
        // not matter; the inner side has to be at least 20% darker.
        EXPECT_LT(inner / float(n_in), 0.8f * outer / float(n_out)) << "stone " << k << ": the side to the fire is blackened";
        EXPECT_LT(top / float(n_top), foot / float(n_foot)) << "stone " << k << ": the top is darker than the foot";
    }
}

}  // namespace
}  // namespace game
