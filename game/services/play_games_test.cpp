/*
 * Tests PlayGames through a fake backend that answers sign-in checks inside the call and writes
 * down what it is asked to do. The fixture installs a fake Android platform, a temporary user
 * folder and a scene tree, and the tests step time by processing frames. The first group covers
 * sending, queueing and the rules for earning achievements; the second covers the cloud record:
 * its contents, the choice between phone and cloud, restoring, and the timing of uploads. Loads
 * and saves are recorded but not answered, so tests call test_cloud(), on_conflict or on_saved
 * themselves.
 */
#include "game/services/play_games.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "engine/scene/scene_tree.h"
#include "game/frame/meta.h"
#include "game/frame/run_save.h"
#include "game/frame/test_user_dir.h"
#include "game/services/games_backend.h"
#include "game/services/services_test_support.h"
#include "game/services/settings_record.h"
#include "game/services/telemetry.h"

namespace game {
namespace {

// A games plugin that answers at once and records what it was asked.
class FakeGames : public GamesBackend {
public:
    bool init_ok = true;
    bool account = true;  // what the sign-in checks report
    std::vector<std::string> calls;  // "unlock id", "steps id n", "score id n", "load name", "save name"
    std::string saved_content;
    int64_t saved_progress = -1;

    bool initialise(std::string* error) override {
        if (!init_ok && error) *error = "refused";
        return init_ok;
    }
    // Answers before returning, so start() must have set its handlers and its backend pointer
    // before it calls this.
    void check_signed_in() override { on_signed_in(account); }
    void sign_in() override { on_signed_in(account); }
    void unlock(const std::string& id) override { calls.push_back("unlock " + id); }
    void set_steps(const std::string& id, int n) override { calls.push_back("steps " + id + " " + std::to_string(n)); }
    void show_achievements() override { calls.push_back("achievements"); }
    void submit_score(const std::string& id, int64_t v) override { calls.push_back("score " + id + " " + std::to_string(v)); }
    void show_leaderboards() override { calls.push_back("leaderboards"); }
    void load_game(const std::string& name) override { calls.push_back("load " + name); }
    void save_game(const std::string& name, const std::string&, const std::string& content, int64_t, int64_t progress) override {
        calls.push_back("save " + name);
        saved_content = content;
        saved_progress = progress;
    }
    size_t count(std::string_view prefix) const {
        return size_t(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.starts_with(prefix); }));
    }
};

class PlayGamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // start() takes the platform's games backend on Android alone; without this flag every
        // test would run with nothing to send to.
        platform.fake->android = true;
        platform.fake->with_analytics = true;
        platform.fake->fake_games = &games;
        tree.add_service(std::make_unique<Telemetry>());
    }
    PlayGames* start() {
        // Adding the service enters the tree, which runs PlayGames::start(). The fake answers at
        // once, so the returned node already knows whether it is signed in. A queue file must
        // therefore be written before this call.
        pg = tree.add_service(std::make_unique<PlayGames>());
        return pg;
    }
    void frames(double seconds, double dt = 0.5) {
        // The small margin keeps rounding in the summed time from adding a frame: 2.0 s in steps
        // of 0.5 is four frames.
        for (double t = 0.0; t < seconds - 1e-9; t += dt) tree.process_frame(dt);
    }
    std::vector<std::string> achievements() const {
        std::vector<std::string> keys;
        for (const PlayGames::LogEntry& e : pg->test_log)
            if (e.kind == "ach") keys.push_back(e.key);
        return keys;
    }
    static void write_meta(int runs, int lifetime, int escapes = 0, int supplies = 0) {
        Meta m;
        m.runs = runs;
        m.lifetime_supplies = lifetime;
        m.escapes = escapes;
        m.supplies = supplies;
        ASSERT_TRUE(m.save());
    }
    // An escape that earns ten achievements once seven days and one escape are added. Biscuit,
    // lifesaver, deep_diver and rooftop_runner stay out, because their facts keep the defaults.
    static RunFacts escape_facts() {
        RunFacts f;
        f.health = 80.0;
        f.has_score = true;
        f.never_sick = true;
        f.garden = f.hive = true;
        f.score = 3700;
        f.grade = "S";
        return f;
    }

    // The order matters: members are destroyed in reverse, so the tree and its PlayGames go before
    // the fake backend, the platform and the user folder they use.
    TestUserDir user_dir;
    ScopedPlatform platform;
    FakeGames games;
    engine::SceneTree tree;
    PlayGames* pg = nullptr;
};

