// Offscreen pictures of the HUD, drawn by the software rasteriser from the frame's draw list (the
// reference the GL pass is checked against): a calm day and a stormy night short of air at a phone
// screen (2400 x 1080) and at 4:3, and the calm day in Japanese and in Arabic. They are written to
// "hud_captures" in the tests' user data folder; the checks here are that the texts fit the screen
// and every character of them finds a font.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/os.h"
#include "engine/render/image.h"
#include "engine/ui/canvas_raster.h"
#include "engine/ui/font.h"
#include "engine/ui/translation.h"
#include "game/ui/capture_test_util.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud_test_scene.h"

namespace game {
namespace {

using engine::Vector2;

// A stand-in for the 3D view: sky over flood water.
class Backdrop : public engine::Control {
public:
    // Read again at each _draw, so stage() can set it after the node has joined the tree.
    bool night = false;
    void _draw() override {
        const Vector2 s = get_size();
        const engine::Color sky_top = night ? engine::Color(0.03f, 0.05f, 0.09f, 1) : engine::Color(0.45f, 0.6f, 0.72f, 1);
        const engine::Color sky_low = night ? engine::Color(0.1f, 0.12f, 0.16f, 1) : engine::Color(0.78f, 0.8f, 0.78f, 1);
        const engine::Color sea_top = night ? engine::Color(0.05f, 0.08f, 0.09f, 1) : engine::Color(0.29f, 0.36f, 0.34f, 1);
        const engine::Color sea_low = night ? engine::Color(0.02f, 0.03f, 0.04f, 1) : engine::Color(0.13f, 0.18f, 0.18f, 1);
        // The horizon sits at 55% of the height. Rects are position and size, so the sea starts at
        // 0.55 and is 0.45 high: on 1080 px the sky takes 594 and the sea the other 486, with no
        // gap between them.
        _draw_list().add_vertical_gradient({{0, 0}, {s.x, s.y * 0.55f}}, sky_top, sky_low);
        _draw_list().add_vertical_gradient({{0, s.y * 0.55f}, {s.x, s.y * 0.45f}}, sea_top, sea_low);
        // A few roofs.
        const engine::Color roof = night ? engine::Color(0.07f, 0.08f, 0.09f, 1) : engine::Color(0.35f, 0.33f, 0.31f, 1);
        for (int i = 0; i < 7; ++i) {
            // Left edges run from 5% to 89% of the width in steps of 14%, so the last roof ends at
            // 98%, still on screen. i % 3 cycles the heights through 12%, 17% and 22%.
            const float x = s.x * (0.05f + 0.14f * static_cast<float>(i)), w = s.x * 0.09f, h = s.y * (0.12f + 0.05f * (i % 3));
            // The 12 extra pixels carry each roof below the horizon, so it seems to stand in the
            // water instead of resting on its edge.
            draw_rect({{x, s.y * 0.55f - h}, {w, h + 12}}, roof);
        }
    }
};

// Each msgid is a lookup key and has to match the text in the code character for character, double
// spaces included. The translations keep the placeholders in the same order and of the same kind,
// because the arguments are passed by position.
const char* JA_PO = R"(msgid ""
msgstr "Language: ja\n"
msgid "DAY %d / %d"
msgstr "%d / %d 日"
msgid "Day"
msgstr "ひる"
msgid "%s  ·  dawn surge in %d:%02d"
msgstr "%s ・ よあけの たかしお まで %d:%02d"
msgid "Thirsty: drink something"
msgstr "のどが かわいた:なにか のもう"
msgid "Dawn: water to %.0f m"
msgstr "よあけ:すいい %.0f m"
msgid "You  %+.0f m"
msgstr "あなた %+.0f m"
)";

// Holds the same msgids as JA_PO, so a changed key has to be changed in both. Here the unit after
// the number is an Arabic letter too, which gives the font check one more character to find.
const char* AR_PO = R"(msgid ""
msgstr "Language: ar\n"
msgid "DAY %d / %d"
msgstr "اليوم %d / %d"
msgid "Day"
msgstr "نهار"
msgid "%s  ·  dawn surge in %d:%02d"
msgstr "%s  ·  مد الفجر بعد %d:%02d"
msgid "Thirsty: drink something"
msgstr "عطشان: اشرب شيئاً"
msgid "Dawn: water to %.0f m"
msgstr "الفجر: الماء إلى %.0f م"
msgid "You  %+.0f m"
msgstr "أنت  %+.0f م"
)";

// The name serves as the trace label and as the PNG's file name, so two shots with one name would
// overwrite each other's picture.
struct Shot {
    const char* name;
    engine::Vector2i window;
    bool night;
    const char* lang;
};

