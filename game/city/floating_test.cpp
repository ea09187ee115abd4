/*
 * Runs the builders and surge functions on a small flooded town and checks what they leave in the
 * main node's lists and in the tags of the pieces. Expected heights come from the water level each
 * test sets, less the sink of the prop. Several tests go on through a reset, since a new run must
 * find the props, lists and crate event as they were at the start.
 */
#include "game/city/floating.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "game/city/district.h"
#include "game/city/props.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/survivor/spawn_player.h"

namespace game {
namespace {

// A town of a few blocks round the camp, so every builder has footprints to keep clear of.
struct FloodTown {
    Main m;
    DayCycle day;
    FloodTown() {
        // The day is attached and its level set before a test calls a builder, because the pieces'
        // heights are taken from the water surface.
        m.day = &day;
        day.level = 3.0;
        for (const GroundRect& r : {GroundRect{-11, -9, 22, 18}, GroundRect{29, -20, 12, 30}, GroundRect{-11, -40, 14, 25},
                                    GroundRect{0.5f, 20, 0.8f, 6}}) {
            m.rects.push_back({r, 12.0f});
            m.near_roofs.push_back({r, 12.0f, r.x == -11 && r.z == -9});
        }
    }
    std::vector<engine::Vector3> debris_at() const {
        std::vector<engine::Vector3> out;
        // Kept in list order, so comparing two towns also compares the order in which their pieces
        // were made.
        for (const auto& d : m.debris) out.push_back(d->get_global_position());
        return out;
    }
};

// The town is a plain struct apart from the test fixture, so a test can make a second one beside
// its own.
struct Flood : FloodTown, ::testing::Test {};

TEST_F(Flood, FloatingPropsAndBundlesTheSameAtEveryLaunchAndClearOfBuildings) {
    EXPECT_EQ(_build_debris(m), floating::DEBRIS_COUNT);
    EXPECT_EQ(_build_plank_bundles(m), floating::BUNDLE_COUNT);
    ASSERT_EQ(m.debris.size(), size_t(floating::DEBRIS_COUNT + floating::BUNDLE_COUNT));
    // The second town is built in the same process, so the positions match only if each builder
    // starts its generator afresh instead of carrying one on.
    FloodTown again;
    _build_debris(again.m);
    _build_plank_bundles(again.m);
    EXPECT_EQ(debris_at(), again.debris_at());
    for (size_t i = 0; i < m.debris.size(); ++i) {
        const engine::Node3D* n = m.debris[i].get();
        const engine::Vector3 home = n->get_meta("home").as_vector3();
        // The props were built first, so indices 0 to 45 are props and the bundles follow.
        const bool bundle = i >= size_t(floating::DEBRIS_COUNT);
        EXPECT_FALSE(_inside_building(m, {home.x, home.z}, bundle ? 1.0f : 0.8f)) << i;
        EXPECT_EQ(n->get_name().rfind("PlankBundle", 0) == 0, bundle);
        // Bundles carry no pname and fall back to the default given here.
        const std::string kind = n->get_meta("pname").as_string("plank_bundle");
        // Barrels and tyres are scenery; every other floating prop and every bundle can be grabbed.
        const bool scenery = kind == "barrel_03" || kind == "old_tyre";
        EXPECT_EQ(n->has_meta("kind"), !scenery) << kind;
        if (!scenery) { EXPECT_EQ(n->get_meta("kind").as_string(""), "debris"); }
        if (bundle) { EXPECT_EQ(n->get_meta("prop").as_string(""), "plank_bundle"); }
        // A bundle's sink is -0.02, which puts its home at 3.02, two centimetres above the water.
        EXPECT_NEAR(home.y, 3.0 - (bundle ? -0.02 : floating::debris_sink(kind)), 1e-5);
    }
    // The bands wrap the whole stack of planks, a centimetre over its top and under its bottom.
    for (int cnt : {3, 4}) {
        // For three planks the top one is centred at 0.036 and ends at 0.0535; the band is 0.127
        // high, so half of it reaches 0.0635.
        const float top = floating::bundle_plank_y(cnt, cnt - 1) + floating::PLANK_THICK / 2.0f;
        EXPECT_NEAR(floating::bundle_band(cnt).y / 2.0f, top + 0.01f, 1e-5) << cnt;
    }
}

// Planks laid side by side at one height put their tops in one plane, and the turned ends overlap
// there and flicker. Stacked, each plank's top lies at a height of its own, 3 cm or more from the
// next.
TEST_F(Flood, BundlePlanksNeverShareAPlane) {
    ASSERT_EQ(_build_plank_bundles(m), floating::BUNDLE_COUNT);
    for (const auto& d : m.debris) {
        const auto* planks = dynamic_cast<const engine::MeshInstance3D*>(d->find_child("Planks", false));
        ASSERT_NE(planks, nullptr);
        const engine::SurfaceArrays& a = planks->mesh->surface(0).arrays;
        std::vector<float> tops;
        for (size_t i = 0; i + 2 < a.corner_count(); i += 3) {
            const engine::Vector3 p0 = a.positions[a.corner(i)], p1 = a.positions[a.corner(i + 1)],
                                  p2 = a.positions[a.corner(i + 2)];
            // The cross product of two edges gives the way a triangle faces. Planks turned about
            // the vertical keep level tops, so their top triangles have a normal close to straight
            // up.
            const engine::Vector3 n = glm::normalize(glm::cross(p1 - p0, p2 - p0));
            if (n.y > 0.99f) tops.push_back((p0.y + p1.y + p2.y) / 3.0f);
        }
        std::sort(tops.begin(), tops.end());
        // The triangles of one top give the same height, so near-equal values are merged to leave
        // one per level. This needs the sorted order, as unique compares neighbours only.
        tops.erase(std::unique(tops.begin(), tops.end(), [](float x, float y) { return y - x < 1e-4f; }), tops.end());
        ASSERT_GE(tops.size(), 3u) << d->get_name();  // one top for every plank
        // PLANK_STEP is 0.036, so neighbouring tops pass the 0.03 limit with 6 mm to spare.
        for (size_t i = 1; i < tops.size(); ++i) EXPECT_GE(tops[i] - tops[i - 1], 0.03f) << d->get_name();
    }
}

TEST_F(Flood, LitterClearOfTheRoofsAndOneInstancedSet) {
    const int pieces = _build_flotsam(m);
    ASSERT_NE(m.flotsam.get(), nullptr);
    const engine::MultiMesh& mm = *m.flotsam->multimesh;
    ASSERT_EQ(mm.get_instance_count(), pieces);
    EXPECT_GT(pieces, 100);
    EXPECT_EQ(m.flotsam->cast_shadow, engine::ShadowCasting::Off);
    for (int i = 0; i < pieces; ++i) {
        const engine::Vector3 o = mm.get_instance_transform(i).origin;
        // The instances stay at height 0, as the shader lifts them to the water.
        EXPECT_EQ(o.y, 0.0f);
        EXPECT_FALSE(_inside_building(m, {o.x, o.z}, 0.1f)) << i;
        // The thin roof spans x 0.5 to 1.3 and z 20 to 26; the box tested leaves out 0.6 m at
        // either end, where litter from the short edges may lie.
        EXPECT_FALSE(o.x > 0.5f && o.x < 1.3f && o.z > 20.6f && o.z < 25.4f);  // no litter off a 0.8 m edge
    }
    // The weighted kinds: a draw walks the weights (14.5 in all).
    struct Case {
        double u;
        int kind;
    };
    // A remainder of exactly 0 ends the walk, so 4.0 still belongs to row 0 and 4.01 to row 1. For
    // 8.5 the walk leaves 4.5, 0.5 and then -1, which is row 2.
    for (const Case& c : {Case{0.0, 0}, Case{4.0 / 14.5, 0}, Case{4.01 / 14.5, 1}, Case{8.5 / 14.5, 2}, Case{0.999, 5}}) {
        EXPECT_EQ(floating::litter_kind(c.u), c.kind) << c.u;
    }
}

TEST_F(Flood, PropsFloatOnlyWhenTheirDepthAllows) {
    struct Case {
        const char* what;
        engine::Vector3 at;
        bool floats;
    };
    day.level = 6.0;
    // The cases sit on both sides of each limit: 0.05 m and 4.0 m under still float in open water,
    // while over a roof 0.9 m floats and 1.2 m does not. The points at x 35 and 36 lie on the
    // block that spans x 29 to 41.
    const Case cases[] = {
        {"0.04 m under, open water", {60, 5.96f, 60}, false},
        {"0.05 m under, open water", {62, 5.95f, 60}, true},
        {"4.01 m under, open water", {64, 1.99f, 60}, false},
        {"4.0 m under, open water", {66, 2.0f, 60}, true},
        {"1.2 m under, on a roof", {35, 4.8f, 0}, false},
        {"0.9 m under, on a roof", {36, 5.1f, 0}, true},
    };
    std::vector<engine::Node3D*> nodes;
    for (const Case& c : cases) nodes.push_back(prop(m, "cardboard_box_01", c.at));
    // A metre under in open water is deep enough for a box, so it is the missing FLOATS row that
    // keeps this one down.
    engine::Node3D* chair = prop(m, "old_tyre", {68, 5.0f, 60});  // not a floating kind
    _float_flooded_props(m);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(nodes[i]->has_meta("floated"), cases[i].floats);
        if (cases[i].floats) EXPECT_NEAR(nodes[i]->get_global_position().y, 6.0f - 0.15f, 1e-5);
        else EXPECT_EQ(nodes[i]->get_global_position(), cases[i].at);
    }
    EXPECT_FALSE(chair->has_meta("floated"));
    // A new run puts them back, and the next surge floats the same ones again.
    _reset_floats(m);
    EXPECT_TRUE(m.floated.empty());
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(nodes[i]->get_global_position(), cases[i].at);
    _float_flooded_props(m);
    // Floating again depends on the reset having put the props back at their old depths.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(nodes[i]->has_meta("floated"), cases[i].floats);
}

TEST_F(Flood, SearchedBoxesFloatOutOfReachUnsearchedOnesCanBeGrabbed) {
    day.level = 6.0;
    engine::Node3D* searched = prop(m, "cardboard_box_01", {60, 5.5f, 60});
    engine::Node3D* fresh = prop(m, "cardboard_box_01", {62, 5.5f, 60});
    for (engine::Node3D* n : {searched, fresh}) {
        n->set_meta("kind", "scavenge");
        n->set_meta("prop", "cardboard_box_01");
        m.interactables.emplace_back(n);
    }
    // Marked before the surge, which is when the two boxes part ways: the searched one leaves the
    // interactables, the other changes its kind to debris.
    searched->set_meta("searched", true);
    _float_flooded_props(m);
    ASSERT_EQ(m.interactables.size(), 1u);
    EXPECT_EQ(m.interactables[0].get(), fresh);
    EXPECT_EQ(fresh->get_meta("kind").as_string(""), "debris");
    _reset_floats(m);
    EXPECT_EQ(fresh->get_meta("kind").as_string(""), "scavenge");
    // The reset has to bring back the searched box's entry as well as the old kind of the fresh
    // one.
    EXPECT_EQ(m.interactables.size(), 2u);
}

TEST_F(Flood, FivePiecesWashUpAfterTheSecondSurge) {
    day.level = 6.0;
    // The first day washes up nothing; day 2 is the earliest that gives pieces.
    EXPECT_EQ(_wash_up(m, 1), 0);
    EXPECT_EQ(_wash_up(m, 2), floating::WASH_COUNT);
    ASSERT_EQ(m.washed.size(), size_t(floating::WASH_COUNT));
    for (const auto& w : m.washed) {
        const engine::Vector3 p = w->get_global_position();
        const float d = std::hypot(p.x - SPAWN_POINT.x, p.z - SPAWN_POINT.z);
        // The pieces land in a ring 22 to 55 m from the spawn point; the millimetre allows for
        // float rounding.
        EXPECT_GE(d, 22.0f - 1e-3f);
        EXPECT_LE(d, 55.0f + 1e-3f);
        EXPECT_TRUE(w->get_meta("washed", false).as_bool());
        EXPECT_EQ(w->get_meta("kind").as_string(""), "debris");
    }
    _reset_floats(m);
    EXPECT_TRUE(m.washed.empty());
    // Both lists were empty before the wash-up, so anything left here would be a washed-up piece
    // the reset had missed.
    EXPECT_TRUE(m.debris.empty());
    EXPECT_TRUE(m.interactables.empty());
}

TEST_F(Flood, SupplyCrateDriftsPastOnDayTwoForTwoMinutes) {
    // Sets the clock straight to a day and a fraction of it; the crate's update reads it but does
    // not need it to run on.
    const auto at_fraction = [&](int d, double f) {
        day.day = d;
        day.t = f * DayCycle::DAY_LENGTH;
    };
    at_fraction(3, 0.5);
    _update_supply_crate(m, 0.1);
    EXPECT_EQ(m._crate_state, 0);
    // Exactly at CRATE_LAUNCH the crate still waits; the fraction has to be past it, as 0.331 is.
    // State 0 is waiting, 1 adrift and 2 over.
    at_fraction(2, 0.33);
    _update_supply_crate(m, 0.1);
    EXPECT_EQ(m._crate_state, 0);
    at_fraction(2, 0.331);
    _update_supply_crate(m, 0.1);
    ASSERT_EQ(m._crate_state, 1);
    engine::Node3D* crate = supply_crate(m);
    ASSERT_NE(crate, nullptr);
    EXPECT_NEAR(std::hypot(crate->get_global_position().x - SPAWN_POINT.x, crate->get_global_position().z - SPAWN_POINT.z), 26.0f, 1e-3);
    EXPECT_EQ(crate->get_meta("give").as_array().size(), 5u);
    auto* glint = dynamic_cast<engine::MeshInstance3D*>(crate->find_child("Glint", false));
    ASSERT_NE(glint, nullptr) << "the crate glints from afar";
    EXPECT_NEAR(glint->get_global_position().y - crate->get_global_position().y, 0.6f, 1e-4);
    EXPECT_EQ(glint->cast_shadow, engine::ShadowCasting::Off);
    // A waypoint on the crate follows it.
    m.waypoint_set = true;
    m.waypoint_name = SUPPLY_TAG;
    crate->set_global_position(crate->get_global_position() + engine::Vector3(3, 0, 0));
    _update_supply_crate(m, 0.1);
    EXPECT_NEAR(m.waypoint.x, crate->get_global_position().x, 1e-4);
    // With the update just before, this makes 1200 steps of 0.1 s since the launch, 120 s in all.
    // The 0.2 s step that follows takes it clearly past CRATE_TIME.
    for (int i = 0; i < 1199; ++i) _update_supply_crate(m, 0.1);
    EXPECT_EQ(m._crate_state, 1);  // 120 s not yet passed
    _update_supply_crate(m, 0.2);
    EXPECT_EQ(m._crate_state, 2);
    EXPECT_EQ(supply_crate(m), nullptr);
    EXPECT_TRUE(m.debris.empty());
    _update_supply_crate(m, 0.1);
    EXPECT_FALSE(m.waypoint_set);  // the waypoint goes with the crate
    // A restart offers it again; taking it (the crate hides) ends the event.
    _remove_supply_crate(m);
    // The clock still stands at 0.331 of day 2, so once the state is back to waiting the next
    // update launches a crate at once.
    _update_supply_crate(m, 0.1);
    ASSERT_NE(supply_crate(m), nullptr);
    supply_crate(m)->set_visible(false);
    _update_supply_crate(m, 0.1);
    EXPECT_EQ(m._crate_state, 2);
}

}  // namespace
}  // namespace game
