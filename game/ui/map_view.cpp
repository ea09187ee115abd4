/*
 * Keeps a chart of the town in step with the main node's state and turns taps on it into
 * waypoints. `toggle_map` flips the flag, then opens or hides the view and takes or releases the
 * pause named "map". Opening fits the map to the screen and gathers the tags, which then stay as
 * they are until they are gathered again; drawing reads the water, the waypoint and the survivor
 * afresh each time. Drawing and taps share one pair of conversions between metres and pixels, so
 * what is seen is what is hit. The mapped extent must be set before the first opening, because
 * position and scale are derived from it.
 */
#include "game/ui/map_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/format.h"
#include "engine/core/os.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/font.h"
#include "engine/ui/translation.h"
#include "game/city/floating.h"
#include "game/city/town_data.h"
#include "game/content/items.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/survivor/player.h"
#include "game/threats/live_wires.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/traps.h"
#include "game/threats/world_events.h"
#include "game/ui/hud.h"
#include "game/ui/meta_ui.h"
#include "game/ui/panel_fit.h"
#include "game/ui/ui_icons.h"
#include "game/ui/ui_text.h"

namespace game {

using engine::Color;
using engine::Rect2;
using engine::Vector2;

namespace {

// Zero comes first so that a label with free space stays where it belongs, and the nearer steps
// come before the farther ones. Five equal boxes 22 px high at one spot take 0, 30, -26, 56 and
// -52 in turn; a sixth falls back to 0.
constexpr float LABEL_OFFSETS[] = {0.0f, 30.0f, -26.0f, 56.0f, -52.0f};

// World z becomes the rectangle's y. From here on a 2D point on the ground holds x and z, never
// the height.
Rect2 ground(const GroundRect& r) { return {{r.x, r.z}, {r.w, r.d}}; }

// The smallest rectangle that covers both: 12 by 12 at (0, 0) with 10 by 10 at (30, 40) gives 40
// by 50 at (0, 0).
Rect2 merge(const Rect2& a, const Rect2& b) {
    const Vector2 lo = glm::min(a.position, b.position), hi = glm::max(a.end(), b.end());
    return {lo, hi - lo};
}

// The map tags a building by its banner name less "FLOODED " (the map shows the water already).
// TRANSLATORS: the map's tag of the flooded apartments.
[[maybe_unused]] constexpr const char* APARTMENTS_TAG = engine::tr_noop("APARTMENTS");

// Only a leading "FLOODED " goes, so "FLOODED APARTMENTS" becomes "APARTMENTS" and other names
// pass unchanged. The shortened name is itself looked up for translation when drawn, so it needs
// its own entry.
std::string without_flooded(std::string_view name) {
    std::string s(name);
    constexpr std::string_view F = "FLOODED ";
    if (s.starts_with(F)) s.erase(0, F.size());
    return s;
}

}  // namespace

// The view has to process while paused, since its own opening pauses the tree and its close button
// must still answer. Stopping the mouse keeps taps on the map from reaching controls beneath it.
MapView::MapView() {
    set_name("MapView");
    mouse_filter = engine::MouseFilter::Stop;
    set_process_mode(engine::ProcessMode::Always);
    hide();
}

Rect2 MapView::world_of(const Main& m) {
    Rect2 w;
    bool any = false;
    for (const NearRoof& r : m.near_roofs) {
        // The first roof sets the rectangle outright. Merging it with the starting value would
        // count ground that belongs to no roof.
        w = any ? merge(w, ground(r.rect)) : ground(r.rect);
        any = true;
    }
    if (!any) w = {{0, 0}, {0, 0}};
    return w.grow(10.0f);
}

// Sets aside 120 px of height and 420 px of width, the latter for the side panel, then takes the
// smaller of the two scales so the whole world fits undistorted. A 200 by 100 m world on 1280 by
// 720 has 860 by 600 px at most, so the scale is 4.3, the map is 860 by 430 px and it stands at
// (120, 155).
MapView::Layout MapView::layout_for(Vector2 vp, const Rect2& world) {
    // The lower bound of 1 m keeps the divisions below defined for a world without extent.
    const float ww = std::max(world.size.x, 1.0f), wh = std::max(world.size.y, 1.0f);
    const float h = std::max(vp.y - 120.0f, 1.0f);
    const float w = std::max(std::min(vp.x - 420.0f, h * ww / wh), 1.0f);
    Layout out;
    out.scale = std::min(w / ww, h / wh);
    const Vector2 size = Vector2(ww, wh) * out.scale;
    out.rect = {{(vp.x - size.x) / 2.0f - 90.0f, (vp.y - size.y) / 2.0f + 10.0f}, size};
    return out;
}

MapView::RoofClass MapView::roof_class(double h, double level, double next) {
    if (h < level - 0.2) return RoofClass::Sunk;
    if (h < next) return RoofClass::Floods;
    return RoofClass::Safe;
}

float MapView::place_label(std::vector<Rect2>& placed, const Rect2& box) {
    for (float dy : LABEL_OFFSETS) {
        const Rect2 b({box.position.x, box.position.y + dy}, box.size);
        const Rect2 apart = b.grow(2.0f);  // boxes that only touch still read as one
        const bool hit = std::any_of(placed.begin(), placed.end(), [&apart](const Rect2& p) { return p.intersects(apart); });
        if (!hit) {
            placed.push_back(b);
            return dy;
        }
    }
    // With no free offset the box is still recorded at its own place, so each call adds exactly
    // one box. `tag_boxes` relies on that to match boxes with tags by index.
    placed.push_back(box);
    return 0.0f;
}

// Metres from the world's corner, scaled, from the map's corner. With the world at (-10, -10), the
// map at (120, 155) and 4.3 px per metre, the origin lands on (163, 198).
Vector2 MapView::to_screen(Vector2 p) const { return rect.position + (p - world.position) * scale_; }

// The inverse of `to_screen`. It divides by the scale, which the lower bounds in `layout_for` keep
// above zero.
Vector2 MapView::to_world(Vector2 s) const { return world.position + (s - rect.position) / scale_; }

Rect2 MapView::close_rect() const { return {{get_size().x - 92.0f, 24.0f}, {64.0f, 64.0f}}; }

// Starts at the same x as the side panel and ends 4 px above the map's bottom edge. It lies
// outside the map, which matters for the order of checks in `press`.
Rect2 MapView::clear_rect() const { return {{rect.end().x + 30.0f, rect.end().y - 52.0f}, {230.0f, 48.0f}}; }

// The class reads the extent from the roofs only here. If the near roofs change afterwards,
// `world` has to be set again, as the test fixture does.
void MapView::_ready() {
    if (main) world = world_of(*main);
}

// Expects a Control as parent. The parent's position is subtracted because this control's own
// position is relative to it.
void MapView::_layout() {
    const Vector2 vp = ui_viewport(*this);
    // The whole screen from its top left, whatever margin the HUD's root keeps.
    const Vector2 parent_at = get_parent() ? static_cast<const engine::Control*>(get_parent())->get_global_position() : Vector2(0);
    set_position(-parent_at);
    set_size(vp);
    const Layout l = layout_for(vp, world);
    rect = l.rect;
    scale_ = l.scale;
}

// The layout is worked out at each opening, so a screen resized while the map was closed is fitted
// again.
void MapView::open() {
    move_to_front();
    show();
    _layout();
    _collect_tags();
    queue_redraw();
}

// The order of the tags has effects: earlier ones get first choice of label space in `tag_boxes`,
// and the first one in reach wins a tap in `press`.
void MapView::_collect_tags() {
    tags.clear();
    if (!main) return;
    const Main& m = *main;
    const RescuePlan* plan = m.plan;
    for (const NearRoof& r : m.near_roofs) {
        const Vector2 c(r.rect.x + r.rect.w / 2.0f, r.rect.z + r.rect.d / 2.0f);
        // The chain gives a roof at most one tag: camp before tower, tower before building type.
        // Once the radio is on, towers other than the landing zone get none.
        if (r.hero) {
            tags.push_back({engine::tr_noop("CAMP"), c, Color(0.95f, 0.76f, 0.42f, 1)});
        } else if (plan && RescuePlan::is_tower(m, r.rect)) {
            if (plan->radio_on) {
                const TowerRecord lz = plan->lz();
                // The landing zone is recognised by exact equality of all four ground values, so
                // the tower record must hold an unrounded copy of the roof's rectangle.
                if (lz.rect.x == r.rect.x && lz.rect.z == r.rect.z && lz.rect.w == r.rect.w && lz.rect.d == r.rect.d)
                    tags.push_back({engine::tr_format("LANDING ZONE (day %d)", {int64_t(DayCycle::DAYS)}), c,
                                    Color(0.95f, 0.5f, 0.42f, 1)});
            } else {
                tags.push_back({engine::tr_noop("LZ?"), c, Color(0.75f, 0.7f, 0.66f, 1)});
            }
        } else if (!r.btype.empty()) {
            tags.push_back({without_flooded(Items::building_name(r.btype)), c, Color(0.62f, 0.84f, 0.86f, 1)});
        }
    }
    if (m.wires && m.wires->running) {
        if (const engine::Node3D* gen = m.wires->gen.get()) {
            const engine::Vector3 p = gen->get_global_position();
            tags.push_back({engine::tr_noop("GENERATOR"), {p.x, p.z}, Color(0.72f, 0.84f, 1.0f, 1)});
        }
    }
    if (const engine::Node3D* raft = m.raft.get()) {
        const engine::Vector3 p = raft->get_global_position();
        tags.push_back({engine::tr_noop("RAFT"), {p.x, p.z}, Color(0.82f, 0.66f, 0.46f, 1)});
    }
    if (const engine::Node3D* crate = supply_crate(*main)) {
        const engine::Vector3 p = crate->get_global_position();
        tags.push_back({SUPPLY_TAG, {p.x, p.z}, Color(1.0f, 0.84f, 0.3f, 1)});
    }
    if (m.traps) {
        for (MapTag& t : m.traps->map_tags()) tags.push_back(std::move(t));
    }
}

// Checks run from the most specific target to the least: close button, clear button, the pin, the
// tags, then bare map. The first hit ends the call, so one tap does one thing.
void MapView::press(Vector2 at) {
    if (!main) return;
    Main& m = *main;
    GameAudio* audio = service<GameAudio>(this);
    // The 8 px of slack on each side makes the 64 px button an 80 px target.
    if (close_rect().grow(8.0f).has_point(at)) {
        toggle_map(m);
        return;
    }
    // Has to come before the bounds check below, which drops taps outside the map and would drop
    // this button's too.
    if (m.waypoint_set && clear_rect().has_point(at)) {
        m.set_waypoint(std::nullopt, "");
        queue_redraw();
        return;
    }
    if (!rect.has_point(at)) return;
    // The pin goes before the tags because a waypoint set from a tag stands on that tag's point.
    // The other way round, a second tap would set it again instead of clearing it. The 26 px are
    // measured from the pin's tip and still take in the centre of its head, 22 px higher.
    if (m.waypoint_set && glm::length(to_screen({m.waypoint.x, m.waypoint.z}) - at) <= 26.0f) {
        m.set_waypoint(std::nullopt, "");
        if (audio) audio->play("ui_close", -6.0);
        queue_redraw();
        return;
    }
    // Takes the first tag within 30 px in list order, not the nearest.
    for (const MapTag& t : tags) {
        if (glm::length(to_screen(t.pos) - at) <= 30.0f) {
            // The tag's y is world z, and the waypoint's height is left at 0. The untranslated
            // name is stored and translated when shown.
            m.set_waypoint(engine::Vector3(t.pos.x, 0.0f, t.pos.y), t.name);
            if (audio) audio->play("ui_select", -6.0);
            queue_redraw();
            return;
        }
    }
    const Vector2 w = to_world(at);
    m.set_waypoint(engine::Vector3(w.x, 0.0f, w.y), engine::tr_noop("WAYPOINT"));
    if (audio) audio->play("ui_select", -6.0);
    queue_redraw();
}

// With MAPDBG set, events are printed before the filter, so those the map ignores appear as well.
void MapView::_gui_input(const engine::InputEvent& e) {
    if (engine::OS::has_env("MAPDBG")) {
        std::printf("MAP GUI type=%d pressed=%d button=%d pos=(%.1f, %.1f)\n", int(e.type), int(e.pressed), int(e.button),
                    double(e.position.x), double(e.position.y));
    }
    // Only the press counts. Handling the release too would run `press` twice per tap, and the
    // second run would clear the waypoint just set.
    if (e.type != engine::InputType::MouseButton || e.button != engine::MouseButton::Left || !e.pressed) return;
    accept_event();
    press(e.position);
}

// Shared by `height_boxes` and `_draw`, so the space kept free for heights matches the heights
// really drawn.
bool MapView::_height_shown(const NearRoof& r, double level, double next) const {
    if (main && main->events && main->events->is_collapsed(r.rect.x, r.rect.z, r.rect.w, r.rect.d)) return false;
    return roof_class(r.h, level, next) != RoofClass::Sunk;
}

std::vector<Rect2> MapView::height_boxes(const engine::Font& f) const {
    std::vector<Rect2> out;
    if (!main) return out;
    const double level = main->day ? main->day->level : 0.0;
    // Without a day cycle both levels are 0, so a roof with a positive height counts as safe.
    const double next = main->day ? main->day->tomorrow_level() : level;
    const int s12 = UiText::px(12);
    for (const NearRoof& r : main->near_roofs) {
        if (!_height_shown(r, level, next)) continue;
        // The same (5, 15) offset and font size as the height text in `_draw`; change them
        // together, or tags will step clear of the wrong place. The point is the text's baseline,
        // so the box reaches one font size above it and 4 px below.
        const Vector2 at = to_screen({r.rect.x, r.rect.z}) + Vector2(5, 15);
        const float w = engine::text_width(f, engine::format("%.0f m", {double(r.h)}), s12);
        out.push_back({at - Vector2(2.0f, float(s12)), {w + 4.0f, float(s12) + 4.0f}});
    }
    return out;
}

// The heights go into the list first as fixed obstacles, then each tag is placed against
// everything before it.
std::vector<Rect2> MapView::tag_boxes(const engine::Font& f) const {
    std::vector<Rect2> placed = height_boxes(f);
    const size_t heights = placed.size();
    const int size = UiText::px(13);
    for (const MapTag& t : tags) {
        const float tw = engine::text_width(f, engine::tr(t.name), size);
        const Vector2 p = to_screen(t.pos) - Vector2(0.0f, 12.0f);
        // The returned offset is not needed, since the moved box is read back from `placed`. At a
        // size of 13 px the untouched box spans 24 to 2 px above the tagged point.
        place_label(placed, {{p.x - tw / 2.0f - 7.0f, p.y - float(size - 1)}, {tw + 14.0f, float(size + 9)}});
    }
    // Drops the heights again, so box i belongs to tag i.
    return {placed.begin() + std::ptrdiff_t(heights), placed.end()};
}

// Later steps paint over earlier ones, so the waypoint, the survivor and the buttons come after
// the ground and the tags.
void MapView::_draw() {
    if (!main) return;
    const Main& m = *main;
    const std::shared_ptr<engine::Font> f = get_theme_font();
    if (!f) return;
    const Vector2 vp = get_size();
    const double level = m.day ? m.day->level : 0.0;
    const double next = m.day ? m.day->tomorrow_level() : level;
    const int day = m.day ? m.day->day : 1;

    // 1. Dimmed screen and the sea panel.
    draw_rect({{0, 0}, vp}, Color(0.01f, 0.03f, 0.04f, 0.72f));
    draw_style_box(*Hud::_style(WATER, 14, Hud::RIM, 2), rect.grow(6.0f));
    // 2. Buildings.
    for (const RoofRow& r : m.rects) {
        const Rect2 g = ground(r.rect);
        if (!g.intersects(world)) continue;
        // These buildings can reach beyond the mapped ground, so they are cut to the map's edge.
        // The near roofs need no cut, as the extent is built from them.
        const Rect2 s = Rect2(to_screen(g.position), g.size * scale_).intersection(rect);
        if (s.size.x <= 0.0f || s.size.y <= 0.0f) continue;
        draw_rect(s, double(r.h) > level ? Color(0.2f, 0.27f, 0.29f, 0.75f) : Color(0.1f, 0.2f, 0.23f, 0.6f));
    }
    // 3. Near roofs.
    const int s12 = UiText::px(12);
    for (const NearRoof& r : m.near_roofs) {
        const Rect2 s(to_screen({r.rect.x, r.rect.z}), Vector2(r.rect.w, r.rect.d) * scale_);
        // A collapsed roof gets a faint sunk colour and nothing else: no rim, no height, no camp
        // frame.
        if (m.events && m.events->is_collapsed(r.rect.x, r.rect.z, r.rect.w, r.rect.d)) {
            draw_rect(s, engine::color_with_alpha(SUNK, 0.6f));
            continue;
        }
        const RoofClass k = roof_class(r.h, level, next);
        draw_rect(s, k == RoofClass::Safe ? SAFE : k == RoofClass::Floods ? FLOODS : SUNK);
        draw_rect(s, Color(0, 0, 0, 0.35f), false, 1.5f);
        if (_height_shown(r, level, next))
            draw_string(*f, s.position + Vector2(5, 15), engine::format("%.0f m", {double(r.h)}), s12, Color(0.04f, 0.06f, 0.07f, 0.85f));
        if (r.hero) draw_rect(s.grow(2.0f), Color(0.95f, 0.76f, 0.42f, 1), false, 3.0f);
    }
    // 4. Ladders.
    for (const LadderRecord& l : m.ladders) {
        if (!l.valid) continue;
        const Vector2 a = to_screen({l.wall.x, l.wall.z});
        // The tick is 7 px long at any scale; only its direction comes from the ladder.
        const Vector2 n = engine::safe_normalize(Vector2(l.n.x, l.n.z));
        draw_line(a, a + n * 7.0f, INK, 3.0f);
    }
    // 5. Bridges.
    for (const auto& ref : m.bridges) {
        const engine::Node3D* n = ref.get();
        // A bridge's node may be gone or carry no ends. Both points of "spot" are needed before a
        // line can be drawn.
        if (!n || !n->has_meta("spot")) continue;
        const engine::Variant spot = n->get_meta("spot");
        if (!spot.is_dictionary() || !spot.as_dictionary().has("a") || !spot.as_dictionary().has("b")) continue;
        const engine::Vector3 a = spot.as_dictionary().get("a").as_vector3(), b = spot.as_dictionary().get("b").as_vector3();
        draw_line(to_screen({a.x, a.z}), to_screen({b.x, b.z}), Color(0.75f, 0.58f, 0.38f, 1), 4.0f);
    }
    // 6. Live water.
    const bool live = m.wires && m.wires->running;
    if (live) {
        for (const CableRecord& c : m.wires->cables) {
            const engine::Vector3 p = m.wires->end_point(c);
            const Vector2 at = to_screen({p.x, p.z});
            // Converted from metres, so the circle covers the true ground at any scale, while the
            // bolt keeps its size.
            const float r = float(c.radius) * scale_;
            draw_circle(at, r, Color(0.45f, 0.65f, 1.0f, 0.28f));
            draw_arc(at, r, 0, 2.0f * std::numbers::pi_v<float>, 48, Color(0.6f, 0.78f, 1.0f, 0.9f), 2.0f);
            UiIcons::draw(*this, "bolt", at, 0.45f, Color(0.85f, 0.92f, 1.0f, 1));
        }
    }
    // 7. Tags.
    const std::vector<Rect2> boxes = tag_boxes(*f);
    const int tag_px = UiText::px(13);
    for (size_t i = 0; i < tags.size() && i < boxes.size(); ++i) {
        const MapTag& t = tags[i];
        draw_circle(to_screen(t.pos), 5.0f, t.col);
        draw_style_box(*Hud::_style(Color(0.03f, 0.08f, 0.09f, 0.82f), 9, engine::color_with_alpha(t.col, 0.55f), 1), boxes[i]);
        draw_string(*f, boxes[i].position + Vector2(7.0f, float(tag_px + 1)), engine::tr(t.name), tag_px, t.col);
    }
    // 8. Waypoint pin.
    if (m.waypoint_set) {
        // The pin's tip, not its head, marks the spot.
        const Vector2 p = to_screen({m.waypoint.x, m.waypoint.z});
        const Vector2 tri[] = {p + Vector2(-8, -17), p + Vector2(8, -17), p};
        draw_colored_polygon(tri, Hud::AMBER);
        draw_circle(p - Vector2(0, 22), 10.0f, Hud::AMBER);
        draw_circle(p - Vector2(0, 22), 4.0f, Color(0.05f, 0.08f, 0.09f, 1));
    }
    // 9. The survivor.
    if (m.player) {
        const engine::Vector3 w = m.player->get_global_position();
        const Vector2 p = to_screen({w.x, w.z});
        // Facing 0 looks along positive z, which is down on the map; a quarter turn, pi/2, looks
        // along positive x, to the right.
        const Vector2 d(std::sin(m.player->facing), std::cos(m.player->facing));
        const Vector2 side(-d.y, d.x);
        const Vector2 arrow[] = {p + d * 13.0f, p - d * 8.0f + side * 8.0f, p - d * 4.0f, p - d * 8.0f - side * 8.0f};
        draw_colored_polygon(arrow, Color(0.98f, 0.97f, 0.93f, 1));
        // Repeats the first point to close the outline.
        const Vector2 outline[] = {arrow[0], arrow[1], arrow[2], arrow[3], arrow[0]};
        draw_polyline(outline, Color(0.05f, 0.07f, 0.08f, 1), 1.5f);
    }
    // 10. North.
    {
        // The map is never rotated, so north is fixed: up, towards smaller z.
        const Vector2 n = rect.position + Vector2(26, 30);
        const Vector2 head[] = {n + Vector2(0, -14), n + Vector2(8, 8), n + Vector2(0, 3), n + Vector2(-8, 8)};
        draw_colored_polygon(head, INK);
        const int s15 = UiText::px(15);
        draw_string(*f, n + Vector2(-20, 8 + float(s15)), "N", s15, INK, engine::HAlign::Center, 40);
    }
    // 11. Side panel.
    const float x = rect.end().x + 30.0f;
    float y = rect.position.y + 8.0f;
    draw_string(*f, {x, y + 24}, engine::tr("MAP"), UiText::px(30), INK);
    y += 40.0f;
    draw_string(*f, {x, y + 24}, engine::tr_format("Day %d  ·  water %.0f m", {int64_t(day), level}), UiText::px(16), Hud::AMBER);
    y += 44.0f;
    const int s15 = UiText::px(15);
    // Each call moves the shared `y` down by 28 px, so the order of calls is the order of the
    // legend.
    auto row = [&](const Color& swatch, const std::string& text) {
        draw_rect({{x, y + 8}, {22, 16}}, swatch);
        draw_string(*f, {x + 32, y + 22}, text, s15, INK);
        y += 28.0f;
    };
    row(SAFE, engine::tr("Safe roof (height)"));
    row(FLOODS, engine::tr(day >= DayCycle::DAYS ? engine::tr_noop("Floods in the final surge") : engine::tr_noop("Floods at dawn")));
    row(SUNK, engine::tr("Under water"));
    row(Color(0.2f, 0.27f, 0.29f, 1), engine::tr("Building, no way up"));
    draw_line({x, y + 16}, {x + 22, y + 16}, INK, 3.0f);
    draw_string(*f, {x + 32, y + 22}, engine::tr("Ladder"), s15, INK);
    y += 28.0f;
    if (live) {
        draw_circle({x + 11, y + 16}, 8.0f, Color(0.45f, 0.65f, 1.0f, 0.8f));
        draw_string(*f, {x + 32, y + 22}, engine::tr("Live water"), s15, INK);
        y += 28.0f;
    }
    y += 14.0f;
    std::string tip;
    Color tip_col = engine::color_with_alpha(INK, 0.8f);
    if (m.waypoint_set) {
        const engine::Vector3 me = m.player ? m.player->get_global_position() : engine::Vector3(0.0f);
        const double dist = std::hypot(double(m.waypoint.x - me.x), double(m.waypoint.z - me.z));
        // The distance is over the ground, ignoring height, and is cut to whole metres: 12.9 reads
        // as 12. Without a player it is measured from the origin.
        tip = engine::tr_format("Waypoint: %s\n%d m away", {engine::tr(m.waypoint_name), int64_t(dist)});
        tip_col = Hud::AMBER;
    } else {
        tip = engine::tr("Tap the map or a tag\nto set a waypoint");
    }
    size_t start = 0;
    // Draws the tip line by line. "Waypoint: CAMP\n12 m away" breaks at index 14, so the second
    // line starts at 15 and, with no further break, ends the loop.
    while (start <= tip.size()) {
        const size_t nl = tip.find('\n', start);
        const std::string line = tip.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        draw_string(*f, {x, y + 22}, line, s15, tip_col);
        y += 22.0f;
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    // 12. Clear button.
    if (m.waypoint_set) {
        const Rect2 b = clear_rect();
        draw_style_box(*Hud::_style(Hud::GLASS, 22, Hud::RIM, 2), b);
        const int s16 = UiText::px(16);
        // The text is placed by its baseline, so it is set 0.36 of the font size below the middle
        // to look centred, about 6 px at size 16.
        draw_string(*f, {b.position.x, b.center().y + float(s16) * 0.36f}, engine::tr("CLEAR WAYPOINT"), s16, INK,
                    engine::HAlign::Center, b.size.x);
    }
    // 13. Close button.
    const Rect2 c = close_rect();
    draw_style_box(*Hud::_style(Hud::GLASS, 32, Hud::RIM, 2), c);
    const Vector2 cc = c.center();
    draw_line(cc + Vector2(-11, -11), cc + Vector2(11, 11), INK, 3.0f);
    draw_line(cc + Vector2(-11, 11), cc + Vector2(11, -11), INK, 3.0f);
}

// The flag flips before the HUD is looked for, so it stays right even when there is no view to
// show.
void toggle_map(Main& m) {
    m.map_on = !m.map_on;
    Hud* hud = m.hud;
    if (!hud || !hud->map_view) return;
    engine::SceneTree* tree = hud->get_tree();
    GameAudio* audio = service<GameAudio>(hud);
    if (m.map_on) {
        hud->release_sticks();
        hud->close_panels();
        hud->map_view->open();
        // The pause is held under a name, so closing gives back only the map's own hold.
        if (tree) tree->pause("map");
        if (audio) audio->play("ui_open", -6.0);
    } else {
        hud->map_view->hide();
        // Another screen that holds the game (the boon pick, the summary ...) keeps it paused.
        if (tree) tree->unpause("map");
        if (audio) audio->play("ui_close", -6.0);
    }
    if (hud->map_btn) hud->map_btn->queue_redraw();
}

// Must run before the routine is called for; the map needs only the main node, so the number
// passed along is ignored.
void register_ui_routines() {
    Main::register_routine(MainRoutine::ToggleMap, [](Main& m, double) { toggle_map(m); });
}

}  // namespace game
