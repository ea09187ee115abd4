/*
 * Builds the title screen in _ready(), then keeps it in step with the run save, the meta save, the
 * language and the cloud service. The buttons hand over to main, the HUD or the panels held here,
 * and a press does nothing while its target is null. refresh() rewrites the texts composed in
 * code, and update() calls it when the language watch reports a change. The backdrop sits on a
 * second CanvasLayer, so show(), hide() and update() carry the menu's visible flag over to it, and
 * they switch the 3D drawing through draw_3d_hook.
 */
#include "game/ui/main_menu.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/format.h"
#include "engine/core/os.h"
#include "engine/core/user_files.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/meta.h"
#include "game/frame/run_save.h"
#include "game/services/gpu_guard.h"
#include "game/services/play_games.h"
#include "game/services/service_lookup.h"
#include "game/ui/credits.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud.h"
#include "game/ui/meta_ui.h"
#include "game/ui/settings_panel.h"
#include "game/ui/ui_text.h"

namespace game {

namespace {

using engine::Color;
using engine::Vector2;

constexpr Color PANEL_FILL{0.03f, 0.09f, 0.1f, 0.95f};
constexpr Color CLOSE_FILL{0.06f, 0.13f, 0.14f, 1.0f};

Color ink(float a) { return engine::color_with_alpha(MainMenu::INKC, a); }

// The wash over the left side: (0.02, 0.06, 0.07) at 0.86 at the left, 0.6 at 45% and 0 at the end.
std::shared_ptr<engine::Texture> wash_picture() {
    // Opacity changes only from left to right, so a single row of pixels holds the whole gradient.
    constexpr int W = 256;
    engine::Image img(W, 1, engine::ImageFormat::RGBA8);
    for (int x = 0; x < W; ++x) {
        const float f = (static_cast<float>(x) + 0.5f) / W;
        // Both branches give 0.6 at f = 0.45, so the slope changes there without a step. For x =
        // 64, f is about 0.252 and the alpha about 0.71; for x = 191, f is about 0.748 and the
        // alpha about 0.27.
        const float a = f < 0.45f ? 0.86f + (0.6f - 0.86f) * (f / 0.45f) : 0.6f * (1.0f - (f - 0.45f) / 0.55f);
        img.set_pixel(x, 0, Color(0.02f, 0.06f, 0.07f, a));
    }
    // Clamped: a repeating sampler blends the clear right end with the dark left end into a seam.
    auto tex = engine::Texture::from_image(std::move(img));
    tex->repeat = false;
    return tex;
}

// The parent owns the label and the returned pointer is borrowed. A null font sets no override,
// which leaves the choice to the theme above the label.
engine::Label* label_in(engine::Control& parent, std::string_view text, const std::shared_ptr<engine::Font>& font, int size,
                        Color colour) {
    auto l = std::make_unique<engine::Label>(std::string(text));
    if (font) l->add_theme_font_override("font", font);
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", colour);
    return parent.add_child(std::move(l));
}

}  // namespace

MainMenu::MainMenu() : engine::CanvasLayer(LAYER) {
    set_name("MainMenu");
    // Always exempts the menu from a paused scene tree, so it goes on working while the game
    // stands still.
    set_process_mode(engine::ProcessMode::Always);
}
MainMenu::~MainMenu() = default;

// Picks the index into MENU_BACKS, from 0 to 3: the LOADSCREEN variable goes first, then the
// number stored in SCREEN_FILE, then 0.
int MainMenu::_screen_index() {
    if (engine::OS::env_nonempty("LOADSCREEN")) {
        const int64_t v = engine::parse_int_prefix(engine::OS::get_env("LOADSCREEN"));
        // C++ keeps the sign in a remainder, so a negative value needs the second step: -1 % 4 is
        // -1, plus 4 is 3, and 3 % 4 is 3. A value of 6 wraps to 2.
        return static_cast<int>(((v % 4) + 4) % 4);
    }
    if (const std::optional<std::string> text = engine::UserFiles::read_text(SCREEN_FILE)) {
        // A stored number is clamped, not wrapped: 7 becomes 3 and -2 becomes 0, so a damaged file
        // still yields a valid index.
        return static_cast<int>(std::clamp<int64_t>(engine::parse_int_prefix(*text), 0, 3));
    }
    return 0;
}

// Does nothing while no hook is set, so callers need no check of their own.
void MainMenu::_draw_3d(bool on) {
    if (draw_3d_hook) draw_3d_hook(on);
}

// Appends to col, so the order of the calls is the order on screen. col must exist and title_font
// must be loaded before the first call. The column owns the button.
engine::Button* MainMenu::_item(const std::string& text) {
    auto b = std::make_unique<engine::Button>(text);
    b->flat = true;
    b->alignment = engine::HAlign::Left;
    b->custom_minimum_size = {320, 46};
    if (title_font) b->add_theme_font_override("font", title_font);
    b->add_theme_font_size_override("font_size", 32);
    b->add_theme_color_override("font_color", ink(0.88f));
    b->add_theme_color_override("font_hover_color", engine::color_lightened(Hud::AMBER, 0.2f));
    b->add_theme_color_override("font_pressed_color", Hud::AMBER);
    // Without this the column would stretch the button to the width of its widest child, and the
    // empty space beside the words would take presses too.
    b->size_flags_horizontal = engine::size_flags::SHRINK_BEGIN;
    return col->add_child(std::move(b));
}

void MainMenu::_ready() {
    title_font = FontFallbacks::load_font(FontFallbacks::TITLE_FONT);
    body_font = FontFallbacks::load_font(FontFallbacks::BODY_FONT);

    // 1. No 3D under the menu while it shows.
    _draw_3d(!visible);

    // 2. Backdrop, 3. wash.
    // The picture lies on a layer under the HUD's, so the meta screens (the survivors screen opened
    // from the menu) show over it while the menu's own items stay above them.
    back_layer = add_child(std::make_unique<engine::CanvasLayer>(BACK_LAYER));
    back_layer->set_name("BackdropLayer");
    // A nested CanvasLayer does not follow the outer layer's flag, so the state is copied here and
    // again whenever it changes.
    back_layer->visible = visible;
    backdrop = back_layer->add_child(std::make_unique<engine::TextureRect>());
    backdrop->set_name("Backdrop");
    backdrop->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    backdrop->stretch_mode = engine::StretchMode::KeepAspectCovered;
    backdrop->mouse_filter = engine::MouseFilter::Ignore;
    const char* back = MENU_BACKS[_screen_index()];
    // A missing picture leaves the backdrop without a texture, and the rest of the menu is still
    // built.
    if (engine::ResourceLoader::exists(back)) backdrop->texture = engine::ResourceLoader::load(back).as<engine::Texture>();
    root = add_child(std::make_unique<engine::Control>());
    root->set_name("MenuRoot");
    root->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    // The root covers the whole screen, so it has to let the pointer through; the buttons inside
    // it still take their own presses.
    root->mouse_filter = engine::MouseFilter::Ignore;
    if (body_font) {
        // The theme passes the body font to whatever lies under root without a font override, such
        // as the credits and the restore buttons.
        root->theme = std::make_shared<engine::Theme>();
        root->theme->default_font = body_font;
    }
    auto* wash = root->add_child(std::make_unique<engine::TextureRect>());
    wash->set_name("Wash");
    wash->texture = wash_picture();
    // Anchors and offsets run left, top, right, bottom. With the bottom anchor at 1 and the right
    // one left at 0, the wash fills the height but stays 760 units wide on a screen of any width.
    wash->anchor[3] = 1.0f;
    wash->offset[2] = 760;
    wash->mouse_filter = engine::MouseFilter::Ignore;

    // 4. Title, subtitle and the items.
    col = root->add_child(std::make_unique<engine::VBoxContainer>());
    col->set_name("Column");
    col->add_theme_constant_override("separation", 2);
    col->offset[0] = 64;
    col->offset[1] = 34;
    col->mouse_filter = engine::MouseFilter::Ignore;
    auto* title = label_in(*col, "BRINEFALL", title_font, 84, INKC);
    title->add_theme_color_override("font_shadow_color", Color(0, 0, 0, 0.5f));
    title->add_theme_constant_override("shadow_offset_x", 0);
    title->add_theme_constant_override("shadow_offset_y", 3);
    title->set_auto_translate(false);
    // tr_noop() only marks the English text for the catalogue. The label keeps it as a key and
    // translates it when shown, so it follows a language switch without refresh().
    label_in(*col, engine::tr_noop("R O O F T O P   S U R V I V A L"), body_font, 19, engine::color_lightened(Hud::AMBER, 0.15f));
    auto* gap = col->add_child(std::make_unique<engine::Control>());
    gap->custom_minimum_size = {0, 16};
    gap->mouse_filter = engine::MouseFilter::Ignore;

    continue_btn = _item(engine::tr_noop("CONTINUE"));
    continue_btn->set_name("Continue");
    continue_btn->pressed.connect(*this, [this] {
        if (main) main->menu_continue();
    });
    continue_sub = label_in(*col, "", body_font, 14, ink(0.55f));
    // refresh() fills this with text that is already translated, so a second catalogue lookup is
    // turned off. The footer and the cloud error work the same way.
    continue_sub->set_auto_translate(false);
    new_run_btn = _item(engine::tr_noop("NEW RUN"));
    new_run_btn->set_name("NewRun");
    new_run_btn->pressed.connect(*this, [this] {
        if (main) main->menu_new_run();
    });
    engine::Button* surv = _item(engine::tr_noop("SURVIVORS"));
    surv->set_name("Survivors");
    surv->pressed.connect(*this, [this] {
        // The survivors screen belongs to the HUD, not to the menu.
        if (hud && hud->meta_ui) hud->meta_ui->open_survivors(false);
    });
    const PlayGames* pg = service<PlayGames>(this);
    if (pg && pg->native) {
        lb_item = _item(engine::tr_noop("LEADERBOARDS"));
        lb_item->pressed.connect(*this, [this] {
            // Looked up again at the press instead of capturing pg, so a service that is gone by
            // then is skipped.
            if (PlayGames* p = service<PlayGames>(this)) p->show_leaderboards();
        });
    }
    engine::Button* set_item = _item(engine::tr_noop("SETTINGS"));
    set_item->set_name("Settings");
    set_item->pressed.connect(*this, [this] {
        if (!settings) return;
        settings->set_visible(!settings->is_visible());
        if (settings->is_visible()) {
            // Done on opening only. The refresh picks up values changed elsewhere since the last
            // time, and the move brings the panel above siblings added after it, such as the
            // credits.
            settings->refresh();
            settings->move_to_front();
        }
    });
    engine::Button* story = _item(engine::tr_noop("STORY"));
    story->set_name("Story");
    story->pressed.connect(*this, [this] {
        if (main) main->play_intro(false);
    });
    engine::Button* cred = _item(engine::tr_noop("CREDITS"));
    cred->set_name("Credits");
    cred->pressed.connect(*this, [this] {
        if (credits) credits->set_visible(!credits->is_visible());
    });

    // 5. Footer and version.
    footer = label_in(*root, "", body_font, 14, ink(0.6f));
    footer->set_name("Footer");
    footer->set_auto_translate(false);
    // With top and bottom anchored to the lower edge, the offsets count up from it: on a screen
    // 720 units high the footer lies between 656 and 676.
    footer->anchor[1] = footer->anchor[3] = 1.0f;
    footer->offset[0] = 66;
    footer->offset[1] = -44 - 20;
    footer->offset[2] = 66 + 900;
    footer->offset[3] = -44;
    const std::string version = engine::OS::app_version();
    auto* ver = label_in(*root, engine::format("v%s", {version}), body_font, 13, ink(0.45f));
    ver->set_name("Version");
    ver->set_auto_translate(false);
    ver->horizontal_alignment = engine::HAlign::Right;
    // All four anchors meet in the bottom right corner, so the offsets make a box of 300 by 18
    // that ends 22 units from both edges. Right alignment lets a longer version grow to the left.
    ver->anchor[0] = ver->anchor[1] = ver->anchor[2] = ver->anchor[3] = 1.0f;
    ver->offset[0] = -22 - 300;
    ver->offset[1] = -22 - 18;
    ver->offset[2] = -22;
    ver->offset[3] = -22;

    // 6. The menu's settings panel and the credits.
    auto sp = std::make_unique<SettingsPanel>();
    // The pointers are copied at this moment, so hud and main must be set before _ready() runs. A
    // later change would reach the menu's own buttons but not this panel.
    sp->hud = hud;
    sp->main = main;
    sp->in_game = false;
    settings = root->add_child(std::move(sp));
    _build_credits();

    // 7. A cloud offer that arrives while the menu shows opens its panel.
    if (PlayGames* p = service<PlayGames>(this)) p->restore_offered.connect(*this, [this] { _show_restore(); });

    // 8. The crash guard's notice, on this one menu only.
    const std::string notice_line = GpuGuard::notice_text();
    if (!notice_line.empty()) {
        notice = label_in(*root, notice_line, body_font, 15, engine::color_with_alpha(Hud::AMBER, 0.95f));
        notice->set_name("Notice");
        notice->set_auto_translate(false);
        notice->set_autowrap(true);
        notice->custom_minimum_size = {560, 0};
        notice->anchor[1] = notice->anchor[3] = 1.0f;
        notice->offset[0] = 66;
        notice->offset[2] = 66 + 560;
        // Top and bottom share one offset and growth goes upward, so a notice that wraps to more
        // lines rises from this level instead of running down into the texts below.
        notice->offset[1] = notice->offset[3] = -104;
        notice->grow_vertical = engine::GrowDirection::Begin;
        set_meta("notice_text", notice_line);  // what the checks read
        // notice_line is a copy, so clearing the guard's shared state leaves the label and the
        // meta entry intact.
        GpuGuard::notice.clear();
        GpuGuard::notice_preset = -1;
    }

    // 9. A cloud restore that could not write the phone's files says so until one succeeds.
    cloud_label = label_in(*root, "", body_font, 15, engine::color_with_alpha(Hud::RED, 0.95f));
    cloud_label->set_name("CloudError");
    cloud_label->set_auto_translate(false);
    cloud_label->anchor[1] = cloud_label->anchor[3] = 1.0f;
    cloud_label->offset[0] = 66;
    cloud_label->offset[2] = 66 + 560;
    cloud_label->offset[1] = cloud_label->offset[3] = -80;
    cloud_label->grow_vertical = engine::GrowDirection::Begin;
    // Comes last because refresh() writes to continue_btn, continue_sub and footer without
    // checking them for null.
    refresh();
}

// Builds the panel hidden and without a position; update() sizes and centres it while it is open.
void MainMenu::_build_credits() {
    credits = root->add_child(std::make_unique<engine::PanelContainer>());
    credits->set_name("CreditsPanel");
    credits->add_theme_stylebox_override("panel", Hud::_style(PANEL_FILL, 18, engine::color_with_alpha(Hud::RIM, 0.35f), 2));
    auto* m = credits->add_child(std::make_unique<engine::MarginContainer>());
    for (const char* k : {"margin_left", "margin_top", "margin_right", "margin_bottom"}) m->add_theme_constant_override(k, 18);
    m->mouse_filter = engine::MouseFilter::Ignore;
    auto* col2 = m->add_child(std::make_unique<engine::VBoxContainer>());
    col2->add_theme_constant_override("separation", 10);
    col2->mouse_filter = engine::MouseFilter::Ignore;
    auto* head = col2->add_child(std::make_unique<engine::HBoxContainer>());
    head->mouse_filter = engine::MouseFilter::Ignore;
    auto t = Hud::_label(20, INKC);
    t->set_text(engine::tr_noop("CREDITS & LICENCES"));
    // The heading takes the spare width, which pushes the close button to the right end of the
    // row.
    t->size_flags_horizontal = engine::size_flags::FILL | engine::size_flags::EXPAND;
    head->add_child(std::move(t));
    auto close = Hud::_round_button("✕", 40, CLOSE_FILL, 18);
    Hud::_symbols(*close);
    close->set_name("Close");
    head->add_child(std::move(close))->pressed.connect(*this, [this] { credits->hide(); });
    auto* scroll = col2->add_child(std::make_unique<engine::ScrollContainer>());
    scroll->custom_minimum_size = {820, 420};
    auto text = std::make_unique<engine::RichTextLabel>();
    text->set_name("CreditsText");
    text->auto_translate = false;
    // The text grows to its full height, so the scroll container around it does the scrolling. Its
    // width of 790 stays 30 below that of the container.
    text->fit_content = true;
    text->custom_minimum_size = {790, 0};
    text->add_theme_font_size_override("normal_font_size", 14);
    text->add_theme_font_size_override("bold_font_size", 15);
    text->add_theme_color_override("default_color", ink(0.85f));
    text->set_text(Credits::text());
    scroll->add_child(std::move(text));
    credits->hide();
}

// Returns at once until _ready() has built root. It can be called again at any time, since it
// replaces texts and flags and adds nothing but a restore panel that is not yet open.
void MainMenu::refresh() {
    if (!root) return;
    const PlayGames* pg = service<PlayGames>(this);
    // Catches an offer that came before the signal was connected or while the menu was hidden.
    if (pg && pg->has_offer() && visible) _show_restore();
    if (cloud_label) {
        // restore_error holds the English key, so it is translated here on each refresh. An empty
        // one hides the label.
        const std::string failed = pg && !pg->restore_error.empty() ? engine::tr(pg->restore_error) : std::string();
        cloud_label->set_text(failed);
        cloud_label->set_visible(!failed.empty());
    }
    const engine::Dictionary info = RunSave::run_save_info();
    const bool can_continue = !info.empty();
    continue_btn->set_visible(can_continue);
    continue_sub->set_visible(can_continue);
    if (can_continue) {
        const SurvivorDef* def = Meta::find_survivor(info.get("survivor").as_string());
        // A survivor id that is not known falls back to the rider; if that is not found either,
        // the name stays blank. Boons that are not an array count as 0.
        if (!def) def = Meta::find_survivor("rider");
        const int64_t boons = info.get("boons").is_array() ? static_cast<int64_t>(info.get("boons").as_array().size()) : 0;
        const std::string line = engine::tr_noop("    Day %d of %d  \u00b7  %s  \u00b7  %d boon%s");
        // tr_format() looks the line up by its English text, so it must be passed untranslated.
        // The last %s takes the plural ending: 2 boons read "2 boons" in English.
        continue_sub->set_text(engine::tr_format(
            line, {info.get("day").to_int(1), int64_t(DayCycle::DAYS), def ? engine::tr(def->name) : std::string(), boons,
                   UiText::pl(boons, line)}));
    }
    // The counts come from main's meta save. Without main the footer keeps the text it had, which
    // is blank at first.
    if (main) {
        const Meta& m = main->meta;
        footer->set_text(engine::tr_format("%s  \u00b7  Supplies %d  \u00b7  runs %d  \u00b7  escapes %d",
                                           {engine::tr(m.survivor_def().name), m.supplies, m.runs, m.escapes}));
    }
}

// Switches flags only. The texts stay as refresh() last left them, and update() refills them just
// for a language change, so a changed save needs a refresh() of its own.
void MainMenu::show() {
    visible = true;
    if (back_layer) back_layer->visible = true;
    _draw_3d(false);
}

void MainMenu::hide() {
    visible = false;
    if (back_layer) back_layer->visible = false;
    // From here update() stops at its visible check, so it does not turn the 3D drawing off again.
    _draw_3d(true);
}

void MainMenu::_show_restore() {
    PlayGames* pg = service<PlayGames>(this);
    // Reached from the service's signal and from refresh(), so an open panel blocks a second one.
    // When another condition fails the offer is left untouched, and a later refresh() tries again.
    if (restore_panel || !pg || !pg->has_offer() || !visible || !main || !main->in_menu) return;
    const PlayGames::RestoreOffer o = pg->offer_info();
    restore_panel = root->add_child(std::make_unique<engine::PanelContainer>());
    restore_panel->set_name("RestorePanel");
    restore_panel->add_theme_stylebox_override("panel", Hud::_style(Color(0.03f, 0.09f, 0.1f, 0.96f), 18,
                                                                    engine::color_with_alpha(Hud::AMBER, 0.6f), 2));
    auto* m = restore_panel->add_child(std::make_unique<engine::MarginContainer>());
    for (const char* k : {"margin_left", "margin_top", "margin_right", "margin_bottom"}) m->add_theme_constant_override(k, 24);
    m->mouse_filter = engine::MouseFilter::Ignore;
    auto* c = m->add_child(std::make_unique<engine::VBoxContainer>());
    c->add_theme_constant_override("separation", 12);
    c->mouse_filter = engine::MouseFilter::Ignore;
    auto title = Hud::_label(22, INKC);
    title->set_text(engine::tr_noop("CLOUD SAVE FOUND"));
    c->add_child(std::move(title));
    std::string body = engine::tr_format(
        "Your Google Play Games account has saved progress: %d runs, %d escapes, %d Supplies, %d survivors unlocked.",
        {o.runs, o.escapes, o.supplies, o.survivors});
    if (o.run) body += "\n" + engine::tr("It includes a run in progress.");
    body += "\n\n" + engine::tr("Restore it on this phone? This phone's progress will be replaced.");
    auto b = Hud::_label(16, ink(0.85f));
    b->set_text(body);
    b->set_auto_translate(false);
    b->set_autowrap(true);
    // A wrapping label asks for hardly any width itself, so this sets where the lines break. The
    // two buttons below need 240 + 12 + 240 = 492 at their minimum and stretch to fill the row.
    b->custom_minimum_size = {520, 0};
    c->add_child(std::move(b));
    auto* buttons = c->add_child(std::make_unique<engine::HBoxContainer>());
    buttons->add_theme_constant_override("separation", 12);
    buttons->mouse_filter = engine::MouseFilter::Ignore;
    // Captures by reference because it runs only within this function. The handler inside runs
    // long after, so it holds its own copy of restore.
    auto answer = [&](const std::string& text, Color rim, bool restore) {
        auto btn = std::make_unique<engine::Button>(text);
        btn->custom_minimum_size = {240, 48};
        btn->add_theme_font_size_override("font_size", 17);
        for (const char* k : {"font_color", "font_hover_color", "font_pressed_color"}) btn->add_theme_color_override(k, INKC);
        auto s = Hud::_style(Color(0.08f, 0.15f, 0.16f, 0.95f), 22, rim, 2);
        for (const char* k : {"normal", "hover", "pressed", "focus"}) btn->add_theme_stylebox_override(k, s);
        btn->size_flags_horizontal = engine::size_flags::FILL | engine::size_flags::EXPAND;
        buttons->add_child(std::move(btn))->pressed.connect(*this, [this, restore] { _answer_restore(restore); });
    };
    answer(engine::tr_noop("RESTORE"), engine::color_with_alpha(Hud::AMBER, 0.9f), true);
    answer(engine::tr_noop("KEEP THIS PHONE'S"), engine::color_with_alpha(Hud::RIM, 0.5f), false);
    // Placed now so that the first frame is already centred; update() repeats it afterwards.
    restore_panel->center_at_minimum();
}

void MainMenu::_answer_restore(bool restore) {
    if (restore_panel) {
        restore_panel->hide();
        // The call comes from a button inside this panel, which is still emitting its signal.
        // Deleting the panel here would destroy that button under it, so the panel is hidden now
        // and freed later.
        restore_panel->queue_free();
        // Must be null before refresh() below, or an offer that still stands could not open a new
        // panel.
        restore_panel = nullptr;
    }
    PlayGames* pg = service<PlayGames>(this);
    if (pg) pg->answer_offer(restore, main);
    // An offer still standing after a restore gets no toast. refresh() then opens the panel again
    // and shows the error if there is one.
    if (restore && hud && pg && !pg->has_offer()) hud->toast(engine::tr("Progress restored from the cloud"));
    refresh();
}

void MainMenu::update(double /*dt*/) {
    // Runs before the early return, so the backdrop also disappears when visible was cleared
    // without hide().
    if (back_layer) back_layer->visible = visible;
    if (!visible) return;
    // Asked only while the menu shows: changed() reports a change once, so one that happens while
    // the menu is hidden stays pending until it returns. The first call is true, which refreshes
    // once more after _ready().
    if (_language.changed()) refresh();
    // Repeated on each update, so drawing switched on elsewhere does not stay on behind the menu.
    _draw_3d(false);
    if (col) col->modulate.a = 1.0f;
    if (credits && credits->is_visible()) {
        const Vector2 s = credits->get_combined_minimum_size();
        credits->set_size(s);
        const Vector2 area = root->get_size();
        // Worked out anew each time, so the panel follows a resized window. Rounding down keeps it
        // on whole units: a panel of 857 by 503 in an area of 1280 by 720 goes to (211, 108), not
        // (211.5, 108.5).
        credits->set_position({std::floor((area.x - s.x) / 2.0f), std::floor((area.y - s.y) / 2.0f)});
    }
    if (restore_panel) restore_panel->center_at_minimum();
}

}  // namespace game
