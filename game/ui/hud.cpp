#include "game/ui/hud.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/format.h"
#include "engine/core/os.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/translation.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/build_mode.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/perf_governor.h"
#include "game/services/platform.h"
#include "game/services/quality.h"
#include "game/services/service_lookup.h"
#include "game/threats/landmarks.h"
#include "game/threats/threats.h"
#include "game/ui/bag_view.h"
#include "game/ui/craft_wheel.h"
#include "game/ui/feat_toast.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/main_menu.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/landmarks_panel.h"
#include "game/ui/map_view.h"
#include "game/ui/meta_ui.h"
#include "game/ui/plan_card.h"
#include "game/ui/settings_panel.h"
#include "game/ui/stash_view.h"
#include "game/ui/ui_icons.h"
#include "game/ui/ui_text.h"

namespace game {

namespace {

using engine::Color;
using engine::Vector2;

// Anchors a control to a point of its parent (fractions ax, ay) with its top-left at (x, y) from
// there and the given size.
template <class T>
T* place(T* c, float ax, float ay, float x, float y, float w, float h) {
    c->anchor[0] = c->anchor[2] = ax;
    c->anchor[1] = c->anchor[3] = ay;
    c->offset[0] = x;
    c->offset[1] = y;
    c->offset[2] = x + w;
    c->offset[3] = y + h;
    return c;
}

template <class T>
T* full(T* c) {
    c->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    c->mouse_filter = engine::MouseFilter::Ignore;
    return c;
}

void set_alpha(engine::Control* c, double a) {
    if (c) c->modulate.a = static_cast<float>(std::clamp(a, 0.0, 1.0));
}

// Runs while the game is paused. The boon pick, the map and the in-run settings pause the game as
// they open, which stops the HUD's own update before its plan-card step could hide the card, so the
// card would stay drawn under them; this hides it at once (showing it again is left to the HUD's
// update, once the game runs).
class PlanCardGate : public engine::Node {
public:
    Hud* hud = nullptr;
    PlanCardGate() {
        set_name("PlanCardGate");
        set_process_mode(engine::ProcessMode::Always);
    }
    const char* get_class() const override { return "PlanCardGate"; }
    void _process(double) override {
        if (hud) hud->_hide_covered_plan_card();
    }
};

float approach(float v, float target, float step) {
    return v < target ? std::min(target, v + step) : std::max(target, v - step);
}

std::shared_ptr<engine::Texture> radial_picture(int w, int h, float reach, Color inner, float inner_at, Color mid,
                                                float mid_at, Color edge) {
    engine::Image img(w, h, engine::ImageFormat::RGBA8);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - w * 0.5f) / (w * 0.5f * reach);
            const float dy = (static_cast<float>(y) + 0.5f - h * 0.5f) / (h * 0.5f * reach);
            const float r = std::sqrt(dx * dx + dy * dy);
            Color c;
            if (r <= inner_at) {
                c = inner;
            } else if (r <= mid_at) {
                c = inner.lerp(mid, (r - inner_at) / std::max(mid_at - inner_at, 1e-4f));
            } else {
                c = mid.lerp(edge, std::min(1.0f, (r - mid_at) / std::max(1.0f - mid_at, 1e-4f)));
            }
            img.set_pixel(x, y, c);
        }
    }
    return engine::Texture::from_image(std::move(img));
}

// The air overlay: the view blurs and darkens toward the edges, pulsing with the heartbeat.
constexpr const char* AIR_BLUR = R"(
uniform float strength;
uniform float beat;
void main() {
    vec2 uv = gl_FragCoord.xy / u_screen;
    vec2 d = uv - vec2(0.5);
    float edge = smoothstep(0.15, 0.75, length(d));
    float k = strength * (0.55 + 0.45 * beat);
    float r = (1.5 + 5.0 * k) * edge / u_screen.y;
    vec4 c = texture(u_screen_texture, uv) * 0.36;
    c += texture(u_screen_texture, uv + vec2(r, 0.0)) * 0.16;
    c += texture(u_screen_texture, uv - vec2(r, 0.0)) * 0.16;
    c += texture(u_screen_texture, uv + vec2(0.0, r)) * 0.16;
    c += texture(u_screen_texture, uv - vec2(0.0, r)) * 0.16;
    vec3 tint = mix(c.rgb, vec3(0.02, 0.05, 0.07), edge * k * 0.65);
    frag = vec4(tint, clamp(k * 1.2, 0.0, 1.0) * v_color.a);
}
)";

}  // namespace

Hud::Hud() : engine::CanvasLayer(LAYER) { set_name("Hud"); }
Hud::~Hud() = default;

// ---------------------------------------------------------------------------------------------
// Style routines

std::shared_ptr<engine::StyleBoxFlat> Hud::_style(Color fill, float radius, Color rim, float rim_width) {
    auto s = std::make_shared<engine::StyleBoxFlat>();
    s->bg_color = fill;
    s->set_corner_radius_all(radius);
    s->border_color = rim;
    s->set_border_width_all(rim_width);
    s->shadow_color = Color(0, 0, 0, 0.3f);
    s->shadow_size = 3;
    s->anti_aliased = true;
    return s;
}

std::unique_ptr<engine::Label> Hud::_label(int size, Color colour) {
    auto l = std::make_unique<engine::Label>();
    l->add_theme_font_size_override("font_size", size);
    l->add_theme_color_override("font_color", colour);
    l->add_theme_color_override("font_shadow_color", Color(0, 0, 0, 0.6f));
    l->add_theme_constant_override("shadow_offset_x", 1);
    l->add_theme_constant_override("shadow_offset_y", 1);
    return l;
}

std::unique_ptr<engine::Button> Hud::_round_button(std::string_view text, float size, Color fill, int font_size) {
    auto b = std::make_unique<engine::Button>(std::string(text));
    b->custom_minimum_size = {size, size};
    b->set_size({size, size});
    b->add_theme_font_size_override("font_size", font_size);
    const bool light = engine::color_luminance(fill) > 0.45f;
    const Color text_col = light ? INK : LIGHT_TEXT;
    const Color rim = light ? engine::color_with_alpha(engine::color_darkened(fill, 0.35f), 0.9f) : RIM;
    for (const char* k : {"font_color", "font_pressed_color", "font_hover_color"}) b->add_theme_color_override(k, text_col);
    const float radius = std::floor(size / 2.0f);
    auto normal = _style(fill, radius, rim, 2.0f);
    b->add_theme_stylebox_override("normal", normal);
    b->add_theme_stylebox_override("hover", normal);
    b->add_theme_stylebox_override("focus", normal);
    b->add_theme_stylebox_override("pressed", _style(engine::color_lightened(fill, 0.15f), radius, rim, 2.0f));
    return b;
}

void Hud::_symbols(engine::Control& c) {
    if (auto f = FontFallbacks::symbol_font()) c.add_theme_font_override("font", f);
}

std::shared_ptr<engine::Font> Hud::font() const {
    if (day_label) {
        if (auto f = day_label->get_theme_font()) return f;
    }
    return engine::Theme::get_default_font();
}

