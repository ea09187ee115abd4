/*
 * Runs the traps inside a whole run scene, so placing, bag, hooks, map and flood are tested
 * together with the main node. Each test places its own traps at height 13, above the water, and
 * spaces them so that one cannot answer for another. State is read back through the lists, tags,
 * child nodes and recorded events. Exact figures such as 0.3, 0.55 and 0.35 mirror the constants
 * and poses in the code, so a change there must be matched here.
 */
#include "game/threats/traps.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/json.h"
#include "engine/scene/node_3d.h"
#include "game/frame/run_scene_test_util.h"
#include "game/ui/hud.h"
#include "game/ui/map_view.h"
#include "game/scavenge/crafting.h"
#include "game/scavenge/interaction.h"

namespace game {
namespace {

// The scene owns the traps; the pointer is taken after new_run and is good only as long as the
// scene lives.
class TrapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.new_run();
        traps = s.m->traps;
    }
    // Compares addresses without reading the node, so it can be asked about a trap that has been
    // removed.
    bool listed(const engine::Node3D* t) const {
        for (const auto& r : traps->list)
            if (r.get() == t) return true;
        return false;
    }
    bool interactable(const engine::Node3D* t) const {
        for (const auto& r : s.m->interactables)
            if (r.get() == t) return true;
        return false;
    }

    test::RunScene s;
    Traps* traps = nullptr;
};

