/*
 * Checks the collapse from its trigger to its reset, along with saving, compass words and fog, by
 * calling update by hand in fixed steps. The fixture builds a tiny district around one candidate,
 * so that positions and times can be worked out on paper. The last two tests use the real town
 * instead: they list what is drawn on a candidate, pose it fully down and report whatever did not
 * move. Those two skip when the town's data is not there.
 */
#include "game/threats/world_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/json.h"
#include "engine/core/record.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/multimesh.h"
#include "engine/render/multimesh_instance_3d.h"
#include "engine/scene/node_3d.h"
#include "game/city/district.h"
#include "game/city/town_scene.h"
#include "game/city/fire_escapes.h"
#include "game/frame/day_cycle.h"
#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/bridges.h"
#include "game/scavenge/structures.h"
#include "game/threats/threats.h"

namespace game {
namespace {

using engine::Vector3;

// A district holding one candidate building, "-25_30": a 10 m square roof 16 m up, with a crate on
// its roof and a plank bridge from its east edge to the roof beside it.
class CollapseTest : public ::testing::Test {
protected:
    // The order matters: the district nodes and the roof record must exist before the candidates
    // are looked up. The lookup is forced, as new_run may already have made one.
    void SetUp() override {
        s.new_run();
        m = s.m;
        ev = m->events;
        m->threats->storm_at.clear();
        engine::Node3D* district = m->add_child(std::make_unique<engine::Node3D>("District"));
        bld = district->add_child(std::make_unique<engine::Node3D>("Bld_-25_30"));
        col = district->add_child(std::make_unique<engine::Node3D>("Col_-25_30"));
        NearRoof roof;
        // The corner must be -25, 30, because the roof's key is made from the rectangle and has to
        // equal the key in the node names. The roof covers x from -25 to -15 and z from 30 to 40.
        roof.rect = {-25.0f, 30.0f, 10.0f, 10.0f};
        roof.h = 16.0f;
        m->near_roofs.push_back(roof);
        ev->_find_candidates(true);
        crate = m->add_child(std::make_unique<engine::Node3D>("Crate"));
        // In the middle of the roof and 0.2 m above it, well within the heights that count as
        // riding.
        crate->set_global_position({-20.0f, 16.2f, 35.0f});
        m->all_props.emplace_back(crate);
        // A real plank bridge from the roof's east edge to a neighbour 2 m across.
        NearRoof east;
        east.rect = {-13.0f, 30.0f, 10.0f, 10.0f};
        east.h = 15.0f;
        m->near_roofs.push_back(east);
        // The roofs were added by hand, so a cached roof list would not hold the neighbour and no
        // spot for a bridge could be found.
        m->_roofs_cache.clear();
        // Starts 1 m inside the east edge at x = -15 and faces the neighbour, whose roof begins at
        // x = -13.
        spot = bridge_spot(*m, {-16.0f, 16.0f, 34.0f}, std::numbers::pi_v<float> / 2.0f);
        ASSERT_TRUE(spot.valid);
        ASSERT_TRUE(place_bridge(*m, spot, true));
        bridge = m->bridges.back().get();
        ASSERT_NE(bridge, nullptr);
        // The structure as a whole is the parent of the node listed in m->bridges, and it is the
        // parent that the collapse removes.
        plank_bridge = dynamic_cast<engine::Node3D*>(bridge->get_parent());
        m->player->teleport({-20.0f, 20.0f, 80.0f});  // 45 m south of the building
    }
    void run(double seconds, double dt = 0.1) {
        // The small margin absorbs rounding in the sum: a hundred steps of 0.1 add up to slightly
        // less than 10, which would otherwise allow one tick too many.
        for (double t = 0.0; t < seconds - 1e-9; t += dt) ev->update(dt);
    }