void Hud::_shadow_text(engine::Control& canvas, Vector2 pos, std::string_view text, int size, Color colour,
                       engine::HAlign align, float width) const {
    const std::shared_ptr<engine::Font> f = font();
    if (!f) return;
    const std::string shown = engine::tr(text);
    const int px = UiText::px(size);
    canvas.draw_string(*f, pos + Vector2(1, 1), shown, px, Color(0, 0, 0, 0.55f * colour.a), align, width);
    canvas.draw_string(*f, pos, shown, px, colour, align, width);
}

// ---------------------------------------------------------------------------------------------
// Links

BodyReading Hud::body() const {
    if (HudPlayer* p = hud_player_of(player)) return p->hud_reading();
    return {};
}

double Hud::look_speed() const {
    const GameAudio* a = service<GameAudio>(this);
    return a ? std::clamp(a->look_speed, 0.4, 2.0) : 1.0;
}

bool Hud::invert_y() const {
    const GameAudio* a = service<GameAudio>(this);
    return a && a->invert_y;
}

// ---------------------------------------------------------------------------------------------
// Building

void Hud::_ready() {
    // The settings service sizes every text widget as it joins; without it the HUD does.
    if (get_tree() && !service<GameAudio>(this)) UiText::watch(*get_tree());
    _build_widgets();
    _connect_survival();
    banner(engine::tr("DAY 1"), engine::tr_format("Survive %d days on the rooftops", {int64_t(DayCycle::DAYS)}));
    on_quality_changed();
    apply_fps_visibility();
}

void Hud::_connect_survival() {
    if (_survival_changed.connected() || !main || !main->survival) return;
    _survival_changed = main->survival->changed.connect(*this, [this] { _refresh_panels(); });
    _survival_hit = main->survival->hit.connect(*this, [this](double amount, const std::string&) { _on_hit(amount); });
}

