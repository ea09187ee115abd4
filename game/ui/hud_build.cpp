// The HUD's widget tree, made once as the HUD joins the tree.
#include "game/ui/hud.h"

#include <cmath>
#include <numbers>

#include "engine/core/format.h"
#include "engine/core/os.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/ui/translation.h"
#include "game/frame/main_node.h"
#include "game/scavenge/build_mode.h"
#include "game/services/platform.h"
#include "game/ui/bag_view.h"
#include "game/ui/craft_wheel.h"
#include "game/ui/feat_toast.h"
#include "game/ui/first_run_guide.h"
#include "game/ui/font_fallbacks.h"
#include "game/ui/hud_parts.h"
#include "game/ui/landmarks_panel.h"
#include "game/ui/map_view.h"
#include "game/ui/meta_ui.h"
#include "game/ui/settings_panel.h"
#include "game/ui/ui_icons.h"

namespace game {

using namespace hud_parts;

namespace {

// Paints an elliptical gradient. Each pixel's distance r is scaled by half the width and half the
// height separately, then by reach, so r is 1/reach at the middle of a side and about 1.41/reach
// in a corner. The colour is inner up to inner_at, blends to mid at mid_at, then to edge at r = 1.
// Callers pass inner_at no greater than mid_at, or the bands overlap.
std::shared_ptr<engine::Texture> radial_picture(int w, int h, float reach, Color inner, float inner_at, Color mid,
                                                float mid_at, Color edge) {
    engine::Image img(w, h, engine::ImageFormat::RGBA8);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The half-pixel shift samples pixel centres, which keeps the picture symmetric: with
            // w = 256 the first and last columns lie at -127.5 and +127.5 before scaling.
            const float dx = (static_cast<float>(x) + 0.5f - w * 0.5f) / (w * 0.5f * reach);
            const float dy = (static_cast<float>(y) + 0.5f - h * 0.5f) / (h * 0.5f * reach);
            const float r = std::sqrt(dx * dx + dy * dy);
            Color c;
            if (r <= inner_at) {
                c = inner;
            } else if (r <= mid_at) {
                // The 1e-4 floor keeps the divisor above zero when the two stops nearly meet.
                c = inner.lerp(mid, (r - inner_at) / std::max(mid_at - inner_at, 1e-4f));
            } else {
                // The clamp holds the edge colour beyond r = 1, which corners reach when reach is
                // below about 1.41. The floor also covers mid_at = 1, where the blend goes
                // straight to edge.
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

// Runs once from _ready, before the survival signals are connected and the first banner is shown,
// since both use these widgets. The tree owns each widget through add_child and the members keep
// plain pointers. Siblings draw in child order, so the order of the steps below is also the
// stacking order, apart from the explicit moves. The panels copy main as they are made, so it must
// be set before the HUD joins the tree, while player is looked up at each press and may change
// later.
void Hud::_build_widgets() {
    // An unset or empty variable leaves the defaults from the header, 3 for the gauge and 2 for
    // the status line. Both are read first because the status label's build below branches on
    // status_style.
    if (engine::OS::env_nonempty("GAUGE")) gauge_style = static_cast<int>(engine::parse_int_prefix(engine::OS::get_env("GAUGE")));
    if (engine::OS::env_nonempty("STATUSPOS"))
        status_style = static_cast<int>(engine::parse_int_prefix(engine::OS::get_env("STATUSPOS")));
    _statusdemo = engine::OS::get_env("STATUSDEMO");

    _theme = std::make_shared<engine::Theme>();
    // If the body font can't be loaded, the theme simply has no default font of its own and the
    // build goes on.
    if (auto body_font = FontFallbacks::load_font(FontFallbacks::BODY_FONT)) _theme->default_font = body_font;

    // 1. Root.
    root = add_child(std::make_unique<engine::Control>());
    root->set_name("Root");
    full(root);
    root->theme = _theme;
    // Called while root is the only widget, so the other widget pointers are still null at this
    // point. update calls it again whenever the viewport size differs from the last one seen.
    apply_safe_area();

    // 2. Stick and FPS line.
    stick_draw = full(root->add_child(std::make_unique<HudCanvas>()));
    stick_draw->set_name("Stick");
    // The routine captures this, which is sound because the canvas is a descendant of the HUD and
    // dies with it. HudCanvas ignores the pointer, so these full-screen layers don't take touches
    // from the buttons or the stick.
    stick_draw->paint = [this](engine::Control& c) { _draw_stick(c); };
    fps_label = root->add_child(_label(15, LIGHT_TEXT));
    fps_label->set_name("FpsLabel");
    place(fps_label, 0, 0, 24, 18, 900, 40);

    // 3. Gear, MAP, waypoint.
    auto icon_button = [this](const char* name, float y) {
        auto* b = root->add_child(std::make_unique<engine::Button>());
        b->set_name(name);
        // The x offset counts from the right edge: -70 plus the width of 52 leaves a gap of 18.
        // With y at 16 and 80, the gear ends at 68 and MAP starts 12 below it.
        place(b, 1, 0, -70, y, 52, 52);
        b->custom_minimum_size = {52, 52};
        auto s = _style(GLASS, 26);
        // All four states share one box, so a press doesn't change the button's look. Its radius
        // of 26 is half of 52, which makes a circle.
        for (const char* k : {"normal", "hover", "pressed", "focus"}) b->add_theme_stylebox_override(k, s);
        return b;
    };
    gear_btn = icon_button("GearButton", 16);
    gear_btn->set_process_mode(engine::ProcessMode::Always);
    gear_btn->draw.connect(*gear_btn, [this] {
        UiIcons::draw(*gear_btn, "gear", gear_btn->get_size() * 0.5f, 0.95f, engine::color_with_alpha(LIGHT_TEXT, 0.9f), 2.2f);
    });
    gear_btn->pressed.connect(*this, [this] {
        // Read before close_panels, which can hide the settings panel itself. Read afterwards, an
        // open panel would look hidden and the gear would open it again instead of closing it.
        const bool was_hidden = settings_panel && !settings_panel->is_visible();
        close_panels();
        if (!settings_panel) return;
        if (was_hidden) release_sticks();
        settings_panel->set_visible(was_hidden);
        if (was_hidden) {
            settings_panel->refresh();
            // The panel is an early child of root, so without this the buttons and labels added
            // after it would draw over it.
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
        // The toggle goes through the main node, so a press does nothing when the HUD has no main.
        if (main) toggle_map(*main);
    });
    waypoint_draw = full(root->add_child(std::make_unique<HudCanvas>()));
    waypoint_draw->set_name("Waypoint");
    waypoint_draw->paint = [this](engine::Control& c) { _draw_waypoint(c); };
    {
        auto sp = std::make_unique<SettingsPanel>();
        // The links are filled in before add_child because the HUD is already in the tree here, so
        // the panel joins at once and may need them as it does. The views below follow the same
        // order.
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
    // Hidden by alpha, not by hide(): update sets this label's visibility from summary_on each
    // frame, which would undo a hide().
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
        // The survivor is looked up at press time, so the button follows a changed player and does
        // nothing without one.
        if (HudPlayer* p = hud_player_of(player)) p->do_context();
    });

    // 6. Run-over title.
    run_over_backdrop = full(root->add_child(std::make_unique<engine::ColorRect>(Color(0.03f, 0.07f, 0.08f, 0))));
    run_over_backdrop->set_name("RunOverBackdrop");
    drown_label = root->add_child(_label(44, WHITE_TEXT));
    drown_label->set_name("DrownLabel");
    // tr_noop only marks the text for translation, so the label holds the source wording and not a
    // translation fixed at build time.
    drown_label->set_text(engine::tr_noop("YOU DROWNED"));
    drown_label->horizontal_alignment = engine::HAlign::Center;
    drown_label->vertical_alignment = engine::VAlign::Bottom;
    // The box ends 30 above the centre and the text sits on its bottom edge, so a taller title
    // grows upward, away from the line that starts 34 below the centre.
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
    // Neither banner label is placed here; they only need to exist and be transparent before
    // _ready calls banner().
    set_alpha(banner_title, 0);
    banner_sub = root->add_child(_label(19, AMBER));
    banner_sub->set_name("BannerSub");

    banner_sub->set_autowrap(true);
    banner_sub->horizontal_alignment = engine::HAlign::Center;
    set_alpha(banner_sub, 0);

    // 8. Day and phase lines, gauge.
    day_label = root->add_child(_label(26, WHITE_TEXT));
    day_label->set_name("DayLabel");
    // The day line runs from 64 to 98, exactly where the phase line begins, and starts 6 below the
    // FPS line's box. This label also supplies the font that font() returns for text drawn by
    // hand.
    place(day_label, 0, 0, 24, 64, DAY_LINE_W, 34);
    phase_label = root->add_child(_label(15, AMBER));
    phase_label->set_name("PhaseLabel");
    // The lines that stand on the sky with no panel behind them are outlined in dark ink, so they
    // read over a pale overcast sky as well as a night one.
    for (engine::Label* l : {banner_title, banner_sub, day_label, phase_label, state_label}) {
        // The loop has no null checks, so it must stay after the creation of all five labels, the
        // last being phase_label.
        l->add_theme_color_override("font_outline_color", Color(0.02f, 0.06f, 0.07f, 0.7f));
        l->add_theme_constant_override("outline_size", 2);
    }
    place(phase_label, 0, 0, 24, 98, PHASE_LINE_W, 22);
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
    // Style 0 is plain text ending 24 from the right edge (-424 + 400). Any other value gives a
    // centred pill, which stays hidden and unplaced until there is a status to show.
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

    // _round_button supplies the size, the font size and light text, as GLASS is dark. Its four
    // boxes are all replaced below by ones with an aqua rim.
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
    // This spans 330 to 230 from the right edge, leaving 40 to the action button's left side at
    // 190. ROTATE ends 178 above the bottom edge, 38 clear of this button's top at 140.
    place(alt_btn, 1, 1, -330, -140, 100, 100);
    alt_btn->hide();
    alt_btn->pressed.connect(*this, [this] {
        if (HudPlayer* p = hud_player_of(player)) p->do_alt();
    });
    rotate_btn = root->add_child(_round_button(engine::tr_noop("ROTATE"), 84, GLASS, 15));
    rotate_btn->set_name("RotateButton");
    rotate_btn->pressed.connect(*this, [this] {
        // Acts only while build mode is active, so a late press after it ends turns nothing.
        if (main && main->build && main->build->active) main->build->rotate_step();
    });
    place(rotate_btn, 1, 1, -300, -262, 84, 84);
    rotate_btn->hide();
    bag_btn = root->add_child(_round_button(engine::tr_noop("BAG"), 84, GLASS, 17));
    bag_btn->set_name("BagButton");
    place(bag_btn, 1, 0, -112, 196, 84, 84);
    // bag_panel is still null here. Capturing this defers the read to the press, when the holder
    // made below exists; craft_panel works the same way.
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
        // The holder itself takes no touches; only the view inside it can. _toggle is given the
        // holder, so showing or hiding it carries the view along.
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
    // The names must match the uniforms in AIR_BLUR. At strength 1 the factor k swings from 0.55
    // between beats to 1.0 on a beat, which gives an opacity of 0.66 to 1.0. At strength 0 the
    // overlay is fully transparent.
    _air_shader->params = {{"strength", 0.0f}, {"beat", 0.0f}};
    air_rect = full(root->add_child(std::make_unique<engine::ShaderRect>()));
    air_rect->set_name("AirBlur");
    air_rect->shader = _air_shader;
    // Hiding it spares five screen samples per pixel while there is nothing to show.
    air_rect->hide();
    vignette = full(root->add_child(std::make_unique<engine::TextureRect>()));
    vignette->set_name("Vignette");
    // Clear out to r = 0.56, then darkening. With this reach the middle of a side has r of about
    // 0.67 and alpha 0.11, and a corner about 0.95 and alpha 0.37.
    vignette->texture = radial_picture(256, 256, 1.05f * std::numbers::sqrt2_v<float>, Color(0.01f, 0.03f, 0.035f, 0), 0.55f,
                                       Color(0.01f, 0.03f, 0.035f, 0.0f), 0.56f, Color(0.01f, 0.03f, 0.035f, 0.42f));
    hurt_rect = full(root->add_child(std::make_unique<engine::TextureRect>()));
    hurt_rect->set_name("HurtOverlay");
    // The red starts at the centre (inner_at is 0) and reaches alpha 0.18 at r = 0.55. The middle
    // of a side, at r of about 0.93, gets 0.82, and the corners are clamped to the full 0.95.
    hurt_rect->texture = radial_picture(256, 128, 1.08f, Color(0.55f, 0.02f, 0.02f, 0), 0.0f, Color(0.55f, 0.02f, 0.02f, 0.18f),
                                        0.55f, Color(0.5f, 0, 0, 0.95f));
    set_alpha(hurt_rect, 0);
    // Each move goes to index 0, so the last one moved ends up furthest back: air blur, vignette,
    // hurt, then the widgets. Reversing the calls would reverse that stack.
    root->move_child(hurt_rect, 0);
    root->move_child(vignette, 0);
    root->move_child(air_rect, 0);
    // The sleep tint covers every widget; transparent while awake.
    sleep_rect = full(root->add_child(std::make_unique<engine::ColorRect>(Color(0, 0, 0.02f, 0))));
    sleep_rect->set_name("SleepTint");
    {
        auto g = std::make_unique<FirstRunGuide>();
        // The guide is added after the sleep tint, so tips draw over it.
        g->main = main;
        g->hud = this;
        guide = root->add_child(std::move(g));
    }

    // 13. The meta screens beside the root: they ignore the inset and stay usable in the menu.
    auto meta = std::make_unique<MetaUI>();
    meta->hud = this;
    meta->main = main;
    // The theme has to be handed over because this node is a sibling of root and doesn't inherit
    // root's theme.
    meta->theme = _theme;  // the HUD's font
    meta_ui = add_child(std::move(meta));

    _push_stick();
}

}  // namespace game
