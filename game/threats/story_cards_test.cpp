#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/render/image.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/frame/run_scene_test_util.h"
#include "game/services/game_audio.h"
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

TEST_F(StoryCardsTest, TheRadioTagFindsAFontForEveryCharacter) {
    // Its ring (U+25C9) is not in the body font; a missing glyph draws as an empty box.
    const auto font = cards->radio_tag->get_theme_font();
    ASSERT_TRUE(font);
    for (char32_t cp : engine::utf8_to_u32(cards->radio_tag->get_text())) {
        if (cp <= ' ') continue;
        bool found = font->has_char(cp);
        for (const auto& f : font->get_fallbacks()) found = found || f->has_char(cp);
        EXPECT_TRUE(found) << "U+" << std::hex << static_cast<uint32_t>(cp);
    }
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

namespace game {
namespace {

// The card drawn by the software rasteriser from the frame's draw list, as the window shows it;
// with STORY_SHOTS set to a folder the pictures are written there.
TEST(StoryCardsPicture, TheCardsDrawOverEverythingWhilePlaying) {
    engine::SceneTree tree;
    engine::Gui* gui = tree.add_service(std::make_unique<engine::Gui>());
    tree.add_service(std::make_unique<GameAudio>());
    gui->set_window_size({1280, 720});
    auto* cards = tree.get_root()->add_child(std::make_unique<StoryCards>());
    engine::CanvasDrawList list;
    gui->build_draw_list(list);
    EXPECT_TRUE(list.empty());  // hidden until played
    cards->play(false);
    const char* dir = std::getenv("STORY_SHOTS");
    for (int card = 0; card < 6; ++card) {
        for (int i = 0; i < 20; ++i) tree.process_frame(0.1);  // faded in, typing under way
        for (int i = 0; i < 10; ++i) tree.process_frame(0.1);  // the last card's title fades in
        gui->build_draw_list(list);
        EXPECT_GT(list.triangle_count(), 20u) << "card " << card;
        if (dir && *dir) {
            engine::Image img(1280, 720, engine::ImageFormat::RGBA8);
            img.fill(engine::Color(0, 0, 0, 1));
            ASSERT_TRUE(engine::rasterize_canvas(list, img));
            img.save_png((std::filesystem::path(dir) / ("story_card_" + std::to_string(card + 1) + ".png")).string());
        }
        if (card < 5) {
            cards->_tap();
            cards->_tap();
        }
    }
}

}  // namespace
}  // namespace game
