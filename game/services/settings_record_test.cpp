/*
 * Tests the settings in two layers. The first tests write JSON text to the settings file and check
 * what the record makes of it: ranges, defaults, the version rule and damaged input. The
 * SettingsService tests then start a real GameAudio in a scene tree and check how the settings act
 * on language, button clicks and text size. Translation catalogues and UiText::scale are static
 * state shared by all tests in the process, so the tests that change them must put them back.
 */
#include "game/services/settings_record.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_player.h"
#include "engine/core/json.h"
#include "engine/core/record.h"
#include "engine/core/user_files.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/translation.h"
#include "game/frame/test_user_dir.h"
#include "game/services/game_audio.h"
#include "game/services/services_test_support.h"
#include "game/ui/ui_text.h"

namespace game {
namespace {

// Starts from a fresh record on each call, so a key absent from the text shows its default and
// nothing carries over from an earlier case. The results of writing and reading are ignored; text
// that fails to parse simply returns the defaults.
SettingsRecord read_text(const std::string& json) {
    SettingsRecord r;
    engine::UserFiles::write_atomic(SETTINGS_PATH, json);
    read_settings_file(r);
    return r;
}

TEST(SettingsRecord, ValuesAreClampedOnReading) {
    TestUserDir dir;
    // Each row sets one of the two member pointers and leaves the other null, which lets one table
    // cover both double and int fields.
    struct Case {
        const char* json;
        double SettingsRecord::* real = nullptr;
        int SettingsRecord::* whole = nullptr;
        double expected;
    };
    const Case cases[] = {
        {R"({"cap": 45})", nullptr, &SettingsRecord::frame_cap, 60},
        {R"({"cap": 30})", nullptr, &SettingsRecord::frame_cap, 30},
        {R"({"cap": 30.0})", nullptr, &SettingsRecord::frame_cap, 30},
        {R"({"vib": 5})", nullptr, &SettingsRecord::vibration, 2},
        {R"({"vib": -1})", nullptr, &SettingsRecord::vibration, 0},
        {R"({"look": 3})", &SettingsRecord::look_speed, nullptr, 2.0},
        {R"({"text": 0.5})", &SettingsRecord::text_scale, nullptr, 0.9},
        {R"({"hud_margin": -3})", nullptr, &SettingsRecord::hud_margin, 0},
        {R"({"hud_margin": 400})", nullptr, &SettingsRecord::hud_margin, 40},
        {R"({"music": 1.5})", &SettingsRecord::music_vol, nullptr, 1.0},
        {R"({"sfx": -2})", &SettingsRecord::sfx_vol, nullptr, 0.0},
        // A preset index outside the table never reaches a reader: above reads HIGH, below automatic.
        {R"({"quality": 7})", nullptr, &SettingsRecord::quality, 2},
        {R"({"quality": -5})", nullptr, &SettingsRecord::quality, -1},
        {R"({"quality": "high"})", nullptr, &SettingsRecord::quality, -1},
        {R"({"look": "fast"})", &SettingsRecord::look_speed, nullptr, 1.0},
    };
    for (const Case& c : cases) {
        const SettingsRecord r = read_text(c.json);
        // The null check picks the field's type; an int is widened to double, which is exact, so
        // one comparison serves both.
        const double got = c.real ? r.*c.real : r.*c.whole;
        EXPECT_DOUBLE_EQ(got, c.expected) << c.json;
    }
}

TEST(SettingsRecord, FpsNeedsItsVersionAndSavingWritesIt) {
    TestUserDir dir;
    // This text has no "fps_v", so the true in it is dropped and the record saved below holds
    // false.
    SettingsRecord r = read_text(R"({"fps": true})");
    EXPECT_FALSE(r.show_fps);
    EXPECT_TRUE(read_text(R"({"fps": true, "fps_v": 2})").show_fps);
    ASSERT_TRUE(write_settings_file(r));
    const auto saved = engine::parse_json_object(*engine::UserFiles::read_text(SETTINGS_PATH));
    ASSERT_TRUE(saved);
    EXPECT_EQ(engine::rec_int(*saved, "fps_v", 0), 2);
    // Fifteen fields plus "fps_v"; a key added to to_dict changes this count.
    EXPECT_EQ(saved->size(), 16u);
    // Reals keep their fraction.
    EXPECT_NE(engine::UserFiles::read_text(SETTINGS_PATH)->find("\"music\":0.7"), std::string::npos);
}

// Every value here differs from its default and lies inside its range. A key that read_from missed
// would come back as the default, and a value outside its range would come back clamped; either
// would break the comparison.
TEST(SettingsRecord, RoundTripsEveryField) {
    TestUserDir dir;
    SettingsRecord a;
    a.music_vol = 0.25;
    a.sfx_vol = 0.5;
    a.quality = 1;
    a.show_fps = true;
    a.seen_intro = true;
    a.frame_cap = 30;
    a.auto_res = false;
    a.vibration = 1;
    a.look_speed = 1.35;
    a.hud_margin = 12;
    a.invert_y = true;
    a.cam_follow = true;
    a.look_smooth = false;
    a.text_scale = 1.2;
    a.language = "de";
    ASSERT_TRUE(write_settings_file(a));
    SettingsRecord b;
    ASSERT_TRUE(read_settings_file(b));
    EXPECT_EQ(b.to_dict(), a.to_dict());
}

TEST(SettingsRecord, MissingKeysAndDamagedFiles) {
    TestUserDir dir;
    // A reload that lacks "music" keeps the current music volume; a missing "vib" becomes 2.
    SettingsRecord r;
    r.music_vol = 0.3;
    // Set to 0 so that the 2 expected below can only come from the default for a missing key, not
    // from the field's old value.
    r.vibration = 0;
    engine::UserFiles::write_atomic(SETTINGS_PATH, R"({"sfx": 0.4})");
    ASSERT_TRUE(read_settings_file(r));
    EXPECT_DOUBLE_EQ(r.music_vol, 0.3);
    EXPECT_DOUBLE_EQ(r.sfx_vol, 0.4);
    EXPECT_EQ(r.vibration, 2);

    // Not an object, or not JSON at all: nothing changes.
    for (const char* damaged : {"[1, 2]", "{\"music\": 0.1", "", "null"}) {
        // Quality 1 is not the default -1, so a reset to defaults would show as clearly as a
        // partial read. The unclosed object holds music 0.1, which must not reach the field even
        // though it precedes the break.
        SettingsRecord d;
        d.quality = 1;
        engine::UserFiles::write_atomic(SETTINGS_PATH, damaged);
        EXPECT_FALSE(read_settings_file(d)) << damaged;
        EXPECT_EQ(d.quality, 1) << damaged;
        EXPECT_DOUBLE_EQ(d.music_vol, 0.7) << damaged;
    }
}

// Members are destroyed in reverse order, so the tree and the GameAudio it owns go first, while
// the audio server, the platform and the user folder still exist. Keep the tree last.
class SettingsService : public ::testing::Test {
protected:
    void SetUp() override {
        engine::TranslationServer::clear();
        env.set("BF_GPU_GUARD", nullptr);
        env.set("PSEUDO", nullptr);
    }
    void TearDown() override { engine::TranslationServer::clear(); }
    // Not part of SetUp, because the service takes in settings as it starts: a test first writes
    // its file or loads its catalogues, then calls this. The tree owns the service and the
    // returned pointer is only borrowed.
    GameAudio* start() { return tree.add_service(std::make_unique<GameAudio>()); }

