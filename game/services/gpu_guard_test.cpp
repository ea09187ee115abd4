/*
 * Replays series of game launches and checks what each one leaves in the guard, the settings and
 * the state file. The launch helper clears the guard's static members, reloads the settings and
 * boots again, so the guard's memory passes from one launch to the next only through files, as
 * between two processes. A launch that ends in "fg" is the crash the following launch finds.
 * Platform facts such as the GPU name come from a fake that the tests alter between launches.
 */
#include "game/services/gpu_guard.h"

#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "engine/ui/translation.h"
#include "game/frame/test_user_dir.h"
#include "game/services/quality.h"
#include "game/services/services_test_support.h"
#include "game/services/settings_record.h"

namespace game {
namespace {

class Guard : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes boot active whatever platform the fake reports; the passive test removes it again.
        env.set("BF_GPU_GUARD", "1");
        GpuGuard::reset_for_tests();
    }
    void TearDown() override {
        // The guard's members and the translation catalogue are static, so they would leak into
        // the next test.
        GpuGuard::reset_for_tests();
        engine::TranslationServer::clear();
    }
    // One launch: the settings file as the last launch left it, the guard's boot, and how the
    // launch ended ("fg" = killed in the foreground).
    void launch(const char* ends_in = "fg") {
        GpuGuard::reset_for_tests();
        // Starts from the defaults, so the previous launch's settings survive only if they were
        // saved.
        settings = SettingsRecord{};
        read_settings_file(settings);
        GpuGuard::boot(settings, [this] { write_settings_file(settings); });
        // boot itself leaves "fg" in the file, so a kill in the foreground needs no further call.
        if (std::string(ends_in) != "fg") GpuGuard::set_state(ends_in);
    }
    void write_state(const std::string& json) { engine::UserFiles::write_atomic(GpuGuard::STATE_PATH, json); }
    // Reads the file, not GpuGuard::state, so the tests see what a next launch would find. A
    // missing or unreadable file gives an empty dictionary.
    engine::Dictionary state() {
        return engine::parse_json_object(engine::UserFiles::read_text(GpuGuard::STATE_PATH).value_or("")).value_or(
            engine::Dictionary{});
    }

    TestUserDir dir;
    ScopedEnv env;
    ScopedPlatform platform;
    SettingsRecord settings;
};

// The settings hold no preset of their own (-1), so the recorded 2 is the starting point and
// becomes 1. The frame cap stays at 60 because only reaching LOW lowers it.
TEST_F(Guard, AutomaticQualityStepsDownFromTheStoredPreset) {
    write_state(R"({"state": "fg", "q": 2})");
    launch();
    EXPECT_TRUE(GpuGuard::crashed_last);
    EXPECT_EQ(settings.quality, Quality::MEDIUM);
    EXPECT_EQ(settings.frame_cap, 60);
    // The notice keeps its source text until it is shown, then is translated with the catalogue
    // loaded by then.
    EXPECT_EQ(GpuGuard::notice, GpuGuard::NOTICE_LOWERED);
    // Loaded after boot on purpose: a notice translated during boot would still be in English
    // here.
    engine::TranslationServer::load_po_text(
        "msgid \"The game closed unexpectedly last time, so graphics are now %s. You can change this in Settings.\"\n"
        "msgstr \"Grafik jetzt %s.\"\n\nmsgid \"Medium\"\nmsgstr \"Mittel\"\n",
        "de");
    engine::TranslationServer::set_locale("de");
    EXPECT_EQ(GpuGuard::notice_text(), "Grafik jetzt Mittel.");
}

TEST_F(Guard, StoredPresetOutOfTheTableIsClamped) {
    write_state(R"({"state": "fg", "q": 7})");
    launch();
    EXPECT_EQ(settings.quality, Quality::MEDIUM);  // 7 read as HIGH, one step down
}

// A hostile crash count is held at the cap where it is read (INT64_MAX + 1 overflowed).
TEST_F(Guard, HugeStoredCrashCountIsHeldAtTheCap) {
    // The number is INT64_MAX; it is cut to 1,000,000 and then raised by one, hence MAX_CRASHES +
    // 1 below.
    write_state(R"({"state": "fg", "crashes": 9223372036854775807})");
    launch();
    EXPECT_TRUE(GpuGuard::crashed_last);
    EXPECT_EQ(engine::rec_int(state(), "crashes", 0), GpuGuard::MAX_CRASHES + 1);
}