void Hud::_build_widgets() {
    if (engine::OS::env_nonempty("GAUGE")) gauge_style = static_cast<int>(engine::parse_int_prefix(engine::OS::get_env("GAUGE")));
    if (engine::OS::env_nonempty("STATUSPOS"))
        status_style = static_cast<int>(engine::parse_int_prefix(engine::OS::get_env("STATUSPOS")));
    _statusdemo = engine::OS::get_env("STATUSDEMO");

    _theme = std::make_shared<engine::Theme>();
    if (auto body_font = FontFallbacks::load_font(FontFallbacks::BODY_FONT)) _theme->default_font = body_font;

    // 1. Root.
    root = add_child(std::make_unique<engine::Control>());
    root->set_name("Root");
    full(root);
    root->theme = _theme;
    apply_safe_area();

    // 2. Stick and FPS line.
    stick_draw = full(root->add_child(std::make_unique<HudCanvas>()));
    stick_draw->set_name("Stick");
    stick_draw->paint = [this](engine::Control& c) { _draw_stick(c); };
    fps_label = root->add_child(_label(15, LIGHT_TEXT));
    fps_label->set_name("FpsLabel");
    place(fps_label, 0, 0, 24, 18, 900, 40);

    // 3. Gear, MAP, waypoint.
    auto icon_button = [this](const char* name, float y) {
        auto* b = root->add_child(std::make_unique<engine::Button>());
        b->set_name(name);
        place(b, 1, 0, -70, y, 52, 52);
        b->custom_minimum_size = {52, 52};
        auto s = _style(GLASS, 26);
        for (const char* k : {"normal", "hover", "pressed", "focus"}) b->add_theme_stylebox_override(k, s);
        return b;
    };
    gear_btn = icon_button("GearButton", 16);
    gear_btn->set_process_mode(engine::ProcessMode::Always);
    gear_btn->draw.connect(*gear_btn, [this] {
        UiIcons::draw(*gear_btn, "gear", gear_btn->get_size() * 0.5f, 0.95f, engine::color_with_alpha(LIGHT_TEXT, 0.9f), 2.2f);
    });
    gear_btn->pressed.connect(*this, [this] {
        const bool was_hidden = settings_panel && !settings_panel->is_visible();
        close_panels();
        if (!settings_panel) return;
        if (was_hidden) release_sticks();
        settings_panel->set_visible(was_hidden);
        if (was_hidden) {
            settings_panel->refresh();
            settings_panel->move_to_front();
        }
    });
    map_btn = icon_button("MapButton", 80);
    map_btn->draw.connect(*map_btn, [this] {
        const Color ink = main && main->map_on ? AMBER : engine::color_with_alpha(LIGHT_TEXT, 0.9f);
        UiIcons::draw(*map_btn, "map", map_btn->get_size() * 0.5f, 0.85f, ink, 2.2f);
    });
    map_btn->set_process_mode(engine::ProcessMode::Always);
    map_btn->pressed.connect(*this, [this] {
        if (main) toggle_map(*main);
    });
    waypoint_draw = full(root->add_child(std::make_unique<HudCanvas>()));
    waypoint_draw->set_name("Waypoint");
    waypoint_draw->paint = [this](engine::Control& c) { _draw_waypoint(c); };
    {
        auto sp = std::make_unique<SettingsPanel>();
        sp->hud = this;
        sp->main = main;
        sp->in_game = true;
        settings_panel = root->add_child(std::move(sp));
    }
    {
        auto lp = std::make_unique<LandmarksPanel>();
        lp->hud = this;
        lp->main = main;
        landmarks_panel = root->add_child(std::move(lp));
    }

    // 5. Hint, stamina and breath, state line, action button.
    hint = root->add_child(_label(15, LIGHT_TEXT));
    hint->set_name("Hint");
    hint->set_text(std::string(hud::controls_hint(Platform::get().has_touch_screen())));
    hint->set_autowrap(true);
    hint->horizontal_alignment = engine::HAlign::Center;
    hint->anchor[0] = 0;
    hint->anchor[2] = 1;
    hint->anchor[1] = hint->anchor[3] = 1;
    hint->offset[0] = 250;
    hint->offset[2] = -340;
    hint->offset[1] = hint->offset[3] = -18;
    hint->grow_vertical = engine::GrowDirection::Begin;
    body_draw = full(root->add_child(std::make_unique<HudCanvas>()));
    body_draw->set_name("Body");
    body_draw->paint = [this](engine::Control& c) { _draw_body(c); };
    state_label = root->add_child(_label(16, LIGHT_TEXT));
    state_label->set_name("StateLine");
    state_label->horizontal_alignment = engine::HAlign::Center;
    place(state_label, 0.5f, 0, -120, 74, 240, 24);
    set_alpha(state_label, 0);

    action_btn = root->add_child(std::make_unique<engine::Button>());
    action_btn->set_name("ActionButton");
    action_btn->set_meta("silent", true);
    place(action_btn, 1, 1, -190, -190, 132, 132);
    action_btn->custom_minimum_size = {132, 132};
    action_btn->add_theme_font_size_override("font_size", 19);
    action_btn->add_theme_color_override("font_color", Color(0.93f, 0.9f, 0.84f, 1));
    action_btn->add_theme_color_override("font_hover_color", Color(0.93f, 0.9f, 0.84f, 1));
    action_btn->add_theme_color_override("font_pressed_color", Color(1.0f, 0.95f, 0.86f, 1));
    {
        auto normal = _style(GLASS, 66, engine::color_with_alpha(AMBER, 0.85f), 3);
        for (const char* k : {"normal", "hover", "focus"}) action_btn->add_theme_stylebox_override(k, normal);
        action_btn->add_theme_stylebox_override(
            "pressed", _style(engine::color_with_alpha(engine::color_lightened(GLASS, 0.12f), 0.9f), 66,
                              engine::color_with_alpha(engine::color_lightened(AMBER, 0.2f), 0.95f), 3));
    }
    action_btn->hide();
    action_btn->pressed.connect(*this, [this] {
        if (HudPlayer* p = hud_player_of(player)) p->do_context();
    });

    // 6. Run-over title.
    run_over_backdrop = full(root->add_child(std::make_unique<engine::ColorRect>(Color(0.03f, 0.07f, 0.08f, 0))));
    run_over_backdrop->set_name("RunOverBackdrop");
    drown_label = root->add_child(_label(44, WHITE_TEXT));
    drown_label->set_name("DrownLabel");
    drown_label->set_text(engine::tr_noop("YOU DROWNED"));
    drown_label->horizontal_alignment = engine::HAlign::Center;
    drown_label->vertical_alignment = engine::VAlign::Bottom;
    place(drown_label, 0.5f, 0.5f, -300, -130, 600, 100);
    set_alpha(drown_label, 0);
    drown_sub = root->add_child(_label(20, Color(0.85f, 0.87f, 0.88f, 1)));
    drown_sub->set_name("DrownSub");
    drown_sub->horizontal_alignment = engine::HAlign::Center;
    drown_sub->set_autowrap(true);
    place(drown_sub, 0.5f, 0.5f, -300, 34, 600, 30);
    set_alpha(drown_sub, 0);

    // 7. Banner.
    banner_title = root->add_child(_label(40, WHITE_TEXT));
    banner_title->set_name("BannerTitle");
    banner_title->set_autowrap(true);
    banner_title->horizontal_alignment = engine::HAlign::Center;
    set_alpha(banner_title, 0);
    banner_sub = root->add_child(_label(19, AMBER));
    banner_sub->set_name("BannerSub");

    banner_sub->set_autowrap(true);
    banner_sub->horizontal_alignment = engine::HAlign::Center;
    set_alpha(banner_sub, 0);

    // 8. Day and phase lines, gauge.
    day_label = root->add_child(_label(26, WHITE_TEXT));
    day_label->set_name("DayLabel");
    place(day_label, 0, 0, 24, 64, 420, 34);
    phase_label = root->add_child(_label(15, AMBER));
    phase_label->set_name("PhaseLabel");
    // The lines that stand on the sky with no panel behind them are outlined in dark ink, so they
    // read over a pale overcast sky as well as a night one.
    for (engine::Label* l : {banner_title, banner_sub, day_label, phase_label, state_label}) {
        l->add_theme_color_override("font_outline_color", Color(0.02f, 0.06f, 0.07f, 0.7f));
        l->add_theme_constant_override("outline_size", 2);
    }
    place(phase_label, 0, 0, 24, 98, 520, 22);
    gauge_draw = full(root->add_child(std::make_unique<HudCanvas>()));
    gauge_draw->set_name("Gauge");
    gauge_draw->paint = [this](engine::Control& c) { _draw_gauge(c); };

    // 9. Toast.
    toast_label = root->add_child(_label(22, AMBER));
    toast_label->set_name("Toast");
    toast_label->horizontal_alignment = engine::HAlign::Center;
    toast_label->set_autowrap(true);
    place(toast_label, 0.5f, 0.5f, -250, 60, 500, 30);
    set_alpha(toast_label, 0);

    // 10. Rings, status line, buttons, build label, panels.
    rings_draw = full(root->add_child(std::make_unique<HudCanvas>()));
    rings_draw->set_name("Rings");
    rings_draw->paint = [this](engine::Control& c) { _draw_rings(c); };
    status_label = root->add_child(_label(15, AMBER));
    status_label->set_name("StatusLine");
    if (status_style == 0) {
        status_label->horizontal_alignment = engine::HAlign::Right;
        place(status_label, 1, 0, -424, 78, 400, 22);
    } else {
        status_label->horizontal_alignment = engine::HAlign::Center;
        auto box = _style(Color(0.04f, 0.1f, 0.11f, 0.82f), 13, engine::color_with_alpha(AMBER, 0.45f), 1);
        box->set_content_margin(engine::Side::Left, 12);
        box->set_content_margin(engine::Side::Right, 12);
        box->set_content_margin(engine::Side::Top, 3);
        box->set_content_margin(engine::Side::Bottom, 4);
        status_label->add_theme_stylebox_override("normal", box);
        status_label->hide();
    }

    auto alt = _round_button("", 100, GLASS, 16);
    alt_btn = root->add_child(std::move(alt));
    alt_btn->set_name("SecondaryButton");
    alt_btn->set_meta("silent", true);
    {
        const float radius = 50;
        auto normal = _style(GLASS, radius, engine::color_with_alpha(AQUA, 0.85f), 3);
        for (const char* k : {"normal", "hover", "focus"}) alt_btn->add_theme_stylebox_override(k, normal);
        alt_btn->add_theme_stylebox_override(
            "pressed", _style(engine::color_lightened(GLASS, 0.15f), radius, engine::color_with_alpha(AQUA, 0.85f), 3));
    }
    place(alt_btn, 1, 1, -330, -140, 100, 100);
    alt_btn->hide();
    alt_btn->pressed.connect(*this, [this] {
        if (HudPlayer* p = hud_player_of(player)) p->do_alt();
    });
    rotate_btn = root->add_child(_round_button(engine::tr_noop("ROTATE"), 84, GLASS, 15));
    rotate_btn->set_name("RotateButton");
    rotate_btn->pressed.connect(*this, [this] {
        if (main && main->build && main->build->active) main->build->rotate_step();
    });
    place(rotate_btn, 1, 1, -300, -262, 84, 84);
    rotate_btn->hide();
    bag_btn = root->add_child(_round_button(engine::tr_noop("BAG"), 84, GLASS, 17));
    bag_btn->set_name("BagButton");
    place(bag_btn, 1, 0, -112, 196, 84, 84);
    bag_btn->pressed.connect(*this, [this] { _toggle(bag_panel); });
    craft_btn = root->add_child(_round_button(engine::tr_noop("CRAFT"), 84, GLASS, 17));
    craft_btn->set_name("CraftButton");
    place(craft_btn, 1, 0, -112, 296, 84, 84);
    craft_btn->pressed.connect(*this, [this] { _toggle(craft_panel); });
    build_draw = full(root->add_child(std::make_unique<HudCanvas>()));
    build_draw->set_name("BuildLabel");
    build_draw->paint = [this](engine::Control& c) { _draw_build_label(c); };
    auto holder = [this](const char* name) {
        auto* h = root->add_child(std::make_unique<engine::Control>());
        h->set_name(name);
        h->set_anchors_and_offsets_preset(engine::LayoutPreset::Center);
        h->mouse_filter = engine::MouseFilter::Ignore;
        h->hide();
        return h;
    };
    bag_panel = holder("BagPanel");
    craft_panel = holder("CraftPanel");
    {
        auto bv = std::make_unique<BagView>();
        bv->hud = this;
        bv->main = main;
        bag_view = bag_panel->add_child(std::move(bv));
        auto cw = std::make_unique<CraftWheel>();
        cw->hud = this;
        cw->main = main;
        craft_wheel = craft_panel->add_child(std::move(cw));
    }

    // 10. The map, over everything but the pills (it moves to the front as it opens).
    {
        auto mv = std::make_unique<MapView>();
        mv->hud = this;
        mv->main = main;
        map_view = root->add_child(std::move(mv));
    }

    // 10b. The plan card, under the map.
    _build_plan_card();

    // 11. Achievement pills.
    feat_pill = root->add_child(std::make_unique<FeatToast>());
    feat_pill->hud = this;

    // 12. Overlays, back to front at the back of the root.
    _air_shader = std::make_shared<engine::CanvasShader>();
    _air_shader->name = "air_blur";
    _air_shader->fragment = AIR_BLUR;
    _air_shader->params = {{"strength", 0.0f}, {"beat", 0.0f}};
    air_rect = full(root->add_child(std::make_unique<engine::ShaderRect>()));
    air_rect->set_name("AirBlur");
    air_rect->shader = _air_shader;
    air_rect->hide();
    vignette = full(root->add_child(std::make_unique<engine::TextureRect>()));
    vignette->set_name("Vignette");
    vignette->texture = radial_picture(256, 256, 1.05f * std::numbers::sqrt2_v<float>, Color(0.01f, 0.03f, 0.035f, 0), 0.55f,
                                       Color(0.01f, 0.03f, 0.035f, 0.0f), 0.56f, Color(0.01f, 0.03f, 0.035f, 0.42f));
    hurt_rect = full(root->add_child(std::make_unique<engine::TextureRect>()));
    hurt_rect->set_name("HurtOverlay");
    hurt_rect->texture = radial_picture(256, 128, 1.08f, Color(0.55f, 0.02f, 0.02f, 0), 0.0f, Color(0.55f, 0.02f, 0.02f, 0.18f),
                                        0.55f, Color(0.5f, 0, 0, 0.95f));
    set_alpha(hurt_rect, 0);
    root->move_child(hurt_rect, 0);
    root->move_child(vignette, 0);
    root->move_child(air_rect, 0);
    // The sleep tint covers every widget; transparent while awake.
    sleep_rect = full(root->add_child(std::make_unique<engine::ColorRect>(Color(0, 0, 0.02f, 0))));
    sleep_rect->set_name("SleepTint");
    {
        auto g = std::make_unique<FirstRunGuide>();
        g->main = main;
        g->hud = this;
        guide = root->add_child(std::move(g));
    }

    // 13. The meta screens beside the root: they ignore the inset and stay usable in the menu.
    auto meta = std::make_unique<MetaUI>();
    meta->hud = this;
    meta->main = main;
    meta->theme = _theme;  // the HUD's font
    meta_ui = add_child(std::move(meta));

    _push_stick();
}