    test::RunScene s;
    Main* m = nullptr;
    WorldEvents* ev = nullptr;
    engine::Node3D* bld = nullptr;
    engine::Node3D* col = nullptr;
    engine::Node3D* crate = nullptr;
    engine::Node3D* bridge = nullptr;
    engine::Node3D* plank_bridge = nullptr;
    BridgeSpot spot;
};

// Follows one collapse through its states. The times used below come from a warning of 20 s and a
// fall of 6 s.
TEST_F(CollapseTest, OnDayFiveTheBuildingLeansShuddersFallsAndTakesItsRoofAndBridgeDown) {
    ASSERT_EQ(ev->collapse_key, "-25_30") << "the one candidate this town holds";
    ev->collapse_at = 0.3;
    // Just short of the start time, so the ticks that follow must leave the state empty.
    m->day->set_day(5, 0.29);
    run(0.2);
    EXPECT_TRUE(ev->collapse_state.empty());
    m->day->set_day(5, 0.3);
    // A single tick only starts the warning; the warning's own clock is still at zero afterwards.
    run(0.1);
    ASSERT_EQ(ev->collapse_state, "warn");
    // The survivor stands at z = 80 and the building's centre is at z = 35, so it lies towards
    // negative z, which is north.
    EXPECT_EQ(m->hud->last_toast, "A deep groan from the building to the north: it's giving way!");
    EXPECT_NEAR(ev->drop, 16.0 + 0.1 - (DayCycle::level_for_day(5) - 3.0), 1e-6);
    ASSERT_EQ(ev->riders.size(), 1u) << "the crate on the roof";
    run(10.0);
    // The sideways part of the building's up axis is zero when it stands straight. Half way
    // through the warning the tilt is 0.6 degrees, which makes this sum about 0.013.
    const float lean = std::abs(bld->get_transform().basis[1].x) + std::abs(bld->get_transform().basis[1].z);
    EXPECT_GT(lean, 0.005f) << "leaning in the warning";
    EXPECT_FALSE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f));
    run(10.0);
    ASSERT_EQ(ev->collapse_state, "fall");
    // Half of the fall time, when about a third of the drop is done.
    run(3.0);
    EXPECT_LT(crate->get_global_position().y, 16.0f) << "what stands on the roof goes down with it";
    EXPECT_FALSE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f)) << "not gone while it falls";
    // The remaining 3 s and one tick to spare for rounding.
    run(3.1);
    EXPECT_EQ(ev->collapse_state, "done");
    EXPECT_TRUE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f));
    // The same corner with another width is a different roof.
    EXPECT_FALSE(ev->is_collapsed(-25.0f, 30.0f, 9.0f, 10.0f));
    const float roof_top = bld->get_transform().xform(Vector3(-20.0f, 16.0f, 35.0f)).y;
    // The drop and the 0.06 m of settling explain most of it. The tilt of 5.7 degrees lowers the
    // roof's centre by about 0.08 m more, which the tolerance covers.
    EXPECT_NEAR(roof_top, 16.0 - ev->drop - 0.06, 0.2) << "sunk by its drop, the roof top about 3 m under the day's water";
    // The collision must follow the mesh, or the survivor could stand on a building that is no
    // longer there.
    EXPECT_EQ(col->get_transform().origin, bld->get_transform().origin);
    EXPECT_TRUE(plank_bridge->is_queued_for_deletion()) << "the bridge at its edge went with it";
    EXPECT_EQ(m->hud->last_toast, "The water took your plank bridge");
    EXPECT_TRUE(m->bridges.empty()) << "nor does the run save keep it";
    EXPECT_FALSE(bridge_spot(*m, {-16.0f, 16.0f, 34.0f}, std::numbers::pi_v<float> / 2.0f).exists);
    // One fallen building means one change, counted before reset adds its own.
    EXPECT_EQ(ev->collapsed_changes, 1);

    ev->reset();
    EXPECT_TRUE(ev->collapse_state.empty());
    EXPECT_FALSE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f));
    // Exact equality holds because reset assigns the recorded transform and does not undo the
    // movement step by step.
    EXPECT_EQ(bld->get_transform().origin, Vector3(0.0f)) << "standing again";
    EXPECT_EQ(crate->get_global_position(), Vector3(-20.0f, 16.2f, 35.0f)) << "the crate back where it stood";
}

TEST_F(CollapseTest, WhatDoesNotStartOrAdvanceACollapse) {
    ev->start_collapse("12_12");
    EXPECT_TRUE(ev->collapse_state.empty()) << "not a candidate";
    ev->collapse_at = 0.3;
    m->day->set_day(5, 0.4);
    // The start time has already passed at 0.4, so the surge alone holds the collapse back.
    m->day->surging = true;
    run(0.2);
    EXPECT_TRUE(ev->collapse_state.empty()) << "waits for the dawn surge";
    m->day->surging = false;
    m->day->paused = true;
    run(0.2);
    EXPECT_TRUE(ev->collapse_state.empty()) << "a paused clock starts nothing";
    m->day->paused = false;
    run(0.1);
    ASSERT_EQ(ev->collapse_state, "warn");
    m->day->paused = true;
    const double t = ev->collapse_t;
    run(5.0);
    EXPECT_DOUBLE_EQ(ev->collapse_t, t) << "nor moves one";
    m->day->paused = false;
    // The whole warning and fall take 26 s; the rest is margin.
    run(27.0);
    ASSERT_EQ(ev->collapse_state, "done");
    // Emptied by hand so that only the list of fallen buildings can refuse the second start.
    ev->collapse_state.clear();
    ev->start_collapse("-25_30");
    EXPECT_TRUE(ev->collapse_state.empty()) << "it came down already";
}

