/*
 * Builds a small invented town on a real run and checks what the rescue plan makes of it: which
 * roofs become towers, how crates and uids are shared out, when the igniter soaks and dries, which
 * step comes next and what a save keeps. Most cases start with build(), which puts the roofs in
 * Main and runs the plan's set-up in order, then read the plan, the bag, the threats and the HUD.
 * Time passes only through direct calls to _process, so durations are counted in steps of 0.1 s.
 */
#include <gtest/gtest.h>

#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/crafting.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/threats.h"

namespace game {
namespace {

using test::RunScene;

// x and z are the rectangle's low corner, not its centre: a 20 by 20 roof at (59, -10) is centred
// on (69, 0).
NearRoof roof(float x, float z, float w, float d, float h, bool helipad = false, bool hero = false, const char* btype = "") {
    NearRoof n;
    n.rect = {x, z, w, d};
    n.h = h;
    n.helipad = helipad;
    n.hero = hero;
    n.btype = btype;
    return n;
}

class RescuePlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.new_run();
        m = s.m;
        plan = m->plan;
        ASSERT_NE(plan, nullptr);
    }
    // The town's roofs, then the plan built over them as the world build does.
    void build(std::vector<NearRoof> roofs) {
        // The roofs must be in Main before setup_towers runs, and reset() comes last because it
        // picks among the towers and crates the two set-up calls made. Some tests build twice, so
        // the spot lists are emptied first; otherwise their size checks could count crates of the
        // earlier town.
        m->near_roofs = std::move(roofs);
        plan->radio_spots.clear();
        plan->igniter_spots.clear();
        plan->setup_towers(m);
        plan->setup_spots();
        plan->reset();
    }
    // Seven ordinary roofs for crates (13 to 19 m high, within 75 m), then the towers.
    static std::vector<NearRoof> town() {
        std::vector<NearRoof> r;
        // Gives x from -60 to 36 in steps of 16 and heights from 13 to 19, all under TOWER_MIN_H
        // (20), so none of these can take a tower's place from the three roofs below.
        for (int i = 0; i < 7; ++i) r.push_back(roof(-60.0f + 16.0f * float(i), 30.0f, 12.0f, 12.0f, 13.0f + float(i)));
        r.push_back(roof(59.0f, -10.0f, 20.0f, 20.0f, 30.05f, true));  // the landing-pad roof
        r.push_back(roof(-40.0f, -40.0f, 14.0f, 14.0f, 24.0f));
        r.push_back(roof(10.0f, -60.0f, 14.0f, 14.0f, 27.0f));
        return r;
    }
    // Counts the crates whose first "give" entry names the id. The meta is a list of entries, each
    // itself a list with the id first; a crate with no list counts as not giving.
    int givers(const std::vector<engine::NodeRef<engine::Node3D>>& crates, const std::string& id) const {
        int n = 0;
        for (const auto& c : crates) {
            const engine::Array give = c->get_meta("give", engine::Array{}).as_array();
            if (!give.empty() && give[0].as_array()[0].as_string() == id) ++n;
        }
        return n;
    }
    RunScene s;
    Main* m = nullptr;
    RescuePlan* plan = nullptr;
};

TEST_F(RescuePlanTest, TowersAreTheHelipadThenTheTallestWithinEightyMetresLeavingSpecialRoofsOut) {
    // Beyond the three winners, the 40 m roof is a hero, the 45 m one a pharmacy, the 60 m one is
    // centred 105 m out and the 19.9 m one is just under the minimum. The 21 m roof is tall enough
    // but comes fourth, so it is the one is_tower must refuse below.
    build({roof(59.0f, -10.0f, 20.0f, 20.0f, 30.05f, true), roof(-11.0f, -9.0f, 22.0f, 18.0f, 40.0f, false, true),
           roof(0.0f, 20.0f, 10.0f, 10.0f, 45.0f, false, false, "pharmacy"), roof(-25.0f, 30.0f, 10.0f, 10.0f, 50.0f),
           roof(100.0f, 0.0f, 10.0f, 10.0f, 60.0f), roof(-40.0f, -40.0f, 14.0f, 14.0f, 24.0f),
           roof(10.0f, -60.0f, 14.0f, 14.0f, 27.0f), roof(30.0f, 30.0f, 10.0f, 10.0f, 21.0f),
           roof(40.0f, 0.0f, 10.0f, 10.0f, 19.9f)});
    ASSERT_EQ(plan->towers.size(), 3u);
    EXPECT_TRUE(plan->towers[0].helipad);
    EXPECT_FLOAT_EQ(plan->towers[1].h, 27.0f);
    EXPECT_FLOAT_EQ(plan->towers[2].h, 24.0f);
    EXPECT_EQ(plan->towers[0].name, "the Harbour Tower");
    EXPECT_EQ(plan->towers[2].name, "Corwen House");
    EXPECT_EQ(plan->pads.size(), 3u);
    // Corner plus half the size gives x 59 + 10 = 69 and z -10 + 10 = 0; the pad lies 0.12 above
    // the roof, 30.05 + 0.12 = 30.17.
    EXPECT_EQ(plan->towers[0].center, engine::Vector3(69.0f, 30.17f, 0.0f));
    EXPECT_TRUE(RescuePlan::is_tower(*m, {10.0f, -60.0f, 14.0f, 14.0f}));
    EXPECT_FALSE(RescuePlan::is_tower(*m, {30.0f, 30.0f, 10.0f, 10.0f}));
}