TEST_F(TrapsTest, OnlyAStepNearTheLineOrOntoTheBoardSpringsATrap) {
    engine::Node3D* wire = traps->place("trap_tripwire", {0, 13, 0}, 0.0);
    // Turned a quarter, this line runs along z at x = 20, which shows that check follows the
    // node's rotation.
    engine::Node3D* turned = traps->place("trap_tripwire", {20, 13, 0}, M_PI / 2);
    engine::Node3D* nails = traps->place("trap_nails", {40, 13, 0}, 0.0);
    traps->place("trap_decoy", {60, 13, 0}, 0.0);
    struct Case {
        const char* what;
        engine::Vector3 at;
        const engine::Node3D* want;
    };
    // Distances sit 0.01 either side of the limits: 0.29 and 0.31 around TRIP_R, 0.54 and 0.56
    // around the board's 0.55. Exactly on a limit, float rounding could decide the result. The
    // point at 1.3 is past the line's end but 0.25 from it, and the one at x = 21 is a full metre
    // off the turned line.
    const Case cases[] = {
        {"beside the middle of the line", {0, 13, 0.29f}, wire},
        {"past its end, inside the reach", {1.3f, 13, 0}, wire},
        {"just out of reach", {0, 13, 0.31f}, nullptr},
        {"0.7 m above it", {0, 13.7f, 0}, nullptr},
        {"along a line turned a quarter", {20, 13, 1.0f}, turned},
        {"across a turned line, off it", {21.0f, 13, 0}, nullptr},
        {"on the nail board's edge", {40.54f, 13, 0}, nails},
        {"just off the board", {40.56f, 13, 0}, nullptr},
        {"on the decoy", {60, 13, 0}, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(traps->check(c.at), c.want) << c.what;
    traps->spring(wire);
    EXPECT_EQ(traps->check({0, 13, 0}), nullptr) << "a sprung trap is not sprung again";
    // One event for each of the four placements; springing sends none of this kind.
    EXPECT_EQ(s.events("trap_set").size(), 4u);
}

TEST_F(TrapsTest, SpringResetSpendAndWhatEachOffers) {
    engine::Node3D* snare = traps->place("trap_snare", {0, 13, 0}, 0.0);
    engine::Node3D* nails = traps->place("trap_nails", {5, 13, 0}, 0.0);
    engine::Node3D* near = traps->place("trap_decoy", {10, 13, 0}, 0.0);
    engine::Node3D* far = traps->place("trap_decoy", {30, 13, 0}, 0.0);
    EXPECT_EQ(traps->_action_for(snare), "PICK UP");
    traps->spring(snare);
    // The test plays the looter's part here, since spring does not set holding itself.
    traps->holding = engine::NodeRef<engine::Node3D>(snare);
    EXPECT_EQ(traps->_action_for(snare), "") << "nothing while it holds the looter";
    traps->holding = {};
    EXPECT_EQ(traps->_action_for(snare), "RESET TRAP");
    EXPECT_EQ(traps->interact("RESET TRAP", snare), "Rope snare set again");
    EXPECT_TRUE(snare->get_meta("armed", false).as_bool());

    // The board leaves the interactables but stays listed, so both are checked.
    traps->spring(nails);
    EXPECT_FALSE(interactable(nails)) << "a sprung board can be neither reset nor picked up";
    EXPECT_TRUE(listed(nails));

    // The near decoy is 2 m away and the far one 18 m. Once the near one is spent the far one is
    // chosen, as decoy_for sets no limit on distance.
    EXPECT_EQ(traps->decoy_for({12, 13, 0}), near);
    traps->spend_decoy(near);
    EXPECT_EQ(traps->decoy_for({12, 13, 0}), far);
    EXPECT_FALSE(interactable(near));
}

TEST_F(TrapsTest, PickingUpPaysTheWholeRecipeBackOrNothing) {
    Survival& bag = *s.m->survival;
    engine::Node3D* wire = traps->place("trap_tripwire", {0, 13, 0}, 0.0);
    bag.bag.clear();
    bag.slots = 3;
    bag.bag = {{"axe", 1, 12}, {"canned", 1, 0}};  // one free slot: the rope fits, the scrap would not
    // A full copy of the slots is compared, so a rope left behind or a changed stack would show,
    // not just a wrong total.
    const std::vector<BagSlot> before = bag.bag;
    EXPECT_EQ(traps->interact("PICK UP", wire), "Your bag is full");
    EXPECT_EQ(bag.bag, before) << "what went in is taken back out";
    EXPECT_TRUE(listed(wire));

    // Four slots are now free. The same trap is picked up, which also proves that the refusal left
    // it usable.
    bag.slots = 6;
    EXPECT_EQ(traps->interact("PICK UP", wire), "Picked up the tin-can tripwire");
    EXPECT_EQ(bag.count("rope"), 1);
    EXPECT_EQ(bag.count("scrap"), 2);
    EXPECT_FALSE(listed(wire));
}

TEST_F(TrapsTest, ATrapSetFromItsRecipeIsOfferedAndUsedThroughTheInteractableChoice) {
    Survival& bag = *s.m->survival;
    bag.add("rope", 1, true);
    bag.add("scrap", 2, true);
    // Goes the way of a crafted trap: the ingredients are spent and the place_trap link set in
    // _enter_tree calls place.
    place_built(*s.m, "trap_tripwire", {0, 13, 0}, 0.0f);
    // Must stop the test on failure, because the next line reads the first entry.
    ASSERT_EQ(traps->list.size(), 1u) << "the built recipe sets the trap";
    engine::Node3D* wire = traps->list[0].get();
    EXPECT_EQ(bag.count("rope"), 0);
    // Fetched by the same kind that place registers, so a mismatch between the two names would
    // fail here.
    const KindHooks* h = kind_hooks("trap");
    ASSERT_TRUE(h && h->offer && h->act);
    // This is the free function over all interactables, not the member of Traps, so the offer
    // passes through the hook.
    EXPECT_EQ(_action_for(*s.m, *wire, *s.m->player), "PICK UP");
    traps->spring(wire);
    EXPECT_EQ(_action_for(*s.m, *wire, *s.m->player), "RESET TRAP");
    EXPECT_EQ(h->act(*s.m, *wire, "RESET TRAP"), "Tin-can tripwire set again");
    EXPECT_TRUE(wire->get_meta("armed", false).as_bool());
}

TEST_F(TrapsTest, SprungTrapsLookSprungAndTheMapAndTheFloodSeeThem) {
    engine::Node3D* wire = traps->place("trap_tripwire", {0, 13, 0}, 0.0);
    engine::Node3D* snare = traps->place("trap_snare", {5, 13, 0}, 0.0);
    // Lies 0.1 under the water level, beyond the 0.05 that remove_flooded allows. Taking the level
    // from the scene keeps this true if its value changes.
    engine::Node3D* low = traps->place("trap_nails", {10, float(s.m->day->level) - 0.1f, 0}, 0.0);
    auto child = [](engine::Node3D* t, const char* name) { return dynamic_cast<engine::Node3D*>(t->find_child(name, true)); };
    // Checked first because the lines below use these children without a null test.
    ASSERT_TRUE(child(wire, "Line") && child(snare, "Loop") && child(low, "Nails"));
    traps->spring(wire);
    traps->spring(snare);
    EXPECT_FALSE(child(wire, "Line")->is_visible());
    EXPECT_NEAR(child(wire, "Cans")->get_position().z, 0.12f, 1e-6f);
    EXPECT_NEAR(child(snare, "Loop")->get_position().y, 0.35f, 1e-6f);
    EXPECT_NEAR(child(snare, "Arm")->get_rotation().x, 0.05f, 1e-6f);
    // Arming again must undo each change of the sprung pose, so the arm's angle and the rope are
    // read once more.
    traps->set_armed(snare, true);
    EXPECT_NEAR(child(snare, "Arm")->get_rotation().x, 0.75f, 1e-6f);
    EXPECT_TRUE(child(snare, "Rope")->is_visible());

    const std::vector<MapTag> tags = traps->map_tags();
    ASSERT_EQ(tags.size(), 3u);
    // Tags follow the order of placing, so the sprung tripwire is first and the set snare second.
    EXPECT_EQ(tags[0].name, "TRIPWIRE");
    EXPECT_FLOAT_EQ(tags[0].col.r, 0.6f) << "grey once sprung";
    EXPECT_FLOAT_EQ(tags[1].col.r, 0.86f) << "amber while set";
    // The map takes x and z; the height of 13 must not appear.
    EXPECT_EQ(tags[1].pos, engine::Vector2(5.0f, 0.0f));

    // Emptied first, so that a message from the flood would be noticed.
    s.m->hud->last_toast.clear();
    register_trap_routines();
    ASSERT_TRUE(Main::has_routine(MainRoutine::RemoveFloodedTraps));
    s.m->_routine(MainRoutine::RemoveFloodedTraps);
    EXPECT_FALSE(listed(low)) << "the water took it";
    EXPECT_TRUE(listed(wire));
    EXPECT_EQ(s.m->hud->last_toast, "") << "without a word";
}

TEST_F(TrapsTest, SaveAndContinueKeepArmedTrapsAndDropSpentOnes) {
    engine::Node3D* wire = traps->place("trap_tripwire", {1, 13, 2}, 0.5);
    traps->place("trap_snare", {3, 13, 2}, 0.0);
    engine::Node3D* nails = traps->place("trap_nails", {5, 13, 2}, 0.0);
    traps->place("trap_decoy", {7, 13, 2}, 0.0);
    traps->spring(wire);
    traps->spring(nails);
    // Sprung traps are saved as well, hence four records; which of them come back is decided in
    // restore.
    engine::Array saved = traps->save_state().as_array();
    ASSERT_EQ(saved.size(), 4u);
    // A record of no known kind and one with damaged fields.
    saved.push_back(engine::parse_json(R"({"id": "trap_laser", "pos": [0, 13, 0]})").value);
    engine::Dictionary damaged;
    damaged.set("id", std::string("trap_snare"));
    damaged.set("pos", std::string("here"));
    damaged.set("yaw", std::string("north"));
    saved.push_back(engine::Variant(damaged));
    // The placements above have already sent events, so only the increase is compared.
    const size_t sent = s.events("trap_set").size();

    traps->restore(engine::Variant(saved));
    s.frame();
    // Six records go in. The sprung board and the unknown kind fall away, leaving four.
    ASSERT_EQ(traps->list.size(), 4u) << "the board is dropped, the unknown kind skipped, the damaged snare kept";
    const engine::Node3D* back = traps->list[0].get();
    EXPECT_EQ(back->get_meta("trap").as_string(), "trap_tripwire");
    // The default is the opposite of what is expected, so a missing tag would fail the test.
    EXPECT_FALSE(back->get_meta("armed", true).as_bool());
    EXPECT_NEAR(back->get_meta("yaw", 0.0).to_float(), 0.5, 1e-9);
    EXPECT_NEAR(back->get_global_position().z, 2.0f, 1e-5f);
    // The damaged snare is last. A position that is text reads as the zero vector, and the trap is
    // still placed.
    EXPECT_EQ(traps->list[3].get()->get_global_position(), engine::Vector3(0.0f));
    // Five and not four: the nail board is placed, and its event sent, before restore removes it.
    // The unknown kind never reaches place.
    EXPECT_EQ(s.events("trap_set").size(), sent + 5) << "every placed record sends its event";

    traps->reset();
    EXPECT_TRUE(traps->list.empty());
}

}  // namespace
}  // namespace game