TEST_F(CollapseTest, AFarSurvivorHearsItButGetsNoToast) {
    // 145 m from the building's centre along z, just beyond the 140 m within which the toast is
    // shown.
    m->player->teleport({-20.0f, 20.0f, 180.0f});
    m->hud->last_toast.clear();
    ev->start_collapse();
    EXPECT_EQ(ev->collapse_state, "warn");
    EXPECT_EQ(m->hud->last_toast, "");
}

TEST_F(CollapseTest, SaveAndContinuePutTheFallenBuildingBackDownWithoutLosingMore) {
    // Started directly, without setting the day. The day is checked only for the automatic start,
    // so the collapse runs to its end regardless.
    ev->start_collapse();
    run(26.5);
    ASSERT_EQ(ev->collapse_state, "done");
    const engine::Variant saved = ev->save_state();
    const engine::Dictionary& d = engine::var_dict(saved);
    EXPECT_EQ(engine::rec_string(d, "key"), "-25_30");
    const Vector3 down = bld->get_transform().origin;
    ev->reset();
    // Goes through JSON text and back, so the values also have to survive being written and
    // parsed.
    ev->restore(engine::parse_json(engine::to_json(saved)).value);
    EXPECT_EQ(ev->collapse_state, "done");
    EXPECT_TRUE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f));
    EXPECT_LT(glm::length(bld->get_transform().origin - down), 1e-3f);

    ev->reset();
    engine::Dictionary damaged;
    // Both fields have the wrong type: a number for the key, and a bare string where a list of
    // keys belongs. The string names a real candidate, so taking it as a list entry would bring
    // the building down.
    damaged.set("key", int64_t(7));
    damaged.set("down", std::string("-25_30"));
    ev->restore(engine::Variant(damaged));
    EXPECT_FALSE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f)) << "a damaged record brings nothing down";
    EXPECT_EQ(ev->collapse_key, "-25_30") << "and keeps this run's key";
}

TEST(CollapseWords, TheEightCompassWords) {
    // The western directions matter most here, because their angles are negative and have to be
    // wrapped into the list.
    const std::tuple<double, double, const char*> words[] = {
        {0, -1, "north"}, {1, -1, "north-east"}, {1, 0, "east"}, {1, 1, "south-east"},
        {0, 1, "south"},  {-1, 1, "south-west"}, {-1, 0, "west"}, {-1, -1, "north-west"},
    };
    for (const auto& [dx, dz, w] : words) EXPECT_EQ(WorldEvents::compass_word(dx, dz), w) << dx << " " << dz;
}

TEST_F(CollapseTest, FogThickensOnDaysSixAndSeven) {
    // Taken on the flat parts and at the ends of the ramps: on day 6 the fog is still full at 0.5
    // and gone at 0.72, and on day 7 it is gone at 0.3.
    const std::tuple<int, double, double> targets[] = {
        {5, 0.1, 0.0}, {6, 0.1, 1.0}, {6, 0.5, 1.0}, {6, 0.72, 0.0}, {7, 0.05, 0.45}, {7, 0.3, 0.0},
    };
    for (const auto& [day, f, k] : targets) {
        m->day->set_day(day, f);
        EXPECT_NEAR(ev->fog_target(), k, 1e-9) << day << " " << f;
    }
    m->day->set_day(6, 0.01);
    ev->fog_k = 0.0;
    m->day->paused = true;  // it thickens under a paused clock too
    run(6.0);
    // 6 s at 0.08 a second.
    EXPECT_NEAR(ev->fog_k, 0.48, 1e-6);
    run(7.0);
    // 13 s in all would make 1.04, so this shows that the value stops at the target.
    EXPECT_DOUBLE_EQ(ev->fog_k, 1.0);
    EXPECT_NEAR(m->day->fog_extra, 0.034, 1e-9);
}

