// The screens in a built main node: the boon pick's reroll guard, the summary's double Supplies,
// the survivors screen (prices, the choice waiting for the next run, the pause it keeps), the revive
// countdown, the two settings panels agreeing, the menu's rules and the credits.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/resource/resource_loader.h"
#include "engine/ui/rects.h"
#include "game/frame/run_scene_test_util.h"
#include "game/services/ads.h"
#include "game/services/games_backend.h"
#include "game/services/gpu_guard.h"
#include "game/ui/credits.h"
#include "game/ui/main_menu.h"
#include "game/ui/meta_ui.h"
#include "game/ui/settings_panel.h"

namespace game {
namespace {

struct Screens : test::RunScene {
    Ads* ads = nullptr;
    Screens() { ads = tree.add_service(std::make_unique<Ads>()); }
    Hud& hud() { return *m->hud; }
    // A boon offer waiting at nightfall, the pick open.
    void offer_boons() {
        m->boon_choices = {"packrat", "thick_skin", "slow_burn"};
        meta_ui->open_boon_pick();
    }
};

TEST(Screens, RerollGrantIsTakenOncePerDayAndNeverAfterACard) {
    {
        SCOPED_TRACE("two presses of New cards in one frame");
        Screens s;
        s.new_run();
        s.offer_boons();
        s.meta_ui->reroll_btn->pressed.emit();
        s.meta_ui->reroll_btn->pressed.emit();
        EXPECT_EQ(s.ads->shown_count, 2);  // both asked before either grant landed
        s.m->boon_choices = {"a", "b", "c"};  // marks what the first grant replaces
        s.frame();                            // the grants land at the end of the frame
        EXPECT_EQ(s.meta_ui->reroll_day, s.m->current_day());
        const std::vector<std::string> after = s.m->boon_choices;
        EXPECT_NE(after, (std::vector<std::string>{"a", "b", "c"}));
        s.meta_ui->_reroll_granted();  // a late grant the same day changes nothing
        EXPECT_EQ(s.m->boon_choices, after);
        EXPECT_FALSE(s.meta_ui->reroll_btn->is_visible());  // the pick reopened without "New cards"
    }
    {
        SCOPED_TRACE("a card and the reroll in one frame");
        Screens s;
        s.new_run();
        s.offer_boons();
        s.meta_ui->reroll_btn->pressed.emit();
        s.m->take_boon("packrat");
        s.frame();
        EXPECT_TRUE(s.m->boon_choices.empty());  // no second offer that day
        EXPECT_EQ(s.m->run_boons, (std::vector<std::string>{"packrat"}));
        EXPECT_EQ(s.meta_ui->reroll_day, -1);  // the reroll was not spent
    }
}

TEST(Screens, BoonPickPausesAndLaterKeepsTheOfferBehindTheButton) {
    Screens s;
    s.new_run();
    s.offer_boons();
    EXPECT_TRUE(s.tree.is_paused());
    EXPECT_EQ(s.meta_ui->boon_cards->get_children().size(), 3u);
    EXPECT_TRUE(s.hud().any_panel_open());
    dynamic_cast<engine::Button*>(s.meta_ui->boon_panel->find_child("Later", true))->pressed.emit();
    s.frame();
    EXPECT_FALSE(s.tree.is_paused());
    EXPECT_TRUE(s.meta_ui->boon_btn->is_visible());  // the offer waits
    // It steps aside for a panel or a screen over the HUD, and comes back after.
    s.hud()._toggle(s.hud().craft_panel);
    s.frame();
    EXPECT_FALSE(s.meta_ui->boon_btn->is_visible()) << "over the craft wheel";
    s.hud().close_panels();
    s.frame();
    EXPECT_TRUE(s.meta_ui->boon_btn->is_visible());
    s.meta_ui->summary_panel->show();
    s.frame();
    EXPECT_FALSE(s.meta_ui->boon_btn->is_visible()) << "behind the run summary";
    s.meta_ui->summary_panel->hide();
    s.frame();
    s.meta_ui->boon_btn->pressed.emit();
    EXPECT_TRUE(s.meta_ui->boon_panel->is_visible());
}

// A screen is centred on the frame it opens in, before any update placed it: drawn unplaced for a
// frame, the boon pick showed at the top left over the day line (and a capture on that frame kept it).
TEST(Screens, EachScreenIsCentredOnTheFrameItOpens) {
    Screens s;
    s.new_run();
    s.frames(2);
    auto centred = [](const engine::Control& c, engine::Vector2 area, const char* what) {
        const engine::Rect2 r(c.get_position(), c.get_size());
        EXPECT_GT(r.size.x, 100.0f) << what;
        EXPECT_NEAR(r.position.x + r.size.x / 2.0f, area.x / 2.0f, 1.0f) << what;
        EXPECT_NEAR(r.position.y + r.size.y / 2.0f, area.y / 2.0f, 1.0f) << what;
    };
    const engine::Vector2 area = s.meta_ui->get_size();
    ASSERT_GT(area.x, 0.0f);
    s.offer_boons();
    centred(*s.meta_ui->boon_box, area, "boon pick");
    s.meta_ui->close_boon_pick();
    s.tree.set_paused(false);
    s.m->last_summary = s.m->meta.bank_run(3, false, 4);
    s.meta_ui->show_summary();
    centred(*s.meta_ui->summary_panel, area, "summary");
    s.meta_ui->summary_panel->hide();
    SettingsPanel& settings = *s.hud().settings_panel;
    settings.show();
    const auto* parent = dynamic_cast<const engine::Control*>(settings.get_parent());
    ASSERT_TRUE(parent);
    centred(settings, parent->get_size(), "settings");
}

// Every survivor's card carries its portrait (drawn at build time with the item icons; a build
// without a GL context has neither, and the card leaves the picture area empty).
TEST(Screens, EverySurvivorCardShowsItsPortrait) {
    if (!engine::ResourceLoader::exists("assets/ui/items/plank.png")) GTEST_SKIP() << "built without pictures";
    Screens s;
    for (std::string_view id : Meta::SURVIVOR_ORDER) EXPECT_TRUE(s.meta_ui->portraits.count(std::string(id))) << id;
    s.meta_ui->open_survivors(false);
    s.frame();
    int pictured = 0;
    s.meta_ui->surv_panel->for_each_descendant<engine::TextureRect>([&](engine::TextureRect* t) {
        if (t->custom_minimum_size == engine::Vector2(204, 196) && t->texture) ++pictured;
    });
    EXPECT_EQ(pictured, int(Meta::SURVIVOR_ORDER.size()));
}

TEST(Screens, DoubleSuppliesIsAddedOnceAndSurvivesAVisitToTheSurvivors) {
    Screens s;
    s.new_run();
    s.m->meta.supplies = 0;
    s.m->last_summary = Meta::supplies_for(3, false, 0);
    s.m->last_summary.title = "STARVED";
    s.m->run_over_t = 0.0;
    s.hud().show_summary();
    const int64_t total = s.m->last_summary.total;
    ASSERT_GT(total, 0);
    ASSERT_TRUE(s.meta_ui->double_btn);
    s.meta_ui->double_btn->pressed.emit();
    s.meta_ui->double_btn->pressed.emit();
    s.frame();
    s.meta_ui->_double_granted();  // a grant arriving twice
    EXPECT_EQ(s.m->meta.supplies, total);
    EXPECT_TRUE(s.m->last_summary.doubled);

    s.meta_ui->open_survivors(true);
    EXPECT_FALSE(s.meta_ui->summary_panel->is_visible());
    s.meta_ui->close_survivors();
    s.frame();
    EXPECT_TRUE(s.meta_ui->summary_panel->is_visible());
    EXPECT_EQ(s.meta_ui->summary_total_lbl->get_text(), "+" + std::to_string(2 * total));
    ASSERT_TRUE(s.meta_ui->double_btn);
    EXPECT_TRUE(s.meta_ui->double_btn->is_disabled());
}

TEST(Screens, ASummaryOfNothingHasNoDoubleButton) {
    Screens s;
    s.new_run();
    s.m->last_summary = Meta::supplies_for(0, false, 0);
    s.m->run_over_t = 0.0;
    s.hud().show_summary();
    EXPECT_EQ(s.meta_ui->summary_total_lbl->get_text(), "+0");
    EXPECT_EQ(s.meta_ui->double_btn, nullptr);
}

TEST(Screens, SurvivorPricesAndTheNextUnlockLine) {
    const SurvivorDef& lifeguard = *Meta::find_survivor("lifeguard");
    struct Case {
        int64_t supplies;
        bool unlocked, chosen;
        SurvivorOffer offer;
    };
    const Case cases[] = {
        {150, false, false, SurvivorOffer::Unlock},
        {149, false, false, SurvivorOffer::TooDear},
        {0, true, false, SurvivorOffer::PlayAs},
        {0, true, true, SurvivorOffer::Playing},
    };
    for (const Case& c : cases) {
        Meta m;
        m.supplies = c.supplies;
        if (c.unlocked) m.unlocked.push_back("lifeguard");
        if (c.chosen) m.survivor = "lifeguard";
        EXPECT_EQ(survivor_offer(lifeguard, m), c.offer) << c.supplies;
    }
    Meta m;
    m.supplies = 150;
    EXPECT_EQ(next_unlock_text(m), "You can unlock the lifeguard! Open SURVIVORS.");
    m.supplies = 290;  // the nurse is not mentioned while the lifeguard is still locked
    EXPECT_EQ(next_unlock_text(m), "You can unlock the lifeguard! Open SURVIVORS.");
    m.supplies = 100;
    EXPECT_EQ(next_unlock_text(m), "Lifeguard unlocks at 150 Supplies (50 to go)");
    m.unlocked = {"rider", "lifeguard", "nurse"};
    EXPECT_EQ(next_unlock_text(m), "");
}

TEST(Screens, AnUnlockIsChosenAtOnceButPlaysFromTheNextRun) {
    Screens s;
    s.new_run();
    s.m->meta.supplies = 160;
    s.meta_ui->open_survivors(false);
    auto* card = s.meta_ui->surv_row->find_child("Survivor_lifeguard", true);
    ASSERT_TRUE(card);
    auto* pick = dynamic_cast<engine::Button*>(card->find_child("Pick", true));
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->get_text(), "UNLOCK  150");
    pick->pressed.emit();
    s.frame();
    EXPECT_EQ(s.m->meta.survivor, "lifeguard");
    EXPECT_EQ(s.m->meta.supplies, 10);
    EXPECT_EQ(s.m->run_survivor, "rider");  // this run keeps its survivor
    EXPECT_EQ(s.hud().last_toast, "Plays from your next run");
    auto* again = dynamic_cast<engine::Button*>(s.meta_ui->surv_row->find_child("Survivor_lifeguard", true)->find_child("Pick", true));
    EXPECT_EQ(again->get_text(), "PLAYING");
    s.meta_ui->close_survivors();
    s.m->restart_run();
    EXPECT_EQ(s.m->run_survivor, "lifeguard");
}

TEST(Screens, SurvivorsFromTheInRunSettingsKeepTheGamePaused) {
    Screens s;
    s.new_run();
    s.frame();
    s.hud().gear_btn->pressed.emit();
    ASSERT_TRUE(s.hud().settings_panel->is_visible());
    EXPECT_TRUE(s.tree.is_paused());
    s.hud().settings_panel->survivors_btn->pressed.emit();
    EXPECT_FALSE(s.hud().settings_panel->is_visible());
    EXPECT_TRUE(s.meta_ui->surv_panel->is_visible());
    const double clock = s.m->day->t;
    s.frames(30);
    EXPECT_TRUE(s.tree.is_paused());
    EXPECT_DOUBLE_EQ(s.m->day->t, clock);
    s.meta_ui->close_survivors();
    EXPECT_FALSE(s.tree.is_paused());
}

TEST(Screens, TheInRunSettingsShownAnyWayPauseAndSitAboveTheHud) {
    Screens s;
    s.new_run();
    s.frame();
    SettingsPanel* panel = s.hud().settings_panel;
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->get_parent()->get_child(-1), panel) << "other HUD pieces were added after the panel";
    panel->show();  // not through the gear button
    EXPECT_TRUE(s.tree.is_paused());
    EXPECT_EQ(panel->get_parent()->get_child(-1), panel);
    panel->hide();
    EXPECT_FALSE(s.tree.is_paused());
}

