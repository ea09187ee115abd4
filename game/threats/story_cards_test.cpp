#include <gtest/gtest.h>

#include "engine/ui/label.h"
#include "game/frame/run_scene_test_util.h"
#include "game/threats/story_cards.h"

namespace game {
namespace {

using test::RunScene;

class StoryCardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m = s.m;
        m->play_intro(true);
        cards = m->story;
        ASSERT_NE(cards, nullptr);
    }
    void run(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += 0.05) s.frame(0.05);
    }
    RunScene s{{}, /*seen_intro=*/false};
    Main* m = nullptr;
    StoryCards* cards = nullptr;
};

TEST_F(StoryCardsTest, CaptionsTypeOutAndEachCardHoldsForItsTime) {
    EXPECT_TRUE(cards->visible);
    EXPECT_EQ(cards->idx, 0);
    EXPECT_EQ(cards->caption->get_visible_characters(), 0);
    const int n = cards->caption_length();
    const double typed_at = double(n) / StoryCards::TYPE_SPEED;
    run(typed_at * 0.5);
    EXPECT_NEAR(cards->shown, n * 0.5, 2.0);
    EXPECT_FALSE(cards->hint->is_visible());  // hidden while typing
    run(typed_at * 0.5 + 0.1);
    EXPECT_EQ(cards->caption->get_visible_characters(), -1);
    EXPECT_TRUE(cards->hint->is_visible());
    run(StoryCards::hold_time(n, false) - cards->card_t - 0.1);
    EXPECT_EQ(cards->idx, 0);
    run(0.2);
    EXPECT_EQ(cards->idx, 1);  // moved on by itself

    // 80 characters type in about 2.35 s and hold about 7.85 s from the card's start.
    EXPECT_NEAR(80.0 / StoryCards::TYPE_SPEED, 2.35, 0.01);
    EXPECT_NEAR(StoryCards::hold_time(80, false), 7.85, 0.01);
}

TEST_F(StoryCardsTest, ATapCompletesTheTypingTheNextMovesOnAndTheLastEndsTheIntro) {
    run(0.2);
    cards->_tap();
    EXPECT_EQ(cards->idx, 0);
    EXPECT_EQ(cards->shown, double(cards->caption_length()));
    cards->_tap();
    EXPECT_EQ(cards->idx, 1);
    for (int i = 1; i < 4; ++i) {
        cards->_tap();
        cards->_tap();
    }
    ASSERT_EQ(cards->idx, 4);
    EXPECT_TRUE(StoryCards::CARDS[4].radio);
    EXPECT_TRUE(cards->radio_tag->is_visible());
    cards->_tap();
    cards->_tap();
    ASSERT_EQ(cards->idx, 5);
    EXPECT_FALSE(cards->radio_tag->is_visible());
    EXPECT_TRUE(cards->title->get_text().empty());  // the title waits for the caption
    cards->_tap();
    s.frame(0.05);
    EXPECT_EQ(cards->title->get_text(), "SURVIVE.");
    EXPECT_TRUE(m->in_menu);
    cards->_tap();  // the last card: the intro ends and the first run starts
    EXPECT_FALSE(cards->visible);
    EXPECT_FALSE(cards->playing);
    EXPECT_FALSE(m->in_menu);
    EXPECT_TRUE(s.audio->seen_intro);
}

TEST_F(StoryCardsTest, SkipEndsTheIntroAtAnyCard) {
    cards->_tap();
    cards->_tap();
    cards->skip->pressed.emit();
    EXPECT_FALSE(cards->playing);
    EXPECT_EQ(cards->idx, -1);
    EXPECT_FALSE(m->in_menu);  // from a first NEW RUN the run starts
}

}  // namespace
}  // namespace game
