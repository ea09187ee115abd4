/*
 * Walks the plan card through its sizes as a step machine: the stages wait on step_t, check what
 * the previous stage's tap did, then send the next one. A tap starts as a point in a control's own
 * space, becomes window pixels in _win and enters the scene tree as input events, so the card's
 * own input handling is what gets tested. The order matters, because a stage counts on the mode
 * the one before it left the card in. _last_checks then does the remaining checks in a single
 * call, setting game state by hand and undoing some of it, and leans on the null checks at the top
 * of _update.
 */
#include "game/runs/plan_run.h"

#include <algorithm>

#include "engine/core/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/frame/day_cycle.h"
#include "game/frame/main_node.h"
#include "game/frame/survival.h"
#include "game/services/game_audio.h"
#include "game/services/haptics.h"
#include "game/services/service_lookup.h"
#include "game/threats/rescue_plan.h"
#include "game/threats/rescue_score.h"
#include "game/ui/feat_toast.h"
#include "game/ui/hud.h"
#include "game/ui/plan_card.h"
#include "game/ui/settings_panel.h"
#include "game/ui/ui_text.h"

namespace game {

namespace {

// Whole-pixel text for a check's detail: a 44 by 44 rect at (610.4, 88) reads "[610, 88, 44 x
// 44]".
std::string rect_text(const engine::Rect2& r) {
    return fmt("[%.0f, %.0f, %.0f x %.0f]", double(r.position.x), double(r.position.y), double(r.size.x), double(r.size.y));
}

// A null control gives a default Rect2, so callers can measure without testing the pointer first.
engine::Rect2 rect_of(const engine::Control* c) { return c ? c->get_global_rect() : engine::Rect2(); }

// Only a mouse event carries a button; a touch event leaves that field at its default.
engine::InputEvent pointer(engine::InputType type, bool pressed, engine::Vector2 at) {
    engine::InputEvent e;
    e.type = type;
    e.pressed = pressed;
    e.position = at;
    if (type == engine::InputType::MouseButton) e.button = engine::MouseButton::Left;
    return e;
}

}  // namespace

const char* PlanRun::mode_name(int mode) {
    switch (mode) {
        case PlanCard::ICON: return "ICON";
        case PlanCard::CARD: return "CARD";
        case PlanCard::OPEN: return "OPEN";
        default: return "none";
    }
}

engine::Vector2 PlanRun::_win(const engine::Control* c) const {
    return c ? _win(c, c->get_size() * 0.5f) : engine::Vector2(0.0f);
}

// Goes from the control's space to GUI units through its global transform, then to window pixels
// through the content scale. A local point that lands on GUI (600, 40) with a scale of 1.5 becomes
// (900, 60). Without a Gui service the scale counts as 1, and a null control gives (0, 0).
engine::Vector2 PlanRun::_win(const engine::Control* c, engine::Vector2 local) const {
    if (!c) return engine::Vector2(0.0f);
    const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    const float k = gui ? gui->get_content_scale() : 1.0f;
    return c->get_global_transform().xform(local) * k;
}

// All four events go in during one call, with no frame between press and release. Each finger tap
// therefore arrives as a touch and as a left click, and a control that acted on both would react
// twice.
void PlanRun::_tap(engine::Vector2 at) {
    engine::SceneTree* tree = get_tree();
    if (!tree) return;
    tree->push_input(pointer(engine::InputType::TouchPress, true, at));
    tree->push_input(pointer(engine::InputType::MouseButton, true, at));
    tree->push_input(pointer(engine::InputType::TouchPress, false, at));
    tree->push_input(pointer(engine::InputType::MouseButton, false, at));
}

void PlanRun::_tap_card() { _tap(_win(main->hud->plan_card)); }

void PlanRun::_update(double /*delta*/) {
    Hud* hud = main ? main->hud : nullptr;
    PlanCard* card = hud ? hud->plan_card : nullptr;
    // Tested on every update, so the stages below and _last_checks can use these pointers freely.
    // If one is absent the run reports the first check as missing and ends.
    if (!main || !dc || !sv || !card || !main->plan || !main->score) {
        _missing("a run starts with the plan card showing the next step", "the HUD's plan card, the plan or the score");
        _close();
        return;
    }
    const char* mode = mode_name(card->mode);
    switch (step) {
        case 0:
            // Waits for the built world as well as the time, since the card shows a plan that is
            // reset just below.
            if (step_t < 1.5 || !main->built) return;
            // Stops the day clock for the run. The photo mode check later has to allow for this,
            // because the clock is already paused when it begins.
            dc->paused = true;
            main->plan->reset();
            _check("a run starts with the plan card showing the next step", card->mode == PlanCard::CARD && shown(card), mode);
            _tap_card();
            _next();
            return;
        case 1:
            if (step_t < 0.4) return;
            // This catches a doubled tap: if touch and click both counted, the card would open and
            // fold again, and the mode would read ICON here.
            _check("a phone tap on the card opens the whole plan (once, not open-and-shut)", card->mode == PlanCard::OPEN, mode);
            // -1 means that no touch holds the joystick or the look swipe, so the card kept the
            // tap to itself.
            _check("the tap didn't grab the joystick or the look swipe", hud->joy_index == -1 && hud->look_index == -1);
            _tap_card();
            _next();
            return;
        case 2: {
            if (step_t < 0.4) return;
            _check("a tap on the open plan folds it to the icon", card->mode == PlanCard::ICON, mode);
            const engine::Rect2 icon = rect_of(card), map = rect_of(hud->map_btn), bag = rect_of(hud->bag_btn),
                                craft = rect_of(hud->craft_btn);
            _check("the icon sits clear of the map, BAG and CRAFT buttons", !icon.intersects(map) && !icon.intersects(bag),
                   rect_text(icon));
            // The gap between the map button's bottom edge and the icon's top. With the map at y
            // 20 and 60 high, an icon at y 88 gives 8, inside the allowed 0 to 16; a negative gap
            // would mean they overlap in height.
            const float below = icon.position.y - (map.position.y + map.size.y);
            _check("the icon sits directly under the map button",
                   std::abs(icon.center().x - map.center().x) < 2.0f && below >= 0.0f && below < 16.0f,
                   rect_text(icon) + " map " + rect_text(map));
            _check("and clear of CRAFT too", !icon.intersects(craft));
            _tap_card();
            _next();
            return;
        }
        case 3:
            if (step_t < 0.4) return;
            _check("a tap on the icon brings the card back", card->mode == PlanCard::CARD, mode);
            // The fold chevron: 52 x 46 px at the card's top right corner.
            _tap(_win(card, {card->get_size().x - 26.0f, 23.0f}));
            _next();
            return;
        case 4:
            if (step_t < 0.4) return;
            _check("the card's fold chevron sends it to the icon", card->mode == PlanCard::ICON, mode);
            // Brings the card back out of the icon, so that the next stage has an unfolded card to
            // watch.
            _tap_card();
            _next();
            return;
        case 5:
            // One second more than the card's own display time, with no tap sent meanwhile, so
            // only its timer can have folded it.
            if (step_t < PlanCard::CARD_SECS + 1.0) return;
            _check("left alone, the card folds into the icon by itself", card->mode == PlanCard::ICON, mode);
            // Having the radio set finishes a plan step; the next stage expects the card to pop
            // out by itself with a step about a battery.
            sv->add("radio_set", 1);
            _next();
            return;
        case 6: {
            if (step_t < 0.5) return;
            const std::string title = main->plan->next_step().title;
            std::string lower = title;
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values, which bytes outside ASCII can be where char is signed.
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
            _check("finishing a step pops the card out with the next one",
                   card->mode == PlanCard::CARD && lower.find("battery") != std::string::npos,
                   std::string(mode) + " / " + title);
            _tap_card();
            _next();
            return;
        }
        case 7: {
            if (step_t < 0.4) return;
            const std::shared_ptr<engine::Font> f = hud->font();
            // tab_rect needs the HUD's font to place the tab, and its centre is in the card's
            // space, so it goes through _win. With no font no tap is sent, and the next stage
            // still looks for tab 1.
            if (f) _tap(_win(card, card->tab_rect(*f, 1).center()));
            _next();
            return;
        }
        case 8: {
            if (step_t < 0.7) return;
            _check("the ACHIEVEMENTS tab opens on the plan panel (and stays open)",
                   card->mode == PlanCard::OPEN && card->tab == 1, fmt("%s tab %d", mode, card->tab));
            const LiveScore live = main->score->live();
            _check("live feats: every feat listed with where it stands", live.feats.size() == 12,
                   fmt("%d feats", int(live.feats.size())));
            // all_of is true for an empty list, so the count of 12 above is what proves there were
            // feats to look at.
            const bool states = std::all_of(live.feats.begin(), live.feats.end(), [](const FeatEntry& e) {
                return e.state == "got" || e.state == "escape" || e.state == "todo" || e.state == "lost";
            });
            _check("states are banked / on escape / to do / lost", states);
            // Earns the garden feat while the panel is open. Folding the card below clears the way
            // for its toast, which _last_checks looks for after the 1.2 s wait.
            main->score->garden = true;
            _check("no toast over the open panel", !shown(hud->feat_pill));
            card->_set_mode(PlanCard::ICON);
            _next();
            return;
        }
        case 9:
            if (step_t < 1.2) return;
            _last_checks();
            _close();
            return;
        default:
            _close();
    }
}

void PlanRun::_last_checks() {
    Hud* hud = main->hud;
    PlanCard* card = hud->plan_card;
    // 16, 17: the feat toast and the banked score.
    const FeatToast* toast = hud->feat_pill;
    bool garden = false;
    // Looks in the queue as well as at the toast on show, since another feat's toast may be ahead
    // of the garden one.
    if (toast) {
        if (toast->cur && toast->cur->text.find("garden") != std::string::npos) garden = true;
        for (const FeatToast::Entry& e : toast->queue)
            if (e.text.find("garden") != std::string::npos) garden = true;
    }
    _check("earning a feat pops an ACHIEVEMENT toast", garden, toast && toast->cur ? toast->cur->text : std::string());
    const LiveScore live = main->score->live();
    _check("and it's banked in the live score", live.banked >= 100, fmt("%d", live.banked));
    // 18: the open panel's height.
    card->tab = 1;
    // The live score is handed to the card and _layout called directly, so the height can be
    // measured in this same call without waiting for a frame.
    card->_set_mode(PlanCard::OPEN);
    card->live = live;
    card->has_live = true;
    card->_layout();
    const engine::Gui* gui = get_tree() ? get_tree()->get_service<engine::Gui>() : nullptr;
    const engine::Vector2 view = gui ? gui->get_viewport_size() : engine::Gui::default_viewport_size();
    _check("the panel grows to fit the feats", card->get_size().y > 300.0f && card->get_size().y < view.y,
           fmt("%d", int(card->get_size().y)));
    // 19: shared weathering materials.
    _check("props use the shared weathering materials (no per-copy materials)",
           main->_pw_count > 100 && main->_pw_mats.size() < 120,
           fmt("%d surfaces, %d materials", main->_pw_count, int(main->_pw_mats.size())));
    int near_mats = 0;
    for (const auto& entry : main->_pw_mats)
        if (!entry.first.second) ++near_mats;
    say(fmt("  weathering materials: %d near, %d far", near_mats, int(main->_pw_mats.size()) - near_mats));
    // 20: the HUD margin.
    if (GameAudio* audio = service<GameAudio>(this)) {
        audio->hud_margin = 30;
        hud->apply_safe_area();
        // Lays the GUI out at once; otherwise the positions read below could still be those from
        // before the margin changed.
        if (gui) const_cast<engine::Gui*>(gui)->update_layout();
        const engine::Rect2 map = rect_of(hud->map_btn);
        const float root_x = hud->root ? hud->root->get_global_position().x : 0.0f;
        // The margin of 30 plus 18 more beside the map button makes the expected 48: in a view
        // 1280 wide the button's right edge must be at 1232, give or take a pixel.
        const float gap = view.x - (map.position.x + map.size.x);
        _check("HUD margin moves the HUD in from the edges", std::abs(root_x - 30.0f) < 0.5f && std::abs(gap - 48.0f) < 1.0f,
               fmt("root x %.0f, map right gap %.0f", double(root_x), double(gap)));
        audio->hud_margin = 0;
        hud->apply_safe_area();
        if (gui) const_cast<engine::Gui*>(gui)->update_layout();
    } else {
        _missing("HUD margin moves the HUD in from the edges", "audio settings");
    }
    // 21: a blow vibrates, a slow drain does not.
    if (Haptics* h = service<Haptics>(this)) {
        // Drops earlier vibrations, so that only the two hits below count. The small hit must come
        // first: the list keeps growing, and a "hurt" from the big one would be taken for the
        // small one's.
        h->fired.clear();
        sv->hurt(0.5, "test");
        const bool small = std::find(h->fired.begin(), h->fired.end(), "hurt") != h->fired.end();
        sv->hurt(10.0, "test");
        const bool big = std::find(h->fired.begin(), h->fired.end(), "hurt") != h->fired.end();
        _check("a blow vibrates, a slow drain doesn't", !small && big,
               list_text(std::vector<std::string>(h->fired.begin(), h->fired.end())));
        sv->health = 100.0;
    } else {
        _missing("a blow vibrates, a slow drain doesn't", "vibration service");
    }
    // 22, 23: photo mode.
    const bool day_paused = dc->paused, needs_paused = sv->paused;
    hud->set_photo(true);
    _check("photo mode hides the HUD and stops the clock and needs", !hud->visible && dc->paused && sv->paused);
    hud->set_photo(false);
    _check("leaving photo mode brings it all back", hud->visible && dc->paused == day_paused && sv->paused == needs_paused);
    // 24, 25: the settings pause.
    engine::SceneTree* tree = get_tree();
    if (hud->settings_panel && hud->root && tree) {
        // Shown and hidden within one call, because this run pauses with the game: if it returned
        // while the panel was up, no later update would come to close it.
        hud->settings_panel->show();
        const std::vector<engine::Node*> kids = hud->root->get_children();
        std::vector<std::string> after;
        // Lists the panel and whatever follows it among the root's children. A name after the
        // panel's is a node that keeps it from being last, which the check below requires.
        for (auto it = std::find(kids.begin(), kids.end(), hud->settings_panel); it != kids.end(); ++it)
            after.push_back((*it)->get_name());
        say(fmt("  settings shown: paused %d, from it to the last child of the HUD root: ", int(tree->is_paused())) +
            list_text(after));
        _check("settings pause the game and sit above the HUD",
               tree->is_paused() && !kids.empty() && kids.back() == hud->settings_panel);
        hud->settings_panel->hide();
        _check("closing the settings unpauses", !tree->is_paused());
    } else {
        _missing("settings pause the game and sit above the HUD", "settings panel");
        _missing("closing the settings unpauses", "settings panel");
    }
    // 26: the smallest text on the HUD.
    std::vector<std::string> small;
    if (hud->root) {
        hud->root->for_each_descendant<engine::Control>([&](engine::Control* c) {
            if (!dynamic_cast<engine::Label*>(c) && !dynamic_cast<engine::Button*>(c)) return;
            // A size of 0 or less is taken as no override and passed over, so only sizes set on
            // the control itself are judged.
            const int size = c->get_theme_font_size_override("font_size");
            if (size > 0 && size < UiText::min_px) small.push_back(fmt("%s %d", c->get_name().c_str(), size));
        });
    }
    // Names at most five offenders; the min keeps the end iterator in range when there are fewer.
    std::vector<std::string> first(small.begin(), small.begin() + std::min<size_t>(small.size(), 5));
    _check("no HUD text under the minimum size", small.empty() && UiText::px(10) >= UiText::MIN_PX, list_text(first));
}

}  // namespace game