TEST(Screens, ReviveCountdownHoldsTwelveSecondsAndAFailureStartsItAgain) {
    Screens s;
    s.new_run();
    s.m->end_run("STARVED");
    ASSERT_TRUE(s.meta_ui->revive_open);
    s.frames(30);
    EXPECT_EQ(s.meta_ui->revive_no->get_text(), "No thanks  (12)");
    s.run_for(6.0);
    s.meta_ui->_revive_failed("No ad right now");
    EXPECT_EQ(s.hud().last_toast, "No ad right now");
    s.run_for(11.0);
    EXPECT_TRUE(s.meta_ui->revive_open);  // 11 s since the failure
    EXPECT_EQ(s.meta_ui->revive_no->get_text(), "No thanks  (1)");
    s.run_for(1.5);
    EXPECT_FALSE(s.meta_ui->revive_open);
    EXPECT_GE(s.m->run_over_t, 0.0);  // declined by itself: the run is over
    EXPECT_EQ(revive_seconds_left(0.0), 12);
    EXPECT_EQ(revive_seconds_left(0.5), 12);
    EXPECT_EQ(revive_seconds_left(11.2), 1);
    EXPECT_EQ(revive_seconds_left(13.0), 0);
}

TEST(Screens, ReviveGrantPutsTheSurvivorBackAndTheTitleDown) {
    Screens s;
    s.new_run();
    s.m->end_run("STARVED");
    s.frame();
    const float lifted = s.hud().drown_label->offset[1];
    s.meta_ui->revive_btn->pressed.emit();
    s.frame();
    EXPECT_FALSE(s.meta_ui->revive_open);
    EXPECT_FALSE(s.hud().run_over_shown);
    EXPECT_GE(s.m->survival->health, 60.0);
    EXPECT_GE(s.hud().drown_label->offset[1], lifted);  // lowered again
}