    TestUserDir dir;
    ScopedEnv env;
    ScopedPlatform platform;
    engine::AudioServer server;
    engine::SceneTree tree;
};

TEST_F(SettingsService, LanguageChoice) {
    engine::TranslationServer::load_po_text("msgid \"Day\"\nmsgstr \"Hari\"\n", "id");
    engine::TranslationServer::load_po_text("msgid \"Day\"\nmsgstr \"Tag\"\n", "de");
    GameAudio* audio = start();
    // English, the catalogues loaded first, then the shipped ones the game loads at start.
    const std::vector<std::string> langs = audio->languages();
    // An ASSERT, since begin() + 3 below would run past the end of a shorter list.
    ASSERT_GE(langs.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(langs.begin(), langs.begin() + 3), (std::vector<std::string>{"en", "id", "de"}));
    struct Case {
        const char* chosen;
        const char* phone;
        const char* expected;
    };
    // All rows share one running service, so each also shows that apply_language decides afresh.
    // In the second row "fr" has no catalogue and the phone's "de" is used; in the third "pt" has
    // none either, which leaves English.
    const Case cases[] = {
        {"de", "id", "de"},
        {"fr", "de", "de"},  // no French catalogue: the phone's language
        {"fr", "pt", "en"},  // neither: English
        {"", "in", "id"},    // the old code for Indonesian
        {"", "en", "en"},
    };
    for (const Case& c : cases) {
        audio->language = c.chosen;
        platform.fake->language = c.phone;
        audio->apply_language();
        EXPECT_EQ(engine::TranslationServer::get_locale(), c.expected) << c.chosen << "/" << c.phone;
        EXPECT_EQ(audio->language, c.chosen);  // the field keeps the player's choice
    }
}

TEST_F(SettingsService, ButtonsClickUnlessSilent) {
    GameAudio* audio = start();
    // With no click sound loaded, the silent button's count of 0 would prove nothing.
    ASSERT_GT(audio->variant_count("ui_click"), 0);
    auto* plain = tree.get_root()->add_child(std::make_unique<engine::Button>());
    auto* quiet = tree.get_root()->add_child(std::make_unique<engine::Button>());
    quiet->set_meta("silent", true);
    // Adds up booleans, so the result is the number of pool players sounding at that moment.
    auto playing = [audio] {
        int n = 0;
        for (auto* p : audio->pool_2d) n += p->is_playing();
        return n;
    };
    // The silent button goes first: a click from the plain one would still be playing and be
    // counted here.
    quiet->pressed.emit();
    EXPECT_EQ(playing(), 0);
    plain->pressed.emit();
    EXPECT_EQ(playing(), 1);
    EXPECT_FLOAT_EQ(audio->pool_2d[0]->volume_db, -4.0f);
}

TEST_F(SettingsService, TextSizeRuleReachesNewWidgetsAtTheEndOfTheFrame) {
    // Must come before start(), as the scale is expected to be in force as soon as the service has
    // started.
    engine::UserFiles::write_atomic(SETTINGS_PATH, R"({"text": 1.25})");
    start();
    EXPECT_DOUBLE_EQ(UiText::scale, 1.25);
    auto* label = tree.get_root()->add_child(std::make_unique<engine::Label>());
    label->add_theme_font_size_override("font_size", 20);
    // The override still reads 20 here because the rule waits for the frame to be processed; after
    // process_frame it is 20 * 1.25 = 25.
    EXPECT_EQ(label->get_theme_font_size_override("font_size"), 20);
    tree.process_frame(1.0 / 60);
    EXPECT_EQ(label->get_theme_font_size_override("font_size"), 25);
    // Restores the static scale for later tests. The checks above are EXPECTs, which do not leave
    // the function on failure, so this line is still reached.
    UiText::scale = 1.0;
}

}  // namespace
}  // namespace game
