/*
 * Plays runs to their end in a whole scene and checks what the main node, the HUD, the meta record
 * and the logged events hold afterwards. The fixture gives each test a live run; a test moves the
 * clock to a day, kills the survivor or calls the main node's own handlers, and reads the outcome
 * through one helper that turns its fields into a state. Simulated time is run to just before and
 * just after a delay to pin its length. The rule for where a revived player stands is tested on
 * its own, with hand-made roofs and no scene.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/frame/lifecycle_rules.h"
#include "game/frame/run_save.h"
#include "game/frame/run_scene_test_util.h"
#include "game/threats/threats.h"

namespace game {
namespace {

using test::RunScene;

// The four states of a run's end as the main node shows them.
enum class RunState { Live, ReviveOffered, Over, Summary };

// A negative run_over_t is a run not yet ended, and then an open offer tells the held one from the
// live one. summary_shown belongs to the main node, so it stays true after the HUD's own summary
// flag is cleared.
RunState state_of(const Main& m) {
    if (m.run_over_t < 0.0) return m.revive_offer.empty() ? RunState::Live : RunState::ReviveOffered;
    return m.summary_shown ? RunState::Summary : RunState::Over;
}

void kill(Main& m, const char* cause = "STARVED") { m.survival->hurt(1000.0, cause); }

class RunLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        s.new_run();
        ASSERT_FALSE(s.m->in_menu);
        ASSERT_EQ(state_of(*s.m), RunState::Live);
    }
    // Lands at 30% of the day, before the 70% at which the camp warning comes due on day 6.
    void to_day(int d) { s.m->day->set_day(d, 0.3); }
    RunScene s;
};

TEST_F(RunLifecycle, DeathOffersAReviveThenBanksTheRunAndShowsTheSummaryOnce) {
    Main& m = *s.m;
    to_day(3);
    m.survival->add("canned", 2);
    const int items = m.carried_count();
    kill(m);
    EXPECT_EQ(state_of(m), RunState::ReviveOffered);
    EXPECT_EQ(m.revive_offer, "STARVED");
    EXPECT_TRUE(s.meta_ui->revive_open);
    EXPECT_TRUE(m.day->paused);
    EXPECT_TRUE(m.survival->paused);
    EXPECT_TRUE(m.hud->run_over_shown);
    EXPECT_EQ(m.meta.supplies, 0);  // nothing banked while the offer stands

    kill(m, "SICKNESS");  // a second end while the offer stands changes nothing
    EXPECT_EQ(m.revive_offer, "STARVED");

    m.decline_revive();  // the 12 s countdown ran out
    EXPECT_EQ(state_of(m), RunState::Over);
    EXPECT_FALSE(s.meta_ui->revive_open);
    EXPECT_EQ(m.last_summary.days, 2);
    // Two survived days give 20 supplies; the test that loses on day 7 gets 60 for six, so 10 a
    // day.
    EXPECT_EQ(m.meta.supplies, 20);
    EXPECT_EQ(m.last_summary.title, "STARVED");
    EXPECT_EQ(m.run_result, "STARVED");
    EXPECT_EQ(m.hud->drown_sub->get_text(),
              "Survived 2 of 7 days  \u00b7  " + std::to_string(items) + " items lost with you");
    m.decline_revive();  // declined twice: nothing more
    EXPECT_EQ(m.meta.runs, 1);

    // 3.9 and then 0.3 more seconds sit on both sides of the 4-second delay.
    s.run_for(3.9);
    EXPECT_EQ(state_of(m), RunState::Over);
    s.run_for(0.3);
    EXPECT_EQ(state_of(m), RunState::Summary);
    EXPECT_TRUE(m.hud->summary_on);
    // Cleared by hand, so that a second showing would set it again and be seen.
    m.hud->summary_on = false;
    s.run_for(5.0);
    EXPECT_FALSE(m.hud->summary_on);  // shown once however long the summary stays up

    const auto ends = s.events("run_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].get("result").as_string(), "starved");
    // The event carries the day of death, 3, while the summary carries the 2 days survived.
    EXPECT_EQ(ends[0].get("day").as_int(), 3);
    EXPECT_FALSE(ends[0].get("revived").as_bool());
}

TEST_F(RunLifecycle, ARevivedSurvivorGetsNoSecondOffer) {
    Main& m = *s.m;
    to_day(2);
    kill(m);
    m.revive_player();
    EXPECT_EQ(state_of(m), RunState::Live);
    EXPECT_TRUE(m.revive_used);
    EXPECT_FALSE(m.survival->dead);
    EXPECT_GE(m.survival->health, 60.0);
    EXPECT_GE(m.survival->hunger, 45.0);
    EXPECT_GE(m.survival->warmth, 55.0);
    EXPECT_FALSE(m.day->paused);
    EXPECT_FALSE(m.survival->paused);
    EXPECT_DOUBLE_EQ(m.player->wet, 1.0);
    EXPECT_EQ(m.hud->last_toast, "Second chance. You won't get another this run.");
    EXPECT_EQ(s.events("revive_used").size(), 1u);
    m.revive_player();  // none on offer: nothing
    EXPECT_EQ(s.events("revive_used").size(), 1u);

    kill(m, "HYPOTHERMIA");
    // Straight to over: revive_used closes the offer for the rest of the run.
    EXPECT_EQ(state_of(m), RunState::Over);
    EXPECT_EQ(m.run_result, "HYPOTHERMIA");
    EXPECT_TRUE(s.events("run_end").back().get("revived").as_bool());
}

TEST_F(RunLifecycle, WithoutTheReviveScreenADeathEndsTheRunAtOnce) {
    Main& m = *s.m;
    to_day(3);
    m.hud->meta_ui = nullptr;  // no screen could take or decline an offer
    kill(m);
    EXPECT_EQ(state_of(m), RunState::Over);
    EXPECT_EQ(m.meta.supplies, 20);
    s.run_for(4.2);
    EXPECT_EQ(state_of(m), RunState::Summary);
}

TEST_F(RunLifecycle, InTestingModeADeathRestartsTheRunFourSecondsLater) {
    Main& m = *s.m;
    m.auto_restart = true;
    to_day(4);
    kill(m);
    EXPECT_EQ(state_of(m), RunState::Over);  // no revive
    s.run_for(3.9);
    // At 3.9 seconds the ended run is still in place on day 4; at 4.2 it has been replaced by a
    // live one on day 1, with no summary on the HUD.
    EXPECT_EQ(m.day->day, 4);
    s.run_for(0.3);
    EXPECT_EQ(state_of(m), RunState::Live);
    EXPECT_EQ(m.day->day, 1);
    EXPECT_FALSE(m.hud->summary_on);
}

TEST_F(RunLifecycle, TheHelicopterLeavingOnDaySevenEndsTheRunWithoutAnOffer) {
    Main& m = *s.m;
    to_day(7);
    m.threats->heli_state = "hover";
    m._on_run_complete();  // hovering over the landing zone: the run goes on
    EXPECT_EQ(state_of(m), RunState::Live);
    m.threats->heli_state = "leave";
    m._on_run_complete();
    EXPECT_EQ(state_of(m), RunState::Over);
    EXPECT_EQ(m.run_result, HELI_LEFT);
    EXPECT_EQ(m.last_summary.days, 6);
    EXPECT_EQ(m.meta.supplies, 60);
    EXPECT_EQ(s.events("run_end").back().get("result").as_string(), "the helicopter left without you");
}

TEST_F(RunLifecycle, ARescueBanksOnceAndShowsTheSummaryAfterNineSeconds) {
    Main& m = *s.m;
    to_day(7);
    // The starting kit is removed so the carried count is exactly 10 + 2 = 12, the number the
    // closing line must show.
    m.survival->bag.clear();
    m.survival->add("plank", 10);
    m.survival->add("rope", 2);
    ASSERT_EQ(m.carried_count(), 12);
    // Any older save is removed first, so the check below proves that save_run wrote one, and the
    // later check that win_run deleted it.
    RunSave::delete_run_save();
    m.save_run();
    ASSERT_TRUE(RunSave::has_run_save());

    m.win_run();
    m.win_run();  // the threats or a scripted run calling again banks nothing more
    EXPECT_EQ(m.meta.supplies, 164);
    EXPECT_EQ(m.meta.runs, 1);
    EXPECT_EQ(m.meta.escapes, 1);
    EXPECT_EQ(s.events("run_end").size(), 1u);
    const std::vector<std::string> games = s.games_log();
    const int64_t scored = m.last_summary.rescue.as_dictionary().get("score").to_int();
    EXPECT_GE(scored, 1000) << "the rescue row counts";
    // The log line is built from the score in the summary, so this checks both that the games
    // service got that score and that it got it once.
    EXPECT_EQ(std::count(games.begin(), games.end(), "score " + std::string(PlayGames::LB_SCORE) + " " + std::to_string(scored)), 1)
        << "one end of the run reached the games service";
    EXPECT_TRUE(m.last_summary.escaped);
    EXPECT_EQ(m.last_summary.title, "RESCUED");
    EXPECT_FALSE(RunSave::has_run_save());
    EXPECT_EQ(m.hud->drown_sub->get_text(), "You escaped Brinefall on day 7  \u00b7  12 items carried out");
    kill(m);  // ends after a rescue are ignored too
    EXPECT_EQ(m.run_result, "RESCUED");

    // 8.9 and 9.2 seconds in all, around the 9 seconds win_run waits.
    s.run_for(8.9);
    EXPECT_EQ(state_of(m), RunState::Over);
    s.run_for(0.3);
    EXPECT_EQ(state_of(m), RunState::Summary);
}

TEST_F(RunLifecycle, RestartAfterARescueIsAFreshRun) {
    Main& m = *s.m;
    to_day(5);
    m.boon_day = 4;
    m.run_boons = {"packrat"};
    m.revive_used = true;
    m.stash_items = {{"plank", 3, 0}};
    m.survival->add("plank", 5);
    m.win_run();
    m.restart_run();
    EXPECT_EQ(state_of(m), RunState::Live);
    EXPECT_EQ(m.day->day, 1);
    EXPECT_NEAR(m.day->fraction(), 0.1, 1e-9);
    EXPECT_FALSE(m.day->paused);
    EXPECT_TRUE(m.run_boons.empty());
    EXPECT_EQ(m.boon_day, 0);
    EXPECT_FALSE(m.revive_used);
    EXPECT_TRUE(m.stash_items.empty());
    EXPECT_DOUBLE_EQ(m.run_over_delay, 4.0);
    EXPECT_EQ(m.survival->slots, 18);
    EXPECT_EQ(m.survival->count("plank"), 0);
    // The bag is emptied and then given the kit: planks are back to 0 while the kit's two cans are
    // there, so the order of the two steps matters.
    EXPECT_EQ(m.survival->count("canned"), 2);  // the rider's kit
    EXPECT_FALSE(m.survival->paused);
    EXPECT_EQ(m.hud->last_banner, "DAY 1");
    EXPECT_EQ(m.hud->last_banner_line, "Survive 7 days on the rooftops");
    EXPECT_FALSE(m.hud->run_over_shown);
    EXPECT_EQ(s.meta_ui->reroll_day, -1);
    ASSERT_NE(s.guide, nullptr);
    EXPECT_TRUE(s.guide->active) << "a new player's run starts the tips";
    EXPECT_EQ(s.guide->step, 0);
}

TEST_F(RunLifecycle, RestartRunsTheOtherPartsStepsInOrder) {
    std::vector<std::string> calls;
    for (MainRoutine r : {MainRoutine::Wake, MainRoutine::RemoveSupplyCrate, MainRoutine::EndFishing, MainRoutine::RemoveRaft,
                          MainRoutine::ResetWorld}) {
        // The recorder takes the routine's place. r is captured by value, as the loop variable has
        // ended by the time restart_run calls it.
        Main::register_routine(r, [&calls, r](Main&, double) { calls.push_back(routine_name(r)); });
    }
    s.m->restart_run();
    EXPECT_EQ(calls, (std::vector<std::string>{"_wake", "_remove_supply_crate", "_end_fishing", "remove_raft", "_reset_world"}));
}

TEST_F(RunLifecycle, DawnBannersAndTheCampFloodsWarning) {
    Main& m = *s.m;
    m._on_dawn(3);
    EXPECT_EQ(m.hud->last_banner, "DAY 3");
    EXPECT_EQ(m.hud->last_banner_line, "The water is rising. Storms, live wires in the water, and looters after dark");
    EXPECT_EQ(s.key("day"), "3");
    EXPECT_EQ(s.events("day_reached").back().get("day").as_int(), 3);

    // Only day 6 past 70% of the day floods the camp at the next dawn.
    for (int d = 1; d <= 7; ++d) {
        // 0.71 and 0.69 sit on both sides of the 70% mark, and the loop shows that no other day
        // warns.
        EXPECT_EQ(camp_floods_warning_due(d, 0.71), d == 6) << "day " << d;
        EXPECT_FALSE(camp_floods_warning_due(d, 0.69)) << "day " << d;
    }
    to_day(6);
    m.threats->storm_at.clear();  // jumping into the day would start its squall's banner first
    m.day->t = 0.75 * DayCycle::DAY_LENGTH;
    m.hud->last_banner.clear();
    s.frame();
    EXPECT_EQ(m.hud->last_banner, "CAMP FLOODS AT DAWN");
    m.hud->last_banner.clear();
    s.frame();
    EXPECT_TRUE(m.hud->last_banner.empty());  // once a run
}

TEST(ReviveSpot, StandsUpWhereItFellOrFindsARoof) {
    const engine::Vector3 spawn(0.6f, 13.2f, 1.4f);
    // Fields are x, z, width, depth, height and collapsed. The centre is the corner plus half the
    // size: 20 + 10 / 2 = 25.
    const std::vector<ReviveRoof> roofs = {
        {20.0f, 0.0f, 10.0f, 10.0f, 14.0f, false},   // centre (25, 5), high
        {-30.0f, 0.0f, 10.0f, 10.0f, 9.0f, false},   // centre (-25, 5), low
        {40.0f, 40.0f, 10.0f, 10.0f, 16.0f, true},   // the highest, collapsed
        {60.0f, 0.0f, 10.0f, 10.0f, 14.0f, false},   // as high as the first, later in the list
    };
    struct Case {
        const char* what;
        engine::Vector3 at;
        bool on_land;
        double surface;
        engine::Vector3 want;
    };
    // A spot needs clear height above the water: the roof at 9 is used with water at 8.0 but not
    // at 8.6, and the camp at 13.2 is refused at 12.8. The result stands 0.1 above the roof, 9
    // giving 9.1. Where two roofs are equally high the expected one is the earlier in the list,
    // which here is also the nearer.
    const Case cases[] = {
        {"on a dry roof", {5.0f, 13.0f, 5.0f}, true, 8.0, {5.0f, 13.1f, 5.0f}},
        {"on land but at the water", {5.0f, 8.2f, 5.0f}, true, 8.0, spawn},
        {"drowned by the low roof", {-25.0f, 6.0f, 5.0f}, false, 8.0, {-25.0f, 9.1f, 5.0f}},
        {"drowned near the first roof", {24.0f, 6.0f, 5.0f}, false, 8.0, {25.0f, 14.1f, 5.0f}},
        {"drowned nearer the camp", {2.0f, 6.0f, 2.0f}, false, 8.0, spawn},
        {"the low roof is under water", {-25.0f, 6.0f, 5.0f}, false, 8.6, spawn},
        {"the camp has flooded", {-25.0f, 12.0f, 5.0f}, false, 12.8, {25.0f, 14.1f, 5.0f}},
    };
    for (const Case& c : cases) {
        const engine::Vector3 got = revive_spot(c.at, c.on_land, c.surface, spawn, roofs);
        EXPECT_NEAR(got.x, c.want.x, 1e-4) << c.what;
        EXPECT_NEAR(got.y, c.want.y, 1e-4) << c.what;
        EXPECT_NEAR(got.z, c.want.z, 1e-4) << c.what;
    }
    // No standing roof and a flooded camp: just above the water where it was.
    const engine::Vector3 none = revive_spot({3.0f, 10.0f, 4.0f}, false, 14.0, spawn, {roofs[2]});
    // The collapsed roof is not used although it is at 16: the player stays at its x and is set 1
    // above the water, 14 + 1 = 15.
    EXPECT_NEAR(none.y, 15.0, 1e-4);
    EXPECT_NEAR(none.x, 3.0, 1e-4);
}

}  // namespace
}  // namespace game