TEST(Screens, BothSettingsPanelsShowTheSettingJustChanged) {
    Screens s;
    ASSERT_TRUE(s.m->menu && s.m->menu->settings);
    SettingsPanel& menu_panel = *s.m->menu->settings;
    menu_panel.show();
    menu_panel.music_slider->set_value(0.2);  // as a drag does
    EXPECT_DOUBLE_EQ(s.audio->music_vol, 0.2);
    s.new_run();
    s.hud().gear_btn->pressed.emit();
    EXPECT_NEAR(s.hud().settings_panel->music_slider->get_value(), 0.2, 1e-9);
    s.hud().settings_panel->hide();
}

// The debug build's crash-report row: offered in both panels while the analytics service is there,
// asking it for one test crash and nothing else; gone without the service.
TEST(Screens, TestCrashReportRowFollowsTheAnalyticsServiceAndAsksItOnce) {
#ifdef NDEBUG
    GTEST_SKIP() << "the row exists in debug builds only";
#endif
    Screens s;  // the platform carries the recording analytics glue
    const FakeAnalytics& a = s.platform.fake->fake_analytics;
    SettingsPanel& menu_panel = *s.m->menu->settings;
    ASSERT_TRUE(menu_panel.crash_btn);
    EXPECT_TRUE(menu_panel.crash_btn->is_visible());
    EXPECT_EQ(menu_panel.crash_btn->get_text(), "Test crash report (closes the game)");
    s.new_run();
    s.hud().gear_btn->pressed.emit();
    SettingsPanel& in_run = *s.hud().settings_panel;
    ASSERT_TRUE(in_run.crash_btn);
    EXPECT_TRUE(in_run.crash_btn->is_visible_in_tree());
    const size_t events = a.events.size(), lines = a.log.size(), errors = a.errors.size();
    in_run.crash_btn->pressed.emit();
    EXPECT_EQ(a.crashes, 1);
    EXPECT_EQ(a.events.size(), events);
    EXPECT_EQ(a.log.size(), lines);
    EXPECT_EQ(a.errors.size(), errors);
    in_run.hide();

    s.platform.fake->with_analytics = false;
    s.telemetry->start();
    for (SettingsPanel* p : {&menu_panel, &in_run}) {
        p->refresh();
        EXPECT_FALSE(p->crash_btn->is_visible());
    }
}

