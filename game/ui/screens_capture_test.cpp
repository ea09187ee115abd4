// Offscreen pictures of every screen at a phone screen (2400 x 1080), drawn by the software
// rasteriser from the frame's draw list: the main menu, its settings and credits, the survivors
// screen, the boon pick, the run summary after a death and after a rescue, the revive offer and
// the in-run settings, and the menu and the summary in Japanese. They are written to
// "screen_captures" in the tests' user data folder; each screen is checked to fit the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/core/os.h"
#include "engine/render/image.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/gui.h"
#include "engine/ui/translation.h"
#include "game/ui/capture_test_util.h"
#include "game/frame/run_scene_test_util.h"
#include "game/services/ads.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/main_menu.h"
#include "game/ui/meta_ui.h"
#include "game/ui/settings_panel.h"

namespace game {
namespace {

// The lookup key is the exact English source text, so the two leading spaces in "  SUPPLIES
// EARNED" and the order of the %d places have to match the strings the screens use. The entry with
// the empty msgid is the catalogue's header and names the language.
const char* JA_PO = R"(msgid ""
msgstr "Language: ja\n"
msgid "CONTINUE"
msgstr "つづける"
msgid "NEW RUN"
msgstr "あたらしく はじめる"
msgid "SURVIVORS"
msgstr "サバイバー"
msgid "SETTINGS"
msgstr "せってい"
msgid "STORY"
msgstr "ものがたり"
msgid "CREDITS"
msgstr "クレジット"
msgid "RUN OVER"
msgstr "おしまい"
msgid "Items carried"
msgstr "もちもの"
msgid "lost"
msgstr "うしなった"
msgid "  SUPPLIES EARNED"
msgstr "  かくとく した ぶっし"
msgid "NEXT RUN"
msgstr "つぎへ"
msgid "Total Supplies: %d"
msgstr "ぶっし ごうけい: %d"
msgid "Days survived  %d × %d"
msgstr "いきのびた ひ  %d × %d"
)";

// Stands in for what a finished rescue leaves behind, so the summary can be drawn with its grade,
// score and six feats without playing to a rescue.
engine::Dictionary rescue_result() {
    engine::Dictionary r;
    r.set("grade", "A");
    r.set("score", 840);
    engine::Array feats;
    const char* labels[] = {"Escaped by helicopter", "Helped a stranded survivor", "Fed the cat", "Never got sick",
                            "Searched 20 roofs", "Dived a flooded shop"};
    for (int i = 0; i < 6; ++i) {
        engine::Dictionary f;
        f.set("label", labels[i]);
        f.set("pts", 50 + 25 * i);
        // Rows 2 and 5 are missed and the other four are earned, so one picture shows both looks.
        // The points run from 50 to 175 in steps of 25.
        f.set("got", i % 3 != 2);
        f.set("prog", i == 4 ? "14 / 20" : "");
        feats.push_back(f);
    }
    r.set("feats", feats);
    return r;
}

// One picture to take. The name doubles as the PNG's file name and the trace label, so it must be
// unique or a later shot overwrites an earlier one.
struct Shot {
    const char* name;
    const char* lang;
    std::function<engine::Control*(test::RunScene&)> stage;  // returns the screen to check
};

TEST(ScreenCapture, EveryScreenAtAPhoneScreen) {
    // Text widths, and with them the panel sizes checked below, depend on the real fonts, so
    // without them the test skips instead of measuring something else.
    if (!FontFallbacks::load_font(FontFallbacks::BODY_FONT)) GTEST_SKIP() << "the game's fonts are not built";
    // Fills in the ended run by hand and opens the summary directly, which leaves out the revive
    // offer that end_run brings up. A rescue is computed from 7 and 12, a death from 3 and 0.
    auto summary = [](test::RunScene& s, bool won) {
        s.new_run();
        s.m->meta.supplies = 120;
        s.m->meta.runs = 4;
        s.m->run_boons = {"packrat", "thick_skin", "deep_lungs", "slow_burn", "fleet_foot"};
        s.m->last_summary = Meta::supplies_for(won ? 7 : 3, won, won ? 12 : 0);
        s.m->last_summary.title = won ? "RESCUED" : "YOU DROWNED";
        if (won) s.m->last_summary.rescue = rescue_result();
        s.m->run_over_t = 10.0;
        s.m->hud->run_over(s.m->last_summary.title, "");
        s.m->hud->show_summary();
        return static_cast<engine::Control*>(s.meta_ui->summary_panel);
    };
    const Shot shots[] = {
        {"menu", "en", [](test::RunScene& s) { return static_cast<engine::Control*>(s.m->menu->col); }},
        {"menu_settings", "en",
         [](test::RunScene& s) {
             s.m->menu->settings->show();
             return static_cast<engine::Control*>(s.m->menu->settings);
         }},
        {"menu_credits", "en",
         [](test::RunScene& s) {
             s.m->menu->credits->show();
             return static_cast<engine::Control*>(s.m->menu->credits);
         }},
        {"survivors", "en",
         [](test::RunScene& s) {
             // 180 covers the lifeguard's price of 150, so the picture includes a card that can be
             // unlocked.
             s.m->meta.supplies = 180;
             s.meta_ui->open_survivors(false);
             return static_cast<engine::Control*>(s.meta_ui->surv_panel);
         }},
        {"boon_pick", "en",
         [](test::RunScene& s) {
             s.new_run();
             s.m->run_boons = {"packrat"};
             // The offer has to be in place before open_boon_pick, which shows what boon_choices
             // holds.
             s.m->boon_choices = {"deep_lungs", "iron_gut", "strong_stroke"};
             s.meta_ui->open_boon_pick();
             return static_cast<engine::Control*>(s.meta_ui->boon_box);
         }},
        {"summary_death", "en", [summary](test::RunScene& s) { return summary(s, false); }},
        {"summary_rescue", "en", [summary](test::RunScene& s) { return summary(s, true); }},
        {"revive", "en",
         [](test::RunScene& s) {
             s.new_run();
             s.m->end_run("YOU DROWNED");
             return static_cast<engine::Control*>(s.meta_ui->revive_panel);
         }},
        {"settings_in_run", "en",
         [](test::RunScene& s) {
             s.new_run();
             s.m->hud->gear_btn->pressed.emit();
             return static_cast<engine::Control*>(s.m->hud->settings_panel);
         }},
        {"menu_ja", "ja", [](test::RunScene& s) { return static_cast<engine::Control*>(s.m->menu->col); }},
        {"summary_death_ja", "ja", [summary](test::RunScene& s) { return summary(s, false); }},
    };
    const std::filesystem::path dir = test::capture_dir("screen_captures");
    const engine::Vector2i window{2400, 1080};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        // The translations and font fallbacks are global, so each shot starts by clearing the last
        // one's catalogue. Locale and fonts are set before the scene is built.
        engine::TranslationServer::clear();
        if (std::string_view(shot.lang) == "ja") engine::TranslationServer::load_po_text(JA_PO, "ja");
        engine::TranslationServer::set_locale(shot.lang);
        FontFallbacks::setup(shot.lang);
        {
            // The inner block destroys the scene before the next shot changes the language and
            // fonts under it.
            test::RunScene s;
            s.tree.add_service(std::make_unique<Ads>());
            if (std::string_view(shot.lang) != "en") {
                engine::TranslationServer::load_po_text(JA_PO, shot.lang);
                // The audio service holds the language setting, and the menu was already built
                // with the scene, so the setting is applied first and the menu then refreshed to
                // pick up the new texts.
                s.audio->language = shot.lang;
                s.audio->apply_language();
                s.m->menu->refresh();
            }
            engine::Gui* gui = s.tree.get_service<engine::Gui>();
            if (!gui) gui = s.tree.add_service(std::make_unique<engine::Gui>());
            // Sized before the first frames run, so that the layout and the staging already work
            // with the phone's shape.
            gui->set_window_size(window);
            s.frames(2);
            engine::Control* screen = shot.stage(s);
            s.frames(150);  // fades in, banners gone, panels fitted
            engine::CanvasDrawList list;
            gui->build_draw_list(list);
            engine::Image img(window.x, window.y, engine::ImageFormat::RGBA8);
            img.fill(engine::Color(0.16f, 0.2f, 0.22f, 1));  // the 3D view stands behind
            ASSERT_TRUE(engine::rasterize_canvas(list, img));
            // Saved before the screen is checked, so a screen that fails to fit can still be
            // looked at.
            EXPECT_TRUE(img.save_png((dir / (std::string(shot.name) + ".png")).string()));
            ASSERT_TRUE(screen);
            EXPECT_TRUE(screen->is_visible_in_tree());
            const engine::Rect2 r = screen->get_global_rect();
            const engine::Vector2 view = gui->get_viewport_size();
            // Scaled panels report their unscaled rect: check the scaled one about the pivot.
            const engine::Vector2 k = screen->scale;
            const engine::Vector2 centre = r.position + screen->pivot_offset;
            // Scaling keeps the pivot point still. A rect at (100, 50) of 800 x 600 with pivot
            // (400, 300) and scale 0.5 has its pivot at (500, 350), so it is drawn from (300, 200)
            // to (700, 500).
            const engine::Vector2 lo = centre - screen->pivot_offset * k, hi = lo + r.size * k;
            // Half a unit of slack on each side absorbs rounding in the layout.
            EXPECT_GE(lo.x, -0.5f);
            EXPECT_GE(lo.y, -0.5f);
            EXPECT_LE(hi.x, view.x + 0.5f);
            EXPECT_LE(hi.y, view.y + 0.5f);
        }
    }
    // Puts the global language state back, so tests that run later in the same process see
    // English.
    engine::TranslationServer::clear();
    FontFallbacks::setup("en");
}

}  // namespace
}  // namespace game