// Writes the state straight into the scene's nodes, so it has to run before the frames that let
// the HUD pick it up. The locale must be set by then as well, because the toast text is translated
// here.
void stage(test::HudScene& s, const Shot& shot) {
    auto* back_layer = s.world->add_child(std::make_unique<engine::CanvasLayer>(0));
    auto* back = back_layer->add_child(std::make_unique<Backdrop>());
    back->night = shot.night;
    back->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    // Moved to the front of the world's children so that the backdrop comes before the HUD and
    // does not cover it.
    s.world->move_child(back_layer, 0);
    BodyReading& r = s.player->reading;
    Main& m = *s.main;
    m.waypoint_set = true;
    m.waypoint = {30, 12, 40};
    m.waypoint_name = "SUPPLY CRATE";
    if (!shot.night) {
        s.day->day = 3;
        s.day->t = 100;
        s.day->level = 8;
        s.survival->hunger = 72;
        // The only need below 30 in this shot, so one ring shows its low state beside three normal
        // ones.
        s.survival->thirst = 16;
        s.survival->warmth = 64;
        s.survival->health = 91;
        r.state = BodyState::Walk;
        r.ground_y = 12.3;
        r.context_action = "SEARCH CRATE";
        r.alt_action = "DRINK";
        s.rig->view = {{0.62f, 0.45f}, false};
        s.hud->toast(engine::tr("Found 2 planks"));
    } else {
        s.day->day = 5;
        s.day->t = 270;
        s.day->level = 11.5;
        s.survival->hunger = 24;
        s.survival->thirst = 45;
        s.survival->warmth = 14;
        s.survival->health = 18;
        r.state = BodyState::Dive;
        r.position = {20, 7, 20};
        r.ground_y = 3;
        r.stamina = 35;
        // 1.6 of 10 is a share of 0.16, under the 0.25 at which the breath disc turns red.
        r.breath = 1.6;
        r.breath_max = 10;
        r.context_action = "GRAB";
        // The true flag marks the waypoint as behind the camera, which gives the edge arrow
        // instead of the pin.
        s.rig->view = {{0.5f, 0.5f}, true};
        // Comes after health is set, since a later assignment would overwrite what the hit did to
        // it.
        s.survival->hurt(6, "test");
    }
}

TEST(HudCapture, PicturesAtAPhoneScreenAndAt4By3InSeveralLanguages) {
    if (!FontFallbacks::load_font(FontFallbacks::BODY_FONT)) GTEST_SKIP() << "the game's fonts are not built";
    const Shot shots[] = {
        {"calm_day_2400x1080", {2400, 1080}, false, "en"},
        {"storm_night_low_air_2400x1080", {2400, 1080}, true, "en"},
        {"calm_day_1440x1080", {1440, 1080}, false, "en"},
        {"storm_night_low_air_1440x1080", {1440, 1080}, true, "en"},
        {"calm_day_1280x720", {1280, 720}, false, "en"},
        {"calm_day_ja_2400x1080", {2400, 1080}, false, "ja"},
        {"calm_day_ar_2400x1080", {2400, 1080}, false, "ar"},
    };
    const std::filesystem::path dir = test::capture_dir("hud_captures");
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        // The translations are global, so without this the Japanese table would still be loaded
        // for the Arabic shot.
        engine::TranslationServer::clear();
        // The string_view makes this compare the text; two const char pointers would compare
        // addresses.
        if (std::string_view(shot.lang) == "ja") engine::TranslationServer::load_po_text(JA_PO, "ja");
        if (std::string_view(shot.lang) == "ar") engine::TranslationServer::load_po_text(AR_PO, "ar");
        engine::TranslationServer::set_locale(shot.lang);
        FontFallbacks::setup(shot.lang);
        {
            test::HudScene s(shot.window);
            stage(s, shot);
            s.frames(90);  // the banner is gone, the fades are in
            engine::CanvasDrawList list;
            s.gui->build_draw_list(list);
            engine::Image img(shot.window.x, shot.window.y, engine::ImageFormat::RGBA8);
            img.fill(engine::Color(0, 0, 0, 1));
            // A failed ASSERT leaves the whole test, as there is no picture to save, while the
            // EXPECTs let the remaining shots run.
            ASSERT_TRUE(engine::rasterize_canvas(list, img));
            EXPECT_TRUE(img.save_png((dir / (std::string(shot.name) + ".png")).string()));
            // Every text line of the HUD lies inside the screen and finds a font for each character.
            const Vector2 view = s.gui->get_viewport_size();
            for (engine::Label* l : {s.hud->day_label, s.hud->phase_label, s.hud->status_label, s.hud->toast_label}) {
                if (!l->is_visible_in_tree() || l->get_displayed_text().empty()) continue;
                const engine::Rect2 r = l->get_global_rect();
                EXPECT_GE(r.position.x, 0.0f) << l->get_name();
                // Half a pixel of slack absorbs rounding in the layout.
                EXPECT_LE(r.position.x + r.size.x, view.x + 0.5f) << l->get_name();
                const auto font = l->get_theme_font();
                ASSERT_TRUE(font);
                // Decoded to code points first, because a Japanese or Arabic letter takes several
                // UTF-8 bytes and the font is asked for whole characters.
                for (char32_t cp : engine::utf8_to_u32(l->get_displayed_text())) {
                    // Spaces and control characters need no glyph.
                    if (cp <= ' ') continue;
                    // The label's own font counts first, then its direct fallbacks; one hit among
                    // them is enough.
                    bool found = font->has_char(cp);
                    for (const auto& f : font->get_fallbacks()) found = found || f->has_char(cp);
                    EXPECT_TRUE(found) << l->get_name() << " U+" << std::hex << static_cast<uint32_t>(cp);
                }
            }
        }
    }
    // Puts the global translations and fonts back to English for the tests that run after this
    // one.
    engine::TranslationServer::clear();
    FontFallbacks::setup("en");
}

}  // namespace
}  // namespace game