// Buttons for a service the platform lacks are not offered: the games service's two pages show only
// while the service is there, the privacy policy only when the build names its address.
TEST(Screens, SettingsOfferOnlyTheServicesThePlatformHas) {
    struct PresentGames : DesktopGames {
        bool initialise(std::string*) override { return true; }
    } games;
    Screens s;
    SettingsPanel& p = *s.m->menu->settings;
    p.refresh();
    EXPECT_FALSE(p.leaderboards_btn->is_visible());
    EXPECT_FALSE(p.achievements_btn->is_visible());
    EXPECT_EQ(p.policy_btn->is_visible(), SettingsPanel::PRIVACY_URL[0] != '\0');
    s.play_games->start(&games);
    ASSERT_TRUE(s.play_games->native);
    p.refresh();
    EXPECT_TRUE(p.leaderboards_btn->is_visible());
    EXPECT_TRUE(p.achievements_btn->is_visible());
}

TEST(Screens, SettingsRules) {
    EXPECT_EQ(settings_rules::next_vibration(2), 1);
    EXPECT_EQ(settings_rules::next_vibration(1), 0);
    EXPECT_EQ(settings_rules::next_vibration(0), 2);
    std::set<double> scales;
    for (int i = 0; i <= 100; ++i) scales.insert(settings_rules::text_scale_at(i / 100.0));
    EXPECT_EQ(scales.size(), 9u);  // 90% .. 130% in steps of 5
    EXPECT_DOUBLE_EQ(*scales.begin(), 0.9);
    EXPECT_DOUBLE_EQ(*scales.rbegin(), 1.3);
    EXPECT_EQ(settings_rules::hud_margin_at(0.05), 2);
    EXPECT_EQ(settings_rules::hud_margin_at(1.0), 40);
    EXPECT_DOUBLE_EQ(settings_rules::look_speed_at(0.0), 0.4);
    EXPECT_DOUBLE_EQ(settings_rules::look_speed_at(1.0), 2.0);
    const std::vector<std::string> offered = {"en", "ja"};
    EXPECT_EQ(settings_rules::next_language("", offered), "en");
    EXPECT_EQ(settings_rules::next_language("ja", offered), "");
    EXPECT_EQ(settings_rules::next_language("xx", offered), "");
}

