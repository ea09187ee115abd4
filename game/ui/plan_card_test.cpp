// The plan card in a headless HUD: how it folds, pops out and opens, one tap per touch, its tabs,
// its heights and the sub-lines of the achievements.
#include "game/ui/plan_card.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/ui/translation.h"
#include "game/threats/rescue_plan.h"
#include "game/ui/capture_test_util.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/meta_ui.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud.h"
#include "game/ui/hud_rules.h"
#include "game/ui/hud_test_scene.h"

namespace game {
namespace {

using engine::Vector2;
using test::HudScene;
using test::mouse;
using test::touch;

std::vector<PlanStep> plan_with(int done) {
    std::vector<PlanStep> s;
    for (int i = 0; i < 8; ++i) s.push_back({i < done, "Step " + std::to_string(i + 1), "Do the thing for step " + std::to_string(i + 1)});
    return s;
}

struct CardFixture : ::testing::Test {
    HudScene s{{1280, 720}};
    RescuePlan plan;
    PlanCard* card = nullptr;
    void SetUp() override {
        plan.main = s.main.get();
        s.main->plan = &plan;
        card = s.hud->plan_card;
        ASSERT_NE(card, nullptr);
        s.frames(3);
        ASSERT_TRUE(card->is_visible());
    }
    void TearDown() override { s.main->plan = nullptr; }
    // One phone tap: the touch and the mouse release the platform makes from it.
    void phone_tap(Vector2 local) {
        const Vector2 at = card->get_global_transform().xform(local) * s.gui->get_content_scale();
        s.send(touch(true, at, 1));
        s.send(mouse(true, at, true));
        s.send(touch(false, at, 1));
        s.send(mouse(false, at, true));
        s.frame();
    }
    void seconds(double t) { s.frames(int(std::lround(t / 0.1)), 0.1); }
};

TEST_F(CardFixture, StartsAsTheCardFoldsWhenLeftAloneAndPopsOutAtTheNextStep) {
    EXPECT_EQ(card->mode, PlanCard::CARD);
    EXPECT_EQ(PlanCard::next_of(card->steps), 0);
    seconds(8.7);
    EXPECT_EQ(card->mode, PlanCard::CARD);
    seconds(0.6);
    EXPECT_EQ(card->mode, PlanCard::ICON);
    // A finished step pops the folded card out as the card.
    s.survival->bag = {{"radio_set", 1, 0}};
    s.frame(0.1);
    EXPECT_EQ(card->mode, PlanCard::CARD);
    EXPECT_EQ(PlanCard::next_of(card->steps), 1);
    // While open a step change keeps it open and restarts its idle time.
    card->_set_mode(PlanCard::OPEN);
    seconds(30.0);
    s.survival->bag.push_back({"battery", 1, 0});
    s.frame(0.1);
    EXPECT_EQ(card->mode, PlanCard::OPEN);
    seconds(39.0);
    EXPECT_EQ(card->mode, PlanCard::OPEN);
    seconds(1.5);
    EXPECT_EQ(card->mode, PlanCard::ICON);
}

TEST_F(CardFixture, OnePhoneTapOpensItOnceAndTheFoldCornerFoldsIt) {
    s.frames(2);
    phone_tap({100, 60});
    EXPECT_EQ(card->mode, PlanCard::OPEN);
    EXPECT_TRUE(card->open());
    // The ACHIEVEMENTS tab switches and stays open; the same tab again does nothing.
    const std::shared_ptr<engine::Font> f = s.hud->font();
    ASSERT_TRUE(f);
    s.frames(20);  // past the tap gap
    phone_tap(card->tab_rect(*f, 1).center());
    EXPECT_EQ(card->tab, 1);
    EXPECT_TRUE(card->open());
    s.frames(20);
    phone_tap(card->tab_rect(*f, 1).center());
    EXPECT_EQ(card->tab, 1);
    EXPECT_TRUE(card->open());
    // Anywhere else folds it to the icon; a tap on the icon brings the card back.
    s.frames(20);
    phone_tap({card->get_size().x / 2, card->get_size().y - 30});
    EXPECT_EQ(card->mode, PlanCard::ICON);
    s.frames(20);
    phone_tap({26, 26});
    EXPECT_EQ(card->mode, PlanCard::CARD);
    s.frames(20);
    phone_tap({card->get_size().x - 20, 20});
    EXPECT_EQ(card->mode, PlanCard::ICON);
    // The tab is kept across folding.
    EXPECT_EQ(card->tab, 1);
}

TEST_F(CardFixture, HiddenBehindPanelsTheMapAndTheMenu) {
    s.frames(5);
    EXPECT_TRUE(card->is_visible());
    s.hud->_toggle(s.hud->bag_panel);
    s.frames(5);
    EXPECT_FALSE(card->is_visible());
    s.hud->_toggle(s.hud->bag_panel);
    s.main->map_on = true;
    s.frames(5);
    EXPECT_FALSE(card->is_visible());
    s.main->map_on = false;
    s.frames(5);
    EXPECT_TRUE(card->is_visible());
}

TEST(PlanCardRules, HeightsAndSubLines) {
    const auto f = FontFallbacks::load_font(FontFallbacks::BODY_FONT);
    ASSERT_TRUE(f);
    PlanCard c;
    c.steps = plan_with(8);
    EXPECT_FLOAT_EQ(c.card_height(*f), 112.0f);
    c.steps = plan_with(0);
    const float one = c.card_height(*f);
    for (int i = 0; i < 40; ++i) c.steps[0].how += " word";
    EXPECT_GT(c.card_height(*f), one);  // a long how-to grows the card
    // Greedy wrap at single blanks; an empty text has no lines.
    EXPECT_TRUE(PlanCard::wrap(*f, "", 14, 100).empty());
    EXPECT_EQ(PlanCard::wrap(*f, "a b", 14, 1000).size(), 1u);
    EXPECT_EQ(PlanCard::wrap(*f, "Unbreakablewordthatistoowide", 14, 10).size(), 1u);
    struct Case {
        FeatEntry e;
        std::string want;
    } cases[] = {
        {{"SURVIVOR", "Days survived", 50, "3/7", "escape", "Survive", false}, "counts when you escape"},
        {{"SURVIVOR", "Days survived", 50, "3/7", "todo", "Survive", false}, "Survive"},
        {{"EXPLORER", "Searched roofs", 40, "4/10", "todo", "Search more", false}, "4/10  ·  Search more"},
        {{"RESCUE", "Fired the flare", 100, "", "escape", "", false}, "counts when you escape"},
        {{"RESCUE", "Fed the cat", 30, "", "got", "Feed it", false}, ""},
    };
    for (const Case& k : cases) EXPECT_EQ(PlanCard::sub_line(k.e), k.want) << k.e.label << " " << k.e.state;
}

// ---- Layout of the top of the HUD on every screen shape the game runs on ----

// UI sizes of the shapes the game runs on (720 units high, the width following the aspect): wide
// phones, a 16:9 desktop window, a 16:10 laptop and 4:3 tablets.
const engine::Vector2i SCREENS[] = {{2400, 1080}, {2340, 1080}, {2160, 1080}, {1280, 720}, {2560, 1600}, {1440, 1080}, {2048, 1536}};

struct Box {
    const char* name;
    engine::Rect2 r;
};

std::string describe(const Box& b) {
    std::ostringstream o;
    o << b.name << " (" << b.r.position.x << ", " << b.r.position.y << ") " << b.r.size.x << "x" << b.r.size.y;
    return o.str();
}

// The controls and readings that sit still at the top and sides of the HUD, in screen units.
std::vector<Box> fixed_boxes(const Hud& h) {
    const engine::Vector2 o = h.root->get_global_rect().position;
    const float rw = h.root->get_size().x;
    std::vector<Box> out = {
        {"need rings", {o + Vector2(rw - 358.0f, 16.0f), {4.0f * 64.0f - 12.0f, 52.0f}}},
        {"move stick", {o + Hud::JOY_REST - Vector2(Hud::JOY_RADIUS), Vector2(2.0f * Hud::JOY_RADIUS)}},
        {"gear", h.gear_btn->get_global_rect()},
        {"MAP", h.map_btn->get_global_rect()},
        {"BAG", h.bag_btn->get_global_rect()},
        {"CRAFT", h.craft_btn->get_global_rect()},
        // The two lines at the top left by the text they hold, not their wide boxes.
        {"day line", {h.day_label->get_global_rect().position, h.day_label->get_combined_minimum_size()}},
        {"phase line", {h.phase_label->get_global_rect().position, h.phase_label->get_combined_minimum_size()}},
    };
    if (h.status_label->is_visible()) out.push_back({"status line", h.status_label->get_global_rect()});
    return out;
}

void expect_apart(const std::vector<Box>& movers, const std::vector<Box>& all, const std::string& where) {
    for (const Box& a : movers) {
        for (const Box& b : all) {
            if (std::string(a.name) == b.name) continue;
            EXPECT_FALSE(a.r.intersects(b.r)) << where << ": " << describe(a) << " meets " << describe(b);
        }
    }
}

struct LayoutScene {
    HudScene s;
    RescuePlan plan;
    explicit LayoutScene(engine::Vector2i window) : s(window) {
        plan.main = s.main.get();
        s.main->plan = &plan;
        s.survival->thirst = 15.0;  // a status line to place: "Thirsty: drink something"
        s.hud->guide->skip();
        s.frames(3);
    }
    ~LayoutScene() { s.main->plan = nullptr; }
};

TEST(HudLayout, ThePlanCardTheBannerAndTheStatusLineStayApartOnEveryScreen) {
    if (!FontFallbacks::load_font(FontFallbacks::BODY_FONT)) GTEST_SKIP() << "the game's fonts are not built";
    engine::TranslationServer::clear();
    FontFallbacks::setup("en");
    for (const engine::Vector2i window : SCREENS) {
        const std::string where = std::to_string(window.x) + "x" + std::to_string(window.y);
        LayoutScene l(window);
        Hud& h = *l.s.hud;
        ASSERT_TRUE(h.plan_card->is_visible()) << where;
        ASSERT_EQ(h.plan_card->mode, PlanCard::CARD) << where;
        ASSERT_TRUE(h.status_label->is_visible()) << where;
        // The longest banner of a run, raised while the card shows; then the card folded to its icon.
        for (const int mode : {PlanCard::CARD, PlanCard::ICON}) {
            h.plan_card->_set_mode(mode);
            h.banner("STORM", "Waves and wind \u2014 get out of the water. A lean-to keeps your fire alight");
            l.s.frames(40);
            ASSERT_GT(h.banner_title->modulate.a, 0.5f) << where;
            std::vector<Box> all = fixed_boxes(h);
            const Box card{"plan card", h.plan_card->get_global_rect()};
            const Box title{"banner title", h.banner_title->get_global_rect()};
            const Box sub{"banner line", h.banner_sub->get_global_rect()};
            all.push_back(card);
            all.push_back(title);
            all.push_back(sub);
            const std::string at = where + (mode == PlanCard::CARD ? " card" : " icon");
            expect_apart({card, title, sub}, all, at);
            if (mode == PlanCard::CARD && (window.x == 1280 || window.x == 1440)) {
                const std::filesystem::path file = test::capture_dir("layout_captures") / ("storm_banner_" + where + ".png");
                EXPECT_TRUE(test::save_capture(*l.s.gui, window, file, engine::Color(0.3f, 0.36f, 0.34f, 1)));
            }
            // The title and the line under it read as one announcement, in that order.
            EXPECT_LE(title.r.end().y, sub.r.position.y) << at;
            EXPECT_NEAR(title.r.center().x, sub.r.center().x, 0.5f) << at;
            // Everything stays on the screen.
            const Vector2 view = l.s.gui->get_viewport_size();
            for (const Box& b : {card, title, sub}) {
                EXPECT_TRUE(b.r.position.x >= 0.0f && b.r.position.y >= 0.0f && b.r.end().x <= view.x && b.r.end().y <= view.y)
                    << at << ": " << describe(b);
            }
            h.banner_t = -1.0;
        }
    }
}

TEST(HudLayout, ATipCardPushesTheStatusLineDownAndFoldsThePlanCard) {
    if (!FontFallbacks::load_font(FontFallbacks::BODY_FONT)) GTEST_SKIP() << "the game's fonts are not built";
    engine::TranslationServer::clear();
    FontFallbacks::setup("en");
    int pushed_down = 0;
    for (const engine::Vector2i window : SCREENS) {
        const std::string where = std::to_string(window.x) + "x" + std::to_string(window.y);
        LayoutScene l(window);
        Hud& h = *l.s.hud;
        FirstRunGuide& g = *h.guide;
        g.style = 2;
        l.s.main->meta.tips_done = false;
        g.begin_if_needed();
        ASSERT_FALSE(g.hidden()) << where;
        l.s.frames(40);
        EXPECT_EQ(h.plan_card->mode, PlanCard::ICON) << where;
        const engine::Vector2 o = h.root->get_global_rect().position;
        const engine::Rect2 tip(g._card_rect().position + o, g._card_rect().size);
        // A banner raised while the tip shows, too.
        h.banner("RESCUE HELICOPTER", "Fire a flare from the landing zone so the crew can see you");
        l.s.frames(40);
        const engine::Rect2 foot(g._footprint().position + o, g._footprint().size);
        std::vector<Box> all = fixed_boxes(h);
        const std::vector<Box> movers = {{"tip card", foot},
                                         {"plan icon", h.plan_card->get_global_rect()},
                                         {"status line", h.status_label->get_global_rect()},
                                         {"banner title", h.banner_title->get_global_rect()},
                                         {"banner line", h.banner_sub->get_global_rect()}};
        all.insert(all.end(), movers.begin(), movers.end());
        expect_apart(movers, all, where);
        if (window.x == 1280 || window.x == 1440) {
            const std::filesystem::path file = test::capture_dir("layout_captures") / ("tip_banner_" + where + ".png");
            EXPECT_TRUE(test::save_capture(*l.s.gui, window, file, engine::Color(0.3f, 0.36f, 0.34f, 1)));
        }
        h.banner_t = -1.0;
        // Level with the rings where there is room beside the tip, else 22 px under it.
        const engine::Rect2 line = h.status_label->get_global_rect();
        const engine::Rect2 level(line.position.x, o.y + 42.0f - line.size.y / 2.0f, line.size.x, line.size.y);
        if (tip.grow(6.0f).intersects(level)) {
            ++pushed_down;
            EXPECT_NEAR(line.position.y, tip.end().y + 22.0f, 1.0f) << where;
        } else {
            EXPECT_NEAR(line.center().y, o.y + 42.0f, 1.0f) << where;
        }
        // A finished step pops the plan card out; while the tips run it folds straight back.
        l.s.survival->bag = {{"radio_set", 1, 0}};
        l.s.frames(10);
        EXPECT_EQ(h.plan_card->mode, PlanCard::ICON) << where;
        // Closing the tips brings the card back, and the line goes back up beside the rings.
        g.skip();
        l.s.frames(40);
        EXPECT_EQ(h.plan_card->mode, PlanCard::CARD) << where;
        EXPECT_NEAR(h.status_label->get_global_rect().center().y, 42.0f + o.y, 1.0f) << where;
    }
    EXPECT_GT(pushed_down, 0);  // the line met the tip card on some screen
}

// Everything that can show at the top of the screen at one time: a first-run tip under the FPS line,
// the stamina bar and breath disc of a diver, the boon pill of a nightfall offer, a banner, the
// status line and the folded plan card. Nothing covers anything else on any screen shape.
TEST(HudLayout, EverythingThatCanShowAtOnceStaysApartOnEveryScreen) {
    if (!FontFallbacks::load_font(FontFallbacks::BODY_FONT)) GTEST_SKIP() << "the game's fonts are not built";
    engine::TranslationServer::clear();
    FontFallbacks::setup("en");
    for (const engine::Vector2i window : SCREENS) {
        const std::string where = std::to_string(window.x) + "x" + std::to_string(window.y);
        LayoutScene l(window);
        Hud& h = *l.s.hud;
        l.s.audio->show_fps = true;
        h.apply_fps_visibility();
        h.fps_label->set_text("FPS 60   \u00b7   16.7 ms   \u00b7   worst 58 fps\nHigh  \u00b7  res 100%  \u00b7  cap 60  \u00b7  "
                              "212 draws  \u00b7  gpu 9.4 ms  \u00b7  cpu 3.3 ms  \u00b7  desktop");
        FirstRunGuide& g = *h.guide;
        g.style = 2;
        l.s.main->meta.tips_done = false;
        g.begin_if_needed();
        ASSERT_FALSE(g.hidden()) << where;
        l.s.player->reading.state = BodyState::Dive;
        l.s.player->reading.stamina = 60.0;
        l.s.player->reading.breath = 4.0;
        l.s.main->boon_choices = {"packrat", "thick_skin", "slow_burn"};
        h.banner("DAY 2", "The water will rise again at dawn");
        l.s.frames(60);
        ASSERT_TRUE(h.meta_ui->boon_btn->is_visible()) << where;
        ASSERT_GT(h.stamina_shown, 0.99) << where;
        ASSERT_GT(h.breath_shown, 0.99) << where;
        ASSERT_GT(h.banner_title->modulate.a, 0.5f) << where;
        const engine::Vector2 o = h.root->get_global_rect().position;
        const float cx = o.x + h.root->get_size().x / 2.0f;
        const hud::TopColumn& c = h.column;
        const engine::Rect2 foot(g._footprint().position + o, g._footprint().size);
        const std::vector<Box> movers = {
            {"tip card", foot},
            {"FPS line", {h.fps_label->get_global_rect().position, h.fps_label->get_combined_minimum_size()}},
            {"stamina bar", {{cx - 153.0f, o.y + c.stamina_y - 3.0f}, {306.0f, 18.0f}}},
            {"state line", h.state_label->get_global_rect()},
            {"breath disc", {{cx - hud::BREATH_R, o.y + c.breath_cy - hud::BREATH_R}, Vector2(2.0f * hud::BREATH_R)}},
            {"boon pill", h.meta_ui->boon_btn->get_global_rect()},
            {"plan icon", h.plan_card->get_global_rect()},
            {"status line", h.status_label->get_global_rect()},
            {"banner title", h.banner_title->get_global_rect()},
            {"banner line", h.banner_sub->get_global_rect()}};
        std::vector<Box> all = fixed_boxes(h);
        // The day and phase lines moved down under the FPS line.
        all.insert(all.end(), movers.begin(), movers.end());
        expect_apart(movers, all, where);
        const Vector2 view = l.s.gui->get_viewport_size();
        for (const Box& b : movers) {
            EXPECT_TRUE(b.r.position.x >= 0.0f && b.r.position.y >= 0.0f && b.r.end().x <= view.x && b.r.end().y <= view.y)
                << where << ": " << describe(b) << " leaves the screen";
        }
        if (window.x == 2400 || window.x == 1440) {
            // Over a pale overcast sky, where the amber banner line is hardest to read.
            const std::filesystem::path file = test::capture_dir("layout_captures") / ("everything_" + where + ".png");
            EXPECT_TRUE(test::save_capture(*l.s.gui, window, file, engine::Color(0.8f, 0.84f, 0.86f, 1)));
        }
        h.banner_t = -1.0;
        l.s.main->boon_choices.clear();
    }
}

// The off-screen waypoint arrow never sits on the resting move stick: a target off to the left at
// the stick's height slides the arrow up above it; one far from the stick keeps its place.
TEST(HudLayout, TheWaypointArrowStaysOffTheMoveStick) {
    const Vector2 size(1280.0f, 720.0f);
    const engine::Rect2 inner({140.0f, 170.0f}, {size.x - 280.0f - 140.0f, size.y - 210.0f - 170.0f});
    const Vector2 centre = size * 0.5f;
    for (const float y : {330.0f, 430.0f, 480.0f, 600.0f}) {
        const hud::EdgeArrow e = hud::edge_arrow({-400.0f, y}, false, centre, inner.size * 0.5f);
        const Vector2 at = hud::clear_of_stick(e.at, 20.0f);
        EXPECT_GE(glm::length(at - hud::JOY_REST), hud::JOY_RADIUS + 20.0f) << "target at y " << y;
        EXPECT_GE(at.y, 20.0f);
    }
    const Vector2 far(900.0f, 200.0f);
    EXPECT_EQ(hud::clear_of_stick(far, 20.0f), far);
}

TEST(HudLayout, ThePlanCardHidesAtOnceUnderAScreenThatPausesTheGame) {
    LayoutScene l({1280, 720});
    Hud& h = *l.s.hud;
    ASSERT_TRUE(h.plan_card->is_visible());
    // The boon pick at nightfall pauses the game as it opens.
    l.s.main->boon_choices = {"packrat", "thick_skin", "slow_burn"};
    h.meta_ui->open_boon_pick();
    ASSERT_TRUE(l.s.tree.is_paused());
    l.s.frame();
    EXPECT_FALSE(h.plan_card->is_visible());
    h.meta_ui->close_boon_pick();
    l.s.tree.set_paused(false);
    l.s.frames(4);
    EXPECT_TRUE(h.plan_card->is_visible());
    // The in-run settings panel pauses too.
    h.gear_btn->pressed.emit();
    ASSERT_TRUE(l.s.tree.is_paused());
    l.s.frame();
    EXPECT_FALSE(h.plan_card->is_visible());
}

}  // namespace
}  // namespace game