// The first launch only leaves "fg" behind. The second takes the preset from 2 to 1, the third
// from 1 to 0, and the fourth finds nothing lower and writes the override file, which makes three
// counted crashes.
TEST_F(Guard, ThreeCrashesInARowEndOnTheCompatibilityRenderer) {
    settings.quality = Quality::HIGH;
    write_settings_file(settings);
    launch();  // first launch: nothing to count
    EXPECT_FALSE(GpuGuard::crashed_last);
    launch();
    EXPECT_EQ(settings.quality, Quality::MEDIUM);
    EXPECT_EQ(settings.frame_cap, 60);
    launch();
    EXPECT_EQ(settings.quality, Quality::LOW);
    EXPECT_EQ(settings.frame_cap, 30);
    EXPECT_FALSE(GpuGuard::safe_enabled());
    launch();
    EXPECT_TRUE(GpuGuard::safe_enabled());
    EXPECT_TRUE(GpuGuard::launch_in_compat());
    EXPECT_EQ(GpuGuard::notice, GpuGuard::NOTICE_SAFE);
    EXPECT_TRUE(engine::rec_bool(state(), "safe", false));
    EXPECT_EQ(engine::rec_int(state(), "crashes", 0), 3);  // not reset by the automatic switch
    // On the compatibility renderer at LOW a further crash changes nothing.
    platform.fake->compat = true;
    // This crash is still counted, but with the preset at LOW and compat set, neither branch of
    // _step_down applies and the notice cleared by the reset stays empty.
    launch();
    EXPECT_TRUE(GpuGuard::notice.empty());
    EXPECT_EQ(engine::rec_string(state(), "renderer", ""), "compatibility");
}

TEST_F(Guard, BackgroundAndCleanExitsAreNoCrash) {
    for (const char* end : {"bg", "exit"}) {
        launch(end);
        // The first launch of each pair writes the ending; the second one judges it.
        launch(end);
        EXPECT_FALSE(GpuGuard::crashed_last) << end;
        EXPECT_EQ(settings.quality, -1) << end;
    }
    write_state("not json");
    launch();
    EXPECT_FALSE(GpuGuard::crashed_last);
}

TEST_F(Guard, PowerVrGoesSafeOnceAndThePlayerCanTurnItOff) {
    // With no "safe" key stored yet, the GPU name alone triggers the switch, without a crash and
    // without a notice.
    platform.fake->gpu = "PowerVR Rogue GM9446";
    launch();
    EXPECT_TRUE(GpuGuard::safe_enabled());
    EXPECT_EQ(settings.quality, Quality::LOW);
    EXPECT_TRUE(GpuGuard::notice.empty());
    GpuGuard::set_safe(false);
    EXPECT_FALSE(GpuGuard::safe_enabled());
    // The default is the opposite of the expected value, so a missing key would fail the check;
    // the -1 below does the same for the crash count.
    EXPECT_FALSE(engine::rec_bool(state(), "safe", true));
    EXPECT_EQ(engine::rec_int(state(), "crashes", -1), 0);
    GpuGuard::set_state("exit");
    launch("exit");
    EXPECT_FALSE(GpuGuard::safe_enabled());  // the rule never fires again
}

TEST_F(Guard, FirstLaunchOnALowPhoneCapsTheFrameRate) {
    platform.fake->mobile = true;
    platform.fake->gpu = "Mali-G52 MC2";
    launch("exit");
    EXPECT_EQ(settings.frame_cap, 30);
    // The save made inside boot creates the file, so the next launch no longer counts as the first
    // and leaves the frame cap alone.
    EXPECT_TRUE(engine::UserFiles::exists(SETTINGS_PATH));
}

TEST_F(Guard, PassiveOnADesktopWithoutTheSwitch) {
    env.set("BF_GPU_GUARD", nullptr);
    write_state(R"({"state": "fg"})");
    engine::UserFiles::remove(GpuGuard::STATE_PATH);
    launch();
    EXPECT_FALSE(engine::UserFiles::exists(GpuGuard::STATE_PATH));
    EXPECT_FALSE(GpuGuard::crashed_last);
    EXPECT_TRUE(GpuGuard::notice.empty());
    // note_quality must not create a state file while the guard is passive.
    GpuGuard::note_quality(1);
    EXPECT_FALSE(engine::UserFiles::exists(GpuGuard::STATE_PATH));
}

TEST_F(Guard, NoteQualityWritesOnlyChanges) {
    launch();
    GpuGuard::note_quality(1);
    EXPECT_EQ(engine::rec_int(state(), "q", -1), 1);
    // Deleting the file exposes any needless write: if the repeated preset were stored again, the
    // file would be back.
    engine::UserFiles::remove(GpuGuard::STATE_PATH);
    GpuGuard::note_quality(1);
    EXPECT_FALSE(engine::UserFiles::exists(GpuGuard::STATE_PATH));
}

}  // namespace
}  // namespace game