// ---------------------------------------------------------------------------------------------
// Messages

void Hud::toast(const std::string& text) {
    last_toast = text;
    toast_t = 0.0;
    if (toast_label) {
        toast_label->set_text(text);
        set_alpha(toast_label, 0);
    }
}

void Hud::toast_next(const std::string& text) { next_toast = text; }

void Hud::banner(const std::string& title, const std::string& line) {
    last_banner = title;
    last_banner_line = line;
    banner_t = 0.0;
    if (banner_title) banner_title->set_text(title);
    if (banner_sub) banner_sub->set_text(line);
}

void Hud::feat_toast(const std::string& text, int points, bool on_escape) {
    if (Haptics* h = service<Haptics>(this)) h->pulse("achievement");
    if (feat_pill) feat_pill->push(text, points, on_escape);
}

void Hud::run_over(const std::string& title, const std::string& line) {
    release_sticks();
    banner_t = -1.0;
    set_alpha(banner_title, 0);
    set_alpha(banner_sub, 0);
    if (drown_label) drown_label->set_text(title);
    if (drown_sub) drown_sub->set_text(line);
    run_over_shown = true;
}

void Hud::clear_run_over() {
    run_over_shown = false;
    summary_on = false;
}

void Hud::boon_ready(bool open_now) {
    if (open_now) {
        release_sticks();
        if (meta_ui) {
            meta_ui->open_boon_pick();
        } else {
            toast(engine::tr("Night falls: a boon is waiting"));
        }
        return;
    }
    toast(engine::tr("Night falls: a boon is waiting"));
}

void Hud::close_boon_pick() {
    if (meta_ui) meta_ui->close_boon_pick();
}

void Hud::show_summary() {
    summary_on = true;
    close_panels();
    if (meta_ui) meta_ui->show_summary();
    if (GameAudio* a = service<GameAudio>(this)) a->play_music(main && main->last_summary.escaped ? "music_calm" : "music_menu", 0.8);
}

void Hud::hide_meta() {
    summary_on = false;
    if (meta_ui) meta_ui->hide_all();
}

// ---------------------------------------------------------------------------------------------
// Panels

void Hud::_toggle(engine::Control* panel) {
    if (!panel) return;
    const bool opening = !panel->is_visible();
    if (opening) release_sticks();
    close_panels();
    panel->set_visible(opening);
    if (opening) panel->move_to_front();
    if (GameAudio* a = service<GameAudio>(this)) a->play(opening ? "ui_open" : "ui_close", -6.0);
    _refresh_panels();
}

std::vector<engine::Control*> Hud::_panels() const {
    return {bag_panel, craft_panel, settings_panel, stash_panel, landmarks_panel};
}

void Hud::close_panels() {
    for (engine::Control* p : _panels()) {
        if (p) p->hide();
    }
}

bool Hud::any_panel_open() const {
    for (const engine::Control* p : _panels()) {
        if (p && p->is_visible()) return true;
    }
    return meta_ui && meta_ui->any_open();
}

void Hud::_refresh_panels() {
    const Vector2 vp = root ? root->get_size() : _last_viewport;
    if (bag_view && bag_panel && bag_panel->is_visible()) bag_view->fit(vp);
    if (craft_wheel && craft_panel && craft_panel->is_visible()) craft_wheel->queue_redraw();
}

void Hud::open_stash() {
    release_sticks();
    if (!stash_panel && root) {
        stash_panel = root->add_child(std::make_unique<engine::Control>());
        stash_panel->set_name("StashPanel");
        stash_panel->set_anchors_and_offsets_preset(engine::LayoutPreset::Center);
        stash_panel->mouse_filter = engine::MouseFilter::Ignore;
        auto sv = std::make_unique<StashView>();
        sv->hud = this;
        sv->main = main;
        stash_view = stash_panel->add_child(std::move(sv));
        if (main && main->survival) main->survival->changed.connect(*stash_panel, [this] { refresh_stash(); });
    }
    close_panels();
    if (stash_panel) stash_panel->show();
    refresh_stash();
}

void Hud::refresh_stash() {
    if (stash_view && stash_panel && stash_panel->is_visible()) stash_view->fit(root ? root->get_size() : _last_viewport);
}

