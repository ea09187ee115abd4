// The HUD in a headless tree: touch controls through the GUI stage, the per-frame readings from a
// made-up survivor, messages, panels and photo mode.
#include "game/ui/hud.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>

#include "engine/ui/font.h"
#include "engine/ui/translation.h"
#include "game/services/platform.h"
#include "game/services/services_test_support.h"
#include "game/ui/feat_toast.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud_test_scene.h"
#include "game/ui/meta_ui.h"

namespace game {
namespace {

using engine::Vector2;
using test::drag;
using test::HudScene;
using test::mouse;
using test::touch;

// The window point of a control's centre (1280 x 720: one unit per pixel).
Vector2 centre_of(engine::Control* c) { return c->get_global_rect().center(); }

TEST(HudTouch, StickTakesTheLeftPartAndLookTheRest) {
    HudScene s;
    const float w = s.hud->root->get_size().x;
    // Exactly at 45% of the width: a look drag, not the stick.
    s.send(touch(true, {0.45f * w, 400}, 0));
    s.frame();
    EXPECT_EQ(s.hud->joy_index, -1);
    EXPECT_EQ(s.hud->look_index, 0);
    // A finger on the left starts the stick at its point; a second one there does nothing.
    s.send(touch(true, {200, 400}, 1));
    s.send(touch(true, {100, 300}, 2));
    s.frame();
    EXPECT_EQ(s.hud->joy_index, 1);
    EXPECT_EQ(s.hud->joy_center, Vector2(200, 400));
    // 200 px straight right: full deflection, the centre follows to 1.6 R behind the finger.
    s.send(drag({400, 400}, {200, 0}, 1));
    s.frame();
    EXPECT_NEAR(s.hud->joy_vec.x, 1.0f, 1e-5f);
    EXPECT_NEAR(s.hud->joy_vec.y, 0.0f, 1e-5f);
    EXPECT_NEAR(s.hud->joy_center.x, 400.0f - 124.8f, 1e-3f);
    EXPECT_NEAR(s.player->move.x, 1.0f, 1e-5f);
    // The look finger slides left and keeps looking.
    s.send(drag({100, 400}, {-30, 0}, 0));
    s.frame();
    ASSERT_EQ(s.rig->looks.size(), 1u);
    EXPECT_EQ(s.rig->looks[0].first, Vector2(-30, 0));
    EXPECT_NEAR(s.rig->looks[0].second, Hud::LOOK_SENS, 1e-12);
    // Releasing the stick finger stops the survivor.
    s.send(touch(false, {400, 400}, 1));
    s.frame();
    EXPECT_EQ(s.hud->joy_index, -1);
    EXPECT_EQ(s.player->move, Vector2(0, 0));
    EXPECT_EQ(s.hud->joy_center, Hud::JOY_REST);
}

TEST(HudTouch, InvertAndLookSpeedTurnTheLookDrag) {
    HudScene s;
    s.audio->invert_y = true;
    s.audio->look_speed = 2.0;
    s.send(touch(true, {1000, 300}, 0));
    s.send(drag({1000, 340}, {0, 40}, 0));
    s.frame();
    ASSERT_EQ(s.rig->looks.size(), 1u);
    EXPECT_EQ(s.rig->looks[0].first, Vector2(0, -40));  // dragging down turns the view up
    EXPECT_NEAR(s.rig->looks[0].second, Hud::LOOK_SENS * 2.0, 1e-12);
}

TEST(HudTouch, LookDragIsInUiUnitsOnAPhoneScreen) {
    HudScene s({2400, 1080});  // 1.5 px per unit
    s.send(touch(true, {2000, 500}, 0));
    s.send(drag({2030, 500}, {30, 0}, 0));
    s.frame();
    ASSERT_EQ(s.rig->looks.size(), 1u);
    EXPECT_NEAR(s.rig->looks[0].first.x, 20.0f, 1e-4f);
}

// Each way a touch reaches a button (a plain touch, a touch with the mouse events the platform
// emulates from it, the scripted runs' injected quartet) presses it once and starts no stick or look.
// The first screen's controls hint speaks of thumbs only where there is a touch screen; a desktop
// without one is told its keys and mouse.
TEST(HudTouch, TheControlsHintNamesWhatThePlayerHolds) {
    for (const bool touch_screen : {true, false}) {
        ScopedPlatform platform;
        platform.fake->touch = touch_screen;
        HudScene s;
        const std::string text = s.hud->hint->get_text();
        EXPECT_EQ(text.find("thumb") != std::string::npos, touch_screen) << text;
        EXPECT_EQ(text.find("W A S D") != std::string::npos, !touch_screen) << text;
    }
}

TEST(HudTouch, OneTouchOnAButtonIsOnePress) {
    struct Case {
        const char* name;
        bool emulated_pair;
        bool injected_pair;
    };
    for (const Case& c : {Case{"touch alone", false, false}, Case{"with emulated mouse", true, false},
                          Case{"injected quartet", false, true}}) {
        SCOPED_TRACE(c.name);
        HudScene s;
        s.player->reading.context_action = "SEARCH";
        s.player->reading.alt_action = "DRINK";
        s.frames(2);
        ASSERT_TRUE(s.hud->action_btn->is_visible());
        for (engine::Button* b : {s.hud->action_btn, s.hud->alt_btn}) {
            const Vector2 at = centre_of(b);
            s.send(touch(true, at, 0));
            if (c.emulated_pair) s.send(mouse(true, at, true));
            if (c.injected_pair) s.send(mouse(true, at, false));
            s.frame();
            EXPECT_EQ(s.hud->look_index, -1);
            EXPECT_EQ(s.hud->joy_index, -1);
            s.send(touch(false, at, 0));
            if (c.emulated_pair) s.send(mouse(false, at, true));
            if (c.injected_pair) s.send(mouse(false, at, false));
            s.frame();
        }
        EXPECT_EQ(s.player->contexts, 1);
        EXPECT_EQ(s.player->alts, 1);
    }
}

TEST(HudTouch, AThumbLiftedOverAButtonStillEndsTheStick) {
    HudScene s;
    s.player->reading.context_action = "SEARCH";
    s.frames(2);
    s.send(touch(true, {200, 400}, 0));
    s.send(drag({260, 400}, {60, 0}, 0));
    s.frame();
    ASSERT_GT(glm::length(s.player->move), 0.5f);
    s.send(touch(false, centre_of(s.hud->action_btn), 0));
    s.frame();
    EXPECT_EQ(s.hud->joy_index, -1);
    EXPECT_EQ(s.player->move, Vector2(0, 0));
    EXPECT_EQ(s.player->contexts, 0);
}

TEST(HudTouch, OpeningTheBagStopsTheSurvivorAtOnce) {
    HudScene s;
    s.send(touch(true, {200, 400}, 0));
    s.send(drag({260, 380}, {60, -20}, 0));
    s.frame();
    ASSERT_GT(glm::length(s.player->move), 0.5f);
    s.send(touch(true, centre_of(s.hud->bag_btn), 1));
    s.send(touch(false, centre_of(s.hud->bag_btn), 1));
    s.frame();
    EXPECT_TRUE(s.hud->bag_panel->is_visible());
    EXPECT_EQ(s.player->move, Vector2(0, 0));
    EXPECT_EQ(s.hud->joy_index, -1);
}

// ---- Per-frame readings from a made-up state ----

TEST(HudFrame, ReadingsFollowTheSurvivorEveryFrame) {
    struct Case {
        const char* name;
        BodyState state;
        double stamina, breath;
        std::string context, alt;
        bool action_shown;
        std::string action_text;
        bool alt_shown;
        std::string alt_text;
        std::string state_line;
        bool stamina_bar;  // shown after a second
        bool breath_disc;
    };
    const Case cases[] = {
        {"standing on a roof", BodyState::Walk, 100, 10, "SEARCH CRATE", "", true, "SEARCH\nCRATE", false, "", "", false, false},
        {"swimming", BodyState::Swim, 60, 10, "", "DRINK", false, "", true, "DRINK\nFLOODWATER", "Stamina  ·  Swimming", true, false},
        {"sinking", BodyState::Swim, 0, 10, "", "", false, "", false, "", "Stamina  ·  Exhausted — sinking!", true, false},
        {"diving out of air", BodyState::Dive, 50, 0, "GRAB", "", true, "GRAB", false, "", "Stamina  ·  Out of air!", true, true},
        {"drowning", BodyState::Drown, 0, 0, "SEARCH", "", false, "", false, "", "Stamina", true, true},
        {"tired on the roof", BodyState::Walk, 40, 10, "", "SLEEP", false, "", true, "SLEEP", "Stamina", true, false},
        {"on the raft", BodyState::Raft, 100, 10, "PADDLE", "", true, "PADDLE", false, "", "Stamina  ·  On the raft", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HudScene s;
        BodyReading& r = s.player->reading;
        r.state = c.state;
        r.stamina = c.stamina;
        r.breath = c.breath;
        r.context_action = c.context;
        r.alt_action = c.alt;
        s.frames(60);
        EXPECT_EQ(s.hud->action_btn->is_visible(), c.action_shown);
        if (c.action_shown) { EXPECT_EQ(s.hud->action_btn->get_text(), c.action_text); }
        EXPECT_EQ(s.hud->alt_btn->is_visible(), c.alt_shown);
        if (c.alt_shown) { EXPECT_EQ(s.hud->alt_btn->get_text(), c.alt_text); }
        EXPECT_EQ(s.hud->state_label->get_text(), c.state_line);
        EXPECT_EQ(s.hud->stamina_shown > 0.99, c.stamina_bar);
        EXPECT_EQ(s.hud->breath_shown > 0.99, c.breath_disc);
    }
}

TEST(HudFrame, StatusDayAndPhaseLinesAndOverlays) {
    HudScene s;
    s.day->day = 3;
    s.day->t = 100.0;
    s.survival->thirst = 15;
    s.survival->hunger = 10;
    s.frames(2);
    EXPECT_EQ(s.hud->status_label->get_text(), "Thirsty: drink something");
    EXPECT_TRUE(s.hud->status_label->is_visible());
    EXPECT_EQ(s.hud->day_label->get_text(), "DAY 3 / 7");
    EXPECT_EQ(s.hud->phase_label->get_text(), "Day  ·  dawn surge in 3:20");
    // The run-over title hides the status line, BAG and CRAFT.
    s.hud->run_over("YOU DROWNED", "");
    s.frame();
    EXPECT_FALSE(s.hud->status_label->is_visible());
    EXPECT_FALSE(s.hud->bag_btn->is_visible());
    s.hud->clear_run_over();
    // A blow of 15 flashes at 0.85 and shakes the camera at 0.675; the flash fades.
    s.survival->hurt(15, "test");
    EXPECT_NEAR(s.hud->hurt_flash, 0.85, 1e-9);
    EXPECT_NEAR(s.rig->shake, 0.675, 1e-9);
    s.frame(0.25);
    EXPECT_NEAR(s.hud->hurt_flash, 0.85 - 0.4, 1e-9);
    EXPECT_NEAR(s.hud->hurt_rect->modulate.a, 0.45, 1e-6);
    // Sleep darkens everything.
    s.hud->sleep_k = 0.5;
    s.frame();
    EXPECT_NEAR(s.hud->sleep_rect->color.a, 0.41, 1e-6);
}

// The day and phase lines keep to the top-left corner in Arabic too: set flush right in a box
// 420 and 520 px wide, they stood far from the corner and the phase line ran into the tip card.
TEST(HudFrame, TheDayLinesHugTheirCornerInRightToLeftText) {
    if (!FontFallbacks::load_font(FontFallbacks::BODY_FONT) || FontFallbacks::fallbacks().empty())
        GTEST_SKIP() << "the game's fonts are not built";
    HudScene s({2400, 1080});
    engine::TranslationServer::clear();
    ASSERT_TRUE(engine::TranslationServer::load_po_file(BF_LOCALE_DIR "/ar.po"));
    s.audio->language = "ar";
    s.audio->apply_language();
    s.frames(2);
    for (engine::Label* l : {s.hud->day_label, s.hud->phase_label}) {
        SCOPED_TRACE(l->get_name());
        const std::shared_ptr<engine::Font> f = l->get_theme_font();
        ASSERT_TRUE(f);
        const float text_w = engine::text_width(*f, l->get_displayed_text(), l->get_theme_font_size());
        EXPECT_NEAR(l->get_position().x, 24.0f, 0.5f);
        EXPECT_LE(l->get_size().x, text_w + 2.0f) << "a box wider than the text sets it away from the corner";
        EXPECT_GE(l->get_size().x, text_w - 0.5f);
    }
    engine::TranslationServer::clear();
    s.audio->language = "en";
    s.audio->apply_language();
}

TEST(HudFrame, FpsLineAndTheLayoutItMoves) {
    struct Measured : Platform {
        int draw_calls() const override { return 42; }
        double render_cpu_ms() const override { return 3.26; }
    };
    Platform::set(std::make_unique<Measured>());
    HudScene s;
    s.frames(61);  // the first full second
    EXPECT_EQ(s.hud->fps_text.rfind("FPS 60   ·   16.7 ms   ·   worst 60 fps", 0), 0u) << s.hud->fps_text;
    // Hidden (the default), the day line sits at 18 and the gauge 46 higher than when shown.
    EXPECT_FALSE(s.hud->fps_label->is_visible());
    EXPECT_FLOAT_EQ(s.hud->day_label->get_position().y, 18.0f);
    s.audio->show_fps = true;
    s.hud->apply_fps_visibility();
    s.frames(4);
    EXPECT_FLOAT_EQ(s.hud->day_label->get_position().y, 64.0f);
    EXPECT_TRUE(s.hud->fps_label->is_visible());
    EXPECT_EQ(s.hud->fps_label->get_text().rfind(s.hud->fps_text + "\nHigh  ·  res ", 0), 0u) << s.hud->fps_label->get_text();
    EXPECT_NE(s.hud->fps_label->get_text().find("  ·  42 draws"), std::string::npos);
    // The cpu figure is the renderer's 3.26 ms plus the frame's own measured physics and process
    // time, which depends on how busy the machine is: at least 3.3 once rounded.
    const std::string text = s.hud->fps_label->get_text();
    const size_t at = text.find("  ·  cpu ");
    ASSERT_NE(at, std::string::npos) << text;
    const double cpu = std::strtod(text.c_str() + at + std::string("  ·  cpu ").size(), nullptr);
    EXPECT_GE(cpu, 3.3 - 1e-9) << text;
    EXPECT_NE(text.find(" ms", at), std::string::npos) << text;
    Platform::set(nullptr);
}

// The heartbeat of the air overlay must not strobe when its rate changes late in a session: with
// the rate ramping from 70 to 130 bpm at 600 s, the main thumps stay at least a beat apart.
TEST(HudFrame, HeartbeatKeepsItsRhythmWhileTheRateRamps) {
    HudScene s;
    s.hud->seconds = 600.0;
    BodyReading& r = s.player->reading;
    r.state = BodyState::Dive;
    r.breath = 5.0;
    double prev = 0.0, prev2 = 0.0, last_peak = -1.0, t = 0.0;
    int peaks = 0;
    for (int i = 0; i < 60 * 6; ++i) {
        r.breath = std::max(0.0, 5.0 - t * 2.5);  // the air runs out over two seconds
        s.frame();
        t += 1.0 / 60.0;
        const double beat = s.hud->air_beat;
        if (prev > 0.8 && prev >= prev2 && prev > beat) {
            const double bpm = 70.0 + 60.0 * s.hud->air_fx_k;
            if (last_peak >= 0.0) { EXPECT_GE(t - last_peak, 60.0 / bpm - 2.0 / 60.0) << "at " << t; }
            last_peak = t;
            ++peaks;
        }
        prev2 = prev;
        prev = beat;
    }
    EXPECT_NEAR(s.hud->air_fx_k, 1.0, 1e-9);
    EXPECT_GE(peaks, 8);
}

// ---- Messages ----

TEST(HudMessages, ANewToastReplacesTheOldOneForItsFullTime) {
    HudScene s;
    s.hud->toast("first");
    s.hud->toast("second");
    EXPECT_EQ(s.hud->toast_label->get_text(), "second");
    s.frames(60);  // 1 s in: fully shown
    EXPECT_NEAR(s.hud->toast_label->modulate.a, 1.0f, 1e-6f);
    s.frames(66);  // 2.1 s
    EXPECT_GT(s.hud->toast_label->modulate.a, 0.0f);
    s.frames(12);  // past 2.2 s
    EXPECT_EQ(s.hud->toast_t, -1.0);
    EXPECT_EQ(s.hud->toast_label->modulate.a, 0.0f);
}

TEST(HudMessages, ABannerWaitsUnseenWhileAPanelIsOpen) {
    HudScene s;
    s.hud->_toggle(s.hud->bag_panel);
    s.hud->banner("DAY 2", "The water rose");
    s.frames(60);
    EXPECT_EQ(s.hud->banner_title->modulate.a, 0.0f);
    s.hud->_toggle(s.hud->bag_panel);  // closes it
    EXPECT_FALSE(s.hud->bag_panel->is_visible());
    s.frame();
    EXPECT_GT(s.hud->banner_title->modulate.a, 0.9f);
    s.frames(60 * 4);
    EXPECT_EQ(s.hud->banner_t, -1.0);  // it still ends on time
    // The lines span from x 200 to 24 px before the right edge.
    EXPECT_NEAR(s.hud->banner_title->get_position().x, 200.0f, 0.5f);
    EXPECT_NEAR(s.hud->banner_title->get_size().x, s.hud->root->get_size().x - 24.0f - 200.0f, 0.5f);
}

TEST(HudMessages, ToggleClosesTheOtherPanelFirst) {
    HudScene s;
    s.hud->_toggle(s.hud->bag_panel);
    s.hud->_toggle(s.hud->craft_panel);
    EXPECT_FALSE(s.hud->bag_panel->is_visible());
    EXPECT_TRUE(s.hud->craft_panel->is_visible());
    EXPECT_TRUE(s.hud->any_panel_open());
    s.hud->close_panels();
    EXPECT_FALSE(s.hud->any_panel_open());
}

TEST(HudMessages, AchievementPillsQueueAndWaitBehindPanels) {
    HudScene s;
    FeatToast* pill = s.hud->feat_pill;
    for (const char* f : {"First find", "Deep diver", "Home free"}) s.hud->feat_toast(f, 50, std::string(f) == "Home free");
    EXPECT_EQ(s.haptics->last_kind, "achievement");
    s.frame();
    ASSERT_TRUE(pill->cur.has_value());
    EXPECT_EQ(pill->cur->text, "First find");
    EXPECT_TRUE(pill->is_visible());
    s.frames(90);  // half-way, then the bag opens: hidden, the clock stops
    const double held_at = pill->t;
    s.hud->_toggle(s.hud->bag_panel);
    s.frames(120);
    EXPECT_FALSE(pill->is_visible());
    EXPECT_DOUBLE_EQ(pill->t, held_at);
    s.hud->_toggle(s.hud->bag_panel);
    s.frames(2);
    EXPECT_TRUE(pill->is_visible());
    EXPECT_GT(pill->t, held_at);
    // The rest show in order, one sound each; the escape feat says so.
    std::vector<std::string> seen{"First find"};
    for (int i = 0; i < 60 * 12 && (pill->cur || !pill->queue.empty()); ++i) {
        s.frame();
        if (pill->cur && pill->cur->text != seen.back()) {
            seen.push_back(pill->cur->text);
            if (pill->cur->text == "Home free") { EXPECT_EQ(pill->points_text(), "+50  on escape"); }
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"First find", "Deep diver", "Home free"}));
    EXPECT_EQ(pill->sounds_played, 3);
}

// ---- Photo mode ----

TEST(HudPhoto, PhotoModeRestoresThePauseFlagsOfItsFirstCall) {
    HudScene s;
    s.day->paused = false;
    s.survival->paused = true;
    s.hud->set_photo(true);
    s.hud->set_photo(true);  // no change: nothing remembered again
    EXPECT_TRUE(s.day->paused);
    EXPECT_FALSE(s.hud->visible);
    ASSERT_NE(s.hud->photo_layer, nullptr);
    EXPECT_TRUE(s.hud->photo_layer->visible);
    s.hud->set_photo(false);
    EXPECT_FALSE(s.day->paused);
    EXPECT_TRUE(s.survival->paused);
    EXPECT_TRUE(s.hud->visible);
}

TEST(HudPhoto, TheSticksKeepWorkingInPhotoMode) {
    HudScene s;
    s.hud->set_photo(true);
    s.send(touch(true, {200, 400}, 0));
    s.send(drag({230, 400}, {30, 0}, 0));
    s.frame();
    EXPECT_GT(s.player->move.x, 0.3f);
}

// Drowning in photo mode: the run's end switches photo mode off before it pauses the clock, so
// the pause flags photo mode gives back do not set a finished run going again.
TEST(HudPhoto, DrowningInPhotoModeLeavesTheClockPausedUnderTheReviveOffer) {
    HudScene s;
    Main& m = *s.main;
    m.hud = s.hud;
    MetaUI meta;  // the revive screen that takes the offer
    s.hud->meta_ui = &meta;
    s.day->paused = false;
    s.survival->paused = false;
    s.hud->set_photo(true);
    m._on_drowned();
    EXPECT_FALSE(s.hud->photo_on);
    EXPECT_TRUE(s.hud->visible);
    EXPECT_EQ(m.revive_offer, "YOU DROWNED");
    EXPECT_TRUE(s.hud->run_over_shown);
    EXPECT_TRUE(s.day->paused);
    EXPECT_TRUE(s.survival->paused);
    s.hud->meta_ui = nullptr;
    m.hud = nullptr;
}

TEST(HudLayout, PanelsWiderThanTheScreenAreScaledAboutTheirCentre) {
    HudScene s({800, 720});
    engine::Control* bag = s.hud->bag_panel;
    bag->custom_minimum_size = {1200, 300};
    bag->set_anchors_and_offsets_preset(engine::LayoutPreset::Center);
    s.hud->_toggle(bag);
    s.frames(2);
    EXPECT_NEAR(bag->scale.x, 784.0f / 1200.0f, 1e-5f);
    EXPECT_EQ(bag->pivot_offset, bag->get_size() * 0.5f);
}

}  // namespace
}  // namespace game