TEST_F(PlayGamesTest, AnEscapeSendsItsScoresAndAchievementsWhileSignedIn) {
    start();
    ASSERT_TRUE(pg->native);
    ASSERT_TRUE(pg->signed_in);
    EXPECT_EQ(games.count("load brinefall"), 1u) << "the cloud is read at the first sign-in";
    Meta meta;
    meta.escapes = 1;
    pg->run_finished(escape_facts(), &meta, true, 7, 845.25);

    EXPECT_EQ(pg->test_log[0], (PlayGames::LogEntry{"score", PlayGames::LB_SCORE, 3700}));
    // 845.25 s sent as milliseconds.
    EXPECT_EQ(pg->test_log[1], (PlayGames::LogEntry{"score", PlayGames::LB_FASTEST, 845250}));
    EXPECT_EQ(achievements(), (std::vector<std::string>{"first_night", "halfway", "rescued", "healthy_escape", "no_revive",
                                                        "clean_water", "grade_s", "veteran", "green_thumb", "beekeeper"}));
    // run_finished() comes to veteran twice, once for the escape and once in check_meta(). Both
    // give 1, so the second is dropped as already sent.
    EXPECT_EQ(games.count("steps achievement_veteran 1"), 1u);
    // Ten achievements were earned, but veteran goes out as steps, which leaves nine unlocks.
    EXPECT_EQ(games.count("unlock "), 9u);
    EXPECT_EQ(games.count("score "), 2u);
    EXPECT_TRUE(pg->pending.empty());
    EXPECT_TRUE(pg->save_pending) << "every end of a run asks for an upload";

    pg->achieve("rescued");  // sent once per process
    EXPECT_EQ(games.count("unlock achievement_rescued"), 1u);
}

TEST_F(PlayGamesTest, SignedOutEverythingWaitsInTheQueueFileUntilTheNextSignIn) {
    games.account = false;
    start();
    ASSERT_FALSE(pg->signed_in);
    Meta meta;
    meta.escapes = 1;
    pg->run_finished(escape_facts(), &meta, true, 7, 845.25);
    EXPECT_TRUE(games.calls.empty() || games.count("unlock ") + games.count("score ") == 0);
    // The ten achievements wait here; the two scores were logged but are not queued.
    EXPECT_EQ(pg->pending.size(), 10u);
    EXPECT_EQ(pg->pending.at("veteran"), 1);
    const auto file = engine::parse_json_object(engine::UserFiles::read_text(PlayGames::PENDING_PATH).value_or(""));
    ASSERT_TRUE(file);
    EXPECT_EQ(engine::rec_int(*file, "veteran", -1), 1);

    pg->achieve("veteran", 3);
    pg->achieve("veteran", 2);
    EXPECT_EQ(pg->pending.at("veteran"), 3) << "the queue keeps the larger count";

    // The queue outlives the process and goes out at the sign-in.
    engine::SceneTree next;
    next.add_service(std::make_unique<Telemetry>());
    games.account = true;
    games.calls.clear();
    PlayGames* later = next.add_service(std::make_unique<PlayGames>());
    EXPECT_TRUE(later->signed_in);
    EXPECT_EQ(games.count("unlock "), 9u);
    // The count of 3 comes from the file, which was rewritten on each achieve() while signed out.
    EXPECT_EQ(games.count("steps achievement_veteran 3"), 1u);
    EXPECT_TRUE(later->pending.empty());
    EXPECT_EQ(engine::UserFiles::read_text(PlayGames::PENDING_PATH).value_or(""), "{}");
}