TEST(CollapseTown, ATownWithoutCandidatesNeverCollapses) {
    test::RunScene s;
    s.new_run();
    WorldEvents* ev = s.m->events;
    ev->_find_candidates(true);
    // With no candidates reset has nothing to draw from and must leave the key empty.
    ev->reset();
    EXPECT_TRUE(ev->collapse_key.empty());
    // Later than any start time reset can draw, which ends at 0.45, so only the lack of a
    // candidate prevents the collapse.
    s.m->day->set_day(5, 0.9);
    ev->update(0.1);
    EXPECT_TRUE(ev->collapse_state.empty());
    EXPECT_FALSE(ev->is_collapsed(-25.0f, 30.0f, 10.0f, 10.0f));
}

// What is drawn on a candidate building: every mesh with a triangle over its footprint and every
// instance set with a piece within 1.5 m of its walls, above the street, each with one such point
// of it (in the world).
struct Drawn {
    engine::Node3D* node;
    Vector3 at;
};
// Returns a node once at most, with the first point found on it. That point is enough to tell
// later whether the node moved.
std::vector<Drawn> drawn_on(engine::Node* root, const CollapseCandidate& c) {
    auto inside = [&c](const Vector3& p, float grow) {
        return p.y > 1.0f && p.x > c.rect.x - grow && p.x < c.rect.x + c.rect.w + grow && p.z > c.rect.z - grow &&
               p.z < c.rect.z + c.rect.d + grow;
    };
    std::vector<Drawn> drawn;
    root->for_each_descendant<engine::MeshInstance3D>([&](engine::MeshInstance3D* mi) {
        if (!mi->mesh) return;
        const engine::Transform3D xf = mi->get_global_transform();
        for (int s = 0; s < mi->mesh->get_surface_count(); ++s) {
            const engine::SurfaceArrays& a = mi->mesh->surface(s).arrays;
            // Three corners make a triangle; the bound also skips an incomplete one at the end.
            for (size_t t = 0; t + 2 < a.corner_count(); t += 3) {
                // The triangle's middle stands for the whole of it, so a large triangle that
                // merely reaches over the building is not counted.
                const Vector3 p = xf.xform((a.positions[a.corner(t)] + a.positions[a.corner(t + 1)] + a.positions[a.corner(t + 2)]) / 3.0f);
                if (inside(p, 0.3f)) {
                    drawn.push_back({mi, p});
                    return;
                }
            }
        }
    });
    root->for_each_descendant<engine::MultiMeshInstance3D>([&](engine::MultiMeshInstance3D* mm) {
        if (!mm->multimesh) return;
        const engine::Transform3D xf = mm->get_global_transform();
        for (int i = 0; i < mm->multimesh->get_instance_count(); ++i) {
            const Vector3 p = xf.xform(mm->multimesh->get_instance_transform(i).origin);
            // Only the origin of an instance is tested and not its extent, so the margin is wider
            // than for triangles in order to catch pieces hung on the outside of a wall.
            if (inside(p, 1.5f)) {
                drawn.push_back({mm, p});
                return;
            }
        }
    });
    return drawn;
}

// The node's names from the root down, for messages.
std::string where(const engine::Node* n) {
    std::string out;
    for (; n; n = n->get_parent()) out = "/" + n->get_name() + out;
    return out;
}

// The pieces of `drawn` that stay standing when the candidate is posed fully down.
std::vector<std::string> left_standing(WorldEvents& ev, const std::string& key, const std::vector<Drawn>& drawn) {
    std::vector<engine::Transform3D> was;
    // Must be read before the pose, as the old transforms are needed to find the same points
    // afterwards.
    for (const Drawn& d : drawn) was.push_back(d.node->get_global_transform());
    const CollapseCandidate& c = ev.candidates.at(key);
    ev._pose(key, 1.0, double(c.h) + 0.1 - (DayCycle::level_for_day(WorldEvents::COLLAPSE_DAY) - 3.0), 1.0);
    std::vector<std::string> standing;
    for (size_t i = 0; i < drawn.size(); ++i) {
        // Takes the point into the node's own space with the old transform and out again with the
        // new one, which gives the place where that same piece is now.
        const Vector3 now = drawn[i].node->get_global_transform().xform(was[i].affine_inverse().xform(drawn[i].at));
        // The piece must have sunk by more than 1 m. A little movement from the tilt alone does
        // not count as going down.
        if (now.y > drawn[i].at.y - 1.0f) standing.push_back(where(drawn[i].node));
    }
    ev._pose(key, 0.0, 0.0, 0.0);
    return standing;
}

