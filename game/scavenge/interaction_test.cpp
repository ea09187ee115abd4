/*
 * Checks registration, the label of each kind, and the choice between several nodes. The label
 * tests call _action_for directly, where distance plays no part; the choice tests place nodes at
 * set distances from the chest and go through best_interaction and its grid. Hooks live in a table
 * shared by the whole process, so tests that register some clear them again at the end.
 */
#include "game/scavenge/interaction.h"

#include <gtest/gtest.h>

#include "game/frame/run_records.h"
#include "game/scavenge/scavenge_test_scene.h"

namespace game {
namespace {

using test::dict;
using test::ScavengeScene;

// Registering a node again keeps its identity and merges its tags, which lets a crate turn into
// debris without losing its "prop".
TEST(Registry, UidsCountFromOneAndAReRegistrationKeepsItsUid) {
    ScavengeScene s;
    engine::Node3D* a = s.add("scavenge", {0, 0, 5}, dict({{"prop", "wooden_crate_01"}}));
    engine::Node3D* b = s.add("stash", {0, 0, 6});
    EXPECT_EQ(a->get_meta("uid").as_int(), 1);
    EXPECT_EQ(b->get_meta("uid").as_int(), 2);
    // Floated off the roof: registered again as debris, same uid, its own tags kept unless given.
    _register(s.m, a, "debris", dict({{"range", 1.7}}));
    EXPECT_EQ(a->get_meta("uid").as_int(), 1);
    EXPECT_EQ(a->get_meta("kind").as_string(""), "debris");
    EXPECT_EQ(a->get_meta("prop").as_string(""), "wooden_crate_01");
    // Two nodes but three entries: registering again appends, so the first node is listed twice.
    // That doesn't alter a choice, since its second entry only ties with its first.
    EXPECT_EQ(s.m.interactables.size(), 3u);
}

// What each kind offers in each state, with the bag and tags that decide it.
TEST(ActionFor, EachKindByStateBagAndTags) {
    // One row of the table: the state, the node's tags and the bag go in, and `want` is the label
    // expected, "" for none. `what` names the row when it fails.
    struct Case {
        const char* what;
        const char* kind;
        int state;
        engine::Dictionary tags;
        std::vector<std::pair<const char*, int>> bag;
        const char* want;
    };
    const int L = Player::LAND, W = Player::WADE, S = Player::SWIM, D = Player::DIVE, R = Player::RAFT;
    // Many rows differ from a neighbour in one condition, so a failure points at a single rule.
    // The pit with fish also holds a plank and little fuel, which pins COOK before ADD PLANK. Fuel
    // at exactly 40 % offers nothing because the test is strictly below. The lean-to and the
    // bridge have no rule and fall through to "", and the looter gets "" because no hook is
    // registered for it.
    const Case cases[] = {
        {"loot on land", "loot", L, {}, {}, "GRAB"},
        {"debris from land", "debris", L, {}, {}, ""},
        {"debris swimming", "debris", S, {}, {}, "GRAB"},
        {"debris wading", "debris", W, {}, {}, "GRAB"},
        {"debris rafting", "debris", R, {}, {}, "GRAB"},
        {"debris diving", "debris", D, {}, {}, ""},
        {"crate", "scavenge", L, dict({{"prop", "wooden_crate_01"}}), {}, "SEARCH"},
        {"searched crate", "scavenge", L, dict({{"searched", true}}), {}, ""},
        {"roof crate diving", "scavenge", D, {}, {}, ""},
        {"shelf diving", "scavenge", D, dict({{"dive_ok", true}}), {}, "SEARCH"},
        {"picnic table, no axe", "scavenge", L, dict({{"prop", "wooden_picnic_table"}}), {}, ""},
        {"picnic table, axe", "scavenge", L, dict({{"prop", "wooden_picnic_table"}}), {{"axe", 1}}, "CHOP"},
        {"furniture, no axe", "furniture", L, {}, {}, ""},
        {"furniture, axe", "furniture", L, {}, {{"axe", 1}}, "CHOP"},
        {"cold pit", "firepit", L, dict({{"lit", false}}), {}, "LIGHT FIRE"},
        {"cold pit wading", "firepit", W, dict({{"lit", false}}), {}, ""},
        {"lit pit, floodwater", "firepit", L, dict({{"lit", true}, {"fuel", 50.0}}), {{"pot_flood", 1}, {"raw_fish", 1}}, "BOIL WATER"},
        {"lit pit, fish", "firepit", L, dict({{"lit", true}, {"fuel", 50.0}}), {{"raw_fish", 1}, {"plank", 1}}, "COOK"},
        {"lit pit low, plank", "firepit", L, dict({{"lit", true}, {"fuel", 119.0}}), {{"plank", 1}}, "ADD PLANK"},
        {"lit pit at 40%", "firepit", L, dict({{"lit", true}, {"fuel", 0.4 * FIRE_FUEL}}), {{"plank", 1}}, ""},
        {"lit pit low, no plank", "firepit", L, dict({{"lit", true}, {"fuel", 10.0}}), {}, ""},
        {"collector with water", "boiler", L, dict({{"stock", int64_t(2)}}), {}, "COLLECT WATER"},
        {"empty collector", "boiler", L, dict({{"stock", int64_t(0)}}), {}, ""},
        {"collector swimming", "boiler", S, dict({{"stock", int64_t(2)}}), {}, ""},
        {"stash", "stash", L, {}, {}, "STASH"},
        {"stash wading", "stash", W, {}, {}, ""},
        {"rope", "rope", L, {}, {}, "CLIMB ROPE"},
        {"rope swimming", "rope", S, {}, {}, ""},
        {"lean-to", "lean_to", L, {}, {}, ""},
        {"bridge", "bridge", L, {}, {}, ""},
        {"looter without its part", "looter", L, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each row, so no bag or node carries over.
        ScavengeScene s;
        s.player.state = c.state;
        for (const auto& [id, n] : c.bag) s.survival.add(id, n, true);
        engine::Node3D* node = s.add(c.kind, {0, 0, 1}, c.tags);
        EXPECT_EQ(_action_for(s.m, *node, s.player), c.want);
    }
}

TEST(ActionFor, KindsOfOtherPartsAskTheirHooksOnlyInTheirStates) {
    ScavengeScene s;
    // Counts the calls of both hooks, to show that a kind in the wrong state is turned down before
    // its hook is asked.
    int asked = 0;
    register_kind_hooks("generator", {[&](Main&, engine::Node3D&, const Player&) { return ++asked, std::string("SWITCH OFF"); }, {}});
    register_kind_hooks("landmark", {[&](Main&, engine::Node3D&, const Player&) { return ++asked, std::string("SEARCH"); }, {}});
    engine::Node3D* gen = s.add("generator", {0, 0, 1});
    engine::Node3D* mark = s.add("landmark", {0, 0, 2});
    EXPECT_EQ(_action_for(s.m, *gen, s.player), "SWITCH OFF");
    s.player.state = Player::SWIM;
    EXPECT_EQ(_action_for(s.m, *gen, s.player), "");
    EXPECT_EQ(_action_for(s.m, *mark, s.player), "SEARCH");  // in any state
    // One call for the generator on land and one for the landmark. The swimming generator never
    // reached its hook.
    EXPECT_EQ(asked, 2);
    // The hooks hold a reference to the local `asked`, and the table outlives this test, so they
    // must go before it returns.
    clear_kind_hooks();
}

TEST(BestInteraction, NearestWithOffsetsForSwitchOffAndAddPlank) {
    register_kind_hooks("generator", {[](Main&, engine::Node3D&, const Player&) { return std::string("SWITCH OFF"); }, {}});
    {
        // A lit pit offering only ADD PLANK at 1 m loses to a crate at 3 m (1 + 2.5 > 3).
        ScavengeScene s;
        s.survival.add("plank", 1, true);
        // Lit, low on fuel and with a plank in the bag, the pit counts as 3.5 m away against the
        // crate's 3 m.
        s.add_at_chest("firepit", 1.0f, dict({{"lit", true}, {"fuel", 20.0}, {"range", 2.0}}));
        // The wider range is needed: at the default reach of 1.6 m the crate would be dropped and
        // the pit would win.
        engine::Node3D* crate = s.add_at_chest("scavenge", -3.0f, dict({{"range", 3.5}}));
        const InteractionChoice c = best_interaction(s.m, s.player);
        EXPECT_EQ(c.action, "SEARCH");
        EXPECT_EQ(c.node.get(), crate);
    }
    {
        // A generator at 2 m beats a crate at 1 m (2 - 1.2 < 1).
        ScavengeScene s;
        s.add_at_chest("scavenge", 1.0f);
        // Counts as 0.8 m. Its range is raised to 2 m because the offset does not extend the
        // reach.
        engine::Node3D* gen = s.add_at_chest("generator", -2.0f, dict({{"range", 2.0}}));
        const InteractionChoice c = best_interaction(s.m, s.player);
        EXPECT_EQ(c.action, "SWITCH OFF");
        EXPECT_EQ(c.node.get(), gen);
    }
    clear_kind_hooks();
}

TEST(BestInteraction, ATieKeepsTheNodeMetFirstAndNothingForTheDead) {
    ScavengeScene s;
    // Lowered by the default aim height of 0.3 m, so a node placed here is aimed at level with the
    // chest and the flat offsets below are its full distance.
    const engine::Vector3 aim = s.player.chest_pos() - engine::Vector3(0.0f, 0.3f, 0.0f);
    // Both 1 m away in the survivor's own cell: the one listed first.
    engine::Node3D* first = s.add("scavenge", aim + engine::Vector3(0.6f, 0.0f, 0.8f));
    s.add("scavenge", aim + engine::Vector3(0.8f, 0.0f, 0.6f));
    EXPECT_EQ(best_interaction(s.m, s.player).node.get(), first);
    // One just as far in the cell before (dz = -1) is met earlier, though listed later.
    engine::Node3D* earlier = s.add("scavenge", aim + engine::Vector3(0.0f, 0.0f, -1.0f));
    // The added node changed the list's length, so this call rebuilds the grid and finds it at
    // once.
    EXPECT_EQ(best_interaction(s.m, s.player).node.get(), earlier);
    s.survival.dead = true;
    EXPECT_TRUE(best_interaction(s.m, s.player).empty());
}

TEST(BestInteraction, HiddenOutOfReachOrReachZeroIsNeverOffered) {
    ScavengeScene s;
    // At 0.5 m it is nearer than the crate that wins at the end, so it would be chosen if
    // visibility were ignored.
    engine::Node3D* hidden = s.add_at_chest("scavenge", 0.5f);
    hidden->set_visible(false);
    // A lean-to has no label in any state, so it is not offered even right at the chest.
    s.add_at_chest("lean_to", 0.0f, dict({{"range", 0.0}}));
    s.add_at_chest("scavenge", 1.7f);  // beyond the default reach of 1.6 m
    EXPECT_TRUE(best_interaction(s.m, s.player).empty());
    engine::Node3D* near = s.add_at_chest("scavenge", 1.5f);
    EXPECT_EQ(best_interaction(s.m, s.player).node.get(), near);  // the list grew: the grid is rebuilt
}

TEST(BestInteraction, RaftingMeasuresOnTheWaterAndSkipsDeepLootAndHighPoints) {
    ScavengeScene s;
    s.player.state = Player::RAFT;
    s.at({0.0f, 3.0f, 0.0f});  // on the water at 3 m
    const engine::Vector3 chest = s.player.chest_pos();
    // 1.3 m below the water: not offered; a crate 1.8 m away on the ground plane but 2 m lower is
    // within the raft's reach (1.6 + 0.6) measured flat; one more than 0.5 m above the chest is not.
    s.add("loot", {0.0f, 3.0f - 1.3f, 0.5f}, dict({{"hy", 0.2}}));
    // With "hy" 0 the aim point is the node itself, 0.6 m above the chest and so just over the 0.5
    // m limit.
    engine::Node3D* high = s.add("debris", {0.0f, chest.y + 0.6f, -0.3f}, dict({{"hy", 0.0}}));
    EXPECT_TRUE(best_interaction(s.m, s.player).empty());
    // Flat it is 1.8 m away, inside 2.2 m; measured in full it would be sqrt(1.8² + 2²), about 2.7
    // m, and out of reach.
    engine::Node3D* low = s.add("debris", {1.8f, chest.y - 2.0f, 0.0f}, dict({{"hy", 0.0}}));
    EXPECT_EQ(best_interaction(s.m, s.player).node.get(), low);
    // Now 0.4 m above the chest, it passes the limit and wins at 0.3 m flat against 1.8 m.
    high->set_position({0.0f, chest.y + 0.4f, -0.3f});
    // Makes the grid look old, so the next call rebuilds it; moving a node doesn't change the
    // list's length.
    s.m._igrid_ms = -100000.0;
    EXPECT_EQ(best_interaction(s.m, s.player).node.get(), high);
}

TEST(BestInteraction, NodesFarApartOnlyMeetInTheirNineCells) {
    ScavengeScene s;
    s.at({100.0f, 0.0f, 100.0f});
    // About 141 m away, well inside its range of 500 m. The survivor stands in cell 12 on both
    // axes and the node in cell 0, so the search never meets it.
    s.add("scavenge", {0.0f, 1.1f, 0.0f}, dict({{"range", 500.0}}));  // in reach, but 12 cells away
    EXPECT_TRUE(best_interaction(s.m, s.player).empty());
    // The grid was built with the node listed, so the empty answer comes from the cell lookup and
    // not from an empty list.
    EXPECT_EQ(s.m._igrid_n, 1);
}

}  // namespace
}  // namespace game