TEST_F(PlayGamesTest, DeathsZeroScoresAndLifetimeChecks) {
    start();
    RunFacts death;
    death.score = 900;
    // Two days reach first_night but not halfway, which needs three. With no meta the lifetime
    // checks are skipped.
    pg->run_finished(death, nullptr, false, 2, 300.0);
    EXPECT_EQ(games.count("score " + std::string(PlayGames::LB_SCORE) + " 900"), 1u);
    EXPECT_EQ(games.count("score " + std::string(PlayGames::LB_FASTEST)), 0u);
    EXPECT_EQ(achievements(), std::vector<std::string>{"first_night"});

    pg->submit_score(PlayGames::LB_SCORE, 0);
    EXPECT_EQ(games.count("score " + std::string(PlayGames::LB_SCORE)), 1u) << "a score of 0 is never sent";

    pg->test_log.clear();
    Meta meta;
    // Four landmarks is the least that earns postcards. The meta has no escapes, so veteran is not
    // reached.
    meta.landmarks = {"a", "b", "c", "d"};
    meta.unlocked.push_back("lifeguard");
    pg->check_meta(meta);
    EXPECT_EQ(achievements(), (std::vector<std::string>{"postcards", "lifeguard"}));

    pg->achieve("no_such_key");
    // An unknown key is refused before it is logged, so the list does not grow.
    EXPECT_EQ(achievements().size(), 2u);
}

TEST_F(PlayGamesTest, WithoutThePluginItStillQueuesAndADamagedQueueFileIsLoggedOnce) {
    // Must be on disk before start(), which reads it. The text breaks off after a valid entry, and
    // even that entry is not kept.
    engine::UserFiles::write_atomic(PlayGames::PENDING_PATH, "{\"halfway\": 0, trailing");
    engine::LogCapture log;
    platform.fake->fake_games = nullptr;  // a desktop: no plugin
    start();
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "pgs_pending.json is damaged"), 1u);
    EXPECT_FALSE(pg->native);
    EXPECT_TRUE(pg->pending.empty());
    pg->check_days(3);
    // Three days earn both first_night and halfway.
    EXPECT_EQ(pg->pending.size(), 2u);
    pg->request_save();
    // Far longer than the 4 s delay, but the countdown does not move while signed out.
    frames(10.0);
    EXPECT_TRUE(pg->save_pending) << "signed out, the upload waits";
    pg->show_achievements();  // nothing to show, nothing breaks

    DesktopGames desktop;  // the desktop backend answers that there is none
    std::string why;
    EXPECT_FALSE(desktop.initialise(&why));
    EXPECT_FALSE(why.empty());
}

// ---- The cloud saved game ----

TEST_F(PlayGamesTest, TheLocalBlobCarriesTheProgressAndLeavesOutTheDeviceKeys) {
    write_meta(5, 230);
    SettingsRecord settings;
    settings.quality = 2;
    ASSERT_TRUE(write_settings_file(settings));
    engine::UserFiles::write_atomic(RunSave::RUN_SAVE, "{\"v\": 2}");
    start();
    const engine::Dictionary blob = pg->local_blob();
    EXPECT_EQ(engine::rec_int(blob, "v", 0), 1);
    EXPECT_EQ(engine::rec_int(engine::rec_dict(blob, "meta"), "runs", 0), 5);
    const engine::Dictionary& s = engine::rec_dict(blob, "settings");
    EXPECT_FALSE(s.has("quality") || s.has("cap") || s.has("auto_res"));
    EXPECT_TRUE(s.has("music"));
    // The run save travels as the exact text of its file, not as a nested object.
    EXPECT_EQ(engine::rec_string(blob, "run"), "{\"v\": 2}");
    // 5 runs at 1000 each plus 230 lifetime supplies.
    EXPECT_GE(engine::rec_int(blob, "progress", 0), 5230);
}

