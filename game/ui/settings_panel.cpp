/*
 * Builds the settings panel and keeps it in step with the services that own the values; the panel
 * stores no setting of its own. _ready builds the controls once, hides the panel and calls
 * refresh, which rewrites captions and sliders from the services. A press or drag goes the other
 * way: it writes the service's field, applies it, saves, and where a caption depends on it calls
 * refresh. Showing the panel centres it and, in a run, pauses the game; hiding it releases only a
 * pause it took itself. in_game must be set before _ready, because _build reads it once.
 */
#include "game/ui/settings_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/os.h"
#include "engine/platform/app.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/translation.h"
#include "game/frame/main_node.h"
#include "game/services/ads.h"
#include "game/services/game_audio.h"
#include "game/services/gpu_guard.h"
#include "game/services/haptics.h"
#include "game/services/perf_governor.h"
#include "game/services/play_games.h"
#include "game/services/quality.h"
#include "game/services/service_lookup.h"
#include "game/services/telemetry.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/hud.h"
#include "game/ui/landmarks_panel.h"
#include "game/ui/meta_ui.h"
#include "game/ui/ui_text.h"

namespace game {

namespace settings_rules {

namespace {
double snap(double v, double step) { return std::round(v / step) * step; }
}  // namespace

// Maps a slider position of 0 to 1 onto 0.4 to 2.0, so 0.375 gives 1.0. _build and refresh hold
// the inverse, (speed - 0.4) / 1.6, and must change together with this line.
double look_speed_at(double position) { return std::clamp(snap(0.4 + 1.6 * std::clamp(position, 0.0, 1.0), 0.05), 0.4, 2.0); }
// Whole units from 0 to 40: position 0.05 gives 2. The inverse used for the slider is margin / 40.
int hud_margin_at(double position) { return static_cast<int>(std::lround(40.0 * std::clamp(position, 0.0, 1.0))); }
// Steps of 5% from 0.9 to 1.3. Neighbouring slider stops can share a scale: 0.25 gives 1.0, and
// 0.3 gives 1.02, which also snaps to 1.0.
double text_scale_at(double position) { return std::clamp(snap(0.9 + 0.4 * std::clamp(position, 0.0, 1.0), 0.05), 0.9, 1.3); }
// Adding 2 modulo 3 steps down by one without going negative: 2 to 1, 1 to 0, 0 back to 2. A
// stored level outside the range is clamped first, so 7 counts as 2 and gives 1.
int next_vibration(int level) { return (std::clamp(level, 0, 2) + 2) % 3; }

// Walks a ring that starts with the empty string, shown by refresh as "Phone", followed by the
// offered codes. With en and ja offered it goes from empty to en, to ja, and back to empty. A code
// no longer offered also returns to empty, and with nothing offered the result stays empty.
std::string next_language(const std::string& current, const std::vector<std::string>& offered) {
    std::vector<std::string> options = {""};
    options.insert(options.end(), offered.begin(), offered.end());
    auto it = std::find(options.begin(), options.end(), current);
    if (it == options.end()) return "";
    ++it;
    return it == options.end() ? options.front() : *it;
}

}  // namespace settings_rules

namespace {

using engine::Color;
constexpr Color DARK_FILL{0.06f, 0.13f, 0.14f, 0.95f};
// Returns the untranslated key; callers pass it through engine::tr when they build the caption.
const char* on_off(bool on) { return on ? engine::tr_noop("ON") : engine::tr_noop("OFF"); }

// The row ignores the pointer, so its gaps do not take touches. The parent owns the row and the
// returned pointer is only borrowed.
engine::HBoxContainer* row_in(engine::Control& parent, int spacing) {
    auto* r = parent.add_child(std::make_unique<engine::HBoxContainer>());
    r->add_theme_constant_override("separation", spacing);
    r->mouse_filter = engine::MouseFilter::Ignore;
    return r;
}

// Lets controls in one row share the leftover width instead of keeping their minimum size.
void expand(engine::Control* c) { c->size_flags_horizontal = engine::size_flags::FILL | engine::size_flags::EXPAND; }

}  // namespace

// The panel can pause the tree itself, so it must go on processing while paused or its own buttons
// and update would stop. Stop keeps taps on the panel from reaching what lies behind it.
SettingsPanel::SettingsPanel() {
    set_name("SettingsPanel");
    set_process_mode(engine::ProcessMode::Always);
    mouse_filter = engine::MouseFilter::Stop;
    add_theme_stylebox_override("panel", Hud::_style(Color(0.03f, 0.09f, 0.1f, 0.96f), 18, Hud::RIM, 2));
}
SettingsPanel::~SettingsPanel() = default;

// Can be null when the service is absent; the callers test the result and fall back to defaults or
// do nothing.
GameAudio* SettingsPanel::_audio() const { return service<GameAudio>(this); }

// The settings are saved together by GameAudio, so a handler has to write its field before calling
// this.
void SettingsPanel::_save() const {
    if (GameAudio* a = _audio()) a->save_settings();
}

engine::Label* SettingsPanel::_caption(engine::Control& col, std::string_view text) {
    auto l = Hud::_label(14, engine::color_with_alpha(INKC, 0.55f));
    l->set_text(text);
    return col.add_child(std::move(l));
}

// Makes the dark pill button used throughout the panel. An empty text is fine where refresh writes
// the caption later. The parent takes ownership, and the returned pointer stays valid as long as
// the button does.
engine::Button* SettingsPanel::_plain(engine::Control& parent, std::string_view text, Color rim) {
    auto b = std::make_unique<engine::Button>(std::string(text));
    b->custom_minimum_size = {0, 44};
    b->add_theme_font_size_override("font_size", 16);
    auto s = Hud::_style(DARK_FILL, 22, rim, 1);
    s->set_content_margin(engine::Side::Left, 14);
    s->set_content_margin(engine::Side::Right, 14);
    for (const char* k : {"normal", "hover", "focus"}) b->add_theme_stylebox_override(k, s);
    auto pressed = Hud::_style(engine::color_lightened(DARK_FILL, 0.15f), 22, rim, 1);
    b->add_theme_stylebox_override("pressed", pressed);
    for (const char* k : {"font_color", "font_hover_color", "font_pressed_color"}) b->add_theme_color_override(k, INKC);
    expand(b.get());
    return parent.add_child(std::move(b));
}

// Works in positions from 0 to 1 with 21 stops; the caller's on_change turns a position into a
// real value. Sliders whose caption shows their value pass label_out, so refresh can rewrite it.
// With save_each_step false, a drag changes the value continuously but saves once, at its end.
engine::HSlider* SettingsPanel::_slider(engine::Control& parent, std::string_view label, double value, engine::Label** label_out,
                                        std::function<void(double)> on_change, bool save_each_step) {
    auto* r = row_in(parent, 10);
    auto l = Hud::_label(16, INKC);
    l->set_text(label);
    l->custom_minimum_size = {80, 0};
    l->size_flags_vertical = engine::size_flags::SHRINK_CENTER;
    engine::Label* lbl = r->add_child(std::move(l));
    if (label_out) *label_out = lbl;
    auto s = std::make_unique<engine::HSlider>();
    s->min_value = 0.0;
    s->max_value = 1.0;
    s->step = 0.05;
    s->custom_minimum_size = {230, 40};
    expand(s.get());
    s->add_theme_stylebox_override("slider", Hud::_style(Color(0.02f, 0.06f, 0.07f, 0.9f), 6, Hud::RIM, 1));
    s->add_theme_stylebox_override("grabber_area", Hud::_style(Hud::AMBER, 6, Hud::AMBER, 0));
    s->add_theme_stylebox_override("grabber_area_highlight", Hud::_style(engine::color_lightened(Hud::AMBER, 0.1f), 6, Hud::AMBER, 0));
    s->add_theme_color_override("grabber_color", Color(0.95f, 0.94f, 0.9f, 1));
    // Set without the signal and before anything is connected, so placing the start value neither
    // runs on_change nor saves.
    s->set_value_no_signal(value);
    engine::HSlider* raw = r->add_child(std::move(s));
    // on_change is captured by copy because the parameter is gone by the time the slider moves.
    raw->value_changed.connect(*this, [this, on_change, save_each_step](double v) {
        on_change(v);
        if (save_each_step) _save();
    });
    // Saves at the end of any drag; the signal's flag is not looked at.
    raw->drag_ended.connect(*this, [this](bool) { _save(); });
    return raw;
}

void SettingsPanel::_ready() {
    // Connected before the first hide, which does no harm: _pause_with_me releases nothing while
    // _paused_it is false, and _place returns for a hidden panel.
    visibility_changed.connect(*this, [this] {
        _pause_with_me();
        _place();  // centred from its first drawn frame, not one frame later
    });
    if (!_built) _build();
    hide();
    refresh();
}

// If the panel leaves the tree while open, no hide follows to release its pause, so it is released
// here or the game would stay stopped.
void SettingsPanel::_exit_tree() {
    if (_paused_it) {
        _paused_it = false;
        if (engine::SceneTree* tree = get_tree()) tree->unpause("settings");
    }
}

// Runs on each visibility change, but only the in-run panel acts on it; the menu's panel never
// pauses.
void SettingsPanel::_pause_with_me() {
    if (!in_game || !is_inside_tree()) return;
    engine::SceneTree* tree = get_tree();
    if (!tree) return;
    // However it was opened, the panel draws and takes taps above everything else on the HUD.
    if (is_visible() && get_parent() && get_parent()->get_child(-1) != this) move_to_front();
    // A pause is taken only when the game is still running. If something else has already paused
    // it, _paused_it stays false and closing this panel leaves that other pause alone.
    if (is_visible() && !tree->is_paused()) {
        tree->pause("settings");
        _paused_it = true;
    } else if (!is_visible() && _paused_it) {
        _paused_it = false;
        tree->unpause("settings");
    }
}

// Runs once. Buttons and slider labels created with an empty text get it from refresh, so a new
// one of that kind needs a line there too. Without the audio service the sliders start from the
// fallback values given here, and refresh leaves them there.
void SettingsPanel::_build() {
    _built = true;
    GameAudio* audio = _audio();
    auto* margin = add_child(std::make_unique<engine::MarginContainer>());
    for (const char* k : {"margin_left", "margin_top", "margin_right", "margin_bottom"}) margin->add_theme_constant_override(k, 20);
    margin->mouse_filter = engine::MouseFilter::Ignore;
    auto* outer = margin->add_child(std::make_unique<engine::VBoxContainer>());
    outer->add_theme_constant_override("separation", 10);
    outer->mouse_filter = engine::MouseFilter::Ignore;
    auto* head = row_in(*outer, 10);
    {
        auto t = Hud::_label(20, Hud::WHITE_TEXT);
        t->set_text(engine::tr_noop("SETTINGS"));
        expand(t.get());
        head->add_child(std::move(t));
        auto close = Hud::_round_button("✕", 40, DARK_FILL, 18);
        Hud::_symbols(*close);
        close->set_name("Close");
        head->add_child(std::move(close))->pressed.connect(*this, [this] { hide(); });
    }
    scroll = outer->add_child(std::make_unique<engine::ScrollContainer>());
    scroll->fit_content_height = true;
    body = scroll->add_child(std::make_unique<engine::HBoxContainer>());
    body->add_theme_constant_override("separation", 28);
    // Pass lets a drag that begins between the controls go on to the scroll container around the
    // body.
    body->mouse_filter = engine::MouseFilter::Pass;
    auto column_of = [this] {
        auto* c = body->add_child(std::make_unique<engine::VBoxContainer>());
        c->add_theme_constant_override("separation", 10);
        // Three columns of 380 with two gaps of 28 make the body at least 1196 wide.
        c->custom_minimum_size = {380, 0};
        c->mouse_filter = engine::MouseFilter::Pass;
        return c;
    };
    engine::VBoxContainer* left = column_of();
    engine::VBoxContainer* middle = column_of();
    engine::VBoxContainer* right = column_of();

    // ---- Graphics ----
    _caption(*left, engine::tr_noop("GRAPHICS"));
    auto* qrow = row_in(*left, 8);
    for (int p = 0; p < 3; ++p) {
        auto b = std::make_unique<engine::Button>(Quality::NAMES[static_cast<size_t>(p)]);
        b->custom_minimum_size = {118, 44};
        b->add_theme_font_size_override("font_size", 16);
        engine::Button* raw = qrow->add_child(std::move(b));
        raw->set_name(std::string("Quality") + Quality::NAMES[static_cast<size_t>(p)]);
        // p is captured by value, so each button keeps its own preset. The preset is applied
        // before refresh because the highlight follows Quality::current, not the saved number.
        raw->pressed.connect(*this, [this, p] {
            if (main) main->apply_quality(p);
            if (GameAudio* a = _audio()) a->quality = p;
            _save();
            refresh();
        });
        quality_opts.emplace_back(raw, p);
    }
    {
        auto hint = Hud::_label(12, engine::color_with_alpha(INKC, 0.55f));
        hint->set_text(engine::tr_noop("Low for mid-range phones, High for flagships"));
        left->add_child(std::move(hint));
    }
    auto* frame_row = row_in(*left, 8);
    cap_btn = _plain(*frame_row, "", Hud::RIM);
    cap_btn->set_name("FrameCap");
    cap_btn->pressed.connect(*this, [this] {
        GameAudio* a = _audio();
        if (!a) return;
        // Any stored value other than 60 switches to 60, so an odd setting recovers on the first
        // press.
        a->frame_cap = a->frame_cap == 60 ? 30 : 60;
        if (engine::App* app = engine::App::current()) app->max_fps = a->frame_cap;
        _save();
        // The governor starts afresh after the cap has changed, so it does not carry on from what
        // it gathered under the old one.
        if (main && main->perf) main->perf->reset();
        refresh();
    });
    res_btn = _plain(*frame_row, "", Hud::RIM);
    res_btn->set_name("AutoRes");
    res_btn->pressed.connect(*this, [this] {
        GameAudio* a = _audio();
        if (!a) return;
        a->auto_res = !a->auto_res;
        _save();
        // The saved flag alone would not reach the governor of the running game, so it is passed
        // on here.
        if (main && main->perf) main->perf->set_enabled(a->auto_res);
        refresh();
    });
    safe_btn = _plain(*left, "", Hud::RIM);
    safe_btn->set_name("SafeGraphics");
    safe_btn->pressed.connect(*this, [this] {
        // Only the choice changes now; the game takes it up at the next start. Until then refresh
        // adds "after restart" to the caption, and in a run the toast says the same.
        GpuGuard::set_safe(!GpuGuard::safe_enabled(), true);
        refresh();
        if (hud) hud->toast(engine::tr("Restart the game to apply"));
    });

    // ---- Sound ----
    _caption(*left, engine::tr_noop("SOUND"));
    // The volume is applied at each step, so it is heard during the drag, while saving waits for
    // the drag to end.
    music_slider = _slider(*left, engine::tr_noop("Music"), audio ? audio->music_vol : 0.7, nullptr, [this](double v) {
        if (GameAudio* a = _audio()) {
            a->music_vol = v;
            a->apply_volumes();
        }
    }, false);
    music_slider->set_name("Music");
    sfx_slider = _slider(*left, engine::tr_noop("Effects"), audio ? audio->sfx_vol : 0.9, nullptr, [this](double v) {
        if (GameAudio* a = _audio()) {
            a->sfx_vol = v;
            a->apply_volumes();
        }
    }, false);
    sfx_slider->set_name("Effects");

    // ---- Controls ----
    _caption(*middle, engine::tr_noop("CONTROLS"));
    // The fallback position 0.375 stands for a speed of 1.0. The refresh inside the handler may
    // move the slider to the snapped speed, but it does so without the signal, so the handler is
    // not entered again.
    look_slider = _slider(*middle, "", audio ? (audio->look_speed - 0.4) / 1.6 : 0.375, &look_label, [this](double v) {
        if (GameAudio* a = _audio()) a->look_speed = settings_rules::look_speed_at(v);
        refresh();
    }, true);
    look_slider->set_name("Look");
    auto* look_row = row_in(*middle, 8);
    inv_btn = _plain(*look_row, "", Hud::RIM);
    // Without the audio service nothing is toggled, and _save and refresh both cope with that.
    inv_btn->pressed.connect(*this, [this] {
        if (GameAudio* a = _audio()) a->invert_y = !a->invert_y;
        _save();
        refresh();
    });
    feel_btn = _plain(*look_row, "", Hud::RIM);
    feel_btn->pressed.connect(*this, [this] {
        if (GameAudio* a = _audio()) a->look_smooth = !a->look_smooth;
        _save();
        refresh();
    });
    follow_btn = _plain(*middle, "", Hud::RIM);
    follow_btn->pressed.connect(*this, [this] {
        if (GameAudio* a = _audio()) a->cam_follow = !a->cam_follow;
        _save();
        refresh();
    });

    // ---- Display ----
    _caption(*middle, engine::tr_noop("DISPLAY"));
    fps_toggle = _plain(*middle, "", Hud::RIM);
    fps_toggle->set_name("ShowFps");
    fps_toggle->pressed.connect(*this, [this] {
        if (GameAudio* a = _audio()) a->show_fps = !a->show_fps;
        _save();
        // The counter belongs to the HUD, which has to be told; the saved flag does not show or
        // hide it by itself.
        if (hud) hud->apply_fps_visibility();
        refresh();
    });
    vib_btn = _plain(*middle, "", Hud::RIM);
    vib_btn->set_name("Vibration");
    vib_btn->pressed.connect(*this, [this] {
        GameAudio* a = _audio();
        if (!a) return;
        a->vibration = settings_rules::next_vibration(a->vibration);
        if (Haptics* h = service<Haptics>(this)) {
            // The new strength is set before the sample pulse, so the player feels the level just
            // chosen. Off gives no pulse.
            h->strength = a->vibration;
            if (a->vibration > 0) h->pulse("hit");
        }
        _save();
        refresh();
    });
    lang_btn = _plain(*middle, "", Hud::RIM);
    lang_btn->set_name("Language");
    lang_btn->pressed.connect(*this, [this] {
        GameAudio* a = _audio();
        if (!a) return;
        // Steps to the next language and applies it before refresh, because refresh builds its
        // captions with the translations active at that moment.
        a->language = settings_rules::next_language(a->language, a->languages());
        a->apply_language();
        _save();
        refresh();
    });
    margin_slider = _slider(*middle, "", audio ? audio->hud_margin / 40.0 : 0.0, &margin_label, [this](double v) {
        if (GameAudio* a = _audio()) a->hud_margin = settings_rules::hud_margin_at(v);
        // Lets the HUD show the new margin while the slider is still moving.
        if (hud) hud->preview_margin();
        refresh();
    }, true);
    margin_slider->set_name("HudMargin");
    text_slider = _slider(*middle, "", audio ? (audio->text_scale - 0.9) / 0.4 : 0.25, &text_label, [this](double v) {
        GameAudio* a = _audio();
        const double scale = settings_rules::text_scale_at(v);
        // Resizing text walks the whole scene tree, so it is skipped when the snapped scale is the
        // one already in use, as when the slider goes from 0.25 to 0.3. The comparison has a
        // tolerance because the values are floating point.
        if (std::fabs(scale - UiText::scale) < 0.001) return;
        if (a) a->text_scale = scale;
        // The global scale must be set before reapply runs, and reapply starts from the root so
        // that text outside this panel changes too.
        UiText::scale = scale;
        if (engine::SceneTree* tree = get_tree()) UiText::reapply(tree->get_root());
        refresh();
    }, true);
    text_slider->set_name("TextSize");

    // ---- Play Games ----
    _caption(*right, engine::tr_noop("GOOGLE PLAY GAMES"));
    auto* pg_row = row_in(*right, 8);
    leaderboards_btn = _plain(*pg_row, engine::tr_noop("Leaderboards"), Hud::AMBER);
    leaderboards_btn->pressed.connect(*this, [this] {
        if (PlayGames* pg = service<PlayGames>(this)) pg->show_leaderboards();
    });
    achievements_btn = _plain(*pg_row, engine::tr_noop("Achievements"), Hud::AMBER);
    achievements_btn->pressed.connect(*this, [this] {
        if (PlayGames* pg = service<PlayGames>(this)) pg->show_achievements();
    });
    pg_btn = _plain(*right, "", Hud::RIM);
    pg_btn->pressed.connect(*this, [this] {
        PlayGames* pg = service<PlayGames>(this);
        // The button doubles as a status line: it signs in only when the service is there and
        // nobody is signed in, and otherwise a press does nothing.
        if (pg && pg->native && !pg->signed_in) pg->sign_in();
    });

    // ---- Ads ----
    _caption(*right, engine::tr_noop("ADS"));
    privacy_btn = _plain(*right, engine::tr_noop("Ad privacy choices"), Hud::RIM);
    privacy_btn->pressed.connect(*this, [this] {
        if (Ads* ads = service<Ads>(this)) ads->show_privacy_options();
    });
    policy_btn = _plain(*right, engine::tr_noop("Privacy policy"), Hud::RIM);
    // Decided once here; refresh does not touch this button, unlike the other service buttons.
    policy_btn->set_visible(PRIVACY_URL[0] != '\0');
    policy_btn->pressed.connect(*this, [] {
        if (engine::App* app = engine::App::current(); app && PRIVACY_URL[0] != '\0') app->open_url(PRIVACY_URL);
    });
#ifndef NDEBUG
    // Shown while the analytics service is there (refresh); the service closes the game.
    crash_btn = _plain(*right, engine::tr_noop("Test crash report (closes the game)"), Hud::RIM);
    crash_btn->set_name("TestCrash");
    // This block is left out when NDEBUG is defined, which is why refresh tests crash_btn before
    // using it.
    crash_btn->pressed.connect(*this, [this] {
        if (Telemetry* t = service<Telemetry>(this)) t->test_crash();
    });
#endif
    {
        auto note = Hud::_label(12, engine::color_with_alpha(INKC, 0.55f));
        note->set_text(engine::tr_noop("Ads only play when you ask for a bonus."));
        note->set_autowrap(true);
        note->custom_minimum_size = {340, 0};
        right->add_child(std::move(note));
    }
#ifndef NDEBUG
    {
        auto st = Hud::_label(12, Hud::AMBER);
        st->set_autowrap(true);
        st->custom_minimum_size = {340, 0};
        // update writes this text itself on each visible frame, so the label must not try to
        // translate it again.
        st->set_auto_translate(false);
        ad_status = right->add_child(std::move(st));
    }
#endif

    // ---- Progress (in a run only) ----
    if (in_game) {
        // The menu's panel has none of the controls in this block, so their pointers stay null
        // there and code that uses them has to check.
        _caption(*right, engine::tr_noop("PROGRESS"));
        auto* prow = row_in(*right, 8);
        survivors_btn = _plain(*prow, engine::tr_noop("Survivors"), Hud::AMBER);
        survivors_btn->set_name("Survivors");
        survivors_btn->add_theme_color_override("font_color", Hud::AMBER);
        // The order matters: hide clears _paused_it through _pause_with_me, so the flag is handed
        // over first, while it still tells whether this panel holds the pause.
        survivors_btn->pressed.connect(*this, [this] {
            // The survivors screen keeps the game paused until it closes.
            if (hud && hud->meta_ui) hud->meta_ui->open_survivors(false, _paused_it);
            hide();
        });
        _plain(*prow, engine::tr_noop("Landmarks"), Hud::AMBER)->pressed.connect(*this, [this] {
            hide();
            if (hud && hud->landmarks_panel) hud->landmarks_panel->open();
        });
        menu_btn = _plain(*prow, engine::tr_noop("Main menu"), Hud::RIM);
        menu_btn->set_name("MainMenu");
        // Hiding first releases the pause before the run is left for the menu.
        menu_btn->pressed.connect(*this, [this] {
            hide();
            if (main) main->to_menu();
        });
        photo_btn = _plain(*right, engine::tr_noop("Photo mode (hide the HUD)"), Hud::RIM);
        photo_btn->set_name("PhotoMode");
        photo_btn->pressed.connect(*this, [this] {
            // The panel closes before the HUD is hidden, so its pause ends and the game runs on in
            // photo mode.
            hide();
            if (hud) hud->set_photo(true);
        });
        _plain(*right, engine::tr_noop("Replay first-run tips"), Hud::RIM)->pressed.connect(*this, [this] {
            hide();
            if (hud && hud->guide) hud->guide->restart();
            if (hud) hud->toast(engine::tr("Tips are back on"));
        });
        auto note = Hud::_label(12, engine::color_with_alpha(INKC, 0.55f));
        // refresh fills this note with text that is already translated and formatted, so the label
        // leaves it as it is.
        note->set_auto_translate(false);
        note->set_autowrap(true);
        note->custom_minimum_size = {340, 0};
        _save_note = right->add_child(std::move(note));
    }
}

// Safe to call at any time after _build and a no-op before it. It reads the services afresh and
// changes no setting. The visibility handler does not call it, so code that changes a value
// elsewhere must call it for an open panel to follow.
void SettingsPanel::refresh() {
    if (!_built) return;
    if (_save_note) {
        const std::string version = engine::OS::app_version();
        // A version of "?" is replaced by nothing, so the player does not see a question mark.
        _save_note->set_text(engine::tr_format("Your run is saved at every dawn: CONTINUE picks it up from there.\nVersion %s",
                                               {version == "?" ? std::string() : version}));
    }
    const GameAudio* a = _audio();
    const int cur = Quality::current;
    for (auto& [b, p] : quality_opts) {
        const bool on = p == cur;
        const Color fill = on ? Hud::AMBER : DARK_FILL;
        const Color rim = on ? engine::color_darkened(Hud::AMBER, 0.3f) : Hud::RIM;
        // The chosen preset gets an amber fill and a thicker rim. The same style serves all four
        // button states, so pressing a button does not change its look until refresh runs again.
        auto s = Hud::_style(fill, 22, rim, on ? 2.0f : 1.0f);
        for (const char* k : {"normal", "hover", "focus", "pressed"}) b->add_theme_stylebox_override(k, s);
        for (const char* k : {"font_color", "font_hover_color", "font_pressed_color"})
            b->add_theme_color_override(k, on ? Hud::INK : INKC);
    }
    const int cap = a ? a->frame_cap : 60;
    cap_btn->set_text(engine::tr_format("Frame rate:  %s", {engine::tr(cap == 30 ? engine::tr_noop("steady 30") : "60")}));
    res_btn->set_text(engine::tr_format("Auto resolution:  %s", {engine::tr(on_off(a ? a->auto_res : true))}));
    std::string safe = engine::tr_format("Safe graphics (fewer effects, for crashes):  %s", {engine::tr(on_off(GpuGuard::safe_enabled()))});
    // The stored choice and the mode this session runs in differ only between a press of the
    // button and the next start.
    if (GpuGuard::safe_enabled() != GpuGuard::compat) safe += "  \u00b7  " + engine::tr("after restart");
    safe_btn->set_text(safe);
    const double look = a ? a->look_speed : 1.0;
    look_label->set_text(engine::tr_format("Look  %.1f×", {look}));
    inv_btn->set_text(engine::tr_format("Invert up/down:  %s", {engine::tr(on_off(a && a->invert_y))}));
    feel_btn->set_text(engine::tr_format("Look feel:  %s", {engine::tr(a && !a->look_smooth ? engine::tr_noop("Direct") : engine::tr_noop("Smooth"))}));
    follow_btn->set_text(engine::tr_format("Camera follows you:  %s", {engine::tr(on_off(a && a->cam_follow))}));
    fps_toggle->set_text(engine::tr_format("Show FPS counter:  %s", {engine::tr(on_off(a && a->show_fps))}));
    static constexpr const char* VIB[3] = {engine::tr_noop("Off"), engine::tr_noop("Light"), engine::tr_noop("Full")};
    // The names are indexed by level, 0 for off to 2 for full. The clamp keeps an out-of-range
    // saved level from reading past the array.
    vib_btn->set_text(engine::tr_format("Vibration:  %s", {engine::tr(VIB[std::clamp(a ? a->vibration : 2, 0, 2)])}));
    const std::vector<std::string> langs = a ? a->languages() : std::vector<std::string>{"en"};
    // With a single language there is nothing to switch to, so the button is hidden.
    lang_btn->set_visible(langs.size() > 1);
    if (a) {
        std::string name;
        // An empty setting means the phone's own language. The other names are not passed through
        // translation here, so players can find their language whatever the current one is.
        if (a->language.empty()) {
            name = engine::tr("Phone");
        } else if (a->language == "en") {
            name = "English";
        } else if (a->language == "id") {
            name = "Bahasa Indonesia";
        } else {
            name = engine::TranslationServer::get_locale_name(a->language);
        }
        lang_btn->set_text(engine::tr_format("Language:  %s", {name}));
    }
    const int margin = a ? a->hud_margin : 0;
    margin_label->set_text(engine::tr_format("HUD margin  %d", {int64_t(margin)}));
    // Rounded rather than cut off, so a product that falls just under 115 still reads 115%.
    text_label->set_text(engine::tr_format("Text size  %d%%", {int64_t(std::lround((a ? a->text_scale : 1.0) * 100.0))}));
    // Every slider shows the current value, moved without its change routine.
    if (a) {
        // With the signal, these lines would run the handlers, which save or call refresh again
        // from inside refresh.
        music_slider->set_value_no_signal(a->music_vol);
        sfx_slider->set_value_no_signal(a->sfx_vol);
        look_slider->set_value_no_signal((a->look_speed - 0.4) / 1.6);
        margin_slider->set_value_no_signal(a->hud_margin / 40.0);
        text_slider->set_value_no_signal((a->text_scale - 0.9) / 0.4);
    }
    const PlayGames* pg = service<PlayGames>(this);
    std::string pg_text;
    // The cases go from the most basic obstacle to the normal state. A failed cloud save is tested
    // before last_saved, so an older save time cannot hide the failure.
    if (!pg || !pg->native) {
        pg_text = engine::tr("Play Games isn't available on this device");
    } else if (!pg->signed_in) {
        pg_text = engine::tr("Sign in to Play Games for cloud save");
    } else if (pg->cloud_status == "error") {
        pg_text = engine::tr("Signed in  \u00b7  cloud save failed, retrying");
    } else if (!pg->last_saved.empty()) {
        pg_text = engine::tr_format("Signed in  \u00b7  cloud saved at %s", {pg->last_saved});
    } else {
        pg_text = engine::tr("Signed in  \u00b7  cloud save on");
    }
    pg_btn->set_text(pg_text);
    const bool service_there = pg && pg->native;
    leaderboards_btn->set_visible(service_there);
    achievements_btn->set_visible(service_there);
    const Ads* ads = service<Ads>(this);
    // Shown only when the ads service reports that privacy choices must be offered.
    privacy_btn->set_visible(ads && ads->privacy_options_required);
    if (crash_btn) {
        const Telemetry* t = service<Telemetry>(this);
        crash_btn->set_visible(t && t->available());
    }
}

void SettingsPanel::update(double /*dt*/) {
    if (!is_visible()) return;
    // The formatted captions are plain finished strings and do not follow a language change by
    // themselves, so they are rebuilt when one is noticed.
    if (_language.changed()) refresh();
    if (ad_status) {
        const Ads* ads = service<Ads>(this);
        ad_status->set_text(ads ? ads->status_text() : engine::tr("Ads: none"));
    }
    // Repeated on each visible frame, because new captions, another text size or a resized parent
    // can change the panel's size or its centre.
    _place();
}

void SettingsPanel::_place() {
    if (!is_visible()) return;
    // The scroll area must take the body's size before the panel's own minimum is read, or the
    // panel would be measured with the old content.
    if (scroll && body) scroll->custom_minimum_size = body->get_combined_minimum_size();
    const engine::Vector2 s = get_combined_minimum_size();
    set_size(s);
    const engine::Control* parent = _parent_control();
    const engine::Vector2 area = parent ? parent->get_size() : engine::Vector2(0.0f);
    // Rounded down to whole units to keep edges and text sharp: a panel of 1236 x 560 in an area
    // of 1500 x 681 goes to (132, 60). Without a parent control the area counts as zero.
    set_position({std::floor((area.x - s.x) / 2.0f), std::floor((area.y - s.y) / 2.0f)});
}

}  // namespace game