void Hud::flash_bag_full() {
    _flash_t = 1.6;
    if (Haptics* h = service<Haptics>(this)) h->pulse("hit", 0.35);
}

void Hud::_use_slot(int slot) {
    Survival* s = main ? main->survival : nullptr;
    if (!s) return;
    std::string id;
    if (slot >= 0 && slot < static_cast<int>(s->bag.size())) id = s->bag[static_cast<size_t>(slot)].id;
    GameAudio* audio = service<GameAudio>(this);
    const ItemDef* def = id.empty() ? nullptr : Items::find(id);
    // The torch, the compass and the flare are answered by the parts that own them.
    if (id == "torch") {
        main->_routine(MainRoutine::LightTorch);
        _refresh_panels();
        return;
    }
    if (id == "compass" || id == "flare") {
        const std::string answer = id == "compass" ? (main->landmarks ? main->landmarks->use_compass() : std::string())
                                                   : (main->threats ? main->threats->fire_flare() : std::string());
        if (!answer.empty()) toast(answer);
        _refresh_panels();
        return;
    }
    const std::string msg = s->use_slot(slot);
    if (!msg.empty()) {
        toast(msg);
        if (audio) {
            const char* sound = "cloth";
            if (def && def->kind == ItemKind::Food) sound = "eat";
            if (def && def->kind == ItemKind::Drink) sound = "splash_small";
            audio->play(sound, -6.0);
        }
    }
    _refresh_panels();
}

// ---------------------------------------------------------------------------------------------
// Screen layout

void Hud::apply_safe_area() {
    if (!root) return;
    Vector2 window(0.0f), viewport = engine::Gui::default_viewport_size();
    if (const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr) {
        window = Vector2(gui->get_window_size());
        viewport = gui->get_viewport_size();
    }
    const GameAudio* audio = service<GameAudio>(this);
    const double setting = audio ? audio->hud_margin : 0.0;
    safe_inset = hud::safe_insets(display_safe_pos, display_safe_size, window, viewport, hud::hud_margin(setting));
    root->offset[0] = safe_inset.left;
    root->offset[1] = safe_inset.top;
    root->offset[2] = -safe_inset.right;
    root->offset[3] = -safe_inset.bottom;
    _last_viewport = viewport;
}

void Hud::preview_margin() {
    apply_safe_area();
    _margin_preview_t = 1.5;
    if (!_margin_preview) {
        _margin_preview = full(add_child(std::make_unique<HudCanvas>()));
        _margin_preview->set_name("MarginPreview");
        _margin_preview->paint = [this](engine::Control& c) {
            const Vector2 size = c.get_size();
            const engine::Rect2 r({safe_inset.left, safe_inset.top},
                                  size - Vector2(safe_inset.left + safe_inset.right, safe_inset.top + safe_inset.bottom));
            c.draw_rect(r, engine::color_with_alpha(AMBER, static_cast<float>(std::clamp(_margin_preview_t, 0.0, 1.0))), false, 3);
        };
    }
}

void Hud::_fit_panels() {
    const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    const Vector2 vp = gui ? gui->get_viewport_size() : engine::Gui::default_viewport_size();
    std::vector<engine::Control*> set = _panels();
    if (meta_ui) {
        for (engine::Control* p : {static_cast<engine::Control*>(meta_ui->surv_panel), static_cast<engine::Control*>(meta_ui->boon_box),
                                   static_cast<engine::Control*>(meta_ui->summary_panel),
                                   static_cast<engine::Control*>(meta_ui->revive_panel)})
            set.push_back(p);
    }
    if (main && main->menu) {
        set.push_back(main->menu->settings);
        set.push_back(main->menu->credits);
    }
    for (engine::Control* p : set) {
        if (!p || !p->is_visible_in_tree()) continue;
        const Vector2 size = p->get_size();
        if (size.x < 10.0f || size.y < 10.0f) continue;
        const float k = hud::fit_scale(size, vp);
        p->pivot_offset = size * 0.5f;
        p->scale = {k, k};
        if (k < 1.0f) {
            const float top = p->get_global_position().y + size.y * 0.5f * (1.0f - k);
            const float bottom = top + size.y * k;
            Vector2 pos = p->get_position();
            if (top < FIT_MARGIN) {
                pos.y += FIT_MARGIN - top;
            } else if (bottom > vp.y - FIT_MARGIN) {
                pos.y -= bottom - (vp.y - FIT_MARGIN);
            }
            p->set_position(pos);
        }
    }
}

void Hud::set_photo(bool on) {
    if (on == photo_on) return;
    photo_on = on;
    DayCycle* day = main ? main->day : nullptr;
    Survival* s = main ? main->survival : nullptr;
    if (on) {
        close_panels();
        _photo_day_paused = day && day->paused;
        _photo_survival_paused = s && s->paused;
        if (day) day->paused = true;
        if (s) s->paused = true;
        visible = false;
        if (!photo_layer) {
            photo_layer = add_child(std::make_unique<engine::CanvasLayer>(PHOTO_LAYER));
            photo_layer->set_name("PhotoLayer");
            auto* close = photo_layer->add_child(std::make_unique<engine::Button>("✕"));
            close->set_name("PhotoClose");
            _symbols(*close);
            close->add_theme_font_size_override("font_size", 22);
            place(close, 1, 0, -70, 16, 52, 52);
            auto s2 = _style(engine::color_with_alpha(GLASS, 0.5f), 26);
            for (const char* k : {"normal", "hover", "pressed"}) close->add_theme_stylebox_override(k, s2);
            close->modulate.a = 0.55f;
            close->pressed.connect(*this, [this] { set_photo(false); });
            _photo_hint = photo_layer->add_child(_label(18, Color(0.95f, 0.94f, 0.9f, 0.9f)));
            _photo_hint->set_name("PhotoHint");
            _symbols(*_photo_hint);
            _photo_hint->set_text(engine::tr_noop("PHOTO MODE  ·  move and swipe to frame  ·  ✕ to exit"));
            _photo_hint->horizontal_alignment = engine::HAlign::Center;
            place(_photo_hint, 0.5f, 0, -400, 24, 800, 26);
        }
        photo_layer->visible = true;
        _photo_hint_t = 0.0;
        set_alpha(_photo_hint, 1);
    } else {
        visible = true;
        if (photo_layer) photo_layer->visible = false;
        if (day) day->paused = _photo_day_paused;
        if (s) s->paused = _photo_survival_paused;
    }
}

void Hud::apply_fps_visibility() {
    if (const GameAudio* a = service<GameAudio>(this)) show_fps = a->show_fps;
    if (fps_label) fps_label->set_visible(show_fps);
    const float off = show_fps ? 0.0f : -46.0f;
    if (day_label) place(day_label, 0, 0, 24, 64 + off, 420, 34);
    if (phase_label) place(phase_label, 0, 0, 24, 64 + off + static_cast<float>(UiText::px(26)) * 1.31f, 520, 22);
    if (gauge_draw) gauge_draw->queue_redraw();
}

void Hud::on_quality_changed() {
    if (settings_panel) settings_panel->refresh();
}

// ---------------------------------------------------------------------------------------------
// Touch controls