TEST_F(PlayGamesTest, TheCloudDecisionOffersOnlyWhenTheCloudIsAhead) {
    write_meta(5, 230);
    start();
    engine::Dictionary behind;
    behind.set("progress", 2040);
    // 2040 is behind the phone's 5230, so the phone's save is to be uploaded.
    pg->test_cloud(behind);
    EXPECT_FALSE(pg->has_offer());
    EXPECT_TRUE(pg->save_pending) << "the cloud catches up";

    engine::Dictionary same;
    // A tie is the boundary case: equal progress must not bother the player with an offer.
    same.set("progress", PlayGames::progress_of(engine::rec_dict(pg->local_blob(), "meta")));
    pg->test_cloud(same);
    EXPECT_FALSE(pg->has_offer());

    int offered = 0;
    pg->restore_offered.connect([&] { ++offered; });
    engine::Dictionary ahead;
    ahead.set("progress", 99999);
    pg->test_cloud(ahead);
    EXPECT_TRUE(pg->has_offer());
    EXPECT_EQ(offered, 1);
    // This record has no list of unlocked survivors, which counts as the one survivor a player
    // starts with.
    EXPECT_EQ(pg->offer_info().survivors, 1);
}

TEST_F(PlayGamesTest, AConflictHandsOnTheVersionWithMoreProgressTheServersOnATie) {
    write_meta(1, 0);
    start();
    // Both versions are ahead of the phone's 1000, so whichever is chosen becomes the offer, and
    // "t" tells which one it was.
    games.on_conflict(R"({"progress": 5000, "t": 1})", R"({"progress": 5000, "t": 2})");
    EXPECT_EQ(engine::rec_int(pg->offer, "t", 0), 1);
    pg->offer = {};
    // Text that does not parse counts as -1, so the other version wins although the server's comes
    // first.
    games.on_conflict("not json", R"({"progress": 7000, "t": 3})");
    EXPECT_EQ(engine::rec_int(pg->offer, "t", 0), 3);
}

TEST_F(PlayGamesTest, RestoringACloudRecordKeepsThePhonesDeviceKeys) {
    write_meta(5, 230);
    SettingsRecord mine;
    mine.quality = 0;
    mine.frame_cap = 30;
    mine.auto_res = false;
    mine.music_vol = 0.2;
    ASSERT_TRUE(write_settings_file(mine));
    engine::UserFiles::write_atomic(RunSave::RUN_SAVE, "{\"v\": 2}");
    start();
    const auto record = engine::parse_json_object(R"({"v": 1, "t": 77, "run": "",
        "meta": {"runs": 40, "escapes": 9, "lifetime_supplies": 4000, "supplies": 999,
                 "unlocked": ["rider", "lifeguard"], "survivor": "lifeguard"},
        "settings": {"music": 0.5, "quality": 2, "cap": 60, "auto_res": true}})");
    ASSERT_TRUE(record);
    // 40 x 1000 + 4000 + 9 x 100 = 44900.
    EXPECT_EQ(PlayGames::progress_of(engine::rec_dict(*record, "meta")), 44900);
    // Hostile counts are held at the cap where they are read: runs x 1000 overflowed.
    const auto hostile = engine::parse_json_object(
        R"({"runs": 9223372036854775807, "escapes": 9223372036854775807, "lifetime_supplies": 9223372036854775807})");
    ASSERT_TRUE(hostile);
    ASSERT_EQ(engine::rec_int(*hostile, "runs", 0), INT64_MAX);
    // Each count is held at the cap, so the weights 1000, 1 and 100 add up to 1101 times it.
    EXPECT_EQ(PlayGames::progress_of(*hostile), PlayGames::PROGRESS_COUNT_MAX * 1101);
    engine::Dictionary blob = *record;
    // The parsed record carries no progress number; without one it would read as 0 and not be
    // offered.
    blob.set("progress", 44900);
    pg->test_cloud(blob);
    ASSERT_TRUE(pg->has_offer());
    const PlayGames::RestoreOffer info = pg->offer_info();
    EXPECT_EQ(info.survivors, 2);
    EXPECT_EQ(info.runs, 40);
    EXPECT_EQ(info.when, 77);
    EXPECT_FALSE(info.run);

    // With no Main only the files change, so the checks below read them back from disk.
    pg->answer_offer(true, nullptr);
    EXPECT_FALSE(pg->has_offer());
    EXPECT_TRUE(pg->restore_error.empty());
    Meta back;
    back.load_save();
    EXPECT_EQ(back.supplies, 999);
    EXPECT_EQ(back.runs, 40);
    EXPECT_EQ(back.survivor, "lifeguard");
    EXPECT_FALSE(RunSave::has_run_save()) << "the cloud had no run in progress";
    SettingsRecord now;
    ASSERT_TRUE(read_settings_file(now));
    // The music volume comes from the cloud, while quality, frame cap and auto_res keep the
    // phone's values over the cloud's 2, 60 and true.
    EXPECT_DOUBLE_EQ(now.music_vol, 0.5);
    EXPECT_EQ(now.quality, 0);
    EXPECT_EQ(now.frame_cap, 30);
    EXPECT_FALSE(now.auto_res);
    const auto& ev = platform.fake->fake_analytics.events;
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.back().first, "cloud_restored");
    EXPECT_EQ(engine::rec_int(ev.back().second, "runs", 0), 40);
    EXPECT_FALSE(pg->save_pending) << "after a restore phone and cloud agree";
}