TEST_F(RescuePlanTest, EachRunHasOneLandingZoneOneLiveRadioCrateAndOneLiveIgniterCrate) {
    build(town());
    EXPECT_EQ(plan->radio_spots.size(), 3u);
    EXPECT_EQ(plan->igniter_spots.size(), 3u);
    // The draw is random, so one reset proves little; repeating it also shows that the previous
    // run's live crates are turned back into filler.
    for (int run = 0; run < 20; ++run) {
        plan->reset();
        const TowerRecord t = plan->lz();
        const LandingZone& z = m->threats->lz;
        EXPECT_FALSE(z.empty());
        EXPECT_EQ(z.x, t.rect.x);
        EXPECT_EQ(z.h, t.h);
        EXPECT_EQ(givers(plan->radio_spots, "radio_set"), 1);
        EXPECT_EQ(givers(plan->igniter_spots, "igniter"), 1);
        int shown = 0;
        for (const auto* list : {&plan->radio_spots, &plan->igniter_spots})
            for (const auto& c : *list) shown += dynamic_cast<engine::Node3D*>(c->find_child("Part", false))->is_visible() ? 1 : 0;
        // One visible part in each list: the radio's and the igniter's. Filler crates must keep
        // theirs hidden, or players could see a part that isn't there to take.
        EXPECT_EQ(shown, 2);
    }
}

TEST_F(RescuePlanTest, TheCratesTakeAFixedBlockOfUidsHoweverManyArePlaced) {
    const int64_t before = m->_next_uid;
    build(town());
    // Seven roofs could hold a crate, yet the counter moves by six, the cap. The second town
    // places five and must still move it by six.
    EXPECT_EQ(m->_next_uid, before + RescuePlan::CRATES);
    std::vector<NearRoof> fewer = town();
    fewer.erase(fewer.begin() + 2, fewer.begin() + 4);  // five ordinary roofs: five crates
    const int64_t again = m->_next_uid;
    build(fewer);
    EXPECT_EQ(plan->radio_spots.size() + plan->igniter_spots.size(), 5u);
    EXPECT_EQ(m->_next_uid, again + RescuePlan::CRATES);  // what is registered next keeps its uid
}

TEST_F(RescuePlanTest, SwimmingSoaksTheIgniterAndOnlyALitFireDriesIt) {
    build(town());
    Survival& bag = *m->survival;
    struct Case {
        int state;
        bool dry_bag;
        bool soaks;
    } cases[] = {{Player::SWIM, false, true}, {Player::DIVE, false, true}, {Player::WADE, false, false},
                 {Player::RAFT, false, false}, {Player::SWIM, true, false}};
    for (const Case& c : cases) {
        bag.bag.clear();
        bag.add("igniter", 1);
        if (c.dry_bag) bag.add("dry_bag", 1);
        m->player->state = c.state;
        // A single short step is enough, so soaking has no delay, unlike drying.
        plan->_process(0.1);
        EXPECT_EQ(bag.count("igniter_wet"), c.soaks ? 1 : 0) << c.state << " " << c.dry_bag;
    }

    m->player->state = Player::LAND;
    bag.bag.clear();
    bag.add("igniter_wet", 1);
    auto fire = std::make_unique<engine::Node3D>("Fire");
    engine::Node3D* pit = m->add_child(std::move(fire));
    // 2 m away is inside WARM_REACH (3.5 m). Moving the pit 5 m further makes it 7 m, well
    // outside.
    pit->set_global_position(m->player->get_global_position() + engine::Vector3(2.0f, 0.0f, 0.0f));
    pit->set_meta("lit", true);
    m->structures.emplace_back(pit);
    for (int i = 0; i < 100; ++i) plan->_process(0.1);  // 10 s by the fire
    pit->set_global_position(pit->get_global_position() + engine::Vector3(5.0f, 0.0f, 0.0f));
    plan->_process(0.1);  // stepped away: the count starts again
    pit->set_global_position(pit->get_global_position() - engine::Vector3(5.0f, 0.0f, 0.0f));
    // These 11 s fall short of DRY_TIME (12 s). Had the first 10 s been kept, the total would be
    // 21 s and the igniter already dry, so still being wet proves the count restarted.
    for (int i = 0; i < 110; ++i) plan->_process(0.1);
    EXPECT_EQ(bag.count("igniter_wet"), 1);
    // Brings the unbroken count to 12.5 s. The margin over 12 keeps rounding in the repeated 0.1
    // steps from deciding the result.
    for (int i = 0; i < 15; ++i) plan->_process(0.1);
    EXPECT_EQ(bag.count("igniter_wet"), 0);
    EXPECT_EQ(bag.count("igniter"), 1);
    EXPECT_EQ(m->hud->last_toast, "The igniter has dried out by the fire: +1 Dry igniter");
}

