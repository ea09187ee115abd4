// Offscreen pictures of the scavenging panels over the HUD at a phone screen (2400 x 1080), drawn by
// the software rasteriser from the frame's draw list: the bag with an item chosen, both pages of
// the craft wheel, the stash, the map, the plan card
// folded, as the card and open on both tabs, and the bag in Japanese. Written to "panel_captures" in the tests' user data
// folder; each panel is checked to lie inside the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include "engine/core/os.h"
#include "engine/render/image.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/translation.h"
#include "game/ui/capture_test_util.h"
#include "game/content/items.h"
#include "game/ui/bag_view.h"
#include "game/ui/craft_wheel.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud_test_scene.h"
#include "game/ui/map_test_town.h"
#include "game/ui/map_view.h"
#include "game/ui/plan_card.h"
#include "game/threats/live_wires.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/traps.h"
#include "game/city/town_data.h"
#include "game/frame/day_cycle.h"
#include "game/ui/stash_view.h"

namespace game {
namespace {

// The entry with the empty msgid is the PO header, which carries the language. The entries with
// values repeat the %d and %% of their msgid in the same order, because the caller formats the
// translated text with the arguments meant for the English one.
const char* JA_PO = R"(msgid ""
msgstr "Language: ja\n"
msgid "BAG"
msgstr "かばん"
msgid "%d / %d slots"
msgstr "%d / %d わく"
msgid "Axe"
msgstr "おの"
msgid "Plank"
msgstr "いた"
msgid "Rope"
msgstr "ロープ"
msgid "DROP"
msgstr "すてる"
msgid "Chop furniture and tables into planks. %d%% left"
msgstr "かぐや テーブルを わって いたに する。のこり %d%%"
)";

// Replaces the whole bag, so it can run on any scene. The order matters: the axe is the fifth
// entry, index 4, which open_bag selects. It gets a quarter of its full durability so that it
// shows as worn, or 1 if the item table has no axe.
void fill_bag(Survival& s) {
    const ItemDef* axe = Items::find("axe");
    s.bag = {{"plank", 7, 0},        {"rope", 2, 0},    {"scrap", 3, 0},   {"cloth", 2, 0},
             {"axe", 1, axe ? axe->dur / 4 : 1},       {"canned", 2, 0},  {"water", 1, 0},
             {"fishing_spear", 1, 9}, {"pot", 1, 1},    {"flare_pistol", 1, 0}, {"igniter_wet", 1, 0},
             {"clean_water", 2, 0}};
}

// A small town: the camp, three towers, two dive buildings, a low roof under water, streets of
// buildings around, ladders, a crate adrift and a waypoint set.
void stage_map(test::HudScene& s) {
    // Static because Main keeps only a pointer to it, which must stay good after this function
    // returns, while the test runs its frames and takes the picture.
    static RescuePlan plan;
    Main& m = *s.main;
    m.hud = s.hud;
    using test::roof;
    m.near_roofs = {roof(0, 0, 14, 12, 13, true), roof(34, -20, 12, 12, 24), roof(70, 10, 12, 14, 26),
                    roof(100, -30, 12, 12, 30),   roof(0, 30, 16, 12, 9, false, "pharmacy"),
                    roof(40, 28, 12, 10, 6),      roof(-30, 10, 14, 12, 11, false, "hardware"),
                    roof(70, 40, 14, 10, 12, false, "apartments"), roof(-20, -30, 12, 14, 15)};
    // Eight columns (x from -40 to 114) by five rows (z from -50 to 54) give 40 buildings.
    for (int x = -40; x < 130; x += 22) {
        for (int z = -50; z < 60; z += 26) m.rects.push_back({{float(x), float(z), 14.0f, 12.0f}, float((x + z) % 17 + 3)});
    }
    test::make_towers(plan, m, {1, 2, 3});
    plan.lz_i = 2;
    plan.radio_on = true;
    m.plan = &plan;
    LadderRecord l;
    l.valid = true;
    l.wall = {7, 0, 12};
    l.n = {0, 0, 1};
    m.ladders = {l};
    l.wall = {-16, 0, 16};
    // The same record is reused: the list already holds a copy of the first ladder, so only the
    // wall and the normal change and `valid` stays true.
    l.n = {1, 0, 0};
    m.ladders.push_back(l);
    s.day->day = 3;
    s.day->level = 8.0;
    m.waypoint_set = true;
    // x and z are the middle of the roof given above as 70, 10, 12, 14: 70 + 12 / 2 = 76 and 10 +
    // 14 / 2 = 17. Move the two together.
    m.waypoint = {76, 12, 17};
    m.waypoint_name = "LANDING ZONE (day 7)";
    // The generator running on the hardware store's roof, its two cables in the flood, and two
    // traps on the camp roof, one of them sprung.
    auto* wires = s.world->add_child(std::make_unique<LiveWires>());
    // With processing off, the frames run before the capture leave the hand-set generator, cables
    // and running flag as they are staged here.
    wires->set_process(false);
    wires->main = &m;
    auto* gen = s.world->add_child(std::make_unique<engine::Node3D>());
    gen->set_position({-24, 11, 15});
    // The world node owns the generator, since add_child took the unique_ptr; `wires` only borrows
    // the pointer.
    wires->gen = gen;
    CableRecord c;
    c.edge = {-30, 11, 14};
    c.out = {-1, 0, 0};
    c.radius = 4.0;
    wires->cables.push_back(c);
    c.edge = {-22, 11, 22};
    c.out = {0, 0, 1};
    c.radius = 3.5;
    wires->cables.push_back(c);
    wires->running = true;
    m.wires = wires;
    auto* traps = s.world->add_child(std::make_unique<Traps>());
    traps->set_process(false);
    traps->main = &m;
    for (const auto& [id, armed, at] : {std::tuple{"trap_tripwire", true, engine::Vector3(3, 13, 3)},
                                        std::tuple{"trap_snare", false, engine::Vector3(11, 13, 9)}}) {
        auto* t = s.world->add_child(std::make_unique<engine::Node3D>());
        t->set_position(at);
        // The traps are bare nodes that carry their kind and state as metadata, so both keys have
        // to be set on each node put in the list.
        t->set_meta("trap", std::string(id));
        t->set_meta("armed", armed);
        traps->list.push_back(t);
    }
    m.traps = traps;
    // Comes after everything above, so that the map's world is built from a fully staged Main and
    // is in place when the map opens.
    s.hud->map_view->world = MapView::world_of(m);
    toggle_map(m);
}

// The plan three steps in, with a live score, the card in `mode` on `tab`.
void stage_card(test::HudScene& s, int mode, int tab) {
    // One plan shared by all the plan card shots and separate from the one in stage_map. It lives
    // on between shots, so `main` is pointed at the current scene each time.
    static RescuePlan plan;
    plan.main = s.main.get();
    s.main->plan = &plan;
    s.survival->bag = {{"radio_set", 1, 0}, {"battery", 1, 0}, {"flare_kit", 1, 0}};
    PlanCard* c = s.hud->plan_card;
    LiveScore live;
    live.banked = 140;
    live.if_escape = 460;
    live.grade = "B";
    live.next = "60 more for grade A";
    live.feats = {{"SURVIVOR", "Days survived", 20, "3/7", "got", "Survive the days", false},
                  {"SURVIVOR", "Never got sick", 40, "", "escape", "Stay healthy", false},
                  {"SURVIVOR", "Ate a cooked meal", 20, "", "lost", "Cook fish at a fire", false},
                  {"EXPLORER", "Searched 20 roofs", 60, "14/20", "todo", "Search crates and debris", false},
                  {"EXPLORER", "Dived a flooded shop", 40, "", "got", "", false},
                  {"RESCUE", "Escaped by helicopter", 200, "", "todo", "Fire the flare at the landing zone", false},
                  {"RESCUE", "Helped a stranded survivor", 80, "", "todo", "Bring water to a survivor on a roof", false}};
    c->live = live;
    c->has_live = true;
    c->tab = tab;
    // The card runs three frames with the plan, bag and score in place before its mode is chosen;
    // the mode comes last.
    s.frames(3);
    c->_set_mode(mode);
}

engine::Control* card_of(test::HudScene& s) { return s.hud->plan_card; }

void open_bag(test::HudScene& s) {
    fill_bag(*s.survival);
    s.hud->_toggle(s.hud->bag_panel);
    s.hud->bag_view->selected = 4;  // the worn axe
}

engine::Control* bag_of(test::HudScene& s) { return s.hud->bag_view; }

// One picture: `stage` brings a fresh scene into the wanted state, then after some frames `panel`
// returns the control whose bounds are checked. `name` becomes the file name, so two shots with
// the same name would overwrite each other. JA_PO is the only translation here, so a further
// language needs its own text.
struct Shot {
    const char* name;
    const char* lang;
    std::function<void(test::HudScene&)> stage;
    std::function<engine::Control*(test::HudScene&)> panel;
};

TEST(PanelCapture, ScavengingPanelsAtAPhoneScreen) {
    if (!FontFallbacks::load_font(FontFallbacks::BODY_FONT)) GTEST_SKIP() << "the game's fonts are not built";
    const Shot shots[] = {
        {"bag", "en", open_bag, bag_of},
        {"bag_ja", "ja", open_bag, bag_of},
        {"craft_tools", "en",
         [](test::HudScene& s) {
             fill_bag(*s.survival);
             s.hud->_toggle(s.hud->craft_panel);
             s.hud->craft_wheel->selected = 8;  // the lean-to
         },
         [](test::HudScene& s) -> engine::Control* { return s.hud->craft_wheel; }},
        {"craft_rescue", "en",
         [](test::HudScene& s) {
             fill_bag(*s.survival);
             s.hud->_toggle(s.hud->craft_panel);
             s.hud->craft_wheel->set_page(1);
             // Set after the page change, so that this choice stands whatever set_page does to the
             // selection.
             s.hud->craft_wheel->selected = 3;
         },
         [](test::HudScene& s) -> engine::Control* { return s.hud->craft_wheel; }},
        {"plan_card", "en", [](test::HudScene& s) { stage_card(s, PlanCard::CARD, 0); }, card_of},
        {"plan_open", "en", [](test::HudScene& s) { stage_card(s, PlanCard::OPEN, 0); }, card_of},
        {"plan_achievements", "en", [](test::HudScene& s) { stage_card(s, PlanCard::OPEN, 1); }, card_of},
        {"plan_icon", "en", [](test::HudScene& s) { stage_card(s, PlanCard::ICON, 0); }, card_of},
        {"map", "en", stage_map, [](test::HudScene& s) -> engine::Control* { return s.hud->map_view; }},
        {"stash", "en",
         [](test::HudScene& s) {
             fill_bag(*s.survival);
             s.main->hud = s.hud;
             // Planks and canned food are in both the bag and the stash with different counts (7
             // and 8, 2 and 3), so the picture tells the two sides apart.
             s.main->stash_items = {{"plank", 8, 0}, {"canned", 3, 0}, {"radio_set", 1, 0}, {"cooked_fish", 1, 0}};
             s.hud->open_stash();
         },
         [](test::HudScene& s) -> engine::Control* { return s.hud->stash_view; }},
    };
    const std::filesystem::path dir = test::capture_dir("panel_captures");
    const engine::Vector2i window{2400, 1080};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        // Translations, locale and fonts are shared by the whole process, so each shot starts by
        // setting them afresh, before its scene is built. Otherwise the English shot after
        // "bag_ja" would still find the Japanese text loaded.
        engine::TranslationServer::clear();
        if (std::string_view(shot.lang) == "ja") engine::TranslationServer::load_po_text(JA_PO, "ja");
        engine::TranslationServer::set_locale(shot.lang);
        FontFallbacks::setup(shot.lang);
        {
            // The scene lives in its own block, so it is gone before the next shot changes the
            // language and fonts.
            test::HudScene s(window);
            if (std::string_view(shot.lang) != "en") {
                // Loaded again now that the scene exists, so the Japanese text is there when
                // apply_language runs, whatever building the scene did to the translations.
                engine::TranslationServer::load_po_text(JA_PO, shot.lang);
                s.audio->language = shot.lang;
                s.audio->apply_language();
            }
            shot.stage(s);
            // Gives the opening animation and the layout time to settle before the picture and the
            // bounds are taken.
            s.frames(30);
            EXPECT_TRUE(test::save_capture(*s.gui, window, dir / (std::string(shot.name) + ".png"),
                                           engine::Color(0.2f, 0.26f, 0.27f, 1)));
            engine::Control* p = shot.panel(s);
            // An ASSERT, since the lines below dereference `p`; a missing or hidden panel ends the
            // test and the remaining shots are not drawn.
            ASSERT_TRUE(p && p->is_visible_in_tree());
            const engine::Rect2 r = p->get_global_rect();
            const engine::Vector2 view = s.gui->get_viewport_size();
            // Detaches the static plan before the scene is torn down at the end of the block. The
            // rectangle and view size are already copied, so the checks below don't depend on it.
            s.main->plan = nullptr;
            EXPECT_GE(r.position.x, 0.0f);
            EXPECT_GE(r.position.y, 0.0f);
            // The far edges get half a unit of slack for rounding, so an end at view.x + 0.4
            // passes; the near edges get none. The limit is the Gui's viewport size, not the
            // window's pixels.
            EXPECT_LE(r.end().x, view.x + 0.5f);
            EXPECT_LE(r.end().y, view.y + 0.5f);
        }
    }
    // Puts the shared language state back to English for the tests that run after this one in the
    // same process.
    engine::TranslationServer::clear();
    engine::TranslationServer::set_locale("en");
    FontFallbacks::setup("en");
}

}  // namespace
}  // namespace game
