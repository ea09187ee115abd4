// The character-shot run's interface rows (a screen each over the survivor on the camp roof), the
// rows on the live camera rig (the third-person view, the plan card, the first-run tips) and the
// start that every interface and view row shares.
#include <cmath>

#include "engine/resource/resource_loader.h"
#include "engine/ui/container.h"
#include "engine/ui/font.h"
#include "engine/ui/label.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/runs/char_shot_run.h"
#include "game/scavenge/drops.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/threats/rescue_score.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud.h"
#include "game/ui/landmarks_panel.h"
#include "game/ui/main_menu.h"
#include "game/ui/meta_ui.h"
#include "game/ui/plan_card.h"
#include "game/ui/settings_panel.h"

namespace game {

namespace {

// An empty lang means that the label's language is left unset.
struct Sample {
    const char* lang;
    const char* line;
};

// One line in each of fourteen scripts; three carry their language so shaping picks the glyphs.
constexpr Sample SAMPLES[] = {
    {"", "English: Survive 7 days on the rooftops"},
    {"", "Français : Survivez 7 jours sur les toits"},
    {"", "Deutsch: Überlebe 7 Tage auf den Dächern"},
    {"", "Русский: Выживи 7 дней на крышах"},
    {"", "Ελληνικά: Επίζησε 7 μέρες στις ταράτσες"},
    {"", "Tiếng Việt: Sống sót 7 ngày trên mái nhà"},
    {"", "العربية: انجُ سبعة أيام على الأسطح"},
    {"", "עברית: שרוד שבעה ימים על הגגות"},
    {"", "हिन्दी: छतों पर 7 दिन ज़िंदा रहो"},
    {"", "ไทย: เอาชีวิตรอด 7 วันบนหลังคา"},
    {"ja", "日本語: 屋上で7日間生き延びろ"},
    {"zh_CN", "简体中文: 在屋顶上生存7天"},
    {"zh_TW", "繁體中文: 在屋頂上生存7天"},
    {"", "한국어: 옥상에서 7일 동안 살아남아라"},
};
// Mixes Cyrillic, Greek, Han, Hangul and Arabic in one label, so a single line shows whether the
// display font's fallbacks work.
constexpr const char* BIG_LINE = "БАГ · ΣΑΚΙΔΙΟ · 背包 · 가방 · حقيبة";
constexpr const char* BIG_FONT = "assets/fonts/BigShoulders-Black.ttf";

// A font instance of the panel's own (the game's shared instances keep their fallbacks).
std::shared_ptr<engine::Font> own_font(const char* path) {
    // Loads straight from the file path, so that setting fallbacks on the result does not touch a
    // font other panels use. The caller tests for null.
    return engine::Font::load(engine::ResourceLoader::globalize_path(path).string());
}

// Accepts null, so the rows can hide a panel without first checking that it was built.
void hide(engine::Control* c) {
    if (c) c->hide();
}

}  // namespace

// Puts the survivor back in a known pose at home, so that a row does not inherit the state or
// place an earlier one left.
void CharShotRun::_view_start() {
    p->face_override.clear();
    p->_set_state(Player::LAND);
    _place(home);
}

void CharShotRun::_stage_plan_card() {
    Hud* hud = main->hud;
    if (!hud) return;
    hud->close_panels();
    hud->hide_meta();
    // The card is updated once before hud->plan_card is read and again at the end, after the mode,
    // tab and score have been changed.
    hud->_update_plan_card();
    PlanCard* card = hud->plan_card;
    if (!card) return;
    // An empty _planmode gives the open card. Otherwise the text is read as a number, and atoi
    // turns text that is not a number into 0.
    card->_set_mode(_planmode.empty() ? PlanCard::OPEN : std::atoi(_planmode.c_str()));
    card->pop = 1.0;
    // _plantab wins if given; without it ui_plan_ach shows tab 1 and any other row tab 0.
    card->tab = _plantab.empty() ? (row().name == "ui_plan_ach" ? 1 : 0) : std::atoi(_plantab.c_str());
    if (_featdemo && main->score) {
        main->score->garden = true;
        main->score->biscuit = true;
        main->score->deep.insert("demo");
        hud->feat_toast("Harvest a rooftop garden", 100, false);
    }
    // The timer and key are reset before the last update, so that what the card remembers from the
    // first one does not stand in for the new state.
    card->_live_t = 0.0;
    card->_key.clear();
    hud->_update_plan_card();
}

// Brings the guide to the tip named by the row, from its fifth character on, and notes which way
// the survivor should face to see its target.
void CharShotRun::_stage_tip() {
    Hud* hud = main->hud;
    FirstRunGuide* guide = hud ? hud->guide : nullptr;
    if (!guide) return;
    // Both the finished flag and the force_guide mark have to be set before begin_if_needed, which
    // is asked to start the guide afresh.
    main->meta.tips_done = false;
    main->set_meta("force_guide", true);
    guide->begin_if_needed();
    const std::string want(row().name.substr(4));
    // Steps forward until the wanted kind comes up or the guide has no kind left. The limit of ten
    // keeps a name that matches no tip from looping for ever.
    for (int i = 0; i < 10; ++i) {
        const std::string k = guide->_kind(guide->step);
        if (k == want || k.empty()) break;
        guide->_next();
    }
    hud->hint_time = guide->style == 0 ? 6.0 : 0.0;
    const MarkerTarget target = guide->_target();
    if (target.kind == MarkerTarget::Kind::World) {
        // Yaw 0 faces -Z, hence both minus signs: a target 5 m along -Z gives 0, and one 5 m along
        // -X gives a quarter turn, about 1.57. Targets that are not in the world leave the mark as
        // it was.
        const engine::Vector3 d = target.world - p->get_global_position();
        mark["onb_yaw"] = std::atan2(-d.x, -d.z);
    }
}

// Opens the screen the row names. The rows share one HUD, so many branches first hide what the row
// before them opened; a change in the order of rows may need other panels hidden. It returns true
// even when a panel is absent.
bool CharShotRun::_stage_ui() {
    Hud* hud = main->hud;
    _view_start();
    if (!hud) return true;
    hud->close_panels();
    if (MetaUI* mu = hud->meta_ui) {
        // The casts give the braced list a single element type, without which the loop would not
        // compile.
        for (engine::Control* c : {static_cast<engine::Control*>(mu->surv_panel), mu->boon_panel,
                                   static_cast<engine::Control*>(mu->summary_panel),
                                   static_cast<engine::Control*>(mu->revive_panel)})
            hide(c);
    }
    MetaUI* mu = hud->meta_ui;
    const std::string_view name = row().name;
    if (name == "ui_bag") {
        const std::pair<const char*, int> stacks[] = {{"plank", 9}, {"rope", 2},    {"canned", 3}, {"water", 2},
                                                      {"axe", 1},   {"cloth", 2},   {"fuel", 1},   {"bandage", 2},
                                                      {"plastic", 2}, {"torch", 1}, {"scrap", 3}};
        for (const auto& [id, count] : stacks) sv->add(id, count, true);
        // The panels were closed above, so the toggle starts from a closed bag; the items go in
        // first so that it opens filled.
        if (hud->bag_panel) hud->_toggle(hud->bag_panel);
    } else if (name == "ui_fonts") {
        // The mark keeps a second staging from adding another panel on top of the first.
        if (hud->root && !mark.count("fonts_panel")) {
            mark["fonts_panel"] = 1.0;
            auto panel = std::make_unique<engine::PanelContainer>();
            panel->set_name("FontSamples");
            panel->add_theme_stylebox_override(
                "panel", Hud::_style({0.03f, 0.09f, 0.1f, 0.94f}, 18, engine::color_with_alpha(Hud::RIM, 0.35f), 2));
            panel->set_position({60.0f, 60.0f});
            auto list = std::make_unique<engine::VBoxContainer>();
            // The game's fonts carry only the fallbacks of the language in use; the samples want
            // every script at once, so the panel sets them in instances of its own with all of them.
            auto body = own_font(FontFallbacks::BODY_FONT);
            auto title = own_font(BIG_FONT);
            for (auto& f : {body, title})
                if (f) f->set_fallbacks(FontFallbacks::fallbacks());
            for (const Sample& s : SAMPLES) {
                auto label = Hud::_label(20, {0.95f, 0.94f, 0.9f, 1.0f});
                if (body) label->add_theme_font_override("font", body);
                label->set_text(s.line);
                if (*s.lang) label->set_language(s.lang);
                list->add_child(std::move(label));
            }
            auto big = Hud::_label(34, {0.95f, 0.94f, 0.9f, 1.0f});
            if (title) big->add_theme_font_override("font", title);
            big->add_theme_font_size_override("font_size", 34);
            big->set_text(BIG_LINE);
            list->add_child(std::move(big));
            panel->add_child(std::move(list));
            // Each parent takes ownership of its children through the moves, so the panel is
            // filled from the inside out and joins the HUD last, complete.
            hud->root->add_child(std::move(panel));
        }
    } else if (name == "ui_survivors") {
        hide(hud->bag_panel);
        if (mu) mu->open_survivors(false);
    } else if (name == "ui_settings") {
        hide(hud->bag_panel);
        if (mu) hide(mu->surv_panel);
        // An earlier screen may have left the tree paused, so it is set running before the
        // settings appear.
        if (get_tree()) get_tree()->set_paused(false);
        if (hud->settings_panel) {
            hud->settings_panel->show();
            hud->settings_panel->refresh();
        }
    } else if (name == "ui_revive") {
        hide(hud->settings_panel);
        hide(hud->bag_panel);
        if (mu) hide(mu->surv_panel);
        hud->run_over("YOU DROWNED", "The flood took you on day 3.");
        if (mu) mu->open_revive("");
    } else if (name == "ui_landmarks") {
        // Undoes the revive row: both its offer and the run-over state beneath it have to go
        // before the landmarks are shown.
        if (mu) mu->close_revive();
        hud->clear_run_over();
        main->meta.landmarks = {"henge", "moai"};
        if (hud->landmarks_panel) hud->landmarks_panel->open();
    } else if (name == "ui_boon") {
        hide(hud->landmarks_panel);
        // The choices are rolled before the panel opens, since they are what it offers.
        main->boon_choices = Meta::roll_boons(main->run_boons, main->scav_rng);
        if (mu) mu->open_boon_pick();
    } else if (name == "ui_summary") {
        if (mu) hide(mu->boon_panel);
        RunSummary s = Meta::supplies_for(7, true, 12);
        s.title = "RESCUED";
        if (main->score) {
            // These feats are set before compute, so that the rescue score in the summary includes
            // them.
            main->score->biscuit = true;
            main->score->garden = true;
            main->score->deep = {"hardware", "shop"};
            s.rescue = main->score->compute(true, 7).to_variant();
        }
        // Stored before show_summary, which is given no summary of its own.
        main->last_summary = s;
        if (mu) mu->show_summary();
    } else if (name == "ui_craft") {
        if (mu) hide(mu->summary_panel);
        hud->close_panels();
        const std::pair<const char*, int> stacks[] = {{"plank", 6}, {"rope", 3}, {"scrap", 4}, {"cloth", 3}, {"plastic", 2}};
        for (const auto& [id, count] : stacks) sv->add(id, count, true);
        if (hud->craft_panel) hud->_toggle(hud->craft_panel);
    } else if (name == "ui_stash") {
        hud->close_panels();
        // Replaces the whole stash, so the view does not depend on what was stored before.
        main->stash_items = {{"canned", 3, 0}, {"water", 2, 0}, {"radio_set", 1, 0}, {"medicine", 1, 0}};
        hud->open_stash();
    } else if (name == "ui_menu") {
        hud->close_panels();
        main->enter_menu();
    } else if (name == "ui_credits") {
        // The credits belong to the menu, so this row shows nothing unless the menu already
        // exists.
        if (main->menu && main->menu->credits) main->menu->credits->show();
    }
    return true;
}

// The drop row: one axe laid on the roof in front of the survivor.
void stage_drop(Main& m, Survival& sv) {
    // Clears away the survivor panel and the pause, so that the dropped axe is seen in a running
    // world.
    if (m.hud && m.hud->meta_ui) hide(m.hud->meta_ui->surv_panel);
    if (m.get_tree()) m.get_tree()->set_paused(false);
    sv.add("axe", 1, true);
    // Dropping goes by bag index, so the axe has to be looked up after it is added. If the bag
    // already held one, the first stack found is used. The loop ends after the drop because the
    // bag may have changed under it.
    for (size_t i = 0; i < sv.bag.size(); ++i) {
        if (sv.bag[i].id != "axe") continue;
        drop_from_bag(m, int(i));
        break;
    }
}

}  // namespace game