TEST(Screens, TheMenuPanelNeverPausesAndHasNoProgressColumn) {
    Screens s;
    SettingsPanel& p = *s.m->menu->settings;
    p.show();
    s.frame();
    EXPECT_FALSE(s.tree.is_paused());
    EXPECT_EQ(p.survivors_btn, nullptr);
    EXPECT_EQ(p.menu_btn, nullptr);
}

TEST(Screens, MenuNoticeShowsOnceAndTagsItsText) {
    GpuGuard::notice = "The game closed unexpectedly last time. Safe graphics will be used from the next launch (Settings).";
    GpuGuard::notice_preset = -1;
    Screens s;
    ASSERT_TRUE(s.m->menu);
    EXPECT_TRUE(s.m->menu->notice);
    EXPECT_FALSE(s.m->menu->get_meta("notice_text").as_string().empty());
    EXPECT_TRUE(GpuGuard::notice.empty());  // the next menu shows none
}

TEST(Screens, MenuBackdropFollowsTheLoadingPicture) {
    EnvGuard env;
    env.set("LOADSCREEN", "6");
    EXPECT_EQ(MainMenu::_screen_index(), 2);
    env.set("LOADSCREEN", "-1");
    EXPECT_EQ(MainMenu::_screen_index(), 3);
}

TEST(Screens, CreditsNameEveryShippedFontAndLibrary) {
    // Every font file shipped has an attribution.
    const std::filesystem::path fonts = engine::ResourceLoader::get_asset_dir() / "fonts";
    if (!std::filesystem::exists(fonts)) GTEST_SKIP() << "the game's fonts are not built";
    for (const auto& e : std::filesystem::recursive_directory_iterator(fonts)) {
        const std::string name = e.path().filename().string();
        const std::string ext = e.path().extension().string();
        if (ext != ".ttf" && ext != ".woff2" && ext != ".otf") continue;
        bool found = false;
        for (const Attribution& a : Credits::FONTS) found = found || name.rfind(a.files, 0) == 0;
        EXPECT_TRUE(found) << name;
    }
    // Every library the game links.
    const std::set<std::string_view> linked = {"sdl2", "freetype", "harfbuzz", "fribidi", "libunibreak", "bullet", "stb",
                                               "tinygltf", "nlohmann-json", "glm", "libvorbis", "libogg", "libpng", "libjpeg"};
    std::set<std::string_view> named;
    for (const Attribution& a : Credits::LIBRARIES) named.insert(a.files);
    for (std::string_view lib : linked) EXPECT_TRUE(named.count(lib)) << lib;
    const std::string text = Credits::text();
    EXPECT_NE(text.find("SIL OPEN FONT LICENSE Version 1.1"), std::string::npos);
    EXPECT_NE(text.find("MIT License"), std::string::npos);
}

}  // namespace
}  // namespace game
