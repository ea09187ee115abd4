/*
 * Checks the survivor and boon rules at two levels. The first test calls run_mods_for directly and
 * compares plain numbers; the others use the RunBoons fixture, which starts a new run in a whole
 * scene for each test. Those tests set the clock, the offer or the meta data by hand, then advance
 * a frame or call a method of Main, and read the outcome from the player, survival, threats and
 * hud. The expected values rely on a new run starting as the rider, with 18 slots and a land
 * factor of 1.1.
 */
#include "game/frame/run_mods.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/frame/run_scene_test_util.h"
#include "game/threats/landmarks.h"
#include "game/threats/threats.h"

namespace game {
namespace {

using test::RunScene;

TEST(RunMods, SurvivorTraitsAndBoons) {
    struct Case {
        const char* survivor;
        std::vector<std::string> boons;
        int slots;
        double land, swim, breath, drain, heal;
    };
    // Each row is worked out by hand from trait and boon: the lifeguard's drain is 0.7 * 0.6 =
    // 0.42, and the nurse's healing is 1.5 * 1.5 = 2.25. A change to a trait or a boon factor has
    // to be carried over here.
    const Case cases[] = {
        {"rider", {}, 18, 1.1, 1.0, 45.0, 1.0, 1.0},
        {"rider", {"fleet_foot"}, 18, 1.265, 1.0, 45.0, 1.0, 1.0},
        {"rider", {"packrat"}, 22, 1.1, 1.0, 45.0, 1.0, 1.0},
        {"rider", {"deep_lungs"}, 18, 1.1, 1.0, 63.0, 1.0, 1.0},
        {"lifeguard", {}, 16, 1.0, 1.15, 67.5, 0.7, 1.0},
        {"lifeguard", {"deep_lungs", "strong_stroke"}, 16, 1.0, 1.15, 94.5, 0.42, 1.0},
        {"nurse", {"field_medic"}, 16, 1.0, 1.0, 45.0, 1.0, 2.25},
    };
    for (const Case& c : cases) {
        const RunMods m = run_mods_for(*Meta::find_survivor(c.survivor), c.boons);
        // Names the failing row by survivor and number of boons. The three rider rows with one
        // boon all read "rider +1", so the values have to tell them apart.
        SCOPED_TRACE(c.survivor + std::string(" +") + std::to_string(c.boons.size()));
        EXPECT_EQ(m.slots, c.slots);
        EXPECT_NEAR(m.land_mult, c.land, 1e-9);
        EXPECT_NEAR(m.swim_mult, c.swim, 1e-9);
        EXPECT_NEAR(m.breath_max, c.breath, 1e-9);
        EXPECT_NEAR(m.swim_drain_mult, c.drain, 1e-9);
        EXPECT_NEAR(m.heal_mult, c.heal, 1e-9);
    }
    // The boons that only set a field.
    const SurvivorDef& rider = *Meta::find_survivor("rider");
    const RunMods none = run_mods_for(rider, {});
    // These seven boons each change a different field, so one call can test them all without one
    // hiding another.
    const RunMods all = run_mods_for(rider, {"carpenter", "thick_skin", "slow_burn", "iron_gut", "brawler", "tinkerer",
                                             "warm_blood"});
    EXPECT_EQ(none.bridge_cost, 2);
    EXPECT_EQ(all.bridge_cost, 1);
    // Exact comparison works because these fields are set straight from literals, with no
    // arithmetic that could round.
    EXPECT_EQ(std::pair(none.dmg_mult, all.dmg_mult), std::pair(1.0, 0.75));
    EXPECT_EQ(std::pair(none.need_mult, all.need_mult), std::pair(1.0, 0.75));
    EXPECT_EQ(std::pair(none.iron_gut, all.iron_gut), std::pair(false, true));
    EXPECT_EQ(std::pair(none.hit_mult, all.hit_mult), std::pair(1.0, 1.5));
    EXPECT_EQ(std::pair(none.wear_chance, all.wear_chance), std::pair(1.0, 0.5));
    EXPECT_EQ(std::pair(none.cold_mult, all.cold_mult), std::pair(1.0, 0.6));
}

class RunBoons : public ::testing::Test {
protected:
    void SetUp() override { s.new_run(); }
    // Puts the clock at a day and fraction of the day.
    void at(int day, double fraction) { s.m->day->set_day(day, fraction); }
    RunScene s;
};

TEST_F(RunBoons, ASurvivorChosenMidRunWaitsForTheNextRun) {
    Main& m = *s.m;
    m.meta.unlocked.push_back("lifeguard");
    ASSERT_TRUE(m.meta.select("lifeguard"));
    // The offer is filled in by hand, since take_boon ignores an id that isn't in it.
    m.boon_choices = {"packrat"};
    m.take_boon("packrat");
    // 16 base + 2 for the rider + 4 for packrat. Had the newly selected lifeguard been used, it
    // would be 20.
    EXPECT_EQ(m.survival->slots, 22);
    EXPECT_NEAR(m.player->land_mult, 1.1, 1e-6);
    EXPECT_NEAR(m.player->breath_max, 45.0, 1e-6);
    m.restart_run();  // the next run is the lifeguard's
    EXPECT_EQ(m.run_survivor, "lifeguard");
    EXPECT_NEAR(m.player->breath_max, 67.5, 1e-6);
    // Back to the base 16, so the restart dropped packrat along with the rider.
    EXPECT_EQ(m.survival->slots, 16);
}

TEST_F(RunBoons, TakingABoonAppliesItAndOnlyOffersCount) {
    Main& m = *s.m;
    m.boon_choices = {"carpenter", "deep_lungs", "brawler"};
    m.take_boon("woodsman");  // not on offer
    EXPECT_TRUE(m.run_boons.empty());
    EXPECT_EQ(m.boon_choices.size(), 3u);

    m.take_boon("carpenter");
    EXPECT_EQ(m.run_boons, std::vector<std::string>{"carpenter"});
    EXPECT_TRUE(m.boon_choices.empty());
    EXPECT_EQ(m.bridge_cost, 1);
    EXPECT_EQ(s.events("boon_picked").back().get("boon").as_string(), "carpenter");
    // rfind with position 0 matches only at the start, so this checks that the toast begins with
    // the boon's name.
    EXPECT_EQ(m.hud->last_toast.rfind("Carpenter", 0), 0u) << m.hud->last_toast;

    // deep_lungs fills the breath on a roof, not while diving.
    m.player->breath = 10.0;
    m.player->state = Player::DIVE;
    m.boon_choices = {"deep_lungs"};
    m.take_boon("deep_lungs");
    EXPECT_NEAR(m.player->breath_max, 63.0, 1e-5);
    EXPECT_DOUBLE_EQ(m.player->breath, 10.0);
    // The restart drops the boon taken above, so the land case starts from the usual 45 s maximum
    // and again from 10 s of breath.
    m.restart_run();
    m.player->breath = 10.0;
    m.player->state = Player::LAND;
    m.boon_choices = {"deep_lungs"};
    m.take_boon("deep_lungs");
    EXPECT_DOUBLE_EQ(m.player->breath, 63.0);

    m.boon_choices = {"brawler"};
    m.take_boon("brawler");
    EXPECT_DOUBLE_EQ(m.threats->hit_mult, 1.5);
}

TEST_F(RunBoons, OneSetANightOnDaysOneToSix) {
    Main& m = *s.m;
    at(1, 0.79);
    s.frame();
    EXPECT_TRUE(m.boon_choices.empty());  // before 80% of the day
    at(1, 0.8);
    s.frame();
    ASSERT_EQ(m.boon_choices.size(), 3u);
    EXPECT_EQ(m.boon_day, 1);
    const auto first = m.boon_choices;
    m.take_boon(first[0]);
    at(1, 0.9);
    s.frame();
    // The choices are empty because one was taken, so here only boon_day holds back a new set.
    EXPECT_TRUE(m.boon_choices.empty());  // the same day never gets a second set

    // boon_day is still 1, so the last-day check alone has to refuse this one.
    at(7, 0.9);
    s.frame();
    EXPECT_TRUE(m.boon_choices.empty());  // none on the last day

    // On day 2 an offer is due. Each blocker is switched on by itself and then off again, and the
    // closing frame with none of them gets its set, which shows that nothing else was holding it
    // back.
    at(2, 0.85);
    m.day->surging = true;
    s.frame();
    EXPECT_TRUE(m.boon_choices.empty());  // none during a surge
    m.day->surging = false;

    // _check_boon_offer doesn't look at auto_restart or revive_offer, so this case and the next
    // test the frame code that leads to it.
    m.auto_restart = true;
    s.frame();
    EXPECT_TRUE(m.boon_choices.empty());  // none in testing mode
    m.auto_restart = false;

    m.revive_offer = "STARVED";
    s.frame();
    EXPECT_TRUE(m.boon_choices.empty());  // none while a revive is on offer
    m.revive_offer.clear();

    s.frame();
    EXPECT_EQ(m.boon_choices.size(), 3u);
    EXPECT_EQ(m.boon_day, 2);
}

TEST_F(RunBoons, LateDaysLeaveOutTheEarlyGameBoons) {
    Main& m = *s.m;
    // The roll is random and one set of three could miss an excluded boon by luck, hence thirty
    // rolls.
    for (int i = 0; i < 30; ++i) {
        at(5, 0.85);
        // Resetting boon_day and the choices makes the offer due again on the same day in each
        // pass.
        m.boon_day = 0;
        m.boon_choices.clear();
        s.frame();
        for (const std::string& id : m.boon_choices) {
            EXPECT_TRUE(id != "carpenter" && id != "woodsman" && id != "brawler" && id != "scavenger") << id;
        }
    }
}

TEST_F(RunBoons, TheJournalNotesARecipeOnlyTheFirstTimeEver) {
    Main& m = *s.m;
    EXPECT_EQ(m._journal("campfire"), "  \u00b7  new in your journal");
    EXPECT_EQ(m._journal("campfire"), "");
    EXPECT_EQ(m.run_new_recipes, std::vector<std::string>{"campfire"});
}

TEST_F(RunBoons, EveryLandmarkFoundBurnsTheFlareGold) {
    Main& m = *s.m;
    m.meta.landmarks = {"henge", "moai", "liberty", "tower"};  // every landmark found in earlier runs
    m.restart_run();
    EXPECT_TRUE(m.threats->gold_flare);
    // The gold is worked out anew each time and not latched, so fewer landmarks turn it off again.
    m.meta.landmarks = {"henge"};  // a reset meta save with fewer
    m._apply_run_mods();
    EXPECT_FALSE(m.threats->gold_flare);
}

}  // namespace
}  // namespace game