// The town's own district model and facades: everything drawn on a building that may collapse, its
// walls, roof and the fire escape on its wall, and every shadow cast for it, hangs under the node the
// collapse moves, so all of it goes down together and nothing of it stays standing.
TEST(CollapseTown, EverythingDrawnOnACandidateGoesDownWithIt) {
    Main m;
    if (!_load_district(m)) GTEST_SKIP() << "the town's data files are not built";
    engine::Node* district = m.find_child("District", false);
    if (!district || !district->find_child("Bld_-11_-62", false)) GTEST_SKIP() << "another test put an empty district model in place";
    FireEscapes::build(m, m.add_child(std::make_unique<engine::Node3D>("FireEscapes")));
    auto* ev = m.add_child(std::make_unique<WorldEvents>());
    // Set by hand because no run is started here; without it the lookup returns at once.
    ev->main = &m;
    ev->_find_candidates(true);
    ASSERT_EQ(ev->candidates.size(), WorldEvents::CANDIDATES.size());

    int ironwork = 0;
    for (const auto& [key, c] : ev->candidates) {
        SCOPED_TRACE(key);
        engine::Node3D* bld = c.mesh.get();
        ASSERT_NE(bld, nullptr);
        const std::vector<Drawn> drawn = drawn_on(&m, c);
        ASSERT_FALSE(drawn.empty());
        for (const Drawn& d : drawn) {
            // Stricter than the movement check below: it also names the node that hangs in the
            // wrong place in the tree.
            EXPECT_TRUE(d.node == bld || bld->is_ancestor_of(d.node)) << where(d.node) << " stands apart from the building";
            if (dynamic_cast<engine::MultiMeshInstance3D*>(d.node) && bld->is_ancestor_of(d.node)) ++ironwork;
        }
        for (const std::string& s : left_standing(*ev, key, drawn)) ADD_FAILURE() << s << " did not go down";
    }
    // Without this the test could pass on a town where no candidate has such a piece, and would
    // prove nothing about it.
    EXPECT_GT(ironwork, 0) << "no candidate carries a fire escape, so the town no longer shows this case";
}

// The whole town as the game builds it: on each candidate, its wall dressing (wall units, spray
// marks, window boxes and signs), the clutter, lamps and spouts of its roof and the shadows under
// them all go down with the building; the riders by the collapse itself.
TEST(CollapseTown, InTheBuiltTownTheWholeDressedBuildingGoesDown) {
    TownScene town(TownScene::with_survivor(nullptr));
    if (!town.start_run()) GTEST_SKIP() << "the town did not build into a run (its data files are not built)";
    WorldEvents& ev = *town.main->events;
    ev._find_candidates(true);
    if (ev.candidates.empty()) GTEST_SKIP() << "another test put an empty district model in place";
    ASSERT_EQ(ev.candidates.size(), WorldEvents::CANDIDATES.size());
    // Not the building's: the water, what floats by, flocks that take off on their own and the
    // cables strung across the streets.
    auto theirs = [](const std::string& at) {
        // Matched as parts of the node's path, so renaming one of these nodes would bring its
        // pieces back into the check.
        for (const char* not_ours : {"/WaterPlane", "/FloatingJunk/", "/StreetLife/Pigeons", "/UrbanDetails/OverheadCables"})
            if (at.find(not_ours) != std::string::npos) return false;
        return true;
    };
    for (const auto& [key, c] : ev.candidates) {
        SCOPED_TRACE(key);
        // Needed for the riders: it gathers what stands on this roof and makes this key the
        // current one. Loose props are not children of the building and would otherwise be
        // reported as left standing.
        ev.start_collapse(key);
        std::vector<Drawn> drawn;
        for (const Drawn& d : drawn_on(town.main, c))
            if (theirs(where(d.node))) drawn.push_back(d);
        // More than one, so that dressing is covered as well as the building's own mesh.
        EXPECT_GT(drawn.size(), 1u);
        for (const std::string& s : left_standing(ev, key, drawn)) ADD_FAILURE() << s << " did not go down";
        // Clears the state and the riders of this building before the next one is started.
        ev.reset();
    }
}

}  // namespace
}  // namespace game