TEST_F(PlayGamesTest, AFailedRestoreKeepsTheOfferSoNothingUploadsOverTheCloud) {
    start();
    games.calls.clear();
    // A directory of that name makes the write fail. The meta save is the first file a restore
    // writes, so it stops there.
    std::filesystem::create_directories(user_dir.dir / "meta.json");  // meta.json cannot be written
    engine::Dictionary blob;
    blob.set("progress", 50000);
    engine::Dictionary meta;
    meta.set("runs", 50);
    blob.set("meta", meta);
    pg->test_cloud(blob);
    ASSERT_TRUE(pg->has_offer());
    engine::LogCapture log;
    pg->answer_offer(true, nullptr);
    EXPECT_TRUE(pg->has_offer()) << "the offer still waits";
    EXPECT_EQ(pg->restore_error, "Cloud restore failed");
    for (const auto& e : platform.fake->fake_analytics.events) EXPECT_NE(e.first, "cloud_restored");
    pg->request_save();
    // Longer than the delay, so the countdown does run out; it is the waiting offer that stops the
    // upload.
    frames(6.0);
    EXPECT_EQ(games.count("save "), 0u) << "no upload while the offer waits";
}

TEST_F(PlayGamesTest, RequestsTwoSecondsApartUploadOnceFourSecondsAfterTheLast) {
    write_meta(3, 10);
    start();
    games.calls.clear();
    for (int i = 0; i < 3; ++i) {
        // Requests fall at 0, 2 and 4 s and each restarts the 4 s. The loop ends at 6 s, the next
        // check is at 7.5 s, and the upload comes at 8 s.
        pg->request_save();
        frames(2.0);
    }
    EXPECT_EQ(games.count("save "), 0u);
    frames(1.5);
    EXPECT_EQ(games.count("save "), 0u);
    frames(0.5);
    EXPECT_EQ(games.count("save brinefall"), 1u);
    EXPECT_EQ(pg->cloud_status, "saving");
    // 3 runs x 1000 + 10 lifetime supplies; the backend gets the same number that the uploaded
    // record holds.
    EXPECT_EQ(games.saved_progress, 3010);
    EXPECT_EQ(engine::rec_int(PlayGames::parse_blob(games.saved_content), "progress", 0), 3010);
    // The fake does not answer a save by itself, so the status stayed at "saving" until this call.
    games.on_saved(true);
    EXPECT_EQ(pg->cloud_status, "saved");
    EXPECT_EQ(pg->last_saved.size(), 5u);
    games.on_saved(false);
    EXPECT_EQ(pg->cloud_status, "error");

    // Keeping the phone's progress asks for an upload.
    engine::Dictionary ahead;
    ahead.set("progress", 99999);
    pg->test_cloud(ahead);
    pg->answer_offer(false, nullptr);
    EXPECT_FALSE(pg->has_offer());
    EXPECT_TRUE(pg->save_pending);
}

}  // namespace
}  // namespace game
