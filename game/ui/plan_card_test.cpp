// The plan card in a headless HUD: how it folds, pops out and opens, one tap per touch, its tabs,
// its heights and the sub-lines of the achievements.
#include "game/ui/plan_card.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/threats/rescue_plan.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud.h"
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

}  // namespace
}  // namespace game