TEST_F(RescuePlanTest, TheNextStepFollowsWhatTheBagHoldsAndTheRadio) {
    build(town());
    Survival& bag = *m->survival;
    bag.bag.clear();
    EXPECT_EQ(plan->next_step().title, "Find a broken radio");
    bag.add("flare", 1);
    EXPECT_EQ(plan->next_step().title, "Find a broken radio");  // a flare alone
    bag.bag.clear();
    bag.add("radio_set", 1);
    bag.add("battery", 1);
    bag.add("scrap", 1);
    craft(*m, "radio");  // crafting the radio brings the coastguard's message
    EXPECT_TRUE(plan->radio_on);
    EXPECT_EQ(m->hud->last_banner, "THE RADIO CRACKLES INTO LIFE");
    EXPECT_NE(m->hud->last_banner_line.find(plan->lz().name), std::string::npos);
    EXPECT_EQ(plan->next_step().title, "Find flare cartridges");
    // Emptying the bag also shows that the radio step rests on radio_on and not on an item still
    // being carried.
    bag.bag.clear();
    bag.add("flare", 1);
    const PlanStep last = plan->next_step();
    EXPECT_EQ(last.title, "Reach the landing zone by day 7");
    EXPECT_NE(last.how.find(plan->lz().name), std::string::npos);
    m->threats->won = true;
    EXPECT_TRUE(plan->next_step().done);
    EXPECT_EQ(plan->steps().size(), 8u);
}

TEST_F(RescuePlanTest, SaveAndRestoreKeepTheLandingZoneTheRadioAndTheLiveCrates) {
    build(town());
    // Set by hand so the expected values are known; the reset() below may draw others, and restore
    // must bring these back.
    plan->lz_i = 2;
    plan->radio_on = true;
    plan->restore(plan->save_state());  // round trip over the current crates
    const engine::Dictionary saved = plan->save_state().as_dictionary();
    plan->reset();
    plan->restore(saved);
    EXPECT_EQ(plan->lz_i, 2);
    EXPECT_TRUE(plan->radio_on);
    EXPECT_EQ(m->threats->lz.x, plan->towers[2].rect.x);
    EXPECT_EQ(plan->save_state().as_dictionary().get("live_r"), saved.get("live_r"));
    EXPECT_EQ(plan->save_state().as_dictionary().get("live_i"), saved.get("live_i"));

    // A save from a launch with more crates: the live index is past this launch's two igniter
    // crates, and one of them is made live again.
    std::vector<NearRoof> fewer = town();
    fewer.erase(fewer.begin() + 3, fewer.begin() + 5);
    build(fewer);
    ASSERT_EQ(plan->igniter_spots.size(), 2u);
    engine::Dictionary late = saved;
    // With two igniter crates the valid indices are 0 and 1, so 2 is the first one past the end.
    // Landing zone 9 is likewise past the three towers and must come back as 2.
    late.set("live_i", int64_t(2));
    late.set("lz", int64_t(9));
    plan->restore(late);
    EXPECT_EQ(givers(plan->igniter_spots, "igniter"), 1);
    EXPECT_EQ(plan->lz_i, 2);  // clamped to the towers
}

}  // namespace
}  // namespace game
