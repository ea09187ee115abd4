/*
 * Drives the first-run tips through a scripted run and checks which tip shows, when it ticks off,
 * what hides it, where its marker points and how the guide ends, then measures and pictures the
 * card. The fixture's tests advance the guide alone in fixed time steps: they change the player's
 * state or write `step` and `done_t`, run a few updates and read the result. The later suites
 * build a whole HUD scene, since wrapping and drawing need real fonts and frames, and they skip
 * when those fonts are absent. Translations and font fallbacks are shared by the whole process, so
 * these suites put them back to English.
 */
#include "game/ui/first_run_guide.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ui/font.h"
#include "engine/ui/translation.h"
#include "game/ui/capture_test_util.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud_test_scene.h"
#include "game/ui/ui_text.h"

#include "game/frame/run_scene_test_util.h"
#include "game/scavenge/registry.h"
#include "game/scavenge/tags.h"
#include "game/threats/landmarks.h"
#include "game/ui/landmarks_panel.h"
#include "game/ui/map_view.h"
#include "game/ui/settings_panel.h"

namespace game {
namespace {

using test::RunScene;

// Starts each test on the first tip of a new run in style 2. Tests may jump by writing `step` and
// `done_t`, where a negative `done_t` means that the tip is not done yet.
class GuideTest : public ::testing::Test {
protected:
    // Both variables are cleared before the run is built, so values from the shell cannot decide
    // whether tips show. The style and `tips_done` are set before `begin_if_needed`, which reads
    // the flag and would leave the guide off if it were still true.
    void SetUp() override {
        s.env.set("ONBOARD", nullptr);
        s.env.set("GUIDE", nullptr);
        s.new_run();
        m = s.m;
        g = s.guide;
        ASSERT_NE(g, nullptr);
        g->style = 2;
        m->meta.tips_done = false;
        g->begin_if_needed();
        ASSERT_TRUE(g->active);
    }
    // Runs the guide's frames (the HUD's other updates are not needed for the tips).
    void run(double seconds, double dt = 0.05) {
        // The small slack stops rounding from adding a frame: ten additions of 0.1 give slightly
        // less than 1.0, so a plain `t < 1.0` would run an eleventh update.
        for (double t = 0.0; t < seconds - 1e-9; t += dt) g->update(dt);
    }
    // Moves on only from a tip that is already ticked off. DONE_WAIT is 1.1 + 0.1 = 1.2 s, so the
    // hold runs out and the next tip begins with a few frames of its own already counted.
    void finish_tip() { run(DONE_WAIT); }
    std::string kind() const { return g->_kind(g->step); }
    static constexpr double DONE_WAIT = FirstRunGuide::DONE_HOLD + 0.1;
    RunScene s;
    Main* m = nullptr;
    FirstRunGuide* g = nullptr;
};

// `begin_if_needed` decides afresh at each call. The variable and the node's mark can each lift
// the block on test runs, but `tips_done` outranks both.
TEST_F(GuideTest, AScriptedTestRunShowsNoTipsUnlessAskedFor) {
    m->testing = true;
    g->begin_if_needed();
    EXPECT_FALSE(g->active);
    EXPECT_TRUE(g->hidden());
    s.env.set("GUIDE", "1");
    g->begin_if_needed();
    EXPECT_TRUE(g->active);
    // Cleared so that the node's mark alone has to bring the tips up.
    s.env.set("GUIDE", nullptr);
    m->set_meta("force_guide", true);
    g->begin_if_needed();
    EXPECT_TRUE(g->active);
    m->meta.tips_done = true;
    g->begin_if_needed();
    EXPECT_FALSE(g->active) << "finished tips stay finished, even when asked for";
}

TEST_F(GuideTest, TipsTickOffInOrderByWhatThePlayerDoes) {
    ASSERT_EQ(kind(), "walklook");
    // Two updates follow, because a turn is added up in one frame and tested in the next.
    m->rig->yaw += 1.3f;
    run(0.1);
    EXPECT_LT(g->done_t, 0.0) << "looking alone is half of it";
    // Measured from the tip's recorded start, not from where the player stands now, so the
    // distance walked is 3.1 m whatever the spawn was.
    m->player->set_global_position(g->start.pos + engine::Vector3(3.1f, 0.0f, 0.0f));
    run(0.1);
    EXPECT_GE(g->done_t, 0.0);
    EXPECT_EQ(g->step, 0) << "a done tip stays 1.1 s";
    finish_tip();
    ASSERT_EQ(kind(), "search");
    // Added straight to the bag with no crate involved: the search tip is judged by what the bag
    // holds.
    m->survival->add("plank", 1, true);
    run(0.1);
    finish_tip();
    ASSERT_EQ(kind(), "bag");
    m->hud->bag_panel->show();
    EXPECT_FALSE(g->hidden()) << "the bag tip stays over the open bag";
    run(0.1);
    finish_tip();
    m->hud->bag_panel->hide();
    ASSERT_EQ(kind(), "fire");
    m->hud->settings_panel->show();
    EXPECT_TRUE(g->hidden()) << "other panels cover the tips";
    m->hud->settings_panel->hide();
}

TEST_F(GuideTest, TheWaterTipPassesByItselfAndAFireAlreadyLitPassesStraightThrough) {
    engine::Node3D* pit = m->add_child(std::make_unique<engine::Node3D>("Pit"));
    pit->set_meta("lit", true);
    m->camp_pit = pit;
    // Faking a bag tip that was just ticked off lets the guide enter the fire tip by its own
    // route, so the start values are recorded as in play.
    g->step = 2;  // the bag tip: the next one is the fire
    g->done_t = 0.0;
    finish_tip();
    ASSERT_EQ(kind(), "fire");
    run(0.05);
    EXPECT_GE(g->done_t, 0.0);
    finish_tip();
    ASSERT_EQ(kind(), "water");
    // The end of `finish_tip` has already run some time on this tip, so its clock is zeroed. 59
    // updates of 0.1 s then stop at 5.9 s, and two more reach 6.1 s, which brackets the moment it
    // passes.
    g->start.t = 0.0;
    run(5.9, 0.1);
    EXPECT_LT(g->done_t, 0.0);
    run(0.2, 0.1);
    EXPECT_GE(g->done_t, 0.0);
}

TEST_F(GuideTest, TheLastTipEndsTheGuideForGoodAndDeathStartsItAgain) {
    g->step = 0;
    g->done_t = 0.0;
    finish_tip();
    EXPECT_EQ(g->step, 1);
    m->restart_run();  // a death mid-tips: the next run starts them over
    EXPECT_TRUE(g->active);
    EXPECT_EQ(g->step, 0);

    // Jumps to the last tip of whichever list the style uses, so the test holds when tips are
    // added.
    g->step = int(g->steps().size()) - 1;
    g->done_t = 0.0;
    finish_tip();
    EXPECT_FALSE(g->active);
    EXPECT_TRUE(m->meta.tips_done);
    EXPECT_EQ(m->hud->last_banner, "YOU'RE ON YOUR OWN");
    EXPECT_EQ(m->hud->last_banner_line, "Stay above the water. The helicopter comes on day 7");
    // A second Meta reads the save from storage, which proves that the flag was written and not
    // just set in memory.
    Meta reread;
    reread.load_save();
    EXPECT_TRUE(reread.tips_done) << "written to the meta save";
    m->restart_run();
    EXPECT_FALSE(g->active);
    // Unlike a new run, `restart` brings the tips back although they were finished.
    g->restart();
    EXPECT_TRUE(g->active);
    EXPECT_EQ(g->step, 0);
}

// `hidden` follows the map at once, with no update in between, and the guide is only covered, not
// ended.
TEST_F(GuideTest, TheTipGivesWayToTheMap) {
    EXPECT_FALSE(g->hidden());
    toggle_map(*m);
    ASSERT_TRUE(m->map_on);
    EXPECT_TRUE(g->hidden()) << "the map's title sat on the tip card";
    toggle_map(*m);
    EXPECT_FALSE(g->hidden());
}

TEST_F(GuideTest, TheCloseSquareSkipsTheTipsWithAToast) {
    // The rectangle is in the HUD root's space while a press carries a global position, so the
    // guide's global position is added. The miss is tried first, since a hit ends the guide: 12 px
    // past the corner is outside the 10 px margin, 8 px is inside.
    const engine::Rect2 close = g->_close_rect();
    engine::InputEvent press;
    press.type = engine::InputType::MouseButton;
    press.button = engine::MouseButton::Left;
    press.pressed = true;
    press.position = g->get_global_position() + close.position + close.size + engine::Vector2(12.0f);
    g->_input(press);
    EXPECT_TRUE(g->active) << "outside the square grown by 10 px";
    press.position = g->get_global_position() + close.position + close.size + engine::Vector2(8.0f);
    g->_input(press);
    EXPECT_FALSE(g->active);
    EXPECT_TRUE(m->meta.tips_done);
    EXPECT_EQ(m->hud->last_toast, "Tips off. Replay them any time from Settings");
}

TEST_F(GuideTest, MarkersPointAtTheNearestCrateTheGaugeAndTheRoofEdge) {
    g->step = 1;  // search
    // Uses up the crates the run came with, so that only the nodes placed below can be the target.
    // Entries may be null and are tested before use.
    for (const auto& ref : m->interactables)
        if (ref && tag_s(ref.get(), "kind") == "scavenge") ref->set_meta("searched", true);
    EXPECT_TRUE(g->_target().empty()) << "no unsearched crate within 25 m";
    const engine::Vector3 me = m->player->get_global_position();
    engine::Node3D* far = m->add_child(std::make_unique<engine::Node3D>("Far"));
    // Exactly at the limit, which already counts as too far.
    far->set_global_position(me + engine::Vector3(25.0f, 0.0f, 0.0f));
    _register(*m, far, "scavenge", {});
    engine::Node3D* high = m->add_child(std::make_unique<engine::Node3D>("High"));
    // Only 2 m away on the level, so it is the height alone that rules it out.
    high->set_global_position(me + engine::Vector3(2.0f, 3.0f, 0.0f));
    _register(*m, high, "scavenge", {});
    EXPECT_TRUE(g->_target().empty()) << "25 m off and 3 m up are both out of reach";
    engine::Node3D* near = m->add_child(std::make_unique<engine::Node3D>("Near"));
    near->set_global_position(me + engine::Vector3(5.0f, 0.0f, 0.0f));
    _register(*m, near, "scavenge", {});
    MarkerTarget t = g->_target();
    ASSERT_EQ(t.kind, MarkerTarget::Kind::World);
    // The marker floats 0.9 m above the crate's origin.
    EXPECT_EQ(t.world, near->get_global_position() + engine::Vector3(0.0f, 0.9f, 0.0f));

    g->step = 4;  // water
    t = g->_target();
    ASSERT_EQ(t.kind, MarkerTarget::Kind::Screen);
    EXPECT_EQ(t.screen, engine::Vector2(30.0f, 175.0f));

    NearRoof r;
    // The rectangle's second axis is world z. The survivor is 2 m from the west edge, 18 m from
    // the east and 10 m from the other two, so the marker goes to x - 2 at the same z. Its height
    // is the roof's 12 m plus 0.3 m.
    r.rect = {me.x - 2.0f, me.z - 10.0f, 20.0f, 20.0f};
    r.h = 12.0f;
    m->near_roofs = {r};
    g->step = 5;  // jump
    t = g->_target();
    ASSERT_EQ(t.kind, MarkerTarget::Kind::World);
    EXPECT_EQ(t.world, engine::Vector3(me.x - 2.0f, 12.3f, me.z)) << "the west edge is 2 m off";
}

// ---- The landmarks panel ----

TEST_F(GuideTest, LandmarksPanelShowsTheJournalsFindsOnly) {
    // Needs nothing of the tips; the fixture only supplies a HUD and a journal to fill.
    LandmarksPanel* p = m->hud->landmarks_panel;
    ASSERT_NE(p, nullptr);
    m->meta.landmarks.clear();
    p->open();
    p->open();
    EXPECT_TRUE(m->hud->any_panel_open());
    EXPECT_EQ(p->progress->get_text(), "0 of 4 found  \u00b7  find all four for the gold paddle and flare");
    ASSERT_EQ(p->grid->get_child_count(), 4) << "opening twice never leaves more than four cards";
    for (engine::Node* c : p->grid->get_children()) {
        auto* name = dynamic_cast<engine::Label*>(c->find_child("Name", true));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->get_text(), "Not found yet");
    }
    // The journal changes while the panel is open, and `refresh` has to redo the text and the
    // cards without adding to the four.
    m->meta.landmarks = {"henge", "moai", "liberty", "tower"};
    p->refresh();
    EXPECT_EQ(p->progress->get_text(), "4 of 4 found  \u00b7  gold paddle and gold flare unlocked");
    ASSERT_EQ(p->grid->get_child_count(), 4);
    auto* first = p->grid->get_child(0);
    EXPECT_EQ(dynamic_cast<engine::Label*>(first->find_child("Name", true))->get_text(), Landmarks::def("henge")->name);
    EXPECT_NE(first->find_child("Postcard", true), nullptr);
    m->hud->close_panels();
    EXPECT_FALSE(p->is_visible());
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// Pictures of the tip card (its marker on the move stick), the card ticked off, and the landmarks
// panel with two postcards, written to "guide_captures"; each hint fits its card.
// The tip card in the shipped languages: every tip's hint wraps inside the text's width and the
// card grows to hold its lines (the Indonesian hints ran past the card's edge on one line), and in
// Arabic the title and hint sit flush right in their box, not at its left.
TEST(GuideCard, EveryTipFitsTheCardAndArabicSitsFlushRight) {
    // The body font alone is not enough here: Japanese and Arabic lines need the fallback files
    // too.
    if (!FontFallbacks::load_font(FontFallbacks::BODY_FONT) || FontFallbacks::fallbacks().empty())
        GTEST_SKIP() << "the game's fonts are not built";
    // The ink of the text drawn inside a box of the screen (UI units), across x.
    auto ink_x = [](engine::Gui& gui, const engine::Rect2& box, float& lo, float& hi) {
        // Finds the lowest and highest x of the glyph corners around the box. With nothing drawn,
        // `lo` stays at 1e9 and `hi` at -1e9, which the later `lo < hi` check catches.
        engine::CanvasDrawList list;
        gui.build_draw_list(list);
        // Vertices are in pixels and the box in UI units, so positions are divided by the content
        // scale, or by 1 if that is not set.
        const float k = gui.get_content_scale() > 0.0f ? gui.get_content_scale() : 1.0f;
        lo = 1e9f;
        hi = -1e9f;
        for (const engine::CanvasCommand& c : list.commands) {
            // Glyphs are drawn from a texture; shapes without one would widen the measured range.
            if (!c.texture) continue;
            for (uint32_t i = 0; i < c.index_count; ++i) {
                // The window reaches 16 units left and 80 units right of the box, so text that
                // runs over is measured and fails the test instead of being filtered out.
                const engine::Vector2 p = list.vertices[list.indices[c.index_offset + i]].pos / k;
                // From past the number badge to past the close square, which is drawn in lines.
                if (p.y < box.position.y || p.y > box.position.y + box.size.y || p.x < box.position.x - 16.0f ||
                    p.x > box.position.x + box.size.x + 80.0f)
                    continue;
                lo = std::min(lo, p.x);
                hi = std::max(hi, p.x);
            }
        }
    };
    for (const char* lang : {"id", "ja", "ar"}) {
        SCOPED_TRACE(lang);
        test::HudScene s({2400, 1080});
        // Drops the previous language's catalogue, so that no text of it can stand in for a
        // missing line.
        engine::TranslationServer::clear();
        ASSERT_TRUE(engine::TranslationServer::load_po_file(std::string(BF_LOCALE_DIR "/") + lang + ".po"));
        // The assert after this guards against measuring the wrong language for the whole pass.
        s.audio->language = lang;
        s.audio->apply_language();
        ASSERT_EQ(engine::TranslationServer::get_locale(), lang);
        FirstRunGuide* g = s.hud->guide;
        ASSERT_NE(g, nullptr);
        g->style = 2;
        s.main->meta.tips_done = false;
        g->begin_if_needed();
        const std::shared_ptr<engine::Font> font = s.hud->font();
        const int hint_px = UiText::px(13);
        for (int step = 0; step < int(g->steps().size()); ++step) {
            // Written directly, without `_next`. The wrapped hint is kept per tip, so a new index
            // makes `_hint_lines` wrap again.
            g->step = step;
            SCOPED_TRACE(g->steps()[size_t(step)].kind);
            const std::vector<std::string>& lines = g->_hint_lines();
            ASSERT_FALSE(lines.empty());
            // The whole hint, no line cut off by the cap on lines.
            EXPECT_EQ(engine::wrap_text_lines(*font, engine::tr(g->steps()[size_t(step)].hint), hint_px,
                                              FirstRunGuide::TEXT_W).size(),
                      lines.size());
            for (const std::string& line : lines) EXPECT_LE(engine::text_width(*font, line, hint_px), FirstRunGuide::TEXT_W) << line;
            const engine::Rect2 card = g->_card_rect();
            const float title_top = 9.0f;
            // Adds up the title's top, its size, a gap of 4 and the hint's size to get the first
            // hint baseline. Each further line adds one line height, so three lines add two, and
            // the descent covers the tails of the last.
            const float text_bottom = title_top + float(UiText::px(17)) + 4.0f + float(hint_px) +
                                      float(lines.size() - 1) * font->get_height(hint_px) + font->get_descent(hint_px);
            EXPECT_LE(text_bottom, card.size.y) << "the card is too short for its " << lines.size() << " lines";
            // The card must be drawn again for the tip just set before its vertices are read.
            g->queue_redraw();
            s.frames(1);
            float lo = 0.0f, hi = 0.0f;
            const engine::Rect2 text_box(card.position + engine::Vector2(FirstRunGuide::TEXT_X, 4.0f),
                                         {FirstRunGuide::TEXT_W, card.size.y - 8.0f});
            ink_x(*s.gui, text_box, lo, hi);
            ASSERT_LT(lo, hi) << "no text drawn on the card";
            const float box_lo = card.position.x + FirstRunGuide::TEXT_X, box_hi = box_lo + FirstRunGuide::TEXT_W;
            // The box runs from 56 to 476 units into the card, with 2 units of slack for glyph
            // edges. Arabic ink must therefore end between 468 and 478, while the other languages
            // must begin before 96.
            EXPECT_GE(lo, box_lo - 2.0f) << "text left of its box";
            EXPECT_LE(hi, box_hi + 2.0f) << "text past its box, towards the card's right edge";
            if (std::string_view(lang) == "ar") EXPECT_GT(hi, box_hi - 8.0f) << "Arabic text not flush right";
            else EXPECT_LT(lo, box_lo + 40.0f);
        }
    }
    // Without this, later tests in the same process would run with Arabic text and fonts.
    engine::TranslationServer::clear();
    FontFallbacks::setup("en");
}

TEST(GuideCapture, TheTipCardAndTheLandmarksPanelAtTwoScreens) {
    if (!FontFallbacks::load_font(FontFallbacks::BODY_FONT)) GTEST_SKIP() << "the game's fonts are not built";
    // Starts from English whatever ran before, as the widths below are checked on the untranslated
    // hints.
    engine::TranslationServer::clear();
    FontFallbacks::setup("en");
    const std::filesystem::path dir = test::capture_dir("guide_captures");
    for (const engine::Vector2i window : {engine::Vector2i(2400, 1080), engine::Vector2i(1280, 720)}) {
        const std::string size = std::to_string(window.x) + "x" + std::to_string(window.y);
        test::HudScene s(window);
        FirstRunGuide* g = s.hud->guide;
        ASSERT_NE(g, nullptr);
        g->style = 2;
        s.main->meta.tips_done = false;
        g->begin_if_needed();
        s.frames(30);
        EXPECT_TRUE(test::save_capture(*s.gui, window, dir / ("tip_" + size + ".png"), engine::Color(0.3f, 0.36f, 0.34f, 1)));
        // Both lists are measured although the scene shows only one, so a hint of the other style
        // cannot grow unnoticed. At the smallest text size each has to fit 520 - 100 = 420 units
        // on a single line.
        for (const auto* list : {&FirstRunGuide::STEPS(), &FirstRunGuide::STEPS_A()}) {
            for (const GuideStep& st : *list) {
                const float w = engine::text_width(*s.hud->font(), engine::tr(st.hint), UiText::min_px);
                EXPECT_LE(w, FirstRunGuide::CARD_W - 100.0f) << st.kind;
            }
        }
        // Step 3 is the fire tip. Half a second is inside the 1.1 s hold, so the single frame
        // below still draws the card ticked off.
        g->step = 3;
        g->done_t = 0.5;
        g->queue_redraw();
        s.frames(1);
        EXPECT_TRUE(test::save_capture(*s.gui, window, dir / ("tip_done_" + size + ".png"), engine::Color(0.3f, 0.36f, 0.34f, 1)));
        // Two of the four are found, so the picture holds both kinds of card.
        s.main->meta.landmarks = {"moai", "tower"};
        s.hud->landmarks_panel->open();
        s.frames(3);
        EXPECT_TRUE(test::save_capture(*s.gui, window, dir / ("landmarks_" + size + ".png"), engine::Color(0.3f, 0.36f, 0.34f, 1)));
        // Only the left and right edges are checked, with half a unit of slack for rounding.
        const engine::Rect2 r = s.hud->landmarks_panel->get_global_rect();
        const engine::Vector2 view = s.gui->get_viewport_size();
        EXPECT_GE(r.position.x, 0.0f);
        EXPECT_LE(r.position.x + r.size.x, view.x + 0.5f);
    }
}

}  // namespace
}  // namespace game
