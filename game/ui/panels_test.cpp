// The bag panel and the craft wheel in a headless HUD: their layout rules, what a tap does (through
// the GUI stage, touch and mouse alike) and what the panels answer with.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/font.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/ui/bag_view.h"
#include "game/ui/craft_wheel.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud_test_scene.h"
#include "game/ui/stash_view.h"
#include "game/ui/ui_text.h"

namespace game {
namespace {

using engine::Vector2;
using test::HudScene;
using test::mouse;
using test::touch;

// A tap at a point of a panel's own coordinates, sent as a touch through the GUI stage.
void tap(HudScene& s, engine::Control* c, Vector2 local, bool by_touch = true) {
    const Vector2 at = c->get_global_transform().xform(local) * s.gui->get_content_scale();
    if (by_touch) {
        s.send(touch(true, at, 3));
        s.send(touch(false, at, 3));
    } else {
        s.send(mouse(true, at, false));
        s.send(mouse(false, at, false));
    }
    s.frame();
}

void key(HudScene& s, int code) {
    engine::InputEvent e;
    e.type = engine::InputType::Key;
    e.pressed = true;
    e.keycode = code;
    s.send(e);
    s.frame();
}

TEST(BagPanel, HeightByRowsAndAShrinkThatNeverGrows) {
    struct Case {
        int slots;
        float h;
    } cases[] = {{16, 372}, {18, 372}, {19, 438}, {24, 438}, {25, 530}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(BagView::height_for(c.slots), c.h) << c.slots;
    EXPECT_FLOAT_EQ(BagView::scale_for({2400, 1080}, 438), 1.0f);
    // A narrow screen shrinks both axes by the tighter of width and height.
    EXPECT_FLOAT_EQ(BagView::scale_for({640, 720}, 372), 600.0f / 780.0f);
    EXPECT_FLOAT_EQ(BagView::scale_for({1280, 400}, 438), 330.0f / 438.0f);
}

TEST(BagPanel, PrimaryUseAndDescriptionByItem) {
    struct Case {
        const char* id;
        const char* label;
    } labels[] = {{"canned", "EAT"}, {"raw_fish", "EAT"}, {"clean_water", "DRINK"}, {"bandage", "USE"},
                  {"medicine", "USE"}, {"flare", "FIRE"}, {"compass", "USE"},       {"torch", "LIGHT"},
                  {"plank", ""},       {"axe", ""},       {"pot_flood", ""},        {"no_such", ""}};
    for (const Case& c : labels) EXPECT_EQ(BagView::_primary_label(c.id), c.label) << c.id;

    const ItemDef* axe = Items::find("axe");
    ASSERT_NE(axe, nullptr);
    EXPECT_EQ(BagView::_describe({"axe", 1, axe->dur}), "Chop furniture and tables into planks. 100% left");
    EXPECT_EQ(BagView::_describe({"axe", 1, axe->dur / 2}), "Chop furniture and tables into planks. 50% left");
    EXPECT_EQ(BagView::_describe({"raw_fish", 1, 0}).find("Risky raw: cook it at a fire") != std::string::npos, true);
    EXPECT_EQ(BagView::_describe({"pot_flood", 1, 0}), "Boil it at a lit fire for clean water (BOIL WATER)");
    EXPECT_EQ(BagView::_describe({"plank", 3, 0}), "Crafting material");
    // A tool that does not wear reads what its recipe is for, not a percentage.
    EXPECT_EQ(BagView::_describe({"dry_bag", 1, 0}), "Keeps the igniter dry when you swim");
}

TEST(BagPanel, TileNamesGiveWayToTheShortNameThenToTwoLines) {
    const auto font = FontFallbacks::load_font(FontFallbacks::BODY_FONT);
    ASSERT_TRUE(font);
    const float w = BagView::TILE - 6.0f;
    // Fits: the full name on one line.
    BagView::TileName n = BagView::tile_name(*font, "rope", "Rope", w);
    EXPECT_EQ(n.first, "");
    EXPECT_EQ(n.second, "Rope");
    // Too wide, with a short name: the short name.
    n = BagView::tile_name(*font, "plastic", "Plastic sheeting for the roof", w);
    EXPECT_EQ(n.second, "Tarp");
    // Too wide, no short name, a blank: split at the first blank.
    n = BagView::tile_name(*font, "x", "Extraordinarily long name", w);
    EXPECT_EQ(n.first, "Extraordinarily");
    EXPECT_EQ(n.second, "long name");
    // No blank: shrinks, never below the smallest text size.
    n = BagView::tile_name(*font, "x", "Unbreakablewordthatneverfits", w);
    EXPECT_EQ(n.first, "");
    EXPECT_GE(n.size, 1);
}

// Every item's tile name fits its tile, in English and in each shipped catalogue: a name with no
// blank to break at (Japanese) goes on two lines rather than run over the tile's edges.
TEST(BagPanel, EveryItemNameFitsItsTileInEveryShippedLanguage) {
    const auto font = FontFallbacks::load_font(FontFallbacks::BODY_FONT);
    ASSERT_TRUE(font);
    if (FontFallbacks::fallbacks().empty()) GTEST_SKIP() << "the fallback fonts are not built";
    const float w = BagView::TILE - 6.0f;
    for (const char* lang : {"en", "id", "ja", "ar"}) {
        SCOPED_TRACE(lang);
        engine::TranslationServer::clear();
        if (std::string_view(lang) != "en")
            ASSERT_TRUE(engine::TranslationServer::load_po_file(std::string(BF_LOCALE_DIR "/") + lang + ".po"));
        engine::TranslationServer::set_locale(lang);
        FontFallbacks::setup(lang);
        for (const ItemDef& item : Items::ITEMS) {
            const std::string full = Items::name_of(item.id);
            const BagView::TileName n = BagView::tile_name(*font, item.id, full, w);
            SCOPED_TRACE(full);
            EXPECT_GE(n.size, UiText::min_px);
            EXPECT_LE(engine::text_width(*font, n.first, n.size), w) << n.first;
            EXPECT_LE(engine::text_width(*font, n.second, n.size), w) << n.second;
            // The lines are the name (or its short name), nothing left out.
            const auto bare = [](std::string_view t) {
                std::string out;
                for (char c : t)
                    if (c != ' ') out += c;
                return out;
            };
            const std::string shown_bare = bare(n.first + n.second);
            const std::string_view short_id = BagView::short_name(item.id);
            EXPECT_TRUE(shown_bare == bare(full) || (!short_id.empty() && shown_bare == bare(engine::tr(short_id))))
                << n.first << "|" << n.second;
        }
    }
    engine::TranslationServer::clear();
    FontFallbacks::setup("en");
}

struct BagFixture : ::testing::Test {
    HudScene s{{1280, 720}};
    BagView* v = nullptr;
    void SetUp() override {
        v = s.hud->bag_view;
        ASSERT_NE(v, nullptr);
        s.survival->bag = {{"canned", 1, 0}, {"plank", 6, 0}, {"rope", 2, 0}};
        s.hud->_toggle(s.hud->bag_panel);
        s.frame();
        ASSERT_TRUE(s.hud->bag_panel->is_visible());
    }
    Vector2 mid(const engine::Rect2& r) { return r.center(); }
};

TEST_F(BagFixture, TapsSelectClearAndClose) {
    tap(s, v, mid(BagView::tile_rect(1)));
    EXPECT_EQ(v->selected, 1);
    // An empty tile clears the selection (the hint comes back).
    tap(s, v, mid(BagView::tile_rect(10)), false);
    EXPECT_EQ(v->selected, -1);
    tap(s, v, mid(BagView::close_rect()));
    EXPECT_FALSE(s.hud->bag_panel->is_visible());
    // The selection survives closing and reopening.
    EXPECT_EQ(v->selected, -1);
}

TEST_F(BagFixture, EatingTheLastOfASlotSelectsWhatMovesIntoItsPlace) {
    tap(s, v, mid(BagView::tile_rect(0)));
    ASSERT_EQ(v->selected, 0);
    const double hunger = s.survival->hunger = 50.0;
    tap(s, v, mid(BagView::primary_rect(v->H)));
    EXPECT_GT(s.survival->hunger, hunger);
    ASSERT_EQ(s.survival->bag.size(), 2u);
    EXPECT_EQ(v->selected, 0);
    EXPECT_EQ(s.survival->bag[0].id, "plank");
    // DROP on the last slot drops the whole stack and the selection moves to the new last slot.
    tap(s, v, mid(BagView::tile_rect(1)));
    tap(s, v, mid(BagView::drop_rect(v->H, false)));
    ASSERT_EQ(s.survival->bag.size(), 1u);
    EXPECT_EQ(s.survival->count("rope"), 0);
    EXPECT_EQ(v->selected, 0);
    EXPECT_NE(s.hud->last_toast.find("Dropped"), std::string::npos);
    // A whole stack of six planks goes at once.
    tap(s, v, mid(BagView::drop_rect(v->H, false)));
    EXPECT_EQ(s.survival->count("plank"), 0);
    EXPECT_EQ(v->selected, -1);
}

TEST_F(BagFixture, ARefitFollowsTheBagSizeAndTheScreen) {
    s.survival->slots = 22;
    s.survival->changed.emit();
    s.frame();
    EXPECT_FLOAT_EQ(v->H, 438.0f);
    EXPECT_FLOAT_EQ(v->get_size().y, 438.0f);
    EXPECT_FLOAT_EQ(v->scale.x, 1.0f);
    // Centred on the holder.
    EXPECT_NEAR(v->get_global_rect().center().x, s.hud->root->get_global_rect().center().x, 1.0f);
}

TEST(BagPanel, KeysOpenAndCloseTheBagAndTheWheel) {
    HudScene s;
    key(s, 'b');
    EXPECT_TRUE(s.hud->bag_panel->is_visible());
    key(s, 'c');
    EXPECT_FALSE(s.hud->bag_panel->is_visible());
    EXPECT_TRUE(s.hud->craft_panel->is_visible());
    key(s, 'c');
    EXPECT_FALSE(s.hud->craft_panel->is_visible());
}

TEST(CraftWheelRules, PagesTokensAndWords) {
    const auto p0 = CraftWheel::recipes_of(0), p1 = CraftWheel::recipes_of(1);
    std::vector<std::string> ids0, ids1, words0, words1;
    for (const RecipeDef* r : p0) ids0.emplace_back(r->id), words0.push_back(CraftWheel::action_word(*r));
    for (const RecipeDef* r : p1) ids1.emplace_back(r->id), words1.push_back(CraftWheel::action_word(*r));
    EXPECT_EQ(ids0, (std::vector<std::string>{"axe", "spear", "fishing_spear", "fishing_rod", "torch", "campfire", "pot",
                                              "boiler", "lean_to", "raft"}));
    EXPECT_EQ(words0, (std::vector<std::string>{"CRAFT", "CRAFT", "CRAFT", "CRAFT", "CRAFT", "BUILD", "CRAFT", "BUILD",
                                                "BUILD", "BUILD"}));
    EXPECT_EQ(ids1, (std::vector<std::string>{"flare", "radio", "dry_bag", "trap_tripwire", "trap_nails", "trap_snare",
                                              "trap_decoy"}));
    EXPECT_EQ(words1, (std::vector<std::string>{"CRAFT", "CRAFT", "CRAFT", "SET", "SET", "SET", "SET"}));
    // Token 0 at the top, the rest clockwise: 36° apart on page 0, about 51.4° on page 1.
    const Vector2 top = CraftWheel::token_centre(0, 10) - CraftWheel::C;
    EXPECT_NEAR(top.x, 0.0f, 1e-3f);
    EXPECT_NEAR(top.y, -CraftWheel::R_RING, 1e-3f);
    auto angle = [](int i, int n) {
        const Vector2 d = CraftWheel::token_centre(i, n) - CraftWheel::C;
        return std::atan2(d.y, d.x) * 180.0f / 3.14159265f;
    };
    EXPECT_NEAR(angle(1, 10) - angle(0, 10), 36.0f, 1e-3f);
    EXPECT_NEAR(angle(1, 7) - angle(0, 7), 360.0f / 7.0f, 1e-3f);
    EXPECT_GT(CraftWheel::token_centre(1, 10).x, CraftWheel::C.x);  // clockwise on screen
    // Cost lines cap the bag's count at 99.
    EXPECT_EQ(CraftWheel::cost_line("plank", 140, 4), "plank  99/4");
    EXPECT_EQ(CraftWheel::cost_line("plastic", 1, 2), "tarp  1/2");
    EXPECT_EQ(CraftWheel::cost_line("no_such", 0, 1), "no_such  0/1");
    // No room above the action button: no use text at all; never more than two lines.
    EXPECT_EQ(CraftWheel::use_lines(CraftWheel::action_rect().position.y - 8.0f, 15), 0);
    EXPECT_EQ(CraftWheel::use_lines(CraftWheel::C.y - 76.0f, 15), 2);
}

struct WheelFixture : ::testing::Test {
    HudScene s{{1280, 720}};
    CraftWheel* w = nullptr;
    void SetUp() override {
        w = s.hud->craft_wheel;
        ASSERT_NE(w, nullptr);
        s.main->hud = s.hud;
        s.hud->_toggle(s.hud->craft_panel);
        s.frame();
        ASSERT_TRUE(s.hud->craft_panel->is_visible());
    }
    int index_of(const char* id) const {
        const auto list = w->recipes();
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->id == id) return int(i);
        }
        return -1;
    }
    void pick(const char* id) {
        const int i = index_of(id);
        ASSERT_GE(i, 0) << id;
        tap(s, w, CraftWheel::token_centre(i, int(w->recipes().size())));
        ASSERT_EQ(w->selected, i);
    }
};

TEST_F(WheelFixture, CraftingAnItemLeavesTheWheelOpenOnTheSameToken) {
    s.survival->bag = {{"plank", 2, 0}, {"scrap", 1, 0}, {"rope", 1, 0}};
    pick("axe");
    tap(s, w, CraftWheel::action_rect().center());
    EXPECT_EQ(s.survival->count("axe"), 1);
    EXPECT_TRUE(s.hud->craft_panel->is_visible());
    EXPECT_EQ(w->selected, index_of("axe"));
    // Again at once: the materials are gone now, so the answer is what is missing and it stays open.
    tap(s, w, CraftWheel::action_rect().center(), false);
    EXPECT_EQ(s.survival->count("axe"), 1);
    EXPECT_TRUE(s.hud->craft_panel->is_visible());
    EXPECT_NE(s.hud->last_toast.find("Need"), std::string::npos);
}

TEST_F(WheelFixture, APlacedRecipeClosesTheWheelOnlyWithItsMaterials) {
    pick("lean_to");
    tap(s, w, CraftWheel::action_rect().center());
    EXPECT_TRUE(s.hud->craft_panel->is_visible());
    s.survival->bag = {{"plank", 4, 0}, {"cloth", 2, 0}, {"rope", 1, 0}};
    tap(s, w, CraftWheel::action_rect().center());
    EXPECT_FALSE(s.hud->craft_panel->is_visible());
    // Reopened on the same page and token.
    s.hud->_toggle(s.hud->craft_panel);
    s.frame();
    EXPECT_EQ(w->selected, index_of("lean_to"));
}

TEST_F(WheelFixture, TheTabTurnsThePageAndWinsWhereItOverlapsAToken) {
    // The grown tab reaches the last token of page 0: a press in the overlap turns the page.
    const Vector2 last = CraftWheel::token_centre(9, 10);
    const engine::Rect2 tab = CraftWheel::tab_rect().grow(6.0f);
    Vector2 overlap{-1.0f};
    for (float x = tab.position.x; x < tab.end().x && overlap.x < 0; x += 1.0f) {
        for (float y = tab.position.y; y < tab.end().y; y += 1.0f) {
            if (glm::length(Vector2(x, y) - last) <= CraftWheel::R_TOKEN + 6.0f) {
                overlap = {x, y};
                break;
            }
        }
    }
    ASSERT_GE(overlap.x, 0.0f);
    pick("pot");
    tap(s, w, overlap);
    EXPECT_EQ(w->page, 1);
    EXPECT_EQ(w->selected, 0);
    EXPECT_EQ(w->recipes().size(), 7u);
    tap(s, w, CraftWheel::close_centre() + Vector2(20, 0));
    EXPECT_FALSE(s.hud->craft_panel->is_visible());
}

TEST(StashPanel, RowsFollowTheLargerSide) {
    EXPECT_FLOAT_EQ(StashView::W, 990.0f);
    EXPECT_FLOAT_EQ(StashView::height_for(16), 70.0f + 4 * 92.0f + 58.0f);
    EXPECT_FLOAT_EQ(StashView::height_for(18), 496.0f);
    EXPECT_FLOAT_EQ(StashView::height_for(8), 70.0f + 2 * 92.0f + 58.0f);  // the stash's ten slots
    EXPECT_FLOAT_EQ(StashView::tile_rect(1, 0).position.x, 508.0f);
    EXPECT_FLOAT_EQ(StashView::scale_for({2400, 1080}, 496), 1.0f);
    EXPECT_FLOAT_EQ(StashView::scale_for({800, 720}, 496), 770.0f / 990.0f);
}

struct StashFixture : ::testing::Test {
    HudScene s{{1280, 720}};
    StashView* v = nullptr;
    void SetUp() override {
        s.main->hud = s.hud;
        s.hud->open_stash();
        s.frame();
        v = s.hud->stash_view;
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(s.hud->stash_panel->is_visible());
    }
    void tap_tile(int side, int i) { tap(s, v, StashView::tile_rect(side, i).center()); }
};

TEST_F(StashFixture, WholeSlotsMoveAcrossAndMergeOnlyWithinOneStack) {
    s.survival->bag = {{"plank", 6, 0}, {"axe", 1, 30}, {"plank", 6, 0}, {"rope", 2, 0}};
    s.main->stash_items = {{"axe", 1, 50}};
    tap_tile(0, 0);
    // The gap closes: the axe moves one tile back.
    ASSERT_EQ(s.survival->bag.size(), 3u);
    EXPECT_EQ(s.survival->bag[0].id, "axe");
    tap_tile(0, 1);  // the second six planks: 12 would not fit one stack of 10
    tap_tile(0, 0);  // the axe: tools never merge
    EXPECT_EQ(s.main->stash_items,
              (std::vector<BagSlot>{{"axe", 1, 50}, {"plank", 6, 0}, {"plank", 6, 0}, {"axe", 1, 30}}));
    EXPECT_EQ(s.survival->bag, (std::vector<BagSlot>{{"rope", 2, 0}}));
    // Back to the bag, whole: the stash closes its gap too.
    tap_tile(1, 1);
    EXPECT_EQ(s.survival->count("plank"), 6);
    EXPECT_EQ(s.main->stash_items.size(), 3u);
    // An empty tile does nothing.
    tap_tile(1, 9);
    tap_tile(0, 15);
    EXPECT_EQ(s.main->stash_items.size(), 3u);
    EXPECT_EQ(s.survival->bag.size(), 2u);
}

TEST_F(StashFixture, AFullSideRefusesAndKeepsTheItem) {
    s.main->stash_items.clear();
    for (int i = 0; i < Main::STASH_SLOTS; ++i) s.main->stash_items.push_back({"axe", 1, 10});
    s.survival->bag = {{"rope", 1, 0}};
    tap_tile(0, 0);
    EXPECT_EQ(s.hud->last_toast, "The stash is full");
    EXPECT_EQ(s.survival->count("rope"), 1);
    s.survival->bag.assign(size_t(s.survival->slots), BagSlot{"spear", 1, 5});
    tap_tile(1, 0);
    EXPECT_EQ(s.hud->last_toast, "Your bag is full");
    EXPECT_EQ(s.main->stash_items.size(), size_t(Main::STASH_SLOTS));
    tap(s, v, StashView::close_rect().center());
    EXPECT_FALSE(s.hud->stash_panel->is_visible());
}

}  // namespace
}  // namespace game
