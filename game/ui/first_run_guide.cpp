/*
 * Leads a new player through a list of tips, one at a time, each ending when the player has done
 * what it asks. `_next` opens a tip and records a baseline in `start`; `update` measures against
 * it through `_passes`, holds the finished tip for a moment by `done_t`, then calls `_next` again.
 * The step's `kind` string ties the parts together, since `_passes`, `_target` and `hidden` all
 * choose by it. Drawing and input both stop when `hidden` says so. Running out of steps or tapping
 * the cross stores `tips_done`, which keeps the tips from starting again until `restart` clears
 * it.
 */
#include "game/ui/first_run_guide.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/os.h"
#include "engine/render/camera_3d.h"
#include "engine/scene/node_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/font.h"
#include "engine/ui/gui.h"
#include "engine/ui/translation.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/scavenge/context_actions.h"
#include "game/scavenge/tags.h"
#include "game/services/game_audio.h"
#include "game/services/service_lookup.h"
#include "game/survivor/camera_rig.h"
#include "game/survivor/player.h"
#include "game/ui/hud.h"
#include "game/ui/plan_card.h"
#include "game/ui/ui_text.h"

namespace game {

namespace {

using engine::Color;
using engine::Rect2;
using engine::Vector2;
using engine::Vector3;
constexpr float PI = std::numbers::pi_v<float>;
// Serves both as the margin inside which a world marker counts as on screen and as the inset of
// the rectangle the off-screen arrow sits on, so the two agree.
constexpr float EDGE_INSET = 70.0f;
constexpr float SPOT_REACH = 25.0f;
constexpr float SPOT_HEIGHT = 3.0f;

Color alpha(Color c, double a) {
    c.a *= float(a);
    return c;
}

// Brings an angle into -PI to PI, so a difference of two yaws is the short way round. From 3.1 to
// -3.1 the raw difference is -6.2, which wraps to about 0.08.
float wrap(float a) {
    while (a > PI) a -= 2.0f * PI;
    while (a < -PI) a += 2.0f * PI;
    return a;
}

void ring(engine::Control& c, Vector2 at, float r, const Color& col, float width) {
    c.draw_arc(at, r, 0.0f, 2.0f * PI, 48, col, width);
}

}  // namespace

// The first field is the key that `_passes` and `_target` compare; a kind without a branch in
// `_passes` would never complete. The texts are only marked for translation here and go through
// `tr` when used, so the static list does not freeze one language.
const std::vector<GuideStep>& FirstRunGuide::STEPS() {
    static const std::vector<GuideStep> s = {
        {"walk", engine::tr_noop("Walk with your left thumb"), engine::tr_noop("Push the stick to its edge to run")},
        {"look", engine::tr_noop("Look around: swipe on the right side"), engine::tr_noop("The water is rising. Keep an eye on it")},
        {"search", engine::tr_noop("Search the crates on this roof"), engine::tr_noop("Stand next to a crate and tap SEARCH")},
        {"bag", engine::tr_noop("Open your BAG"), engine::tr_noop("It holds everything you carry. Tap an item to use or drop it")},
        {"fire", engine::tr_noop("Relight the camp fire"), engine::tr_noop("4 planks (the pallet), 1 fuel (the jerrycan), then LIGHT FIRE")},
        {"water", engine::tr_noop("Watch the water"), engine::tr_noop("The staff on the left: the water now and at dawn")},
        {"jump", engine::tr_noop("Jump into the flood from a roof edge"), engine::tr_noop("Swimming drains stamina. Ladders lead back out")},
        {"dive", engine::tr_noop("Dive into a flooded building"), engine::tr_noop("In deep water tap DIVE. Deeper floors hide better finds")},
    };
    return s;
}

// Here walking and looking share one step, so the list has seven entries where the other has
// eight, and the same step index can mean a different tip in each.
const std::vector<GuideStep>& FirstRunGuide::STEPS_A() {
    static const std::vector<GuideStep> s = {
        {"walklook", engine::tr_noop("Walk and look around"), engine::tr_noop("Left thumb walks (push far to run). Swipe on the right to look")},
        {"search", engine::tr_noop("Search the crates on this roof"), engine::tr_noop("Stand next to a crate and tap SEARCH")},
        {"bag", engine::tr_noop("Open your BAG"), engine::tr_noop("It holds everything you carry. Tap an item to use or drop it")},
        {"fire", engine::tr_noop("Relight the camp fire"), engine::tr_noop("It costs 4 planks and 1 fuel. Then tap LIGHT FIRE")},
        {"water", engine::tr_noop("Watch the water"), engine::tr_noop("The staff on the left: the water now and at dawn")},
        {"jump", engine::tr_noop("Jump into the flood from a roof edge"), engine::tr_noop("Swimming drains stamina. Ladders lead back out")},
        {"dive", engine::tr_noop("Dive into a flooded building"), engine::tr_noop("In deep water tap DIVE. Deeper floors hide better finds")},
    };
    return s;
}

// The node processes even while the tree is paused. It ignores the mouse as a control, so touches
// pass through the full-screen rectangle; the cross is caught in `_input` instead.
FirstRunGuide::FirstRunGuide() {
    set_name("FirstRunGuide");
    set_process_mode(engine::ProcessMode::Always);
    mouse_filter = engine::MouseFilter::Ignore;
    set_anchors_preset(engine::LayoutPreset::FullRect);
    if (const std::string s = engine::OS::get_env("ONBOARD"); !s.empty()) style = int(engine::parse_int_prefix(s));
}

// `style` builds up: 0 or less takes the longer list, 1 and above the shorter list with the plan
// card folded, and 2 and above also draws the marker.
const std::vector<GuideStep>& FirstRunGuide::steps() const { return style <= 0 ? STEPS() : STEPS_A(); }

// An index outside the list gives an empty kind, which matches no branch in `_passes` or
// `_target`.
std::string FirstRunGuide::_kind(int index) const {
    const auto& s = steps();
    return index >= 0 && index < int(s.size()) ? s[size_t(index)].kind : "";
}

// ---- Life of the tips ----

void FirstRunGuide::begin_if_needed() {
    const bool done = main && main->meta.tips_done;
    const bool forced = engine::OS::get_env("GUIDE") == "1" || (main && tag_b(main, "force_guide"));
    // Forcing overrides `testing` but not `tips_done`: finished tips stay off until `restart`
    // clears the flag.
    active = !done && (forced || !(main && main->testing));
    // One before the first step, because `_next` increments before it does anything else.
    step = -1;
    done_t = -1.0;
    if (active) _next();
    queue_redraw();
}

// The flag must be cleared before `begin_if_needed` reads it. Under `testing` the tips still stay
// off unless forced.
void FirstRunGuide::restart() {
    if (main) main->meta.tips_done = false;
    if (main) main->meta.save();
    begin_if_needed();
}

void FirstRunGuide::_save_done() {
    if (!main) return;
    main->meta.tips_done = true;
    main->meta.save();
}

// Ends the tips for good, not just the current one: the plan card unfolds and the done flag is
// saved at once.
void FirstRunGuide::skip() {
    active = false;
    _fold_plan(false);
    _save_done();
    queue_redraw();
}

void FirstRunGuide::_fold_plan(bool fold) {
    // The plan card folds to its icon while a tip shows (style 1 and above) and unfolds after; an
    // open plan is left open.
    if (style < 1 || !hud || !hud->plan_card) return;
    PlanCard& card = *hud->plan_card;
    // Acts only when the mode differs from the one wanted, so repeated calls from `update` change
    // nothing once the card is folded.
    if (fold && card.mode == PlanCard::CARD) card._set_mode(PlanCard::ICON);
    if (!fold && card.mode == PlanCard::ICON) card._set_mode(PlanCard::CARD);
}

void FirstRunGuide::_next() {
    ++step;
    done_t = -1.0;
    // Past the last step the guide ends as `skip` does, with a banner added. `active` is cleared
    // first, and from then on `hidden` returns true, which keeps `step` from being used as an
    // index.
    if (step >= int(steps().size())) {
        active = false;
        _fold_plan(false);
        _save_done();
        if (hud)
            hud->banner(engine::tr("YOU'RE ON YOUR OWN"),
                        engine::tr_format("Stay above the water. The helicopter comes on day %d", {DayCycle::DAYS}));
        queue_redraw();
        return;
    }
    // A fresh baseline zeroes the step's clock and turn total, so walking, turning or finds from
    // an earlier tip do not count towards this one.
    start = StepStart{};
    start.pos = _player_pos();
    // `_last_yaw` is set together with the baseline so that the first update adds only the turning
    // since now.
    start.yaw = _last_yaw = _camera_yaw();
    start.items = _items();
    if (style >= 1) {
        _fold_plan(true);
        if (hud) {
            // The HUD's own hint is cut short and made transparent so that it does not show beside
            // the tip.
            hud->hint_time = 0.0;
            if (hud->hint) hud->hint->modulate.a = 0.0f;
        }
    }
    redraw_t = 0.0;
    queue_redraw();
}

bool FirstRunGuide::hidden() const {
    if (!active || step < 0 || step >= int(steps().size())) return true;
    if (main && (main->in_menu || main->run_over_t >= 0.0)) return true;
    // The map covers the card's place (its title sat on the card, which showed through it).
    if (main && main->map_on) return true;
    // An open panel hides the card except on the bag tip, whose goal is that very panel; its tick
    // can then show while the bag is open.
    return hud && hud->any_panel_open() && _kind(step) != "bag";
}

// ---- What the tips read ----

Vector3 FirstRunGuide::_player_pos() const { return main && main->player ? main->player->get_global_position() : Vector3(0.0f); }

float FirstRunGuide::_camera_yaw() const { return main && main->rig ? main->rig->yaw : 0.0f; }

// Adds up the counts in the slots, not the number of slots, so one more plank on an existing stack
// also raises it.
int FirstRunGuide::_items() const {
    int n = 0;
    if (main && main->survival)
        for (const BagSlot& s : main->survival->bag) n += s.n;
    return n;
}

bool FirstRunGuide::_passes(const std::string& kind) const {
    const Vector3 p = _player_pos();
    // Distance from where the tip began, along the ground only: height is left out, and walking 2
    // units out and back again does not pass.
    const bool walked = std::hypot(p.x - start.pos.x, p.z - start.pos.z) > 3.0f;
    const Player* pl = main ? main->player : nullptr;
    if (kind == "walk") return walked;
    // `turn` is a running total in radians, so swipes left and right add up. 1.6 is about 92
    // degrees; the joint tip below asks for 1.2, about 69.
    if (kind == "look") return start.turn > 1.6f;
    if (kind == "walklook") return walked && start.turn > 1.2f;
    // Passes on any rise above the count at the start of the tip, wherever the item came from.
    if (kind == "search") return _items() > start.items;
    if (kind == "bag") return hud && hud->bag_panel && hud->bag_panel->is_visible();
    if (kind == "fire") return main && main->camp_pit && tag_b(main->camp_pit.get(), "lit");
    if (kind == "water") return start.t > 6.0;
    if (kind == "jump") return pl && (pl->state == Player::SWIM || pl->state == Player::DIVE);
    // A head under water counts as diving even in another state, except drowning.
    if (kind == "dive") return pl && (pl->state == Player::DIVE || (pl->head_under && pl->state != Player::DROWN));
    return false;
}

void FirstRunGuide::update(double delta) {
    if (!active) return;
    // Returning before the clocks move freezes the tip in the menu and after the run has ended.
    // The redraw lets `_draw` clear the card. The map and open panels do not stop the clocks.
    if (main && (main->in_menu || main->run_over_t >= 0.0)) {
        queue_redraw();
        return;
    }
    start.t += delta;
    const float yaw = _camera_yaw();
    // Summed frame by frame, since comparing with the starting yaw would lose a full circle or a
    // swipe back.
    start.turn += std::abs(wrap(yaw - _last_yaw));
    _last_yaw = yaw;
    const std::string kind = _kind(step);
    // `done_t` is -1 while the goal is open and counts up from 0 once it is met. In that phase
    // `_passes` is no longer asked, so closing the bag again does not undo the tick.
    if (done_t >= 0.0) {
        done_t += delta;
        if (done_t > DONE_HOLD) {
            _next();
            return;
        }
    } else if (kind == "fire" && start.t <= delta + 1e-9 && _passes(kind)) {
        // The first update of a tip is known by `start.t` being no more than this frame's `delta`.
        // A fire lit later takes the next branch and plays the sound.
        done_t = 0.0;  // the fire was already burning when the tip began: it passes without a word
    } else if (_passes(kind)) {
        done_t = 0.0;
        if (GameAudio* a = service<GameAudio>(this)) a->play("ui_confirm", -11.0);
    }
    // A plan card that popped out at a new step folds again while the tips run.
    if (style >= 1 && hud && hud->plan_card && hud->plan_card->mode == PlanCard::CARD) _fold_plan(true);
    redraw_t -= delta;
    // Redraws every frame during the tip's first second and while the tick fades, otherwise about
    // ten times a second, enough for the marker to follow the camera without repainting the text
    // each frame.
    if (start.t < 1.0 || done_t >= 0.0 || redraw_t <= 0.0) {
        redraw_t = 0.1;
        queue_redraw();
    }
}

// ---- Where the marker points ----

engine::Node3D* FirstRunGuide::_nearest_spot(const std::vector<std::string>& wanted) const {
    if (!main) return nullptr;
    const Vector3 p = _player_pos();
    engine::Node3D* best = nullptr;
    // Starts at the reach, so one comparison against `best_d` enforces both the 25 unit limit and
    // the nearest so far.
    float best_d = SPOT_REACH;
    for (const auto& ref : main->interactables) {
        engine::Node3D* n = ref.get();
        if (!n || !n->is_visible_in_tree() || tag_s(n, "kind") != "scavenge" || tag_b(n, "searched")) continue;
        const Vector3 at = n->get_global_position();
        // Spots 3 or more units above or below are passed over, which leaves out those on other
        // floors even when they are close in a straight line.
        if (std::abs(at.y - p.y) >= SPOT_HEIGHT) continue;
        const float d = glm::length(at - p);
        if (d >= best_d) continue;
        // An empty list accepts any spot; otherwise one matching payout row is enough. The payout
        // is looked up last, just for spots that would beat the current best.
        if (!wanted.empty()) {
            const std::vector<PayoutRow> rows = payout_of(*n);
            const bool lists = std::any_of(rows.begin(), rows.end(), [&](const PayoutRow& r) {
                return std::find(wanted.begin(), wanted.end(), r.id) != wanted.end();
            });
            if (!lists) continue;
        }
        best = n;
        best_d = d;
    }
    return best;
}

std::optional<Vector3> FirstRunGuide::_nearest_edge() const {
    if (!main) return std::nullopt;
    const Vector3 p = _player_pos();
    // Takes the first roof whose outline, widened by 0.5, contains the player. Height is not
    // compared, and outside every outline there is no edge to point at.
    for (const NearRoof& r : main->near_roofs) {
        const GroundRect& q = r.rect;
        if (p.x < q.x - 0.5f || p.x > q.x + q.w + 0.5f || p.z < q.z - 0.5f || p.z > q.z + q.d + 0.5f) continue;
        const float y = r.h + 0.3f;
        // The player's position projected onto each of the four sides. On a roof from x 0 to 10
        // and z 0 to 8, a player at x 2, z 5 is 2, 8, 5 and 3 away, so the side at x = 0 wins.
        const Vector3 options[4] = {{q.x, y, p.z}, {q.x + q.w, y, p.z}, {p.x, y, q.z}, {p.x, y, q.z + q.d}};
        Vector3 best = options[0];
        for (const Vector3& o : options)
            if (std::hypot(o.x - p.x, o.z - p.z) < std::hypot(best.x - p.x, best.z - p.z)) best = o;
        return best;
    }
    return std::nullopt;
}

// Returns either a screen point or a world point, or stays empty when nothing fits, in which case
// no marker is drawn.
MarkerTarget FirstRunGuide::_target() const {
    MarkerTarget t;
    const std::string kind = _kind(step);
    auto screen = [&](Vector2 at) {
        t.kind = MarkerTarget::Kind::Screen;
        t.screen = at;
    };
    auto world = [&](Vector3 at) {
        t.kind = MarkerTarget::Kind::World;
        t.world = at;
    };
    const Vector3 up09(0.0f, 0.9f, 0.0f), up06(0.0f, 0.6f, 0.0f);
    if (kind == "walk" || kind == "look" || kind == "walklook") {
        if (hud) screen(hud->joy_center);
    } else if (kind == "search") {
        if (engine::Node3D* n = _nearest_spot({})) world(n->get_global_position() + up09);
    } else if (kind == "bag") {
        if (hud && hud->bag_btn && hud->root) {
            const Rect2 r = hud->bag_btn->get_global_rect();
            // The button's global centre is made relative to the HUD root.
            screen(r.position + r.size * 0.5f - hud->root->get_global_position());
        }
    } else if (kind == "fire") {
        engine::Node3D* pit = main ? main->camp_pit.get() : nullptr;
        const Survival* s = main ? main->survival : nullptr;
        const int planks = s ? s->count("plank") : 0, fuel = s ? s->count("fuel") : 0;
        // Sends the player to the nearest spot that lists something still lacking. With 4 planks
        // and no fuel only fuel is looked for. With nothing lacking, or no such spot in reach, the
        // marker falls to the pit.
        std::vector<std::string> missing;
        if (planks < 4) missing.push_back("plank");
        if (fuel < 1) missing.push_back("fuel");
        engine::Node3D* spot = missing.empty() ? nullptr : _nearest_spot(missing);
        if (spot) {
            world(spot->get_global_position() + up09);
        } else if (pit) {
            world(pit->get_global_position() + up06);
        }
    } else if (kind == "water") {
        screen(GAUGE_POINT);
    } else if (kind == "jump") {
        if (auto e = _nearest_edge()) world(*e);
    } else if (kind == "dive" && main && !main->dives.empty()) {
        const Vector3 p = _player_pos();
        const double level = main->day ? main->day->level : 0.0;
        float best_d = 0.0f;
        for (const DiveBuilding& b : main->dives) {
            const Vector3 c(b.rect.x + b.rect.w * 0.5f, float(level + 0.6), b.rect.z + b.rect.d * 0.5f);
            const float d = glm::length(c - p);
            // `t.empty()` accepts the first building whatever its distance, as `best_d` has no
            // meaning yet. No reach limit applies here, unlike the crates.
            if (t.empty() || d < best_d) {
                best_d = d;
                world(c);
            }
        }
    }
    return t;
}

// ---- Card ----

Rect2 FirstRunGuide::_card_rect() const {
    // Uses the HUD root's width where there is one, since the card is placed around the HUD's own
    // parts.
    const float w = hud && hud->root ? hud->root->get_size().x : get_size().x;
    const float x = std::round((w - CARD_W) * 0.5f);
    if (style <= 0) return Rect2(Vector2(x, 138.0f), Vector2(CARD_W, 64.0f));
    // At the top between the day line and the need rings; on a screen too narrow for that (4:3)
    // under the rings instead.
    float y = x + CARD_W > w - RINGS_LEFT - 8.0f ? RINGS_BOTTOM + 10.0f : 46.0f;
    // Under the FPS line where that reaches across to the card.
    if (hud && hud->fps_label && hud->fps_label->is_visible()) {
        const Rect2 fps(hud->fps_label->get_position(), hud->fps_label->get_combined_minimum_size());
        if (fps.end().x > x && fps.end().y + 6.0f > y) y = std::round(fps.end().y + 6.0f);
    }
    const int hint_px = UiText::px(13);
    const std::shared_ptr<engine::Font> font = hud ? hud->font() : nullptr;
    // At least 1, so that `lines - 1` cannot wrap round as an unsigned number when there is no
    // hint.
    const size_t lines = std::max<size_t>(1, _hint_lines().size());
    const float more = font ? float(lines - 1) * font->get_height(hint_px) : 0.0f;
    // Grows with the text size: with pixel sizes 17 and 13 and one hint line it is 30 + 17 + 16.25
    // = 63.25 high, plus a font line height for each further line.
    return Rect2(Vector2(x, y), Vector2(CARD_W, 30.0f + float(UiText::px(17)) + 1.25f * float(hint_px) + more));
}

const std::vector<std::string>& FirstRunGuide::_hint_lines() const {
    // Wrapped again only when the tip, the text size or anything text measures by changed (the
    // language, the fonts), so the HUD's per-frame placing asks for it at no cost.
    const std::shared_ptr<engine::Font> font = hud ? hud->font() : nullptr;
    const int px = UiText::px(13);
    const uint64_t generation = engine::text_generation();
    if (_hint_step == step && _hint_px == px && _hint_generation == generation && _hint_font == font.get()) return _hint;
    // The keys are stored before the early return, so an empty result is remembered as well. The
    // font pointer is kept for comparison and is not dereferenced.
    _hint_step = step;
    _hint_px = px;
    _hint_generation = generation;
    _hint_font = font.get();
    _hint.clear();
    if (!font || step < 0 || step >= int(steps().size())) return _hint;
    _hint = engine::wrap_text_lines(*font, engine::tr(steps()[size_t(step)].hint), px, TEXT_W);
    // Lines beyond the limit are dropped, which bounds the card's height in every language.
    if (_hint.size() > size_t(HINT_LINES)) _hint.resize(size_t(HINT_LINES));
    return _hint;
}

// The card plus the strip below it that holds the progress dots and the "skip tips" label.
Rect2 FirstRunGuide::_footprint() const {
    const Rect2 c = _card_rect();
    return Rect2(c.position, c.size + Vector2(0.0f, FOOT_H));
}

Rect2 FirstRunGuide::_close_rect() const {
    const Rect2 c = _card_rect();
    return Rect2(Vector2(c.position.x + c.size.x - 34.0f, c.position.y + 8.0f), Vector2(26.0f, 26.0f));
}

void FirstRunGuide::_input(const engine::InputEvent& e) {
    if (hidden()) return;
    const bool press = e.pressed && ((e.type == engine::InputType::MouseButton && e.button == engine::MouseButton::Left) ||
                                     (e.type == engine::InputType::TouchPress && e.index == 0));
    if (!press) return;
    const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    const float k = gui && gui->get_content_scale() > 0.0f ? gui->get_content_scale() : 1.0f;
    // Event positions are divided by the content scale before the control's origin is taken off:
    // at scale 1.5 an event at x = 300 lies at 200 in interface units.
    const Vector2 p = Vector2(e.position) / k - get_global_position();
    Rect2 r = _close_rect();
    // Widens the 26 pixel square by 10 on each side, giving a 46 pixel target for a thumb around
    // the small cross.
    r.position -= Vector2(10.0f);
    r.size += Vector2(20.0f);
    if (!r.has_point(p)) return;
    // Marked as handled so the same tap does not also act on something beneath. Presses outside
    // the cross have already returned and are left alone.
    if (get_tree()) get_tree()->set_input_as_handled();
    skip();
    if (hud) hud->toast(engine::tr("Tips off. Replay them any time from Settings"));
}

void FirstRunGuide::_draw() {
    if (hidden() || !hud) return;
    std::shared_ptr<engine::Font> font = hud->font();
    if (!font) return;
    const Rect2 card = _card_rect();
    const bool done = done_t >= 0.0;
    // Full opacity until 0.8 s after the goal is met, then gone by 1.1 s: at `done_t` = 0.95 it is
    // 0.5. Everything on the card is multiplied by it.
    const double a = done ? 1.0 - std::clamp((done_t - 0.8) / 0.3, 0.0, 1.0) : 1.0;
    const Color rim = done ? DONE_RIM : alpha(Hud::AMBER, 0.8);
    draw_style_box(*Hud::_style(alpha(Hud::GLASS, 0.86 * a), 16, alpha(rim, 0.8 * a), 2.0f), card);
    const Vector2 badge = card.position + Vector2(30.0f, 32.0f);
    draw_circle(badge, 15.0f, alpha(rim, 0.9 * a));
    const Color dark = alpha(Color(0.05f, 0.08f, 0.09f, 1.0f), a);
    if (done) {
        draw_line(badge + Vector2(-6.0f, 0.0f), badge + Vector2(-2.0f, 5.0f), dark, 2.5f);
        draw_line(badge + Vector2(-2.0f, 5.0f), badge + Vector2(7.0f, -5.0f), dark, 2.5f);
    } else {
        const int n = UiText::px(16);
        draw_string(*font, badge + Vector2(-15.0f, font->get_ascent(n) * 0.5f - 1.0f), std::to_string(step + 1), n, dark,
                    engine::HAlign::Center, 30.0f);
    }
    // Indexing is in range here because `hidden` has already turned away a step outside the list.
    const GuideStep& s = steps()[size_t(step)];
    const int title_px = UiText::px(17);
    const Vector2 title_at = card.position + Vector2(TEXT_X, 9.0f + float(title_px));
    // In a width, so a right-to-left title and hint sit flush right in their box.
    draw_string(*font, title_at, engine::tr(s.title), title_px, alpha(INK, a), engine::HAlign::Left, TEXT_W);
    const int hint_px = UiText::px(13);
    Vector2 at = title_at + Vector2(0.0f, 4.0f + float(hint_px));
    for (const std::string& line : _hint_lines()) {
        draw_string(*font, at, line, hint_px, alpha(INK, 0.6 * a), engine::HAlign::Left, TEXT_W);
        at.y += font->get_height(hint_px);
    }
    if (style >= 2 && !done) _draw_marker(card, a);
    const int n = int(steps().size());
    // One dot per step, 11 pixels apart, filled up to and including the current one.
    for (int i = 0; i < n; ++i) {
        const Vector2 at(card.position.x + 56.0f + 11.0f * float(i), card.position.y + card.size.y + 9.0f);
        draw_circle(at, 3.0f, i <= step ? alpha(Hud::AMBER, 0.9 * a) : alpha(INK, 0.25 * a));
    }
    const Rect2 x = _close_rect();
    const Color xc = alpha(INK, 0.55 * a);
    const Vector2 c = x.position + x.size * 0.5f;
    draw_line(c + Vector2(-6.0f, -6.0f), c + Vector2(6.0f, 6.0f), xc, 1.8f);
    draw_line(c + Vector2(-6.0f, 6.0f), c + Vector2(6.0f, -6.0f), xc, 1.8f);
    const int skip_px = UiText::px(11);
    const float right = x.position.x + x.size.x;
    draw_string(*font, Vector2(right - 160.0f, card.position.y + card.size.y + 6.0f + float(skip_px)), engine::tr("skip tips"), skip_px,
                alpha(INK, 0.4 * a), engine::HAlign::Right, 160.0f);
}

void FirstRunGuide::_draw_marker(const Rect2& /*card*/, double a) {
    const MarkerTarget t = _target();
    if (t.empty()) return;
    // Swings between 0 and 1 about once a second (2 PI / 0.006 is roughly 1047 ms). The rings
    // below grow and fade on the same value.
    const double pulse = 0.5 + 0.5 * std::sin(0.006 * double(engine::OS::ticks_msec()));
    const float p = float(pulse);
    if (t.kind == MarkerTarget::Kind::Screen) {
        ring(*this, t.screen, 34.0f + 8.0f * p, alpha(Hud::AMBER, (0.9 - 0.5 * pulse) * a), 3.0f);
        ring(*this, t.screen, 30.0f, alpha(Hud::AMBER, 0.35 * a), 1.5f);
        return;
    }
    engine::Camera3D* cam = get_tree() ? engine::current_camera(get_tree()) : nullptr;
    if (!cam) return;
    const engine::Gui* gui = get_tree()->get_service<engine::Gui>();
    const float k = gui && gui->get_content_scale() > 0.0f ? gui->get_content_scale() : 1.0f;
    const Vector2 size = get_size();
    const bool behind = cam->is_position_behind(t.world);
    const Vector2 at = cam->unproject_position(t.world) / k - get_global_position();
    const bool inside = at.x > EDGE_INSET && at.y > EDGE_INSET && at.x < size.x - EDGE_INSET && at.y < size.y - EDGE_INSET;
    if (!behind && inside) {
        ring(*this, at, 22.0f + 6.0f * p, alpha(Hud::AMBER, (0.9 - 0.4 * pulse) * a), 3.0f);
        // The tip of the triangle floats 44 to 50 pixels above the target, clear of the ring,
        // whose radius reaches 28 at most.
        const float top = at.y - 44.0f - 6.0f * p;
        const Vector2 tri[3] = {{at.x - 9.0f, top - 12.0f}, {at.x + 9.0f, top - 12.0f}, {at.x, top}};
        draw_colored_polygon(tri, alpha(Hud::AMBER, 0.9 * a));
        const float metres = glm::length(t.world - _player_pos());
        // Within 4 units the distance is left out. Beyond that it is rounded to a whole number:
        // 12.6 reads "13 m".
        if (metres > 4.0f) {
            if (std::shared_ptr<engine::Font> font = hud ? hud->font() : nullptr) {
                const int px = UiText::px(13);
                draw_string(*font, Vector2(at.x - 60.0f, top - 18.0f), engine::format("%d m", {int64_t(std::lround(metres))}), px,
                            alpha(INK, 0.9 * a), engine::HAlign::Center, 120.0f);
            }
        }
        return;
    }
    // Off screen: an arrow on the inset rectangle, pointing the way to turn.
    const Vector2 centre = size * 0.5f;
    Vector2 dir = at - centre;
    // A point behind the camera projects to the opposite side of the screen, so the direction is
    // turned round to lead the player the right way.
    if (behind) dir = -dir;
    // A target almost on the centre gives no usable direction, and normalising a zero vector would
    // yield NaN; the arrow points down instead.
    if (glm::length(dir) < 1.0f) dir = Vector2(0.0f, 1.0f);
    dir = glm::normalize(dir);
    const Vector2 half = centre - Vector2(EDGE_INSET);
    // Finds how far the ray can go before it meets each pair of sides; the smaller distance wins.
    // On 1280 by 720 `half` is (570, 290), so direction (0.8, 0.6) gives 712.5 and 483.3 and the
    // arrow sits on the lower edge. A component near zero gets a huge distance, avoiding a
    // division by zero.
    const float sx = std::abs(dir.x) > 1e-6f ? half.x / std::abs(dir.x) : 1e9f;
    const float sy = std::abs(dir.y) > 1e-6f ? half.y / std::abs(dir.y) : 1e9f;
    const Vector2 pos = centre + dir * std::min(sx, sy);
    draw_circle(pos, 24.0f, alpha(Hud::GLASS, a));
    ring(*this, pos, 24.0f, alpha(Hud::AMBER, a), 2.0f);
    // The direction turned by a right angle, used to spread the arrow's base 9 pixels to either
    // side.
    const Vector2 side(-dir.y, dir.x);
    const Vector2 tri[3] = {pos + dir * 12.0f, pos - dir * 7.0f + side * 9.0f, pos - dir * 7.0f - side * 9.0f};
    draw_colored_polygon(tri, alpha(Hud::AMBER, 0.95 * a));
}

}  // namespace game