engine::Vector2 Hud::_to_root(Vector2 window_px) const {
    const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    const float k = gui ? gui->get_content_scale() : 1.0f;
    const Vector2 units = window_px / (k > 0.0f ? k : 1.0f);
    return root ? units - root->get_global_position() : units;
}

void Hud::release_sticks() {
    joy_index = -1;
    look_index = -1;
    joy_vec = {0, 0};
    joy_center = JOY_REST;
    _push_stick();
}

void Hud::_push_stick() {
    if (HudPlayer* p = hud_player_of(player)) p->set_move_input(joy_vec);
    if (stick_draw) stick_draw->queue_redraw();
}

void Hud::_input(const engine::InputEvent& e) {
    // A thumb lifted over a button still ends its stick or look.
    if (e.type != engine::InputType::TouchPress || e.pressed) return;
    if (e.index == joy_index) {
        joy_index = -1;
        joy_vec = {0, 0};
        joy_center = JOY_REST;
        _push_stick();
    } else if (e.index == look_index) {
        look_index = -1;
    }
}

void Hud::_unhandled_input(const engine::InputEvent& e) {
    if (!root) return;
    // On a keyboard B and C open and close the bag and the craft wheel, like their buttons.
    if (e.type == engine::InputType::Key) {
        if (!e.is_press() || run_over_shown || summary_on || photo_on) return;
        if (e.keycode == 'b') {
            _toggle(bag_panel);
        } else if (e.keycode == 'c') {
            _toggle(craft_panel);
        } else {
            return;
        }
        if (get_tree()) get_tree()->set_input_as_handled();
        return;
    }
    const float width = root->get_size().x;
    if (e.type == engine::InputType::TouchPress) {
        const Vector2 p = _to_root(e.position);
        if (e.pressed) {
            if (p.x < STICK_SHARE * width) {
                if (joy_index < 0) {
                    joy_index = e.index;
                    joy_center = p;
                    joy_vec = {0, 0};
                }
            } else if (look_index < 0) {
                look_index = e.index;
            }
        } else if (e.index == joy_index) {
            joy_index = -1;
            joy_vec = {0, 0};
            joy_center = JOY_REST;
        } else if (e.index == look_index) {
            look_index = -1;
        }
        _push_stick();
    } else if (e.type == engine::InputType::TouchDrag) {
        if (e.index == joy_index) {
            hud::Stick st{joy_center, joy_vec};
            st.drag(_to_root(e.position));
            joy_center = st.center;
            joy_vec = st.vec;
            _push_stick();
        } else if (e.index == look_index) {
            const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
            const float k = gui && gui->get_content_scale() > 0.0f ? gui->get_content_scale() : 1.0f;
            Vector2 r = e.relative / k;
            if (invert_y()) r.y = -r.y;
            if (HudRig* rg = hud_rig_of(rig)) rg->add_look(r, LOOK_SENS * look_speed());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Per-frame update

void Hud::_on_hit(double amount) {
    if (!std::isfinite(amount)) return;
    hurt_flash = std::max(hurt_flash, hud::hit_flash(amount));
    if (HudRig* r = hud_rig_of(rig)) r->set_shake(std::max(r->get_shake(), hud::hit_shake(amount)));
}

void Hud::_update_overlays(double dt) {
    if (sleep_rect) {
        sleep_rect->color = Color(0, 0, 0.02f, sleep_k > 0.0 ? static_cast<float>(0.82 * std::min(sleep_k, 1.0)) : 0.0f);
        sleep_rect->queue_redraw();
    }
    hurt_flash = std::max(0.0, hurt_flash - 1.6 * dt);
    const Survival* s = main ? main->survival : nullptr;
    const double low = s ? hud::low_health_strength(s->health, s->dead, main->in_menu, seconds) : 0.0;
    set_alpha(hurt_rect, std::max(hurt_flash, low));
}

void Hud::_update_messages(double dt) {
    if (toast_t >= 0.0) {
        toast_t += dt;
        set_alpha(toast_label, hud::toast_alpha(toast_t));
        if (toast_t > hud::TOAST_TIME) {
            toast_t = -1.0;
            set_alpha(toast_label, 0);
        }
    }
    if (toast_t < 0.0 && !next_toast.empty()) {
        toast(next_toast);
        next_toast.clear();
    }
}

// A round button's label at its authored size, made smaller (never under the text floor) until
// its widest line fits across the circle.
void Hud::_fit_round_label(engine::Button* b, const std::string& text, int authored) {
    const int biggest = UiText::px(authored);
    const std::string key = text + "|" + std::to_string(biggest) + "|" + engine::TranslationServer::get_locale();
    if (b->get_meta("fit_key").as_string() == key) return;
    b->set_meta("fit_key", key);
    b->set_text(text);
    int size = biggest;
    const std::shared_ptr<engine::Font> f = b->get_theme_font();
    const float inner = b->custom_minimum_size.x * 0.86f;
    if (f) {
        const int smallest = std::min(biggest, UiText::px(UiText::min_px));
        for (const std::string& line : b->get_lines()) size = std::min(size, engine::fit_font_size(*f, line, smallest, biggest, inner));
    }
    b->add_theme_font_size_override("font_size", size);
}

void Hud::_update_buttons() {
    const BodyReading b = body();
    const bool player_here = hud_player_of(player) != nullptr;
    if (alt_btn) {
        const bool show = player_here && !b.alt_action.empty() && !run_over_shown;
        alt_btn->set_visible(show);
        if (show) _fit_round_label(alt_btn, b.alt_action == "DRINK" ? std::string(engine::tr_noop("DRINK\nFLOODWATER")) : b.alt_action, 16);
    }
    if (rotate_btn) rotate_btn->set_visible(main && main->build && main->build->active && !run_over_shown);
    if (action_btn) {
        const bool show = player_here && !b.context_action.empty() && b.state != BodyState::Drown;
        action_btn->set_visible(show);
        if (show) {
            std::string label = b.context_action;
            std::replace(label.begin(), label.end(), ' ', '\n');
            _fit_round_label(action_btn, label, 19);
        }
    }
}

void Hud::_place_status(const std::string& text) {
    if (!status_label || !root) return;
    const Vector2 size = status_label->get_combined_minimum_size();
    const float w = size.x, h = size.y, rw = root->get_size().x, rh = root->get_size().y;
    Vector2 at;
    if (status_style == 1) {
        const int ring = hud::status_ring(text);
        at = {std::clamp(rw - 332.0f + 64.0f * static_cast<float>(ring) - w / 2.0f, 8.0f, std::max(8.0f, rw - 84.0f - w)), 74.0f};
    } else if (status_style == 2) {
        at = {rw - 372.0f - w, 42.0f - h / 2.0f};
        // Under the FPS line where that reaches across (a narrow screen).
        if (fps_label && fps_label->is_visible()) {
            const engine::Rect2 fps(fps_label->get_position(), fps_label->get_combined_minimum_size());
            if (fps.end().x > at.x && fps.end().y > at.y) at.y = fps.end().y + 6.0f;
        }
        // Level with the rings, unless a first-run tip card is up there: then under the card.
        if (guide && !guide->hidden()) {
            const engine::Rect2 card = guide->_card_rect().grow(6.0f);
            if (card.intersects(engine::Rect2(at, {w, h}))) at.y = card.position.y + card.size.y - 6.0f + 22.0f;
        }
    } else {
        at = {(rw - w) / 2.0f, rh - 92.0f - h};
    }
    at = {std::round(at.x), std::round(at.y)};
    place(status_label, 0, 0, at.x, at.y, w, h);
}

void Hud::_place_top_column() {
    const float cx = root->get_size().x / 2.0f;
    // The column's top edge is the stamina bar's frame; what reaches below it from above pushes
    // the column down: a first-run tip card, and the status line when it dropped under the card.
    constexpr float top = 55.0f;
    float shift = 0.0f;
    auto push_below = [&](const engine::Rect2& r) {
        if (r.size.x <= 0.0f || r.position.x >= cx + 153.0f || r.end().x <= cx - 153.0f || r.end().y <= top) return;
        shift = std::max(shift, r.end().y + 8.0f - top);
    };
    if (guide && !guide->hidden()) {
        push_below(guide->_footprint());
        if (status_label && status_label->is_visible() && status_label->get_position().y >= guide->_card_rect().position.y)
            push_below({status_label->get_position(), status_label->get_size()});
    }
    const bool boon = meta_ui && meta_ui->boon_btn && meta_ui->boon_btn->is_visible();
    const hud::TopColumn c = hud::top_column(shift, stamina_shown > 0.01, breath_shown > 0.01, boon);
    if (c.state_y != column.state_y && state_label) place(state_label, 0.5f, 0, -120, c.state_y, 240, hud::STATE_LINE_H);
    if (meta_ui && meta_ui->boon_btn) {
        const float y = c.boon_y + root->get_global_position().y - meta_ui->get_global_position().y;
        meta_ui->boon_btn->offset[1] = y;
        meta_ui->boon_btn->offset[3] = y + hud::BOON_H;
    }
    column = c;
}

void Hud::_update_survival_ui() {
    const Survival* s = main ? main->survival : nullptr;
    if (slow_tick && rings_draw) rings_draw->queue_redraw();
    _update_buttons();
    const bool building = main && main->build && main->build->active;
    if (build_draw && (building || _build_was_active)) build_draw->queue_redraw();
    _build_was_active = building;
    if (!status_label) return;
    const std::string text = s ? hud::status_text(*s, main->torch_left, _statusdemo) : std::string();
    if (status_label->get_text() != text) status_label->set_text(text);
    if (status_style == 0) {
        status_label->set_visible(!summary_on);
        return;
    }
    status_label->set_visible(!text.empty() && !run_over_shown);
    const Vector2 rs = root ? root->get_size() : Vector2(0.0f);
    ++_status_frames;
    // Placed again when the text changes, a tip card comes or goes, or the build label shows.
    std::string key = text;
    if (guide && !guide->hidden()) key += "\x1f" "guide";
    if (main && main->build && main->build->active) key += "\x1f" "build";
    if (key != _status_key || rs != _status_root_size || _status_frames >= 30) {
        _status_key = key;
        _status_root_size = rs;
        _status_frames = 0;
        _place_status(text);
    }
}

void Hud::_build_plan_card() {
    if (plan_card || !root) return;
    auto card = std::make_unique<PlanCard>();
    card->hud = this;
    plan_card = root->add_child(std::move(card));
    plan_card->hide();
    auto gate = std::make_unique<PlanCardGate>();
    gate->hud = this;
    add_child(std::move(gate));
}

bool Hud::_plan_card_wanted() const {
    return main && main->plan && !summary_on && !any_panel_open() && !main->in_menu && !main->map_on;
}

void Hud::_hide_covered_plan_card() {
    if (plan_card && plan_card->is_visible() && !_plan_card_wanted()) plan_card->hide();
}

void Hud::_update_plan_card() {
    if (!plan_card) return;
    const bool shown = _plan_card_wanted();
    plan_card->set_visible(shown);
    if (shown) plan_card->refresh(main->plan->steps());
}

void Hud::update(double dt) {
    if (!root) return;
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    seconds += dt;
    _connect_survival();
    if (const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr) {
        if (gui->get_viewport_size() != _last_viewport) apply_safe_area();
    }

    // 1. Hurt and sleep overlays.
    _update_overlays(dt);
    // 2. Bag-full flash.
    if (_flash_t > 0.0 && bag_btn) {
        _flash_t -= dt;
        if (_flash_t > 0.0) {
            const float k = 0.5f + 0.5f * static_cast<float>(std::sin(_flash_t * 14.0));
            bag_btn->set_text(engine::tr_noop("FULL"));
            bag_btn->modulate = Color(1.0f, 0.55f + 0.25f * k, 0.5f + 0.2f * k, bag_btn->modulate.a);
        } else {
            bag_btn->set_text(engine::tr_noop("BAG"));
            bag_btn->modulate = Color(1, 1, 1, bag_btn->modulate.a);
        }
    }
    // 3. Panel fitting.
    _fit_panels();
    // 4. Margin preview.
    if (_margin_preview && _margin_preview_t > 0.0) {
        _margin_preview_t = std::max(0.0, _margin_preview_t - dt);
        _margin_preview->queue_redraw();
    }
    // 5. FPS counters.
    frame_acc += dt;
    ++frame_count;
    worst = std::max(worst, dt);
    if (frame_acc >= 1.0) {
        fps_text = engine::format("FPS %d   ·   %.1f ms   ·   worst %.0f fps",
                                  {static_cast<int64_t>(std::lround(frame_count / frame_acc)), frame_acc * 1000.0 / frame_count,
                                   1.0 / std::max(worst, 0.001)});
        frame_acc = 0.0;
        frame_count = 0;
        worst = 0.0;
    }
    // 6. Stamina and breath fades.
    const BodyReading b = body();
    const bool player_here = hud_player_of(player) != nullptr;
    const bool want_stamina = player_here && (b.state == BodyState::Swim || b.state == BodyState::Wade ||
                                              b.state == BodyState::Climb || b.state == BodyState::Drown ||
                                              b.state == BodyState::Dive || b.stamina < b.stamina_max - 0.5);
    const bool want_breath = player_here && (b.state == BodyState::Dive || b.breath < b.breath_max - 0.5);
    stamina_shown = approach(static_cast<float>(stamina_shown), want_stamina ? 1.0f : 0.0f, static_cast<float>(3.0 * dt));
    breath_shown = approach(static_cast<float>(breath_shown), want_breath ? 1.0f : 0.0f, static_cast<float>(3.0 * dt));
    // 7. Air blur with its heartbeat.
    air_fx_k = approach(static_cast<float>(air_fx_k), static_cast<float>(hud::air_gasp(b)), static_cast<float>(1.5 * dt));
    if (air_rect) {
        const bool shown = air_fx_k > 0.01;
        air_rect->set_visible(shown);
        if (shown) {
            air_beat = _heart.step(dt, hud::air_bpm(air_fx_k));
            _air_shader->set_param("strength", static_cast<float>(air_fx_k));
            _air_shader->set_param("beat", static_cast<float>(air_beat));
            air_rect->queue_redraw();
        }
    }
    // 8. Toast.
    _update_messages(dt);
    // 9. Slow tick.
    slow_t += dt;
    slow_tick = slow_t >= 0.05;
    if (slow_tick) slow_t = 0.0;
    _place_top_column();
    // 10. Survival widgets.
    _update_survival_ui();
    // 11. Stamina and breath drawing, state line.
    const bool body_shown = stamina_shown > 0.01 || breath_shown > 0.01;
    if (body_draw && (body_shown || _body_was_shown)) body_draw->queue_redraw();
    _body_was_shown = body_shown;
    if (state_label) {
        const std::string line = player_here ? hud::stamina_line(b, stamina_shown) : std::string();
        if (state_label->get_text() != line) state_label->set_text(line);
        set_alpha(state_label, stamina_shown);
    }
    // 12. Action button (with the secondary one above).
    // 13. Run-over overlay.
    overlay_a = approach(static_cast<float>(overlay_a), run_over_shown ? 1.0f : 0.0f, static_cast<float>(dt));
    if (run_over_backdrop) {
        run_over_backdrop->color.a = static_cast<float>(0.9 * overlay_a);
        run_over_backdrop->queue_redraw();
    }
    set_alpha(drown_label, summary_on ? 0.0 : overlay_a);
    set_alpha(drown_sub, summary_on ? 0.0 : overlay_a);
    if (bag_btn) bag_btn->set_visible(!run_over_shown);
    if (craft_btn) craft_btn->set_visible(!run_over_shown);
    // 14. The summary hides the readings.
    for (engine::Control* c : {static_cast<engine::Control*>(rings_draw), static_cast<engine::Control*>(gauge_draw),
                               static_cast<engine::Control*>(day_label), static_cast<engine::Control*>(phase_label),
                               static_cast<engine::Control*>(gear_btn), static_cast<engine::Control*>(map_btn),
                               static_cast<engine::Control*>(body_draw), static_cast<engine::Control*>(state_label)}) {
        if (c) c->set_visible(!summary_on);
    }
    // 15. Banner.
    if (banner_t >= 0.0) {
        banner_t += dt;
        double a = hud::banner_alpha(banner_t);
        if (any_panel_open() || (plan_card && plan_card->open() && plan_card->is_visible())) a = 0.0;
        set_alpha(banner_title, a);
        set_alpha(banner_sub, a);
        const float root_w = root->get_size().x > 0.0f ? root->get_size().x : _last_viewport.x;
        engine::Rect2 card;
        if (plan_card && plan_card->is_visible() && !plan_card->open()) card = {plan_card->get_position(), plan_card->get_size()};
        hud::BannerSpan at = hud::banner_span(root_w, card);
        const float title_h = banner_title->get_combined_minimum_size().y;
        // Under a first-run tip rather than across it: as wide as the tip card, below it and below
        // the status line when that dropped under the card too.
        if (guide && !guide->hidden()) {
            const engine::Rect2 tip = guide->_footprint();
            const float sub_h = std::max(24.0f, banner_sub->get_combined_minimum_size().y);
            if (tip.intersects(engine::Rect2(at.x, at.top, at.w, title_h + 2.0f + sub_h))) {
                float top = tip.end().y;
                if (status_label && status_label->is_visible()) {
                    const engine::Rect2 line(status_label->get_position(), status_label->get_size());
                    if (line.position.y >= tip.position.y && line.position.x < tip.end().x && line.end().x > tip.position.x)
                        top = std::max(top, line.end().y);
                }
                at = {tip.position.x, top + 8.0f, tip.size.x};
            }
        }
        if (column.bottom > 0.0f && at.x < root_w / 2.0f + 153.0f && at.x + at.w > root_w / 2.0f - 153.0f)
            at.top = std::max(at.top, column.bottom + 8.0f);
        // Pushed down as far as the move stick, it starts right of the stick.
        const float stick_right = JOY_REST.x + JOY_RADIUS + 12.0f;
        if (at.top + title_h + 26.0f > JOY_REST.y - JOY_RADIUS && at.x < stick_right) {
            const float right = std::max(at.x + at.w, stick_right + hud::BANNER_MIN_W);
            at = {stick_right, at.top, right - stick_right};
        }
        place(banner_title, 0, 0, at.x, at.top, at.w, title_h);
        place(banner_sub, 0, 0, at.x, at.top + title_h + 2, at.w, std::max(24.0f, banner_sub->get_combined_minimum_size().y));
        if (banner_t > hud::BANNER_TIME) {
            banner_t = -1.0;
            set_alpha(banner_title, 0);
            set_alpha(banner_sub, 0);
        }
    }
    // 16. Plan card.
    if (slow_tick) _update_plan_card();
    // 17. Day and phase lines.
    if (main && main->day) {
        const std::string d = hud::day_line(*main->day);
        if (day_label->get_text() != d) day_label->set_text(d);
        const std::string p = hud::phase_line(*main->day, Threats::HELI_AT);
        if (phase_label->get_text() != p) phase_label->set_text(p);
    }
    // 18. Gauge.
    if (slow_tick && gauge_draw) gauge_draw->queue_redraw();
    // 19. Waypoint.
    const bool wp = main && main->waypoint_set;
    if (waypoint_draw && (wp || _waypoint_was_set)) waypoint_draw->queue_redraw();
    _waypoint_was_set = wp;
    // 20. FPS line.
    if (show_fps && slow_tick && fps_label) {
        std::string line = fps_text + "\n" + engine::tr(Quality::NAMES[static_cast<size_t>(std::clamp(Quality::current, 0, 2))]);
        line += engine::format("  ·  res %d%%", {static_cast<int64_t>(std::lround(Platform::get().render_scale() * 100.0))});
        if (const GameAudio* a = service<GameAudio>(this)) line += engine::format("  ·  cap %d", {int64_t(a->frame_cap)});
        line += engine::format("  ·  %d draws", {int64_t(Platform::get().draw_calls())});
        if (main && main->perf && main->perf->gpu_ms > 0.0) line += engine::format("  ·  gpu %.1f ms", {main->perf->gpu_ms});
        // The frame's CPU time: the last frame's physics steps and process stage, and the renderer's
        // work on it.
        double cpu = Platform::get().render_cpu_ms();
        if (const engine::SceneTree* tree = get_tree()) cpu += tree->get_frame_times().physics_ms + tree->get_frame_times().process_ms;
        line += engine::format("  ·  cpu %.1f ms", {cpu});
        line += "  ·  " + engine::OS::device_model();
        if (fps_label->get_text() != line) fps_label->set_text(line);
    }
    // 21. Hint.
    if (hint) {
        if (hint_time > 0.0) hint_time = std::max(0.0, hint_time - dt);
        set_alpha(hint, std::clamp(hint_time, 0.0, 1.0));
        hint->set_visible(hint_time > 0.0 && !any_panel_open() && !(plan_card && plan_card->open()) && !(main && main->map_on));
    }
    // Photo-mode hint: holds 2.5 s, then fades over 0.8 s.
    if (photo_on && _photo_hint) {
        _photo_hint_t += dt;
        set_alpha(_photo_hint, std::clamp(1.0 - (_photo_hint_t - 2.5) / 0.8, 0.0, 1.0));
    }
}

}  // namespace game
